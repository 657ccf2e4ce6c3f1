#include "util/date_time.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>

#include <wx/datetime.h>

#include "base/boundary.h"
#include "base/buffer.h"
#include "opal/opal.h"

static_assert(sizeof(opal_SystemTime) == sizeof(SYSTEMTIME), "opal_SystemTime has the layout of SYSTEMTIME");

namespace {

// The fields of a PDF date, "D:YYYYMMDDHHmmSS", read by position; a field
// the string is too short for is 0. Each is the integer value of its own
// characters (_wtoi: white space, a sign, digits up to the first other).
struct PdfFields {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

int FieldAt(std::wstring_view date, std::size_t at, std::size_t width) {
    if (date.size() < at + width) return 0;
    wchar_t field[5] = {};
    std::memcpy(field, date.data() + at, width * sizeof(wchar_t));
    return _wtoi(field);
}

PdfFields ReadPdfDate(std::wstring_view date) {
    PdfFields f;
    f.year = FieldAt(date, 2, 4);
    f.month = FieldAt(date, 6, 2);
    f.day = FieldAt(date, 8, 2);
    f.hour = FieldAt(date, 10, 2);
    f.minute = FieldAt(date, 12, 2);
    f.second = FieldAt(date, 14, 2);
    // Minutes carry into the hour once and the hour wraps once; the day
    // never changes.
    if (f.minute >= 60) {
        f.minute -= 60;
        ++f.hour;
    } else if (f.minute < 0) {
        f.minute += 60;
        --f.hour;
    }
    if (f.hour >= 24)
        f.hour -= 24;
    else if (f.hour < 0)
        f.hour += 24;
    return f;
}

// The moment the fields name as local wall-clock time; invalid when they
// do not form a date and time of day. A month outside 1..12 is refused
// here: wxWidgets would read its day table outside its bounds for one
// below, and would take 13 for "the current month".
wxDateTime ToMoment(const PdfFields& f) {
    if (f.month < 1 || f.month > 12) return wxDateTime();
    // Negative values become large unsigned ones, which wxWidgets refuses.
    return wxDateTime(static_cast<wxDateTime::wxDateTime_t>(f.day), static_cast<wxDateTime::Month>(f.month - 1),
                      f.year, static_cast<wxDateTime::wxDateTime_t>(f.hour),
                      static_cast<wxDateTime::wxDateTime_t>(f.minute),
                      static_cast<wxDateTime::wxDateTime_t>(f.second), 0);
}

}  // namespace

namespace opal::util {

SYSTEMTIME UtcNow() {
    SYSTEMTIME now;
    ::GetSystemTime(&now);
    now.wMilliseconds = 0;
    return now;
}

std::wstring PdfDateText(std::wstring_view date, bool toUtc) {
    if (date.empty()) return std::wstring();
    wxDateTime moment = ToMoment(ReadPdfDate(date));
    if (!moment.IsValid()) return std::wstring();
    // The reading becomes the UTC reading: moved by the local zone's full
    // offset at that moment, summer time included.
    if (toUtc) moment.MakeTimezone(wxDateTime::TimeZone::Make(0), false);
    return moment.Format(wxDefaultDateTimeFormat, wxDateTime::Local).ToStdWstring();
}

}  // namespace opal::util

OPAL_FUNC(void) opal_GetSystemTime(opal_SystemTime* record) {
    opal::GuardedVoid([&] {
        if (record == nullptr) return;
        const SYSTEMTIME now = opal::util::UtcNow();
        std::memcpy(record, &now, sizeof now);
    });
}

OPAL_FUNC(int) opal_PdfTime2LocalTime(const opal_char* date, unsigned int capacity, opal_char* dest,
                                      opal_bool convert) {
    return opal::Guarded(0, [&] {
        if (date == nullptr || capacity == 0 || dest == nullptr) return 0;
        return opal::Answer(opal::CopyToBuffer(opal::util::PdfDateText(date, convert != 0), dest, capacity));
    });
}

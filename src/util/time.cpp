// The current UTC time and the text of PDF date strings.

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>

#include <wx/datetime.h>

#include "base/boundary.h"
#include "base/wx_text.h"
#include "opal/opal.h"

static_assert(sizeof(opal_SystemTime) == sizeof(SYSTEMTIME), "opal_SystemTime has the layout of SYSTEMTIME");

namespace {

// The fields of a PDF date, "D:YYYYMMDDHHmmSS", read by position; a field
// the string is too short for is 0. Each is the integer value of its own
// characters (_wtoi: white space, a sign, digits up to the first other).
struct PdfFields {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

int FieldAt(const opal_char* date, unsigned length, unsigned at, unsigned width) {
    if (length < at + width) return 0;
    opal_char field[5] = {};
    std::memcpy(field, date + at, width * sizeof(opal_char));
    return _wtoi(field);
}

PdfFields ReadPdfDate(const opal_char* date, unsigned length) {
    PdfFields f;
    f.year = FieldAt(date, length, 2, 4);
    f.month = FieldAt(date, length, 6, 2);
    f.day = FieldAt(date, length, 8, 2);
    f.hour = FieldAt(date, length, 10, 2);
    f.minute = FieldAt(date, length, 12, 2);
    f.second = FieldAt(date, length, 14, 2);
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

// Read straight from the system's UTC clock. Going through local time and
// back (as a broken-down local time is ambiguous in the hour repeated when
// summer time ends) could be an hour off.
OPAL_FUNC(void) opal_GetSystemTime(opal_SystemTime* record) {
    opal::GuardedVoid([&] {
        if (record == nullptr) return;
        SYSTEMTIME now;
        ::GetSystemTime(&now);
        now.wMilliseconds = 0;
        std::memcpy(record, &now, sizeof now);
    });
}

OPAL_FUNC(int) opal_PdfTime2LocalTime(const opal_char* date, unsigned int capacity, opal_char* dest,
                                      opal_bool convert) {
    return opal::Guarded(0, [&] {
        if (date == nullptr || capacity == 0 || dest == nullptr) return 0;
        const unsigned length = static_cast<unsigned>(std::wcslen(date));
        wxString text;  // an invalid moment gives the empty text
        wxDateTime moment = length == 0 ? wxDateTime() : ToMoment(ReadPdfDate(date, length));
        if (moment.IsValid()) {
            // The reading becomes the UTC reading: moved by the local zone's
            // full offset at that moment, summer time included.
            if (convert != 0) moment.MakeTimezone(wxDateTime::TimeZone::Make(0), false);
            text = moment.Format(wxDefaultDateTimeFormat, wxDateTime::Local);
        }
        return opal::Answer(opal::CopyToBuffer(text, dest, capacity));
    });
}

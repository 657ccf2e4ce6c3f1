// Error reports and the plain error and warning records.

#include <windows.h>

#include "trace/detail.h"

namespace orvex::trace {
namespace {

void WriteMessage(Tracer* tracer, std::int32_t level, bool stamped, const wchar_t* format, va_list args) {
    std::wstring record;
    if (stamped) record = TimeStamp() + L"\t";
    record += detail::FormatMessageText(format, args);
    if (tracer->IsLevelOn(level)) tracer->WriteLog(record.c_str());
}

// The test the three writers share, before anything is formatted: a level
// of 1 to 3 passes exactly when the block's level is not 4 and at least it.
bool Passes(const Tracer* tracer, std::int32_t level, const wchar_t* format) {
    return format != nullptr && tracer != nullptr && tracer->IsLevelOn(level);
}

void AppendTwoDigits(std::wstring& text, unsigned value) {
    text.push_back(static_cast<wchar_t>(L'0' + value / 10 % 10));
    text.push_back(static_cast<wchar_t>(L'0' + value % 10));
}

}  // namespace

void WriteError(Tracer* tracer, const wchar_t* format, ...) {
    if (!Passes(tracer, kError, format)) return;
    va_list args;
    va_start(args, format);
    WriteMessage(tracer, kError, false, format, args);
    va_end(args);
}

void WriteWarning(Tracer* tracer, const wchar_t* format, ...) {
    if (!Passes(tracer, kWarning, format)) return;
    va_list args;
    va_start(args, format);
    WriteMessage(tracer, kWarning, false, format, args);
    va_end(args);
}

void WriteErrorReport(Tracer* tracer, const wchar_t* format, ...) {
    if (!Passes(tracer, kTrace, format)) return;
    va_list args;
    va_start(args, format);
    WriteMessage(tracer, kTrace, true, format, args);
    va_end(args);
}

std::wstring TimeStamp() {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    // "[%02d:%02d:%02d:%03d]: "
    std::wstring stamp;
    stamp.reserve(16);
    stamp.push_back(L'[');
    AppendTwoDigits(stamp, now.wHour);
    stamp.push_back(L':');
    AppendTwoDigits(stamp, now.wMinute);
    stamp.push_back(L':');
    AppendTwoDigits(stamp, now.wSecond);
    stamp.push_back(L':');
    stamp.push_back(static_cast<wchar_t>(L'0' + now.wMilliseconds / 100 % 10));
    AppendTwoDigits(stamp, now.wMilliseconds);
    stamp += L"]: ";
    return stamp;
}

}  // namespace orvex::trace

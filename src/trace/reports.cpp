// Error reports, the plain error and warning records, and the one path that
// every formatted log writer takes.

#include <windows.h>

#include "trace/detail.h"

namespace orvex::trace {

namespace detail {

void WriteFormattedRecord(const Tracer* tracer, std::int32_t level, const wchar_t* format, va_list args,
                          RecordBuilder build) {
    // The level test comes first: with the level off nothing is formatted.
    if (format == nullptr || tracer == nullptr || !tracer->IsLevelOn(level)) return;
    const opal::ErrorStatePreserver keepCallersErrors;
    const std::wstring record = build(FormatMessageText(format, args));
    const TracerSettings* block = tracer->GetBlock();
    if (block != nullptr && !FieldIsEmpty(block->LogFile) && tracer->IsLevelOn(level))
        tracer->WriteLog(record.c_str());
}

}  // namespace detail

namespace {

std::wstring MessageAlone(const std::wstring& message) { return message; }
std::wstring StampedMessage(const std::wstring& message) { return TimeStamp() + L"\t" + message; }

void AppendTwoDigits(std::wstring& text, unsigned value) {
    text.push_back(static_cast<wchar_t>(L'0' + value / 10 % 10));
    text.push_back(static_cast<wchar_t>(L'0' + value % 10));
}

}  // namespace

void WriteError(Tracer* tracer, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    detail::WriteFormattedRecord(tracer, kError, format, args, MessageAlone);
    va_end(args);
}

void WriteWarning(Tracer* tracer, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    detail::WriteFormattedRecord(tracer, kWarning, format, args, MessageAlone);
    va_end(args);
}

void WriteErrorReport(Tracer* tracer, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    detail::WriteFormattedRecord(tracer, kTrace, format, args, StampedMessage);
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

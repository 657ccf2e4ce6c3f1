// Error reports, the plain error and warning records, and the one path that
// every formatted log writer takes.

#include <windows.h>

#include <cwchar>

#include "trace/detail.h"

namespace orvex::trace {

namespace detail {

// Turns a printf-style call into one log record. The variadic writers below differ only in the
// level and the builder they pass: each opens its va_list, calls this function and closes the list
// after it returns. The builder runs between formatting and the final test of the block, so it may
// do its work for a record that is then dropped.
void WriteFormattedRecord(const Tracer* tracer, std::int32_t level, const wchar_t* format, va_list args,
                          RecordBuilder build) {
    // The level test comes first: with the level off nothing is formatted.
    if (format == nullptr || tracer == nullptr || !tracer->IsLevelOn(level)) return;
    const opal::ErrorStatePreserver keepCallersErrors;
    wchar_t message[kMessageUnits];
    FormatText(message, kMessageUnits, format, args);
    // FormatText terminates the buffer on every path, so this scan stays inside it. A rejected
    // format gives length 0, and the record is still built and handed on.
    const std::size_t length = std::wcslen(message);
    std::wstring record;
    record.reserve(length + 64);
    build(record, message, length);
    const TracerSettings* block = tracer->GetBlock();
    if (block != nullptr && !FieldIsEmpty(block->LogFile) && tracer->IsLevelOn(level))
        tracer->WriteLog(record.c_str());
}

namespace {

// Only the last two decimal digits survive: 7 gives "07", 987 gives "87".
void AppendTwoDigits(std::wstring& text, unsigned value) {
    text.push_back(static_cast<wchar_t>(L'0' + value / 10 % 10));
    text.push_back(static_cast<wchar_t>(L'0' + value % 10));
}

void MessageAlone(std::wstring& record, const wchar_t* message, std::size_t length) {
    record.append(message, length);
}

// An empty message still yields the stamp and the tab.
void StampedMessage(std::wstring& record, const wchar_t* message, std::size_t length) {
    AppendTimeStamp(record);
    record.push_back(L'\t');
    record.append(message, length);
}

}  // namespace

void AppendTimeStamp(std::wstring& record) {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    // "[%02d:%02d:%02d:%03d]: "
    record.push_back(L'[');
    AppendTwoDigits(record, now.wHour);
    record.push_back(L':');
    AppendTwoDigits(record, now.wMinute);
    record.push_back(L':');
    AppendTwoDigits(record, now.wSecond);
    record.push_back(L':');
    // The hundreds digit goes first, since AppendTwoDigits drops it: 45 ms becomes '0' then "45".
    record.push_back(static_cast<wchar_t>(L'0' + now.wMilliseconds / 100 % 10));
    AppendTwoDigits(record, now.wMilliseconds);
    record.append(L"]: ");
}

void WriteErrorOn(Tracer* tracer, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    WriteFormattedRecord(tracer, kError, format, args, MessageAlone);
    va_end(args);
}

void WriteWarningOn(Tracer* tracer, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    WriteFormattedRecord(tracer, kWarning, format, args, MessageAlone);
    va_end(args);
}

// Filtered at kTrace, not kError, so turning errors on does not by itself decide whether a report
// is written.
void WriteErrorReportOn(Tracer* tracer, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    WriteFormattedRecord(tracer, kTrace, format, args, StampedMessage);
    va_end(args);
}

}  // namespace detail

std::wstring TimeStamp() {
    std::wstring stamp;
    // "[09:05:07:045]: " is 16 characters.
    stamp.reserve(16);
    detail::AppendTimeStamp(stamp);
    return stamp;
}

}  // namespace orvex::trace

// The sinks: log file, console, debugger, event log, details file and the
// "Except_Handler" mailbox.

#include <windows.h>

#include <cstdio>

#include "trace/detail.h"

namespace orvex::trace {

void Tracer::WriteLog(const wchar_t* text) const {
    const TracerSettings* block = m_Block;
    if (text == nullptr || block == nullptr || detail::ReadInt(block->OutputMode) != kOutputLogFile ||
        detail::FieldIsEmpty(block->LogFile))
        return;
    const std::wstring path = detail::FieldText(block->LogFile);
    if (!path.empty()) detail::AppendRecord(path.c_str(), text);
}

void Tracer::WriteLogAt(const wchar_t* text, std::int32_t level) const {
    if (IsLevelOn(level)) WriteLog(text);
}

void Tracer::PrintConsole(const wchar_t* text) const {
    const TracerSettings* block = m_Block;
    if (text == nullptr || block == nullptr || detail::ReadInt(block->OutputMode) != kOutputConsole) return;
    std::fputws(text, stdout);
    std::fputwc(L'\n', stdout);
    std::fflush(stdout);
}

void Tracer::PrintConsoleAt(const wchar_t* text, std::int32_t level) const {
    if (IsLevelOn(level)) PrintConsole(text);
}

void DebugOutput(const wchar_t* text) {
    if (text == nullptr) return;
    ::OutputDebugStringW(L"\n");
    ::OutputDebugStringW(text);
}

void Tracer::DebugOutputAt(const wchar_t* text, std::int32_t level) const {
    if (IsLevelOn(level)) DebugOutput(text);
}

void Tracer::WriteEventLog(const wchar_t* text, std::int32_t level) const {
    if (text == nullptr || level == kTrace || !IsLevelOn(level)) return;
    WORD type = EVENTLOG_SUCCESS;
    switch (level) {
    case kError: type = EVENTLOG_ERROR_TYPE; break;
    case kWarning: type = EVENTLOG_WARNING_TYPE; break;
    case kInformation: type = EVENTLOG_INFORMATION_TYPE; break;
    default: break;
    }
    // Events are reported through a registered source; a handle from
    // OpenEventLogW only reads.
    opal::ScopedEventSource source(::RegisterEventSourceW(nullptr, L"OrvexEventTracer"));
    if (!source) return;
    const wchar_t* strings[] = {text};
    ::ReportEventW(source.get(), type, 0, 0, nullptr, 1, 0, strings, nullptr);
}

int WriteDetailsFile(const wchar_t* format, ...) {
    std::wstring path;
    {
        opal::ScopedRegKey key = detail::OpenTracerKey(KEY_ALL_ACCESS);
        if (key) path = detail::ReadText(key.get(), L"DetailsFile");
    }
    if (path.empty() || format == nullptr) return 0;
    va_list args;
    va_start(args, format);
    const std::wstring message = detail::FormatMessageText(format, args);
    va_end(args);
    return detail::AppendRecord(path.c_str(), message.data());
}

bool HasExceptHandlerValue() {
    opal::ScopedRegKey key = detail::OpenTracerKey(KEY_ALL_ACCESS);
    if (!key) return false;
    BYTE data[kTextUnits * sizeof(wchar_t)];
    DWORD bytes = sizeof(data);
    return ::RegQueryValueExW(key.get(), L"Except_Handler", nullptr, nullptr, data, &bytes) == ERROR_SUCCESS;
}

void SetExceptHandlerValue(const wchar_t* format, ...) {
    if (format == nullptr || !HasExceptHandlerValue()) return;
    wchar_t message[kTextUnits];
    va_list args;
    va_start(args, format);
    detail::FormatText(message, kTextUnits, format, args);
    va_end(args);
    opal::ScopedRegKey key = detail::OpenTracerKey(KEY_ALL_ACCESS);
    detail::WriteText(key.get(), L"Except_Handler", message);
}

std::wstring WidenText(const std::string& narrow) {
    wchar_t buffer[kTextUnits] = {};
    const int n = ::MultiByteToWideChar(CP_ACP, 0, narrow.c_str(), -1, buffer, kTextUnits);
    if (n <= 0) return std::wstring();
    return std::wstring(buffer, static_cast<std::size_t>(n - 1));
}

}  // namespace orvex::trace

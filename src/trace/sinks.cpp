// The sinks: log file, console, debugger, event log, details file and the
// "Except_Handler" mailbox.

#include <windows.h>

#include <cstdio>

#include "base/text.h"
#include "trace/detail.h"

namespace orvex::trace {

// The level is not tested here; WriteLogAt does that. A text goes out only while the block's
// output mode is the log file and a path is set, so with no block mapped the call does nothing.
void Tracer::WriteLog(const wchar_t* text) const {
    const TracerSettings* block = m_Block;
    if (text == nullptr || block == nullptr || detail::ReadInt(block->OutputMode) != kOutputLogFile ||
        detail::FieldIsEmpty(block->LogFile))
        return;
    const opal::ErrorStatePreserver keepCallersErrors;
    // The block is a named section that another process can map and change, so the append works on
    // a local copy of the path. When the copy fails, nothing is written.
    wchar_t path[kPathUnits];
    if (detail::CopyField(block->LogFile, path)) detail::AppendRecord(path, text);
}

void Tracer::PrintConsole(const wchar_t* text) const {
    const TracerSettings* block = m_Block;
    if (text == nullptr || block == nullptr || detail::ReadInt(block->OutputMode) != kOutputConsole) return;
    const opal::ErrorStatePreserver keepCallersErrors;
    // The runtime's wide output stops at the first character the locale
    // cannot convert; the line goes out whole, with '?' for such characters,
    // as in the log.
    const std::string line = opal::text::LocaleBytes(text) + "\n";
    // Written by length and not as a format, so a percent sign in the text comes out as it is.
    std::fwrite(line.data(), 1, line.size(), stdout);
    // Flushed per line, so the text does not wait in the buffer when stdout is redirected to a
    // file or pipe.
    std::fflush(stdout);
}

// Needs no block and looks at neither level nor output mode; DebugOutputAt adds the level test.
void DebugOutput(const wchar_t* text) {
    if (text == nullptr) return;
    const opal::ErrorStatePreserver keepCallersErrors;
    ::OutputDebugStringW(L"\n");
    ::OutputDebugStringW(text);
}

void Tracer::WriteEventLog(const wchar_t* text, std::int32_t level) const {
    if (text == nullptr || level == kTrace || !IsLevelOn(level)) return;
    const opal::ErrorStatePreserver keepCallersErrors;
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
    ::ReportEventW(source.Get(), type, 0, 0, nullptr, 1, 0, strings, nullptr);
}

int WriteDetailsFile(const wchar_t* format, ...) {
    const opal::ErrorStatePreserver keepCallersErrors;
    std::wstring path;
    {
        opal::ScopedRegKey key = detail::OpenTracerKey(KEY_ALL_ACCESS);
        if (key) path = opal::registry::ReadText(key.Get(), L"DetailsFile", kTextUnits);
    }
    if (path.empty() || format == nullptr) return 0;
    va_list args;
    va_start(args, format);
    const std::wstring message = detail::FormatMessageText(format, args);
    va_end(args);
    return detail::AppendRecord(path.c_str(), message.data());
}

bool HasExceptHandlerValue() {
    const opal::ErrorStatePreserver keepCallersErrors;
    opal::ScopedRegKey key = detail::OpenTracerKey(KEY_ALL_ACCESS);
    return opal::registry::HasValue(key.Get(), L"Except_Handler", kTextUnits * sizeof(wchar_t));
}

void SetExceptHandlerValue(const wchar_t* format, ...) {
    if (format == nullptr || !HasExceptHandlerValue()) return;
    const opal::ErrorStatePreserver keepCallersErrors;
    wchar_t message[kTextUnits];
    va_list args;
    va_start(args, format);
    detail::FormatText(message, kTextUnits, format, args);
    va_end(args);
    opal::ScopedRegKey key = detail::OpenTracerKey(KEY_ALL_ACCESS);
    opal::registry::WriteText(key.Get(), L"Except_Handler", message);
}

std::wstring WidenText(const std::string& narrow) {
    // Up to the first zero byte, as the system reads a terminated text.
    const std::wstring wide = opal::text::Widen(narrow.c_str(), opal::text::kActiveCodePage);
    // A text of 260 units or more gives an empty answer, not a shortened one; 259 is the longest
    // that passes.
    return wide.size() < kTextUnits ? wide : std::wstring();
}

}  // namespace orvex::trace

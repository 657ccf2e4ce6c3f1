/*
 * Sends the tool's text to standard output or standard error and turns system error codes into
 * words. The three print functions pass through Write, which picks the encoding by what the stream
 * is connected to. Nothing is buffered between calls, and a write that fails is not reported to
 * the caller.
 */
#include "console.h"

#include <windows.h>

#include <memory>

#include "base/text.h"

namespace opaltool {
namespace {

void Write(DWORD which, const std::wstring& text) {
    HANDLE out = ::GetStdHandle(which);
    // A process without such a stream gets a null handle; the text is then dropped silently.
    if (out == nullptr || out == INVALID_HANDLE_VALUE || text.empty()) return;
    DWORD mode = 0, written = 0;
    // GetConsoleMode succeeds only for a console handle, so it serves as the test for one; a pipe
    // or file fails it and falls through to UTF-8.
    if (::GetConsoleMode(out, &mode)) {
        ::WriteConsoleW(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
    const std::string utf8 = opal::text::ToUtf8(text);
    ::WriteFile(out, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
}

}  // namespace

void Print(const std::wstring& text) { Write(STD_OUTPUT_HANDLE, text); }
void PrintLine(const std::wstring& text) { Write(STD_OUTPUT_HANDLE, text + L"\n"); }
void PrintError(const std::wstring& text) { Write(STD_ERROR_HANDLE, text + L"\n"); }

std::wstring SystemMessage(unsigned long error) {
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
        0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // The system allocates the buffer, which must be released with LocalFree. Taking ownership
    // before the copy frees it even if building the string throws.
    const std::unique_ptr<wchar_t, decltype(&::LocalFree)> owner(text, &::LocalFree);
    std::wstring message = length > 0 && text != nullptr ? std::wstring(text, length) : std::wstring();
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
        message.pop_back();
    return message.empty() ? L"error " + std::to_wstring(error) : message;
}

}  // namespace opaltool

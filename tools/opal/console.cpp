#include "console.h"

#include <windows.h>

#include "base/text.h"

namespace opaltool {
namespace {

void Write(DWORD which, const std::wstring& text) {
    HANDLE out = ::GetStdHandle(which);
    if (out == nullptr || out == INVALID_HANDLE_VALUE || text.empty()) return;
    DWORD mode = 0, written = 0;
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

int UsageError(const std::wstring& usage) {
    PrintError(L"usage: opal " + usage);
    return kUsage;
}

}  // namespace opaltool

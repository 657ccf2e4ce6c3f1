#include "console.h"

#include <windows.h>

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
    int bytes = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string utf8(static_cast<size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), bytes, nullptr,
                          nullptr);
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

/*
 * Reads version details from a module file's version resource, either a named string or the fixed
 * numeric version. Both lookups first load the whole resource into a local buffer, then query
 * pointers into it and copy the result out before the buffer goes. Failure at any stage gives
 * empty text.
 */
#include "base/version_info.h"

#include <windows.h>

#include <cstdio>
#include <vector>

namespace opal::version {
namespace {

std::vector<unsigned char> ReadResource(const std::wstring& path) {
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
    std::vector<unsigned char> data(size);
    // An empty vector is the one failure signal, so a buffer the second call could not fill is
    // cleared.
    if (size == 0 || !::GetFileVersionInfoW(path.c_str(), 0, size, data.data())) data.clear();
    return data;
}

}  // namespace

std::wstring FileVersionText(const std::wstring& path, const wchar_t* name) {
    std::vector<unsigned char> data = ReadResource(path);
    if (data.empty() || name == nullptr) return std::wstring();
    struct Translation {
        WORD language;
        WORD codePage;
    };
    Translation* translations = nullptr;
    UINT bytes = 0;
    // The table is an array of language and code page pairs; at least one whole pair must be there
    // before the first is read.
    if (!::VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations),
                          &bytes) ||
        bytes < sizeof(Translation))
        return std::wstring();
    wchar_t key[128];
    // Language 0x0409 with code page 0x04B0 and the name ProductName gives
    // \StringFileInfo\040904b0\ProductName. The part before the name takes 25 characters, which
    // leaves room for a name of 102 and the terminator.
    std::swprintf(key, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translations[0].language, translations[0].codePage,
                  name);
    void* value = nullptr;
    UINT units = 0;
    if (!::VerQueryValueW(data.data(), key, &value, &units) || value == nullptr) return std::wstring();
    // The count may or may not include a terminator.
    std::wstring text(static_cast<const wchar_t*>(value), units);
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return text;
}

std::wstring FileVersionNumber(const std::wstring& path) {
    std::vector<unsigned char> data = ReadResource(path);
    VS_FIXEDFILEINFO* info = nullptr;
    UINT bytes = 0;
    if (data.empty() || !::VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &bytes) ||
        bytes < sizeof(VS_FIXEDFILEINFO))
        return std::wstring();
    // Each DWORD packs two numbers: 0x00030001 and 0x00040007 give "3.1.4". The fourth number, 7
    // here, is left out.
    return std::to_wstring(HIWORD(info->dwFileVersionMS)) + L"." + std::to_wstring(LOWORD(info->dwFileVersionMS)) +
           L"." + std::to_wstring(HIWORD(info->dwFileVersionLS));
}

}  // namespace opal::version

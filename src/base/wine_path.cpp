/*
 * Turns Windows paths into the form Wine looks up exactly, by asking Wine's kernel32 for the
 * folder's Unix path and appending the file name. The presence of that kernel32 function is also
 * the test for Wine. Empty text means there is no exact form and the caller should keep the
 * Windows path.
 */
#include "base/wine_path.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>

namespace opal::wine {
namespace {

// Wine's kernel32 answers the Unix path of a Windows one, in a buffer of the
// process heap; Windows has no such function.
using UnixFileNameFunction = char*(__cdecl*)(const wchar_t*);

UnixFileNameFunction WineUnixFileName() {
    // Looked up once per process; a null result is remembered too.
    static const auto function = reinterpret_cast<UnixFileNameFunction>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    return function;
}

}  // namespace

bool UnderWine() { return WineUnixFileName() != nullptr; }

std::wstring ExactFolderPath(const std::wstring& folder) {
    const UnixFileNameFunction unixFileName = WineUnixFileName();
    if (unixFileName == nullptr || folder.empty()) return std::wstring();
    char* const unixPath = unixFileName(folder.c_str());
    if (unixPath == nullptr) return std::wstring();
    std::wstring exact = L"\\\\?\\unix";
    bool plain = unixPath[0] == '/';
    for (const char* c = unixPath; *c != '\0' && plain; ++c) {
        const unsigned char byte = static_cast<unsigned char>(*c);
        // A backslash inside a Unix name would read as a separator once the slashes are turned, so
        // it rules the path out.
        plain = byte >= 0x20 && byte < 0x7F && byte != '\\';
        exact.push_back(byte == '/' ? L'\\' : static_cast<wchar_t>(byte));
    }
    ::HeapFree(::GetProcessHeap(), 0, unixPath);
    if (!plain) return std::wstring();
    if (exact.back() != L'\\') exact.push_back(L'\\');
    return exact;
}

bool IsPlainName(std::wstring_view name) {
    return std::all_of(name.begin(), name.end(), [](wchar_t c) {
        return c >= 0x20 && c < 0x7F && std::wcschr(L"\\/:*?\"<>|", c) == nullptr;
    });
}

std::wstring ExactPaths::Of(const std::wstring& path) {
    // With no backslash, npos + 1 wraps to 0. For C:\data\a.txt the result is 8, and the folder
    // keeps its separator.
    const std::size_t nameAt = path.find_last_of(L'\\') + 1;
    if (nameAt == 0 || !IsPlainName(std::wstring_view(path).substr(nameAt))) return std::wstring();
    // An empty result is remembered as well, so a folder without an exact form is not asked again
    // during a run. The comparison is case-sensitive.
    if (path.compare(0, nameAt, m_Folder) != 0) {
        m_Folder = path.substr(0, nameAt);
        m_Exact = ExactFolderPath(m_Folder);
    }
    return m_Exact.empty() ? m_Exact : m_Exact + path.substr(nameAt);
}

}  // namespace opal::wine

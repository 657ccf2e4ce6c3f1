#include "base/registry.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace opal::registry {
namespace {

// A value's data as text: up to its first terminator, and the empty text
// when that is longer than units - 1 characters.
std::wstring TextOfData(const wchar_t* data, std::size_t stored, std::size_t units) {
    std::size_t length = 0;
    while (length < stored && data[length] != L'\0') ++length;
    // Units must be at least 1, since units - 1 would wrap at 0; ReadText ensures it. With units
    // 4, "abc" passes, while four characters stored without a terminator fit the query but are
    // refused here.
    if (length > units - 1) return std::wstring();
    return std::wstring(data, length);
}

}  // namespace

ScopedRegKey OpenKey(HKEY root, const wchar_t* path, REGSAM access) {
    ScopedRegKey key;
    if (::RegOpenKeyExW(root, path, 0, access, key.Receive()) != ERROR_SUCCESS) key.Reset();
    return key;
}

ScopedRegKey OpenOrCreateKey(HKEY root, const wchar_t* path, REGSAM access) {
    ScopedRegKey key = OpenKey(root, path, access);
    if (key) return key;
    if (::RegCreateKeyExW(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, key.Receive(),
                          nullptr) != ERROR_SUCCESS)
        key.Reset();
    return key;
}

std::wstring ReadText(HKEY key, const wchar_t* name, std::size_t units) {
    if (key == nullptr || units == 0) return std::wstring();
    // One unit more than offered terminates a value stored without its
    // terminator.
    std::vector<wchar_t> buffer(units + 1, L'\0');
    // The query is offered one unit less than the buffer holds: for units 4 that is 8 bytes of 10,
    // so the last unit stays zero.
    DWORD bytes = static_cast<DWORD>(units * sizeof(wchar_t));
    if (::RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.data()), &bytes) !=
        ERROR_SUCCESS)
        return std::wstring();
    return TextOfData(buffer.data(), bytes / sizeof(wchar_t), units);
}

bool WriteText(HKEY key, const wchar_t* name, const std::wstring& text) {
    if (key == nullptr) return false;
    // The size is in bytes and counts the terminator: "ab" is stored as 6 bytes.
    const DWORD bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    return ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), bytes) ==
           ERROR_SUCCESS;
}

DWORD ReadNumber(HKEY key, const wchar_t* name) {
    if (key == nullptr) return 0;
    DWORD value = 0;
    DWORD bytes = sizeof(value);
    // Longer data makes the query fail, and shorter data succeeds with a smaller count, so both
    // checks are needed.
    if (::RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &bytes) != ERROR_SUCCESS ||
        bytes != sizeof(value))
        return 0;
    return value;
}

bool WriteNumber(HKEY key, const wchar_t* name, DWORD value) {
    if (key == nullptr) return false;
    return ::RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)) ==
           ERROR_SUCCESS;
}

bool HasValue(HKEY key, const wchar_t* name, DWORD bytes) {
    if (key == nullptr) return false;
    // The pointer must not be null even for 0 bytes: given a null buffer the query reports success
    // for data of any size.
    std::vector<BYTE> data(bytes == 0 ? 1 : bytes);
    DWORD size = bytes;
    return ::RegQueryValueExW(key, name, nullptr, nullptr, data.data(), &size) == ERROR_SUCCESS;
}

}  // namespace opal::registry

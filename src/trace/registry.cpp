// The tracer's registry values under HKEY_CURRENT_USER\Software\OrvexSoft.

#include <windows.h>
#include <shlwapi.h>

#include <vector>

#include "trace/detail.h"

namespace orvex::trace {
namespace detail {
namespace {
constexpr wchar_t kTracerKey[] = L"Software\\OrvexSoft";
}  // namespace

opal::ScopedRegKey OpenTracerKey(REGSAM access) {
    opal::ScopedRegKey key;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, kTracerKey, 0, access, key.receive()) != ERROR_SUCCESS) key.reset();
    return key;
}

opal::ScopedRegKey OpenOrCreateTracerKey() {
    opal::ScopedRegKey key = OpenTracerKey(KEY_ALL_ACCESS);
    if (key) return key;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, kTracerKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                          nullptr, key.receive(), nullptr) != ERROR_SUCCESS)
        key.reset();
    return key;
}

std::wstring ReadText(HKEY key, const wchar_t* name) {
    if (key == nullptr) return std::wstring();
    // 520 bytes offered: 259 characters and the terminator. One unit more
    // in the buffer terminates a value stored without its terminator.
    wchar_t buffer[kTextUnits + 1] = {};
    DWORD bytes = kTextUnits * sizeof(wchar_t);
    if (::RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &bytes) != ERROR_SUCCESS)
        return std::wstring();
    const std::size_t units = bytes / sizeof(wchar_t);
    std::size_t length = 0;
    while (length < units && buffer[length] != L'\0') ++length;
    if (length > kTextUnits - 1) return std::wstring();
    return std::wstring(buffer, length);
}

bool WriteText(HKEY key, const wchar_t* name, const std::wstring& text) {
    if (key == nullptr) return false;
    const DWORD bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    return ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), bytes) ==
           ERROR_SUCCESS;
}

DWORD ReadNumber(HKEY key, const wchar_t* name) {
    if (key == nullptr) return 0;
    DWORD value = 0;
    DWORD bytes = sizeof(value);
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

std::wstring ExecutablePath() {
    // Grown until the whole path fits, so that a long path is whole.
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return std::wstring();
        if (n < path.size()) return std::wstring(path.data(), n);
        if (path.size() >= 32768) return std::wstring();
        path.assign(path.size() * 2, L'\0');
    }
}

}  // namespace detail

std::wstring ExecutableName() {
    std::wstring path = detail::ExecutablePath();
    wchar_t* name = ::PathFindFileNameW(path.data());
    ::PathRemoveExtensionW(name);
    return name;
}

void SaveLogFileSetting(const std::wstring& path) { SaveLogFileSettingFor(ExecutableName(), path); }

bool SaveLogFileSettingFor(const std::wstring& executableName, const std::wstring& path) {
    if (executableName.empty()) return false;
    opal::ScopedRegKey key = detail::OpenOrCreateTracerKey();
    return detail::WriteText(key.get(), (executableName + L"_Log").c_str(), path);
}

bool RemoveLogFileSettingFor(const std::wstring& executableName) {
    if (executableName.empty()) return false;
    opal::ScopedRegKey key = detail::OpenTracerKey(KEY_ALL_ACCESS);
    if (!key) return true;  // no key, no value
    const LSTATUS status = ::RegDeleteValueW(key.get(), (executableName + L"_Log").c_str());
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

void SaveViewerProcessId(std::uint32_t processId) {
    opal::ScopedRegKey key = detail::OpenOrCreateTracerKey();
    detail::WriteNumber(key.get(), (ExecutableName() + L"_pid").c_str(), processId);
}

}  // namespace orvex::trace

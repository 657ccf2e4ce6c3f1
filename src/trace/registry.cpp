// The tracer's registry values under HKEY_CURRENT_USER\Software\OrvexSoft.

#include <windows.h>

#include "base/process.h"
#include "base/registry.h"
#include "trace/detail.h"

namespace orvex::trace {
namespace detail {
namespace {
constexpr wchar_t kTracerKey[] = L"Software\\OrvexSoft";
}  // namespace

opal::ScopedRegKey OpenTracerKey(REGSAM access) { return opal::registry::OpenKey(HKEY_CURRENT_USER, kTracerKey, access); }

std::wstring ReadTracerText(const std::wstring& name, std::size_t units) {
    return opal::registry::ReadText(OpenTracerKey(KEY_ALL_ACCESS).Get(), name.c_str(), units);
}

opal::ScopedRegKey OpenOrCreateTracerKey() {
    return opal::registry::OpenOrCreateKey(HKEY_CURRENT_USER, kTracerKey, KEY_ALL_ACCESS);
}

}  // namespace detail

namespace detail {

// The rules of PathFindFileNameW (the part after the last separator or
// colon that is followed by a name) and PathRemoveExtensionW (from the last
// dot that no backslash or space follows), applied here: the tracer asks for
// the name while its module loads, and a module need not bind shlwapi.dll
// for that.
std::wstring ExecutableNameOf(const std::wstring& path) {
    std::size_t name = 0;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        const bool separator = path[i] == L'\\' || path[i] == L'/' || path[i] == L':';
        if (separator && path[i + 1] != L'\\' && path[i + 1] != L'/') name = i + 1;
    }
    std::size_t end = path.size();
    for (std::size_t i = name; i < path.size(); ++i) {
        if (path[i] == L'\\' || path[i] == L' ')
            end = path.size();
        else if (path[i] == L'.')
            end = i;
    }
    return path.substr(name, end - name);
}

}  // namespace detail

std::wstring ExecutableName() { return detail::ExecutableNameOf(opal::process::ExecutablePath()); }

void SaveLogFileSetting(const std::wstring& path) { SaveLogFileSettingFor(ExecutableName(), path); }

bool SaveLogFileSettingFor(const std::wstring& executableName, const std::wstring& path) {
    if (executableName.empty()) return false;
    opal::ScopedRegKey key = detail::OpenOrCreateTracerKey();
    return opal::registry::WriteText(key.Get(), (executableName + L"_Log").c_str(), path);
}

bool RemoveLogFileSettingFor(const std::wstring& executableName) {
    if (executableName.empty()) return false;
    opal::ScopedRegKey key = detail::OpenTracerKey(KEY_ALL_ACCESS);
    if (!key) return true;  // no key, no value
    const LSTATUS status = ::RegDeleteValueW(key.Get(), (executableName + L"_Log").c_str());
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

void SaveViewerProcessId(std::uint32_t processId) {
    opal::ScopedRegKey key = detail::OpenOrCreateTracerKey();
    opal::registry::WriteNumber(key.Get(), (ExecutableName() + L"_pid").c_str(), processId);
}

}  // namespace orvex::trace

// The tracer's registry values under HKEY_CURRENT_USER\Software\OrvexSoft.

#include <windows.h>
#include <shlwapi.h>


#include "base/process.h"
#include "base/registry.h"
#include "trace/detail.h"

namespace orvex::trace {
namespace detail {
namespace {
constexpr wchar_t kTracerKey[] = L"Software\\OrvexSoft";
}  // namespace

opal::ScopedRegKey OpenTracerKey(REGSAM access) { return opal::registry::OpenKey(HKEY_CURRENT_USER, kTracerKey, access); }

opal::ScopedRegKey OpenOrCreateTracerKey() {
    return opal::registry::OpenOrCreateKey(HKEY_CURRENT_USER, kTracerKey, KEY_ALL_ACCESS);
}

}  // namespace detail

std::wstring ExecutableName() {
    std::wstring path = opal::process::ExecutablePath();
    wchar_t* name = ::PathFindFileNameW(path.data());
    ::PathRemoveExtensionW(name);
    return name;
}

void SaveLogFileSetting(const std::wstring& path) { SaveLogFileSettingFor(ExecutableName(), path); }

bool SaveLogFileSettingFor(const std::wstring& executableName, const std::wstring& path) {
    if (executableName.empty()) return false;
    opal::ScopedRegKey key = detail::OpenOrCreateTracerKey();
    return opal::registry::WriteText(key.get(), (executableName + L"_Log").c_str(), path);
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
    opal::registry::WriteNumber(key.get(), (ExecutableName() + L"_pid").c_str(), processId);
}

}  // namespace orvex::trace

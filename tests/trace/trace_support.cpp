/*
 * Gives each tracer test its own block, files and registry values, so that tests leave no traces
 * behind. The two scratch tracers take an invented process id from FreshProcessId, attach to the
 * block of that id and only then apply level, mode and log file. File helpers hand out numbered
 * names in one folder that lives as long as the process. TracerRegistry saves a value through
 * Remember before changing it, and its destructor writes the saved states back, so a test must
 * change values through an object that outlives its checks.
 */
#include "trace/trace_support.h"

#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tracetest {
namespace {

constexpr wchar_t kKey[] = L"Software\\OrvexSoft";

struct Folder {
    Folder() {
        wchar_t temp[MAX_PATH];
        DWORD n = ::GetTempPathW(MAX_PATH, temp);
        wchar_t longTemp[MAX_PATH];
        DWORD m = ::GetLongPathNameW(temp, longTemp, MAX_PATH);
        // GetLongPathNameW returns 0 on failure and the needed size when the buffer is too small.
        // In both cases the path as GetTempPathW gave it is used.
        std::wstring base = m > 0 && m < MAX_PATH ? std::wstring(longTemp, m) : std::wstring(temp, n);
        if (!base.empty() && base.back() == L'\\') base.pop_back();
        path = base + L"\\opal_trace_" + std::to_wstring(::GetCurrentProcessId());
        // Process ids are reused, so a run that ended early may have left a folder of this name
        // with old files in it.
        opaltest::RemoveTree(path);
        ::CreateDirectoryW(path.c_str(), nullptr);
    }
    ~Folder() { opaltest::RemoveTree(path); }
    std::wstring path;
};

// Never creates the key, so the reading methods leave the registry as it was. Null means absent or
// not accessible; otherwise the caller closes the handle.
HKEY OpenKey() {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return nullptr;
    return key;
}

HKEY CreateKey() {
    HKEY key = nullptr;
    ::RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    return key;
}

}  // namespace

std::uint32_t FreshProcessId() {
    static std::atomic<std::uint32_t> counter{0};
    // Two set top bits, 18 bits of the process id, then a 12-bit counter. Process 0x1234 gets
    // 0xC1234001 from its first call and 0xC1234002 from its second.
    return 0xC0000000u | ((::GetCurrentProcessId() & 0x3FFFFu) << 12) | (++counter & 0xFFFu);
}

// The id is declared before the tracer in the struct and so is initialized first; swapping the
// members would hand the tracer an unset id.
ScratchTracer::ScratchTracer() : id(FreshProcessId()), tracer(id) {
    if (tracer.GetBlock() == nullptr) throw std::runtime_error("no scratch block");
}

// The delegated constructor has already checked the block when the settings are applied. An empty
// log name leaves the log file setting as it was created.
ScratchTracer::ScratchTracer(std::int32_t level, std::int32_t mode, const std::wstring& log) : ScratchTracer() {
    tracer.SetLevel(level);
    tracer.SetOutputMode(mode);
    if (!log.empty()) tracer.SetLogFile(log.c_str());
}

ScratchModuleTracer::ScratchModuleTracer(std::int32_t level, std::int32_t mode, const std::wstring& log) {
    orvex::trace::Tracer& module = orvex::trace::ModuleTracer();
    // Attaching comes first so that the settings below go to the new block.
    module.Attach(FreshProcessId());
    module.SetLevel(level);
    module.SetOutputMode(mode);
    if (!log.empty()) module.SetLogFile(log.c_str());
}

ScratchModuleTracer::~ScratchModuleTracer() { orvex::trace::ModuleTracer().Detach(); }

std::wstring TestFolder() {
    // Made on the first call and destroyed at normal program exit, which removes the folder.
    static Folder folder;
    return folder.path;
}

std::wstring NewPath(const std::wstring& stem, const std::wstring& extension) {
    static std::atomic<int> counter{0};
    // One counter serves all stems: "a" and then "b" give a_1.log and b_2.log. The file itself is
    // not created.
    return TestFolder() + L"\\" + stem + L"_" + std::to_wstring(++counter) + extension;
}

std::wstring ChildProgram() { return opaltest::ExeFolder() + L"\\trace_child.exe"; }

// ---- TracerRegistry ---------------------------------------------------------

TracerRegistry::TracerRegistry() {
    HKEY key = OpenKey();
    keyExisted_ = key != nullptr;
    if (key) ::RegCloseKey(key);
}

TracerRegistry::~TracerRegistry() {
    // Creates rather than opens, because RemoveKey may have deleted the key that the saved values
    // belong in.
    HKEY key = CreateKey();
    if (key == nullptr) return;
    // Remember compares names with case, the registry without, so two spellings of one value make
    // two entries. Going backwards writes the oldest state last.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
        if (it->existed)
            ::RegSetValueExW(key, it->name.c_str(), 0, it->type, it->data.data(), static_cast<DWORD>(it->data.size()));
        else
            ::RegDeleteValueW(key, it->name.c_str());
    }
    DWORD values = 0, subkeys = 0;
    ::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                       nullptr, nullptr);
    ::RegCloseKey(key);
    // Counted after the restore, so a key that was made only for this object, even by the call
    // above, goes again, while one that others have filled stays.
    if (!keyExisted_ && values == 0 && subkeys == 0) ::RegDeleteKeyW(HKEY_CURRENT_USER, kKey);
}

void TracerRegistry::Remember(const std::wstring& name) {
    // Only the first state counts; a later save would record the test's own value as the original.
    for (const auto& s : saved_)
        if (s.name == name) return;
    // Starts as "did not exist", which makes the destructor delete the value if the key or the
    // value is missing here.
    Saved saved{name, false, 0, {}};
    if (HKEY key = OpenKey()) {
        DWORD bytes = 0;
        // The first query gets only type and size, the second the data. The value counts as
        // existing only when both succeed.
        if (::RegQueryValueExW(key, name.c_str(), nullptr, &saved.type, nullptr, &bytes) == ERROR_SUCCESS) {
            saved.data.resize(bytes);
            saved.existed = ::RegQueryValueExW(key, name.c_str(), nullptr, &saved.type, saved.data.data(), &bytes) ==
                            ERROR_SUCCESS;
        }
        ::RegCloseKey(key);
    }
    saved_.push_back(saved);
}

void TracerRegistry::SetText(const std::wstring& name, const std::wstring& value) {
    Remember(name);
    // The byte count includes the terminating zero, as REG_SZ data should: "ab" is stored as 6
    // bytes.
    HKEY key = CreateKey();
    ::RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(key);
}

void TracerRegistry::SetNumber(const std::wstring& name, DWORD value) {
    Remember(name);
    HKEY key = CreateKey();
    ::RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    ::RegCloseKey(key);
}

void TracerRegistry::Delete(const std::wstring& name) {
    Remember(name);
    if (HKEY key = OpenKey()) {
        ::RegDeleteValueW(key, name.c_str());
        ::RegCloseKey(key);
    }
}

bool TracerRegistry::Has(const std::wstring& name) const {
    HKEY key = OpenKey();
    if (!key) return false;
    const bool has = ::RegQueryValueExW(key, name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    ::RegCloseKey(key);
    return has;
}

std::wstring TracerRegistry::Text(const std::wstring& name) const {
    HKEY key = OpenKey();
    if (!key) return L"";
    wchar_t buffer[1024] = {};
    // Holds back one character so that the zeroed buffer stays terminated even if the stored data
    // is not. Text beyond 1023 characters makes the query fail and reads as empty.
    DWORD bytes = sizeof(buffer) - sizeof(wchar_t);
    std::wstring text;
    if (::RegQueryValueExW(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &bytes) ==
        ERROR_SUCCESS)
        text = buffer;
    ::RegCloseKey(key);
    return text;
}

// Gives 0 for a missing value as well as for a stored 0; Has tells the two apart.
DWORD TracerRegistry::Number(const std::wstring& name) const {
    HKEY key = OpenKey();
    if (!key) return 0;
    DWORD value = 0, bytes = sizeof(value);
    if (::RegQueryValueExW(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &bytes) !=
        ERROR_SUCCESS)
        value = 0;
    ::RegCloseKey(key);
    return value;
}

bool TracerRegistry::RemoveKey() {
    HKEY key = OpenKey();
    if (!key) return true;
    DWORD values = 0, subkeys = 0, longest = 0;
    ::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, &longest, nullptr,
                       nullptr, nullptr);
    std::vector<std::wstring> names;
    for (DWORD i = 0; i < values; ++i) {
        // The reported longest name does not count the terminator, which the enumeration needs
        // room for. The length is set afresh in each round because the call overwrites it.
        std::vector<wchar_t> name(longest + 2);
        DWORD length = static_cast<DWORD>(name.size());
        if (::RegEnumValueW(key, i, name.data(), &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
            names.emplace_back(name.data(), length);
    }
    ::RegCloseKey(key);
    if (subkeys != 0) return false;
    // Every name is checked before anything is deleted, so one value that this object has not
    // remembered leaves the whole key in place.
    for (const auto& name : names) {
        bool ours = false;
        for (const auto& s : saved_) ours = ours || s.name == name;
        if (!ours) return false;
    }
    // The destructor creates the key again to put the values back.
    for (const auto& name : names) Remember(name);
    return ::RegDeleteKeyW(HKEY_CURRENT_USER, kKey) == ERROR_SUCCESS;
}

std::wstring TracerRegistry::LogValue() { return orvex::trace::ExecutableName() + L"_Log"; }
std::wstring TracerRegistry::PidValue() { return orvex::trace::ExecutableName() + L"_pid"; }

}  // namespace tracetest

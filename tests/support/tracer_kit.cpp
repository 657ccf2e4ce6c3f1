/*
 * Gives tracer tests settings blocks, files and registry values that stay apart from those of
 * other programs and are cleaned up afterwards. A tracer is attached to a made-up process id first
 * and gets its level, mode and log file after that. File names all come from one folder and one
 * counter. On the registry side, the first change to a value saves its earlier state in a list,
 * which the destructor plays back and RemoveKey uses to tell which values it may remove.
 */
#include "support/tracer_kit.h"

#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace opaltest {
namespace {

constexpr wchar_t kKey[] = L"Software\\OrvexSoft";

// The system temporary folder in its long form: paths the tracer hands on
// (the script error file to its viewer) are compared in that form.
std::wstring LongTempFolder() {
    const std::wstring temp = SystemTempFolder();
    wchar_t longTemp[MAX_PATH];
    const DWORD n = ::GetLongPathNameW(temp.c_str(), longTemp, MAX_PATH);
    // On success the count excludes the terminator and is below MAX_PATH; a larger count is the
    // size needed and 0 is a failure, and both fall back to the path as given.
    return n > 0 && n < MAX_PATH ? std::wstring(longTemp, n) : temp;
}

// Null stands for any failure to open, an absent key included; the caller closes the handle.
HKEY OpenKey() {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return nullptr;
    return key;
}

// Opens the key when it is already there, so its values survive.
HKEY CreateKey() {
    HKEY key = nullptr;
    ::RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    return key;
}

}  // namespace

std::uint32_t FreshProcessId() {
    static std::atomic<std::uint32_t> counter{0};
    // The two top bits are set, 18 bits of the real process id follow, and the low 12 bits count
    // calls. Process 0x1234 gets 0xC1234001 on its first call; the counter part starts over after
    // 4096 calls.
    return 0xC0000000u | ((::GetCurrentProcessId() & 0x3FFFFu) << 12) | (++counter & 0xFFFu);
}

ScratchTracer::ScratchTracer() : m_Id(FreshProcessId()), m_Tracer(m_Id) {
    // Block() dereferences this pointer unchecked, so construction must not succeed without a
    // block.
    if (m_Tracer.GetBlock() == nullptr) throw std::runtime_error("no scratch block");
}

ScratchTracer::ScratchTracer(std::int32_t level, std::int32_t mode, const std::wstring& log) : ScratchTracer() {
    m_Tracer.SetLevel(level);
    m_Tracer.SetOutputMode(mode);
    if (!log.empty()) m_Tracer.SetLogFile(log.c_str());
}

ScratchModuleTracer::ScratchModuleTracer(std::int32_t level, std::int32_t mode, const std::wstring& log) {
    orvex::trace::Tracer& module = orvex::trace::ModuleTracer();
    module.Attach(FreshProcessId());
    module.SetLevel(level);
    module.SetOutputMode(mode);
    if (!log.empty()) module.SetLogFile(log.c_str());
}

ScratchModuleTracer::~ScratchModuleTracer() { orvex::trace::ModuleTracer().Detach(); }

std::wstring TestFolder() {
    // Made on the first call and shared by all later ones.
    static const ScratchDir folder(L"trace", LongTempFolder());
    return folder.path();
}

std::wstring NewPath(const std::wstring& stem, const std::wstring& extension) {
    static std::atomic<int> counter{0};
    // One counter serves all stems: asking for "a" and then "b" gives a_1.log and b_2.log. Only
    // the name is made, not the file.
    return TestFolder() + L"\\" + stem + L"_" + std::to_wstring(++counter) + extension;
}

std::wstring TraceChildProgram() { return ExeFolder() + L"\\trace_child.exe"; }

// ---- TracerRegistry ---------------------------------------------------------

TracerRegistry::TracerRegistry() {
    HKEY key = OpenKey();
    // Must be read before any setter runs, since those create the key.
    m_KeyExisted = key != nullptr;
    if (key) ::RegCloseKey(key);
}

TracerRegistry::~TracerRegistry() {
    HKEY key = CreateKey();
    if (key == nullptr) return;
    // Going backwards writes the oldest saved state last, so it wins where two entries differ only
    // in letter case, which the registry treats as one name.
    for (auto it = m_Saved.rbegin(); it != m_Saved.rend(); ++it) {
        if (it->m_Existed)
            ::RegSetValueExW(key, it->m_Name.c_str(), 0, it->m_Type, it->m_Data.data(), static_cast<DWORD>(it->m_Data.size()));
        else
            ::RegDeleteValueW(key, it->m_Name.c_str());
    }
    DWORD values = 0, subkeys = 0;
    ::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                       nullptr, nullptr);
    ::RegCloseKey(key);
    // Deleting a key takes its values along, hence the check that none are left.
    if (!m_KeyExisted && values == 0 && subkeys == 0) ::RegDeleteKeyW(HKEY_CURRENT_USER, kKey);
}

void TracerRegistry::Remember(const std::wstring& name) {
    // Only the first call counts: if a value was 5 and a test sets 1 and then 2, the saved state
    // stays 5.
    for (const auto& s : m_Saved)
        if (s.m_Name == name) return;
    Saved saved{name, false, 0, {}};
    if (HKEY key = OpenKey()) {
        DWORD bytes = 0;
        // This first query only asks for the type and size, so that the buffer fits the data of
        // whatever type.
        if (::RegQueryValueExW(key, name.c_str(), nullptr, &saved.m_Type, nullptr, &bytes) == ERROR_SUCCESS) {
            saved.m_Data.resize(bytes);
            saved.m_Existed = ::RegQueryValueExW(key, name.c_str(), nullptr, &saved.m_Type, saved.m_Data.data(), &bytes) ==
                            ERROR_SUCCESS;
        }
        ::RegCloseKey(key);
    }
    m_Saved.push_back(saved);
}

void TracerRegistry::SetText(const std::wstring& name, const std::wstring& value) {
    // Has to come before the write, or the new value would be saved as the old one.
    Remember(name);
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
    // An absent value is recorded too, which lets RemoveKey accept it if it appears later.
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
    // Holding back one character keeps the last one zero, so the text ends even if the stored data
    // has no terminator. Data over 1023 characters fails the query and gives an empty text.
    DWORD bytes = sizeof(buffer) - sizeof(wchar_t);
    std::wstring text;
    if (::RegQueryValueExW(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &bytes) ==
        ERROR_SUCCESS)
        text = buffer;
    ::RegCloseKey(key);
    return text;
}

// Absent values and data over four bytes give 0, the same as a stored 0; Has tells an absent value
// from a stored one.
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
        // The longest length leaves out the terminator, which the call needs room for.
        std::vector<wchar_t> name(longest + 2);
        DWORD length = static_cast<DWORD>(name.size());
        if (::RegEnumValueW(key, i, name.data(), &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
            names.emplace_back(name.data(), length);
    }
    ::RegCloseKey(key);
    if (subkeys != 0) return false;
    for (const auto& name : names) {
        bool ours = false;
        for (const auto& s : m_Saved) ours = ours || s.m_Name == name;
        // A single value that was never remembered stops the removal before anything is deleted.
        if (!ours) return false;
    }
    // The destructor creates the key again to put the values back.
    for (const auto& name : names) Remember(name);
    return ::RegDeleteKeyW(HKEY_CURRENT_USER, kKey) == ERROR_SUCCESS;
}

std::wstring TracerRegistry::LogValue() { return orvex::trace::ExecutableName() + L"_Log"; }
std::wstring TracerRegistry::PidValue() { return orvex::trace::ExecutableName() + L"_pid"; }

}  // namespace opaltest

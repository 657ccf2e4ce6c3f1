#include "trace/trace_support.h"

#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tracetest {
namespace {

constexpr wchar_t kKey[] = L"Software\\OrvexSoft";

void RemoveTree(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring path = folder + L"\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(path);
            else
                ::DeleteFileW(path.c_str());
        } while (::FindNextFileW(find, &found));
        ::FindClose(find);
    }
    ::RemoveDirectoryW(folder.c_str());
}

struct Folder {
    Folder() {
        wchar_t temp[MAX_PATH];
        DWORD n = ::GetTempPathW(MAX_PATH, temp);
        wchar_t longTemp[MAX_PATH];
        DWORD m = ::GetLongPathNameW(temp, longTemp, MAX_PATH);
        std::wstring base = m > 0 && m < MAX_PATH ? std::wstring(longTemp, m) : std::wstring(temp, n);
        if (!base.empty() && base.back() == L'\\') base.pop_back();
        path = base + L"\\opal_trace_" + std::to_wstring(::GetCurrentProcessId());
        RemoveTree(path);
        ::CreateDirectoryW(path.c_str(), nullptr);
    }
    ~Folder() { RemoveTree(path); }
    std::wstring path;
};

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
    return 0xC0000000u | ((::GetCurrentProcessId() & 0x3FFFFu) << 12) | (++counter & 0xFFFu);
}

ScratchTracer::ScratchTracer() : id(FreshProcessId()), tracer(id) {
    if (tracer.GetBlock() == nullptr) throw std::runtime_error("no scratch block");
}

ScratchTracer::ScratchTracer(std::int32_t level, std::int32_t mode, const std::wstring& log) : ScratchTracer() {
    tracer.SetLevel(level);
    tracer.SetOutputMode(mode);
    if (!log.empty()) tracer.SetLogFile(log.c_str());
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
    static Folder folder;
    return folder.path;
}

std::wstring NewPath(const std::wstring& stem, const std::wstring& extension) {
    static std::atomic<int> counter{0};
    return TestFolder() + L"\\" + stem + L"_" + std::to_wstring(++counter) + extension;
}

std::string ReadBytes(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::wstring& path, const std::string& bytes) {
    std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::wstring BinFolder() {
    wchar_t path[MAX_PATH];
    DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring self(path, n);
    return self.substr(0, self.find_last_of(L'\\'));
}

std::wstring ChildProgram() { return BinFolder() + L"\\trace_child.exe"; }

// ---- TracerRegistry ---------------------------------------------------------

TracerRegistry::TracerRegistry() {
    HKEY key = OpenKey();
    keyExisted_ = key != nullptr;
    if (key) ::RegCloseKey(key);
}

TracerRegistry::~TracerRegistry() {
    HKEY key = CreateKey();
    if (key == nullptr) return;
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
    if (!keyExisted_ && values == 0 && subkeys == 0) ::RegDeleteKeyW(HKEY_CURRENT_USER, kKey);
}

void TracerRegistry::Remember(const std::wstring& name) {
    for (const auto& s : saved_)
        if (s.name == name) return;
    Saved saved{name, false, 0, {}};
    if (HKEY key = OpenKey()) {
        DWORD bytes = 0;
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
    DWORD bytes = sizeof(buffer) - sizeof(wchar_t);
    std::wstring text;
    if (::RegQueryValueExW(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &bytes) ==
        ERROR_SUCCESS)
        text = buffer;
    ::RegCloseKey(key);
    return text;
}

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
        std::vector<wchar_t> name(longest + 2);
        DWORD length = static_cast<DWORD>(name.size());
        if (::RegEnumValueW(key, i, name.data(), &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
            names.emplace_back(name.data(), length);
    }
    ::RegCloseKey(key);
    if (subkeys != 0) return false;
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

// ---- Processes ------------------------------------------------------------------

std::wstring CommandLineOf(const std::wstring& program, const std::vector<std::wstring>& args) {
    std::wstring line = L"\"" + program + L"\"";
    for (const auto& arg : args) line += L" \"" + arg + L"\"";
    return line;
}

int Run(const std::wstring& program, const std::vector<std::wstring>& args, std::string* output, DWORD timeoutMs) {
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!::CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return -1;
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    std::wstring line = CommandLineOf(program, args);
    PROCESS_INFORMATION info{};
    const BOOL ok = ::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                     &startup, &info);
    ::CloseHandle(writeEnd);
    if (!ok) {
        ::CloseHandle(readEnd);
        return -1;
    }
    std::string collected;
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(readEnd, buffer, sizeof(buffer), &got, nullptr) && got > 0) collected.append(buffer, got);
    ::CloseHandle(readEnd);
    DWORD code = static_cast<DWORD>(-1);
    if (::WaitForSingleObject(info.hProcess, timeoutMs) == WAIT_OBJECT_0)
        ::GetExitCodeProcess(info.hProcess, &code);
    else
        ::TerminateProcess(info.hProcess, 1);
    ::CloseHandle(info.hThread);
    ::CloseHandle(info.hProcess);
    if (output) *output = collected;
    return static_cast<int>(code);
}

ChildProcess::ChildProcess(const std::wstring& program, const std::vector<std::wstring>& args, DWORD flags) {
    std::wstring line = CommandLineOf(program, args);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr, &startup,
                          &info_))
        info_ = PROCESS_INFORMATION{};
}

ChildProcess::~ChildProcess() {
    if (!started()) return;
    if (!Ended()) {
        ::TerminateProcess(info_.hProcess, 1);
        ::WaitForSingleObject(info_.hProcess, 5000);
    }
    ::CloseHandle(info_.hThread);
    ::CloseHandle(info_.hProcess);
}

bool ChildProcess::Ended(DWORD waitMs) const {
    return started() && ::WaitForSingleObject(info_.hProcess, waitMs) == WAIT_OBJECT_0;
}

}  // namespace tracetest

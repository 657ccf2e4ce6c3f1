// The tests' kit: folders and files on disk built and inspected with Win32
// calls only (so that the library is never used to check itself), scratch
// folders, the current directory for a scope, child processes with their
// own environment and output, and processes that have ended.
#pragma once

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace opaltest {

inline std::wstring Widen(const std::string& text) {
    if (text.empty()) return std::wstring();
    int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

inline std::string Narrow(const std::wstring& text) {
    if (text.empty()) return std::string();
    int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                  nullptr);
    std::string narrow(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), n, nullptr,
                          nullptr);
    return narrow;
}

// One line of a child process's report on standard output, in UTF-8.
inline void PutLine(const std::wstring& line) {
    const std::string bytes = Narrow(line + L"\n");
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
}

// The lines of a program's output, without their CR LF or LF.
inline std::vector<std::wstring> Lines(const std::wstring& text) {
    std::vector<std::wstring> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = text.substr(start, end - start);
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

inline std::wstring TrimSeparators(std::wstring path) {
    while (path.size() > 1 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
    return path;
}

inline std::wstring ParentOf(const std::wstring& path) {
    const size_t at = path.find_last_of(L"\\/");
    return at == std::wstring::npos ? std::wstring() : path.substr(0, at);
}

inline std::wstring NameOf(const std::wstring& path) {
    const size_t at = path.find_last_of(L"\\/");
    return at == std::wstring::npos ? path : path.substr(at + 1);
}

inline bool SamePath(const std::wstring& a, const std::wstring& b) { return _wcsicmp(a.c_str(), b.c_str()) == 0; }

// The system temporary folder as the library finds it here: the runner
// leaves TMPDIR unset, so it is the system's answer without a final
// separator.
inline std::wstring SystemTempFolder() {
    wchar_t buffer[MAX_PATH + 1] = {};
    ::GetTempPathW(MAX_PATH + 1, buffer);
    return TrimSeparators(buffer);
}

// Gives the process a temporary folder of its own (TMP and TEMP, through the
// runtime, whose copy of the environment wxWidgets reads and which passes the
// change on to the system's), and answers true. Every program that loads
// the library sweeps the shared default root at load and unload, walking
// into the folders of running processes; a walk into this process's folder
// while a test deletes it can hold a directory open long enough for that
// deletion to fail. Call it before the first temporary-file manager.
inline bool UsePrivateTempFolder(const std::wstring& name) {
    const std::wstring folder = SystemTempFolder() + L"\\" + name;
    ::CreateDirectoryW(folder.c_str(), nullptr);
    _wputenv((L"TMP=" + folder).c_str());
    _wputenv((L"TEMP=" + folder).c_str());
    return true;
}

inline std::wstring ProcessFolderName(DWORD pid) { return L"pid_" + std::to_wstring(pid); }

inline std::wstring ExeFolder() {
    wchar_t buffer[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    return ParentOf(buffer);
}

inline DWORD Attributes(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()); }

inline std::wstring Join(const std::wstring& a, const std::wstring& b) {
    if (a.empty()) return b;
    return a.back() == L'\\' ? a + b : a + L'\\' + b;
}

inline bool IsLink(const std::wstring& path) {
    const DWORD a = ::GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

inline void MakeDir(const std::wstring& path) {
    if (!::CreateDirectoryW(path.c_str(), nullptr)) throw std::runtime_error("cannot create a folder");
}

// Sets attributes and checks that the file system keeps them, so that a
// test about hidden or read-only entries really has such entries.
inline void SetAttributes(const std::wstring& path, DWORD add) {
    const DWORD a = ::GetFileAttributesW(path.c_str());
    if (a == INVALID_FILE_ATTRIBUTES || !::SetFileAttributesW(path.c_str(), (a & ~FILE_ATTRIBUTE_NORMAL) | add) ||
        (::GetFileAttributesW(path.c_str()) & add) != add)
        throw std::runtime_error("the file system did not keep the attributes");
}


inline bool DirExists(const std::wstring& path) {
    const DWORD a = Attributes(path);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

inline bool FileExists(const std::wstring& path) {
    const DWORD a = Attributes(path);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

inline bool Exists(const std::wstring& path) { return Attributes(path) != INVALID_FILE_ATTRIBUTES; }

// Size in bytes of an existing file; -1 when it cannot be read.
inline long long FileSize(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return -1;
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Creates every missing level.
inline void MakeDirs(const std::wstring& path) {
    for (size_t at = path.find_first_of(L"\\/", 3); ; at = path.find_first_of(L"\\/", at + 1)) {
        ::CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
        if (at == std::wstring::npos) break;
    }
    if (!DirExists(path)) throw std::runtime_error("cannot create " + Narrow(path));
}

// Sets a folder's last-write time an hour back, as if nothing had changed
// in it for that long; throws when it cannot.
inline void AgeFolder(const std::wstring& path) {
    HANDLE folder = ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + Narrow(path));
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER time{{now.dwLowDateTime, now.dwHighDateTime}};
    time.QuadPart -= 3600ULL * 10'000'000ULL;
    const FILETIME then{time.LowPart, time.HighPart};
    const BOOL set = ::SetFileTime(folder, nullptr, nullptr, &then);
    ::CloseHandle(folder);
    if (!set) throw std::runtime_error("cannot set the time of " + Narrow(path));
}

inline void WriteTextFile(const std::wstring& path, const std::string& content = "x") {
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot write " + Narrow(path));
    DWORD written = 0;
    ::WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    ::CloseHandle(file);
}

inline std::string ReadFileBytes(const std::wstring& path) {
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::string();
    std::string content;
    char chunk[4096];
    DWORD read = 0;
    while (::ReadFile(file, chunk, sizeof chunk, &read, nullptr) && read > 0) content.append(chunk, read);
    ::CloseHandle(file);
    return content;
}

// Names of the entries of a folder (files and folders, no dot entries).
inline std::vector<std::wstring> ListFolder(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = data.cFileName;
        if (name != L"." && name != L"..") names.push_back(name);
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    return names;
}

// Removes a tree without the library; a link is removed itself, never
// entered.
inline void RemoveTree(const std::wstring& path) {
    const DWORD a = Attributes(path);
    if (a == INVALID_FILE_ATTRIBUTES) return;
    if ((a & FILE_ATTRIBUTE_DIRECTORY) != 0 && (a & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        for (const auto& name : ListFolder(path)) RemoveTree(path + L"\\" + name);
        ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::RemoveDirectoryW(path.c_str());
        return;
    }
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!::DeleteFileW(path.c_str())) ::RemoveDirectoryW(path.c_str());
}

// A folder of its own below the system temporary folder for one test,
// removed with everything in it at the end. Its name never starts with
// "pid_", so no sweep looks at it.
class ScratchDir {
public:
    explicit ScratchDir(const std::wstring& tag = L"scratch", const std::wstring& parent = SystemTempFolder()) {
        static int counter = 0;
        path_ = Join(parent, L"opal-test-" + tag + L"-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                 std::to_wstring(++counter));
        RemoveTree(path_);
        MakeDirs(path_);
    }
    ~ScratchDir() { RemoveTree(path_); }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::wstring& path() const { return path_; }
    std::wstring operator/(const std::wstring& relative) const { return path_ + L"\\" + relative; }

private:
    std::wstring path_;
};

// Sets the current directory for a scope and restores it on every way out.
class CurrentDirectory {
public:
    explicit CurrentDirectory(const std::wstring& path) {
        wchar_t buffer[MAX_PATH];
        ::GetCurrentDirectoryW(MAX_PATH, buffer);
        saved_ = buffer;
        if (!::SetCurrentDirectoryW(path.c_str())) throw std::runtime_error("cannot change the current directory");
    }
    ~CurrentDirectory() { ::SetCurrentDirectoryW(saved_.c_str()); }
    CurrentDirectory(const CurrentDirectory&) = delete;
    CurrentDirectory& operator=(const CurrentDirectory&) = delete;

private:
    std::wstring saved_;
};

// Every entry below a directory (relative names, directories with a final
// backslash), listed without going through links.
inline void ListTree(const std::wstring& root, const std::wstring& relative, std::vector<std::wstring>& out) {
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW(Join(Join(root, relative), L"*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring entry = Join(relative, name);
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            out.push_back(entry + L"\\");
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) ListTree(root, entry, out);
        } else {
            out.push_back(entry);
        }
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
}

inline std::vector<std::wstring> ListTree(const std::wstring& root) {
    std::vector<std::wstring> out;
    ListTree(root, L"", out);
    return out;
}

// The environment block of this process with some variables replaced (an
// empty value removes the variable). TMPDIR is always removed.
inline std::vector<wchar_t> EnvironmentWith(const std::map<std::wstring, std::wstring>& overrides) {
    auto upper = [](std::wstring s) {
        for (auto& c : s) c = static_cast<wchar_t>(std::towupper(c));
        return s;
    };
    std::map<std::wstring, std::pair<std::wstring, std::wstring>> vars;  // UPPER name -> (name, value)
    wchar_t* block = ::GetEnvironmentStringsW();
    for (const wchar_t* p = block; *p; p += wcslen(p) + 1) {
        const std::wstring entry = p;
        const size_t eq = entry.find(L'=', 1);
        if (eq == std::wstring::npos) continue;
        vars[upper(entry.substr(0, eq))] = {entry.substr(0, eq), entry.substr(eq + 1)};
    }
    ::FreeEnvironmentStringsW(block);
    vars.erase(L"TMPDIR");
    for (const auto& [name, value] : overrides) {
        if (value.empty())
            vars.erase(upper(name));
        else
            vars[upper(name)] = {name, value};
    }
    std::vector<wchar_t> result;
    for (const auto& [key, entry] : vars) {
        const std::wstring line = entry.first + L"=" + entry.second;
        result.insert(result.end(), line.begin(), line.end());
        result.push_back(L'\0');
    }
    result.push_back(L'\0');
    return result;
}

// The environment of a child whose system temporary folder is `temp`.
inline std::map<std::wstring, std::wstring> TempEnvironment(const std::wstring& temp) {
    return {{L"TMP", temp}, {L"TEMP", temp}};
}

inline std::wstring Quote(const std::wstring& arg) {
    return arg.find_first_of(L" \t\"") == std::wstring::npos && !arg.empty() ? arg : L"\"" + arg + L"\"";
}

// A command line: the program and its arguments, each quoted where needed.
inline std::wstring CommandLine(const std::wstring& program, const std::vector<std::wstring>& args) {
    std::wstring line = Quote(program);
    for (const auto& arg : args) line += L" " + Quote(arg);
    return line;
}

// A child program beside this one, started with its arguments, its own
// environment and (optionally) its own current directory; its standard
// output is collected.
class Child {
public:
    Child(const std::wstring& program, const std::vector<std::wstring>& args,
          const std::map<std::wstring, std::wstring>& env = {}, const std::wstring& cwd = std::wstring()) {
        const bool besideTheTest = program.find_first_of(L"\\/") == std::wstring::npos;
        const std::wstring command = CommandLine(besideTheTest ? ExeFolder() + L"\\" + program : program, args);
        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE readEnd = nullptr, writeEnd = nullptr;
        if (!::CreatePipe(&readEnd, &writeEnd, &inherit, 0)) throw std::runtime_error("CreatePipe");
        ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = writeEnd;
        startup.hStdError = writeEnd;
        startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
        std::vector<wchar_t> environment = EnvironmentWith(env);
        std::vector<wchar_t> line(command.begin(), command.end());
        line.push_back(L'\0');
        PROCESS_INFORMATION info{};
        const BOOL ok = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                                         environment.data(), cwd.empty() ? nullptr : cwd.c_str(), &startup, &info);
        ::CloseHandle(writeEnd);
        if (!ok) {
            ::CloseHandle(readEnd);
            throw std::runtime_error("cannot start " + Narrow(command));
        }
        ::CloseHandle(info.hThread);
        process_ = info.hProcess;
        pid_ = info.dwProcessId;
        output_ = readEnd;
    }
    ~Child() {
        if (process_ != nullptr) {
            if (::WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) ::TerminateProcess(process_, 99);
            ::CloseHandle(process_);
        }
        if (output_ != nullptr) ::CloseHandle(output_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    DWORD pid() const { return pid_; }

    // Reads the output to its end and waits for the exit; the process
    // handle stays open, so the id is not given to another process.
    // A child that has not ended within the time is ended, and the answer
    // is -1.
    DWORD Wait(DWORD timeoutMs = INFINITE) {
        if (output_ != nullptr) {
            char chunk[4096];
            DWORD read = 0;
            while (::ReadFile(output_, chunk, sizeof chunk, &read, nullptr) && read > 0) text_.append(chunk, read);
            ::CloseHandle(output_);
            output_ = nullptr;
        }
        if (::WaitForSingleObject(process_, timeoutMs) != WAIT_OBJECT_0) {
            ::TerminateProcess(process_, 1);
            return static_cast<DWORD>(-1);
        }
        DWORD code = 0;
        ::GetExitCodeProcess(process_, &code);
        return code;
    }
    const std::string& output() const { return text_; }
    std::wstring woutput() const { return Widen(text_); }

    // The output lines "KEY<TAB>VALUE" as a map; the value follows the last
    // tab, so a key may hold tabs itself.
    std::map<std::wstring, std::wstring> Values() const {
        std::map<std::wstring, std::wstring> values;
        for (const std::wstring& line : Lines(woutput())) {
            const size_t tab = line.rfind(L'\t');
            if (tab != std::wstring::npos) values[line.substr(0, tab)] = line.substr(tab + 1);
        }
        return values;
    }

private:
    HANDLE process_ = nullptr;
    HANDLE output_ = nullptr;
    DWORD pid_ = 0;
    std::string text_;
};

// A process that has ended. Its handle is held, so its id cannot belong to
// another process while the test runs, yet it no longer runs.
class EndedProcess {
public:
    EndedProcess() : child_(L"temp_child.exe", {L"exit"}) { child_.Wait(); }
    DWORD pid() const { return child_.pid(); }

private:
    Child child_;
};

// Runs a program (beside the test, or by its full path) with arguments,
// collecting its standard output and error; answers its exit code, or -1
// when it cannot be started or does not end within the time.
inline int Run(const std::wstring& program, const std::vector<std::wstring>& args, std::string* output = nullptr,
               DWORD timeoutMs = 60000) {
    try {
        Child child(program, args);
        const DWORD code = child.Wait(timeoutMs);
        if (output) *output = child.output();
        return static_cast<int>(code);
    } catch (const std::runtime_error&) {
        return -1;
    }
}

// A process of the test's own that runs on its own (no output collected),
// ended by its handle when the object goes.
class ChildProcess {
public:
    ChildProcess(const std::wstring& program, const std::vector<std::wstring>& args, DWORD flags = 0) {
        std::wstring line = CommandLine(program, args);
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr,
                              &startup, &m_Info))
            m_Info = PROCESS_INFORMATION{};
    }
    ~ChildProcess() {
        if (!started()) return;
        if (!Ended()) {
            ::TerminateProcess(m_Info.hProcess, 1);
            ::WaitForSingleObject(m_Info.hProcess, 5000);
        }
        ::CloseHandle(m_Info.hThread);
        ::CloseHandle(m_Info.hProcess);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return m_Info.hProcess != nullptr; }
    HANDLE handle() const { return m_Info.hProcess; }
    DWORD id() const { return m_Info.dwProcessId; }
    bool Ended(DWORD waitMs = 0) const {
        return started() && ::WaitForSingleObject(m_Info.hProcess, waitMs) == WAIT_OBJECT_0;
    }

private:
    PROCESS_INFORMATION m_Info{};
};

// A named event for one child's signal, private to this test process.
class NamedEvent {
public:
    explicit NamedEvent(const std::wstring& tag) {
        static int counter = 0;
        name_ = L"opal-test-" + tag + L"-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                std::to_wstring(++counter);
        handle_ = ::CreateEventW(nullptr, TRUE, FALSE, name_.c_str());
    }
    ~NamedEvent() { ::CloseHandle(handle_); }
    NamedEvent(const NamedEvent&) = delete;
    NamedEvent& operator=(const NamedEvent&) = delete;

    const std::wstring& name() const { return name_; }
    void Set() { ::SetEvent(handle_); }
    bool WaitFor(DWORD ms) { return ::WaitForSingleObject(handle_, ms) == WAIT_OBJECT_0; }

private:
    std::wstring name_;
    HANDLE handle_ = nullptr;
};

}  // namespace opaltest

// opal trace show|set|setup: read and change a process's tracer settings
// block, and switch tracing on or off for an executable in the registry.

#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <cwchar>
#include <string>

#include "commands.h"
#include "console.h"
#include "opal/opal.h"
#include "opal/tracer.h"

namespace opaltool {
namespace {

using orvex::trace::Tracer;
using orvex::trace::TracerSettings;

constexpr wchar_t kShowUsage[] = L"trace show [--pid N]";
constexpr wchar_t kSetUsage[] = L"trace set --pid N [--level L] [--mode M] [--log PATH]";
constexpr wchar_t kSetupUsage[] = L"trace setup EXE (LOGPATH | --off)";

bool ParseInt(const wchar_t* text, long long low, long long high, long long& value) {
    if (text == nullptr || *text == L'\0') return false;
    wchar_t* end = nullptr;
    errno = 0;
    const long long parsed = std::wcstoll(text, &end, 10);
    if (errno != 0 || *end != L'\0' || parsed < low || parsed > high) return false;
    value = parsed;
    return true;
}

template <std::size_t N>
std::wstring Field(const wchar_t (&field)[N]) {
    std::size_t length = 0;
    while (length < N && field[length] != L'\0') ++length;
    return std::wstring(field, length);
}

std::wstring LevelMeaning(int level) {
    if (level <= 0) return L"off";
    switch (level) {
    case 1: return L"errors";
    case 2: return L"errors and warnings";
    case 3: return L"errors, warnings and traces";
    case 4: return L"information only";
    default: return L"every level up to " + std::to_wstring(level);
    }
}

std::wstring ModeMeaning(int mode) {
    switch (mode) {
    case orvex::trace::kOutputLogFile: return L"log file";
    case orvex::trace::kOutputConsole: return L"console";
    default: return L"neither log file nor console";
    }
}

void PrintBlock(DWORD processId, const TracerSettings& block) {
    PrintLine(L"section:          " + orvex::trace::SectionName(processId));
    PrintLine(L"Level:            " + std::to_wstring(block.Level) + L" (" + LevelMeaning(block.Level) + L")");
    PrintLine(L"OutputMode:       " + std::to_wstring(block.OutputMode) + L" (" + ModeMeaning(block.OutputMode) + L")");
    PrintLine(L"Flag:             " + std::to_wstring(block.Flag));
    PrintLine(L"LogFile:          " + Field(block.LogFile));
    PrintLine(L"AuxiliaryText:    " + Field(block.AuxiliaryText));
    PrintLine(L"ScriptErrorFile:  " + Field(block.ScriptErrorFile));
    PrintLine(L"ScriptFile:       " + Field(block.ScriptFile));
    PrintLine(L"CommandName:      " + Field(block.CommandName));
}

bool ParsePid(const wchar_t* text, DWORD& processId) {
    long long pid = 0;
    if (!ParseInt(text, 1, 0xFFFFFFFFLL, pid)) return false;
    processId = static_cast<DWORD>(pid);
    return true;
}

int Show(int argc, wchar_t** argv) {
    DWORD processId = ::GetCurrentProcessId();
    bool other = false;
    for (int i = 0; i < argc; ++i) {
        const std::wstring arg = argv[i];
        if (arg == L"--pid" && i + 1 < argc) {
            if (!ParsePid(argv[++i], processId)) return UsageError(kShowUsage);
            other = true;
        } else {
            return UsageError(kShowUsage);
        }
    }
    if (!other) {
        const auto* block = static_cast<const TracerSettings*>(opal_GetTracerMemBlock());
        if (block == nullptr) {
            PrintError(L"opal trace: this process has no tracer block");
            return kFailed;
        }
        PrintBlock(processId, *block);
        return kOk;
    }
    Tracer tracer{Tracer::Unattached{}};
    if (!tracer.AttachExisting(processId)) {
        PrintError(L"opal trace: process " + std::to_wstring(processId) + L" has no tracer block");
        return kFailed;
    }
    PrintBlock(processId, tracer.GetSettings());
    return kOk;
}

int Set(int argc, wchar_t** argv) {
    const wchar_t* pid = nullptr;
    const wchar_t* log = nullptr;
    long long level = 0, mode = 0;
    bool hasLevel = false, hasMode = false;
    for (int i = 0; i < argc; ++i) {
        const std::wstring arg = argv[i];
        if (i + 1 >= argc) return UsageError(kSetUsage);
        const wchar_t* value = argv[++i];
        if (arg == L"--pid") {
            pid = value;
        } else if (arg == L"--level") {
            if (!ParseInt(value, INT32_MIN, INT32_MAX, level)) return UsageError(kSetUsage);
            hasLevel = true;
        } else if (arg == L"--mode") {
            if (!ParseInt(value, INT32_MIN, INT32_MAX, mode)) return UsageError(kSetUsage);
            hasMode = true;
        } else if (arg == L"--log") {
            log = value;
        } else {
            return UsageError(kSetUsage);
        }
    }
    DWORD processId = 0;
    if (pid == nullptr || !ParsePid(pid, processId) || (!hasLevel && !hasMode && log == nullptr))
        return UsageError(kSetUsage);
    // Another process's block is changed in place; one that does not exist
    // is not created.
    Tracer tracer{Tracer::Unattached{}};
    if (!tracer.AttachExisting(processId)) {
        PrintError(L"opal trace: process " + std::to_wstring(processId) + L" has no tracer block");
        return kFailed;
    }
    if (log != nullptr && !tracer.SetLogFile(log)) {
        PrintError(L"opal trace: the log path is longer than 260 characters");
        return kFailed;
    }
    if (hasLevel) tracer.SetLevel(static_cast<std::int32_t>(level));
    if (hasMode) tracer.SetOutputMode(static_cast<std::int32_t>(mode));
    PrintBlock(processId, tracer.GetSettings());
    return kOk;
}

// "C:\Apps\Viewer.exe", "Viewer.exe" and "Viewer" all name Viewer.
std::wstring ExecutableStem(const std::wstring& exe) {
    std::wstring name = exe.substr(exe.find_last_of(L"\\/:") == std::wstring::npos ? 0 : exe.find_last_of(L"\\/:") + 1);
    if (name.size() > 4 && _wcsicmp(name.c_str() + name.size() - 4, L".exe") == 0) name.resize(name.size() - 4);
    return name;
}

int Setup(int argc, wchar_t** argv) {
    bool off = false;
    const wchar_t* exe = nullptr;
    const wchar_t* log = nullptr;
    for (int i = 0; i < argc; ++i) {
        if (std::wcscmp(argv[i], L"--off") == 0)
            off = true;
        else if (exe == nullptr)
            exe = argv[i];
        else if (log == nullptr)
            log = argv[i];
        else
            return UsageError(kSetupUsage);
    }
    if (exe == nullptr || (off == (log != nullptr))) return UsageError(kSetupUsage);
    const std::wstring stem = ExecutableStem(exe);
    if (stem.empty()) return UsageError(kSetupUsage);
    const std::wstring value = L"HKCU\\Software\\OrvexSoft\\" + stem + L"_Log";
    if (off) {
        if (!orvex::trace::RemoveLogFileSettingFor(stem)) {
            PrintError(L"opal trace: cannot remove " + value);
            return kFailed;
        }
        PrintLine(L"removed " + value + L": " + stem + L" starts with tracing off");
        return kOk;
    }
    if (*log == L'\0' || std::wcslen(log) > 259) {
        PrintError(L"opal trace: the log path must hold 1 to 259 characters");
        return kFailed;
    }
    if (!orvex::trace::SaveLogFileSettingFor(stem, log)) {
        PrintError(L"opal trace: cannot write " + value);
        return kFailed;
    }
    PrintLine(L"wrote " + value + L" = " + log + L": " + stem + L" starts tracing at level 3 into that file");
    return kOk;
}

}  // namespace

int RunTrace(int argc, wchar_t** argv) {
    const std::wstring usage = std::wstring(kShowUsage) + L"\n       opal " + kSetUsage + L"\n       opal " +
                               kSetupUsage;
    if (argc < 2) return UsageError(usage);
    const std::wstring sub = argv[1];
    if (sub == L"show") return Show(argc - 2, argv + 2);
    if (sub == L"set") return Set(argc - 2, argv + 2);
    if (sub == L"setup") return Setup(argc - 2, argv + 2);
    PrintError(L"opal trace: unknown operation '" + sub + L"'");
    return UsageError(usage);
}

}  // namespace opaltool

// opal trace show|set|setup|test: read and change a process's tracer
// settings block, switch tracing on or off for an executable in the
// registry, and show that tracing works for an executable's settings.

#include <windows.h>

#include <cstdint>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include "base/scoped.h"
#include "base/text.h"
#include "commands.h"
#include "console.h"
#include "opal/opal.h"
#include "opal/tracer.h"

namespace opaltool {
namespace {

using orvex::trace::Tracer;
using orvex::trace::TracerSettings;

// Names that --level accepts beside the numbers 0 to 5. The numbers are not a plain scale of
// detail: 4 stands for information messages alone, as LevelMeaning prints it, while 5 takes in
// everything.
const std::vector<NamedValue> kLevelNames = {
    {L"off", 0}, {L"error", 1}, {L"warning", 2}, {L"trace", 3}, {L"information", 4}, {L"all", 5}};
// Names that --mode accepts. The number 1 has no name here, and Set refuses it when it is typed as
// a number.
const std::vector<NamedValue> kModeNames = {
    {L"none", 0}, {L"log", orvex::trace::kOutputLogFile}, {L"console", orvex::trace::kOutputConsole}};

// Reads a fixed-size text field of the block without trusting it to end in a null: the bound N is
// tested before each character. A field filled to its last character gives all N of them, where
// building the string from the bare pointer would run on into the next field.
template <std::size_t N>
std::wstring Field(const wchar_t (&field)[N]) {
    std::size_t length = 0;
    while (length < N && field[length] != L'\0') ++length;
    return std::wstring(field, length);
}

// Words for a level found in a block, which may hold any int: zero and negative values read as
// off, and 7 gives "every level up to 7". Level 4 needs its own case because it does not include
// the levels below it.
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

// Takes the process id beside the block because the section's name is derived from it. The text
// fields go through Field, as they need not be null-terminated.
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

// A process id: 1 to 4294967295.
std::optional<DWORD> ParsePid(const std::wstring& text) {
    // Zero is refused by the lower bound, and the upper bound is the largest DWORD, so the cast
    // below loses nothing.
    const auto pid = ParseNumber(text, 1, 0xFFFFFFFFLL);
    if (!pid) return std::nullopt;
    return static_cast<DWORD>(*pid);
}

int NoBlock(const Verb& verb, DWORD processId) {
    return Failure(verb, L"process " + std::to_wstring(processId) + L" has no tracer block");
}

int Show(const Verb& verb, const Parsed& parsed) {
    const std::wstring* pidText = parsed.Value(L"--pid");
    // Without --pid the block comes from OPal.dll, which is loaded by this very call. If the load
    // fails, opal_tool_resolve ends the process, so a null block means that the library answered
    // and had none.
    if (pidText == nullptr) {
        // This process's block, as the library's module tracer maps it.
        const auto* block = static_cast<const TracerSettings*>(opal_GetTracerMemBlock());
        if (block == nullptr) return Failure(verb, L"this process has no tracer block");
        PrintBlock(::GetCurrentProcessId(), *block);
        return kOk;
    }
    const auto processId = ParsePid(*pidText);
    if (!processId) return UsageError(verb, L"--pid: not a process id: '" + *pidText + L"'");
    // Unattached starts the tracer with no block, unlike the plain Tracer in Test, so that asking
    // about a process without one reports that fact and does not make a block.
    Tracer tracer{Tracer::Unattached{}};
    if (!tracer.AttachExisting(*processId)) return NoBlock(verb, *processId);
    PrintBlock(*processId, tracer.GetSettings());
    return kOk;
}

// All arguments are checked before the tracer attaches, so a wrong command line leaves the other
// process's block as it was.
int Set(const Verb& verb, const Parsed& parsed) {
    const std::wstring* pidText = parsed.Value(L"--pid");
    const std::wstring* levelText = parsed.Value(L"--level");
    const std::wstring* modeText = parsed.Value(L"--mode");
    const std::wstring* log = parsed.Value(L"--log");
    if (pidText == nullptr) return UsageError(verb, L"missing --pid N");
    const auto processId = ParsePid(*pidText);
    if (!processId) return UsageError(verb, L"--pid: not a process id: '" + *pidText + L"'");
    // An empty optional means that the option was not given, which must stay distinct from the
    // value 0 that "off" and "none" stand for.
    std::optional<int> level, mode;
    // The assignment inside the condition is intended: it keeps the parsed level for later and
    // tests whether parsing succeeded.
    if (levelText != nullptr && !(level = ParseNamedNumber(*levelText, 0, 5, kLevelNames)))
        return UsageError(verb, L"--level: not a level: '" + *levelText +
                                    L"' (0 to 5, or off, error, warning, trace, information, all)");
    // The range 0 to 3 lets 1 through, so it is refused separately. The order matters: *mode is
    // read only after the parse is known to have given a value.
    if (modeText != nullptr && (!(mode = ParseNamedNumber(*modeText, 0, 3, kModeNames)) || *mode == 1))
        return UsageError(verb, L"--mode: not an output mode: '" + *modeText + L"' (none, log, console or 0, 2, 3)");
    if (!level && !mode && log == nullptr) return UsageError(verb, L"nothing to set: give --level, --mode or --log");
    // Another process's block is changed in place; one that does not exist
    // is not created.
    Tracer tracer{Tracer::Unattached{}};
    if (!tracer.AttachExisting(*processId)) return NoBlock(verb, *processId);
    // The log path goes first because it is the one setting whose call reports failure here; when
    // it is refused, level and mode have not been touched.
    if (log != nullptr && !tracer.SetLogFile(log->c_str()))
        return Failure(verb, L"the log path is longer than 260 characters");
    // Tests that a level was given, not that it is nonzero: --level off still writes 0.
    if (level) tracer.SetLevel(*level);
    if (mode) tracer.SetOutputMode(*mode);
    return kOk;
}

// "C:\Apps\Viewer.exe", "Viewer.exe" and "Viewer" all name Viewer.
std::wstring ExecutableStem(const std::wstring& exe) {
    // The colon counts as a separator too, so "C:Viewer.exe" gives Viewer. A path that ends in a
    // separator gives an empty name, which Setup and Test refuse.
    const std::size_t slash = exe.find_last_of(L"\\/:");
    std::wstring name = exe.substr(slash == std::wstring::npos ? 0 : slash + 1);
    // The suffix is matched in any case: "Viewer.EXE" has 10 characters and is cut to 6. The size
    // test leaves a bare ".exe" as it is, since cutting it would leave no name.
    if (name.size() > 4 && _wcsicmp(name.c_str() + name.size() - 4, L".exe") == 0) name.resize(name.size() - 4);
    return name;
}

// Builds the value's name for messages only; the reading and writing is done by the orvex::trace
// functions, so this text has to follow the name they use.
std::wstring LogValue(const std::wstring& stem) { return L"HKCU\\Software\\OrvexSoft\\" + stem + L"_Log"; }

int Setup(const Verb& verb, const Parsed& parsed) {
    const bool off = parsed.Has(L"--off");
    const auto& args = parsed.Args();
    // One comparison catches both wrong forms: --off with two arguments (true == true) and no
    // --off with only EXE (false == false). It relies on the verb's declaration, which allows one
    // or two arguments; args[0] below does so as well.
    if (off == (args.size() == 2))
        return UsageError(verb, off ? L"give LOGPATH or --off, not both" : L"missing LOGPATH (or --off)");
    const std::wstring stem = ExecutableStem(args[0]);
    if (stem.empty()) return UsageError(verb, L"EXE: no executable name in '" + args[0] + L"'");
    if (off) {
        if (!orvex::trace::RemoveLogFileSettingFor(stem)) return Failure(verb, L"cannot remove " + LogValue(stem));
        return kOk;
    }
    const std::wstring& log = args[1];
    // With its terminating null, 259 characters take 260. This is one less than the 260 that trace
    // set accepts for --log.
    if (log.empty() || log.size() > 259) return Failure(verb, L"the log path must hold 1 to 259 characters");
    if (!orvex::trace::SaveLogFileSettingFor(stem, log)) return Failure(verb, L"cannot write " + LogValue(stem));
    return kOk;
}

// The last line of the file that holds the marker, or nothing.
std::optional<std::wstring> LineWith(const std::string& bytes, const std::string& marker) {
    // Searches from the end, as a log can hold many reports. The line is then cut at the nearest
    // break on either side: in "a\r\nXm\r\nb" with marker "m", at is 4, start 2 and end 5, so "Xm"
    // is returned. A missing break means the line begins or ends with the file.
    const std::size_t at = bytes.rfind(marker);
    if (at == std::string::npos) return std::nullopt;
    const std::size_t start = bytes.find_last_of("\r\n", at);
    const std::size_t end = bytes.find_first_of("\r\n", at);
    const std::size_t from = start == std::string::npos ? 0 : start + 1;
    return opal::text::Widen(bytes.substr(from, end == std::string::npos ? std::string::npos : end - from), CP_ACP);
}

// EXE's settings as a new block of EXE would get them from the registry,
// put into this process's own block, an error report written through them,
// and the report read back from the log.
int Test(const Verb& verb, const Parsed& parsed) {
    const std::wstring stem = ExecutableStem(parsed.Args()[0]);
    if (stem.empty()) return UsageError(verb, L"EXE: no executable name in '" + parsed.Args()[0] + L"'");
    TracerSettings settings;
    settings.SetDefaults();
    if (!settings.LoadFromRegistryFor(stem))
        return Failure(verb, LogValue(stem) + L" is not set: " + stem +
                                 L" starts with tracing off (opal trace setup EXE LOGPATH switches it on)");
    const std::wstring log = Field(settings.LogFile);
    Tracer tracer;  // this process's block; OPal.dll is not loaded, so nothing else uses it
    if (tracer.GetBlock() == nullptr) return SystemFailure(verb, L"no tracer block", ::GetLastError());
    tracer.SetSettings(settings);
    const std::wstring marker =
        L"opal trace test " + std::to_wstring(::GetCurrentProcessId()) + L"." + std::to_wstring(::GetTickCount());
    orvex::trace::WriteErrorReport(&tracer, L"%ls: a report through the settings of %ls", marker.c_str(),
                                   stem.c_str());
    std::string bytes;
    {
        opal::ScopedHandle file(::CreateFileW(log.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return SystemFailure(verb, L"the report did not reach " + log, ::GetLastError());
        char chunk[4096];
        DWORD read = 0;
        while (::ReadFile(file.Get(), chunk, sizeof chunk, &read, nullptr) && read > 0) bytes.append(chunk, read);
    }
    const auto line = LineWith(bytes, opal::text::Narrow(marker, CP_ACP));
    if (!line) return Failure(verb, L"the report is not in " + log);
    PrintLine(*line);
    return kOk;
}

}  // namespace

// Built at the first call and kept until the process ends, so the reference, and the pointer
// FindCommand makes from it, stay valid.
const Command& TraceCommand() {
    // The entries of a verb are positional. Square brackets mark an argument that may be left out,
    // and an option with nullptr for its value name is a plain switch. Setup's count check depends
    // on [LOGPATH] being optional, and Test's unchecked Args()[0] on EXE being required.
    static const Command command{
        L"trace",
        L"tracer settings: a process's settings block, and tracing for an executable",
        {{L"trace show", {}, {{L"--pid", L"N", L"the process (default: this one, through the library)"}},
          L"print a process's tracer settings block, one \"Field: value\" line each", L"", Show},
         {L"trace set", {},
          {{L"--pid", L"N", L"the process whose block is changed (required)"},
           {L"--level", L"L", L"0-5 or off, error, warning, trace, information, all"},
           {L"--mode", L"M", L"none, log, console (0, 2, 3)"},
           {L"--log", L"PATH", L"the log file, up to 260 characters"}},
          L"change a running process's tracer settings block in place",
          L"Levels: off (0) writes nothing; error (1), warning (2), trace (3) write every level up to theirs; "
          L"information (4) writes only information messages; all (5) writes every level. Prints nothing; a "
          L"process without a block is a failure (no block is created).",
          Set, L"--pid N [--level L] [--mode M] [--log PATH]"},
         {L"trace setup", {L"EXE", L"[LOGPATH]"}, {{L"--off", nullptr, L"remove the value: EXE starts with tracing off"}},
          L"switch tracing on (level 3 into LOGPATH) or off for an executable",
          L"Writes or removes HKCU\\Software\\OrvexSoft\\EXE_Log; a process of EXE takes it when it creates its "
          L"block (at its start). EXE may be a path or a name, with or without .exe. Prints nothing.",
          Setup, L"EXE (LOGPATH | --off)"},
         {L"trace test", {L"EXE"}, {},
          L"show that tracing works for EXE's settings: write a report through them and print it as read back",
          L"Reads EXE_Log as a new block of EXE would (level 3, output to the log file named there; the log is "
          L"not aged), puts these settings into this process's own block, writes an error report through them "
          L"with the tracer every module carries, then reads the log file and prints the report's line. So the "
          L"registry value, the block, the level test and the log file are all checked as EXE would use them; "
          L"it fails when EXE_Log is not set or the report does not reach the log.",
          Test}}};
    return command;
}

}  // namespace opaltool

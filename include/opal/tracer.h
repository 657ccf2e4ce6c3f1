// The Orvex tracer: the per-process settings block in named shared memory,
// the sinks that finished lines go to, error reports, structured trace
// records and the script-processor alert.
//
// The tracer is a static library (opal_trace) that every module of the
// framework may link: each module carries its own Tracer objects, and all of
// them in one process map the same settings block, named after the process
// id, so they trace by the same settings. OPal.dll carries one as its module
// tracer and hands out its block through opal_GetTracerMemBlock.
//
// Formats are printf-style 16-bit formats; wide texts are passed with "%ls".
// Every writer decides from the block at the moment of the call and is
// silent on every failure. With the level off, a decision costs one read of
// the block and a comparison: nothing is formatted, allocated or asked of
// the system.
#pragma once

#if !defined(__cplusplus) || __cplusplus < 201703L
#error "opal/tracer.h is a C++17 header: compile with -std=c++17 or later"
#endif

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvex::trace {

// Message levels.
constexpr std::int32_t kError = 1;
constexpr std::int32_t kWarning = 2;
constexpr std::int32_t kTrace = 3;
constexpr std::int32_t kInformation = 4;

// Values of OutputMode: the text sink of the log-file and console writers.
constexpr std::int32_t kOutputLogFile = 2;
constexpr std::int32_t kOutputConsole = 3;

// Text fields: a path holds 260 characters and the terminator, the other
// texts 259 and the terminator.
constexpr std::size_t kPathUnits = 261;
constexpr std::size_t kTextUnits = 260;

// Formatted messages hold up to 4095 units and the terminator.
constexpr std::size_t kMessageUnits = 4096;

// The settings block, a binary format shared by every module of a process:
// 32-bit little-endian integers and zero-terminated UTF-16 texts whose
// unused tail is zero. Do not reorder or resize anything.
struct TracerSettings {
    std::int32_t Level;       // see LevelPasses
    std::int32_t OutputMode;  // kOutputLogFile, kOutputConsole, anything else: neither
    std::int32_t Flag;        // stored and handed out, no behaviour attached
    wchar_t LogFile[kPathUnits];
    wchar_t AuxiliaryText[kTextUnits];  // only its address is handed out
    wchar_t ScriptErrorFile[kPathUnits];
    wchar_t ScriptFile[kPathUnits];
    wchar_t CommandName[kTextUnits];
    std::uint16_t Padding;

    // Level 0, OutputMode 0, Flag 1, every text zero throughout.
    void SetDefaults();
    // A non-empty value "<executable>_Log" under HKCU\Software\OrvexSoft
    // switches tracing on at level 3 into that file, and ages the file.
    void LoadFromRegistry();
    // The same values for the named executable instead of this process's,
    // without ageing the log: true when its "<name>_Log" names a log file.
    bool LoadFromRegistryFor(const std::wstring& executableName);
    // Empties the log file when it was created more than about three days
    // (600 units of the high half of a FILETIME) ago, and restarts its clock.
    void AgeLogFile();
};

static_assert(sizeof(wchar_t) == 2, "the block holds UTF-16 texts");
static_assert(offsetof(TracerSettings, Level) == 0, "layout");
static_assert(offsetof(TracerSettings, OutputMode) == 4, "layout");
static_assert(offsetof(TracerSettings, Flag) == 8, "layout");
static_assert(offsetof(TracerSettings, LogFile) == 12, "layout");
static_assert(offsetof(TracerSettings, AuxiliaryText) == 534, "layout");
static_assert(offsetof(TracerSettings, ScriptErrorFile) == 1054, "layout");
static_assert(offsetof(TracerSettings, ScriptFile) == 1576, "layout");
static_assert(offsetof(TracerSettings, CommandName) == 2098, "layout");
static_assert(offsetof(TracerSettings, Padding) == 2618, "layout");
static_assert(sizeof(TracerSettings) == 2620, "the block and its section are 2620 bytes");

// Whether a message of level `message` is written under the block's level:
// under 4 only information messages, under any other level every message up
// to it (so 0 and below write nothing of levels 1 to 4).
constexpr bool LevelPasses(std::int32_t level, std::int32_t message) noexcept {
    return level == kInformation ? message == kInformation : message <= level;
}

// One mapping of a process's settings block.
class Tracer {
public:
    struct Unattached {
        explicit constexpr Unattached() = default;
    };

    // Attaches to the block of the current process.
    Tracer();
    // Attaches to the block of another process (creating it from this
    // process's registry values when that process has none).
    explicit Tracer(std::uint32_t processId);
    // Holds nothing until Attach.
    constexpr explicit Tracer(Unattached) noexcept {}
    ~Tracer();
    Tracer(const Tracer&) = delete;
    Tracer& operator=(const Tracer&) = delete;

    // Maps the block "OrvexTracerSharedMemory<id>", creating it when it does
    // not exist; a new block is filled from the defaults and the registry, an
    // existing one is used exactly as found.
    void Attach(std::uint32_t processId);
    // Maps the block of that process only when it exists already.
    bool AttachExisting(std::uint32_t processId);
    void Detach();

    // The mapped block, or null.
    TracerSettings* GetBlock() const noexcept { return m_Block; }

    // Accessors answer false when no block is mapped.
    bool GetLevel(std::int32_t& level) const;
    bool GetOutputMode(std::int32_t& mode) const;
    bool GetFlag(std::int32_t& flag) const;
    bool SetLevel(const std::int32_t& level);
    bool SetOutputMode(const std::int32_t& mode);
    bool SetFlag(const std::int32_t& flag);
    bool GetLogFile(const wchar_t*& path) const;
    bool GetAuxiliaryText(wchar_t*& text) const;
    // False for null or more than 260 characters (the block keeps its path).
    bool SetLogFile(const wchar_t* path);

    bool IsEnabled() const noexcept {
        const TracerSettings* block = m_Block;
        return block != nullptr && ReadLevel(*block) != 0;
    }
    bool IsLevelOn(std::int32_t level) const noexcept {
        const TracerSettings* block = m_Block;
        return block != nullptr && LevelPasses(ReadLevel(*block), level);
    }

    // A copy of the block (the defaults when none is mapped).
    TracerSettings GetSettings() const;
    Tracer& SetSettings(const TracerSettings& settings);
    // Replaces the whole block by the defaults and the registry's values.
    void Reload();

    // Sinks. A null text writes nothing.
    // Appends "\n" and the text to LogFile when OutputMode is 2.
    void WriteLog(const wchar_t* text) const;
    void WriteLogAt(const wchar_t* text, std::int32_t level) const;
    // Prints the text and a line break on standard output when OutputMode is 3.
    void PrintConsole(const wchar_t* text) const;
    void PrintConsoleAt(const wchar_t* text, std::int32_t level) const;
    // Passes "\n" and the text to the debugger.
    void DebugOutputAt(const wchar_t* text, std::int32_t level) const;
    // Reports an event under the source "OrvexEventTracer"; never level 3.
    void WriteEventLog(const wchar_t* text, std::int32_t level) const;

    // Records: copies a text file into the log between "< tag>" and "</tag>".
    void WriteFileBlock(const wchar_t* tag, const wchar_t* path, std::int32_t level) const;

    // Script-processor alert.
    // Closes the viewer of an earlier run first; keeps the old file when
    // that fails.
    void SetScriptErrorFile(const wchar_t* path);
    void SetScriptFile(const wchar_t* name);   // up to 260 characters
    void SetCommandName(const wchar_t* name);  // up to 259 characters
    bool HasScriptErrorFile() const;
    void AppendScriptErrorText(const wchar_t* text) const;
    // Appends the stop note and opens the file in the system's Notepad.
    void StopScriptProcessing();
    // True when no viewer of an earlier run is left open.
    bool CloseErrorViewer() const;

private:
    // One read of the level, straight from shared memory.
    static std::int32_t ReadLevel(const TracerSettings& block) noexcept {
        return *static_cast<const volatile std::int32_t*>(&block.Level);
    }

    TracerSettings* m_Block = nullptr;
    void* m_Mapping = nullptr;  // the file-mapping handle
};

// "OrvexTracerSharedMemory" and the id in decimal.
std::wstring SectionName(std::uint32_t processId);

// The file name of this process's executable without its extension: the
// stem of the registry values "<name>_Log" and "<name>_pid".
std::wstring ExecutableName();

// Writes "<executable>_Log"; the block takes it at its next creation or
// Reload.
void SaveLogFileSetting(const std::wstring& path);
// The same for any executable name; false when the key cannot be written.
bool SaveLogFileSettingFor(const std::wstring& executableName, const std::wstring& path);
bool RemoveLogFileSettingFor(const std::wstring& executableName);

// Passes "\n" and the text to the debugger, whatever the block says.
void DebugOutput(const wchar_t* text);
// Appends "\n" and the message to the file named by the registry value
// "DetailsFile": 0 when written, a runtime error number when the file cannot
// be opened, -1 when the write fails; 0 also when no file is named.
int WriteDetailsFile(const wchar_t* format, ...);
bool HasExceptHandlerValue();
// Writes the message (cut at 259) into "Except_Handler" only when the value
// exists already.
void SetExceptHandlerValue(const wchar_t* format, ...);
// The narrow text in the active code page as UTF-16; texts of up to 259
// characters (a longer result is the empty text).
std::wstring WidenText(const std::string& narrow);

// Error reports: level 1 and 2 records hold the message alone; the report
// (level 3) holds the time stamp, a tab and the message. A format that the
// runtime rejects gives an empty message and never ends the process.
void WriteError(Tracer* tracer, const wchar_t* format, ...);
void WriteWarning(Tracer* tracer, const wchar_t* format, ...);
void WriteErrorReport(Tracer* tracer, const wchar_t* format, ...);
// The local time as "[hh:mm:ss:mmm]: ".
std::wstring TimeStamp();

// Level 1: time stamp, <exception exe="path">message</exception>.
void WriteException(Tracer* tracer, const wchar_t* format, ...);

// Script error file and script-processor records.
void AppendScriptError(Tracer* tracer, const wchar_t* format, ...);
// Script file name, command name and the message.
void WriteScriptError(Tracer* tracer, const wchar_t* format, ...);
// Level 3: "Script Processor:\n" and the message, into the log.
void WriteScriptProcessor(Tracer* tracer, const wchar_t* format, ...);
void SaveViewerProcessId(std::uint32_t processId);

// The tracer of the module that carries this library (each module has its
// own). It holds nothing until the module attaches it, normally at its load,
// and it should be detached at its unload. ScopeTrace and DurationWatch
// trace through it.
Tracer& ModuleTracer();

// Writes "< name >" when constructed and "</name  duration=N ms>" when
// destroyed, each after a time stamp, at the class level (3).
class ScopeTrace {
public:
    explicit ScopeTrace(const wchar_t* format, ...);
    ~ScopeTrace();
    ScopeTrace(const ScopeTrace&) = delete;
    ScopeTrace& operator=(const ScopeTrace&) = delete;

    static inline std::int32_t m_ClassLevel = kTrace;

private:
    std::wstring m_Name;
    std::uint32_t m_Start = 0;
    bool m_Started = false;
};

// Writes "[ *** name  duration=N ms *** ]" when destroyed, only when the
// work took at least the threshold.
class DurationWatch {
public:
    DurationWatch(const wchar_t* name, std::int32_t thresholdMs);
    DurationWatch(std::wstring name, std::int32_t thresholdMs);
    ~DurationWatch();
    DurationWatch(const DurationWatch&) = delete;
    DurationWatch& operator=(const DurationWatch&) = delete;

    static inline std::int32_t m_ClassLevel = kTrace;

private:
    void Arm(const wchar_t* name, std::size_t length, std::int32_t thresholdMs);

    std::wstring m_Name;
    std::uint32_t m_Start = 0;
    std::int32_t m_Threshold = 0;
    bool m_Armed = false;
};

}  // namespace orvex::trace

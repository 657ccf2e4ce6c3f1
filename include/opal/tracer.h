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

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

// ORVEX_TRACE_SLOW_PATH marks the writers' work once a level test has
// passed: kept out of line and out of the way, so that the inline test in the
// caller stays a read and a compare with nothing saved around it. With
// tracing off a level test fails: ORVEX_TRACE_UNLIKELY tells the compiler so.
#if defined(__GNUC__)
#define ORVEX_TRACE_SLOW_PATH __attribute__((cold, noinline))
#define ORVEX_TRACE_UNLIKELY(condition) __builtin_expect(!!(condition), 0)
#else
#define ORVEX_TRACE_SLOW_PATH
#define ORVEX_TRACE_UNLIKELY(condition) (condition)
#endif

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
    // Under 4, "message <= 4" narrows to "message == 4".
    return message <= level && (level != kInformation || message == kInformation);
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

    bool IsEnabled() const noexcept { return m_Block != nullptr && ReadLevel() != 0; }
    // One read of the level and one compare, inline: a level of tracing off
    // fails "level <= current" (with no block the read gives kNoBlockLevel,
    // which only that same message level passes). The rest of LevelPasses
    // and the no-block case are asked out of line, of the value read here.
    bool IsLevelOn(std::int32_t level) const noexcept {
        const std::int32_t current = ReadLevel();
        return ORVEX_TRACE_UNLIKELY(level <= current) && PassesBeyondFirstCompare(current, level);
    }

    // A copy of the block (the defaults when none is mapped).
    TracerSettings GetSettings() const;
    Tracer& SetSettings(const TracerSettings& settings);
    // Replaces the whole block by the defaults and the registry's values.
    void Reload();

    // Sinks. A null text writes nothing. WriteLogAt, PrintConsoleAt and
    // DebugOutputAt test the level inline: a record whose level is off costs
    // the level test alone.
    // Appends "\n" and the text to LogFile when OutputMode is 2.
    void WriteLog(const wchar_t* text) const;
    void WriteLogAt(const wchar_t* text, std::int32_t level) const {
        if (IsLevelOn(level)) WriteLog(text);
    }
    // Prints the text and a line break on standard output when OutputMode is 3.
    void PrintConsole(const wchar_t* text) const;
    void PrintConsoleAt(const wchar_t* text, std::int32_t level) const {
        if (IsLevelOn(level)) PrintConsole(text);
    }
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
    ORVEX_TRACE_SLOW_PATH bool PassesBeyondFirstCompare(std::int32_t current, std::int32_t level) const noexcept;

    static constexpr std::int32_t kNoBlockLevel = INT32_MIN;
    static inline const std::int32_t s_NoBlockLevel = kNoBlockLevel;

    // One read of the level, straight from shared memory.
    std::int32_t ReadLevel() const noexcept { return *static_cast<const volatile std::int32_t*>(m_Level); }
    // Where the level is read from: the block's Level, or s_NoBlockLevel.
    void PointLevelAt(const TracerSettings* block) noexcept {
        m_Level = block != nullptr ? &block->Level : &s_NoBlockLevel;
    }

    TracerSettings* m_Block = nullptr;
    void* m_Mapping = nullptr;  // the file-mapping handle
    const std::int32_t* m_Level = &s_NoBlockLevel;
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

inline void Tracer::DebugOutputAt(const wchar_t* text, std::int32_t level) const {
    if (IsLevelOn(level)) DebugOutput(text);
}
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

namespace detail {
// The formatted writers' work once their level test has passed: format,
// build the record, test again and write.
ORVEX_TRACE_SLOW_PATH void WriteErrorOn(Tracer* tracer, const wchar_t* format, ...);
ORVEX_TRACE_SLOW_PATH void WriteWarningOn(Tracer* tracer, const wchar_t* format, ...);
ORVEX_TRACE_SLOW_PATH void WriteErrorReportOn(Tracer* tracer, const wchar_t* format, ...);
ORVEX_TRACE_SLOW_PATH void WriteExceptionOn(Tracer* tracer, const wchar_t* format, ...);

inline bool Passes(const Tracer* tracer, const wchar_t* format, std::int32_t level) noexcept {
    return format != nullptr && tracer != nullptr && tracer->IsLevelOn(level);
}
}  // namespace detail

// Error reports: level 1 and 2 records hold the message alone; the report
// (level 3) holds the time stamp, a tab and the message. A format that the
// runtime rejects gives an empty message and never ends the process. The
// level is tested inline, in the caller, so a report whose level is off
// costs a read of the block and a comparison; the arguments are passed on
// as through "...".
template <typename... Args>
void WriteError(Tracer* tracer, const wchar_t* format, Args... args) {
    if (detail::Passes(tracer, format, kError)) detail::WriteErrorOn(tracer, format, args...);
}
template <typename... Args>
void WriteWarning(Tracer* tracer, const wchar_t* format, Args... args) {
    if (detail::Passes(tracer, format, kWarning)) detail::WriteWarningOn(tracer, format, args...);
}
template <typename... Args>
void WriteErrorReport(Tracer* tracer, const wchar_t* format, Args... args) {
    if (detail::Passes(tracer, format, kTrace)) detail::WriteErrorReportOn(tracer, format, args...);
}
// The local time as "[hh:mm:ss:mmm]: ".
std::wstring TimeStamp();

// Level 1: time stamp, <exception exe="path">message</exception>.
template <typename... Args>
void WriteException(Tracer* tracer, const wchar_t* format, Args... args) {
    if (detail::Passes(tracer, format, kError)) detail::WriteExceptionOn(tracer, format, args...);
}

// Script error file and script-processor records.
void AppendScriptError(Tracer* tracer, const wchar_t* format, ...);
// Script file name, command name and the message.
void WriteScriptError(Tracer* tracer, const wchar_t* format, ...);
// Level 3: "Script Processor:\n" and the message, into the log.
void WriteScriptProcessor(Tracer* tracer, const wchar_t* format, ...);
void SaveViewerProcessId(std::uint32_t processId);

namespace detail {
// The one object behind ModuleTracer(), constant-initialised: it holds
// nothing before the module attaches it.
extern Tracer g_ModuleTracer;
}  // namespace detail

// The tracer of the module that carries this library (each module has its
// own). It holds nothing until the module attaches it, normally at its load,
// and it should be detached at its unload. ScopeTrace and DurationWatch
// trace through it.
inline Tracer& ModuleTracer() noexcept { return detail::g_ModuleTracer; }

// Writes "< name >" when constructed and "</name  duration=N ms>" when
// destroyed, each after a time stamp, at the class level (3). With the level
// off, construction and destruction are each an inline level test.
class ScopeTrace {
public:
    template <typename... Args>
    explicit ScopeTrace(const wchar_t* format, Args... args) {
        if (format != nullptr && ModuleTracer().IsLevelOn(m_ClassLevel)) m_Opened = Open(format, args...);
    }
    ~ScopeTrace() {
        if (ModuleTracer().IsLevelOn(m_ClassLevel) || m_Opened != nullptr) Close(m_Opened);
    }
    ScopeTrace(const ScopeTrace&) = delete;
    ScopeTrace& operator=(const ScopeTrace&) = delete;

    static inline std::int32_t m_ClassLevel = kTrace;

private:
    struct Opened;  // the name and the start time of a scope opened with its level on

    // Writes the opening record; answers the opened scope.
    ORVEX_TRACE_SLOW_PATH static Opened* Open(const wchar_t* format, ...);
    // Writes the closing record when the level is on, and releases the
    // opened scope (null for one that began with its level off). Static and
    // given the state by value, so the object's address never escapes and
    // the compiler keeps it in a register.
    ORVEX_TRACE_SLOW_PATH static void Close(Opened* opened) noexcept;

    Opened* m_Opened = nullptr;
};

// Writes "[ *** name  duration=N ms *** ]" when destroyed, only when the
// work took at least the threshold. With the level off the name is not
// looked at.
class DurationWatch {
public:
    DurationWatch(const wchar_t* name, std::int32_t thresholdMs) {
        if (name != nullptr && ModuleTracer().IsLevelOn(m_ClassLevel))
            m_Armed = Arm(name, std::char_traits<wchar_t>::length(name), thresholdMs);
    }
    DurationWatch(std::wstring name, std::int32_t thresholdMs) {
        if (ModuleTracer().IsLevelOn(m_ClassLevel)) m_Armed = Arm(name.data(), name.size(), thresholdMs);
    }
    ~DurationWatch() {
        // A watch that began while its level was off has nothing to measure.
        if (m_Armed != nullptr) Finish(m_Armed);
    }
    DurationWatch(const DurationWatch&) = delete;
    DurationWatch& operator=(const DurationWatch&) = delete;

    static inline std::int32_t m_ClassLevel = kTrace;

private:
    struct Armed;  // the name, the start time and the threshold of an armed watch

    ORVEX_TRACE_SLOW_PATH static Armed* Arm(const wchar_t* name, std::size_t length, std::int32_t thresholdMs);
    // Writes the record when the level is on and the threshold is reached,
    // and releases the watch (static, as ScopeTrace::Close).
    ORVEX_TRACE_SLOW_PATH static void Finish(Armed* armed) noexcept;

    Armed* m_Armed = nullptr;
};

}  // namespace orvex::trace

#undef ORVEX_TRACE_SLOW_PATH
#undef ORVEX_TRACE_UNLIKELY

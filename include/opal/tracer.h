/// \file opal/tracer.h
/// \brief The Orvex tracer: the per-process settings block in named shared
/// memory, the sinks that finished lines go to, error reports, structured
/// trace records and the script-processor alert.
///
/// The tracer is a static library (opal_trace, OPal::trace) that every
/// module of the framework may link: each module carries its own Tracer
/// objects, and all of them in one process map the same settings block,
/// named after the process id, so they trace by the same settings. OPal.dll
/// carries one as its module tracer and hands out its block through
/// opal_GetTracerMemBlock().
///
/// A module that links the library, an executable included, must attach its
/// own module tracer, or ScopeTrace, DurationWatch and the reports written
/// through ModuleTracer() write nothing:
/// \code
///     int main() {
///         orvex::trace::ModuleTracer().Attach(::GetCurrentProcessId());
///         { orvex::trace::ScopeTrace scope(L"main"); /* ... */ }
///         orvex::trace::ModuleTracer().Detach();
///     }
/// \endcode
/// A DLL attaches it at DLL_PROCESS_ATTACH and detaches it at
/// DLL_PROCESS_DETACH, as OPal.dll does.
///
/// Formats are printf-style 16-bit formats; wide texts are passed with "%ls".
/// Every writer decides from the block at the moment of the call and is
/// silent on every failure; a writer leaves GetLastError() and errno as they
/// were. With the level off, a decision costs one read of the block and a
/// comparison: nothing is formatted, allocated or asked of the system.
///
/// Threads: every function and every member of a Tracer may be called from
/// several threads at once, except that one Tracer must not be attached,
/// detached or destroyed while another thread uses it. The block is shared
/// without a lock: a setter's 32-bit field is read whole, and a text being
/// set while another thread reads it may be read half changed.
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
/// Marks a writer's work past its level test: out of line, rarely run.
#define ORVEX_TRACE_SLOW_PATH
/// Tells the compiler that \p condition is usually false.
#define ORVEX_TRACE_UNLIKELY(condition) (condition)
#endif

/// The framework's tracer: settings block, sinks, records and reports.
namespace orvex::trace {

/// Message level 1: errors.
constexpr std::int32_t kError = 1;
/// Message level 2: warnings.
constexpr std::int32_t kWarning = 2;
/// Message level 3: traces, error reports, scope traces and duration watches.
constexpr std::int32_t kTrace = 3;
/// Message level 4: information; under block level 4 only these pass.
constexpr std::int32_t kInformation = 4;

/// OutputMode value: the text writers append to the log file.
constexpr std::int32_t kOutputLogFile = 2;
/// OutputMode value: the text writers print on standard output.
constexpr std::int32_t kOutputConsole = 3;

/// Units of a path field: 260 characters and the terminator.
constexpr std::size_t kPathUnits = 261;
/// Units of the other text fields: 259 characters and the terminator.
constexpr std::size_t kTextUnits = 260;

/// Formatted messages hold up to 4095 units and the terminator.
constexpr std::size_t kMessageUnits = 4096;

/// \brief The settings block, a binary format shared by every module of a
/// process: 32-bit little-endian integers and zero-terminated UTF-16 texts
/// whose unused tail is zero. Do not reorder or resize anything.
struct TracerSettings {
    std::int32_t Level;       ///< The trace level: see LevelPasses().
    std::int32_t OutputMode;  ///< kOutputLogFile, kOutputConsole, anything else: neither.
    std::int32_t Flag;        ///< Stored and handed out, no behaviour attached.
    wchar_t LogFile[kPathUnits];        ///< The log file's path.
    wchar_t AuxiliaryText[kTextUnits];  ///< Only its address is handed out.
    wchar_t ScriptErrorFile[kPathUnits];  ///< The script processor's error file.
    wchar_t ScriptFile[kPathUnits];       ///< The script being run.
    wchar_t CommandName[kTextUnits];      ///< The script command being run.
    std::uint16_t Padding;                ///< Zero; fills the block to 2620 bytes.

    /// \brief Level 0, OutputMode 0, Flag 1, every text zero throughout.
    void SetDefaults();
    /// \brief Reads this process's registry values: a non-empty value
    /// "<executable>_Log" under HKCU\\Software\\OrvexSoft switches tracing
    /// on at level 3 into that file, and ages the file (AgeLogFile()). Without
    /// the value the block is left as it was.
    void LoadFromRegistry();
    /// \brief The same values for the named executable instead of this
    /// process's, without ageing the log.
    /// \param executableName The executable's file name without extension.
    /// \return true when its "<name>_Log" names a log file (now in the block);
    /// false otherwise, the block unchanged.
    bool LoadFromRegistryFor(const std::wstring& executableName);
    /// \brief Empties the log file when it was created more than about three
    /// days (600 units of the high half of a FILETIME) ago, and restarts its
    /// clock. Silent when there is no log file or it cannot be opened.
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

/// \brief Whether a message of level \p message is written under the block's
/// level: under 4 only information messages, under any other level every
/// message up to it (so 0 and below write nothing of levels 1 to 4).
/// \param level The block's level.
/// \param message The message's level.
/// \return true when the message is written.
constexpr bool LevelPasses(std::int32_t level, std::int32_t message) noexcept {
    // Under 4, "message <= 4" narrows to "message == 4".
    return message <= level && (level != kInformation || message == kInformation);
}

/// \brief One mapping of a process's settings block. Every writer is silent
/// when no block is mapped.
class Tracer {
public:
    /// Tag of the constructor that attaches nothing.
    struct Unattached {
        /// The tag.
        explicit constexpr Unattached() = default;
    };

    /// \brief Attaches to the block of the current process (see Attach()).
    Tracer();
    /// \brief Attaches to the block of another process (creating it from this
    /// process's registry values when that process has none).
    /// \param processId The process whose block to map.
    explicit Tracer(std::uint32_t processId);
    /// \brief Holds nothing until Attach(); constant-initialised, so usable
    /// from static constructors.
    constexpr explicit Tracer(Unattached) noexcept {}
    /// \brief Unmaps the block (Detach()).
    ~Tracer();
    Tracer(const Tracer&) = delete;
    Tracer& operator=(const Tracer&) = delete;

    /// \brief Maps the block "OrvexTracerSharedMemory<id>", creating it when it
    /// does not exist; a new block is filled from the defaults and the
    /// registry, an existing one is used exactly as found. An earlier block
    /// is unmapped first; when the mapping fails none is held.
    /// \param processId The process whose block to map.
    void Attach(std::uint32_t processId);
    /// \brief Maps the block of that process only when it exists already.
    /// \param processId The process whose block to map.
    /// \return true when a block is now mapped; false, none held, otherwise.
    bool AttachExisting(std::uint32_t processId);
    /// \brief Unmaps the block; nothing when none is mapped.
    void Detach();

    /// \brief The mapped block.
    /// \return The block, read and written in place; null when none is mapped.
    TracerSettings* GetBlock() const noexcept { return m_Block; }

    /// \brief Reads the block's Level.
    /// \param level Receives the level; untouched when no block is mapped.
    /// \return false when no block is mapped.
    bool GetLevel(std::int32_t& level) const;
    /// \brief Reads the block's OutputMode.
    /// \param mode Receives the mode; untouched when no block is mapped.
    /// \return false when no block is mapped.
    bool GetOutputMode(std::int32_t& mode) const;
    /// \brief Reads the block's Flag.
    /// \param flag Receives the flag; untouched when no block is mapped.
    /// \return false when no block is mapped.
    bool GetFlag(std::int32_t& flag) const;
    /// \brief Sets the block's Level, for every module of the process.
    /// \param level The new level.
    /// \return false when no block is mapped.
    bool SetLevel(const std::int32_t& level);
    /// \brief Sets the block's OutputMode.
    /// \param mode The new mode.
    /// \return false when no block is mapped.
    bool SetOutputMode(const std::int32_t& mode);
    /// \brief Sets the block's Flag.
    /// \param flag The new flag.
    /// \return false when no block is mapped.
    bool SetFlag(const std::int32_t& flag);
    /// \brief The block's log file.
    /// \param path Receives a pointer into the block; untouched when no block
    /// is mapped.
    /// \return false when no block is mapped.
    bool GetLogFile(const wchar_t*& path) const;
    /// \brief The address of the block's auxiliary text.
    /// \param text Receives a pointer into the block; untouched when no block
    /// is mapped.
    /// \return false when no block is mapped.
    bool GetAuxiliaryText(wchar_t*& text) const;
    /// \brief Sets the block's log file.
    /// \param path The path, up to 260 characters.
    /// \return false, the block keeping its path, for null, more than 260
    /// characters or no block.
    bool SetLogFile(const wchar_t* path);

    /// \brief Whether a block is mapped and its level is not 0.
    /// \return true when tracing is on at any level.
    bool IsEnabled() const noexcept { return m_Block != nullptr && ReadLevel() != 0; }
    /// \brief Whether a message of \p level passes the block's level
    /// (LevelPasses()).
    /// One read of the level and one compare, inline: a level of tracing off
    /// fails "level <= current" (with no block the read gives kNoBlockLevel,
    /// which only that same message level passes). The rest of LevelPasses
    /// and the no-block case are asked out of line, of the value read here.
    /// \param level The message's level.
    /// \return true when such a message is written; false, also with no block.
    bool IsLevelOn(std::int32_t level) const noexcept {
        const std::int32_t current = ReadLevel();
        return ORVEX_TRACE_UNLIKELY(level <= current) && PassesBeyondFirstCompare(current, level);
    }

    /// \brief A copy of the block.
    /// \return The block's fields; the defaults (SetDefaults()) when none is
    /// mapped.
    TracerSettings GetSettings() const;
    /// \brief Replaces the whole block; nothing when none is mapped.
    /// \param settings The new fields.
    /// \return This tracer.
    Tracer& SetSettings(const TracerSettings& settings);
    /// \brief Replaces the whole block by the defaults and the registry's
    /// values; nothing when none is mapped.
    void Reload();

    /// \brief Appends "\n" and the text to LogFile when OutputMode is 2.
    /// \param text The line; null writes nothing.
    void WriteLog(const wchar_t* text) const;
    /// \brief WriteLog() when a message of \p level passes (IsLevelOn()).
    /// \param text The line; null writes nothing.
    /// \param level The message's level.
    ///
    /// The level is tested inline: a record whose level is off costs the
    /// level test alone.
    void WriteLogAt(const wchar_t* text, std::int32_t level) const {
        if (IsLevelOn(level)) WriteLog(text);
    }
    /// \brief Prints the text and a line break on standard output when
    /// OutputMode is 3.
    /// \param text The line; null writes nothing.
    void PrintConsole(const wchar_t* text) const;
    /// \brief PrintConsole() when a message of \p level passes.
    /// \param text The line; null writes nothing.
    /// \param level The message's level.
    void PrintConsoleAt(const wchar_t* text, std::int32_t level) const {
        if (IsLevelOn(level)) PrintConsole(text);
    }
    /// \brief Passes "\n" and the text to the debugger when a message of
    /// \p level passes.
    /// \param text The line; null writes nothing.
    /// \param level The message's level.
    void DebugOutputAt(const wchar_t* text, std::int32_t level) const;
    /// \brief Reports an event under the source "OrvexEventTracer" when a
    /// message of \p level passes; never level 3.
    /// \param text The event's text; null writes nothing.
    /// \param level 1 (error), 2 (warning) or 4 (information).
    void WriteEventLog(const wchar_t* text, std::int32_t level) const;

    /// \brief Copies a text file into the log between "< tag>" and "</tag>"
    /// when a message of \p level passes.
    /// \param tag The block's name; null writes nothing.
    /// \param path The file to copy; null writes nothing, a file that cannot
    /// be read gives the two tags alone.
    /// \param level The message's level.
    void WriteFileBlock(const wchar_t* tag, const wchar_t* path, std::int32_t level) const;

    /// \brief Names the script processor's error file. Closes the viewer of
    /// an earlier run first; keeps the old file when that fails.
    /// \param path The error file, up to 260 characters.
    void SetScriptErrorFile(const wchar_t* path);
    /// \brief Names the script being run.
    /// \param name Up to 260 characters; longer or null changes nothing.
    void SetScriptFile(const wchar_t* name);   // up to 260 characters
    /// \brief Names the script command being run.
    /// \param name Up to 259 characters; longer or null changes nothing.
    void SetCommandName(const wchar_t* name);  // up to 259 characters
    /// \brief Whether the block names a script error file.
    /// \return true when ScriptErrorFile is not empty.
    bool HasScriptErrorFile() const;
    /// \brief Appends the text to the script error file.
    /// \param text The text; null writes nothing.
    void AppendScriptErrorText(const wchar_t* text) const;
    /// \brief Appends the stop note to the script error file and opens the
    /// file in the system's Notepad; nothing when the block names no error
    /// file or the file does not exist.
    void StopScriptProcessing();
    /// \brief Closes the error viewer of an earlier run.
    /// \return true when no viewer of an earlier run is left open.
    bool CloseErrorViewer() const;

private:
    ORVEX_TRACE_SLOW_PATH bool PassesBeyondFirstCompare(std::int32_t current, std::int32_t level) const noexcept;

    static constexpr std::int32_t kNoBlockLevel = INT32_MIN;
    static inline const std::int32_t m_NoBlockLevel = kNoBlockLevel;

    // One read of the level, straight from shared memory.
    std::int32_t ReadLevel() const noexcept { return *static_cast<const volatile std::int32_t*>(m_Level); }
    // Where the level is read from: the block's Level, or m_NoBlockLevel.
    void PointLevelAt(const TracerSettings* block) noexcept {
        m_Level = block != nullptr ? &block->Level : &m_NoBlockLevel;
    }

    TracerSettings* m_Block = nullptr;
    void* m_Mapping = nullptr;  // the file-mapping handle
    const std::int32_t* m_Level = &m_NoBlockLevel;
};

/// \brief The name of a process's settings block.
/// \param processId The process.
/// \return "OrvexTracerSharedMemory" and the id in decimal.
std::wstring SectionName(std::uint32_t processId);

/// \brief The file name of this process's executable without its extension:
/// the stem of the registry values "<name>_Log" and "<name>_pid".
/// \return The name.
std::wstring ExecutableName();

/// \brief Writes "<executable>_Log" for this process's executable; the block
/// takes it at its next creation or Reload().
/// \param path The log file.
void SaveLogFileSetting(const std::wstring& path);
/// \brief Writes "<executableName>_Log" under HKCU\\Software\\OrvexSoft.
/// \param executableName The executable's file name without extension.
/// \param path The log file.
/// \return false for an empty name or when the key cannot be written.
bool SaveLogFileSettingFor(const std::wstring& executableName, const std::wstring& path);
/// \brief Removes "<executableName>_Log": that executable traces no more from
/// its next start.
/// \param executableName The executable's file name without extension.
/// \return true when the value is gone, also when there was none; false for
/// an empty name or a value that cannot be removed.
bool RemoveLogFileSettingFor(const std::wstring& executableName);

/// \brief Passes "\n" and the text to the debugger, whatever the block says.
/// \param text The text; null passes nothing.
void DebugOutput(const wchar_t* text);

inline void Tracer::DebugOutputAt(const wchar_t* text, std::int32_t level) const {
    if (IsLevelOn(level)) DebugOutput(text);
}

/// \brief Appends "\n" and the message to the file named by the registry
/// value "DetailsFile".
/// \param format The printf-style 16-bit format, then its arguments.
/// \return 0 when written, also when no file is named; a runtime error
/// number when the file cannot be opened; -1 when the write fails.
int WriteDetailsFile(const wchar_t* format, ...);
/// \brief Whether the registry value "Except_Handler" exists.
/// \return true when it exists.
bool HasExceptHandlerValue();
/// \brief Writes the message (cut at 259) into "Except_Handler" only when the
/// value exists already.
/// \param format The printf-style 16-bit format, then its arguments.
void SetExceptHandlerValue(const wchar_t* format, ...);
/// \brief The narrow text in the active code page as UTF-16.
/// \param narrow Texts of up to 259 characters.
/// \return The text; the empty text for a longer result.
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

/// \brief Writes an error (level 1): the message alone, to the block's sink.
/// A format that the runtime rejects gives an empty message and never ends
/// the process. The level is tested inline, in the caller, so a report whose
/// level is off costs a read of the block and a comparison; the arguments
/// are passed on as through "...".
/// \param tracer The tracer whose block decides; null writes nothing.
/// \param format The printf-style 16-bit format; null writes nothing.
/// \param args Its arguments ("%ls" for wide texts).
template <typename... Args>
void WriteError(Tracer* tracer, const wchar_t* format, Args... args) {
    if (detail::Passes(tracer, format, kError)) detail::WriteErrorOn(tracer, format, args...);
}
/// \brief Writes a warning (level 2): the message alone, as WriteError().
/// \param tracer The tracer whose block decides; null writes nothing.
/// \param format The printf-style 16-bit format; null writes nothing.
/// \param args Its arguments.
template <typename... Args>
void WriteWarning(Tracer* tracer, const wchar_t* format, Args... args) {
    if (detail::Passes(tracer, format, kWarning)) detail::WriteWarningOn(tracer, format, args...);
}
/// \brief Writes an error report (level 3): the time stamp (TimeStamp()), a
/// tab and the message, as WriteError() does otherwise.
/// \param tracer The tracer whose block decides; null writes nothing.
/// \param format The printf-style 16-bit format; null writes nothing.
/// \param args Its arguments.
template <typename... Args>
void WriteErrorReport(Tracer* tracer, const wchar_t* format, Args... args) {
    if (detail::Passes(tracer, format, kTrace)) detail::WriteErrorReportOn(tracer, format, args...);
}
/// \brief The local time as "[hh:mm:ss:mmm]: ".
/// \return The time stamp.
std::wstring TimeStamp();

/// \brief Writes an exception record (level 1): the time stamp, then
/// \<exception exe="path"\>message\</exception\>.
/// \param tracer The tracer whose block decides; null writes nothing.
/// \param format The printf-style 16-bit format; null writes nothing.
/// \param args Its arguments.
template <typename... Args>
void WriteException(Tracer* tracer, const wchar_t* format, Args... args) {
    if (detail::Passes(tracer, format, kError)) detail::WriteExceptionOn(tracer, format, args...);
}

/// \brief Appends the formatted message to the tracer's script error file.
/// \param tracer The tracer; null writes nothing.
/// \param format The printf-style 16-bit format, then its arguments.
void AppendScriptError(Tracer* tracer, const wchar_t* format, ...);
/// \brief Appends the script file name, the command name and the message to
/// the script error file.
/// \param tracer The tracer; null writes nothing.
/// \param format The printf-style 16-bit format, then its arguments.
void WriteScriptError(Tracer* tracer, const wchar_t* format, ...);
/// \brief Writes "Script Processor:\n" and the message into the log (level 3).
/// \param tracer The tracer; null writes nothing.
/// \param format The printf-style 16-bit format, then its arguments.
void WriteScriptProcessor(Tracer* tracer, const wchar_t* format, ...);
/// \brief Stores the error viewer's process id in "<executable>_pid", so
/// that a later run can close it.
/// \param processId The viewer's process.
void SaveViewerProcessId(std::uint32_t processId);

namespace detail {
// The one object behind ModuleTracer(), constant-initialised: it holds
// nothing before the module attaches it.
extern Tracer g_ModuleTracer;
}  // namespace detail

/// \brief The tracer of the module that carries this library (each module
/// has its own). It holds nothing until the module attaches it, normally at
/// its load, and it should be detached at its unload. ScopeTrace and
/// DurationWatch trace through it: in an executable, call
/// ModuleTracer().Attach(::GetCurrentProcessId()) at the start of main(), or
/// they write nothing (see the file's description).
/// \return The module's tracer.
inline Tracer& ModuleTracer() noexcept { return detail::g_ModuleTracer; }

/// \brief Writes "< name >" when constructed and "</name  duration=N ms>" when
/// destroyed, each after a time stamp, at the class level (3), through
/// ModuleTracer(). With the level off, construction and destruction are each
/// an inline level test. The duration is the tick count's difference
/// (GetTickCount).
class ScopeTrace {
public:
    /// \brief Opens the scope.
    /// \param format The scope's name, a printf-style 16-bit format; null
    /// writes nothing.
    /// \param args Its arguments.
    template <typename... Args>
    explicit ScopeTrace(const wchar_t* format, Args... args) {
        if (format != nullptr && ModuleTracer().IsLevelOn(m_ClassLevel)) m_Opened = Open(format, args...);
    }
    /// \brief Closes the scope: the closing record when the level is on.
    ~ScopeTrace() {
        if (ModuleTracer().IsLevelOn(m_ClassLevel) || m_Opened != nullptr) Close(m_Opened);
    }
    ScopeTrace(const ScopeTrace&) = delete;
    ScopeTrace& operator=(const ScopeTrace&) = delete;

    /// The level of every scope trace's records; not to be changed while
    /// another thread traces.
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

/// \brief Writes "[ *** name  duration=N ms *** ]" when destroyed, only when
/// the work took at least the threshold, at the class level (3), through
/// ModuleTracer(). With the level off the name is not looked at.
class DurationWatch {
public:
    /// \brief Starts the watch.
    /// \param name The work's name; null writes nothing.
    /// \param thresholdMs The least duration in milliseconds that is written.
    DurationWatch(const wchar_t* name, std::int32_t thresholdMs) {
        if (name != nullptr && ModuleTracer().IsLevelOn(m_ClassLevel))
            m_Armed = Arm(name, std::char_traits<wchar_t>::length(name), thresholdMs);
    }
    /// \brief Starts the watch.
    /// \param name The work's name.
    /// \param thresholdMs The least duration in milliseconds that is written.
    DurationWatch(std::wstring name, std::int32_t thresholdMs) {
        if (ModuleTracer().IsLevelOn(m_ClassLevel)) m_Armed = Arm(name.data(), name.size(), thresholdMs);
    }
    /// \brief Writes the record when the threshold is reached.
    ~DurationWatch() {
        // A watch that began while its level was off has nothing to measure.
        if (m_Armed != nullptr) Finish(m_Armed);
    }
    DurationWatch(const DurationWatch&) = delete;
    DurationWatch& operator=(const DurationWatch&) = delete;

    /// The level of every duration watch's records; not to be changed while
    /// another thread traces.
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

// Records: scope traces, duration watches, exception records, file blocks,
// error reports and the formatter's guard. The tick count and the local time
// come from a clock of the test's own, through this program's import table.

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "opal/tracer.h"
#include "support/import_patch.h"
#include "trace/detail.h"
#include "support/tracer_kit.h"

namespace {

using orvex::trace::DurationWatch;
using orvex::trace::kOutputConsole;
using orvex::trace::kOutputLogFile;
using orvex::trace::ModuleTracer;
using orvex::trace::ScopeTrace;
using opaltest::ReadFileBytes;
using opaltest::ScratchTracer;

// The tick count and the local time as the test sets them.
class FakeClock {
public:
    // The clock's state is static and would carry over from test to test, so each new fixture
    // resets it here. SYSTEMTIME lists year, month, weekday, day, hour, minute, second and
    // milliseconds, so these values read 14:03:09.042, the time in kStamp.
    FakeClock()
        : m_Ticks(::GetModuleHandleW(nullptr), "KERNEL32.dll", "GetTickCount", reinterpret_cast<void*>(&Ticks)),
          m_Local(::GetModuleHandleW(nullptr), "KERNEL32.dll", "GetLocalTime", reinterpret_cast<void*>(&Local)) {
        now = 1000;
        time = SYSTEMTIME{2024, 5, 0, 17, 14, 3, 9, 42};
    }
    // Static because the import table needs plain functions, which have no object to read from.
    // Tests move time by assigning to these two. They are independent: advancing the tick count
    // leaves the time stamp as it was.
    static inline DWORD now = 0;
    static inline SYSTEMTIME time{};

private:
    static DWORD WINAPI Ticks() { return now; }
    static void WINAPI Local(LPSYSTEMTIME out) { *out = time; }
    opaltest::ImportPatch m_Ticks, m_Local;
};

// The milliseconds are padded to three digits, so 42 appears as 042.
constexpr char kStamp[] = "[14:03:09:042]: ";

class RecordsTest : public ::testing::Test {
protected:
    // The module tracer, on a block of its own, tracing into a new log.
    void Trace(std::int32_t level, std::int32_t mode = kOutputLogFile) {
        // Every call starts a new file, so Log() shows only what was written since the latest
        // Trace. Loops rely on this to check each case alone.
        m_Log = opaltest::NewPath(L"records");
        // Without this, make_unique would attach the new tracer first and the assignment would
        // then destroy the old one, whose detach would hit the module tracer just attached.
        m_Module.reset();  // detaches before the next attach
        m_Module = std::make_unique<opaltest::ScratchModuleTracer>(level, mode, m_Log);
    }
    std::string Log() const { return ReadFileBytes(m_Log); }

    // Declared before m_Module and so destroyed after it: the tracer lives entirely under the fake
    // clock.
    FakeClock m_Clock;
    std::wstring m_Log;
    std::unique_ptr<opaltest::ScratchModuleTracer> m_Module;
};

TEST_F(RecordsTest, ScopeTraceOpensAndClosesWithItsDuration) {
    Trace(3);
    {
        ScopeTrace scope(L"Load page %d", 3);
        // The opening record is already in the file while the scope is still alive. Records begin
        // with a line break and end without one, which is why every expected text here starts with
        // "\r\n".
        EXPECT_EQ(std::string("\r\n") + kStamp + "< Load page 3 >", Log());
        // Ticks go from 1000 to 1268, giving 268 ms, while the stamp moves to 310 by itself. That
        // shows the duration comes from the tick count and not from the local time.
        FakeClock::now += 268;
        FakeClock::time.wMilliseconds = 310;
    }
    EXPECT_EQ(std::string("\r\n") + kStamp + "< Load page 3 >\r\n[14:03:09:310]: </Load page 3  duration=268 ms>",
              Log());
}

TEST_F(RecordsTest, ScopeDurationAcrossTheTickCountWrap) {
    Trace(5);
    // The count passes its 32-bit end inside the scope: 0x100 - 0xFFFFFF00 is 0x200 modulo 2^32,
    // so 512 ms. The subtraction has to stay unsigned and 32 bits wide for this to hold.
    FakeClock::now = 0xFFFFFF00u;
    {
        ScopeTrace scope(L"wrap");
        FakeClock::now = 0x100;
    }
    EXPECT_NE(std::string::npos, Log().find("</wrap  duration=512 ms>"));
}

TEST_F(RecordsTest, ScopeNameIsCutAt519Units) {
    Trace(3);
    const std::wstring name(600, L'n');
    { ScopeTrace scope(L"%ls", name.c_str()); }
    // Both records carry the same cut name, with no mark to show that 81 of the 600 units are
    // gone.
    const std::string expectedName(519, 'n');
    EXPECT_EQ(std::string("\r\n") + kStamp + "< " + expectedName + " >\r\n" + kStamp + "</" + expectedName +
                  "  duration=0 ms>",
              Log());
}

TEST_F(RecordsTest, ScopeThatBeganWithTheLevelOffClosesWithAnEmptyName) {
    Trace(0);
    {
        ScopeTrace scope(L"unseen");
        // These 50 ticks must not appear in the record. The scope took neither name nor start time
        // while the level was off, yet its end asks the level afresh, so it closes with an empty
        // name and a duration of 0.
        FakeClock::now += 50;
        ModuleTracer().SetLevel(3);
    }
    EXPECT_EQ(std::string("\r\n") + kStamp + "</  duration=0 ms>", Log());
}

TEST_F(RecordsTest, DurationWatchWritesFromItsThresholdOn) {
    // The threshold is inclusive: 499 against 500 writes nothing, 500 against 500 does. With a
    // threshold of 0 or below even a watch that took no time is written, since 0 >= 0 and 0 >= -5.
    struct Case {
        std::int32_t threshold;
        DWORD took;
        bool written;
    } const cases[] = {{500, 499, false}, {500, 500, true}, {500, 958, true}, {0, 0, true}, {-5, 0, true}};
    for (const auto& c : cases) {
        Trace(3);
        {
            DurationWatch watch(L"Render", c.threshold);
            FakeClock::now += c.took;
        }
        const std::string expected = c.written ? std::string("\r\n") + kStamp + "[ *** Render  duration=" +
                                                     std::to_string(c.took) + " ms *** ]"
                                               : std::string();
        EXPECT_EQ(expected, Log()) << c.threshold << " " << c.took;
    }
    Trace(3);
    {
        // The temporary string is gone by the end of this statement, but the record is written
        // when the watch ends, so the watch must hold a copy of the name.
        DurationWatch watch(std::wstring(L"by string"), 0);
    }
    EXPECT_EQ(std::string("\r\n") + kStamp + "[ *** by string  duration=0 ms *** ]", Log());
}

TEST_F(RecordsTest, WatchThatBeganWithTheLevelOffWritesNothing) {
    Trace(0);
    {
        // Unlike a scope trace, a watch decides at its start whether it will write. Raising the
        // level before it ends doesn't arm it.
        DurationWatch watch(L"unarmed", 0);
        ModuleTracer().SetLevel(3);
    }
    EXPECT_EQ("", Log());
}

TEST_F(RecordsTest, ExceptionRecordNamesTheExecutable) {
    Trace(1);
    wchar_t exe[MAX_PATH];
    const DWORD n = ::GetModuleFileNameW(nullptr, exe, MAX_PATH);
    // Narrows unit by unit, which gives the right bytes only for ASCII characters.
    const std::string path(exe, exe + n);  // ASCII in the test tree
    orvex::trace::WriteException(&ModuleTracer(), L"Out of %ls", L"memory");
    // The message goes between the tags unescaped, so text that looks like the closing tag is
    // kept, and a reader of the log can't rely on the first one found.
    orvex::trace::WriteException(&ModuleTracer(), L"kept </exception> as is");
    EXPECT_EQ(std::string("\r\n") + kStamp + "<exception exe=\"" + path + "\">Out of memory</exception>\r\n" + kStamp +
                  "<exception exe=\"" + path + "\">kept </exception> as is</exception>",
              Log());
}

TEST_F(RecordsTest, WhichRecordsEachLevelWrites) {
    const std::wstring file = opaltest::NewPath(L"block", L".txt");
    opaltest::WriteTextFile(file, "line\n");
    // Levels aren't a plain scale. Level 4 drops the scope, watch and exception records and keeps
    // only what is asked for at level 4, while level 5 writes both kinds.
    struct Case {
        std::int32_t level;
        bool scope, watch, exception, fileBlockAt4;
    } const cases[] = {
        {0, false, false, false, false}, {1, false, false, true, false}, {2, false, false, true, false},
        {3, true, true, true, false},    {4, false, false, false, true}, {5, true, true, true, true},
    };
    for (const auto& c : cases) {
        Trace(c.level);
        { ScopeTrace scope(L"s"); }
        EXPECT_EQ(c.scope, Log().find("< s >") != std::string::npos) << c.level;
        { DurationWatch watch(L"w", 0); }
        EXPECT_EQ(c.watch, Log().find("[ *** w ") != std::string::npos) << c.level;
        orvex::trace::WriteException(&ModuleTracer(), L"e");
        EXPECT_EQ(c.exception, Log().find(">e</exception>") != std::string::npos) << c.level;
        // Asked at level 4, this block is written under Level 4 and 5 only. Its tag differs from
        // the other records' texts, so each search finds just its own record.
        ModuleTracer().WriteFileBlock(L"t", file.c_str(), 4);
        EXPECT_EQ(c.fileBlockAt4, Log().find("< t>") != std::string::npos) << c.level;
    }
}

TEST_F(RecordsTest, FileBlockCopiesTheFileBetweenItsTags) {
    Trace(3);
    const std::wstring twoLines = opaltest::NewPath(L"two", L".txt");
    opaltest::WriteTextFile(twoLines, "a\r\nb\r\n");
    ModuleTracer().WriteFileBlock(L"settings", twoLines.c_str(), 3);
    // Each line of the file is written after a line break and keeps its own, so "a\r\n" becomes
    // "\r\na\r\n" and the copy shows an empty line between a and b. Neither the tags nor the lines
    // carry a time stamp.
    EXPECT_EQ("\r\n< settings>\r\na\r\n\r\nb\r\n\r\n</settings>", Log());

    struct Case {
        const char* content;  // null: no file
        const char* log;
    } const cases[] = {
        {nullptr, "\r\n< settings>\r\n</settings>"},
        {"", "\r\n< settings>\r\n</settings>"},
        {"last line without a break", "\r\n< settings>\r\nlast line without a break\r\n</settings>"},
    };
    for (const auto& c : cases) {
        Trace(3);
        const std::wstring file = opaltest::NewPath(L"case", L".txt");
        // With null content the path stays without a file. The block then looks the same as for an
        // empty file: both tags with nothing in between.
        if (c.content) opaltest::WriteTextFile(file, c.content);
        ModuleTracer().WriteFileBlock(L"settings", file.c_str(), 3);
        EXPECT_EQ(c.log, Log()) << (c.content ? c.content : "(no file)");
    }

    // Level 0 writes nothing, whatever the level given; the level given
    // decides under any other Level.
    Trace(0);
    // Level 0 is refused even when the level asked for is 0 too, so the decision can't be a mere
    // comparison of the two numbers.
    ModuleTracer().WriteFileBlock(L"settings", twoLines.c_str(), 0);
    EXPECT_EQ("", Log());
    Trace(2);
    ModuleTracer().WriteFileBlock(L"settings", twoLines.c_str(), 3);
    EXPECT_EQ("", Log());
}

TEST_F(RecordsTest, FileBlockTagsMustFitAMessage) {
    Trace(3);
    // Both tag lines add three characters, "< " and ">" or "</" and ">", so 4092 + 3 = 4095 units
    // just fit. One more gives 4096, and then the whole block is dropped instead of being cut.
    const std::wstring fits(4092, L't'), tooLong(4093, L't');
    ModuleTracer().WriteFileBlock(tooLong.c_str(), L"C:\\none.txt", 3);
    EXPECT_EQ("", Log());
    ModuleTracer().WriteFileBlock(fits.c_str(), L"C:\\none.txt", 3);
    const std::string tag(4092, 't');
    EXPECT_EQ("\r\n< " + tag + ">\r\n</" + tag + ">", Log());
}

// ---- Error reports ------------------------------------------------------------

TEST_F(RecordsTest, ReportErrorAndWarningForms) {
    Trace(3);
    orvex::trace::WriteErrorReport(&ModuleTracer(), L"failed %ls", L"x");
    orvex::trace::WriteError(&ModuleTracer(), L"failed %ls", L"x");
    orvex::trace::WriteWarning(&ModuleTracer(), L"warned %d", 2);
    // Only the report form has a time stamp and a tab; errors and warnings are the bare message
    // after a line break.
    EXPECT_EQ(std::string("\r\n") + kStamp + "\tfailed x\r\nfailed x\r\nwarned 2", Log());
}

TEST_F(RecordsTest, WhichReportsEachLevelWrites) {
    struct Case {
        std::int32_t level, mode;
        bool error, warning, report;
    } const cases[] = {
        {0, 2, false, false, false}, {1, 2, true, false, false}, {2, 2, true, true, false},
        {3, 2, true, true, true},    {4, 2, false, false, false}, {5, 2, true, true, true},
        {5, 3, false, false, false},  // console mode: nothing anywhere
    };
    for (const auto& c : cases) {
        Trace(c.level, c.mode);
        orvex::trace::WriteError(&ModuleTracer(), L"E");
        orvex::trace::WriteWarning(&ModuleTracer(), L"W");
        orvex::trace::WriteErrorReport(&ModuleTracer(), L"R");
        // The leading characters in the searches tell the three forms apart: a line break before E
        // and W, a tab before R.
        const std::string log = Log();
        EXPECT_EQ(c.error, log.find("\r\nE") != std::string::npos) << c.level << "/" << c.mode;
        EXPECT_EQ(c.warning, log.find("\r\nW") != std::string::npos) << c.level << "/" << c.mode;
        EXPECT_EQ(c.report, log.find("\tR") != std::string::npos) << c.level << "/" << c.mode;
    }
}

TEST_F(RecordsTest, LongMessagesAreCutAt4095Units) {
    Trace(3);
    const std::wstring message(5000, L'm');
    orvex::trace::WriteErrorReport(&ModuleTracer(), L"%ls", message.c_str());
    // The limit of 4095 units applies to the message alone. The line break, stamp and tab come on
    // top of it.
    EXPECT_EQ(std::string("\r\n") + kStamp + "\t" + std::string(4095, 'm'), Log());
}

TEST_F(RecordsTest, RejectedFormatGivesAnEmptyMessageAndTheProcessGoesOn) {
    Trace(3);
    // msvcrt's formatter rejects an unknown conversion after writing what
    // came before it; the record keeps none of it.
    orvex::trace::WriteErrorReport(&ModuleTracer(), L"before %y after", 1);
    orvex::trace::WriteError(&ModuleTracer(), L"before %y after", 1);
    orvex::trace::WriteErrorReport(&ModuleTracer(), L"fine %d", 2);
    // The rejected report leaves its stamp and tab with nothing after them, and the rejected error
    // leaves just its line break. That is why two breaks in a row precede the last stamp.
    EXPECT_EQ(std::string("\r\n") + kStamp + "\t\r\n\r\n" + kStamp + "\tfine 2", Log());
}

TEST_F(RecordsTest, ReportsWithoutABlockWriteNothing) {
    Trace(3);
    // The level stays at 3, so only the missing block stops the two reports that follow.
    ModuleTracer().Detach();
    orvex::trace::WriteErrorReport(&ModuleTracer(), L"lost %d", 1);
    orvex::trace::WriteError(&ModuleTracer(), L"lost");
    orvex::trace::WriteErrorReport(nullptr, L"no tracer");
    orvex::trace::WriteErrorReport(&ModuleTracer(), nullptr);
    EXPECT_EQ("", Log());
}

TEST_F(RecordsTest, TimeStampForm) {
    // One-digit values show the padding: two places for hours, minutes and seconds, three for
    // milliseconds.
    FakeClock::time = SYSTEMTIME{2024, 1, 0, 2, 9, 5, 3, 7};
    EXPECT_EQ(L"[09:05:03:007]: ", orvex::trace::TimeStamp());
    FakeClock::time = SYSTEMTIME{2024, 1, 0, 2, 23, 59, 59, 999};
    EXPECT_EQ(L"[23:59:59:999]: ", orvex::trace::TimeStamp());
}

// ---- The formatter's guard ------------------------------------------------------

// A process-wide handler as the runtime keeps it, for the guard to swap.
std::atomic<_invalid_parameter_handler> g_handler{nullptr};
// Behaves like the runtime's own setter: it installs the new handler and returns the one it
// replaced, in one atomic step.
_invalid_parameter_handler __cdecl ExchangeHandler(_invalid_parameter_handler next) { return g_handler.exchange(next); }
void __cdecl OriginalHandler(const wchar_t*, const wchar_t*, const wchar_t*, unsigned, std::uintptr_t) {}

TEST(FormatterGuard, HandlerIsConsistentAcrossOverlappingWriters) {
    using orvex::trace::detail::IgnoreInvalidParameter;
    using orvex::trace::detail::IgnoreInvalidParameterScope;
    g_handler = &OriginalHandler;
    std::atomic<int> wrong{0};
    std::vector<std::thread> writers;
    // 8 threads with 500 scopes each make 4000 overlapping swaps. If each scope saved and restored
    // by itself, one ending early would put the original back while another was still formatting,
    // or a late one would leave the ignoring handler behind. The two checks below catch one case
    // each.
    for (int t = 0; t < 8; ++t) {
        writers.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                IgnoreInvalidParameterScope scope(&ExchangeHandler);
                if (g_handler.load() != &IgnoreInvalidParameter) ++wrong;
                // Yields while the scope is still held, so that other threads open and close
                // theirs in the meantime.
                if (i % 50 == 0) std::this_thread::yield();
            }
        });
    }
    // The original handler is due back only once the last scope has ended, so the threads must be
    // joined before it is checked.
    for (auto& w : writers) w.join();
    EXPECT_EQ(0, wrong.load()) << "a writer formatted without the ignoring handler";
    EXPECT_EQ(&OriginalHandler, g_handler.load()) << "the handler from before is back";

    // With no handler to swap (msvcrt.dll of Wine has none), nothing is swapped.
    { IgnoreInvalidParameterScope none(nullptr); }
    EXPECT_EQ(&OriginalHandler, g_handler.load());
}

TEST(FormatterGuard, FormatTextCutsAndKeepsErrno) {
    auto format = [](wchar_t* dest, std::size_t units, const wchar_t* f, ...) {
        va_list args;
        va_start(args, f);
        orvex::trace::detail::FormatText(dest, units, f, args);
        va_end(args);
    };
    // Six units hold five characters and the terminator, so "12-abcdef" is cut to "12-ab".
    wchar_t small[6];
    // The runtime sets errno itself when it rejects a format. ERANGE must still be there after
    // both the cut and the rejected call.
    errno = ERANGE;
    format(small, 6, L"%d-%ls", 12, L"abcdef");
    EXPECT_STREQ(L"12-ab", small);
    EXPECT_EQ(ERANGE, errno);
    format(small, 6, L"%q");
    EXPECT_STREQ(L"", small);
    EXPECT_EQ(ERANGE, errno);
    // A null format still ends in a terminated, empty text, so callers can use the buffer without
    // a check.
    format(small, 6, nullptr);
    EXPECT_STREQ(L"", small);
}

}  // namespace

// The sinks: the log file's bytes, the output mode, the level test of each
// writer, the console and the debugger (in a child process), the event log,
// the details file and the "Except_Handler" mailbox.

#include <windows.h>

#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "opal/tracer.h"
#include "support/import_patch.h"
#include "support/tracer_kit.h"

namespace {

using orvex::trace::kOutputConsole;
using orvex::trace::kOutputLogFile;
using opaltest::ReadFileBytes;
using opaltest::ScratchTracer;
using opaltest::TracerRegistry;

TEST(LogFile, RecordsStandAfterALineBreakInTextMode) {
    const std::wstring log = opaltest::NewPath(L"v");
    ScratchTracer scratch(3, kOutputLogFile, log);
    scratch.m_Tracer.WriteLog(L"a");
    EXPECT_EQ("\r\na", ReadFileBytes(log)) << "created by the first record";
    scratch.m_Tracer.WriteLog(L"b");
    EXPECT_EQ("\r\na\r\nb", ReadFileBytes(log));

    // Line feeds inside a record are stored as CR LF; the text is converted
    // under the runtime's locale ("C": one byte up to U+00FF), and what the
    // locale cannot hold is written as '?' without losing the rest.
    scratch.m_Tracer.WriteLog(L"two\nlines");
    scratch.m_Tracer.WriteLog(L"caf\u00e9 \u20ac end");
    scratch.m_Tracer.WriteLog(L"");
    scratch.m_Tracer.WriteLog(nullptr);
    EXPECT_EQ("\r\na\r\nb\r\ntwo\r\nlines\r\ncaf\xe9 ? end\r\n", ReadFileBytes(log));
}

TEST(LogFile, OutputModeChoosesBetweenLogFileAndConsole) {
    struct Case {
        std::int32_t mode;
        bool written;
    } const cases[] = {{2, true}, {3, false}, {0, false}, {1, false}, {4, false}};
    for (const auto& c : cases) {
        const std::wstring log = opaltest::NewPath(L"mode");
        ScratchTracer scratch(3, c.mode, log);
        scratch.m_Tracer.WriteLog(L"x");
        scratch.m_Tracer.WriteLogAt(L"y", 1);
        EXPECT_EQ(c.written, opaltest::Exists(log)) << "mode " << c.mode;
    }
}

TEST(LogFile, NoLogFileOrAMissingFolderWritesNothing) {
    ScratchTracer noLog(3, kOutputLogFile);
    noLog.m_Tracer.WriteLog(L"x");  // nothing to check but that it goes on

    const std::wstring folder = opaltest::TestFolder() + L"\\missing";
    ScratchTracer scratch(3, kOutputLogFile, folder + L"\\v.log");
    scratch.m_Tracer.WriteLog(L"x");
    EXPECT_FALSE(opaltest::Exists(folder));

    // A path field without its terminator (written by somebody else) is no path.
    const std::wstring log = opaltest::NewPath(L"unterminated");
    ScratchTracer bad(3, kOutputLogFile, log);
    for (auto& unit : bad.Block().LogFile) unit = L'z';
    bad.m_Tracer.WriteLog(L"x");
    EXPECT_FALSE(opaltest::Exists(log));
}

TEST(LogFile, WriteLogAtFollowsTheLevelTable) {
    for (std::int32_t level : {-1, 0, 1, 2, 3, 4, 5}) {
        for (std::int32_t message : {0, 1, 2, 3, 4, 5}) {
            const std::wstring log = opaltest::NewPath(L"level");
            ScratchTracer scratch(level, kOutputLogFile, log);
            scratch.m_Tracer.WriteLogAt(L"m", message);
            EXPECT_EQ(orvex::trace::LevelPasses(level, message), opaltest::Exists(log))
                << "Level " << level << " message " << message;
        }
    }
    // Spot checks of the table: level 0 passes under every level but 4.
    EXPECT_TRUE(orvex::trace::LevelPasses(0, 0));
    EXPECT_FALSE(orvex::trace::LevelPasses(4, 0));
    EXPECT_FALSE(orvex::trace::LevelPasses(3, 4));
    EXPECT_TRUE(orvex::trace::LevelPasses(4, 4));
}

// The lines "L<level> m<message>" of the level table that pass.
std::vector<std::string> LevelTableLines() {
    std::vector<std::string> lines;
    for (int level = -1; level <= 5; ++level)
        for (int message = 0; message <= 5; ++message)
            if (orvex::trace::LevelPasses(level, message))
                lines.push_back("L" + std::to_string(level) + " m" + std::to_string(message));
    return lines;
}

TEST(Console, PrintsInMode3OnlyWithALineBreak) {
    // The child writes "console one" with PrintConsole and "console two"
    // at level 2 under Level 3 and OutputMode 3; a level-4 line, and a line
    // after switching to mode 2, do not appear. Then PrintConsoleAt goes
    // through the level table.
    std::string out;
    ASSERT_EQ(0, opaltest::Run(opaltest::TraceChildProgram(), {L"console"}, &out));
    std::string expected = "console one\r\nconsole two\r\n";
    for (const auto& line : LevelTableLines()) expected += line + "\r\n";
    EXPECT_EQ(expected, out);
}

TEST(Console, ALineGoesOutWholeWithAQuestionMarkForWhatTheLocaleCannotConvert) {
    std::string out;
    ASSERT_EQ(0, opaltest::Run(opaltest::TraceChildProgram(), {L"console-unconvertible"}, &out));
    EXPECT_EQ("before ? after\r\nsecond ?? line\r\n", out);
}

// Runs the child as its debugger and collects its debug strings.
std::vector<std::string> DebugStringsOf(const std::vector<std::wstring>& args) {
    std::vector<std::string> strings;
    std::wstring line = opaltest::CommandLine(opaltest::TraceChildProgram(), args);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(opaltest::TraceChildProgram().c_str(), line.data(), nullptr, nullptr, FALSE,
                          DEBUG_ONLY_THIS_PROCESS, nullptr, nullptr, &startup, &info)) {
        ADD_FAILURE() << "cannot start the child";
        return strings;
    }
    for (bool running = true; running;) {
        DEBUG_EVENT event{};
        if (!::WaitForDebugEvent(&event, 30000)) {
            ADD_FAILURE() << "the child went quiet";
            ::TerminateProcess(info.hProcess, 1);
            break;
        }
        DWORD status = DBG_CONTINUE;
        switch (event.dwDebugEventCode) {
        case OUTPUT_DEBUG_STRING_EVENT: {
            const OUTPUT_DEBUG_STRING_INFO& s = event.u.DebugString;
            const std::size_t unit = s.fUnicode ? 2 : 1;
            std::vector<char> bytes(s.nDebugStringLength * unit);
            SIZE_T got = 0;
            ::ReadProcessMemory(info.hProcess, s.lpDebugStringData, bytes.data(), bytes.size(), &got);
            std::string text;
            for (std::size_t i = 0; i + unit <= got; i += unit) {
                const char c = bytes[i];
                if (c == '\0' && (unit == 1 || bytes[i + 1] == '\0')) break;
                text.push_back(c);
            }
            strings.push_back(text);
            break;
        }
        case EXCEPTION_DEBUG_EVENT:
            if (event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT)
                status = DBG_EXCEPTION_NOT_HANDLED;
            break;
        case CREATE_PROCESS_DEBUG_EVENT:
            ::CloseHandle(event.u.CreateProcessInfo.hFile);
            break;
        case LOAD_DLL_DEBUG_EVENT:
            ::CloseHandle(event.u.LoadDll.hFile);
            break;
        case EXIT_PROCESS_DEBUG_EVENT:
            running = false;
            break;
        default:
            break;
        }
        ::ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
    }
    ::WaitForSingleObject(info.hProcess, 10000);
    ::CloseHandle(info.hThread);
    ::CloseHandle(info.hProcess);
    return strings;
}

TEST(Debugger, EachRecordComesAsALineBreakAndItsText) {
    // Under Level 3: DebugOutput always writes; DebugOutputAt writes level 1
    // and level 3 (whatever OutputMode says), not level 4, then goes through
    // the level table, and writes nothing once the block is gone.
    std::vector<std::string> expected = {"\n", "free text", "\n", "level one", "\n", "level three in any mode"};
    for (const auto& line : LevelTableLines()) {
        expected.push_back("\n");
        expected.push_back(line);
    }
    expected.push_back("\n");
    expected.push_back("free text without a block");
    EXPECT_EQ(expected, DebugStringsOf({L"debug"}));
}

// The event-log calls of the tracer, watched through this program's import
// table and passed on to the system. Wine has no event log: its
// RegisterEventSourceW hands out a dummy handle and its ReportEventW only
// prints each text on the "eventlog" debug channel (err for errors, warn for
// warnings, trace for the rest); tests/trace/eventlog_wine.sh shows that.
struct EventLogWatch {
    struct Report {
        std::wstring source;
        WORD type, category;
        DWORD id;
        WORD strings;
        std::wstring text;
        BOOL answer;
    };
    static inline std::vector<Report>* reports = nullptr;
    static inline int open = 0;
    static inline std::wstring lastSource;
    static inline opaltest::ImportPatch* registerPatch = nullptr;
    static inline opaltest::ImportPatch* reportPatch = nullptr;
    static inline opaltest::ImportPatch* deregisterPatch = nullptr;

    static HANDLE WINAPI Register(LPCWSTR server, LPCWSTR source) {
        lastSource = source ? source : L"(null)";
        HANDLE h = registerPatch->Original<decltype(&::RegisterEventSourceW)>()(server, source);
        if (h) ++open;
        return h;
    }
    static BOOL WINAPI ReportW(HANDLE log, WORD type, WORD category, DWORD id, PSID user, WORD count, DWORD size,
                               LPCWSTR* strings, LPVOID data) {
        BOOL answer = reportPatch->Original<decltype(&::ReportEventW)>()(log, type, category, id, user, count, size,
                                                                         strings, data);
        reports->push_back({lastSource, type, category, id, count, count ? strings[0] : L"", answer});
        return answer;
    }
    static BOOL WINAPI Deregister(HANDLE log) {
        --open;
        return deregisterPatch->Original<decltype(&::DeregisterEventSource)>()(log);
    }
};

TEST(EventLog, LevelsGiveEventTypesAndLevel3IsNeverReported) {
    HMODULE self = ::GetModuleHandleW(nullptr);
    opaltest::ImportPatch reg(self, "ADVAPI32.dll", "RegisterEventSourceW",
                              reinterpret_cast<void*>(&EventLogWatch::Register));
    opaltest::ImportPatch rep(self, "ADVAPI32.dll", "ReportEventW", reinterpret_cast<void*>(&EventLogWatch::ReportW));
    opaltest::ImportPatch dereg(self, "ADVAPI32.dll", "DeregisterEventSource",
                                reinterpret_cast<void*>(&EventLogWatch::Deregister));
    EventLogWatch::registerPatch = &reg;
    EventLogWatch::reportPatch = &rep;
    EventLogWatch::deregisterPatch = &dereg;
    std::vector<EventLogWatch::Report> reports;
    EventLogWatch::reports = &reports;

    struct Case {
        std::int32_t level, message;
        bool reported;
        WORD type;
    } const cases[] = {
        {5, 1, true, EVENTLOG_ERROR_TYPE},  {5, 2, true, EVENTLOG_WARNING_TYPE},
        {5, 3, false, 0},                   {5, 4, true, EVENTLOG_INFORMATION_TYPE},
        {5, 5, true, EVENTLOG_SUCCESS},     {5, 0, true, EVENTLOG_SUCCESS},
        {2, 2, true, EVENTLOG_WARNING_TYPE}, {2, 3, false, 0},
        {2, 4, false, 0},                   {4, 4, true, EVENTLOG_INFORMATION_TYPE},
        {4, 1, false, 0},                   {0, 1, false, 0},
    };
    for (const auto& c : cases) {
        ScratchTracer scratch(c.level, kOutputLogFile);
        reports.clear();
        const std::wstring text = L"event at " + std::to_wstring(c.message);
        scratch.m_Tracer.WriteEventLog(text.c_str(), c.message);
        if (!c.reported) {
            EXPECT_TRUE(reports.empty()) << "Level " << c.level << " message " << c.message;
            continue;
        }
        ASSERT_EQ(1u, reports.size()) << "Level " << c.level << " message " << c.message;
        const auto& r = reports[0];
        EXPECT_EQ(L"OrvexEventTracer", r.source);
        EXPECT_EQ(c.type, r.type) << "Level " << c.level << " message " << c.message;
        EXPECT_EQ(0, r.category);
        EXPECT_EQ(0u, r.id);
        EXPECT_EQ(1, r.strings);
        EXPECT_EQ(text, r.text);
        EXPECT_TRUE(r.answer) << "the system took the event";
    }
    EXPECT_EQ(0, EventLogWatch::open) << "every source handle is given back";

    ScratchTracer detached(5);
    detached.m_Tracer.Detach();
    reports.clear();
    detached.m_Tracer.WriteEventLog(L"no block", 1);
    EXPECT_TRUE(reports.empty());
}

class MailboxTest : public ::testing::Test {
protected:
    TracerRegistry m_Registry;
};

TEST_F(MailboxTest, DetailsFileNamedInTheRegistry) {
    const std::wstring details = opaltest::NewPath(L"details");
    m_Registry.Delete(L"DetailsFile");
    EXPECT_EQ(0, orvex::trace::WriteDetailsFile(L"not named %d", 1));

    m_Registry.SetText(L"DetailsFile", details);
    // No block and no level are needed.
    EXPECT_EQ(0, orvex::trace::WriteDetailsFile(L"detail %d of %ls", 1, L"two"));
    EXPECT_EQ(0, orvex::trace::WriteDetailsFile(L"line\nbreak"));
    EXPECT_EQ("\r\ndetail 1 of two\r\nline\r\nbreak", ReadFileBytes(details));
    EXPECT_EQ(0, orvex::trace::WriteDetailsFile(nullptr));
    EXPECT_EQ("\r\ndetail 1 of two\r\nline\r\nbreak", ReadFileBytes(details));

    // A file that cannot be opened answers the runtime's error number.
    m_Registry.SetText(L"DetailsFile", opaltest::TestFolder() + L"\\missing\\details.log");
    EXPECT_EQ(ENOENT, orvex::trace::WriteDetailsFile(L"lost"));
}

TEST_F(MailboxTest, ExceptHandlerIsWrittenOnlyWhenItExists) {
    m_Registry.Delete(L"Except_Handler");
    EXPECT_FALSE(orvex::trace::HasExceptHandlerValue());
    orvex::trace::SetExceptHandlerValue(L"message %d", 1);
    EXPECT_FALSE(m_Registry.Has(L"Except_Handler"));

    m_Registry.SetText(L"Except_Handler", L"");
    EXPECT_TRUE(orvex::trace::HasExceptHandlerValue());
    orvex::trace::SetExceptHandlerValue(L"code %d in %ls", 7, L"Viewer");
    EXPECT_EQ(L"code 7 in Viewer", m_Registry.Text(L"Except_Handler"));

    const std::wstring longMessage(300, L'm');
    orvex::trace::SetExceptHandlerValue(L"%ls", longMessage.c_str());
    EXPECT_EQ(longMessage.substr(0, 259), m_Registry.Text(L"Except_Handler"));
}

TEST(WidenText, ConvertsFromTheActiveCodePage) {
    EXPECT_EQ(L"abc", orvex::trace::WidenText("abc"));
    EXPECT_EQ(L"", orvex::trace::WidenText(""));
    const std::string fits(259, 'n'), tooLong(260, 'n');
    EXPECT_EQ(std::wstring(259, L'n'), orvex::trace::WidenText(fits));
    EXPECT_EQ(L"", orvex::trace::WidenText(tooLong)) << "no cut result";
}

}  // namespace

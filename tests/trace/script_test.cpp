// The script-processor alert: the error file's lines, the setters' limits,
// the processor's log records, and the viewer under Wine: Notepad started on
// the file and closed by the next file, and ids that are not the viewer. In
// the 64-bit prefix the x86 build's viewer is SysWOW64's Notepad, as for
// every 32-bit program on 64-bit Windows; the x64 build's is System32's.

#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/process.h"
#include "support/import_patch.h"
#include "opal/tracer.h"
#include "support/tracer_kit.h"

namespace {

using orvex::trace::kOutputLogFile;
using opaltest::ReadFileBytes;
using opaltest::ScratchTracer;
using opaltest::TracerRegistry;

// The Notepad a program starts from the system directory: for a 32-bit
// program on 64-bit Windows the file system redirects it to SysWOW64's; a
// 64-bit program runs System32's.
std::wstring SystemNotepad() {
    // Stays FALSE in a 64-bit process, which then takes the System32 branch below.
    BOOL wow64 = FALSE;
    ::IsWow64Process(::GetCurrentProcess(), &wow64);
    wchar_t dir[MAX_PATH];
    const UINT n = wow64 ? ::GetSystemWow64DirectoryW(dir, MAX_PATH) : ::GetSystemDirectoryW(dir, MAX_PATH);
    return std::wstring(dir, n) + L"\\notepad.exe";
}

// Returns an empty string when the image can't be read, which makes IsSystemNotepad answer false.
std::wstring ImageOf(HANDLE process) {
    wchar_t path[MAX_PATH * 4];
    // Holds the buffer's capacity going in and the length without the terminator coming out, so
    // the string is built from it directly.
    DWORD size = MAX_PATH * 4;
    return ::QueryFullProcessImageNameW(process, 0, path, &size) ? std::wstring(path, size) : std::wstring();
}

// The command lines of the processes this program starts, as handed to
// the system. (A new process's own copy cannot be read back reliably: under
// Wine it is set up only once the process runs, and Notepad then parses it
// in place.)
class StartedCommands {
public:
    StartedCommands()
        : m_Patch(::GetModuleHandleW(nullptr), "KERNEL32.dll", "CreateProcessW", reinterpret_cast<void*>(&Start)) {
        // Start forwards through this pointer, so it must be set before the first process is
        // started. The patch is already active at this point, as members are initialised before
        // the constructor's body runs.
        s_Original = m_Patch.Original<Function>();
        s_Current = this;
    }
    // Cleared before the members are destroyed, so that Start can't add to a list that is going
    // away. With a single static pointer, only one of these objects may be alive at a time.
    ~StartedCommands() { s_Current = nullptr; }
    StartedCommands(const StartedCommands&) = delete;
    StartedCommands& operator=(const StartedCommands&) = delete;

    std::wstring Last() const { return m_Lines.empty() ? L"(none)" : m_Lines.back(); }

private:
    static BOOL WINAPI Start(LPCWSTR application, LPWSTR commandLine, LPSECURITY_ATTRIBUTES process,
                             LPSECURITY_ATTRIBUTES thread, BOOL inherit, DWORD flags, LPVOID environment,
                             LPCWSTR directory, LPSTARTUPINFOW startup, LPPROCESS_INFORMATION info) {
        // The line is copied before the real call, because CreateProcessW may modify the buffer it
        // is given.
        if (s_Current != nullptr) s_Current->m_Lines.push_back(commandLine != nullptr ? commandLine : L"(null)");
        // The call is passed on unchanged, so a real Notepad runs and the tests can watch its
        // window and its end.
        return s_Original(application, commandLine, process, thread, inherit, flags, environment, directory, startup,
                          info);
    }
    using Function = decltype(&Start);

    static inline StartedCommands* s_Current = nullptr;
    static inline Function s_Original = nullptr;
    opaltest::ImportPatch m_Patch;
    std::vector<std::wstring> m_Lines;
};

bool IsSystemNotepad(HANDLE process) {
    // Paths from two different system calls may differ in letter case, so the comparison ignores
    // it.
    return ::CompareStringOrdinal(ImageOf(process).c_str(), -1, SystemNotepad().c_str(), -1, TRUE) == CSTR_EQUAL;
}

// A process's window, once it has one (up to 20 s).
HWND AwaitWindow(HANDLE process, DWORD processId) {
    ::WaitForInputIdle(process, 20000);
    // 200 tries at 100 ms each make 20 s. Null means that no visible window was found, which
    // callers treat as a failed precondition.
    for (int i = 0; i < 200; ++i) {
        if (HWND window = opal::process::FindVisibleWindow(processId)) return window;
        ::Sleep(100);
    }
    return nullptr;
}

class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Registry.SetNumber(TracerRegistry::PidValue(), 0);  // the key exists, no viewer
    }
    void TearDown() override {
        // Viewers are real processes that outlive a failed test, so one still running is reported,
        // then ended by force to keep it from disturbing later tests.
        for (HANDLE viewer : m_Viewers) {
            if (::WaitForSingleObject(viewer, 0) != WAIT_OBJECT_0) {
                ADD_FAILURE() << "a viewer was left open";
                ::TerminateProcess(viewer, 1);
                ::WaitForSingleObject(viewer, 5000);
            }
            ::CloseHandle(viewer);
        }
    }
    // The viewer whose id the registry holds now, kept to check that it ends.
    HANDLE Viewer() {
        // Must be read before the viewer is closed, since closing sets the stored id back to 0.
        const DWORD id = m_Registry.Number(TracerRegistry::PidValue());
        if (id == 0) return nullptr;
        HANDLE process = ::OpenProcess(
            SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | PROCESS_TERMINATE, FALSE, id);
        // The fixture owns the handle and closes it in TearDown, so callers must not. An open
        // handle also keeps the id from being reused, and a wait on it tells for certain whether
        // this very process has ended.
        if (process) m_Viewers.push_back(process);
        return process;
    }
    std::wstring NewErrorFile(const std::wstring& folder, const std::string& content) {
        ::CreateDirectoryW(folder.c_str(), nullptr);
        // The counter keeps files of one test apart even when they share a folder.
        const std::wstring path = folder + L"\\err" + std::to_wstring(++m_Files) + L".txt";
        opaltest::WriteTextFile(path, content);
        return path;
    }

    TracerRegistry m_Registry;
    std::vector<HANDLE> m_Viewers;
    int m_Files = 0;
};

TEST_F(ScriptTest, ErrorEntryLines) {
    // Level 0 on purpose: entries in the script error file are written whatever the level, unlike
    // the log records.
    ScratchTracer scratch(0);
    const std::wstring file = opaltest::NewPath(L"err", L".txt");
    scratch.m_Tracer.SetScriptErrorFile(file.c_str());
    EXPECT_TRUE(scratch.m_Tracer.HasScriptErrorFile());
    scratch.m_Tracer.SetScriptFile(L"a.scr");
    scratch.m_Tracer.SetCommandName(L"Open");
    orvex::trace::WriteScriptError(&scratch.m_Tracer, L"Bad value %d", 7);
    // The entry opens with an empty line, then names the script and the command, and ends with the
    // message and no line break.
    EXPECT_EQ("\r\n\r\nScript file name: 'a.scr'.\r\nCommand name: 'Open'.\r\nBad value 7", ReadFileBytes(file));

    const std::wstring bare = opaltest::NewPath(L"err", L".txt");
    scratch.m_Tracer.SetScriptErrorFile(bare.c_str());
    // With both names empty their lines are left out, and so is the empty line before them. The
    // entry shrinks to a line break and the message, the same form the two append calls give.
    scratch.m_Tracer.SetScriptFile(L"");
    scratch.m_Tracer.SetCommandName(L"");
    orvex::trace::WriteScriptError(&scratch.m_Tracer, L"Bad value %d", 7);
    orvex::trace::AppendScriptError(&scratch.m_Tracer, L"note %ls", L"n");
    scratch.m_Tracer.AppendScriptErrorText(L"text");
    EXPECT_EQ("\r\nBad value 7\r\nnote n\r\ntext", ReadFileBytes(bare));
}

TEST_F(ScriptTest, NoErrorFileNoEntries) {
    ScratchTracer scratch(3);
    EXPECT_FALSE(scratch.m_Tracer.HasScriptErrorFile());
    orvex::trace::WriteScriptError(&scratch.m_Tracer, L"lost");
    scratch.m_Tracer.StopScriptProcessing();
    EXPECT_EQ(0u, m_Registry.Number(TracerRegistry::PidValue()));

    // A file that does not exist: no stop note, no viewer.
    const std::wstring missing = opaltest::NewPath(L"missing", L".txt");
    scratch.m_Tracer.SetScriptErrorFile(missing.c_str());
    scratch.m_Tracer.StopScriptProcessing();
    // Stopping must not create the file: opening it for appending would leave one that holds
    // nothing but the stop note.
    EXPECT_FALSE(opaltest::Exists(missing));
    EXPECT_EQ(0u, m_Registry.Number(TracerRegistry::PidValue()));
}

TEST_F(ScriptTest, SetterLimits) {
    ScratchTracer scratch;
    struct Case {
        // A pointer to the setter lets one loop put all three through the same checks, each
        // against its own field of the block.
        void (orvex::trace::Tracer::*set)(const wchar_t*);
        wchar_t* field;
        // The limits aren't alike: a command name may have 259 characters, the two paths 260.
        std::size_t longest;
    } const cases[] = {
        {&orvex::trace::Tracer::SetScriptFile, scratch.Block().ScriptFile, 260},
        {&orvex::trace::Tracer::SetCommandName, scratch.Block().CommandName, 259},
        {&orvex::trace::Tracer::SetScriptErrorFile, scratch.Block().ScriptErrorFile, 260},
    };
    for (const auto& c : cases) {
        // Different letters show which call filled the field. A name that is too long must be
        // refused as a whole, so the f's stay and no cut row of g's replaces them.
        const std::wstring fits(c.longest, L'f'), tooLong(c.longest + 1, L'g');
        (scratch.m_Tracer.*c.set)(fits.c_str());
        EXPECT_EQ(fits, c.field) << c.longest;
        (scratch.m_Tracer.*c.set)(tooLong.c_str());
        EXPECT_EQ(fits, c.field) << c.longest;
        (scratch.m_Tracer.*c.set)(nullptr);
        // Null is ignored as well. It doesn't clear the field; an empty string does that.
        EXPECT_EQ(fits, c.field) << c.longest;
    }
}

TEST_F(ScriptTest, ScriptProcessorRecords) {
    const std::wstring log = opaltest::NewPath(L"processor");
    ScratchTracer scratch(3, kOutputLogFile, log);
    orvex::trace::WriteScriptProcessor(&scratch.m_Tracer, L"step %d", 4);
    EXPECT_EQ("\r\nScript Processor:\r\nstep 4", ReadFileBytes(log));
    // Level 4 is above 3 and still writes nothing, in line with the other records of level 3.
    for (std::int32_t level : {4, 2, 0}) {
        scratch.m_Tracer.SetLevel(level);
        orvex::trace::WriteScriptProcessor(&scratch.m_Tracer, L"not at %d", level);
    }
    EXPECT_EQ("\r\nScript Processor:\r\nstep 4", ReadFileBytes(log));
}

TEST_F(ScriptTest, StopOpensNotepadAndTheNextFileClosesIt) {
    ScratchTracer scratch;
    const StartedCommands started;
    // The folder name contains a space, which forces the quoted form of the command line checked
    // below.
    const std::wstring spaced = NewErrorFile(opaltest::TestFolder() + L"\\My Files", "first error");
    scratch.m_Tracer.SetScriptErrorFile(spaced.c_str());
    scratch.m_Tracer.StopScriptProcessing();
    // The note is appended after the text already there, so the script's own errors stay above it.
    EXPECT_EQ("first error\r\n\r\nStop script processing.", ReadFileBytes(spaced));

    // The handle is taken now because setting the next file clears the stored id.
    HANDLE viewer = Viewer();
    ASSERT_NE(nullptr, viewer) << "no viewer id stored";
    EXPECT_TRUE(IsSystemNotepad(viewer)) << ImageOf(viewer);
    EXPECT_EQ(L"notepad.exe \"" + spaced + L"\"", started.Last());
    ASSERT_NE(nullptr, AwaitWindow(viewer, ::GetProcessId(viewer)));

    const std::wstring next = NewErrorFile(opaltest::TestFolder(), "");
    scratch.m_Tracer.SetScriptErrorFile(next.c_str());
    // A timeout of 0 doesn't wait at all. The setter itself has to return only after Notepad has
    // ended.
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), ::WaitForSingleObject(viewer, 0)) << "Notepad was not closed";
    EXPECT_EQ(next, scratch.Block().ScriptErrorFile);
    EXPECT_EQ(0u, m_Registry.Number(TracerRegistry::PidValue()));

    // A path without a space stands unquoted.
    scratch.m_Tracer.StopScriptProcessing();
    HANDLE second = Viewer();
    ASSERT_NE(nullptr, second);
    // Shows both forms of the line: quotes appear only when the path has a space. They count
    // towards the length limit tested further down.
    EXPECT_EQ(L"notepad.exe " + next, started.Last());
    ASSERT_NE(nullptr, AwaitWindow(second, ::GetProcessId(second)));
    EXPECT_TRUE(scratch.m_Tracer.CloseErrorViewer());
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), ::WaitForSingleObject(second, 0));
}

TEST_F(ScriptTest, NotepadPlantedInTheCurrentDirectoryIsNotStarted) {
    const std::wstring planted = opaltest::TestFolder() + L"\\planted";
    ::CreateDirectoryW(planted.c_str(), nullptr);
    // The planted program is the tests' own child under Notepad's name, so starting it by mistake
    // would show in the image path. FALSE lets the copy replace one left by an earlier run.
    ASSERT_TRUE(::CopyFileW(opaltest::TraceChildProgram().c_str(), (planted + L"\\notepad.exe").c_str(), FALSE));
    ScratchTracer scratch;
    const std::wstring file = NewErrorFile(opaltest::TestFolder(), "");
    scratch.m_Tracer.SetScriptErrorFile(file.c_str());

    wchar_t cwd[MAX_PATH];
    ::GetCurrentDirectoryW(MAX_PATH, cwd);
    // CreateProcessW looks for a bare program name in the current directory before the system one,
    // and the command line gives only "notepad.exe". The old directory is restored right after the
    // start, ahead of any assertion that could leave the test early.
    ASSERT_TRUE(::SetCurrentDirectoryW(planted.c_str()));
    scratch.m_Tracer.StopScriptProcessing();
    ::SetCurrentDirectoryW(cwd);

    HANDLE viewer = Viewer();
    ASSERT_NE(nullptr, viewer);
    EXPECT_TRUE(IsSystemNotepad(viewer)) << ImageOf(viewer);
    ASSERT_NE(nullptr, AwaitWindow(viewer, ::GetProcessId(viewer)));
    EXPECT_TRUE(scratch.m_Tracer.CloseErrorViewer());
}

TEST_F(ScriptTest, ViewerCommandLineMustFit259Characters) {
    ScratchTracer scratch;
    const std::wstring folder = opaltest::TestFolder();
    // "notepad.exe " and the path: 12 + 247 = 259 characters fit, 260 do not.
    for (std::size_t length : {248u, 247u}) {
        // The 5 stands for the backslash and ".txt". With a folder of 40 characters and a length
        // of 248, 203 L's are needed: 40 + 1 + 203 + 4 = 248.
        const std::wstring path = folder + L"\\" + std::wstring(length - folder.size() - 5, L'L') + L".txt";
        ASSERT_EQ(length, path.size());
        opaltest::WriteTextFile(path, "");
        scratch.m_Tracer.SetScriptErrorFile(path.c_str());
        scratch.m_Tracer.StopScriptProcessing();
        // The note is written for both lengths; a line that is too long costs only the viewer.
        EXPECT_EQ("\r\n\r\nStop script processing.", ReadFileBytes(path)) << length;
        HANDLE viewer = Viewer();
        // 12 + 248 = 260, one character too many. The sum works only while the folder has no
        // space, since quotes would add two more.
        if (length == 248) {
            EXPECT_EQ(nullptr, viewer) << "a viewer was started for a line of 260 characters";
            continue;
        }
        ASSERT_NE(nullptr, viewer);
        ASSERT_NE(nullptr, AwaitWindow(viewer, ::GetProcessId(viewer)));
        EXPECT_TRUE(scratch.m_Tracer.CloseErrorViewer());
    }
}

TEST_F(ScriptTest, IdsThatAreNotTheViewerCloseNothing) {
    ScratchTracer scratch;
    // A running process with a window whose image is not Notepad: the
    // viewer has ended and its id been reused.
    opaltest::ChildProcess other(opaltest::TraceChildProgram(), {L"window"});
    ASSERT_TRUE(other.started());
    HWND window = AwaitWindow(other.handle(), other.id());
    // Waiting for the window makes sure the other program offers something that could be closed by
    // mistake.
    ASSERT_NE(nullptr, window);

    struct Case {
        const char* what;
        DWORD id;
    } const cases[] = {
        {"another program", other.id()},
        {"this process", ::GetCurrentProcessId()},
        {"no process", opaltest::FreshProcessId()},
    };
    for (const auto& c : cases) {
        // Stores the id as if this process were the viewer, which is the state left when a viewer
        // ends unnoticed and its id goes to another program.
        orvex::trace::SaveViewerProcessId(c.id);
        EXPECT_EQ(c.id, m_Registry.Number(TracerRegistry::PidValue()));
        // A stale id counts as success: there is nothing to close, so the call returns true and
        // resets the stored id to 0.
        EXPECT_TRUE(scratch.m_Tracer.CloseErrorViewer()) << c.what;
        EXPECT_EQ(0u, m_Registry.Number(TracerRegistry::PidValue())) << c.what;
    }
    // Allows half a second for a close request to take effect, as a window closes some time after
    // being asked.
    EXPECT_FALSE(other.Ended(500)) << "another program was closed";
    EXPECT_TRUE(::IsWindow(window));
}

TEST_F(ScriptTest, WithoutTheTracerKeyTheOldFileStays) {
    ScratchTracer scratch;
    // Set while the key still exists, so this first path is accepted and can serve as the old
    // file.
    scratch.m_Tracer.SetScriptErrorFile(L"C:\\old.txt");
    // Other values under the key may not belong to this test, so it is skipped if the key can't be
    // removed.
    if (!m_Registry.RemoveKey()) GTEST_SKIP() << "the tracer key holds values of others";
    EXPECT_FALSE(scratch.m_Tracer.CloseErrorViewer());
    scratch.m_Tracer.SetScriptErrorFile(L"C:\\new.txt");
    // The setter closes the old viewer first and stores the new path only if that succeeds.
    // Without the key CloseErrorViewer returns false, so the old path stays and the caller learns
    // of it only by reading the block.
    EXPECT_STREQ(L"C:\\old.txt", scratch.Block().ScriptErrorFile);
}

}  // namespace

// The rules of process folders that must answer as wxWidgets does, found
// without it: the system temporary folder (and the default sweep root built
// on it) as wxFileName::GetTempDir finds it, whatever TMPDIR, TMP and TEMP
// say, and whether a process runs as wxProcess::Exists tells it.

#include <windows.h>

#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/process.h>

#include "opal/opal.h"
#include "support/import_patch.h"
#include "support/test_kit.h"
#include "temp/process_folders.h"

namespace {

using opaltest::ScratchDir;

// Sets (or with nothing, removes) a variable for the test's lifetime, in
// the runtime's copy of the environment, which wxWidgets reads, and in the
// system's.
class Variable {
public:
    Variable(const wchar_t* name, std::optional<std::wstring> value) : m_Name(name) {
        if (const wchar_t* old = _wgetenv(name)) m_Old = old;
        Put(value);
    }
    ~Variable() { Put(m_Old); }
    Variable(const Variable&) = delete;
    Variable& operator=(const Variable&) = delete;

private:
    void Put(const std::optional<std::wstring>& value) { _wputenv_s(m_Name, value ? value->c_str() : L""); }
    const wchar_t* m_Name;
    std::optional<std::wstring> m_Old;
};

// The unique name of the volume that holds C:\, with its final backslash;
// empty when the system gives none.
std::wstring VolumeName() {
    wchar_t name[MAX_PATH] = {};
    return ::GetVolumeNameForVolumeMountPointW(L"C:\\", name, MAX_PATH) ? name : L"";
}

TEST(SystemTempFolder, AgreesWithWxWidgetsForEveryEnvironment) {
    ScratchDir scratchA(L"root-a"), scratchB(L"root-b"), scratchWide(L"root-\u00e9");
    const std::wstring a = scratchA.path(), b = scratchB.path(), wide = scratchWide.path();
    const std::wstring file = scratchA / L"file";
    opaltest::WriteTextFile(file);
    const std::wstring missing = a + L"\\missing";
    const std::wstring volume = VolumeName();
    using V = std::optional<std::wstring>;
    const V none;
    const struct {
        V tmpdir, tmp, temp;
        const char* what;
    } cases[] = {
        {none, none, none, "none set: the system's folder"},
        {a, b, b, "TMPDIR first"},
        {none, a, b, "TMP before TEMP"},
        {none, none, b, "TEMP alone"},
        {a + L"\\\\", none, none, "trailing separators dropped"},
        {a + L"/", none, none, "a trailing slash dropped"},
        {none, b + L"\\/\\", none, "mixed trailing separators of TMP dropped"},
        {none, none, a + L"\\", "a trailing separator of TEMP dropped"},
        {missing, b, a, "a missing TMPDIR is passed over"},
        {file, none, b, "a file is no folder"},
        {none, missing, a, "TEMP last"},
        {none, missing, missing, "nothing that exists: the system's folder"},
        {missing, missing, missing, "all three missing: the system's folder"},
        {std::wstring(L"C:\\"), none, none, "a drive root"},
        {std::wstring(L"C:"), none, none, "a drive's current folder"},
        {std::wstring(L"."), none, none, "the current folder"},
        {std::wstring(L"\\\\"), none, none, "separators alone"},
        {std::wstring(L" "), none, a, "a blank"},
        {none, std::wstring(L""), a, "an empty TMP"},
        {wide, none, none, "a name beyond ASCII, read through the runtime's narrow copy"},
        {volume + L"\\", none, none, "a volume's unique name with separators (a folder on Windows, none under Wine)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Variable tmpdir(L"TMPDIR", c.tmpdir), tmp(L"TMP", c.tmp), temp(L"TEMP", c.temp);
        const std::wstring wx = wxFileName::GetTempDir().ToStdWstring();
        EXPECT_EQ(wx, opal::temp::SystemTempFolder());
        wchar_t root[260] = {};
        const bool fits = opal_Path_Combine(wx.c_str(), L"OrvexSoft", 260, root) == 1;
        EXPECT_EQ(fits ? std::wstring(root) : std::wstring(), opal::temp::DefaultSweepRoot());
    }
    ::DeleteFileW(file.c_str());
}

HANDLE WINAPI DeniedOpen(DWORD, BOOL, DWORD) {
    ::SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
}

HANDLE WINAPI MissingOpen(DWORD, BOOL, DWORD) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

DWORD WINAPI FailedWait(HANDLE, DWORD) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
}

// The answer for a process id, checked against wxWidgets' own.
void ExpectRunning(bool running, DWORD id) {
    wxLogNull quiet;  // wxWidgets logs a failed wait
    EXPECT_EQ(running, opal::temp::IsProcessRunning(id));
    EXPECT_EQ(wxProcess::Exists(static_cast<int>(id)), opal::temp::IsProcessRunning(id));
}

TEST(IsProcessRunning, AgreesWithWxWidgets) {
    opaltest::NamedEvent ready(L"live-ready"), quit(L"live-quit");
    opaltest::Child child(L"temp_child.exe", {L"hold", ready.name(), quit.name(), L"0"});
    ASSERT_TRUE(ready.WaitFor(60000)) << "the child did not start";
    const DWORD live = child.pid();
    {
        SCOPED_TRACE("running");
        ExpectRunning(true, ::GetCurrentProcessId());
        ExpectRunning(true, live);
    }
    quit.Set();
    ASSERT_EQ(0u, child.Wait(60000)) << child.output();
    {
        // The kit holds the ended child's handle: it can still be opened.
        SCOPED_TRACE("ended");
        ExpectRunning(false, live);
        ExpectRunning(false, 1999999996);  // an id never given
        ExpectRunning(false, 0);
    }

    HMODULE self = ::GetModuleHandleW(nullptr);
    {
        SCOPED_TRACE("access denied: running");
        opaltest::ImportPatch open(self, "kernel32.dll", "OpenProcess", reinterpret_cast<void*>(&DeniedOpen));
        ExpectRunning(true, live);
    }
    {
        SCOPED_TRACE("any other failure to open: ended");
        opaltest::ImportPatch open(self, "kernel32.dll", "OpenProcess", reinterpret_cast<void*>(&MissingOpen));
        ExpectRunning(false, ::GetCurrentProcessId());
    }
    {
        SCOPED_TRACE("a failed wait: running");
        opaltest::ImportPatch wait(self, "kernel32.dll", "WaitForSingleObject", reinterpret_cast<void*>(&FailedWait));
        ExpectRunning(true, live);
    }
}

}  // namespace

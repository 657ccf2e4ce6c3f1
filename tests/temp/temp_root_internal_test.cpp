// The rules of process folders that must answer as wxWidgets does, found
// without it: the system temporary folder (and the default sweep root built
// on it) as wxFileName::GetTempDir finds it, whatever TMPDIR, TMP and TEMP
// say, and whether a process runs as wxProcess::Exists tells it.

#include <windows.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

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

// TMPDIR, TMP and TEMP for the test's lifetime, each set or (with nothing)
// removed, in the runtime's copy of the environment, which wxWidgets reads,
// and in the system's. The runtime removes a variable given the empty value
// (and under Wine takes a new copy at every change), so an empty one is set
// to a placeholder first; once all are set, the system's value is emptied
// and the placeholder's entry in the runtime's narrow copy (the one getenv
// reads) is swapped for an empty entry, and swapped back before anything
// changes again.
class Environment {
public:
    using Value = std::optional<std::wstring>;

    Environment(const Value& tmpdir, const Value& tmp, const Value& temp) {
        const Value values[] = {tmpdir, tmp, temp};
        for (std::size_t i = 0; i < kCount; ++i) {
            if (const wchar_t* old = _wgetenv(kNames[i])) m_Old[i] = old;
            const bool empty = values[i] && values[i]->empty();
            Put(kNames[i], empty ? Value(L"placeholder") : values[i]);
        }
        for (std::size_t i = 0; i < kCount; ++i)
            if (values[i] && values[i]->empty()) MakeEmpty(i);
    }
    ~Environment() {
        for (const Swap& swap : m_Swaps) *swap.slot = swap.placeholder;
        for (std::size_t i = 0; i < kCount; ++i) Put(kNames[i], m_Old[i]);
    }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

private:
    static constexpr std::size_t kCount = 3;
    static constexpr const wchar_t* kNames[kCount] = {L"TMPDIR", L"TMP", L"TEMP"};

    static void Put(const wchar_t* name, const Value& value) { _wputenv_s(name, value ? value->c_str() : L""); }

    void MakeEmpty(std::size_t i) {
        ::SetEnvironmentVariableW(kNames[i], L"");
        m_Empty[i] = opaltest::Narrow(kNames[i]) + "=";
        for (char** entry = _environ; *entry != nullptr; ++entry) {
            if (_strnicmp(*entry, m_Empty[i].c_str(), m_Empty[i].size()) != 0) continue;
            m_Swaps.push_back({entry, *entry});
            *entry = m_Empty[i].data();
            return;
        }
        throw std::runtime_error("no entry for " + m_Empty[i]);
    }

    struct Swap {
        char** slot;
        char* placeholder;
    };
    Value m_Old[kCount];
    std::string m_Empty[kCount];
    std::vector<Swap> m_Swaps;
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
        {std::wstring(), b, none, "an empty TMPDIR"},
        {none, std::wstring(), a, "an empty TMP"},
        {none, none, std::wstring(), "an empty TEMP"},
        {std::wstring(), std::wstring(), std::wstring(), "all three empty: the system's folder"},
        {wide, none, none, "a name beyond ASCII, read through the runtime's narrow copy"},
        {volume + L"\\", none, none, "a volume's unique name with separators (a folder on Windows, none under Wine)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Environment environment(c.tmpdir, c.tmp, c.temp);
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

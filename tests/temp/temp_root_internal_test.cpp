// The default sweep root found without wxWidgets agrees with the one the
// library settles through wxFileName::GetTempDir, whatever TMPDIR, TMP and
// TEMP say.

#include <windows.h>

#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <wx/filename.h>

#include "opal/opal.h"
#include "temp/process_folders.h"

namespace {

// Sets (or with nothing, removes) a variable for the test's lifetime.
class Variable {
public:
    // The old value is saved before the new one is put, so the destructor can restore it. The name
    // is kept as a pointer and must outlive the object; the literals used here do.
    Variable(const char* name, std::optional<std::string> value) : m_Name(name) {
        if (const char* old = std::getenv(name)) m_Old = old;
        Put(value);
    }
    ~Variable() { Put(m_Old); }
    Variable(const Variable&) = delete;
    Variable& operator=(const Variable&) = delete;

private:
    // _putenv_s removes a variable when given an empty string, so no value and "" have the same
    // effect here.
    void Put(const std::optional<std::string>& value) { _putenv_s(m_Name, value ? value->c_str() : ""); }
    const char* m_Name;
    // Stays empty when the variable was not set, which makes the destructor remove it again.
    std::optional<std::string> m_Old;
};

// Each UTF-16 unit is cut to one char, so only ASCII text comes through unchanged.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// The same name gives the same path throughout the process, and an existing folder is simply kept.
// The calls after the loop rely on this to find the folders again, with TMP and TEMP restored by
// then.
std::wstring Scratch(const wchar_t* name) {
    wchar_t temp[MAX_PATH + 1] = {};
    ::GetTempPathW(MAX_PATH, temp);
    std::wstring path = std::wstring(temp) + L"opal-root-" + std::to_wstring(::GetCurrentProcessId()) + name;
    ::CreateDirectoryW(path.c_str(), nullptr);
    return path;
}

TEST(DefaultSweepRoot, AgreesWithWxWidgetsForEveryEnvironment) {
    const std::string a = Narrow(Scratch(L"-a")), b = Narrow(Scratch(L"-b"));
    const std::wstring file = Scratch(L"-a") + L"\\file";
    ::CloseHandle(::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    const std::string missing = a + "\\missing";
    using V = std::optional<std::string>;
    // No expected path is listed, because wxWidgets supplies it. Using two existing folders
    // exposes a wrong order: with TMPDIR a and the others b, picking TMP first would give b.
    const struct {
        V tmpdir, tmp, temp;
        const char* what;
    } cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, "none set: the system's folder"},
        {a, b, b, "TMPDIR first"},
        {std::nullopt, a, b, "TMP before TEMP"},
        {a + "\\\\", std::nullopt, std::nullopt, "trailing separators dropped"},
        {a + "/", std::nullopt, std::nullopt, "a trailing slash dropped"},
        {missing, b, a, "a missing TMPDIR is passed over"},
        {Narrow(file), std::nullopt, b, "a file is no folder"},
        {std::nullopt, missing, a, "TEMP last"},
        {std::nullopt, missing, missing, "nothing that exists: the system's folder"},
        {std::string("C:\\"), std::nullopt, std::nullopt, "a drive root"},
        {std::string("\\\\"), std::nullopt, std::nullopt, "separators alone"},
        {std::nullopt, std::string(""), a, "an empty TMP"},
    };
    for (const auto& c : cases) {
        Variable tmpdir("TMPDIR", c.tmpdir), tmp("TMP", c.tmp), temp("TEMP", c.temp);
        const std::wstring wx = wxFileName::GetTempDir().ToStdWstring();
        EXPECT_EQ(wx, opal::temp::SystemTempFolder()) << c.what;
        wchar_t root[260] = {};
        // When the joined path does not fit the buffer, the default root must be empty.
        const bool fits = opal_Path_Combine(wx.c_str(), L"OrvexSoft", 260, root) == 1;
        EXPECT_EQ(fits ? std::wstring(root) : std::wstring(), opal::temp::DefaultSweepRoot()) << c.what;
    }
    ::DeleteFileW(file.c_str());
    ::RemoveDirectoryW(Scratch(L"-a").c_str());
    ::RemoveDirectoryW(Scratch(L"-b").c_str());
}

}  // namespace

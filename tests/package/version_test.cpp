// The version resources of OPal.dll and opal.exe and the library's version
// query: what Windows shows in a file's properties and what the loaded
// library answers agree with the version the header states.

#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "base/process.h"
#include "base/version_info.h"
#include "opal/opal.h"

namespace {

using opal::version::FileVersionNumber;
using opal::version::FileVersionText;

// OPal.dll and opal.exe are built into the same folder as the test programs.
std::wstring BesideThisProgram(const wchar_t* name) {
    const std::wstring path = opal::process::ExecutablePath();
    // Keeps the separator: in C:\t\a.exe the last backslash is at index 4, so five characters stay
    // before the name. Without a backslash, npos + 1 wraps to 0 and the bare name is left.
    return path.substr(0, path.find_last_of(L'\\') + 1) + name;
}
std::wstring LibraryPath() { return BesideThisProgram(L"OPal.dll"); }
std::wstring ToolPath() { return BesideThisProgram(L"opal.exe"); }

struct Module {
    const wchar_t* fileName;
    // A function, not a string, so the path is worked out when a test runs rather than while
    // kModules is initialised.
    std::wstring (*path)();
};

const Module kModules[] = {{L"OPal.dll", LibraryPath}, {L"opal.exe", ToolPath}};

TEST(VersionResource, EveryModuleStatesTheHeadersVersion) {
    // The empty wide literal makes the joined literal wide, which works only while the macro
    // expands to a string literal.
    const std::wstring version = L"" OPAL_VERSION_STRING;
    for (const Module& module : kModules) {
        const std::wstring path = module.path();
        SCOPED_TRACE(path);
        // Ends the test when the file is absent; the readers below answer empty text for a missing
        // file, which would look like a wrong version.
        ASSERT_EQ(::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES, false);
        EXPECT_EQ(FileVersionNumber(path), version);
        EXPECT_EQ(FileVersionText(path, L"FileVersion"), version);
        EXPECT_EQ(FileVersionText(path, L"ProductVersion"), version);
        EXPECT_EQ(FileVersionText(path, L"ProductName"), L"OPal");
        EXPECT_EQ(FileVersionText(path, L"OriginalFilename"), module.fileName);
        EXPECT_NE(FileVersionText(path, L"FileDescription").find(L"OPal"), std::wstring::npos);
        EXPECT_NE(FileVersionText(path, L"LegalCopyright").find(L"2026 the OPal developers"), std::wstring::npos);
    }
}

// A program compares the header it was built with against the DLL it
// loaded: the number is OPAL_VERSION, the text OPAL_VERSION_STRING, and the
// text is the library's constant, the same memory at every call.
TEST(VersionQuery, LoadedLibraryAnswersTheHeadersVersion) {
    EXPECT_EQ(opal_GetVersion(), static_cast<unsigned int>(OPAL_VERSION));
    EXPECT_EQ(opal_GetVersion() / 10000, static_cast<unsigned int>(OPAL_VERSION_MAJOR));
    ASSERT_NE(opal_GetVersionString(), nullptr);
    EXPECT_STREQ(opal_GetVersionString(), L"" OPAL_VERSION_STRING);
    EXPECT_EQ(opal_GetVersionString(), opal_GetVersionString());
    EXPECT_EQ(FileVersionText(LibraryPath(), L"ProductVersion"), opal_GetVersionString());
}

TEST(VersionResource, MissingFileResourceOrValueIsEmpty) {
    const std::wstring noResource = opal::process::ExecutablePath();  // test programs carry none
    // The last two rows use a file that has a version resource, so there only the value is
    // missing: once by an unknown name, once by a null one.
    const struct {
        std::wstring path;
        const wchar_t* name;
    } cases[] = {
        {L"C:\\no such folder\\none.dll", L"FileVersion"},
        {L"", L"FileVersion"},
        {noResource, L"FileVersion"},
        {LibraryPath(), L"NoSuchValue"},
        {LibraryPath(), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FileVersionText(c.path, c.name), L"");
    }
    EXPECT_EQ(FileVersionNumber(noResource), L"");
    EXPECT_EQ(FileVersionNumber(L"C:\\no such folder\\none.dll"), L"");
}

}  // namespace

// New temporary files when a drawn name is taken already: the file or
// folder of that name is left as it is and the next draw is answered, on
// the exact path under Wine (a plain folder name) and on the Windows path.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_kit.h"
#include "temp/unique_file.h"

namespace {

using namespace opaltest;

// The numbers the test makes the names of, the last one repeated.
std::vector<std::uint32_t> g_Script;
std::size_t g_Drawn = 0;

std::uint32_t Scripted() {
    const std::uint32_t number = g_Script[g_Drawn < g_Script.size() ? g_Drawn : g_Script.size() - 1];
    ++g_Drawn;
    return number;
}

void Script(std::vector<std::uint32_t> numbers) {
    g_Script = std::move(numbers);
    g_Drawn = 0;
}

const char kContent[] = "someone else's data";

TEST(CreateUniqueFile, ANameTakenAlreadyIsLeftAsItIsAndTheNextDrawAnswered) {
    ScratchDir scratch(L"unique");
    const struct {
        const wchar_t* folder;
        bool byFolder;  // the name is a folder's, else a file's
        const char* what;
    } cases[] = {
        {L"plain", false, "a file, plain folder name"},
        {L"\u0416\u00e9", false, "a file, a folder name beyond ASCII"},
        {L"plain-folder", true, "a folder, plain folder name"},
        {L"\u0416-folder", true, "a folder, a folder name beyond ASCII"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring folder = scratch / c.folder;
        MakeDirs(folder);
        const std::wstring taken = folder + L"\\abc0000beef.tmp";
        if (c.byFolder)
            MakeDirs(taken);
        else
            WriteTextFile(taken, kContent);

        Script({0xbeef, 0xcafe});
        const std::wstring made = opal::temp::CreateUniqueFile(folder, L"abcdef", Scripted);
        EXPECT_EQ(folder + L"\\abc0000cafe.tmp", made);
        EXPECT_EQ(2u, g_Drawn);
        EXPECT_EQ(0, FileSize(made));
        if (c.byFolder)
            EXPECT_TRUE(DirExists(taken));
        else
            EXPECT_EQ(kContent, ReadFileBytes(taken)) << "the existing file was changed";
        EXPECT_EQ(2u, ListFolder(folder).size());
    }
}

TEST(CreateUniqueFile, NamesTakenAgainAndAgainGiveNoFileAndEndTheDraws) {
    ScratchDir scratch(L"unique-full");
    const std::wstring taken = scratch / L"abc0000beef.tmp";
    WriteTextFile(taken, kContent);
    Script({0xbeef});
    EXPECT_EQ(L"", opal::temp::CreateUniqueFile(scratch.path(), L"abc", Scripted));
    EXPECT_GT(g_Drawn, 1u);
    EXPECT_EQ(kContent, ReadFileBytes(taken));
    EXPECT_EQ(1u, ListFolder(scratch.path()).size());
}

}  // namespace

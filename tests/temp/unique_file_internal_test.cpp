// New temporary files: the texts a manager builds for a folder and a prefix,
// checked against the way the flat path operations and wxWidgets build and
// split them; and a drawn name that is taken already, whose file or folder
// is left as it is while the next draw is answered, on the exact path under
// Wine (a plain folder name) and on the Windows path.

#include <windows.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/filename.h>

#include "opal/opal.h"
#include "support/test_kit.h"
#include "temp/unique_file.h"

namespace {

using namespace opaltest;

// The texts as the flat path operations build them in scratch buffers and
// wxFileName::SplitPath splits them: what a manager's GetTempFile did with
// them before it built them itself. Nothing when a step fails.
struct Naming {
    std::wstring path, name, folder, stem;
};

std::optional<Naming> NamingByTheFlatOperations(const std::wstring& folder, const wchar_t* prefix) {
    if (folder.empty() || folder.size() >= 260) return std::nullopt;
    wchar_t first[260] = {}, second[260] = {};
    folder.copy(first, folder.size());
    if (prefix != nullptr && opal_Path_GetFileName(prefix, 260, second) != 1) return std::nullopt;
    const bool hasStem = prefix != nullptr && second[0] != L'\0';
    if ((hasStem ? opal_Path_Combine(first, second, 260, first) : opal_PathAddBackslash(first, 260, first)) != 1)
        return std::nullopt;
    wxString directory, stem;
    wxFileName::SplitPath(wxString(first), &directory, &stem, nullptr);
    return Naming{first, second, directory.ToStdWstring(), stem.ToStdWstring()};
}

void ExpectSameNaming(const std::wstring& folder, const wchar_t* prefix) {
    const auto expected = NamingByTheFlatOperations(folder, prefix);
    opal::temp::TempFileNaming naming;
    const bool built = opal::temp::NameTempFile(folder, prefix, naming);
    const std::string what = "folder [" + Narrow(folder) + "] prefix [" + (prefix ? Narrow(prefix) : "(null)") + "]";
    ASSERT_EQ(expected.has_value(), built) << what;
    if (!built) return;
    EXPECT_EQ(expected->path, naming.path) << what;
    EXPECT_EQ(expected->name, naming.name) << what;
    EXPECT_EQ(expected->folder, naming.folder) << what;
    EXPECT_EQ(expected->stem, std::wstring(naming.Stem())) << what;
}

TEST(NameTempFile, BuildsAndSplitsAsTheFlatOperationsAndWxWidgetsDo) {
    const std::wstring folder = L"C:\\temp\\OrvexSoft\\pid_8";
    const std::wstring longest(259, L'x');
    const struct {
        std::wstring folder;
        const wchar_t* prefix;
    } cases[] = {
        {folder, L"abc"},
        {folder, nullptr},
        {folder, L""},
        {folder, L"report.txt"},
        {folder, L"x\\y\\xyz"},
        {folder, L"C:\\elsewhere\\elf"},
        {folder, L"ends\\"},
        {folder, L"/"},
        {folder, L".."},
        {folder, L".profile"},
        {folder, L"a.b.c"},
        {folder, L"C:abc"},
        {folder, L"a:b:c"},  // a last component that is rooted itself
        {folder, L"a:x:y"},
        {folder + L"\\", L"abc"},
        {folder + L"/", L"abc"},
        {folder + L"/", nullptr},
        {folder + L"\\\\", L"abc"},
        {L"\\", L"abc"},
        {L"\\", nullptr},
        {L"C:", L"abc"},
        {L"C:\\", L"abc"},
        {L"C:relative", L"abc"},
        {L"\\temp", L"x:y"},  // the first colon is taken for a volume's
        {L"\\\\server\\share\\x", L"abc"},
        {L"//server/share/x", L"abc"},
        {L"\\/server", nullptr},
        {L"\\\\?\\C:\\x", L"abc"},
        {L"\\\\?\\Volume{00000000-0000-0000-0000-000000000043}\\x", L"a.b"},
        {L"\\\\?\\Volume{00000000-0000-0000-0000-000000000043}", L"abc"},
        {L"dir.ext\\sub", L"abc"},
        {L"", L"abc"},
        {longest, L"abc"},
        {longest.substr(0, 258), nullptr},
        {longest.substr(0, 259 - 4), L"abc"},
        {longest.substr(0, 259 - 5), L"abc"},
        {folder, longest.c_str()},
        {folder, (L"a\\" + longest).c_str()},
    };
    for (const auto& c : cases) ExpectSameNaming(c.folder, c.prefix);
}

// Folders and prefixes drawn from the characters that matter to the join and
// the split, at every length up to past the scratch path's.
TEST(NameTempFile, AgreesWithTheFlatOperationsOnSeededRandomTexts) {
    std::mt19937 random(20261226);
    const std::wstring alphabet = L"ab\\/:.. C?\u00e9";
    auto text = [&](std::size_t length) {
        std::wstring t;
        for (std::size_t i = 0; i < length; ++i) t += alphabet[random() % alphabet.size()];
        return t;
    };
    for (int i = 0; i < 20000; ++i) {
        std::size_t folderLength = random() % 14;
        if (i % 16 == 0) folderLength = 240 + random() % 24;
        const std::wstring folder = text(folderLength);
        const std::wstring prefix = text(random() % 10);
        ExpectSameNaming(folder, i % 7 == 0 ? nullptr : prefix.c_str());
        if (HasFailure()) break;
    }
}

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

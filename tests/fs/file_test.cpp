// Single files and directories on real trees: existence tests, delete, move
// (also across volumes), directory creation, current and home directory.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "support/test_kit.h"
#include "opal/opal.h"
#include "support/guarded_buffer.h"

using opaltest::CurrentDirectory;
using opaltest::ScratchDir;

namespace {

// Runs the single-file and directory calls against real folders and checks both the answer and
// what is left on disk, since a 0 or 1 alone would not show a half-done change. Each fixture test
// starts with file.txt, holding "content", and an empty folder sub, so it may delete or move them
// without disturbing the next test. Tests of relative or rooted paths first set the process's
// current directory, which is the shared state those calls read. The suites after the fixture
// query the current and home directories and probe the capacity limits of their destinations.
class FileTest : public ::testing::Test {
protected:
    // googletest builds a new fixture object for each test and calls this before the body.
    void SetUp() override {
        opaltest::WriteTextFile(dir / L"file.txt", "content");
        opaltest::MakeDir(dir / L"sub");
    }
    // Constructed with the fixture object, so the folder is there before SetUp writes into it.
    ScratchDir dir;
};

TEST_F(FileTest, ExistenceTestsTellFilesFromDirectories) {
    // Every backslash is turned, the trailing one included, so this one path covers forward
    // slashes and a closing separator together.
    std::wstring forward = dir / L"sub\\";
    for (auto& c : forward)
        if (c == L'\\') c = L'/';
    struct Case {
        std::wstring path;
        int file, directory;
    } cases[] = {
        {dir / L"file.txt", 1, 0},
        {dir / L"sub", 0, 1},
        {dir / L"sub\\", 0, 1},
        {forward, 0, 1},
        {dir / L"missing", 0, 0},
        {L"", 0, 0},
    };
    // Each path goes to both calls, so a file must be denied as a directory and a directory as a
    // file, not merely recognised by its own call.
    for (const auto& c : cases) {
        EXPECT_EQ(c.file, opal_File_Exists(c.path.c_str())) << c.path;
        EXPECT_EQ(c.directory, opal_Directory_Exists(c.path.c_str())) << c.path;
    }
    // Null is tested outside the table because a std::wstring cannot be built from a null pointer.
    EXPECT_EQ(0, opal_File_Exists(nullptr));
    EXPECT_EQ(0, opal_Directory_Exists(nullptr));
}

TEST_F(FileTest, DeleteRemovesOnlyFilesItMay) {
    EXPECT_EQ(0, opal_File_Delete(nullptr));
    EXPECT_EQ(0, opal_File_Delete(L""));
    EXPECT_EQ(0, opal_File_Delete((dir / L"missing").c_str()));
    // sub is empty, so a call that fell back to removing directories would succeed here; the
    // folder must still stand afterwards.
    EXPECT_EQ(0, opal_File_Delete((dir / L"sub").c_str()));
    EXPECT_TRUE(opaltest::DirExists(dir / L"sub"));

    opaltest::WriteTextFile(dir / L"locked.txt");
    // Windows refuses to delete a read-only file. The call has to pass that refusal on, not clear
    // the attribute and try again.
    opaltest::SetAttributes(dir / L"locked.txt", FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(0, opal_File_Delete((dir / L"locked.txt").c_str()));
    EXPECT_TRUE(opaltest::FileExists(dir / L"locked.txt"));

    opaltest::WriteTextFile(dir / L"hidden.txt");
    // The hidden attribute, unlike the read-only one, is no obstacle to deletion.
    opaltest::SetAttributes(dir / L"hidden.txt", FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(1, opal_File_Delete((dir / L"hidden.txt").c_str()));
    EXPECT_FALSE(opaltest::Exists(dir / L"hidden.txt"));

    EXPECT_EQ(1, opal_File_Delete((dir / L"file.txt").c_str()));
    EXPECT_FALSE(opaltest::Exists(dir / L"file.txt"));
}

TEST_F(FileTest, MoveRefusesWhatIsNotAFileToMove) {
    const std::wstring file = dir / L"file.txt";
    const std::wstring sub = dir / L"sub";
    const std::wstring missing = dir / L"missing.txt";
    const std::wstring target = dir / L"target.txt";
    struct Case {
        const wchar_t* source;
        const wchar_t* target;
    } cases[] = {
        {nullptr, target.c_str()},    {L"", target.c_str()},         {file.c_str(), nullptr},
        {file.c_str(), L""},          {sub.c_str(), target.c_str()}, {missing.c_str(), target.c_str()},
    };
    // A refusal must not depend on the overwrite flag, so the six pairs run with both values. None
    // of the calls may change the tree, which is why one check of the disk after the loops is
    // enough.
    for (opal_bool overwrite : {0, 1})
        for (const auto& c : cases) EXPECT_EQ(0, opal_File_Move(c.source, c.target, overwrite));
    EXPECT_TRUE(opaltest::DirExists(sub));
    EXPECT_EQ("content", opaltest::ReadFileBytes(file));
    EXPECT_FALSE(opaltest::Exists(target));
}

TEST_F(FileTest, MoveOntoAnExistingFileNeedsOverwrite) {
    const std::wstring source = dir / L"file.txt";
    const std::wstring target = dir / L"target.txt";
    opaltest::WriteTextFile(target, "old");

    // The refused move comes first and must leave both files as they were, because the overwriting
    // move below uses the same pair.
    EXPECT_EQ(0, opal_File_Move(source.c_str(), target.c_str(), 0));
    EXPECT_EQ("content", opaltest::ReadFileBytes(source));
    EXPECT_EQ("old", opaltest::ReadFileBytes(target));

    // Any non-zero byte is true.
    EXPECT_EQ(1, opal_File_Move(source.c_str(), target.c_str(), 0x80));
    EXPECT_FALSE(opaltest::Exists(source));
    EXPECT_EQ("content", opaltest::ReadFileBytes(target));
}

TEST_F(FileTest, MoveToANewName) {
    // sub already exists and holds no moved.txt, so the move succeeds without the overwrite flag.
    const std::wstring target = dir / L"sub\\moved.txt";
    EXPECT_EQ(1, opal_File_Move((dir / L"file.txt").c_str(), target.c_str(), 0));
    EXPECT_FALSE(opaltest::Exists(dir / L"file.txt"));
    EXPECT_EQ("content", opaltest::ReadFileBytes(target));
}

TEST_F(FileTest, MoveToAnotherVolume) {
    // The temporary folder lies in the prefix (C:), the test program on Z:.
    ScratchDir other(L"other", opaltest::ExeFolder());
    // The first character is the drive letter, compared without regard to case. On a single volume
    // a plain rename would do, and the test would pass without trying the move between volumes.
    ASSERT_NE(towupper(dir.path()[0]), towupper(other.path()[0])) << "need two volumes";
    ASSERT_TRUE(opaltest::DirExists(other.path()));

    // Neither moved0.txt nor moved1.txt exists yet, so both flag values must succeed. The source
    // is written anew in each round because the round before moved it away.
    for (opal_bool overwrite : {0, 1}) {
        const std::wstring source = dir / L"file.txt";
        const std::wstring target = other / (L"moved" + std::to_wstring(overwrite) + L".txt");
        opaltest::WriteTextFile(source, "content");
        EXPECT_EQ(1, opal_File_Move(source.c_str(), target.c_str(), overwrite));
        EXPECT_FALSE(opaltest::Exists(source));
        EXPECT_EQ("content", opaltest::ReadFileBytes(target));
    }
    // Replacing a file on the other volume.
    const std::wstring target = other / L"moved0.txt";
    // moved0.txt still holds "content" from the loop, so the different text "new" shows which file
    // is at the target after the refused and after the overwriting move.
    opaltest::WriteTextFile(dir / L"file.txt", "new");
    EXPECT_EQ(0, opal_File_Move((dir / L"file.txt").c_str(), target.c_str(), 0));
    EXPECT_EQ("content", opaltest::ReadFileBytes(target));
    EXPECT_EQ(1, opal_File_Move((dir / L"file.txt").c_str(), target.c_str(), 1));
    EXPECT_EQ("new", opaltest::ReadFileBytes(target));
    EXPECT_FALSE(opaltest::Exists(dir / L"file.txt"));
}

TEST_F(FileTest, CreateDirectoryMakesEveryMissingLevel) {
    opaltest::MakeDir(dir / L"a");
    // a exists already, so b and c are the two levels to be made in one call.
    const std::wstring deep = dir / L"a\\b\\c";
    EXPECT_EQ(1, opal_Directory_CreateDirectory(deep.c_str()));
    EXPECT_TRUE(opaltest::DirExists(deep));
    // Again: it exists, nothing to create.
    EXPECT_EQ(1, opal_Directory_CreateDirectory(deep.c_str()));
    EXPECT_EQ(1, opal_Directory_CreateDirectory((deep + L"\\").c_str()));
    // The two entries are a\b and a\b\c; the repeated calls, with and without the trailing
    // backslash, added nothing.
    EXPECT_EQ(2u, opaltest::ListTree(dir / L"a").size());
}

TEST_F(FileTest, CreateDirectoryResolvesDotDotFirst) {
    // Making the levels one by one from the raw text would create x on the way to y. Resolved
    // first, the path is just y, and x must not appear.
    EXPECT_EQ(1, opal_Directory_CreateDirectory((dir / L"x\\..\\y").c_str()));
    EXPECT_TRUE(opaltest::DirExists(dir / L"y"));
    EXPECT_FALSE(opaltest::Exists(dir / L"x"));
}

TEST_F(FileTest, CreateDirectoryThroughAFileFails) {
    // First a file stands where a parent folder is needed, then at the very place of the new
    // folder. An existing name counts as success only if it is a directory.
    EXPECT_EQ(0, opal_Directory_CreateDirectory((dir / L"file.txt\\inner").c_str()));
    EXPECT_EQ(0, opal_Directory_CreateDirectory((dir / L"file.txt").c_str()));
    EXPECT_TRUE(opaltest::FileExists(dir / L"file.txt"));
}

TEST_F(FileTest, CreateDirectoryOfARelativePathUsesTheCurrentDirectory) {
    // The relative path is resolved against this process-wide setting, so it has to be in place
    // before the call.
    CurrentDirectory cwd(dir.path());
    EXPECT_EQ(1, opal_Directory_CreateDirectory(L"rel\\deeper"));
    EXPECT_TRUE(opaltest::DirExists(dir / L"rel\\deeper"));
}

// From the current drive's root, written with forward slashes: on that
// drive, not (as Wine's own calls take /a) in the Unix root.
TEST_F(FileTest, CreateDirectoryFromTheRootWithForwardSlashesStaysOnTheCurrentDrive) {
    CurrentDirectory cwd(dir.path());
    // The substr(2) below drops the drive letter and colon, which is right only for a path that
    // begins with a drive.
    ASSERT_EQ(L':', dir.path()[1]);
    // Wine by default maps Z: to the Unix root. There both readings of a leading slash would name
    // the same folder, and the test could not tell them apart.
    ASSERT_NE(L'Z', towupper(dir.path()[0]));
    // For a scratch folder C:\t\s this gives \t\s\from root\deeper, and the loop below makes it
    // /t/s/from root/deeper.
    std::wstring fromRoot = dir.path().substr(2) + L"\\from root\\deeper";
    for (wchar_t& c : fromRoot) c = c == L'\\' ? L'/' : c;
    EXPECT_EQ(1, opal_Directory_CreateDirectory(fromRoot.c_str()));
    EXPECT_TRUE(opaltest::DirExists(dir / L"from root\\deeper"));
}

TEST_F(FileTest, CreateDirectoryOfNothingNamesTheCurrentDirectory) {
    // The fixture's own folder already has entries, so a separate one is needed for the empty
    // listing to prove that nothing was created.
    ScratchDir empty;
    CurrentDirectory cwd(empty.path());
    EXPECT_EQ(1, opal_Directory_CreateDirectory(nullptr));
    EXPECT_EQ(1, opal_Directory_CreateDirectory(L""));
    EXPECT_TRUE(opaltest::ListTree(empty.path()).empty());
}

TEST_F(FileTest, CreateDirectoryRefusesAPathTooLongForItsBuffer) {
    // 259 characters need 260 with the added backslash, plus the terminator.
    ScratchDir empty;
    // The relative name would be created in this folder, as would the absolute one, so the single
    // listing at the end catches either.
    CurrentDirectory cwd(empty.path());
    const std::wstring relative(259, L'n');
    std::wstring absolute = empty / std::wstring(300, L'm');
    for (const std::wstring& path : {relative, absolute}) {
        EXPECT_EQ(0, opal_Directory_CreateDirectory(path.c_str())) << path.size();
    }
    EXPECT_TRUE(opaltest::ListTree(empty.path()).empty());
}

TEST(CurrentDirectoryTest, GivesTheProcessCurrentDirectory) {
    ScratchDir dir;
    opaltest::MakeDir(dir / L"inner");
    struct Case {
        std::wstring set, expected;
    } cases[] = {
        {dir / L"inner", dir / L"inner"},
        {dir / L"inner\\", dir / L"inner"},
        {L"C:\\", L"C:\\"},
    };
    for (const auto& c : cases) {
        CurrentDirectory cwd(c.set);
        // The marker makes a call that answers 1 without writing fail the comparison.
        wchar_t buffer[MAX_PATH] = L"#";
        EXPECT_EQ(1, opal_Directory_GetCurrentDirectory(buffer, MAX_PATH));
        EXPECT_EQ(c.expected, std::wstring(buffer));
    }
}

TEST(CurrentDirectoryTest, TooSmallADestinationHoldsTheEmptyText) {
    ScratchDir dir;
    CurrentDirectory cwd(dir.path());
    const unsigned length = static_cast<unsigned>(dir.path().size());
    // A capacity equal to the length lacks room for the terminator: a path of 20 characters needs
    // 21. Both sizes must answer 0 and still leave a terminated, empty text.
    for (unsigned capacity : {1u, length}) {
        opaltest::GuardedBuffer buffer(capacity);
        EXPECT_EQ(0, opal_Directory_GetCurrentDirectory(buffer.data(), capacity));
        EXPECT_EQ(L'\0', buffer.data()[0]);
    }
    opaltest::GuardedBuffer exact(length + 1);
    EXPECT_EQ(1, opal_Directory_GetCurrentDirectory(exact.data(), length + 1));
    EXPECT_EQ(dir.path(), std::wstring(exact.data()));
    // With a null destination or zero capacity there is nowhere to put even the terminator, so the
    // answer is just 0.
    EXPECT_EQ(0, opal_Directory_GetCurrentDirectory(nullptr, 10));
    EXPECT_EQ(0, opal_Directory_GetCurrentDirectory(exact.data(), 0));
}

TEST(HomeDirectoryTest, TestsTheCapacityFirst) {
    // A first call with ample room supplies the length from which the tight capacities below are
    // derived.
    wchar_t home[32768];
    ASSERT_EQ(1, opal_Directory_GetHomeDirectory(home, 32768));
    const unsigned length = static_cast<unsigned>(wcslen(home));
    ASSERT_GT(length, 0u);

    // Unlike the current directory call, this one leaves a destination that is too small entirely
    // alone and does not empty it.
    for (unsigned capacity : {0u, 1u, length}) {
        // At capacity 0 the buffer still gets one character, so there is something to show that
        // nothing was written.
        opaltest::GuardedBuffer buffer(capacity == 0 ? 1 : capacity);
        EXPECT_EQ(0, opal_Directory_GetHomeDirectory(buffer.data(), capacity)) << capacity;
        EXPECT_TRUE(buffer.AllAre(L'#')) << "destination touched at capacity " << capacity;
    }
    opaltest::GuardedBuffer fits(length + 1);
    EXPECT_EQ(1, opal_Directory_GetHomeDirectory(fits.data(), length + 1));
    EXPECT_EQ(std::wstring(home), std::wstring(fits.data()));
    EXPECT_EQ(0, opal_Directory_GetHomeDirectory(nullptr, 32768));
}

}  // namespace

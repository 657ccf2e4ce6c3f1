// The opal tool's temporary-folder commands, run as child processes whose
// system temporary folder is a scratch folder of the test.

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_kit.h"

using namespace opaltest;

namespace {

// Checks what opal.exe's temp commands and info print, which code they exit with and which folders
// they leave on disk. Each test goes through Run, which starts the tool with the fixture's scratch
// folder as its temporary folder, waits for it and keeps its exit code in exit_. Expected paths
// are then built from Root() and a process id, and compared with the tool's output and with the
// disk. Folders that a test makes beforehand stand for those of running, ended or malformed
// process ids. The constant below must not be the id of a running process, since the sweeps are
// expected to remove its folder.
const std::wstring kGone = L"1999999996";

// Compares whole lines, so a line for pid_12x cannot pass as the line for pid_12.
bool HasLine(const std::wstring& text, const std::wstring& line) {
    for (const auto& l : Lines(text))
        if (l == line) return true;
    return false;
}

class TempCommand : public ::testing::Test {
protected:
    // Returns only after the child has ended, so the caller can look at the disk at once. exit_
    // belongs to the latest run; the returned child still gives the output and the process id.
    std::unique_ptr<Child> Run(const std::vector<std::wstring>& args) {
        auto child = std::make_unique<Child>(L"opal.exe", args, TempEnvironment(temp_.path()));
        exit_ = child->Wait();
        return child;
    }
    std::wstring Root() const { return temp_.path() + L"\\OrvexSoft"; }

    // Googletest builds a new fixture for each test, so folders are shared by the runs of one test
    // but not between tests.
    ScratchDir temp_{L"tool"};
    DWORD exit_ = 0;
};

TEST_F(TempCommand, NewMakesATemporaryFileInTheProcessFolder) {
    const struct {
        std::vector<std::wstring> args;
        std::wstring below;  // below the tool's process folder
        std::wstring stem;
    } cases[] = {
        {{L"temp", L"new"}, L"", L""},
        {{L"temp", L"new", L"sub\\deeper"}, L"\\sub\\deeper", L""},
        {{L"temp", L"new", L"sub", L"abc"}, L"\\sub", L"abc"},
    };
    for (const auto& c : cases) {
        auto tool = Run(c.args);
        ASSERT_EQ(0u, exit_) << tool->output();
        const auto lines = Lines(tool->woutput());
        ASSERT_EQ(1u, lines.size()) << tool->output();
        // With process id 4312 and the arguments temp new sub abc, the file is expected in
        // Root()\pid_4312\sub.
        const std::wstring folder = Root() + L"\\pid_" + std::to_wstring(tool->pid()) + c.below;
        EXPECT_EQ(folder, ParentOf(lines[0]));
        // Compares only as many characters as the stem has: three for abc, none for an empty stem,
        // where any name passes.
        EXPECT_EQ(0, NameOf(lines[0]).compare(0, c.stem.size(), c.stem)) << tool->output();
        // The folder went with the tool's unload.
        EXPECT_FALSE(Exists(Root() + L"\\pid_" + std::to_wstring(tool->pid())));
    }

    // In a rooted subfolder the file stays.
    ScratchDir keep(L"tool-keep");
    // The subfolder is a full path here, so the file lies outside the process folder and is not
    // removed along with it.
    auto tool = Run({L"temp", L"new", keep.path(), L"kept"});
    ASSERT_EQ(0u, exit_) << tool->output();
    // at() throws on empty output, which fails the test instead of reading past the end.
    const std::wstring path = Lines(tool->woutput()).at(0);
    EXPECT_EQ(keep.path(), ParentOf(path));
    EXPECT_TRUE(FileExists(path));
}

TEST_F(TempCommand, NewReportsAFolderThatCannotBeMade) {
    // A plain file holds the name that the tool needs for a folder, so the folder cannot be
    // created.
    WriteTextFile(temp_ / L"a-file");
    auto tool = Run({L"temp", L"new", temp_ / L"a-file"});
    EXPECT_EQ(1u, exit_);
    EXPECT_NE(std::string::npos, tool->output().find("Unable to get temp directory.")) << tool->output();
}

TEST_F(TempCommand, ListShowsTheProcessFoldersWithTheirIdsAndWhetherASweepRemovesThem) {
    // The test's own process is running for as long as the test does, so its folder is one that a
    // sweep has to keep.
    const std::wstring self = std::to_wstring(::GetCurrentProcessId());
    EndedProcess ended;
    const std::wstring stale = Root() + L"\\pid_" + std::to_wstring(ended.pid());
    MakeDirs(stale + L"\\content");
    MakeDirs(Root() + L"\\pid_" + self);
    // Digits followed by a letter are not an id: the folder is listed with a dash in place of the
    // id, and kept.
    MakeDirs(Root() + L"\\pid_" + self + L"x");
    MakeDirs(Root() + L"\\pid_-1");
    MakeDirs(Root() + L"\\plain");
    auto tool = Run({L"temp", L"list"});
    ASSERT_EQ(0u, exit_) << tool->output();
    const std::wstring out = tool->woutput();
    EXPECT_TRUE(HasLine(out, L"remove " + std::to_wstring(ended.pid()) + L" " + stale)) << tool->output();
    EXPECT_TRUE(HasLine(out, L"keep " + self + L" " + Root() + L"\\pid_" + self)) << tool->output();
    EXPECT_TRUE(HasLine(out, L"keep - " + Root() + L"\\pid_" + self + L"x")) << tool->output();
    // The sweeps' own rules: a sign is no part of an id.
    EXPECT_TRUE(HasLine(out, L"keep - " + Root() + L"\\pid_-1")) << tool->output();
    // Four of the five folders are listed; plain lacks the pid_ prefix and is left out.
    EXPECT_EQ(4u, Lines(out).size()) << tool->output();
    // The library was not loaded, so its load sweep did not run.
    EXPECT_TRUE(DirExists(stale + L"\\content"));

    // The next process that loads the library sweeps the stale folder.
    tool = Run({L"temp", L"new"});
    ASSERT_EQ(0u, exit_) << tool->output();
    EXPECT_FALSE(Exists(stale));
    EXPECT_TRUE(DirExists(Root() + L"\\pid_" + self));
    tool = Run({L"temp", L"list"});
    // The stale folder is gone by now, and what is left belongs to a running process or has no
    // valid id.
    EXPECT_EQ(std::wstring::npos, tool->woutput().find(L"remove ")) << tool->output();
}

TEST_F(TempCommand, ListOfAGivenRootReadsIdsAsItsSweepDoes) {
    ScratchDir root(L"tool-list");
    // Lies one level below the given root, so the listing has to look into subfolders too. The
    // division binds tighter than the plus, so the id is appended to the finished path.
    MakeDirs(root / L"nested\\pid_" + kGone);
    MakeDirs(root / L"pid_4294967292");  // no signed 32-bit id: CleanUp leaves it
    auto tool = Run({L"temp", L"list", root.path()});
    ASSERT_EQ(0u, exit_) << tool->output();
    EXPECT_TRUE(HasLine(tool->woutput(), L"remove " + kGone + L" " + root / (L"nested\\pid_" + kGone)))
        << tool->output();
    EXPECT_TRUE(HasLine(tool->woutput(), L"keep - " + root / L"pid_4294967292")) << tool->output();

    // A root that does not exist is a failure that names the folder, not an empty listing.
    tool = Run({L"temp", L"list", root / L"missing"});
    EXPECT_EQ(1u, exit_) << tool->output();
    EXPECT_NE(std::string::npos, tool->output().find("missing: ")) << tool->output();
}

TEST_F(TempCommand, RootIsTheLibrarysSweepRoot) {
    auto tool = Run({L"temp", L"root"});
    ASSERT_EQ(0u, exit_) << tool->output();
    // Comparing the whole vector also rules out further lines.
    EXPECT_EQ(std::vector<std::wstring>{Root()}, Lines(tool->woutput())) << tool->output();
}

TEST_F(TempCommand, SweepRemovesTheFoldersOfEndedProcessesAndSaysWhich) {
    ScratchDir root(L"tool-sweep");
    EndedProcess ended;
    const std::wstring endedFolder = root / (L"pid_" + std::to_wstring(ended.pid()));
    const std::wstring gone = root / (L"nested\\pid_" + kGone);
    const std::wstring running = root / (L"pid_" + std::to_wstring(::GetCurrentProcessId()));
    // The content subfolder makes each folder non-empty, so the sweep has to remove whole trees.
    for (const auto& path : {endedFolder, gone, running}) MakeDirs(path + L"\\content");

    auto tool = Run({L"temp", L"sweep", root.path()});
    ASSERT_EQ(0u, exit_) << tool->output();
    const std::wstring out = tool->woutput();
    EXPECT_TRUE(HasLine(out, endedFolder)) << tool->output();
    EXPECT_TRUE(HasLine(out, gone)) << tool->output();
    // Two lines and no more: the folder of the running process is neither removed nor reported.
    EXPECT_EQ(2u, Lines(out).size()) << tool->output();
    EXPECT_FALSE(Exists(endedFolder));
    EXPECT_FALSE(Exists(gone));
    EXPECT_TRUE(DirExists(running + L"\\content"));

    // Below the default root the library's load sweep removes the folder
    // first; it is listed all the same.
    MakeDirs(Root() + L"\\pid_" + kGone);
    tool = Run({L"temp", L"sweep"});
    EXPECT_EQ(0u, exit_) << tool->output();
    EXPECT_EQ(std::vector<std::wstring>{Root() + L"\\pid_" + kGone}, Lines(tool->woutput())) << tool->output();
    EXPECT_FALSE(Exists(Root() + L"\\pid_" + kGone));

    tool = Run({L"temp", L"sweep", root / L"missing"});
    EXPECT_EQ(1u, exit_) << tool->output();
}

TEST_F(TempCommand, WrongArgumentsAreUsageErrors) {
    // In order: no subcommand, an unknown one, an operand too many, an unknown option, an operand
    // where none is taken, and a third operand for new. Exit code 2 sets these apart from code 1,
    // which the tests above expect when a well-formed command fails.
    for (const auto& args : std::vector<std::vector<std::wstring>>{{L"temp"},
                                                                   {L"temp", L"bogus"},
                                                                   {L"temp", L"list", L"a", L"b"},
                                                                   {L"temp", L"list", L"--bogus"},
                                                                   {L"temp", L"root", L"extra"},
                                                                   {L"temp", L"new", L"a", L"b", L"c"}}) {
        auto tool = Run(args);
        EXPECT_EQ(2u, exit_) << tool->output();
    }
}

TEST_F(TempCommand, InfoShowsTheTemporaryRootAndThisProcessFolder) {
    auto tool = Run({L"info"});
    ASSERT_EQ(0u, exit_) << tool->output();
    const std::wstring out = tool->woutput();
    EXPECT_TRUE(HasLine(out, L"temp root:   " + Root())) << tool->output();
    // The id is the child's, not the test's: the tool reports the folder of its own process.
    EXPECT_TRUE(HasLine(out, L"temp folder: " + Root() + L"\\pid_" + std::to_wstring(tool->pid())))
        << tool->output();
}

}  // namespace

// The temporary-file manager in this process: the folder layout, temporary
// files and their names, the buffer forms, deletion, the constructor's
// failure, the reports it makes and many threads at once.
//
// The process runs with a temporary folder of its own (TMP and TEMP set
// before the first test): every other program that loads the library sweeps
// the shared default root at load and unload, and a sweep walking into this
// process's folder while a test deletes it can hold a directory open long
// enough for that deletion to fail.

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <exception>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "opal/opal.h"
#include "opal/temp_file_manager.h"
#include "support/guarded_buffer.h"
#include "support/log_capture.h"
#include "support/test_kit.h"

using orvex::pal::OrvexTempFileManager;
using namespace opaltest;

namespace {

const char kConstructorMessage[] = "Unable to get temp directory.";

const bool kPrivateTempFolder = UsePrivateTempFolder(L"opal-manager-tests");

class ManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        temp_ = SystemTempFolder();
        processFolder_ = temp_ + L"\\OrvexSoft\\" + ProcessFolderName(::GetCurrentProcessId());
        RemoveTree(processFolder_);
    }
    void TearDown() override {
        OrvexTempFileManager::SetTempFolderPrefix(L"OrvexSoft");
        RemoveTree(processFolder_);
    }

    // Every file of the folder (no subfolders).
    static std::vector<std::wstring> FilesIn(const std::wstring& folder) {
        std::vector<std::wstring> files;
        for (const auto& name : ListFolder(folder))
            if (FileExists(folder + L"\\" + name)) files.push_back(name);
        return files;
    }

    std::wstring temp_;
    std::wstring processFolder_;
};

TEST_F(ManagerTest, FolderIsTheProcessFolderBelowThePrefixWithTheSubfolder) {
    const struct {
        const wchar_t* subFolder;
        std::wstring below;  // below the process folder
    } cases[] = {
        {nullptr, L""},
        {L"", L""},
        {L"one", L"\\one"},
        {L"a\\b\\c", L"\\a\\b\\c"},
        {L"name.ext", L"\\name.ext"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subFolder ? Narrow(c.subFolder) : "(null)");
        OrvexTempFileManager manager(c.subFolder);
        EXPECT_EQ(processFolder_ + c.below, manager.GetTempDirectory());
        EXPECT_TRUE(DirExists(processFolder_ + c.below));
    }
    OrvexTempFileManager byDefault;
    EXPECT_EQ(processFolder_, byDefault.GetTempDirectory());
}

TEST_F(ManagerTest, RootedSubfolderIsTheFolderItselfAndIsDeletedWithItsContent) {
    ScratchDir scratch(L"rooted");
    const std::wstring rooted = scratch / L"made\\deep";
    OrvexTempFileManager manager(rooted.c_str());
    EXPECT_EQ(rooted, manager.GetTempDirectory());
    ASSERT_TRUE(DirExists(rooted));
    MakeDirs(rooted + L"\\inner");
    WriteTextFile(rooted + L"\\inner\\data.bin");
    EXPECT_FALSE(manager.GetTempFile(L"abc").empty());

    EXPECT_EQ(1, manager.DeleteContentTempDirectory());
    EXPECT_FALSE(Exists(rooted));
    EXPECT_TRUE(DirExists(scratch / L"made"));
}

TEST_F(ManagerTest, PrefixDecidesTheFolderOfInstancesConstructedAfterwards) {
    const std::wstring self = ProcessFolderName(::GetCurrentProcessId());
    const std::wstring own = L"opal-test-prefix-" + std::to_wstring(::GetCurrentProcessId());
    OrvexTempFileManager before;

    OrvexTempFileManager::SetTempFolderPrefix(L"");
    OrvexTempFileManager direct;
    EXPECT_EQ(temp_ + L"\\" + self, direct.GetTempDirectory());
    EXPECT_TRUE(DirExists(temp_ + L"\\" + self));

    const std::wstring levels = own + L"\\two\\three";
    OrvexTempFileManager::SetTempFolderPrefix(levels.c_str());
    OrvexTempFileManager deep(L"sub");
    EXPECT_EQ(temp_ + L"\\" + levels + L"\\" + self + L"\\sub", deep.GetTempDirectory());
    EXPECT_TRUE(DirExists(deep.GetTempDirectory()));

    OrvexTempFileManager::SetTempFolderPrefix(nullptr);  // changes nothing
    OrvexTempFileManager same(L"sub");
    EXPECT_EQ(deep.GetTempDirectory(), same.GetTempDirectory());

    EXPECT_EQ(processFolder_, before.GetTempDirectory());
    RemoveTree(temp_ + L"\\" + self);
    RemoveTree(temp_ + L"\\" + own);
}

TEST_F(ManagerTest, CopiesNameTheSameFolder) {
    OrvexTempFileManager first(L"first");
    OrvexTempFileManager copy(first);
    EXPECT_EQ(first.GetTempDirectory(), copy.GetTempDirectory());

    OrvexTempFileManager other(L"other");
    other = first;
    EXPECT_EQ(first.GetTempDirectory(), other.GetTempDirectory());
    OrvexTempFileManager& self = other;
    other = self;
    EXPECT_EQ(first.GetTempDirectory(), other.GetTempDirectory());
}

TEST_F(ManagerTest, TempFilesAreNewEmptyFilesInTheFolder) {
    const struct {
        const wchar_t* prefix;
        const wchar_t* stem;  // the start of the new file's name; null: no file is made
    } cases[] = {
        {L"abc", L"abc"},
        {nullptr, L""},
        {L"report.txt", L"rep"},         // the stem without extension, as far as the system uses it
        {L"x\\y\\xyz", L"xyz"},           // folders in the prefix are not used
        {L"C:\\elsewhere\\elf", L"elf"},  // nor is a rooted one
        {L"ends\\", L""},                 // no name part: like no prefix, still in the folder
        {L"/", L""},
        {L"..", L"."},                    // a name, not the parent folder
        {L"", nullptr},                   // refused
    };
    OrvexTempFileManager manager(L"files");
    const std::wstring folder = manager.GetTempDirectory();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix ? Narrow(c.prefix) : "(null)");
        const size_t before = FilesIn(folder).size();
        const size_t parentBefore = FilesIn(processFolder_).size();
        const std::wstring path = manager.GetTempFile(c.prefix);
        EXPECT_EQ(parentBefore, FilesIn(processFolder_).size()) << "a file was made beside the folder";
        if (c.stem == nullptr) {
            EXPECT_EQ(L"", path);
            EXPECT_EQ(before, FilesIn(folder).size());
            continue;
        }
        EXPECT_EQ(folder, ParentOf(path));
        EXPECT_TRUE(FileExists(path));
        EXPECT_EQ(0, FileSize(path));
        EXPECT_EQ(0, _wcsnicmp(NameOf(path).c_str(), c.stem, wcslen(c.stem))) << Narrow(NameOf(path));
        EXPECT_EQ(before + 1, FilesIn(folder).size());
    }
    EXPECT_FALSE(Exists(folder + L"\\x"));
    EXPECT_FALSE(Exists(L"C:\\elsewhere"));
}

// The three characters of the stem, eight hexadecimal digits, ".tmp".
bool HasTempFileForm(const std::wstring& name, const std::wstring& stem) {
    if (name.size() != stem.size() + 12 || name.compare(0, stem.size(), stem) != 0) return false;
    if (name.compare(name.size() - 4, 4, L".tmp") != 0) return false;
    return std::all_of(name.begin() + stem.size(), name.end() - 4, [](wchar_t c) { return std::iswxdigit(c); });
}

TEST_F(ManagerTest, TempFilesNeverRepeatAName) {
    OrvexTempFileManager manager(L"names");
    OrvexTempFileManager sameFolder(L"names");
    std::set<std::wstring> seen;
    for (int i = 0; i < 100; ++i) {
        for (OrvexTempFileManager* m : {&manager, &sameFolder}) {
            const std::wstring path = m->GetTempFile(L"duplicate");
            EXPECT_TRUE(HasTempFileForm(NameOf(path), L"dup")) << Narrow(path);
            EXPECT_TRUE(seen.insert(path).second);
        }
    }
    EXPECT_EQ(200u, FilesIn(manager.GetTempDirectory()).size());
}

// A new file lands in its folder under the path answered, whatever the
// folder's name and however its case is written, and a stem the system
// refuses makes no file anywhere.
TEST_F(ManagerTest, TempFilesLandInTheirFolderWhateverItsName) {
    ScratchDir scratch(L"names-of-folders");
    const struct {
        const wchar_t* onDisk;  // the folder as made
        const wchar_t* given;   // the folder as the manager is given it
        const wchar_t* prefix;
        const wchar_t* stem;    // null: no file is made
    } cases[] = {
        {L"plain", L"plain", L"abc", L"abc"},
        {L"Mixed Case", L"mIXED cASE", L"abc", L"abc"},
        {L"dots.and spaces", L"dots.and spaces", L"a b", L"a b"},
        {L"\u0416\u00e9", L"\u0416\u00e9", L"abc", L"abc"},
        {L"stems", L"stems", L"\u0416\u0416\u0416", L"\u0416\u0416\u0416"},
        {L"stems", L"stems", L".", L"."},
        {L"refused", L"refused", L"a*b", nullptr},
        {L"refused", L"refused", L"a?b", nullptr},
        {L"refused", L"refused", L"a\"b", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.given) + " / " + Narrow(c.prefix));
        const std::wstring onDisk = scratch / c.onDisk;
        MakeDirs(onDisk);
        const size_t before = FilesIn(onDisk).size();
        OrvexTempFileManager manager((scratch / c.given).c_str());
        const std::wstring path = manager.GetTempFile(c.prefix);
        if (c.stem == nullptr) {
            EXPECT_EQ(L"", path);
            EXPECT_EQ(before, FilesIn(onDisk).size());
            continue;
        }
        EXPECT_TRUE(HasTempFileForm(NameOf(path), c.stem)) << Narrow(path);
        EXPECT_TRUE(SamePath(scratch / c.given, ParentOf(path))) << Narrow(path);
        EXPECT_TRUE(FileExists(path));
        EXPECT_EQ(before + 1, FilesIn(onDisk).size());
        const std::vector<std::wstring> after = FilesIn(onDisk);
        EXPECT_EQ(1, std::count(after.begin(), after.end(), NameOf(path))) << "the name on disk differs";
    }
}

// The folder given by OPAL_TEMP_FULL_FOLDER holds every name that the
// system's own call has for the stem "ful" (ful1.tmp to fulffff.tmp, one
// byte each, made by the test fixture): a new file still gets a name of its
// own, and no existing file is handed back as new.
TEST_F(ManagerTest, AFolderHoldingEverySystemNameOfAStemStillGivesNewFiles) {
    const wchar_t* where = _wgetenv(L"OPAL_TEMP_FULL_FOLDER");
    if (where == nullptr || where[0] == L'\0') GTEST_SKIP() << "OPAL_TEMP_FULL_FOLDER unset: run through ctest";
    std::wstring full = where;
    std::replace(full.begin(), full.end(), L'/', L'\\');
    ASSERT_TRUE(FileExists(full + L"\\fulffff.tmp"));
    OrvexTempFileManager manager(full.c_str());  // a rooted subfolder is the folder itself
    std::set<std::wstring> made;
    for (int i = 0; i < 3; ++i) {
        const std::wstring path = manager.GetTempFile(L"full");
        ASSERT_FALSE(path.empty());
        EXPECT_TRUE(SamePath(TrimSeparators(full), ParentOf(path))) << Narrow(path);
        EXPECT_TRUE(HasTempFileForm(NameOf(path), L"ful")) << Narrow(path);
        EXPECT_EQ(0, FileSize(path)) << "an existing file came back as new: " << Narrow(path);
        EXPECT_TRUE(made.insert(path).second);
    }
}

// Children started at one moment fill one folder with this process: every
// file made is a file of its own.
TEST_F(ManagerTest, SeveralProcessesMakeDistinctFilesInOneFolder) {
    constexpr int kChildren = 6, kFiles = 200;
    ScratchDir shared(L"processes");
    NamedEvent start(L"fill");
    std::vector<std::unique_ptr<Child>> children;
    for (int i = 0; i < kChildren; ++i)
        children.push_back(std::make_unique<Child>(
            L"temp_child.exe", std::vector<std::wstring>{L"fill", start.name(), shared.path(), std::to_wstring(kFiles)}));
    start.Set();
    OrvexTempFileManager manager(shared.path().c_str());
    std::vector<std::wstring> paths;
    for (int i = 0; i < kFiles; ++i) paths.push_back(manager.GetTempFile(L"mix"));
    for (auto& child : children) {
        EXPECT_EQ(0u, child->Wait()) << child->output();
        for (const std::wstring& line : Lines(child->woutput()))
            if (line.compare(0, 5, L"file\t") == 0) paths.push_back(line.substr(5));
    }
    const std::set<std::wstring> distinct(paths.begin(), paths.end());
    EXPECT_EQ(0u, distinct.count(L""));
    EXPECT_EQ(size_t{(kChildren + 1) * kFiles}, paths.size());
    EXPECT_EQ(paths.size(), distinct.size());
    EXPECT_EQ(paths.size(), FilesIn(shared.path()).size());
    for (const std::wstring& path : distinct) EXPECT_EQ(0, FileSize(path)) << Narrow(path);
}

TEST_F(ManagerTest, GetTempDirectoryBufferFormCopiesOnlyWhatFits) {
    OrvexTempFileManager manager(L"buffers");
    const std::wstring folder = manager.GetTempDirectory();
    const unsigned length = static_cast<unsigned>(folder.size());

    GuardedBuffer exact(length + 1);
    EXPECT_EQ(1, manager.GetTempDirectory(exact.capacity(), exact.data()));
    EXPECT_EQ(folder, exact.data());

    GuardedBuffer oneShort(length);
    EXPECT_EQ(0, manager.GetTempDirectory(oneShort.capacity(), oneShort.data()));
    EXPECT_TRUE(oneShort.AllAre(L'#'));

    GuardedBuffer none(0);
    EXPECT_EQ(0, manager.GetTempDirectory(0, none.data()));
    EXPECT_EQ(0, manager.GetTempDirectory(1000, nullptr));
}

TEST_F(ManagerTest, GetTempFileBufferFormAnswersWhetherAFileAndItsPathCameBack) {
    OrvexTempFileManager manager(L"buffers");
    const std::wstring folder = manager.GetTempDirectory();

    GuardedBuffer roomy(MAX_PATH);
    EXPECT_EQ(1, manager.GetTempFile(roomy.capacity(), roomy.data(), L"abc"));
    EXPECT_EQ(folder, ParentOf(roomy.data()));
    EXPECT_TRUE(FileExists(roomy.data()));

    // Too small: the buffer holds the empty text and the file stays.
    size_t files = FilesIn(folder).size();
    GuardedBuffer small(static_cast<unsigned>(folder.size()) + 2);
    EXPECT_EQ(0, manager.GetTempFile(small.capacity(), small.data(), L"abc"));
    EXPECT_EQ(L'\0', small.data()[0]);
    EXPECT_EQ(files + 1, FilesIn(folder).size());

    // Nothing to write into: no file either.
    files = FilesIn(folder).size();
    GuardedBuffer none(0);
    EXPECT_EQ(0, manager.GetTempFile(0, none.data(), L"abc"));
    EXPECT_EQ(0, manager.GetTempFile(MAX_PATH, nullptr, L"abc"));
    EXPECT_EQ(files + 1, FilesIn(folder).size());

    // A refused prefix makes no file, and the answer says so.
    files = FilesIn(folder).size();
    GuardedBuffer refused(MAX_PATH);
    EXPECT_EQ(0, manager.GetTempFile(refused.capacity(), refused.data(), L""));
    EXPECT_EQ(L'\0', refused.data()[0]);
    EXPECT_EQ(files, FilesIn(folder).size());
}

// A caller's override of the string form serves the buffer form too.
struct FixedNames : OrvexTempFileManager {
    using OrvexTempFileManager::GetTempFile;
    std::wstring GetTempFile(const wchar_t* prefix) override {
        ++calls;
        return std::wstring(L"C:\\fixed\\") + (prefix ? prefix : L"none") + L".tmp";
    }
    int calls = 0;
};

TEST_F(ManagerTest, BufferFormUsesTheOverrideOfTheStringForm) {
    FixedNames fixed;
    OrvexTempFileManager& base = fixed;
    wchar_t buffer[MAX_PATH] = {};
    EXPECT_EQ(1, base.GetTempFile(MAX_PATH, buffer, L"p"));
    EXPECT_STREQ(L"C:\\fixed\\p.tmp", buffer);
    EXPECT_EQ(1, fixed.calls);
    EXPECT_TRUE(FilesIn(fixed.GetTempDirectory()).empty());
}

TEST_F(ManagerTest, DeletionIsSharedByTheInstancesOfOneFolder) {
    OrvexTempFileManager one(L"shared");
    OrvexTempFileManager two(L"shared");
    OrvexTempFileManager copy(one);
    ASSERT_EQ(one.GetTempDirectory(), two.GetTempDirectory());
    ASSERT_FALSE(one.GetTempFile(L"one").empty());
    ASSERT_FALSE(two.GetTempFile(L"two").empty());
    MakeDirs(one.GetTempDirectory() + L"\\nested\\deeper");
    WriteTextFile(one.GetTempDirectory() + L"\\nested\\deeper\\.hidden");
    ::SetFileAttributesW((one.GetTempDirectory() + L"\\nested\\deeper\\.hidden").c_str(), FILE_ATTRIBUTE_HIDDEN);

    EXPECT_EQ(1, one.DeleteContentTempDirectory());
    EXPECT_FALSE(Exists(two.GetTempDirectory()));
    EXPECT_TRUE(DirExists(processFolder_));
    // The other instances still name the vanished folder: nothing comes back.
    EXPECT_EQ(0, two.DeleteContentTempDirectory());
    EXPECT_EQ(L"", two.GetTempFile(L"two"));
    EXPECT_EQ(L"", copy.GetTempFile(nullptr));
    EXPECT_FALSE(Exists(two.GetTempDirectory()));

    // A new instance makes the folder again.
    OrvexTempFileManager again(L"shared");
    EXPECT_TRUE(DirExists(two.GetTempDirectory()));
    EXPECT_FALSE(two.GetTempFile(L"two").empty());
}

TEST_F(ManagerTest, ConstructorThrowsWhenTheFolderCannotBeMade) {
    MakeDirs(processFolder_);
    WriteTextFile(processFolder_ + L"\\a-file");
    const std::wstring prefixFile = L"opal-test-prefix-file-" + std::to_wstring(::GetCurrentProcessId());
    WriteTextFile(temp_ + L"\\" + prefixFile);

    const struct {
        const char* what;
        const wchar_t* prefix;
        std::wstring subFolder;
    } cases[] = {
        {"subfolder is a file", L"OrvexSoft", L"a-file"},
        {"below a file", L"OrvexSoft", L"a-file\\below"},
        {"longer than a scratch path", L"OrvexSoft", std::wstring(300, L'x')},
        {"path just one too long", L"OrvexSoft", std::wstring(260 - processFolder_.size() - 1, L'y')},
        {"name the system refuses", L"OrvexSoft", L"bad|name"},
        {"prefix is a file", prefixFile.c_str(), L"sub"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OrvexTempFileManager::SetTempFolderPrefix(c.prefix);
        try {
            OrvexTempFileManager manager(c.subFolder.c_str());
            ADD_FAILURE() << "no exception; folder " << Narrow(manager.GetTempDirectory());
        } catch (const std::exception& e) {
            EXPECT_STREQ(kConstructorMessage, e.what());
        }
    }
    // Folders made by earlier steps stay.
    EXPECT_TRUE(DirExists(processFolder_));
    // A long folder that the system can make is made.
    OrvexTempFileManager::SetTempFolderPrefix(L"OrvexSoft");
    OrvexTempFileManager longOne(std::wstring(240 - processFolder_.size() - 1, L'z').c_str());
    EXPECT_EQ(240u, longOne.GetTempDirectory().size());
    ::DeleteFileW((temp_ + L"\\" + prefixFile).c_str());
}

TEST_F(ManagerTest, FailuresAreReportedAsErrorRecordsInTheLog) {
    ScratchDir scratch(L"log");
    const std::wstring logFile = scratch / L"opal.log";
    MakeDirs(processFolder_);
    WriteTextFile(processFolder_ + L"\\a-file");
    std::vector<std::string> expected;
    {
        LogCapture log(logFile);
        ASSERT_TRUE(log.mapped()) << "the tracer block of this process is not mapped";

        EXPECT_THROW(OrvexTempFileManager(L"a-file"), std::exception);
        expected.push_back("OrvexTempFileManager failed to get temp directory " + Narrow(processFolder_) +
                           "\\a-file");

        OrvexTempFileManager manager(L"reported");
        const std::string folder = Narrow(manager.GetTempDirectory());
        wchar_t small[4];
        EXPECT_EQ(0, manager.GetTempDirectory(4, small));
        expected.push_back("OrvexTempFileManager::GetTempDirectory failed.");

        // Refusals and copies that do not fit are not reported.
        EXPECT_EQ(L"", manager.GetTempFile(L""));
        EXPECT_EQ(0, manager.GetTempFile(4, small, L"abc"));

        EXPECT_EQ(1, manager.DeleteContentTempDirectory());
        EXPECT_EQ(L"", manager.GetTempFile(L"sub\\abc.txt"));
        expected.push_back("OrvexTempFileManager::GetTempFile failed.\n  prefix [sub\\abc.txt]\n  buffer [" +
                           folder + "\\abc.txt]\n  buffer2 [abc.txt]");
        EXPECT_EQ(L"", manager.GetTempFile(nullptr));
        expected.push_back("OrvexTempFileManager::GetTempFile failed.\n  prefix [(null)]\n  buffer [" + folder +
                           "\\]\n  buffer2 []");
        EXPECT_EQ(0, manager.DeleteContentTempDirectory());
        expected.push_back("OrvexTempFileManager::DeleteContentTempDirectory failed to get temp directory " +
                           folder);

        EXPECT_EQ(expected, LogCapture::ErrorRecords(log.Content()))
            << log.Content();
    }
    // With the block back to its settings, nothing more is written.
    const std::string before = ReadFileBytes(logFile);
    wchar_t small[4];
    OrvexTempFileManager quiet(L"quiet");
    EXPECT_EQ(0, quiet.GetTempDirectory(4, small));
    EXPECT_EQ(before, ReadFileBytes(logFile));
}

TEST_F(ManagerTest, SixteenThreadsMakeDistinctEmptyFilesInOneFolder) {
    constexpr int kThreads = 16, kFiles = 500;
    OrvexTempFileManager manager(L"threads");
    std::vector<std::vector<std::wstring>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&manager, &made, t] {
            for (int i = 0; i < kFiles; ++i) made[t].push_back(manager.GetTempFile(L"thr"));
        });
    for (auto& thread : threads) thread.join();

    std::set<std::wstring> distinct;
    int missing = 0, notEmpty = 0;
    for (const auto& paths : made)
        for (const auto& path : paths) {
            distinct.insert(path);
            if (!FileExists(path)) ++missing;
            else if (FileSize(path) != 0) ++notEmpty;
        }
    EXPECT_EQ(0u, distinct.count(L""));
    EXPECT_EQ(size_t{kThreads * kFiles}, distinct.size());
    EXPECT_EQ(0, missing);
    EXPECT_EQ(0, notEmpty);
    EXPECT_EQ(size_t{kThreads * kFiles}, FilesIn(manager.GetTempDirectory()).size());
    EXPECT_EQ(1, manager.DeleteContentTempDirectory());
}

}  // namespace

// The sweeps of stale process folders, in real processes: CleanUp on a root
// of the test's own, the load and unload sweeps of child processes that see
// a temporary folder of the test's own, links inside the root, the reports
// of sweeps, and several processes sweeping one root at once.

#include <windows.h>

#include <cstdlib>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "opal/opal.h"
#include "opal/temp_file_manager.h"
#include "support/log_capture.h"
#include "support/test_kit.h"

using namespace opaltest;

namespace {

// Reaches the protected sweep, as a derived class may.
struct Sweeper : orvex::pal::OrvexTempFileManager {
    static void Run(const std::wstring& root) { CleanUp(root.c_str()); }
    static void Run(const wchar_t* root) { CleanUp(root); }
};

// Ids that no process can have here (far beyond the ids this system hands
// out), for folders of processes that "ended" long ago.
const std::wstring kGone1 = L"1999999996", kGone2 = L"1999999992", kGone3 = L"1999999988", kGone4 = L"1999999984";

std::wstring Pid(DWORD pid) { return std::to_wstring(pid); }

std::wstring Self() { return Pid(::GetCurrentProcessId()); }

std::wstring LoaderDll() { return ExeFolder() + L"\\OPal.dll"; }

// A process folder with some content, as a manager leaves it.
void MakeProcessFolder(const std::wstring& path) {
    MakeDirs(path + L"\\sub\\deeper");
    WriteTextFile(path + L"\\abc1.tmp");
    WriteTextFile(path + L"\\sub\\deeper\\data.bin", "data");
}

// One planted entry of a sweep root and whether the sweep must leave it.
struct Entry {
    std::wstring path;  // below the root
    bool file;          // a file rather than a folder
    bool stays;
};

void Plant(const std::wstring& root, const std::vector<Entry>& entries) {
    for (const auto& e : entries) {
        if (e.file) {
            MakeDirs(ParentOf(root + L"\\" + e.path));
            WriteTextFile(root + L"\\" + e.path);
        } else {
            MakeProcessFolder(root + L"\\" + e.path);
        }
    }
}

void ExpectSwept(const std::wstring& root, const std::vector<Entry>& entries) {
    for (const auto& e : entries) {
        const std::wstring path = root + L"\\" + e.path;
        EXPECT_EQ(e.stays, e.file ? FileExists(path) : DirExists(path)) << Narrow(e.path);
    }
}

// The name rules shared by every sweep, with the ids of a process that has
// ended and of this one, which runs.
std::vector<Entry> NameRules(const std::wstring& ended) {
    return {
        {L"pid_" + ended, false, false},
        {L"pid_" + ended + L".tmp", false, false},  // the extension is dropped
        {L"pid_pid_" + ended, false, false},        // every "pid_" is removed
        {L"pid_" + ended + L"a", false, true},      // not a number
        {L"pid_", false, true},
        {L"pid_-1", false, true},                   // a sign is no part of an id
        {L"pid_+" + ended, false, true},
        {L"pid_ " + ended, false, true},            // nor is a blank
        {L"PID_" + kGone4, false, true},            // the match is case-sensitive
        {L"pid_" + kGone1, true, true},             // a file is never touched
        {L"plain\\pid_" + kGone2, false, false},    // at any depth
        {L"plain", false, true},
        {L"a\\b\\c\\pid_" + kGone3, false, false},
        {L"pid_" + Self(), false, true},            // runs
        {L"pid_" + Self() + L"\\pid_" + kGone4, false, false},
    };
}

TEST(CleanUp, RemovesTheFoldersOfEndedProcessesByTheNameRules) {
    EndedProcess ended;
    ScratchDir root(L"cleanup");
    std::vector<Entry> entries = NameRules(Pid(ended.pid()));
    // A number beyond the signed 32-bit range is no id for CleanUp.
    entries.push_back({L"pid_3000000000", false, true});
    Plant(root.path(), entries);

    Sweeper::Run(root.path());
    ExpectSwept(root.path(), entries);
    EXPECT_TRUE(FileExists(root / (L"pid_" + Self() + L"\\abc1.tmp")));
}

// The same rules whatever the root's name, and however its case is written.
TEST(CleanUp, TheNameRulesHoldUnderAnyRoot) {
    EndedProcess ended;
    ScratchDir scratch(L"cleanup-roots");
    const struct {
        const wchar_t* onDisk;
        const wchar_t* given;
    } roots[] = {
        {L"Mixed Case", L"mIXED cASE"},
        {L"\u0416 root \u00e9", L"\u0416 root \u00e9"},
        {L"dots.and spaces", L"dots.and spaces\\"},
    };
    for (const auto& r : roots) {
        SCOPED_TRACE(Narrow(r.given));
        const std::vector<Entry> entries = NameRules(Pid(ended.pid()));
        Plant(scratch / r.onDisk, entries);
        Sweeper::Run(scratch / r.given);
        ExpectSwept(scratch / r.onDisk, entries);
    }
}

TEST(CleanUp, MissingNullAndEmptyRootsRemoveNothing) {
    ScratchDir root(L"cleanup-missing");
    MakeProcessFolder(root / (L"pid_" + kGone1));
    Sweeper::Run(root / L"missing");
    Sweeper::Run(static_cast<const wchar_t*>(nullptr));
    Sweeper::Run(L"");
    EXPECT_TRUE(DirExists(root / (L"pid_" + kGone1)));
}

TEST(CleanUp, AFolderThatCannotBeDeletedIsReportedAndTheSweepGoesOn) {
    ScratchDir root(L"cleanup-report");
    // The nested folder goes with the outer one; the attempt on it fails.
    const std::wstring outer = root / (L"pid_" + kGone1);
    const std::wstring nested = outer + L"\\pid_" + kGone2;
    MakeProcessFolder(nested);
    MakeProcessFolder(root / (L"pid_" + kGone3));

    LogCapture log(root / L"opal.log");
    ASSERT_TRUE(log.mapped()) << "the tracer block of this process is not mapped";
    Sweeper::Run(root.path());
    EXPECT_FALSE(Exists(outer));
    EXPECT_FALSE(Exists(root / (L"pid_" + kGone3)));
    // The attempt on the nested folder, gone with its parent, fails.
    const std::vector<std::string> expected = {
        "OrvexTempFileManager::CleanUp failed to delete directory " + Narrow(nested)};
    EXPECT_EQ(expected, LogCapture::ErrorRecords(log.Content())) << log.Content();
}

// The load and unload sweeps of a child that loads and frees the library,
// with the child's system temporary folder a scratch folder of the test.
class AutomaticSweep : public ::testing::Test {
protected:
    void SetUp() override { root_ = temp_.path() + L"\\OrvexSoft"; }

    // Runs the loader; answers whether each checked folder existed after the
    // load and after the unload.
    struct Phases {
        std::map<std::wstring, std::wstring> values;
        DWORD pid = 0;
        bool AfterLoad(const std::wstring& path) const { return Get(L"load", path); }
        bool AfterUnload(const std::wstring& path) const { return Get(L"unload", path); }
        std::wstring Own(const std::wstring& root) const { return root + L"\\pid_" + Pid(pid); }
        bool Get(const wchar_t* phase, const std::wstring& path) const {
            auto it = values.find(std::wstring(phase) + L"\t" + path);
            if (it == values.end()) ADD_FAILURE() << "not checked: " << Narrow(path);
            return it != values.end() && it->second == L"1";
        }
    };
    Phases RunLoader(const std::vector<std::wstring>& options) {
        std::vector<std::wstring> args = {LoaderDll()};
        args.insert(args.end(), options.begin(), options.end());
        loader_ = std::make_unique<Child>(L"temp_loader.exe", args, TempEnvironment(temp_.path()));
        EXPECT_EQ(0u, loader_->Wait()) << loader_->output();
        Phases phases;
        phases.values = loader_->Values();
        phases.pid = loader_->pid();
        EXPECT_EQ(1u, phases.values.count(L"freed")) << loader_->output();
        return phases;
    }

    ScratchDir temp_{L"auto"};
    std::wstring root_;
    std::unique_ptr<Child> loader_;  // held, so its id stays its own
};

TEST_F(AutomaticSweep, LoadRemovesEndedProcessesFoldersAndUnloadRemovesItsOwn) {
    EndedProcess ended;
    const std::wstring endedFolder = root_ + L"\\pid_" + Pid(ended.pid());
    const std::wstring running = root_ + L"\\pid_" + Self();
    MakeProcessFolder(endedFolder);
    MakeProcessFolder(running);

    Phases phases = RunLoader({L"--own", root_, L"--check", endedFolder, L"--check", running});
    const std::wstring own = phases.Own(root_);
    EXPECT_FALSE(phases.AfterLoad(endedFolder));
    EXPECT_TRUE(phases.AfterLoad(running));
    EXPECT_TRUE(phases.AfterLoad(own));
    EXPECT_FALSE(phases.AfterUnload(own));
    EXPECT_TRUE(phases.AfterUnload(running));
    EXPECT_TRUE(FileExists(running + L"\\sub\\deeper\\data.bin"));
}

TEST_F(AutomaticSweep, FollowsTheNameRulesAndReadsIdsUnsigned) {
    EndedProcess ended;
    std::vector<Entry> entries = NameRules(Pid(ended.pid()));
    // Read unsigned, this is an id that no process has.
    entries.push_back({L"pid_3000000000", false, false});
    Plant(root_, entries);
    RunLoader({});
    ExpectSwept(root_, entries);
}

TEST_F(AutomaticSweep, UnloadSweepsTheDefaultPrefixFolderOnlyAfterThePrefixChanged) {
    const std::wstring other = temp_.path() + L"\\Other";
    MakeProcessFolder(other + L"\\pid_" + kGone1);
    Phases phases = RunLoader({L"--own", root_, L"--own", other, L"--prefix", L"Other", L"--check",
                               other + L"\\pid_" + kGone1});
    EXPECT_FALSE(phases.AfterUnload(phases.Own(root_)));
    EXPECT_TRUE(phases.AfterUnload(phases.Own(other)));
    EXPECT_TRUE(phases.AfterLoad(other + L"\\pid_" + kGone1));
    EXPECT_TRUE(phases.AfterUnload(other + L"\\pid_" + kGone1));

    // Only CleanUp on that folder removes them, once their process ended.
    Sweeper::Run(other);
    EXPECT_FALSE(Exists(phases.Own(other)));
    EXPECT_FALSE(Exists(other + L"\\pid_" + kGone1));
}

TEST_F(AutomaticSweep, TheEndOfTheProcessUnloadsAndRemovesItsFolder) {
    Child child(L"temp_child.exe", {L"make", L"sub"}, TempEnvironment(temp_.path()));
    ASSERT_EQ(0u, child.Wait()) << child.output();
    auto values = child.Values();
    const std::wstring own = root_ + L"\\pid_" + Pid(child.pid());
    EXPECT_EQ(own + L"\\sub", values[L"folder"]);
    EXPECT_EQ(own + L"\\sub", ParentOf(values[L"file"]));
    EXPECT_FALSE(Exists(own));
    EXPECT_TRUE(DirExists(root_));
}

// A root that was empty at load, untouched for an hour: the unload still
// sweeps what was made in it while the library was loaded.
TEST_F(AutomaticSweep, UnloadSweepsWhatWasMadeInARootThatWasEmptyAtLoad) {
    MakeDirs(root_);
    AgeFolder(root_);
    const std::wstring ended = root_ + L"\\pid_" + kGone1;
    const std::wstring own = root_ + L"\\pid_{pid}";
    const std::wstring running = root_ + L"\\pid_" + Self();
    Phases phases = RunLoader({L"--make", ended, L"--make", own, L"--make", running});
    EXPECT_TRUE(phases.AfterLoad(ended));
    EXPECT_FALSE(phases.AfterUnload(ended));
    EXPECT_TRUE(phases.AfterLoad(phases.Own(root_)));
    EXPECT_FALSE(phases.AfterUnload(phases.Own(root_)));
    EXPECT_TRUE(phases.AfterUnload(running));
}

// The same in a root that another process changed a moment before the load,
// as on a busy machine: its time is recent, yet what is made in it after the
// load's listing still moves it, and the unload sweeps.
TEST_F(AutomaticSweep, UnloadSweepsWhatWasMadeInARootTouchedJustBeforeTheLoad) {
    MakeDirs(root_);
    MakeDirs(root_ + L"\\touch");
    ASSERT_TRUE(::RemoveDirectoryW((root_ + L"\\touch").c_str()));
    const std::wstring ended = root_ + L"\\pid_" + kGone1;
    const std::wstring own = root_ + L"\\pid_{pid}";
    Phases phases = RunLoader({L"--make", ended, L"--make", own});
    EXPECT_TRUE(phases.AfterLoad(ended));
    EXPECT_FALSE(phases.AfterUnload(ended));
    EXPECT_TRUE(phases.AfterLoad(phases.Own(root_)));
    EXPECT_FALSE(phases.AfterUnload(phases.Own(root_)));
}

TEST_F(AutomaticSweep, RootIsSettledFromTheTemporaryFolderAtLoad) {
    // No OrvexSoft folder yet: nothing is swept and nothing is made.
    Phases phases = RunLoader({L"--check", root_});
    EXPECT_FALSE(phases.AfterLoad(root_));
    EXPECT_FALSE(phases.AfterUnload(root_));
}

TEST(RelativeTemp, AFolderNotFullyQualifiedIsNeverDeletedByTheManager) {
    // Relative to the current directory, to drive C's current directory, or
    // to the current drive's root: each names whatever lies there at the
    // time of the call, so none is deleted.
    ScratchDir cwd(L"relative");
    const std::wstring rootName = L"opal-reltemp-" + std::to_wstring(::GetCurrentProcessId());
    const std::wstring rootFolder = L"C:\\" + rootName;
    struct Case {
        std::wstring temp, made;
    } cases[] = {
        {L"rel", cwd / L"rel"},
        {L"C:drel", cwd / L"drel"},
        {L"\\" + rootName, rootFolder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.temp));
        MakeDirs(c.made);
        Child child(L"temp_child.exe", {L"relative"}, TempEnvironment(c.temp), cwd.path());
        ASSERT_EQ(0u, child.Wait()) << child.output();
        auto values = child.Values();
        EXPECT_EQ(c.temp + L"\\OrvexSoft\\pid_" + Pid(child.pid()), values[L"folder"]);
        EXPECT_EQ(L"0", values[L"delete"]);
        EXPECT_EQ(L"1", values[L"exists"]);
    }
    RemoveTree(rootFolder);
}

// A registry value that makes a child's tracer write error reports into a
// log file: "<executable name>_Log" under the tracer's key.
class TracerLogSetting {
public:
    TracerLogSetting(const std::wstring& executable, const std::wstring& logFile) : name_(executable + L"_Log") {
        HKEY key = nullptr;
        if (::RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\OrvexSoft", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr) != ERROR_SUCCESS)
            throw std::runtime_error("tracer key");
        ::RegSetValueExW(key, name_.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(logFile.c_str()),
                         static_cast<DWORD>((logFile.size() + 1) * sizeof(wchar_t)));
        ::RegCloseKey(key);
    }
    ~TracerLogSetting() {
        HKEY key = nullptr;
        if (::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\OrvexSoft", 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
            ::RegDeleteValueW(key, name_.c_str());
            ::RegCloseKey(key);
        }
    }

private:
    std::wstring name_;
};

TEST_F(AutomaticSweep, ReportsOfTheLoadAndUnloadSweepsWriteNothing) {
    ScratchDir logs(L"sweep-log");
    const std::wstring logFile = logs / L"loader.log";
    TracerLogSetting setting(L"temp_loader", logFile);
    // Each sweep meets a nested folder that its outer folder took along.
    MakeProcessFolder(root_ + L"\\pid_" + kGone1 + L"\\pid_" + kGone2);
    ScratchDir other(L"sweep-log-other");
    const std::wstring reported = other / (L"pid_" + kGone3 + L"\\pid_" + kGone4);
    MakeProcessFolder(reported);

    Phases phases = RunLoader({L"--own", root_, L"--own", root_ + L"\\pid_{pid}", L"--cleanup", other.path(),
                               L"--check", root_ + L"\\pid_" + kGone1});
    EXPECT_FALSE(phases.AfterLoad(root_ + L"\\pid_" + kGone1));
    EXPECT_FALSE(phases.AfterUnload(phases.Own(root_)));
    EXPECT_FALSE(Exists(other / (L"pid_" + kGone3)));
    // Only the sweep made while the library was loaded is in the log.
    const std::vector<std::string> expected = {
        "OrvexTempFileManager::CleanUp failed to delete directory " + Narrow(reported)};
    EXPECT_EQ(expected, LogCapture::ErrorRecords(ReadFileBytes(logFile)))
        << ReadFileBytes(logFile);
}

// The folder that the test bench prepares in the prefix with Unix symbolic
// links (Wine shows them as reparse points), named by OPAL_TEST_LINKS_DIR:
//   tmp\OrvexSoft\link              -> outside
//   tmp\OrvexSoft\pid_1999999996    -> outside2
std::wstring LinksDir() {
    const char* where = std::getenv("OPAL_TEST_LINKS_DIR");
    std::wstring path = where != nullptr ? Widen(where) : std::wstring();
    for (auto& c : path)
        if (c == L'/') c = L'\\';
    return path;
}

TEST(Links, ASweepNeverReachesThroughALinkInsideItsRoot) {
    const std::wstring dir = LinksDir();
    if (dir.empty()) GTEST_SKIP() << "OPAL_TEST_LINKS_DIR unset: run through ctest";
    const std::wstring root = dir + L"\\tmp\\OrvexSoft";
    ASSERT_TRUE(DirExists(root + L"\\link")) << "the link folder is made by the test bench (ctest)";
    const std::wstring elsewhere = dir + L"\\outside\\pid_" + kGone2;
    const std::wstring linkedContent = dir + L"\\outside2\\keep.txt";
    const std::wstring real = root + L"\\pid_" + kGone3;

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "CleanUp" : "load and unload sweeps");
        MakeProcessFolder(elsewhere);
        WriteTextFile(linkedContent);
        MakeProcessFolder(real);
        if (round == 0) {
            Sweeper::Run(root);
        } else {
            Child loader(L"temp_loader.exe", {LoaderDll()}, TempEnvironment(dir + L"\\tmp"));
            EXPECT_EQ(0u, loader.Wait()) << loader.output();
        }
        EXPECT_FALSE(Exists(real));
        EXPECT_TRUE(FileExists(elsewhere + L"\\sub\\deeper\\data.bin"));
        EXPECT_TRUE(FileExists(linkedContent));
        EXPECT_TRUE(Exists(root + L"\\link"));
        EXPECT_TRUE(Exists(root + L"\\pid_" + kGone1));
    }
}

TEST(ConcurrentSweeps, NoFolderOfARunningProcessIsTouched) {
    constexpr int kHolders = 3, kSweepers = 4, kFiles = 40, kStale = 24;
    ScratchDir temp(L"concurrent");
    const std::wstring root = temp / L"OrvexSoft";
    const auto env = TempEnvironment(temp.path());

    NamedEvent quit(L"quit"), start(L"start");
    std::vector<std::unique_ptr<NamedEvent>> ready;
    std::vector<std::unique_ptr<Child>> holders;
    for (int i = 0; i < kHolders; ++i) {
        ready.push_back(std::make_unique<NamedEvent>(L"ready"));
        holders.push_back(std::make_unique<Child>(
            L"temp_child.exe", std::vector<std::wstring>{L"hold", ready.back()->name(), quit.name(), Pid(kFiles)},
            env));
    }
    for (auto& r : ready) ASSERT_TRUE(r->WaitFor(60000));

    std::vector<std::wstring> stale;
    EndedProcess ended;
    stale.push_back(root + L"\\pid_" + Pid(ended.pid()));
    for (int i = 0; i < kStale; ++i) stale.push_back(root + L"\\pid_" + Pid(1999999000u + 4u * i));
    for (const auto& path : stale) MakeProcessFolder(path);

    std::vector<std::unique_ptr<Child>> sweepers;
    for (int i = 0; i < kSweepers; ++i)
        sweepers.push_back(std::make_unique<Child>(
            L"temp_child.exe", std::vector<std::wstring>{L"sweep", start.name(), root, L"25"}, env));
    start.Set();
    for (auto& sweeper : sweepers) EXPECT_EQ(0u, sweeper->Wait()) << sweeper->output();

    for (const auto& path : stale) EXPECT_FALSE(Exists(path)) << Narrow(path);
    for (auto& holder : holders) {
        const std::wstring held = root + L"\\pid_" + Pid(holder->pid()) + L"\\held";
        EXPECT_EQ(size_t{kFiles}, ListFolder(held).size()) << Narrow(held);
    }
    quit.Set();
    for (auto& holder : holders) {
        EXPECT_EQ(0u, holder->Wait()) << holder->output();
        EXPECT_FALSE(Exists(root + L"\\pid_" + Pid(holder->pid())));
    }
}

// A sweep lists every folder below its root, those of running processes
// too. A process deleting a folder of its own meanwhile must not be refused
// because a sweep has that folder open, and the folder must go.
TEST(ConcurrentSweeps, ARunningProcessDeletesItsFoldersWhileOthersSweep) {
    constexpr int kRounds = 200;
    ScratchDir temp(L"delete-while-swept");
    const std::wstring root = temp / L"OrvexSoft";
    const std::wstring own = root + L"\\pid_" + Self();
    MakeDirs(own);

    std::atomic<bool> stop{false};
    std::thread sweeping([&] {
        while (!stop.load()) Sweeper::Run(root);
    });
    int refused = 0;
    std::string failure;
    try {
        for (int round = 0; round < kRounds; ++round) {
            const std::wstring work = own + L"\\work" + std::to_wstring(round);
            MakeDirs(work + L"\\sub");
            WriteTextFile(work + L"\\a.tmp");
            WriteTextFile(work + L"\\sub\\b.tmp");
            if (opal_Directory_Delete(work.c_str()) != 1) ++refused;
        }
    } catch (const std::exception& e) {
        failure = e.what();
    }
    stop = true;
    sweeping.join();
    EXPECT_EQ("", failure);
    EXPECT_EQ(0, refused) << "of " << kRounds << " deletions";
    EXPECT_EQ(std::vector<std::wstring>{}, ListFolder(own));
}

}  // namespace

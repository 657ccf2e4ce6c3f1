// The directory walk and the recursive delete on real trees.

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/test_kit.h"
#include "opal/opal.h"

using opaltest::CurrentDirectory;
using opaltest::ScratchDir;

namespace {

using Names = std::set<std::wstring>;

// What a walk reported, in order: 'f' for the file callback, 'd' for the
// directory callback. `refuse` picks the entries a callback answers 0 for.
struct Recorder {
    std::vector<std::pair<char, std::wstring>> seen;
    std::function<bool(char kind, const std::wstring& path)> refuse;

    int Take(char kind, const opal_char* path) {
        seen.emplace_back(kind, path);
        return refuse && refuse(kind, path) ? 0 : 1;
    }
    Names Relative(char kind, const std::wstring& root) const {
        Names names;
        for (const auto& [k, path] : seen)
            if (k == kind) names.insert(path.substr(root.size() + 1));
        return names;
    }
};

int OPAL_CALL RecordFile(const opal_char* path, void* user) { return static_cast<Recorder*>(user)->Take('f', path); }
int OPAL_CALL RecordDirectory(const opal_char* path, void* user) {
    return static_cast<Recorder*>(user)->Take('d', path);
}

std::wstring Parent(const std::wstring& path) { return path.substr(0, path.find_last_of(L'\\')); }

// A directory is reported before anything inside it, and within each
// directory everything below its subdirectories comes before its own files.
void ExpectWalkOrder(const Recorder& r, const std::wstring& root) {
    for (std::size_t i = 0; i < r.seen.size(); ++i) {
        const std::wstring& path = r.seen[i].second;
        ASSERT_EQ(0u, path.rfind(root + L"\\", 0)) << "outside the walked directory: " << path;
        const std::wstring parent = Parent(path);
        if (parent != root) {
            auto before = std::find(r.seen.begin(), r.seen.begin() + i, std::make_pair('d', parent));
            EXPECT_NE(r.seen.begin() + i, before) << path << " came before its directory";
        }
        if (r.seen[i].first != 'f') continue;
        for (std::size_t j = i + 1; j < r.seen.size(); ++j) {
            const std::wstring& later = r.seen[j].second;
            const bool inSubdirectory = later.rfind(parent + L"\\", 0) == 0 &&
                                        (r.seen[j].first == 'd' || Parent(later) != parent);
            EXPECT_FALSE(inSubdirectory) << later << " came after the file " << path;
        }
    }
}

// root: a.txt b.log README h.txt(hidden) d1\x.txt d1\inner\y.txt
//       d1\inner\deep\ d2\z.txt hd\(hidden) hd\w.txt
void BuildTree(const std::wstring& root) {
    using opaltest::Join;
    for (const wchar_t* d : {L"d1", L"d1\\inner", L"d1\\inner\\deep", L"d2", L"hd"}) opaltest::MakeDir(Join(root, d));
    for (const wchar_t* f : {L"a.txt", L"b.log", L"README", L"h.txt", L"d1\\x.txt", L"d1\\inner\\y.txt",
                             L"d2\\z.txt", L"hd\\w.txt"})
        opaltest::WriteTextFile(Join(root, f));
    opaltest::SetAttributes(Join(root, L"h.txt"), FILE_ATTRIBUTE_HIDDEN);
    opaltest::SetAttributes(Join(root, L"hd"), FILE_ATTRIBUTE_HIDDEN);
}


// A shell shortcut (.lnk) to `target`, made through the shell's own link
// object, as Explorer makes one.
void MakeShortcut(const std::wstring& shortcut, const std::wstring& target) {
    ASSERT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    IShellLinkW* link = nullptr;
    ASSERT_TRUE(SUCCEEDED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                             reinterpret_cast<void**>(&link))));
    IPersistFile* file = nullptr;
    const bool made = SUCCEEDED(link->SetPath(target.c_str())) &&
                      SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
                      SUCCEEDED(file->Save(shortcut.c_str(), TRUE));
    if (file) file->Release();
    link->Release();
    ::CoUninitialize();
    ASSERT_TRUE(made);
    ASSERT_TRUE(opaltest::FileExists(shortcut));
}

class TraverseTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(BuildTree(root.path())); }

    int Walk(Recorder& r, const opal_char* pattern, int recurse, int hidden, const std::wstring& path = L"") {
        const std::wstring& dir = path.empty() ? root.path() : path;
        return opal_Directory_Traverse(dir.c_str(), &r, RecordFile, RecordDirectory, pattern, recurse, hidden);
    }

    ScratchDir root;
};

TEST_F(TraverseTest, ReportsByTheSwitchesAndPattern) {
    const Names topFiles = {L"a.txt", L"b.log", L"README"};
    const Names allFiles = {L"a.txt", L"b.log", L"README", L"d1\\x.txt", L"d1\\inner\\y.txt", L"d2\\z.txt"};
    const Names dirs = {L"d1", L"d1\\inner", L"d1\\inner\\deep", L"d2"};
    auto with = [](Names names, std::initializer_list<const wchar_t*> more) {
        names.insert(more.begin(), more.end());
        return names;
    };
    struct Case {
        const wchar_t* pattern;
        int recurse, hidden;
        Names files, directories;
    } cases[] = {
        {nullptr, 0, 0, topFiles, {}},
        {nullptr, 0, 1, with(topFiles, {L"h.txt"}), {}},
        {nullptr, 1, 0, allFiles, dirs},
        {nullptr, 1, 1, with(allFiles, {L"h.txt", L"hd\\w.txt"}), with(dirs, {L"hd"})},
        // "*.*" is every file, as for the system, also those without a dot.
        {L"*.*", 1, 0, allFiles, dirs},
        {L"*", 1, 0, allFiles, dirs},
        // The pattern filters files only; every directory is still walked.
        {L"*.txt", 1, 1, {L"a.txt", L"h.txt", L"d1\\x.txt", L"d1\\inner\\y.txt", L"d2\\z.txt", L"hd\\w.txt"},
         with(dirs, {L"hd"})},
        {L"*.log", 0, 0, {L"b.log"}, {}},
        {L"*.pdf", 1, 0, {}, dirs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "pattern " << (c.pattern ? c.pattern : L"(null)") << " recurse "
                                        << c.recurse << " hidden " << c.hidden);
        Recorder r;
        const int count = Walk(r, c.pattern, c.recurse, c.hidden);
        EXPECT_EQ(c.files, r.Relative('f', root.path()));
        EXPECT_EQ(c.directories, r.Relative('d', root.path()));
        EXPECT_EQ(static_cast<int>(r.seen.size()), count);
        EXPECT_EQ(r.seen.size(), c.files.size() + c.directories.size()) << "an entry was reported twice";
        ExpectWalkOrder(r, root.path());
    }
}

TEST_F(TraverseTest, NullCallbacksWalkAndCountNothing) {
    EXPECT_EQ(0, opal_Directory_Traverse(root.path().c_str(), nullptr, nullptr, nullptr, nullptr, 1, 1));
    // One callback null: its entries are neither reported nor counted, and
    // the walk still goes through every directory.
    Recorder dirs;
    EXPECT_EQ(4, opal_Directory_Traverse(root.path().c_str(), &dirs, nullptr, RecordDirectory, nullptr, 1, 0));
    EXPECT_EQ(4u, dirs.Relative('d', root.path()).size());
    Recorder files;
    EXPECT_EQ(6, opal_Directory_Traverse(root.path().c_str(), &files, RecordFile, nullptr, nullptr, 1, 0));
    EXPECT_EQ(6u, files.Relative('f', root.path()).size());
}

TEST_F(TraverseTest, PathsAreInWindowsFormWhateverTheGivenForm) {
    std::wstring forward = root.path() + L"/";
    std::replace(forward.begin(), forward.end(), L'\\', L'/');
    for (const std::wstring& given : {forward, root.path() + L"\\"}) {
        Recorder r;
        Walk(r, nullptr, 1, 0, given);
        EXPECT_EQ(Names({L"d1", L"d1\\inner", L"d1\\inner\\deep", L"d2"}), r.Relative('d', root.path()))
            << given;
        for (const auto& entry : r.seen) EXPECT_EQ(std::wstring::npos, entry.second.find(L"\\\\")) << entry.second;
    }
}

TEST_F(TraverseTest, DirectoryRefusedEndsTheSubdirectoriesButNotTheFiles) {
    Recorder r;
    std::wstring refused;
    r.refuse = [&](char kind, const std::wstring& path) {
        if (kind != 'd' || !refused.empty()) return false;
        refused = path;
        return true;
    };
    const int count = Walk(r, nullptr, 1, 0);
    // Only the refused directory of the top level was reported and nothing
    // below it or after it; the top level's own files all were.
    EXPECT_EQ(Names({refused.substr(root.path().size() + 1)}), r.Relative('d', root.path()));
    EXPECT_EQ(Names({L"a.txt", L"b.log", L"README"}), r.Relative('f', root.path()));
    EXPECT_EQ(3, count);
}

TEST_F(TraverseTest, FileRefusedEndsThatDirectorysFilesOnly) {
    Recorder r;
    std::wstring refused;
    r.refuse = [&](char kind, const std::wstring& path) {
        if (kind != 'f' || Parent(path) != root.path() || !refused.empty()) return false;
        refused = path;
        return true;
    };
    const int count = Walk(r, nullptr, 1, 0);
    Names files = r.Relative('f', root.path());
    EXPECT_EQ(Names({L"d1\\x.txt", L"d1\\inner\\y.txt", L"d2\\z.txt", refused.substr(root.path().size() + 1)}),
              files);
    EXPECT_EQ(4u, r.Relative('d', root.path()).size());
    EXPECT_EQ(7, count) << "the refused file is not counted";
}

TEST_F(TraverseTest, NothingToOpenCallsNothing) {
    opaltest::WriteTextFile(root / L"plain.txt");
    for (const std::wstring& path : {root / L"missing", root / L"plain.txt", std::wstring()}) {
        Recorder r;
        EXPECT_EQ(0, opal_Directory_Traverse(path.c_str(), &r, RecordFile, RecordDirectory, nullptr, 1, 1)) << path;
        EXPECT_TRUE(r.seen.empty()) << path;
    }
    Recorder r;
    EXPECT_EQ(0, opal_Directory_Traverse(nullptr, &r, RecordFile, RecordDirectory, nullptr, 1, 1));
    EXPECT_TRUE(r.seen.empty());
}

// ---- Recursive delete ---------------------------------------------------

TEST(DeleteTest, RemovesWholeTreesWhateverTheGivenForm) {
    ScratchDir parent;
    std::wstring forward = parent / L"t3/";
    std::replace(forward.begin(), forward.end(), L'\\', L'/');
    struct Case {
        std::wstring tree, given;
    } cases[] = {
        {parent / L"t1", parent / L"t1"},
        {parent / L"t2", parent / L"t2\\"},
        {parent / L"t3", forward},
    };
    for (const auto& c : cases) {
        opaltest::MakeDir(c.tree);
        ASSERT_NO_FATAL_FAILURE(BuildTree(c.tree));
        opaltest::MakeDir(opaltest::Join(c.tree, L"hd\\hidden-inside"));
        opaltest::WriteTextFile(opaltest::Join(c.tree, L"hd\\hidden-inside\\.profile"));
        opaltest::SetAttributes(opaltest::Join(c.tree, L"hd\\hidden-inside\\.profile"), FILE_ATTRIBUTE_HIDDEN);
        EXPECT_EQ(1, opal_Directory_Delete(c.given.c_str())) << c.given;
        EXPECT_FALSE(opaltest::Exists(c.tree)) << c.given;
    }
    opaltest::MakeDir(parent / L"empty");
    EXPECT_EQ(1, opal_Directory_Delete((parent / L"empty").c_str()));
    EXPECT_FALSE(opaltest::Exists(parent / L"empty"));
    EXPECT_TRUE(opaltest::ListTree(parent.path()).empty());
}

TEST(DeleteTest, ReadOnlyFileKeepsItsDirectoriesUpToTheTop) {
    ScratchDir root;
    for (const wchar_t* d : {L"a", L"a\\b", L"a\\b\\c", L"other"}) opaltest::MakeDir(root / d);
    for (const wchar_t* f : {L"top.txt", L"a\\b\\ro.txt", L"a\\b\\c\\deep.txt", L"other\\o.txt"})
        opaltest::WriteTextFile(root / f);
    opaltest::SetAttributes(root / L"a\\b\\ro.txt", FILE_ATTRIBUTE_READONLY);

    EXPECT_EQ(0, opal_Directory_Delete(root.path().c_str()));
    EXPECT_TRUE(opaltest::FileExists(root / L"a\\b\\ro.txt"));
    for (const std::wstring& d : {root / L"a\\b", root / L"a", root.path()}) EXPECT_TRUE(opaltest::DirExists(d)) << d;
    // What holds no read-only file went.
    EXPECT_FALSE(opaltest::Exists(root / L"a\\b\\c"));
    EXPECT_FALSE(opaltest::Exists(root / L"other"));
}

// Another process listing a folder of the tree holds it open for a moment:
// a folder inside is removed only once that listing closes it (its parent
// is not empty until then), and one listed without delete sharing cannot
// be removed meanwhile. The delete waits for that instead of failing.
TEST(DeleteTest, AFolderListedElsewhereForAMomentIsWaitedFor) {
    const struct {
        const wchar_t* held;
        DWORD sharing;
    } cases[] = {
        {L"tree\\sub", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
        {L"tree\\sub", FILE_SHARE_READ | FILE_SHARE_WRITE},
        {L"tree", FILE_SHARE_READ | FILE_SHARE_WRITE},
    };
    for (const auto& c : cases) {
        ScratchDir parent;
        const std::wstring tree = parent / L"tree";
        opaltest::MakeDir(tree);
        opaltest::MakeDir(tree + L"\\sub");
        opaltest::WriteTextFile(tree + L"\\sub\\s.txt");
        opaltest::WriteTextFile(tree + L"\\t.txt");
        HANDLE held = ::CreateFileW((parent / c.held).c_str(), FILE_LIST_DIRECTORY | SYNCHRONIZE, c.sharing, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, held);
        std::thread closer([held] {
            ::Sleep(20);
            ::CloseHandle(held);
        });
        const int answer = opal_Directory_Delete(tree.c_str());
        closer.join();
        EXPECT_EQ(1, answer) << opaltest::Narrow(c.held) << " sharing " << c.sharing;
        EXPECT_TRUE(opaltest::ListTree(parent.path()).empty()) << opaltest::Narrow(c.held);
    }
}

TEST(DeleteTest, RelativePathIsBelowTheCurrentDirectory) {
    ScratchDir cwdDir;
    opaltest::MakeDir(cwdDir / L"victim");
    opaltest::WriteTextFile(cwdDir / L"victim\\v.txt");
    opaltest::WriteTextFile(cwdDir / L"keep.txt");
    CurrentDirectory cwd(cwdDir.path());
    EXPECT_EQ(1, opal_Directory_Delete(L"victim"));
    EXPECT_EQ(std::vector<std::wstring>{L"keep.txt"}, opaltest::ListTree(cwdDir.path()));
}

TEST(DeleteTest, FileOrNothingIsNotDeleted) {
    ScratchDir dir;
    opaltest::WriteTextFile(dir / L"plain.txt");
    EXPECT_EQ(0, opal_Directory_Delete((dir / L"plain.txt").c_str()));
    EXPECT_TRUE(opaltest::FileExists(dir / L"plain.txt"));
    EXPECT_EQ(0, opal_Directory_Delete((dir / L"missing").c_str()));
}

TEST(DeleteTest, AShortcutIsNeverGoneThrough) {
    // A shortcut to a full directory: the delete and the walk see a file,
    // answer 0 and leave both the shortcut and its target as they were.
    ScratchDir dir;
    opaltest::MakeDir(dir / L"target");
    ASSERT_NO_FATAL_FAILURE(BuildTree(dir / L"target"));
    ASSERT_NO_FATAL_FAILURE(MakeShortcut(dir / L"target.lnk", dir / L"target"));
    const auto before = opaltest::ListTree(dir.path());

    wchar_t full[MAX_PATH] = L"";
    ASSERT_EQ(1, opal_Path_GetFullPath((dir / L"target.lnk").c_str(), MAX_PATH, full));
    EXPECT_EQ(0, _wcsicmp((dir / L"target").c_str(), full)) << "the full path still resolves a shortcut: " << full;

    for (const std::wstring& given : {dir / L"target.lnk", dir / L"target.lnk\\", dir / L"sub\\..\\target.lnk"}) {
        EXPECT_EQ(0, opal_Directory_Delete(given.c_str())) << given;
        Recorder r;
        EXPECT_EQ(0, opal_Directory_Traverse(given.c_str(), &r, RecordFile, RecordDirectory, nullptr, 1, 1)) << given;
        EXPECT_TRUE(r.seen.empty()) << given;
        EXPECT_EQ(0, opal_Directory_CreateDirectory(given.c_str())) << given;
        EXPECT_EQ(before, opaltest::ListTree(dir.path())) << given;
    }
    // Relative to the current directory, too.
    CurrentDirectory cwd(dir.path());
    EXPECT_EQ(0, opal_Directory_Delete(L"target.lnk"));
    EXPECT_EQ(before, opaltest::ListTree(dir.path()));
}

TEST(DeleteTest, NeverFallsBackOnTheCurrentDirectory) {
    // The path each case gives, from the current directory; none is null.
    struct Case {
        const char* what;
        std::function<std::optional<std::wstring>(const std::wstring& cwd)> path;
    } cases[] = {
        {"null", [](const std::wstring&) { return std::nullopt; }},
        {"empty", [](const std::wstring&) { return std::wstring(); }},
        // One character too many for the 260-character buffer and its
        // terminator.
        {"full form of 260 characters",
         [](const std::wstring& cwd) { return std::wstring(260 - cwd.size() - 1, L'r'); }},
        {"long relative path", [](const std::wstring&) { return std::wstring(300, L'r'); }},
        {"long absolute path", [](const std::wstring&) { return L"C:\\" + std::wstring(300, L'a'); }},
    };
    for (const auto& c : cases) {
        // A current directory full of files: a delete that took it for the
        // given path would empty it.
        ScratchDir full;
        opaltest::MakeDir(full / L"sub");
        for (const wchar_t* f : {L"one.txt", L"two", L"sub\\three.txt"}) opaltest::WriteTextFile(full / f);
        const auto before = opaltest::ListTree(full.path());
        CurrentDirectory cwd(full.path());

        const auto path = c.path(full.path());
        EXPECT_EQ(0, opal_Directory_Delete(path ? path->c_str() : nullptr)) << c.what;
        EXPECT_EQ(before, opaltest::ListTree(full.path())) << c.what;
    }
}

TEST(DeleteTest, LargeTreeLeavesNothing) {
    // 40 directories holding 49 each: 2,000 directories, 10 files in each.
    ScratchDir parent;
    const std::wstring root = parent / L"big";
    opaltest::MakeDir(root);
    int directories = 0, files = 0;
    auto fill = [&](const std::wstring& dir) {
        ++directories;
        for (int f = 0; f < 10; ++f, ++files) opaltest::WriteTextFile(opaltest::Join(dir, L"f" + std::to_wstring(f) + L".dat"));
    };
    for (int i = 0; i < 40; ++i) {
        const std::wstring top = opaltest::Join(root, L"d" + std::to_wstring(i));
        opaltest::MakeDir(top);
        fill(top);
        for (int j = 0; j < 49; ++j) {
            const std::wstring inner = opaltest::Join(top, L"e" + std::to_wstring(j));
            opaltest::MakeDir(inner);
            fill(inner);
        }
    }
    ASSERT_EQ(2000, directories);
    ASSERT_EQ(20000, files);
    EXPECT_EQ(1, opal_Directory_Delete(root.c_str()));
    EXPECT_FALSE(opaltest::Exists(root));
    EXPECT_TRUE(opaltest::ListTree(parent.path()).empty());
}

// ---- Links inside a tree --------------------------------------------------

// Made by the test's CTest fixture from the Linux side (Wine sees a Unix
// symbolic link to a directory as a directory with a reparse point):
//   outside\o1.txt outside\README outside\deep\o2.txt   the folder linked to
//   tree\t.txt tree\sub\s.txt tree\link -> outside      a tree holding links
//   tree\sub\abslink -> outside (absolute link)
//   rootlink -> outside                                 a link given as the tree
class LinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* where = std::getenv("OPAL_FS_LINK_FIXTURE");
        if (where == nullptr) GTEST_SKIP() << "OPAL_FS_LINK_FIXTURE unset: run through ctest";
        for (const char* c = where; *c; ++c) fixture += *c == '/' ? L'\\' : static_cast<wchar_t>(*c);
        ASSERT_TRUE(opaltest::DirExists(fixture)) << "the link fixture was not made";
        for (const wchar_t* link : {L"tree\\link", L"tree\\sub\\abslink", L"rootlink"}) {
            const DWORD a = opaltest::Attributes(Path(link));
            ASSERT_NE(INVALID_FILE_ATTRIBUTES, a);
            ASSERT_EQ(DWORD(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT),
                      a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
                << "not a directory link: " << link;
        }
    }
    std::wstring Path(const wchar_t* relative) const { return opaltest::Join(fixture, relative); }
    void ExpectOutsideWhole() const {
        EXPECT_EQ(std::vector<std::wstring>({L"README", L"deep\\", L"deep\\o2.txt", L"o1.txt"}), Sorted(L"outside"));
    }
    std::vector<std::wstring> Sorted(const wchar_t* relative) const {
        auto names = opaltest::ListTree(Path(relative));
        std::sort(names.begin(), names.end());
        return names;
    }

    std::wstring fixture;
};

TEST_F(LinkTest, TheExportedWalkGoesThroughLinks) {
    Recorder r;
    opal_Directory_Traverse(Path(L"tree").c_str(), &r, RecordFile, RecordDirectory, nullptr, 1, 1);
    const Names files = r.Relative('f', Path(L"tree"));
    EXPECT_EQ(1u, files.count(L"link\\o1.txt"));
    EXPECT_EQ(1u, files.count(L"sub\\abslink\\deep\\o2.txt"));
}

TEST_F(LinkTest, DeleteNeverLeavesItsTree) {
    const int answer = opal_Directory_Delete(Path(L"tree").c_str());
    ExpectOutsideWhole();
    // A link goes as a link where the system can remove one; where it
    // cannot, it stays and so does the tree, with the answer 0.
    if (answer == 1) {
        EXPECT_FALSE(opaltest::Exists(Path(L"tree")));
    } else {
        EXPECT_EQ(0, answer);
        EXPECT_EQ(std::vector<std::wstring>({L"link\\", L"sub\\", L"sub\\abslink\\"}), Sorted(L"tree"));
    }

    const int rootAnswer = opal_Directory_Delete(Path(L"rootlink").c_str());
    ExpectOutsideWhole();
    EXPECT_EQ(rootAnswer == 0, opaltest::Exists(Path(L"rootlink")));
}

// A drive root is never emptied, however it is named. The tests' own drive
// R: (made from the Linux side) names a scratch folder, so that a root that
// were emptied could only cost that folder.
TEST(DeleteTest, ARootIsNeverEmptied) {
    if (std::getenv("OPAL_ROOT_FIXTURE") == nullptr) GTEST_SKIP() << "no drive of the tests' own";
    const std::wstring root = L"R:\\";
    ASSERT_TRUE(opaltest::FileExists(root + L"kept.txt"));
    EXPECT_EQ(0, opal_Directory_Delete(root.c_str()));
    EXPECT_EQ(0, opal_Directory_Delete(L"R:"));
    EXPECT_EQ(0, opal_Directory_Delete(L"R:/"));
    {
        opaltest::CurrentDirectory onTheDrive(root);
        wchar_t current[MAX_PATH] = {};
        ::GetCurrentDirectoryW(MAX_PATH, current);
        // "\\\\" and "\\" name the current drive's root: only tried there.
        if (_wcsicmp(current, root.c_str()) == 0) {
            EXPECT_EQ(0, opal_Directory_Delete(L"\\\\"));
            EXPECT_EQ(0, opal_Directory_Delete(L"\\"));
            EXPECT_EQ(0, opal_Directory_Delete(L"."));
        } else {
            ADD_FAILURE() << "the drive could not be made current";
        }
    }
    EXPECT_TRUE(opaltest::FileExists(root + L"kept.txt"));
    EXPECT_TRUE(opaltest::DirExists(root + L"sub"));
}

}  // namespace

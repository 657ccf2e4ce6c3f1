// The file-system figures beside the system's own calls on the same inputs:
// the full path against GetFullPathNameW and GetLongPathNameW, the walk
// against a FindFirstFileExW recursion that counts the same entries, and the
// recursive delete against a plain FindFirstFileW/DeleteFileW/
// RemoveDirectoryW recursion on the same tree.

#include <windows.h>

#include <benchmark/benchmark.h>

#include "support/test_kit.h"

#include <cwchar>
#include <utility>
#include <string>
#include <vector>

#include "opal/opal.h"
#include "support/counting.h"

namespace {

using opalbench::CountAndReport;
using opalbench::CountingScope;
using opalbench::OpalName;
using opalbench::PlatformName;

// Capacity in characters of every path buffer here. Both full-path figures write to the one g_out,
// so each answer overwrites the last.
constexpr unsigned kCap = MAX_PATH;
wchar_t g_out[kCap];

// The bench's own folder below the temporary folder, made at start.
const std::wstring& BenchRoot() {
    // Made on the first call and kept for the process. The process id in the name keeps two runs
    // at the same time out of each other's trees.
    static const std::wstring root = [] {
        const std::wstring path = opaltest::SystemTempFolder() + L"\\opal-bench-" + std::to_wstring(::GetCurrentProcessId());
        ::CreateDirectoryW(path.c_str(), nullptr);
        return path;
    }();
    return root;
}

// ---- full path -------------------------------------------------------------

// Existing and missing files, dots to resolve, a network path, and a short
// name where the file system has one.
const std::vector<std::wstring>& FullPathInputs() {
    static const std::vector<std::wstring> inputs = [] {
        // The long folder and its file must be on disk before the list is used, as
        // GetShortPathNameW and GetLongPathNameW look them up there. The folder "x" is never made:
        // its ".." is resolved in the text alone.
        const std::wstring& root = BenchRoot();
        const std::wstring longDir = root + L"\\a folder with a long name";
        ::CreateDirectoryW(longDir.c_str(), nullptr);
        opaltest::WriteTextFile(longDir + L"\\existing file.txt", "");
        std::vector<std::wstring> made = {
            longDir + L"\\existing file.txt",
            longDir + L"\\missing.txt",
            root + L"\\x\\..\\a folder with a long name\\.\\existing file.txt",
            L"\\\\server\\share\\dir\\file.txt",
            L"C:\\windows\\system32\\kernel32.dll",
        };
        wchar_t shortName[MAX_PATH];
        // A volume without short names gives the long path back unchanged, and the input is then
        // left out, so the list holds five or six entries. The figure's name in main carries the
        // actual number.
        if (::GetShortPathNameW(longDir.c_str(), shortName, MAX_PATH) != 0 && longDir != shortName)
            made.push_back(std::wstring(shortName) + L"\\existing file.txt");
        return made;
    }();
    return inputs;
}

template <typename Each>
void RunOver(benchmark::State& state, const std::vector<std::wstring>& inputs, Each each) {
    // One iteration is a pass over the whole list, so the reported time is for all inputs
    // together. The item count brings it back to single paths: 1,000 iterations over 6 inputs are
    // 6,000 items.
    for (auto _ : state)
        for (const auto& input : inputs) each(input.c_str());
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(inputs.size()));
    state.counters["inputs"] = static_cast<double>(inputs.size());
    CountAndReport(
        state,
        [&] {
            for (const auto& input : inputs) each(input.c_str());
        },
        50);
}

void FullPathOpal(benchmark::State& state) {
    RunOver(state, FullPathInputs(),
            [](const wchar_t* p) { benchmark::DoNotOptimize(opal_Path_GetFullPath(p, kCap, g_out)); });
}

void FullPathPlatform(benchmark::State& state) {
    RunOver(state, FullPathInputs(), [](const wchar_t* p) {
        wchar_t full[kCap];
        // This step works on the text alone and so succeeds for missing files too.
        // GetLongPathNameW needs the path to exist, so for "missing.txt" it returns 0 and the
        // plain full path is the answer.
        if (::GetFullPathNameW(p, kCap, full, nullptr) == 0) return;
        if (::GetLongPathNameW(full, g_out, kCap) == 0) wcscpy_s(g_out, kCap, full);
    });
}

// ---- recursive delete ------------------------------------------------------

// A tree of `directories` directories holding `files` empty files each: top
// folders of 50 (one and 49 inside it), as a temporary folder grows.
struct TreeShape {
    int directories;
    int files;
};

// Returns the number of directories made, without the root itself. For 120 directories, d0 and d1
// get 49 inner folders each, and d2 gets 19 before the inner loop stops at the exact count.
int BuildTree(const std::wstring& root, TreeShape shape) {
    ::CreateDirectoryW(root.c_str(), nullptr);
    int made = 0;
    // Makes one directory with its files and counts it. CreateDirectoryW makes only the last level
    // of a path, so a top folder has to be filled before the folders inside it.
    auto fill = [&](const std::wstring& dir) {
        ::CreateDirectoryW(dir.c_str(), nullptr);
        ++made;
        for (int f = 0; f < shape.files; ++f) opaltest::WriteTextFile(dir + L"\\f" + std::to_wstring(f) + L".dat", "");
    };
    for (int top = 0; made < shape.directories; ++top) {
        const std::wstring topDir = root + L"\\d" + std::to_wstring(top);
        fill(topDir);
        for (int inner = 0; inner < 49 && made < shape.directories; ++inner)
            fill(topDir + L"\\e" + std::to_wstring(inner));
    }
    return made;
}

// The plain recursion: list, delete files, recurse into directories (a link
// is removed as a link), remove the directory. `path` is extended in place.
bool PlainDelete(std::wstring& path) {
    const std::size_t length = path.size();
    path += L"\\*";
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW(path.c_str(), &data);
    // Takes the wildcard off before anything can return, so the caller gets its path back
    // unchanged even when the listing fails.
    path.resize(length);
    if (find == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    do {
        const wchar_t* name = data.cFileName;
        // Skips only "." and "..", which would lead the recursion back into this directory or up
        // to its parent. A name such as ".x" goes on to be deleted.
        if (name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0))) continue;
        path += L'\\';
        path += name;
        // The call stands before "&& ok" so that it still runs after an earlier failure: one
        // locked file makes the result false but does not stop the rest from being deleted.
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            ok = ::DeleteFileW(path.c_str()) && ok;
        else if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
            ok = ::RemoveDirectoryW(path.c_str()) && ok;
        else
            ok = PlainDelete(path) && ok;
        path.resize(length);
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    // The search handle is closed first because an open one keeps the directory in use. If an
    // entry was left behind, this call fails as well, and the false result passes up to the top.
    return ::RemoveDirectoryW(path.c_str()) && ok;
}

template <typename Delete>
void RunDelete(benchmark::State& state, Delete remove) {
    const TreeShape shape{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
    const std::wstring tree = BenchRoot() + L"\\tree";
    opalbench::Counts counts;
    for (auto _ : state) {
        // Building is outside the two clock reads, and only the time handed to SetIterationTime
        // counts, so the cost of making the tree does not show in the figure.
        BuildTree(tree, shape);
        // The counting thunks cost nanoseconds beside calls of tens of
        // microseconds each: the delete is counted while it is timed.
        CountingScope scope;
        LARGE_INTEGER start, end, frequency;
        ::QueryPerformanceFrequency(&frequency);
        ::QueryPerformanceCounter(&start);
        const bool removed = remove(tree);
        ::QueryPerformanceCounter(&end);
        // Read after the second clock reading, so taking the counts is not timed. Each iteration
        // overwrites the last one's counts.
        counts = scope.PerOperation(1);
        state.SetIterationTime(double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart));
        if (!removed) state.SkipWithError("the tree was not removed");
    }
    opalbench::Report(state, counts);
    // Each directory counts as itself plus its files: 2,000 directories of 10 files are 22,000
    // entries. The tree's root is not among them.
    const double entries = double(shape.directories) * (1 + shape.files);
    state.counters["allocs/entry"] = counts.allocations / entries;
    state.counters["calls/entry"] = counts.systemCalls / entries;
}

void DeleteOpal(benchmark::State& state) {
    RunDelete(state, [](const std::wstring& tree) { return opal_Directory_Delete(tree.c_str()) == 1; });
}

void DeletePlatform(benchmark::State& state) {
    RunDelete(state, [](const std::wstring& tree) {
        // PlainDelete changes its argument in place, so it gets a copy. The copy is made inside
        // the timed and counted call.
        std::wstring path = tree;
        return PlainDelete(path);
    });
}

// ---- directory walk ----------------------------------------------------------

// The walked tree of each shape, made once.
const std::wstring& WalkTree(TreeShape shape) {
    // Both sides of a figure, and repeated runs of one benchmark, find the same tree here by its
    // shape. The returned reference points into the vector, so it holds only until a new shape is
    // added.
    static std::vector<std::pair<std::pair<int, int>, std::wstring>> made;
    for (const auto& [key, path] : made)
        if (key == std::make_pair(shape.directories, shape.files)) return path;
    const std::wstring path = BenchRoot() + L"\\walk-" + std::to_wstring(shape.directories) + L"x" +
                              std::to_wstring(shape.files);
    BuildTree(path, shape);
    made.push_back({{shape.directories, shape.files}, path});
    return made.back().second;
}

// Serves as both callbacks of the traversal, so files and directories add up in the one int that
// WalkOpal passes as `user`.
int OPAL_CALL CountEntry(const opal_char* /*path*/, void* user) {
    ++*static_cast<int*>(user);
    return 1;
}

// The plain recursion: every entry below `path` (extended in place),
// hidden ones too, counted; directories entered, links too.
int PlainWalk(std::wstring& path) {
    const std::size_t length = path.size();
    path += L"\\*";
    WIN32_FIND_DATAW data;
    // The basic level leaves out the short names and the large fetch asks for more entries at a
    // time, which makes this a fast baseline to compare with.
    HANDLE find = ::FindFirstFileExW(path.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                     FIND_FIRST_EX_LARGE_FETCH);
    path.resize(length);
    // A directory that cannot be listed adds nothing; the shortfall then shows in RunWalk's
    // comparison.
    if (find == INVALID_HANDLE_VALUE) return 0;
    int count = 0;
    do {
        const wchar_t* name = data.cFileName;
        if (name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0))) continue;
        // Counted before descending, so a directory counts for itself as well as for its contents,
        // while the starting folder is never counted.
        ++count;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            path += L'\\';
            path += name;
            count += PlainWalk(path);
            path.resize(length);
        }
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    return count;
}

template <typename Walk>
void RunWalk(benchmark::State& state, Walk walk) {
    const TreeShape shape{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
    // The tree is made here on first use, before the timed loop starts.
    const std::wstring& tree = WalkTree(shape);
    // For 200 directories of 10 files this is 2,200. Every iteration is checked against it, since
    // a walk that missed entries would look faster than it is.
    const int expected = shape.directories * (1 + shape.files);
    for (auto _ : state)
        if (walk(tree) != expected) {
            state.SkipWithError("the walk did not count every entry");
            break;
        }
    CountAndReport(state, [&] { walk(tree); }, 1);
    state.counters["entries"] = expected;
}

void WalkOpal(benchmark::State& state) {
    RunWalk(state, [](const std::wstring& tree) {
        int count = 0;
        opal_Directory_Traverse(tree.c_str(), &count, CountEntry, CountEntry, nullptr, 1, 1);
        return count;
    });
}

void WalkPlatform(benchmark::State& state) {
    RunWalk(state, [](const std::wstring& tree) {
        std::wstring path = tree;
        return PlainWalk(path);
    });
}

void RegisterWalk(const char* figure, TreeShape shape) {
    // Registers the two sides one after the other with the same shape, which reaches RunWalk as
    // range(0) and range(1).
    for (bool opal : {true, false}) {
        const std::string name = opal ? OpalName(figure) : PlatformName(figure);
        benchmark::RegisterBenchmark(name.c_str(), opal ? WalkOpal : WalkPlatform)
            ->Args({shape.directories, shape.files})
            ->Unit(benchmark::kMillisecond);
    }
}

// A delete uses up its tree, so each run is a single iteration on a fresh one, and further samples
// come from repetitions instead.
void RegisterDelete(const char* figure, TreeShape shape, int repetitions) {
    for (bool opal : {true, false}) {
        const std::string name = opal ? OpalName(figure) : PlatformName(figure);
        benchmark::RegisterBenchmark(name.c_str(), opal ? DeleteOpal : DeletePlatform)
            ->Args({shape.directories, shape.files})
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(repetitions)
            ->Unit(benchmark::kMillisecond);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Asking for the count already makes the bench folder and the input files, before the command
    // line is read.
    const std::string fullPath = "opal_Path_GetFullPath (" + std::to_string(FullPathInputs().size()) + " inputs)";
    benchmark::RegisterBenchmark(OpalName(fullPath).c_str(), FullPathOpal)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(PlatformName(fullPath).c_str(), FullPathPlatform)->Unit(benchmark::kMicrosecond);
    RegisterDelete("opal_Directory_Delete, 2,000 dirs, 20,000 files", {2000, 10}, 3);
    // From here the files per directory stay at 2 while the directories grow fourfold each time,
    // from 1,500 entries to 96,000, so a cost that grows faster than the tree stands out.
    RegisterDelete("opal_Directory_Delete, 500 dirs, 1,000 files", {500, 2}, 3);
    RegisterDelete("opal_Directory_Delete, 2,000 dirs, 4,000 files", {2000, 2}, 3);
    RegisterDelete("opal_Directory_Delete, 8,000 dirs, 16,000 files", {8000, 2}, 3);
    RegisterDelete("opal_Directory_Delete, 32,000 dirs, 64,000 files", {32000, 2}, 1);
    RegisterWalk("opal_Directory_Traverse, 200 dirs x 10 files", {200, 10});
    RegisterWalk("opal_Directory_Traverse, 2,000 dirs x 10 files", {2000, 10});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Runs last, because the walk trees are kept for reuse until the benchmarks end. PlainDelete
    // needs a string it can change, hence the copy; its result does not affect the exit code.
    std::wstring root = BenchRoot();
    PlainDelete(root);
    return 0;
}

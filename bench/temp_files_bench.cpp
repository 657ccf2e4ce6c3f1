// New temporary files beside the system's GetTempFileNameW, in folders of
// 10, 20,000 and 100,000 files: the cost of a new name must not grow with
// the folder.

#include <windows.h>

#include <benchmark/benchmark.h>

#include "support/test_kit.h"

#include <array>
#include <string>
#include <vector>

#include "base/wine_path.h"
#include "opal/temp_file_manager.h"
#include "support/counting.h"

namespace {

using opalbench::CountAndReport;
using opalbench::OpalName;
using opalbench::PlatformName;

const std::wstring& BenchRoot() {
    static const std::wstring root = [] {
        const std::wstring path =
            opaltest::SystemTempFolder() + L"\\opal-bench-files-" + std::to_wstring(::GetCurrentProcessId());
        ::CreateDirectoryW(path.c_str(), nullptr);
        return path;
    }();
    return root;
}

// Makes one empty file; under Wine through the exact path, since a new name
// given the Windows way is looked up through the whole folder and filling a
// folder of 100,000 that way takes many minutes.
void MakeFile(opal::wine::ExactPaths& exact, const std::wstring& path) {
    const std::wstring exactPath = exact.Of(path);
    HANDLE h = ::CreateFileW((exactPath.empty() ? path : exactPath).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
}

// A folder holding `files` files of other names for one side: the one
// bench/run.sh prepared (OPAL_BENCH_FILES\<files>\<side>), or one made here
// and removed at the end.
std::wstring FilledFolder(const wchar_t* side, int files) {
    if (const wchar_t* prepared = _wgetenv(L"OPAL_BENCH_FILES"))
        return std::wstring(prepared) + L"\\" + std::to_wstring(files) + L"\\" + side;
    const std::wstring folder = BenchRoot() + L"\\" + side + L"-" + std::to_wstring(files);
    if (::CreateDirectoryW(folder.c_str(), nullptr)) {
        opal::wine::ExactPaths exact;
        for (int i = 1; i <= files; ++i) MakeFile(exact, folder + L"\\f" + std::to_wstring(i) + L".dat");
    }
    return folder;
}

// The files a pass made are deleted after it, untimed, so that every pass
// starts from a folder of the same size.
void DeleteAll(const std::vector<std::wstring>& paths) {
    for (const std::wstring& path : paths) ::DeleteFileW(path.c_str());
}

constexpr int kCountRounds = 3;

// Room for the names of a pass: its timed calls, and the counting pass's
// rounds with the one call before them.
std::size_t NamesOfAPass(const benchmark::State& state) {
    return static_cast<std::size_t>(state.max_iterations) + kCountRounds + 1;
}

void NewTempFileOpal(benchmark::State& state) {
    orvex::pal::OrvexTempFileManager manager(FilledFolder(L"opal", static_cast<int>(state.range(0))).c_str());
    std::vector<std::wstring> made;
    made.reserve(NamesOfAPass(state));
    auto make = [&] { made.push_back(manager.GetTempFile(L"bench")); };
    for (auto _ : state) make();
    CountAndReport(state, make, kCountRounds);
    DeleteAll(made);
}

void NewTempFilePlatform(benchmark::State& state) {
    const std::wstring folder = FilledFolder(L"platform", static_cast<int>(state.range(0)));
    std::vector<std::array<wchar_t, MAX_PATH>> names;
    names.reserve(NamesOfAPass(state));
    auto make = [&] { ::GetTempFileNameW(folder.c_str(), L"bench", 0, names.emplace_back().data()); };
    for (auto _ : state) make();
    CountAndReport(state, make, kCountRounds);
    std::vector<std::wstring> made(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) made[i] = names[i].data();
    DeleteAll(made);
}

}  // namespace

int main(int argc, char** argv) {
    for (int files : {10, 20000, 100000}) {
        const std::string figure =
            "new temporary file, folder of " + std::to_string(files) + " files (vs GetTempFileNameW)";
        // The system's call takes tens of milliseconds in the largest folder
        // under Wine: it gets fewer rounds.
        benchmark::RegisterBenchmark(OpalName(figure).c_str(), NewTempFileOpal)
            ->Arg(files)
            ->Iterations(100)
            ->Repetitions(15)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(PlatformName(figure).c_str(), NewTempFilePlatform)
            ->Arg(files)
            ->Iterations(30)
            ->Repetitions(5)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    opaltest::RemoveTree(BenchRoot());
    return 0;
}

// The tracer beside a bare read of the block's level and a compare (level
// off) or the bare locked append of the same bytes that every record of the
// log costs at least: open for appending, lock, write, close (level on). The
// tracer is this program's own module tracer, attached to the process's
// settings block like OPal.dll's.

#include <windows.h>

#include <benchmark/benchmark.h>

#include "support/test_kit.h"

#include <cstring>
#include <string>

#include "opal/tracer.h"
#include "support/counting.h"

namespace {

using opalbench::CountAndReport;
using opalbench::OpalName;
using opalbench::PlatformName;
using namespace orvex::trace;

const std::wstring& BenchRoot() {
    static const std::wstring root = [] {
        const std::wstring path = opaltest::SystemTempFolder() + L"\\opal-bench-temp-" + std::to_wstring(::GetCurrentProcessId());
        ::CreateDirectoryW(path.c_str(), nullptr);
        return path;
    }();
    return root;
}

// ---- the tracer with the level off --------------------------------------------

// What a decision costs at least: one read of the level in the block and a
// comparison.
void BareLevelTest(benchmark::State& state) {
    TracerSettings* block = ModuleTracer().GetBlock();
    benchmark::DoNotOptimize(block);
    for (auto _ : state) {
        const std::int32_t level = *static_cast<const volatile std::int32_t*>(&block->Level);
        benchmark::DoNotOptimize(level >= kTrace);
    }
}

void LevelTest(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ModuleTracer().IsLevelOn(kTrace));
    CountAndReport(state, [] { benchmark::DoNotOptimize(ModuleTracer().IsLevelOn(kTrace)); });
}

void ScopeTraceOff(benchmark::State& state) {
    auto scope = [] { ScopeTrace trace(L"Load page %d", 3); };
    for (auto _ : state) scope();
    CountAndReport(state, scope);
}

void DurationWatchOff(benchmark::State& state) {
    auto watch = [] { DurationWatch trace(L"Render the whole document", 0); };
    for (auto _ : state) watch();
    CountAndReport(state, watch);
}

void ReportOff(benchmark::State& state) {
    auto report = [] { WriteErrorReport(&ModuleTracer(), L"OrvexTempFileManager::GetTempFile failed %ls", L"x"); };
    for (auto _ : state) report();
    CountAndReport(state, report);
}

// A level-taking sink reached through the tracer: its block's address is
// read, then the level in the block, and compared.
void BareLevelTestThroughTracer(benchmark::State& state) {
    for (auto _ : state) {
        const TracerSettings* block = ModuleTracer().GetBlock();
        const std::int32_t level = *static_cast<const volatile std::int32_t*>(&block->Level);
        benchmark::DoNotOptimize(level >= kTrace);
    }
}

void WriteLogAtOff(benchmark::State& state) {
    auto write = [] {
        ModuleTracer().WriteLogAt(L"a record of level 3", kTrace);
        benchmark::ClobberMemory();
    };
    for (auto _ : state) write();
    CountAndReport(state, write);
}

// ---- an error report with the level on ------------------------------------------

// A message whose record (line break, time stamp, tab, message) is 157 bytes.
const std::wstring& Message() {
    static const std::wstring text = L"OrvexTempFileManager::GetTempFile failed.\n  prefix [abc]\n  buffer [" +
                                     std::wstring(51, L'p') + L"]\n  buffer2 [abc]";
    return text;
}

struct LevelOn {
    TracerSettings saved;
    std::wstring log = BenchRoot() + L"\\report.log";
    LevelOn() : saved(ModuleTracer().GetSettings()) {
        Tracer& tracer = ModuleTracer();
        tracer.SetLevel(kTrace);
        tracer.SetOutputMode(kOutputLogFile);
        tracer.SetLogFile(log.c_str());
    }
    ~LevelOn() {
        ModuleTracer().SetSettings(saved);
        ::DeleteFileW(log.c_str());
    }
};

void ReportOn(benchmark::State& state) {
    LevelOn on;
    auto report = [] { WriteErrorReport(&ModuleTracer(), L"%ls", Message().c_str()); };
    for (auto _ : state) report();
    CountAndReport(state, report, 50);
}

// The same bytes as the report's record (a line break, a time stamp, a tab
// and the message, each line feed stored as CR LF), appended by the system's
// calls alone: open for appending, lock the appenders' byte, write, close.
void ReportPlatform(benchmark::State& state) {
    const std::wstring log = BenchRoot() + L"\\plain.log";
    std::string bytes = "\r\n[12:00:00:000]: \t";
    for (wchar_t c : Message()) {
        if (c == L'\n') bytes.push_back('\r');
        bytes.push_back(static_cast<char>(c));
    }
    auto append = [&] {
        HANDLE file = ::CreateFileW(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return;
        OVERLAPPED at{};
        at.Offset = 0xFFFFFFFF;
        at.OffsetHigh = 0x7FFFFFFF;
        ::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at);
        DWORD written = 0;
        ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        ::CloseHandle(file);
    };
    for (auto _ : state) append();
    CountAndReport(state, append, 50);
    ::DeleteFileW(log.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    ModuleTracer().Attach(::GetCurrentProcessId());
    const struct {
        const char* figure;
        void (*opal)(benchmark::State&);
    } off[] = {
        {"tracing off: level test through ModuleTracer() (vs a bare load and compare)", LevelTest},
        {"tracing off: ScopeTrace (vs a bare load and compare)", ScopeTraceOff},
        {"tracing off: DurationWatch (vs a bare load and compare)", DurationWatchOff},
        {"tracing off: WriteErrorReport (vs a bare load and compare)", ReportOff},
    };
    for (const auto& f : off) {
        benchmark::RegisterBenchmark(OpalName(f.figure).c_str(), f.opal);
        benchmark::RegisterBenchmark(PlatformName(f.figure).c_str(), BareLevelTest);
    }
    const std::string sink = "tracing off: Tracer::WriteLogAt (vs a load of the block's address, a load and compare)";
    benchmark::RegisterBenchmark(OpalName(sink).c_str(), WriteLogAtOff);
    benchmark::RegisterBenchmark(PlatformName(sink).c_str(), BareLevelTestThroughTracer);
    const std::string on = "tracing on: WriteErrorReport, 157 bytes (vs CreateFileW to append, LockFileEx, WriteFile, CloseHandle)";
    benchmark::RegisterBenchmark(OpalName(on).c_str(), ReportOn)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(PlatformName(on).c_str(), ReportPlatform)->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ModuleTracer().Detach();
    opaltest::RemoveTree(BenchRoot());
    return 0;
}

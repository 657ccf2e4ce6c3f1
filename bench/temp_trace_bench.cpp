// The tracer beside a bare read of the block's level and a compare (level
// off) or a plain runtime open, append and close of the same bytes (level
// on). The tracer is this program's own module tracer, attached to the
// process's settings block like OPal.dll's.

#include <windows.h>

#include <benchmark/benchmark.h>

#include "support/test_kit.h"

#include <cstdio>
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

// The same bytes appended by the runtime: open in text mode, write, close.
void ReportPlatform(benchmark::State& state) {
    const std::wstring log = BenchRoot() + L"\\plain.log";
    std::string bytes = "\n[12:00:00:000]: \t";
    for (wchar_t c : Message()) bytes.push_back(static_cast<char>(c));
    auto append = [&] {
        FILE* file = _wfopen(log.c_str(), L"a");
        if (file == nullptr) return;
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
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
    const std::string on = "tracing on: WriteErrorReport, 157 bytes (vs a runtime open, append and close)";
    benchmark::RegisterBenchmark(OpalName(on).c_str(), ReportOn)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(PlatformName(on).c_str(), ReportPlatform)->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ModuleTracer().Detach();
    opaltest::RemoveTree(BenchRoot());
    return 0;
}

// What one operation costs besides its time: heap allocations and calls into
// the system, counted through the import tables of the modules that matter
// (the bench program, OPal.dll and the C++ runtime), so that a regression
// names its cause. Counting slows every counted call down, so the time of a
// benchmark is measured without it and the counts come from a separate pass.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace opalbench {

struct Counts {
    double allocations = 0;  // malloc, calloc, realloc, operator new (through malloc), HeapAlloc
    double frees = 0;
    double systemCalls = 0;  // the counted kernel32 calls, all together
    std::map<std::string, double> byFunction;  // each counted kernel32 call that was made
};

// Counts everything the watched modules do while it lives: for operations
// too costly to run twice (a recursive delete, where the counting costs
// nothing beside the system's own work).
class CountingScope {
public:
    CountingScope();
    ~CountingScope();
    CountingScope(const CountingScope&) = delete;
    CountingScope& operator=(const CountingScope&) = delete;

    // The counts so far, divided by the number of operations made.
    Counts PerOperation(double operations) const;

private:
    struct State;
    State* m_State;
};

// Runs `operation` `rounds` times with the counting patches in place and
// answers the counts per call.
Counts CountPerCall(const std::function<void()>& operation, int rounds);

// Puts the counts beside the benchmark's time: allocs/op, frees/op,
// calls/op and one counter per system function that was called.
void Report(benchmark::State& state, const Counts& counts);

// Both at once: counts `operation` over `rounds` calls and reports them.
inline void CountAndReport(benchmark::State& state, const std::function<void()>& operation, int rounds = 200) {
    Report(state, CountPerCall(operation, rounds));
}

// The figure a benchmark belongs to and which side it measures: benchmarks
// named "FIGURE|opal" and "FIGURE|platform" are paired in bench/RESULTS.md.
std::string OpalName(const std::string& figure);
std::string PlatformName(const std::string& figure);

// One figure: the library's way and the platform's way of the same job.
struct Figure {
    std::string name;
    std::function<void(benchmark::State&)> opal;
    std::function<void(benchmark::State&)> platform;
};

// Registers both sides of every figure and runs the benchmarks the command
// line asks for; the program's exit status.
int RunFigures(const std::vector<Figure>& figures, int argc, char** argv);

}  // namespace opalbench

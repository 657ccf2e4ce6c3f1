// With the level off, a trace decision is a read of the block and a
// comparison: no allocation, no formatting and none of the system calls the
// writers make. Allocations are counted by this program's operator new, the
// formatter and the system calls through its import table.

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

#include "opal/tracer.h"
#include "support/import_patch.h"
#include "support/tracer_kit.h"

namespace {
// Neither counter is ever reset. A measurement is the difference between two loads, so what the
// test framework allocates before and after doesn't matter. They are atomic because operator new
// can run on any thread.
std::atomic<int> g_allocations{0};
std::atomic<int> g_calls{0};
}  // namespace

// This replaces the allocator for the whole program, including the library objects linked into it.
// The count goes up before malloc, so a failed attempt counts too. A size of 0 becomes 1 because
// malloc(0) may return null, which would wrongly end in bad_alloc.
void* operator new(std::size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Forwarding to the scalar form counts an array allocation once, not twice.
void* operator new[](std::size_t size) { return operator new(size); }
// Counts for itself and reports failure as null, since a nothrow form must not throw.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++g_allocations;
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
// Memory from the forms above comes from malloc, so every delete form has to be replaced along
// with them and end in free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

// Stand-ins that only count; during the measured stretch none may be called.
DWORD WINAPI CountTicks() { return ++g_calls, 0; }
// The caller's structure is still filled, with zeros, so that code which does get here reads
// defined values.
void WINAPI CountLocalTime(LPSYSTEMTIME time) { ++g_calls, *time = SYSTEMTIME{}; }
HANDLE WINAPI CountCreateFile(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) {
    return ++g_calls, INVALID_HANDLE_VALUE;
}
void WINAPI CountDebugString(LPCWSTR) { ++g_calls; }
HANDLE WINAPI CountRegisterSource(LPCWSTR, LPCWSTR) { return ++g_calls, nullptr; }
LSTATUS WINAPI CountRegOpen(HKEY, LPCWSTR, DWORD, REGSAM, PHKEY) { return ++g_calls, ERROR_ACCESS_DENIED; }
DWORD WINAPI CountModuleName(HMODULE, LPWSTR, DWORD) { return ++g_calls, 0; }
HANDLE WINAPI CountCreateMutex(LPSECURITY_ATTRIBUTES, BOOL, LPCWSTR) { return ++g_calls, nullptr; }
int __cdecl CountFormat(wchar_t*, std::size_t, std::size_t, const wchar_t*, va_list) { return ++g_calls, -1; }

// Members are initialised in the order declared, so self must stay first: each patch below takes
// it as the module whose import table is changed.
struct Counted {
    HMODULE self = ::GetModuleHandleW(nullptr);
    opaltest::ImportPatch ticks{self, "KERNEL32.dll", "GetTickCount", reinterpret_cast<void*>(&CountTicks)};
    opaltest::ImportPatch local{self, "KERNEL32.dll", "GetLocalTime", reinterpret_cast<void*>(&CountLocalTime)};
    opaltest::ImportPatch file{self, "KERNEL32.dll", "CreateFileW", reinterpret_cast<void*>(&CountCreateFile)};
    opaltest::ImportPatch debug{self, "KERNEL32.dll", "OutputDebugStringW", reinterpret_cast<void*>(&CountDebugString)};
    opaltest::ImportPatch module{self, "KERNEL32.dll", "GetModuleFileNameW", reinterpret_cast<void*>(&CountModuleName)};
    opaltest::ImportPatch mutex{self, "KERNEL32.dll", "CreateMutexW", reinterpret_cast<void*>(&CountCreateMutex)};
    opaltest::ImportPatch source{self, "ADVAPI32.dll", "RegisterEventSourceW",
                                 reinterpret_cast<void*>(&CountRegisterSource)};
    opaltest::ImportPatch registry{self, "ADVAPI32.dll", "RegOpenKeyExW", reinterpret_cast<void*>(&CountRegOpen)};
    opaltest::ImportPatch format{self, "msvcrt.dll", "_vsnwprintf_s", reinterpret_cast<void*>(&CountFormat)};
};

// Every writer, each asked at a level its block turns down.
void EveryDecision(orvex::trace::Tracer& tracer) {
    using namespace orvex::trace;
    // The scope and watch names further down are too long for a string's inline buffer. A copy
    // made in spite of the level would therefore need the heap and be counted.
    WriteError(&tracer, L"e %ls", L"x");
    WriteWarning(&tracer, L"w %ls", L"x");
    WriteErrorReport(&tracer, L"r %ls", L"x");
    WriteException(&tracer, L"x %ls", L"x");
    WriteScriptProcessor(&tracer, L"s %ls", L"x");
    tracer.WriteLogAt(L"log", 3);
    tracer.PrintConsoleAt(L"console", 3);
    tracer.DebugOutputAt(L"debug", 3);
    tracer.WriteEventLog(L"event", 2);
    { ScopeTrace scope(L"a scope name longer than any small string %d", 1); }
    { DurationWatch watch(L"a watch name longer than any small string", 0); }
    tracer.WriteFileBlock(L"tag", L"C:\\any.txt", 3);
}

TEST(LevelOff, ADecisionAllocatesFormatsAndCallsNothing) {
    const std::wstring log = opaltest::NewPath(L"off");
    // In the last case level 3 would admit the records, so only the detached block can keep the
    // writers quiet.
    struct Case {
        const char* what;
        std::int32_t level;
        bool detach;
    } const cases[] = {{"Level 0", 0, false}, {"Level -3", -3, false}, {"no block", 3, true}};
    for (const auto& c : cases) {
        // Attached before Counted exists, so that its own allocations and system calls stay out of
        // the measurement.
        opaltest::ScratchModuleTracer module(c.level, orvex::trace::kOutputLogFile, log);
        if (c.detach) orvex::trace::ModuleTracer().Detach();
        // The results outlive the inner block, so the assertions run after the patches have gone
        // out of scope and can't disturb the counts.
        int allocations = 0, calls = 0;
        {
            Counted counted;
            // The starting values are read after the patches are in place, because installing them
            // may allocate.
            const int allocationsBefore = g_allocations.load(), callsBefore = g_calls.load();
            EveryDecision(orvex::trace::ModuleTracer());
            allocations = g_allocations.load() - allocationsBefore;
            calls = g_calls.load() - callsBefore;
        }
        EXPECT_EQ(0, allocations) << c.what;
        EXPECT_EQ(0, calls) << c.what;
    }
    // Level 4 turns down levels 1 to 3 the same way.
    opaltest::ScratchModuleTracer module(4, orvex::trace::kOutputLogFile, log);
    Counted counted;
    const int allocationsBefore = g_allocations.load(), callsBefore = g_calls.load();
    EveryDecision(orvex::trace::ModuleTracer());
    // Allocations are compared first, as anything the assertions allocate themselves would be
    // added to this counter.
    EXPECT_EQ(0, g_allocations.load() - allocationsBefore);
    EXPECT_EQ(0, g_calls.load() - callsBefore);
    // All cases share this path, so the check covers the earlier rounds as well.
    EXPECT_FALSE(opaltest::Exists(log));
}

}  // namespace

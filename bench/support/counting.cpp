// The counting patches: each replaces one import of the watched modules by a
// thunk that counts the call and passes it on to the original.

#include "support/counting.h"

#include <windows.h>
#include <rpc.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

#include "support/import_patch.h"

namespace opalbench {
namespace {

// Counts allocations, frees and system calls by routing the imports of a few modules through
// thunks that add to one global tally. The first CountingScope looks up the real entry points, and
// each scope installs the thunks for its lifetime and remembers the tally at its start.
// PerOperation divides the growth since then by the number of operations. CountPerCall wraps this
// around a repeated operation, and Report turns the result into benchmark counters. The tally is
// never reset, so only differences mean anything.
struct Tally {
    long allocations = 0;
    long frees = 0;
    // Indexed by the id given in the OPAL_COUNTED list. Ids 0 to 50 are in use, and a new one has
    // to stay below 64.
    long calls[64] = {};
};
Tally g_tally;

// The runtime's allocator, as the watched modules import it.
using MallocFn = void*(__cdecl*)(size_t);
using CallocFn = void*(__cdecl*)(size_t, size_t);
using ReallocFn = void*(__cdecl*)(void*, size_t);
using FreeFn = void(__cdecl*)(void*);
// These four stay null until TakeOriginals fills them, and the thunks call through them without a
// check, so they must be set before any thunk is installed.
MallocFn g_malloc = nullptr;
CallocFn g_calloc = nullptr;
ReallocFn g_realloc = nullptr;
FreeFn g_free = nullptr;

void* __cdecl CountedMalloc(size_t n) {
    ++g_tally.allocations;
    return g_malloc(n);
}
void* __cdecl CountedCalloc(size_t n, size_t size) {
    ++g_tally.allocations;
    return g_calloc(n, size);
}
// Counts as one allocation whether the block grows, shrinks or moves, and never as a free.
void* __cdecl CountedRealloc(void* p, size_t n) {
    ++g_tally.allocations;
    return g_realloc(p, n);
}
void __cdecl CountedFree(void* p) {
    // Freeing null releases nothing, so it is passed on but not counted.
    if (p != nullptr) ++g_tally.frees;
    g_free(p);
}

// One thunk per counted system function, made from its own type.
template <int Id, typename F>
struct Thunk;
// Matching the function pointer type splits it into result and parameters, so Call gets exactly
// the signature and calling convention that the importing code expects.
template <int Id, typename R, typename... A>
struct Thunk<Id, R(WINAPI*)(A...)> {
    // The id is part of the type, so two functions with the same signature still have separate
    // pointers and counters.
    static inline R(WINAPI* original)(A...) = nullptr;
    static R WINAPI Call(A... args) {
        ++g_tally.calls[Id];
        return original(args...);
    }
};

// A row of the table: where the import is found, the thunk to put there, and the address of the
// thunk's own pointer, which TakeOriginals writes through.
struct Function {
    const char* dll;
    const char* name;
    void* thunk;
    void** original;
};

// The one name supplies the import's text, the signature and the thunk, so they cannot drift
// apart. The id is given by hand.
#define OPAL_COUNTED(id, dll, fn) \
    Function{dll, #fn, reinterpret_cast<void*>(&Thunk<id, decltype(&::fn)>::Call), \
             reinterpret_cast<void**>(&Thunk<id, decltype(&::fn)>::original)}

const std::vector<Function>& CountedFunctions() {
    static const std::vector<Function> functions = {
        OPAL_COUNTED(0, "kernel32.dll", CreateFileW),
        OPAL_COUNTED(1, "kernel32.dll", CloseHandle),
        OPAL_COUNTED(2, "kernel32.dll", ReadFile),
        OPAL_COUNTED(3, "kernel32.dll", WriteFile),
        OPAL_COUNTED(4, "kernel32.dll", GetFileAttributesW),
        OPAL_COUNTED(5, "kernel32.dll", GetFileAttributesExW),
        OPAL_COUNTED(6, "kernel32.dll", SetFileAttributesW),
        OPAL_COUNTED(7, "kernel32.dll", FindFirstFileW),
        OPAL_COUNTED(8, "kernel32.dll", FindFirstFileExW),
        OPAL_COUNTED(9, "kernel32.dll", FindNextFileW),
        OPAL_COUNTED(10, "kernel32.dll", FindClose),
        OPAL_COUNTED(11, "kernel32.dll", DeleteFileW),
        OPAL_COUNTED(12, "kernel32.dll", RemoveDirectoryW),
        OPAL_COUNTED(13, "kernel32.dll", CreateDirectoryW),
        OPAL_COUNTED(14, "kernel32.dll", MoveFileExW),
        OPAL_COUNTED(15, "kernel32.dll", CopyFileW),
        OPAL_COUNTED(16, "kernel32.dll", GetFullPathNameW),
        OPAL_COUNTED(17, "kernel32.dll", GetLongPathNameW),
        OPAL_COUNTED(18, "kernel32.dll", GetShortPathNameW),
        OPAL_COUNTED(19, "kernel32.dll", GetCurrentDirectoryW),
        OPAL_COUNTED(20, "kernel32.dll", GetEnvironmentVariableW),
        OPAL_COUNTED(21, "kernel32.dll", ExpandEnvironmentStringsW),
        OPAL_COUNTED(22, "kernel32.dll", GetTempPathW),
        OPAL_COUNTED(23, "kernel32.dll", GetTempFileNameW),
        OPAL_COUNTED(24, "kernel32.dll", LoadLibraryW),
        OPAL_COUNTED(25, "kernel32.dll", LoadLibraryExW),
        OPAL_COUNTED(26, "kernel32.dll", FreeLibrary),
        OPAL_COUNTED(27, "kernel32.dll", GetModuleFileNameW),
        OPAL_COUNTED(28, "kernel32.dll", CreateFileMappingW),
        OPAL_COUNTED(29, "kernel32.dll", OpenFileMappingW),
        OPAL_COUNTED(30, "kernel32.dll", MapViewOfFile),
        OPAL_COUNTED(31, "kernel32.dll", UnmapViewOfFile),
        OPAL_COUNTED(32, "kernel32.dll", GetLocalTime),
        OPAL_COUNTED(33, "kernel32.dll", SetFilePointer),
        OPAL_COUNTED(34, "kernel32.dll", SetFilePointerEx),
        OPAL_COUNTED(35, "kernel32.dll", GetFileSizeEx),
        OPAL_COUNTED(36, "kernel32.dll", MultiByteToWideChar),
        OPAL_COUNTED(37, "kernel32.dll", WideCharToMultiByte),
        OPAL_COUNTED(38, "kernel32.dll", CreateEventW),
        OPAL_COUNTED(39, "kernel32.dll", WaitForSingleObject),
        OPAL_COUNTED(40, "kernel32.dll", OpenProcess),
        OPAL_COUNTED(41, "kernel32.dll", GetFileInformationByHandle),
        OPAL_COUNTED(42, "kernel32.dll", HeapAlloc),
        OPAL_COUNTED(43, "kernel32.dll", HeapFree),
        OPAL_COUNTED(44, "kernel32.dll", OutputDebugStringW),
        OPAL_COUNTED(45, "kernel32.dll", FlushFileBuffers),
        OPAL_COUNTED(46, "advapi32.dll", RegOpenKeyExW),
        OPAL_COUNTED(47, "advapi32.dll", RegQueryValueExW),
        OPAL_COUNTED(48, "advapi32.dll", RegCloseKey),
        OPAL_COUNTED(49, "advapi32.dll", RegCreateKeyExW),
        OPAL_COUNTED(50, "advapi32.dll", RegSetValueExW),
        OPAL_COUNTED(51, "rpcrt4.dll", UuidCreate),
        OPAL_COUNTED(52, "rpcrt4.dll", UuidToStringW),
        OPAL_COUNTED(53, "rpcrt4.dll", UuidToStringA),
        OPAL_COUNTED(54, "rpcrt4.dll", RpcStringFreeW),
        OPAL_COUNTED(55, "rpcrt4.dll", RpcStringFreeA),
        OPAL_COUNTED(56, "kernel32.dll", SetErrorMode),
        OPAL_COUNTED(57, "kernel32.dll", GetErrorMode),
        OPAL_COUNTED(58, "kernel32.dll", LoadLibraryA),
        OPAL_COUNTED(59, "kernel32.dll", GetFileInformationByHandleEx),
        OPAL_COUNTED(60, "kernel32.dll", LockFileEx),
    };
    return functions;
}

// HeapAlloc and HeapFree are allocations, not system calls.
bool IsHeapCall(const std::string& name) { return name == "HeapAlloc" || name == "HeapFree"; }

// The modules whose calls are counted: the program, the library and the
// C++ runtime (operator new and the standard containers live there).
std::vector<HMODULE> WatchedModules() {
    // A null name gives the program itself. GetModuleHandleW loads nothing, so a module that is
    // not in the process yet is left out rather than pulled in.
    std::vector<HMODULE> modules = {::GetModuleHandleW(nullptr)};
    for (const wchar_t* name : {L"OPal.dll", L"libstdc++-6.dll"})
        if (HMODULE m = ::GetModuleHandleW(name)) modules.push_back(m);
    return modules;
}

// The system's own entry points, which every thunk passes the call on to.
void TakeOriginals() {
    // The static runs the lookup once per process, however many scopes follow.
    static const bool taken = [] {
        HMODULE crt = ::GetModuleHandleW(L"msvcrt.dll");
        // GetProcAddress asks the runtime's export table, not the import entries the thunks are
        // written to, so a thunk does not end up calling itself.
        auto entry = [crt](const char* name) { return reinterpret_cast<void*>(::GetProcAddress(crt, name)); };
        g_malloc = reinterpret_cast<MallocFn>(entry("malloc"));
        g_calloc = reinterpret_cast<CallocFn>(entry("calloc"));
        g_realloc = reinterpret_cast<ReallocFn>(entry("realloc"));
        g_free = reinterpret_cast<FreeFn>(entry("free"));
        for (const Function& f : CountedFunctions())
            *f.original = reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA(f.dll), f.name));
        return true;
    }();
    (void)taken;
}

// The counting thunks in every watched module's import table for the
// object's lifetime; an import a module does not have is left alone.
class Patches {
public:
    Patches() {
        // Has to come first: as soon as malloc is patched, the allocations made by Add itself may
        // already go through the thunk.
        TakeOriginals();
        for (HMODULE module : WatchedModules()) {
            Add(module, "msvcrt.dll", "malloc", reinterpret_cast<void*>(&CountedMalloc));
            Add(module, "msvcrt.dll", "calloc", reinterpret_cast<void*>(&CountedCalloc));
            Add(module, "msvcrt.dll", "realloc", reinterpret_cast<void*>(&CountedRealloc));
            Add(module, "msvcrt.dll", "free", reinterpret_cast<void*>(&CountedFree));
            for (const Function& f : CountedFunctions()) Add(module, f.dll, f.name, f.thunk);
        }
    }

private:
    // A runtime_error from the patch is taken as "no such import" and skipped; other exceptions
    // still leave the constructor.
    void Add(HMODULE module, const char* dll, const char* name, void* thunk) {
        try {
            m_Patches.push_back(std::make_unique<opaltest::ImportPatch>(module, dll, name, thunk));
        } catch (const std::runtime_error&) {
        }
    }

    // Owns the patches, so destroying this object ends them all.
    std::vector<std::unique_ptr<opaltest::ImportPatch>> m_Patches;
};

}  // namespace

struct CountingScope::State {
    Tally before;
    Patches patches;
};

// The tally is taken again once State is complete, because installing the patches allocates and
// may be counted. The second snapshot keeps that work out of the result.
CountingScope::CountingScope() : m_State(new State{g_tally, {}}) { m_State->before = g_tally; }

CountingScope::~CountingScope() { delete m_State; }

// May be called several times while the scope lives, each time covering everything since its
// start. n must not be 0.
Counts CountingScope::PerOperation(double n) const {
    // Copied before anything else, since the strings and map entries built below allocate too and
    // may be counted while the patches are in place.
    const Tally now = g_tally;
    const Tally& before = m_State->before;
    Counts counts;
    counts.allocations = (now.allocations - before.allocations) / n;
    counts.frees = (now.frees - before.frees) / n;
    const auto& functions = CountedFunctions();
    for (std::size_t id = 0; id < functions.size(); ++id) {
        // For example, 100 calls over 50 rounds are reported as 2 per operation. Functions that
        // were not called get no entry at all.
        const long made = now.calls[id] - before.calls[id];
        if (made == 0) continue;
        const std::string name = functions[id].name;
        if (name == "HeapAlloc")
            counts.allocations += made / n;
        else if (name == "HeapFree")
            counts.frees += made / n;
        // Heap calls were added to the allocation figures above; leaving here keeps them out of
        // the system calls and the per-function list.
        if (IsHeapCall(name)) continue;
        counts.systemCalls += made / n;
        counts.byFunction[name] = made / n;
    }
    return counts;
}

Counts CountPerCall(const std::function<void()>& operation, int rounds) {
    operation();  // once before counting: first-use work is not the operation's
    // Opened after the warm-up call, so the snapshot already lies behind any one-time set-up.
    // rounds has to be above 0, as it is the divisor.
    CountingScope scope;
    for (int i = 0; i < rounds; ++i) operation();
    return scope.PerOperation(rounds);
}

void Report(benchmark::State& state, const Counts& counts) {
    state.counters["allocs/op"] = counts.allocations;
    state.counters["frees/op"] = counts.frees;
    state.counters["calls/op"] = counts.systemCalls;
    // Only functions that were called appear, so the set of counters can differ between figures.
    for (const auto& [name, perCall] : counts.byFunction) state.counters[name + "/op"] = perCall;
}

// The two suffixes tell the sides of a comparison apart while the part before the bar stays the
// same for both.
std::string OpalName(const std::string& figure) { return figure + "|opal"; }
std::string PlatformName(const std::string& figure) { return figure + "|platform"; }

int RunFigures(const std::vector<Figure>& figures, int argc, char** argv) {
    for (const Figure& f : figures) {
        benchmark::RegisterBenchmark(OpalName(f.name).c_str(), f.opal);
        benchmark::RegisterBenchmark(PlatformName(f.name).c_str(), f.platform);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace opalbench

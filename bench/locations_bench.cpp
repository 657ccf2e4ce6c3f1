// The support-directory getters beside a copy of the same held path out
// under a shared lock (SRWLOCK), from one thread and from eight at once; and
// library loading beside the system's own call with the full name, of a
// library that is loaded already (each call then only raises and lowers its
// reference count), with FreeLibrary on both sides.

#include <windows.h>

#include <benchmark/benchmark.h>

#include <cwchar>
#include <functional>
#include <string>
#include <vector>

#include "opal/opal.h"
#include "support/counting.h"
#include "support/test_kit.h"

namespace {

using opalbench::CountAndReport;
using opalbench::OpalName;
using opalbench::PlatformName;

constexpr unsigned kCap = MAX_PATH;

// ---- support directories ----------------------------------------------------

// The platform's way: a held path copied out under a shared lock, with the
// same capacity test as the getters.
SRWLOCK g_lock = SRWLOCK_INIT;
std::wstring g_held;

int CopyHeld(wchar_t* dest, unsigned capacity) {
    ::AcquireSRWLockShared(&g_lock);
    const bool fits = dest != nullptr && g_held.size() < capacity;
    if (fits) {
        std::wmemcpy(dest, g_held.data(), g_held.size());
        dest[g_held.size()] = L'\0';
    }
    ::ReleaseSRWLockShared(&g_lock);
    return fits ? 1 : 0;
}

using Getter = int (*)(opal_char*, unsigned);

// Each thread reads into a buffer of its own; the counts come from the
// first thread once every thread has stopped.
void RunGetter(benchmark::State& state, Getter get) {
    wchar_t buffer[kCap];
    for (auto _ : state) benchmark::DoNotOptimize(get(buffer, kCap));
    if (state.thread_index() == 0) CountAndReport(state, [&] { get(buffer, kCap); });
}

struct GetterFigure {
    const char* name;
    Getter get;
    // Sets the directory the getter answers (when it is not the default)
    // and answers it.
    std::function<std::wstring()> prepare;
};

std::wstring Read(Getter get) {
    wchar_t buffer[kCap] = {};
    get(buffer, kCap);
    return buffer;
}

const std::vector<GetterFigure>& GetterFigures() {
    static const std::vector<GetterFigure> figures = {
        {"opal_Directory_GetSupportDirectory", &opal_Directory_GetSupportDirectory,
         [] { return Read(&opal_Directory_GetSupportDirectory); }},
        {"opal_Directory_GetFontDirectory", &opal_Directory_GetFontDirectory,
         [] {
             opal_Directory_SetFontDirectory(L"C:\\Program Files\\Orvex\\Resources\\Fonts");
             return Read(&opal_Directory_GetFontDirectory);
         }},
        {"opal_Directory_GetColorProfileDirectory, set", &opal_Directory_GetColorProfileDirectory,
         [] {
             opal_Directory_SetColorProfileDirectory(L"C:\\Program Files\\Orvex\\Resources\\ICC");
             return Read(&opal_Directory_GetColorProfileDirectory);
         }},
    };
    return figures;
}

void RegisterGetters() {
    for (const GetterFigure& f : GetterFigures()) {
        for (int threads : {1, 8}) {
            const std::string figure = std::string(f.name) +
                                       (threads == 1 ? "" : ", 8 threads at once") +
                                       " (vs a copy of the held path under a shared lock)";
            const Getter get = f.get;
            const std::function<std::wstring()> prepare = f.prepare;
            benchmark::RegisterBenchmark(OpalName(figure).c_str(), [get, prepare](benchmark::State& state) {
                if (state.thread_index() == 0) prepare();
                RunGetter(state, get);
            })->Threads(threads)->UseRealTime();
            benchmark::RegisterBenchmark(PlatformName(figure).c_str(), [prepare](benchmark::State& state) {
                if (state.thread_index() == 0) {
                    ::AcquireSRWLockExclusive(&g_lock);
                    g_held = prepare();
                    ::ReleaseSRWLockExclusive(&g_lock);
                }
                RunGetter(state, &CopyHeld);
            })->Threads(threads)->UseRealTime();
        }
    }
}

// ---- library loading --------------------------------------------------------

// The empty DLL of the load figures, beside this program and OPal.dll (so
// also in the default support directory), held loaded for the whole run.
const std::wstring& LibraryPath() {
    static const std::wstring path = [] {
        const std::wstring full = opaltest::ExeFolder() + L"\\bench_empty.dll";
        ::LoadLibraryW(full.c_str());
        return full;
    }();
    return path;
}

const std::string& NarrowLibraryPath() {
    static const std::string path = opaltest::Narrow(LibraryPath());
    return path;
}

void LoadAndFree(HMODULE module) {
    if (module == nullptr) throw std::runtime_error("the library did not load");
    ::FreeLibrary(module);
}

template <typename Load>
void RunLoad(benchmark::State& state, Load load) {
    for (auto _ : state) LoadAndFree(load());
    CountAndReport(state, [&] { LoadAndFree(load()); });
}

struct LoadFigure {
    std::string name;
    std::function<HMODULE()> opal;
    std::function<HMODULE()> platform;
};

std::vector<LoadFigure> LoadFigures() {
    return {
        {"opal_LoadLibraryW of a loaded library's full name, with FreeLibrary (vs LoadLibraryW)",
         [] { return static_cast<HMODULE>(opal_LoadLibraryW(LibraryPath().c_str())); },
         [] { return ::LoadLibraryW(LibraryPath().c_str()); }},
        {"opal_LoadLibraryA of a loaded library's full name, with FreeLibrary (vs LoadLibraryA)",
         [] { return static_cast<HMODULE>(opal_LoadLibraryA(NarrowLibraryPath().c_str())); },
         [] { return ::LoadLibraryA(NarrowLibraryPath().c_str()); }},
        {"opal_LoadSupportLibrary of a loaded library's short name, with FreeLibrary (vs LoadLibraryW of the full "
         "name)",
         [] { return static_cast<HMODULE>(opal_LoadSupportLibrary(L"bench_empty")); },
         [] { return ::LoadLibraryW(LibraryPath().c_str()); }},
    };
}

void RegisterLoads() {
    for (const LoadFigure& f : LoadFigures()) {
        const auto opal = f.opal;
        const auto platform = f.platform;
        benchmark::RegisterBenchmark(OpalName(f.name).c_str(), [opal](benchmark::State& s) { RunLoad(s, opal); });
        benchmark::RegisterBenchmark(PlatformName(f.name).c_str(),
                                     [platform](benchmark::State& s) { RunLoad(s, platform); });
    }
}

}  // namespace

int main(int argc, char** argv) {
    RegisterGetters();
    RegisterLoads();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Loading and unloading OPal.dll beside an empty DLL built with the same
// toolchain and runtime, and the start-up sweep of stale temporary folders
// beside a plain delete of the same folders. This program does not link the
// library: every load is a real one, DllMain and all.
//
// The process runs with a temporary folder of its own (TMP and TEMP), whose
// "OrvexSoft" root is the one every load sweeps: empty, and made an hour
// before as far as its time goes, as a machine has it (the unload trusts a
// root's time only once it is older than a file system's time grain). The
// children of the sweep figure see another temporary folder, so that the
// folders made and swept there leave the first root as it is.
// `bench_load --load-child EVENT DONE` is such a child: it waits for EVENT,
// loads the library, signals DONE and ends.
//
// A busy machine's root changes all the time: processes make and remove
// their folders in it. The touched-root figures load with a temporary folder
// whose root another process, `bench_load --touch-child ROOT TOUCH TOUCHED
// PARENT`, made and removed its folder in one to two seconds before: the
// root is empty, and its time is recent.

#include <windows.h>

#include <benchmark/benchmark.h>

#include "support/test_kit.h"

#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "support/counting.h"

namespace {

using opalbench::OpalName;
using opalbench::PlatformName;

constexpr wchar_t kLibrary[] = L"OPal.dll";
constexpr wchar_t kEmptyLibrary[] = L"bench_empty.dll";

// The bench's temporary folder and the sweep root below it, and the same
// for the children of the sweep figure.
const std::wstring& TempFolder() {
    static const std::wstring folder = opaltest::SystemTempFolder() + L"\\opal-bench-load-" + std::to_wstring(::GetCurrentProcessId());
    return folder;
}
std::wstring LoadRoot() { return TempFolder() + L"\\OrvexSoft"; }
std::wstring ChildrenTempFolder() { return TempFolder() + L"\\children"; }
std::wstring SweepRoot() { return ChildrenTempFolder() + L"\\OrvexSoft"; }
std::wstring TouchedTempFolder() { return TempFolder() + L"\\touched"; }
std::wstring TouchedRoot() { return TouchedTempFolder() + L"\\OrvexSoft"; }

// Through the runtime, whose copy of the environment the library reads and
// which passes the change on to the system's, for the children.
void UseTempFolder(const std::wstring& folder) {
    _wputenv((L"TMP=" + folder).c_str());
    _wputenv((L"TEMP=" + folder).c_str());
}

// The plain recursion of the delete figures: list, delete files, recurse,
// remove the directory.
bool PlainDelete(const std::wstring& path) {
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW((path + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring full = path + L"\\" + name;
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            ok = ::DeleteFileW(full.c_str()) && ok;
        else
            ok = PlainDelete(full) && ok;
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    return ::RemoveDirectoryW(path.c_str()) && ok;
}

// ---- load and unload -----------------------------------------------------------

void LoadUnload(benchmark::State& state, const wchar_t* library) {
    for (auto _ : state) {
        HMODULE module = ::LoadLibraryW(library);
        if (module == nullptr) {
            state.SkipWithError("the library cannot be loaded");
            break;
        }
        ::FreeLibrary(module);
    }
}

void LoadUnloadOpal(benchmark::State& state) { LoadUnload(state, kLibrary); }
void LoadUnloadEmpty(benchmark::State& state) { LoadUnload(state, kEmptyLibrary); }

// The same in a process that has used the registry already, as most have:
// advapi32.dll is then loaded, and stays. The library takes its registry
// calls from kernelbase.dll and binds advapi32.dll only for the event log
// and security calls, so both pairs of figures should agree.
void HoldRegistry() {
    static const HMODULE registry = ::LoadLibraryW(L"advapi32.dll");
    (void)registry;
}
void LoadUnloadOpalRegistryHeld(benchmark::State& state) {
    HoldRegistry();
    LoadUnload(state, kLibrary);
}
void LoadUnloadEmptyRegistryHeld(benchmark::State& state) {
    HoldRegistry();
    LoadUnload(state, kEmptyLibrary);
}

// ---- load and unload, the root touched a moment before ----------------------------

struct OwnedHandle {
    HANDLE h = nullptr;
    ~OwnedHandle() {
        if (h != nullptr) ::CloseHandle(h);
    }
};

// The other process that touches the touched root: each signal of `touch`
// makes its own folder there and removes it again, then signals `touched`.
class Toucher {
public:
    static Toucher& Get() {
        static Toucher toucher;
        return toucher;
    }
    bool Running() const { return m_Process.h != nullptr; }

    // Touches the root when its last touch is more than `oldest` seconds
    // back, then waits until it is `youngest` seconds old.
    void KeepTouched(double youngest, double oldest) {
        if (Age() > oldest) {
            ::SetEvent(m_Touch.h);
            ::WaitForSingleObject(m_Touched.h, 60000);
            m_Last = Now();
        }
        if (Age() < youngest) ::Sleep(static_cast<DWORD>((youngest - Age()) * 1000) + 1);
    }

private:
    Toucher() {
        const std::wstring tag = L"opal-bench-touch-" + std::to_wstring(::GetCurrentProcessId());
        m_Touch.h = ::CreateEventW(nullptr, FALSE, FALSE, tag.c_str());
        m_Touched.h = ::CreateEventW(nullptr, FALSE, FALSE, (tag + L"-done").c_str());
        wchar_t self[MAX_PATH];
        ::GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring command = L"\"" + std::wstring(self) + L"\" --touch-child \"" + TouchedRoot() + L"\" " + tag +
                               L" " + tag + L"-done " + std::to_wstring(::GetCurrentProcessId());
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        if (::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
            ::CloseHandle(info.hThread);
            m_Process.h = info.hProcess;
        }
    }
    static double Now() {
        LARGE_INTEGER now, frequency;
        ::QueryPerformanceFrequency(&frequency);
        ::QueryPerformanceCounter(&now);
        return double(now.QuadPart) / double(frequency.QuadPart);
    }
    double Age() const { return Now() - m_Last; }

    OwnedHandle m_Touch, m_Touched, m_Process;
    double m_Last = -1e9;
};

// Each load and unload is timed alone, with the root touched one to two
// seconds before it.
void LoadUnloadTouched(benchmark::State& state, const wchar_t* library) {
    Toucher& toucher = Toucher::Get();
    if (!toucher.Running()) {
        state.SkipWithError("the touching process cannot be started");
        return;
    }
    UseTempFolder(TouchedTempFolder());
    LARGE_INTEGER frequency;
    ::QueryPerformanceFrequency(&frequency);
    for (auto _ : state) {
        toucher.KeepTouched(1.0, 2.0);
        LARGE_INTEGER start, end;
        ::QueryPerformanceCounter(&start);
        HMODULE module = ::LoadLibraryW(library);
        if (module == nullptr) {
            state.SkipWithError("the library cannot be loaded");
            break;
        }
        ::FreeLibrary(module);
        ::QueryPerformanceCounter(&end);
        state.SetIterationTime(double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart));
    }
    UseTempFolder(TempFolder());
}

void LoadUnloadOpalTouched(benchmark::State& state) { LoadUnloadTouched(state, kLibrary); }
void LoadUnloadEmptyTouched(benchmark::State& state) { LoadUnloadTouched(state, kEmptyLibrary); }

int TouchChild(const std::wstring& root, const std::wstring& touchName, const std::wstring& touchedName,
               DWORD parentId) {
    OwnedHandle touch{::OpenEventW(SYNCHRONIZE, FALSE, touchName.c_str())};
    OwnedHandle touched{::OpenEventW(EVENT_MODIFY_STATE, FALSE, touchedName.c_str())};
    OwnedHandle parent{::OpenProcess(SYNCHRONIZE, FALSE, parentId)};
    if (touch.h == nullptr || touched.h == nullptr || parent.h == nullptr) return 3;
    const std::wstring own = root + L"\\pid_" + std::to_wstring(::GetCurrentProcessId());
    const HANDLE waits[] = {touch.h, parent.h};
    while (::WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0) {
        ::CreateDirectoryW(own.c_str(), nullptr);
        ::RemoveDirectoryW(own.c_str());
        ::SetEvent(touched.h);
    }
    return 0;
}

// ---- the start-up sweep --------------------------------------------------------

// Folders of processes that cannot be running: process ids are multiples of
// four, these are odd.
std::vector<std::wstring> StaleFolders(int count) {
    std::vector<std::wstring> folders;
    for (int i = 0; i < count; ++i) folders.push_back(SweepRoot() + L"\\pid_" + std::to_wstring(1000001 + 2 * i));
    return folders;
}

void MakeStaleFolders(const std::vector<std::wstring>& folders, int files) {
    ::CreateDirectoryW(SweepRoot().c_str(), nullptr);
    for (const std::wstring& folder : folders) {
        ::CreateDirectoryW(folder.c_str(), nullptr);
        for (int f = 0; f < files; ++f) opaltest::WriteTextFile(folder + L"\\hld" + std::to_wstring(f) + L".tmp", "");
    }
}

// Starts `loads` children that wait at one event, then lets them load the
// library at once and times until every load has returned.
double SweepByLoads(int loads) {
    const std::wstring tag = L"opal-bench-load-" + std::to_wstring(::GetCurrentProcessId());
    OwnedHandle go{::CreateEventW(nullptr, TRUE, FALSE, (tag + L"-go").c_str())};
    std::vector<std::unique_ptr<OwnedHandle>> done, processes;
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    UseTempFolder(ChildrenTempFolder());  // inherited by the children
    for (int i = 0; i < loads; ++i) {
        const std::wstring doneName = tag + L"-done-" + std::to_wstring(i);
        done.push_back(std::make_unique<OwnedHandle>());
        done.back()->h = ::CreateEventW(nullptr, TRUE, FALSE, doneName.c_str());
        std::wstring command = L"\"" + std::wstring(self) + L"\" --load-child " + tag + L"-go " + doneName;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
            UseTempFolder(TempFolder());
            return -1;
        }
        ::CloseHandle(info.hThread);
        processes.push_back(std::make_unique<OwnedHandle>());
        processes.back()->h = info.hProcess;
    }
    UseTempFolder(TempFolder());
    ::Sleep(500);  // every child waits at the event by now
    std::vector<HANDLE> waits;
    for (auto& d : done) waits.push_back(d->h);
    LARGE_INTEGER start, end, frequency;
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&start);
    ::SetEvent(go.h);
    ::WaitForMultipleObjects(static_cast<DWORD>(waits.size()), waits.data(), TRUE, 600000);
    ::QueryPerformanceCounter(&end);
    std::vector<HANDLE> ends;
    for (auto& p : processes) ends.push_back(p->h);
    ::WaitForMultipleObjects(static_cast<DWORD>(ends.size()), ends.data(), TRUE, 600000);
    return double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart);
}

constexpr int kFilesEach = 20, kLoads = 8;

// The number of stale folders is the benchmark's argument.
void SweepOpal(benchmark::State& state) {
    const auto folders = StaleFolders(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        MakeStaleFolders(folders, kFilesEach);
        const double seconds = SweepByLoads(kLoads);
        if (seconds < 0) {
            state.SkipWithError("the children cannot be started");
            break;
        }
        state.SetIterationTime(seconds);
        for (const std::wstring& folder : folders)
            if (::GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES) {
                state.SkipWithError("a stale folder was left");
                break;
            }
    }
}

void SweepPlatform(benchmark::State& state) {
    const auto folders = StaleFolders(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        MakeStaleFolders(folders, kFilesEach);
        LARGE_INTEGER start, end, frequency;
        ::QueryPerformanceFrequency(&frequency);
        ::QueryPerformanceCounter(&start);
        for (const std::wstring& folder : folders) PlainDelete(folder);
        ::QueryPerformanceCounter(&end);
        state.SetIterationTime(double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart));
    }
}

int LoadChild(const wchar_t* goName, const wchar_t* doneName) {
    HANDLE go = ::OpenEventW(SYNCHRONIZE, FALSE, goName);
    HANDLE done = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, doneName);
    if (go == nullptr || done == nullptr) return 3;
    ::WaitForSingleObject(go, 600000);
    HMODULE module = ::LoadLibraryW(kLibrary);
    ::SetEvent(done);
    if (module != nullptr) ::FreeLibrary(module);
    return module != nullptr ? 0 : 4;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--load-child") {
        std::wstring go(argv[2], argv[2] + std::strlen(argv[2])), done(argv[3], argv[3] + std::strlen(argv[3]));
        return LoadChild(go.c_str(), done.c_str());
    }
    if (argc == 6 && std::string(argv[1]) == "--touch-child")
        return TouchChild(opaltest::Widen(argv[2]), opaltest::Widen(argv[3]), opaltest::Widen(argv[4]),
                          static_cast<DWORD>(std::stoul(argv[5])));
    // A temporary folder of the bench's own with an empty root, unchanged for
    // an hour as far as its time goes, and one for the sweep figure's children.
    ::CreateDirectoryW(TempFolder().c_str(), nullptr);
    ::CreateDirectoryW(LoadRoot().c_str(), nullptr);
    opaltest::AgeFolder(LoadRoot());
    ::CreateDirectoryW(ChildrenTempFolder().c_str(), nullptr);
    ::CreateDirectoryW(TouchedTempFolder().c_str(), nullptr);
    ::CreateDirectoryW(TouchedRoot().c_str(), nullptr);
    UseTempFolder(TempFolder());
    // The runtime both libraries share stays loaded, as in any caller.
    HMODULE runtime = ::LoadLibraryW(L"libstdc++-6.dll");

    const std::string load = "load + unload, empty temporary root (OPal.dll vs an empty DLL)";
    benchmark::RegisterBenchmark(OpalName(load).c_str(), LoadUnloadOpal)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(PlatformName(load).c_str(), LoadUnloadEmpty)->Unit(benchmark::kMillisecond);
    const std::string held = "load + unload, empty temporary root, advapi32 loaded already (OPal.dll vs an empty DLL)";
    for (const auto& [folders, count, repetitions] :
         {std::tuple{"1,000", 1000, 3}, std::tuple{"10,000", 10000, 1}}) {
        const std::string sweep = std::string("load sweep of ") + folders +
                                  " stale folders x 20 files, 8 loads at once (vs a plain delete)";
        benchmark::RegisterBenchmark(OpalName(sweep).c_str(), SweepOpal)
            ->Arg(count)->UseManualTime()->Iterations(1)->Repetitions(repetitions)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(PlatformName(sweep).c_str(), SweepPlatform)
            ->Arg(count)->UseManualTime()->Iterations(1)->Repetitions(repetitions)->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark(OpalName(held).c_str(), LoadUnloadOpalRegistryHeld)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(PlatformName(held).c_str(), LoadUnloadEmptyRegistryHeld)->Unit(benchmark::kMillisecond);
    const std::string touched =
        "load + unload, empty temporary root touched 1-2 s before by another process (OPal.dll vs an empty DLL)";
    benchmark::RegisterBenchmark(OpalName(touched).c_str(), LoadUnloadOpalTouched)
        ->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(PlatformName(touched).c_str(), LoadUnloadEmptyTouched)
        ->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (runtime != nullptr) ::FreeLibrary(runtime);
    PlainDelete(TempFolder());
    return 0;
}

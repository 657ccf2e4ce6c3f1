// A child of the temporary-files tests, linked with OPal.dll: it loads the
// library at start and unloads it at its end, and does one job in between.
//
//   temp_child exit                          ends at once
//   temp_child make [SUBFOLDER]              makes a manager, prints its folder
//   temp_child relative                      makes a manager, tries to delete its folder
//   temp_child hold READY QUIT FILES         makes a manager and FILES files in it,
//                                            signals READY, waits for QUIT
//   temp_child sweep START ROOT ROUNDS       waits for START, then runs CleanUp(ROOT)
//                                            ROUNDS times
//   temp_child fill START FOLDER FILES       waits for START, then makes FILES files
//                                            in FOLDER and prints each path
// Results are printed as lines "KEY<TAB>VALUE".

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <exception>
#include <string>

#include "opal/temp_file_manager.h"
#include "support/test_kit.h"

namespace {

void Put(const wchar_t* key, const std::wstring& value) { opaltest::PutLine(std::wstring(key) + L"\t" + value); }

// Reaches the protected sweep, as a derived class of a caller module may.
struct Sweeper : orvex::pal::OrvexTempFileManager {
    static void Run(const wchar_t* root) { CleanUp(root); }
};

HANDLE OpenNamedEvent(const wchar_t* name) { return ::OpenEventW(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, name); }

int Run(int argc, wchar_t** argv) {
    const std::wstring job = argc > 1 ? argv[1] : L"";
    if (job == L"exit") return 0;

    if (job == L"make") {
        orvex::pal::OrvexTempFileManager manager(argc > 2 ? argv[2] : nullptr);
        Put(L"folder", manager.GetTempDirectory());
        Put(L"file", manager.GetTempFile(L"chi"));
        return 0;
    }
    if (job == L"relative") {
        orvex::pal::OrvexTempFileManager manager;
        Put(L"folder", manager.GetTempDirectory());
        Put(L"delete", std::to_wstring(manager.DeleteContentTempDirectory()));
        Put(L"exists", opaltest::DirExists(manager.GetTempDirectory()) ? L"1" : L"0");
        return 0;
    }
    if (job == L"hold" && argc == 5) {
        HANDLE ready = OpenNamedEvent(argv[2]);
        HANDLE quit = OpenNamedEvent(argv[3]);
        if (ready == nullptr || quit == nullptr) return 3;
        orvex::pal::OrvexTempFileManager manager(L"held");
        const int files = _wtoi(argv[4]);
        for (int i = 0; i < files; ++i)
            if (manager.GetTempFile(L"hld").empty()) return 4;
        Put(L"folder", manager.GetTempDirectory());
        ::SetEvent(ready);
        ::WaitForSingleObject(quit, 120000);
        return 0;
    }
    if (job == L"fill" && argc == 5) {
        HANDLE start = OpenNamedEvent(argv[2]);
        if (start == nullptr) return 3;
        orvex::pal::OrvexTempFileManager manager(argv[3]);
        ::WaitForSingleObject(start, 120000);
        const int files = _wtoi(argv[4]);
        for (int i = 0; i < files; ++i) Put(L"file", manager.GetTempFile(L"mix"));
        return 0;
    }
    if (job == L"sweep" && argc == 5) {
        HANDLE start = OpenNamedEvent(argv[2]);
        if (start == nullptr) return 3;
        ::WaitForSingleObject(start, 120000);
        const int rounds = _wtoi(argv[4]);
        for (int i = 0; i < rounds; ++i) Sweeper::Run(argv[3]);
        Put(L"swept", std::to_wstring(rounds));
        return 0;
    }
    return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::string what = e.what();
        Put(L"exception", std::wstring(what.begin(), what.end()));
        return 5;
    }
}

// A child of the temporary-files tests that is not linked with OPal.dll: it
// loads the library with LoadLibraryW and unloads it with FreeLibrary, and
// reports which folders exist after each step.
//
//   temp_loader DLL [--own ROOT]... [--make PATH]... [--cleanup ROOT] [--prefix PREFIX] [--check PATH]...
//
// --own ROOT makes ROOT\pid_<this process> before the load (and checks it);
// --make PATH makes the folder PATH after the load (and checks it);
// --cleanup runs OrvexTempFileManager::CleanUp on ROOT after the load;
// --prefix calls OrvexTempFileManager::SetTempFolderPrefix after that;
// "{pid}" in a checked path stands for this process's id. Prints lines
// "load<TAB>PATH<TAB>0|1", "unload<TAB>PATH<TAB>0|1" and "loaded<TAB>1", "freed<TAB>1".

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/test_kit.h"

namespace {

std::wstring WithPid(std::wstring path) {
    const std::wstring token = L"{pid}";
    const std::wstring pid = std::to_wstring(::GetCurrentProcessId());
    for (size_t at = path.find(token); at != std::wstring::npos; at = path.find(token, at + pid.size()))
        path.replace(at, token.size(), pid);
    return path;
}

void Report(const wchar_t* phase, const std::vector<std::wstring>& checks) {
    for (const auto& path : checks) opaltest::PutLine(std::wstring(phase) + L"\t" + path + L"\t" + (opaltest::DirExists(path) ? L"1" : L"0"));
}

// The exported static members, by their names in the library's export table.
using TextFunction = void (*)(const wchar_t*);
const char kSetPrefixName[] = "_ZN5orvex3pal20OrvexTempFileManager19SetTempFolderPrefixEPKw";
const char kCleanUpName[] = "_ZN5orvex3pal20OrvexTempFileManager7CleanUpEPKw";

TextFunction Find(HMODULE library, const char* name) {
    return reinterpret_cast<TextFunction>(reinterpret_cast<void*>(::GetProcAddress(library, name)));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    std::vector<std::wstring> checks;
    const wchar_t* prefix = nullptr;
    std::wstring cleanUp;
    std::vector<std::wstring> makes;
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::wstring option = argv[i];
        const std::wstring value = WithPid(argv[i + 1]);
        if (option == L"--own") {
            const std::wstring own = value + L"\\pid_" + std::to_wstring(::GetCurrentProcessId());
            ::CreateDirectoryW(value.c_str(), nullptr);
            if (!::CreateDirectoryW(own.c_str(), nullptr) && !opaltest::DirExists(own)) return 3;
            checks.push_back(own);
        } else if (option == L"--make") {
            makes.push_back(value);
            checks.push_back(value);
        } else if (option == L"--cleanup") {
            cleanUp = value;
        } else if (option == L"--prefix") {
            prefix = argv[i + 1];
        } else if (option == L"--check") {
            checks.push_back(value);
        } else {
            return 2;
        }
    }

    HMODULE library = ::LoadLibraryW(argv[1]);
    if (library == nullptr) return 4;
    opaltest::PutLine(L"loaded\t1");
    for (const auto& folder : makes)
        if (!::CreateDirectoryW(folder.c_str(), nullptr)) return 3;
    Report(L"load", checks);
    if (!cleanUp.empty()) {
        TextFunction run = Find(library, kCleanUpName);
        if (run == nullptr) return 5;
        run(cleanUp.c_str());
    }
    if (prefix != nullptr) {
        TextFunction setPrefix = Find(library, kSetPrefixName);
        if (setPrefix == nullptr) return 5;
        setPrefix(prefix);
    }
    if (!::FreeLibrary(library)) return 6;
    opaltest::PutLine(L"freed\t1");
    Report(L"unload", checks);
    return 0;
}

// opal temp list | sweep [ROOT] | new [SUBFOLDER] [PREFIX]: the process
// folders below the temporary root, their clean-up, and new temporary files.

#include <windows.h>

#include <exception>
#include <string>
#include <vector>

#include "commands.h"
#include "base/scoped.h"
#include "console.h"
#include "opal/opal.h"
#include "opal/temp_file_manager.h"
#include "default_temp_folders.h"
#include "temp/process_folders.h"

namespace opaltool {
namespace {

constexpr unsigned kCapacity = 32768;

// The protected sweep, reached as a derived class may.
struct Sweeper : orvex::pal::OrvexTempFileManager {
    static void Run(const wchar_t* root) { CleanUp(root); }
};

std::wstring ParentOf(const std::wstring& path) {
    const size_t at = path.find_last_of(L"\\/");
    return at == std::wstring::npos ? std::wstring() : path.substr(0, at);
}

bool IsDirectory(const std::wstring& path) { return opal_Directory_Exists(path.c_str()) == 1; }

using opal::temp::IdRange;
using opal::temp::ProcessFolder;

// The process folders as the automatic sweeps see them.
std::vector<ProcessFolder> ProcessFolders(const std::wstring& root) {
    return opal::temp::FindProcessFolders(root, IdRange::Unsigned32);
}

bool IsRunning(unsigned long id) {
    opal::ScopedHandle process(
        ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id)));
    if (!process) return ::GetLastError() == ERROR_ACCESS_DENIED;
    return ::WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

int List() {
    std::wstring root, own;
    if (!DefaultTempFolders(&root, &own)) {
        PrintError(L"opal temp list: Unable to get temp directory.");
        return kFailed;
    }
    PrintLine(L"root: " + root);
    const auto folders = ProcessFolders(root);
    for (const auto& folder : folders) {
        std::wstring state;
        if (!folder.id)
            state = L"no process id";
        else if (*folder.id == ::GetCurrentProcessId())
            state = L"id " + std::to_wstring(*folder.id) + L", running (this process)";
        else
            state = L"id " + std::to_wstring(*folder.id) + (IsRunning(*folder.id) ? L", running" : L", ended");
        PrintLine(L"  " + folder.path + L"  [" + state + L"]");
    }
    PrintLine(std::to_wstring(folders.size()) + L" process folder(s)");
    return kOk;
}

int Sweep(int argc, wchar_t** argv) {
    std::wstring root;
    if (argc == 3) {
        root = argv[2];
    } else {
        std::wstring own;
        if (!DefaultTempFolders(&root, &own)) {
            PrintError(L"opal temp sweep: Unable to get temp directory.");
            return kFailed;
        }
    }
    if (!IsDirectory(root)) {
        PrintError(L"opal temp sweep: not a folder: " + root);
        return kFailed;
    }
    const auto before = ProcessFolders(root);
    Sweeper::Run(root.c_str());
    size_t removed = 0;
    for (const auto& folder : before) {
        if (IsDirectory(folder.path)) continue;
        PrintLine(L"removed: " + folder.path);
        ++removed;
    }
    PrintLine(std::to_wstring(removed) + L" folder(s) removed below " + root);
    return kOk;
}

int New(int argc, wchar_t** argv) {
    const wchar_t* subFolder = argc > 2 ? argv[2] : nullptr;
    const wchar_t* prefix = argc > 3 ? argv[3] : nullptr;
    try {
        orvex::pal::OrvexTempFileManager manager(subFolder);
        const std::wstring path = manager.GetTempFile(prefix);
        if (path.empty()) {
            PrintError(L"opal temp new: no file was made in " + manager.GetTempDirectory());
            return kFailed;
        }
        PrintLine(path);
        return kOk;
    } catch (const std::exception& e) {
        const std::string what = e.what();
        PrintError(L"opal temp new: " + std::wstring(what.begin(), what.end()));
        return kFailed;
    }
}

}  // namespace

bool DefaultTempFolders(std::wstring* root, std::wstring* own) {
    try {
        orvex::pal::OrvexTempFileManager manager;
        *own = manager.GetTempDirectory();
        *root = ParentOf(*own);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

int RunTemp(int argc, wchar_t** argv) {
    const std::wstring usage =
        L"temp list | temp sweep [ROOT] | temp new [SUBFOLDER] [PREFIX]\n"
        L"  list   the process folders below the temporary root, with their ids and state\n"
        L"  sweep  remove the folders of ended processes below ROOT (default: the temporary root)\n"
        L"  new    make a temporary file and print its path (it goes with this program's folder\n"
        L"         when opal ends, unless SUBFOLDER is a rooted path)";
    const std::wstring job = argc > 1 ? argv[1] : L"";
    if (job == L"list" && argc == 2) return List();
    if (job == L"sweep" && argc <= 3) return Sweep(argc, argv);
    if (job == L"new" && argc <= 4) return New(argc, argv);
    return UsageError(usage);
}

}  // namespace opaltool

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

// A process folder: its path and the id its name gives, if any.
struct ProcessFolder {
    std::wstring path;
    bool hasId = false;
    unsigned long id = 0;
};

// The id the sweeps read from a folder name: every "pid_" removed from the
// name without extension, the rest a whole decimal number.
bool ReadId(const std::wstring& stem, unsigned long* id) {
    std::wstring rest = stem;
    for (size_t at = rest.find(L"pid_"); at != std::wstring::npos; at = rest.find(L"pid_", at)) rest.erase(at, 4);
    if (rest.empty() || rest.size() > 10) return false;
    unsigned long long value = 0;
    for (wchar_t c : rest) {
        if (c < L'0' || c > L'9') return false;
        value = value * 10 + static_cast<unsigned>(c - L'0');
    }
    if (value > 0xFFFFFFFFull) return false;
    *id = static_cast<unsigned long>(value);
    return true;
}

int OPAL_CALL CollectFolder(const opal_char* path, void* user) {
    std::vector<wchar_t> stem(kCapacity, L'\0');
    if (opal_Path_GetFileNameWithoutExtension(path, kCapacity, stem.data()) == 1 &&
        std::wstring(stem.data()).rfind(L"pid_", 0) == 0) {
        ProcessFolder folder;
        folder.path = path;
        folder.hasId = ReadId(stem.data(), &folder.id);
        static_cast<std::vector<ProcessFolder>*>(user)->push_back(folder);
    }
    return 1;
}

std::vector<ProcessFolder> ProcessFolders(const std::wstring& root) {
    std::vector<ProcessFolder> folders;
    if (IsDirectory(root)) opal_Directory_Traverse(root.c_str(), &folders, nullptr, CollectFolder, nullptr, 1, 1);
    return folders;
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
        if (!folder.hasId)
            state = L"no process id";
        else if (folder.id == ::GetCurrentProcessId())
            state = L"id " + std::to_wstring(folder.id) + L", running (this process)";
        else
            state = L"id " + std::to_wstring(folder.id) + (IsRunning(folder.id) ? L", running" : L", ended");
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

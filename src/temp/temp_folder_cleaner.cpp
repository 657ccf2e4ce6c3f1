// The sweep of stale process folders: walks a root, picks out the folders
// named "pid_" and a process id, and deletes those whose process has ended.

#include <windows.h>

#include <string>

#include <wx/log.h>
#include <wx/process.h>
#include <wx/utils.h>

#include "base/boundary.h"
#include "base/scoped.h"
#include "base/wine_path.h"
#include "fs/path.h"
#include "opal/opal.h"
#include "opal/tracer.h"
#include "temp/temp_folder_cleaner.h"

namespace opal::temp {
namespace {

// The name a sweep gives a stale folder it is about to delete:
// "pid_<id>.c<this process>" beside it. It still reads as the folder of the
// same ended process (the extension is not part of the name), so a sweep
// that stops half-way leaves it to the next one.
std::wstring ClaimedName(const ProcessFolder& folder) {
    const std::size_t name = folder.path.find_last_of(L'\\') + 1;  // the walk gives full paths
    return folder.path.substr(0, name) + ProcessFolderName(*folder.id) + L".c" + std::to_wstring(wxGetProcessId());
}

bool IsGone(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// Deletes a stale folder, claiming it first by an atomic rename: when
// several processes sweep one root at once (every load sweeps it), each
// folder is deleted by the one process whose rename succeeded, while the
// others find it gone at once instead of all of them deleting the same files
// file against file. A folder that cannot be renamed is deleted where it
// is; one whose deletion fails is given its name back.
//
// Under Wine the claim goes through the exact paths where it can: through
// the Windows path, the new name and a folder another sweep has claimed
// already are each looked up through the whole root, which holds thousands
// of entries when the sweep matters. A folder found gone that way (claimed
// by another sweep, or gone with its parent) answers what deleting it would
// answer: a failure, reported by the caller.
bool DeleteStaleFolder(const ProcessFolder& folder, wine::ExactPaths& exact) {
    const std::wstring claimed = ClaimedName(folder);
    const std::wstring exactFolder = exact.Of(folder.path);
    const std::wstring exactClaimed = exact.Of(claimed);
    bool renamed = false;
    if (!exactFolder.empty() && !exactClaimed.empty()) {
        renamed = ::MoveFileExW(exactFolder.c_str(), exactClaimed.c_str(), 0) != FALSE;
        if (!renamed && IsGone(::GetLastError())) return false;
    }
    if (!renamed && !::MoveFileExW(folder.path.c_str(), claimed.c_str(), 0))
        return opal_Directory_Delete(folder.path.c_str()) == 1;
    if (opal_Directory_Delete(claimed.c_str()) == 1) return true;
    ::MoveFileExW(claimed.c_str(), folder.path.c_str(), 0);
    return false;
}

// Whether the folder exists and holds any folder (or link to one): process
// folders lie at some depth below the root, so a root without any holds
// none. One listing of the root, far cheaper than the sweep's walk, and the
// common case at load and unload is a root holding nothing at all, or none.
bool HoldsAnyFolder(const std::wstring& root) {
    if (root.empty()) return false;
    WIN32_FIND_DATAW entry;
    const ScopedFindHandle find(
        ::FindFirstFileExW((root + L"\\*").c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0));
    if (!find) {
        const DWORD error = ::GetLastError();
        // No such folder (or a file of that name); anything else is left
        // to the sweep itself to find out.
        return !IsGone(error) && error != ERROR_DIRECTORY && error != ERROR_INVALID_NAME;
    }
    do {
        const wchar_t* name = entry.cFileName;
        const bool dots = name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
        if (!dots && (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return true;
    } while (::FindNextFileW(find.get(), &entry));
    return false;
}

}  // namespace

void SweepProcessFolders(const std::wstring& root, SweepRules rules) {
    const int self = static_cast<int>(wxGetProcessId());
    wine::ExactPaths exact;
    for (const ProcessFolder& candidate : FindProcessFolders(root, rules.ids)) {
        if (!candidate.id) continue;
        const int id = static_cast<int>(*candidate.id);
        if (wxProcess::Exists(id) && !(rules.includeCurrentProcess && id == self)) continue;
        if (!DeleteStaleFolder(candidate, exact))
            orvex::trace::WriteErrorReport(&orvex::trace::ModuleTracer(),
                                           L"OrvexTempFileManager::CleanUp failed to delete directory %ls",
                                           candidate.path.c_str());
    }
}

TempFolderCleaner::TempFolderCleaner() {
    wchar_t root[fs::kScratchPathCapacity] = {};
    const std::wstring temp = SystemTempDirectory();
    if (!temp.empty() && opal_Path_Combine(temp.c_str(), kDefaultPrefix, fs::kScratchPathCapacity, root) == 1)
        m_Root = root;
    RemoveStaleFolders(false);
}

TempFolderCleaner::~TempFolderCleaner() {
    // Runs at unload: nothing may escape a destructor there.
    opal::GuardedVoid([this] { RemoveStaleFolders(true); });
}

void TempFolderCleaner::RemoveStaleFolders(bool includeCurrentProcess) {
    // Runs while the library loads or unloads: nothing may escape.
    opal::GuardedVoid([&] {
        if (!HoldsAnyFolder(m_Root)) return;
        wxLogNull quiet;
        SweepProcessFolders(m_Root, {IdRange::Unsigned32, includeCurrentProcess});
    });
}

}  // namespace opal::temp

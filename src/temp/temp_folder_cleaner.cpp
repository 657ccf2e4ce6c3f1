// The sweep of stale process folders: walks a root, picks out the folders
// named "pid_" and a process id, and deletes those whose process has ended.

#include <windows.h>

#include <string>

#include <wx/arrstr.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/process.h>
#include <wx/utils.h>

#include "base/scoped.h"
#include "fs/path.h"
#include "fs/traverse.h"
#include "opal/opal.h"
#include "temp/temp_folder_cleaner.h"
#include "opal/tracer.h"

namespace opal::temp {
namespace {

// The name of a folder without its extension: "pid_12" for "...\pid_12.tmp".
wxString NameWithoutExtension(const wxString& path) { return wxFileName(path).GetName(); }

// Directory callback of the walk: collects the process folders. A link is
// reported but never walked, and is no candidate itself, so nothing outside
// the root can become one. Answers 1 always, so the walk goes into every
// other directory.
int OPAL_CALL CollectProcessFolder(const opal_char* path, void* user) {
    const wxString full(path);
    if (fs::IsDirectoryLink(full)) return 1;
    if (NameWithoutExtension(full).Find(kProcessFolderStem) == 0) static_cast<wxArrayString*>(user)->Add(full);
    return 1;
}

// The id in a candidate's name: every "pid_" removed, the rest read as a
// whole decimal number.
bool ReadProcessId(const wxString& candidate, bool signedIds, int* id) {
    wxString rest = NameWithoutExtension(candidate);
    rest.Replace(kProcessFolderStem, wxEmptyString, true);
    if (signedIds) {
        long value = 0;
        if (!rest.ToLong(&value, 10)) return false;
        *id = static_cast<int>(value);
    } else {
        unsigned long value = 0;
        if (!rest.ToULong(&value, 10)) return false;
        *id = static_cast<int>(value);
    }
    return true;
}

// The name a sweep gives a stale folder it is about to delete:
// "pid_<id>.c<this process>" beside it. It still reads as the folder of the
// same ended process (the extension is not part of the name), so a sweep
// that stops half-way leaves it to the next one.
std::wstring ClaimedName(const wxString& candidate) {
    wxString id = NameWithoutExtension(candidate);
    id.Replace(kProcessFolderStem, wxEmptyString, true);
    const std::wstring path = candidate.ToStdWstring();
    const std::size_t name = path.find_last_of(L"\\/") + 1;  // the walk gives full paths
    return path.substr(0, name) + kProcessFolderStem + id.ToStdWstring() + L".c" + std::to_wstring(wxGetProcessId());
}

// Deletes a stale folder, claiming it first by an atomic rename: when
// several processes sweep one root at once (every load sweeps it), each
// folder is deleted by the one process whose rename succeeded, while the
// others find it gone at once instead of all of them deleting the same files
// file against file. A folder that cannot be renamed is deleted where it
// is; one whose deletion fails is given its name back.
bool DeleteStaleFolder(const wxString& candidate) {
    const std::wstring path = candidate.ToStdWstring();
    const std::wstring claimed = ClaimedName(candidate);
    if (!::MoveFileExW(path.c_str(), claimed.c_str(), 0)) return opal_Directory_Delete(path.c_str()) == 1;
    if (opal_Directory_Delete(claimed.c_str()) == 1) return true;
    ::MoveFileExW(claimed.c_str(), path.c_str(), 0);
    return false;
}

// Whether the folder holds any folder (or link to one): process folders lie
// at some depth below the root, so a root without any holds none. One
// listing of the root, far cheaper than the sweep's walk, and the common
// case at load and unload is a root holding nothing at all.
bool HoldsAnyFolder(const std::wstring& root) {
    WIN32_FIND_DATAW entry;
    const ScopedFindHandle find(
        ::FindFirstFileExW((root + L"\\*").c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0));
    if (!find) return true;  // let the sweep itself find out
    do {
        const wchar_t* name = entry.cFileName;
        const bool dots = name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
        if (!dots && (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return true;
    } while (::FindNextFileW(find.get(), &entry));
    return false;
}

}  // namespace

void SweepProcessFolders(const wchar_t* root, SweepRules rules) {
    wxArrayString candidates;
    fs::TraverseDirectory(root, &candidates, nullptr, CollectProcessFolder, nullptr, 1, 1, fs::LinkWalk::DoNotDescend);

    const int self = static_cast<int>(wxGetProcessId());
    for (const wxString& candidate : candidates) {
        int id = 0;
        if (!ReadProcessId(candidate, rules.signedIds, &id)) continue;
        if (wxProcess::Exists(id) && !(rules.includeCurrentProcess && id == self)) continue;
        if (!DeleteStaleFolder(candidate))
            orvex::trace::WriteErrorReport(&orvex::trace::ModuleTracer(),
                                           L"OrvexTempFileManager::CleanUp failed to delete directory %ls",
                                           candidate.wc_str());
    }
}

TempFolderCleaner::TempFolderCleaner() {
    wchar_t root[fs::kScratchPathCapacity] = {};
    const std::wstring temp = SystemTempDirectory();
    if (!temp.empty() && opal_Path_Combine(temp.c_str(), kDefaultPrefix, fs::kScratchPathCapacity, root) == 1)
        m_Root = root;
    if (opal_Directory_Exists(m_Root.c_str()) == 1) RemoveStaleFolders(false);
}

TempFolderCleaner::~TempFolderCleaner() {
    if (opal_Directory_Exists(m_Root.c_str()) == 1) RemoveStaleFolders(true);
}

void TempFolderCleaner::RemoveStaleFolders(bool includeCurrentProcess) {
    // Runs while the library loads or unloads: nothing may escape.
    try {
        if (!HoldsAnyFolder(m_Root)) return;
        wxLogNull quiet;
        SweepProcessFolders(m_Root.c_str(), {/*signedIds=*/false, includeCurrentProcess});
    } catch (...) {
    }
}

}  // namespace opal::temp

// The sweep of stale process folders: walks a root, picks out the folders
// named "pid_" and a process id, and deletes those whose process has ended.

#include <string>

#include <wx/arrstr.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/process.h>
#include <wx/utils.h>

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

}  // namespace

void SweepProcessFolders(const wchar_t* root, SweepRules rules) {
    wxArrayString candidates;
    fs::TraverseDirectory(root, &candidates, nullptr, CollectProcessFolder, nullptr, 1, 1, fs::LinkWalk::DoNotDescend);

    const int self = static_cast<int>(wxGetProcessId());
    for (const wxString& candidate : candidates) {
        int id = 0;
        if (!ReadProcessId(candidate, rules.signedIds, &id)) continue;
        if (wxProcess::Exists(id) && !(rules.includeCurrentProcess && id == self)) continue;
        const std::wstring path = candidate.ToStdWstring();
        if (opal_Directory_Delete(path.c_str()) != 1)
            orvex::trace::WriteErrorReport(&orvex::trace::ModuleTracer(),
                                           L"OrvexTempFileManager::CleanUp failed to delete directory %ls",
                                           path.c_str());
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
        wxLogNull quiet;
        SweepProcessFolders(m_Root.c_str(), {/*signedIds=*/false, includeCurrentProcess});
    } catch (...) {
    }
}

}  // namespace opal::temp

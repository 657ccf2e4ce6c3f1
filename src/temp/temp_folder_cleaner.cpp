// The sweep of stale process folders: walks a root, picks out the folders
// named "pid_" and a process id, and deletes those whose process has ended.

#include <string>

#include <wx/log.h>
#include <wx/process.h>
#include <wx/utils.h>

#include "base/boundary.h"
#include "fs/path.h"
#include "opal/opal.h"
#include "temp/temp_folder_cleaner.h"
#include "opal/tracer.h"

namespace opal::temp {

void SweepProcessFolders(const std::wstring& root, SweepRules rules) {
    const int self = static_cast<int>(wxGetProcessId());
    for (const ProcessFolder& candidate : FindProcessFolders(root, rules.ids)) {
        if (!candidate.id) continue;
        const int id = static_cast<int>(*candidate.id);
        if (wxProcess::Exists(id) && !(rules.includeCurrentProcess && id == self)) continue;
        const std::wstring& path = candidate.path;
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
    // Runs at unload: nothing may escape a destructor there.
    opal::GuardedVoid([this] {
        if (opal_Directory_Exists(m_Root.c_str()) == 1) RemoveStaleFolders(true);
    });
}

void TempFolderCleaner::RemoveStaleFolders(bool includeCurrentProcess) {
    // Runs while the library loads or unloads: nothing may escape.
    opal::GuardedVoid([&] {
        wxLogNull quiet;
        SweepProcessFolders(m_Root, {IdRange::Unsigned32, includeCurrentProcess});
    });
}

}  // namespace opal::temp

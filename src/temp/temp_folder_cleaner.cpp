// The sweep of stale process folders: walks a root, picks out the folders
// named "pid_" and a process id, and deletes those whose process has ended.

#include <windows.h>

#include <string>
#include <vector>

#include <wx/arrstr.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/process.h>
#include <wx/utils.h>

#include "fs/path.h"
#include "opal/opal.h"
#include "temp/temp_folders.h"
#include "trace/tracer.h"

namespace opal::temp {
namespace {

// What one walk collects: the candidates in the order the walk reports
// them, and the links met on the way, whose insides are never candidates.
struct Collection {
    wxArrayString candidates;
    std::vector<std::wstring> links;

    bool BelowLink(const std::wstring& path) const {
        for (const auto& link : links)
            if (path.size() > link.size() && path.compare(0, link.size(), link) == 0 && path[link.size()] == L'\\')
                return true;
        return false;
    }
};

bool IsLink(const wchar_t* path) {
    const DWORD attributes = ::GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// The name of a folder without its extension: "pid_12" for "...\pid_12.tmp".
wxString NameWithoutExtension(const wxString& path) { return wxFileName(path).GetName(); }

// Directory callback of the walk. A directory is always reported before
// anything inside it, so a link is known before what lies below it. Answers
// 1 always, so the walk goes into every directory.
int OPAL_CALL CollectProcessFolder(const opal_char* path, void* user) {
    auto& collection = *static_cast<Collection*>(user);
    const std::wstring full(path);
    if (collection.BelowLink(full)) return 1;
    if (IsLink(path)) {
        collection.links.push_back(full);
        return 1;
    }
    if (NameWithoutExtension(full).Find(kProcessFolderStem) == 0) collection.candidates.Add(full);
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

std::vector<std::wstring> SweepProcessFolders(const wchar_t* root, SweepRules rules) {
    Collection collection;
    opal_Directory_Traverse(root, &collection, nullptr, CollectProcessFolder, nullptr, 1, 1);

    const int self = static_cast<int>(wxGetProcessId());
    std::vector<std::wstring> removed;
    for (const wxString& candidate : collection.candidates) {
        int id = 0;
        if (!ReadProcessId(candidate, rules.signedIds, &id)) continue;
        if (wxProcess::Exists(id) && !(rules.includeCurrentProcess && id == self)) continue;
        const std::wstring path = candidate.ToStdWstring();
        if (opal_Directory_Delete(path.c_str()) == 1) {
            removed.push_back(path);
        } else {
            orvex::trace::WriteErrorReport(opal::ModuleTracer(),
                                           L"OrvexTempFileManager::CleanUp failed to delete directory %ls",
                                           path.c_str());
        }
    }
    return removed;
}

TempFolderCleaner::TempFolderCleaner() {
    wchar_t root[fs::kScratchPathCapacity] = {};
    const std::wstring temp = SystemTempDirectory();
    if (!temp.empty() && opal_Path_Combine(temp.c_str(), kDefaultPrefix, fs::kScratchPathCapacity, root) == 1)
        root_ = root;
    if (opal_Directory_Exists(root_.c_str()) == 1) RemoveStaleFolders(false);
}

TempFolderCleaner::~TempFolderCleaner() {
    if (opal_Directory_Exists(root_.c_str()) == 1) RemoveStaleFolders(true);
}

void TempFolderCleaner::RemoveStaleFolders(bool includeCurrentProcess) {
    // Runs while the library loads or unloads: nothing may escape.
    try {
        wxLogNull quiet;
        SweepProcessFolders(root_.c_str(), {/*signedIds=*/false, includeCurrentProcess});
    } catch (...) {
    }
}

}  // namespace opal::temp

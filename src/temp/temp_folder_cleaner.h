// The temporary-files subsystem inside the library: the start-up and
// shutdown of the folder prefix, and the sweep that removes the process
// folders of ended processes. The system temporary folder is
// SystemTempFolder (temp/process_folders.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "temp/process_folders.h"

namespace opal::temp {

// Start-up and shutdown of OrvexTempFileManager::m_Prefix.
void SetDefaultPrefix();
void ReleasePrefix();

// Removes a folder with everything in it (opal::fs::DeleteDirectory); false
// when it is not gone, and when memory runs out on the way.
bool DeleteFolderTree(const std::wstring& path);

// How a sweep reads the id from a folder name and whether it also removes
// this process's folder.
struct SweepRules {
    IdRange ids;                 // CleanUp: signed 32-bit; automatic sweeps: unsigned
    bool includeCurrentProcess;  // the unload sweep only
};

// Removes the process folders below root, at any depth, whose process no
// longer runs (and this process's own when the rules say so). Folders that
// are links, or lie below a link, are never candidates. Failed deletions are
// reported and skipped.
void SweepProcessFolders(const std::wstring& root, SweepRules rules);

// The same sweep with the listing of process folders given (the library's
// is FindProcessFolders): for a test of a listing that misses entries.
using FolderFinder = std::vector<ProcessFolder> (*)(const std::wstring& root, IdRange range);
void SweepProcessFolders(const std::wstring& root, SweepRules rules, FolderFinder find);

// The module-level sweeper: its root is the system temporary folder joined
// with the default prefix (DefaultSweepRoot), settled once when it is
// created at load. Creation
// sweeps the folders of ended processes; destruction also removes this
// process's folder.
class TempFolderCleaner {
public:
    TempFolderCleaner();
    ~TempFolderCleaner();
    TempFolderCleaner(const TempFolderCleaner&) = delete;
    TempFolderCleaner& operator=(const TempFolderCleaner&) = delete;

    // What one listing of a root finds.
    enum class Content { Missing, Empty, NoFolder, SomeFolder };

    // Sweeps the root with wxWidgets logging off when it holds any folder;
    // answers what its listing found.
    Content RemoveStaleFolders(bool includeCurrentProcess);

    // DefaultSweepRoot(): empty when the joined path does not fit a scratch
    // path.
    const std::wstring& Root() const { return m_Root; }

private:
    std::wstring m_Root;
    // The root's last-write time when the load sweep found it empty and that
    // time can be trusted to move with any change (see the source); 0
    // otherwise.
    std::uint64_t m_EmptyAt = 0;
};

}  // namespace opal::temp

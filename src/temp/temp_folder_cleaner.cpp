// The sweep of stale process folders: walks a root, picks out the folders
// named "pid_" and a process id, and deletes those whose process has ended.

#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <wx/log.h>
#include <wx/utils.h>

#include "base/boundary.h"
#include "base/folder_listing.h"
#include "base/wine_path.h"
#include "fs/traverse.h"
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

// The process whose sweep claimed a folder, from its ".c<id>" extension;
// none for a folder that carries no claim.
std::optional<int> ClaimerOf(const std::wstring& path) {
    const std::size_t name = path.find_last_of(L'\\') + 1;
    const std::size_t dot = path.find_last_of(L'.');
    if (dot == std::wstring::npos || dot < name || dot + 2 >= path.size() || path[dot + 1] != L'c')
        return std::nullopt;
    long long id = 0;
    for (std::size_t at = dot + 2; at < path.size(); ++at) {
        if (path[at] < L'0' || path[at] > L'9') return std::nullopt;
        id = id * 10 + (path[at] - L'0');
        if (id > 0x7fffffff) return std::nullopt;
    }
    return static_cast<int>(id);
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
        return DeleteFolderTree(folder.path);
    if (DeleteFolderTree(claimed)) return true;
    ::MoveFileExW(claimed.c_str(), folder.path.c_str(), 0);
    return false;
}

using Content = TempFolderCleaner::Content;

// One listing of the root, far cheaper than the sweep's walk: process
// folders lie at some depth below the root, so a root without any folder
// (or link to one) holds none. The common case at load and unload is a root
// holding nothing at all, or no folder.
Content ListRoot(const std::wstring& root) {
    if (root.empty()) return Content::Missing;
    FolderListing listing(root);
    if (!listing) {
        const DWORD error = listing.Error();
        // No such folder (or a file of that name); anything else is left
        // to the sweep itself to find out.
        const bool missing = IsGone(error) || error == ERROR_DIRECTORY || error == ERROR_INVALID_NAME;
        return missing ? Content::Missing : Content::SomeFolder;
    }
    Content content = Content::Empty;
    FolderListing::Entry entry;
    while (listing.Next(entry)) {
        if ((entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return Content::SomeFolder;
        content = Content::NoFolder;
    }
    return content;
}

std::uint64_t ValueOf(const FILETIME& time) {
    return (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

// The folder's last-write time; 0 when it is no folder.
std::uint64_t LastWriteOfFolder(const std::wstring& folder) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (folder.empty() || !::GetFileAttributesExW(folder.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return 0;
    return ValueOf(data.ftLastWriteTime);
}

constexpr std::uint64_t kSecond = 10'000'000ULL;  // in FILETIME units

// The grain of the root's file system, the least step between two times it
// gives: a file system that keeps a folder's time to the second or coarser
// (FAT: 2 s) gives whole seconds only, while one that keeps finer times
// (to the nanosecond under Linux, 10 ms on exFAT) stamps a change with the
// kernel's clock as of its last tick, a few milliseconds at most behind the
// system time. A time with a fraction of a second therefore comes from a
// fine file system, and a tenth of a second is far beyond its grain; a
// whole-second time is taken for the coarsest grain, 2 s.
std::uint64_t GrainOf(std::uint64_t written) { return written % kSecond != 0 ? kSecond / 10 : 2 * kSecond; }

// The root's last-write time, when it tells whether anything was made in the
// root later; 0 otherwise. Under Wine the root is a Unix directory, whose
// time moves with every entry made, removed or renamed in it; a time more
// than a grain in the past cannot be given again by a change made from now
// on. (Under Wine a listing asks the Wine server three times, to open the
// folder, for its descriptor and to close it; a time read asks it nothing.
// On Windows the unload lists the root as the load does.)
std::uint64_t TrustedLastWrite(const std::wstring& root) {
    if (!wine::UnderWine()) return 0;
    const std::uint64_t written = LastWriteOfFolder(root);
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    return written != 0 && written + GrainOf(written) <= ValueOf(now) ? written : 0;
}

}  // namespace

bool DeleteFolderTree(const std::wstring& path) {
    return opal::Guarded(false, [&] { return fs::DeleteDirectory(path.c_str()); });
}

void SweepProcessFolders(const std::wstring& root, SweepRules rules) {
    SweepProcessFolders(root, rules, &FindProcessFolders);
}

void SweepProcessFolders(const std::wstring& root, SweepRules rules, FolderFinder find) {
    const int self = static_cast<int>(wxGetProcessId());
    wine::ExactPaths exact;
    // A listing taken while other processes rename entries of the same
    // folder (every load sweeps the root, claiming folders by renaming them)
    // can miss entries. So a pass that claimed anything lists again, until
    // a pass finds nothing of an ended process left to claim. A folder that
    // could not be deleted is reported once and not tried again.
    std::vector<std::wstring> failed;
    for (bool claimed = true; claimed;) {
        claimed = false;
        for (const ProcessFolder& candidate : find(root, rules.ids)) {
            if (!candidate.id) continue;
            const int id = static_cast<int>(*candidate.id);
            if (IsProcessRunning(*candidate.id) && !(rules.includeCurrentProcess && id == self)) continue;
            // Claimed by another sweep that still runs: it deletes the folder.
            const std::optional<int> claimer = ClaimerOf(candidate.path);
            if (claimer && *claimer != self && IsProcessRunning(static_cast<std::uint32_t>(*claimer))) continue;
            if (std::find(failed.begin(), failed.end(), candidate.path) != failed.end()) continue;
            if (DeleteStaleFolder(candidate, exact)) {
                claimed = true;
                continue;
            }
            failed.push_back(candidate.path);
            orvex::trace::WriteErrorReport(&orvex::trace::ModuleTracer(),
                                           L"OrvexTempFileManager::CleanUp failed to delete directory %ls",
                                           candidate.path.c_str());
        }
    }
}

TempFolderCleaner::TempFolderCleaner() : m_Root(DefaultSweepRoot()) {
    // Runs while the library loads: nothing may escape.
    opal::GuardedVoid([this] {
        // Read before the listing: a change made after it moves the time.
        const std::uint64_t written = TrustedLastWrite(m_Root);
        if (RemoveStaleFolders(false) == Content::Empty) m_EmptyAt = written;
    });
}

TempFolderCleaner::~TempFolderCleaner() {
    // Runs at unload: nothing may escape a destructor there.
    opal::GuardedVoid([this] {
        // A root found empty at load whose time has not moved since holds
        // nothing to sweep.
        if (m_EmptyAt != 0 && LastWriteOfFolder(m_Root) == m_EmptyAt) return;
        RemoveStaleFolders(true);
    });
}

Content TempFolderCleaner::RemoveStaleFolders(bool includeCurrentProcess) {
    const Content content = ListRoot(m_Root);
    if (content == Content::SomeFolder) {
        wxLogNull quiet;
        SweepProcessFolders(m_Root, {IdRange::Unsigned32, includeCurrentProcess});
    }
    return content;
}

}  // namespace opal::temp

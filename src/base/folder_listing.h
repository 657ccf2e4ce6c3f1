// The entries of one folder, for the directory walk, the recursive delete
// and the sweeps over folders that belong to other processes.
//
// The folder is opened with every share mode, delete included, so that a
// listing never keeps the folder's owner from deleting or renaming it.
// (Wine's FindFirstFileW opens a folder without FILE_SHARE_DELETE: while it
// lists a folder, removing that folder fails with a sharing violation.)
// Only a listing that matches names against a pattern goes through
// FindFirstFileExW, whose own wildcard rules (short names included) it keeps.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>

#include "base/scoped.h"

namespace opal {

class FolderListing {
public:
    struct Entry {
        std::wstring_view name;  // valid until the next call of Next
        DWORD attributes = 0;
    };

    // Room for one batch of entries, for a walk that lists folder after
    // folder: a listing given one reads into it instead of its own. One
    // batch serves one open listing at a time.
    class Batch {
    private:
        friend class FolderListing;
        LONGLONG* Bytes();  // made at first use
        std::unique_ptr<LONGLONG[]> m_Bytes;  // 8-byte aligned, as the entries need
    };

    // Every entry of the folder, in the order the system lists them.
    explicit FolderListing(const std::wstring& folder);
    FolderListing(const std::wstring& folder, Batch& batch);

    // The entries whose names the system's FindFirstFileW takes for
    // `pattern` in the folder (as "folder\pattern"), in the same order.
    // Nothing matching is an empty listing.
    FolderListing(const std::wstring& folder, std::wstring_view pattern);

    FolderListing(const FolderListing&) = delete;
    FolderListing& operator=(const FolderListing&) = delete;

    // Whether the folder could be opened and listed; otherwise Error() tells
    // why (ERROR_DIRECTORY when the path names a file).
    explicit operator bool() const { return m_Error == ERROR_SUCCESS; }
    DWORD Error() const { return m_Error; }

    // The next entry, "." and ".." passed over; false at the end.
    bool Next(Entry& entry);

private:
    void Open(const std::wstring& folder);
    // Reads the next batch of entries; false (and at the end from then on)
    // when there is none or on an error, which Error() keeps.
    bool Read();
    bool NextMatch(Entry& entry);

    ScopedHandle m_Folder;
    Batch m_OwnBatch;  // unused when the caller's batch is read into
    LONGLONG* m_Bytes = nullptr;
    const FILE_FULL_DIR_INFO* m_Entry = nullptr;
    ScopedFindHandle m_Find;  // a listing by pattern
    WIN32_FIND_DATAW m_Found;
    bool m_FoundPending = false;
    bool m_AtEnd = false;
    DWORD m_Error = ERROR_SUCCESS;
};

}  // namespace opal

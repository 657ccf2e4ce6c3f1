// The entries of one folder, for walks over folders that belong to other
// processes.
//
// The folder is opened with every share mode, delete included, so that a
// listing never keeps the folder's owner from deleting or renaming it.
// (Wine's FindFirstFileW opens a folder without FILE_SHARE_DELETE: while it
// lists a folder, removing that folder fails with a sharing violation.)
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

    explicit FolderListing(const std::wstring& folder);

    // Whether the folder could be opened and listed; otherwise error() tells
    // why (ERROR_DIRECTORY when the path names a file).
    explicit operator bool() const { return m_Error == ERROR_SUCCESS; }
    DWORD error() const { return m_Error; }

    // The next entry, "." and ".." passed over; false at the end.
    bool Next(Entry& entry);

private:
    // Reads the next batch of entries; false (and at the end from then on)
    // when there is none or on an error, which error() keeps.
    bool Read();

    ScopedHandle m_Folder;
    std::unique_ptr<LONGLONG[]> m_Buffer;  // 8-byte aligned, as the entries need
    const FILE_FULL_DIR_INFO* m_Entry = nullptr;
    bool m_AtEnd = false;
    DWORD m_Error = ERROR_SUCCESS;
};

}  // namespace opal

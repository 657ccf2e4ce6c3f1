#include "base/folder_listing.h"

namespace opal {
namespace {

// Enough for a hundred entries or more per call; a folder of thousands
// takes a few calls, and only the first asks the system for the folder.
constexpr std::size_t kBufferBytes = 16 * 1024;

bool IsDots(std::wstring_view name) { return name == L"." || name == L".."; }

}  // namespace

FolderListing::FolderListing(const std::wstring& folder)
    : m_Folder(::CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY | SYNCHRONIZE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS, nullptr)) {
    if (!m_Folder) {
        m_Error = ::GetLastError();
        m_AtEnd = true;
        return;
    }
    m_Buffer.reset(new LONGLONG[kBufferBytes / sizeof(LONGLONG)]);
    // The first batch is read now, so that a path naming a file (which
    // opens, but cannot be listed) is found out here. A folder with no
    // entries at all (a volume's root may list no dots) answers "no such
    // file" to the first call.
    if (!Read()) {
        if (m_Error == ERROR_FILE_NOT_FOUND) m_Error = ERROR_SUCCESS;
        if (m_Error == ERROR_INVALID_PARAMETER) m_Error = ERROR_DIRECTORY;
    }
}

bool FolderListing::Read() {
    m_Entry = nullptr;
    if (::GetFileInformationByHandleEx(m_Folder.Get(), FileFullDirectoryInfo, m_Buffer.get(), kBufferBytes)) {
        m_Entry = reinterpret_cast<const FILE_FULL_DIR_INFO*>(m_Buffer.get());
        return true;
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_NO_MORE_FILES) m_Error = error;
    m_AtEnd = true;
    return false;
}

bool FolderListing::Next(Entry& entry) {
    for (;;) {
        if (m_Entry == nullptr && (m_AtEnd || !Read())) return false;
        const FILE_FULL_DIR_INFO* current = m_Entry;
        m_Entry = current->NextEntryOffset == 0
                      ? nullptr
                      : reinterpret_cast<const FILE_FULL_DIR_INFO*>(reinterpret_cast<const char*>(current) +
                                                                    current->NextEntryOffset);
        const std::wstring_view name(current->FileName, current->FileNameLength / sizeof(wchar_t));
        if (IsDots(name)) continue;
        entry.name = name;
        entry.attributes = current->FileAttributes;
        return true;
    }
}

}  // namespace opal

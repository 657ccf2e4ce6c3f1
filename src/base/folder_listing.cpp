#include "base/folder_listing.h"

#include <cstddef>

#include "base/wine_path.h"

namespace opal {
namespace {

// Some hundreds of entries per call: under Wine each call asks the Wine
// server for the folder's descriptor and its cached listing, so a folder of
// thousands takes a few calls.
constexpr std::size_t kBatchBytes = 32 * 1024;

// The room an entry with the longest name (255 characters) takes in a batch
// after the last one, its alignment included.
constexpr std::size_t kLargestEntry = 8 + offsetof(FILE_FULL_DIR_INFO, FileName) + 255 * sizeof(wchar_t);

// Whether a batch that leaves room for any entry ended the listing. Wine
// fills a batch until the next entry does not fit, so such a batch is the
// last one and the call that would answer "no more files" (another round
// trip to the Wine server) is saved. Windows promises no full batches: it is
// always asked again.
bool EndsListing(const FILE_FULL_DIR_INFO* first) {
    static const bool fullBatches = wine::UnderWine();
    if (!fullBatches) return false;
    const char* const start = reinterpret_cast<const char*>(first);
    const FILE_FULL_DIR_INFO* last = first;
    while (last->NextEntryOffset != 0)
        last = reinterpret_cast<const FILE_FULL_DIR_INFO*>(reinterpret_cast<const char*>(last) + last->NextEntryOffset);
    const std::size_t used = static_cast<std::size_t>(reinterpret_cast<const char*>(last) - start) +
                             offsetof(FILE_FULL_DIR_INFO, FileName) + last->FileNameLength;
    return used + kLargestEntry <= kBatchBytes;
}

bool IsDots(std::wstring_view name) { return name == L"." || name == L".."; }

bool EndsWithSeparator(const std::wstring& path) {
    return !path.empty() && (path.back() == L'\\' || path.back() == L'/');
}

}  // namespace

LONGLONG* FolderListing::Batch::Bytes() {
    if (!m_Bytes) m_Bytes.reset(new LONGLONG[kBatchBytes / sizeof(LONGLONG)]);
    return m_Bytes.get();
}

FolderListing::FolderListing(const std::wstring& folder) {
    m_Bytes = m_OwnBatch.Bytes();
    Open(folder);
}

FolderListing::FolderListing(const std::wstring& folder, Batch& batch) {
    m_Bytes = batch.Bytes();
    Open(folder);
}

FolderListing::FolderListing(const std::wstring& folder, std::wstring_view pattern) {
    std::wstring spec = folder;
    if (!EndsWithSeparator(spec)) spec += L'\\';
    spec += pattern;
    m_Find.Reset(::FindFirstFileExW(spec.c_str(), FindExInfoBasic, &m_Found, FindExSearchNameMatch, nullptr,
                                    FIND_FIRST_EX_LARGE_FETCH));
    m_AtEnd = true;  // no batches: the entries come from the find handle
    if (m_Find) {
        m_FoundPending = true;
        return;
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_NO_MORE_FILES) m_Error = error;
}

void FolderListing::Open(const std::wstring& folder) {
    m_Folder.Reset(::CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY | SYNCHRONIZE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!m_Folder) {
        m_Error = ::GetLastError();
        m_AtEnd = true;
        return;
    }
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
    if (::GetFileInformationByHandleEx(m_Folder.Get(), FileFullDirectoryInfo, m_Bytes, kBatchBytes)) {
        m_Entry = reinterpret_cast<const FILE_FULL_DIR_INFO*>(m_Bytes);
        if (EndsListing(m_Entry)) m_AtEnd = true;
        return true;
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_NO_MORE_FILES) m_Error = error;
    m_AtEnd = true;
    return false;
}

bool FolderListing::NextMatch(Entry& entry) {
    for (;;) {
        if (!m_FoundPending) {
            if (!m_Find || !::FindNextFileW(m_Find.Get(), &m_Found)) {
                const DWORD error = ::GetLastError();
                if (m_Find && error != ERROR_NO_MORE_FILES) m_Error = error;
                m_Find.Reset();
                return false;
            }
        }
        m_FoundPending = false;
        const std::wstring_view name(m_Found.cFileName);
        if (IsDots(name)) continue;
        entry.name = name;
        entry.attributes = m_Found.dwFileAttributes;
        return true;
    }
}

bool FolderListing::Next(Entry& entry) {
    if (m_Find) return NextMatch(entry);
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

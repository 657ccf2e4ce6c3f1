// The directory walk with the caller's callbacks, and the recursive delete
// built on it.

#include "fs/traverse.h"

#include <windows.h>

#include <string>

#include <wx/dir.h>
#include <wx/log.h>

#include "base/boundary.h"
#include "base/scoped.h"
#include "base/wx_text.h"
#include "fs/path.h"

using opal::IsNullOrEmpty;
using opal::ScopedFindHandle;
using opal::ToWxString;

namespace opal::fs {
namespace {

// Adapts the caller's callbacks to wxDir::Traverse: a non-zero answer
// accepts the entry (counted) and goes on, 0 stops that directory's visit.
class DirectoryTraverser : public wxDirTraverser {
public:
    DirectoryTraverser(void* user, opal_TraverseCallback onFile, opal_TraverseCallback onDirectory, int* counter,
                       LinkWalk links)
        : m_User(user), m_OnFile(onFile), m_OnDirectory(onDirectory), m_Counter(counter), m_Links(links) {}

    wxDirTraverseResult OnFile(const wxString& filename) override { return Hand(m_OnFile, filename); }

    wxDirTraverseResult OnDir(const wxString& dirname) override {
        const wxDirTraverseResult result = Hand(m_OnDirectory, dirname);
        // A link is reported like any directory, but a walk that stays in
        // its tree never goes through it.
        if (result == wxDIR_CONTINUE && m_Links == LinkWalk::DoNotDescend && IsDirectoryLink(dirname))
            return wxDIR_IGNORE;
        return result;
    }

private:
    wxDirTraverseResult Hand(opal_TraverseCallback callback, const wxString& path) {
        if (callback == nullptr) return wxDIR_CONTINUE;
        if (callback(path.wc_str(), m_User) == 0) return wxDIR_STOP;
        ++*m_Counter;
        return wxDIR_CONTINUE;
    }

    void* m_User;
    opal_TraverseCallback m_OnFile;
    opal_TraverseCallback m_OnDirectory;
    int* m_Counter;
    LinkWalk m_Links;
};

// The pattern as wxDir takes it. wxDir checks every name against its
// pattern itself, and to it "*.*" needs a dot; the system's "*.*", which a
// null pattern stands for, matches every name, which is wxDir's empty one.
wxString FilePattern(const opal_char* pattern) {
    if (pattern == nullptr) return wxString();
    const wxString text(pattern);
    return text == L"*.*" ? wxString() : text;
}

// Whether a failed removal of a folder may come true by itself shortly:
// the folder, or one inside it, is open in another process (a sweep lists
// every folder below the temporary root) and goes only once that process
// closes it. Until then the folder is shared without delete access, or its
// parent still holds it.
bool MayClearSoon(DWORD error) { return error == ERROR_DIR_NOT_EMPTY || error == ERROR_SHARING_VIOLATION; }

// Deletes what a directory holds, `path` naming it (extended in place and
// given back as it came). Within each directory the subdirectories are
// emptied and removed, a link being removed as a link and never gone
// through; its files are deleted in the order the system lists them until
// the first that cannot be (read-only, locked, no rights), after which the
// directory's remaining files stay. An entry's attributes come from the
// listing itself. False when something stays for good: a file that could
// not be deleted, a directory that could not be listed or removed (other
// than for a while, as MayClearSoon tells).
bool DeleteContent(std::wstring& path) {
    const std::size_t length = path.size();
    path += L"\\*";
    WIN32_FIND_DATAW entry;
    ScopedFindHandle find(::FindFirstFileW(path.c_str(), &entry));
    path.resize(length);
    if (!find) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;  // gone meanwhile
    }
    bool filesGoOn = true;
    bool settled = true;
    do {
        const wchar_t* name = entry.cFileName;
        if (name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'))) continue;
        const bool directory = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (!directory && !filesGoOn) continue;
        path += L'\\';
        path += name;
        if (!directory) {
            filesGoOn = ::DeleteFileW(path.c_str()) != 0;
            settled = settled && filesGoOn;
        } else {
            const bool emptied = (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || DeleteContent(path);
            // Only an empty directory (or a link) goes; one that still holds
            // something stays, without error.
            if (!::RemoveDirectoryW(path.c_str()) && !(emptied && MayClearSoon(::GetLastError()))) settled = false;
        }
        path.resize(length);
    } while (::FindNextFileW(find.Get(), &entry));
    return settled;
}

// How often a removal that may clear by itself is tried again, after waits
// of 1, 2, 4 ... ms: a listing holds a folder open for microseconds, a
// process that lost the processor meanwhile for a time slice or two.
constexpr int kRetries = 6;

}  // namespace

bool IsDirectoryLink(const wxString& path) {
    const DWORD attributes = ::GetFileAttributesW(path.wc_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    const DWORD link = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    return (attributes & link) == link;
}

int TraverseDirectory(const opal_char* directory, void* user, opal_TraverseCallback onFile,
                      opal_TraverseCallback onDirectory, const opal_char* pattern, int recurse, int includeHidden,
                      LinkWalk links) {
    int counter = 0;
    DirectoryTraverser traverser(user, onFile, onDirectory, &counter, links);
    int flags = wxDIR_FILES;
    if (recurse) flags |= wxDIR_DIRS;
    if (includeHidden) flags |= wxDIR_HIDDEN;

    wxDir dir(ToWxString(directory));
    dir.Traverse(traverser, FilePattern(pattern), flags);
    return counter;
}

bool IsVolumeRoot(const std::wstring& full) {
    auto separator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
    std::size_t at = 0;
    if (full.size() >= 2 && full[1] == L':') {
        at = 2;  // X:
    } else if (full.size() >= 2 && separator(full[0]) && separator(full[1])) {
        // \\server\share, \\?\X:, \\.\device: two components after the prefix.
        at = 2;
        for (int component = 0; component < 2; ++component) {
            while (at < full.size() && separator(full[at])) ++at;
            while (at < full.size() && !separator(full[at])) ++at;
        }
    } else {
        return false;
    }
    while (at < full.size() && separator(full[at])) ++at;
    return at == full.size();
}

}  // namespace opal::fs

OPAL_FUNC(int) opal_Directory_Traverse(const opal_char* directory, void* user, opal_TraverseCallback onFile,
                                       opal_TraverseCallback onDirectory, const opal_char* pattern, int recurse,
                                       int includeHidden) {
    return opal::Guarded(0, [&] {
        return opal::fs::TraverseDirectory(directory, user, onFile, onDirectory, pattern, recurse, includeHidden,
                                           opal::fs::LinkWalk::Follow);
    });
}

OPAL_FUNC(int) opal_Directory_Delete(const opal_char* directory) {
    using namespace opal::fs;
    return opal::Guarded(0, [&] {
        // A null or empty path, or one whose full form does not fit a
        // scratch path, would name the current directory: refused, nothing
        // deleted.
        if (IsNullOrEmpty(directory)) return 0;
        // A shortcut keeps being the file it is: its target is no part of
        // what the caller named.
        std::wstring full = FullPath(directory, Shortcuts::Keep);
        if (full.empty() || full.size() >= kScratchPathCapacity) return 0;
        // The root of a drive or share can never be removed itself, so the
        // answer would be 0 whatever happened: its content is not emptied on
        // the way. The system's own reading decides ("R:\." and, with the
        // current directory at a root, "\\", "\" and "." all name it).
        wchar_t canonical[2 * kScratchPathCapacity] = {};
        const DWORD length = ::GetFullPathNameW(full.c_str(), 2 * kScratchPathCapacity, canonical, nullptr);
        if (IsVolumeRoot(length > 0 && length < 2 * kScratchPathCapacity ? std::wstring(canonical, length) : full))
            return 0;

        // Only an existing directory is deleted; a file, a shortcut or
        // nothing answers 0. A link given as the tree is removed as a link;
        // what it points to is not part of the tree.
        const DWORD attributes = ::GetFileAttributesW(full.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return 0;
        const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        // Entries are named below the directory without its final
        // separator (C:\a\ lists as C:\a\*).
        std::wstring path = full;
        if (path.size() > 3 && path.back() == L'\\') path.pop_back();
        path.reserve(1024);
        for (int attempt = 0;; ++attempt) {
            const bool emptied = link || DeleteContent(path);
            if (::RemoveDirectoryW(full.c_str())) return 1;
            if (!emptied || !MayClearSoon(::GetLastError()) || attempt == kRetries) return 0;
            ::Sleep(1u << attempt);
        }
    });
}

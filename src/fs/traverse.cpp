// The directory walk with the caller's callbacks and the recursive delete,
// both over the folder listing of base.

#include "fs/traverse.h"

#include <windows.h>

#include <cwchar>
#include <cwctype>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <wx/dir.h>
#include <wx/filefn.h>

#include "base/boundary.h"
#include "base/folder_listing.h"
#include "base/wx_text.h"
#include "fs/path.h"

using opal::FolderListing;
using opal::IsNullOrEmpty;

namespace opal::fs {
namespace {

bool IsDirectory(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

// What wxDir leaves out without wxDIR_HIDDEN.
bool IsHidden(DWORD attributes) { return (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0; }

// The pattern as wxDir takes it: null and "*.*" (the system's every name)
// are wxDir's empty pattern, and so is one of stars alone, which every name
// matches both for the system and for wxDir's own check. Empty when no name
// is to be matched.
std::wstring FilePattern(const opal_char* pattern) {
    if (pattern == nullptr) return std::wstring();
    const std::wstring text(pattern);
    if (text == L"*.*" || text.find_first_not_of(L'*') == std::wstring::npos) return std::wstring();
    return text;
}

// One walk of wxDir::Traverse, with the caller's callbacks. Within each
// directory its subdirectories come first, in listing order: each is handed
// to the directory callback and, when accepted, walked at once, depth first;
// then the directory's own files in listing order. A callback's 0 ends the
// visit of further subdirectories (their files still come) or of that
// directory's further files; the levels above go on. A pattern filters files
// only, as wxDir does: the system's match of "folder\pattern", then
// wxString::Matches on the name (upper-cased both, unless the pattern has
// nothing but '*', '?' and '.'). A directory that cannot be listed gives
// nothing, without any callback. A link to a directory is walked like any
// directory.
//
// Each directory is listed once: its files are kept (in one buffer per
// depth, reused from directory to directory) while its subdirectories are
// walked, and then handed over. With a pattern the files come from a second
// listing, by the pattern, after the subdirectories, as wxDir's.
class Walk {
public:
    Walk(void* user, opal_TraverseCallback onFile, opal_TraverseCallback onDirectory, const opal_char* pattern,
         bool recurse, bool includeHidden)
        : m_User(user),
          m_OnFile(onFile),
          m_OnDirectory(onDirectory),
          m_Pattern(FilePattern(pattern)),
          m_Recurse(recurse),
          m_Hidden(includeHidden) {
        m_FoldCase = m_Pattern.find_first_not_of(L"*?.") != std::wstring::npos;
        if (m_FoldCase) m_Pattern = Upper(m_Pattern);
    }

    // Walks `directory` (an existing one) whose entries are named below
    // `prefix`; answers the count.
    int Run(const std::wstring& directory, std::wstring prefix) {
        m_Path = std::move(prefix);
        m_Path.reserve(1024);
        Folder(&directory, 0);
        return m_Count;
    }

private:
    struct Level {
        FolderListing::Batch batch;
        std::wstring names;  // the directory's files, each with its terminator
        std::vector<std::pair<std::size_t, std::size_t>> files;  // where and how long
    };

    // Hands the path being built to a callback: false when it answered 0.
    bool Hand(opal_TraverseCallback callback) {
        if (callback == nullptr) return true;
        if (callback(m_Path.c_str(), m_User) == 0) return false;
        ++m_Count;
        return true;
    }

    // `listed` names the directory for the system; null for a subdirectory,
    // which is listed by its path, m_Path, built with its final separator.
    void Folder(const std::wstring* listed, std::size_t depth) {
        if (m_Levels.size() <= depth) m_Levels.emplace_back();
        Level& level = m_Levels[depth];
        const std::wstring& folder = listed != nullptr ? *listed : m_Path;
        const std::size_t length = m_Path.size();
        const bool keepFiles = m_OnFile != nullptr && m_Pattern.empty();
        if (m_Recurse || keepFiles) {
            level.names.clear();
            level.files.clear();
            FolderListing listing(folder, level.batch);
            bool directoriesGoOn = m_Recurse;
            FolderListing::Entry entry;
            while (listing.Next(entry)) {
                if (!m_Hidden && IsHidden(entry.attributes)) continue;
                if (!IsDirectory(entry.attributes)) {
                    if (!keepFiles) continue;
                    level.files.emplace_back(level.names.size(), entry.name.size());
                    level.names.append(entry.name);
                    level.names += L'\0';
                } else if (directoriesGoOn) {
                    m_Path.append(entry.name);
                    directoriesGoOn = Hand(m_OnDirectory);
                    if (directoriesGoOn) {
                        m_Path += L'\\';
                        Folder(nullptr, depth + 1);
                    }
                    m_Path.resize(length);
                }
            }
        }
        if (m_OnFile == nullptr) return;
        if (m_Pattern.empty()) {
            for (const auto& [at, size] : level.files) {
                m_Path.append(level.names, at, size);
                const bool goOn = Hand(m_OnFile);
                m_Path.resize(length);
                if (!goOn) break;
            }
            return;
        }
        FolderListing matching(folder, m_Pattern);
        FolderListing::Entry entry;
        while (matching.Next(entry)) {
            if (IsDirectory(entry.attributes) || (!m_Hidden && IsHidden(entry.attributes))) continue;
            if (!Matches(entry.name)) continue;
            m_Path.append(entry.name);
            const bool goOn = Hand(m_OnFile);
            m_Path.resize(length);
            if (!goOn) break;
        }
    }

    // wxDir's own check of a name the system matched.
    bool Matches(std::wstring_view name) {
        m_Name.assign(name);
        if (m_FoldCase) m_Name = Upper(std::move(m_Name));
        return MatchesWildcard(m_Name.c_str(), m_Pattern.c_str());
    }

    static std::wstring Upper(std::wstring text) {
        for (wchar_t& c : text) c = static_cast<wchar_t>(std::towupper(c));
        return text;
    }

    void* m_User;
    opal_TraverseCallback m_OnFile;
    opal_TraverseCallback m_OnDirectory;
    std::wstring m_Pattern;
    bool m_FoldCase = false;
    bool m_Recurse;
    bool m_Hidden;
    int m_Count = 0;
    std::wstring m_Path;  // the entry being handed over, or the folder being listed
    std::wstring m_Name;
    std::deque<Level> m_Levels;  // one per depth; a deque keeps each in place
};

// What wxDir::GetNameWithSep gives for the directory a walk was given: the
// path in Windows form, without one final separator and then with one.
// Empty for a path that names a root by a lone separator, as wxDir's.
std::wstring NamePrefix(const wchar_t* directory) {
    std::wstring name(directory);
    for (wchar_t& c : name)
        if (c == L'/') c = L'\\';
    if (!name.empty() && name.back() == L'\\') name.pop_back();
    if (!name.empty() && name.back() != L'\\') name += L'\\';
    return name;
}

// Whether a failed removal of a folder may come true by itself shortly:
// the folder, or one inside it, is open in another process (a sweep lists
// every folder below the temporary root) and goes only once that process
// closes it. Until then the folder is shared without delete access, or its
// parent still holds it.
bool MayClearSoon(DWORD error) { return error == ERROR_DIR_NOT_EMPTY || error == ERROR_SHARING_VIOLATION; }

// Deletes what directories hold, with one listing buffer per depth.
class TreeDelete {
public:
    // Deletes what the directory `path` holds (extended in place and given
    // back as it came). Within each directory, in the order the system lists
    // them: a subdirectory is emptied and removed, a link being removed as a
    // link and never gone through; files are deleted until the first that
    // cannot be (read-only, locked, no rights), after which the directory's
    // remaining files stay. An entry's attributes come from the listing
    // itself. False when something stays for good: a file that could not be
    // deleted, a directory that could not be listed or removed (other than
    // for a while, as MayClearSoon tells).
    bool Content(std::wstring& path, std::size_t depth = 0) {
        if (m_Batches.size() <= depth) m_Batches.emplace_back();
        FolderListing listing(path, m_Batches[depth]);
        if (!listing) {
            const DWORD error = listing.Error();
            return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;  // gone meanwhile
        }
        const std::size_t length = path.size();
        bool filesGoOn = true;
        bool settled = true;
        FolderListing::Entry entry;
        while (listing.Next(entry)) {
            const bool directory = IsDirectory(entry.attributes);
            if (!directory && !filesGoOn) continue;
            path += L'\\';
            path.append(entry.name);
            if (!directory) {
                filesGoOn = ::DeleteFileW(path.c_str()) != 0;
                settled = settled && filesGoOn;
            } else {
                const bool emptied =
                    (entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || Content(path, depth + 1);
                // Only an empty directory (or a link) goes; one that still
                // holds something stays, without error.
                if (!::RemoveDirectoryW(path.c_str()) && !(emptied && MayClearSoon(::GetLastError())))
                    settled = false;
            }
            path.resize(length);
        }
        return settled && static_cast<bool>(listing);
    }

private:
    std::deque<FolderListing::Batch> m_Batches;
};

// How often a removal that may clear by itself is tried again, after waits
// doubling from a millisecond: a listing holds a folder open for
// microseconds, a process that lost the processor meanwhile for a time slice
// or two.
constexpr int kRetries = 6;

}  // namespace

bool MatchesWildcard(const wchar_t* name, const wchar_t* mask) {
    // wxString::Matches step by step: a star takes the shortest run up to
    // the next literal stretch of the mask, and a mismatch after it goes back
    // to one character past where that star began.
    const wchar_t* starInName = nullptr;
    const wchar_t* starInMask = nullptr;
    for (;;) {
        bool failed = false;
        for (; *mask != L'\0'; ++mask, ++name) {
            if (*mask == L'?') {
                if (*name == L'\0') return false;
            } else if (*mask == L'*') {
                starInName = name;
                starInMask = mask;
                while (*mask == L'*' || *mask == L'?') ++mask;
                if (*mask == L'\0') return true;
                const wchar_t* end = std::wcspbrk(mask, L"*?");
                const std::size_t stretch = end != nullptr ? std::size_t(end - mask) : std::wcslen(mask);
                const std::wstring_view rest(name);
                const std::size_t at = rest.find(std::wstring_view(mask, stretch));
                if (at == std::wstring_view::npos) return false;
                name += at + stretch - 1;
                mask += stretch - 1;
            } else if (*mask != *name) {
                failed = true;
                break;
            }
        }
        if (failed) return false;
        if (*name == L'\0') return true;
        if (starInName == nullptr) return false;
        name = starInName + 1;
        mask = starInMask;
        starInName = nullptr;
    }
}

int TraverseDirectory(const opal_char* directory, void* user, opal_TraverseCallback onFile,
                      opal_TraverseCallback onDirectory, const opal_char* pattern, bool recurse,
                      bool includeHidden) {
    const wxString given = ToWxString(directory);
    if (!wxDirExists(given)) {
        // wxDir's own answer to a walk of what it cannot open: its
        // assertion, which the assertion hook reports.
        class Nothing : public wxDirTraverser {
            wxDirTraverseResult OnFile(const wxString&) override { return wxDIR_STOP; }
            wxDirTraverseResult OnDir(const wxString&) override { return wxDIR_STOP; }
        } nothing;
        wxDir closed;
        closed.Traverse(nothing);
        return 0;
    }
    // The system lists the directory as wxDir has it do, by the path as
    // given with a separator after it.
    std::wstring listed(directory);
    if (listed.back() != L'\\' && listed.back() != L'/') listed += L'\\';
    Walk walk(user, onFile, onDirectory, pattern, recurse, includeHidden);
    return walk.Run(listed, NamePrefix(directory));
}

bool DeleteDirectory(const opal_char* directory) {
    // A null or empty path, or one whose full form does not fit a scratch
    // path, would name the current directory: refused, nothing deleted.
    if (IsNullOrEmpty(directory)) return false;
    // A shortcut keeps being the file it is: its target is no part of what
    // the caller named.
    std::wstring full = FullPath(directory, Shortcuts::Keep);
    if (full.empty() || full.size() >= kScratchPathCapacity) return false;
    // The root of a drive or share can never be removed itself, so the
    // answer would be 0 whatever happened: its content is not emptied on the
    // way. The system's own reading decides ("R:\." and, with the current
    // directory at a root, "\\", "\" and "." all name it).
    wchar_t canonical[2 * kScratchPathCapacity] = {};
    const DWORD length = ::GetFullPathNameW(full.c_str(), 2 * kScratchPathCapacity, canonical, nullptr);
    if (IsVolumeRoot(length > 0 && length < 2 * kScratchPathCapacity ? std::wstring(canonical, length) : full))
        return false;

    // Only an existing directory is deleted; a file, a shortcut or nothing
    // answers 0. A link given as the tree is removed as a link; what it
    // points to is not part of the tree.
    const DWORD attributes = ::GetFileAttributesW(full.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !IsDirectory(attributes)) return false;
    const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    // Entries are named below the directory without its final separator.
    std::wstring path = full;
    if (path.size() > 3 && path.back() == L'\\') path.pop_back();
    path.reserve(1024);
    TreeDelete tree;
    for (int attempt = 0;; ++attempt) {
        const bool emptied = link || tree.Content(path);
        if (::RemoveDirectoryW(full.c_str())) return true;
        if (!emptied || !MayClearSoon(::GetLastError()) || attempt == kRetries) return false;
        ::Sleep(1u << attempt);
    }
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
        return opal::fs::TraverseDirectory(directory, user, onFile, onDirectory, pattern, recurse != 0,
                                           includeHidden != 0);
    });
}

OPAL_FUNC(int) opal_Directory_Delete(const opal_char* directory) {
    return opal::Guarded(0, [&] { return opal::fs::DeleteDirectory(directory) ? 1 : 0; });
}

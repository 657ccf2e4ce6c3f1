// The directory walk with the caller's callbacks, and the recursive delete
// built on it.

#include "fs/traverse.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include <wx/arrstr.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "base/boundary.h"
#include "base/wx_text.h"
#include "fs/path.h"

using opal::Answer;
using opal::IsNullOrEmpty;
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

int OPAL_CALL DeleteFileEntry(const opal_char* path, void* /*user*/) { return opal_File_Delete(path); }

int OPAL_CALL CollectDirectory(const opal_char* path, void* user) {
    static_cast<wxArrayString*>(user)->Add(wxString(path));
    return 1;
}

// Removes the collected directories deepest first: a directory's path is
// longer than that of any directory holding it, so each one is tried after
// everything inside it. Only an empty directory goes; a link goes as a link,
// its target untouched.
void RemoveDeepestFirst(wxArrayString& directories) {
    std::vector<wxString> order(directories.begin(), directories.end());
    std::stable_sort(order.begin(), order.end(),
                     [](const wxString& a, const wxString& b) { return a.length() > b.length(); });
    for (const wxString& directory : order) wxFileName::Rmdir(directory, 0);
}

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
    // Failures to list a directory are logged by wxWidgets; see file.cpp.
    wxLogNull noLogging;
    int counter = 0;
    DirectoryTraverser traverser(user, onFile, onDirectory, &counter, links);
    int flags = wxDIR_FILES;
    if (recurse) flags |= wxDIR_DIRS;
    if (includeHidden) flags |= wxDIR_HIDDEN;

    wxDir dir(ToWxString(directory));
    // wxDir treats walking a directory it could not open as a failed
    // assertion; there is nothing to walk, so nothing is called.
    if (!dir.IsOpened()) return 0;
    dir.Traverse(traverser, FilePattern(pattern), flags);
    return counter;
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
        // A null or empty path, or one whose full form does not fit, would
        // name the current directory: refused, nothing deleted.
        if (IsNullOrEmpty(directory)) return 0;
        wxLogNull noLogging;
        // A shortcut keeps being the file it is: its target is no part of
        // what the caller named.
        wchar_t full[kScratchPathCapacity] = L"";
        if (!FullPathInto(directory, Shortcuts::Keep, kScratchPathCapacity, full) || full[0] == L'\0') return 0;

        // Only an existing directory is deleted; a file, a shortcut or
        // nothing answers 0.
        const DWORD attributes = ::GetFileAttributesW(full);
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return 0;
        // A link given as the tree is removed as a link; what it points to
        // is not part of the tree.
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return Answer(wxFileName::Rmdir(wxString(full), 0));

        wxArrayString directories;
        TraverseDirectory(full, &directories, DeleteFileEntry, CollectDirectory, nullptr, 1, 1,
                          LinkWalk::DoNotDescend);
        RemoveDeepestFirst(directories);
        return Answer(wxFileName::Rmdir(wxString(full), 0));
    });
}

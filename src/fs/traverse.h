// The directory walk behind opal_Directory_Traverse, for the library's own
// walks that must stay inside the tree they were given.
#pragma once

#include <string>

#include <wx/string.h>

#include "opal/opal.h"

namespace opal::fs {

// What a walk does with a directory that is a link (a junction, a mount
// point or a directory symbolic link: a directory with a reparse point).
enum class LinkWalk {
    Follow,         // walked like any directory (opal_Directory_Traverse)
    DoNotDescend,   // reported to the directory callback, never walked
};

// opal_Directory_Traverse with a choice for links: answers the number of
// entries a callback accepted.
int TraverseDirectory(const opal_char* directory, void* user, opal_TraverseCallback onFile,
                      opal_TraverseCallback onDirectory, const opal_char* pattern, int recurse,
                      int includeHidden, LinkWalk links);

// True when the path names a directory that is a link (reparse point).
bool IsDirectoryLink(const wxString& path);

// True for the full path of a drive or share root (C:\, \\server\share\,
// \\?\C:\), which no delete may empty.
bool IsVolumeRoot(const std::wstring& full);

}  // namespace opal::fs

// The directory walk behind opal_Directory_Traverse and the recursive delete
// behind opal_Directory_Delete.
#pragma once

#include <string>

#include "opal/opal.h"

namespace opal::fs {

// opal_Directory_Traverse: hands the entries below `directory` to the
// callbacks in wxDir::Traverse's order and by its rules; answers the number
// of entries a callback accepted.
int TraverseDirectory(const opal_char* directory, void* user, opal_TraverseCallback onFile,
                      opal_TraverseCallback onDirectory, const opal_char* pattern, bool recurse, bool includeHidden);

// opal_Directory_Delete: removes the directory with everything in it; true
// when the directory itself is gone.
bool DeleteDirectory(const opal_char* directory);

// wxString::Matches on a name: '*' for any run of characters, '?' for one,
// with wxWidgets' own way of backtracking.
bool MatchesWildcard(const wchar_t* name, const wchar_t* mask);

// True for the full path of a drive or share root (C:\, \\server\share\,
// \\?\C:\), which no delete may empty.
bool IsVolumeRoot(const std::wstring& full);

}  // namespace opal::fs

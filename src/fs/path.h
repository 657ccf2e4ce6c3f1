// Path helpers the rest of the library shares.
#pragma once

#include <string>

#include <wx/filename.h>

namespace opal::fs {

// The stored form of a directory: one final backslash removed.
std::wstring TrimTrailingBackslash(std::wstring path);

// The full form of a path: environment variables expanded, "." and ".."
// resolved, made absolute against the current directory, long names and
// shortcut targets put in, as opal_Path_GetFullPath gives it.
wxFileName NormalisedPath(const wxString& path);

// Scratch paths built in the library's own storage hold 259 characters and
// a terminator; a longer path is refused by the operation that builds it.
constexpr unsigned kScratchPathCapacity = 260;

}  // namespace opal::fs

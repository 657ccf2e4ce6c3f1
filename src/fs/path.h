// Path helpers the rest of the library shares.
#pragma once

#include <string>


namespace opal::fs {

// The stored form of a directory: one final backslash removed.
std::wstring TrimTrailingBackslash(std::wstring path);

// True for a path that names the same place whatever the current directory
// and drive: a drive, a colon and a separator (C:\docs), or a network path
// (\\server\share). C:docs and \docs are rooted but not fully qualified.
bool IsFullyQualified(const wchar_t* path);

// What the full form does with a path naming a shell shortcut (.lnk).
enum class Shortcuts {
    Resolve,  // replaced by its target, as opal_Path_GetFullPath gives it
    Keep,     // kept as the file it is: for deletes, walks and creation
};

// The full form of a path (null is the empty path): environment variables
// expanded, "." and ".." resolved, made absolute against the current
// directory, long names put in where the path can hold a short name and,
// where asked, a shortcut replaced by its target.
std::wstring FullPath(const wchar_t* path, Shortcuts shortcuts = Shortcuts::Resolve);

// The full form written into dest as opal_Path_GetFullPath writes it
// (false when it does not fit).
bool FullPathInto(const wchar_t* path, Shortcuts shortcuts, unsigned capacity, wchar_t* dest);

// Scratch paths built in the library's own storage hold 259 characters and
// a terminator; a longer path is refused by the operation that builds it.
constexpr unsigned kScratchPathCapacity = 260;

}  // namespace opal::fs

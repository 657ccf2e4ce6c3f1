// The path core: the operations behind the opal_Path_* exports, on the
// Windows path format, for the library's own code. The pure operations take
// views and answer views of their input where the result is a part of it;
// the exports write those straight into the caller's buffer. The functions
// that answer a std::wstring may throw std::bad_alloc.
#pragma once

#include <string>
#include <string_view>

#include "base/path_name.h"

namespace opal::fs {

// Scratch paths built in the library's own storage hold 259 characters and
// a terminator; a longer path is refused by the operation that builds it.
constexpr unsigned kScratchPathCapacity = 260;

// True when `path` fits a scratch path with its terminator.
constexpr bool FitsScratchPath(std::wstring_view path) { return path.size() < kScratchPathCapacity; }

// A result made of up to three pieces of the inputs and constant texts
// (a path, a separator, a name), kept as views until it is written.
struct PathPieces {
    std::wstring_view first = {}, second = {}, third = {};

    std::size_t Size() const { return first.size() + second.size() + third.size(); }
    std::wstring String() const;
};

// The stored form of a directory: one final backslash removed.
std::wstring TrimTrailingBackslash(std::wstring path);

// Rooted as wxIsAbsolutePath takes it: a separator first, or a letter and a
// colon (C:docs, \docs, /docs, \\server). A rooted path need not be
// absolute. False for the empty path.
bool IsRooted(std::wstring_view path);

// True for a path that names the same place whatever the current directory
// and drive: a drive, a colon and a separator (C:\docs), or a network path
// (\\server\share). C:docs and \docs are rooted but not fully qualified.
bool IsFullyQualified(const wchar_t* path);

// The two paths joined: the second alone where it is rooted or the first
// is empty, the first alone where the second is empty, else the first, a
// backslash unless it ends with a separator, and the second. Nothing is
// normalised. Both empty: the empty result (the export refuses that case).
PathPieces CombinePieces(std::wstring_view first, std::wstring_view second);
std::wstring Combine(std::wstring_view first, std::wstring_view second);

// The path with one backslash appended unless it already ends with one (a
// final forward slash gets one after it). The empty path stays empty.
PathPieces AddBackslashPieces(std::wstring_view path);
std::wstring AddBackslash(std::wstring_view path);

// The name split of a path as wxFileName::SplitPath makes it in the Windows
// format: the volume (C:, \\server, \\?\Volume{...}) split off, then the
// last component and its extension (see opal::SplitName). Views of `path`.
NameParts SplitPath(std::wstring_view path);
// The same for a terminated text (null is the empty path), in one pass.
NameParts SplitPath(const wchar_t* path);

// The last component: name, dot and extension ("archive." for
// C:\docs\archive.; empty for a path ending in a separator).
inline std::wstring_view GetFileName(std::wstring_view path) { return SplitPath(path).fileName; }
// The last component without its extension and dot.
inline std::wstring_view GetFileNameWithoutExtension(std::wstring_view path) { return SplitPath(path).name; }
// The dot and the extension ("." for a final dot), or empty.
inline std::wstring_view GetExtension(std::wstring_view path) { return SplitPath(path).dottedExtension; }

// The directory part as wxPathOnly gives it, one final backslash removed:
// up to the last separator (the first character alone where that is the
// separator: "/" for /a, empty for \a), "C:." for C:name, else empty.
PathPieces DirectoryNamePieces(std::wstring_view path);
std::wstring GetDirectoryName(std::wstring_view path);

// What the full form does with a path naming a shell shortcut (.lnk).
enum class Shortcuts {
    Resolve,  // replaced by its target, as opal_Path_GetFullPath gives it
    Keep,     // kept as the file it is: for deletes, walks and creation
};

// The full form of a path (null is the empty path): environment variables
// expanded, "." and ".." resolved, made absolute against the current
// directory (a path from the root, \a or /a, on the current drive), long
// names put in where the path can hold a short name and, where asked, a
// shortcut replaced by its target. The empty path names the current
// directory. Never fails: a step that cannot be done leaves its part as
// written.
std::wstring FullPath(const wchar_t* path, Shortcuts shortcuts = Shortcuts::Resolve);
inline std::wstring FullPath(const std::wstring& path, Shortcuts shortcuts = Shortcuts::Resolve) {
    return FullPath(path.c_str(), shortcuts);
}

// The full form written into dest as opal_Path_GetFullPath writes it
// (false when it does not fit, with the buffer rules of CopyToBuffer).
bool FullPathInto(const wchar_t* path, Shortcuts shortcuts, unsigned capacity, wchar_t* dest);

}  // namespace opal::fs

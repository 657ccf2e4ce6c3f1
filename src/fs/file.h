// The file and directory core: the operations behind the opal_File_* and
// opal_Directory_* exports of single files and directories, for the
// library's own code. Each answers what the system found at the moment of
// the call; nothing is reported (wxWidgets' logging is off from the load
// on). Paths are in the Windows format; the empty path is refused (false)
// unless a function says otherwise. May throw std::bad_alloc.
#pragma once

#include <string>
#include <string_view>

// <windows.h> names CreateDirectory as a macro for CreateDirectoryW; taken
// first and the macro dropped, so that the name below means the same in
// every file. The system's call is ::CreateDirectoryW.
#include <windows.h>
#undef CreateDirectory

namespace opal::fs {

// True when `path` names an existing file (not a directory).
bool FileExists(std::wstring_view path);

// True when `path` names an existing directory (a final separator does not
// change the answer).
bool DirectoryExists(std::wstring_view path);

// Removes an existing file; false for a directory, a missing file or a
// removal the system refuses.
bool RemoveFile(std::wstring_view path);

// Moves an existing file to `target` (copied and the source removed where
// the system's rename refuses, as across volumes); with `overwrite` false
// an existing target makes it fail. False when the source is not an
// existing file or the move fails.
bool RenameFile(std::wstring_view source, std::wstring_view target, bool overwrite);

// Creates the directory with every missing parent, after making it full as
// FullPath does (a shortcut stays the file it is). True when the directory
// exists afterwards. The empty path names the current directory. The path
// with its final backslash must fit a scratch path: a longer one is false.
bool CreateDirectory(std::wstring_view path);

// The process's current directory, without a final separator except at a
// root; empty when the system gives none.
std::wstring CurrentDirectory();

// The user's home directory as wxWidgets finds it.
std::wstring HomeDirectory();

}  // namespace opal::fs

// New temporary files under names nobody else can get.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace opal::temp {

// The unique part of the next name: distinct for every call in a process
// until 2^32 calls, and seeded afresh in every process.
std::uint32_t NextUniqueNumber();

// What a manager's GetTempFile builds before it makes a file, for its
// folder and a prefix.
struct TempFileNaming {
    std::wstring path;    // the folder with the prefix's last component, or with a final backslash
    std::wstring name;    // the prefix's last component
    std::wstring folder;  // where the file is made: the path up to its last separator
    std::size_t stemAt = 0, stemLength = 0;  // in path: the last component without its extension

    std::wstring_view Stem() const { return std::wstring_view(path).substr(stemAt, stemLength); }
};

// Builds the texts for `folder` and `prefix` (null for none): only the
// prefix's last component is joined, and the path is split again as
// wxFileName::SplitPath splits it. False when the folder is empty, the
// prefix is empty, or the folder, the component or the joined path does
// not fit a scratch path (259 characters).
bool NameTempFile(std::wstring_view folder, const wchar_t* prefix, TempFileNaming& naming);

// Where the unique parts of new names come from.
using UniqueNumbers = std::uint32_t (*)();

// Creates a new empty file in `folder` (the system temporary folder when it
// is empty), named after the first three characters of `stem`, eight
// hexadecimal digits drawn from `numbers` and ".tmp", and answers its path.
// The file is created exclusively, so a name that exists already, made by
// this or any other process, is never answered: a collision draws a new
// name. Empty when no file could be made (no such folder, no access, a path
// of more than 259 characters, 64 names in a row taken).
std::wstring CreateUniqueFile(std::wstring_view folder, std::wstring_view stem,
                              UniqueNumbers numbers = NextUniqueNumber);

}  // namespace opal::temp

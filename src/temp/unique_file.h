// New temporary files under names nobody else can get.
#pragma once

#include <cstdint>
#include <string>

namespace opal::temp {

// The unique part of the next name: distinct for every call in a process
// until 2^32 calls, and seeded afresh in every process.
std::uint32_t NextUniqueNumber();

// Where the unique parts of new names come from.
using UniqueNumbers = std::uint32_t (*)();

// Creates a new empty file in `folder` (the system temporary folder when it
// is empty), named after the first three characters of `stem`, eight
// hexadecimal digits drawn from `numbers` and ".tmp", and answers its path.
// The file is created exclusively, so a name that exists already, made by
// this or any other process, is never answered: a collision draws a new
// name. Empty when no file could be made (no such folder, no access, a path
// of more than 259 characters, 64 names in a row taken).
std::wstring CreateUniqueFile(const std::wstring& folder, const std::wstring& stem,
                              UniqueNumbers numbers = NextUniqueNumber);

}  // namespace opal::temp

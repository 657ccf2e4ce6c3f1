// Registry keys and values: opened and closed around each use through the
// scoped key owner.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

#include "base/scoped.h"

namespace opal::registry {

// The key, or an empty owner when it cannot be opened.
ScopedRegKey OpenKey(HKEY root, const wchar_t* path, REGSAM access);
// Opens the key, creating it (non-volatile, default security) when it
// cannot be opened.
ScopedRegKey OpenOrCreateKey(HKEY root, const wchar_t* path, REGSAM access);

// A text value of at most units - 1 characters, read into a buffer of
// `units` units; anything else (missing, longer, unreadable) is the empty
// text. The value's type is not checked.
std::wstring ReadText(HKEY key, const wchar_t* name, std::size_t units);
// Stores REG_SZ with its terminator.
bool WriteText(HKEY key, const wchar_t* name, const std::wstring& text);
// A 4-byte value; 0 when missing or of another size.
DWORD ReadNumber(HKEY key, const wchar_t* name);
bool WriteNumber(HKEY key, const wchar_t* name, DWORD value);
// True when the value exists and its data fits `bytes` bytes.
bool HasValue(HKEY key, const wchar_t* name, DWORD bytes);

}  // namespace opal::registry

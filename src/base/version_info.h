// The VERSIONINFO resource of a module file: what Explorer's file properties
// show (file and product version, description, copyright).
#pragma once

#include <string>

namespace opal::version {

// The value NAME ("FileVersion", "ProductName", "LegalCopyright", ...) of
// the first string table in the file's version resource; empty when the
// file, the resource or the value is missing.
std::wstring FileVersionText(const std::wstring& path, const wchar_t* name);

// The fixed part's file version as "major.minor.patch"; empty without one.
std::wstring FileVersionNumber(const std::wstring& path);

}  // namespace opal::version

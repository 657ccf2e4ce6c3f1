// Paths that Wine looks up exactly.
//
// Under Wine, a Windows path whose last component does not exist is looked
// up by reading its whole folder, to rule out a name that differs only in
// case; creating a new name, or renaming to one, in a folder of thousands
// of entries costs time in proportion to the folder. Wine also takes
// "\\?\unix\" and a Unix path, whose components are looked up exactly. The
// file reached either way is the same file.
#pragma once

#include <string>
#include <string_view>

namespace opal::wine {

// Whether the process runs under Wine: its kernel32 answers Unix paths.
bool UnderWine();

// "\\?\unix\", the Unix path of `folder` (a Windows path) with backslashes,
// and a separator at the end; empty on Windows, and when the Unix path is not
// plain printable ASCII.
std::wstring ExactFolderPath(const std::wstring& folder);

// Whether a name means the same in the exact form: printable ASCII that
// Windows allows in a file name. A name with anything else is left to the
// Windows path, where the system judges it.
bool IsPlainName(std::wstring_view name);

// The exact forms of paths (a folder, a separator and a name) taken one
// after another, each empty when the path has none; the folder's form is
// asked once for a run of paths in the same folder.
class ExactPaths {
public:
    std::wstring Of(const std::wstring& path);

private:
    std::wstring m_Folder;
    std::wstring m_Exact;
};

// The exact form of one path (a folder, a separator and a name), or empty.
inline std::wstring ExactPath(const std::wstring& path) { return ExactPaths().Of(path); }

}  // namespace opal::wine

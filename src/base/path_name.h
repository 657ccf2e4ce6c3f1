// The two facts about a Windows path that every layer shares: which
// characters separate its components, and how its last component splits
// into a name and an extension. Nothing here knows of volumes: the path
// layer splits a volume off first.
#pragma once

#include <string_view>

namespace opal {

// The backslash and the forward slash both separate components.
constexpr bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// A path's last component split into name and extension; all parts are
// views of the path itself.
struct NameParts {
    std::wstring_view fileName;         // the last component: name, dot and extension
    std::wstring_view name;             // up to the extension's dot
    std::wstring_view dottedExtension;  // the dot and the extension, or empty at the path's end
};

// The last component is what follows the last separator (the whole path
// without one). Its last dot starts the extension unless it is the
// component's first character (".profile" is a name); a final dot is an
// empty extension that counts.
constexpr NameParts SplitName(std::wstring_view path) {
    std::size_t start = path.size();
    while (start > 0 && !IsSeparator(path[start - 1])) --start;
    NameParts parts;
    parts.fileName = path.substr(start);
    std::size_t dot = parts.fileName.rfind(L'.');
    if (dot == std::wstring_view::npos || dot == 0) {
        parts.name = parts.fileName;
        parts.dottedExtension = parts.fileName.substr(parts.fileName.size());
    } else {
        parts.name = parts.fileName.substr(0, dot);
        parts.dottedExtension = parts.fileName.substr(dot);
    }
    return parts;
}

}  // namespace opal

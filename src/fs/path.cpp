// Path manipulation in the Windows path format. Each export checks its
// arguments, builds the whole result in its own storage, then copies it into
// the caller's buffer, so the buffer may be one of the inputs.

#include "fs/path.h"

#include <windows.h>
#include <shlwapi.h>

#include <vector>

#include <wx/confbase.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include "base/boundary.h"
#include "base/wx_text.h"
#include "opal/opal.h"

using opal::Answer;
using opal::CopyToBuffer;
using opal::IsNullOrEmpty;
using opal::ToWString;
using opal::ToWxString;

namespace opal::fs {

std::wstring TrimTrailingBackslash(std::wstring path) {
    if (!path.empty() && path.back() == L'\\') path.pop_back();
    return path;
}

namespace {

constexpr wchar_t kBackslash = L'\\';
const wchar_t kBackslashText[] = L"\\";

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

struct NameParts {
    wxString name;
    wxString ext;
    bool hasExt = false;
};

NameParts SplitName(const wchar_t* path) {
    NameParts parts;
    wxFileName::SplitPath(wxString(path), nullptr, nullptr, &parts.name, &parts.ext, &parts.hasExt,
                          wxPATH_NATIVE);
    return parts;
}

// The extension as opal_Path_GetExtension gives it: a dot and the extension,
// or empty when the path has none.
wxString DottedExtension(const wchar_t* path) {
    NameParts parts = SplitName(path);
    return parts.hasExt ? L"." + parts.ext : wxString();
}

// wxExpandEnvVars reads a backslash before % or $ as an escape, which would
// drop the separator of "C:\x\%VAR%" and leave the variable unexpanded.
// Expanding each component on its own keeps the separators out of its way.
wxString ExpandVariables(const wxString& path) {
    wxString result;
    size_t start = 0;
    for (size_t i = 0; i <= path.length(); ++i) {
        if (i < path.length() && !IsSeparator(path[i])) continue;
        result += wxExpandEnvVars(path.Mid(start, i - start));
        if (i < path.length()) result += path[i];
        start = i + 1;
    }
    return result;
}

}  // namespace

wxFileName NormalisedPath(const wxString& path, Shortcuts shortcuts) {
    // wxPATH_NORM_ALL (0xF7), every normalisation but case folding, with the
    // variables already expanded.
    constexpr int kNormaliseAll = 0xFF & ~wxPATH_NORM_CASE;
    int flags = kNormaliseAll & ~wxPATH_NORM_ENV_VARS;
    if (shortcuts == Shortcuts::Keep) flags &= ~wxPATH_NORM_SHORTCUT;
    wxFileName name(ExpandVariables(path), wxPATH_NATIVE);
    name.Normalize(flags, wxEmptyString, wxPATH_NATIVE);
    return name;
}

bool IsFullyQualified(const wchar_t* path) {
    if (IsNullOrEmpty(path)) return false;
    if (IsSeparator(path[0])) return IsSeparator(path[1]);
    const bool letter = (path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z');
    return letter && path[1] == L':' && IsSeparator(path[2]);
}

bool FullPathInto(const wchar_t* path, Shortcuts shortcuts, unsigned capacity, wchar_t* dest) {
    return CopyToBuffer(NormalisedPath(ToWxString(path), shortcuts).GetFullPath(wxPATH_NATIVE), dest, capacity);
}

}  // namespace opal::fs

using namespace opal::fs;

OPAL_FUNC(opal_char) opal_Path_DirectorySeparatorChar(void) { return kBackslash; }

OPAL_FUNC(const opal_char*) opal_Path_DirectorySeparatorChar_ToString(void) { return kBackslashText; }

OPAL_FUNC(int) opal_PathAddBackslash(const opal_char* path, unsigned int capacity, opal_char* dest) {
    if (IsNullOrEmpty(path)) return 0;
    std::wstring result(path);
    if (result.back() != kBackslash) result += kBackslash;
    return Answer(CopyToBuffer(result, dest, capacity));
}

OPAL_FUNC(opal_char*) opal_PathRemoveBackslash(opal_char* path) {
    if (IsNullOrEmpty(path)) return nullptr;
    opal_char* last = path + opal_StrLenW(path) - 1;
    if (*last == kBackslash) *last = L'\0';
    return last;
}

OPAL_FUNC(int) opal_PathQuoteSpaces(const opal_char* path, unsigned int capacity, opal_char* dest) {
    if (IsNullOrEmpty(path)) return 0;
    std::wstring result(path);
    const bool hasSpace = result.find(L' ') != std::wstring::npos;
    const bool quoted = result.size() >= 2 && result.front() == L'"' && result.back() == L'"';
    if (hasSpace && !quoted) result = L'"' + result + L'"';
    const bool copied = CopyToBuffer(result, dest, capacity);
    return Answer(hasSpace && copied);
}

OPAL_FUNC(int) opal_Path_GetExtension(const opal_char* path, unsigned int capacity, opal_char* dest) {
    if (IsNullOrEmpty(path)) return 1;
    return Answer(CopyToBuffer(DottedExtension(path), dest, capacity));
}

OPAL_FUNC(int) opal_Path_GetFileNameWithoutExtension(const opal_char* path, unsigned int capacity,
                                                     opal_char* dest) {
    if (IsNullOrEmpty(path)) return 0;
    return Answer(CopyToBuffer(SplitName(path).name, dest, capacity));
}

OPAL_FUNC(int) opal_Path_GetFileName(const opal_char* path, unsigned int capacity, opal_char* dest) {
    if (IsNullOrEmpty(path)) return 0;
    NameParts parts = SplitName(path);
    wxString result = parts.hasExt ? parts.name + L"." + parts.ext : parts.name;
    return Answer(CopyToBuffer(result, dest, capacity));
}

OPAL_FUNC(int) opal_Path_ChangeExtension(const opal_char* path, const opal_char* newExtension,
                                         unsigned int capacity, opal_char* dest) {
    if (IsNullOrEmpty(path)) return Answer(CopyToBuffer(L"", 0, dest, capacity));
    // The old extension is held in a scratch path; one that does not fit is
    // a caller error like a destination that is too small.
    const wxString oldExt = DottedExtension(path);
    if (oldExt.length() >= kScratchPathCapacity) {
        CopyToBuffer(L"", 0, dest, capacity);
        return 0;
    }
    std::wstring result(path);
    result.resize(result.size() - oldExt.length());
    if (newExtension != nullptr) {
        if (newExtension[0] != L'.') result += L'.';
        result += newExtension;
    }
    return Answer(CopyToBuffer(result, dest, capacity));
}

OPAL_FUNC(int) opal_Path_GetDirectoryName(const opal_char* path, unsigned int capacity, opal_char* dest) {
    if (IsNullOrEmpty(path)) return 0;
    std::wstring result = wxPathOnly(wxString(path)).ToStdWstring();
    // A directory part ending in a backslash (C:\ for C:\report.pdf) loses it.
    if (!result.empty() && result.back() == kBackslash) result.pop_back();
    return Answer(CopyToBuffer(result, dest, capacity));
}

OPAL_FUNC(int) opal_Path_IsRooted(const opal_char* path) {
    if (IsNullOrEmpty(path)) return 0;
    return Answer(wxIsAbsolutePath(wxString(path)));
}

OPAL_FUNC(int) opal_Path_Combine(const opal_char* first, const opal_char* second, unsigned int capacity,
                                 opal_char* dest) {
    if (IsNullOrEmpty(first)) {
        if (IsNullOrEmpty(second)) return 0;
        return Answer(CopyToBuffer(second, opal_StrLenW(second), dest, capacity));
    }
    if (opal_Path_IsRooted(second) || IsNullOrEmpty(second)) {
        const opal_char* only = IsNullOrEmpty(second) ? first : second;
        return Answer(CopyToBuffer(only, opal_StrLenW(only), dest, capacity));
    }
    std::wstring result(first);
    if (!IsSeparator(result.back())) result += kBackslash;
    result += second;
    return Answer(CopyToBuffer(result, dest, capacity));
}

OPAL_FUNC(int) opal_Path_GetFullPath(const opal_char* path, unsigned int capacity, opal_char* dest) {
    return opal::Guarded(0, [&] { return Answer(FullPathInto(path, Shortcuts::Resolve, capacity, dest)); });
}

OPAL_FUNC(int) opal_Path_RelativeTo(const opal_char* baseDirectory, const opal_char* path, opal_char* dest,
                                    unsigned int capacity) {
    if (baseDirectory == nullptr || path == nullptr || dest == nullptr || capacity == 0) return 0;
    wxFileName name(wxString(path), wxPATH_NATIVE);
    if (!name.MakeRelativeTo(wxString(baseDirectory), wxPATH_NATIVE)) return 0;
    return Answer(CopyToBuffer(name.GetFullPath(wxPATH_NATIVE), dest, capacity));
}

OPAL_FUNC(int) opal_Path_IsValid(const opal_char* path) {
    return Answer(wxFileName(ToWxString(path), wxPATH_NATIVE).IsOk());
}

OPAL_FUNC(int) opal_PathCompactPath(void* hdc, const opal_char* path, unsigned int widthPixels,
                                    unsigned int capacity, opal_char* dest) {
    // The shell assumes a MAX_PATH buffer and may write an ellipsis longer
    // than a short path, so it works on scratch storage and the result is
    // copied like every other.
    std::wstring text = ToWString(path);
    std::vector<wchar_t> scratch(std::max<std::size_t>(MAX_PATH, text.size() + 4), L'\0');
    std::copy(text.begin(), text.end(), scratch.begin());
    if (!::PathCompactPathW(static_cast<HDC>(hdc), scratch.data(), widthPixels)) {
        CopyToBuffer(text, dest, capacity);
        return 0;
    }
    return Answer(CopyToBuffer(scratch.data(), opal_StrLenW(scratch.data()), dest, capacity));
}

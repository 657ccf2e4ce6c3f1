// Path manipulation in the Windows path format. The pure operations work on
// the caller's characters and write the result straight into the caller's
// buffer, which may be one of the inputs (a piece that lies in it is moved
// before anything is written over it). The full path takes the system's own
// calls for ordinary paths and keeps wxWidgets' normalisation for the rest.

#include "fs/path.h"

#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string_view>
#include <vector>

#include <wx/confbase.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include "base/boundary.h"
#include "base/buffer.h"
#include "base/joined_copy.h"
#include "base/path_name.h"
#include "base/wx_text.h"
#include "opal/opal.h"

using opal::Answer;
using opal::ClearBuffer;
using opal::CopyJoined;
using opal::CopyToBuffer;
using opal::IsNullOrEmpty;
using opal::IsSeparator;
using opal::MoveText;
using opal::NameParts;
using opal::SplitName;
using opal::ToWString;
using opal::ToWxString;

namespace opal::fs {

std::wstring TrimTrailingBackslash(std::wstring path) {
    if (!path.empty() && path.back() == L'\\') path.pop_back();
    return path;
}

std::wstring PathPieces::String() const {
    std::wstring text;
    text.reserve(Size());
    text.append(first).append(second).append(third);
    return text;
}

namespace {

constexpr wchar_t kBackslash = L'\\';
const wchar_t kBackslashText[] = L"\\";
constexpr std::wstring_view kBackslashView(kBackslashText, 1);
constexpr wchar_t kSeparators[] = L"\\/";

// The caller's text as it is; null is the empty text. Measured here: a
// path is short, and the runtime's call costs more than its characters.
std::wstring_view View(const wchar_t* text) {
    if (text == nullptr) return {};
    std::size_t length = 0;
    while (text[length] != L'\0') ++length;
    return {text, length};
}

// True when a piece lies (partly) in the caller's buffer.
bool LiesIn(std::wstring_view piece, const wchar_t* dest, unsigned capacity) {
    return !piece.empty() && piece.data() < dest + capacity && dest < piece.data() + piece.size();
}

// Pieces written with the bounded copy (the rules of CopyToBuffer). The
// pieces go straight into the caller's buffer where none lies in it, or
// only the first and already in place (the buffer extended in place);
// otherwise CopyJoined assembles them elsewhere first.
[[gnu::always_inline]] inline bool CopyPieces(const PathPieces& pieces, wchar_t* dest, unsigned capacity) {
    if (pieces.second.empty() && pieces.third.empty()) return CopyToBuffer(pieces.first, dest, capacity);
    const std::size_t total = pieces.Size();
    if (dest == nullptr || total >= capacity) {
        ClearBuffer(dest, capacity);
        return false;
    }
    if (LiesIn(pieces.second, dest, capacity) || LiesIn(pieces.third, dest, capacity) ||
        (pieces.first.data() != dest && LiesIn(pieces.first, dest, capacity)))
        return CopyJoined({pieces.first, pieces.second, pieces.third}, dest, capacity);
    wchar_t* out = dest;
    if (pieces.first.data() != dest)
        for (wchar_t c : pieces.first) *out = c, ++out;
    else
        out += pieces.first.size();
    for (wchar_t c : pieces.second) *out = c, ++out;
    for (wchar_t c : pieces.third) *out = c, ++out;
    *out = L'\0';
    return true;
}

// A drive letter as the runtime tells letters (not only ASCII ones).
bool IsDriveLetter(wchar_t c) { return iswalpha(c) != 0; }

// What follows the volume of a Windows path: after a volume-GUID prefix
// ("\\?\Volume{...}"), after the server of a network path, or after the
// first colon that is not the first character (as wxFileName splits it).
std::wstring_view AfterVolume(std::wstring_view path) {
    constexpr std::wstring_view kGuidPrefix = L"\\\\?\\Volume{";
    constexpr std::size_t kGuidVolumeLength = 48;  // the prefix, a GUID of 36 and '}'
    if (path.size() > kGuidVolumeLength && path.substr(0, kGuidPrefix.size()) == kGuidPrefix &&
        path[kGuidVolumeLength] == L'\\')
        return path.substr(kGuidVolumeLength);
    if (path.size() >= 3 && IsSeparator(path[0]) && IsSeparator(path[1]) && !IsSeparator(path[2])) {
        std::size_t slash = 3;
        while (slash < path.size() && !IsSeparator(path[slash])) ++slash;
        return path.substr(slash);
    }
    const std::size_t colon = path.find(L':');
    return colon != std::wstring_view::npos && colon != 0 ? path.substr(colon + 1) : path;
}

// The split with the volume split off first: out of the way of the scan
// below, which needs it rarely.
[[gnu::noinline]] NameParts SplitAfterVolume(std::wstring_view path) { return SplitName(AfterVolume(path)); }

// The split of SplitPath in one pass over the text, up to its terminator
// or its length, with the bounds kept in registers. Only
// a colon in the last component (where it may end a volume) or a network
// path's bare server needs the volume split off first. Inlined into each
// caller.
template <bool Terminated>
[[gnu::always_inline]] inline NameParts ScanName(const wchar_t* text, std::size_t length) {
    // A dot or colon seen counts only where it lies in the last component,
    // so a separator need not reset them: the last dot is kept as its index
    // (it starts an extension only past the component's first character),
    // the last colon as its index plus one.
    std::size_t start = 0, dot = 0, colonEnd = 0, i = 0;
    for (; Terminated ? text[i] != L'\0' : i != length; ++i) {
        const wchar_t c = text[i];
        // Letters and most other characters lie above ':', of the four
        // that matter only the backslash does.
        if (c > L':' && c != L'\\') continue;
        if (c == L'\\' || c == L'/') start = i + 1;
        else if (c == L'.') dot = i;
        else if (c == L':') colonEnd = i + 1;
    }
    std::size_t extension = dot > start ? dot : i;
    if (colonEnd > start || (start != 0 && start < 3 && i >= 3 && IsSeparator(text[0]) && IsSeparator(text[1]))) {
        const NameParts split = SplitAfterVolume(std::wstring_view(text, i));
        start = i - split.fileName.size();
        extension = i - split.dottedExtension.size();
    }
    // Views made from the bounds alone, so that they stay in registers.
    NameParts parts;
    parts.fileName = std::wstring_view(text + start, i - start);
    parts.name = std::wstring_view(text + start, extension - start);
    parts.dottedExtension = std::wstring_view(text + extension, i - extension);
    return parts;
}

// SplitPath of a terminated text.
[[gnu::always_inline]] inline NameParts SplitTerminated(const wchar_t* path) {
    return ScanName<true>(path, 0);
}

// The whole text of a split: from the path's start to its last component's end.
std::wstring_view WholeText(const wchar_t* path, const NameParts& parts) {
    return {path, std::size_t(parts.fileName.data() + parts.fileName.size() - path)};
}

}  // namespace

NameParts SplitPath(std::wstring_view path) {
    return ScanName<false>(path.data(), path.size());
}

NameParts SplitPath(const wchar_t* path) { return SplitTerminated(path != nullptr ? path : L""); }

bool IsRooted(std::wstring_view path) {
    if (path.empty()) return false;
    return IsSeparator(path[0]) || (path.size() >= 2 && path[1] == L':' && IsDriveLetter(path[0]));
}

PathPieces CombinePieces(std::wstring_view first, std::wstring_view second) {
    if (first.empty() || IsRooted(second)) return {second};
    if (second.empty()) return {first};
    return {first, IsSeparator(first.back()) ? std::wstring_view() : kBackslashView, second};
}

std::wstring Combine(std::wstring_view first, std::wstring_view second) {
    return CombinePieces(first, second).String();
}

PathPieces AddBackslashPieces(std::wstring_view path) {
    if (path.empty() || path.back() == kBackslash) return {path};
    return {path, kBackslashView};
}

std::wstring AddBackslash(std::wstring_view path) { return AddBackslashPieces(path).String(); }

PathPieces DirectoryNamePieces(std::wstring_view path) {
    // Up to the last separator, which stays only where it is the first
    // character; without one, a drive and a colon give the drive's current
    // directory, "C:.".
    std::size_t slash = path.size();
    while (slash > 0 && !IsSeparator(path[slash - 1])) --slash;
    if (slash == 0) {
        if (path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == L':') return {path.substr(0, 2), L"."};
        return {path.substr(0, 0)};
    }
    --slash;
    std::wstring_view directory = path.substr(0, slash == 0 ? 1 : slash);
    // A directory part ending in a backslash (C:\ for C:\report.pdf) loses it.
    if (directory.back() == kBackslash) directory.remove_suffix(1);
    return {directory};
}

std::wstring GetDirectoryName(std::wstring_view path) { return DirectoryNamePieces(path).String(); }

namespace {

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

// Where a path could name a short (8.3) name: generated short names always
// hold a tilde. Elsewhere the long-name step has nothing to do.
bool MayHoldShortName(std::wstring_view path) {
    // Two characters at a time: a tilde's lane of the word turns zero, and
    // the test finds a zero lane exactly.
    const wchar_t* text = path.data();
    std::size_t i = 0;
    for (; i + 2 <= path.size(); i += 2) {
        std::uint32_t pair;
        std::memcpy(&pair, text + i, sizeof pair);
        pair ^= 0x007E007Eu;
        if (((pair - 0x00010001u) & ~pair & 0x80008000u) != 0) return true;
    }
    return i < path.size() && text[i] == L'~';
}

// Wine 8's GetLongPathNameW builds its answer in 1,024 characters of its own
// stack without a bound and ends the process beyond them. A component with
// a tilde may grow to a long name of up to 259 characters; the others keep
// their length. A path that could grow past the bound is not handed to it
// (its long form would not fit a scratch path anyway) and stays as it is.
bool LongNameCallIsSafe(std::wstring_view path) {
    constexpr std::size_t kSystemBound = 1000;
    std::size_t bound = path.size();
    std::size_t start = 0;
    while (start <= path.size() && bound < kSystemBound) {
        std::size_t end = path.find_first_of(kSeparators, start);
        if (end == std::wstring_view::npos) end = path.size();
        const std::wstring_view component = path.substr(start, end - start);
        if (component.find(L'~') != std::wstring_view::npos && component.size() < 259) bound += 259 - component.size();
        start = end + 1;
    }
    return bound < kSystemBound;
}

// A path being made full: in the object's own storage while it fits (no
// allocation for a path of ordinary length), on the heap beyond.
class PathText {
public:
    PathText() { m_Local[0] = L'\0'; }
    PathText(const PathText&) = delete;
    PathText& operator=(const PathText&) = delete;

    std::wstring_view View() const { return {m_Data, m_Size}; }
    const wchar_t* CStr() const { return m_Data; }
    std::size_t Capacity() const { return m_Capacity; }
    // Room for `size` characters and a terminator; the text is undefined
    // until SetSize.
    wchar_t* Reserve(std::size_t size) {
        if (size + 1 > m_Capacity) {
            m_Large.assign(size + 1, L'\0');
            m_Data = m_Large.data();
            m_Capacity = size + 1;
        }
        return m_Data;
    }
    void SetSize(std::size_t size) {
        m_Size = size;
        m_Data[size] = L'\0';
    }
    void Assign(std::wstring_view text) {
        std::wstring_view source = text;
        std::wstring copy;
        // The text may be this object's own.
        if (!text.empty() && text.data() >= m_Data && text.data() < m_Data + m_Capacity) source = copy = text;
        wchar_t* out = Reserve(source.size());
        if (!source.empty()) std::wmemcpy(out, source.data(), source.size());
        SetSize(source.size());
    }

private:
    // Room for any path of ordinary length; kept small, since a frame
    // beyond a page costs a stack probe on every call.
    static constexpr std::size_t kLocal = MAX_PATH + 60;
    wchar_t m_Local[kLocal];  // not cleared: only what SetSize ends is read
    std::wstring m_Large;
    wchar_t* m_Data = m_Local;
    std::size_t m_Size = 0;
    std::size_t m_Capacity = kLocal;
};

// The long form of an existing path, as wxFileName::GetLongPath gives it,
// with the system asked once (in place: the system allows it); false where
// the system's answer leaves the component-wise lookup of wxWidgets to do
// (an error other than a missing file or network path).
bool LongForm(PathText& path) {
    DWORD length = ::GetLongPathNameW(path.CStr(), const_cast<wchar_t*>(path.CStr()), DWORD(path.Capacity()));
    if (length == 0) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_BAD_NETPATH;
    }
    if (length < path.Capacity()) {
        path.SetSize(length);
        return true;
    }
    // Too long for the storage at hand: the path is still the short one.
    const std::wstring shortForm(path.View());
    wchar_t* out = path.Reserve(length);
    length = ::GetLongPathNameW(shortForm.c_str(), out, DWORD(path.Capacity()));
    if (length == 0 || length >= path.Capacity()) {
        path.Assign(shortForm);
        return false;
    }
    path.SetSize(length);
    return true;
}

// wxWidgets' normalisation (wxPATH_NORM_ALL, 0xF7: every step but case
// folding) with the variables already expanded, the long-name step only
// where a short name can be and the system can take the path.
wxString WxNormalised(const wxString& expanded, Shortcuts shortcuts) {
    constexpr int kNormaliseAll = 0xFF & ~wxPATH_NORM_CASE;
    int flags = kNormaliseAll & ~(wxPATH_NORM_ENV_VARS | wxPATH_NORM_LONG);
    if (shortcuts == Shortcuts::Keep) flags &= ~wxPATH_NORM_SHORTCUT;
    wxFileName name(expanded, wxPATH_NATIVE);
    name.Normalize(flags, wxEmptyString, wxPATH_NATIVE);
    const wxString full = name.GetFullPath(wxPATH_NATIVE);
    const std::wstring_view view(full.wc_str(), full.length());
    if (!MayHoldShortName(view) || !LongNameCallIsSafe(view)) return full;
    name.Assign(name.GetLongPath());
    return name.GetFullPath(wxPATH_NATIVE);
}

bool IsAsciiLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// The runtime's lower case, as wxWidgets compares without regard to case;
// ASCII letters without a call.
wchar_t FoldCase(wchar_t c) {
    if (c < 128) return c >= L'A' && c <= L'Z' ? wchar_t(c + 32) : c;
    return wchar_t(towlower(c));
}

bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (FoldCase(text[i]) != prefix[i]) return false;
    return true;
}

bool SameNoCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && FoldCase(a[i]) != FoldCase(b[i])) return false;
    return true;
}

// A last component the system takes for a device (CON, NUL, COM1, LPT1,
// also with an extension or trailing spaces) becomes \\\\.\\NAME there.
bool MayNameDevice(std::wstring_view name) {
    // Each device begins with one of five letters.
    const wchar_t first = name.empty() ? L'\0' : wchar_t(name[0] | 0x20);
    if (first != L'c' && first != L'p' && first != L'a' && first != L'n' && first != L'l') return false;
    std::wstring_view stem = name.substr(0, std::min(name.find(L'.'), name.size()));
    while (!stem.empty() && stem.back() == L' ') stem.remove_suffix(1);
    if (stem.size() < 3 || stem.size() > 7) return false;
    constexpr std::wstring_view kDevices[] = {L"con", L"prn", L"aux", L"nul", L"conin$", L"conout$"};
    for (std::wstring_view device : kDevices)
        if (stem.size() == device.size() && SameNoCase(stem, device)) return true;
    if (stem.size() != 4 || !(StartsWithNoCase(stem, L"com") || StartsWithNoCase(stem, L"lpt"))) return false;
    const wchar_t digit = stem[3];
    return (digit >= L'0' && digit <= L'9') || digit == L'\u00b9' || digit == L'\u00b2' || digit == L'\u00b3';
}

// "." or "..".
bool IsDots(std::wstring_view component) {
    return component.size() <= 2 && component[0] == L'.' && component.back() == L'.';
}

enum class Plain {
    No,          // the wxWidgets way
    System,      // made full as GetFullPathNameW makes it
    AlreadyFull  // on a drive or share, backslashes only, no dots: full as it
                 // is, with any names (wxWidgets keeps them as written)
};

// What a path is made full against.
enum class Root {
    CurrentDirectory,  // docs\a
    CurrentDrive,      // \docs\a: the current directory's drive
    Drive,             // C:\docs\a
    Network            // \\server\share\a
};

// A path's class, with what the same pass finds on the way (valid unless
// the class is No): the whole text and whether it holds a tilde.
struct PathClass {
    Plain plain = Plain::No;
    Root root = Root::CurrentDirectory;
    std::size_t start = 0;  // where the components begin, after the root
    std::wstring_view text;
    bool hasTilde = false;
    bool hasVariableSign = false;  // a % or a $: the variables are expanded first
    bool hasDots = false;          // a "." or ".." component, which the system resolves
};

// What a character is to the classifier, by its low byte: only characters
// below 128 have a kind, and one above with the same low byte is ordinary.
// Dots and spaces are ordinary too: a component's last character is looked
// at where it ends.
enum CharKind : unsigned char { kOrdinary, kEnd, kRefused, kTilde, kVariableSign };

struct CharKinds {
    unsigned char kind[256] = {};
    constexpr CharKinds() {
        kind[0] = kEnd;  // the terminator
        for (int c = 1; c < 32; ++c) kind[c] = kRefused;
        kind[int(L'\\')] = kind[int(L'/')] = kEnd;
        kind[int(L':')] = kRefused;
        kind[int(L'~')] = kTilde;
        kind[int(L'%')] = kind[int(L'$')] = kVariableSign;
    }
};
constexpr CharKinds kCharKinds;

// The first character from `at` that is not ordinary, and its kind. One
// table look-up for each character, so that letters, digits and dots mixed
// in a name cost no mispredicted branch.
[[gnu::always_inline]] inline const wchar_t* SkipOrdinary(const wchar_t* at, unsigned& kind) {
    for (;; ++at) {
        const unsigned c = *at;
        kind = kCharKinds.kind[c & 0xFF];
        if (kind != kOrdinary && c < 256) return at;
    }
}

// A path the system's GetFullPathNameW makes full exactly as wxWidgets'
// normalisation does: a path on a drive (C:\...), a network path with its
// share and no dots, a path from the current drive's root (\...) or one
// relative to the current directory, made of ordinary components. Anything
// else (device names, components ending in a dot or space, doubled
// separators, colons, \\?\ prefixes, a drive's own current directory) goes
// the way of wxWidgets. One pass over the terminated text: its length and
// its tildes come with the class.
PathClass ClassifyPath(const wchar_t* path) {
    PathClass result;
    if (path[0] == L'\0' || path[0] == L' ') return result;
    // Each test below reads a character only after the one before it
    // proved not to be the terminator.
    std::size_t start = 0;
    Root root = Root::CurrentDirectory;
    bool network = false, qualified = false;
    bool changes = false;  // something the system's call would rewrite
    if (IsAsciiLetter(path[0]) && path[1] == L':' && IsSeparator(path[2])) {
        start = 3;
        root = Root::Drive;
        qualified = true;
        changes = path[2] == L'/';
    } else if (IsSeparator(path[0]) && IsSeparator(path[1])) {
        network = qualified = true;
        start = 2;
        root = Root::Network;
        changes = path[0] == L'/' || path[1] == L'/';
    } else if (IsSeparator(path[0])) {
        start = 1;
        root = Root::CurrentDrive;
        changes = path[0] == L'/';
    }
    bool systemRewrites = false;  // a name the system's call would strip
    bool tilde = false, variable = false, dots = false;
    int components = 0;
    std::wstring_view last;
    std::size_t i = start;
    for (std::size_t componentStart = start;; ++i) {
        unsigned kind;
        i = std::size_t(SkipOrdinary(path + i, kind) - path);
        if (kind != kEnd) {
            if (kind == kRefused) return result;
            if (kind == kTilde) tilde = true;
            else variable = true;
            continue;
        }
        const wchar_t c = path[i];
        // The end of a component; a separator that ends the path ends none.
        const std::size_t length = i - componentStart;
        if (length == 0) {
            if (c != L'\0') return result;  // doubled separators
            break;
        }
        // Names end in letters and digits, which lie above '.' and ' '.
        const wchar_t back = path[i - 1];
        if (back <= L'.' && (back == L'.' || back == L' ')) {
            // "." or "..", else a name the system's call would strip.
            if (IsDots(std::wstring_view(path + componentStart, length))) {
                if (network || c == L'\0') return result;
                changes = dots = true;
            } else {
                systemRewrites = true;
            }
        }
        if (c == L'/') changes = true;
        ++components;
        last = std::wstring_view(path + componentStart, length);
        if (c == L'\0') break;
        componentStart = i + 1;
    }
    if (network && components < 2) return result;
    result.text = std::wstring_view(path, i);
    result.root = root;
    result.start = start;
    result.hasTilde = tilde;
    result.hasVariableSign = variable;
    result.hasDots = dots;
    // Nothing to rewrite: the names stay as they are, whatever they are.
    if (qualified && !changes) {
        result.plain = Plain::AlreadyFull;
    } else if (!systemRewrites && !MayNameDevice(last)) {
        result.plain = Plain::System;
    }
    return result;
}

// Whether the system's full form `made` of a path of the System class may
// hold a short name. Without dots the answer ends with the path as written
// (separators made backslashes), so where that holds no tilde only what the
// system put before it is searched.
bool SystemAnswerMayHoldShortName(const PathClass& kind, std::wstring_view made) {
    if (!kind.hasDots && !kind.hasTilde && made.size() >= kind.text.size()) made.remove_suffix(kind.text.size());
    return MayHoldShortName(made);
}

// The root a path of the System class other than a network path is made
// full on, written into out[0, capacity) (room for at least 4 characters):
// the path's own drive, or the current directory's drive or the current
// directory itself, with a backslash after it. Its length; more than
// `capacity` where the current directory does not fit (room to try again
// with); 0 where that is not on a drive (a network share: wxWidgets' way is
// left to make such paths full).
std::size_t WriteRoot(const PathClass& kind, wchar_t* out, std::size_t capacity) {
    if (kind.root == Root::Drive) {
        out[0] = kind.text[0];
        out[1] = L':';
        out[2] = L'\\';
        return 3;
    }
    const DWORD room = DWORD(std::min<std::size_t>(capacity, MAXDWORD));
    const std::size_t length = ::GetCurrentDirectoryW(room, out);
    if (length >= room) return length + 1;  // the room asked for, and one for the backslash
    if (length < 3 || !IsAsciiLetter(out[0]) || out[1] != L':' || out[2] != L'\\') return 0;
    if (kind.root == Root::CurrentDrive) return 3;
    if (out[length - 1] == L'\\') return length;
    if (length + 1 >= capacity) return length + 2;
    out[length] = L'\\';
    return length + 1;
}

// The components of a path of the System class written after its root,
// which ends at `at`: backslashes between them, "." dropped and ".."
// taking back the component before it, but not the drive's root. The end
// of what was written.
wchar_t* AppendComponents(const PathClass& kind, wchar_t* out, wchar_t* at) {
    const wchar_t* path = kind.text.data();
    const std::size_t size = kind.text.size();
    if (!kind.hasDots) {
        for (std::size_t i = kind.start; i < size; ++i, ++at) *at = path[i] == L'/' ? L'\\' : path[i];
        return at;
    }
    constexpr std::ptrdiff_t kDriveRoot = 3;
    for (std::size_t i = kind.start; i < size;) {
        std::size_t end = i;
        while (end < size && !IsSeparator(path[end])) ++end;
        const std::size_t length = end - i;
        const bool separated = end < size;
        if (length == 2 && path[i] == L'.' && path[i + 1] == L'.') {
            if (at - out > kDriveRoot) {
                --at;
                while (at[-1] != L'\\') --at;
            }
        } else if (!(length == 1 && path[i] == L'.')) {
            std::wmemcpy(at, path + i, length);
            at += length;
            if (separated) *at++ = L'\\';
        }
        i = end + (separated ? 1 : 0);
    }
    return at;
}

// The system's full form of a path of the System class written into
// out[0, capacity) with its terminator: its length; where it does not fit,
// a size of at least `capacity` (room to try again with) and nothing
// written; 0 where that form is not wxWidgets' (the current directory on a
// network share).
//
// Other than a network path it is made here as GetFullPathNameW makes it,
// which costs a read of the current directory instead of the system's
// several passes: the root (see WriteRoot), then the components (see
// AppendComponents). Paths of the System class hold no other names the
// system rewrites.
std::size_t SystemFormInto(const PathClass& kind, wchar_t* out, std::size_t capacity) {
    const DWORD room = DWORD(std::min<std::size_t>(capacity, MAXDWORD));
    if (kind.root == Root::Network) {
        const std::size_t length = ::GetFullPathNameW(kind.text.data(), room, out, nullptr);
        if (length >= room) return length;
        // Not so where the current directory is on a network share.
        return length >= 2 && out[0] == L'\\' && out[1] == L'\\' ? length : 0;
    }
    wchar_t local[MAX_PATH + 2];
    std::wstring large;
    wchar_t* root = local;
    std::size_t rootLength = WriteRoot(kind, local, std::size(local));
    if (rootLength > std::size(local)) {
        // A current directory beyond the usual limit is read again into
        // room of its size; one that grew in between leaves the path to
        // wxWidgets.
        large.resize(rootLength);
        root = large.data();
        rootLength = WriteRoot(kind, root, large.size());
        if (rootLength > large.size()) return 0;
    }
    if (rootLength == 0) return 0;
    // The components take no more room than they have as written.
    const std::size_t needed = rootLength + (kind.text.size() - kind.start) + 1;
    if (needed > capacity) return needed;
    std::wmemcpy(out, root, rootLength);
    wchar_t* end = AppendComponents(kind, out, out + rootLength);
    *end = L'\0';
    return std::size_t(end - out);
}

// The system's full form of a path of the System class in `full`; false
// where it is not wxWidgets' (see SystemFormInto).
bool SystemFullPath(const PathClass& kind, PathText& full) {
    std::size_t length = SystemFormInto(kind, full.Reserve(0), full.Capacity());
    // Twice: the current directory may change in between.
    for (int tries = 0; tries < 2 && length >= full.Capacity(); ++tries) {
        wchar_t* out = full.Reserve(length);
        length = SystemFormInto(kind, out, full.Capacity());
    }
    if (length == 0 || length >= full.Capacity()) return false;
    full.SetSize(length);
    return true;
}

// The long-name step where the system can take the path; false where
// wxWidgets' component-wise lookup is left to do.
bool PutLongNames(std::wstring_view& full, PathText& storage) {
    if (!LongNameCallIsSafe(full)) return true;
    if (full.data() != storage.CStr()) storage.Assign(full);
    const bool done = LongForm(storage);
    full = storage.View();
    return done;
}

// The full form of a plain path with its long names: a view of the path
// itself where nothing would change it, else of the system's answer held in
// `storage`; false where the path is not plain or wxWidgets' lookup of the
// long names is left to do.
bool MadeFullPlainly(const wchar_t* path, PathText& storage, std::wstring_view& full) {
    const PathClass kind = ClassifyPath(path);
    bool mayHoldShortName = kind.hasTilde;
    switch (kind.plain) {
        case Plain::No:
            return false;
        case Plain::System:
            if (!SystemFullPath(kind, storage)) return false;
            full = storage.View();
            // The current directory it was made full against may hold one.
            mayHoldShortName = SystemAnswerMayHoldShortName(kind, full);
            break;
        case Plain::AlreadyFull:
            full = kind.text;
            break;
    }
    return !mayHoldShortName || PutLongNames(full, storage);
}

constexpr std::wstring_view kLinkExtension = L".lnk";

bool IsShortcutName(std::wstring_view path) {
    // Only a name ending in ".lnk" can be one; whether that is its
    // extension is the split's to say.
    if (path.size() < 4 || (path.back() | 0x20) != L'k' || !SameNoCase(path.substr(path.size() - 4), kLinkExtension))
        return false;
    const std::wstring_view extension = SplitPath(path).dottedExtension;
    return extension.size() == 4;
}
bool HasVariableSign(std::wstring_view text) {
    for (wchar_t c : text)
        if (c == L'%' || c == L'$') return true;
    return false;
}

// The full form, as FullPath describes it: a view of the caller's path
// where it is full already, else of `storage`.
std::wstring_view MakeFull(const wchar_t* path, Shortcuts shortcuts, PathText& storage) {
    std::wstring_view text = View(path);
    const wchar_t* terminated = path != nullptr ? path : L"";
    // Variables are rare in paths: only a % or a $ asks for the expansion.
    wxString expanded;
    if (HasVariableSign(text)) {
        expanded = ExpandVariables(wxString(text.data(), text.size()));
        text = std::wstring_view(expanded.wc_str(), expanded.length());
        terminated = expanded.wc_str();
    }
    std::wstring_view full;
    const bool shortcut = shortcuts == Shortcuts::Resolve && IsShortcutName(text);
    if (!shortcut && MadeFullPlainly(terminated, storage, full)) {
        // The expanded text goes with this call.
        if (full.data() != storage.CStr() && !expanded.empty()) {
            storage.Assign(full);
            full = storage.View();
        }
        return full;
    }
    const wxString normalised = WxNormalised(wxString(text.data(), text.size()), shortcuts);
    storage.Assign(std::wstring_view(normalised.wc_str(), normalised.length()));
    return storage.View();
}
// A full path of the system's form taken apart as wxFileName holds it: the
// volume (the drive letter, or \\server), the directories and the name.
struct PathComponents {
    std::wstring_view volume;
    std::wstring_view rest;  // the directories and the name, separated by backslashes
    bool isDirectory = false;  // no name: the path ends with a separator
};

PathComponents Components(std::wstring_view full) {
    PathComponents parts;
    std::size_t start = 3;  // C:\...
    if (full[0] == L'\\') {
        start = full.find(L'\\', 2);
        start = start == std::wstring_view::npos ? full.size() : start + 1;
        parts.volume = full.substr(0, start == full.size() ? start : start - 1);
    } else {
        parts.volume = full.substr(0, 1);
    }
    parts.rest = full.substr(std::min(start, full.size()));
    parts.isDirectory = parts.rest.empty() || parts.rest.back() == L'\\';
    return parts;
}

// The offset, the same in both, past the leading directories `rest` shares
// with the directories of `base` (compared without regard to case). A
// component of `rest` is a directory where a separator follows it: the
// name a path ends with is none. One walk over both texts: a shared
// component has the same length in each.
std::size_t SharedDirectoriesEnd(std::wstring_view base, std::wstring_view rest, bool restIsDirectory) {
    std::size_t at = 0;
    while (at < base.size()) {
        std::size_t i = at;
        while (i < base.size() && i < rest.size() && base[i] != L'\\' && rest[i] != L'\\' &&
               (base[i] == rest[i] || FoldCase(base[i]) == FoldCase(rest[i])))
            ++i;
        if (i == rest.size() || rest[i] != L'\\') break;
        if (i != base.size() && base[i] != L'\\') break;
        // An empty one (doubled separators) is a directory only where
        // another separator follows it or the path ends with one.
        if (i == at && !restIsDirectory && rest.find(L'\\', i + 1) == std::wstring_view::npos) break;
        at = i + 1;
    }
    return at;
}

// The directories of `rest` from `at`, where one starts.
std::size_t CountDirectories(std::wstring_view rest, std::size_t at) {
    std::size_t count = 0;
    bool inside = false;
    for (; at < rest.size(); ++at) {
        const bool separator = rest[at] == L'\\';
        if (!separator && !inside) ++count;
        inside = !separator;
    }
    return count;
}

// Whether a path and its base are plain, so that both can be made full by
// the system's own call, and the relative path was found. The base is a
// directory; both are absolute against the current directory with dots
// resolved and long names put in, as wxFileName::MakeRelativeTo makes them.
// Then the leading directories they share (compared without regard to
// case) are dropped and one ".." stands for each directory of the base that
// remains.
enum class Relative { Written, NotWritten, NotPlain };

Relative PlainRelative(const wchar_t* base, const wchar_t* path, unsigned capacity, wchar_t* dest) {
    PathText baseStorage, pathStorage;
    std::wstring_view baseFull, pathFull;
    if (!MadeFullPlainly(base, baseStorage, baseFull) || !MadeFullPlainly(path, pathStorage, pathFull))
        return Relative::NotPlain;
    const PathComponents from = Components(baseFull);
    const PathComponents to = Components(pathFull);
    if (!SameNoCase(from.volume, to.volume)) return Relative::NotWritten;

    // Every component of the base is a directory; the path's last one is
    // its name unless it ends with a separator.
    const std::size_t shared = SharedDirectoriesEnd(from.rest, to.rest, to.isDirectory);
    const std::size_t ups = CountDirectories(from.rest, shared);
    const std::wstring_view kept = to.rest.substr(std::min(shared, to.rest.size()));
    // A directory made relative to itself is ".".
    const bool itself = ups == 0 && kept.empty() && to.isDirectory;
    const std::size_t length = itself ? 2 : ups * 3 + kept.size();
    if (length >= capacity) {
        ClearBuffer(dest, capacity);
        return Relative::NotWritten;
    }
    // The kept part may lie in the caller's buffer: it goes to its place
    // first, then the ".." before it (the base is no longer read).
    MoveText(dest + ups * 3, kept.data(), kept.size());
    for (std::size_t i = 0; i < ups; ++i) MoveText(dest + i * 3, L"..\\", 3);
    if (itself) MoveText(dest, L".\\", 2);
    dest[length] = L'\0';
    return Relative::Written;
}
// wxFileName::MakeRelativeTo for the paths the system's call does not
// take, where its unconditional long-name step can take them: a path whose
// long form could pass what Wine's GetLongPathNameW holds is not made
// relative (answer 0).
bool WxRelative(const wchar_t* base, const wchar_t* path, unsigned capacity, wchar_t* dest) {
    wxFileName name(wxString(path), wxPATH_NATIVE);
    wxFileName baseName = wxFileName::DirName(wxString(base), wxPATH_NATIVE);
    const wxString cwd = wxGetCwd();
    for (wxFileName* each : {&name, &baseName}) {
        wxFileName absolute(*each);
        absolute.MakeAbsolute(cwd, wxPATH_NATIVE);
        const wxString full = absolute.GetFullPath(wxPATH_NATIVE);
        if (!LongNameCallIsSafe(std::wstring_view(full.wc_str(), full.length()))) return false;
    }
    if (!name.MakeRelativeTo(wxString(base), wxPATH_NATIVE)) return false;
    return CopyToBuffer(name.GetFullPath(wxPATH_NATIVE), dest, capacity);
}

}  // namespace

std::wstring FullPath(const wchar_t* path, Shortcuts shortcuts) {
    PathText storage;
    return std::wstring(MakeFull(path, shortcuts, storage));
}

bool IsFullyQualified(const wchar_t* path) {
    if (IsNullOrEmpty(path)) return false;
    if (IsSeparator(path[0])) return IsSeparator(path[1]);
    const bool letter = (path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z');
    return letter && path[1] == L':' && IsSeparator(path[2]);
}

bool FullPathInto(const wchar_t* path, Shortcuts shortcuts, unsigned capacity, wchar_t* dest) {
    // The common case, a plain path relative to the current directory or
    // its drive's root: its full form is made straight into the caller's
    // buffer, which then needs no copy. Where the buffer is an
    // input, or too small, or the answer needs more (long names, the
    // wxWidgets way), it is made as below and written over that.
    if (dest != nullptr && path != nullptr) {
        const PathClass kind = ClassifyPath(path);
        if (kind.plain == Plain::System && !kind.hasVariableSign && !LiesIn(kind.text, dest, capacity) &&
            !(shortcuts == Shortcuts::Resolve && IsShortcutName(kind.text))) {
            const std::size_t length = SystemFormInto(kind, dest, capacity);
            if (length != 0 && length < capacity) {
                const std::wstring_view made(dest, length);
                if (!SystemAnswerMayHoldShortName(kind, made)) return true;
                PathText storage;
                storage.Assign(made);
                std::wstring_view full = storage.View();
                if (PutLongNames(full, storage)) return CopyToBuffer(full, dest, capacity);
            }
        }
    }
    PathText storage;
    return CopyToBuffer(MakeFull(path, shortcuts, storage), dest, capacity);
}

}  // namespace opal::fs

using namespace opal::fs;

OPAL_FUNC(opal_char) opal_Path_DirectorySeparatorChar(void) {
    return opal::Guarded(kBackslash, [] { return kBackslash; });
}

OPAL_FUNC(const opal_char*) opal_Path_DirectorySeparatorChar_ToString(void) {
    return opal::Guarded<const opal_char*>(kBackslashText, [] { return kBackslashText; });
}

OPAL_FUNC(int) opal_PathAddBackslash(const opal_char* path, unsigned int capacity, opal_char* dest) {
    return opal::Guarded(0, [&] {
        if (IsNullOrEmpty(path)) return 0;
        return Answer(CopyPieces(AddBackslashPieces(View(path)), dest, capacity));
    });
}

OPAL_FUNC(opal_char*) opal_PathRemoveBackslash(opal_char* path) {
    return opal::Guarded<opal_char*>(nullptr, [&]() -> opal_char* {
        if (IsNullOrEmpty(path)) return nullptr;
        opal_char* last = path;
        while (last[1] != L'\0') ++last;
        if (*last == kBackslash) *last = L'\0';
        return last;
    });
}

OPAL_FUNC(int) opal_PathQuoteSpaces(const opal_char* path, unsigned int capacity, opal_char* dest) {
    return opal::Guarded(0, [&] {
        if (IsNullOrEmpty(path)) return 0;
        // The length and the space in one pass.
        std::size_t length = 0;
        bool hasSpace = false;
        for (; path[length] != L'\0'; ++length) hasSpace = hasSpace || path[length] == L' ';
        const std::wstring_view text(path, length);
        const bool quoted = text.size() >= 2 && text.front() == L'"' && text.back() == L'"';
        const bool copied = hasSpace && !quoted ? CopyJoined({L"\"", text, L"\""}, dest, capacity)
                                                : CopyToBuffer(text, dest, capacity);
        return Answer(hasSpace && copied);
    });
}

OPAL_FUNC(int) opal_Path_GetExtension(const opal_char* path, unsigned int capacity, opal_char* dest) {
    return opal::Guarded(0, [&] {
        if (IsNullOrEmpty(path)) return 1;
        return Answer(CopyToBuffer(SplitTerminated(path).dottedExtension, dest, capacity));
    });
}

OPAL_FUNC(int) opal_Path_GetFileNameWithoutExtension(const opal_char* path, unsigned int capacity,
                                                     opal_char* dest) {
    return opal::Guarded(0, [&] {
        if (IsNullOrEmpty(path)) return 0;
        return Answer(CopyToBuffer(SplitTerminated(path).name, dest, capacity));
    });
}

OPAL_FUNC(int) opal_Path_GetFileName(const opal_char* path, unsigned int capacity, opal_char* dest) {
    return opal::Guarded(0, [&] {
        if (IsNullOrEmpty(path)) return 0;
        return Answer(CopyToBuffer(SplitTerminated(path).fileName, dest, capacity));
    });
}

OPAL_FUNC(int) opal_Path_ChangeExtension(const opal_char* path, const opal_char* newExtension,
                                         unsigned int capacity, opal_char* dest) {
    return opal::Guarded(0, [&] {
        if (IsNullOrEmpty(path)) return Answer(CopyToBuffer(L"", 0, dest, capacity));
        const NameParts parts = SplitTerminated(path);
        // The old extension is held in a scratch path; one that does not
        // fit is a caller error like a destination that is too small.
        if (!FitsScratchPath(parts.dottedExtension)) {
            ClearBuffer(dest, capacity);
            return 0;
        }
        const std::wstring_view whole = WholeText(path, parts);
        const std::wstring_view kept = whole.substr(0, whole.size() - parts.dottedExtension.size());
        if (newExtension == nullptr) return Answer(CopyToBuffer(kept, dest, capacity));
        const std::wstring_view extension = View(newExtension);
        const bool dot = extension.empty() || extension[0] != L'.';
        const std::size_t total = kept.size() + (dot ? 1 : 0) + extension.size();
        // The new extension is not to share the caller's buffer; where it
        // does, the result is assembled elsewhere first.
        if (dest != nullptr && extension.data() < dest + capacity && dest < extension.data() + extension.size() + 1)
            return Answer(CopyJoined({kept, dot ? L"." : L"", extension}, dest, capacity));
        if (dest == nullptr || total >= capacity) {
            ClearBuffer(dest, capacity);
            return 0;
        }
        // The path may be the caller's buffer itself.
        if (dest != kept.data()) MoveText(dest, kept.data(), kept.size());
        wchar_t* out = dest + kept.size();
        if (dot) *out++ = L'.';
        MoveText(out, extension.data(), extension.size());
        out[extension.size()] = L'\0';
        return 1;
    });
}

OPAL_FUNC(int) opal_Path_GetDirectoryName(const opal_char* path, unsigned int capacity, opal_char* dest) {
    return opal::Guarded(0, [&] {
        if (IsNullOrEmpty(path)) return 0;
        return Answer(CopyPieces(DirectoryNamePieces(View(path)), dest, capacity));
    });
}

OPAL_FUNC(int) opal_Path_IsRooted(const opal_char* path) {
    return opal::Guarded(0, [&] {
        if (IsNullOrEmpty(path)) return 0;
        // The test reads the first two characters only: no need to measure
        // the rest.
        return Answer(IsRooted(std::wstring_view(path, path[1] == L'\0' ? 1 : 2)));
    });
}

OPAL_FUNC(int) opal_Path_Combine(const opal_char* first, const opal_char* second, unsigned int capacity,
                                 opal_char* dest) {
    return opal::Guarded(0, [&] {
        if (IsNullOrEmpty(first) && IsNullOrEmpty(second)) return 0;
        return Answer(CopyPieces(CombinePieces(View(first), View(second)), dest, capacity));
    });
}

OPAL_FUNC(int) opal_Path_GetFullPath(const opal_char* path, unsigned int capacity, opal_char* dest) {
    return opal::Guarded(0, [&] { return Answer(FullPathInto(path, Shortcuts::Resolve, capacity, dest)); });
}

OPAL_FUNC(int) opal_Path_RelativeTo(const opal_char* baseDirectory, const opal_char* path, opal_char* dest,
                                    unsigned int capacity) {
    return opal::Guarded(0, [&] {
        if (baseDirectory == nullptr || path == nullptr || dest == nullptr || capacity == 0) return 0;
        // The result is built before the copy, so dest may be an input.
        switch (PlainRelative(baseDirectory, path, capacity, dest)) {
            case Relative::Written: return 1;
            case Relative::NotWritten: return 0;
            case Relative::NotPlain: break;
        }
        return Answer(WxRelative(baseDirectory, path, capacity, dest));
    });
}

OPAL_FUNC(int) opal_Path_IsValid(const opal_char* path) {
    return opal::Guarded(0, [&] { return Answer(wxFileName(ToWxString(path), wxPATH_NATIVE).IsOk()); });
}

OPAL_FUNC(int) opal_PathCompactPath(void* hdc, const opal_char* path, unsigned int widthPixels,
                                    unsigned int capacity, opal_char* dest) {
    return opal::Guarded(0, [&] {
        // The shell assumes a MAX_PATH buffer and may write an ellipsis
        // longer than a short path, so it works on scratch storage and the
        // result is copied like every other.
        std::wstring text = ToWString(path);
        std::vector<wchar_t> scratch(std::max<std::size_t>(MAX_PATH, text.size() + 4), L'\0');
        std::copy(text.begin(), text.end(), scratch.begin());
        if (!::PathCompactPathW(static_cast<HDC>(hdc), scratch.data(), widthPixels)) {
            CopyToBuffer(text, dest, capacity);
            return 0;
        }
        return Answer(CopyToBuffer(scratch.data(), std::wcslen(scratch.data()), dest, capacity));
    });
}

// The process's main executable, as the system names it (never this
// library's own file): the one export that lets the system write into the
// caller's buffer, so that a small capacity gives a shortened path.
OPAL_FUNC(int) opal_Path_GetExecutablePath(opal_char* dest, unsigned int capacity) {
    if (dest == nullptr || capacity == 0) return 0;
    // The system writes the (possibly shortened) path straight into the
    // caller's buffer; make sure a shortened one is terminated.
    DWORD written = ::GetModuleFileNameW(nullptr, dest, capacity);
    if (written == 0) return 0;
    if (written >= capacity) dest[capacity - 1] = L'\0';
    return 1;
}

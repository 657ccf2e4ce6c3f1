// opal ls [--recurse] [--hidden] [--count] DIR [PATTERN]: the folders and
//   files of DIR, one path per line, a folder's with a final backslash: its
//   subfolders, then its files (PATTERN filtering files only); with
//   --recurse every entry opal_Directory_Traverse reports, in its order.
//   --count prints the number of lines alone.
// opal rmtree DIR: deletes a directory tree with opal_Directory_Delete, but
//   not ".", "..", a drive root, or the current directory or a folder
//   holding it (the library call itself deletes what its caller names).

#include <windows.h>
#include <shlwapi.h>

#include <string>
#include <vector>

#include "base/path_name.h"
#include "commands.h"
#include "console.h"
#include "opal/opal.h"

namespace opaltool {
namespace {

// What an ls prints or counts, and how it tells the folder's own
// subfolders from those below them.
struct Listing {
    bool count = false;
    int lines = 0;
    std::wstring top;  // the subfolder of DIR being walked, when only those are listed

    void Print(const std::wstring& line) {
        ++lines;
        if (!count) PrintLine(line);
    }
};

int OPAL_CALL PrintFile(const opal_char* path, void* user) {
    static_cast<Listing*>(user)->Print(path);
    return 1;
}

// A folder ends in a backslash, so that a script can tell it from a file.
int OPAL_CALL PrintDirectory(const opal_char* path, void* user) {
    std::wstring line(path);
    if (line.empty() || (line.back() != L'\\' && line.back() != L'/')) line += L'\\';
    static_cast<Listing*>(user)->Print(line);
    return 1;
}

// The folder's own subfolders only: the walk goes into each (which lists
// it) and is stopped at the first folder it finds there.
int OPAL_CALL PrintOwnDirectory(const opal_char* path, void* user) {
    Listing& listing = *static_cast<Listing*>(user);
    const std::wstring folder(path);
    if (!listing.top.empty() && folder.size() > listing.top.size() &&
        folder.compare(0, listing.top.size(), listing.top) == 0 && folder[listing.top.size()] == L'\\')
        return 0;
    listing.top = folder;
    return PrintDirectory(path, user);
}

using opal::IsSeparator;

// Works on the text alone and does not ask whether the path exists. An empty result means failure,
// which callers must test for.
std::wstring FullPath(const std::wstring& path) {
    std::vector<wchar_t> full(32768, L'\0');
    const DWORD n = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    // GetFullPathNameW returns 0 on failure and the size it needs when the buffer is too small, so
    // only a value between the two is the length of a finished path.
    return n > 0 && n < full.size() ? std::wstring(full.data(), n) : std::wstring();
}

// At least one character stays, so "\" survives, but "C:\" is cut to "C:". The root test in
// RefusalOf has to allow for that.
std::wstring WithoutFinalSeparators(std::wstring path) {
    while (path.size() > 1 && IsSeparator(path.back())) path.pop_back();
    return path;
}

// Why the tool will not remove a folder, or empty when it will.
std::wstring RefusalOf(const std::wstring& path) {
    const std::wstring given = WithoutFinalSeparators(path);
    const std::wstring_view last = opal::SplitName(given).fileName;
    if (last == L"." || last == L"..") return L"refusing to remove '.' or '..'";
    const std::wstring full = WithoutFinalSeparators(FullPath(path));
    if (full.empty()) return L"cannot resolve the path";
    if (::PathIsRootW((full + L"\\").c_str()) || ::PathIsRootW(full.c_str())) return L"refusing to remove a drive root";
    const std::wstring current = WithoutFinalSeparators(FullPath(L"."));
    const bool holdsCurrent =
        current.size() >= full.size() && ::CompareStringOrdinal(current.c_str(), static_cast<int>(full.size()),
                                                                full.c_str(), static_cast<int>(full.size()),
                                                                TRUE) == CSTR_EQUAL &&
        (current.size() == full.size() || IsSeparator(current[full.size()]));
    if (holdsCurrent) return L"refusing to remove the current directory or a folder holding it";
    return std::wstring();
}

int Ls(const Verb& verb, const Parsed& parsed) {
    const std::wstring& directory = parsed.Args()[0];
    const DWORD attributes = ::GetFileAttributesW(directory.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return Failure(verb, directory + L": folder not found");
        return SystemFailure(verb, directory, error);
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return SystemFailure(verb, directory, ERROR_DIRECTORY);
    const wchar_t* pattern = parsed.Args().size() > 1 ? parsed.Args()[1].c_str() : nullptr;
    const int hidden = parsed.Has(L"--hidden") ? 1 : 0;
    Listing listing;
    listing.count = parsed.Has(L"--count");
    if (parsed.Has(L"--recurse")) {
        opal_Directory_Traverse(directory.c_str(), &listing, PrintFile, PrintDirectory, pattern, 1, hidden);
    } else {
        // The walk's own order within a folder: its subfolders, then its files.
        opal_Directory_Traverse(directory.c_str(), &listing, nullptr, PrintOwnDirectory, nullptr, 1, hidden);
        opal_Directory_Traverse(directory.c_str(), &listing, PrintFile, nullptr, pattern, 0, hidden);
    }
    if (listing.count) PrintLine(std::to_wstring(listing.lines));
    return kOk;
}

int Rmtree(const Verb& verb, const Parsed& parsed) {
    const std::wstring& directory = parsed.Args()[0];
    // The refusal is settled before the attributes are read and before the library is called,
    // since opal_Directory_Delete itself applies none of these limits.
    const std::wstring refusal = RefusalOf(directory);
    if (!refusal.empty()) return Failure(verb, refusal + L": " + directory);
    const DWORD attributes = ::GetFileAttributesW(directory.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return SystemFailure(verb, directory, ::GetLastError());
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return SystemFailure(verb, directory, ERROR_DIRECTORY);
    // An answer other than 1 may leave the tree partly deleted, so the message claims neither
    // outcome.
    if (opal_Directory_Delete(directory.c_str()) != 1)
        return Failure(verb, directory + L": not deleted, or not all of it (the library answered 0)");
    return kOk;
}

}  // namespace

const Command& LsCommand() {
    static const Command command{
        L"ls",
        L"list a folder's subfolders and files, or with --recurse what a walk of the library reports",
        {{L"ls", {L"DIR", L"[PATTERN]"},
          {{L"--recurse", nullptr, L"walk the subfolders too"},
           {L"--hidden", nullptr, L"include hidden entries"},
           {L"--count", nullptr, L"print only the number of entries listed"}},
          L"List the subfolders of DIR, then its files; with --recurse every entry opal_Directory_Traverse "
          L"reports, in its order (within each folder its subfolders, each walked before the next, then its files).",
          L"One full path per line; a folder's ends with a backslash. PATTERN matches file names (default: all).\n"
          L"A DIR that does not exist or is no folder is a failure (exit status 1).",
          Ls}}};
    return command;
}

const Command& RmtreeCommand() {
    static const Command command{
        L"rmtree",
        L"delete a folder with everything in it",
        {{L"rmtree", {L"DIR"}, {},
          L"Delete DIR with everything in it (opal_Directory_Delete); links inside are removed, never followed.",
          L"Prints nothing on success. Refuses '.', '..', a drive root, and the current folder or a folder holding "
          L"it. Put '--' before a DIR that begins with '-'.",
          Rmtree}}};
    return command;
}

}  // namespace opaltool

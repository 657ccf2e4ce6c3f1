// opal ls [--recurse] [--hidden] [--count] DIR [PATTERN]: the entries that
//   opal_Directory_Traverse reports, in its order, one path per line, a
//   folder's with a final backslash; --count prints the walk's count alone.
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

int OPAL_CALL PrintFile(const opal_char* path, void* /*user*/) {
    PrintLine(path);
    return 1;
}

// A folder ends in a backslash, so that a script can tell it from a file.
int OPAL_CALL PrintDirectory(const opal_char* path, void* /*user*/) {
    std::wstring line(path);
    if (line.empty() || (line.back() != L'\\' && line.back() != L'/')) line += L'\\';
    PrintLine(line);
    return 1;
}

int OPAL_CALL CountOnly(const opal_char* /*path*/, void* /*user*/) { return 1; }

using opal::IsSeparator;

std::wstring FullPath(const std::wstring& path) {
    std::vector<wchar_t> full(32768, L'\0');
    const DWORD n = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    return n > 0 && n < full.size() ? std::wstring(full.data(), n) : std::wstring();
}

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
    if (attributes == INVALID_FILE_ATTRIBUTES) return SystemFailure(verb, directory, ::GetLastError());
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return SystemFailure(verb, directory, ERROR_DIRECTORY);
    const wchar_t* pattern = parsed.Args().size() > 1 ? parsed.Args()[1].c_str() : nullptr;
    const bool count = parsed.Has(L"--count");
    const int found = opal_Directory_Traverse(directory.c_str(), nullptr, count ? CountOnly : PrintFile,
                                              count ? CountOnly : PrintDirectory, pattern,
                                              parsed.Has(L"--recurse") ? 1 : 0, parsed.Has(L"--hidden") ? 1 : 0);
    if (count) PrintLine(std::to_wstring(found));
    return kOk;
}

int Rmtree(const Verb& verb, const Parsed& parsed) {
    const std::wstring& directory = parsed.Args()[0];
    const std::wstring refusal = RefusalOf(directory);
    if (!refusal.empty()) return Failure(verb, refusal + L": " + directory);
    const DWORD attributes = ::GetFileAttributesW(directory.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return SystemFailure(verb, directory, ::GetLastError());
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return SystemFailure(verb, directory, ERROR_DIRECTORY);
    if (opal_Directory_Delete(directory.c_str()) != 1)
        return Failure(verb, directory + L": not deleted, or not all of it (the library answered 0)");
    return kOk;
}

}  // namespace

const Command& LsCommand() {
    static const Command command{
        L"ls",
        L"list what a directory walk of the library reports, one path per line",
        {{L"ls", {L"DIR", L"[PATTERN]"},
          {{L"--recurse", nullptr, L"walk the subfolders too"},
           {L"--hidden", nullptr, L"include hidden entries"},
           {L"--count", nullptr, L"print only the number of entries the walk reports"}},
          L"List the entries of DIR that opal_Directory_Traverse reports, in its order (within each folder its "
          L"subfolders, each walked before the next with --recurse, then its files).",
          L"One full path per line; a folder's ends with a backslash. PATTERN matches names (default: all).\n"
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

// opal ls DIR [PATTERN] [--recurse] [--hidden]: the entries that
//   opal_Directory_Traverse reports, in its order, and its count.
// opal rmtree DIR: deletes a directory tree with opal_Directory_Delete, but
//   not ".", "..", a drive root, or the current directory or a folder
//   holding it (the library call itself deletes what its caller names).

#include <windows.h>
#include <shlwapi.h>

#include <string>
#include <vector>

#include "commands.h"
#include "console.h"
#include "opal/opal.h"

namespace opaltool {
namespace {

int OPAL_CALL PrintFile(const opal_char* path, void* /*user*/) {
    PrintLine(std::wstring(L"file  ") + path);
    return 1;
}

int OPAL_CALL PrintDirectory(const opal_char* path, void* /*user*/) {
    PrintLine(std::wstring(L"dir   ") + path);
    return 1;
}

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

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
    const std::size_t slash = given.find_last_of(L"\\/");
    const std::wstring last = slash == std::wstring::npos ? given : given.substr(slash + 1);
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

}  // namespace

int RunLs(int argc, wchar_t** argv) {
    const wchar_t* usage = L"ls DIR [PATTERN] [--recurse] [--hidden]";
    const wchar_t* directory = nullptr;
    const wchar_t* pattern = nullptr;
    int recurse = 0;
    int hidden = 0;
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = argv[i];
        if (arg == L"--recurse") {
            recurse = 1;
        } else if (arg == L"--hidden") {
            hidden = 1;
        } else if (arg.rfind(L"--", 0) == 0) {
            PrintError(L"opal ls: unknown option '" + arg + L"'");
            return UsageError(usage);
        } else if (directory == nullptr) {
            directory = argv[i];
        } else if (pattern == nullptr) {
            pattern = argv[i];
        } else {
            return UsageError(usage);
        }
    }
    if (directory == nullptr) return UsageError(usage);
    const int count = opal_Directory_Traverse(directory, nullptr, PrintFile, PrintDirectory, pattern, recurse, hidden);
    PrintLine(L"count: " + std::to_wstring(count));
    return kOk;
}

int RunRmtree(int argc, wchar_t** argv) {
    if (argc != 2) return UsageError(L"rmtree DIR");
    const std::wstring refusal = RefusalOf(argv[1]);
    if (!refusal.empty()) {
        PrintError(L"opal rmtree: " + refusal + L": " + argv[1]);
        return kFailed;
    }
    const int answer = opal_Directory_Delete(argv[1]);
    PrintLine(L"answer: " + std::to_wstring(answer));
    return answer ? kOk : kFailed;
}

}  // namespace opaltool

// opal ls DIR [PATTERN] [--recurse] [--hidden]: the entries that
//   opal_Directory_Traverse reports, in its order, and its count.
// opal rmtree DIR: deletes a directory tree with opal_Directory_Delete.

#include <string>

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
    const int answer = opal_Directory_Delete(argv[1]);
    PrintLine(L"answer: " + std::to_wstring(answer));
    return answer ? kOk : kFailed;
}

}  // namespace opaltool

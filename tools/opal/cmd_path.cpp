// opal path OPERATION ARGS...: runs one path operation and prints its
// result and answer.

#include <windows.h>

#include <cwctype>
#include <string>
#include <vector>

#include "commands.h"
#include "console.h"
#include "opal/opal.h"

namespace opaltool {
namespace {

constexpr unsigned kCapacity = 32768;

// An operation that writes a buffer, with its arguments (all texts).
struct PathOperation {
    const wchar_t* name;
    const wchar_t* args;
    int arity;
    int (*run)(wchar_t** args, wchar_t* out);
};

const PathOperation kOperations[] = {
    {L"combine", L"FIRST SECOND", 2,
     [](wchar_t** a, wchar_t* out) { return opal_Path_Combine(a[0], a[1], kCapacity, out); }},
    {L"changeextension", L"PATH EXTENSION", 2,
     [](wchar_t** a, wchar_t* out) { return opal_Path_ChangeExtension(a[0], a[1], kCapacity, out); }},
    {L"removeextension", L"PATH", 1,
     [](wchar_t** a, wchar_t* out) { return opal_Path_ChangeExtension(a[0], nullptr, kCapacity, out); }},
    {L"extension", L"PATH", 1,
     [](wchar_t** a, wchar_t* out) { return opal_Path_GetExtension(a[0], kCapacity, out); }},
    {L"filename", L"PATH", 1,
     [](wchar_t** a, wchar_t* out) { return opal_Path_GetFileName(a[0], kCapacity, out); }},
    {L"stem", L"PATH", 1,
     [](wchar_t** a, wchar_t* out) { return opal_Path_GetFileNameWithoutExtension(a[0], kCapacity, out); }},
    {L"directoryname", L"PATH", 1,
     [](wchar_t** a, wchar_t* out) { return opal_Path_GetDirectoryName(a[0], kCapacity, out); }},
    {L"fullpath", L"PATH", 1,
     [](wchar_t** a, wchar_t* out) { return opal_Path_GetFullPath(a[0], kCapacity, out); }},
    {L"relativeto", L"BASE PATH", 2,
     [](wchar_t** a, wchar_t* out) { return opal_Path_RelativeTo(a[0], a[1], out, kCapacity); }},
    {L"addbackslash", L"PATH", 1,
     [](wchar_t** a, wchar_t* out) { return opal_PathAddBackslash(a[0], kCapacity, out); }},
    {L"removebackslash", L"PATH", 1,
     [](wchar_t** a, wchar_t* out) {
         std::wstring path(a[0]);
         path.resize(kCapacity - 1 < path.size() ? kCapacity - 1 : path.size());
         std::copy(path.begin(), path.end(), out);
         out[path.size()] = L'\0';
         return opal_PathRemoveBackslash(out) ? 1 : 0;
     }},
    {L"quotespaces", L"PATH", 1,
     [](wchar_t** a, wchar_t* out) { return opal_PathQuoteSpaces(a[0], kCapacity, out); }},
    {L"compactpath", L"PATH WIDTH", 2,
     [](wchar_t** a, wchar_t* out) {
         HDC dc = ::GetDC(nullptr);
         int answer = opal_PathCompactPath(dc, a[0], static_cast<unsigned>(_wtoi(a[1])), kCapacity, out);
         ::ReleaseDC(nullptr, dc);
         return answer;
     }},
};

// Tests that answer without a buffer.
struct PathTest {
    const wchar_t* name;
    int (*run)(const wchar_t* path);
};

const PathTest kTests[] = {
    {L"isrooted", opal_Path_IsRooted},
    {L"isvalid", opal_Path_IsValid},
};

bool SameName(const wchar_t* a, const wchar_t* b) { return _wcsicmp(a, b) == 0; }

std::wstring OperationList() {
    std::wstring list;
    for (const auto& op : kOperations) list += std::wstring(L"\n  ") + op.name + L" " + op.args;
    for (const auto& test : kTests) list += std::wstring(L"\n  ") + test.name + L" PATH";
    list += L"\n  separator";
    return list;
}

}  // namespace

int RunPath(int argc, wchar_t** argv) {
    const std::wstring usage = L"path OPERATION ARGS...; operations:" + OperationList();
    if (argc < 2) return UsageError(usage);
    const wchar_t* name = argv[1];
    if (SameName(name, L"help")) {
        PrintLine(L"opal " + usage);
        return kOk;
    }
    wchar_t** args = argv + 2;
    const int given = argc - 2;

    if (SameName(name, L"separator") && given == 0) {
        PrintLine(std::wstring(1, opal_Path_DirectorySeparatorChar()) + L"  (text: " +
                  opal_Path_DirectorySeparatorChar_ToString() + L")");
        return kOk;
    }
    for (const auto& test : kTests) {
        if (!SameName(name, test.name)) continue;
        if (given != 1) return UsageError(std::wstring(L"path ") + test.name + L" PATH");
        int answer = test.run(args[0]);
        PrintLine(L"answer: " + std::to_wstring(answer));
        return kOk;
    }
    for (const auto& op : kOperations) {
        if (!SameName(name, op.name)) continue;
        if (given != op.arity) return UsageError(std::wstring(L"path ") + op.name + L" " + op.args);
        std::vector<wchar_t> out(kCapacity, L'\0');
        int answer = op.run(args, out.data());
        PrintLine(L"result: " + std::wstring(out.data()));
        PrintLine(L"answer: " + std::to_wstring(answer));
        return answer ? kOk : kFailed;
    }
    PrintError(std::wstring(L"opal path: unknown operation '") + name + L"'");
    return UsageError(usage);
}

}  // namespace opaltool

// The path operations beside the shell's own functions on the same inputs.
// Each figure runs over a small set of inputs per iteration, the same set on
// both sides, into a destination of MAX_PATH characters.

#include <windows.h>
#include <shlwapi.h>

#include <benchmark/benchmark.h>

#include <cwchar>
#include <functional>
#include <string>
#include <vector>

#include "opal/opal.h"
#include "support/counting.h"

namespace {

using opalbench::CountAndReport;
using opalbench::Figure;

// Runs each path operation of the library and its shell counterpart over the same small tables of
// inputs. Figures pairs the two sides under one name, and main registers both and runs them. Each
// side goes through Run, which times whole passes over the table and then has one pass counted.
// Results land in one shared buffer, which in-place functions need refilled before every call.
constexpr unsigned kCap = MAX_PATH;

// The mix covers the cases where path parsing branches: no extension, a trailing dot, two dots in
// a name, a dot in a folder name only, a network path and a bare file name.
const std::vector<const wchar_t*> kPaths = {
    L"C:\\docs\\report.final.pdf", L"C:\\docs\\README",        L"C:\\Program Files\\Orvex\\bin\\opal.dll",
    L"C:\\docs\\archive.",         L"\\\\server\\share\\a.b.c", L"D:\\a\\b\\c\\d\\e\\f\\g\\h.txt",
    L"report.pdf",                 L"C:\\my.docs\\sub\\notes.txt",
};

struct Pair {
    const wchar_t* first;
    const wchar_t* second;
};
// The first two pairs differ only in the trailing backslash of the folder, so joining is measured
// with and without a separator to add.
const std::vector<Pair> kPairs = {
    {L"C:\\docs", L"report.pdf"},         {L"C:\\docs\\", L"report.pdf"},
    {L"C:\\Program Files\\Orvex", L"bin\\opal.dll"}, {L"C:\\docs", L"sub\\deeper\\file.txt"},
    {L"\\\\server\\share", L"a.b.c"},      {L"D:\\a\\b\\c\\d", L"e\\f\\g\\h.txt"},
    {L"relative\\dir", L"name.ext"},      {L"C:\\x", L"y"},
};

// A base directory and a path below it, for the relative path.
const std::vector<std::pair<std::wstring, std::wstring>>& RelativePairs() {
    static const auto pairs = [] {
        std::vector<std::pair<std::wstring, std::wstring>> made;
        // PathRelativePathToW works from full paths, so the pair starting with "relative\\dir" is
        // dropped and 7 of the 8 remain, the number in the figure's name.
        for (const Pair& p : kPairs)
            if (PathIsRelativeW(p.first) == FALSE) {
                std::wstring base = p.first;
                if (base.back() != L'\\') base += L'\\';
                made.emplace_back(p.first, base + L"x\\" + p.second);
            }
        return made;
    }();
    return pairs;
}
using RelativePair = std::pair<std::wstring, std::wstring>;

// Runs `each` over every input once per iteration and counts one pass.
template <typename Inputs, typename Each>
void Run(benchmark::State& state, const Inputs& inputs, Each each) {
    for (auto _ : state)
        for (const auto& input : inputs) each(input);
    // Counts single inputs, so 1,000 iterations over 8 inputs are 8,000 items.
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(inputs.size()));
    state.counters["inputs"] = static_cast<double>(inputs.size());
    CountAndReport(state, [&] {
        for (const auto& input : inputs) each(input);
    });
}

wchar_t g_out[kCap];

// PathFindFileNameW and PathFindExtensionW only return a pointer into their input. Copying the
// result makes the platform side deliver a string into a buffer, as the library's call does.
void CopyIn(const wchar_t* path) { wcscpy_s(g_out, kCap, path); }

// Names the full path makes absolute against the current directory (set
// to the Windows folder below): relative ones and ones from the current
// drive's root. None names a file with a short name or a shortcut.
const std::vector<const wchar_t*> kRelativeNames = {
    L"report.pdf",       L"docs\\report.pdf", L"a\\b\\c\\d.txt", L"\\report.pdf",
    L"\\docs\\a.b.c", L"Program Files",    L"sub/notes.txt",   L"\\x\\y\\z",
};
const std::vector<const wchar_t*> kDottedPath = {L"docs\\..\\sub\\.\\deeper\\..\\report.pdf"};
const std::vector<const wchar_t*> kRelativePath = {L"system32\\drivers\\etc\\hosts"};

// The system's own call alone on the same names.
void SystemFullPath(const wchar_t* path) { benchmark::DoNotOptimize(GetFullPathNameW(path, kCap, g_out, nullptr)); }

std::vector<Figure> Figures() {
    return {
        {"opal_Path_Combine (8 inputs)",
         [](auto& s) {
             Run(s, kPairs, [](const Pair& p) { benchmark::DoNotOptimize(opal_Path_Combine(p.first, p.second, kCap, g_out)); });
         },
         [](auto& s) {
             // PathCombineW takes no capacity and expects room for MAX_PATH characters, which is
             // the size of g_out.
             Run(s, kPairs, [](const Pair& p) { benchmark::DoNotOptimize(PathCombineW(g_out, p.first, p.second)); });
         }},
        {"opal_Path_GetFileName (8 inputs)",
         [](auto& s) { Run(s, kPaths, [](auto p) { benchmark::DoNotOptimize(opal_Path_GetFileName(p, kCap, g_out)); }); },
         [](auto& s) { Run(s, kPaths, [](auto p) { CopyIn(PathFindFileNameW(p)); }); }},
        {"opal_Path_GetFileNameWithoutExtension (8 inputs)",
         [](auto& s) {
             Run(s, kPaths, [](auto p) { benchmark::DoNotOptimize(opal_Path_GetFileNameWithoutExtension(p, kCap, g_out)); });
         },
         [](auto& s) {
             Run(s, kPaths, [](auto p) {
                 // The name is copied first because the extension is cut off in place:
                 // report.final.pdf becomes report.final, losing only the last part.
                 CopyIn(PathFindFileNameW(p));
                 PathRemoveExtensionW(g_out);
             });
         }},
        {"opal_Path_GetExtension (8 inputs)",
         [](auto& s) { Run(s, kPaths, [](auto p) { benchmark::DoNotOptimize(opal_Path_GetExtension(p, kCap, g_out)); }); },
         [](auto& s) { Run(s, kPaths, [](auto p) { CopyIn(PathFindExtensionW(p)); }); }},
        {"opal_Path_GetDirectoryName (8 inputs)",
         [](auto& s) {
             Run(s, kPaths, [](auto p) { benchmark::DoNotOptimize(opal_Path_GetDirectoryName(p, kCap, g_out)); });
         },
         [](auto& s) {
             Run(s, kPaths, [](auto p) {
                 // A new copy for each call, as the function shortens the buffer itself and would
                 // otherwise work on the previous result.
                 CopyIn(p);
                 PathRemoveFileSpecW(g_out);
             });
         }},
        {"opal_Path_ChangeExtension (8 inputs)",
         [](auto& s) {
             Run(s, kPaths, [](auto p) { benchmark::DoNotOptimize(opal_Path_ChangeExtension(p, L".bak", kCap, g_out)); });
         },
         [](auto& s) {
             Run(s, kPaths, [](auto p) {
                 CopyIn(p);
                 PathRenameExtensionW(g_out, L".bak");
             });
         }},
        {"opal_PathAddBackslash (8 inputs)",
         [](auto& s) { Run(s, kPaths, [](auto p) { benchmark::DoNotOptimize(opal_PathAddBackslash(p, kCap, g_out)); }); },
         [](auto& s) {
             Run(s, kPaths, [](auto p) {
                 CopyIn(p);
                 PathAddBackslashW(g_out);
             });
         }},
        {"opal_PathRemoveBackslash (8 inputs)",
         [](auto& s) {
             Run(s, kPaths, [](auto p) {
                 // This library function also edits its argument in place, so both sides pay for
                 // the same copy.
                 CopyIn(p);
                 benchmark::DoNotOptimize(opal_PathRemoveBackslash(g_out));
             });
         },
         [](auto& s) {
             Run(s, kPaths, [](auto p) {
                 CopyIn(p);
                 benchmark::DoNotOptimize(PathRemoveBackslashW(g_out));
             });
         }},
        {"opal_PathQuoteSpaces (8 inputs)",
         [](auto& s) { Run(s, kPaths, [](auto p) { benchmark::DoNotOptimize(opal_PathQuoteSpaces(p, kCap, g_out)); }); },
         [](auto& s) {
             Run(s, kPaths, [](auto p) {
                 CopyIn(p);
                 PathQuoteSpacesW(g_out);
             });
         }},
        {"opal_Path_RelativeTo (7 inputs)",
         [](auto& s) {
             Run(s, RelativePairs(), [](const RelativePair& p) {
                 // Here the destination comes before the capacity, the other way round from the
                 // other calls in this table.
                 benchmark::DoNotOptimize(opal_Path_RelativeTo(p.first.c_str(), p.second.c_str(), g_out, kCap));
             });
         },
         [](auto& s) {
             Run(s, RelativePairs(), [](const RelativePair& p) {
                 // The attribute marks the first path as a directory, so its last part counts as a
                 // folder to start from; the 0 lets the second be taken as a file.
                 benchmark::DoNotOptimize(
                     PathRelativePathToW(g_out, p.first.c_str(), FILE_ATTRIBUTE_DIRECTORY, p.second.c_str(), 0));
             });
         }},
    };
}

// The full path of names the system's call makes full, beside that call.
std::vector<Figure> FullPathFigures() {
    std::vector<Figure> figures;
    const struct {
        const char* name;
        const std::vector<const wchar_t*>* inputs;
    } sets[] = {
        {"opal_Path_GetFullPath, relative names (8 inputs)", &kRelativeNames},
        {"opal_Path_GetFullPath, a path with .. (1 input)", &kDottedPath},
        {"opal_Path_GetFullPath, a relative path (1 input)", &kRelativePath},
    };
    for (const auto& set : sets) {
        const auto* inputs = set.inputs;
        figures.push_back({set.name,
                           [inputs](auto& s) {
                               Run(s, *inputs, [](auto p) { benchmark::DoNotOptimize(opal_Path_GetFullPath(p, kCap, g_out)); });
                           },
                           [inputs](auto& s) { Run(s, *inputs, SystemFullPath); }});
    }
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    // The full path's names are made absolute against the Windows folder:
    // on a drive, with no short name in it.
    wchar_t windows[kCap];
    if (GetWindowsDirectoryW(windows, kCap) != 0) SetCurrentDirectoryW(windows);
    std::vector<Figure> figures = Figures();
    for (Figure& f : FullPathFigures()) figures.push_back(std::move(f));
    return opalbench::RunFigures(figures, argc, argv);
}

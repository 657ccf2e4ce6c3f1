// The full path against wxWidgets' normalisation (every step but case
// folding), which defines its answers, over a seeded random set of paths on
// a real tree: on a drive, from the root, relative, on a network share, with
// dots, doubled and forward separators, short names, missing parts,
// variables, device names and names ending in dots or spaces. Linked from
// the library's objects, which carry wxWidgets.

#include <windows.h>

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/confbase.h>
#include <wx/utils.h>

#include "fs/path.h"
#include "support/test_kit.h"
#include "opal/opal.h"

namespace {

// The reference answer: the variables expanded one component at a time,
// then wxPATH_NORM_ALL, with the long-name step only where a short name can
// be (a tilde). Elsewhere that step changes nothing but the system's quirks,
// which the full path does not take on: under Wine it gives "con.txt" as
// "con", puts the first match in place of "*.txt" and the case on disk in
// place of the case given.
std::wstring WxFullPath(const std::wstring& path) {
    wxString expanded;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != L'\\' && path[i] != L'/') continue;
        expanded += wxExpandEnvVars(wxString(path.substr(start, i - start)));
        if (i < path.size()) expanded += path[i];
        start = i + 1;
    }
    wxFileName name(expanded, wxPATH_NATIVE);
    name.Normalize((0xFF & ~wxPATH_NORM_CASE) & ~(wxPATH_NORM_ENV_VARS | wxPATH_NORM_LONG), wxEmptyString,
                   wxPATH_NATIVE);
    if (name.GetFullPath(wxPATH_NATIVE).find(L'~') != wxString::npos) name.Assign(name.GetLongPath());
    return name.GetFullPath(wxPATH_NATIVE).ToStdWstring();
}

TEST(FullPathReference, AnswersAsTheWxWidgetsNormalisationDid) {
    // As in the library, whose start-up switches it off: wxWidgets' log
    // would show a failed change of directory in a message box.
    wxLogNull noLogging;
    opaltest::ScratchDir root;
    const std::wstring longDir = root / L"Long Folder Name";
    opaltest::MakeDir(longDir);
    opaltest::MakeDir(root / L"dir");
    opaltest::WriteTextFile(longDir + L"\\file.txt");
    opaltest::WriteTextFile(root / L"dir\\file.txt");
    wchar_t shortPath[MAX_PATH] = L"";
    ::GetShortPathNameW(longDir.c_str(), shortPath, MAX_PATH);
    std::wstring shortName = shortPath;
    shortName = shortName.substr(shortName.find_last_of(L'\\') + 1);
    ::SetEnvironmentVariableW(L"OPAL_FP_DIR", L"dir");
    opaltest::CurrentDirectory cwd(root.path());

    const std::wstring noDrive = root.path().substr(2);
    std::wstring forward = root.path();
    for (auto& c : forward) c = c == L'\\' ? L'/' : c;
    const std::vector<std::wstring> prefixes = {root.path() + L"\\", L"", noDrive + L"\\", forward + L"/",
                                                L"\\\\server\\share\\", L"//server/share/", L"C:", L"\\",
                                                L"c" + root.path().substr(1) + L"\\"};
    const std::vector<std::wstring> parts = {
        L"dir", L"Long Folder Name", shortName, L"file.txt", L".", L"..", L"missing", L"x.", L"a b ", L"nul",
        L"con.txt", L"*.txt", L"%OPAL_FP_DIR%", L"$OPAL_FP_DIR", L"c:", L"", L"LONG FOLDER NAME", L"a~b", L"...",
        L"COM1.log", L"contract.pdf", L"lpt", L"nul .txt", L"conout$"};
    // Every kind of part, then only the ordinary ones the system's own call
    // handles, so that both ways are tried many times.
    const std::vector<std::wstring> ordinary = {L"dir", L"Long Folder Name", shortName, L"file.txt",
                                                L".", L"..", L"missing"};
    std::mt19937 random(1224);
    int mismatches = 0;
    for (const auto* set : {&parts, &ordinary}) {
        std::uniform_int_distribution<std::size_t> prefix(0, prefixes.size() - 1), part(0, set->size() - 1);
        std::uniform_int_distribution<int> count(0, 4), coin(0, 3);
        for (int i = 0; i < 3000 && mismatches < 20; ++i) {
            std::wstring path = prefixes[prefix(random)];
            for (int n = count(random); n > 0; --n) {
                path += (*set)[part(random)];
                if (n > 1) path += coin(random) == 0 ? L'/' : L'\\';
            }
            if (coin(random) == 0) path += L'\\';
            const std::wstring expected = WxFullPath(path);
            const std::wstring actual = opal::fs::FullPath(path.c_str());
            if (expected != actual) {
                ++mismatches;
                ADD_FAILURE() << "path [" << path << "]\n  wx   [" << expected << "]\n  now  [" << actual << "]";
            }
        }
    }
    ::SetEnvironmentVariableW(L"OPAL_FP_DIR", nullptr);

    // The relative path, against wxFileName::MakeRelativeTo, over paths in
    // the case they have on disk (its long-name step gave the disk's case).
    const std::vector<std::wstring> relativeParts = {L"dir", L"Long Folder Name", shortName, L"file.txt",
                                                     L".", L"..", L"missing", L"x.", L"nul", L"a~b"};
    const std::vector<std::wstring> heads = {root.path() + L"\\", L"", noDrive + L"\\", forward + L"/",
                                             L"\\\\server\\share\\", L"D:\\", L"c" + root.path().substr(1) + L"\\"};
    std::uniform_int_distribution<std::size_t> head(0, heads.size() - 1), part(0, relativeParts.size() - 1);
    std::uniform_int_distribution<int> count(0, 3), coin(0, 3);
    auto randomPath = [&] {
        std::wstring path = heads[head(random)];
        for (int n = count(random); n > 0; --n) path += relativeParts[part(random)] + (n > 1 ? L"\\" : L"");
        if (coin(random) == 0) path += L'\\';
        return path;
    };
    for (int i = 0; i < 3000 && mismatches < 20; ++i) {
        const std::wstring base = randomPath(), path = randomPath();
        wxFileName name(wxString(path), wxPATH_NATIVE);
        const bool made = name.MakeRelativeTo(wxString(base), wxPATH_NATIVE);
        const std::wstring expected = made ? name.GetFullPath(wxPATH_NATIVE).ToStdWstring() : L"(none)";
        wchar_t out[1024] = L"";
        const std::wstring actual = opal_Path_RelativeTo(base.c_str(), path.c_str(), out, 1024) ? out : L"(none)";
        if (expected != actual) {
            ++mismatches;
            ADD_FAILURE() << "base [" << base << "] path [" << path << "]\n  wx   [" << expected << "]\n  now  ["
                          << actual << "]";
        }
    }
}

}  // namespace

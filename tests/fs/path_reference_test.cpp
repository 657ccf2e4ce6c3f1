// The pure path operations against the wxWidgets calls that define their
// answers (wxFileName::SplitPath, wxPathOnly, wxIsAbsolutePath, IsOk), over
// a seeded random set of short paths made of the characters that matter to
// them (separators, dots, colons, drive letters, spaces, quotes, a
// non-ASCII letter and a surrogate pair): the exports, and the core the
// library's own code calls on views that are not terminated where they end.
// Linked from the library's objects, which carry wxWidgets.

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/filefn.h>
#include <wx/filename.h>

#include "fs/path.h"
#include "opal/opal.h"

namespace {

// What the wxWidgets calls answer.
namespace reference {

// hasExt tells a final dot from no dot at all: "archive." gives an empty ext with hasExt true,
// "README" the same empty ext with hasExt false.
struct Parts {
    std::wstring name, ext;
    bool hasExt = false;
};

Parts Split(const std::wstring& path) {
    wxString name, ext;
    Parts parts;
    wxFileName::SplitPath(wxString(path), nullptr, nullptr, &name, &ext, &parts.hasExt, wxPATH_NATIVE);
    parts.name = name.ToStdWstring();
    parts.ext = ext.ToStdWstring();
    return parts;
}

std::wstring FileName(const std::wstring& path) {
    const Parts p = Split(path);
    // The dot goes back in only where the split found one, so "archive." comes back whole and
    // "README" gains nothing.
    return p.hasExt ? p.name + L"." + p.ext : p.name;
}

std::wstring Extension(const std::wstring& path) {
    const Parts p = Split(path);
    return p.hasExt ? L"." + p.ext : L"";
}

std::wstring DirectoryName(const std::wstring& path) {
    std::wstring result = wxPathOnly(wxString(path)).ToStdWstring();
    // One backslash at most is taken off, and no forward slash: "\report.pdf" goes from "\" to an
    // empty string, while "/report.pdf" keeps its "/".
    if (!result.empty() && result.back() == L'\\') result.pop_back();
    return result;
}

std::wstring ChangeExtension(const std::wstring& path, const wchar_t* ext) {
    // Extension counts its dot, so its length is exactly what has to go: "a.b" loses two
    // characters, "a." one and "a" none.
    std::wstring result = path.substr(0, path.size() - Extension(path).size());
    if (ext != nullptr) {
        // An empty ext comes through here too, because its first character is the terminator:
        // "a.b" with "" becomes "a.", while a null ext leaves "a".
        if (ext[0] != L'.') result += L'.';
        result += ext;
    }
    return result;
}

bool IsRooted(const std::wstring& path) { return wxIsAbsolutePath(wxString(path)); }

std::wstring Combine(const std::wstring& first, const std::wstring& second) {
    if (first.empty()) return second;
    // A rooted second path replaces the first altogether; an empty one leaves the first as it is,
    // without a separator added.
    if (second.empty() || IsRooted(second)) return second.empty() ? first : second;
    const bool sep = first.back() == L'\\' || first.back() == L'/';
    return first + (sep ? L"" : L"\\") + second;
}

}  // namespace reference

std::vector<std::wstring> RandomPaths(unsigned seed, int count) {
    // Some entries are several characters long, so that rare sequences turn up often enough: two
    // backslashes, "?", a backslash and "Volume{" in a row begin a volume path. Ten picks of the
    // longest entry make 70 characters, well within the 256 of the output buffers.
    const std::vector<std::wstring> alphabet = {L"\\", L"/", L".", L":", L"a", L"b", L"C", L"~", L" ", L"\"",
                                                L"\u00e9", L"\U0001F600", L"..", L"\\\\", L"?", L"Volume{"};
    // The fixed seed gives the same paths on each run with the same standard library, so a failure
    // can be repeated.
    std::mt19937 random(seed);
    // At least one entry is picked, so no path is empty; the test on views relies on it when it
    // calls path.back().
    std::uniform_int_distribution<int> length(1, 10);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::vector<std::wstring> paths;
    for (int i = 0; i < count; ++i) {
        std::wstring path;
        for (int n = length(random); n > 0; --n) path += alphabet[pick(random)];
        paths.push_back(path);
    }
    return paths;
}

// The buffer starts as "#", so a call that answers 1 without writing shows up as a wrong text.
// EXPECT is used because ASSERT returns without a value, which a function returning a string
// cannot do.
template <typename F>
std::wstring Result(F&& call) {
    wchar_t out[256] = L"#";
    EXPECT_EQ(1, call(out));
    return out;
}

TEST(PathReference, PureOperationsAnswerAsTheWxWidgetsCallsDid) {
    for (const std::wstring& path : RandomPaths(20261224, 20000)) {
        const wchar_t* p = path.c_str();
        SCOPED_TRACE(testing::Message() << "path [" << p << "]");
        const auto parts = reference::Split(path);
        ASSERT_EQ(reference::FileName(path), Result([&](wchar_t* o) { return opal_Path_GetFileName(p, 256, o); }));
        ASSERT_EQ(parts.name, Result([&](wchar_t* o) { return opal_Path_GetFileNameWithoutExtension(p, 256, o); }));
        ASSERT_EQ(reference::Extension(path), Result([&](wchar_t* o) { return opal_Path_GetExtension(p, 256, o); }));
        ASSERT_EQ(reference::DirectoryName(path),
                  Result([&](wchar_t* o) { return opal_Path_GetDirectoryName(p, 256, o); }));
        ASSERT_EQ(reference::ChangeExtension(path, L"x"),
                  Result([&](wchar_t* o) { return opal_Path_ChangeExtension(p, L"x", 256, o); }));
        ASSERT_EQ(reference::ChangeExtension(path, nullptr),
                  Result([&](wchar_t* o) { return opal_Path_ChangeExtension(p, nullptr, 256, o); }));
        ASSERT_EQ(reference::IsRooted(path) ? 1 : 0, opal_Path_IsRooted(p));
        ASSERT_EQ(reference::Combine(L"C:\\b", path), Result([&](wchar_t* o) { return opal_Path_Combine(L"C:\\b", p, 256, o); }));
        ASSERT_EQ(reference::Combine(path, L"r"), Result([&](wchar_t* o) { return opal_Path_Combine(p, L"r", 256, o); }));
        ASSERT_EQ(wxFileName(wxString(path), wxPATH_NATIVE).IsOk() ? 1 : 0, opal_Path_IsValid(p));
    }
}

TEST(PathReference, TheCoreOnViewsAnswersAsTheWxWidgetsCalls) {
    namespace fs = opal::fs;
    for (const std::wstring& path : RandomPaths(20261226, 20000)) {
        SCOPED_TRACE(testing::Message() << "path [" << path << "]");
        // The view ends before characters that would change every answer
        // if they were read.
        const std::wstring padded = path + L"\\x:y.z";
        // The terminator comes six characters after the view's end. For "a.b", a core that read on
        // to it would find the extension ".z" instead of ".b".
        const std::wstring_view view(padded.data(), path.size());
        const auto parts = reference::Split(path);
        ASSERT_EQ(reference::FileName(path), fs::GetFileName(view));
        ASSERT_EQ(parts.name, fs::GetFileNameWithoutExtension(view));
        ASSERT_EQ(reference::Extension(path), fs::GetExtension(view));
        ASSERT_EQ(reference::DirectoryName(path), fs::GetDirectoryName(view));
        ASSERT_EQ(reference::IsRooted(path), fs::IsRooted(view));
        ASSERT_EQ(reference::Combine(L"C:\\b", path), fs::Combine(L"C:\\b", view));
        ASSERT_EQ(reference::Combine(path, L"r"), fs::Combine(view, L"r"));
        // A final forward slash does not count as a backslash, so "a/" has to become "a/\".
        ASSERT_EQ(path.back() == L'\\' ? path : path + L"\\", fs::AddBackslash(view));
    }
}

}  // namespace

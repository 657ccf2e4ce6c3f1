// The walk behind opal_Directory_Traverse beside wxDir::Traverse itself on
// the same trees: the same callbacks in the same order with the same paths,
// and the same count, for every switch, a table of patterns, the forms a
// directory is given in, links, and a callback that refuses at each step in
// turn. The wxDir side is the adapter the walk is to behave as: a non-zero
// answer counts and goes on, 0 is wxDIR_STOP, a null callback goes on.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <wx/dir.h>
#include <wx/log.h>

#include "fs/traverse.h"
#include "support/test_kit.h"

namespace {

using opaltest::Join;
using opaltest::ScratchDir;

using Calls = std::vector<std::pair<char, std::wstring>>;

// The calls of one walk; the call numbered `refuseAt` (from 1) answers 0.
struct Recorder {
    Calls calls;
    // Calls are numbered from 1 because Take adds the call before it compares, so 0 matches no
    // call and means a walk that refuses nothing.
    std::size_t refuseAt = 0;
    // The call is recorded before it is answered, so a refused one still stands in `calls` as the
    // last proof of how far the walk got. With refuseAt 2 the answers run 1, 0, 1, 1: a single
    // call is refused, and whatever the walk still reports afterwards is recorded too.
    int Take(char kind, const wchar_t* path) {
        calls.emplace_back(kind, path);
        return calls.size() == refuseAt ? 0 : 1;
    }
};

// `user` must be the Recorder of this walk; ByWalk hands over the address of its own.
int OPAL_CALL OnFile(const opal_char* path, void* user) { return static_cast<Recorder*>(user)->Take('f', path); }
int OPAL_CALL OnDirectory(const opal_char* path, void* user) {
    return static_cast<Recorder*>(user)->Take('d', path);
}

// Gives wxDir the callback rules of the walk under test: both overrides go through Hand, which
// turns the Recorder's 0 or 1 into a wxDIR_ result and keeps the count.
class Adapter : public wxDirTraverser {
public:
    Adapter(Recorder& r, bool files, bool directories) : m_R(r), m_Files(files), m_Directories(directories) {}
    wxDirTraverseResult OnFile(const wxString& name) override { return Hand(m_Files, 'f', name); }
    wxDirTraverseResult OnDir(const wxString& name) override { return Hand(m_Directories, 'd', name); }
    // Counts files and directories together, leaving out a refused call and the entries of an
    // absent callback.
    int count = 0;

private:
    wxDirTraverseResult Hand(bool present, char kind, const wxString& name) {
        // An absent callback leaves no trace in the Recorder either, so refuseAt numbers the calls
        // of the callbacks that are present and nothing else.
        if (!present) return wxDIR_CONTINUE;
        if (m_R.Take(kind, name.wc_str()) == 0) return wxDIR_STOP;
        ++count;
        return wxDIR_CONTINUE;
    }
    // Held by reference: the Recorder has to outlive the adapter, and ByWx reads its calls once
    // the traversal is over.
    Recorder& m_R;
    bool m_Files, m_Directories;
};

struct Walked {
    Calls calls;
    int count;
};

// The tests fill this by position, so the order of the fields matters; leaving out the last two
// gives both callbacks.
struct Settings {
    const wchar_t* pattern;
    bool recurse, hidden;
    bool files = true, directories = true;  // which callbacks are given
};

Walked ByWx(const std::wstring& directory, const Settings& s, std::size_t refuseAt) {
    Recorder r;
    r.refuseAt = refuseAt;
    Adapter adapter(r, s.files, s.directories);
    // Without wxDIR_DIRS wxDir neither reports subdirectories nor enters them, which is what
    // `recurse` off stands for here.
    int flags = wxDIR_FILES;
    if (s.recurse) flags |= wxDIR_DIRS;
    if (s.hidden) flags |= wxDIR_HIDDEN;
    // A null pattern becomes the empty string, wxDir's own way of asking for every file.
    wxString pattern = s.pattern == nullptr ? wxString() : wxString(s.pattern);
    // The walk takes "*.*" as every file, names without a dot included, so wxDir is asked for the
    // same. Other patterns, "*" and "**" among them, reach it unchanged.
    if (pattern == L"*.*") pattern.clear();
    // Has to stand before `dir`, since wxDir already logs in its constructor when a directory
    // can't be opened.
    wxLogNull quiet;
    wxDir dir(directory);
    // The result of Traverse is not used: it is a number of files, while the count compared here
    // takes in directories as well.
    dir.Traverse(adapter, pattern, flags);
    return {r.calls, adapter.count};
}

Walked ByWalk(const std::wstring& directory, const Settings& s, std::size_t refuseAt) {
    Recorder r;
    r.refuseAt = refuseAt;
    // Here an absent callback really is a null pointer, and the pattern goes in untouched, null
    // and "*.*" included.
    const int count = opal::fs::TraverseDirectory(directory.c_str(), &r, s.files ? OnFile : nullptr,
                                                  s.directories ? OnDirectory : nullptr, s.pattern, s.recurse,
                                                  s.hidden);
    return {r.calls, count};
}

std::string Describe(const std::wstring& directory, const Settings& s, std::size_t refuseAt) {
    return opaltest::Narrow(directory) + " pattern " + (s.pattern ? opaltest::Narrow(s.pattern) : "(null)") +
           " recurse " + std::to_string(s.recurse) + " hidden " + std::to_string(s.hidden) + " files " +
           std::to_string(s.files) + " dirs " + std::to_string(s.directories) + " refusing call " +
           std::to_string(refuseAt);
}

// Both walks, then again refusing each call in turn.
void ExpectSameWalks(const std::wstring& directory, const Settings& s) {
    // The walk of wxDir without a refusal sets how many rounds follow: 5 calls make 6 rounds,
    // refuseAt 0 to 5.
    const Walked reference = ByWx(directory, s, 0);
    for (std::size_t refuseAt = 0; refuseAt <= reference.calls.size(); ++refuseAt) {
        SCOPED_TRACE(Describe(directory, s, refuseAt));
        const Walked expected = refuseAt == 0 ? reference : ByWx(directory, s, refuseAt);
        const Walked walked = ByWalk(directory, s, refuseAt);
        EXPECT_EQ(expected.calls, walked.calls);
        EXPECT_EQ(expected.count, walked.count);
        // One difference in the calls would most likely show again in each later round, so the
        // first one ends the comparison; a difference in the count alone does not.
        if (expected.calls != walked.calls) return;
    }
}

// Names of both cases, with and without extensions, several dots, spaces,
// letters beyond ASCII; hidden and system entries; nested folders.
void BuildTree(const std::wstring& root) {
    // Parents are listed ahead of their children.
    for (const wchar_t* d : {L"d1", L"d1\\inner", L"d1\\inner\\deep", L"D2", L"hd", L"sys", L"dir.with.dots",
                             L"empty", L"Zeta", L"alpha"})
        opaltest::MakeDir(Join(root, d));
    for (const wchar_t* f :
         {L"a.txt", L"B.TXT", L"ab", L"aab", L"README", L"notes.md", L"x.y.z", L"noext", L"long name with spaces.text",
          L"\u00c4rger.txt", L"caf\u00e9.TXT", L"h.txt", L"s.dat", L"page.html", L"t.tx", L"a.txt.bak", L"zz",
          L"d1\\x.txt", L"d1\\X2.TXT", L"d1\\inner\\y.txt", L"D2\\z.txt", L"D2\\Z.log", L"hd\\w.txt", L"sys\\q.txt",
          L"dir.with.dots\\a.txt", L"Zeta\\m.txt", L"alpha\\n"})
        opaltest::WriteTextFile(Join(root, f));
    // Attributes come last, once the entries exist. The files inside "hd" and "sys" stay plain, so
    // whether they are reported depends on the folder being entered.
    opaltest::SetAttributes(Join(root, L"h.txt"), FILE_ATTRIBUTE_HIDDEN);
    opaltest::SetAttributes(Join(root, L"hd"), FILE_ATTRIBUTE_HIDDEN);
    opaltest::SetAttributes(Join(root, L"s.dat"), FILE_ATTRIBUTE_SYSTEM);
    opaltest::SetAttributes(Join(root, L"sys"), FILE_ATTRIBUTE_SYSTEM);
}

const wchar_t* const kPatterns[] = {
    nullptr, L"*.*",  L"*",      L"",      L"**",        L"*.txt",   L"*.TXT",     L"a*",       L"A*",
    L"?.txt", L"*?b", L"*.t?t",  L"*a*b*", L"README",    L"readme",  L"*.",        L"*.tx",     L"*.htm",
    L"*~1*",  L"a?",  L"?",      L"*.*.*", L"x.y.z",     L"*.?",     L"*\u00e9*",  L"*\u00c9*", L"\u00e4*",
    L"d1\\*", L"*/*", L"*e*.*",  L"???",   L"*z",        L"*.txt*",  L"*txt",
};

TEST(WalkBesideWxDir, EverySwitchAndPattern) {
    ScratchDir root(L"walk-vs-wxdir");
    ASSERT_NO_FATAL_FAILURE(BuildTree(root.path()));
    for (const wchar_t* pattern : kPatterns)
        for (bool recurse : {false, true})
            for (bool hidden : {false, true}) {
                const Settings s{pattern, recurse, hidden};
                // Refusing each call in turn only where the walk is long.
                if (pattern == nullptr || recurse) {
                    ExpectSameWalks(root.path(), s);
                } else {
                    SCOPED_TRACE(Describe(root.path(), s, 0));
                    const Walked expected = ByWx(root.path(), s, 0), walked = ByWalk(root.path(), s, 0);
                    EXPECT_EQ(expected.calls, walked.calls);
                    EXPECT_EQ(expected.count, walked.count);
                }
            }
}

TEST(WalkBesideWxDir, OneCallbackOrNone) {
    ScratchDir root(L"walk-vs-wxdir-callbacks");
    ASSERT_NO_FATAL_FAILURE(BuildTree(root.path()));
    // The cast gives the braced list one element type; a bare nullptr beside a string literal
    // would not compile. With neither callback there are no calls, so just the round without a
    // refusal runs.
    for (const wchar_t* pattern : {static_cast<const wchar_t*>(nullptr), L"*.txt"})
        for (auto [files, directories] : {std::pair{true, false}, std::pair{false, true}, std::pair{false, false}})
            ExpectSameWalks(root.path(), {pattern, true, true, files, directories});
}

TEST(WalkBesideWxDir, EveryFormOfTheDirectory) {
    ScratchDir root(L"walk-vs-wxdir-forms");
    ASSERT_NO_FATAL_FAILURE(BuildTree(root.path()));
    std::wstring forward = root.path();
    for (wchar_t& c : forward)
        if (c == L'\\') c = L'/';
    const std::wstring parent = opaltest::ParentOf(root.path());
    // The relative forms below, such as "." and "d1\\inner\\", only name parts of the tree while
    // its root is the current directory.
    opaltest::CurrentDirectory here(root.path());
    // Paths are compared as text, so both walks must also spell the given form alike. The
    // "\\\\?\\" forms skip the usual Windows path normalization, which otherwise resolves ".." and
    // drops the trailing dot of "dir.with.dots.".
    const std::wstring forms[] = {
        root.path() + L"\\", root.path() + L"\\\\", forward, forward + L"/", root.path() + L"\\d1\\..\\D2",
        root.path() + L"\\.\\d1", L".", L".\\", L"d1", L"d1\\inner\\", L"..\\" + opaltest::NameOf(root.path()),
        L"\\\\?\\" + root.path(), L"\\\\?\\" + root.path() + L"\\", L"dir.with.dots", L"dir.with.dots.",
    };
    for (const std::wstring& form : forms)
        for (const wchar_t* pattern : {static_cast<const wchar_t*>(nullptr), L"*.txt"})
            ExpectSameWalks(form, {pattern, true, false});
}

// The link fixture, made from the Linux side: a tree holding links to a
// folder outside it, and a link given as the tree.
TEST(WalkBesideWxDir, LinksAreWalkedAsWxDirWalksThem) {
    const char* where = std::getenv("OPAL_WALK_LINK_FIXTURE");
    if (where == nullptr) GTEST_SKIP() << "OPAL_WALK_LINK_FIXTURE unset: run through ctest";
    std::wstring fixture;
    for (const char* c = where; *c; ++c) fixture += *c == '/' ? L'\\' : static_cast<wchar_t>(*c);
    // Without this check a missing link would leave both walks agreeing on a tree that tests
    // nothing about links.
    ASSERT_TRUE(opaltest::IsLink(Join(fixture, L"tree\\link"))) << "the link fixture was not made";
    // In turn: a tree with a link below it, a link as the starting directory, and a link inside
    // the tree as the start.
    for (const wchar_t* tree : {L"tree", L"rootlink", L"tree\\link"})
        for (const wchar_t* pattern : {static_cast<const wchar_t*>(nullptr), L"*.txt"})
            for (bool recurse : {false, true}) ExpectSameWalks(Join(fixture, tree), {pattern, recurse, true});
}

// Matching a name against a mask, beside wxString::Matches.
TEST(WalkBesideWxDir, WildcardMatchIsWxStringsMatches) {
    // The last two names are literal "*" and "?": wildcards count as such in the mask, not in the
    // name.
    const wchar_t* const names[] = {L"a",     L"ab",        L"aab",   L"abab",      L"b",      L"a.txt",
                                    L"a.b.c", L"README",    L"x",     L"abcabd",    L"aXbXc",  L".profile",
                                    L"t.tx",  L"page.html", L"mmmmx", L"a.txt.bak", L"*",      L"?"};
    // Some masks need a second try after a partial match: "*abd" against "abcabd" fits "ab" at the
    // start, fails on "c", and succeeds only from the fourth character.
    const wchar_t* const masks[] = {L"*",     L"?",    L"a*",    L"*b",   L"*?b",  L"a?b",  L"*a*b*", L"*.*",
                                    L"*.txt", L"a.*",  L"*abd",  L"*ab*d", L"a*c", L"*x",   L"??",    L"*.",
                                    L"a",     L"*?",   L"?*",    L"**b",  L"*m*x", L"*.t?", L"x*y",   L"*b*b"};
    for (const wchar_t* name : names)
        for (const wchar_t* mask : masks)
            EXPECT_EQ(wxString(name).Matches(mask), opal::fs::MatchesWildcard(name, mask))
                << opaltest::Narrow(name) << " against " << opaltest::Narrow(mask);
}

}  // namespace

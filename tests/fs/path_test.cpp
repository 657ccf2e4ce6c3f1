// The path operations' results, case by case.

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "opal/opal.h"

namespace {

// The capacity is counted in characters, not bytes, and is both the size of Capture's buffer and
// the value the tests hand to the calls.
constexpr unsigned kCap = 512;

struct Result {
    int answer;
    std::wstring text;
};

template <typename F>
Result Capture(F&& f) {
    wchar_t out[kCap];
    // The filler makes an untouched buffer visible: its text then begins with "#". The terminator
    // in the last place keeps the conversion to a string inside the buffer even if the call writes
    // nothing.
    std::fill(std::begin(out), std::end(out), L'#');
    out[kCap - 1] = L'\0';
    int answer = f(out);
    return {answer, out};
}

// ---- name and extension ----------------------------------------------------

struct SplitCase {
    const wchar_t* path;
    const wchar_t* fileName;
    const wchar_t* stem;
    const wchar_t* extension;
};

// In each row the stem and the extension together make the file name. A dot that begins the name
// starts no extension (".profile"), nor does one in a folder's name ("my.docs"), and of several
// dots the last one counts. The colon of "C:report.pdf" ends the directory part as a separator
// would.
const SplitCase kSplitCases[] = {
    {L"C:\\docs\\report.final.pdf", L"report.final.pdf", L"report.final", L".pdf"},
    {L"C:\\docs\\README", L"README", L"README", L""},
    {L"C:\\docs\\archive.", L"archive.", L"archive", L"."},
    {L"C:\\docs\\.profile", L".profile", L".profile", L""},
    {L"C:\\my.docs\\README", L"README", L"README", L""},
    {L"C:report.pdf", L"report.pdf", L"report", L".pdf"},
    {L"C:/docs/", L"", L"", L""},
    {L"report.pdf", L"report.pdf", L"report", L".pdf"},
    {L"\\\\server\\share\\a.b.c", L"a.b.c", L"a.b", L".c"},
};

TEST(PathSplit, NameStemAndExtension) {
    for (const auto& c : kSplitCases) {
        SCOPED_TRACE(c.path);
        Result name = Capture([&](wchar_t* out) { return opal_Path_GetFileName(c.path, kCap, out); });
        Result stem = Capture([&](wchar_t* out) { return opal_Path_GetFileNameWithoutExtension(c.path, kCap, out); });
        Result ext = Capture([&](wchar_t* out) { return opal_Path_GetExtension(c.path, kCap, out); });
        EXPECT_EQ(1, name.answer);
        EXPECT_EQ(c.fileName, name.text);
        EXPECT_EQ(1, stem.answer);
        EXPECT_EQ(c.stem, stem.text);
        EXPECT_EQ(1, ext.answer);
        EXPECT_EQ(c.extension, ext.text);
    }
}

struct ChangeCase {
    const wchar_t* path;
    // Null and empty mean different things here: null removes the extension and its dot, while an
    // empty string leaves the bare dot.
    const wchar_t* extension;
    const wchar_t* expected;
};

// An extension is accepted with or without its dot. Only the last one is replaced, so
// "report.tar.gz" with ".zip" becomes "report.tar.zip", and the final dot of "archive." counts as
// an extension, so no second dot appears. An empty or null path stays empty and does not turn into
// ".pdf".
const ChangeCase kChangeCases[] = {
    {L"C:\\docs\\report.txt", L".pdf", L"C:\\docs\\report.pdf"},
    {L"C:\\docs\\report.txt", L"pdf", L"C:\\docs\\report.pdf"},
    {L"C:\\docs\\report.txt", nullptr, L"C:\\docs\\report"},
    {L"C:\\docs\\report.txt", L"", L"C:\\docs\\report."},
    {L"C:\\docs\\report", L"pdf", L"C:\\docs\\report.pdf"},
    {L"C:\\docs\\archive.", L"zip", L"C:\\docs\\archive.zip"},
    {L"C:\\docs\\report.tar.gz", L".zip", L"C:\\docs\\report.tar.zip"},
    {L"C:\\my.docs\\README", L"txt", L"C:\\my.docs\\README.txt"},
    {L"C:\\docs\\.profile", L"bak", L"C:\\docs\\.profile.bak"},
    {L"", L"pdf", L""},
    {nullptr, L"pdf", L""},
};

TEST(PathChangeExtension, ReplacesAddsOrRemoves) {
    for (const auto& c : kChangeCases) {
        SCOPED_TRACE(std::wstring(c.path ? c.path : L"(null)") + L" + " + (c.extension ? c.extension : L"(null)"));
        Result r = Capture([&](wchar_t* out) { return opal_Path_ChangeExtension(c.path, c.extension, kCap, out); });
        EXPECT_EQ(1, r.answer);
        EXPECT_EQ(c.expected, r.text);
    }
}

// ---- directory part --------------------------------------------------------

struct PairCase {
    const wchar_t* input;
    const wchar_t* expected;
};

// The separator before the name is dropped even at a drive's root, so "C:\report.pdf" gives "C:",
// which no longer names the root. A lone forward slash stays, a lone backslash does not, and a
// name right after the colon gives "C:.", the drive's current directory.
const PairCase kDirectoryCases[] = {
    {L"C:\\docs\\report.pdf", L"C:\\docs"},
    {L"C:\\docs\\", L"C:\\docs"},
    {L"C:\\report.pdf", L"C:"},
    {L"\\report.pdf", L""},
    {L"/docs/report.pdf", L"/docs"},
    {L"/report.pdf", L"/"},
    {L"C:report.pdf", L"C:."},
    {L"report.pdf", L""},
    {L"\\\\server\\share\\report.pdf", L"\\\\server\\share"},
};

TEST(PathDirectoryName, IsThePartBeforeTheLastSeparator) {
    for (const auto& c : kDirectoryCases) {
        SCOPED_TRACE(c.input);
        Result r = Capture([&](wchar_t* out) { return opal_Path_GetDirectoryName(c.input, kCap, out); });
        EXPECT_EQ(1, r.answer);
        EXPECT_EQ(c.expected, r.text);
    }
}

// ---- joining ---------------------------------------------------------------

struct CombineCase {
    const wchar_t* first;
    const wchar_t* second;
    const wchar_t* expected;
};

// The second path wins whenever it is rooted, and a drive letter with a colon is enough for that,
// as in "D:report.pdf". "C:" gets a backslash like any other first part, which turns a path
// relative to the drive into one from its root. Null on either side counts as empty, and doubled
// separators and dots are kept as written.
const CombineCase kCombineCases[] = {
    {L"C:\\docs", L"report.pdf", L"C:\\docs\\report.pdf"},
    {L"C:\\docs\\", L"report.pdf", L"C:\\docs\\report.pdf"},
    {L"C:/docs/", L"report.pdf", L"C:/docs/report.pdf"},
    {L"C:", L"report.pdf", L"C:\\report.pdf"},
    {L"C:\\docs", L"..\\report.pdf", L"C:\\docs\\..\\report.pdf"},
    {L"C:\\docs", L"\\other\\report.pdf", L"\\other\\report.pdf"},
    {L"C:\\docs", L"/other", L"/other"},
    {L"C:\\docs", L"D:report.pdf", L"D:report.pdf"},
    {L"C:\\docs", L"", L"C:\\docs"},
    {L"C:\\docs", nullptr, L"C:\\docs"},
    {L"", L"report.pdf", L"report.pdf"},
    {nullptr, L"report.pdf", L"report.pdf"},
    {L"a\\\\b", L".\\c", L"a\\\\b\\.\\c"},
};

TEST(PathCombine, JoinsWithOneBackslashAndNormalisesNothing) {
    for (const auto& c : kCombineCases) {
        SCOPED_TRACE(std::wstring(c.first ? c.first : L"(null)") + L" + " + (c.second ? c.second : L"(null)"));
        Result r = Capture([&](wchar_t* out) { return opal_Path_Combine(c.first, c.second, kCap, out); });
        EXPECT_EQ(1, r.answer);
        EXPECT_EQ(c.expected, r.text);
    }
}

// ---- tests without a result ------------------------------------------------

TEST(PathIsRooted, SeparatorOrLetterAndColonFirst) {
    for (const wchar_t* p : {L"C:\\docs", L"C:docs", L"\\docs", L"/docs", L"\\\\server\\share", L"z:"})
        EXPECT_EQ(1, opal_Path_IsRooted(p)) << p;
    // The colon counts only after a letter, so "1:\a" and ":a" are not rooted, and a separator
    // counts only in first place.
    for (const wchar_t* p : {L"docs\\a", L".\\a", L"1:\\a", L"", L":a"})
        EXPECT_EQ(0, opal_Path_IsRooted(p)) << p;
    EXPECT_EQ(0, opal_Path_IsRooted(nullptr));
}

TEST(PathIsValid, NeedsSomePartButNoCharacterIsExamined) {
    // Wildcards pass, and so does a separator alone or a name that is nothing but an extension;
    // only an empty or null path is refused.
    for (const wchar_t* p : {L"C:\\a*b?.txt", L"a", L"\\", L"C:\\docs\\", L".txt"})
        EXPECT_EQ(1, opal_Path_IsValid(p)) << p;
    EXPECT_EQ(0, opal_Path_IsValid(L""));
    EXPECT_EQ(0, opal_Path_IsValid(nullptr));
}

// ---- separators, backslashes, quotes ----------------------------------------

TEST(PathSeparator, IsTheBackslash) {
    EXPECT_EQ(L'\\', opal_Path_DirectorySeparatorChar());
    EXPECT_STREQ(L"\\", opal_Path_DirectorySeparatorChar_ToString());
    // Pointers are compared here, not texts: two calls have to return the same storage.
    EXPECT_EQ(opal_Path_DirectorySeparatorChar_ToString(), opal_Path_DirectorySeparatorChar_ToString());
}

TEST(PathAddBackslash, AddsOneUnlessThereIsOne) {
    // Only a backslash counts as already there, so "C:/docs/" ends in both kinds of separator.
    const PairCase cases[] = {
        {L"C:\\docs", L"C:\\docs\\"},
        {L"C:\\docs\\", L"C:\\docs\\"},
        {L"C:/docs/", L"C:/docs/\\"},
        {L"C:", L"C:\\"},
    };
    for (const auto& c : cases) {
        Result r = Capture([&](wchar_t* out) { return opal_PathAddBackslash(c.input, kCap, out); });
        EXPECT_EQ(1, r.answer) << c.input;
        EXPECT_EQ(c.expected, r.text) << c.input;
    }
}

TEST(PathRemoveBackslash, RemovesOneInPlaceAndPointsAtTheLastPosition) {
    struct Case {
        const wchar_t* input;
        const wchar_t* expected;
        // Index, from the start of the buffer, of the returned pointer: the last character as it
        // was before the call. For "C:\" that is 2, where the terminator now stands; for "docs" it
        // is 3, still the "s". A caller can tell from the character there whether a backslash was
        // removed.
        size_t lastIndex;
    };
    const Case cases[] = {
        {L"C:\\", L"C:", 2},
        {L"C:\\docs/", L"C:\\docs/", 7},
        {L"C:\\docs\\\\", L"C:\\docs\\", 8},
        {L"\\", L"", 0},
        {L"docs", L"docs", 3},
    };
    for (const auto& c : cases) {
        // The call changes its argument, so each literal is copied into a writable buffer first;
        // the inputs must stay below 32 characters.
        wchar_t buffer[32];
        wcscpy(buffer, c.input);
        EXPECT_EQ(buffer + c.lastIndex, opal_PathRemoveBackslash(buffer)) << c.input;
        EXPECT_STREQ(c.expected, buffer) << c.input;
    }
    // An empty string has no last position to point at, so the answer is null, as it is for a null
    // argument.
    wchar_t empty[1] = {L'\0'};
    EXPECT_EQ(nullptr, opal_PathRemoveBackslash(empty));
    EXPECT_EQ(nullptr, opal_PathRemoveBackslash(nullptr));
}

TEST(PathQuoteSpaces, QuotesOnlyUnquotedPathsWithASpace) {
    struct Case {
        const wchar_t* input;
        int answer;
        const wchar_t* expected;
    };
    // The answer is 1 when the result stands in quotes, even if they were there before, and 0 when
    // none were needed; the text is copied in both cases. A path with only an opening quote counts
    // as unquoted and ends up with two in front. A tab is not a space.
    const Case cases[] = {
        {L"C:\\my docs\\a.pdf", 1, L"\"C:\\my docs\\a.pdf\""},
        {L"\"C:\\my docs\\a.pdf\"", 1, L"\"C:\\my docs\\a.pdf\""},
        {L"\"C:\\my docs", 1, L"\"\"C:\\my docs\""},
        {L"C:\\docs\\a.pdf", 0, L"C:\\docs\\a.pdf"},
        {L"C:\\my\tdocs", 0, L"C:\\my\tdocs"},
        {L" ", 1, L"\" \""},
    };
    for (const auto& c : cases) {
        Result r = Capture([&](wchar_t* out) { return opal_PathQuoteSpaces(c.input, kCap, out); });
        EXPECT_EQ(c.answer, r.answer) << c.input;
        EXPECT_EQ(c.expected, r.text) << c.input;
    }
}

// ---- paths that depend on the current directory ----------------------------

class CurrentDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        GetCurrentDirectoryW(MAX_PATH, saved_);
        // The result is not checked, because the folder may be left over from an earlier run;
        // entering it is the check that matters.
        CreateDirectoryW(L"C:\\opal-path-work", nullptr);
        ASSERT_TRUE(SetCurrentDirectoryW(L"C:\\opal-path-work"));
    }
    void TearDown() override {
        // The current directory has to be left first, since Windows does not remove a directory
        // that a process is in. The removal also works only on an empty folder, so each test
        // clears away what it made there.
        SetCurrentDirectoryW(saved_);
        RemoveDirectoryW(L"C:\\opal-path-work");
    }
    wchar_t saved_[MAX_PATH] = {};
};

TEST_F(CurrentDirectory, FullPathResolvesDotsAndTheCurrentDirectory) {
    SetEnvironmentVariableW(L"OPAL_TEST_DIR", L"C:\\env");
    // Relative paths start from the fixture's folder: "docs\..\a.txt" enters docs, leaves it again
    // and ends as a.txt beside it. A variable that is not set keeps its percent signs, a final
    // backslash survives, and an empty or null path gives the current directory with a backslash
    // at its end.
    const PairCase cases[] = {
        {L"docs\\..\\a.txt", L"C:\\opal-path-work\\a.txt"},
        {L"\\a.txt", L"C:\\a.txt"},
        // A single forward slash first is the current drive's root too, as
        // on Windows (Wine's own call takes it for a Unix path, on Z:); two
        // make a network path.
        {L"/a", L"C:\\a"},
        {L"/a/b", L"C:\\a\\b"},
        {L"/a\\b.txt", L"C:\\a\\b.txt"},
        {L"/", L"C:\\"},
        {L"/a/../b", L"C:\\b"},
        {L"/a/b.", L"C:\\a\\b."},
        {L"/a/b.lnk", L"C:\\a\\b.lnk"},
        {L"//server/share/a", L"\\\\server\\share\\a"},
        {L"C:\\x\\.\\y\\..\\z.txt", L"C:\\x\\z.txt"},
        {L"C:\\x\\y\\", L"C:\\x\\y\\"},
        {L"%OPAL_TEST_DIR%\\b.txt", L"C:\\env\\b.txt"},
        {L"C:\\x\\%OPAL_NOT_SET_ANYWHERE%\\b", L"C:\\x\\%OPAL_NOT_SET_ANYWHERE%\\b"},
        {L"", L"C:\\opal-path-work\\"},
        {nullptr, L"C:\\opal-path-work\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input ? c.input : L"(null)");
        Result r = Capture([&](wchar_t* out) { return opal_Path_GetFullPath(c.input, kCap, out); });
        EXPECT_EQ(1, r.answer);
        // Case is left out of the comparison, so a row does not depend on how the drive letter or
        // a folder is written in the answer.
        EXPECT_EQ(0, _wcsicmp(c.expected, r.text.c_str())) << r.text;
    }
    // A null value deletes the variable, which would otherwise stay set for the whole process and
    // reach later tests.
    SetEnvironmentVariableW(L"OPAL_TEST_DIR", nullptr);
}

// Ordinary paths (no short names, devices, names ending in dots or spaces)
// get what the system's own call makes of them, from a drive's root and
// from folders below it, with ".." stopping at the root; an answer that
// just fits is written whole, however much longer the path as written is.
TEST_F(CurrentDirectory, FullPathOfAnOrdinaryPathIsTheSystemsAnswer) {
    // Three folders deep, with a space and a dot in the names. The four ".." of "..\..\..\..\x"
    // therefore go one step past the root even from here and have to stop at "C:\x".
    const std::wstring deep = L"C:\\opal-path-work\\a b\\c.d";
    ASSERT_TRUE(CreateDirectoryW(L"C:\\opal-path-work\\a b", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    const wchar_t* const paths[] = {
        L"a",          L"a\\b.txt",        L"a/b/c",           L"a\\",      L"..\\x",
        L"..\\..\\..\\..\\x", L"\\x",             L"\\..\\x",           L".\\a\\.\\b",  L"a\\..\\",
        L"a\\b\\..\\..\\..\\c", L"a/./b/../c.txt",  L"C:/x/../y",         L"C:\\..\\x",   L"C:\\a\\..\\..\\b\\",
        L"x\\y z\\w",     L"..\\a b\\..\\..\\c",  L"\\a\\b\\..\\..\\..\\",
    };
    for (const std::wstring& current : {std::wstring(L"C:\\"), std::wstring(L"C:\\opal-path-work"), deep}) {
        ASSERT_TRUE(SetCurrentDirectoryW(current.c_str()));
        for (const wchar_t* path : paths) {
            SCOPED_TRACE(current + L" | " + path);
            wchar_t expected[kCap];
            // On success the length leaves out the terminator, which is why the exact buffer below
            // needs one character more.
            const DWORD length = GetFullPathNameW(path, kCap, expected, nullptr);
            ASSERT_GT(length, 0u);
            Result r = Capture([&](wchar_t* out) { return opal_Path_GetFullPath(path, kCap, out); });
            EXPECT_EQ(1, r.answer);
            EXPECT_EQ(std::wstring(expected), r.text);
            // Room for the answer alone, and one character less.
            std::vector<wchar_t> exact(length + 1, L'#');
            EXPECT_EQ(1, opal_Path_GetFullPath(path, length + 1, exact.data()));
            EXPECT_EQ(std::wstring(expected), exact.data());
            std::vector<wchar_t> small(length, L'#');
            // For "\x" the answer "C:\x" has 4 characters: a capacity of 5 succeeds, and 4 fails
            // for want of the terminator. A failed call leaves an empty string, not a cut-off
            // path.
            EXPECT_EQ(0, opal_Path_GetFullPath(path, length, small.data()));
            EXPECT_EQ(L'\0', small[0]);
        }
    }
    // The loop ends inside the deepest folder, so it is left before anything is removed; the
    // folders then go from the inside out, because each must be empty.
    SetCurrentDirectoryW(L"C:\\opal-path-work");
    RemoveDirectoryW(deep.c_str());
    RemoveDirectoryW(L"C:\\opal-path-work\\a b");
}

// A current directory given by its short name: the names made full against
// it get its long names, in the caller's buffer as in one that is the input.
TEST_F(CurrentDirectory, FullPathPutsInTheLongNamesOfTheCurrentDirectory) {
    const std::wstring longDir = L"C:\\opal-path-work\\Long Folder Name";
    ASSERT_TRUE(CreateDirectoryW(longDir.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    const std::wstring file = longDir + L"\\file.txt";
    // The file really exists, so that a lookup of long names on the disk can find the whole path,
    // its last name included.
    HANDLE created = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, created);
    CloseHandle(created);
    wchar_t shortDir[MAX_PATH] = L"";
    ASSERT_NE(0u, GetShortPathNameW(longDir.c_str(), shortDir, MAX_PATH));
    // On a volume that keeps no short names the call returns the long name. The test would then
    // pass without testing anything, so it fails here instead.
    ASSERT_NE(std::wstring::npos, std::wstring(shortDir).find(L'~')) << shortDir;
    ASSERT_TRUE(SetCurrentDirectoryW(shortDir));
    for (const wchar_t* name : {L"file.txt", L".\\file.txt", L"..\\Long Folder Name\\file.txt"}) {
        SCOPED_TRACE(name);
        Result r = Capture([&](wchar_t* out) { return opal_Path_GetFullPath(name, kCap, out); });
        EXPECT_EQ(1, r.answer);
        EXPECT_EQ(0, _wcsicmp(file.c_str(), r.text.c_str())) << r.text;
        // Input and output are the same buffer here, so the answer must not overwrite the name
        // while it is still needed. The result has to match the one from separate buffers exactly,
        // case included.
        wchar_t shared[kCap];
        wcscpy(shared, name);
        EXPECT_EQ(1, opal_Path_GetFullPath(shared, kCap, shared));
        EXPECT_EQ(r.text, shared);
    }
    // A relative path is made full the same way first, with dots and
    // without.
    for (const wchar_t* name : {L"file.txt", L".\\file.txt"}) {
        SCOPED_TRACE(name);
        // The output buffer comes before its capacity in this call, the other way round from the
        // other path calls. Without the long names, the short form with its tilde would show in
        // the result.
        Result r = Capture([&](wchar_t* out) { return opal_Path_RelativeTo(L"C:\\opal-path-work", name, out, kCap); });
        EXPECT_EQ(1, r.answer);
        EXPECT_EQ(L"Long Folder Name\\file.txt", r.text);
    }
    SetCurrentDirectoryW(L"C:\\opal-path-work");
    DeleteFileW(file.c_str());
    RemoveDirectoryW(longDir.c_str());
}

TEST_F(CurrentDirectory, RelativeToDropsTheSharedDirectories) {
    struct Case {
        const wchar_t* base;
        const wchar_t* path;
        int answer;
        const wchar_t* expected;
    };
    // The whole base counts as a directory, and each part of it that is not shared costs one "..":
    // from "C:\a\b" to "C:\a\c\d.txt" only "C:\a" is shared, which gives "..\" and then "c\d.txt".
    // Case is ignored when parts are compared. Paths on different drives or servers have no
    // relative form, so the answer is 0.
    const Case cases[] = {
        {L"C:\\a\\b", L"C:\\a\\c\\d.txt", 1, L"..\\c\\d.txt"},
        {L"C:\\a", L"C:\\a\\b\\c.txt", 1, L"b\\c.txt"},
        {L"C:\\A\\B", L"c:\\a\\b\\c.txt", 1, L"c.txt"},
        {L"C:\\opal-path-work", L"x\\y.txt", 1, L"x\\y.txt"},
        {L"C:\\a", L"D:\\b.txt", 0, L"#"},
        // A name that only begins like the base's directory is not shared.
        {L"C:\\ab\\c", L"C:\\abc\\d.txt", 1, L"..\\..\\abc\\d.txt"},
        {L"C:\\a\\b\\c", L"C:\\a\\x.txt", 1, L"..\\..\\x.txt"},
        // The path's last name is no directory, even where the base has it.
        {L"C:\\a\\b", L"C:\\a\\b", 1, L"..\\b"},
        {L"C:\\a\\b\\", L"C:\\a\\b\\", 1, L".\\"},
        // Characters that sit beside the separators and the tilde in a
        // character's bits, and a tilde where no short name is.
        {L"C:\\a^b\\c", L"C:\\a^b\\d|e\\f.txt", 1, L"..\\d|e\\f.txt"},
        {L"C:\\no~such\\x", L"C:\\NO~SUCH\\y.txt", 1, L"..\\y.txt"},
        {L"\\\\server\\share\\a", L"\\\\server\\share\\a\\b.txt", 1, L"b.txt"},
        {L"\\\\server\\share", L"\\\\other\\share\\b.txt", 0, L"#"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::wstring(c.base) + L" -> " + c.path);
        Result r = Capture([&](wchar_t* out) { return opal_Path_RelativeTo(c.base, c.path, out, kCap); });
        EXPECT_EQ(c.answer, r.answer);
        // On failure the destination has to stay untouched, so Capture's filler must still be in
        // first place; the "#" in those rows is not compared itself.
        if (c.answer)
            EXPECT_EQ(c.expected, r.text);
        else
            EXPECT_EQ(L'#', r.text[0]) << "destination was written";
    }
}

// ---- compacting --------------------------------------------------------------

TEST(PathCompactPath, ShortensToTheWidthWithAnEllipsis) {
    // The width is in the units of this screen context and is measured with its font, so the exact
    // shortened text depends on the machine. The narrow case therefore checks only that the text
    // got shorter and contains an ellipsis.
    HDC dc = GetDC(nullptr);
    ASSERT_NE(nullptr, dc);
    const wchar_t* path = L"C:\\a very long folder name\\another long folder\\report.pdf";
    Result wide = Capture([&](wchar_t* out) { return opal_PathCompactPath(dc, path, 10000, kCap, out); });
    EXPECT_NE(0, wide.answer);
    EXPECT_EQ(path, wide.text);

    Result narrow = Capture([&](wchar_t* out) { return opal_PathCompactPath(dc, path, 120, kCap, out); });
    EXPECT_NE(0, narrow.answer);
    EXPECT_LT(narrow.text.size(), wcslen(path));
    EXPECT_NE(std::wstring::npos, narrow.text.find(L"...")) << narrow.text;
    ReleaseDC(nullptr, dc);
}

}  // namespace

namespace {

// Wine 8's GetLongPathNameW overruns its own stack for paths of about 1,024
// characters and ends the process: long inputs, with and without a short
// name in them, reach every operation that makes a path full.
TEST_F(CurrentDirectory, LongInputsNeverEndTheProcess) {
    wchar_t shortName[MAX_PATH] = L"";
    CreateDirectoryW(L"C:\\opal-path-work\\a long directory name", nullptr);
    // The short form is the second head of the paths below, so that they also begin with a name
    // that can be looked up and made long.
    ASSERT_NE(0u, GetShortPathNameW(L"C:\\opal-path-work\\a long directory name", shortName, MAX_PATH));
    for (const std::wstring& head : {std::wstring(L"C:\\opal-path-work"), std::wstring(shortName)}) {
        // Many short components, or one long one (the system copies a
        // component before it looks for it).
        for (std::size_t length : {259u, 700u, 1023u, 1024u, 1100u, 4096u, 32767u})
        for (const wchar_t* component : {L"abcdefgh~1\\", L"a"}) {
            std::wstring path = head + L"\\";
            while (path.size() < length) path += component;
            // The loop may run past the length, so the path is cut to one less and the tilde fills
            // the last place. For 259 that is 258 characters and the "~", which leaves a possible
            // sign of a short name even in the path made of plain letters.
            path.resize(length - 1);
            path += L'~';
            SCOPED_TRACE(testing::Message() << length << " characters from " << head << " adding " << component);
            std::vector<wchar_t> out(40000, L'#');
            EXPECT_EQ(1, opal_Path_GetFullPath(path.c_str(), 40000, out.data()));
            // Only a lower bound is checked, the input's length or 259, whichever is less; what
            // matters is that a long answer arrives at all.
            EXPECT_GE(wcslen(out.data()), std::min<std::size_t>(length, 259));
            EXPECT_EQ(0, opal_Directory_Delete(path.c_str()));
            // The long path is given once as the target and once as the base. The answers are not
            // looked at, because the process only has to survive the calls.
            opal_Path_RelativeTo(L"C:\\opal-path-work", path.c_str(), out.data(), 40000);
            opal_Path_RelativeTo(path.c_str(), L"C:\\opal-path-work\\x", out.data(), 40000);
            // Creating has to fail as deleting did, so nothing is left below the folder and it can
            // be removed at the end.
            EXPECT_EQ(0, opal_Directory_CreateDirectory(path.c_str()));
        }
    }
    RemoveDirectoryW(L"C:\\opal-path-work\\a long directory name");
}

}  // namespace

// The buffer rules, for every path operation that writes a destination:
// exact fits, one character short (never a write past the capacity), in-place
// use, refused inputs and null destinations.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "opal/opal.h"
#include "support/guarded_buffer.h"

namespace {

using Call = std::function<int(const wchar_t* a, const wchar_t* b, unsigned capacity, wchar_t* dest)>;

// Puts one table of path calls through the same buffer checks. Each entry wraps its call in a
// common argument order, and RunSeparately first runs it with plenty of room to get a reference
// answer and text. The tests then repeat the call with an exact, short, shared, null or zero-sized
// destination and compare with that reference. Refused inputs, empty paths and very long paths are
// checked outside the table, because their results follow rules of their own.
struct Operation {
    const char* name;
    Call call;
    const wchar_t* a;  // the input that may share the destination
    const wchar_t* b;  // second input, or null
    bool bMayShare;    // whether b may also be the destination
};

// The null window gives the device context of the whole screen. It is fetched on first use and
// then shared by every later call.
HDC ScreenDC() {
    static HDC dc = GetDC(nullptr);
    return dc;
}

// Built once, on first use. No expected texts are listed, as each test derives them from a
// reference run. The RelativeTo entry swaps its inputs, passing b as the base and a as the path,
// and hands over the destination before the capacity.
const std::vector<Operation>& Operations() {
    static const std::vector<Operation> ops = {
        {"Combine", [](auto a, auto b, unsigned n, auto d) { return opal_Path_Combine(a, b, n, d); },
         L"C:\\docs", L"report.pdf", true},
        {"Combine(rooted second)", [](auto a, auto b, unsigned n, auto d) { return opal_Path_Combine(a, b, n, d); },
         L"C:\\docs", L"D:\\other\\x.pdf", true},
        {"ChangeExtension",
         [](auto a, auto b, unsigned n, auto d) { return opal_Path_ChangeExtension(a, b, n, d); },
         L"C:\\docs\\report.txt", L"pdf", false},
        {"GetExtension", [](auto a, auto, unsigned n, auto d) { return opal_Path_GetExtension(a, n, d); },
         L"C:\\docs\\report.final.pdf", nullptr, false},
        {"GetFileName", [](auto a, auto, unsigned n, auto d) { return opal_Path_GetFileName(a, n, d); },
         L"C:\\docs\\report.pdf", nullptr, false},
        {"GetFileNameWithoutExtension",
         [](auto a, auto, unsigned n, auto d) { return opal_Path_GetFileNameWithoutExtension(a, n, d); },
         L"C:\\docs\\report.pdf", nullptr, false},
        {"GetDirectoryName", [](auto a, auto, unsigned n, auto d) { return opal_Path_GetDirectoryName(a, n, d); },
         L"C:\\docs\\sub\\report.pdf", nullptr, false},
        {"GetFullPath", [](auto a, auto, unsigned n, auto d) { return opal_Path_GetFullPath(a, n, d); },
         L"C:\\x\\.\\y\\..\\z.txt", nullptr, false},
        // Made full by the system against the current directory.
        {"GetFullPath(relative)", [](auto a, auto, unsigned n, auto d) { return opal_Path_GetFullPath(a, n, d); },
         L"docs\\report.pdf", nullptr, false},
        {"GetFullPath(from the root)", [](auto a, auto, unsigned n, auto d) { return opal_Path_GetFullPath(a, n, d); },
         L"\\docs\\report.pdf", nullptr, false},
        {"RelativeTo", [](auto a, auto b, unsigned n, auto d) { return opal_Path_RelativeTo(b, a, d, n); },
         L"C:\\a\\c\\d.txt", L"C:\\a\\b", true},
        {"AddBackslash", [](auto a, auto, unsigned n, auto d) { return opal_PathAddBackslash(a, n, d); },
         L"C:\\docs", nullptr, false},
        {"QuoteSpaces", [](auto a, auto, unsigned n, auto d) { return opal_PathQuoteSpaces(a, n, d); },
         L"C:\\my docs\\a.pdf", nullptr, false},
        {"CompactPath",
         [](auto a, auto, unsigned n, auto d) { return opal_PathCompactPath(ScreenDC(), a, 10000, n, d); },
         L"C:\\docs\\report.pdf", nullptr, false},
    };
    return ops;
}

// The answer is kept beside the text so that later runs are held to the same value, not just to
// any success.
struct Reference {
    int answer;
    std::wstring text;
};

// None of the table's inputs comes near 512 characters, so capacity plays no part in this result.
// It also shares no memory with the inputs, which makes it the yardstick for in-place use.
Reference RunSeparately(const Operation& op) {
    std::vector<wchar_t> out(512, L'#');
    int answer = op.call(op.a, op.b, static_cast<unsigned>(out.size()), out.data());
    // The text is read up to its terminator, so this relies on the call having written one over
    // the marker characters.
    return {answer, out.data()};
}

TEST(PathBuffers, AResultOfCapacityMinusOneFitsAtTheEndOfThePage) {
    for (const auto& op : Operations()) {
        SCOPED_TRACE(op.name);
        const Reference ref = RunSeparately(op);
        // Without these two checks, a call that always failed or gave nothing would agree with its
        // own reference and pass.
        ASSERT_NE(0, ref.answer);
        ASSERT_FALSE(ref.text.empty());
        // Combine gives C:\docs\report.pdf, 18 characters, so the capacity is 19 and the
        // terminator takes the last place before the inaccessible page. One write further would
        // fault.
        const unsigned capacity = static_cast<unsigned>(ref.text.size()) + 1;
        opaltest::GuardedBuffer dest(capacity);
        EXPECT_EQ(ref.answer, op.call(op.a, op.b, capacity, dest.data()));
        EXPECT_EQ(ref.text, dest.data());
    }
}

TEST(PathBuffers, AResultOfCapacityCharactersLeavesTheEmptyText) {
    for (const auto& op : Operations()) {
        SCOPED_TRACE(op.name);
        const Reference ref = RunSeparately(op);
        // One less than needed: for the 18 characters of C:\docs\report.pdf the capacity is 18,
        // which leaves no place for the terminator.
        const unsigned capacity = static_cast<unsigned>(ref.text.size());
        // Besides catching writes past the end, the marker characters show whether a partial
        // result was copied before the call gave up; only the first character may change.
        opaltest::GuardedBuffer dest(capacity);
        EXPECT_EQ(0, op.call(op.a, op.b, capacity, dest.data()));
        EXPECT_EQ(L'\0', dest.data()[0]);
        // Nothing beyond the terminator was changed either.
        for (unsigned i = 1; i < capacity; ++i) EXPECT_EQ(L'#', dest.data()[i]) << "at " << i;
    }
}

// A call that writes its result before it has finished reading its input fails here. QuoteSpaces
// shows the danger: the opening quote lands on the first character of the path it still has to
// copy.
TEST(PathBuffers, InPlaceUseGivesTheSameResult) {
    for (const auto& op : Operations()) {
        SCOPED_TRACE(op.name);
        const Reference ref = RunSeparately(op);
        std::vector<wchar_t> shared(512, L'\0');
        wcscpy(shared.data(), op.a);
        EXPECT_EQ(ref.answer, op.call(shared.data(), op.b, 512, shared.data()));
        EXPECT_EQ(ref.text, shared.data());
        if (op.bMayShare) {
            std::fill(shared.begin(), shared.end(), L'\0');
            wcscpy(shared.data(), op.b);
            EXPECT_EQ(ref.answer, op.call(op.a, shared.data(), 512, shared.data()));
            EXPECT_EQ(ref.text, shared.data());
        }
    }
}

TEST(PathBuffers, ANullDestinationIsNeverWritten) {
    for (const auto& op : Operations()) {
        SCOPED_TRACE(op.name);
        // The capacity claims room for 512 characters, so only a test of the pointer itself can
        // prevent the write.
        EXPECT_EQ(0, op.call(op.a, op.b, 512, nullptr));
    }
}

TEST(PathBuffers, AZeroCapacityWritesNothing) {
    for (const auto& op : Operations()) {
        SCOPED_TRACE(op.name);
        // A real character stands behind the pointer, so a stray terminator would show up as a
        // changed value.
        wchar_t c = L'#';
        EXPECT_EQ(0, op.call(op.a, op.b, 0, &c));
        EXPECT_EQ(L'#', c);
    }
}

// A refused input leaves the destination as it was, whereas a result that does not fit empties it.
// Callers can therefore not count on an empty text after every 0.
TEST(PathBuffers, RefusedInputsLeaveTheDestinationUntouched) {
    struct Refusal {
        const char* name;
        std::function<int(wchar_t*)> call;
        // Held per case because 0 is not universal: GetExtension answers 1 for a null or empty
        // path, yet writes nothing.
        int answer;
    };
    const wchar_t* const empty = L"";
    const std::vector<Refusal> refusals = {
        {"Combine(null, null)", [](wchar_t* d) { return opal_Path_Combine(nullptr, nullptr, 64, d); }, 0},
        {"Combine(empty, empty)", [=](wchar_t* d) { return opal_Path_Combine(empty, empty, 64, d); }, 0},
        {"Combine(empty, null)", [=](wchar_t* d) { return opal_Path_Combine(empty, nullptr, 64, d); }, 0},
        {"GetExtension(null)", [](wchar_t* d) { return opal_Path_GetExtension(nullptr, 64, d); }, 1},
        {"GetExtension(empty)", [=](wchar_t* d) { return opal_Path_GetExtension(empty, 64, d); }, 1},
        {"GetFileName(null)", [](wchar_t* d) { return opal_Path_GetFileName(nullptr, 64, d); }, 0},
        {"GetFileName(empty)", [=](wchar_t* d) { return opal_Path_GetFileName(empty, 64, d); }, 0},
        {"GetFileNameWithoutExtension(null)",
         [](wchar_t* d) { return opal_Path_GetFileNameWithoutExtension(nullptr, 64, d); }, 0},
        {"GetFileNameWithoutExtension(empty)",
         [=](wchar_t* d) { return opal_Path_GetFileNameWithoutExtension(empty, 64, d); }, 0},
        {"GetDirectoryName(null)", [](wchar_t* d) { return opal_Path_GetDirectoryName(nullptr, 64, d); }, 0},
        {"GetDirectoryName(empty)", [=](wchar_t* d) { return opal_Path_GetDirectoryName(empty, 64, d); }, 0},
        {"AddBackslash(null)", [](wchar_t* d) { return opal_PathAddBackslash(nullptr, 64, d); }, 0},
        {"AddBackslash(empty)", [=](wchar_t* d) { return opal_PathAddBackslash(empty, 64, d); }, 0},
        {"QuoteSpaces(null)", [](wchar_t* d) { return opal_PathQuoteSpaces(nullptr, 64, d); }, 0},
        {"QuoteSpaces(empty)", [=](wchar_t* d) { return opal_PathQuoteSpaces(empty, 64, d); }, 0},
        {"RelativeTo(null base)", [](wchar_t* d) { return opal_Path_RelativeTo(nullptr, L"C:\\a\\b", d, 64); }, 0},
        {"RelativeTo(null path)", [](wchar_t* d) { return opal_Path_RelativeTo(L"C:\\a", nullptr, d, 64); }, 0},
        {"RelativeTo(capacity 0)", [](wchar_t* d) { return opal_Path_RelativeTo(L"C:\\a", L"C:\\a\\b", d, 0); }, 0},
        {"RelativeTo(other volume)", [](wchar_t* d) { return opal_Path_RelativeTo(L"C:\\a", L"D:\\b", d, 64); }, 0},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.name);
        // A new buffer for each case, so a write by one call cannot be blamed on another.
        opaltest::GuardedBuffer dest(64);
        EXPECT_EQ(r.answer, r.call(dest.data()));
        EXPECT_TRUE(dest.AllAre(L'#'));
    }
}

// Differs from the refusals above: with no path to change, this call succeeds and does write an
// empty text.
TEST(PathBuffers, ChangeExtensionOfNothingGivesTheEmptyText) {
    opaltest::GuardedBuffer dest(4);
    EXPECT_EQ(1, opal_Path_ChangeExtension(nullptr, L"pdf", 4, dest.data()));
    EXPECT_STREQ(L"", dest.data());
    dest.Fill(L'#');
    // The destination is the last of the four characters and the capacity is 1, so the terminator
    // just fits and a second character would hit the guard page.
    EXPECT_EQ(1, opal_Path_ChangeExtension(L"", nullptr, 1, dest.data() + 3));
    EXPECT_EQ(L'\0', dest.data()[3]);
}

TEST(PathBuffers, AnOldExtensionLongerThanAScratchPathIsACallerError) {
    // The extension alone has 300 characters. The output has room for 1024, so the failure comes
    // from the old extension and not from a lack of space.
    const std::wstring path = L"C:\\a." + std::wstring(300, L'x');
    std::vector<wchar_t> out(1024, L'#');
    EXPECT_EQ(0, opal_Path_ChangeExtension(path.c_str(), L"pdf", 1024, out.data()));
    EXPECT_EQ(L'\0', out[0]);
}

TEST(PathBuffers, LongPathsAreHandledWhole) {
    // Results far longer than a scratch path are fine where the caller's
    // buffer has room.
    const std::wstring dir = L"C:\\" + std::wstring(400, L'd');
    // The folder has 403 characters and the joined path 409, both well within 1024.
    std::vector<wchar_t> out(1024, L'#');
    ASSERT_EQ(1, opal_Path_Combine(dir.c_str(), L"f.txt", 1024, out.data()));
    EXPECT_EQ(dir + L"\\f.txt", out.data());
    // The joined path is source and destination at once; cutting off \f.txt must leave the 403
    // characters of the folder.
    ASSERT_EQ(1, opal_Path_GetDirectoryName(out.data(), 1024, out.data()));
    EXPECT_EQ(dir, out.data());
}

}  // namespace

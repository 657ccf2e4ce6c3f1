// Support directories as a caller sees them: OPal.dll copied into a known
// folder and loaded from there by this program, which lives in another
// folder. Each test loads a fresh copy, so each starts from the defaults.

#include <windows.h>

#include <atomic>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "opal/opal.h"
#include "support/opal_copy.h"
#include "support/test_kit.h"

namespace opaltest {
namespace {

using Getter = decltype(opal_Directory_GetSupportDirectory);
using WideSetter = decltype(opal_Directory_SetCMapDirectory);

// Both fields take part in the comparison, so one EXPECT_EQ checks the returned answer together
// with the text left in the buffer.
struct Reading {
    int answer;
    std::wstring text;
    bool operator==(const Reading& other) const { return answer == other.answer && text == other.text; }
};

// Googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Reading; a mismatch then shows the answer and the text instead of raw bytes.
void PrintTo(const Reading& r, std::ostream* os) { *os << r.answer << " \"" << opaltest::Narrow(r.text) << "\""; }

// The answer and what the getter left in a buffer of `capacity` characters
// that held '#' throughout; "<untouched>" when it wrote nothing.
Reading Read(Getter* get, unsigned capacity = 1024) {
    // The one element beyond the capacity is a guard: the getter is told only `capacity`, so a
    // changed guard means it wrote too far.
    std::vector<wchar_t> buffer(capacity + 1, L'#');
    const int answer = get(buffer.data(), capacity);
    bool untouched = true;
    // An empty answer still writes its terminator into the first element, so it reads as "" and
    // stays distinct from a call that wrote nothing.
    for (unsigned i = 0; i < capacity; ++i) untouched = untouched && buffer[i] == L'#';
    if (buffer[capacity] != L'#') return {answer, L"<written past the capacity>"};
    if (untouched) return {answer, L"<untouched>"};
    const std::wstring text(buffer.data());
    return {answer, text.size() < capacity ? text : L"<unterminated>"};
}

// Holds one loaded copy of the library and pointers to its exports. Tests call through these
// pointers, never through the functions declared in opal.h, which would reach a different instance
// with its own settings and folder.
class SupportDirectories : public ::testing::Test {
protected:
    void SetUp() override { Load(scratch_ / L"Apps\\bin"); }

    void Load(const std::wstring& folder) {
        // The old copy is unloaded before the new one is built. Assigning alone would construct
        // the new copy first, leaving both loaded for a while, and copying onto the file of a
        // loaded library fails if the folder is the same.
        copy_.reset();
        copy_ = std::make_unique<OpalCopy>(folder);
        // Pointers into the previous copy are dead once it is unloaded, so every one is bound
        // again here. An export added to the fixture needs its line here too.
        getSupport = OPAL_BIND(*copy_, opal_Directory_GetSupportDirectory);
        getResources = OPAL_BIND(*copy_, opal_Directory_GetSupportResourcesDirectory);
        getCMap = OPAL_BIND(*copy_, opal_Directory_GetCMapDirectory);
        getColor = OPAL_BIND(*copy_, opal_Directory_GetColorProfileDirectory);
        getFont = OPAL_BIND(*copy_, opal_Directory_GetFontDirectory);
        setSupport = OPAL_BIND(*copy_, opal_Directory_SetSupportDirectory);
        setCMap = OPAL_BIND(*copy_, opal_Directory_SetCMapDirectory);
        setColor = OPAL_BIND(*copy_, opal_Directory_SetColorProfileDirectory);
        setFont = OPAL_BIND(*copy_, opal_Directory_SetFontDirectory);
    }

    // Declared before copy_ and therefore destroyed after it: the library has to be unloaded
    // before its file can be deleted.
    ScratchDir scratch_{L"support"};
    std::unique_ptr<OpalCopy> copy_;
    Getter *getSupport = nullptr, *getResources = nullptr, *getCMap = nullptr, *getColor = nullptr,
           *getFont = nullptr;
    // This setter takes narrow text while the other three take wide text, hence its separate type.
    decltype(opal_Directory_SetSupportDirectory)* setSupport = nullptr;
    WideSetter *setCMap = nullptr, *setColor = nullptr, *setFont = nullptr;
};

TEST_F(SupportDirectories, DefaultsLieBelowTheLibrarysOwnFolder) {
    const std::wstring bin = scratch_ / L"Apps\\bin";
    // If both folders were the same, the test could not tell the library's own folder from the
    // program's.
    ASSERT_NE(ExeFolder(), bin);
    EXPECT_EQ((Reading{1, bin}), Read(getSupport));
    EXPECT_EQ((Reading{1, bin + L"\\Resources"}), Read(getResources));
    // The CMap answer says whether the folder exists; the path is written either way.
    EXPECT_EQ((Reading{0, bin + L"\\Resources\\CMap"}), Read(getCMap));
    // The Resources folder does not exist yet at this point, and the answer is still 1: unlike the
    // CMap getter, this one does not report existence.
    EXPECT_EQ((Reading{1, bin + L"\\Resources"}), Read(getColor));
    EXPECT_EQ((Reading{1, L""}), Read(getFont));
    // Nothing is set between the two CMap reads, so the change from 0 to 1 shows that existence is
    // tested at each read.
    MakeDirs(bin + L"\\Resources\\CMap");
    EXPECT_EQ((Reading{1, bin + L"\\Resources\\CMap"}), Read(getCMap));
}

TEST_F(SupportDirectories, CapacityOfTheLengthIsRefusedAndOneMoreFits) {
    // The default font directory is empty and would give a length of 0. The set one has 8
    // characters, so a capacity of 8 must be refused and 9 must do.
    ASSERT_EQ(1, setFont(L"F:\\fonts"));
    const std::wstring bin = scratch_ / L"Apps\\bin";
    const struct {
        const char* name;
        Getter* get;
        std::wstring answer;
    } cases[] = {
        {"support", getSupport, bin},
        {"CMap", getCMap, bin + L"\\Resources\\CMap"},
        {"colour profile", getColor, bin + L"\\Resources"},
        {"font", getFont, L"F:\\fonts"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const unsigned length = static_cast<unsigned>(c.answer.size());
        EXPECT_EQ((Reading{0, L"<untouched>"}), Read(c.get, length));
        // Only the text is compared, because the CMap getter answers 0 for a missing folder even
        // when the path fits.
        EXPECT_EQ(c.answer, Read(c.get, length + 1).text);
        EXPECT_EQ(0, c.get(nullptr, 1024));
    }
    // The resources directory is tested against the support directory's
    // length first; a longer result that does not fit leaves the empty text.
    const unsigned supportLength = static_cast<unsigned>(bin.size());
    EXPECT_EQ((Reading{0, L"<untouched>"}), Read(getResources, supportLength));
    // "\Resources" adds 10 characters. Room for 5 more passes the first test but not the second,
    // 10 more leaves no place for the terminator, and 11 more is the smallest capacity that works.
    EXPECT_EQ((Reading{0, L""}), Read(getResources, supportLength + 5));
    EXPECT_EQ((Reading{0, L""}), Read(getResources, supportLength + 10));
    EXPECT_EQ((Reading{1, bin + L"\\Resources"}), Read(getResources, supportLength + 11));
    EXPECT_EQ(0, getResources(nullptr, 1024));
}

TEST_F(SupportDirectories, SettersStoreTheTextLessOneFinalBackslash) {
    // One final backslash goes and nothing else changes: a doubled one loses a single character, a
    // forward slash stays, and ".." is not resolved.
    const struct {
        const wchar_t* given;
        const wchar_t* stored;
    } cases[] = {
        {L"D:\\cmaps\\", L"D:\\cmaps"},
        {L"D:\\cmaps/", L"D:\\cmaps/"},
        {L"D:\\cmaps\\\\", L"D:\\cmaps\\"},
        {L"D:\\a\\..\\b", L"D:\\a\\..\\b"},
        {L"relative\\", L"relative"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(opaltest::Narrow(c.given));
        const std::string narrow = opaltest::Narrow(c.given);
        ASSERT_EQ(1, setSupport(narrow.c_str()));
        ASSERT_EQ(1, setCMap(c.given));
        ASSERT_EQ(1, setColor(c.given));
        ASSERT_EQ(1, setFont(c.given));
        EXPECT_EQ(c.stored, Read(getSupport).text);
        EXPECT_EQ(c.stored, Read(getCMap).text);
        EXPECT_EQ(c.stored, Read(getColor).text);
        EXPECT_EQ(c.stored, Read(getFont).text);
    }
}

TEST_F(SupportDirectories, NullIsRefusedAndChangesNothing) {
    // Each value differs from its default, so a null that reset a directory would be noticed as
    // well as one that stored something.
    ASSERT_EQ(1, setCMap(L"C:\\cmap"));
    ASSERT_EQ(1, setColor(L"C:\\icc"));
    ASSERT_EQ(1, setFont(L"C:\\fonts"));
    const std::wstring support = Read(getSupport).text;
    EXPECT_EQ(0, setSupport(nullptr));
    EXPECT_EQ(0, setCMap(nullptr));
    EXPECT_EQ(0, setColor(nullptr));
    EXPECT_EQ(0, setFont(nullptr));
    EXPECT_EQ(support, Read(getSupport).text);
    EXPECT_EQ(L"C:\\cmap", Read(getCMap).text);
    EXPECT_EQ(L"C:\\icc", Read(getColor).text);
    EXPECT_EQ(L"C:\\fonts", Read(getFont).text);
}

TEST_F(SupportDirectories, DerivedDirectoriesFollowTheSupportDirectoryAtEachRead) {
    ASSERT_EQ(1, setSupport("E:\\fw"));
    // No colour profile or CMap directory is set in this test, so both come from the support
    // directory. Values computed once at loading would still name the scratch folder here.
    EXPECT_EQ(L"E:\\fw\\Resources", Read(getColor).text);
    EXPECT_EQ(L"E:\\fw\\Resources\\CMap", Read(getCMap).text);
    EXPECT_EQ(L"E:\\fw\\Resources", Read(getResources).text);
    // ".." stays in the stored value and is resolved in the derived ones.
    ASSERT_EQ(1, setSupport("E:\\fw\\bin\\.."));
    EXPECT_EQ((Reading{1, L"E:\\fw\\bin\\.."}), Read(getSupport));
    EXPECT_EQ(L"E:\\fw\\Resources", Read(getColor).text);
    EXPECT_EQ(L"E:\\fw\\Resources\\CMap", Read(getCMap).text);
    EXPECT_EQ((Reading{1, L"E:\\fw\\Resources"}), Read(getResources));
}

TEST_F(SupportDirectories, EmptyTextRestoresEachDefault) {
    const std::wstring bin = scratch_ / L"Apps\\bin";
    // Real values go in first; otherwise the defaults read below would prove nothing about the
    // empty text.
    ASSERT_EQ(1, setCMap(L"D:\\cmaps"));
    ASSERT_EQ(1, setColor(L"D:\\icc"));
    ASSERT_EQ(1, setFont(L"D:\\fonts"));
    ASSERT_EQ(1, setCMap(L""));
    ASSERT_EQ(1, setColor(L""));
    ASSERT_EQ(1, setFont(L""));
    EXPECT_EQ(bin + L"\\Resources\\CMap", Read(getCMap).text);
    EXPECT_EQ(bin + L"\\Resources", Read(getColor).text);
    EXPECT_EQ((Reading{1, L""}), Read(getFont));
}

TEST_F(SupportDirectories, EmptyAndRelativeSupportDirectoriesResolveAgainstTheCurrentDirectory) {
    const std::wstring work = scratch_ / L"work";
    MakeDirs(work);
    CurrentDirectory cwd(work);
    // For the support directory, empty text is a value of its own and does not bring back the
    // library's folder. The derived paths then start at the current directory.
    ASSERT_EQ(1, setSupport(""));
    EXPECT_EQ((Reading{1, L""}), Read(getSupport));
    EXPECT_EQ((Reading{1, work + L"\\Resources"}), Read(getResources));
    EXPECT_EQ(work + L"\\Resources\\CMap", Read(getCMap).text);
    EXPECT_EQ((Reading{1, work + L"\\Resources"}), Read(getColor));

    ASSERT_EQ(1, setSupport("data"));
    // The stored value stays relative as given; only the derived paths below become absolute.
    EXPECT_EQ((Reading{1, L"data"}), Read(getSupport));
    EXPECT_EQ((Reading{1, work + L"\\data\\Resources"}), Read(getResources));
    EXPECT_EQ(work + L"\\data\\Resources\\CMap", Read(getCMap).text);
    EXPECT_EQ((Reading{1, work + L"\\data\\Resources"}), Read(getColor));
}

TEST_F(SupportDirectories, ASetCMapDirectoryIsAnsweredAsStoredAndTestedAgainstTheCurrentDirectory) {
    const std::wstring work = scratch_ / L"work";
    MakeDirs(work);
    CurrentDirectory cwd(work);
    ASSERT_EQ(1, setCMap(L"cmaps\\..\\cm"));
    // A set CMap directory comes back unresolved, unlike the derived one, and the answer is 0
    // until the folder exists below the current directory.
    EXPECT_EQ((Reading{0, L"cmaps\\..\\cm"}), Read(getCMap));
    MakeDirs(work + L"\\cmaps");
    MakeDirs(work + L"\\cm");
    EXPECT_EQ((Reading{1, L"cmaps\\..\\cm"}), Read(getCMap));
}

// A folder below `base` whose path has exactly `length` characters, in
// components of at most 49.
std::wstring FolderOf(const std::wstring& base, size_t length) {
    std::wstring path = base + L"\\";
    while (path.size() < length) path += (path.size() % 50 == 49) ? L'\\' : L'a';
    if (path.back() == L'\\') path.back() = L'b';
    return path;
}

// Each step of a default is built in a scratch path of 259 characters: a
// support directory near that length leaves the defaults empty instead of
// naming a path cut short.
TEST_F(SupportDirectories, ASupportDirectoryNearTheScratchLimitLeavesTheDefaultsEmpty) {
    const struct {
        size_t length;
        bool colorFits;  // length + "\Resources" within 259
        bool cmapFits;   // and + "\CMap"
    } cases[] = {{244, true, true},   {245, true, false},  {249, true, false},
                 {250, false, false}, {259, false, false}, {260, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const std::wstring support = FolderOf(L"C:", c.length);
        ASSERT_EQ(c.length, support.size());
        ASSERT_EQ(1, setSupport(opaltest::Narrow(support).c_str()));
        EXPECT_EQ((Reading{1, support}), Read(getSupport));
        EXPECT_EQ((Reading{1, c.colorFits ? support + L"\\Resources" : L""}), Read(getColor));
        EXPECT_EQ((Reading{0, c.cmapFits ? support + L"\\Resources\\CMap" : L""}), Read(getCMap));
        // The caller's buffer, not a scratch path, bounds this one.
        EXPECT_EQ((Reading{1, support + L"\\Resources"}), Read(getResources));
    }
}

// Every step counts on its own: the joined path before it is normalised
// (which ".." shortens) and the normalised one (which the current directory
// lengthens) must each fit a scratch path.
TEST_F(SupportDirectories, EachStepOfADefaultMustFitTheScratchLimit) {
    const std::wstring shortened = FolderOf(L"C:", 247);
    const std::wstring deep244 = FolderOf(scratch_.path(), 244);
    const std::wstring deep245 = FolderOf(scratch_.path(), 245);
    MakeDirs(deep244);
    MakeDirs(deep245);
    const struct {
        const char* what;
        std::wstring support;
        std::wstring currentDirectory;
        std::wstring color;  // also the resources directory, which the caller's buffer bounds
        bool colorFits;
        bool cmapFits;
    } cases[] = {
        // Joined: 262 characters; normalised: 257.
        {"joined too long", shortened + L"\\x\\..", L"", shortened + L"\\Resources", false, false},
        // Joined: 14 characters; normalised: 259, and 264 with CMap.
        {"normalised fits", L"data", deep244, deep244 + L"\\data\\Resources", true, false},
        // Normalised: 260.
        {"normalised too long", L"data", deep245, deep245 + L"\\data\\Resources", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<CurrentDirectory> cwd;
        if (!c.currentDirectory.empty()) cwd = std::make_unique<CurrentDirectory>(c.currentDirectory);
        ASSERT_EQ(1, setSupport(opaltest::Narrow(c.support).c_str()));
        EXPECT_EQ((Reading{1, c.colorFits ? c.color : L""}), Read(getColor));
        EXPECT_EQ((Reading{0, c.cmapFits ? c.color + L"\\CMap" : L""}), Read(getCMap));
        EXPECT_EQ((Reading{1, c.color}), Read(getResources));
    }
}

// The defaults built step by step in scratch paths of 260 characters with
// the library's own flat path operations, against the answers, over a seeded
// random set of support directories around that length: absolute, relative
// and rooted ones, with "." and ".." components, forward slashes and
// trailing separators.
TEST_F(SupportDirectories, DefaultsMatchTheirStepsInScratchPathsOverRandomSupportDirectories) {
    auto* combine = OPAL_BIND(*copy_, opal_Path_Combine);
    auto* fullPath = OPAL_BIND(*copy_, opal_Path_GetFullPath);
    constexpr unsigned kScratch = 260;
    // The colour-profile default, and with `cmap` the CMap default.
    auto stepwise = [&](const std::wstring& support, bool cmap) -> std::wstring {
        wchar_t scratch[kScratch] = {};
        if (support.size() >= kScratch) return L"";
        support.copy(scratch, support.size());
        if (combine(scratch, L"Resources", kScratch, scratch) != 1) return L"";
        if (fullPath(scratch, kScratch, scratch) != 1) return L"";
        if (cmap && combine(scratch, L"CMap", kScratch, scratch) != 1) return L"";
        return scratch;
    };
    auto resources = [&](const std::wstring& support) -> std::wstring {
        std::vector<wchar_t> joined(support.size() + 16, L'\0'), full(1024, L'\0');
        combine(support.c_str(), L"Resources", static_cast<unsigned>(joined.size()), joined.data());
        return fullPath(joined.data(), 1024, full.data()) == 1 ? full.data() : L"";
    };

    const std::wstring work = scratch_ / L"work";
    MakeDirs(work);
    CurrentDirectory cwd(work);
    const std::vector<std::wstring> starts = {L"C:\\", L"C:", L"\\", L"\\\\server\\share\\", L"", L"D:/"};
    const std::vector<std::wstring> parts = {L"..", L".", L"sub dir", L"x.y", L"a"};
    std::mt19937 random(20261226);
    for (int round = 0; round < 300; ++round) {
        std::wstring support = starts[random() % starts.size()];
        const size_t target = 225 + random() % 45;
        while (support.size() < target) {
            const size_t pick = random() % (parts.size() + 1);
            support += pick < parts.size() ? parts[pick] : std::wstring(1 + random() % 40, L'n');
            support += (random() % 4 == 0) ? L'/' : L'\\';
        }
        if (random() % 2 == 0) support.pop_back();
        SCOPED_TRACE(Narrow(support));
        ASSERT_EQ(1, setSupport(Narrow(support).c_str()));
        const std::wstring stored = Read(getSupport).text;
        EXPECT_EQ((Reading{1, stepwise(stored, false)}), Read(getColor));
        EXPECT_EQ((Reading{0, stepwise(stored, true)}), Read(getCMap));
        const std::wstring expected = resources(stored);
        EXPECT_EQ((Reading{expected.empty() ? 0 : 1, expected}), Read(getResources));
    }
}

// The system shortens a module file name of 260 characters or more; the
// library then has no support directory rather than a wrong one.
TEST_F(SupportDirectories, AModuleFileNameOf260CharactersOrMoreLeavesTheSupportDirectoryEmpty) {
    // The loop adds 41 characters a turn until the folder and the 9 of "\OPal.dll" come to at
    // least 270, clear of the 260 limit whatever the length of the scratch path.
    std::wstring folder = scratch_.path();
    while (folder.size() + sizeof "\\OPal.dll" - 1 < 270) folder += L"\\" + std::wstring(40, L'd');
    // Replaces the copy that SetUp loaded from the short folder.
    Load(folder);
    ASSERT_GE(copy_->path().size(), 260u);
    const std::wstring work = scratch_ / L"work";
    MakeDirs(work);
    CurrentDirectory cwd(work);
    EXPECT_EQ((Reading{1, L""}), Read(getSupport));
    // An empty support directory found at loading behaves like one set to "": the derived path
    // starts at the current directory, which is why the test fixes that directory first.
    EXPECT_EQ((Reading{1, work + L"\\Resources"}), Read(getColor));
}

// Eight threads set and read the directories at once: every answer is one
// that some order of the calls one after another could give.
TEST_F(SupportDirectories, OverlappingCallsFromEightThreadsGiveSequentialAnswers) {
    const std::wstring initial = Read(getSupport).text;
    const std::vector<std::string> supports = {"C:\\fw\\one", "C:\\fw\\two\\..\\two", "D:\\three", "E:\\four\\"};
    const std::vector<std::wstring> cmaps = {L"C:\\cmaps\\a", L"C:\\cmaps\\b", L""};
    std::set<std::wstring> supportAnswers = {initial};
    std::set<std::wstring> colorAnswers = {initial + L"\\Resources"};
    std::set<std::wstring> cmapAnswers = {initial + L"\\Resources\\CMap", L"C:\\cmaps\\a", L"C:\\cmaps\\b"};
    // Entry i of `stored` and of `resources` belongs to entry i of `supports`: the text after the
    // final backslash is dropped, and the derived path with ".." resolved. The three lists must
    // change together.
    const std::vector<std::wstring> stored = {L"C:\\fw\\one", L"C:\\fw\\two\\..\\two", L"D:\\three", L"E:\\four"};
    const std::vector<std::wstring> resources = {L"C:\\fw\\one\\Resources", L"C:\\fw\\two\\Resources",
                                                 L"D:\\three\\Resources", L"E:\\four\\Resources"};
    for (size_t i = 0; i < stored.size(); ++i) {
        supportAnswers.insert(stored[i]);
        colorAnswers.insert(resources[i]);
        cmapAnswers.insert(resources[i] + L"\\CMap");
    }

    constexpr int kThreads = 8;
    constexpr int kRounds = 2000;
    std::atomic<int> wrong{0};
    // One slot for each thread, so the texts need no lock; only the shared counter is atomic.
    std::vector<std::wstring> firstWrong(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // `t` is captured by value because the loop goes on changing it. The rest is captured by
        // reference and outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            // Counts instead of asserting, so that the 8 * 2000 * 4 = 64000 checks end in one
            // message. Each reading is judged alone: another thread may change a setting between
            // two reads, so two answers need not belong together.
            auto check = [&](const std::set<std::wstring>& allowed, const Reading& r, int answer) {
                if (r.answer == answer && allowed.count(r.text) == 1) return;
                ++wrong;
                if (firstWrong[t].empty()) firstWrong[t] = r.text;
            };
            for (int round = 0; round < kRounds; ++round) {
                // The thread number shifts the starting entry, so neighbouring threads tend to
                // write different values. With 4 support and 3 CMap entries, a thread goes through
                // all 12 pairs in 12 rounds.
                const size_t pick = static_cast<size_t>(t + round);
                setSupport(supports[pick % supports.size()].c_str());
                setCMap(cmaps[pick % cmaps.size()].c_str());
                check(supportAnswers, Read(getSupport), 1);
                check(colorAnswers, Read(getColor), 1);
                check(colorAnswers, Read(getResources), 1);
                check(cmapAnswers, Read(getCMap), 0);  // none of them exists
            }
        });
    }
    // The slots of firstWrong may be read only after every thread has ended.
    for (auto& thread : threads) thread.join();
    std::wstring firstSeen;
    for (const auto& text : firstWrong)
        if (!text.empty()) firstSeen = text;
    EXPECT_EQ(0, wrong.load()) << "first wrong answer: " << opaltest::Narrow(firstSeen);
}

}  // namespace
}  // namespace opaltest

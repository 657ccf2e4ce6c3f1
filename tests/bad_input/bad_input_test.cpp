// Bad input at every flat export: null, empty and long texts, texts of
// separators, dots, colons, blanks, quotes, '%' and '$', and capacities of
// 0, 1, the result's length and one more, with the destination against a
// guard page; then a seeded random round over the path operations. No call
// may crash or write past its capacity; an answer of 1 comes only with a
// terminated result that fits; refused inputs leave the destination as it
// was.

#include <windows.h>

#include <cwchar>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_kit.h"
#include "opal/opal.h"
#include "support/guarded_buffer.h"

namespace {

constexpr wchar_t kFill = L'#';

std::vector<std::wstring> Texts() {
    std::vector<std::wstring> texts = {
        L"\\", L"/", L"\\\\", L"//", L"\\/\\/", L".", L"..", L"...", L"\\..\\..", L":", L"::", L"C:", L"q:",
        L"%:x", L" ", L"   ", L"\"", L"\"\"", L"\" \"", L"%", L"%%", L"%a", L"$", L"$$", L"${", L"C:\\a b\\c.d",
        L"\\\\?\\C:\\x", L"\\\\.\\nul", L"a.", L".a", L"a..b", L"\\\\server", L"\\\\server\\share\\",
    };
    for (std::size_t length : {259u, 260u, 261u, 4096u, 32767u}) {
        texts.push_back(std::wstring(length, L'a'));
        texts.push_back(L"C:\\" + std::wstring(length - 3, L'b'));
        texts.push_back(std::wstring(length, L'\\'));
        texts.push_back(std::wstring(length, L'.'));
        std::wstring components;
        while (components.size() + 2 <= length) components += L"\\c";
        texts.push_back(components);
    }
    return texts;
}

// Exports that write a destination, with the text or texts they are given.
struct BufferCall {
    const char* name;
    int arity;  // texts taken: 0, 1 or 2
    std::function<int(const wchar_t* a, const wchar_t* b, unsigned capacity, wchar_t* dest)> call;
    // Whether these inputs are refused before any work, leaving the
    // destination untouched.
    std::function<bool(const wchar_t* a, const wchar_t* b, unsigned capacity)> refused;
    // The longest text given (the shell measures every character of the text
    // it compacts, which takes minutes for 32,767 of them under Wine).
    std::size_t longest = 40000;
};

bool Empty(const wchar_t* t) { return t == nullptr || *t == L'\0'; }
bool Never(const wchar_t*, const wchar_t*, unsigned) { return false; }
bool FirstEmpty(const wchar_t* a, const wchar_t*, unsigned) { return Empty(a); }

HDC ScreenDC() {
    static HDC dc = ::GetDC(nullptr);
    return dc;
}

const std::vector<BufferCall>& BufferCalls() {
    static const std::vector<BufferCall> calls = {
        {"opal_Path_Combine", 2, [](auto a, auto b, unsigned n, auto d) { return opal_Path_Combine(a, b, n, d); },
         [](auto a, auto b, unsigned) { return Empty(a) && Empty(b); }},
        {"opal_Path_ChangeExtension", 2,
         [](auto a, auto b, unsigned n, auto d) { return opal_Path_ChangeExtension(a, b, n, d); }, Never},
        {"opal_Path_GetExtension", 1, [](auto a, auto, unsigned n, auto d) { return opal_Path_GetExtension(a, n, d); },
         FirstEmpty},
        {"opal_Path_GetFileName", 1, [](auto a, auto, unsigned n, auto d) { return opal_Path_GetFileName(a, n, d); },
         FirstEmpty},
        {"opal_Path_GetFileNameWithoutExtension", 1,
         [](auto a, auto, unsigned n, auto d) { return opal_Path_GetFileNameWithoutExtension(a, n, d); }, FirstEmpty},
        {"opal_Path_GetDirectoryName", 1,
         [](auto a, auto, unsigned n, auto d) { return opal_Path_GetDirectoryName(a, n, d); }, FirstEmpty},
        {"opal_Path_GetFullPath", 1, [](auto a, auto, unsigned n, auto d) { return opal_Path_GetFullPath(a, n, d); },
         Never},
        {"opal_Path_RelativeTo", 2, [](auto a, auto b, unsigned n, auto d) { return opal_Path_RelativeTo(a, b, d, n); },
         [](auto a, auto b, unsigned n) { return a == nullptr || b == nullptr || n == 0; }},
        {"opal_PathAddBackslash", 1, [](auto a, auto, unsigned n, auto d) { return opal_PathAddBackslash(a, n, d); },
         FirstEmpty},
        {"opal_PathQuoteSpaces", 1, [](auto a, auto, unsigned n, auto d) { return opal_PathQuoteSpaces(a, n, d); },
         FirstEmpty},
        {"opal_PathCompactPath", 1,
         [](auto a, auto, unsigned n, auto d) { return opal_PathCompactPath(ScreenDC(), a, 120, n, d); }, Never,
         4096},
        {"opal_Directory_GetCurrentDirectory", 0,
         [](auto, auto, unsigned n, auto d) { return opal_Directory_GetCurrentDirectory(d, n); }, Never},
        {"opal_Directory_GetHomeDirectory", 0,
         [](auto, auto, unsigned n, auto d) { return opal_Directory_GetHomeDirectory(d, n); },
         [](auto, auto, unsigned n) {
             std::vector<wchar_t> home(40000);
             opal_Directory_GetHomeDirectory(home.data(), 40000);
             return n <= wcslen(home.data());
         }},
        {"opal_Path_GetExecutablePath", 0,
         [](auto, auto, unsigned n, auto d) { return opal_Path_GetExecutablePath(d, n); }, Never},
        {"opal_PdfTime2LocalTime", 1,
         [](auto a, auto, unsigned n, auto d) { return opal_PdfTime2LocalTime(a, n, d, 1); },
         [](auto a, auto, unsigned n) { return a == nullptr || n == 0; }},
        {"opal_Directory_GetSupportDirectory", 0,
         [](auto, auto, unsigned n, auto d) { return opal_Directory_GetSupportDirectory(d, n); }, Never},
        {"opal_Directory_GetSupportResourcesDirectory", 0,
         [](auto, auto, unsigned n, auto d) { return opal_Directory_GetSupportResourcesDirectory(d, n); }, Never},
        {"opal_Directory_GetCMapDirectory", 0,
         [](auto, auto, unsigned n, auto d) { return opal_Directory_GetCMapDirectory(d, n); }, Never},
        {"opal_Directory_GetColorProfileDirectory", 0,
         [](auto, auto, unsigned n, auto d) { return opal_Directory_GetColorProfileDirectory(d, n); }, Never},
        {"opal_Directory_GetFontDirectory", 0,
         [](auto, auto, unsigned n, auto d) { return opal_Directory_GetFontDirectory(d, n); }, Never},
    };
    return calls;
}

// One call against a guard page, checked.
void Check(const BufferCall& c, const wchar_t* a, const wchar_t* b, unsigned capacity) {
    opaltest::GuardedBuffer dest(capacity);
    const int answer = c.call(a, b, capacity, dest.data());
    const bool untouched = dest.AllAre(kFill);
    if (capacity == 0) return;  // any write would have faulted
    if (answer == 1 && !(c.refused(a, b, capacity) && untouched)) {
        ASSERT_LT(wcsnlen(dest.data(), capacity), capacity) << c.name << ": answer 1 without a terminated result";
    }
    if (c.refused(a, b, capacity)) {
        EXPECT_TRUE(untouched) << c.name << ": a refused input wrote the destination";
    }
}

// The length of the result with room to spare; capacities around it.
std::vector<unsigned> Capacities(const BufferCall& c, const wchar_t* a, const wchar_t* b) {
    std::vector<wchar_t> wide(70000, kFill);
    c.call(a, b, static_cast<unsigned>(wide.size()), wide.data());
    const unsigned length = static_cast<unsigned>(wcsnlen(wide.data(), wide.size()));
    return {0u, 1u, length, length + 1};
}

class BadInput : public ::testing::Test {
protected:
    // Everything relative lands in a scratch folder of the test.
    opaltest::ScratchDir scratch_;
    opaltest::CurrentDirectory cwd_{scratch_.path()};
};

TEST_F(BadInput, EveryBufferExportAnswersWithinItsCapacity) {
    std::vector<const wchar_t*> inputs = {nullptr, L""};
    const std::vector<std::wstring> texts = Texts();
    for (const auto& t : texts) inputs.push_back(t.c_str());
    for (const BufferCall& c : BufferCalls()) {
        SCOPED_TRACE(c.name);
        const std::vector<const wchar_t*> seconds =
            c.arity == 2 ? std::vector<const wchar_t*>{nullptr, L"", L"x", L"\\", L"..", L"C:"} : std::vector<const wchar_t*>{nullptr};
        const std::vector<const wchar_t*> firsts = c.arity >= 1 ? inputs : std::vector<const wchar_t*>{nullptr};
        for (const wchar_t* a : firsts)
            for (const wchar_t* b : seconds) {
                if (a != nullptr && wcslen(a) > c.longest) continue;
                for (unsigned capacity : Capacities(c, a, b)) Check(c, a, b, capacity);
                if (c.arity == 2)
                    for (unsigned capacity : Capacities(c, b, a)) Check(c, b, a, capacity);
            }
    }
}

TEST_F(BadInput, TestsAndSingleTextExportsTakeAnything) {
    std::vector<const wchar_t*> inputs = {nullptr, L""};
    const std::vector<std::wstring> texts = Texts();
    for (const auto& t : texts) inputs.push_back(t.c_str());
    for (const wchar_t* text : inputs) {
        opal_Path_IsRooted(text);
        opal_Path_IsValid(text);
        opal_File_Exists(text);
        opal_Directory_Exists(text);
        opal_StrLenW(text);
        opal_OutputDebugStringW(text);
        // A walk of one level only: a separator names a whole drive.
        opal_Directory_Traverse(text, nullptr, nullptr, nullptr, text, 0, 1);
        // Edited in place: a copy that ends at the guard page.
        if (text != nullptr) {
            const std::size_t length = wcslen(text);
            opaltest::GuardedBuffer copy(static_cast<unsigned>(length + 1));
            copy.Set(text);
            wchar_t* last = opal_PathRemoveBackslash(copy.data());
            if (length == 0)
                EXPECT_EQ(nullptr, last);
            else
                EXPECT_EQ(copy.data() + length - 1, last);
        } else {
            EXPECT_EQ(nullptr, opal_PathRemoveBackslash(nullptr));
        }
    }
    EXPECT_EQ(0u, opal_StrLenA(nullptr));
    opal_OutputDebugStringA(nullptr);
    opal_GetSystemTime(nullptr);
    unsigned char digest[16] = {};
    opal_DoMD5(nullptr, digest);
    opal_DoMD5("abc", nullptr);
}

// The setters take any text and the getters then answer within their
// capacity; the loaders refuse or hand over any name without harm. (Network
// paths are left out of the loads: the system would look for the server.)
TEST_F(BadInput, SettersAndLoadersTakeAnything) {
    std::vector<std::wstring> texts = {L"", L".", L"..", L"\\", L"/", L"C:", L" ", L"\"", L"%", L"%a%", L"$",
                                       L"a\\", L"\x0416\xD83D\xDE00"};
    for (std::size_t length : {255u, 256u, 259u, 260u, 261u, 4096u}) texts.push_back(std::wstring(length, L'n'));
    for (const auto& text : texts) {
        std::string narrow(text.begin(), text.end());
        EXPECT_EQ(1, opal_Directory_SetCMapDirectory(text.c_str()));
        EXPECT_EQ(1, opal_Directory_SetColorProfileDirectory(text.c_str()));
        EXPECT_EQ(1, opal_Directory_SetFontDirectory(text.c_str()));
        EXPECT_EQ(1, opal_Directory_SetSupportDirectory(narrow.c_str()));
        for (const BufferCall& c : BufferCalls())
            if (c.arity == 0)
                for (unsigned capacity : Capacities(c, nullptr, nullptr)) Check(c, nullptr, nullptr, capacity);
        for (void* module : {opal_LoadLibraryW(text.c_str()), opal_LoadLibraryA(narrow.c_str()),
                             opal_LoadSupportLibrary(text.c_str())})
            if (module != nullptr) ::FreeLibrary(static_cast<HMODULE>(module));
    }
    EXPECT_EQ(0, opal_Directory_SetCMapDirectory(nullptr));
    EXPECT_EQ(0, opal_Directory_SetSupportDirectory(nullptr));
    EXPECT_EQ(nullptr, opal_LoadLibraryA(nullptr));
    opal_Directory_SetSupportDirectory("");
}

// Exports that change the disk get only inputs that cannot leave the
// scratch folder: no separator, no colon, no name of dots alone.
TEST_F(BadInput, ExportsThatChangeTheDiskStayInTheirFolder) {
    const std::vector<const wchar_t*> inputs = {nullptr, L"", L" ", L"\"", L"%", L"%%", L"$", L"a.", L".a", L"a b",
                                                L"\x0416\xD83D\xDE00"};
    for (const wchar_t* text : inputs) {
        opal_Directory_CreateDirectory(text);
        opal_File_Delete(text);
        opal_File_Move(text, L"target", 1);
        opal_File_Move(L"source", text, 0);
        opal_Directory_Delete(text);
    }
    EXPECT_TRUE(opaltest::DirExists(scratch_.path()));
}

// A seeded random round over the path operations, from the alphabet above
// with non-ASCII letters and surrogate pairs (and halves of them).
TEST_F(BadInput, ARandomRoundOverThePathOperations) {
    const std::wstring alphabet = L"\\/.: \"%$aC\x00E9\x0416\xD83D\xDE00";
    std::mt19937 random(20261224);
    std::vector<const BufferCall*> paths;
    for (const BufferCall& c : BufferCalls())
        if (c.arity > 0) paths.push_back(&c);
    auto text = [&] {
        std::wstring t;
        const std::size_t length = random() % 24 == 0 ? random() % 600 : random() % 24;
        for (std::size_t i = 0; i < length; ++i) t.push_back(alphabet[random() % alphabet.size()]);
        return t;
    };
    for (int round = 0; round < 100000; ++round) {
        const BufferCall& c = *paths[random() % paths.size()];
        const std::wstring a = text(), b = text();
        const wchar_t* pa = random() % 50 == 0 ? nullptr : a.c_str();
        const wchar_t* pb = random() % 50 == 0 ? nullptr : b.c_str();
        const unsigned capacity = random() % 8 == 0 ? static_cast<unsigned>(random() % 4) : 1 + random() % 320;
        Check(c, pa, pb, capacity);
        if (::testing::Test::HasFailure()) {
            ADD_FAILURE() << "round " << round;
            return;
        }
    }
}

}  // namespace

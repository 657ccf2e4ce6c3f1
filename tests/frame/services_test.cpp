// Memory, length, tick, thread and debugger services, and the executable path.

#include <windows.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "opal/opal.h"
#include "support/guarded_buffer.h"

namespace {

TEST(StringLengths, CountUnitsUpToTheTerminator) {
    EXPECT_EQ(0u, opal_StrLenA(nullptr));
    EXPECT_EQ(0u, opal_StrLenA(""));
    EXPECT_EQ(5u, opal_StrLenA("hello"));
    EXPECT_EQ(2u, opal_StrLenA("\xC3\xA9"));  // UTF-8 bytes, not characters
    EXPECT_EQ(0u, opal_StrLenW(nullptr));
    EXPECT_EQ(0u, opal_StrLenW(L""));
    EXPECT_EQ(5u, opal_StrLenW(L"hello"));
    // The two units are a surrogate pair for U+1F600; the function counts units, so the answer is
    // 2.
    EXPECT_EQ(2u, opal_StrLenW(L"\xD83D\xDE00"));  // one code point outside the BMP
    EXPECT_EQ(1u, opal_StrLenW(L"a\0bc"));  // stops at the first zero
}

TEST(StringLengths, StopAtTheLastCharacterBeforeAGuardPage) {
    // The terminator is the very last character before an inaccessible page.
    opaltest::GuardedBuffer text(4);
    text.Set(L"abc");
    EXPECT_EQ(3u, opal_StrLenW(text.data()));
}

TEST(Memory, ZeroCopyAndMove) {
    unsigned char bytes[16];
    for (int i = 0; i < 16; ++i) bytes[i] = static_cast<unsigned char>(i + 1);

    // A length of 0 must still return the destination and leave the first byte at 1.
    EXPECT_EQ(bytes, opal_ZeroMemory(bytes, 0));
    EXPECT_EQ(1, bytes[0]);
    // The bytes start as 1 to 16, so clearing three from index 2 replaces 3, 4 and 5. The
    // comparison includes 1, 2 and 6 to catch a write on either side.
    EXPECT_EQ(bytes + 2, opal_ZeroMemory(bytes + 2, 3));
    const unsigned char zeroed[] = {1, 2, 0, 0, 0, 6};
    EXPECT_EQ(0, std::memcmp(zeroed, bytes, sizeof zeroed));

    unsigned char copy[4] = {};
    EXPECT_EQ(copy, opal_CopyMemory(copy, bytes + 5, 4));
    const unsigned char copied[] = {6, 7, 8, 9};
    EXPECT_EQ(0, std::memcmp(copied, copy, 4));
    // With a length of 0 a null source is accepted, and the destination is still returned.
    EXPECT_EQ(copy, opal_CopyMemory(copy, nullptr, 0));

    // Overlapping move, destination one byte after the source.
    unsigned char overlap[11];
    for (int i = 0; i < 11; ++i) overlap[i] = static_cast<unsigned char>('a' + i);
    // A plain forward byte copy would overwrite each source byte before reading it and fill the
    // buffer with 'a'. A correct move keeps the first 'a' and puts "abcdefghij" after it.
    EXPECT_EQ(overlap + 1, opal_MoveMemory(overlap + 1, overlap, 10));
    EXPECT_EQ(0, std::memcmp("aabcdefghij", overlap, 11));
}

TEST(SystemFacts, TicksAndThreadIdsComeFromTheSystem) {
    const unsigned before = GetTickCount();
    const unsigned ticks = opal_GetTickCount();
    // If before is 0xFFFFFFF0 and ticks is 0x10, the difference is 0x20, or 32 milliseconds.
    EXPECT_LE(ticks - before, 1000u);  // unsigned difference: correct across a wrap

    EXPECT_EQ(GetCurrentThreadId(), opal_GetCurrentThreadId());
    unsigned other = 0, otherSystem = 0;
    // Both ids are taken on the new thread, and join finishes before they are read, so the
    // captured variables need no lock.
    std::thread([&] {
        other = opal_GetCurrentThreadId();
        otherSystem = GetCurrentThreadId();
    }).join();
    EXPECT_EQ(otherSystem, other);
    EXPECT_NE(opal_GetCurrentThreadId(), other);
}

// What the system's debugger output hands a debugger: it raises an
// exception carrying the text, which a vectored handler sees first (narrow
// text, or wide text where the system raises that form first).
std::vector<std::wstring> g_DebuggerTexts;

LONG CALLBACK RecordDebuggerText(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD* record = info->ExceptionRecord;
    if (record->NumberParameters < 2) return EXCEPTION_CONTINUE_SEARCH;
    const std::size_t length = static_cast<std::size_t>(record->ExceptionInformation[0]);
    if (record->ExceptionCode == DBG_PRINTEXCEPTION_C) {
        const char* text = reinterpret_cast<const char*>(record->ExceptionInformation[1]);
        g_DebuggerTexts.emplace_back(text, text + (length > 0 ? length - 1 : 0));
    } else if (record->ExceptionCode == 0x4001000A) {  // DBG_PRINTEXCEPTION_WIDE_C
        const wchar_t* text = reinterpret_cast<const wchar_t*>(record->ExceptionInformation[1]);
        g_DebuggerTexts.emplace_back(text, length > 0 ? length - 1 : 0);
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

TEST(DebuggerOutput, HandsTheTextToTheDebuggerAndNullAsTheEmptyText) {
    struct Case {
        void (*write)();
        const wchar_t* expected;
    };
    const Case cases[] = {
        {[] { opal_OutputDebugStringA("opal narrow\n"); }, L"opal narrow\n"},
        {[] { opal_OutputDebugStringW(L"opal wide \u00e9\n"); }, L"opal wide \u00e9\n"},
        {[] { opal_OutputDebugStringA(nullptr); }, L""},
        {[] { opal_OutputDebugStringW(nullptr); }, L""},
    };
    PVOID handler = AddVectoredExceptionHandler(1, RecordDebuggerText);
    ASSERT_NE(nullptr, handler);
    for (const Case& c : cases) {
        g_DebuggerTexts.clear();
        c.write();
        // The wide form may reach the debugger as wide text, as narrow text
        // in the active code page, or both: the first record is the one it
        // gives. A narrow record of non-ASCII text is compared in its
        // ASCII part only, since the code page decides the rest.
        ASSERT_FALSE(g_DebuggerTexts.empty()) << "nothing reached the debugger for " << testing::PrintToString(c.expected);
        const std::wstring& got = g_DebuggerTexts.front();
        if (got == c.expected) continue;
        const std::wstring expected(c.expected);
        EXPECT_EQ(expected.substr(0, 10), got.substr(0, 10));
        EXPECT_EQ(expected.size(), got.size());
    }
    RemoveVectoredExceptionHandler(handler);
}

std::wstring ModulePath(HMODULE module) {
    wchar_t buffer[MAX_PATH];
    return std::wstring(buffer, GetModuleFileNameW(module, buffer, MAX_PATH));
}

TEST(ExecutablePath, NamesTheHostProgramNotTheLibrary) {
    wchar_t path[MAX_PATH] = {};
    ASSERT_EQ(1, opal_Path_GetExecutablePath(path, MAX_PATH));
    EXPECT_EQ(ModulePath(nullptr), path);
    EXPECT_NE(ModulePath(GetModuleHandleW(L"OPal.dll")), path);
    // The name is matched with its case, so renaming the test program means changing this line.
    EXPECT_NE(nullptr, wcsstr(path, L"frame_tests.exe"));
}

TEST(ExecutablePath, AShortBufferGetsAShortenedTerminatedPath) {
    const std::wstring full = ModulePath(nullptr);
    // Five units leave room for four characters and the terminator. Shortening still counts as
    // success, so a result of 1 does not prove that the path is complete.
    opaltest::GuardedBuffer dest(5);
    EXPECT_EQ(1, opal_Path_GetExecutablePath(dest.data(), 5));
    EXPECT_EQ(full.substr(0, 4), dest.data());
}

TEST(ExecutablePath, NoBufferAnswersZero) {
    wchar_t c = L'#';
    EXPECT_EQ(0, opal_Path_GetExecutablePath(nullptr, 10));
    // With a capacity of 0 not even a terminator may be written, so c must keep its '#'.
    EXPECT_EQ(0, opal_Path_GetExecutablePath(&c, 0));
    EXPECT_EQ(L'#', c);
}

}  // namespace

// C linkage carries no parameter types, so the linker would not notice a mismatch: this
// declaration must be kept equal to the C definition by hand. It stands outside the unnamed
// namespace because the function is defined in another source file.
extern "C" int CombineFromC(opal_char* dest, unsigned int capacity);

namespace {

TEST(PublicHeader, IsUsableFromC) {
    wchar_t out[64];
    EXPECT_EQ(1, CombineFromC(out, 64));
    EXPECT_STREQ(L"C:\\docs\\report.pdf", out);
}

}  // namespace

// The class interface's text encodings, called through OPal.dll.

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "opal/encoding.h"

namespace {

using orvex::pal::ToMBCS;
using orvex::pal::ToUCS2;
using orvex::pal::ToUTF8;

constexpr unsigned kUnsupported = 12345;  // no code page of that number

struct NarrowCase {
    const char* name;
    std::wstring wide;
    unsigned codePage;
    std::string narrow;
};

// Wide to narrow, through both overloads.
TEST(Encoding, ToMBCSTable) {
    // The embedded zero needs the constructor with a length; from a plain literal the string would
    // already end at "ab" and the conversion would have nothing to cut. The pair D83D DE00 is the
    // single character U+1F600, hence four UTF-8 bytes.
    const NarrowCase cases[] = {
        {"empty", L"", 1252, ""},
        {"embedded zero ends the text", std::wstring(L"ab\0cd", 5), 1252, "ab"},
        {"1252 letters and the euro sign", L"caf\u00e9 \u20ac", 1252, "caf\xe9 \x80"},
        {"932 kanji and kana", L"\u65e5\u672c\u8a9e\u30c6", 932, "\x93\xfa\x96\x7b\x8c\xea\x83\x65"},
        {"supplementary character in UTF-8", L"x\xd83d\xde00", CP_UTF8, "x\xf0\x9f\x98\x80"},
        {"unsupported code page", L"abc", kUnsupported, ""},
        // Flags 0: best fit where the page has one, the default character
        // otherwise.
        {"1252 best fit", L"\u0100", 1252, "A"},
        {"1252 default character", L"\u4e00", 1252, "?"},
    };
    for (const auto& c : cases) {
        // Only this overload can see past an embedded zero, since the pointer form below carries
        // no length. Both must still give the same text.
        EXPECT_EQ(c.narrow, ToMBCS(c.wide, c.codePage)) << c.name;
        EXPECT_EQ(c.narrow, ToMBCS(c.wide.c_str(), c.codePage)) << c.name;
    }
}

struct WideCase {
    const char* name;
    std::string narrow;
    unsigned codePage;
    std::wstring wide;
};

// Narrow to wide, through both overloads.
TEST(Encoding, ToUCS2Table) {
    // An unsupported page gives empty text when narrowing but widens byte by byte here. Byte 0xE9
    // must become U+00E9, so it has to be taken as unsigned; sign extension would give U+FFE9.
    const WideCase cases[] = {
        {"empty", "", 1252, L""},
        {"embedded zero ends the text", std::string("ab\0cd", 5), 1252, L"ab"},
        {"1252", "caf\xe9 \x80", 1252, L"caf\u00e9 \u20ac"},
        {"932", "\x93\xfa\x96\x7b\x8c\xea\x83\x65", 932, L"\u65e5\u672c\u8a9e\u30c6"},
        {"UTF-8 supplementary character", "x\xf0\x9f\x98\x80", CP_UTF8, L"x\xd83d\xde00"},
        {"unsupported code page widens the bytes", "A\xe9", kUnsupported, L"A\u00e9"},
        {"unsupported code page, empty text", "", kUnsupported, L""},
        {"invalid UTF-8 is substituted, not widened", "a\xff", CP_UTF8, L"a\ufffd"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.wide, ToUCS2(c.narrow, c.codePage)) << c.name;
        EXPECT_EQ(c.wide, ToUCS2(c.narrow.c_str(), c.codePage)) << c.name;
    }
}

// Null is tried with the unsupported page too, because that page is answered by widening bytes and
// not by the system's conversion.
TEST(Encoding, NullTextIsEmptyEverywhere) {
    EXPECT_EQ("", ToMBCS(static_cast<const wchar_t*>(nullptr), 1252));
    EXPECT_EQ("", ToUTF8(static_cast<const wchar_t*>(nullptr)));
    EXPECT_EQ(L"", ToUCS2(static_cast<const char*>(nullptr), 1252));
    EXPECT_EQ(L"", ToUCS2(static_cast<const char*>(nullptr), kUnsupported));
}

TEST(Encoding, ToUTF8IsCodePage65001) {
    // Two, three and four bytes in UTF-8, nine in all. One check passes the string and the other
    // the pointer, so both overloads are covered.
    const std::wstring text = L"\u00e9\u20ac\xd83d\xde00";
    EXPECT_EQ("\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", ToUTF8(text));
    EXPECT_EQ(ToMBCS(text, CP_UTF8), ToUTF8(text.c_str()));
}

// Round trips for text each page holds.
TEST(Encoding, RoundTrips) {
    const struct {
        unsigned codePage;
        std::wstring text;
    } cases[] = {
        {1252, L"Gr\u00fc\u00dfe, \u00e0 bient\u00f4t \u2013 \u201cquoted\u201d \u20ac5"},
        {932, L"\u6771\u4eac\u3068\u5927\u962a\u3001\u30ab\u30bf\u30ab\u30ca ABC 123"},
        {CP_UTF8, L"\u0391\u03b2\u03b3 \u05d0 \u4e2d \xd834\xdd1e"},
    };
    // Equality shows that no text was lost on the way, not that the bytes between are right; the
    // tables above check those.
    for (const auto& c : cases) EXPECT_EQ(c.text, ToUCS2(ToMBCS(c.text, c.codePage), c.codePage)) << c.codePage;
}

// A megabyte of text converts whole, both ways.
TEST(Encoding, LongText) {
    std::wstring text;
    // Seven UTF-16 units that become 12 bytes. The loop stops after 149797 pieces, at 1048579
    // units, so 1797564 bytes are expected. A conversion that cut the text or split a surrogate
    // pair would miss that count or the round trip.
    const std::wstring piece = L"abc\u00e9\u4e2d\xd83d\xde00";  // 1 + 1 + 1 + 2 + 3 + 4 bytes in UTF-8
    while (text.size() < (1u << 20)) text += piece;
    const std::string utf8 = ToUTF8(text);
    EXPECT_EQ(text.size() / piece.size() * 12, utf8.size());
    EXPECT_EQ(text, ToUCS2(utf8, CP_UTF8));

    // The widening path at the same scale: one character for each byte. The size is asserted
    // first, so the search below, which finds no other character, speaks for the full length.
    const std::string bytes(1u << 20, '\xe9');
    const std::wstring widened = ToUCS2(bytes, kUnsupported);
    ASSERT_EQ(bytes.size(), widened.size());
    EXPECT_EQ(std::wstring::npos, widened.find_first_not_of(L'\u00e9'));
}

// What the conversions answered when they handed the system the text with
// its terminator (length -1), sized a buffer by the first call, converted
// into it and read it up to its first zero; ToUCS2 widened the bytes when
// that answer was empty.
namespace reference {

std::string ToMBCS(const wchar_t* text, unsigned codePage) {
    if (text == nullptr) return std::string();
    const int size = ::WideCharToMultiByte(codePage, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return std::string();
    std::string buffer(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(codePage, 0, text, -1, buffer.data(), size, nullptr, nullptr);
    return std::string(buffer.c_str());
}

std::wstring ToUCS2(const char* text, unsigned codePage) {
    std::wstring answer;
    if (text == nullptr) return answer;
    const int size = ::MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
    if (size > 0) {
        std::wstring buffer(static_cast<std::size_t>(size), L'\0');
        ::MultiByteToWideChar(codePage, 0, text, -1, buffer.data(), size);
        answer = buffer.c_str();
    }
    if (answer.empty())
        for (const char* c = text; *c != '\0'; ++c) answer.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*c)));
    return answer;
}

}  // namespace reference

// Code pages of each kind: single-byte, double-byte, UTF-8 and UTF-7, the
// active, OEM and thread's ones, the symbol page (which refuses most
// characters), GB18030 (up to 4 bytes a character), ISO-2022-JP (escape
// sequences) and one the system does not have.
const unsigned kCodePages[] = {1252,    932,       936,   CP_UTF8, CP_UTF7, CP_ACP,
                               CP_OEMCP, CP_THREAD_ACP, CP_SYMBOL, 54936, 50220, kUnsupported};

// Texts around the sizes where the conversion changes its way of sizing.
std::wstring Repeat(const std::wstring& piece, std::size_t units) {
    std::wstring text;
    while (text.size() < units) text.append(piece, 0, units - text.size());
    return text;
}

constexpr DWORD kCallersError = 0x2BADF00D;

// Each text in each code page: both overloads give the reference's answer
// and leave the error state as it does.
template <typename Text, typename Answer>
void ExpectAsReference(const std::vector<std::pair<const char*, Text>>& texts,
                       Answer (*reference)(const typename Text::value_type*, unsigned),
                       Answer (*byPointer)(const typename Text::value_type*, unsigned),
                       Answer (*byString)(const Text&, unsigned)) {
    for (const auto& [name, text] : texts)
        for (unsigned codePage : kCodePages) {
            SCOPED_TRACE(std::string(name) + ", code page " + std::to_string(codePage));
            ::SetLastError(kCallersError);
            const Answer expected = reference(text.c_str(), codePage);
            const DWORD expectedError = ::GetLastError();
            ::SetLastError(kCallersError);
            const Answer fromPointer = byPointer(text.c_str(), codePage);
            const DWORD pointerError = ::GetLastError();
            ::SetLastError(kCallersError);
            const Answer fromString = byString(text, codePage);
            const DWORD stringError = ::GetLastError();
            EXPECT_EQ(expected, fromPointer);
            EXPECT_EQ(expectedError, pointerError);
            EXPECT_EQ(expected, fromString);
            EXPECT_EQ(expectedError, stringError);
        }
}

// Every conversion answers as it did, and leaves the same error state.
TEST(Encoding, ToMBCSAnswersAsTheSystemsTerminatedConversion) {
    std::vector<std::pair<const char*, std::wstring>> texts = {
        {"empty", L""},
        {"ASCII", L"plain text 123"},
        {"embedded zero", std::wstring(L"ab\0\u00e9", 4)},
        {"zero first", std::wstring(L"\0abc", 4)},
        {"Latin letters", L"caf\u00e9 \u00c0 \u20ac \u0100"},
        {"kanji and kana", L"\u65e5\u672c\u8a9e\u30c6\uff71"},
        {"surrogate pair", L"x\xd83d\xde00y"},
        {"lone high surrogate", L"a\xd800" L"b"},
        {"lone low surrogate", L"a\xdc00" L"b"},
        {"high surrogate at the end", L"ab\xdbff"},
        {"pair reversed", L"\xde00\xd83d"},
        {"noncharacters", L"\xfffe\xffff\ufdd0"},
        {"private use", L"\ue000\uf8ff"},
        {"UTF-7 specials", L"+-~\\a+b\u20ac" L"a\u20ac"},
        {"control characters", L"\x01\x1f\x7f\x80\x9f"},
        {"2047 units", Repeat(L"a\u00c0\u6f22", 2047)},
        {"2048 units", Repeat(L"a\u00c0\u6f22", 2048)},
        {"2049 units", Repeat(L"a\u00c0\u6f22", 2049)},
        {"2047 four-byte GB18030 characters", Repeat(L"\u00c0", 2047)},
        {"kanji between letters", Repeat(L"\u6f22a", 2047)},
        {"128 K units", Repeat(L"Gr\u00fc\u00dfe \u6771\u4eac \xd834\xdd1e ", 1u << 17)},
    };
    ExpectAsReference<std::wstring, std::string>(texts, reference::ToMBCS, ToMBCS, ToMBCS);
}

TEST(Encoding, ToUCS2AnswersAsTheSystemsTerminatedConversion) {
    std::vector<std::pair<const char*, std::string>> texts = {
        {"empty", ""},
        {"ASCII", "plain text 123"},
        {"embedded zero", std::string("ab\0\xe9", 4)},
        {"zero first", std::string("\0abc", 4)},
        {"high bytes", "\x80\x81\x8d\x8f\x90\x9d\xa0\xff"},
        {"UTF-8 letters", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"UTF-8 overlong", "a\xc0\x80" "b\xe0\x80\xaf" "c"},
        {"UTF-8 encoded surrogate", "a\xed\xa0\x80" "b"},
        {"UTF-8 lone continuation", "a\x80\xbf" "b"},
        {"UTF-8 truncated at the end", "ab\xe2\x82"},
        {"UTF-8 truncated inside", "a\xf0\x9f\x98" "b"},
        {"UTF-8 beyond U+10FFFF", "\xf4\x90\x80\x80\xf8\x88\x80\x80\x80"},
        {"932 pair", "\x93\xfa\x96\x7b\xb1"},
        {"932 lead byte at the end", "ab\x82"},
        {"932 lead byte before a bad trail", "\x82\x20\x81\x7f"},
        {"UTF-7 sequences", "+IKw-a+AGEAYgBj-+-+ZeVnLIqe"},
        {"UTF-7 unterminated", "a+IKw"},
        {"GB18030 four bytes", "\x81\x30\x86\x30\x90\x30\x81\x30"},
        {"ISO-2022-JP escapes", "\x1b$B0!\x1b(Ba"},
        {"4095 bytes", std::string(4095, '\xe9')},
        {"4096 bytes", std::string(4096, '\xe9')},
        {"4097 bytes", std::string(4097, '\xe9')},
        {"128 K bytes", std::string(1u << 17, '\x93')},
    };
    ExpectAsReference<std::string, std::wstring>(texts, reference::ToUCS2, ToUCS2, ToUCS2);
}

TEST(Encoding, CharacterQueries) {
    EXPECT_EQ(::GetACP(), orvex::pal::GetActiveCodePage());
    // Compared with zero rather than one, since only zero or non-zero is relied on as the answer.
    EXPECT_NE(0, orvex::pal::IsWAlpha(L'a'));
    EXPECT_NE(0, orvex::pal::IsWAlpha(L'Z'));
    EXPECT_EQ(0, orvex::pal::IsWAlpha(L'1'));
    EXPECT_EQ(0, orvex::pal::IsWAlpha(L' '));
    // Taken as a 16-bit character: 0x10041 is 'A'.
    EXPECT_NE(0, orvex::pal::IsWAlpha(0x10041));
}

}  // namespace

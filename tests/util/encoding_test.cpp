// The class interface's text encodings, called through OPal.dll.

#include <windows.h>

#include <string>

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

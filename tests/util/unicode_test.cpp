// The Unicode character database: the generated tables against the data
// file they come from, the lookups, and single UTF-8 sequences.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "util/unicode.h"
#include "util/unicode_data.h"

namespace {

using opal::util::CaseBlock;
using opal::util::DecodeUtf8Sequence;
using opal::util::EncodeUtf8Sequence;
using opal::util::GetCharProperties;
using opal::util::HasCharProperty;
using opal::util::IsCharProperty;
using opal::util::LookupCaseMapping;
using opal::util::ToLowerChar;
using opal::util::ToTitleChar;
using opal::util::ToUpperChar;
namespace data = opal::util::unicode_data;

using Range = std::pair<std::uint32_t, std::uint32_t>;
using Ranges = std::vector<Range>;
using Bytes = std::vector<unsigned char>;

// Used as an inclusive bound: every full sweep below runs while c is less than or equal to it, and
// the file's entry vector gets one element more than this so that U+10FFFF itself can be indexed.
constexpr std::uint32_t kLastCodePoint = 0x10FFFF;
// Valid property indices run from 0 to 50. Index 51 is used on purpose as the first index out of
// range, and in the offset table it is the slot of the sentinel.
constexpr int kProperties = 51;

// The ranges of a property as HasCharProperty answers them over all code points.
Ranges RangesOf(int property) {
    // The result is in canonical form: ascending, and with neighbouring code points always merged,
    // so two equal sets of code points give equal vectors and can be compared with ==. For
    // property 35, 0x1C, 0x1D and 0x1E become the one range {0x1C, 0x1E}, while 0x0A and 0x0D stay
    // apart.
    Ranges out;
    for (std::uint32_t c = 0; c <= kLastCodePoint; ++c) {
        if (!HasCharProperty(c, property)) continue;
        if (!out.empty() && out.back().second + 1 == c)
            out.back().second = c;
        else
            out.push_back({c, c});
    }
    return out;
}

// The meaning of the two values depends on the block. An upper row holds key, lowercase,
// titlecase; a lower row holds key, uppercase, titlecase; a title row holds key, uppercase,
// lowercase.
struct Triple {
    std::uint32_t key, first, second;
};

std::vector<Triple> Block(CaseBlock block) {
    std::vector<Triple> out;
    // The last field of a block is the index where its final triple starts, not one past the end,
    // hence the inclusive comparison. The upper block starts at 0 and is 3057 values long, so its
    // last is 3054 and the loop yields 1019 rows.
    for (int i = block.first; i <= block.last; i += 3)
        out.push_back({data::kCaseTable[i], data::kCaseTable[i + 1], data::kCaseTable[i + 2]});
    return out;
}

// ------------------------------------------------------------ telling rows

TEST(UnicodeProperties, TellingRowsHoldExactly) {
    // A row with prefixOnly set lists just the first ranges of a longer property; the other rows
    // must match the whole property, and an empty list means that no code point has it.
    const struct {
        int property;
        Ranges ranges;
        bool prefixOnly;
    } cases[] = {
        {3, {{0x30, 0x39}}, true},
        {6,
         {{0x20, 0x20}, {0xA0, 0xA0}, {0x1680, 0x1680}, {0x180E, 0x180E}, {0x2000, 0x200A}, {0x202F, 0x202F},
          {0x205F, 0x205F}, {0x3000, 0x3000}},
         false},
        {7, {{0x2028, 0x2028}}, false},
        {8, {{0x2029, 0x2029}}, false},
        {9, {{0x00, 0x1F}, {0x7F, 0x9F}}, false},
        {11, {{0x10000, 0x10FFFF}}, false},
        {12, {{0xE000, 0xF8FF}, {0xF0000, 0xFFFFD}, {0x100000, 0x10FFFD}}, false},
        {16, {{0x1C5, 0x1C5}, {0x1C8, 0x1C8}, {0x1CB, 0x1CB}, {0x1F2, 0x1F2}}, true},
        {35, {{0x0A, 0x0A}, {0x0D, 0x0D}, {0x1C, 0x1E}, {0x85, 0x85}, {0x2029, 0x2029}}, false},
        {36, {{0x09, 0x09}, {0x0B, 0x0B}, {0x1F, 0x1F}}, false},
        {13, {}, false},
        {40, {}, false},
        {41, {}, false},
        {42, {}, false},
        {43, {}, false},
        {44, {}, false},
        {45, {}, false},
    };
    for (const auto& t : cases) {
        Ranges got = RangesOf(t.property);
        // Cut only when the result is longer than the row. Resizing a shorter result would pad it
        // with {0, 0} ranges; left alone, it fails the comparison with its real contents shown.
        if (t.prefixOnly && got.size() > t.ranges.size()) got.resize(t.ranges.size());
        EXPECT_EQ(got, t.ranges) << "property " << t.property;
    }
}

TEST(UnicodeProperties, IndicesOutsideTheTableHoldNothing) {
    // The indices are the nearest ones on both sides of the table and the two extremes of int, so
    // a bounds check done only on one side, or only after arithmetic on the index, shows up here.
    for (int property : {-1, kProperties, 0x7FFFFFFF, static_cast<int>(0x80000000)})
        for (std::uint32_t c : {0x0u, 0x41u, 0x10000u, 0xFFFFFFFFu})
            EXPECT_EQ(HasCharProperty(c, property), 0) << property << " U+" << std::hex << c;
    EXPECT_EQ(opal::util::CharPropertyName(kProperties), nullptr);
    EXPECT_EQ(opal::util::CharPropertyName(-1), nullptr);
    EXPECT_STREQ(opal::util::CharPropertyName(16), "Lt");
    EXPECT_STREQ(opal::util::CharPropertyName(50), "case-mapping");
}

TEST(UnicodeProperties, TableLayout) {
    EXPECT_EQ(data::kPropertyCount, static_cast<std::uint32_t>(kProperties));
    // Offsets ascend, each is a pair start, the sentinel is the total and a
    // property without ranges is marked, not given an empty run.
    std::uint32_t last = 0;
    for (int n = 0; n < kProperties; ++n) {
        const std::uint16_t offset = data::kPropertyOffsets[n];
        // The marker is not an offset, so it has to be skipped before the order and parity checks
        // and must not become the new value of last.
        if (offset == data::kNoRanges) continue;
        // Not strictly greater, because last starts at 0 and the first run may start at offset 0
        // too.
        EXPECT_GE(offset, last) << n;
        EXPECT_EQ(offset % 2, 0) << n;
        last = offset;
    }
    // Strictly greater, unlike the check in the loop: the last property that has ranges ends at
    // the sentinel, so an equal value would leave it an empty run.
    EXPECT_GT(data::kPropertyOffsets[kProperties], last);
    EXPECT_EQ(data::kPropertyOffsets[kProperties] % 2, 0);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(data::kBitMasks[i], 1u << i) << i;
}

// Masks: bit i of the first is property i, bit j of the second 32 + j.
TEST(UnicodeProperties, MaskSelection) {
    constexpr std::uint32_t kAll = 0xFFFFFFFF;
    // Properties from 32 on live in the second mask, so their bit is the index less 32: 46 becomes
    // bit 14 and 50 becomes bit 18.
    const std::uint32_t lt = 1u << 16, l = 1u << 28, defined = 1u << (46 - 32), cased = 1u << (50 - 32);
    // The held values are the requested bits that the code point really has, and the answer is 1
    // if any bit is left. U+01C5 asked for everything holds properties 16, 28, 46 and 50; asked
    // for property 16 alone, it reports just that bit.
    const struct {
        std::uint32_t c, mask0, mask1;
        int answer;
        std::uint32_t held0, held1;
    } cases[] = {
        {0x01C5, kAll, kAll, 1, lt | l, defined | cased},
        {0x01C5, lt, 0, 1, lt, 0},
        {0x01C5, 0, cased, 1, 0, cased},
        {0x0041, 1u << 15, 0, 0, 0, 0},   // U+0041 is not Ll
        {0x0378, kAll, kAll, 0, 0, 0},     // unassigned: nothing holds
        {0x0041, 0, ~0x7FFFFu, 0, 0, 0},   // bits past property 50 select nothing
        {0x10400, 1u << 11, 0, 1, 1u << 11, 0},
    };
    for (const auto& t : cases) {
        // The odd starting values prove that a zero result was written by the call. Had they
        // started at 0, the rows that expect 0 would also pass with outputs that were never
        // stored.
        std::uint32_t held0 = 0xDEAD, held1 = 0xBEEF;
        EXPECT_EQ(GetCharProperties(t.c, t.mask0, t.mask1, &held0, &held1), t.answer) << std::hex << t.c;
        EXPECT_EQ(held0, t.held0) << std::hex << t.c;
        EXPECT_EQ(held1, t.held1) << std::hex << t.c;
        EXPECT_EQ(IsCharProperty(t.c, t.mask0, t.mask1), t.answer) << std::hex << t.c;
        EXPECT_EQ(GetCharProperties(t.c, t.mask0, t.mask1, nullptr, nullptr), t.answer);
    }
    // Empty masks are a case of their own: the answer is 0 and the outputs keep what they had,
    // whereas a nonempty mask that matches nothing stores zeros, as the rows above show.
    std::uint32_t held0 = 7, held1 = 9;
    EXPECT_EQ(GetCharProperties(0x41, 0, 0, &held0, &held1), 0);
    EXPECT_EQ(held0, 7u);
    EXPECT_EQ(held1, 9u);
    EXPECT_EQ(IsCharProperty(0x41, 0, 0), 0);
    // Each output pointer is optional by itself, so one may be null while the other is still
    // filled.
    held0 = 7;
    EXPECT_EQ(GetCharProperties(0x41, 1u << 14, 0, &held0, nullptr), 1);
    EXPECT_EQ(held0, 1u << 14);
}

// ------------------------------------------------------------- case table

TEST(UnicodeCaseTable, BlocksAreSortedDistinctAndFull) {
    const CaseBlock blocks[] = {opal::util::UpperCaseBlock(), opal::util::LowerCaseBlock(),
                                opal::util::TitleCaseBlock()};
    // Lengths count table values, not rows: 1019, 1027 and 4 rows of three. They add up to the
    // 6150 values and 2050 keys checked below, so a table with more or fewer mappings needs all of
    // these numbers changed together.
    const std::size_t lengths[] = {3057, 3081, 12};
    std::set<std::uint32_t> keys;
    for (int b = 0; b < 3; ++b) {
        const auto rows = Block(blocks[b]);
        EXPECT_EQ(rows.size() * 3, lengths[b]) << "block " << b;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (i > 0) {
                // Strict order within a block rules out repeated keys there and keeps the rows fit
                // for a search by key.
                EXPECT_LT(rows[i - 1].key, rows[i].key) << "block " << b << " row " << i;
            }
            EXPECT_TRUE(rows[i].key && rows[i].first && rows[i].second) << "block " << b << " row " << i;
            // The set is shared by the three blocks, so this also fails when a key appears in two
            // different blocks. A code point therefore belongs to one block at most.
            EXPECT_TRUE(keys.insert(rows[i].key).second) << "key twice: " << std::hex << rows[i].key;
        }
    }
    EXPECT_EQ(blocks[0].first, 0);
    // The title block comes last and its final triple ends exactly where the table does, so no
    // values trail behind it.
    EXPECT_EQ(blocks[2].last + 3, static_cast<int>(data::kCaseTableLength));
    EXPECT_EQ(data::kCaseTableLength, 6150u);
    EXPECT_EQ(keys.size(), 2050u);
    // Property 50 is exactly the keys.
    std::set<std::uint32_t> cased;
    for (const auto& r : RangesOf(opal::util::kPropertyCaseMapping))
        for (std::uint32_t c = r.first; c <= r.second; ++c) cased.insert(c);
    EXPECT_EQ(cased, keys);
}

TEST(UnicodeCaseTable, TitleBlockAndTitleFields) {
    const auto title = Block(opal::util::TitleCaseBlock());
    const std::vector<std::vector<std::uint32_t>> want = {
        {0x1C5, 0x1C4, 0x1C6}, {0x1C8, 0x1C7, 0x1C9}, {0x1CB, 0x1CA, 0x1CC}, {0x1F2, 0x1F1, 0x1F3}};
    ASSERT_EQ(title.size(), want.size());
    std::map<std::uint32_t, std::uint32_t> titleOf;  // partner -> its title letter
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ((std::vector<std::uint32_t>{title[i].key, title[i].first, title[i].second}), want[i]);
        // Both partners point to the same title letter: U+01C4 and U+01C6 each get U+01C5. The
        // loops below use this map to tell the few exceptional title fields from the regular ones.
        titleOf[title[i].first] = titleOf[title[i].second] = title[i].key;
    }
    // Elsewhere an upper row's title field repeats its key, a lower row's its
    // uppercase; the partners of the title letters name the title letter.
    for (const auto& row : Block(opal::util::UpperCaseBlock()))
        EXPECT_EQ(row.second, titleOf.count(row.key) ? titleOf[row.key] : row.key) << std::hex << row.key;
    // A regular lower row such as U+0061 has U+0041 in both fields. The row for U+01C6 is an
    // exception: its uppercase is U+01C4 but its title field is U+01C5.
    for (const auto& row : Block(opal::util::LowerCaseBlock()))
        EXPECT_EQ(row.second, titleOf.count(row.key) ? titleOf[row.key] : row.first) << std::hex << row.key;
    EXPECT_EQ(ToTitleChar(0x1C4), 0x1C5u);
    EXPECT_EQ(ToTitleChar(0x1C6), 0x1C5u);
}

// A key's mapping, looked up in the inverse block, leads back to the key:
// all but the file's one-way mappings, where several letters share a partner.
TEST(UnicodeCaseTable, KeysMapBackThroughTheInverseBlock) {
    // Each value is where the round trip ends instead of at the key. U+0130 has the lowercase
    // U+0069, whose uppercase is U+0049, so the entry is {0x0130, 0x0049}.
    const std::map<std::uint32_t, std::uint32_t> oneWay = {
        // upper rows: the lowercase belongs to another capital
        {0x0130, 0x0049}, {0x03F4, 0x0398}, {0x2126, 0x03A9}, {0x212A, 0x004B}, {0x212B, 0x00C5},
        // lower rows: the uppercase belongs to another small letter
        {0x00B5, 0x03BC}, {0x0131, 0x0069}, {0x017F, 0x0073}, {0x0345, 0x03B9}, {0x03C2, 0x03C3},
        {0x03D0, 0x03B2}, {0x03D1, 0x03B8}, {0x03D5, 0x03C6}, {0x03D6, 0x03C0}, {0x03F0, 0x03BA},
        {0x03F1, 0x03C1}, {0x03F5, 0x03B5}, {0x1E9B, 0x1E61}, {0x1FBE, 0x03B9}};
    const CaseBlock upper = opal::util::UpperCaseBlock(), lower = opal::util::LowerCaseBlock();
    std::set<std::uint32_t> lowerKeys, upperKeys;
    for (const auto& row : Block(lower)) lowerKeys.insert(row.key);
    for (const auto& row : Block(upper)) upperKeys.insert(row.key);
    std::size_t checked = 0;
    std::map<std::uint32_t, std::uint32_t> seenOneWay;
    auto check = [&](const std::vector<Triple>& rows, const std::set<std::uint32_t>& inverseKeys, CaseBlock inverse) {
        for (const auto& row : rows) {
            // A partner without a row in the inverse block has nothing to lead back through. The
            // lookup would return the partner unchanged, and it would be recorded as a one-way
            // mapping by mistake.
            if (!inverseKeys.count(row.first)) continue;
            const std::uint32_t back = LookupCaseMapping(row.first, inverse.first, inverse.last, 1);
            ++checked;
            // Mismatches are collected, not reported one by one, so that comparing the maps
            // catches both a new one-way mapping and a listed one that has gone.
            if (back != row.key) seenOneWay[row.key] = back;
        }
    };
    check(Block(upper), lowerKeys, lower);
    check(Block(lower), upperKeys, upper);
    EXPECT_EQ(seenOneWay, oneWay);
    // Guards the skip above: if the key sets came out empty or nearly so, the loop would check
    // almost nothing. The upper and lower blocks have 2046 rows together.
    EXPECT_GT(checked, 2000u);
    // The title letters' partners lead to each other and to the title letter.
    for (const auto& row : Block(opal::util::TitleCaseBlock())) {
        // The partners of a title letter are themselves keys, the uppercase one in the upper block
        // and the lowercase one in the lower block. Field 1 is the opposite case and field 2 the
        // title letter, so for U+01C4 they give U+01C6 and U+01C5.
        EXPECT_EQ(LookupCaseMapping(row.first, upper.first, upper.last, 1), row.second);
        EXPECT_EQ(LookupCaseMapping(row.first, upper.first, upper.last, 2), row.key);
        EXPECT_EQ(LookupCaseMapping(row.second, lower.first, lower.last, 1), row.first);
        EXPECT_EQ(LookupCaseMapping(row.second, lower.first, lower.last, 2), row.key);
    }
}

TEST(UnicodeCaseTable, Mappings) {
    enum Op { kUpper, kLower, kTitle };
    // Code points without a mapping in the wanted direction must come back unchanged, including
    // values past U+10FFFF, so several rows have c and want equal.
    const struct {
        Op op;
        std::uint32_t c, want;
    } cases[] = {
        {kUpper, 0x01C5, 0x01C4}, {kLower, 0x01C5, 0x01C6}, {kTitle, 0x01C5, 0x01C5},
        {kTitle, 0x01C4, 0x01C5}, {kTitle, 0x01C6, 0x01C5}, {kUpper, 0x01C6, 0x01C4},
        {kLower, 0x01C4, 0x01C6},
        {kUpper, 0x00DF, 0x00DF},  // lowercase without a mapping
        {kUpper, 0x0041, 0x0041}, {kUpper, 0x0061, 0x0041}, {kLower, 0x0041, 0x0061},
        {kTitle, 0x0061, 0x0041}, {kTitle, 0x0041, 0x0041}, {kLower, 0x0061, 0x0061},
        {kUpper, 0x00FF, 0x0178}, {kLower, 0x0130, 0x0069}, {kUpper, 0x0131, 0x0049},
        {kUpper, 0x10428, 0x10400}, {kLower, 0x10400, 0x10428},
        // Titlecase letters that only have a lowercase mapping.
        {kLower, 0x1F88, 0x1F80}, {kUpper, 0x1F88, 0x1F88}, {kTitle, 0x1F88, 0x1F88},
        {kUpper, 0x1F80, 0x1F88}, {kLower, 0x1FFC, 0x1FF3},
        // Only letters map: a Roman numeral (Nl) and a circled letter (So)
        // keep their case.
        {kLower, 0x2160, 0x2160}, {kUpper, 0x24D0, 0x24D0},
        {kUpper, 0x0030, 0x0030}, {kUpper, 0xFFFFFFFF, 0xFFFFFFFF}, {kLower, 0x110000, 0x110000},
    };
    for (const auto& t : cases) {
        const std::uint32_t got = t.op == kUpper ? ToUpperChar(t.c) : t.op == kLower ? ToLowerChar(t.c) : ToTitleChar(t.c);
        EXPECT_EQ(got, t.want) << "op " << t.op << " U+" << std::hex << t.c;
    }
}

TEST(UnicodeCaseTable, LookupOutsideTheTableAnswersTheCodePoint) {
    const CaseBlock upper = opal::util::UpperCaseBlock();
    // This is one past the final value, while the last argument must be the start of a triple. The
    // largest usable one is 6147, which is why passing 6150 below finds nothing.
    const int end = static_cast<int>(data::kCaseTableLength);
    // These two valid lookups are the control: the calls after them change one argument at a time
    // and get U+0041 back, which is distinct from the U+0061 that field 1 gives when all arguments
    // are valid.
    EXPECT_EQ(LookupCaseMapping(0x41, upper.first, upper.last, 1), 0x61u);
    EXPECT_EQ(LookupCaseMapping(0x41, upper.first, upper.last, 2), 0x41u);
    for (int field : {-1, 0, 3, 100}) EXPECT_EQ(LookupCaseMapping(0x41, upper.first, upper.last, field), 0x41u);
    EXPECT_EQ(LookupCaseMapping(0x41, -3, upper.last, 1), 0x41u);
    EXPECT_EQ(LookupCaseMapping(0x41, 0, end, 1), 0x41u);
    EXPECT_EQ(LookupCaseMapping(0x41, upper.last, upper.first, 1), 0x41u);  // empty span
    // Equal first and last are not an empty span but a span of one row, and the row at index 0 has
    // a different key.
    EXPECT_EQ(LookupCaseMapping(0x42, 0, 0, 1), 0x42u);
}

// ------------------------------------------------- against the data file

// What the file says of one code point.
struct FileEntry {
    // Unlisted code points keep these defaults. A mapping of 0 means the file gives none, which is
    // unambiguous because U+0000 is not the case partner of any character.
    std::string category, bidi;
    bool canonical = false, listed = false;
    std::uint32_t upper = 0, lower = 0, title = 0;
};

std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, ';')) fields.push_back(field);
    // getline returns no final empty field when the line ends in a semicolon. Without this, a line
    // with an empty titlecase field would split into 14 fields and be refused by the reader, which
    // needs 15.
    if (!line.empty() && line.back() == ';') fields.push_back("");
    return fields;
}

// The empty case has to be handled first, since std::stoul throws on a string without digits.
// Empty mapping fields are common in the file and become 0 here.
std::uint32_t Hex(const std::string& s) { return s.empty() ? 0 : static_cast<std::uint32_t>(std::stoul(s, nullptr, 16)); }

// Every code point's entry; First>/Last> pairs give the whole range.
bool ReadDataFile(const char* path, std::vector<FileEntry>& out) {
    std::ifstream in(path);
    if (!in) return false;
    // One entry per code point, so the code point is the index. Assigning also drops whatever an
    // earlier read left in the vector.
    out.assign(kLastCodePoint + 1, FileEntry());
    std::string line;
    std::uint32_t rangeFirst = 0;
    while (std::getline(in, line)) {
        const auto f = Split(line);
        if (f.size() != 15) ADD_FAILURE() << "bad line: " << line;
        // ADD_FAILURE records the failure but does not leave the function, so the line must be
        // skipped separately before fields up to index 14 are read.
        if (f.size() != 15) continue;
        const std::uint32_t c = Hex(f[0]);
        // The opening line of a pair only supplies the start. The closing line fills the whole
        // range with its own fields, so the two lines must follow each other in this order, as
        // with U+AC00 and U+D7A3 for the Hangul syllables.
        if (f[1].find(", First>") != std::string::npos) {
            rangeFirst = c;
            continue;
        }
        // For an ordinary line first equals c and the loop below runs once.
        const std::uint32_t first = f[1].find(", Last>") != std::string::npos ? rangeFirst : c;
        for (std::uint32_t cp = first; cp <= c; ++cp) {
            FileEntry& e = out[cp];
            e.category = f[2];
            e.bidi = f[4];
            // A decomposition that starts with a tag in angle brackets is a compatibility one.
            // "0041 0300" counts as canonical, "<noBreak> 0020" does not.
            e.canonical = !f[5].empty() && f[5][0] != '<';
            e.listed = true;
            e.upper = Hex(f[12]);
            e.lower = Hex(f[13]);
            e.title = Hex(f[14]);
        }
    }
    return true;
}

// The property indices of the general categories and bidirectional classes.
const std::map<std::string, int>& CategoryIndex() {
    // Built once on first use, because Expected looks in it for millions of combinations.
    // Surrogates (Cs) have no entry, so the search fails for them and no category property is
    // expected.
    static const std::map<std::string, int> map = {
        {"Mn", 0},  {"Mc", 1},  {"Me", 2},  {"Nd", 3},  {"Nl", 4},  {"No", 5},  {"Zs", 6},  {"Zl", 7},
        {"Zp", 8},  {"Cc", 9},  {"Cf", 10}, {"Co", 12}, {"Lu", 14}, {"Ll", 15}, {"Lt", 16}, {"Lm", 17},
        {"Lo", 18}, {"Pc", 19}, {"Pd", 20}, {"Ps", 21}, {"Pe", 22}, {"Po", 23}, {"Sm", 24}, {"Sc", 25},
        {"Sk", 26}, {"So", 27}, {"Pi", 47}, {"Pf", 48}};
    return map;
}

const std::map<std::string, int>& BidiIndex() {
    // Classes without a property of their own share index 38 with ON, so the mapping cannot be
    // reversed: property 38 says only that the class is one of these.
    static const std::map<std::string, int> map = {
        {"L", 28},   {"R", 29},   {"EN", 30},  {"ES", 31},  {"ET", 32},  {"AN", 33},  {"CS", 34},
        {"B", 35},   {"S", 36},   {"WS", 37},  {"ON", 38},  {"BN", 38},  {"NSM", 38}, {"LRE", 38},
        {"RLE", 38}, {"LRO", 38}, {"RLO", 38}, {"PDF", 38}, {"AL", 49}};
    return map;
}

// The places where the library's lists keep the answers of the lists its
// callers were built against instead of the file's.
struct Departure {
    int property;
    std::uint32_t first, last;
    int answer;
};
constexpr Departure kDepartures[] = {
    {18, 0x9FC4, 0x9FFF, 1},  // Lo runs on from U+4E00 to U+A014
    {46, 0x9FA6, 0x9FC3, 0},  // defined: U+4E00..U+9FA5 only of the CJK block
    {39, 0xF900, 0xF901, 0},  // no canonical decomposition listed
};

int Expected(const FileEntry& e, std::uint32_t c, int property) {
    // Departures come before everything else because they also cover unlisted code points. U+9FC4
    // has no entry in the file but is expected to hold property 18, which the listed check below
    // would turn into 0.
    for (const auto& d : kDepartures)
        if (d.property == property && c >= d.first && c <= d.last) return d.answer;
    if (property == 39) return e.canonical;
    if (property == 46) return e.listed;
    if (!e.listed) return 0;
    const auto gc = CategoryIndex().find(e.category);
    const auto bidi = BidiIndex().find(e.bidi);
    // One code point normally matches two indices, one for its category and one for its
    // bidirectional class. The two maps share no index, so a property is decided by just one side
    // of this condition.
    return (gc != CategoryIndex().end() && gc->second == property) ||
           (bidi != BidiIndex().end() && bidi->second == property);
}

class UnicodeDataFile : public testing::Test {
protected:
    // Runs once for the suite, not once per test, since parsing the file fills more than a million
    // entries. The tests share the result and must leave it unchanged.
    static void SetUpTestSuite() {
        const char* path = std::getenv("OPAL_UCD_DATA");
        loaded_ = path != nullptr && ReadDataFile(path, entries_);
        // A std::string cannot be built from a null pointer, so an unset variable gets a text that
        // also explains the skip message.
        path_ = path ? path : "(OPAL_UCD_DATA not set)";
    }
    void SetUp() override {
        // Skipping in SetUp keeps the test body from running, so the bodies may index entries_
        // without checking that it was filled.
        if (!loaded_) GTEST_SKIP() << "the UCD 5.1.0 data file is not here: " << path_;
    }
    static inline std::vector<FileEntry> entries_;
    static inline bool loaded_ = false;
    static inline std::string path_;
};

// Every code point and every property the tables derive from single fields.
TEST_F(UnicodeDataFile, EveryCodePointHasTheFilesProperties) {
    std::vector<int> plain;
    for (const auto& m : CategoryIndex()) plain.push_back(m.second);
    // Bidirectional classes 28 to 38 and 49, plus 39 and 46, which Expected takes from flags.
    // Properties 11 and 50 are left out because Expected does not know them; the loop compares
    // them separately.
    plain.insert(plain.end(), {28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 46, 49});
    std::sort(plain.begin(), plain.end());
    plain.erase(std::unique(plain.begin(), plain.end()), plain.end());
    ASSERT_EQ(plain.size(), 42u);  // 28 categories, 12 bidi classes, decomposition, defined
    int mismatches = 0;
    for (std::uint32_t c = 0; c <= kLastCodePoint; ++c) {
        const FileEntry& e = entries_[c];
        for (int property : plain) {
            const int want = Expected(e, c, property);
            // The count grows on every mismatch but only the first 20 are printed, so a broken
            // table does not flood the log while the final check still fails with the full number.
            if (HasCharProperty(c, property) != want && ++mismatches <= 20)
                ADD_FAILURE() << "U+" << std::hex << c << std::dec << " property " << property << ": want " << want;
        }
        // A titlecase mapping alone does not count, because the blocks are chosen by the uppercase
        // and lowercase fields.
        const int cased = e.upper != 0 || e.lower != 0;
        if (HasCharProperty(c, 50) != cased && ++mismatches <= 20)
            ADD_FAILURE() << "U+" << std::hex << c << " case-mapping: want " << cased;
        if (HasCharProperty(c, 11) != (c >= 0x10000) && ++mismatches <= 20)
            ADD_FAILURE() << "U+" << std::hex << c << " supplementary";
    }
    EXPECT_EQ(mismatches, 0);
}

// The triples hold the file's simple mappings, whatever the category.
TEST_F(UnicodeDataFile, CaseTableHoldsTheFilesMappings) {
    const CaseBlock upper = opal::util::UpperCaseBlock(), lower = opal::util::LowerCaseBlock(),
                    title = opal::util::TitleCaseBlock();
    int mismatches = 0;
    auto expect = [&](std::uint32_t c, std::uint32_t got, std::uint32_t want, const char* what) {
        if (got != want && ++mismatches <= 20)
            ADD_FAILURE() << "U+" << std::hex << c << " " << what << ": U+" << got << ", want U+" << want;
    };
    for (std::uint32_t c = 0; c <= kLastCodePoint; ++c) {
        const FileEntry& e = entries_[c];
        // The mappings a code point has decide its block: lowercase only means the upper block,
        // uppercase only the lower block, both the title block. U+1F88 is a titlecase letter but
        // has just a lowercase mapping, so it is looked up among the upper rows.
        if (e.lower && !e.upper) {
            expect(c, LookupCaseMapping(c, upper.first, upper.last, 1), e.lower, "lowercase");
            expect(c, LookupCaseMapping(c, upper.first, upper.last, 2), e.title ? e.title : c, "titlecase");
        } else if (e.upper && !e.lower) {
            expect(c, LookupCaseMapping(c, lower.first, lower.last, 1), e.upper, "uppercase");
            // An empty titlecase field falls back to the uppercase here, but to the code point
            // itself in the branch above, since an uppercase letter already serves as its own
            // title form.
            expect(c, LookupCaseMapping(c, lower.first, lower.last, 2), e.title ? e.title : e.upper, "titlecase");
        } else if (e.upper && e.lower) {
            expect(c, LookupCaseMapping(c, title.first, title.last, 1), e.upper, "uppercase");
            expect(c, LookupCaseMapping(c, title.first, title.last, 2), e.lower, "lowercase");
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// ------------------------------------------------------------------ UTF-8

constexpr unsigned char kUntouched = 0xA5;

struct Encoded {
    int answer;
    Bytes bytes;  // the whole output buffer afterwards
};

// The capacity is only what the encoder is told, and room is the real buffer size. A claimed
// capacity larger than the buffer, as in the refusal cases, is acceptable only for a value that is
// refused or whose sequence fits in the room.
Encoded Encode(std::uint32_t c, int capacity, std::size_t room = 8) {
    Bytes out(room, kUntouched);
    const int answer = EncodeUtf8Sequence(c, out.data(), capacity);
    return {answer, out};
}

TEST(Utf8Sequence, EncodesTheSixByteForms) {
    // The rows sit on both sides of each change of length. For U+20AC the value splits into 4, 6
    // and 6 bits, 0x2, 0x02 and 0x2C, which with the markers 0xE0, 0x80 and 0x80 give E2 82 AC.
    const struct {
        std::uint32_t c;
        Bytes bytes;
    } cases[] = {
        {0x00, {0x00}},
        {0x41, {0x41}},
        {0x7F, {0x7F}},
        {0x80, {0xC2, 0x80}},
        {0x7FF, {0xDF, 0xBF}},
        {0x800, {0xE0, 0xA0, 0x80}},
        {0x20AC, {0xE2, 0x82, 0xAC}},
        {0xD800, {0xED, 0xA0, 0x80}},  // surrogates are plain three-byte values
        {0xDFFF, {0xED, 0xBF, 0xBF}},
        {0xFFFF, {0xEF, 0xBF, 0xBF}},
        {0x10000, {0xF0, 0x90, 0x80, 0x80}},
        {0x10FFFF, {0xF4, 0x8F, 0xBF, 0xBF}},
        {0x1FFFFF, {0xF7, 0xBF, 0xBF, 0xBF}},
        {0x200000, {0xF8, 0x88, 0x80, 0x80, 0x80}},
        {0x3FFFFFF, {0xFB, 0xBF, 0xBF, 0xBF, 0xBF}},
        {0x4000000, {0xFC, 0x84, 0x80, 0x80, 0x80, 0x80}},
        {0x7FFFFFFF, {0xFD, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF}},
    };
    for (const auto& t : cases) {
        const int n = static_cast<int>(t.bytes.size());
        // Room for one byte more is needed: capacity n writes nothing.
        Encoded tight = Encode(t.c, n);
        EXPECT_EQ(tight.answer, -1) << std::hex << t.c;
        EXPECT_EQ(tight.bytes, Bytes(8, kUntouched)) << std::hex << t.c;
        Encoded fits = Encode(t.c, n + 1);
        EXPECT_EQ(fits.answer, n) << std::hex << t.c;
        Bytes want = t.bytes;
        want.resize(8, kUntouched);  // no terminator, nothing past the sequence
        EXPECT_EQ(fits.bytes, want) << std::hex << t.c;
        // Decodes the expected bytes from the row, not the encoder's output, so an error made
        // alike by both functions cannot hide here.
        EXPECT_EQ(DecodeUtf8Sequence(t.bytes.data(), n), t.c) << std::hex << t.c;
    }
}

TEST(Utf8Sequence, RefusalsWriteNothing) {
    // The two refusals differ: -1 means too little room or no buffer, 0 means a value above
    // 0x7FFFFFFF. The value is judged first, so 0x80000000 with capacity 0 answers 0, and so does
    // the null buffer at the end.
    const struct {
        std::uint32_t c;
        int capacity, answer;
    } cases[] = {
        {0x41, 1, -1},         {0x41, 0, -1},          {0x41, -1, -1},        {0x20AC, 3, -1},
        {0x80000000, 100, 0},  {0xFFFFFFFF, 100, 0},  {0x80000000, 0, 0},
    };
    for (const auto& t : cases) {
        Encoded got = Encode(t.c, t.capacity);
        EXPECT_EQ(got.answer, t.answer) << std::hex << t.c << " capacity " << std::dec << t.capacity;
        EXPECT_EQ(got.bytes, Bytes(8, kUntouched)) << std::hex << t.c;
    }
    EXPECT_EQ(EncodeUtf8Sequence(0x41, nullptr, 8), -1);
    EXPECT_EQ(EncodeUtf8Sequence(0x80000000, nullptr, 8), 0);
}

TEST(Utf8Sequence, DecodesWhatTheCallerMeasuredWithoutChecking) {
    // The length alone decides how many bits of the first byte count. E2 82 AC read as two bytes
    // keeps 2 from the first and 2 from the second, giving 0x82; F0 90 80 80 read as three keeps
    // 0, 0x10 and 0, giving 0x400. The row of length 7 has seven bytes, so the refusal is due to
    // the length and not to missing data.
    const struct {
        Bytes bytes;
        int length;
        std::uint32_t want;
    } cases[] = {
        {{0xE2, 0x82, 0xAC}, 3, 0x20AC},
        {{0xC0, 0x80}, 2, 0},                       // overlong NUL
        {{0xC1, 0xBF}, 2, 0x7F},                    // overlong U+007F
        {{0xE0, 0x80, 0xAF}, 3, 0x2F},              // overlong '/'
        {{0xF0, 0x82, 0x82, 0xAC}, 4, 0x20AC},      // overlong euro sign
        {{0xED, 0xA0, 0x80}, 3, 0xD800},            // surrogate
        {{0xF4, 0x90, 0x80, 0x80}, 4, 0x110000},    // past the Unicode range
        {{0xE2}, 1, 0xE2},                          // length 1: the byte itself
        {{0xFF}, 1, 0xFF},
        {{0xE2, 0x82, 0xAC}, 2, 0x82},              // too short a length
        {{0x41, 0x42}, 2, 0x42},                    // marker bits not checked
        {{0xF0, 0x90, 0x80, 0x80}, 3, 0x400},
        {{0xE2, 0x82, 0xAC}, 0, 0},                 // lengths outside 1 to 6
        {{0xE2, 0x82, 0xAC}, -1, 0},
        {{0xFC, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}, 7, 0},
    };
    for (const auto& t : cases)
        EXPECT_EQ(DecodeUtf8Sequence(t.bytes.data(), t.length), t.want)
            << std::hex << int(t.bytes[0]) << " length " << std::dec << t.length;
    EXPECT_EQ(DecodeUtf8Sequence(nullptr, 3), 0u);
}

// Every code point of Unicode round-trips, and the sequences are the ones
// the system's own UTF-8 conversion writes for the whole range.
TEST(Utf8Sequence, EveryCodePointRoundTrips) {
    std::string ours;
    std::wstring utf16;
    unsigned char out[8];
    int failures = 0;
    for (std::uint32_t c = 0; c <= kLastCodePoint; ++c) {
        const int n = EncodeUtf8Sequence(c, out, sizeof out);
        // The test for n comes first so that a refusal is counted as a failure without being
        // passed on to the decoder.
        if ((n < 1 || DecodeUtf8Sequence(out, n) != c) && ++failures <= 20)
            ADD_FAILURE() << "U+" << std::hex << c << " length " << n;
        // Surrogates have already been checked for the round trip above; they are left out of both
        // strings so that the strings stay comparable.
        if (c >= 0xD800 && c <= 0xDFFF) continue;  // UTF-16 cannot hold these alone
        // A refusal of -1 converted to the unsigned length would ask for an enormous append, so it
        // is held at 0.
        ours.append(reinterpret_cast<const char*>(out), n > 0 ? n : 0);
        if (c < 0x10000) {
            utf16.push_back(static_cast<wchar_t>(c));
        } else {
            // For U+10400 the remainder is 0x400: its upper ten bits are 1 and its lower ten are
            // 0, giving the pair D801 DC00.
            utf16.push_back(static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10)));
            utf16.push_back(static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
    }
    EXPECT_EQ(failures, 0);
    const int size = static_cast<int>(utf16.size());
    // The first call has no buffer and only returns the size needed. The length is passed
    // explicitly because the text starts with U+0000, and so no terminator is counted.
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
    std::string system(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, system.data(), bytes, nullptr, nullptr);
    // A plain truth check, because EXPECT_EQ would print both strings on failure, each more than
    // four million bytes.
    EXPECT_TRUE(ours == system) << "our sequences differ from the system's UTF-8";
}

TEST(Utf8Sequence, LargeValuesRoundTripWithTheirLength) {
    unsigned char out[8];
    int failures = 0;
    std::vector<std::uint32_t> sample;
    // The odd step changes the low bits from one sample to the next, so the trailing bytes vary
    // while some thirty thousand values cover the range above Unicode.
    for (std::uint64_t c = 0x110000; c <= 0x7FFFFFFF; c += 0xFFF1) sample.push_back(static_cast<std::uint32_t>(c));
    // The step can jump over the exact limits, so the values where the length changes and the
    // largest ones are added by hand.
    sample.insert(sample.end(), {0x1FFFFF, 0x200000, 0x3FFFFFF, 0x4000000, 0x7FFFFFFE, 0x7FFFFFFF});
    for (std::uint32_t c : sample) {
        // Four bytes carry 21 bits, five carry 26 and six carry 31, which gives these limits. The
        // sample starts above U+10FFFF, so shorter lengths cannot occur.
        const int want = c <= 0x1FFFFF ? 4 : c <= 0x3FFFFFF ? 5 : 6;
        const int n = EncodeUtf8Sequence(c, out, sizeof out);
        if ((n != want || DecodeUtf8Sequence(out, n) != c) && ++failures <= 20)
            ADD_FAILURE() << std::hex << c << " length " << n;
    }
    EXPECT_EQ(failures, 0);
}

}  // namespace

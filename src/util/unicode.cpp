// Lookups over the generated tables: binary searches over the property
// ranges and over the case blocks; all bounds come from unicode_data.

#include "util/unicode.h"

#include "util/unicode_data.h"

namespace opal::util {
namespace {

namespace data = unicode_data;

constexpr int kMasksPerWord = 32;
constexpr int kTriple = 3;
constexpr int kFieldFirst = 1, kFieldSecond = 2;

bool HasRanges(int property) { return data::kPropertyOffsets[property] != data::kNoRanges; }

// The first value index after the ranges of the property: the offset of the
// next property that has ranges, or the total at the end of the offsets.
int RangesEnd(int property) {
    const int count = CharPropertyCount();
    for (int next = property + 1; next < count; ++next)
        if (HasRanges(next)) return data::kPropertyOffsets[next];
    return data::kPropertyOffsets[count];
}

// Bit of the property in its selection mask, and which mask it is in.
bool Selected(int property, std::uint32_t mask0, std::uint32_t mask1) {
    const std::uint32_t mask = property < kMasksPerWord ? mask0 : mask1;
    return (mask & data::kBitMasks[property % kMasksPerWord]) != 0;
}

std::uint32_t Lookup(std::uint32_t c, CaseBlock block, int field) {
    return LookupCaseMapping(c, block.first, block.last, field);
}

// UTF-8: the encoded length of c, 0 above the six-byte range.
int Utf8Length(std::uint32_t c) {
    constexpr std::uint32_t kLimits[] = {0x7F, 0x7FF, 0xFFFF, 0x1FFFFF, 0x3FFFFFF, 0x7FFFFFFF};
    for (int n = 0; n < 6; ++n)
        if (c <= kLimits[n]) return n + 1;
    return 0;
}

constexpr unsigned char kLeadMarkers[] = {0x00, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
constexpr unsigned char kTrailMarker = 0x80;
constexpr std::uint32_t kTrailBits = 0x3F;

}  // namespace

int CharPropertyCount() { return static_cast<int>(data::kPropertyCount); }

const char* CharPropertyName(int property) {
    return property >= 0 && property < CharPropertyCount() ? data::kPropertyNames[property] : nullptr;
}

int HasCharProperty(std::uint32_t c, int property) {
    if (property < 0 || property >= CharPropertyCount() || !HasRanges(property)) return 0;
    int low = data::kPropertyOffsets[property];
    int high = RangesEnd(property) - 1;
    while (low <= high) {
        const int middle = ((low + high) / 2) & ~1;  // the start of a pair
        if (c > data::kPropertyRanges[middle + 1])
            low = middle + 2;
        else if (c < data::kPropertyRanges[middle])
            high = middle - 2;
        else
            return 1;
    }
    return 0;
}

int IsCharProperty(std::uint32_t c, std::uint32_t mask0, std::uint32_t mask1) {
    if (mask0 == 0 && mask1 == 0) return 0;
    for (int property = 0; property < CharPropertyCount(); ++property)
        if (Selected(property, mask0, mask1) && HasCharProperty(c, property)) return 1;
    return 0;
}

int GetCharProperties(std::uint32_t c, std::uint32_t mask0, std::uint32_t mask1, std::uint32_t* held0,
                      std::uint32_t* held1) {
    if (mask0 == 0 && mask1 == 0) return 0;
    std::uint32_t found[2] = {0, 0};
    for (int property = 0; property < CharPropertyCount(); ++property)
        if (Selected(property, mask0, mask1) && HasCharProperty(c, property))
            found[property / kMasksPerWord] |= data::kBitMasks[property % kMasksPerWord];
    if (held0 != nullptr) *held0 = found[0];
    if (held1 != nullptr) *held1 = found[1];
    return found[0] != 0 || found[1] != 0 ? 1 : 0;
}

CaseBlock UpperCaseBlock() { return {0, data::kUpperBlockLength - kTriple}; }

CaseBlock LowerCaseBlock() {
    return {data::kUpperBlockLength, data::kUpperBlockLength + data::kLowerBlockLength - kTriple};
}

CaseBlock TitleCaseBlock() {
    return {data::kUpperBlockLength + data::kLowerBlockLength, static_cast<int>(data::kCaseTableLength) - kTriple};
}

std::uint32_t LookupCaseMapping(std::uint32_t c, int low, int high, int field) {
    if (low < 0 || high > static_cast<int>(data::kCaseTableLength) - kTriple) return c;
    if (field != kFieldFirst && field != kFieldSecond) return c;
    while (low <= high) {
        const int middle = (low + high) / 2 / kTriple * kTriple;  // the start of a triple
        if (c > data::kCaseTable[middle])
            low = middle + kTriple;
        else if (c < data::kCaseTable[middle])
            high = middle - kTriple;
        else
            return data::kCaseTable[middle + field];
    }
    return c;
}

std::uint32_t ToUpperChar(std::uint32_t c) {
    if (HasCharProperty(c, kPropertyLl)) return Lookup(c, LowerCaseBlock(), kFieldFirst);
    if (HasCharProperty(c, kPropertyLt)) return Lookup(c, TitleCaseBlock(), kFieldFirst);
    return c;
}

std::uint32_t ToLowerChar(std::uint32_t c) {
    if (HasCharProperty(c, kPropertyLu)) return Lookup(c, UpperCaseBlock(), kFieldFirst);
    if (HasCharProperty(c, kPropertyLt)) {
        // The titlecase letters with an uppercase partner are in the title
        // block; the others (Greek with prosgegrammeni, U+1F88 and its kin)
        // only have a lowercase mapping and are keys of the upper block.
        const std::uint32_t lower = Lookup(c, TitleCaseBlock(), kFieldSecond);
        return lower != c ? lower : Lookup(c, UpperCaseBlock(), kFieldFirst);
    }
    return c;
}

std::uint32_t ToTitleChar(std::uint32_t c) {
    if (HasCharProperty(c, kPropertyLu)) return Lookup(c, UpperCaseBlock(), kFieldSecond);
    if (HasCharProperty(c, kPropertyLl)) return Lookup(c, LowerCaseBlock(), kFieldSecond);
    return c;
}

int EncodeUtf8Sequence(std::uint32_t c, unsigned char* out, int capacity) {
    const int length = Utf8Length(c);
    if (length == 0) return 0;
    if (out == nullptr || capacity <= length) return -1;
    const int shift = 6 * (length - 1);
    out[0] = static_cast<unsigned char>(kLeadMarkers[length - 1] + (c >> shift));
    for (int i = 1; i < length; ++i)
        out[i] = static_cast<unsigned char>(kTrailMarker + ((c >> (shift - 6 * i)) & kTrailBits));
    return length;
}

std::uint32_t DecodeUtf8Sequence(const unsigned char* bytes, int length) {
    if (bytes == nullptr || length < 1 || length > 6) return 0;
    if (length == 1) return bytes[0];
    std::uint32_t c = bytes[0] & ((1u << (7 - length)) - 1);
    for (int i = 1; i < length; ++i) c = (c << 6) | (bytes[i] & kTrailBits);
    return c;
}

}  // namespace opal::util

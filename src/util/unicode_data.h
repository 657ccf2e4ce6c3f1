// The generated Unicode character tables (unicode_data.cpp, written by
// tools/ucd/generate_unicode_data.py). Every size and bound the lookups use
// is read from here.
#pragma once

#include <cstdint>

namespace opal::util::unicode_data {

// The number of character properties.
extern const std::uint32_t kPropertyCount;
// kPropertyCount + 1 values: per property the index in kPropertyRanges of its
// first value, or kNoRanges; the last is the number of range values.
extern const std::uint16_t kPropertyOffsets[];
constexpr std::uint16_t kNoRanges = 0xFFFF;
// Pairs of first and last code point, both inclusive, grouped by property,
// each property's pairs ascending and not overlapping.
extern const std::uint32_t kPropertyRanges[];
// 32 values: element i is 1 shifted left by i.
extern const std::uint32_t kBitMasks[];
// The case table: the upper, lower and title blocks one after the other,
// each a run of triples sorted by key.
extern const std::uint16_t kUpperBlockLength;
extern const std::uint16_t kLowerBlockLength;
extern const std::uint32_t kCaseTableLength;
extern const std::uint32_t kCaseTable[];
// kPropertyCount short names, as the opal tool prints them.
extern const char* const kPropertyNames[];

}  // namespace opal::util::unicode_data

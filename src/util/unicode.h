// The built-in Unicode character database (UCD 5.1.0): character
// properties, simple case mappings and single UTF-8 sequences. Internal to
// the text utilities; nothing here is exported from OPal.dll.
#pragma once

#include <cstdint>

namespace opal::util {

// Property indices with a meaning of their own in the lookups below; the
// full list is the generator's (tools/ucd/generate_unicode_data.py).
enum CharProperty : int {
    kPropertyLu = 14,
    kPropertyLl = 15,
    kPropertyLt = 16,
    kPropertyCaseMapping = 50,
};

// The number of properties, and the short name of one ("Lt", "defined"),
// or null for an index out of range.
int CharPropertyCount();
const char* CharPropertyName(int property);

// 1 if code point c lies in one of the ranges of the property, else 0
// (also for an index out of range).
int HasCharProperty(std::uint32_t c, int property);

// Properties are selected by two masks: bit i of mask0 is property i
// (0 to 31), bit j of mask1 property 32 + j. 1 if c has any selected
// property, else 0.
int IsCharProperty(std::uint32_t c, std::uint32_t mask0, std::uint32_t mask1);

// As IsCharProperty; each output given receives the selected properties
// that hold. With both masks 0 the answer is 0 and the outputs are left as
// they were.
int GetCharProperties(std::uint32_t c, std::uint32_t mask0, std::uint32_t mask1, std::uint32_t* held0,
                      std::uint32_t* held1);

// The value indices of the first and of the last triple of a case block.
struct CaseBlock {
    int first;
    int last;
};
CaseBlock UpperCaseBlock();  // uppercase letter, its lowercase, its titlecase
CaseBlock LowerCaseBlock();  // lowercase letter, its uppercase, its titlecase
CaseBlock TitleCaseBlock();  // titlecase letter, its uppercase, its lowercase

// Field 1 or 2 of c's triple in the block between the value indices low and
// high, or c itself when the block has no triple for it (or the arguments
// are out of the table).
std::uint32_t LookupCaseMapping(std::uint32_t c, int low, int high, int field);

// Simple case mappings of letters; anything else maps to itself.
std::uint32_t ToUpperChar(std::uint32_t c);
std::uint32_t ToLowerChar(std::uint32_t c);
std::uint32_t ToTitleChar(std::uint32_t c);

// Writes the UTF-8 form of c (up to six bytes, 0 to 0x7FFFFFFF) and no
// terminator. Answers the number of bytes written; -1 when capacity is not
// greater than that number or out is null; 0 for c above 0x7FFFFFFF. Only
// a positive answer writes anything.
int EncodeUtf8Sequence(std::uint32_t c, unsigned char* out, int capacity);

// Combines a sequence of length 1 to 6 whose length the caller has already
// determined: the first byte's payload bits, then six bits of each following
// byte. Nothing is validated (marker bits, overlong forms, range). Any other
// length, or null bytes, answers 0.
std::uint32_t DecodeUtf8Sequence(const unsigned char* bytes, int length);

}  // namespace opal::util

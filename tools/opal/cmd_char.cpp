// opal char CP... [--names] | char --utf8 HEXBYTES [--names]: what the built-in Unicode
// database says of code points, one line each, in a form scripts can read:
//   U+01C5 upper=U+01C4 lower=U+01C6 title=U+01C5 utf8=C785 props=16,28,46,50
// --names adds a line with the properties by name.

#include <cstdint>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "console.h"
#include "util/unicode.h"

namespace opaltool {
namespace {

using opal::util::CharPropertyCount;
using opal::util::CharPropertyName;
using opal::util::DecodeUtf8Sequence;
using opal::util::EncodeUtf8Sequence;
using opal::util::HasCharProperty;
using opal::util::ToLowerChar;
using opal::util::ToTitleChar;
using opal::util::ToUpperChar;

constexpr std::uint32_t kLargestEncodable = 0x7FFFFFFF;  // six UTF-8 bytes
constexpr int kLongestSequence = 6;

// Answers -1 for anything but a hex digit; callers must test for it before combining digits.
int HexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

// "U+XXXX" (one to eight hex digits, at most U+7FFFFFFF) or one character,
// a surrogate pair counting as one.
std::optional<std::uint32_t> ParseCodePoint(const std::wstring& arg) {
    // "U+" alone is too short for this branch and, being no surrogate pair, ends as nothing, while
    // a single "U" is read as the character itself.
    if (arg.size() > 2 && (arg[0] == L'U' || arg[0] == L'u') && arg[1] == L'+') {
        // Ten characters are the prefix and eight digits, which cannot overflow the 64-bit value.
        // The limit below still matters: U+80000000 has eight digits and is refused.
        if (arg.size() > 10) return std::nullopt;
        std::uint64_t value = 0;
        for (std::size_t i = 2; i < arg.size(); ++i) {
            const int digit = HexDigit(arg[i]);
            if (digit < 0) return std::nullopt;
            value = value * 16 + static_cast<unsigned>(digit);
        }
        if (value > kLargestEncodable) return std::nullopt;
        return static_cast<std::uint32_t>(value);
    }
    // A lone surrogate is accepted as its own code point, and "5" means the character U+0035, not
    // the number.
    if (arg.size() == 1) return static_cast<std::uint32_t>(arg[0]);
    // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (arg.size() == 2 && arg[0] >= 0xD800 && arg[0] <= 0xDBFF && arg[1] >= 0xDC00 && arg[1] <= 0xDFFF)
        return 0x10000 + ((static_cast<std::uint32_t>(arg[0]) - 0xD800) << 10) + (arg[1] - 0xDC00);
    return std::nullopt;
}

// One to six bytes written as hex digits, spaces allowed between them.
std::optional<std::vector<unsigned char>> ParseBytes(const std::wstring& arg) {
    std::wstring digits;
    for (wchar_t c : arg)
        if (c != L' ') digits.push_back(c);
    // Blanks are already gone, so "C7 85" and "C785" are the same two bytes. An odd count would
    // leave half a byte, and more than twelve digits exceed the longest sequence.
    if (digits.empty() || digits.size() % 2 != 0 || digits.size() > 2 * kLongestSequence) return std::nullopt;
    std::vector<unsigned char> bytes;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const int high = HexDigit(digits[i]), low = HexDigit(digits[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back(static_cast<unsigned char>(high * 16 + low));
    }
    return bytes;
}

// Pads to four digits, as in U+0041, and grows as needed; the eight digits of the largest 32-bit
// value still fit the buffer.
std::wstring CodePointText(std::uint32_t c) {
    wchar_t text[16];
    std::swprintf(text, 16, L"U+%04X", static_cast<unsigned>(c));
    return text;
}

// When the encoder answers zero or less, the loop does not run and the text is empty.
std::wstring Utf8Text(std::uint32_t c) {
    unsigned char bytes[kLongestSequence + 1];
    const int n = EncodeUtf8Sequence(c, bytes, sizeof bytes);
    std::wstring text;
    wchar_t hex[4];
    for (int i = 0; i < n; ++i) {
        std::swprintf(hex, 4, L"%02X", bytes[i]);
        text += hex;
    }
    return text;
}

// The line of one code point, and with names the line of its property names.
std::wstring Describe(std::uint32_t c, bool names) {
    std::wstring props, propNames;
    for (int p = 0; p < CharPropertyCount(); ++p) {
        if (!HasCharProperty(c, p)) continue;
        if (!props.empty()) {
            props += L',';
            propNames += L' ';
        }
        props += std::to_wstring(p);
        // Widens the name character by character, which is right for ASCII names only.
        for (const char* n = CharPropertyName(p); *n; ++n) propNames += static_cast<wchar_t>(*n);
    }
    std::wstring line = CodePointText(c) + L" upper=" + CodePointText(ToUpperChar(c)) +
                        L" lower=" + CodePointText(ToLowerChar(c)) + L" title=" + CodePointText(ToTitleChar(c)) +
                        L" utf8=" + Utf8Text(c) + L" props=" + props + L"\n";
    if (names) line += propNames + L"\n";
    return line;
}


// Needs exactly one source, code points or --utf8. The parser cannot check this, since it sees
// both as optional. Output is printed only after every argument has been read, so a wrong one
// leaves no partial result.
int Char(const Verb& verb, const Parsed& parsed) {
    const bool names = parsed.Has(L"--names");
    const std::wstring* utf8 = parsed.Value(L"--utf8");
    const auto& points = parsed.Args();
    if (utf8 != nullptr && !points.empty()) return UsageError(verb, L"give code points or --utf8, not both");
    if (utf8 == nullptr && points.empty()) return UsageError(verb, L"missing CP (or --utf8 HEXBYTES)");

    std::vector<std::uint32_t> codes;
    if (utf8 != nullptr) {
        const auto bytes = ParseBytes(*utf8);
        if (!bytes) return UsageError(verb, L"--utf8: not one to six hex bytes: '" + *utf8 + L"'");
        // The decoder's answer is described as it stands, with no check here that the bytes form a
        // valid sequence.
        codes.push_back(DecodeUtf8Sequence(bytes->data(), static_cast<int>(bytes->size())));
    }
    for (const auto& arg : points) {
        const auto c = ParseCodePoint(arg);
        if (!c) return UsageError(verb, L"CP: not a code point: '" + arg + L"'");
        codes.push_back(*c);
    }
    std::wstring out;
    for (std::uint32_t c : codes) out += Describe(c, names);
    Print(out);
    return kOk;
}

}  // namespace

// Built on the first call and kept until the program ends, so the reference stays valid. Its one
// verb has the command's own name, which makes RunCommand read arguments without expecting a
// subcommand.
const Command& CharCommand() {
    // Synopsis() puts the verb's name in front of the last string, so only the second form spells
    // out "char". The example line in the details starts with blanks to keep Wrapped from breaking
    // it.
    static const Command command{
        L"char",
        L"case mappings, UTF-8 bytes and properties of code points",
        {{L"char", {L"[CP...]"},
          {{L"--names", nullptr, L"add a line with the properties by name"},
           {L"--utf8", L"HEXBYTES", L"decode one UTF-8 sequence (one to six bytes) instead"}},
          L"what the built-in Unicode database says of code points, one line each",
          L"CP is U+XXXX (up to U+7FFFFFFF) or one character. Each line reads\n"
          L"  U+01C5 upper=U+01C4 lower=U+01C6 title=U+01C5 utf8=C785 props=16,28,46,50",
          Char, L"CP... [--names] | char --utf8 HEXBYTES [--names]"}}};
    return command;
}

}  // namespace opaltool

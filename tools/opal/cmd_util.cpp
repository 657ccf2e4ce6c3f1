// The text, time and identity utilities:
//   opal md5 [--utf8] TEXT        MD5 of the text's bytes in the active code page (or UTF-8)
//   opal uuid [--binary]          a new identifier, as text or as its 16 record bytes
//   opal now                      the current UTC time, field by field
//   opal pdfdate [--utc] DATE     the text of a PDF date string
//   opal convert --to CP TEXT     the text's bytes in a code page, in hex
//   opal convert --from CP HEX    bytes of a code page as text
//   opal alert MESSAGE [CAPTION]  show a message box

#include <string>
#include <vector>

#include "commands.h"
#include "console.h"
#include "opal/encoding.h"
#include "opal/identity.h"
#include "opal/opal.h"

namespace opaltool {
namespace {

// Writes two lowercase digits per byte, with the separator between bytes but not at the ends: 0a
// and ff with a space give "0a ff". No bytes give an empty string.
std::wstring Hex(const unsigned char* bytes, size_t count, const wchar_t* separator) {
    static const wchar_t digits[] = L"0123456789abcdef";
    std::wstring hex;
    for (size_t i = 0; i < count; ++i) {
        if (i != 0) hex += separator;
        // The high four bits come first: 0xa7 gives digits[10], then digits[7], so "a7". The bytes
        // must be unsigned, as a negative value would index before the table.
        hex.push_back(digits[bytes[i] >> 4]);
        hex.push_back(digits[bytes[i] & 15]);
    }
    return hex;
}

// The cast to unsigned char is what makes bytes from 0x80 up work, since plain char may be signed.
std::wstring Hex(const std::string& bytes) {
    return Hex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), L" ");
}

// Accepts both cases of digit and gives -1 for anything else, which ParseHexBytes uses as its
// validity test.
int HexValue(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

// Pairs of hexadecimal digits; spaces between bytes are allowed.
bool ParseHexBytes(const std::wstring& text, std::string& bytes) {
    // Spaces are skipped only where a byte could begin, so "4142" and "41 42" are equal but "4 1"
    // is refused. Empty text succeeds with no bytes. On failure the bytes read so far remain in
    // the output, so the caller must go by the result.
    for (size_t i = 0; i < text.size();) {
        if (text[i] == L' ') {
            ++i;
            continue;
        }
        // The length test comes first so that a lone last digit, as in "41 4", is refused without
        // reading beyond the text.
        if (i + 1 >= text.size() || HexValue(text[i]) < 0 || HexValue(text[i + 1]) < 0) return false;
        // For "e9" this is 14 * 16 + 9 = 233; the cast keeps the bit pattern where char is signed.
        bytes.push_back(static_cast<char>(HexValue(text[i]) * 16 + HexValue(text[i + 1])));
        i += 2;
    }
    return true;
}

int Md5(const Verb&, const Parsed& parsed) {
    const std::wstring& text = parsed.Args()[0];
    // Code page 0 is the active one. The choice matters only for characters outside ASCII in the
    // usual Windows code pages, where the same text gives other bytes and so another digest.
    const std::string bytes = parsed.Has(L"--utf8") ? orvex::pal::ToUTF8(text) : orvex::pal::ToMBCS(text, 0);
    unsigned char digest[16] = {};
    // No length is passed, so the bytes are handed over as a null-terminated string. A command
    // line argument cannot hold a null character, so no part of the text is cut off.
    opal_DoMD5(bytes.c_str(), digest);
    PrintLine(Hex(digest, sizeof digest, L""));
    return kOk;
}

int Uuid(const Verb& verb, const Parsed& parsed) {
    if (parsed.Has(L"--binary")) {
        unsigned char id[16] = {};
        // Only an answer of 1 counts as success. The text form below has no such status and shows
        // failure by an empty string.
        if (orvex::platform::CreateUID(id) != 1) return Failure(verb, L"the system made no identifier");
        PrintLine(Hex(id, sizeof id, L" "));
        return kOk;
    }
    const std::wstring id = orvex::platform::CreateUniqueStringW();
    if (id.empty()) return Failure(verb, L"the system made no identifier");
    PrintLine(id);
    return kOk;
}

int Now(const Verb&, const Parsed&) {
    opal_SystemTime now{};
    opal_GetSystemTime(&now);
    // Numbers are printed without leading zeros, so minute 5 appears as "5"; a script that builds
    // a timestamp has to pad them itself.
    PrintLine(L"year:         " + std::to_wstring(now.year));
    PrintLine(L"month:        " + std::to_wstring(now.month));
    PrintLine(L"day of week:  " + std::to_wstring(now.dayOfWeek));
    PrintLine(L"day:          " + std::to_wstring(now.day));
    PrintLine(L"hour:         " + std::to_wstring(now.hour));
    PrintLine(L"minute:       " + std::to_wstring(now.minute));
    PrintLine(L"second:       " + std::to_wstring(now.second));
    PrintLine(L"milliseconds: " + std::to_wstring(now.milliseconds));
    return kOk;
}

int PdfDate(const Verb& verb, const Parsed& parsed) {
    std::vector<wchar_t> out(1024, L'\0');
    const int answer = opal_PdfTime2LocalTime(parsed.Args()[0].c_str(), static_cast<unsigned>(out.size()),
                                              out.data(), parsed.Has(L"--utc") ? 1 : 0);
    if (answer != 1) return Failure(verb, L"no result (the library answered " + std::to_wstring(answer) + L")");
    // The library answers 1 with the empty text for a date it cannot read.
    if (out[0] == L'\0')
        return Failure(verb, L"'" + parsed.Args()[0] + L"' is no PDF date the library reads (D:YYYYMMDDHHmmSS...)");
    PrintLine(out.data());
    return kOk;
}

int Convert(const Verb& verb, const Parsed& parsed) {
    const std::wstring* to = parsed.Value(L"--to");
    const std::wstring* from = parsed.Value(L"--from");
    // The two null tests are equal when both options are given and when neither is, and both cases
    // are refused. From here on exactly one of the pointers is set, so a null "to" means that
    // "from" can be read.
    if ((to == nullptr) == (from == nullptr)) return UsageError(verb, L"give one of --to CP and --from CP");
    // The reference is bound to a temporary string, whose life it extends to the end of the
    // function.
    const std::wstring& option = to ? L"--to" : L"--from";
    // Zero is allowed here, unlike in a process id, because it selects the active code page. The
    // upper bound keeps the casts to unsigned below from losing digits.
    const auto codePage = ParseNumber(to ? *to : *from, 0, 0xFFFFFFFFLL);
    if (!codePage) return UsageError(verb, option + L": not a code page: '" + (to ? *to : *from) + L"'");
    const std::wstring& text = parsed.Args()[0];
    if (to != nullptr) {
        const std::string bytes = orvex::pal::ToMBCS(text, static_cast<unsigned>(*codePage));
        // An empty result for a non-empty text: the system could not convert.
        if (bytes.empty() && !text.empty())
            return Failure(verb, L"the text has no bytes in code page " + std::to_wstring(*codePage));
        // An empty TEXT is not an error: it reaches this line and prints an empty line.
        PrintLine(Hex(bytes));
        return kOk;
    }
    std::string bytes;
    // Parsing runs first and fills the bytes that the second test searches. A zero byte at any
    // place refuses the whole input, so "41 00 42" is a usage error and not a shortened text.
    if (!ParseHexBytes(text, bytes) || bytes.find('\0') != std::string::npos)
        return UsageError(verb, L"HEXBYTES: not pairs of hexadecimal digits other than 00: '" + text + L"'");
    PrintLine(orvex::pal::ToUCS2(bytes, static_cast<unsigned>(*codePage)));
    return kOk;
}

int Alert(const Verb&, const Parsed& parsed) {
    const auto& args = parsed.Args();
    // CAPTION is optional, so its absence is passed on as null and not as an empty caption. The
    // exit status is success in either case.
    opal_Alert(args[0].c_str(), args.size() > 1 ? args[1].c_str() : nullptr);
    return kOk;
}

}  // namespace

// Each command in this file has a single verb that bears the command's own name, in contrast to
// "trace show" and its siblings, whose names add a subcommand.
const Command& Md5Command() {
    static const Command command{
        L"md5",
        L"the MD5 digest of a text's bytes, in hex",
        {{L"md5", {L"TEXT"}, {{L"--utf8", nullptr, L"digest the UTF-8 bytes (default: the active code page)"}},
          L"the MD5 digest of TEXT's bytes in the active code page (or UTF-8), 32 hex digits", L"", Md5}}};
    return command;
}

const Command& UuidCommand() {
    static const Command command{
        L"uuid",
        L"a new unique identifier",
        {{L"uuid", {}, {{L"--binary", nullptr, L"its 16 record bytes in hex instead of its text"}},
          L"a new unique identifier, as text or as its 16 record bytes", L"", Uuid}}};
    return command;
}

const Command& NowCommand() {
    static const Command command{
        L"now",
        L"the current UTC date and time, field by field",
        {{L"now", {}, {}, L"the current UTC date and time, one \"field: value\" line each", L"", Now}}};
    return command;
}

const Command& PdfDateCommand() {
    static const Command command{
        L"pdfdate",
        L"the text of a PDF date string",
        {{L"pdfdate", {L"DATE"}, {{L"--utc", nullptr, L"move the time to UTC by its offset"}},
          L"the text of a PDF date string (D:YYYYMMDDHHmmSSOHH'mm')",
          L"Prints the library's result alone. A text that the library does not read as a date (it gives the "
          L"empty text) is a failure, exit status 1.", PdfDate}}};
    return command;
}

// The last string gives a usage of two forms, because the one positional argument is text with
// --to and hexadecimal bytes with --from. Its second form repeats the command's name; the first
// leaves it out.
const Command& ConvertCommand() {
    static const Command command{
        L"convert",
        L"a text's bytes in a code page (hex), or bytes of a code page as text",
        {{L"convert", {L"TEXT|HEXBYTES"},
          {{L"--to", L"CP", L"print TEXT's bytes in code page CP, in hex"},
           {L"--from", L"CP", L"print HEXBYTES (pairs of hex digits, spaces between) of code page CP as text"}},
          L"convert a text to a code page's bytes or back", L"CP is a code page number (0: the active one).",
          Convert, L"--to CP TEXT | convert --from CP HEXBYTES"}}};
    return command;
}

const Command& AlertCommand() {
    static const Command command{
        L"alert",
        L"show a message box and wait until it is dismissed",
        {{L"alert", {L"MESSAGE", L"[CAPTION]"}, {},
          L"show a message box with MESSAGE (and CAPTION) and wait until it is dismissed; prints nothing", L"",
          Alert}}};
    return command;
}

}  // namespace opaltool

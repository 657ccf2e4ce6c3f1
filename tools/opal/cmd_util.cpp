// The text, time and identity utilities:
//   opal md5 TEXT [--utf8]        MD5 of the text's bytes in the active code page (or UTF-8)
//   opal uuid [--binary]          a new identifier, as text or as its 16 record bytes
//   opal now                      the current UTC time, field by field
//   opal pdfdate DATE [--utc]     the text of a PDF date string
//   opal convert --to CP TEXT     the text's bytes in a code page, in hex
//   opal convert --from CP HEX    bytes of a code page as text
//   opal alert MESSAGE [CAPTION]  show a message box

#include <cwctype>
#include <string>
#include <vector>

#include "commands.h"
#include "console.h"
#include "opal/encoding.h"
#include "opal/identity.h"
#include "opal/opal.h"

namespace opaltool {
namespace {

std::wstring Hex(const unsigned char* bytes, size_t count, const wchar_t* separator) {
    static const wchar_t digits[] = L"0123456789abcdef";
    std::wstring hex;
    for (size_t i = 0; i < count; ++i) {
        if (i != 0) hex += separator;
        hex.push_back(digits[bytes[i] >> 4]);
        hex.push_back(digits[bytes[i] & 15]);
    }
    return hex;
}

std::wstring Hex(const std::string& bytes) {
    return Hex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), L" ");
}

// A code page in decimal.
bool ParseCodePage(const wchar_t* text, unsigned& codePage) {
    if (text == nullptr || !std::iswdigit(text[0])) return false;
    wchar_t* end = nullptr;
    const unsigned long value = std::wcstoul(text, &end, 10);
    if (*end != L'\0' || value > 0xFFFFFFFFul) return false;
    codePage = static_cast<unsigned>(value);
    return true;
}

int HexValue(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

// Pairs of hexadecimal digits; spaces between bytes are allowed.
bool ParseHexBytes(const std::wstring& text, std::string& bytes) {
    for (size_t i = 0; i < text.size();) {
        if (text[i] == L' ') {
            ++i;
            continue;
        }
        if (i + 1 >= text.size() || HexValue(text[i]) < 0 || HexValue(text[i + 1]) < 0) return false;
        bytes.push_back(static_cast<char>(HexValue(text[i]) * 16 + HexValue(text[i + 1])));
        i += 2;
    }
    return true;
}

}  // namespace

int RunMd5(int argc, wchar_t** argv) {
    const wchar_t* usage = L"md5 TEXT [--utf8]";
    const wchar_t* text = nullptr;
    bool utf8 = false;
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = argv[i];
        if (arg == L"--utf8")
            utf8 = true;
        else if (text == nullptr)
            text = argv[i];
        else
            return UsageError(usage);
    }
    if (text == nullptr) return UsageError(usage);
    const std::string bytes = utf8 ? orvex::pal::ToUTF8(text) : orvex::pal::ToMBCS(text, 0);
    unsigned char digest[16] = {};
    opal_DoMD5(bytes.c_str(), digest);
    PrintLine(Hex(digest, sizeof digest, L""));
    return kOk;
}

int RunUuid(int argc, wchar_t** argv) {
    const bool binary = argc == 2 && std::wstring(argv[1]) == L"--binary";
    if (argc > 2 || (argc == 2 && !binary)) return UsageError(L"uuid [--binary]");
    if (binary) {
        unsigned char id[16] = {};
        if (orvex::platform::CreateUID(id) != 1) {
            PrintError(L"opal uuid: the system made no identifier");
            return kFailed;
        }
        PrintLine(Hex(id, sizeof id, L" "));
        return kOk;
    }
    const std::wstring id = orvex::platform::CreateUniqueStringW();
    if (id.empty()) {
        PrintError(L"opal uuid: the system made no identifier");
        return kFailed;
    }
    PrintLine(id);
    return kOk;
}

int RunNow(int argc, wchar_t** /*argv*/) {
    if (argc != 1) return UsageError(L"now");
    opal_SystemTime now{};
    opal_GetSystemTime(&now);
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

int RunPdfDate(int argc, wchar_t** argv) {
    const wchar_t* usage = L"pdfdate DATE [--utc]";
    const wchar_t* date = nullptr;
    bool utc = false;
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = argv[i];
        if (arg == L"--utc")
            utc = true;
        else if (date == nullptr)
            date = argv[i];
        else
            return UsageError(usage);
    }
    if (date == nullptr) return UsageError(usage);
    std::vector<wchar_t> out(1024, L'\0');
    const int answer = opal_PdfTime2LocalTime(date, static_cast<unsigned>(out.size()), out.data(), utc ? 1 : 0);
    PrintLine(L"result: " + std::wstring(out.data()));
    PrintLine(L"answer: " + std::to_wstring(answer));
    return answer ? kOk : kFailed;
}

int RunConvert(int argc, wchar_t** argv) {
    const wchar_t* usage = L"convert --to CP TEXT | --from CP HEXBYTES";
    unsigned codePage = 0;
    if (argc != 4 || !ParseCodePage(argv[2], codePage)) return UsageError(usage);
    const std::wstring direction = argv[1];
    if (direction == L"--to") {
        const std::string bytes = orvex::pal::ToMBCS(argv[3], codePage);
        PrintLine(L"bytes: " + Hex(bytes));
        // An empty result for a non-empty text: the system could not convert.
        return bytes.empty() && argv[3][0] != L'\0' ? kFailed : kOk;
    }
    if (direction == L"--from") {
        std::string bytes;
        if (!ParseHexBytes(argv[3], bytes) || bytes.find('\0') != std::string::npos) {
            PrintError(L"opal convert: HEXBYTES are pairs of hexadecimal digits other than 00");
            return UsageError(usage);
        }
        PrintLine(L"text: " + orvex::pal::ToUCS2(bytes, codePage));
        return kOk;
    }
    return UsageError(usage);
}

int RunAlert(int argc, wchar_t** argv) {
    if (argc != 2 && argc != 3) return UsageError(L"alert MESSAGE [CAPTION]");
    const int answer = opal_Alert(argv[1], argc == 3 ? argv[2] : nullptr);
    PrintLine(L"answer: " + std::to_wstring(answer));
    return kOk;
}

}  // namespace opaltool

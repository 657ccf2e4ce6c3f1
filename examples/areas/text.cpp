// Encodings, PDF dates, digests and identifiers.
#include <cstring>
#include <string>

#include <opal/encoding.h>
#include <opal/identity.h>
#include <opal/opal.h>

#include "check.h"

int main() {
    namespace pal = orvex::pal;
    // The accented letter takes two bytes and the euro sign three, so these 6 units become 9
    // bytes.
    const std::string utf8 = pal::ToUTF8(L"caf\u00e9 \u20ac");
    Check(utf8 == "caf\xc3\xa9 \xe2\x82\xac", "UTF-16 to UTF-8");
    Check(pal::ToUCS2(utf8, 65001) == L"caf\u00e9 \u20ac", "and back");
    Check(pal::ToMBCS(L"caf\u00e9", 1252) == "caf\xe9", "to code page 1252");
    Check(pal::IsWAlpha(L'\u00e9') != 0 && pal::IsWAlpha(L'1') == 0, "alphabetic or not");
    printf("active code page: %u\n", pal::GetActiveCodePage());

    // A PDF date in the default date-and-time format.
    wchar_t date[64];
    // The expected text keeps the hour as written, 10:30, so the +02'00' offset does not shift it.
    Check(opal_PdfTime2LocalTime(L"D:20230415103000+02'00'", 64, date, 0) == 1 &&
              std::wstring(date) == L"04/15/23 10:30:00", "a PDF date");

    unsigned char digest[16];
    opal_DoMD5("abc", digest);
    // Only the first and last of the 16 bytes are compared.
    Check(digest[0] == 0x90 && digest[15] == 0x72, "MD5 of abc");

    const std::wstring id = orvex::platform::CreateUniqueStringW();
    unsigned char bytes[16];
    // 36 characters are 32 hexadecimal digits and 4 hyphens; the first hyphen follows 8 digits, at
    // index 8.
    Check(id.size() == 36 && id[8] == L'-', "a new identifier as text");
    Check(orvex::platform::CreateUID(bytes) == 1, "and as 16 bytes");
    printf("identifier: %ls\n", id.c_str());
    return Finish("text");
}

// Text encodings of the class interface: UTF-16 to and from a Windows code
// page or UTF-8, and two character-set queries.
//
// The functions pass standard strings, so a caller module must share the GCC
// runtime (libstdc++-6.dll, libgcc_s_dw2-1.dll) with OPal.dll.
#ifndef OPAL_ENCODING_H
#define OPAL_ENCODING_H

#if !defined(__cplusplus) || __cplusplus < 201703L
#error "opal/encoding.h is a C++17 header: compile with -std=c++17 or later"
#endif

#include <string>

#include "opal/opal.h"

namespace orvex {
namespace pal {

// UTF-16 to the code page (0 is the active ANSI code page, 65001 UTF-8),
// up to the text's first zero. Characters the page cannot hold come out as
// the system substitutes them. Null text, or a code page the system does not
// support, gives the empty string.
OPAL_API std::string ToMBCS(const std::wstring& text, unsigned int codePage);
OPAL_API std::string ToMBCS(const wchar_t* text, unsigned int codePage);
// ToMBCS with code page 65001.
OPAL_API std::string ToUTF8(const std::wstring& text);
OPAL_API std::string ToUTF8(const wchar_t* text);

// The code page to UTF-16, up to the text's first zero; null text gives the
// empty string. When the system cannot convert (an unsupported code page)
// each byte becomes the character of the same value (0x00-0xFF).
OPAL_API std::wstring ToUCS2(const std::string& text, unsigned int codePage);
OPAL_API std::wstring ToUCS2(const char* text, unsigned int codePage);

// The system's active ANSI code page (GetACP).
OPAL_API unsigned int GetActiveCodePage();
// Non-zero when the 16-bit character is alphabetic in the runtime's current
// locale (iswalpha); test for non-zero, not for 1.
OPAL_API int IsWAlpha(int character);

}  // namespace pal
}  // namespace orvex

#endif  // OPAL_ENCODING_H

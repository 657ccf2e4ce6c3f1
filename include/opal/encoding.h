/// \file opal/encoding.h
/// \brief Text encodings of the class interface: UTF-16 to and from a Windows
/// code page or UTF-8, and two character-set queries.
///
/// The functions pass standard strings, so a caller module must share the GCC
/// runtime (libstdc++-6.dll, libgcc_s_dw2-1.dll) with OPal.dll. Every
/// function may be called from several threads at once and throws only
/// std::bad_alloc when memory runs out.
///
/// The conversions answer as the system's WideCharToMultiByte and
/// MultiByteToWideChar do with flags 0 for the text and its terminator:
/// invalid input (a lone surrogate, a broken UTF-8 sequence) comes out as the
/// system substitutes it, never as a failure, and GetLastError() is left as
/// the system leaves it (untouched on success, its error code when it cannot
/// convert).
#ifndef OPAL_ENCODING_H
#define OPAL_ENCODING_H

#if !defined(__cplusplus) || __cplusplus < 201703L
#error "opal/encoding.h is a C++17 header: compile with -std=c++17 or later"
#endif

#include <string>

#include "opal/opal.h"

namespace orvex {
namespace pal {

/// \brief UTF-16 to a code page, up to the text's first zero. Characters the
/// page cannot hold come out as the system substitutes them.
/// \param text The text.
/// \param codePage 0 for the active ANSI code page, 65001 for UTF-8, or any
/// code page of the system.
/// \return The bytes; the empty string for a code page the system does not
/// support.
OPAL_API std::string ToMBCS(const std::wstring& text, unsigned int codePage);
/// \brief UTF-16 to a code page, up to the text's first zero.
/// \param text The text; null gives the empty string.
/// \param codePage As for ToMBCS(const std::wstring&, unsigned int).
/// \return The bytes; the empty string for null or an unsupported code page.
OPAL_API std::string ToMBCS(const wchar_t* text, unsigned int codePage);
/// \brief UTF-16 to UTF-8: ToMBCS() with code page 65001.
/// \param text The text.
/// \return Its UTF-8 bytes.
OPAL_API std::string ToUTF8(const std::wstring& text);
/// \brief UTF-16 to UTF-8: ToMBCS() with code page 65001.
/// \param text The text; null gives the empty string.
/// \return Its UTF-8 bytes.
OPAL_API std::string ToUTF8(const wchar_t* text);

/// \brief A code page to UTF-16, up to the text's first zero.
/// \param text The bytes.
/// \param codePage 0 for the active ANSI code page, 65001 for UTF-8, or any
/// code page of the system.
/// \return The text. When the system cannot convert (an unsupported code
/// page) each byte becomes the character of the same value (0x00-0xFF).
OPAL_API std::wstring ToUCS2(const std::string& text, unsigned int codePage);
/// \brief A code page to UTF-16, up to the text's first zero.
/// \param text The bytes; null gives the empty string.
/// \param codePage As for ToUCS2(const std::string&, unsigned int).
/// \return The text, as for ToUCS2(const std::string&, unsigned int).
OPAL_API std::wstring ToUCS2(const char* text, unsigned int codePage);

/// \brief The system's active ANSI code page (GetACP).
/// \return The code page's number, e.g. 1252.
OPAL_API unsigned int GetActiveCodePage();
/// \brief Whether a 16-bit character is alphabetic in the runtime's current
/// locale (iswalpha).
/// \param character The character's value.
/// \return Non-zero when alphabetic (test for non-zero, not for 1); 0
/// otherwise.
OPAL_API int IsWAlpha(int character);

}  // namespace pal
}  // namespace orvex

#endif  // OPAL_ENCODING_H

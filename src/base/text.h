// Conversions between UTF-16 and 8-bit text for every part of the library,
// the class interface's ToUTF8, ToMBCS and ToUCS2, the tracer and the tool:
// the one place that sizes and calls the system's converters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace opal::text {

// Code pages as the system names them: 0 is the active ANSI code page.
constexpr unsigned kActiveCodePage = 0;
constexpr unsigned kUtf8 = 65001;

// UTF-16 to the code page, with the system's substitutions for characters
// the page cannot hold (no flags), every unit of the view converted
// (embedded zeros too). Empty for empty text and when the system cannot
// convert (an unsupported code page).
std::string Narrow(std::wstring_view text, unsigned codePage);
// The code page to UTF-16 (no flags), every byte of the view converted;
// empty when the system cannot convert.
std::wstring Widen(std::string_view text, unsigned codePage);

// A zero-terminated text as the system converts it when given its
// terminator (length -1): up to the first zero of the converted text. Null
// text, and a code page the system cannot convert, give the empty string.
// The error state is the system's for that conversion: untouched on
// success, its error code when it cannot convert.
std::string NarrowTerminated(const wchar_t* text, unsigned codePage);
std::wstring WidenTerminated(const char* text, unsigned codePage);

inline std::string ToUtf8(std::wstring_view text) { return Narrow(text, kUtf8); }
inline std::wstring FromUtf8(std::string_view text) { return Widen(text, kUtf8); }

// Each byte as the character of the same value (0x00-0xFF to U+0000-U+00FF),
// no code page applied.
std::wstring WidenBytes(std::string_view bytes);

// The bytes the C runtime's current locale gives each character, as its
// wide-character output would write them, with '?' for a character the
// locale cannot represent (where the runtime's own output would stop).
std::string LocaleBytes(std::wstring_view text);

// The units before the terminator of a zero-terminated text, and the offset
// of the first zero unit in a counted one (its size when there is none).
std::size_t Length(const char* text);
std::size_t Length(const wchar_t* text);
std::size_t FirstZero(const char* text, std::size_t size);
std::size_t FirstZero(const wchar_t* text, std::size_t size);

}  // namespace opal::text

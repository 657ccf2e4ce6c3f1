// Conversions between UTF-16 and 8-bit text, for every part of the library,
// the tracer and the tool: one place that sizes and calls the system's
// converters.
#pragma once

#include <string>
#include <string_view>

namespace opal::text {

// Code pages as the system names them: 0 is the active ANSI code page.
constexpr unsigned kActiveCodePage = 0;
constexpr unsigned kUtf8 = 65001;

// UTF-16 to the code page, with the system's substitutions for characters
// the page cannot hold (no flags). Empty for empty text and when the system
// cannot convert (an unsupported code page).
std::string Narrow(std::wstring_view text, unsigned codePage);
// The code page to UTF-16 (no flags); empty when the system cannot convert.
std::wstring Widen(std::string_view text, unsigned codePage);

inline std::string ToUtf8(std::wstring_view text) { return Narrow(text, kUtf8); }
inline std::wstring FromUtf8(std::string_view text) { return Widen(text, kUtf8); }

// Each byte as the character of the same value (0x00-0xFF to U+0000-U+00FF),
// no code page applied.
std::wstring WidenBytes(std::string_view bytes);

// The bytes the C runtime's current locale gives each character, as its
// wide-character output would write them, with '?' for a character the
// locale cannot represent (where the runtime's own output would stop).
std::string LocaleBytes(std::wstring_view text);

}  // namespace opal::text

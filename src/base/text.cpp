/*
 * Converts text between UTF-16 and 8-bit encodings, through the system's converters, byte by byte,
 * or through the C runtime's locale. The code page conversions call the system twice, first for
 * the size and then for the data, and report failure as empty text. The results are new strings
 * and nothing is kept between calls.
 */
#include "base/text.h"

#include <windows.h>

#include <climits>
#include <cstdlib>

namespace opal::text {

std::string Narrow(std::wstring_view text, unsigned codePage) {
    // The converters take an int length and fail on 0; a larger size would not survive the cast.
    if (text.empty() || text.size() > INT_MAX) return std::string();
    const int length = static_cast<int>(text.size());
    // With an explicit length, embedded nulls are converted and no terminator is counted: the
    // single unit U+20AC gives 3 bytes in UTF-8.
    const int bytes = ::WideCharToMultiByte(codePage, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return std::string();
    std::string result(static_cast<std::size_t>(bytes), '\0');
    const int written =
        ::WideCharToMultiByte(codePage, 0, text.data(), length, result.data(), bytes, nullptr, nullptr);
    result.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
    return result;
}

std::wstring Widen(std::string_view text, unsigned codePage) {
    if (text.empty() || text.size() > INT_MAX) return std::wstring();
    const int length = static_cast<int>(text.size());
    const int units = ::MultiByteToWideChar(codePage, 0, text.data(), length, nullptr, 0);
    if (units <= 0) return std::wstring();
    std::wstring result(static_cast<std::size_t>(units), L'\0');
    const int written = ::MultiByteToWideChar(codePage, 0, text.data(), length, result.data(), units);
    result.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
    return result;
}

std::wstring WidenBytes(std::string_view bytes) {
    std::wstring wide;
    wide.reserve(bytes.size());
    // Going through unsigned char stops sign extension: byte 0xE9 becomes U+00E9, where a signed
    // char would give U+FFE9.
    for (char c : bytes) wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return wide;
}

std::string LocaleBytes(std::wstring_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    char converted[MB_LEN_MAX];
    for (wchar_t c : text) {
        // A null character converts to one zero byte, so it is kept; only a negative result leads
        // to the question mark.
        const int n = std::wctomb(converted, c);
        if (n <= 0)
            bytes.push_back('?');
        else
            bytes.append(converted, static_cast<std::size_t>(n));
    }
    return bytes;
}

}  // namespace opal::text

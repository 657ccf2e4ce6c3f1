// Code-page conversions of the class interface, through the base layer's
// conversions of zero-terminated text.

#include "opal/encoding.h"

#include <windows.h>

#include <cwctype>

#include "base/text.h"

namespace orvex::pal {

std::string ToMBCS(const wchar_t* text, unsigned int codePage) { return opal::text::NarrowTerminated(text, codePage); }

std::string ToMBCS(const std::wstring& text, unsigned int codePage) { return ToMBCS(text.c_str(), codePage); }

std::string ToUTF8(const wchar_t* text) { return ToMBCS(text, CP_UTF8); }

std::string ToUTF8(const std::wstring& text) { return ToMBCS(text.c_str(), CP_UTF8); }

std::wstring ToUCS2(const char* text, unsigned int codePage) {
    if (text == nullptr) return std::wstring();
    std::wstring answer = opal::text::WidenTerminated(text, codePage);
    // The system could not convert (an unsupported code page): each byte
    // stands for the character of the same value.
    if (answer.empty()) answer = opal::text::WidenBytes(std::string_view(text, opal::text::Length(text)));
    return answer;
}

std::wstring ToUCS2(const std::string& text, unsigned int codePage) { return ToUCS2(text.c_str(), codePage); }

unsigned int GetActiveCodePage() { return ::GetACP(); }

int IsWAlpha(int character) { return std::iswalpha(static_cast<wint_t>(static_cast<wchar_t>(character))); }

}  // namespace orvex::pal

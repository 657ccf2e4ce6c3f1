// Code-page conversions of the class interface.
//
// The text is handed to the system with its terminator (length -1), so the
// size asked first covers the terminator, and the answer is read up to the
// first zero of the converted buffer. The second call's count is not
// needed: a failing call leaves the buffer zeroed, which reads as empty.
// Flags are 0 both ways, so the system's substitutions apply.

#include "opal/encoding.h"

#include <windows.h>

#include <cwctype>

#include "base/text.h"

namespace orvex::pal {

std::string ToMBCS(const wchar_t* text, unsigned int codePage) {
    if (text == nullptr) return std::string();
    const int size = ::WideCharToMultiByte(codePage, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return std::string();
    std::string buffer(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(codePage, 0, text, -1, buffer.data(), size, nullptr, nullptr);
    buffer.resize(std::char_traits<char>::length(buffer.c_str()));
    return buffer;
}

std::string ToMBCS(const std::wstring& text, unsigned int codePage) { return ToMBCS(text.c_str(), codePage); }

std::string ToUTF8(const wchar_t* text) { return ToMBCS(text, CP_UTF8); }

std::string ToUTF8(const std::wstring& text) { return ToMBCS(text.c_str(), CP_UTF8); }

std::wstring ToUCS2(const char* text, unsigned int codePage) {
    std::wstring answer;
    if (text == nullptr) return answer;
    const int size = ::MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
    if (size > 0) {
        answer.assign(static_cast<std::size_t>(size), L'\0');
        ::MultiByteToWideChar(codePage, 0, text, -1, answer.data(), size);
        answer.resize(std::char_traits<wchar_t>::length(answer.c_str()));
    }
    if (answer.empty()) {
        // The system could not convert (an unsupported code page): each
        // byte stands for the character of the same value.
        answer = opal::text::WidenBytes(std::string_view(text));
    }
    return answer;
}

std::wstring ToUCS2(const std::string& text, unsigned int codePage) { return ToUCS2(text.c_str(), codePage); }

unsigned int GetActiveCodePage() { return ::GetACP(); }

int IsWAlpha(int character) { return std::iswalpha(static_cast<wint_t>(static_cast<wchar_t>(character))); }

}  // namespace orvex::pal

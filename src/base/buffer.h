// The one way the library writes a result into a caller's buffer, and the
// small conventions of the flat interface's arguments and answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace opal {

// Moves `count` characters from `from` to `to`; the ranges may overlap (an
// input that shares the caller's buffer). A plain forward copy where that
// is safe, which beats the runtime's call for the shortest texts of paths;
// from a whole directory's length on, the runtime's block copy of ranges
// apart is faster.
inline void MoveText(wchar_t* to, const wchar_t* from, std::size_t count) {
    constexpr std::size_t kBlockCopyFrom = 16;
    const auto source = reinterpret_cast<std::uintptr_t>(from);
    const auto target = reinterpret_cast<std::uintptr_t>(to);
    const std::size_t bytes = count * sizeof(wchar_t);
    if (count >= kBlockCopyFrom && (source + bytes <= target || target + bytes <= source)) {
        std::memcpy(to, from, bytes);
    } else if (source >= target || source + bytes <= target) {
        for (std::size_t i = 0; i < count; ++i) to[i] = from[i];
    } else {
        std::memmove(to, from, bytes);
    }
}

// Copies `length` characters of `text` and a terminator into `dest`, which
// holds `capacity` characters. The copy never truncates: when the text does
// not fit, `dest` receives the empty text (if it has room for a terminator)
// and the answer is false. A null `dest` is never written. `text` may lie
// inside `dest`.
bool CopyToBuffer(const wchar_t* text, std::size_t length, wchar_t* dest, unsigned capacity);

inline bool CopyToBuffer(std::wstring_view text, wchar_t* dest, unsigned capacity) {
    return CopyToBuffer(text.data(), text.size(), dest, capacity);
}
inline bool CopyToBuffer(const std::wstring& text, wchar_t* dest, unsigned capacity) {
    return CopyToBuffer(text.data(), text.size(), dest, capacity);
}

// For the operations that test the capacity before copying: when the text
// does not fit, `dest` is left untouched and the answer is false.
inline bool CopyIfFits(std::wstring_view text, wchar_t* dest, unsigned capacity) {
    if (dest == nullptr || text.size() >= capacity) return false;
    return CopyToBuffer(text, dest, capacity);
}

// Leaves the empty text in a destination that has room for it.
inline void ClearBuffer(wchar_t* dest, unsigned capacity) { CopyToBuffer(L"", 0, dest, capacity); }

// Flat answers: 1 for true, 0 for false.
constexpr int Answer(bool ok) { return ok ? 1 : 0; }

// A flat text argument as a string: null is the empty text.
inline std::wstring ToWString(const wchar_t* text) { return text ? std::wstring(text) : std::wstring(); }

// True for a null pointer or a text whose first character is the terminator.
constexpr bool IsNullOrEmpty(const wchar_t* text) { return text == nullptr || text[0] == L'\0'; }
constexpr bool IsNullOrEmpty(const char* text) { return text == nullptr || text[0] == '\0'; }

}  // namespace opal

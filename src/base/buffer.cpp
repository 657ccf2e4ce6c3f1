#include "base/buffer.h"

#include <cstdint>
#include <cstring>

namespace opal {

bool CopyToBuffer(const wchar_t* text, std::size_t length, wchar_t* dest, unsigned capacity) {
    if (dest == nullptr || capacity == 0) return false;
    if (length >= capacity) {
        dest[0] = L'\0';
        return false;
    }
    // The text may be an input that shares the caller's buffer: memmove
    // where a forward copy could overwrite what it has still to read. The
    // plain copy otherwise beats the call for the short texts of paths.
    const auto from = reinterpret_cast<std::uintptr_t>(text);
    const auto to = reinterpret_cast<std::uintptr_t>(dest);
    if (from >= to || from + length * sizeof(wchar_t) <= to) {
        for (std::size_t i = 0; i < length; ++i) dest[i] = text[i];
    } else {
        std::memmove(dest, text, length * sizeof(wchar_t));
    }
    dest[length] = L'\0';
    return true;
}

}  // namespace opal

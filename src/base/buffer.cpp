#include "base/buffer.h"

#include <cstring>

namespace opal {

bool CopyToBuffer(const wchar_t* text, std::size_t length, wchar_t* dest, unsigned capacity) {
    if (dest == nullptr || capacity == 0) return false;
    if (length >= capacity) {
        dest[0] = L'\0';
        return false;
    }
    // memmove: the text may be an input that shares the caller's buffer.
    if (length != 0) std::memmove(dest, text, length * sizeof(wchar_t));
    dest[length] = L'\0';
    return true;
}

}  // namespace opal

#include "base/buffer.h"

namespace opal {

bool CopyToBuffer(const wchar_t* text, std::size_t length, wchar_t* dest, unsigned capacity) {
    if (dest == nullptr || capacity == 0) return false;
    if (length >= capacity) {
        dest[0] = L'\0';
        return false;
    }
    MoveText(dest, text, length);  // the text may lie inside dest
    dest[length] = L'\0';
    return true;
}

}  // namespace opal

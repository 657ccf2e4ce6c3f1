#include "base/joined_copy.h"

#include <cstdint>
#include <string>

#include "base/buffer.h"

namespace opal {
namespace {

bool Overlaps(std::wstring_view piece, const wchar_t* dest, unsigned capacity) {
    const auto begin = reinterpret_cast<std::uintptr_t>(piece.data());
    const auto end = begin + piece.size() * sizeof(wchar_t);
    const auto destBegin = reinterpret_cast<std::uintptr_t>(dest);
    const auto destEnd = destBegin + std::uintptr_t(capacity) * sizeof(wchar_t);
    return !piece.empty() && begin < destEnd && destBegin < end;
}

wchar_t* Append(wchar_t* out, std::initializer_list<std::wstring_view> pieces) {
    for (std::wstring_view piece : pieces) {
        // A plain copy: the pieces of a path are short, and none of them
        // lies where it is written.
        for (wchar_t c : piece) *out++ = c;
    }
    return out;
}

}  // namespace

bool CopyJoined(std::initializer_list<std::wstring_view> pieces, wchar_t* dest, unsigned capacity) {
    std::size_t length = 0;
    bool shared = false;
    for (std::wstring_view piece : pieces) {
        length += piece.size();
        shared = shared || Overlaps(piece, dest, capacity);
    }
    if (dest == nullptr || length >= capacity) {
        ClearBuffer(dest, capacity);  // writes nothing into a null or empty buffer
        return false;
    }
    if (!shared) {
        *Append(dest, pieces) = L'\0';
        return true;
    }
    // An input shares the caller's buffer: writing one piece could overwrite
    // another before it is read.
    wchar_t local[520];
    std::wstring large;
    wchar_t* scratch = local;
    if (length > sizeof(local) / sizeof(local[0])) {
        large.resize(length);
        scratch = large.data();
    }
    Append(scratch, pieces);
    return CopyToBuffer(scratch, length, dest, capacity);
}

}  // namespace opal

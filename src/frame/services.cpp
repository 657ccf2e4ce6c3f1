// Memory, string-length, timing, thread and debugger services, and the
// library's version.

#include <windows.h>

#include <cstring>
#include <limits>

#include "opal/opal.h"

// With 0 bytes the destination is not touched, so it may be null.
OPAL_FUNC(void*) opal_ZeroMemory(void* dest, unsigned int bytes) {
    if (bytes != 0) std::memset(dest, 0, bytes);
    return dest;
}

// The two ranges must not overlap; opal_MoveMemory handles those that do.
OPAL_FUNC(void*) opal_CopyMemory(void* dest, const void* src, unsigned int bytes) {
    if (bytes != 0) std::memcpy(dest, src, bytes);
    return dest;
}

OPAL_FUNC(void*) opal_MoveMemory(void* dest, const void* src, unsigned int bytes) {
    if (bytes != 0) std::memmove(dest, src, bytes);
    return dest;
}

namespace {

// The interface counts in 32 bits: a length past them (possible on x64 only)
// answers 0, as a null text does, never a cut count.
unsigned int Count(std::size_t length) {
    return length <= std::numeric_limits<unsigned int>::max() ? static_cast<unsigned int>(length) : 0;
}

}  // namespace

OPAL_FUNC(unsigned int) opal_StrLenA(const char* text) { return text ? Count(std::strlen(text)) : 0; }

OPAL_FUNC(unsigned int) opal_StrLenW(const opal_char* text) {
    if (text == nullptr) return 0;
    const opal_char* end = text;
    while (*end) ++end;
    return Count(static_cast<std::size_t>(end - text));
}

// Milliseconds since the system started, wrapping to 0 after about 49.7 days. Unsigned subtraction
// still gives the right interval across the wrap: 0x10 - 0xFFFFFFF0 is 32.
OPAL_FUNC(unsigned int) opal_GetTickCount(void) { return ::GetTickCount(); }

OPAL_FUNC(unsigned int) opal_GetCurrentThreadId(void) { return ::GetCurrentThreadId(); }

// Null is sent as empty text.
OPAL_FUNC(void) opal_OutputDebugStringA(const char* text) { ::OutputDebugStringA(text ? text : ""); }

OPAL_FUNC(void) opal_OutputDebugStringW(const opal_char* text) { ::OutputDebugStringW(text ? text : L""); }

OPAL_FUNC(unsigned int) opal_GetVersion(void) { return OPAL_VERSION; }

OPAL_FUNC(const opal_char*) opal_GetVersionString(void) {
    static const opal_char kVersion[] = L"" OPAL_VERSION_STRING;
    return kVersion;
}

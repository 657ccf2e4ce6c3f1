#include "base/text.h"

#include <windows.h>

#include <emmintrin.h>

#include <climits>
#include <cstdint>
#include <cstdlib>

namespace opal::text {
namespace {

// Texts up to these sizes are converted in one call into a buffer on the
// stack that holds 4 bytes for each unit (narrowing) or a unit for each byte
// (widening), more than any code page needs but the rare stateful ones; a
// text that does not fit or does not convert, and every longer one, is
// sized first.
constexpr int kStackUnits = 2048;
constexpr int kStackBytes = 4 * kStackUnits;
constexpr int kStackWideBytes = 4096;

// The scans for a zero unit read 16 bytes at a time where the processor has
// SSE2, which the library's baseline does not assume.
#define OPAL_SSE2 __attribute__((target("sse2")))

bool HasSse2() {
    static const bool has = __builtin_cpu_supports("sse2");
    return has;
}

// The mask of the zero units of the 16 bytes at `at`: one bit for each byte
// of a zero unit.
template <typename Char>
OPAL_SSE2 inline unsigned Zeros(__m128i block) {
    const __m128i zero = _mm_setzero_si128();
    return static_cast<unsigned>(
        _mm_movemask_epi8(sizeof(Char) == 1 ? _mm_cmpeq_epi8(block, zero) : _mm_cmpeq_epi16(block, zero)));
}
template <typename Char>
OPAL_SSE2 inline unsigned ZerosAt(const Char* at) {
    return Zeros<Char>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
}
template <typename Char>
OPAL_SSE2 inline unsigned ZerosAtAligned(std::uintptr_t at) {
    return Zeros<Char>(_mm_load_si128(reinterpret_cast<const __m128i*>(at)));
}

template <typename Char>
OPAL_SSE2 std::size_t FirstZeroSse2(const Char* text, std::size_t size) {
    constexpr std::size_t kUnits = 16 / sizeof(Char);
    std::size_t at = 0;
    // Four blocks a step until one holds a zero.
    for (; at + 4 * kUnits <= size; at += 4 * kUnits)
        if ((ZerosAt(text + at) | ZerosAt(text + at + kUnits) | ZerosAt(text + at + 2 * kUnits) |
             ZerosAt(text + at + 3 * kUnits)) != 0)
            break;
    for (; at + kUnits <= size; at += kUnits)
        if (const unsigned mask = ZerosAt(text + at))
            return at + static_cast<std::size_t>(__builtin_ctz(mask)) / sizeof(Char);
    for (; at < size; ++at)
        if (text[at] == 0) return at;
    return size;
}

// A terminated text is read in aligned blocks, which never cross into a
// page the text does not reach; the bytes before the text in its first
// block are masked off.
template <typename Char>
OPAL_SSE2 std::size_t LengthSse2(const Char* text) {
    const auto start = reinterpret_cast<std::uintptr_t>(text);
    std::uintptr_t block = start & ~std::uintptr_t{15};
    unsigned mask = ZerosAtAligned<Char>(block) & (0xFFFFu << (start - block));
    while (mask == 0) {
        block += 16;
        // Whole cache lines of four blocks, once the scan reaches one.
        if ((block & 63) == 0)
            while ((ZerosAtAligned<Char>(block) | ZerosAtAligned<Char>(block + 16) | ZerosAtAligned<Char>(block + 32) | ZerosAtAligned<Char>(block + 48)) == 0)
                block += 64;
        mask = ZerosAtAligned<Char>(block);
    }
    return (block + static_cast<std::uintptr_t>(__builtin_ctz(mask)) - start) / sizeof(Char);
}

template <typename Char>
std::size_t FirstZeroOf(const Char* text, std::size_t size) {
    if (HasSse2()) return FirstZeroSse2(text, size);
    for (std::size_t at = 0; at < size; ++at)
        if (text[at] == 0) return at;
    return size;
}

template <typename Char>
std::size_t LengthOf(const Char* text) {
    // A wide text at an odd address does not fill aligned blocks with whole
    // units.
    if (HasSse2() && reinterpret_cast<std::uintptr_t>(text) % sizeof(Char) == 0) return LengthSse2(text);
    const Char* end = text;
    while (*end != 0) ++end;
    return static_cast<std::size_t>(end - text);
}

int SystemConvert(unsigned codePage, const wchar_t* text, int length, char* out, int capacity) {
    return ::WideCharToMultiByte(codePage, 0, text, length, out, capacity, nullptr, nullptr);
}
int SystemConvert(unsigned codePage, const char* text, int length, wchar_t* out, int capacity) {
    return ::MultiByteToWideChar(codePage, 0, text, length, out, capacity);
}

// What a conversion answers when the system's second call fails after its
// size query succeeded: nothing, or what that call wrote into the zeroed
// buffer before it failed, up to the first zero.
enum class Failed { kEmpty, kWritten };

// The system's conversion of `length` units (1 to INT_MAX) as its two calls
// (size, then convert) give it, all that they write. A short text is tried
// first in one call into the stack; when that call fails, the caller's
// error state goes back and the two calls answer, failure and error state
// included.
template <typename Result, typename Char>
Result ConvertUnits(const Char* text, int length, unsigned codePage, Failed failed) {
    using Unit = typename Result::value_type;
    constexpr int kStackInput = sizeof(Unit) == 1 ? kStackUnits : kStackWideBytes;
    constexpr int kStackOutput = sizeof(Unit) == 1 ? kStackBytes : kStackWideBytes;
    if (length <= kStackInput) {
        Unit buffer[kStackOutput];
        const DWORD before = ::GetLastError();
        const int written = SystemConvert(codePage, text, length, buffer, kStackOutput);
        if (written > 0) return Result(buffer, static_cast<std::size_t>(written));
        ::SetLastError(before);
    }
    const int size = SystemConvert(codePage, text, length, static_cast<Unit*>(nullptr), 0);
    if (size <= 0) return Result();
    Result result(static_cast<std::size_t>(size), Unit());
    const int written = SystemConvert(codePage, text, length, result.data(), size);
    if (written > 0)
        result.resize(static_cast<std::size_t>(written));
    else if (failed == Failed::kEmpty)
        result.clear();
    else
        result.resize(FirstZeroOf(result.data(), result.size()));
    return result;
}

// The text with its terminator, as the system reads length -1; cut at the
// first zero the conversion gives.
template <typename Result, typename Char>
Result ConvertTerminated(const Char* text, unsigned codePage) {
    if (text == nullptr) return Result();
    const std::size_t length = LengthOf(text);
    if (length >= INT_MAX) return Result();
    Result result = ConvertUnits<Result>(text, static_cast<int>(length) + 1, codePage, Failed::kWritten);
    // In UTF-8 only a zero converts to a zero, so the one zero of the answer
    // is the terminator's, at its end; a code page's table may map other
    // units to zero.
    if (codePage == kUtf8 && !result.empty() && result.back() == 0)
        result.pop_back();
    else
        result.resize(FirstZeroOf(result.data(), result.size()));
    return result;
}

}  // namespace

std::size_t Length(const char* text) { return LengthOf(text); }
std::size_t Length(const wchar_t* text) { return LengthOf(text); }
std::size_t FirstZero(const char* text, std::size_t size) { return FirstZeroOf(text, size); }
std::size_t FirstZero(const wchar_t* text, std::size_t size) { return FirstZeroOf(text, size); }

std::string Narrow(std::wstring_view text, unsigned codePage) {
    if (text.empty() || text.size() > INT_MAX) return std::string();
    return ConvertUnits<std::string>(text.data(), static_cast<int>(text.size()), codePage, Failed::kEmpty);
}

std::wstring Widen(std::string_view text, unsigned codePage) {
    if (text.empty() || text.size() > INT_MAX) return std::wstring();
    return ConvertUnits<std::wstring>(text.data(), static_cast<int>(text.size()), codePage, Failed::kEmpty);
}

std::string NarrowTerminated(const wchar_t* text, unsigned codePage) {
    return ConvertTerminated<std::string>(text, codePage);
}

std::wstring WidenTerminated(const char* text, unsigned codePage) {
    return ConvertTerminated<std::wstring>(text, codePage);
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

// The base layer's text conversions and zero scans, linked from the
// library's objects.

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/text.h"
#include "support/guarded_buffer.h"

namespace {

using opaltest::GuardedBuffer;

// The scans find the first zero wherever the text starts and ends within its
// blocks, and a terminated text that ends at the last unit before an
// inaccessible page is read without a fault.
TEST(TextScan, LengthAndFirstZeroAtEveryOffset) {
    constexpr unsigned kUnits = 4096;
    GuardedBuffer buffer(kUnits);
    wchar_t* const wide = buffer.data();
    char* const bytes = reinterpret_cast<char*>(wide);
    constexpr std::size_t kBytes = kUnits * sizeof(wchar_t);
    for (std::size_t start = 0; start < 64; ++start)
        for (std::size_t length : {0u, 1u, 7u, 8u, 15u, 16u, 17u, 31u, 32u, 33u, 63u, 64u, 65u, 127u, 200u, 1000u}) {
            SCOPED_TRACE("start " + std::to_string(start) + ", length " + std::to_string(length));
            buffer.Fill(L'x');
            wide[start + length] = L'\0';
            EXPECT_EQ(length, opal::text::Length(wide + start));
            EXPECT_EQ(length, opal::text::FirstZero(wide + start, kUnits - start));
            EXPECT_EQ(length, opal::text::FirstZero(wide + start, length + 1));
            EXPECT_EQ(length, opal::text::FirstZero(wide + start, length)) << "no zero within the size";

            std::memset(bytes, 'x', kBytes);
            bytes[start + length] = '\0';
            EXPECT_EQ(length, opal::text::Length(bytes + start));
            EXPECT_EQ(length, opal::text::FirstZero(bytes + start, kBytes - start));
            EXPECT_EQ(length, opal::text::FirstZero(bytes + start, length));

            // A wide text at an odd address.
            wchar_t* odd = reinterpret_cast<wchar_t*>(bytes + 2 * start + 1);
            std::memset(bytes, 'x', kBytes);
            std::memset(odd + length, 0, sizeof(wchar_t));
            EXPECT_EQ(length, opal::text::Length(odd));
            EXPECT_EQ(length, opal::text::FirstZero(odd, length + 1));
        }
    for (std::size_t length : {0u, 1u, 15u, 16u, 100u, kUnits - 1}) {
        SCOPED_TRACE("at the page's end, length " + std::to_string(length));
        buffer.Fill(L'x');
        wide[kUnits - 1] = L'\0';
        EXPECT_EQ(length, opal::text::Length(wide + kUnits - 1 - length));
        EXPECT_EQ(length, opal::text::FirstZero(wide + kUnits - 1 - length, length + 1));
        std::memset(bytes, 'x', kBytes);
        bytes[kBytes - 1] = '\0';
        EXPECT_EQ(length, opal::text::Length(bytes + kBytes - 1 - length));
        EXPECT_EQ(std::size_t{0}, opal::text::FirstZero(bytes + kBytes - 1, 1));
    }
}

// The counted conversions convert every unit, embedded zeros too, as the
// system's two calls on the view's length do (nothing when the second one
// fails), and leave the caller's error state as those calls do.
TEST(TextConversion, NarrowAndWidenAsTheSystemsCountedConversion) {
    // The empty text is answered without a call.
    auto systemNarrow = [](const std::wstring& text, unsigned codePage) {
        if (text.empty()) return std::string();
        const int n = ::WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                            nullptr, nullptr);
        if (n <= 0) return std::string();
        std::string out(static_cast<std::size_t>(n), '\0');
        const int written = ::WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()),
                                                  out.data(), n, nullptr, nullptr);
        out.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
        return out;
    };
    auto systemWiden = [](const std::string& text, unsigned codePage) {
        if (text.empty()) return std::wstring();
        const int n = ::MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
        if (n <= 0) return std::wstring();
        std::wstring out(static_cast<std::size_t>(n), L'\0');
        const int written =
            ::MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
        out.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
        return out;
    };
    std::wstring long1252(5000, L'\u00e9');
    const std::vector<std::wstring> wides = {
        L"a", std::wstring(L"a\0b\0", 4), L"caf\u00e9 \u20ac", L"\u65e5\u672c\xd83d\xde00", L"a\xd800",
        std::wstring(2048, L'\u6f22'), long1252, L"\x01\x1f\x7f", L"\xf041\xf0ff",
    };
    // The symbol page converts control characters and U+F020-U+F0FF only,
    // and its size query does not look at the text.
    const unsigned pages[] = {1252, 932, CP_UTF8, CP_ACP, CP_SYMBOL, 12345};
    constexpr DWORD kCallersError = 0x2BADF00D;
    // The answer and the error state of the system's call and of the
    // library's on the same text.
    auto expectSame = [&](auto system, auto library) {
        ::SetLastError(kCallersError);
        const auto expected = system();
        const DWORD expectedError = ::GetLastError();
        ::SetLastError(kCallersError);
        const auto answer = library();
        const DWORD error = ::GetLastError();
        EXPECT_EQ(expected, answer);
        EXPECT_EQ(expectedError, error);
    };
    for (const std::wstring& text : wides)
        for (unsigned codePage : pages) {
            SCOPED_TRACE("code page " + std::to_string(codePage) + ", " + std::to_string(text.size()) + " units");
            expectSame([&] { return systemNarrow(text, codePage); }, [&] { return opal::text::Narrow(text, codePage); });
            const std::string bytes = systemNarrow(text, codePage);
            expectSame([&] { return systemWiden(bytes, codePage); }, [&] { return opal::text::Widen(bytes, codePage); });
        }
    ::SetLastError(kCallersError);
    EXPECT_EQ("", opal::text::Narrow(L"", CP_UTF8));
    EXPECT_EQ(L"", opal::text::Widen("", CP_UTF8));
    EXPECT_EQ(kCallersError, ::GetLastError());
}

}  // namespace

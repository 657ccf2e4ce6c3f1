// MD5 digests and UUIDs, through OPal.dll.

#include <windows.h>
#include <rpc.h>

#include <cstring>
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "opal/identity.h"
#include "opal/opal.h"
#include "support/code_patch.h"

namespace {

// Writes the high half of each byte first and keeps leading zeros, so 0x0c becomes "0c" and 16
// bytes always give 32 digits.
std::string Hex(const unsigned char* bytes, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (size_t i = 0; i < n; ++i) {
        hex.push_back(digits[bytes[i] >> 4]);
        hex.push_back(digits[bytes[i] & 15]);
    }
    return hex;
}

std::string Md5(const char* input) {
    // Zeroed so that a call that writes nothing shows up as 32 zeros in the comparison and not as
    // leftover stack content.
    unsigned char digest[16] = {};
    opal_DoMD5(input, digest);
    return Hex(digest, 16);
}

// RFC 1321, appendix A.5.
TEST(Md5, TheRfcTestSuite) {
    // The last two inputs pass the 64-byte block of MD5: 62 characters leave no room for the
    // padding and length, and 80 characters need a second block for the text itself.
    const struct {
        const char* input;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.digest, Md5(c.input)) << '"' << c.input << '"';
}

// The million "a" of the RFC's companion vector, starting at every offset
// within an aligned block: the input is counted up to its terminator
// wherever it lies.
TEST(Md5, AMillionLettersAtEveryAlignment) {
    constexpr std::size_t kLetters = 1000000;
    std::vector<char> buffer(kLetters + 64, 'a');
    for (std::size_t start = 0; start < 32; ++start) {
        std::fill(buffer.begin(), buffer.end(), 'a');
        char* input = buffer.data() + start;
        input[kLetters] = '\0';
        EXPECT_EQ("7707d6ae4e027c70eea2a935c2296f21", Md5(input)) << "starting at " << start;
    }
}

TEST(Md5, StopsAtTheFirstZeroByte) {
    const char input[] = "abc\0def";
    EXPECT_EQ(Md5("abc"), Md5(input));
}

TEST(Md5, NullInputOrDestinationWritesNothing) {
    unsigned char digest[16];
    // A known fill makes any write visible. The last call has no buffer to inspect and passes by
    // returning.
    std::memset(digest, 0x5a, sizeof digest);
    opal_DoMD5(nullptr, digest);
    for (unsigned char b : digest) EXPECT_EQ(0x5a, b);
    opal_DoMD5("abc", nullptr);
}

// 36 characters, hyphens at 8, 13, 18 and 23, lower-case hexadecimal
// elsewhere, version 4 and the RFC 4122 variant.
template <typename Char>
void ExpectUuidForm(const std::basic_string<Char>& text) {
    // Guards the fixed positions read below. In a helper, ASSERT leaves only the helper, and the
    // calling test goes on.
    ASSERT_EQ(36u, text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const Char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23)
            EXPECT_EQ('-', c) << i;
        else
            EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << i;
    }
    // Position 14 opens the third group and holds the version. Position 19 opens the fourth, where
    // the variant's top bits 10 allow only 8, 9, a and b.
    EXPECT_EQ('4', text[14]);
    EXPECT_NE(std::string("89ab").find(static_cast<char>(text[19])), std::string::npos);
}

TEST(Uuid, TextForms) {
    ExpectUuidForm(orvex::platform::CreateUniqueStringW());
    ExpectUuidForm(orvex::platform::CreateUniqueStringA());
}

TEST(Uuid, TenThousandWithoutARepeat) {
    std::set<std::wstring> seen;
    for (int i = 0; i < 10000; ++i) {
        const std::wstring id = orvex::platform::CreateUniqueStringW();
        // Checked before the insertion, so that empty text from a failed call is not reported as a
        // repeat.
        ASSERT_EQ(36u, id.size());
        ASSERT_TRUE(seen.insert(id).second) << "repeated after " << i << " calls";
    }
}

// The 16 bytes are the system's GUID record as it lies in memory: its text
// is the system's own conversion, the first group is the first four bytes
// in reverse order, and the version is the high nibble of byte 7.
TEST(Uuid, BinaryLayoutIsTheGuidRecord) {
    unsigned char bytes[16] = {};
    ASSERT_EQ(1, orvex::platform::CreateUID(bytes));
    UUID id;
    std::memcpy(&id, bytes, sizeof id);
    RPC_WSTR text = nullptr;
    ASSERT_EQ(RPC_S_OK, ::UuidToStringW(&id, &text));
    // Copied before the system's string is freed in the next line.
    const std::wstring form(reinterpret_cast<wchar_t*>(text));
    ::RpcStringFreeW(&text);
    ExpectUuidForm(form);
    // The first field is a little-endian 32-bit number: bytes 78 56 34 12 read as "12345678" in
    // the text.
    const unsigned char reversed[4] = {bytes[3], bytes[2], bytes[1], bytes[0]};
    const std::string first = Hex(reversed, 4);
    EXPECT_EQ(std::wstring(first.begin(), first.end()), form.substr(0, 8));
    // The third field lies in bytes 6 and 7, low byte first, so 0x4abc is stored as bc 4a and the
    // version sits in byte 7.
    EXPECT_EQ(4, bytes[7] >> 4);
    EXPECT_EQ(0, orvex::platform::CreateUID(nullptr));
}

RPC_STATUS g_status = RPC_S_OK;
// Fills the identifier even when it reports failure, so a test can see whether those bytes were
// passed on. The status is a global because a plain function in an import table can carry no state
// of its own.
RPC_STATUS RPC_ENTRY FakeUuidCreate(UUID* id) {
    std::memset(id, 0x11, sizeof *id);
    return g_status;
}

// The system's two kinds of failure: an identifier unique to this computer
// only serves the binary form alone; none at all serves nothing.
TEST(Uuid, SystemFailures) {
    // The library binds UuidCreate at its first call: the system's function
    // itself is diverted.
    opaltest::CodePatch create{L"rpcrt4.dll", "UuidCreate", reinterpret_cast<void*>(&FakeUuidCreate)};
    unsigned char bytes[16];
    g_status = RPC_S_UUID_LOCAL_ONLY;
    std::memset(bytes, 0, sizeof bytes);
    EXPECT_EQ(1, orvex::platform::CreateUID(bytes));
    EXPECT_EQ(0x11, bytes[15]);
    EXPECT_EQ(L"", orvex::platform::CreateUniqueStringW());
    EXPECT_EQ("", orvex::platform::CreateUniqueStringA());

    g_status = RPC_S_UUID_NO_ADDRESS;
    std::memset(bytes, 0, sizeof bytes);
    EXPECT_EQ(0, orvex::platform::CreateUID(bytes));
    for (unsigned char b : bytes) EXPECT_EQ(0, b);
    EXPECT_EQ(L"", orvex::platform::CreateUniqueStringW());
}

}  // namespace

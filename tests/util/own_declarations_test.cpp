// A caller module built with the same toolchain may declare the class
// interface's free functions itself, without the library's headers: the
// names it links against are the ones the library exports.

#include <string>

#include <gtest/gtest.h>

namespace orvex {
namespace pal {
std::string ToUTF8(const std::wstring&);
std::string ToUTF8(const wchar_t*);
std::string ToMBCS(const std::wstring&, unsigned int codePage);
std::string ToMBCS(const wchar_t*, unsigned int codePage);
std::wstring ToUCS2(const std::string&, unsigned int codePage);
std::wstring ToUCS2(const char*, unsigned int codePage);
unsigned int GetActiveCodePage();
int IsWAlpha(int);
}  // namespace pal
namespace platform {
int CreateUID(unsigned char* const destination);
std::string CreateUniqueStringA();
std::wstring CreateUniqueStringW();
}  // namespace platform
}  // namespace orvex

namespace {

TEST(OwnDeclarations, EveryFreeFunctionLinks) {
    using namespace orvex;
    EXPECT_EQ("\xc3\xa9", pal::ToUTF8(std::wstring(L"\u00e9")));
    EXPECT_EQ("\xc3\xa9", pal::ToUTF8(L"\u00e9"));
    EXPECT_EQ("\xe9", pal::ToMBCS(std::wstring(L"\u00e9"), 1252));
    EXPECT_EQ("\xe9", pal::ToMBCS(L"\u00e9", 1252));
    EXPECT_EQ(L"\u00e9", pal::ToUCS2(std::string("\xe9"), 1252));
    EXPECT_EQ(L"\u00e9", pal::ToUCS2("\xe9", 1252));
    EXPECT_NE(0u, pal::GetActiveCodePage());
    EXPECT_NE(0, pal::IsWAlpha(L'x'));
    unsigned char id[16];
    EXPECT_EQ(1, platform::CreateUID(id));
    EXPECT_EQ(36u, platform::CreateUniqueStringA().size());
    EXPECT_EQ(36u, platform::CreateUniqueStringW().size());
}

}  // namespace

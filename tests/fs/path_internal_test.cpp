// Internal path helpers, linked from the library's objects.

#include <gtest/gtest.h>

#include "fs/path.h"
#include "fs/traverse.h"

namespace {

// A doubled backslash loses only one, and a forward slash is not touched. The root "\" becomes the
// empty text, so a caller that passes a root has to expect that.
TEST(TrimTrailingBackslash, RemovesOneFinalBackslashOnly) {
    using opal::fs::TrimTrailingBackslash;
    EXPECT_EQ(L"C:\\fonts", TrimTrailingBackslash(L"C:\\fonts\\"));
    EXPECT_EQ(L"C:\\fonts\\", TrimTrailingBackslash(L"C:\\fonts\\\\"));
    EXPECT_EQ(L"C:\\fonts/", TrimTrailingBackslash(L"C:\\fonts/"));
    EXPECT_EQ(L"C:\\fonts", TrimTrailingBackslash(L"C:\\fonts"));
    EXPECT_EQ(L"", TrimTrailingBackslash(L"\\"));
    EXPECT_EQ(L"", TrimTrailingBackslash(L""));
}

TEST(IsFullyQualified, OnlyADriveWithItsRootOrANetworkPath) {
    using opal::fs::IsFullyQualified;
    for (const wchar_t* p : {L"C:\\", L"C:\\docs", L"z:/docs", L"\\\\server\\share", L"//server/share"})
        EXPECT_TRUE(IsFullyQualified(p)) << p;
    // "C:" and "C:docs" still depend on the drive's current directory, and "\docs" on the current
    // drive. "1:\docs" fails because a drive must be a letter.
    for (const wchar_t* p : {L"C:", L"C:docs", L"\\docs", L"/docs", L"docs", L"1:\\docs", L"", L":\\"})
        EXPECT_FALSE(IsFullyQualified(p)) << p;
    EXPECT_FALSE(IsFullyQualified(nullptr));
}

}  // namespace

namespace {

TEST(IsVolumeRoot, DrivesAndSharesOnly) {
    // A share counts as a root with or without its final separator, and so do "\\" and a server
    // alone. One more component after the root makes it an ordinary folder, with or without the
    // "\\?\" prefix.
    const struct {
        const wchar_t* path;
        bool root;
    } cases[] = {
        {L"C:\\", true},           {L"C:", true},
        {L"Z:/", true},            {L"\\\\", true},
        {L"\\\\server", true},     {L"\\\\server\\share", true},
        {L"\\\\server\\share\\", true}, {L"\\\\?\\C:\\", true},
        {L"C:\\a", false},         {L"C:\\a\\", false},
        {L"\\\\server\\share\\a", false}, {L"\\\\?\\C:\\a", false},
        {L"a", false},             {L"", false},
    };
    // PrintToString puts the path in quotes, so the empty one can be seen in a failure message.
    for (const auto& c : cases) EXPECT_EQ(c.root, opal::fs::IsVolumeRoot(c.path)) << testing::PrintToString(c.path);
}

}  // namespace

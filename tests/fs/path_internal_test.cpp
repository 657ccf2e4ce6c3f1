// Internal path helpers, linked from the library's objects.

#include <gtest/gtest.h>

#include "fs/path.h"

namespace {

TEST(TrimTrailingBackslash, RemovesOneFinalBackslashOnly) {
    using opal::fs::TrimTrailingBackslash;
    EXPECT_EQ(L"C:\\fonts", TrimTrailingBackslash(L"C:\\fonts\\"));
    EXPECT_EQ(L"C:\\fonts\\", TrimTrailingBackslash(L"C:\\fonts\\\\"));
    EXPECT_EQ(L"C:\\fonts/", TrimTrailingBackslash(L"C:\\fonts/"));
    EXPECT_EQ(L"C:\\fonts", TrimTrailingBackslash(L"C:\\fonts"));
    EXPECT_EQ(L"", TrimTrailingBackslash(L"\\"));
    EXPECT_EQ(L"", TrimTrailingBackslash(L""));
}

}  // namespace

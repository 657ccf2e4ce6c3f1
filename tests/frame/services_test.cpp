#include <gtest/gtest.h>
#include "opal/opal.h"
TEST(Smoke, Len) { EXPECT_EQ(3u, opal_StrLenW(L"abc")); }

#include "Runtime/Utilities/StringUtility.h"
#include <gtest/gtest.h>
TEST(StringUtility, StrICmp) { EXPECT_EQ(StrICmp("CVS", "cvs"), 0); EXPECT_LT(StrICmp("a", "B"), 0); }

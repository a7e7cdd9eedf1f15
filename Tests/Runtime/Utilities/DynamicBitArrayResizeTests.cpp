/*
 * Checks that resizing a bit array keeps the surviving bits, gives gained bits the fill value and
 * leaves the unused bits of the last word clear, and that single bits can be assigned through a
 * reference object.
 */
#include "Runtime/Utilities/DynamicBitArray.h"

#include <gtest/gtest.h>

TEST(DynamicBitArrayResize, GainedBitsTakeTheFillAndLostBitsAreCleared)
{
    DynamicBitArray bits(40);
    bits.Set(3);
    bits.Set(39);

    bits.Resize(70, true);
    EXPECT_EQ(bits.GetBitCount(), 70u);
    EXPECT_EQ(bits.GetWordCount(), 3u);
    EXPECT_TRUE(bits.Test(3));
    EXPECT_FALSE(bits.Test(4));
    EXPECT_FALSE(bits.Test(38));
    EXPECT_TRUE(bits.Test(39));
    for (uint32_t i = 40; i < 70; ++i)
        EXPECT_TRUE(bits.Test(i)) << i;
    // 70 - 64 = 6 bits are used in the last word, hence 0x3F.
    EXPECT_EQ(bits.GetWords()[2], 0x3Fu) << "bits beyond the count stay clear";

    bits.Resize(80, false);
    for (uint32_t i = 70; i < 80; ++i)
        EXPECT_FALSE(bits.Test(i)) << i;
    EXPECT_TRUE(bits.Test(69));

    bits.Resize(5);
    EXPECT_EQ(bits.GetWordCount(), 1u);
    EXPECT_EQ(bits.GetWords()[0], 1u << 3);

    bits.Resize(0);
    EXPECT_EQ(bits.GetWords(), nullptr);
    EXPECT_EQ(bits.GetWordCount(), 0u);
    bits.Resize(33, true);
    EXPECT_EQ(bits.GetWords()[0], ~0u);
    EXPECT_EQ(bits.GetWords()[1], 1u);
}

TEST(DynamicBitArrayResize, BitReferenceAndUnusedBits)
{
    DynamicBitArray bits(36);
    bits[35] = true;
    bits[0] = true;
    EXPECT_TRUE(bits.Test(35));
    EXPECT_TRUE(bool(bits[0]));
    // Copies the value of bit 1, which is clear, rather than rebinding the reference.
    bits[0] = bits[1];
    EXPECT_FALSE(bits.Test(0));
    const DynamicBitArray& view = bits;
    EXPECT_TRUE(view[35]);

    // Writing a whole word also sets bits past the count; 36 - 32 = 4 bits are in use, so clearing
    // leaves 0xF.
    bits.GetWords()[1] = ~0u;
    bits.ClearUnusedBits();
    EXPECT_EQ(bits.GetWords()[1], 0xFu);
}

/*
 * Checks finding the highest and lowest set bit of a word, the channel layout a pixel format
 * derives from its masks, and an array of bits packed into 32-bit words. The first two run tables
 * of inputs with expected results. The bit array is checked through its raw words, where bit i
 * sits in word i / 32 at position i % 32, and then through copies and moves that must not disturb
 * each other.
 */
#include "Runtime/Utilities/BitUtility.h"
#include "Runtime/Utilities/DynamicBitArray.h"
#include "Runtime/Utilities/PixelFormat.h"

#include <gtest/gtest.h>

#include <utility>

TEST(BitUtility, HighestAndLowestBit)
{
    struct Case
    {
        uint32_t word;
        int highest, lowest;
    };
    // A zero word has no set bit and answers -1 for both. 0x00012340 has bits 16, 13, 9, 8 and 6
    // set, hence 16 and 6.
    const Case cases[] = {
        {0, -1, -1},          {1, 0, 0},           {2, 1, 1},           {3, 1, 0},
        {6, 2, 1},            {0x80, 7, 7},        {0x100, 8, 8},       {0xF800, 15, 11},
        {0x7E0, 10, 5},       {0x10000, 16, 16},   {0x00FF0000, 23, 16}, {0x01000000, 24, 24},
        {0x80000000, 31, 31}, {0xFFFFFFFF, 31, 0}, {0x80000001, 31, 0},  {0x00012340, 16, 6},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(HighestBit(c.word), c.highest) << std::hex << c.word;
        EXPECT_EQ(LowestBit(c.word), c.lowest) << std::hex << c.word;
    }
    // Every single-bit word.
    for (int i = 0; i < 32; ++i)
    {
        EXPECT_EQ(HighestBit(1u << i), i);
        EXPECT_EQ(LowestBit(1u << i), i);
    }
}

TEST(BitUtility, PixelFormatDescriptors)
{
    struct Case
    {
        uint32_t bpp, r, g, b, a, flags;
        uint8_t rWidth, gWidth, bWidth, aWidth;
        uint8_t rTop, gTop, bTop, aTop;
    };
    // Each top value is the index of the channel's highest bit: green 0x7E0 covers bits 5 to 10,
    // so its width is 6 and its top 10. An empty mask gives width 0 and top 255.
    const Case cases[] = {
        // 5-6-5
        {16, 0xF800, 0x7E0, 0x1F, 0, 0x80000000, 5, 6, 5, 0, 15, 10, 4, 255},
        // 8-8-8, red lowest
        {24, 0xFF, 0xFF00, 0xFF0000, 0, 0x80000000, 8, 8, 8, 0, 7, 15, 23, 255},
        // 8-8-8-8, alpha highest
        {32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 0x80000000, 8, 8, 8, 8, 23, 15, 7, 31},
        // 4-4-4-4
        {16, 0x0F00, 0x00F0, 0x000F, 0xF000, 0x80000000, 4, 4, 4, 4, 11, 7, 3, 15},
        // alpha only
        {8, 0, 0, 0, 0xFF, 0x80000000, 0, 0, 0, 8, 255, 255, 255, 7},
        // the 128-bit format's flag, masks empty
        {128, 0, 0, 0, 0, 0x20000000, 0, 0, 0, 0, 255, 255, 255, 255},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.bpp << " " << std::hex << c.r << " " << c.g << " " << c.b << " " << c.a);
        PixelFormat f(c.bpp, c.r, c.g, c.b, c.a, c.flags);
        // For 16 bits per pixel and flag 0x80000000 the type word is 0x90000010.
        EXPECT_EQ(f.type, c.bpp | 0x10000000u | c.flags);
        EXPECT_EQ(f.GetBitsPerPixel(), c.bpp);
        EXPECT_EQ(f.redMask, c.r);
        EXPECT_EQ(f.alphaMask, c.a);
        EXPECT_EQ(f.redWidth, c.rWidth);
        EXPECT_EQ(f.greenWidth, c.gWidth);
        EXPECT_EQ(f.blueWidth, c.bWidth);
        EXPECT_EQ(f.alphaWidth, c.aWidth);
        EXPECT_EQ(f.redTop, c.rTop);
        EXPECT_EQ(f.greenTop, c.gTop);
        EXPECT_EQ(f.blueTop, c.bTop);
        EXPECT_EQ(f.alphaTop, c.aTop);
    }
    // A mask with a hole counts from its lowest to its highest bit.
    uint8_t width, top;
    // Bits 4 and 11 are set, so the width is 11 - 4 + 1 = 8 although only two bits are ones.
    PixelFormat::MaskToShiftAndBits(0x0810, width, top);
    EXPECT_EQ(width, 8);
    EXPECT_EQ(top, 11);
}

TEST(BitUtility, DynamicBitArray)
{
    struct Case
    {
        uint32_t bits, words;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {31, 1}, {32, 1}, {33, 2}, {64, 2}, {65, 3}, {200 * 200, 1250}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(DynamicBitArray::WordCount(c.bits), c.words) << c.bits;
        DynamicBitArray array(c.bits);
        EXPECT_EQ(array.GetBitCount(), c.bits);
        EXPECT_EQ(array.GetWordCount(), c.words);
        EXPECT_EQ(array.GetWords() == nullptr, c.words == 0) << "no storage for 0 bits";
        for (uint32_t w = 0; w < array.GetWordCount(); ++w)
            ASSERT_EQ(array.GetWords()[w], 0u) << "bits start cleared";
    }
    // Rounding up as (bits + 31) / 32 in 32-bit arithmetic would wrap to 30 / 32 and give 0 words.
    EXPECT_EQ(DynamicBitArray::WordCount(0xFFFFFFFF), 0x8000000u) << "no overflow near the top";

    DynamicBitArray bits(70);
    bits.Set(0);
    bits.Set(31);
    bits.Set(32);
    // Bit 69 is bit 5 of word 2, which reads as 0x20.
    bits.Set(69);
    EXPECT_EQ(bits.GetWords()[0], 0x80000001u);
    EXPECT_EQ(bits.GetWords()[1], 0x00000001u);
    EXPECT_EQ(bits.GetWords()[2], 0x00000020u);
    EXPECT_TRUE(bits.Test(69));
    EXPECT_FALSE(bits.Test(68));
    bits.Clear(31);
    bits.Set(33, true);
    EXPECT_EQ(bits.GetWords()[0], 0x00000001u);
    EXPECT_EQ(bits.GetWords()[1], 0x00000003u);

    DynamicBitArray copy(bits);
    copy.Clear(0);
    EXPECT_TRUE(bits.Test(0)) << "copies own their words";
    DynamicBitArray moved(std::move(copy));
    EXPECT_EQ(moved.GetBitCount(), 70u);
    EXPECT_FALSE(moved.Test(0));
    // The move hands over the storage itself and leaves the source without words.
    EXPECT_EQ(copy.GetWords(), nullptr);
    bits = moved;
    EXPECT_FALSE(bits.Test(0));
}

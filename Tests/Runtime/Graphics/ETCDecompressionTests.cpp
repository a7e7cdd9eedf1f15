#include "Runtime/Graphics/ETCDecompression.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// An 8x4 ETC1 level of two blocks, encoded by hand from the published block layout
// (two big-endian words; index bits down the columns, msb half above the lsb half) and
// decoded by hand; a short Python computation of the same definition agrees.
//
// Block 0, individual colours, side by side (flip 0): colours F,8,2 -> (255, 136, 34)
// and 0,4,C -> (0, 68, 204); tables 0 (2, 8) and 7 (47, 183). Indices: (0,0) +small,
// (0,1) +large, (0,2) -small, (0,3) -large, (2,0) -large, (3,0) +large, the rest +small.
//
// Block 1, differential, stacked (flip 1): red 20 with -4, green 10 with +3, blue 0 with
// +1 -> (165, 82, 0) above and (132, 107, 8) below; tables 2 (9, 29) and 5 (24, 80).
// Indices: (0,0) -large, (3,1) -small, (1,2) +large, (2,3) -large, the rest +small.
const uint8_t kLevel[16] = {0xF0, 0x84, 0x2C, 0x1C, 0x01, 0x0C, 0x11, 0x0A,
                            0xA4, 0x53, 0x01, 0x57, 0x28, 0x01, 0x08, 0x41};

const uint8_t kExpected[4][8][3] = {
    {{255, 138, 36}, {255, 138, 36}, {0, 0, 21}, {183, 251, 255},
     {136, 53, 0}, {174, 91, 9}, {174, 91, 9}, {174, 91, 9}},
    {{255, 144, 42}, {255, 138, 36}, {47, 115, 251}, {47, 115, 251},
     {174, 91, 9}, {174, 91, 9}, {174, 91, 9}, {156, 73, 0}},
    {{253, 134, 32}, {255, 138, 36}, {47, 115, 251}, {47, 115, 251},
     {156, 131, 32}, {212, 187, 88}, {156, 131, 32}, {156, 131, 32}},
    {{247, 128, 26}, {255, 138, 36}, {47, 115, 251}, {47, 115, 251},
     {156, 131, 32}, {156, 131, 32}, {52, 27, 0}, {156, 131, 32}},
};

TEST(ETCDecompression, TwoBlocksSideBySide)
{
    std::vector<uint8_t> out(8 * 4 * 4 + 4, 0xCD);
    ASSERT_TRUE(DecompressBlocks(kTexFormatETC_RGB4, 8, 4, kLevel, 8, 4, out.data()));
    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 8; ++x)
        {
            const uint8_t* p = &out[(y * 8 + x) * 4];
            EXPECT_EQ(p[0], kExpected[y][x][0]) << x << "," << y;
            EXPECT_EQ(p[1], kExpected[y][x][1]) << x << "," << y;
            EXPECT_EQ(p[2], kExpected[y][x][2]) << x << "," << y;
            EXPECT_EQ(p[3], 255) << x << "," << y;
        }
    }
    EXPECT_EQ(out[8 * 4 * 4], 0xCD);
}

TEST(ETCDecompression, WiderDestinationAndRefusals)
{
    // Into a destination 12 texels wide: rows 12 texels apart, the last 4 untouched.
    std::vector<uint8_t> wide(12 * 4 * 4, 0xCD);
    ASSERT_TRUE(DecompressBlocks(kTexFormatETC_RGB4, 8, 4, kLevel, 12, 4, wide.data()));
    EXPECT_EQ(wide[(3 * 12 + 6) * 4], 52);
    EXPECT_EQ(wide[(3 * 12 + 8) * 4], 0xCD);

    // Other formats, and destinations too small for the whole blocks (a 6x6 level needs
    // 8x8), write nothing.
    struct Case
    {
        TextureFormat format;
        int width, height, destinationWidth, destinationHeight;
    };
    const Case refused[] = {{kTexFormatDXT1, 8, 4, 8, 4},      {kTexFormatPVRTC_RGB4, 8, 4, 8, 4},
                            {kTexFormatETC_RGB4, 8, 4, 7, 4},  {kTexFormatETC_RGB4, 8, 4, 8, 3},
                            {kTexFormatETC_RGB4, 6, 6, 6, 6},  {kTexFormatETC_RGB4, 0, 4, 8, 4}};
    for (const Case& c : refused)
    {
        std::vector<uint8_t> out(16 * 16 * 4, 0xCD);
        EXPECT_FALSE(DecompressBlocks(c.format, c.width, c.height, kLevel, c.destinationWidth, c.destinationHeight,
                                      out.data()))
            << c.format << " " << c.width << "x" << c.height;
        EXPECT_EQ(out, std::vector<uint8_t>(16 * 16 * 4, 0xCD));
    }
}
}

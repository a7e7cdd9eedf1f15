#include "Runtime/Graphics/S3Decompression.h"

#include <gtest/gtest.h>

#include <vector>

// Reference blocks built by hand from the published block layout: colour end points are
// little-endian 5:6:5 values widened by repeating their top bits, index bits run from
// texel 0 (row 0, column 0) upwards, and the in-between colours and alphas are the
// weighted means rounded to nearest.
namespace
{
void ExpectColor(const ColorRGBA32& got, int r, int g, int b, int a, int texel)
{
    EXPECT_EQ(int(got.r), r) << "texel " << texel;
    EXPECT_EQ(int(got.g), g) << "texel " << texel;
    EXPECT_EQ(int(got.b), b) << "texel " << texel;
    EXPECT_EQ(int(got.a), a) << "texel " << texel;
}

TEST(S3Decompression, DXT1FourColors)
{
    // c0 = 0xF800 (255, 0, 0) above c1 = 0x001F (0, 0, 255): four colours, the two
    // between at 2/3 and 1/3: (170, 0, 85) and (85, 0, 170). Rows: all index 0, all 1,
    // all 2, then 0 1 2 3 (byte 0xE4).
    const uint8_t block[8] = {0x00, 0xF8, 0x1F, 0x00, 0x00, 0x55, 0xAA, 0xE4};
    ColorRGBA32 out[16];
    DecompressDXTBlock(kTexFormatDXT1, block, out);
    const int palette[4][3] = {{255, 0, 0}, {0, 0, 255}, {170, 0, 85}, {85, 0, 170}};
    for (int i = 0; i < 16; ++i)
    {
        const int index = i < 12 ? i / 4 : i % 4;
        ExpectColor(out[i], palette[index][0], palette[index][1], palette[index][2], 255, i);
    }
}

TEST(S3Decompression, DXT1RoundsTheThirds)
{
    // c0 = 0x8410: red 16, green 32, blue 16, widened to (132, 130, 132); c1 black.
    // 2/3 of it: (88, 86.67, 88) -> (88, 87, 88); 1/3: (44, 43.33, 44) -> (44, 43, 44).
    const uint8_t block[8] = {0x10, 0x84, 0x00, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};
    ColorRGBA32 out[16];
    DecompressDXTBlock(kTexFormatDXT1, block, out);
    ExpectColor(out[0], 132, 130, 132, 255, 0);
    ExpectColor(out[1], 0, 0, 0, 255, 1);
    ExpectColor(out[2], 88, 87, 88, 255, 2);
    ExpectColor(out[3], 44, 43, 44, 255, 3);
}

TEST(S3Decompression, DXT1ThreeColorsAndTransparentBlack)
{
    // c0 = 0x001F not above c1 = 0xF800: index 2 is the mean (127.5 -> 128), index 3
    // transparent black.
    const uint8_t block[8] = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0xE4, 0xE4, 0xFF};
    ColorRGBA32 out[16];
    DecompressDXTBlock(kTexFormatDXT1, block, out);
    ExpectColor(out[0], 0, 0, 255, 255, 0);
    ExpectColor(out[1], 255, 0, 0, 255, 1);
    ExpectColor(out[2], 128, 0, 128, 255, 2);
    ExpectColor(out[3], 0, 0, 0, 0, 3);
    for (int i = 12; i < 16; ++i)
        ExpectColor(out[i], 0, 0, 0, 0, i);

    // Equal end points also take the three-colour reading.
    const uint8_t equal[8] = {0xE0, 0x07, 0xE0, 0x07, 0xFF, 0xFF, 0xFF, 0xFF};
    DecompressDXTBlock(kTexFormatDXT1, equal, out);
    ExpectColor(out[5], 0, 0, 0, 0, 5);
}

TEST(S3Decompression, DXT3ExplicitAlpha)
{
    // Alpha nibbles 0 .. 15 (texel 0 in the low nibble of byte 0), widened by x 17. The
    // colour half always reads four colours, so equal green end points with index 3
    // stay green rather than transparent.
    const uint8_t block[16] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE,
                               0xE0, 0x07, 0xE0, 0x07, 0xFF, 0xFF, 0xFF, 0xFF};
    ColorRGBA32 out[16];
    DecompressDXTBlock(kTexFormatDXT3, block, out);
    for (int i = 0; i < 16; ++i)
        ExpectColor(out[i], 0, 255, 0, i * 17, i);
}

TEST(S3Decompression, DXT5InterpolatedAlpha)
{
    // Texel i carries code i % 8 (3 bits each from the lowest: bytes 88 C6 FA 88 C6 FA).
    // a0 = 255 above a1 = 0: eight steps, codes 2 .. 7 at 6/7 .. 1/7 of 255:
    // 218.57, 182.14, 145.71, 109.29, 72.86, 36.43 -> 219, 182, 146, 109, 73, 36.
    const uint8_t eight[16] = {0xFF, 0x00, 0x88, 0xC6, 0xFA, 0x88, 0xC6, 0xFA,
                               0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    const int eightAlphas[8] = {255, 0, 219, 182, 146, 109, 73, 36};
    ColorRGBA32 out[16];
    DecompressDXTBlock(kTexFormatDXT5, eight, out);
    for (int i = 0; i < 16; ++i)
        ExpectColor(out[i], 255, 255, 255, eightAlphas[i % 8], i);

    // a0 = 0 not above a1 = 255: codes 2 .. 5 at 1/5 .. 4/5 of 255, code 6 is 0, code 7 is 255.
    const uint8_t six[16] = {0x00, 0xFF, 0x88, 0xC6, 0xFA, 0x88, 0xC6, 0xFA,
                             0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    const int sixAlphas[8] = {0, 255, 51, 102, 153, 204, 0, 255};
    DecompressDXTBlock(kTexFormatDXT5, six, out);
    for (int i = 0; i < 16; ++i)
        ExpectColor(out[i], 255, 255, 255, sixAlphas[i % 8], i);
}

TEST(S3Decompression, WholeImageOfPartialBlocks)
{
    // 6x5 DXT1: block rows of two blocks; block b is a solid colour: c0 with all indices 0.
    const uint16_t solid[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    std::vector<uint8_t> blocks(4 * 8, 0);
    for (int b = 0; b < 4; ++b)
    {
        blocks[b * 8] = uint8_t(solid[b]);
        blocks[b * 8 + 1] = uint8_t(solid[b] >> 8);
    }
    const int rowBytes = 6 * 4 + 4;
    std::vector<uint8_t> rgba(size_t(rowBytes) * 5 + 4, 0xCD);
    DecompressDXTImage(kTexFormatDXT1, 6, 5, blocks.data(), rgba.data(), rowBytes);
    const int colors[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    for (int y = 0; y < 5; ++y)
    {
        for (int x = 0; x < 6; ++x)
        {
            const int b = (y / 4) * 2 + x / 4;
            const uint8_t* p = rgba.data() + y * rowBytes + x * 4;
            EXPECT_EQ(p[0], colors[b][0]) << x << "," << y;
            EXPECT_EQ(p[1], colors[b][1]) << x << "," << y;
            EXPECT_EQ(p[2], colors[b][2]) << x << "," << y;
            EXPECT_EQ(p[3], 255);
        }
        for (int i = 24; i < rowBytes; ++i)
            EXPECT_EQ(rgba[y * rowBytes + i], 0xCD) << "row padding written in row " << y;
    }
    EXPECT_EQ(rgba[5 * rowBytes], 0xCD);
}
}

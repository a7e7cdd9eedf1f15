/*
 * Pins down the functions that read and write single pixels, rectangles and bilinear samples in
 * raw image memory. Most tests build a small image by hand, with Gradient or with SolidDXT1, so
 * that each expected colour can be worked out from its coordinates. Wrap mode 0 repeats, and the
 * other modes tried here clamp. The refusal tests hold a LogCapture around one call, expect
 * exactly one error with an exact text, and check that a block read or any write left its target
 * untouched.
 */
#include "Runtime/Graphics/ImagePixels.h"

#include "Common/LogCapture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Reading accepts DXT and writing does not, so there are two texts. The tests compare them in
// full.
const char* const kReadFormats = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or DXT";
const char* const kWriteFormats = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8";

// Expects a single entry of type error with this text. The count is asserted first because
// Entries()[0] needs an entry; a failed assert leaves only this helper, and the calling test goes
// on.
void ExpectOneError(const LogCapture& log, const std::string& message)
{
    ASSERT_EQ(log.Count(), 1u) << (log.Count() ? log.Entries()[0].message : std::string("nothing logged"));
    EXPECT_EQ(log.Entries()[0].message, message);
    EXPECT_EQ(log.Entries()[0].logType, kLogTypeError);
}

bool Same(const ColorRGBA32& c, int r, int g, int b, int a)
{
    return c.r == r && c.g == g && c.b == b && c.a == a;
}

// A 4x4 RGBA32 image whose pixel (x, y) is (x * 10, y * 10, x + y, 200).
std::vector<uint8_t> Gradient(int w = 4, int h = 4)
{
    // Red names the column and green the row, so a misplaced read shows which pixel it hit. Times
    // ten fits a byte up to coordinate 25.
    std::vector<uint8_t> p(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            uint8_t* q = &p[(size_t(y) * w + x) * 4];
            q[0] = uint8_t(x * 10), q[1] = uint8_t(y * 10), q[2] = uint8_t(x + y), q[3] = 200;
        }
    return p;
}

// A DXT1 block of one solid 5:6:5 colour (both end points, all indices 0).
void SolidDXT1(uint8_t* block, uint16_t color)
{
    // End points are stored low byte first: 0xF800 becomes 00 F8. Index 0 selects the first end
    // point whichever way the two compare. The same eight bytes also serve as the colour half of a
    // DXT5 block.
    block[0] = uint8_t(color), block[1] = uint8_t(color >> 8);
    block[2] = uint8_t(color), block[3] = uint8_t(color >> 8);
    block[4] = block[5] = block[6] = block[7] = 0;
}

TEST(ImagePixels, RepeatAndWrap)
{
    struct Case
    {
        int value, size, repeat, clamp;
    };
    // Repeat gives a remainder that is never negative: -5 in size 4 is -1 after C++ division and
    // becomes 3, and INT_MIN in size 3 leaves -2 and becomes 1. Size 0 answers 0 in both modes,
    // where a plain remainder would divide by zero.
    const Case cases[] = {
        {-1, 4, 3, 0}, {-5, 4, 3, 0}, {-4, 4, 0, 0}, {-8, 4, 0, 0}, {5, 4, 1, 3}, {3, 4, 3, 3},
        {0, 4, 0, 0},  {7, 0, 0, 0},  {-1, 0, 0, 0}, {INT_MIN, 3, 1, 0}, {INT_MAX, 5, 2, 4},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(RepeatInt(c.value, c.size), c.repeat) << c.value << " " << c.size;
        EXPECT_EQ(TextureWrapCoordinate(c.value, c.size, 0), c.repeat) << c.value << " " << c.size;
        EXPECT_EQ(TextureWrapCoordinate(c.value, c.size, 1), c.clamp) << c.value << " " << c.size;
        // Mode 7 stands for an unlisted value and must act as clamp, not as repeat.
        EXPECT_EQ(TextureWrapCoordinate(c.value, c.size, 7), c.clamp) << c.value << " " << c.size;
    }
}

TEST(ImagePixels, DecodePerFormat)
{
    // Four different bytes, so a swapped channel shows. RGB24 ignores the fourth and is opaque;
    // Alpha8 uses only the first and has white as its colour.
    const uint8_t bytes[4] = {0x11, 0x22, 0x33, 0x44};
    EXPECT_TRUE(Same(GetImagePixel(bytes, 1, 1, kTexFormatARGB32, 0, 0, 0), 0x22, 0x33, 0x44, 0x11));
    EXPECT_TRUE(Same(GetImagePixel(bytes, 1, 1, kTexFormatRGBA32, 0, 0, 0), 0x11, 0x22, 0x33, 0x44));
    EXPECT_TRUE(Same(GetImagePixel(bytes, 1, 1, kTexFormatRGB24, 0, 0, 0), 0x11, 0x22, 0x33, 255));
    EXPECT_TRUE(Same(GetImagePixel(bytes, 1, 1, kTexFormatAlpha8, 0, 0, 0), 255, 255, 255, 0x11));

    // Formats that cannot be decoded answer white with the message.
    const TextureFormat refused[] = {kTexFormatARGB4444, kTexFormatRGB565, kTexFormatARGBFloat, kTexFormatAlpha16,
                                     kTexFormatPVRTC_RGB4, kTexFormatETC_RGB4, 13};
    for (TextureFormat f : refused)
    {
        // A fresh capture for each format keeps the count at one per call.
        LogCapture log;
        EXPECT_TRUE(Same(GetImagePixel(bytes, 1, 1, f, 0, 0, 0), 255, 255, 255, 255)) << f;
        ExpectOneError(log, kReadFormats);
    }
}

TEST(ImagePixels, OutsideCoordinatesWrapOrClamp)
{
    const std::vector<uint8_t> image = Gradient();
    // (-1, 0): repeat reads (3, 0), clamp (0, 0).
    EXPECT_TRUE(Same(GetImagePixel(image.data(), 4, 4, kTexFormatRGBA32, 0, -1, 0), 30, 0, 3, 200));
    EXPECT_TRUE(Same(GetImagePixel(image.data(), 4, 4, kTexFormatRGBA32, 1, -1, 0), 0, 0, 0, 200));
    // (6, -3): repeat (2, 1), clamp (3, 0).
    EXPECT_TRUE(Same(GetImagePixel(image.data(), 4, 4, kTexFormatRGBA32, 0, 6, -3), 20, 10, 3, 200));
    EXPECT_TRUE(Same(GetImagePixel(image.data(), 4, 4, kTexFormatRGBA32, 1, 6, -3), 30, 0, 3, 200));
    EXPECT_TRUE(Same(GetImagePixel(image.data(), 4, 4, kTexFormatRGBA32, 0, 2, 3), 20, 30, 5, 200));
}

TEST(ImagePixels, BlockReadsAndTheirChecks)
{
    const std::vector<uint8_t> image = Gradient();
    ColorRGBA out[6];
    // The arguments are x 1, y 2, width 3 and height 2. The output is packed row by row, whatever
    // the width of the image.
    ASSERT_TRUE(GetImagePixels(image.data(), 4, 4, kTexFormatRGBA32, 1, 2, 3, 2, out));
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j)
        {
            // For i = 1 and j = 2 this is entry 5, pixel (3, 3), whose stored bytes are 30, 30, 6
            // and 200.
            const ColorRGBA& c = out[j + i * 3];
            EXPECT_FLOAT_EQ(c.r, (1 + j) * 10 / 255.0f);
            EXPECT_FLOAT_EQ(c.g, (2 + i) * 10 / 255.0f);
            EXPECT_FLOAT_EQ(c.b, (3 + i + j) / 255.0f);
            EXPECT_FLOAT_EQ(c.a, 200 / 255.0f);
        }

    struct Case
    {
        TextureFormat format;
        int x, y, w, h;
        std::string message;
    };
    // Fixes which message wins when several rules are broken: the size comes first, then the
    // rectangle, then the format. Within the rectangle the upper bound outranks the lower one, and
    // the rows outrank the columns: at (-1, 0) with width 6 the report is -1 + 6 > 4, not -1 < 0.
    const Case cases[] = {
        {kTexFormatRGBA32, 0, 0, 0, 2, "Width and height must be positive"},
        {kTexFormatRGBA32, -9, -9, 2, -1, "Width and height must be positive"},  // before the bounds
        {kTexFormatRGBA32, -1, 0, 2, 2, "Texture rectangle is out of bounds (-1 < 0)"},
        {kTexFormatRGBA32, -1, -2, 2, 2, "Texture rectangle is out of bounds (-2 < 0)"},
        {kTexFormatRGBA32, 3, 3, 2, 2, "Texture rectangle is out of bounds (3 + 2 > 4)"},
        {kTexFormatRGBA32, 3, 2, 2, 3, "Texture rectangle is out of bounds (2 + 3 > 4)"},  // the rows come last
        {kTexFormatRGBA32, -1, 0, 6, 1, "Texture rectangle is out of bounds (-1 + 6 > 4)"},
        {kTexFormatRGB565, 3, 3, 2, 2, "Texture rectangle is out of bounds (3 + 2 > 4)"},  // before the format
        {kTexFormatRGB565, 0, 0, 2, 2, kReadFormats},
        {kTexFormatETC_RGB4, 0, 0, 4, 4, kReadFormats},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        // Decoded channels lie between 0 and 1, so -1 marks an entry that was not written.
        ColorRGBA sentinel[6];
        for (ColorRGBA& s : sentinel)
            s = ColorRGBA(-1, -1, -1, -1);
        LogCapture log;
        EXPECT_FALSE(GetImagePixels(image.data(), 4, 4, c.format, c.x, c.y, c.w, c.h, sentinel));
        ExpectOneError(log, c.message);
        for (const ColorRGBA& s : sentinel)
            EXPECT_EQ(s, ColorRGBA(-1, -1, -1, -1));
    }
}

TEST(ImagePixels, Bilinear)
{
    // 3x2 RGB24.
    const uint8_t rgb[18] = {0, 30, 60, 90, 120, 150, 180, 210, 240, 15, 45, 75, 105, 135, 165, 195, 225, 255};
    // The coordinates are fractions of the image size with no half-texel shift, so (0, 0) is
    // exactly the first pixel and needs no tolerance.
    const ColorRGBA first = GetImagePixelBilinear(rgb, 3, 2, kTexFormatRGB24, 0, 0, 0);
    EXPECT_EQ(first, ColorRGBA(0, 30 / 255.0f, 60 / 255.0f, 1));
    // (1, 1): ix = width wraps to 0 with repeat; clamps to the last pixel otherwise.
    EXPECT_EQ(GetImagePixelBilinear(rgb, 3, 2, kTexFormatRGB24, 0, 1, 1), first);
    EXPECT_EQ(GetImagePixelBilinear(rgb, 3, 2, kTexFormatRGB24, 1, 1, 1),
              ColorRGBA(195 / 255.0f, 225 / 255.0f, 1, 1));

    // 2x1 RGBA32 of red 0 and 204: a quarter of the way is 51, i.e. 0.2. Below zero,
    // repeat blends in the far pixel, clamp stays on the first.
    const uint8_t two[8] = {0, 0, 0, 255, 204, 0, 0, 255};
    EXPECT_NEAR(GetImagePixelBilinear(two, 2, 1, kTexFormatRGBA32, 0, 0.125f, 0).r, 0.2f, 1e-6f);
    EXPECT_NEAR(GetImagePixelBilinear(two, 2, 1, kTexFormatRGBA32, 1, 0.125f, 0).r, 0.2f, 1e-6f);
    // -0.125 x 2 is -0.25, which lies between columns -1 and 0. Column -1 repeats to the far pixel
    // and weighs a quarter, 204 / 4 = 51. With clamp both columns are the first pixel, so the red
    // stays 0.
    EXPECT_NEAR(GetImagePixelBilinear(two, 2, 1, kTexFormatRGBA32, 0, -0.125f, 0).r, 0.2f, 1e-6f);
    EXPECT_NEAR(GetImagePixelBilinear(two, 2, 1, kTexFormatRGBA32, 1, -0.125f, 0).r, 0.0f, 1e-6f);
    // Vertical blend through the repeated row: rows 0 and "1" (row 0 again) weigh the same.
    EXPECT_NEAR(GetImagePixelBilinear(two, 2, 1, kTexFormatRGBA32, 0, 0.25f, 0.7f).r, 0.4f, 1e-6f);

    const TextureFormat refused[] = {kTexFormatRGB565, kTexFormatPVRTC_RGBA2, kTexFormatARGBFloat};
    for (TextureFormat f : refused)
    {
        LogCapture log;
        // The refusal is one message for the whole sample, not one for each of the four pixels it
        // would blend.
        EXPECT_EQ(GetImagePixelBilinear(rgb, 3, 2, f, 0, 0.5f, 0.5f), ColorRGBA(1, 1, 1, 1)) << f;
        ExpectOneError(log, kReadFormats);
    }
}

// The single, block and bilinear reads must agree that Alpha8 means white with the stored alpha; a
// path that put the alpha in the colour as well would give 0.5 for red.
TEST(ImagePixels, Alpha8ReadsTheSameEverywhere)
{
    const uint8_t alpha[4] = {128, 128, 128, 128};
    const ColorRGBA expected(1, 1, 1, 128 / 255.0f);  // 0.50196
    EXPECT_EQ(ColorRGBA(GetImagePixel(alpha, 2, 2, kTexFormatAlpha8, 0, 1, 1)), expected);
    ColorRGBA block[4];
    ASSERT_TRUE(GetImagePixels(alpha, 2, 2, kTexFormatAlpha8, 0, 0, 2, 2, block));
    for (const ColorRGBA& c : block)
        EXPECT_EQ(c, expected);
    // Blending four equal pixels can still round, hence the tolerance here and the exact
    // comparison above.
    const ColorRGBA filtered = GetImagePixelBilinear(alpha, 2, 2, kTexFormatAlpha8, 0, 0.3f, 0.8f);
    EXPECT_NEAR(filtered.r, 1.0f, 1e-6f);
    EXPECT_NEAR(filtered.a, expected.a, 1e-6f);
    EXPECT_NEAR(expected.a, 0.50196f, 1e-5f);
}

TEST(ImagePixels, DXTReadsFollowTheStoredBlockRows)
{
    // 6x6 DXT1 is stored as 2x2 blocks (two per block row): red, green / blue, white.
    // Pixel (0, 4) is in block 2; counting max(width, 4) / 4 = 1 block per row would
    // read block 1 instead.
    uint8_t blocks[32];
    // Each block gets its own colour, so the colour read tells which block was used.
    SolidDXT1(blocks, 0xF800);
    SolidDXT1(blocks + 8, 0x07E0);
    SolidDXT1(blocks + 16, 0x001F);
    SolidDXT1(blocks + 24, 0xFFFF);
    EXPECT_TRUE(Same(GetImagePixel(blocks, 6, 6, kTexFormatDXT1, 0, 0, 4), 0, 0, 255, 255));
    EXPECT_TRUE(Same(GetImagePixel(blocks, 6, 6, kTexFormatDXT1, 0, 5, 0), 0, 255, 0, 255));
    EXPECT_TRUE(Same(GetImagePixel(blocks, 6, 6, kTexFormatDXT1, 0, 5, 5), 255, 255, 255, 255));
    // Wrapped: (-1, -1) repeats to (5, 5), clamps to (0, 0).
    EXPECT_TRUE(Same(GetImagePixel(blocks, 6, 6, kTexFormatDXT1, 0, -1, -1), 255, 255, 255, 255));
    EXPECT_TRUE(Same(GetImagePixel(blocks, 6, 6, kTexFormatDXT1, 1, -1, -1), 255, 0, 0, 255));

    // A 3x3 block across all four blocks at (3, 3).
    ColorRGBA out[9];
    ASSERT_TRUE(GetImagePixels(blocks, 6, 6, kTexFormatDXT1, 3, 3, 3, 3, out));
    const ColorRGBA red(1, 0, 0, 1), green(0, 1, 0, 1), blue(0, 0, 1, 1), white(1, 1, 1, 1);
    // The first column, x = 3, lies in the left blocks and the next two in the right ones. The
    // first row, y = 3, lies in the upper blocks and the next two in the lower ones.
    const ColorRGBA expected[9] = {red, green, green, blue, white, white, blue, white, white};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(out[i], expected[i]) << i;

    // A rectangle of 500 texels or more takes its scratch area from the heap: 24x24 of a
    // 24x24 DXT5 image of one block repeated (opaque alpha, colour 0x07E0).
    std::vector<uint8_t> dxt5(36 * 16);
    // 24 / 4 = 6 blocks a side makes 36 of 16 bytes each, and 576 texels, which is past the limit
    // of 500.
    for (int b = 0; b < 36; ++b)
    {
        uint8_t* p = &dxt5[b * 16];
        // Both alpha end points are 255 and the index bytes remain zero from the vector, so each
        // texel takes the first end point and is opaque.
        p[0] = 255, p[1] = 255;
        SolidDXT1(p + 8, 0x07E0);
    }
    std::vector<ColorRGBA> many(24 * 24);
    ASSERT_TRUE(GetImagePixels(dxt5.data(), 24, 24, kTexFormatDXT5, 0, 0, 24, 24, many.data()));
    for (const ColorRGBA& c : many)
        EXPECT_EQ(c, green);

    // Bilinear inside the image reads the 2x2 across a block seam: halfway between red
    // (3, 0) and green (4, 0), with rows 0 and 1 alike.
    const ColorRGBA mid = GetImagePixelBilinear(blocks, 6, 6, kTexFormatDXT1, 0, 3.5f / 6, 0.0f);
    EXPECT_NEAR(mid.r, 0.5f, 1e-6f);
    EXPECT_NEAR(mid.g, 0.5f, 1e-6f);
    EXPECT_NEAR(mid.b, 0.0f, 1e-6f);
    // At (5.5, 3.5) the right neighbours wrap around to column 0: green and red in row 3,
    // white and blue in row 4, a quarter each.
    const ColorRGBA edge = GetImagePixelBilinear(blocks, 6, 6, kTexFormatDXT1, 0, 5.5f / 6, 3.5f / 6);
    EXPECT_NEAR(edge.r, 0.5f, 1e-5f);
    EXPECT_NEAR(edge.g, 0.5f, 1e-5f);
    EXPECT_NEAR(edge.b, 0.5f, 1e-5f);
    // Clamped instead, the right neighbours are the pixels themselves: green and white.
    const ColorRGBA clamped = GetImagePixelBilinear(blocks, 6, 6, kTexFormatDXT1, 1, 5.5f / 6, 3.5f / 6);
    // Half green and half white: green is full in both, red and blue only in the white one.
    EXPECT_NEAR(clamped.r, 0.5f, 1e-5f);
    EXPECT_NEAR(clamped.g, 1.0f, 1e-5f);
    EXPECT_NEAR(clamped.b, 0.5f, 1e-5f);
}

TEST(ImagePixels, WritePerFormatAndRounding)
{
    struct Case
    {
        TextureFormat format;
        uint8_t bytes[4];
    };
    // (0.5, 1.5, -0.2, 0.25): 0.5 stores 128, 1.5 stores 255, -0.2 stores 0, 0.25 stores 64.
    const ColorRGBA color(0.5f, 1.5f, -0.2f, 0.25f);
    const Case cases[] = {
        {kTexFormatARGB32, {64, 128, 255, 0}},
        {kTexFormatRGBA32, {128, 255, 0, 64}},
        {kTexFormatRGB24, {128, 255, 0, 0xEE}},
        {kTexFormatAlpha8, {64, 0xEE, 0xEE, 0xEE}},
    };
    for (const Case& c : cases)
    {
        const int bpp = GetBytesPerPixel(c.format);
        // Four pixels and four guard bytes, all 0xEE, so that a write past the last pixel shows.
        // RGB24 is the risky case: writing four bytes for its three would spill over.
        std::vector<uint8_t> pixels(4 * bpp + 4, 0xEE);
        ImageReference image(2, 2, 2 * bpp, c.format, pixels.data());
        SetImagePixel(image, 1, 1, 0, color);
        // Pixel (1, 1) of a 2x2 image is number 3. Only the format's own bytes are compared; the
        // 0xEE entries in the table are filler.
        EXPECT_EQ(std::memcmp(&pixels[3 * bpp], c.bytes, bpp), 0) << c.format;
        EXPECT_EQ(pixels[4 * bpp], 0xEE) << c.format;
        // Wrapped writes: (-1, -1) repeats to (1, 1); (5, 0) clamps to (1, 0).
        std::vector<uint8_t> again(pixels.size(), 0xEE);
        ImageReference other(2, 2, 2 * bpp, c.format, again.data());
        SetImagePixel(other, -1, -1, 0, color);
        // Comparing the whole buffers also proves that no other pixel was touched.
        EXPECT_EQ(again, pixels) << c.format;
        SetImagePixel(other, 5, 0, 1, color);
        EXPECT_EQ(std::memcmp(&again[bpp], &pixels[3 * bpp], bpp), 0) << c.format;
    }
    // NaN fails every ordered comparison, and converting it straight to an integer is undefined in
    // C++, so its result of 0 has to be arranged for.
    const ColorRGBA nan(std::nanf(""), 1, 1, 1);
    EXPECT_EQ(nan.ToColorRGBA32().r, 0);
    EXPECT_EQ(ColorRGBA(0.5f, 1.5f, -0.2f, 1).ToColorRGBA32(), ColorRGBA32(128, 255, 0, 255));

    // Formats that cannot be written log and write nothing.
    const TextureFormat refused[] = {kTexFormatRGB565, kTexFormatARGB4444, kTexFormatARGBFloat, kTexFormatDXT1};
    for (TextureFormat f : refused)
    {
        std::vector<uint8_t> pixels(64, 0xEE);
        LogCapture log;
        SetImagePixel(ImageReference(2, 2, 8, f, pixels.data()), 0, 0, 0, color);
        ExpectOneError(log, kWriteFormats);
        EXPECT_EQ(pixels, std::vector<uint8_t>(64, 0xEE)) << f;
    }
}

TEST(ImagePixels, BlockWritesAndTheirChecks)
{
    std::vector<uint8_t> pixels(4 * 4 * 4, 0);
    const ColorRGBA colors[6] = {ColorRGBA(1, 0, 0, 1), ColorRGBA(0, 1, 0, 1), ColorRGBA(0, 0, 1, 1),
                                 ColorRGBA(1, 1, 0, 1), ColorRGBA(0, 1, 1, 1), ColorRGBA(1, 0, 1, 0)};
    // The 6 is the length of the colour array, which is checked against width x height. The
    // colours are taken row by row, as the block read delivers them.
    ASSERT_TRUE(SetImagePixels(pixels.data(), 4, 4, kTexFormatRGBA32, 1, 2, 3, 2, 6, colors));
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(GetImagePixel(pixels.data(), 4, 4, kTexFormatRGBA32, 0, 1 + j, 2 + i),
                      colors[j + i * 3].ToColorRGBA32());
    // Pixel (0, 0) lies outside the rectangle and keeps its zero.
    EXPECT_EQ(pixels[0], 0);

    struct Case
    {
        TextureFormat format;
        int x, y, w, h, length;
        std::string message;
    };
    // The order of the checks differs from reading: compressed format, positive size, array
    // length, rectangle, then the remaining formats. 65536 x 65536 is 2^32, which would wrap to 0
    // in 32 bits and pass for small enough, so the product must be taken in a wider type. The
    // rectangle message carries no numbers here.
    const Case cases[] = {
        {kTexFormatDXT5, 0, 0, 0, 0, 0, kWriteFormats},  // the format comes first for compressed ones
        {kTexFormatRGBA32, 0, 0, 0, 1, 6, "Width and height must be positive"},
        {kTexFormatRGBA32, 0, 0, 2, 2, 3, "Array size must be at least width*height"},
        {kTexFormatRGBA32, -5, 0, 2, 2, 3, "Array size must be at least width*height"},  // before the bounds
        {kTexFormatRGBA32, 0, 0, 65536, 65536, INT_MAX, "Array size must be at least width*height"},
        {kTexFormatRGBA32, 3, 0, 2, 2, 6, "Texture rectangle is out of bounds"},
        {kTexFormatRGBA32, 0, -1, 1, 1, 6, "Texture rectangle is out of bounds"},
        {kTexFormatRGB565, 3, 0, 2, 2, 6, "Texture rectangle is out of bounds"},  // before the format
        {kTexFormatRGB565, 0, 0, 2, 2, 6, kWriteFormats},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        std::vector<uint8_t> image(4 * 4 * 4, 0x5A);
        LogCapture log;
        EXPECT_FALSE(SetImagePixels(image.data(), 4, 4, c.format, c.x, c.y, c.w, c.h, c.length, colors));
        ExpectOneError(log, c.message);
        // A refusal must come before the first write, so the image is compared as a whole.
        EXPECT_EQ(image, std::vector<uint8_t>(4 * 4 * 4, 0x5A));
    }
}
}

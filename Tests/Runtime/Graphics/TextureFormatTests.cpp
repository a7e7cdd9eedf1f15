#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"

#include <gtest/gtest.h>

namespace
{
TEST(TextureFormat, BytesPerPixelAndFormatClasses)
{
    const int bytes[13] = {0, 1, 2, 3, 4, 4, 16, 2, 3, 2, 0, 0, 0};
    for (int f = 0; f < 13; ++f)
        EXPECT_EQ(GetBytesPerPixel(f), bytes[f]) << f;
    EXPECT_EQ(GetBytesPerPixel(kTexFormatETC_RGB4), 0);
    EXPECT_EQ(GetBytesPerPixel(-1), 0);

    for (int f = -2; f <= 40; ++f)
    {
        const bool compressed = (f >= 10 && f <= 12) || (f >= 30 && f <= 34);
        const bool valid = (f >= 1 && f <= 12) || (f >= 30 && f <= 34);
        EXPECT_EQ(IsCompressedTextureFormat(f), compressed) << f;
        EXPECT_EQ(IsValidTextureFormat(f), valid) << f;
        EXPECT_EQ(IsBlitFormat(1, 1, f), f >= 1 && f <= 8) << f;
    }
    EXPECT_FALSE(IsBlitFormat(0, 4, kTexFormatRGBA32));
    EXPECT_FALSE(IsBlitFormat(4, -1, kTexFormatRGBA32));
}

TEST(TextureFormat, LevelSizes)
{
    struct Case
    {
        int width, height;
        TextureFormat format;
        int bytes;
    };
    const Case cases[] = {
        {5, 5, kTexFormatDXT5, 64},           // 2x2 blocks of 16
        {4, 4, kTexFormatPVRTC_RGBA2, 32},    // the 16x8 minimum
        {1, 1, kTexFormatPVRTC_RGB4, 32},     // the 8x8 minimum
        {1, 1, kTexFormatPVRTC_RGBA2, 32},
        {2, 2, kTexFormatRGBA32, 16},
        {1, 1, kTexFormatDXT1, 8},
        {1, 1, kTexFormatETC_RGB4, 8},
        {2, 2, kTexFormatETC_RGB4, 8},
        {8, 4, kTexFormatDXT3, 32},
        {256, 256, kTexFormatPVRTC_RGB4, 32768},   // 4 bits per texel
        {256, 256, kTexFormatPVRTC_RGB2, 16384},   // 2 bits per texel
        {100, 60, kTexFormatETC_RGB4, 3000},        // 25 x 15 blocks
        {13, 7, kTexFormatRGB24, 273},
        {3, 3, kTexFormatARGBFloat, 144},
        {7, 3, kTexFormatAlpha16, 42},
        // Sizes that are not whole blocks still get room for every block they touch:
        {6, 6, kTexFormatETC_RGB4, 32},      // 2x2 blocks; 4 bits per texel would be 18
        {5, 4, kTexFormatETC_RGB4, 16},      // 2x1 blocks; 4 bits per texel would be 10
        {10, 8, kTexFormatPVRTC_RGB4, 48},   // 3x2 blocks of 4x4; 4 bits per texel would be 40
        {20, 8, kTexFormatPVRTC_RGBA2, 48},  // 3x2 blocks of 8x4; 2 bits per texel would be 40
        {16, 12, kTexFormatPVRTC_RGB2, 48},  // 2x3 blocks
    };
    for (const Case& c : cases)
        EXPECT_EQ(CalculateImageSize(c.width, c.height, c.format), c.bytes)
            << c.width << "x" << c.height << " format " << c.format;

    // A level whose byte count does not fit an int32 is reported, not wrapped.
    EXPECT_EQ(CalculateImageSize(100000, 100000, kTexFormatRGBA32), -1);
    EXPECT_EQ(CalculateImageSize64(100000, 100000, kTexFormatRGBA32), 40000000000LL);
    EXPECT_EQ(CalculateImageSize(65536, 65536, kTexFormatDXT1), -1);
}

TEST(TextureFormat, MipChains)
{
    EXPECT_EQ(CalculateMipMapCount3D(256, 64, 1), 9);
    EXPECT_EQ(CalculateMipMapCount3D(1, 1, 1), 1);
    EXPECT_EQ(CalculateMipMapCount3D(0, 0, 0), 0);
    EXPECT_EQ(CalculateMipMapCount3D(5, 3, 1), 3);
    EXPECT_EQ(CalculateMipMapCount3D(2, 1, 17), 5);
    EXPECT_EQ(CalculateMipMapCount3D(100, 60, 1), 7);

    // 256x64 RGB24: 256x64, 128x32, 64x16, 32x8, 16x4, 8x2, 4x1, 2x1, 1x1 at 3 bytes.
    const int levelBytes[9] = {49152, 12288, 3072, 768, 192, 48, 12, 6, 3};
    int offset = 0;
    for (int level = 0; level < 9; ++level)
    {
        EXPECT_EQ(CalculateMipMapOffset(256, 64, kTexFormatRGB24, level), offset) << level;
        EXPECT_EQ(CalculateImageSize(MipLevelSize(256, level), MipLevelSize(64, level), kTexFormatRGB24),
                  levelBytes[level]);
        offset += levelBytes[level];
    }
    EXPECT_EQ(CalculateMipMapOffset(256, 64, kTexFormatRGB24, 1), 49152);
    EXPECT_EQ(CalculateImageMipMapSize(256, 64, kTexFormatRGB24), 65541);

    EXPECT_EQ(CalculateMipMapOffset(64, 64, kTexFormatARGB32, 0), 0);
    EXPECT_EQ(CalculateImageMipMapSize(1, 1, kTexFormatARGB32), 4);
    // 5x5, 2x2 and 1x1 DXT5 levels each take whole blocks: 64 + 16 + 16.
    EXPECT_EQ(CalculateImageMipMapSize(5, 5, kTexFormatDXT5), 96);
    // 8x8 PVRTC 4-bit: 8x8, 4x4, 2x2, 1x1 all at the 32-byte minimum.
    EXPECT_EQ(CalculateImageMipMapSize(8, 8, kTexFormatPVRTC_RGB4), 128);

    EXPECT_EQ(MipLevelSize(256, 40), 1);  // shifts above 31 act as 31
    EXPECT_EQ(MipLevelSize(0x7FFFFFFF, 31), 1);
    EXPECT_EQ(CalculateMipMapOffset(46341, 46341, kTexFormatRGBA32, 2), -1);
}

TEST(TextureFormat, NextPowerOfTwo)
{
    const uint32_t cases[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {5, 8}, {8, 8}, {100, 128},
                                 {1025, 2048}, {0x40000001u, 0x80000000u}, {0x80000000u, 0x80000000u}};
    for (const auto& c : cases)
        EXPECT_EQ(NextPowerOfTwo(c[0]), c[1]) << c[0];
}

TEST(ImageBuffer, SizeFieldsAndRefusedSizes)
{
    ImageBuffer rgb(5, 3, kTexFormatRGB24);
    EXPECT_TRUE(rgb.IsValidImage());
    EXPECT_EQ(rgb.GetRowBytes(), 15);
    EXPECT_EQ(rgb.GetWidth(), 5);
    EXPECT_EQ(rgb.GetHeight(), 3);
    // One spare pixel past the last one.
    EXPECT_EQ(ImageBuffer::AllocationSize(5, 3, kTexFormatRGB24), 48);
    EXPECT_EQ(ImageBuffer::AllocationSize(1, 1, kTexFormatARGBFloat), 32);

    // No block for a format the blitter cannot handle or a size that is not positive.
    EXPECT_FALSE(ImageBuffer(4, 4, kTexFormatDXT1).IsValidImage());
    EXPECT_FALSE(ImageBuffer(0, 4, kTexFormatRGBA32).IsValidImage());
    EXPECT_FALSE(ImageBuffer(4, 4, kTexFormatAlpha16).IsValidImage());

    // Sizes whose block does not fit an int32 get no block rather than a wrapped small one.
    struct Big
    {
        int width, height;
        TextureFormat format;
    };
    const Big big[] = {{65536, 65536, kTexFormatRGBA32}, {46341, 46341, kTexFormatRGB24},
                       {16384, 16384, kTexFormatARGBFloat}, {0x7FFFFFFF, 2, kTexFormatAlpha8}};
    for (const Big& b : big)
    {
        EXPECT_EQ(ImageBuffer::AllocationSize(b.width, b.height, b.format), -1) << b.width;
        ImageBuffer buffer(b.width, b.height, b.format);
        EXPECT_FALSE(buffer.IsValidImage()) << b.width;
    }
    // The largest that fits: 4 + 4 x 23170 x 23170 = 2147395604 bytes.
    EXPECT_EQ(ImageBuffer::AllocationSize(23170, 23170, kTexFormatRGBA32), 2147395604LL);
}
}

/*
 * Checks blitting, scaling, mip building, clearing, clipping, flipping, reformatting and
 * compressed block copying by comparing the bytes they write with values worked out here by
 * simpler means. Integer conversions are held to a reference path: ReferenceDecode turns source
 * bytes into four channels of 0 to 255, and ReferenceEncode turns those into the bytes wanted at
 * the destination. Bilinear results are held to a sampler in doubles, with one step of tolerance.
 * TestImage owns pixel memory laid out with sentinel bytes around the pixels, hands out views
 * through Ref, and finds stray writes through SlackUntouched. Its random pixels come from one
 * generator whose state runs on from test to test.
 */
#include "Runtime/Graphics/Image.h"

#include "Common/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// The integer layouts, and one reference decoder and encoder per layout written
// straight from the byte layouts: channels widen by repeating their bits and narrow
// by keeping their top bits; a channel the source lacks reads 255.
const TextureFormat kIntegerFormats[] = {kTexFormatAlpha8, kTexFormatARGB4444, kTexFormatRGB24, kTexFormatRGBA32,
                                         kTexFormatARGB32, kTexFormatRGB565, kTexFormatRGB24Variant};

// The channels are plain ints from 0 to 255, so they can be shifted and joined without narrowing
// until the final byte casts in ReferenceEncode.
struct Rgba
{
    int r, g, b, a;
};

// Multiplying by 17 is the same as (v << 4) | v, so 0xA gives 0xAA and 15 gives 255. The argument
// must already be masked to 4 bits.
int Widen4(int v) { return v * 17; }
// The top three bits fill the gap at the bottom: 16 gives 128 | 4 = 132, and 31 gives 248 | 7 =
// 255, so full intensity stays full.
int Widen5(int v) { return (v << 3) | (v >> 2); }
// Here only two bits are missing: 13 gives 52 | 0 = 52, and 63 gives 252 | 3 = 255.
int Widen6(int v) { return (v << 2) | (v >> 4); }

Rgba ReferenceDecode(TextureFormat format, const uint8_t* p)
{
    // The 16-bit value is read low byte first, and before the switch, so even Alpha8 reads the
    // byte after its pixel. For the last pixel of a TestImage that byte is still inside the
    // buffer, thanks to the 16 bytes added after the rows.
    const int v16 = p[0] | p[1] << 8;
    switch (format)
    {
    case kTexFormatAlpha8:
        return {255, 255, 255, p[0]};
    case kTexFormatARGB4444:
        // 0xABCD decodes to alpha 0xAA, red 0xBB, green 0xCC and blue 0xDD. Alpha needs no mask,
        // because v16 is at most 0xFFFF and the shift leaves four bits.
        return {Widen4((v16 >> 8) & 15), Widen4((v16 >> 4) & 15), Widen4(v16 & 15), Widen4(v16 >> 12)};
    case kTexFormatRGB24:
    case kTexFormatRGB24Variant:
        return {p[0], p[1], p[2], 255};
    case kTexFormatRGBA32:
        return {p[0], p[1], p[2], p[3]};
    case kTexFormatARGB32:
        return {p[1], p[2], p[3], p[0]};
    case kTexFormatRGB565:
        return {Widen5(v16 >> 11), Widen6((v16 >> 5) & 63), Widen5(v16 & 31), 255};
    }
    // A format added to kIntegerFormats without a case here fails the test instead of being
    // compared with a made-up value.
    ADD_FAILURE() << "no reference for format " << format;
    return {0, 0, 0, 0};
}

// Writes just the bytes that one pixel of the format occupies. The byte formats store and return;
// the 16-bit ones build v16 and break, to share the low-byte-first store at the end. For example
// (0x12, 0x34, 0x56, 0x78) in ARGB4444 is 0x7135, stored as 0x35, 0x71.
void ReferenceEncode(TextureFormat format, const Rgba& c, uint8_t* p)
{
    int v16 = 0;
    switch (format)
    {
    case kTexFormatAlpha8:
        p[0] = uint8_t(c.a);
        return;
    case kTexFormatARGB4444:
        v16 = (c.a >> 4) << 12 | (c.r >> 4) << 8 | (c.g >> 4) << 4 | (c.b >> 4);
        break;
    case kTexFormatRGB24:
    case kTexFormatRGB24Variant:
        p[0] = uint8_t(c.r), p[1] = uint8_t(c.g), p[2] = uint8_t(c.b);
        return;
    case kTexFormatRGBA32:
        p[0] = uint8_t(c.r), p[1] = uint8_t(c.g), p[2] = uint8_t(c.b), p[3] = uint8_t(c.a);
        return;
    case kTexFormatARGB32:
        p[0] = uint8_t(c.a), p[1] = uint8_t(c.r), p[2] = uint8_t(c.g), p[3] = uint8_t(c.b);
        return;
    case kTexFormatRGB565:
        v16 = (c.r >> 3) << 11 | (c.g >> 2) << 5 | (c.b >> 3);
        break;
    }
    p[0] = uint8_t(v16), p[1] = uint8_t(v16 >> 8);
}

// The fixed start makes a run repeatable, but the state is never reset: the bytes a test gets
// depend on how many were drawn before it, so running one test alone gives it other pixels.
uint32_t gSeed = 12345;
uint8_t NextByte()
{
    // The unsigned product wraps modulo 2^32, which is well defined. The result is taken from bits
    // 16 to 23 because the lowest bits of such a generator repeat after very short cycles.
    gSeed = gSeed * 1103515245u + 12345u;
    return uint8_t(gSeed >> 16);
}

// Pixels of a format in rows with `slack` spare bytes after each, which hold a sentinel.
struct TestImage
{
    // A 3x2 RGB24 image with slack 3 has rows of 3 * 3 + 3 = 12 bytes and 2 * 12 + 16 = 40 bytes
    // in all. The 16 extra bytes guard the end even when slack is 0.
    TestImage(int w, int h, TextureFormat f, int slack, bool random)
        : width(w), height(h), format(f), rowBytes(w * GetBytesPerPixel(f) + slack),
          bytes(size_t(rowBytes) * h + 16, 0xCD)
    {
        // Only pixel bytes are overwritten; the row slack and the tail keep the 0xCD they were
        // built with, which SlackUntouched relies on.
        for (int y = 0; y < h; ++y)
            for (int i = 0; i < w * GetBytesPerPixel(f); ++i)
                bytes[size_t(y) * rowBytes + i] = random ? NextByte() : 0;
    }
    // The view points into the vector's storage, so blits through it change bytes directly. It
    // must not outlive the TestImage or a resize of bytes.
    ImageReference Ref() { return ImageReference(width, height, rowBytes, format, bytes.data()); }
    uint8_t* Pixel(int x, int y) { return bytes.data() + size_t(y) * rowBytes + x * GetBytesPerPixel(format); }
    // Checks the spare bytes of each row first, then the tail behind the last row, which catches a
    // row loop that runs too far down.
    bool SlackUntouched() const
    {
        for (int y = 0; y < height; ++y)
            for (int i = width * GetBytesPerPixel(format); i < rowBytes; ++i)
                if (bytes[size_t(y) * rowBytes + i] != 0xCD)
                    return false;
        for (size_t i = size_t(rowBytes) * height; i < bytes.size(); ++i)
            if (bytes[i] != 0xCD)
                return false;
        return true;
    }

    int width, height;
    TextureFormat format;
    // Must stay declared before bytes: members are initialised in declaration order, and the size
    // of bytes is computed from rowBytes.
    int rowBytes;
    std::vector<uint8_t> bytes;
};

Rgba DecodeAt(TestImage& image, int x, int y)
{
    return ReferenceDecode(image.format, image.Pixel(x, y));
}

TEST(ImageBlit, EveryIntegerPairMatchesTheReference)
{
    // Widths below, at and past the vector steps of the fast rows (8 and 16 pixels, with
    // their scalar ends), and 300, past the converter's inner chunk of 256.
    const int widths[] = {1, 9, 19, 35, 300};
    const int height = 3;
    for (int width : widths)
    {
        // Same-format pairs are included. For them the reference must give back the source bytes,
        // which holds because narrowing undoes widening: 13 widens to 0xDD and 0xDD >> 4 is 13
        // again.
        for (TextureFormat from : kIntegerFormats)
        {
            for (TextureFormat to : kIntegerFormats)
            {
                SCOPED_TRACE(testing::Message() << "from " << from << " to " << to << ", width " << width);
                // The two slacks differ, so even with equal formats the strides differ by two
                // bytes, and a blit that stepped both images by the same stride would go wrong
                // from the second row on.
                TestImage src(width, height, from, 5, true);
                TestImage dst(width, height, to, 7, false);
                dst.Ref().BlitImage(src.Ref(), ImageReference::BLIT_COPY);
                int mismatches = 0;
                for (int y = 0; y < height; ++y)
                {
                    for (int x = 0; x < width; ++x)
                    {
                        uint8_t expected[4] = {0, 0, 0, 0};
                        ReferenceEncode(to, ReferenceDecode(from, src.Pixel(x, y)), expected);
                        // The increment sits behind the && so it runs only on a mismatch. Every
                        // mismatch is counted for the check below, but only the first three are
                        // printed, to keep a broken 300-pixel row readable.
                        if (std::memcmp(expected, dst.Pixel(x, y), GetBytesPerPixel(to)) != 0 && mismatches++ < 3)
                            ADD_FAILURE() << "pixel " << x << "," << y;
                    }
                }
                EXPECT_EQ(mismatches, 0);
                EXPECT_TRUE(dst.SlackUntouched());
            }
        }
    }
}

TEST(ImageBlit, NamedConversions)
{
    // ARGB32 to RGB24 drops alpha; RGB24 to RGBA32 gives alpha 255; RGB565 widens by repeating bits.
    uint8_t argb[4] = {0x11, 0x22, 0x33, 0x44};
    uint8_t rgb[3] = {0, 0, 0};
    ImageReference(1, 1, 3, kTexFormatRGB24, rgb).BlitImage(ImageReference(1, 1, 4, kTexFormatARGB32, argb));
    EXPECT_EQ(rgb[0], 0x22);
    EXPECT_EQ(rgb[1], 0x33);
    EXPECT_EQ(rgb[2], 0x44);

    uint8_t rgba[4] = {0, 0, 0, 0};
    // The source is the rgb array filled by the blit above, so this step depends on the first one
    // having written 0x22, 0x33, 0x44.
    ImageReference(1, 1, 4, kTexFormatRGBA32, rgba).BlitImage(ImageReference(1, 1, 3, kTexFormatRGB24, rgb));
    EXPECT_EQ(rgba[0], 0x22);
    EXPECT_EQ(rgba[3], 255);

    // 0xF81F: red 31, green 0, blue 31.
    uint8_t rgb565[2] = {0x1F, 0xF8};
    // rgba still holds the previous colour, so the red, green and blue checks pass only if this
    // blit really writes them.
    ImageReference(1, 1, 4, kTexFormatRGBA32, rgba).BlitImage(ImageReference(1, 1, 2, kTexFormatRGB565, rgb565));
    EXPECT_EQ(rgba[0], 255);
    EXPECT_EQ(rgba[1], 0);
    EXPECT_EQ(rgba[2], 255);
    EXPECT_EQ(rgba[3], 255);
}

TEST(ImageBlit, CopyModeWritesTheCommonRegionAndPadFillsTheRest)
{
    TestImage src(3, 2, kTexFormatRGBA32, 0, true);
    TestImage dst(8, 8, kTexFormatRGBA32, 0, false);
    // Fills exactly the 256 pixel bytes; the tail keeps 0xCD for the SlackUntouched check at the
    // end.
    std::fill(dst.bytes.begin(), dst.bytes.begin() + 8 * 8 * 4, 0x77);
    dst.Ref().BlitImage(src.Ref(), ImageReference::BLIT_COPY);
    for (int y = 0; y < 8; ++y)
    {
        for (int x = 0; x < 8; ++x)
        {
            if (x < 3 && y < 2)
                EXPECT_EQ(std::memcmp(dst.Pixel(x, y), src.Pixel(x, y), 4), 0) << x << "," << y;
            else
                EXPECT_EQ(dst.Pixel(x, y)[0], 0x77) << x << "," << y;
        }
    }

    // The 58 pixels outside the 3x2 region come from column 2 of their row, or from row 1.
    PadImageEdges(dst.Ref(), 3, 2);
    for (int y = 0; y < 8; ++y)
    {
        for (int x = 0; x < 8; ++x)
        {
            // Pixel (7, 5), for instance, must equal source pixel (2, 1), the nearest one inside
            // the 3x2 area. Comparing with src works because the blit above copied that area
            // unchanged.
            const int sx = std::min(x, 2), sy = std::min(y, 1);
            EXPECT_EQ(std::memcmp(dst.Pixel(x, y), src.Pixel(sx, sy), 4), 0) << x << "," << y;
        }
    }
    EXPECT_TRUE(dst.SlackUntouched());

    // A valid area larger than the image is held to the image; an empty one does nothing.
    TestImage small(2, 2, kTexFormatRGB24, 3, true);
    std::vector<uint8_t> before = small.bytes;
    // Held to 2x2, the valid area covers the whole image and leaves nothing to fill. The
    // comparison below takes in the slack and the tail as well.
    PadImageEdges(small.Ref(), 5, 5);
    PadImageEdges(small.Ref(), 0, 2);
    EXPECT_EQ(small.bytes, before);
}

TEST(ImageBlit, NearestScaling)
{
    // 2x2 to 4x4 doubles each pixel; 4x4 to 2x2 takes the pixels under the centres (1 and 3).
    TestImage src(2, 2, kTexFormatRGBA32, 0, true);
    TestImage up(4, 4, kTexFormatRGB24, 2, false);
    // Scales and converts in one call. Three bytes are enough to compare, since both layouts begin
    // with red, green, blue. Destination column 1 has its centre at 1.5 * 2 / 4 = 0.75, so it
    // takes source column 0; column 2 lands on 1.25 and takes column 1.
    up.Ref().BlitImage(src.Ref(), ImageReference::BLIT_SCALE);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(std::memcmp(up.Pixel(x, y), src.Pixel(x / 2, y / 2), 3), 0) << x << "," << y;
    EXPECT_TRUE(up.SlackUntouched());

    TestImage big(4, 4, kTexFormatARGB32, 0, true);
    TestImage down(2, 2, kTexFormatARGB32, 0, false);
    // The centres land on 0.5 * 4 / 2 = 1 and 1.5 * 4 / 2 = 3, hence 2 * x + 1.
    down.Ref().BlitImage(big.Ref(), ImageReference::BLIT_SCALE);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(std::memcmp(down.Pixel(x, y), big.Pixel(2 * x + 1, 2 * y + 1), 4), 0);

    // Equal sizes only convert.
    TestImage same(4, 4, kTexFormatRGBA32, 0, false);
    // Although bilinear scaling is asked for, the result must match exactly, without the tolerance
    // of the bilinear test. The pixels are compared decoded because the two formats order their
    // bytes differently.
    same.Ref().BlitImage(big.Ref(), ImageReference::BLIT_BILINEAR_SCALE);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const Rgba e = DecodeAt(big, x, y), got = DecodeAt(same, x, y);
            EXPECT_TRUE(e.r == got.r && e.g == got.g && e.b == got.b && e.a == got.a);
        }
}

// Bilinear sampling with pixel centres aligned, done in doubles: destination pixel i
// samples the source at (i + 0.5) x source / destination - 0.5, held inside the edge pixels.
double ReferenceBilinear(TestImage& src, int channel, double sx, double sy)
{
    auto at = [&](int x, int y) {
        const Rgba c = DecodeAt(src, x, y);
        const int v[4] = {c.r, c.g, c.b, c.a};
        return double(v[channel]);
    };
    // Clamping comes before the split into whole and fraction. Going from 2 to 4 pixels,
    // destination 0 samples at 0.5 * 2 / 4 - 0.5 = -0.25, which would otherwise give a negative
    // weight; it becomes 0, the edge pixel itself. It also makes the cast to int a true floor.
    sx = std::clamp(sx, 0.0, double(src.width - 1));
    sy = std::clamp(sy, 0.0, double(src.height - 1));
    const int x0 = int(sx), y0 = int(sy);
    // On the last column or row the neighbour would lie outside the image, so the edge pixel is
    // used twice. Its weight is 0 there, but at() still reads it.
    const int x1 = std::min(x0 + 1, src.width - 1), y1 = std::min(y0 + 1, src.height - 1);
    const double fx = sx - x0, fy = sy - y0;
    const double top = at(x0, y0) * (1 - fx) + at(x1, y0) * fx;
    const double bottom = at(x0, y1) * (1 - fx) + at(x1, y1) * fx;
    return top * (1 - fy) + bottom * fy;
}

TEST(ImageBlit, BilinearScalingWithinOneStep)
{
    // Each entry is source width and height, then destination width and height. They cover
    // halving, a single row, shrinking one axis while growing the other, uneven ratios, and a 1x1
    // source where every sample clamps to the one pixel.
    const int sizes[][4] = {{4, 4, 2, 2}, {2, 1, 4, 1}, {5, 3, 2, 7}, {7, 9, 3, 4}, {1, 1, 3, 2}};
    for (const auto& s : sizes)
    {
        SCOPED_TRACE(testing::Message() << s[0] << "x" << s[1] << " to " << s[2] << "x" << s[3]);
        TestImage src(s[0], s[1], kTexFormatRGBA32, 4, true);
        TestImage dst(s[2], s[3], kTexFormatRGBA32, 4, false);
        dst.Ref().BlitImage(src.Ref(), ImageReference::BLIT_BILINEAR_SCALE);
        for (int y = 0; y < dst.height; ++y)
        {
            for (int x = 0; x < dst.width; ++x)
            {
                // Halving 4 to 2 puts x = 0 at 0.5 * 4 / 2 - 0.5 = 0.5, midway between source
                // pixels 0 and 1. The 0.5 added first keeps the whole expression in doubles, with
                // no integer division.
                const double sx = (x + 0.5) * src.width / dst.width - 0.5;
                const double sy = (y + 0.5) * src.height / dst.height - 0.5;
                // The channel number can index the destination bytes directly because RGBA32
                // stores them in the order ReferenceBilinear uses.
                for (int c = 0; c < 4; ++c)
                    EXPECT_NEAR(dst.Pixel(x, y)[c], ReferenceBilinear(src, c, sx, sy), 1.0)
                        << x << "," << y << " channel " << c;
            }
        }
        EXPECT_TRUE(dst.SlackUntouched());
    }
}

TEST(ImageBlit, MipMapsHalveEachLevel)
{
    // 4x2 RGB24 chain: 4x2, 2x1, 1x1, each level right after the one before.
    const int w = 4, h = 2, bpp = 3;
    // The levels take 24 + 6 + 3 = 33 bytes; the four after them are guards, the first of which is
    // checked at the end.
    std::vector<uint8_t> chain(size_t(CalculateImageMipMapSize(w, h, kTexFormatRGB24)) + 4, 0xCD);
    const uint8_t level0[8][3] = {{0, 0, 0},     {100, 10, 1}, {200, 20, 2}, {50, 30, 3},
                                  {20, 40, 4},   {40, 50, 5},  {0, 60, 6},   {250, 70, 7}};
    std::memcpy(chain.data(), level0, sizeof(level0));
    // Works in place: level 0 must already be at the start of the buffer, and the smaller levels
    // are written behind it.
    CreateMipMaps(chain.data(), w, h, 1, bpp, kTexFormatRGB24);
    // Level 1 pixel 0 averages level 0 pixels (0,0), (1,0), (0,1), (1,1); pixel 1 the other four.
    const uint8_t* l1 = chain.data() + CalculateMipMapOffset(w, h, kTexFormatRGB24, 1);
    const double expected1[2][3] = {{(0 + 100 + 20 + 40) / 4.0, (0 + 10 + 40 + 50) / 4.0, (0 + 1 + 4 + 5) / 4.0},
                                    {(200 + 50 + 0 + 250) / 4.0, (20 + 30 + 60 + 70) / 4.0, (2 + 3 + 6 + 7) / 4.0}};
    for (int x = 0; x < 2; ++x)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(l1[x * 3 + c], expected1[x][c], 1.0) << x << " " << c;
    const uint8_t* l2 = chain.data() + CalculateMipMapOffset(w, h, kTexFormatRGB24, 2);
    // Level 1 is one row high, so this level averages just two pixels. It is compared with level 1
    // as actually written, not with the exact averages, so that rounding does not add up: reds of
    // 40 and 125 want 82.5, and both 82 and 83 pass.
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(l2[c], (l1[c] + l1[3 + c]) / 2.0, 1.0);
    EXPECT_EQ(chain[chain.size() - 4], 0xCD);
}

TEST(ImageClear, ChannelMasks)
{
    struct Case
    {
        TextureFormat format;
        // A bit mask cast to ClearMode below: 1 writes colour, 2 writes alpha, 3 writes both.
        int channels;
        uint8_t before[4];
        uint8_t after[4];
    };
    const ColorRGBA32 color(0x12, 0x34, 0x56, 0x78);
    // Formats shorter than four bytes leave the rest of before and after unused, as only bpp bytes
    // are compared. 16-bit values are listed low byte first: clearing only the alpha of 0xABCD
    // puts 0x78 >> 4 = 7 in the top nibble, giving 0x7BCD, listed as 0xCD, 0x7B.
    const Case cases[] = {
        {kTexFormatRGBA32, 3, {1, 2, 3, 4}, {0x12, 0x34, 0x56, 0x78}},
        {kTexFormatRGBA32, 1, {1, 2, 3, 4}, {0x12, 0x34, 0x56, 4}},
        {kTexFormatRGBA32, 2, {1, 2, 3, 4}, {1, 2, 3, 0x78}},
        {kTexFormatARGB32, 1, {1, 2, 3, 4}, {1, 0x12, 0x34, 0x56}},
        {kTexFormatARGB32, 2, {1, 2, 3, 4}, {0x78, 2, 3, 4}},
        {kTexFormatRGB24, 3, {1, 2, 3}, {0x12, 0x34, 0x56}},
        {kTexFormatRGB24, 2, {1, 2, 3}, {1, 2, 3}},          // no alpha to write
        {kTexFormatAlpha8, 1, {9}, {9}},                      // no colour to write
        {kTexFormatAlpha8, 3, {9}, {0x78}},
        // ARGB4444 value 0xABCD; colour only keeps the alpha nibble A: 0xA135.
        {kTexFormatARGB4444, 1, {0xCD, 0xAB}, {0x35, 0xA1}},
        {kTexFormatARGB4444, 2, {0xCD, 0xAB}, {0xCD, 0x7B}},
        // RGB565 of (0x12, 0x34, 0x56): red 2, green 13, blue 10 = 0x11AA.
        {kTexFormatRGB565, 3, {0, 0}, {0xAA, 0x11}},
        {kTexFormatRGB565, 2, {0x34, 0x12}, {0x34, 0x12}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " channels " << c.channels);
        TestImage image(3, 2, c.format, 3, false);
        const int bpp = GetBytesPerPixel(c.format);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                std::memcpy(image.Pixel(x, y), c.before, bpp);
        image.Ref().ClearImage(color, ImageReference::ClearMode(c.channels));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(std::memcmp(image.Pixel(x, y), c.after, bpp), 0) << x << "," << y;
        EXPECT_TRUE(image.SlackUntouched());
    }
}

TEST(ImageFloat, RefusedWhenConvertingScalingOrClearing)
{
    TestImage floats(2, 2, kTexFormatARGBFloat, 0, true);
    TestImage bytes(2, 2, kTexFormatRGBA32, 0, true);
    const std::vector<uint8_t> floatsBefore = floats.bytes, bytesBefore = bytes.bytes;
    {
        // Each block has its own LogCapture, so messages counted in one do not carry into the
        // next.
        LogCapture log;
        // The float image is first the source and then the destination. Sizes are equal, so the
        // conversion alone is what gets refused.
        bytes.Ref().BlitImage(floats.Ref());
        floats.Ref().BlitImage(bytes.Ref());
        // ASSERT rather than EXPECT, because it leaves the test before Entries() is indexed with
        // too few messages.
        ASSERT_EQ(log.Count(), 2u);
        EXPECT_EQ(log.Entries()[0].message, "Float blitting is not supported in the standalone player");
        EXPECT_EQ(log.Entries()[0].logType, kLogTypeError);
        EXPECT_EQ(log.Entries()[1].message, "Float blitting is not supported in the standalone player");
    }
    EXPECT_EQ(floats.bytes, floatsBefore);
    EXPECT_EQ(bytes.bytes, bytesBefore);
    {
        LogCapture log;
        TestImage larger(4, 4, kTexFormatARGBFloat, 0, false);
        const std::vector<uint8_t> before = larger.bytes;
        // Both sides have the same format here; the change of size alone is enough for a refusal,
        // even with nearest sampling.
        larger.Ref().BlitImage(floats.Ref(), ImageReference::BLIT_SCALE);
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "Float blitting is not supported in the standalone player");
        EXPECT_EQ(larger.bytes, before);
    }
    {
        LogCapture log;
        floats.Ref().ClearImage(ColorRGBA32(1, 2, 3, 4));
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "Clearing float images not supported in player");
        EXPECT_EQ(floats.bytes, floatsBefore);
    }
    {
        // The same float format at the same size is a plain copy, and flips like any other.
        LogCapture log;
        TestImage copy(2, 2, kTexFormatARGBFloat, 0, false);
        copy.Ref().BlitImage(floats.Ref(), ImageReference::BLIT_BILINEAR_SCALE);
        EXPECT_EQ(copy.bytes, floats.bytes);
        copy.Ref().FlipImageY();
        // 32 bytes are one whole row, two pixels of four 4-byte floats. Row 0 of the flipped copy
        // must be row 1 of the source.
        EXPECT_EQ(std::memcmp(copy.Pixel(0, 0), floats.Pixel(0, 1), 32), 0);
        EXPECT_EQ(log.Count(), 0u);
    }
}

TEST(ImageFlip, ExchangesRows)
{
    // Height 1 has nothing to exchange, 3 has a middle row that must stay in place, and 2 and 4
    // exchange every row.
    for (int height : {1, 2, 3, 4})
    {
        TestImage image(3, height, kTexFormatRGB24, 2, true);
        // Copying duplicates the vector, so the original keeps its own bytes while image is
        // flipped.
        TestImage original = image;
        image.Ref().FlipImageY();
        for (int y = 0; y < height; ++y)
            EXPECT_EQ(std::memcmp(image.Pixel(0, y), original.Pixel(0, height - 1 - y), 9), 0) << height << " " << y;
        EXPECT_TRUE(image.SlackUntouched());
    }
}

TEST(ImageReference, ClipImage)
{
    std::vector<uint8_t> pixels(10 * 10 * 4);
    ImageReference image(10, 10, 40, kTexFormatRGBA32, pixels.data());
    struct Case
    {
        int x, y, width, height;
        // The offset is in bytes from the first pixel and matters only when hasData is true.
        int clippedWidth, clippedHeight, offset;
        bool hasData;
    };
    // The start is clamped into the image first, then the size is cut to the room left: at 8 a
    // width of 5 becomes 10 - 8 = 2. A start of 12 leaves width 0 and so no pointer, though the
    // height stays 4. In the last case x + width would overflow an int, so the limit has to come
    // from 10 - 1 = 9.
    const Case cases[] = {
        {8, 8, 5, 5, 2, 2, 8 * 4 + 8 * 40, true},
        {12, 0, 4, 4, 0, 4, 0, false},
        {0, 0, 10, 10, 10, 10, 0, true},
        {-3, -2, 5, 5, 5, 5, 0, true},     // clamped to the corner, then the width kept
        {2, 3, -1, 4, 0, 4, 0, false},     // a negative width is no width
        {1, 1, 0x7FFFFFFF, 0x7FFFFFFF, 9, 9, 4 + 40, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.width << "x" << c.height);
        const ImageReference clip = image.ClipImage(c.x, c.y, c.width, c.height);
        EXPECT_EQ(clip.GetWidth(), c.clippedWidth);
        EXPECT_EQ(clip.GetHeight(), c.clippedHeight);
        // The clip shares the parent's pixels, so it must keep the parent's stride to step from
        // row to row.
        EXPECT_EQ(clip.GetRowBytes(), 40);
        EXPECT_EQ(clip.GetFormat(), kTexFormatRGBA32);
        EXPECT_EQ(clip.GetImageData(), c.hasData ? pixels.data() + c.offset : nullptr);
    }
    // The constructor keeps no pointer for DXT1, and clipping such a reference gives an empty one
    // rather than a 2x2 one without pixels.
    const ImageReference none = ImageReference(4, 4, 16, kTexFormatDXT1, pixels.data()).ClipImage(0, 0, 2, 2);
    EXPECT_EQ(none.GetWidth(), 0);
    EXPECT_EQ(none.GetHeight(), 0);
    EXPECT_EQ(none.GetImageData(), nullptr);
}

TEST(ImageReference, PointerKeptOnlyForBlitFormatsAndPositiveSizes)
{
    uint8_t pixels[64] = {};
    EXPECT_TRUE(ImageReference(2, 2, 8, kTexFormatRGBA32, pixels).IsValidImage());
    EXPECT_FALSE(ImageReference(2, 2, 8, kTexFormatDXT5, pixels).IsValidImage());
    EXPECT_FALSE(ImageReference(2, 2, 8, kTexFormatAlpha16, pixels).IsValidImage());
    EXPECT_FALSE(ImageReference(0, 2, 8, kTexFormatRGBA32, pixels).IsValidImage());
    EXPECT_FALSE(ImageReference(2, 2, 8, kTexFormatRGBA32, nullptr).IsValidImage());

    // Operations on a reference without pixels touch nothing.
    ImageReference dxt(2, 2, 8, kTexFormatDXT5, pixels);
    ImageReference rgba(2, 2, 8, kTexFormatRGBA32, pixels);
    // Both references were given the same zeroed array, so a write through either one would show
    // in the loop below.
    rgba.BlitImage(dxt);
    dxt.BlitImage(rgba);
    dxt.ClearImage(ColorRGBA32(1, 1, 1, 1));
    dxt.FlipImageY();
    for (uint8_t b : pixels)
        EXPECT_EQ(b, 0);
}

TEST(ImageBuffer, ReformatFromItself)
{
    ImageBuffer buffer(2, 2, kTexFormatRGB24);
    const uint8_t rgb[12] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
    // One copy of 12 bytes fills both rows, which relies on rows of 6 bytes with no padding
    // between them.
    std::memcpy(buffer.GetImageData(), rgb, 12);
    // The buffer is source and destination at once, so the old pixels have to stay readable until
    // the new ones have been written.
    buffer.ReformatImage(4, 4, kTexFormatRGBA32, ImageReference::BLIT_SCALE);
    ASSERT_TRUE(buffer.IsValidImage());
    EXPECT_EQ(buffer.GetWidth(), 4);
    EXPECT_EQ(buffer.GetRowBytes(), 16);
    EXPECT_EQ(buffer.GetFormat(), kTexFormatRGBA32);
    // Fetched after the reformat, since a pointer taken before it may refer to the old storage.
    // Index 3 * 16 + 12 is row 3, column 3.
    const uint8_t* p = buffer.GetImageData();
    // Pixel (3, 3) comes from (1, 1) of the source.
    EXPECT_EQ(p[3 * 16 + 12], 100);
    EXPECT_EQ(p[3 * 16 + 14], 120);
    EXPECT_EQ(p[3 * 16 + 15], 255);

    // Nothing changes when the size and format already match.
    uint8_t* data = buffer.GetImageData();
    buffer.ReformatImage(4, 4, kTexFormatRGBA32);
    // An equal address shows that the storage was kept and not allocated anew.
    EXPECT_EQ(buffer.GetImageData(), data);

    // From another image, copy mode: only the common region is filled.
    ImageBuffer other(1, 1, kTexFormatAlpha8);
    other.GetImageData()[0] = 7;
    buffer.ReformatImage(other, 1, 1, kTexFormatARGB32);
    // ARGB32 stores alpha first, so the 7 lands in byte 0, and red in byte 1 reads 255 because
    // Alpha8 has no colour.
    EXPECT_EQ(buffer.GetImageData()[0], 7);
    EXPECT_EQ(buffer.GetImageData()[1], 255);
}

TEST(CompressedBlocks, CopyPaddedAndClear)
{
    // 8x8 DXT1: 2x2 blocks of 8 bytes, into a 16x16 grid of 4x4 blocks.
    std::vector<uint8_t> src(32);
    // Values run from 1 to 32, so no source block can be mistaken for a cleared one.
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = uint8_t(i + 1);
    std::vector<uint8_t> dst(16 * 8 + 8, 0xEE);
    CopyCompressedBlocksPadded(kTexFormatDXT1, src.data(), 8, 8, dst.data(), 16, 16, true);
    int zeroBlocks = 0;
    for (int by = 0; by < 4; ++by)
    {
        for (int bx = 0; bx < 4; ++bx)
        {
            // Rows are four blocks apart in the destination but two in the source: block (1, 1)
            // moves from byte (2 + 1) * 8 = 24 to byte (4 + 1) * 8 = 40. A single straight copy
            // would misplace the second row.
            const uint8_t* block = dst.data() + (by * 4 + bx) * 8;
            if (by < 2 && bx < 2)
                EXPECT_EQ(std::memcmp(block, src.data() + (by * 2 + bx) * 8, 8), 0) << bx << "," << by;
            else
                zeroBlocks += std::all_of(block, block + 8, [](uint8_t b) { return b == 0; });
        }
    }
    EXPECT_EQ(zeroBlocks, 12);
    EXPECT_EQ(dst[128], 0xEE);

    // Without clearing, the rest stays.
    std::vector<uint8_t> kept(16 * 8, 0xEE);
    CopyCompressedBlocksPadded(kTexFormatDXT1, src.data(), 8, 8, kept.data(), 16, 16, false);
    // Byte 16 is the first block right of the copied area, and byte 64 below starts the first row
    // under it.
    EXPECT_EQ(kept[2 * 8], 0xEE);
    EXPECT_EQ(kept[4 * 8 * 2], 0xEE);

    // A grid smaller than the source (DXT5, 16 bytes per block) keeps what fits and
    // writes nothing past its end.
    std::vector<uint8_t> wide(4 * 2 * 16);
    for (size_t i = 0; i < wide.size(); ++i)
        wide[i] = uint8_t(i);
    std::vector<uint8_t> narrow(2 * 1 * 16 + 4, 0xEE);
    // The source has 4x2 blocks and the destination has room for 2x1, so only the first two blocks
    // of the top row fit. They lie side by side in the source, so one comparison of 32 bytes
    // covers them.
    CopyCompressedBlocksPadded(kTexFormatDXT5, wide.data(), 16, 8, narrow.data(), 8, 4, true);
    EXPECT_EQ(std::memcmp(narrow.data(), wide.data(), 32), 0);
    EXPECT_EQ(narrow[32], 0xEE);
}

TEST(CompressedBlocks, DXT1ToDXT5)
{
    // 8x4 DXT1 (two blocks) into DXT5 block rows of a 12-wide grid (three blocks, 48 bytes).
    uint8_t src[16];
    for (int i = 0; i < 16; ++i)
        src[i] = uint8_t(0x10 + i);
    std::vector<uint8_t> dst(48 + 8, 0xEE);
    ConvertDXT1BlocksToDXT5(src, 8, 4, dst.data(), 12);
    for (int b = 0; b < 2; ++b)
    {
        // A DXT5 block is 8 bytes of alpha followed by 8 bytes of colour. All ones means both
        // alpha end points are 255 and every index is 7, which reads as 255, so the block is
        // opaque; the DXT1 block then follows unchanged as the colour half.
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(dst[b * 16 + i], 0xFF);
        EXPECT_EQ(std::memcmp(dst.data() + b * 16 + 8, src + b * 8, 8), 0);
    }
    EXPECT_EQ(dst[32], 0xEE);  // the third block is not the source's

    // A destination narrower than the source gets only the blocks that fit.
    std::vector<uint8_t> narrow(16 + 4, 0xEE);
    // A width of 4 is one block of 16 bytes, so the second source block is dropped and the four
    // guard bytes must survive.
    ConvertDXT1BlocksToDXT5(src, 8, 4, narrow.data(), 4);
    EXPECT_EQ(std::memcmp(narrow.data() + 8, src, 8), 0);
    EXPECT_EQ(narrow[16], 0xEE);
}
}

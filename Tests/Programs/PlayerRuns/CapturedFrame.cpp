/*
 * Loads a captured frame with its reference PNG and compares them, either at chosen pixels or over
 * the whole image. Loading checks both sizes first, and the comparisons rely on that because they
 * index the two pixel arrays alike without checking bounds. Both kinds of check use the same
 * per-channel tolerances and ignore alpha. A failed whole-image comparison writes the frame and a
 * difference picture to the build folder.
 */
#include "CapturedFrame.h"

#include <gtest/gtest.h>

#include <cstdlib>

const uint8_t* Pixel(const RGBAImage& image, int x, int y)
{
    // Rows are stored top to bottom at four bytes a pixel: in a 320-wide image, (20, 40) starts at
    // byte (40 * 320 + 20) * 4 = 51280.
    return &image.pixels[(size_t(y) * size_t(image.width) + size_t(x)) * 4];
}

void LoadCaptureAndReference(const std::string& capture, const std::string& reference, int width, int height,
                             RGBAImage& frame, RGBAImage& referenceImage)
{
    std::string error;
    ASSERT_TRUE(ReadRGBAPNG(capture, frame, error)) << error;
    const std::string referencePath = TOLVU_FIXTURES_DIR "/" + reference;
    if (std::getenv("TOLVU_UPDATE_REFERENCES") != nullptr)
    {
        ASSERT_TRUE(WriteRGBAPNG(referencePath, frame, error)) << error;
    }
    ASSERT_TRUE(ReadRGBAPNG(referencePath, referenceImage, error)) << error;
    ASSERT_EQ(frame.width, width);
    ASSERT_EQ(frame.height, height);
    ASSERT_EQ(referenceImage.width, width);
    ASSERT_EQ(referenceImage.height, height);
}

void ExpectColor(const RGBAImage& image, int x, int y, int r, int g, int b, const char* what)
{
    const uint8_t* p = Pixel(image, x, y);
    EXPECT_NEAR(p[0], r, 8) << what << " at " << x << " " << y;
    EXPECT_NEAR(p[1], g, 4) << what << " at " << x << " " << y;
    EXPECT_NEAR(p[2], b, 8) << what << " at " << x << " " << y;
}

namespace
{
bool BeyondOneStep(const uint8_t* p, const uint8_t* q)
{
    // The bytes promote to int before subtracting, so a negative difference survives for abs. A
    // difference of exactly 8 or 4 still passes.
    return std::abs(p[0] - q[0]) > 8 || std::abs(p[1] - q[1]) > 4 || std::abs(p[2] - q[2]) > 8;
}
} // namespace

size_t CountBeyondOne565Step(const RGBAImage& a, const RGBAImage& b)
{
    size_t beyond = 0;
    const size_t count = size_t(a.width) * size_t(a.height);
    for (size_t i = 0; i < count; ++i)
    {
        const uint8_t* p = &a.pixels[i * 4];
        const uint8_t* q = &b.pixels[i * 4];
        if (BeyondOneStep(p, q))
            ++beyond;
    }
    return beyond;
}

void ExpectMatchesReference(const RGBAImage& frame, const RGBAImage& reference, const std::string& name)
{
    const size_t count = size_t(frame.width) * size_t(frame.height);
    const size_t beyond = CountBeyondOne565Step(frame, reference);
    // Integer form of the 0.1% limit: of 320 x 480 = 153600 pixels, 153 may differ and 154 fail.
    if (beyond * 1000 > count)
    {
        const std::string differing = TOLVU_BINARY_DIR "/" + name + ".actual.png";
        std::string error;
        WriteRGBAPNG(differing, frame, error);
        // The difference: white where a pixel is beyond one step, the reference dimmed elsewhere.
        RGBAImage difference = reference;
        for (size_t i = 0; i < count && i * 4 + 3 < frame.pixels.size(); ++i)
        {
            const uint8_t* p = &frame.pixels[i * 4];
            uint8_t* q = &difference.pixels[i * 4];
            // Decided before the writes below, since q still holds the reference's colour here.
            const bool off = BeyondOneStep(p, q);
            for (int c = 0; c < 3; ++c)
                q[c] = off ? 255 : uint8_t(q[c] / 4);
            q[3] = 255;
        }
        const std::string differences = TOLVU_BINARY_DIR "/" + name + ".difference.png";
        WriteRGBAPNG(differences, difference, error);
        ADD_FAILURE() << beyond << " of " << count << " pixels differ from the reference; the frame is at "
                      << differing << ", the pixels that differ are white in " << differences;
    }
}

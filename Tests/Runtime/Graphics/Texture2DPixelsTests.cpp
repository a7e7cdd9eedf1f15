/*
 * Checks how textures answer pixel reads and writes, resizing, PNG encoding and copying from the
 * screen, including the exact error text logged when a call is refused. The base fixture registers
 * the classes afresh and swaps the upload hook for an empty one, so its tests run on CPU memory
 * without a GL context. The derived fixture adds a Mesa context and a device, and paints a screen
 * whose colours encode their own position, so that a misplaced copy shows up in the numbers. Log
 * capture starts after a texture has been built, which keeps setup messages out of the counts.
 */
#include "PlatformDependent/iPhonePlayer/GLESFunctions.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderWindowRect.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Common/LinkedClasses.h"

#include "../GfxDevice/MesaContext.h"
#include "Common/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
class Texture2DPixelsTest : public ::testing::Test
{
protected:
    // The order matters: classes must be registered and initialised before Make can create a
    // texture by class ID.
    void SetUp() override
    {
        Object::ClearClassRegistry();
        RegisterLinkedClasses();
        Object::InitializeClasses();
        // The empty hook lets the cases below call UploadTexture, which they need in order to drop
        // the pixels, with no device present.
        SetUploadTexture2DFunction([](const Texture2DUpload&) {});
    }
    void TearDown() override
    {
        // The textures go first, while the empty upload hook is still installed; the hook is
        // global and must not leak into the next test.
        for (Object* o : m_Made)
            DestroySingleObject(o);
        SetUploadTexture2DFunction(nullptr);
    }
    // A readable 4x4 texture whose pixel (x, y) holds red 16x + y, alpha 200.
    Texture2D* Make(TextureFormat format = kTexFormatARGB32, int width = 4, int height = 4)
    {
        Texture2D* t = static_cast<Texture2D*>(Object::CreateByClassID(ClassID(Texture2D)));
        // Recorded before anything can fail, so TearDown destroys the texture even if its setup
        // goes wrong.
        m_Made.push_back(t);
        t->SetName("crate");
        t->SetIsReadable(true);
        // EXPECT rather than ASSERT, since a fatal assertion returns without a value and cannot be
        // used in a function that returns one.
        EXPECT_TRUE(t->InitTexture(width, height, format, 0));
        // Other formats do not get the pattern, because the loop writes four bytes per pixel in
        // ARGB order.
        if (format == kTexFormatARGB32)
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                {
                    uint8_t* p = t->GetRawImageData() + (y * width + x) * 4;
                    // Pixel (2, 1) gets red 16 * 2 + 1 = 33, the value the GetPixel cases look
                    // for. Red wraps past 255 from x = 16 on, so larger textures cannot rely on it
                    // being unique.
                    p[0] = 200, p[1] = uint8_t(16 * x + y), p[2] = 0, p[3] = 0;
                }
        return t;
    }
    std::vector<Object*> m_Made;
};

// What the refused reads are expected to return; no pixel painted by Make is white, so it cannot
// be mistaken for real data.
const ColorRGBA kWhite(1, 1, 1, 1);

// The tolerance is well under one 8-bit step (1/255, about 0.0039), so adjacent byte values still
// count as different.
bool Near(const ColorRGBA& a, const ColorRGBA& b)
{
    return std::abs(a.r - b.r) < 1e-3f && std::abs(a.g - b.g) < 1e-3f && std::abs(a.b - b.b) < 1e-3f &&
           std::abs(a.a - b.a) < 1e-3f;
}
} // namespace

TEST_F(Texture2DPixelsTest, OperationsAnswerOrRefuseAsTheirTextureAllows)
{
    struct Case
    {
        const char* name;
        // May be empty, and is then skipped. It runs before log capture begins, so whatever it
        // logs is not counted.
        std::function<void(Texture2D&)> prepare;
        std::function<bool(Texture2D&)> run;  // whether the answer is right
        std::string message;                  // the one error expected, or none
    };
    // Outside coordinates wrap, negative ones included: (6, -3) in a 4x4 texture becomes (2, 1),
    // hence the same red 33 as the first case. An empty block succeeds even with a null buffer, as
    // there is nothing to write.
    const Case cases[] = {
        {"GetPixel reads level 0", nullptr,
         [](Texture2D& t) { return Near(t.GetPixel(0, 2, 1), ColorRGBA(33 / 255.f, 0, 0, 200 / 255.f)); }, ""},
        {"GetPixel repeats outside by default", nullptr,
         [](Texture2D& t) { return Near(t.GetPixel(0, 6, -3), ColorRGBA(33 / 255.f, 0, 0, 200 / 255.f)); }, ""},
        {"GetPixel of image 1", nullptr, [](Texture2D& t) { return t.GetPixel(1, 0, 0) == kWhite; },
         "GetPixel called on an undefined image (valid values are 0 - 0"},
        {"GetPixelBilinear of image 2", nullptr, [](Texture2D& t) { return t.GetPixelBilinear(2, 0, 0) == kWhite; },
         "GetPixelBilinear called on an undefined image (valid values are 0 - 0"},
        {"GetPixel after the pixels were freed", [](Texture2D& t) { t.SetIsReadable(false); t.UploadTexture(false); },
         [](Texture2D& t) { return t.GetPixel(0, 0, 0) == kWhite; },
         "Texture 'crate' is not readable, the texture memory can not be accessed from scripts. You can make the "
         "texture readable in the Texture Import Settings."},
        {"GetPixel of a readable texture without pixels", [](Texture2D& t) { t.UploadTexture(false); t.DestroyTexture(); },
         [](Texture2D& t) { return t.GetPixel(0, 0, 0) == kWhite; }, "Texture 'crate' has no data"},
        {"SetPixel then GetPixel",
         [](Texture2D& t) { t.SetPixel(0, 3, 2, ColorRGBA(1, 0, 1, 1)); },
         [](Texture2D& t) {
             // Bytes are alpha, red, green, blue, so the colour (1, 0, 1, 1) set at (3, 2) reads
             // back as 255, 255, 0, 255 from offset 44.
             const uint8_t* p = t.GetRawImageData() + (2 * 4 + 3) * 4;
             return p[0] == 255 && p[1] == 255 && p[2] == 0 && p[3] == 255;
         },
         ""},
        {"SetPixel of image 1", nullptr, [](Texture2D& t) { t.SetPixel(1, 0, 0, kWhite); return t.GetRawImageData()[0] == 200; },
         "SetPixel called on an undefined image (valid values are 0 - 0"},
        {"GetPixels of a 0x5 block", nullptr, [](Texture2D& t) { return t.GetPixels(0, 0, 0, 5, 0, nullptr); }, ""},
        {"GetPixels of a bad level", nullptr,
         [](Texture2D& t) { ColorRGBA c[1]; return !t.GetPixels(0, 0, 1, 1, 1, c); }, "Invalid mip level"},
        {"SetPixels then GetPixels",
         [](Texture2D& t) {
             const ColorRGBA block[2] = {ColorRGBA(0, 1, 0, 1), ColorRGBA(0, 0, 1, 0)};
             t.SetPixels(1, 3, 2, 1, 2, block);
         },
         [](Texture2D& t) {
             // Reads one pixel more than was written: (3, 3) must still hold Make's red, 16 * 3 +
             // 3 = 51, proving the write stopped at its width.
             ColorRGBA read[3];
             return t.GetPixels(1, 3, 3, 1, 0, read) && Near(read[0], ColorRGBA(0, 1, 0, 1)) &&
                    Near(read[1], ColorRGBA(0, 0, 1, 0)) && Near(read[2], ColorRGBA(51 / 255.f, 0, 0, 200 / 255.f));
         },
         ""},
        {"Resize to a compressed format",
         nullptr, [](Texture2D& t) { return !t.Resize(32, 32, kTexFormatDXT5, false) && t.GetDataWidth() == 4 &&
                                            t.GetRawImageData()[1] == 0; },
         "Can't resize to a compressed texture format"},
        {"Resize of an unreadable texture", [](Texture2D& t) { t.SetIsReadable(false); },
         [](Texture2D& t) { return !t.Resize(8, 8, kTexFormatRGB24, false) && t.GetDataWidth() == 4; },
         "Texture is not readable."},
        {"Resize", nullptr,
         [](Texture2D& t) {
             // Four levels with mipmaps: 8x2, 4x1, 2x1 and 1x1.
             return t.Resize(8, 2, kTexFormatRGB24, true) && t.GetDataWidth() == 8 && t.GetDataHeight() == 2 &&
                    t.GetTextureFormat() == kTexFormatRGB24 && t.CountMipMaps() == 4;
         },
         ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh texture per case, so one case's writes or resizes cannot affect the next.
        Texture2D* texture = Make();
        if (c.prepare)
            c.prepare(*texture);
        LogCapture log;
        EXPECT_TRUE(c.run(*texture));
        if (c.message.empty())
            EXPECT_EQ(0u, log.Count());
        else
        {
            // Fatal, because the next line reads entry 0. A failure here ends the whole test,
            // leaving the later cases unrun.
            ASSERT_EQ(1u, log.Count());
            EXPECT_EQ(c.message, log.Entries()[0].message);
        }
    }
}

TEST_F(Texture2DPixelsTest, EncodingToPNGNeedsAScreenFormat)
{
    for (TextureFormat format : {kTexFormatRGBA32, kTexFormatAlpha8, kTexFormatDXT1})
    {
        SCOPED_TRACE(format);
        Texture2D* texture = Make(format);
        std::vector<uint8_t> png;
        LogCapture log;
        EXPECT_FALSE(texture->EncodeToPNG(png));
        ASSERT_EQ(1u, log.Count());
        EXPECT_EQ("Unsupported image format - the texture needs to be ARGB32 or RGB24", log.Entries()[0].message);
        // A refused encode must leave the caller's buffer empty as well as return false.
        EXPECT_TRUE(png.empty());
    }
}

namespace
{
class Texture2DReadPixelsMesa : public Texture2DPixelsTest
{
protected:
    // The context is created here, where a fatal assertion is not possible; SetUp checks whether
    // that worked.
    Texture2DReadPixelsMesa() : mesa(100, 60) {}
    void SetUp() override
    {
        // On failure the test body is skipped but TearDown still runs, so TearDown has to cope
        // with a device that was never made.
        ASSERT_TRUE(mesa.IsReady()) << mesa.Error();
        Texture2DPixelsTest::SetUp();
        InitGraphicsCaps(GetGraphicsCaps());
        device = std::make_unique<GfxDevice>();
        SetGfxDevice(device.get());
        // Screen pixel (x, y) gets red 2x, green 4y, blue 7.
        const GLESFunctions& gl = GetGLESFunctions();
        gl.enable(GL_SCISSOR_TEST);
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 100; ++x)
            {
                // Clearing obeys the scissor box, so each clear colours a single pixel and no
                // shader or geometry is needed.
                gl.scissor(x, y, 1, 1);
                // The largest values, 2 * 99 = 198 and 4 * 59 = 236, fit in a byte, so nothing
                // saturates.
                gl.clearColor(2 * x / 255.f, 4 * y / 255.f, 7 / 255.f, 1.f);
                gl.clear(GL_COLOR_BUFFER_BIT);
            }
        // Left on, later clears would touch only the last pixel.
        gl.disable(GL_SCISSOR_TEST);
    }
    // Textures are destroyed while the device is still current, and the device is unset before it
    // is freed so the global pointer never dangles.
    void TearDown() override
    {
        SetRenderWindowRectSource(nullptr);
        Texture2DPixelsTest::TearDown();
        SetGfxDevice(nullptr);
        device.reset();
    }
    MesaContext mesa;
    std::unique_ptr<GfxDevice> device;
};
} // namespace

TEST_F(Texture2DReadPixelsMesa, ARectangleCutByTheScreenEdgeIsClippedToTheTexture)
{
    Texture2D* texture = Make(kTexFormatARGB32, 64, 64);
    // Replaces Make's pattern with a marker, so bytes that the copy did not touch can be
    // recognised.
    std::memset(texture->GetRawImageData(), 0xEE, size_t(texture->GetCompleteImageSize()));
    LogCapture log;
    // x -10 takes the width to 90, the texture to 64; 50 rows from screen row 0.
    texture->ReadPixels(0, -10, 0, 100, 50, 0, 0, false, false);
    // Clipping is not an error and must stay silent.
    EXPECT_EQ(0u, log.Count());
    auto pixel = [&](int x, int y) { return texture->GetRawImageData() + (y * 64 + x) * 4; };
    for (int y : {0, 17, 49})
        for (int x : {0, 31, 63})
        {
            const uint8_t* p = pixel(x, y);
            // Texture column x holds screen column x: the ten columns cut off on the left leave no
            // gap. At (31, 17) the bytes are 255, 62, 68, 7.
            EXPECT_EQ((std::vector<int>{255, 2 * x, 4 * y, 7}), (std::vector<int>{p[0], p[1], p[2], p[3]}))
                << x << "," << y;
        }
    // Row 50 is the first one past the copied rows, so the marker must survive there.
    EXPECT_EQ(0xEE, pixel(0, 50)[1]);

    // Flipped into (4, 2) of an RGB24 texture, the window starting at (10, 5) of the screen.
    SetRenderWindowRectSource([] { return ScreenRect{10, 5, 80, 50}; });
    Texture2D* rgb = Make(kTexFormatRGB24, 8, 8);
    rgb->ReadPixels(0, 0, 0, 3, 2, 4, 2, true, false);
    const uint8_t* bottom = rgb->GetRawImageData() + (2 * 8 + 4) * 3;
    const uint8_t* top = rgb->GetRawImageData() + (3 * 8 + 4) * 3;
    // Red 20 is screen column 10, the window's left edge. Green 24 is screen row 6 and green 20 is
    // row 5, so flipping has put the upper of the two rows into the lower texture row.
    EXPECT_EQ((std::vector<int>{20, 24, 7}), (std::vector<int>{bottom[0], bottom[1], bottom[2]}));
    EXPECT_EQ((std::vector<int>{20, 20, 7}), (std::vector<int>{top[0], top[1], top[2]}));

    // Refusals.
    Texture2D* alpha = Make(kTexFormatRGBA32);
    alpha->ReadPixels(0, 0, 0, 4, 4, 0, 0, false, false);
    texture->ReadPixels(1, 0, 0, 4, 4, 0, 0, false, false);
    // The log has been open since before the first copy, so a count of two also shows that the
    // flipped copy logged nothing.
    ASSERT_EQ(2u, log.Count());
    EXPECT_EQ("Unsupported image format - the texture needs to be ARGB32 or RGB24", log.Entries()[0].message);
    EXPECT_EQ("ReadPixels called on undefined image 1 (valid values are 0 - 0", log.Entries()[1].message);
}

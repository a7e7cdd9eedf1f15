/*
 * Paints a known picture through a Mesa context, asks for screenshots and runs the end-of-frame
 * function by hand, then decodes the PNG or reads the log. A request only stores a path;
 * UpdateCaptureScreenshot carries it out and clears it, whether or not that worked. The last test
 * checks only which functions the installer puts into the hooks and needs no graphics.
 */
#include "PlatformDependent/iPhonePlayer/GLESFunctions.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderWindowRect.h"
#include "Runtime/Misc/CaptureScreenshot.h"
#include "Runtime/Misc/PlayerHooks.h"

#include "../../GfxDevice/MesaContext.h"
#include "../../Graphics/PNGTestSupport.h"
#include "Common/LogCapture.h"
#include "Common/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>

namespace
{
PNGTest::Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return PNGTest::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path)
{
    return std::ifstream(path).good();
}

// A 480x320 screen: the lower 160 rows dark blue (10, 20, 200), the upper ones orange
// (250, 120, 0), and the pixel at (0, 0) white.
class ScreenshotTest : public ::testing::Test
{
protected:
    ScreenshotTest() : mesa(480, 320) {}
    void SetUp() override
    {
        // A fatal assertion cannot be used in a constructor, so the context made there is checked
        // here, before the first GL call.
        ASSERT_TRUE(mesa.IsReady()) << mesa.Error();
        InitGraphicsCaps(GetGraphicsCaps());
        device = std::make_unique<GfxDevice>();
        SetGfxDevice(device.get());
        SetRenderWindowRectSource([] { return ScreenRect{0, 0, 480, 320}; });
        const GLESFunctions& gl = GetGLESFunctions();
        // A clear is confined to the scissor box, and that is how Fill paints rectangles; with the
        // test off, each Fill would cover the whole screen. The white pixel goes last because it
        // lies on the blue area.
        gl.enable(GL_SCISSOR_TEST);
        Fill(0, 0, 480, 160, 10, 20, 200);
        Fill(0, 160, 480, 160, 250, 120, 0);
        Fill(0, 0, 1, 1, 255, 255, 255);
        gl.disable(GL_SCISSOR_TEST);
    }
    void TearDown() override
    {
        SetRenderWindowRectSource(nullptr);
        // The global pointer is cleared before the device is destroyed, so it is not left pointing
        // at a dead object.
        SetGfxDevice(nullptr);
        device.reset();
    }
    static void Fill(int x, int y, int w, int h, int r, int g, int b)
    {
        const GLESFunctions& gl = GetGLESFunctions();
        gl.scissor(x, y, w, h);
        gl.clearColor(r / 255.f, g / 255.f, b / 255.f, 1.f);
        gl.clear(GL_COLOR_BUFFER_BIT);
    }
    MesaContext mesa;
    std::unique_ptr<GfxDevice> device;
    TemporaryFolder folder;
};
} // namespace

TEST_F(ScreenshotTest, TheLastRequestOfAFrameIsWrittenAsAnRGBPNGWithTheTopRowFirst)
{
    const std::string first = (folder / "first.png"), second = (folder / "second.png");
    RequestScreenshotAtPath(first);
    // Replaces the first path, so that only one file comes out of the frame.
    RequestScreenshotAtPath(second);
    EXPECT_TRUE(IsScreenshotPending());
    EXPECT_FALSE(Exists(second));  // only remembered until the frame ends

    LogCapture log;
    UpdateCaptureScreenshot();
    EXPECT_EQ(0u, log.Count());
    EXPECT_FALSE(IsScreenshotPending());
    EXPECT_FALSE(Exists(first));

    const PNGTest::Decoded png = PNGTest::Read(ReadFile(second));
    ASSERT_EQ("", png.error);
    // Colour type 2 is RGB without alpha, so a pixel takes three bytes in the rows below.
    EXPECT_EQ(2, png.colorType);
    EXPECT_EQ(480u, png.width);
    EXPECT_EQ(320u, png.height);
    ASSERT_EQ(320u, png.rows.size());
    // GL counts rows from the bottom, PNG from the top. Row 0 here is GL row 319 and orange, row
    // 200 is GL row 119 and blue, and row 319 is GL row 0, which starts with the white pixel.
    // Bytes 30 to 32 are pixel 10.
    EXPECT_EQ((PNGTest::Bytes{250, 120, 0}), PNGTest::Bytes(png.rows[0].begin(), png.rows[0].begin() + 3));
    EXPECT_EQ((PNGTest::Bytes{10, 20, 200}), PNGTest::Bytes(png.rows[200].begin() + 30, png.rows[200].begin() + 33));
    EXPECT_EQ((PNGTest::Bytes{255, 255, 255, 10, 20, 200}),
              PNGTest::Bytes(png.rows[319].begin(), png.rows[319].begin() + 6));

    // Nothing pending: the next frame writes nothing.
    std::remove(second.c_str());
    UpdateCaptureScreenshot();
    EXPECT_FALSE(Exists(second));
}

TEST_F(ScreenshotTest, FailuresAreLoggedAndTheRequestDropped)
{
    LogCapture log;
    RequestScreenshotAtPath(folder / "missing folder/shot.png");
    UpdateCaptureScreenshot();
    // The file layer says why it cannot open the file; the screenshot's own message ends it.
    ASSERT_GE(log.Count(), 1u);
    EXPECT_EQ("Failed to store screen shot", log.Entries().back().message);
    EXPECT_FALSE(IsScreenshotPending());

    log.Clear();
    // Without a device there is no picture to write, so the capture fails before the file is
    // touched and logs just one message.
    SetGfxDevice(nullptr);
    RequestScreenshotAtPath(folder / "shot.png");
    UpdateCaptureScreenshot();
    ASSERT_EQ(1u, log.Count());
    EXPECT_EQ("Failed to capture screen shot", log.Entries()[0].message);
    EXPECT_FALSE(Exists(folder / "shot.png"));
    EXPECT_FALSE(IsScreenshotPending());
}

TEST(ScreenshotWiring, TheInstallerFillsTheFrameEndShutdownAndUploadEntries)
{
    ResetPlayerHooks();
    InstallScreenshotsAndTextureUploads();
    EXPECT_EQ(&UpdateCaptureScreenshot, GetPlayerLoopHooks().captureScreenshotIfRequested);
    EXPECT_EQ(&CleanupCaptureScreenshot, GetEngineServiceHooks().waitForScreenshotWriter);
    EXPECT_NE(nullptr, GetEngineServiceHooks().uploadPendingTextures);
    CleanupCaptureScreenshot();  // never started: joins nothing, logs nothing
    ResetPlayerHooks();
}

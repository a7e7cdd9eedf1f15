#include "Common/TemporaryFolder.h"
#include "Host/HostApplication.h"
#include "Host/HostClock.h"
#include "Host/HostGL.h"
#include "Programs/Player/FrameCapture.h"
#include "Programs/Player/HeadlessHost.h"
#include "PlatformDependent/iPhonePlayer/GLESFunctions.h"
#include "PlatformDependent/iPhonePlayer/WindowSurface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The headless surface is the engine's own framebuffer: RGB565 colour, 16-bit depth, no
// multisampling the driver lacks; a cleared frame captured to PNG reads back the exact
// 5-6-5 value of the clear colour.
TEST(FrameCapture, ClearedSurfaceReadsBackItsClearColourInRGB565)
{
    HeadlessHost host;
    std::string error;
    ASSERT_TRUE(host.Open(error)) << error;
    EngineCreateWindow();
    ASSERT_TRUE(HasMainWindowSurface());
    const WindowSurface& surface = GetMainWindowSurface();
    EXPECT_EQ(surface.colorFormat, GLenum(GL_RGB565_OES));
    EXPECT_EQ(surface.depthFormat, GLenum(GL_DEPTH_COMPONENT16_OES));
    EXPECT_GT(surface.width, 0);
    EXPECT_GT(surface.height, 0);

    // 5-6-5 values chosen with every channel away from 0 and full: r 20/31, g 45/63, b 9/31.
    const uint16_t expected = uint16_t((20 << 11) | (45 << 5) | 9);
    const GLESFunctions& gl = GetGLESFunctions();
    gl.bindFramebuffer(GL_FRAMEBUFFER_OES, surface.framebuffer);
    gl.clearColor(20.0f / 31.0f, 45.0f / 63.0f, 9.0f / 31.0f, 1.0f);
    gl.clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    TemporaryFolder folder;
    ASSERT_TRUE(CaptureMainSurface(folder / "frame.png", error)) << error;
    std::vector<uint16_t> pixels;
    int width = 0, height = 0;
    ASSERT_TRUE(ReadPNGAsRGB565(folder / "frame.png", pixels, width, height, error)) << error;
    EXPECT_EQ(width, surface.width);
    EXPECT_EQ(height, surface.height);
    ASSERT_EQ(pixels.size(), size_t(width) * size_t(height));
    size_t wrong = 0;
    for (uint16_t pixel : pixels)
        wrong += pixel != expected;
    EXPECT_EQ(wrong, 0u) << "first pixel " << std::hex << pixels[0] << ", expected " << expected;

    DestroyWindowAndContext();
    HostSetGLBackend(nullptr);
    HostSetSleepFunction(nullptr);
    HostSetClockSource(nullptr);
}

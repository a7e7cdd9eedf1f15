#include "Common/TemporaryFolder.h"
#include "Host/HostApplication.h"
#include "Host/HostClock.h"
#include "Host/HostGL.h"
#include "PlatformDependent/iPhonePlayer/GLESFunctions.h"
#include "PlatformDependent/iPhonePlayer/WindowSurface.h"
#include "Programs/Player/FrameCapture.h"
#include "Programs/Player/HeadlessHost.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerHooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
int g_Presents = 0;
void CountingPresent()
{
    ++g_Presents;
    EnginePresentFrame();
}
}

// The player's frame with the device installed: the loop presents through it, resets its
// statistics, and a frame without cameras shows the cleared background.
TEST(GfxDevicePlayerFrame, FramesWithoutCamerasShowTheBackgroundAndResetTheStatistics)
{
    ResetPlayerHooks();
    InstallGraphicsDevice();
    HeadlessHost host;
    std::string error;
    ASSERT_TRUE(host.Open(error)) << error;
    SetGfxDevicePresentFunction(&CountingPresent);
    EngineCreateWindow();
    GfxDevice* device = GetGfxDevicePtr();
    ASSERT_NE(device, nullptr);
    const WindowSurface& surface = GetMainWindowSurface();
    EXPECT_EQ(GfxDevice::GetDefaultFramebuffer(), surface.framebuffer);

    // Something other than the background first, straight through GL.
    const GLESFunctions& gl = GetGLESFunctions();
    gl.clearColor(1.0f, 1.0f, 0.0f, 1.0f);
    gl.clear(GL_COLOR_BUFFER_BIT);

    device->GetFrameStats().draw.calls = 7;
    PlayerLoop(false, true);
    // The first frame presents nothing and keeps the counts; later frames present the
    // previous one and reset them.
    EXPECT_EQ(device->GetFrameStats().draw.calls, 7);
    EXPECT_EQ(g_Presents, 0);
    PlayerLoop(false, true);
    EXPECT_EQ(device->GetFrameStats().draw.calls, 0);
    EXPECT_EQ(g_Presents, 1);

    TemporaryFolder folder;
    ASSERT_TRUE(CaptureMainSurface(folder / "frame.png", error)) << error;
    std::vector<uint16_t> pixels;
    int width = 0, height = 0;
    ASSERT_TRUE(ReadPNGAsRGB565(folder / "frame.png", pixels, width, height, error)) << error;
    ASSERT_EQ(pixels.size(), size_t(surface.width) * size_t(surface.height));
    // The background is black: 5-6-5 value 0.
    size_t wrong = 0;
    for (uint16_t pixel : pixels)
        wrong += pixel != 0;
    EXPECT_EQ(wrong, 0u) << "first pixel " << std::hex << pixels[0];

    SetGfxDevicePresentFunction(nullptr);
    DestroyGfxDevice();
    DestroyWindowAndContext();
    ResetPlayerHooks();
    HostSetGLBackend(nullptr);
    HostSetSleepFunction(nullptr);
    HostSetClockSource(nullptr);
}

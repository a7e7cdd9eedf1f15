// The headless drawable's present: it ends each frame whole (the driver's deferred drawing
// done), and every frame presented holds what was drawn in it.
#include "MesaContext.h"
#include "PlatformDependent/iPhonePlayer/GLESFunctions.h"

#include <gtest/gtest.h>

#include <array>

TEST(OffscreenPresent, EveryPresentedFrameHoldsWhatWasDrawnInIt)
{
    MesaContext mesa(8, 8);
    ASSERT_TRUE(mesa.IsReady()) << mesa.Error();
    const GLESFunctions& gl = GetDriverGLESFunctions();
    HostOffscreenDrawable drawable;
    const std::array<std::array<uint8_t, 3>, 4> colours = {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}}};
    for (const auto& c : colours)
    {
        gl.clearColor(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1.0f);
        gl.clear(GL_COLOR_BUFFER_BIT);
        EXPECT_TRUE(drawable.PresentBoundRenderbuffer());
        std::array<uint8_t, 4> pixel = {};
        gl.readPixels(3, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
        EXPECT_EQ(pixel, (std::array<uint8_t, 4>{c[0], c[1], c[2], 255}));
    }
}

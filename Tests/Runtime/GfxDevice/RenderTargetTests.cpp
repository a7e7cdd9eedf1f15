/*
 * Checks the device's render surfaces and target switches by the GL calls and byte counts they
 * cause, with no real driver behind them. The fixture sets the recording table's answers, fills
 * the graphics caps from them and only then makes the device. A test then acts on the device and
 * compares the recorded calls with exact lists, usually after clearing the record. Surfaces made
 * through the Color and Depth helpers are kept in one list, which TearDown gives back to the
 * device.
 */
#include "Common/LogCapture.h"
#include "RecordingGLES.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Render surfaces and targets against a recording GL table: what each surface allocates
// and counts, and which calls a target switch makes.
namespace
{
using Call = RecordingGLES::Call;

class RenderTargets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The answers must be in place before InitGraphicsCaps, which asks the table for them.
        // Framebuffer 7 is an arbitrary non-zero name, so a return to the screen can be told from
        // a bind of 0.
        gl.integers[GL_MAX_TEXTURE_UNITS] = 2;
        gl.integers[GL_FRAMEBUFFER_BINDING_OES] = 7;  // the screen's framebuffer
        InitGraphicsCaps(GetGraphicsCaps());
        device = std::make_unique<GfxDevice>();
        // Drops the calls made by the set-up, so a test's record starts with its own.
        gl.Clear();
    }
    void TearDown() override
    {
        // Taken by reference because DestroyRenderSurface sets the caller's pointer to null.
        // Refused creations left null entries in the list, and those are passed on too.
        for (RenderSurfaceGLES*& surface : made)
            device->DestroyRenderSurface(surface, 0);
    }
    // Keeps the result for TearDown, null included. A test that destroys a surface itself must not
    // create it here, or the list would keep a stale pointer. The byte count comes back through
    // the last argument.
    RenderSurfaceGLES* Color(int texture, int width, int height, int format, int& bytes)
    {
        made.push_back(device->CreateRenderColorSurface(texture, width, height, format, false, false, false, bytes));
        return made.back();
    }
    // With texture 0 the depth goes into a renderbuffer, otherwise into that texture. Format 0 is
    // no depth, 1 is 16 bits and 2 is 24 bits.
    RenderSurfaceGLES* Depth(int texture, int width, int height, int format, int& bytes)
    {
        made.push_back(device->CreateRenderDepthSurface(texture, width, height, format, false, false, bytes));
        return made.back();
    }
    int Switches() const { return device->GetFrameStats().stateChanges[GfxDeviceStats::kStateRenderTarget]; }

    // Declared before the device and so destroyed after it: GL calls made while the device goes
    // away still find the recording table installed.
    RecordingGLES gl;
    std::unique_ptr<GfxDevice> device;
    std::vector<RenderSurfaceGLES*> made;
};

TEST_F(RenderTargets, ColorSurfacesAllocateTheirFormatAndCountItsBytes)
{
    struct Case
    {
        int format;
        double glFormat, glType;
        int bytes;  // width x height x bytes per texel of the format
    };
    // The 100 x 60 surfaces take 24000 bytes at four bytes per texel and 12000 at two, so the four
    // together come to 60000.
    const Case cases[] = {{kRTFormatARGB32, GL_RGBA, GL_UNSIGNED_BYTE, 100 * 60 * 4},
                          {kRTFormatRGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 100 * 60 * 2},
                          {kRTFormatARGB4444, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 100 * 60 * 2},
                          {kRTFormatARGB1555, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 100 * 60 * 2}};
    int64_t total = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        gl.Clear();
        // Starts at -1 so that a count which was never written cannot pass for a real one.
        int bytes = -1;
        // 100 x 60 is not a power of two: this device renders into such sizes.
        RenderSurfaceGLES* surface = Color(40 + c.format, 100, 60, c.format, bytes);
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(bytes, c.bytes);
        total += c.bytes;
        // The last 0 is the pixel pointer, which the table records as 0 whatever its value.
        EXPECT_EQ(gl.Named("texImage2D"),
                  std::vector<Call>{GLCall("texImage2D", {GL_TEXTURE_2D, 0, c.glFormat, 100, 60, 0, c.glFormat,
                                                          c.glType, 0})});
        // Named keeps the order of the calls, so the four parameters must also be set in this
        // order.
        EXPECT_EQ(gl.Named("texParameteri"),
                  (std::vector<Call>{GLCall("texParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST}),
                                     GLCall("texParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST}),
                                     GLCall("texParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE}),
                                     GLCall("texParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE})}));
        EXPECT_FALSE(surface->mipmapped);
    }
    EXPECT_EQ(device->GetFrameStats().renderTextureBytes, total);

    // A depth format keeps its picture in the depth surface: no storage of its own.
    gl.Clear();
    int bytes = -1;
    RenderSurfaceGLES* depthFormat = Color(0, 64, 64, kRTFormatDepth, bytes);
    ASSERT_NE(depthFormat, nullptr);
    EXPECT_EQ(bytes, 0);
    EXPECT_EQ(gl.Count("texImage2D"), 0u);
    // Refused: cube maps, and formats this device cannot draw into.
    EXPECT_EQ(Color(1, 64, 64, kRTFormatARGBHalf, bytes), nullptr);
    EXPECT_EQ(bytes, 0);
    // Calls the device directly because the Color helper passes false for all three flags.
    made.push_back(device->CreateRenderColorSurface(1, 64, 64, kRTFormatARGB32, true, true, false, bytes));
    EXPECT_EQ(made.back(), nullptr);
    // Neither the depth-format surface nor the refused ones may have changed the device's total.
    EXPECT_EQ(device->GetFrameStats().renderTextureBytes, total);
}

TEST_F(RenderTargets, AFormatWhoseProbeFailedIsRefused)
{
    // The status has to change before the caps are filled again, since that is when the formats
    // are probed. ARGB32 is still accepted afterwards, so it does not depend on the probe's
    // result.
    gl.framebufferStatus = GL_FRAMEBUFFER_UNSUPPORTED_OES;
    InitGraphicsCaps(GetGraphicsCaps());
    int bytes = -1;
    EXPECT_EQ(Color(1, 64, 64, kRTFormatARGB4444, bytes), nullptr);
    EXPECT_EQ(bytes, 0);
    EXPECT_NE(Color(2, 64, 64, kRTFormatARGB32, bytes), nullptr);
}

TEST_F(RenderTargets, DepthSurfacesAllocateRenderbuffersOrTextures)
{
    int bytes = -1;
    RenderSurfaceGLES* deep = Depth(0, 32, 16, 2, bytes);
    ASSERT_NE(deep, nullptr);
    // The 24-bit renderbuffer is counted at four bytes per texel, 32 x 16 x 4 = 2048.
    EXPECT_EQ(bytes, 32 * 16 * 4);
    EXPECT_NE(deep->renderbuffer, 0u);
    EXPECT_EQ(gl.Calls(), (std::vector<Call>{GLCall("genRenderbuffers", {1}),
                                             GLCall("bindRenderbuffer", {GL_RENDERBUFFER_OES, double(deep->renderbuffer)}),
                                             GLCall("renderbufferStorage", {GL_RENDERBUFFER_OES,
                                                                            GL_DEPTH_COMPONENT24_OES, 32, 16})}))
        << gl.Dump();

    gl.Clear();
    Depth(0, 32, 16, 1, bytes);
    EXPECT_EQ(bytes, 32 * 16 * 2);
    EXPECT_EQ(gl.Named("renderbufferStorage"),
              std::vector<Call>{GLCall("renderbufferStorage", {GL_RENDERBUFFER_OES, GL_DEPTH_COMPONENT16_OES, 32, 16})});

    gl.Clear();
    // The same format 2 that gave 24 bits in a renderbuffer gives a 16-bit component in a texture,
    // so two bytes per texel are counted: 1024.
    RenderSurfaceGLES* intoTexture = Depth(9, 32, 16, 2, bytes);
    EXPECT_EQ(bytes, 32 * 16 * 2);
    EXPECT_EQ(intoTexture->renderbuffer, 0u);
    EXPECT_EQ(gl.Named("texImage2D"),
              std::vector<Call>{GLCall("texImage2D", {GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16_OES, 32, 16, 0,
                                                      GL_DEPTH_COMPONENT16_OES, GL_UNSIGNED_BYTE, 0})});

    gl.Clear();
    // Format 0 still returns a surface object, so callers get something to pass as the depth
    // target; it just has no storage and makes no GL call.
    RenderSurfaceGLES* none = Depth(0, 32, 16, 0, bytes);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(bytes, 0);
    EXPECT_TRUE(gl.Calls().empty()) << gl.Dump();
    // The sum of the three surfaces with storage: 2048 + 1024 + 1024 = 4096.
    EXPECT_EQ(device->GetFrameStats().renderTextureBytes, 32 * 16 * (4 + 2 + 2));
}

TEST_F(RenderTargets, SwitchingBindsTheSharedFramebufferOnceAndDetachesOnTheWayBack)
{
    int bytes;
    RenderSurfaceGLES* color = Color(5, 16, 16, kRTFormatARGB32, bytes);
    RenderSurfaceGLES* depth = Depth(0, 16, 16, 1, bytes);
    gl.Clear();
    device->SetRenderTargets(color, depth, 0);
    const unsigned fbo = device->GetFramebufferObject();
    EXPECT_NE(fbo, 0u);
    // The framebuffer object is generated on the first switch. The current binding is queried
    // before the new one replaces it, as that is where the screen's 7 is learned for the way back.
    const std::vector<Call> toTexture = {
        GLCall("genFramebuffers", {1}),
        GLCall("getIntegerv", {GL_FRAMEBUFFER_BINDING_OES}),
        GLCall("bindFramebuffer", {GL_FRAMEBUFFER_OES, double(fbo)}),
        GLCall("framebufferTexture2D", {GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, 5, 0}),
        GLCall("framebufferRenderbuffer",
               {GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES, double(depth->renderbuffer)})};
    EXPECT_EQ(gl.Calls(), toTexture) << gl.Dump();
    EXPECT_EQ(Switches(), 1);
    EXPECT_EQ(device->GetActiveRenderColorSurface(), color);
    EXPECT_EQ(device->GetActiveRenderDepthSurface(), depth);

    // The same target again changes nothing.
    gl.Clear();
    device->SetRenderTargets(color, depth, 0);
    EXPECT_TRUE(gl.Calls().empty()) << gl.Dump();
    EXPECT_EQ(Switches(), 1);

    // Null surfaces select the screen. Both attachments are cleared before framebuffer 7 is bound,
    // because the attachment calls act on whichever framebuffer is bound at the time.
    device->SetRenderTargets(nullptr, nullptr, -1);
    EXPECT_EQ(gl.Calls(),
              (std::vector<Call>{
                  GLCall("framebufferTexture2D", {GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, 0, 0}),
                  GLCall("framebufferRenderbuffer", {GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES, 0}),
                  GLCall("bindFramebuffer", {GL_FRAMEBUFFER_OES, 7})}))
        << gl.Dump();
    EXPECT_EQ(Switches(), 2);
    EXPECT_EQ(device->GetActiveRenderColorSurface(), nullptr);
}

TEST_F(RenderTargets, DestroyingTheActiveTargetWarnsAndReturnsToTheScreen)
{
    int colorBytes, depthBytes;
    // Not made through Color: the test destroys this surface itself, and TearDown would otherwise
    // destroy it a second time.
    RenderSurfaceGLES* color =
        device->CreateRenderColorSurface(5, 16, 16, kRTFormatARGB32, false, false, false, colorBytes);
    RenderSurfaceGLES* depth = Depth(0, 16, 16, 2, depthBytes);
    device->SetRenderTargets(color, depth, 0);
    const unsigned fbo = device->GetFramebufferObject();
    gl.Clear();
    {
        LogCapture log;
        device->DestroyRenderSurface(color, colorBytes);
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Entries()[0].message,
                  "RenderTexture warning: Destroying active render texture. Switching to main context.");
        EXPECT_EQ(log.Entries()[0].logType, kLogTypeWarning);
    }
    EXPECT_EQ(color, nullptr);
    EXPECT_EQ(device->GetActiveRenderColorSurface(), nullptr);
    EXPECT_EQ(device->GetActiveRenderDepthSurface(), nullptr);
    // The arguments are the count and then the texture name, as name lists are recorded by value.
    EXPECT_EQ(gl.Named("deleteTextures"), std::vector<Call>{GLCall("deleteTextures", {1, 5})});
    EXPECT_EQ(gl.Named("bindFramebuffer").back(), GLCall("bindFramebuffer", {GL_FRAMEBUFFER_OES, 7}));
    // Only the colour surface's bytes are taken off. The depth surface lives on, no longer active,
    // and is used again below.
    EXPECT_EQ(device->GetFrameStats().renderTextureBytes, depthBytes);

    // The next render texture binds the framebuffer object again (the same one: the
    // context did not change).
    int bytes;
    RenderSurfaceGLES* other = Color(6, 16, 16, kRTFormatARGB32, bytes);
    gl.Clear();
    device->SetRenderTargets(other, depth, 0);
    EXPECT_EQ(gl.Count("genFramebuffers"), 0u);
    EXPECT_EQ(gl.Named("bindFramebuffer"), std::vector<Call>{GLCall("bindFramebuffer", {GL_FRAMEBUFFER_OES, double(fbo)})});
}

TEST_F(RenderTargets, TheScreensFormatComesFromItsRenderbuffer)
{
    const struct
    {
        GLint internalFormat;
        // An internal format of 0, as when the query gives no answer, falls back to ARGB32.
        int expected;
    } cases[] = {{GL_RGB565_OES, kRTFormatRGB565},
                 {GL_RGBA4_OES, kRTFormatARGB4444},
                 {GL_RGB5_A1_OES, kRTFormatARGB1555},
                 {GL_RGBA8_OES, kRTFormatARGB32},
                 {0, kRTFormatARGB32}};
    for (const auto& c : cases)
    {
        gl.renderbufferParameters[GL_RENDERBUFFER_INTERNAL_FORMAT_OES] = c.internalFormat;
        EXPECT_EQ(device->GetCurrentRenderTargetFormat(), c.expected) << c.internalFormat;
    }
    int bytes;
    RenderSurfaceGLES* color = Color(5, 16, 16, kRTFormatRGB565, bytes);
    // The renderbuffer's answer differs from the surface's format on purpose: reading it while a
    // render texture is active would give ARGB4444 instead of RGB565.
    gl.renderbufferParameters[GL_RENDERBUFFER_INTERNAL_FORMAT_OES] = GL_RGBA4_OES;
    device->SetRenderTargets(color, nullptr, 0);
    EXPECT_EQ(device->GetCurrentRenderTargetFormat(), kRTFormatRGB565);
    // Back to the screen, so TearDown does not destroy an active target.
    device->SetRenderTargets(nullptr, nullptr, -1);
}

TEST_F(RenderTargets, GrabCopiesTheRectangleIntoTheColorTexture)
{
    int bytes;
    RenderSurfaceGLES* color = Color(5, 16, 16, kRTFormatARGB32, bytes);
    gl.Clear();
    device->GrabIntoRenderTexture(color, nullptr, 3, 4, 10, 8);
    EXPECT_EQ(gl.Named("pixelStorei"), std::vector<Call>{GLCall("pixelStorei", {GL_UNPACK_ALIGNMENT, 1})});
    // The arguments run target, level, destination x and y, then source x, y, width and height.
    // The 10 x 8 rectangle at (3, 4) lands at the texture's origin.
    EXPECT_EQ(gl.Named("copyTexSubImage2D"),
              std::vector<Call>{GLCall("copyTexSubImage2D", {GL_TEXTURE_2D, 0, 0, 0, 3, 4, 10, 8})});
    // The grab leaves the texture bound on unit 0, and the device's cached state has to say so.
    EXPECT_EQ(device->GetState().textures[0].texID, 5);
    gl.Clear();
    device->GrabIntoRenderTexture(nullptr, nullptr, 0, 0, 4, 4);
    EXPECT_TRUE(gl.Calls().empty());
}

TEST(DepthBitsToDepthFormat, BitsMapToNoneSixteenOrTwentyFour)
{
    // Pairs of depth bits and expected format: zero and below give 0, 1 to 16 give 1, and 17
    // upwards give 2.
    const int cases[][2] = {{-8, 0}, {0, 0}, {1, 1}, {16, 1}, {17, 2}, {24, 2}, {32, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(DepthBitsToDepthFormat(c[0]), c[1]) << c[0];
}
}

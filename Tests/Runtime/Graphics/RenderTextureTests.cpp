/*
 * Tests render textures and the pool of temporary ones against a GL layer that records calls
 * instead of drawing. Make configures a texture and wakes it, and Create or SetActive then
 * allocates its surfaces on the device. Tests read the outcome from the texture, the device's
 * viewport and byte count, the recorded calls and the captured log. The active texture, the
 * enabled switch and the graphics capabilities are shared by all tests, so whatever changes them
 * has to restore them.
 */
#include "Runtime/Graphics/RenderTexture.h"
#include "../GfxDevice/RecordingGLES.h"
#include "Common/LogCapture.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Common/LinkedClasses.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Render textures and the temporary pool over a device that records its GL calls.
namespace
{
// Provides a device with a 1024 size limit and a 320x480 screen. Textures from Make are destroyed
// in TearDown by instance ID.
class RenderTextureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Object::ClearClassRegistry();
        RegisterLinkedClasses();
        Object::InitializeClasses();
        // The limits go into the recorder before InitGraphicsCaps, which takes the device's
        // capabilities from it. The device is created after that.
        gl.integers[GL_MAX_TEXTURE_UNITS] = 2;
        gl.integers[GL_MAX_RENDERBUFFER_SIZE_OES] = 1024;
        InitGraphicsCaps(GetGraphicsCaps());
        device = std::make_unique<GfxDevice>();
        SetGfxDevice(device.get());
        SetScreenViewportFunction(&ScreenViewport);
        // Drops the calls made during set-up, so a test sees its own calls alone.
        gl.Clear();
    }
    void TearDown() override
    {
        // Going back to the screen first keeps the loop below from destroying a texture that is
        // still active. The device must still be set while textures are destroyed, so it is
        // cleared last.
        RenderTexture::SetActive(nullptr);
        for (int id : made)
            DestroySingleObject(FindLoadedObjectByInstanceID(id));
        SetScreenViewportFunction(nullptr);
        SetCurrentCameraViewportFunction(nullptr);
        SetGfxDevice(nullptr);
    }
    // Stands in for the screen: this is the rectangle expected whenever no render texture is
    // active.
    static void ScreenViewport(int out[4])
    {
        out[0] = 0;
        out[1] = 0;
        out[2] = 320;
        out[3] = 480;
    }
    // The description must be complete before Awake, which rounds and clamps it. Nothing is
    // allocated here, so a test can still provoke a failure in Create.
    RenderTexture* Make(int width, int height, bool powerOfTwo = false, int colorFormat = kRTFormatARGB32)
    {
        RenderTexture* texture = static_cast<RenderTexture*>(Object::CreateByClassID(ClassID(RenderTexture)));
        made.push_back(texture->GetInstanceID());
        texture->SetWidth(width);
        texture->SetHeight(height);
        texture->SetIsPowerOfTwo(powerOfTwo);
        texture->SetColorFormat(colorFormat);
        texture->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
        return texture;
    }
    // Copies the four values into a vector so that they can be compared and printed as a whole.
    std::vector<int> Viewport() const
    {
        int v[4];
        device->GetViewport(v);
        return {v[0], v[1], v[2], v[3]};
    }

    // Members are destroyed in reverse order, so the recorder outlives the device that makes its
    // calls through it.
    RecordingGLES gl;
    std::unique_ptr<GfxDevice> device;
    std::vector<int> made;
};

// A failed ASSERT leaves this function but not the calling test. It has to come first because
// Entries()[0] needs an entry to exist.
void ExpectOnlyError(const LogCapture& log, const std::string& message)
{
    ASSERT_EQ(log.Count(), 1u) << (log.Count() ? log.Entries()[0].message : std::string("nothing logged"));
    EXPECT_EQ(log.Entries()[0].message, message);
    EXPECT_EQ(log.Entries()[0].logType, kLogTypeError);
}

TEST_F(RenderTextureTest, AwakeRoundsAndClampsTheDescription)
{
    const struct
    {
        int width, height;
        bool powerOfTwo;
        int expectedWidth, expectedHeight;
    } cases[] = {
        {300, 200, true, 256, 256},  // 300: 256 is 44 away, 512 is 212; 200: 56 and 56, a tie goes up
        {384, 100, true, 512, 128},  // 384 is halfway between 256 and 512
        {12, 11, true, 16, 8},       // 12: tie between 8 and 16 goes up; 11 is nearer 8
        {0, -3, false, 1, 1},
        {300, 200, false, 300, 200},
    };
    for (const auto& c : cases)
    {
        RenderTexture* texture = Make(c.width, c.height, c.powerOfTwo);
        EXPECT_EQ(texture->GetWidth(), c.expectedWidth) << c.width << "x" << c.height;
        EXPECT_EQ(texture->GetHeight(), c.expectedHeight) << c.width << "x" << c.height;
        // The texel size follows the rounded width, so a request for 300 gives 1/256 and not
        // 1/300.
        EXPECT_FLOAT_EQ(texture->GetTexelSizeX(), 1.0f / float(c.expectedWidth));
        // Without power-of-two sides a repeating wrap becomes clamp.
        EXPECT_EQ(texture->GetWrapMode(), 1);
    }

    // Built by hand because Make calls Awake itself, and the wrap mode has to be set to repeat
    // before that.
    RenderTexture* depth = static_cast<RenderTexture*>(Object::CreateByClassID(ClassID(RenderTexture)));
    made.push_back(depth->GetInstanceID());
    depth->SetIsPowerOfTwo(true);
    depth->SetColorFormat(kRTFormatDepth);
    depth->SetWrapMode(0);
    depth->Awake(0);
    EXPECT_FALSE(depth->HasMipMap());
    // The power-of-two flag is set here, so it is the depth format that turns the repeating wrap
    // into clamp.
    EXPECT_EQ(depth->GetWrapMode(), 1);

    RenderTexture* cube = static_cast<RenderTexture*>(Object::CreateByClassID(ClassID(RenderTexture)));
    made.push_back(cube->GetInstanceID());
    // A cube map needs square faces, so Awake takes the width for both sides and the height goes
    // from 32 to 64.
    cube->SetIsCubemap(true);
    cube->SetWidth(64);
    cube->SetHeight(32);
    cube->Awake(0);
    EXPECT_EQ(cube->GetHeight(), 64);
    EXPECT_EQ(cube->GetDimension(), 4);
}

TEST_F(RenderTextureTest, CreateChecksSizesAndShrinksWhatTheDeviceCannotHold)
{
    const struct
    {
        int width, height;
        bool powerOfTwo;
        const char* error;  // null: created
        int createdWidth, createdHeight;
    } cases[] = {
        // Halving stops as soon as both fit the maximum of 1024.
        {4096, 2048, true, nullptr, 1024, 512},
        // Only one side too large also shrinks (both sides are halved together).
        {4096, 512, true, nullptr, 1024, 128},
        {4000, 2000, false, "RenderTexture.Create failed: requested size is too large.", 4000, 2000},
        {2000, 100, false, "RenderTexture.Create failed: requested size is too large.", 2000, 100},
        {1024, 1024, true, nullptr, 1024, 1024},
        {100, 60, false, nullptr, 100, 60},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        RenderTexture* texture = Make(c.width, c.height, c.powerOfTwo);
        // Capturing starts after Make, so the log holds just what Create reports.
        LogCapture log;
        EXPECT_EQ(texture->Create(), c.error == nullptr);
        if (c.error)
        {
            ExpectOnlyError(log, c.error);
            EXPECT_FALSE(texture->IsCreated());
        }
        else
        {
            EXPECT_EQ(log.Count(), 0u);
            EXPECT_TRUE(texture->IsCreated());
        }
        // A refused texture keeps the size that was asked for, while a shrunk one reports its new
        // size: 4096x512 needs two halvings to bring the width to 1024, and the height follows to
        // 128.
        EXPECT_EQ(texture->GetWidth(), c.createdWidth);
        EXPECT_EQ(texture->GetHeight(), c.createdHeight);
    }
}

TEST_F(RenderTextureTest, CreateRefusalsLogTheirReason)
{
    {
        RenderTexture* texture = Make(64, 64, true);
        // Changing the width after Awake skips the rounding that would have corrected 48, so
        // Create itself has to notice it. The height of 0 in the next block gets past the clamp to
        // 1 in the same way.
        texture->SetWidth(48);
        LogCapture log;
        EXPECT_FALSE(texture->Create());
        ExpectOnlyError(log, "RenderTexture.Create failed: width or height is not a power of two");
    }
    {
        RenderTexture* texture = Make(64, 64);
        texture->SetHeight(0);
        LogCapture log;
        EXPECT_FALSE(texture->Create());
        ExpectOnlyError(log, "RenderTexture.Create failed: width & height must be larger than 0");
    }
    {
        RenderTexture* texture = Make(64, 64);
        // The faces are square, 64x64, but the power-of-two flag is off, and that alone is enough
        // for the refusal.
        texture->SetIsCubemap(true);
        LogCapture log;
        EXPECT_FALSE(texture->Create());
        ExpectOnlyError(log, "RenderTexture.Create failed: cube maps must be power of two and width must match height");
    }
    {
        RenderTexture* texture = Make(64, 64, false, kRTFormatARGBHalf);
        LogCapture log;
        EXPECT_FALSE(texture->Create());
        ExpectOnlyError(log, "RenderTexture.Create failed: format unsupported.");
    }
    {
        // The limit is lowered before Make and applies to every texture, because the capabilities
        // are shared.
        GetGraphicsCaps().maxRenderTextureSize = 3;
        RenderTexture* texture = Make(64, 64, true);
        LogCapture log;
        EXPECT_FALSE(texture->Create());
        ExpectOnlyError(log, "RenderTexture.Create failed: maxRenderTextureSize is too small");
        // Without this the cube map in the next block would meet the tiny limit too.
        GetGraphicsCaps().maxRenderTextureSize = 1024;
    }
    // This device has no cube-map colour surfaces: a power-of-two cube map gets only its
    // (storage-less) depth record.
    {
        RenderTexture* texture = Make(64, 64, true);
        texture->SetIsCubemap(true);
        LogCapture log;
        EXPECT_TRUE(texture->Create());
        EXPECT_EQ(texture->GetColorSurface(), nullptr);
        EXPECT_EQ(log.Count(), 0u);
    }
    // Neither the refused textures nor the cube map without storage may leave bytes in the
    // device's count.
    EXPECT_EQ(device->GetFrameStats().renderTextureBytes, 0);
}

TEST_F(RenderTextureTest, CreatedTexturesKeepTheirDescriptionAndCountTheirBytes)
{
    RenderTexture* texture = Make(64, 32);
    // 64 x 32 is 2048 texels. At four bytes each for colour and for depth, creation has to add
    // 16384 bytes to the count.
    ASSERT_TRUE(texture->Create());
    ASSERT_NE(texture->GetColorSurface(), nullptr);
    ASSERT_NE(texture->GetDepthSurface(), nullptr);
    // The colour surface uses the texture's own ID, so sampling the texture reads what was
    // rendered into it.
    EXPECT_EQ(texture->GetColorSurface()->textureID, texture->GetTextureID());
    // 32-bit colour and a 24-bit depth renderbuffer (the driver's depth is not sampled).
    EXPECT_EQ(device->GetFrameStats().renderTextureBytes, 64 * 32 * 4 + 64 * 32 * 4);

    // The lambdas capture nothing and so convert to plain function pointers, which lets one table
    // hold all the setters.
    const struct
    {
        void (*change)(RenderTexture&);
        const char* message;
    } setters[] = {
        {[](RenderTexture& t) { t.SetWidth(8); }, "Resizing of render texture that is loaded not supported!"},
        {[](RenderTexture& t) { t.SetHeight(8); }, "Resizing of render texture that is loaded not supported!"},
        {[](RenderTexture& t) { t.SetColorFormat(kRTFormatRGB565); },
         "Changing format of render texture that is loaded not supported!"},
        {[](RenderTexture& t) { t.SetDepthFormat(1); }, "Setting depth of render texture that is loaded not supported!"},
        {[](RenderTexture& t) { t.SetMipMap(true); },
         "Setting mipmap mode of render texture that is loaded not supported!"},
        {[](RenderTexture& t) { t.SetIsCubemap(true); },
         "Setting cubemap mode of render texture that is loaded not supported!"},
    };
    for (const auto& setter : setters)
    {
        LogCapture log;
        setter.change(*texture);
        ExpectOnlyError(log, setter.message);
    }
    // Logging is not enough: the refused setters must also leave each value as it was, or the
    // description would no longer match the allocated surfaces.
    EXPECT_EQ(texture->GetWidth(), 64);
    EXPECT_EQ(texture->GetHeight(), 32);
    EXPECT_EQ(texture->GetColorFormat(), kRTFormatARGB32);
    EXPECT_EQ(texture->GetDepthFormat(), 2);
    EXPECT_FALSE(texture->GetIsCubemap());

    texture->Release();
    EXPECT_FALSE(texture->IsCreated());
    EXPECT_EQ(device->GetFrameStats().renderTextureBytes, 0);
    // The same setter that was refused above works again once the surfaces are gone.
    texture->SetWidth(16);
    EXPECT_EQ(texture->GetWidth(), 16);
}

TEST_F(RenderTextureTest, ActivatingSwitchesTheTargetAndViewportOnce)
{
    RenderTexture* texture = Make(64, 32);
    // Create was not called, so activating has to create the texture on demand. The result tells
    // whether the target changed, which is why the repeated call below returns false.
    EXPECT_TRUE(RenderTexture::SetActive(texture));
    EXPECT_TRUE(texture->IsCreated());
    EXPECT_EQ(RenderTexture::GetActive(), texture);
    EXPECT_EQ(device->GetActiveRenderColorSurface(), texture->GetColorSurface());
    EXPECT_EQ(Viewport(), (std::vector<int>{0, 0, 64, 32}));
    EXPECT_FALSE(RenderTexture::SetActive(texture));

    EXPECT_TRUE(RenderTexture::SetActive(nullptr));
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    EXPECT_EQ(device->GetActiveRenderColorSurface(), nullptr);
    // The rectangle comes from the ScreenViewport function registered in SetUp.
    EXPECT_EQ(Viewport(), (std::vector<int>{0, 0, 320, 480}));

    // Flag bit 0 leaves the viewport alone.
    EXPECT_TRUE(RenderTexture::SetActive(texture, 0, RenderTexture::kFlagDontSetViewport));
    // The target is now the 64x32 texture, yet the viewport still has the screen's size.
    EXPECT_EQ(Viewport(), (std::vector<int>{0, 0, 320, 480}));

    // A texture that cannot be created renders to the screen.
    RenderTexture* tooLarge = Make(4000, 2000);
    LogCapture log;
    // The small texture was the target until this call, so falling back to the screen is itself a
    // switch and gives true.
    EXPECT_TRUE(RenderTexture::SetActive(tooLarge));
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    EXPECT_EQ(device->GetActiveRenderColorSurface(), nullptr);
}

TEST_F(RenderTextureTest, ReleasingOrDestroyingTheActiveTextureReturnsToTheScreen)
{
    RenderTexture* texture = Make(64, 64);
    ASSERT_TRUE(RenderTexture::SetActive(texture));
    {
        LogCapture log;
        texture->Release();
        // More than one message is expected: the texture's own comes first, and the device's
        // warning about the bound surfaces is looked for further down.
        ASSERT_GE(log.Count(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "Releasing render texture that is set to be RenderTexture.active!");
        EXPECT_EQ(RenderTexture::GetActive(), nullptr);
        // The surfaces were still bound: the device warns and rebinds the screen.
        EXPECT_TRUE(log.Contains("RenderTexture warning: Destroying active render texture. Switching to main context."));
    }
    EXPECT_EQ(device->GetActiveRenderColorSurface(), nullptr);

    RenderTexture* other = Make(32, 32);
    ASSERT_TRUE(RenderTexture::SetActive(other));
    // Clears the binds made while activating, so the count at the end covers the destruction
    // alone.
    gl.Clear();
    {
        LogCapture log;
        // Make appended this ID last. It is taken out because the test destroys the texture itself
        // and TearDown must not try again.
        made.pop_back();
        DestroySingleObject(other);
        EXPECT_EQ(log.CountContaining("Destroying active render texture"), 1u);
    }
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    EXPECT_EQ(device->GetActiveRenderColorSurface(), nullptr);
    // Exactly one bind: the device goes back to the screen's framebuffer once, not once for each
    // surface.
    EXPECT_EQ(gl.Named("bindFramebuffer").size(), 1u) << gl.Dump();
}

TEST_F(RenderTextureTest, SwitchingRenderTexturesOffReleasesThemAll)
{
    RenderTexture* a = Make(16, 16);
    RenderTexture* b = Make(32, 32);
    // One texture is merely created and the other is also active, so switching off has to handle
    // both states.
    ASSERT_TRUE(a->Create());
    ASSERT_TRUE(RenderTexture::SetActive(b));
    RenderTexture::SetEnabled(false);
    EXPECT_FALSE(a->IsCreated());
    EXPECT_FALSE(b->IsCreated());
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    EXPECT_FALSE(RenderTexture::IsEnabled());
    EXPECT_FALSE(a->Create());
    // The switch is static and would stay off for later tests. Turning it on does not bring the
    // surfaces back; Create has to be called again.
    RenderTexture::SetEnabled(true);
    EXPECT_TRUE(a->Create());
}

TEST_F(RenderTextureTest, GrabPixelsClipsTheRectangleToTheTexture)
{
    RenderTexture* texture = Make(32, 16);
    // Forgets the earlier calls, so the list compared below holds the copy alone.
    gl.Clear();
    // The request spans x from -4 to 96 and y from -2 to 98. Cut to the 32x16 texture it becomes
    // 0, 0, 32, 16. The texture was not created before, so GrabPixels must do that as well.
    texture->GrabPixels(-4, -2, 100, 100);
    EXPECT_TRUE(texture->IsCreated());
    EXPECT_EQ(gl.Named("copyTexSubImage2D"),
              std::vector<RecordingGLES::Call>{GLCall("copyTexSubImage2D", {GL_TEXTURE_2D, 0, 0, 0, 0, 0, 32, 16})});
}

// Adds a pool to the render texture fixture. The pool owns the textures it makes, so their IDs are
// not in made and Cleanup has to destroy them.
class TemporaryRenderTextures : public RenderTextureTest
{
protected:
    void TearDown() override
    {
        // This must run before the base TearDown, which takes the device away.
        pool.Cleanup();
        RenderTextureTest::TearDown();
    }
    // A static member, because it is registered as a plain function pointer. It reports the two
    // static sizes below, and true says that a camera is present.
    static bool Camera(float& width, float& height)
    {
        width = s_CameraWidth;
        height = s_CameraHeight;
        return true;
    }
    static float s_CameraWidth, s_CameraHeight;
    RenderBufferManager pool;
};
float TemporaryRenderTextures::s_CameraWidth = 0, TemporaryRenderTextures::s_CameraHeight = 0;

TEST_F(TemporaryRenderTextures, TheSameRequestIsServedByAReleasedTexture)
{
    // The last two arguments are the cube-map and the power-of-two flag. The first texture is
    // still handed out when the same request is repeated, so the pool has to make a second one.
    RenderTexture* first = pool.GetTempBuffer(256, 256, 2, 0, false, false);
    RenderTexture* second = pool.GetTempBuffer(256, 256, 2, 0, false, false);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    // The number counts textures made, not requests served. Handing the first one out again uses
    // no number, so the next new texture below is 3.
    EXPECT_STREQ(first->GetName(), "TempBuffer 1");
    EXPECT_STREQ(second->GetName(), "TempBuffer 2");
    EXPECT_EQ(first->GetHideFlags(), int(kDontSave));
    // The pool hands out a description only, and the surfaces come when the texture is first used
    // or created.
    EXPECT_FALSE(first->IsCreated());

    // A user's change to the filter must not reach the next user: the pool sets it back to 1 when
    // it hands the texture out again.
    first->SetFilterMode(0);
    pool.ReleaseTempBuffer(first);
    EXPECT_EQ(pool.GetTempBuffer(256, 256, 2, 0, false, false), first);
    EXPECT_EQ(first->GetFilterMode(), 1);
    // Differing in the power-of-two flag only is another description.
    pool.ReleaseTempBuffer(first);
    RenderTexture* powerOfTwo = pool.GetTempBuffer(256, 256, 2, 0, false, true);
    EXPECT_NE(powerOfTwo, first);
    EXPECT_STREQ(powerOfTwo->GetName(), "TempBuffer 3");
    // The first texture waits in the pool, while the second and the power-of-two one are still
    // out.
    EXPECT_EQ(pool.GetFreeCount(), 1u);
    EXPECT_EQ(pool.GetTakenCount(), 2u);
}

TEST_F(TemporaryRenderTextures, ReleasingTwiceOrAForeignTextureLogs)
{
    RenderTexture* texture = pool.GetTempBuffer(64, 64, 0, 0, false, false);
    pool.ReleaseTempBuffer(texture);
    {
        LogCapture log;
        // After the first release the texture is no longer among those handed out. Accepting it
        // again would list it twice and let two users get the same texture.
        pool.ReleaseTempBuffer(texture);
        ExpectOnlyError(log, "Attempting to release RenderTexture that were not gotten as a temp buffer");
    }
    EXPECT_EQ(pool.GetFreeCount(), 1u);
    RenderTexture* foreign = Make(64, 64);
    LogCapture log;
    pool.ReleaseTempBuffer(foreign);
    ExpectOnlyError(log, "Attempting to release RenderTexture that were not gotten as a temp buffer");
    EXPECT_EQ(pool.GetFreeCount(), 1u);
    // Nothing is checked after this call: releasing null merely has to return.
    pool.ReleaseTempBuffer(nullptr);
}

TEST_F(TemporaryRenderTextures, AReleasedTextureDiesOnTheSixteenthFrameAfter)
{
    pool.GarbageCollectTemporaryBuffers();  // released in frame 1, not 0
    RenderTexture* texture = pool.GetTempBuffer(64, 64, 0, 0, false, false);
    // The ID is kept because the pointer is useless once the pool has destroyed the texture.
    const int id = texture->GetInstanceID();
    pool.ReleaseTempBuffer(texture);
    // Fifteen collections must leave the waiting texture alone, and the one after the loop
    // destroys it. This pins the limit from both sides.
    for (int frame = 1; frame <= 15; ++frame)
        pool.GarbageCollectTemporaryBuffers();
    ASSERT_NE(FindLoadedObjectByInstanceID(id), nullptr);
    EXPECT_EQ(pool.GetFreeCount(), 1u);
    pool.GarbageCollectTemporaryBuffers();
    EXPECT_EQ(FindLoadedObjectByInstanceID(id), nullptr);
    EXPECT_EQ(pool.GetFreeCount(), 0u);
    // A texture handed out is never collected.
    RenderTexture* held = pool.GetTempBuffer(64, 64, 0, 0, false, false);
    // Forty frames are well beyond the sixteen that end a waiting texture, so being handed out is
    // what keeps this one alive.
    for (int frame = 0; frame < 40; ++frame)
        pool.GarbageCollectTemporaryBuffers();
    EXPECT_NE(FindLoadedObjectByInstanceID(held->GetInstanceID()), nullptr);
}

TEST_F(TemporaryRenderTextures, UnsizedRequestsTakeTheCamerasViewport)
{
    {
        // No camera function is registered yet, so -1 has no size to stand for and the request
        // gives null. The capture takes in whatever is logged, without checking it.
        LogCapture log;
        EXPECT_EQ(pool.GetTempBuffer(-1, -1, 0, 0, false, false), nullptr);
    }
    SetCurrentCameraViewportFunction(&Camera);
    // The fractions show that sizes are rounded to the nearest integer: 479.6 becomes 480, where
    // truncation would give 479, and 320.2 becomes 320.
    s_CameraWidth = 479.6f;
    s_CameraHeight = 320.2f;
    RenderTexture* screenSized = pool.GetTempBuffer(-1, -1, 0, 0, false, false);
    ASSERT_NE(screenSized, nullptr);
    EXPECT_EQ(screenSized->GetWidth(), 480);
    EXPECT_EQ(screenSized->GetHeight(), 320);
    // 0 is not -1: it stays, and the texture wakes with width 1.
    RenderTexture* zero = pool.GetTempBuffer(0, 256, 0, 0, false, false);
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(zero->GetWidth(), 1);
    EXPECT_EQ(zero->GetHeight(), 256);
    // Cube maps need square power-of-two sides, and never take the camera's.
    EXPECT_EQ(pool.GetTempBuffer(64, 32, 0, 0, true, true), nullptr);
    // The camera function is still registered here, so the refusal is due to the cube map and not
    // to a missing camera size.
    EXPECT_EQ(pool.GetTempBuffer(-1, -1, 0, 0, true, true), nullptr);
    // The accepted request shows that the two refusals above come from the sizes and not from cube
    // maps as such.
    EXPECT_NE(pool.GetTempBuffer(64, 64, 0, 0, true, true), nullptr);
}

TEST_F(TemporaryRenderTextures, FormatSevenTakesTheCurrentTargetsFormat)
{
    // The recorder gives this answer when asked for the format of the current renderbuffer, so it
    // must be set before the request is made.
    gl.renderbufferParameters[GL_RENDERBUFFER_INTERNAL_FORMAT_OES] = GL_RGB565_OES;
    RenderTexture* texture = pool.GetTempBuffer(32, 32, 0, RenderBufferManager::kColorFormatOfCurrentTarget, false,
                                                false);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetColorFormat(), kRTFormatRGB565);
}

TEST_F(TemporaryRenderTextures, CleanupDestroysHandedOutAndWaitingTextures)
{
    RenderTexture* held = pool.GetTempBuffer(32, 32, 0, 0, false, false);
    // Different sizes make two separate textures. One is released and one kept, so Cleanup meets
    // both of the pool's lists.
    RenderTexture* waiting = pool.GetTempBuffer(16, 16, 0, 0, false, false);
    // Both IDs are read now, because the pointers must not be used after Cleanup.
    const int heldID = held->GetInstanceID(), waitingID = waiting->GetInstanceID();
    pool.ReleaseTempBuffer(waiting);
    pool.Cleanup();
    EXPECT_EQ(FindLoadedObjectByInstanceID(heldID), nullptr);
    EXPECT_EQ(FindLoadedObjectByInstanceID(waitingID), nullptr);
    // With both lists empty, the second Cleanup in TearDown finds nothing left to destroy.
    EXPECT_EQ(pool.GetFreeCount() + pool.GetTakenCount(), 0u);
}
}

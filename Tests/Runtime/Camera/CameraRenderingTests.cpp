// Camera rendering: what each clear flag clears, the built-in parameters a camera sets, and
// the cube-map renders' refusals.
#include "Common/LogCapture.h"
#include "RenderLoopTestSupport.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/CameraRendering.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include <string>
#include <vector>

enum
{
    // The ID under which AddComponent is asked for the probe further down.
    ClassID_RenderMessageProbe = 199
};

// Counts the camera's "OnPreRender" and "OnPostRender" on its game object.
class RenderMessageProbe : public Component
{
    REGISTER_DERIVED_CLASS(RenderMessageProbe, Component)
public:
    RenderMessageProbe(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}
    // Connects the two camera messages to the counting methods. Without this the probe would sit
    // on the game object and its counters would stay at 0.
    static void InitializeClass()
    {
        REGISTER_MESSAGE_VOID(RenderMessageProbe, kPreRender, PreRender);
        REGISTER_MESSAGE_VOID(RenderMessageProbe, kPostRender, PostRender);
    }
    static void CleanupClass() {}
    void PreRender() { ++preRender; }
    void PostRender() { ++postRender; }
    int preRender = 0;
    int postRender = 0;
};

IMPLEMENT_CLASS_HAS_INIT(RenderMessageProbe)

namespace
{
// A render layer that counts its two calls.
struct CountingLayer : CameraRenderable
{
    void RenderBehind() override { ++behind; }
    void RenderInFront() override { ++inFront; }
    int behind = 0;
    int inFront = 0;
};

// The filter callback is a plain function and ignores its arguments, so its count is kept at file
// scope. A test that uses it has to reset it first.
int g_FilterRuns = 0;
void CountFilterRun(Object*, Object*, Object*)
{
    ++g_FilterRuns;
}
int FilterOrderZero(Object*)
{
    return 0;
}

class CameraRendering : public RenderLoopTest
{
protected:
    // Registers the probe's class, which must be known before AddComponent can create one from its
    // ID.
    void RegisterExtraClasses() override { RegisterClass_RenderMessageProbe(); }

    // The one vector of a built-in parameter, by name.
    std::vector<float> Builtin(const char* name)
    {
        // The four values are copied out, so the result stays the same if the parameter is set
        // again later.
        const float* v = GetBuiltinShaderParams().GetVector(FastPropertyName::Intern(name));
        return {v[0], v[1], v[2], v[3]};
    }
};

TEST_F(CameraRendering, EachClearFlagClearsItsBuffers)
{
    // Kept as double because the recorder stores call arguments as doubles.
    const double all = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
    const double depthAndStencil = GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
    struct Case
    {
        int flags;
        bool skyboxFollows;
        int clears;
        double bits;
    };
    // The skybox spares the colour clear only when one really follows; with solid colour that flag
    // changes nothing. The last row uses 0, which is none of the named flags, and still clears
    // everything.
    const Case cases[] = {
        {kCameraClearSkybox, true, 1, depthAndStencil},  // the skybox covers the colour
        {kCameraClearSkybox, false, 1, all},
        {kCameraClearSolidColor, false, 1, all},
        {kCameraClearSolidColor, true, 1, all},
        {kCameraClearDepthOnly, false, 1, depthAndStencil},
        {kCameraClearNothing, false, 0, 0},
        {0, false, 1, all},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("flags " + std::to_string(c.flags) + (c.skyboxFollows ? " with a skybox" : ""));
        gl.Clear();
        ClearCameraRect(c.flags, Rectf(10, 20, 100, 50), ColorRGBA(0.25f, 0.5f, 0.75f, 1.0f), c.skyboxFollows, 1.0f,
                        0);
        const std::vector<RecordingGLES::Call> clears = gl.Named("clear");
        ASSERT_EQ(int(clears.size()), c.clears) << gl.Dump();
        if (c.clears == 0)
        {
            // Clearing nothing must also leave the scissor alone, so the function may not set it
            // up before looking at the flags.
            EXPECT_EQ(gl.Count("scissor"), 0u);
            continue;
        }
        EXPECT_EQ(clears[0].args[0], c.bits);
        // The clear is held to the rectangle.
        const std::vector<RecordingGLES::Call> scissors = gl.Named("scissor");
        ASSERT_FALSE(scissors.empty()) << gl.Dump();
        // The last scissor call is the one examined, in case others come before it. Its width and
        // height must be those of the rectangle passed in.
        EXPECT_EQ(scissors.back().args[2], 100);
        EXPECT_EQ(scissors.back().args[3], 50);
        // Colour is checked only where the colour buffer is cleared. In the other cases even
        // setting the clear colour would be a needless state change, and the branch below rejects
        // it.
        if (int(c.bits) & GL_COLOR_BUFFER_BIT)
        {
            const std::vector<RecordingGLES::Call> colors = gl.Named("clearColor");
            ASSERT_EQ(colors.size(), 1u);
            EXPECT_EQ(colors[0].args, (std::vector<double>{0.25, 0.5, 0.75, 1.0}));
        }
        else
            EXPECT_EQ(gl.Count("clearColor"), 0u);
    }
}

TEST_F(CameraRendering, TheBuiltinParametersFollowThePlanesTheScreenAndThePosition)
{
    // Near 1 and far 100 give easy numbers: 1 / 100 = 0.01, 1 - 100 / 1 = -99, 100 / 1 = 100, -99
    // / 100 = -0.99 and 100 / 100 = 1.
    camera->SetNear(1.0f);
    camera->SetFar(100.0f);
    camera->SetBuiltinShaderParameters();
    // (flip, near, far, 1 / far), with the screen not flipped.
    EXPECT_EQ(Builtin("_ProjectionParams"), (std::vector<float>{1.0f, 1.0f, 100.0f, 0.01f}));
    // (1 - far / near, far / near, x / far, y / far).
    EXPECT_EQ(Builtin("_ZBufferParams"), (std::vector<float>{-99.0f, 100.0f, -0.99f, 1.0f}));
    // Width and height of the window, followed by 1 plus the size of one pixel as a fraction of
    // each.
    EXPECT_EQ(Builtin("_ScreenParams"), (std::vector<float>{320.0f, 480.0f, 1.0f + 1.0f / 320.0f, 1.0f + 1.0f / 480.0f}));
    EXPECT_EQ(Builtin("_WorldSpaceCameraPos"), (std::vector<float>{0.0f, 0.0f, -10.0f, 0.0f}));
    // Without a time manager the time is 0.
    EXPECT_EQ(Builtin("_Time"), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
    // The sine and cosine of time 0, so 0 and 1 in all four components whatever factor scales the
    // time.
    EXPECT_EQ(Builtin("_SinTime"), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(Builtin("_CosTime"), (std::vector<float>{1.0f, 1.0f, 1.0f, 1.0f}));
}

TEST_F(CameraRendering, CubeMapRendersRefuseWhatTheyCannotDrawInto)
{
    LogCapture log;
    // The mask asks for all six faces in each of these calls, so a refusal comes from the target
    // and not from an empty mask.
    EXPECT_FALSE(camera->RenderToCubemap(nullptr, 0x3F));
    EXPECT_TRUE(log.Contains("Cubemap is null"));

    Texture2D* alpha = static_cast<Texture2D*>(Object::CreateByClassID(ClassID(Texture2D)));
    made.push_back(alpha->GetInstanceID());
    // Creating the texture must succeed, so that the refusal below is about its format and not
    // about a texture that was never set up.
    ASSERT_TRUE(alpha->InitTexture(16, 16, TextureFormat(1), 0, 6));
    EXPECT_FALSE(camera->RenderToCubemap(alpha, 0x3F));
    EXPECT_TRUE(log.Contains("Unsupported cubemap format - needs to be ARGB32 or RGB24"));

    EXPECT_FALSE(camera->RenderToCubemapRT(nullptr, 0x3F));
    EXPECT_TRUE(log.Contains("Render texture must be a cubemap"));
    // Nothing was drawn.
    EXPECT_EQ(gl.Count("clear"), 0u);
}

TEST_F(CameraRendering, ACameraRenderClearsItsViewportWithItsBackground)
{
    camera->SetClearFlags(kCameraClearSolidColor);
    camera->SetBackgroundColor(ColorRGBA(0.5f, 0.25f, 0.125f, 1.0f));
    camera->Render(0, nullptr, std::string());
    const std::vector<RecordingGLES::Call> colors = gl.Named("clearColor");
    ASSERT_EQ(colors.size(), 1u) << gl.Dump();
    // The three colour channels differ, so swapped channels would show. They are exact binary
    // fractions and can be compared without a tolerance.
    EXPECT_EQ(colors[0].args, (std::vector<double>{0.5, 0.25, 0.125, 1.0}));
    const std::vector<RecordingGLES::Call> clears = gl.Named("clear");
    // Exactly one clear for the whole render, covering all three buffers.
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(clears[0].args[0], double(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT));
    // The camera's matrices are on the device.
    EXPECT_EQ(manager->GetCurrentCameraPtr(), camera);
}
TEST_F(CameraRendering, OnDemandRenderingOfADisabledCameraRunsItsLayersAndFilters)
{
    InitializeRenderBufferManager();
    CountingLayer layer;
    camera->AddRenderLayer(&layer);
    // Only the address of this int is used. It identifies the filter when it is removed again, and
    // both callbacks ignore the pointers they are given.
    int filterObject = 0;
    camera->GetImageFilters().AddImageFilter(
        ImageFilter{reinterpret_cast<Object*>(&filterObject), &CountFilterRun, &FilterOrderZero});
    camera->SetEnabled(false);
    // The counter is global, so it is reset here and not trusted to be 0.
    g_FilterRuns = 0;

    // The player's render of a disabled camera skips what is drawn in front and the filters.
    camera->Render(0, nullptr, std::string());
    EXPECT_EQ(layer.inFront, 0);
    EXPECT_EQ(g_FilterRuns, 0);

    // A script's render of it runs both.
    const int behindBefore = layer.behind;
    // What is drawn behind is measured as a difference, because the first render may already have
    // counted there.
    camera->RenderOnDemand(0, nullptr, std::string());
    EXPECT_EQ(layer.behind, behindBefore + 1);
    EXPECT_EQ(layer.inFront, 1);
    EXPECT_EQ(g_FilterRuns, 1);

    // The layer lives on this function's stack and the camera was given its address, so it has to
    // be taken out before the function returns.
    camera->RemoveRenderLayer(&layer);
    camera->GetImageFilters().RemoveImageFilter(
        ImageFilter{reinterpret_cast<Object*>(&filterObject), &CountFilterRun, &FilterOrderZero});
    // The active target is reset before the render buffer manager is cleaned up, so no buffer of
    // that manager is still active when it goes.
    RenderTexture::SetActive(nullptr);
    CleanupRenderBufferManager();
}

TEST_F(CameraRendering, AReplacementShaderRenderSendsNeitherPreNorPostRender)
{
    std::string error;
    RenderMessageProbe* probe = static_cast<RenderMessageProbe*>(
        AddComponent(camera->GetGameObject(), ClassID_RenderMessageProbe, nullptr, &error));
    ASSERT_NE(probe, nullptr) << error;
    Shader* replacement = MakeShader(ColorShaderText(1, 0, 0));

    // The camera's own render tells its game object, once before and once after.
    camera->Render(0, nullptr, std::string());
    EXPECT_EQ(probe->preRender, 1);
    EXPECT_EQ(probe->postRender, 1);

    // With a shader given, neither the player's render nor a script's says anything.
    camera->Render(0, replacement, std::string());
    // The counters stay at 1 across both renders with a shader, which shows that they added
    // nothing. With the camera's own render that makes the three clears expected below.
    camera->RenderOnDemand(0, replacement, std::string());
    EXPECT_EQ(probe->preRender, 1);
    EXPECT_EQ(probe->postRender, 1);
    // It still cleared each time.
    EXPECT_EQ(gl.Count("clear"), 3u) << gl.Dump();
}

TEST_F(CameraRendering, ACubeMapRenderDrawsTheFacesOfItsMaskAndRestoresTheDevice)
{
    InitializeRenderBufferManager();
    camera->SetClearFlags(kCameraClearSolidColor);
    Texture2D* cubemap = static_cast<Texture2D*>(Object::CreateByClassID(ClassID(Texture2D)));
    made.push_back(cubemap->GetInstanceID());
    // The same call as in the refusal test apart from the format, which is one that the cube-map
    // render accepts.
    ASSERT_TRUE(cubemap->InitTexture(16, 16, TextureFormat(5), 0, 6));
    struct Case
    {
        int mask;
        size_t faces;
    };
    // One bit per face: 0x3F is all six, and 0x05 sets bits 0 and 2, so two faces. An empty mask
    // draws nothing but still counts as success.
    for (const Case c : {Case{0x3F, 6}, Case{0, 0}, Case{0x05, 2}})
    {
        SCOPED_TRACE("mask " + std::to_string(c.mask));
        GfxDevice& gfx = GetGfxDevice();
        // Values the camera would not set by itself, with its 320 x 480 window and 16 x 16 faces.
        // Finding them afterwards means that they were put back.
        gfx.SetViewport(3, 5, 70, 90);
        gl.Clear();
        ASSERT_TRUE(camera->RenderToCubemap(cubemap, c.mask));
        // Each face of the mask is cleared, drawn and read back once.
        EXPECT_EQ(gl.Count("clear"), c.faces) << gl.Dump();
        EXPECT_EQ(gl.Count("readPixels"), c.faces) << gl.Dump();
        // The viewport and the target are as they were.
        int viewport[4];
        gfx.GetViewport(viewport);
        EXPECT_EQ(std::vector<int>(viewport, viewport + 4), (std::vector<int>{3, 5, 70, 90}));
        EXPECT_EQ(RenderTexture::GetActive(), nullptr);
        EXPECT_EQ(camera->GetTargetTexture(), nullptr);
        // The faces are rendered without leaving another camera as the current one.
        EXPECT_EQ(manager->GetCurrentCameraPtr(), camera);
    }
    RenderTexture::SetActive(nullptr);
    CleanupRenderBufferManager();
}

TEST_F(CameraRendering, AnOnDemandRenderRestoresTheDeviceUnlessAskedNotTo)
{
    GfxDevice& gfx = GetGfxDevice();
    int viewport[4];
    // Scripts' renders set the camera's target and viewport.
    gfx.SetViewport(3, 5, 70, 90);
    // The flag makes the camera set its own viewport during the render, so the old numbers found
    // afterwards have been restored.
    camera->RenderOnDemand(kCameraRenderSetTargetAndViewport, nullptr, std::string());
    gfx.GetViewport(viewport);
    EXPECT_EQ(std::vector<int>(viewport, viewport + 4), (std::vector<int>{3, 5, 70, 90}));

    // Without the restore the camera's own full-window viewport stays.
    gfx.SetViewport(3, 5, 70, 90);
    // Same start and same flag as before, plus the one that skips restoring. The changed viewport
    // also proves that the render above really had something to restore.
    camera->RenderOnDemand(kCameraRenderSetTargetAndViewport | kCameraRenderDontRestore, nullptr, std::string());
    gfx.GetViewport(viewport);
    EXPECT_EQ(std::vector<int>(viewport, viewport + 4), (std::vector<int>{0, 0, 320, 480}));
}
}  // namespace

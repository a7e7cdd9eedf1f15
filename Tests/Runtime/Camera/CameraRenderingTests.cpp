// Camera rendering: what each clear flag clears, the built-in parameters a camera sets, and
// the cube-map renders' refusals.
#include "Common/LogCapture.h"
#include "RenderLoopTestSupport.h"
#include "Runtime/Camera/CameraRendering.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include <string>
#include <vector>

namespace
{
class CameraRendering : public RenderLoopTest
{
protected:
    // The one vector of a built-in parameter, by name.
    std::vector<float> Builtin(const char* name)
    {
        const float* v = GetBuiltinShaderParams().GetVector(FastPropertyName::Intern(name));
        return {v[0], v[1], v[2], v[3]};
    }
};

TEST_F(CameraRendering, EachClearFlagClearsItsBuffers)
{
    const double all = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
    const double depthAndStencil = GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
    struct Case
    {
        int flags;
        bool skyboxFollows;
        int clears;
        double bits;
    };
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
            EXPECT_EQ(gl.Count("scissor"), 0u);
            continue;
        }
        EXPECT_EQ(clears[0].args[0], c.bits);
        // The clear is held to the rectangle.
        const std::vector<RecordingGLES::Call> scissors = gl.Named("scissor");
        ASSERT_FALSE(scissors.empty()) << gl.Dump();
        EXPECT_EQ(scissors.back().args[2], 100);
        EXPECT_EQ(scissors.back().args[3], 50);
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
    camera->SetNear(1.0f);
    camera->SetFar(100.0f);
    camera->SetBuiltinShaderParameters();
    // (flip, near, far, 1 / far), with the screen not flipped.
    EXPECT_EQ(Builtin("_ProjectionParams"), (std::vector<float>{1.0f, 1.0f, 100.0f, 0.01f}));
    // (1 - far / near, far / near, x / far, y / far).
    EXPECT_EQ(Builtin("_ZBufferParams"), (std::vector<float>{-99.0f, 100.0f, -0.99f, 1.0f}));
    EXPECT_EQ(Builtin("_ScreenParams"), (std::vector<float>{320.0f, 480.0f, 1.0f + 1.0f / 320.0f, 1.0f + 1.0f / 480.0f}));
    EXPECT_EQ(Builtin("_WorldSpaceCameraPos"), (std::vector<float>{0.0f, 0.0f, -10.0f, 0.0f}));
    // Without a time manager the time is 0.
    EXPECT_EQ(Builtin("_Time"), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(Builtin("_SinTime"), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(Builtin("_CosTime"), (std::vector<float>{1.0f, 1.0f, 1.0f, 1.0f}));
}

TEST_F(CameraRendering, CubeMapRendersRefuseWhatTheyCannotDrawInto)
{
    LogCapture log;
    EXPECT_FALSE(camera->RenderToCubemap(nullptr, 0x3F));
    EXPECT_TRUE(log.Contains("Cubemap is null"));

    Texture2D* alpha = static_cast<Texture2D*>(Object::CreateByClassID(ClassID(Texture2D)));
    made.push_back(alpha->GetInstanceID());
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
    EXPECT_EQ(colors[0].args, (std::vector<double>{0.5, 0.25, 0.125, 1.0}));
    const std::vector<RecordingGLES::Call> clears = gl.Named("clear");
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(clears[0].args[0], double(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT));
    // The camera's matrices are on the device.
    EXPECT_EQ(manager->GetCurrentCameraPtr(), camera);
}
}  // namespace

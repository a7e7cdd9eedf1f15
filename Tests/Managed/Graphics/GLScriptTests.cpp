// GL, GeometryUtility and Gizmos for scripts: primitive modes and immediate attributes (against
// a recording GL table), the device's matrices and their three save stacks, the viewport's
// rounding into a render texture and on a turned screen, clearing; frustum planes and the box
// test; gizmos that accept every call and draw nothing.
#include "GraphicsScriptSupport.h"

#include "../../Runtime/GfxDevice/MesaContext.h"
#include "../../Runtime/GfxDevice/RecordingGLES.h"
#include "Common/LogCapture.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/MatrixStack.h"
#include "Runtime/GfxDevice/opengles/DeviceStateGLES.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Input/ScreenManager.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptingObjectLink.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetIdentity();
    m.SetTranslate(Vector3f(x, y, z));
    return m;
}

void ExpectMatrix(const Matrix4x4f& actual, const Matrix4x4f& expected)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual.m_Data[i], expected.m_Data[i], 1e-5) << "element " << i;
}

class ScriptedGL : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StartSuiteDevice(s_Mesa, s_Device); }
    static void TearDownTestSuite() { StopSuiteDevice(s_Mesa, s_Device); }

    void SetUp() override
    {
        ASSERT_TRUE(s_Mesa->IsReady()) << s_Mesa->Error();
        s_Device->SetProjectionMatrix(Matrix4x4f::identity);
        s_Device->SetViewMatrix(Matrix4x4f::identity.GetPtr());
    }

    void TearDown() override
    {
        m_Recorded.reset();
        SetGfxDevice(s_Device);
        m_Recording.reset();
        RenderTexture::SetActive(nullptr, -1, 0);
        DestroyTestObjects(m_Objects);
        // Every stack back at its bottom for the next case.
        while (GetViewMatrixStack().GetDepth() > 1)
            PopDeviceMatrices();
    }

    MonoObject* Run(const char* name, Object* a = nullptr)
    {
        void* args[] = {NewManagedStringFromUtf8(name), NativeObjectToManaged(a)};
        MonoObject* thrown = nullptr;
        MonoObject* result = CallStaticMethod(
            AssemblyClass(TOLVU_GRAPHICS_TEST_ASSEMBLY, "TolvuGraphicsTests", "GLProbes"), "Run", 2, args, &thrown);
        EXPECT_EQ(thrown, nullptr) << name << ": " << ExceptionClassName(thrown) << " " << ExceptionMessage(thrown);
        return result;
    }
    std::string Text(const char* name, Object* a = nullptr) { return ManagedText(Run(name, a)); }

    // The device over a recording GL table for the cases that check the calls made.
    RecordingGLES& Record()
    {
        m_Recording = std::make_unique<RecordingGLES>();
        m_Recording->integers[GL_MAX_TEXTURE_UNITS] = 2;
        m_Recorded = std::make_unique<GfxDevice>();
        SetGfxDevice(m_Recorded.get());
        m_Recording->Clear();
        return *m_Recording;
    }

    Camera* MakeCamera(const Vector3f& position)
    {
        GameObject* gameObject = CreateGameObject("Eye", "Transform", "Camera", nullptr);
        m_Objects.push_back(gameObject->GetInstanceID());
        gameObject->QueryComponent<Transform>()->SetPosition(position);
        Camera* camera = gameObject->QueryComponent<Camera>();
        camera->SetNear(0.5f);
        camera->SetFar(100);
        return camera;
    }

    static MesaContext* s_Mesa;
    static GfxDevice* s_Device;
    std::unique_ptr<RecordingGLES> m_Recording;
    std::unique_ptr<GfxDevice> m_Recorded;
    std::vector<int> m_Objects;
};

MesaContext* ScriptedGL::s_Mesa = nullptr;
GfxDevice* ScriptedGL::s_Device = nullptr;
} // namespace

// --- Primitives --------------------------------------------------------------------------------

TEST_F(ScriptedGL, BeginRefusesModesGLHasNoPrimitiveFor)
{
    RecordingGLES& gl = Record();
    EXPECT_EQ(Text("Begin 2"), "TolvuException: Invalid mode for GL.Begin");
    Run("Begin 1");
    ASSERT_EQ(gl.Count("drawArrays"), 1u) << gl.Dump();
    // Nothing began on 2: its vertices joined no primitive.
    EXPECT_EQ(gl.Named("drawArrays")[0].args, (std::vector<double>{GL_LINES, 0, 2}));
}

TEST_F(ScriptedGL, ModesMapToTheDevicesPrimitives)
{
    RecordingGLES& gl = Record();
    Run("Begin 4");
    Run("Begin 5");
    Run("Begin 1");
    const std::vector<RecordingGLES::Call> arrays = gl.Named("drawArrays");
    ASSERT_EQ(arrays.size(), 3u) << gl.Dump();
    EXPECT_EQ(arrays[0].args, (std::vector<double>{GL_TRIANGLES, 0, 3}));
    EXPECT_EQ(arrays[1].args, (std::vector<double>{GL_TRIANGLE_STRIP, 0, 4}));
    EXPECT_EQ(arrays[2].args, (std::vector<double>{GL_LINES, 0, 2}));
    // Quads are drawn as two indexed triangles each.
    Run("Begin 7");
    ASSERT_EQ(gl.Count("drawElements"), 1u);
    EXPECT_EQ(gl.Named("drawElements")[0].args[0], GL_TRIANGLES);
    EXPECT_EQ(gl.Named("drawElements")[0].args[1], 6);
}

TEST_F(ScriptedGL, TextureCoordinatesKeepTwoComponentsAndRefuseUnitsPastSeven)
{
    const DeviceStateGLES& state = s_Device->GetState();
    Run("TexCoord3");
    for (int unit = 0; unit < 8; ++unit)
    {
        EXPECT_FLOAT_EQ(state.immediate.current.texCoords[unit][0], 0.5f) << unit;
        EXPECT_FLOAT_EQ(state.immediate.current.texCoords[unit][1], 0.5f) << unit;
    }
    Run("TexCoord");
    EXPECT_FLOAT_EQ(state.immediate.current.texCoords[7][1], 0.75f);
    LogCapture log;
    Run("MultiTexCoord2 8");
    EXPECT_EQ(log.CountContaining("Invalid unit for texcoord"), 1u);
    for (int unit = 0; unit < 8; ++unit)
        EXPECT_FLOAT_EQ(state.immediate.current.texCoords[unit][0], 0.25f) << unit;
    Run("MultiTexCoord 3");
    EXPECT_FLOAT_EQ(state.immediate.current.texCoords[3][0], 0.125f);
    EXPECT_FLOAT_EQ(state.immediate.current.texCoords[3][1], 0.375f);
    EXPECT_FLOAT_EQ(state.immediate.current.texCoords[2][0], 0.25f);
}

// --- Matrices ----------------------------------------------------------------------------------

TEST_F(ScriptedGL, MultMatrixReplacesTheWorldMatrix)
{
    ExpectMatrix(Unboxed<Matrix4x4f>(Run("MultMatrix twice")), Translation(4, 5, 6));
}

TEST_F(ScriptedGL, TheModelViewIsTheViewTimesTheWorld)
{
    ExpectMatrix(Unboxed<Matrix4x4f>(Run("modelview M")), Translation(0, 0, -5));
    // A quarter turn about y, then the world's step along x: x goes to -z.
    Matrix4x4f turn;
    turn.SetIdentity();
    turn.Get(0, 0) = 0;
    turn.Get(0, 2) = 1;
    turn.Get(2, 0) = -1;
    turn.Get(2, 2) = 0;
    ExpectMatrix(Unboxed<Matrix4x4f>(Run("modelview M then A")), turn * Translation(1, 0, 0));
    ExpectMatrix(s_Device->GetViewMatrix(), turn);
}

TEST_F(ScriptedGL, PushAndPopRestoreAllThreeMatrices)
{
    s_Device->SetProjectionMatrix(Translation(1, 1, 1));
    s_Device->SetViewMatrix(Translation(2, 2, 2).GetPtr());
    s_Device->SetWorldMatrix(Translation(3, 3, 3).GetPtr());
    Run("push ortho pop");
    ExpectMatrix(s_Device->GetProjectionMatrix(), Translation(1, 1, 1));
    ExpectMatrix(s_Device->GetViewMatrix(), Translation(2, 2, 2));
    ExpectMatrix(s_Device->GetWorldMatrix(), Translation(3, 3, 3));
    // The reset keeps them too.
    Run("invalidate");
    ExpectMatrix(s_Device->GetProjectionMatrix(), Translation(1, 1, 1));
    ExpectMatrix(s_Device->GetViewMatrix(), Translation(2, 2, 2));
    ExpectMatrix(s_Device->GetWorldMatrix(), Translation(3, 3, 3));
}

TEST_F(ScriptedGL, TheStacksHoldFifteenAndSayWhenFullOrEmpty)
{
    {
        LogCapture log;
        Run("push 16");
        EXPECT_EQ(log.CountContaining("Matrix stack full depth reached"), 3u);
        EXPECT_EQ(log.Count(), 3u);
    }
    {
        LogCapture log;
        Run("pop 16");
        // Fifteen pops match the saved levels; the sixteenth finds each stack at its bottom.
        EXPECT_EQ(log.CountContaining("Matrix stack empty"), 3u);
    }
    // A pop without a push loads the bottom matrices: the identity before any push.
    s_Device->SetProjectionMatrix(Translation(1, 1, 1));
    s_Device->SetViewMatrix(Translation(2, 2, 2).GetPtr());
    LogCapture log;
    Run("pop");
    EXPECT_EQ(log.CountContaining("Matrix stack empty"), 3u);
    ExpectMatrix(s_Device->GetProjectionMatrix(), Matrix4x4f::identity);
    ExpectMatrix(s_Device->GetViewMatrix(), Matrix4x4f::identity);
}

TEST_F(ScriptedGL, ProjectionsForScripts)
{
    EXPECT_TRUE(Unboxed<MonoBoolean>(Run("GetGPUProjectionMatrix")));
    s_Device->SetProjectionMatrix(Translation(1, 1, 1));
    // No camera is rendering: nothing changes.
    Run("LoadPixelMatrix");
    ExpectMatrix(s_Device->GetProjectionMatrix(), Translation(1, 1, 1));
    Run("LoadPixelMatrix args");
    // Orthographic over x 10..110 and y 20..220: (60, 120) is the centre.
    const Vector3f centre = s_Device->GetProjectionMatrix().MultiplyPoint3(Vector3f(60, 120, 0));
    EXPECT_NEAR(centre.x, 0, 1e-5);
    EXPECT_NEAR(centre.y, 0, 1e-5);
    EXPECT_NEAR(s_Device->GetProjectionMatrix().MultiplyPoint3(Vector3f(110, 220, 0)).x, 1, 1e-5);
    ExpectMatrix(s_Device->GetViewMatrix(), Matrix4x4f::identity);
    Run("LoadProjectionMatrix");
    ExpectMatrix(s_Device->GetProjectionMatrix(), Translation(7, 8, 9));
}

// --- Viewport and clearing ---------------------------------------------------------------------

TEST_F(ScriptedGL, TheViewportRoundsToWholePixelsInARenderTexture)
{
    RenderTexture* target = static_cast<RenderTexture*>(Object::CreateByClassID(ClassID(RenderTexture)));
    m_Objects.push_back(target->GetInstanceID());
    target->Reset();
    target->SetWidth(64);
    target->SetHeight(64);
    ASSERT_TRUE(target->Create());
    RenderTexture::SetActive(target, -1, 0);
    int viewport[4];
    Run("Viewport -0.6");
    s_Device->GetViewport(viewport);
    // x: floor(-0.6 + 0.5); y: floor(2.4 + 0.5); sizes: (99.6 + 0.5) and (50.49 + 0.5) cut.
    EXPECT_EQ(std::vector<int>(viewport, viewport + 4), (std::vector<int>{-1, 2, 100, 50}));
    Run("Viewport -0.5");
    s_Device->GetViewport(viewport);
    EXPECT_EQ(std::vector<int>(viewport, viewport + 4), (std::vector<int>{0, 1, 10, 10}));
}

TEST_F(ScriptedGL, OnATurnedScreenTheViewportFollowsTheOrientation)
{
    SetScreenManager(new ScreenManager());
    GetScreenManager().SetCurrentResolution(480, 320);
    GetScreenManager().SetScreenOrientation(kLandscapeLeft);
    Run("Viewport -0.6");
    int viewport[4];
    s_Device->GetViewport(viewport);
    ReleaseScreenManager();
    // Landscape: x and y, width and height trade places on the device.
    EXPECT_EQ(std::vector<int>(viewport, viewport + 4), (std::vector<int>{2, -1, 50, 100}));
}

TEST_F(ScriptedGL, ClearTakesOnlyWhatItIsAsked)
{
    RecordingGLES& gl = Record();
    Run("Clear colour");
    ASSERT_EQ(gl.Count("clear"), 1u);
    EXPECT_EQ(gl.Named("clear")[0].args, (std::vector<double>{GL_COLOR_BUFFER_BIT}));
    gl.Clear();
    Run("Clear depth");
    ASSERT_EQ(gl.Count("clear"), 1u);
    EXPECT_EQ(gl.Named("clear")[0].args, (std::vector<double>{GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT}));
    gl.Clear();
    // Without a camera there is no skybox, and not even the depth is cleared.
    Run("ClearWithSkybox null");
    EXPECT_EQ(gl.Calls().size(), 0u) << gl.Dump();
}

// --- Geometry ----------------------------------------------------------------------------------

TEST_F(ScriptedGL, TheIdentitysPlanesAreTheFacesOfTheClipCube)
{
    EXPECT_EQ(Text("planes identity"), "(1, 0, 0, 1) (-1, 0, 0, 1) (0, 1, 0, 1) (0, -1, 0, 1) (0, 0, 1, 1) (0, 0, -1, 1)");
}

TEST_F(ScriptedGL, ACamerasPlanesAreInWorldSpace)
{
    // Looking along +z from z = 10 with near 0.5 and far 100: the near plane faces +z at
    // z = 10.5, the far plane faces -z at z = 110.
    Camera* camera = MakeCamera(Vector3f(0, 0, 10));
    EXPECT_EQ(Text("planes camera", camera), "(0, 0, 1, -10.5) (0, 0, -1, 110)");
    EXPECT_EQ(Text("behind near", camera), "False True");
}

TEST_F(ScriptedGL, BoxesPassUnlessAPlaneHasThemWhollyBehind)
{
    // No planes pass everything; a box beyond x = 1 fails; one touching x = 1 from inside passes.
    EXPECT_EQ(Text("test planes"), "True True False True True");
    // Every one of 40 planes is tested.
    EXPECT_FALSE(Unboxed<MonoBoolean>(Run("many planes")));
}

// --- Gizmos ------------------------------------------------------------------------------------

TEST_F(ScriptedGL, GizmosAcceptEveryCallAndDrawNothing)
{
    RecordingGLES& gl = Record();
    LogCapture log;
    EXPECT_EQ(Text("gizmos"), "1 1 1 1 True");
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(gl.Calls().size(), 0u) << gl.Dump();
}

// The rendering calls of Camera for scripts, drawing with Mesa's OpenGL ES into a 32 x 32
// framebuffer: clears and renders on demand show the camera's background, the current camera
// is set up or cleared, and cube-map rendering refuses unusable targets.
#include "GraphicsScriptSupport.h"

#include "../../Runtime/GfxDevice/MesaContext.h"
#include "Common/LogCapture.h"
#include "PlatformDependent/iPhonePlayer/GLESFunctions.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptingObjectLink.h"
#include "Runtime/Shaders/Shader.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace
{
// One side serves the Mesa context, the screen, the window and the viewport, so the centre pixel
// (16, 16) lies inside whatever the camera clears.
const int kSide = 32;

typedef std::array<int, 4> Pixel;

// The centre pixel of the framebuffer as bytes r, g, b, a.
Pixel CentrePixel()
{
    // Zeroed first, so a read that delivers nothing gives alpha 0, which matches none of the
    // expected pixels.
    unsigned char bytes[4] = {};
    GetGLESFunctions().readPixels(kSide / 2, kSide / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, bytes);
    return Pixel{bytes[0], bytes[1], bytes[2], bytes[3]};
}

// What a run may log besides the case's own texts: the one notice of a seam not filled yet.
void ExpectNothingButNotices(const LogCapture& log)
{
    for (const LogCapture::Entry& entry : log.Entries())
        if (entry.message.rfind("No render loop in this build", 0) != 0)
            ADD_FAILURE() << "logged: " << entry.message;
}

void FillScreen(float r, float g, float b)
{
    // These calls go straight to GL, past the GfxDevice, and leave the viewport and clear colour
    // changed.
    const GLESFunctions& gl = GetGLESFunctions();
    gl.viewport(0, 0, kSide, kSide);
    gl.clearColor(r, g, b, 1);
    gl.clear(GL_COLOR_BUFFER_BIT);
}

// The Mesa context and the device are made once for the suite and shared; the screen manager,
// render manager and red camera are new for each test. A test calls a managed probe through Run
// and then looks at the framebuffer, the log or the render manager.
class RenderedCameras : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Mesa = new MesaContext(kSide, kSide);
        // Without a context the rest is skipped and s_Device stays null; the assertion in SetUp
        // then fails each test with the context's error.
        if (!s_Mesa->IsReady())
            return;
        InitGraphicsCaps(GetGraphicsCaps());
        s_Device = new GfxDevice();
        SetGfxDevice(s_Device);
        // Cube maps render through the pool of temporary render textures.
        InitializeRenderBufferManager();
        SetPlayerRenderingPathFunction([] { return 0; });
    }

    static void TearDownTestSuite()
    {
        // Teardown undoes the setup in reverse: the pool goes while the device is still set, the
        // device is unset before it is deleted so that no global points at it, and the context
        // goes last.
        SetPlayerRenderingPathFunction(nullptr);
        CleanupRenderBufferManager();
        SetGfxDevice(nullptr);
        delete s_Device;
        s_Device = nullptr;
        delete s_Mesa;
        s_Mesa = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_Mesa->IsReady()) << s_Mesa->Error();
        ScreenManagerIPhone* screen = new ScreenManagerIPhone();
        screen->SetScreenSides(kSide, kSide);
        SetScreenManager(screen);
        m_Manager = static_cast<RenderManager*>(Object::CreateByClassID(ClassID(RenderManager)));
        // The manager is put in the global table before the camera is created, and taken out again
        // only after the camera is destroyed.
        GetGlobalManagerTable().m_Managers[kRenderManagerIndex] = m_Manager;
        m_Manager->SetWindowRect(Rectf(0, 0, kSide, kSide));
        // The null ends the variable list of component names.
        GameObject* gameObject = CreateGameObject("Eye", "Transform", "Camera", nullptr);
        m_Objects.push_back(gameObject->GetInstanceID());
        m_Camera = gameObject->QueryComponent<Camera>();
        m_Camera->SetClearFlags(kCameraClearSolidColor);
        // Red against the blue fill below: a red pixel means the camera cleared, a blue one that
        // nothing was drawn.
        m_Camera->SetBackgroundColor(ColorRGBA(1, 0, 0, 1));
        s_Device->InvalidateState();
        // Tests that do not fill the screen themselves, such as the last one, rely on this blue.
        FillScreen(0, 0, 1);
    }

    void TearDown() override
    {
        // The active texture and the current camera may be among the objects destroyed below, so
        // both are let go first.
        RenderTexture::SetActive(nullptr, -1, 0);
        // TearDown also runs when the assertion in SetUp stopped it early, and then there is no
        // manager yet.
        if (m_Manager != nullptr)
            m_Manager->SetCurrentCamera(nullptr);
        DestroyTestObjects(m_Objects);
        GetGlobalManagerTable().m_Managers[kRenderManagerIndex] = nullptr;
        DestroySingleObject(m_Manager);
        m_Manager = nullptr;
        ReleaseScreenManager();
    }

    // The cast is unchecked, so classID must name T or a class derived from it. The object's ID is
    // noted for TearDown, and the caller must not destroy it.
    template<class T>
    T* MakeAsset(int classID)
    {
        T* object = static_cast<T*>(Object::CreateByClassID(classID));
        object->Reset();
        m_Objects.push_back(object->GetInstanceID());
        return object;
    }

    // The probe picks the Camera call by its name. This form takes the wrappers as they are and
    // hands the exception back, for destroyed cameras and targets of the wrong class.
    MonoObject* Run(const char* name, MonoObject* camera, MonoObject* other, MonoObject** exception)
    {
        void* args[] = {NewManagedStringFromUtf8(name), camera, other};
        return CallProbe("RunCamera", 3, args, exception);
    }

    // This form calls on the fixture's camera and treats an exception as a failure of the test.
    MonoObject* Run(const char* name, Object* other = nullptr)
    {
        MonoObject* thrown = nullptr;
        MonoObject* result = Run(name, NativeObjectToManaged(m_Camera), NativeObjectToManaged(other), &thrown);
        EXPECT_EQ(thrown, nullptr) << name << ": " << ExceptionClassName(thrown) << " " << ExceptionMessage(thrown);
        return result;
    }

    static MesaContext* s_Mesa;
    static GfxDevice* s_Device;
    RenderManager* m_Manager = nullptr;
    Camera* m_Camera = nullptr;
    std::vector<int> m_Objects;
};

MesaContext* RenderedCameras::s_Mesa = nullptr;
GfxDevice* RenderedCameras::s_Device = nullptr;
} // namespace

// The screen was filled blue; each call clears the camera's viewport to its red background.
TEST_F(RenderedCameras, ClearsAndRendersOnDemandShowTheBackground)
{
    const char* names[] = {"DoClear", "Render", "RenderDontRestore", "RenderWithShader"};
    for (const char* name : names)
    {
        SCOPED_TRACE(name);
        // The previous call left the screen red, so it is made blue again; otherwise a call that
        // draws nothing would pass.
        FillScreen(0, 0, 1);
        ASSERT_EQ(CentrePixel(), (Pixel{0, 0, 255, 255}));
        Shader* shader = std::string(name) == "RenderWithShader" ? MakeAsset<Shader>(ClassID(Shader)) : nullptr;
        // The capture starts after the shader is made, so only what the call itself logs is
        // judged.
        LogCapture log;
        Run(name, shader);
        EXPECT_EQ(CentrePixel(), (Pixel{255, 0, 0, 255}));
        ExpectNothingButNotices(log);
    }
}

TEST_F(RenderedCameras, SetupCurrentMakesTheCameraCurrentOrNone)
{
    // The camera is passed twice: as the one the probe is run on and as the one to make current.
    Run("SetupCurrent", m_Camera);
    EXPECT_EQ(m_Manager->GetCurrentCameraPtr(), m_Camera);
    RenderTexture* texture = MakeAsset<RenderTexture>(ClassID(RenderTexture));
    texture->SetWidth(16);
    texture->SetHeight(16);
    // A texture is made the target first, so that the check for no active texture below has
    // something to detect.
    ASSERT_TRUE(RenderTexture::SetActive(texture, 0, 0));
    // A camera of no use: none is current and the screen is the target again.
    Run("SetupCurrent", texture);
    EXPECT_EQ(m_Manager->GetCurrentCameraPtr(), nullptr);
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    // A camera is made current again so that the null call has one to clear.
    Run("SetupCurrent", m_Camera);
    Run("SetupCurrent(null)");
    EXPECT_EQ(m_Manager->GetCurrentCameraPtr(), nullptr);
}

// No usable target: the error, false, and nothing drawn; the camera itself is not needed for that.
TEST_F(RenderedCameras, CubemapRenderingWithoutATargetLogsAndAnswersFalse)
{
    const char* names[] = {"RenderToCubemap(Cubemap)", "RenderToCubemap(Cubemap,mask)", "RenderToCubemap(RenderTexture)",
                           "RenderToCubemap(RenderTexture,mask)"};
    Object* shader = MakeAsset<Shader>(ClassID(Shader));
    for (const char* name : names)
        for (bool cameraDestroyed : {false, true})
        {
            SCOPED_TRACE(std::string(name) + (cameraDestroyed ? " on a destroyed camera" : ""));
            MonoObject* camera = NativeObjectToManaged(m_Camera);
            if (cameraDestroyed)
            {
                GameObject* gameObject = CreateGameObject("Gone", "Transform", "Camera", nullptr);
                // The wrapper is taken while the camera exists; destroying the game object then
                // leaves a managed object whose native camera is gone. It is destroyed here, so it
                // is not noted for TearDown.
                camera = NativeObjectToManaged(gameObject->QueryComponent<Camera>());
                DestroyObjectImmediateChecked(gameObject);
            }
            // A wrapper of the target's class whose object is a shader, as stored data could name one.
            const bool cube = std::string(name).find("Cubemap)") != std::string::npos ||
                              std::string(name).find("Cubemap,") != std::string::npos;
            // Each probe name contains "RenderToCubemap", so the test above looks for "Cubemap"
            // followed by a bracket or comma, which only the parameter list can give.
            // mono_object_new runs no constructor, so the wrapper has no native object until the
            // link is written.
            MonoObject* wrongClass = mono_object_new(
                mono_domain_get(), GetMonoManager().GetEngineClass(cube ? "Cubemap" : "RenderTexture"));
            WriteManagedWrapperLink(wrongClass, shader);
            // The cast gives the null the same type as the wrapper, which the list's deduction
            // needs.
            for (MonoObject* target : {static_cast<MonoObject*>(nullptr), wrongClass})
            {
                FillScreen(0, 0, 1);
                LogCapture log;
                MonoObject* thrown = nullptr;
                MonoObject* result = Run(name, camera, target, &thrown);
                EXPECT_EQ(thrown, nullptr) << ExceptionClassName(thrown);
                EXPECT_FALSE(Unboxed<MonoBoolean>(result));
                EXPECT_TRUE(log.Contains("Cubemap must not be null"));
                EXPECT_EQ(CentrePixel(), (Pixel{0, 0, 255, 255}));
            }
        }
}

// A render texture that is not a cube map is the camera's to refuse.
TEST_F(RenderedCameras, ARenderTextureThatIsNotACubeMapIsRefusedByTheCamera)
{
    RenderTexture* texture = MakeAsset<RenderTexture>(ClassID(RenderTexture));
    texture->SetWidth(16);
    texture->SetHeight(16);
    LogCapture log;
    MonoObject* result = Run("RenderToCubemap(RenderTexture)", texture);
    EXPECT_FALSE(Unboxed<MonoBoolean>(result));
    // This text differs from the one for a null target, which shows that the texture got past that
    // check.
    EXPECT_TRUE(log.Contains("Render texture must be a cubemap"));
}

// Faces 0 and 3 of a 4 x 4 RGB24 cube map take the background; the others keep their pixels.
TEST_F(RenderedCameras, RenderToCubemapDrawsTheFacesOfTheMask)
{
    Cubemap* cubemap = MakeAsset<Cubemap>(ClassID(Cubemap));
    ASSERT_TRUE(cubemap->InitTexture(4, 4, kTexFormatRGB24, 0, 6));
    // 7 is neither 255 nor 0, so an untouched face differs from the red background in every
    // channel.
    std::fill(cubemap->GetRawImageData(), cubemap->GetRawImageData() + 6 * cubemap->GetCompleteImageSize(), uint8_t(7));
    LogCapture log;
    MonoObject* result = Run("RenderToCubemap(Cubemap,mask)", cubemap);
    ExpectNothingButNotices(log);
    EXPECT_TRUE(Unboxed<MonoBoolean>(result));
    for (int face = 0; face < 6; ++face)
    {
        SCOPED_TRACE(face);
        // The faces lie one after another. Within a face the pixel is row 2, column 1 of a 4-wide
        // image at 3 bytes each: (2 * 4 + 1) * 3 = 27 bytes in.
        const uint8_t* pixel = cubemap->GetRawImageData() + face * cubemap->GetCompleteImageSize() + (2 * 4 + 1) * 3;
        const bool drawn = face == 0 || face == 3;
        EXPECT_EQ(pixel[0], drawn ? 255 : 7);
        EXPECT_EQ(pixel[1], drawn ? 0 : 7);
        EXPECT_EQ(pixel[2], drawn ? 0 : 7);
    }
}

TEST_F(RenderedCameras, TheRenderingCallsOfADestroyedCameraRaiseNullReference)
{
    GameObject* gameObject = CreateGameObject("Gone", "Transform", "Camera", nullptr);
    MonoObject* camera = NativeObjectToManaged(gameObject->QueryComponent<Camera>());
    DestroyObjectImmediateChecked(gameObject);
    // The cube map has to be usable: the test of refused targets shows that a bad one is logged
    // and answered with false even on a destroyed camera, so no exception would come. The other
    // calls get it too, but raise for the camera.
    Cubemap* cubemap = MakeAsset<Cubemap>(ClassID(Cubemap));
    ASSERT_TRUE(cubemap->InitTexture(4, 4, kTexFormatRGB24, 0, 6));
    for (const char* name : {"DoClear", "Render", "RenderDontRestore", "RenderWithShader", "RenderToCubemap(Cubemap)"})
    {
        SCOPED_TRACE(name);
        MonoObject* thrown = nullptr;
        Run(name, camera, NativeObjectToManaged(cubemap), &thrown);
        EXPECT_EQ(ExceptionClassName(thrown), "System.NullReferenceException");
        EXPECT_EQ(ExceptionMessage(thrown), "");
    }
    // Still the blue from SetUp, so none of the calls drew before raising.
    EXPECT_EQ(CentrePixel(), (Pixel{0, 0, 255, 255}));
}

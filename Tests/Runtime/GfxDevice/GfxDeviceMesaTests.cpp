/*
 * Checks the caps, the matrices and the clear by asking a live OpenGL ES 1.1 context for the
 * result instead of looking at recorded calls. Each fixture test gets a context, caps read from
 * it, a device installed as the global one and a new screen manager, and the globals are withdrawn
 * before the members are destroyed. The tests then set state through the device and read it back
 * with DriverInteger, ReadGLMatrix or a screenshot, comparing it with values worked out
 * separately. The last test needs no context and takes MatrixStack to both ends of its depth.
 */
#include "Common/LogCapture.h"
#include "MesaContext.h"
#include "PlatformDependent/iPhonePlayer/GLESFunctions.h"
#include "PlatformDependent/iPhonePlayer/PlatformHelpers.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Common/LinkedClasses.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/MatrixStack.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Input/ScreenManager.h"
#include "Runtime/Utilities/BaseAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

// The device on Mesa's OpenGL ES 1.1: what it reads of the driver, and the matrices it
// leaves in GL.
namespace
{
GLint DriverInteger(GLenum name)
{
    // GL leaves the output untouched when a query fails, so -1 marks a name the driver rejects.
    GLint value = -1;
    GetDriverGLESFunctions().getIntegerv(name, &value);
    return value;
}

Matrix4x4f ReadGLMatrix(GLenum name)
{
    Matrix4x4f m;
    GetDriverGLESFunctions().getFloatv(name, m.GetPtr());
    return m;
}

// An asymmetric projection-like matrix, so that every rotation gives a different result.
Matrix4x4f SampleProjection()
{
    // The elements run from 0.5 to 8 with no two alike, so a swapped row or a lost sign cannot go
    // unnoticed.
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m[i] = float(i + 1) * 0.5f;
    return m;
}

void ExpectNear(const Matrix4x4f& actual, const Matrix4x4f& expected)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-5f) << "element " << i;
}

// Rz(angle) x P by rows: a rotation about z mixes only rows 0 and 1 of P.
Matrix4x4f RotatedAboutZ(const Matrix4x4f& p, int degrees)
{
    // Starts as a copy, so rows 2 and 3, and the whole matrix for 0 degrees, pass through
    // unchanged.
    Matrix4x4f out = p;
    for (int column = 0; column < 4; ++column)
    {
        // Both values are read before either row is written, since each new row is made from the
        // other old one. At 90 degrees a column beginning 0.5, 1 becomes -1, 0.5.
        const float r0 = p.Get(0, column), r1 = p.Get(1, column);
        switch (degrees)
        {
        case 90:  // (x, y) -> (-y, x)
            out.Get(0, column) = -r1;
            out.Get(1, column) = r0;
            break;
        case -90:
            out.Get(0, column) = r1;
            out.Get(1, column) = -r0;
            break;
        case 180:
            out.Get(0, column) = -r0;
            out.Get(1, column) = -r1;
            break;
        default:
            break;
        }
    }
    return out;
}

class GfxDeviceMesa : public ::testing::Test
{
protected:
    // The context must exist before the caps query the driver, and the caps before the device is
    // built. A failed assertion here keeps the test body from running without a context.
    void SetUp() override
    {
        ASSERT_TRUE(context.IsReady()) << context.Error();
        InitGraphicsCaps(GetGraphicsCaps());
        device = std::make_unique<GfxDevice>();
        SetGfxDevice(device.get());
        SetScreenManager(new ScreenManager);
    }
    void TearDown() override
    {
        // The global pointer is cleared while the device still exists, so it is never left
        // pointing at a deleted object once the members are destroyed.
        SetGfxDevice(nullptr);
        ReleaseScreenManager();
    }

    // Declared before the device, so the device is destroyed while the context still exists.
    MesaContext context;
    std::unique_ptr<GfxDevice> device;
};

TEST_F(GfxDeviceMesa, CapsMatchWhatTheDriverReports)
{
    const GLESFunctions& gl = GetDriverGLESFunctions();
    const char* extensions = reinterpret_cast<const char*>(gl.getString(GL_EXTENSIONS));
    ASSERT_NE(extensions, nullptr);
    GraphicsCaps caps;
    // Has to be in place before InitGraphicsCaps, which prints the extension string that is
    // searched for below.
    LogCapture log(true);
    InitGraphicsCaps(caps);
    EXPECT_NE(log.Console().find(std::string(extensions) + "\n"), std::string::npos);

    EXPECT_EQ(caps.deviceName, "OpenGLES");
    EXPECT_EQ(caps.vendor, "POWERVR");
    EXPECT_EQ(caps.maxTextureSize, DriverInteger(GL_MAX_TEXTURE_SIZE));
    EXPECT_EQ(caps.maxRenderTextureSize, DriverInteger(GL_MAX_RENDERBUFFER_SIZE_OES));
    // The device handles between one and eight units, whatever the driver reports.
    EXPECT_EQ(caps.maxTexUnits, std::clamp(int(DriverInteger(GL_MAX_TEXTURE_UNITS)), 1, 8));
    EXPECT_EQ(caps.maxLights, 8);
    EXPECT_EQ(caps.hasAnisoFilter, ExtensionStringHas(extensions, "GL_EXT_texture_filter_anisotropic"));
    if (caps.hasAnisoFilter)
    {
        GLfloat anisotropy = 0;
        gl.getFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
        EXPECT_EQ(caps.maxAnisoLevel, int(anisotropy));
    }
    EXPECT_EQ(caps.hasMipLevelBias, ExtensionStringHas(extensions, "GL_EXT_texture_lod_bias"));
    // Named by Mesa, but its OpenGL ES 1.1 entry points are stubs that raise
    // GL_INVALID_OPERATION: the caps see through that.
    if (ExtensionStringHas(extensions, "GL_OES_vertex_array_object"))
    {
        GLuint name = 0;
        gl.genVertexArrays(1, &name);
        // A usable entry point must both raise no error and hand out a name. Checking the
        // extension string alone would not tell the stubs apart.
        const bool works = gl.getError() == GL_NO_ERROR && name != 0;
        EXPECT_EQ(caps.hasVertexArrayObject, works);
    }
    else
    {
        EXPECT_FALSE(caps.hasVertexArrayObject);
    }
    EXPECT_EQ(caps.supportsTextureFormat[34], ExtensionStringHas(extensions, "GL_OES_compressed_ETC1_RGB8_texture"));
    EXPECT_EQ(caps.supportsTextureFormat[11], ExtensionStringHas(extensions, "GL_EXT_texture_compression_s3tc"));

    // Mesa renders into 565, 4444 and 5551 textures beside a 16-bit depth buffer.
    const bool expectedRT[8] = {true, true, false, false, true, true, true, false};
    for (int format = 0; format < 8; ++format)
        EXPECT_EQ(caps.supportsRenderTextureFormat[format], expectedRT[format]) << format;

    // The probe leaves the bindings as it found them and no error behind.
    EXPECT_EQ(GLuint(DriverInteger(GL_FRAMEBUFFER_BINDING_OES)), context.Framebuffer());
    EXPECT_EQ(gl.getError(), GLenum(GL_NO_ERROR));
}

TEST_F(GfxDeviceMesa, ProjectionIsPreRotatedByTheScreenOrientation)
{
    const Matrix4x4f p = SampleProjection();
    struct Case
    {
        int orientation;
        int degrees;
    };
    for (const Case& c : {Case{kLandscapeRight, 90}, Case{kLandscapeLeft, -90}, Case{kPortraitUpsideDown, 180},
                          Case{kPortrait, 0}, Case{kScreenOrientationUnknown, 0}})
    {
        SCOPED_TRACE(c.orientation);
        // The orientation is set first because the rotation is applied when the projection is
        // handed over.
        GetScreenManager().SetScreenOrientation(c.orientation);
        device->SetProjectionMatrix(p);
        ExpectNear(ReadGLMatrix(GL_PROJECTION_MATRIX), RotatedAboutZ(p, c.degrees));
        // The device keeps the matrix it was given, and GL is back in model-view mode.
        ExpectNear(device->GetProjectionMatrix(), p);
        EXPECT_EQ(DriverInteger(GL_MATRIX_MODE), GL_MODELVIEW);
    }
}

TEST_F(GfxDeviceMesa, ARenderTextureTakesTheProjectionUnrotated)
{
    // The classes have to be registered and initialised before an object can be produced.
    RegisterLinkedClasses();
    Object::InitializeClasses();
    Object* texture = RenderTexture::Produce(&GetTolvuDefaultAllocator(), kCreateDefault);
    ASSERT_NE(texture, nullptr);
    // While a render texture is active the screen orientation must not affect the projection, so
    // the same three orientations that rotate it above now leave it alone.
    RenderTexture::SetActivePointer(static_cast<RenderTexture*>(texture));
    const Matrix4x4f p = SampleProjection();
    for (int orientation : {kLandscapeRight, kLandscapeLeft, kPortraitUpsideDown})
    {
        GetScreenManager().SetScreenOrientation(orientation);
        device->SetProjectionMatrix(p);
        ExpectNear(ReadGLMatrix(GL_PROJECTION_MATRIX), p);
    }
    // Deactivated before it is destroyed, so the active pointer does not outlive the texture.
    RenderTexture::SetActivePointer(nullptr);
    DestroySingleObject(texture);
}

TEST_F(GfxDeviceMesa, ModelViewIsTheViewTimesEachWorldMatrix)
{
    Matrix4x4f view, worldA, worldB;
    view.SetTranslate(Vector3f(1, 2, 3));
    worldA.SetScale(Vector3f(2, 2, 2));
    worldB.SetTranslate(Vector3f(0, 0, -5));
    device->SetViewMatrix(view.GetPtr());
    ExpectNear(device->GetWorldMatrix(), Matrix4x4f(Matrix4x4f::IdentityTag()));
    device->SetWorldMatrix(worldA.GetPtr());
    // The second world matrix replaces the first rather than multiplying onto it.
    device->SetWorldMatrix(worldB.GetPtr());
    // T(1,2,3) x T(0,0,-5) = T(1,2,-2), not T(1,2,3) x S(2) x T(0,0,-5).
    Matrix4x4f expected;
    expected.SetTranslate(Vector3f(1, 2, -2));
    float read[16];
    device->ReadModelViewMatrix(read);
    ExpectNear(Matrix4x4f(read), expected);
    EXPECT_FALSE(device->IsRenderTargetFlipped());
    ExpectNear(CalculateGPUProjectionMatrix(SampleProjection(), true, false), SampleProjection());
}

TEST_F(GfxDeviceMesa, PoppedMatricesReachTheDeviceViewFirst)
{
    Matrix4x4f view, world, projection;
    view.SetTranslate(Vector3f(0, 1, 0));
    world.SetTranslate(Vector3f(3, 0, 0));
    projection.SetOrtho(-1, 1, -1, 1, 0.1f, 10);
    device->SetViewMatrix(view.GetPtr());
    device->SetWorldMatrix(world.GetPtr());
    device->SetProjectionMatrix(projection);
    PushDeviceMatrices();
    // Overwriting view and projection with the identity makes sure that the values checked below
    // come from the pop.
    const Matrix4x4f identity{Matrix4x4f::IdentityTag()};
    device->SetViewMatrix(identity.GetPtr());
    device->SetProjectionMatrix(identity);
    PopDeviceMatrices();
    ExpectNear(device->GetViewMatrix(), view);
    ExpectNear(device->GetWorldMatrix(), world);
    ExpectNear(device->GetProjectionMatrix(), projection);
    Matrix4x4f modelView;
    // T(0,1,0) x T(3,0,0) = T(3,1,0). Reading it from GL shows that the pop restored the driver's
    // matrix as well as the device's copies.
    modelView.SetTranslate(Vector3f(3, 1, 0));
    ExpectNear(ReadGLMatrix(GL_MODELVIEW_MATRIX), modelView);
}

TEST_F(GfxDeviceMesa, ClearFillsTheFramebufferWithTheColour)
{
    const float color[4] = {1.0f, 0.0f, 1.0f, 1.0f};
    device->Clear(kGfxClearAll, color, 1.0f, 0);
    // Room for 4 x 4 pixels of four bytes. Alpha is left out of the comparison below.
    uint8_t pixels[4 * 4 * 4] = {};
    ASSERT_TRUE(device->CaptureScreenshot(0, 0, 4, 4, pixels));
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(pixels[i * 4 + 0], 255);
        EXPECT_EQ(pixels[i * 4 + 1], 0);
        EXPECT_EQ(pixels[i * 4 + 2], 255);
    }
}
}

TEST(MatrixStack, FifteenPushesFitAndTheSixteenthAndAnEmptyPopAreRefused)
{
    MatrixStack stack;
    Matrix4x4f saved[15];
    for (int i = 0; i < 15; ++i)
    {
        saved[i].SetTranslate(Vector3f(float(i), 0, 0));
        // Push stores the matrix in the current slot and then moves up one. Starting from a depth
        // of 1, fifteen pushes reach 16.
        stack.Push(saved[i]);
    }
    EXPECT_EQ(stack.GetDepth(), 16);
    {
        LogCapture log;
        Matrix4x4f extra;
        extra.SetScale(Vector3f(9, 9, 9));
        // A refused push must change neither the depth nor the saved matrices; the pops below
        // would come upon the scale by 9 if it had been stored.
        stack.Push(extra);
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "Matrix stack full depth reached");
        EXPECT_EQ(log.Entries()[0].logType, kLogTypeError);
        EXPECT_EQ(stack.GetDepth(), 16);
    }
    for (int i = 14; i >= 0; --i)
    {
        // Pop steps down first, so the matrix now on top is the one the matching push stored, in
        // reverse order.
        stack.Pop();
        ExpectNear(stack.GetMatrix(), saved[i]);
    }
    EXPECT_EQ(stack.GetDepth(), 1);
    LogCapture log;
    stack.Pop();
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Matrix stack empty");
    EXPECT_EQ(stack.GetDepth(), 1);
    // The refused pop left the bottom slot: the first saved matrix.
    ExpectNear(stack.GetMatrix(), saved[0]);
}

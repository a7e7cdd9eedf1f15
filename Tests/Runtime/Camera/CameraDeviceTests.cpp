// The camera utilities that talk to the device: the viewport from a pixel rect, the pixel
// and full-screen matrices, and saving and restoring the device's matrices; and copying a
// camera's settings.
#include "CameraTestSupport.h"

#include "RecordingGLES.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <memory>

namespace
{
class CameraDevice : public CameraTest
{
protected:
    // The recorder is cleared last, so calls made while the device was being set up don't count in
    // tests that compare the whole list of a call, such as the viewport test.
    void SetUp() override
    {
        CameraTest::SetUp();
        InitGraphicsCaps(GetGraphicsCaps());
        m_Device = std::make_unique<GfxDevice>();
        SetGfxDevice(m_Device.get());
        m_GL.Clear();
    }
    // Undoes SetUp backwards. The global pointer is cleared before the device is freed, so it
    // never points at a destroyed device, and the base class then destroys the objects with no
    // device installed.
    void TearDown() override
    {
        SetGfxDevice(nullptr);
        m_Device.reset();
        CameraTest::TearDown();
    }

    static Matrix4x4f Translation(float x, float y, float z)
    {
        Matrix4x4f m;
        m.SetTranslate(Vector3f(x, y, z));
        return m;
    }

    RecordingGLES m_GL;
    std::unique_ptr<GfxDevice> m_Device;
};

TEST_F(CameraDevice, TheViewportIsTheRoundedPixelRect)
{
    // Position and size are rounded on their own: 10.5 to 11, 20.4 to 20, 100.6 to 101 and 50.5 to
    // 51. The right edge becomes 11 + 101 = 112, although 10.5 + 100.6 = 111.1 would round to 111.
    SetDeviceViewportFromRect(Rectf(10.5f, 20.4f, 100.6f, 50.5f));
    EXPECT_EQ(m_GL.Named("viewport"), std::vector<RecordingGLES::Call>{GLCall("viewport", {11, 20, 101, 51})})
        << m_GL.Dump();
    int viewport[4];
    // The device must also remember the rounded values, not just pass them to GL.
    m_Device->GetViewport(viewport);
    EXPECT_EQ(viewport[0], 11);
    EXPECT_EQ(viewport[3], 51);
}

TEST_F(CameraDevice, RestoringLoadsViewThenWorldThenProjection)
{
    // Each matrix moves along a different axis, so a mix-up between any two of them on restoring
    // would show.
    const Matrix4x4f view = Translation(1, 0, 0), world = Translation(0, 2, 0), projection = Translation(0, 0, 3);
    m_Device->SetViewMatrix(view.GetPtr());
    m_Device->SetWorldMatrix(world.GetPtr());
    m_Device->SetProjectionMatrix(projection);
    DeviceMatrixState saved;
    saved.Store(*m_Device);
    // No call for the world matrix is needed here, since setting the view resets it. All three now
    // differ from what was saved.
    m_Device->SetViewMatrix(Matrix4x4f::identity.GetPtr());
    m_Device->SetProjectionMatrix(Matrix4x4f::identity);
    saved.Restore(*m_Device);
    // Setting the view resets the world: restored the other way round it would be lost.
    EXPECT_TRUE(CompareApproximately(m_Device->GetViewMatrix(), view));
    EXPECT_TRUE(CompareApproximately(m_Device->GetWorldMatrix(), world));
    EXPECT_TRUE(CompareApproximately(m_Device->GetProjectionMatrix(), projection));
}

TEST_F(CameraDevice, PixelAndFullScreenMatrices)
{
    m_Device->SetViewMatrix(Translation(5, 5, 5).GetPtr());
    // The view was just set to a translation, so the identity found below shows that this call
    // replaced it.
    LoadPixelMatrix(Rectf(0, 0, 320, 480), *m_Device, true, false);
    // No half-texel offset on this device: exactly the pixel matrix, with an identity view.
    EXPECT_TRUE(CompareApproximately(m_Device->GetProjectionMatrix(), GetPixelMatrix(Rectf(0, 0, 320, 480))));
    EXPECT_TRUE(m_Device->GetViewMatrix().IsIdentity());
    // Start at 1 so that the zeros below prove that the function wrote both values.
    float x = 1, y = 1;
    GetHalfTexelOffset(x, y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);

    m_Device->SetViewMatrix(Translation(5, 5, 5).GetPtr());
    LoadFullScreenOrthoMatrix(-1, 100);
    // Left 0, right 1, bottom 0, top 1: x' = 2x - 1, y' = 2y - 1; z' = -2z / 101 - 99 / 101.
    const Matrix4x4f& p = m_Device->GetProjectionMatrix();
    EXPECT_FLOAT_EQ(p.Get(0, 0), 2);
    EXPECT_FLOAT_EQ(p.Get(0, 3), -1);
    EXPECT_FLOAT_EQ(p.Get(1, 1), 2);
    EXPECT_FLOAT_EQ(p.Get(1, 3), -1);
    EXPECT_FLOAT_EQ(p.Get(2, 2), -2.0f / 101);
    EXPECT_FLOAT_EQ(p.Get(2, 3), -99.0f / 101);
    EXPECT_TRUE(m_Device->GetViewMatrix().IsIdentity());
}

TEST_F(CameraDevice, CopyingTakesThePlacementAndSettingsButNotThePathOrLayerDistances)
{
    Camera& source = MakeCamera("Source", Vector3f(1, 2, 3));
    Transform& sourceTransform = TransformOf(source);
    // A turn of 90 degrees about y, which points the camera along world +x. The last check of this
    // test relies on it.
    sourceTransform.SetLocalRotation(Quaternionf(0, 0.70710678f, 0, 0.70710678f));
    sourceTransform.SetLocalScale(Vector3f(2, 2, 2));
    source.GetGameObjectPtr()->SetLayer(7);
    // This and the settings that follow differ from a camera's reset values (clear flags 1, field
    // of view 60, near 0.3, far 1000), so finding them in the copy proves they were copied.
    source.SetClearFlags(3);
    source.SetBackgroundColor(ColorRGBA(1, 0, 0, 1));
    source.SetNormalizedViewportRect(Rectf(0, 0, 0.5f, 0.5f));
    source.SetCullingMask(0x10);
    source.SetFov(30);
    source.SetNear(2);
    source.SetFar(50);
    source.SetOrthographicSize(9);
    source.SetRenderingPath(0);
    float distances[kCameraNumLayers] = {};
    distances[2] = 40;
    source.SetLayerCullDistances(distances);

    Camera& copy = MakeCamera("Copy");
    copy.CopyFrom(source);
    Transform& copyTransform = TransformOf(copy);
    ExpectNear(copyTransform.GetPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(copyTransform.GetLocalScale(), Vector3f(2, 2, 2));
    EXPECT_EQ(copy.GetGameObjectPtr()->GetLayer(), 7u);
    EXPECT_EQ(copy.GetClearFlags(), 3);
    EXPECT_EQ(copy.GetBackgroundColor(), ColorRGBA(1, 0, 0, 1));
    EXPECT_EQ(copy.GetNormalizedViewportRect(), Rectf(0, 0, 0.5f, 0.5f));
    EXPECT_EQ(copy.GetCullingMask(), 0x10u);
    EXPECT_EQ(copy.GetFov(), 30.0f);
    EXPECT_EQ(copy.GetNear(), 2.0f);
    EXPECT_EQ(copy.GetFar(), 50.0f);
    EXPECT_EQ(copy.GetOrthographicSize(), 9.0f);
    EXPECT_EQ(copy.GetAspect(), source.GetAspect());
    // The source has path 0 and a distance of 40 for layer 2. The copy keeps its own reset values,
    // -1 and 0.
    EXPECT_EQ(copy.GetStoredRenderingPath(), -1);
    EXPECT_EQ(copy.GetLayerCullDistances()[2], 0.0f);
    // Looking the same way from the same place.
    ExpectNear(copy.GetWorldToCameraMatrix().MultiplyPoint3(Vector3f(6, 2, 3)), Vector3f(0, 0, -5));
}
}

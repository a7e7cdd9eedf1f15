#include "MeshTestSupport.h"
#include "RecordingGLES.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
class MeshVertexBuffer : public MeshTest
{
protected:
    void SetUp() override
    {
        MeshTest::SetUp();
        InitGraphicsCaps(GetGraphicsCaps());
        device = std::make_unique<GfxDevice>();
        SetGfxDevice(device.get());
        gl.Clear();
    }
    void TearDown() override
    {
        SetGfxDevice(nullptr);
        MeshTest::TearDown();
    }
    RecordingGLES gl;
    std::unique_ptr<GfxDevice> device;
};
}

TEST_F(MeshVertexBuffer, EachMeshOwnsABufferMadeByTheDeviceAndDeletedWithIt)
{
    MeshHandle a = MakeMesh();
    MeshHandle b = MakeMesh();
    ASSERT_NE(a->GetVertexBuffer(), nullptr);
    ASSERT_NE(b->GetVertexBuffer(), nullptr);
    EXPECT_NE(a->GetVertexBuffer(), b->GetVertexBuffer());

    // Filled once, the buffer holds a GL buffer object, which must go with the mesh.
    const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    VBOData data;
    data.channels[kVertexChannelPosition] = const_cast<Vector3f*>(positions);
    data.vertexCount = 3;
    a->GetVertexBuffer()->UpdateVertexData(data);
    ASSERT_EQ(gl.Count("genBuffers"), 1u);
    EXPECT_EQ(gl.Count("deleteBuffers"), 0u);
    a.reset();
    EXPECT_EQ(gl.Count("deleteBuffers"), 1u);
}

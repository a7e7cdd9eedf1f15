/*
 * Checks when a mesh fills its vertex buffer, and with which channels, by running it against a
 * recorder of GL calls. A test builds a small mesh, asks for its buffer with a channel mask, and
 * reads back the missing channels, the recorded upload sizes and the buffer's streams. An upload
 * size is the vertex count times the stride, so one number shows which channels went in. Clearing
 * the record between two requests separates the first fill from what the next request costs. The
 * fixture installs a device before a test makes its first mesh, because mesh buffers come from the
 * device.
 */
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
        // Whatever the setup itself called is dropped, so a test can expect an exact count, even
        // zero, from its first line on.
        gl.Clear();
    }
    void TearDown() override
    {
        // The global pointer is cleared while the device is still alive; the device itself goes
        // later, with the fixture's members.
        SetGfxDevice(nullptr);
        MeshTest::TearDown();
    }
    // Declared before the device, so it is destroyed after it and can still record calls made
    // while the device goes away.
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
    // Two meshes exist but only one was filled, so a count of one shows that the GL object is made
    // at the first fill and not with the mesh.
    ASSERT_EQ(gl.Count("genBuffers"), 1u);
    EXPECT_EQ(gl.Count("deleteBuffers"), 0u);
    a.reset();
    EXPECT_EQ(gl.Count("deleteBuffers"), 1u);
}

namespace
{
// A triangle of three vertices with normals and one UV set, indexed 0 1 2.
void MakeTriangle(Mesh& mesh, bool normals, bool uv)
{
    const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    const Vector3f up[3] = {Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1)};
    const Vector2f coordinates[3] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1)};
    const uint16_t indices[3] = {0, 1, 2};
    // A failed ASSERT returns from this helper only, which is why it must return void; the calling
    // test runs on with the failure recorded.
    ASSERT_TRUE(mesh.SetVertices(positions, 3));
    if (normals)
    {
        ASSERT_TRUE(mesh.SetNormals(up, 3));
    }
    if (uv)
    {
        ASSERT_TRUE(mesh.SetUV(coordinates, 3));
    }
    ASSERT_TRUE(mesh.SetIndices(indices, 3, 0, kIndices16Bit));
}

// The sizes of the vertex uploads (glBufferData) recorded so far.
std::vector<double> UploadSizes(const RecordingGLES& gl)
{
    std::vector<double> sizes;
    // Argument 1 of glBufferData is the size in bytes. The sizes keep the order of the calls, so a
    // test can compare a whole sequence of uploads.
    for (const RecordingGLES::Call& call : gl.Named("bufferData"))
        sizes.push_back(call.args.at(1));
    return sizes;
}
}

TEST_F(MeshVertexBuffer, WithoutIndexDataThereIsNoBuffer)
{
    MeshHandle mesh = MakeMesh();
    const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    ASSERT_TRUE(mesh->SetVertices(positions, 3));
    // A value no mask test expects: finding it again afterwards shows that a refused request
    // leaves the output alone.
    uint32_t missing = 77;
    EXPECT_EQ(mesh->GetUpdatedVBO(kPositionChannelMask, missing), nullptr);
    EXPECT_EQ(missing, 77u);
    EXPECT_EQ(gl.Calls().size(), 0u);
}

TEST_F(MeshVertexBuffer, AbsentColoursAreFilledWithWhiteAndBecomeAvailable)
{
    MeshHandle mesh = MakeMesh();
    MakeTriangle(*mesh, false, false);
    uint32_t missing = 99;
    VBO* vbo = mesh->GetUpdatedVBO(kPositionChannelMask | kColorChannelMask, missing);
    ASSERT_EQ(vbo, mesh->GetVertexBuffer());
    EXPECT_EQ(missing, 0u);
    ASSERT_EQ(mesh->GetColors().size(), 3u);
    for (const ColorRGBA32& c : mesh->GetColors())
        EXPECT_EQ(c, ColorRGBA32(255, 255, 255, 255));
    // The white colours now belong to the mesh itself, so they count as available just like
    // channels set by a caller.
    EXPECT_EQ(mesh->GetAvailableChannels(), uint32_t(kPositionChannelMask | kColorChannelMask));
    // Three vertices of position (12) and colour (4).
    EXPECT_EQ(UploadSizes(gl), std::vector<double>({48}));
}

TEST_F(MeshVertexBuffer, TheFirstUVSetStandsInForTheSecondAndNoUVReportsBothMissing)
{
    MeshHandle withUV = MakeMesh();
    MakeTriangle(*withUV, false, true);
    uint32_t missing = 99;
    VBO* vbo = withUV->GetUpdatedVBO(kPositionChannelMask | kUV1ChannelMask, missing);
    ASSERT_NE(vbo, nullptr);
    EXPECT_EQ(missing, 0u);
    VBOData streams;
    ASSERT_TRUE(vbo->MapForReading(streams));
    const uint8_t* second = static_cast<const uint8_t*>(streams.channels[kVertexChannelUV1]);
    ASSERT_NE(second, nullptr);
    // Vertex 1's second set is the first set's (1, 0); the stride is 12 + 8.
    Vector2f uv1;
    // One stride past the start of the stream is vertex 1. Copying the bytes avoids reading a
    // vector through a byte pointer.
    std::memcpy(&uv1, second + streams.strides[kVertexChannelUV1], sizeof uv1);
    EXPECT_EQ(uv1, Vector2f(1, 0));
    vbo->Unmap();

    MeshHandle bare = MakeMesh();
    MakeTriangle(*bare, false, false);
    // Missing channels do not make the request fail: the buffer is returned and the absent
    // channels are only reported. Here missing enters as 0, so both bits come from this call.
    ASSERT_NE(bare->GetUpdatedVBO(kPositionChannelMask | kUVChannelMask | kUV1ChannelMask, missing), nullptr);
    EXPECT_EQ(missing, uint32_t(kUVChannelMask | kUV1ChannelMask));
}

TEST_F(MeshVertexBuffer, AnUnchangedMeshReusesItsBufferWithTheSameMissingChannels)
{
    MeshHandle mesh = MakeMesh();
    MakeTriangle(*mesh, false, true);
    uint32_t missing = 0;
    ASSERT_NE(mesh->GetUpdatedVBO(kPositionChannelMask | kNormalChannelMask, missing), nullptr);
    EXPECT_EQ(missing, uint32_t(kNormalChannelMask));
    gl.Clear();
    // Reset so that the mask must come from the second request, which uploads nothing: what was
    // missing is remembered with the buffer.
    missing = 0;
    ASSERT_NE(mesh->GetUpdatedVBO(kPositionChannelMask | kNormalChannelMask, missing), nullptr);
    EXPECT_EQ(missing, uint32_t(kNormalChannelMask));
    // Fewer channels than the buffer holds: reused too, the missing bits only those asked for.
    ASSERT_NE(mesh->GetUpdatedVBO(kPositionChannelMask, missing), nullptr);
    EXPECT_EQ(missing, 0u);
    EXPECT_EQ(gl.Calls().size(), 0u) << gl.Dump();
}

TEST_F(MeshVertexBuffer, ANewChannelRefillsTheUnionOnceAndNewIndicesHandOverOnlyTheIndices)
{
    MeshHandle mesh = MakeMesh();
    MakeTriangle(*mesh, true, true);
    uint32_t missing = 0;
    ASSERT_NE(mesh->GetUpdatedVBO(kPositionChannelMask | kNormalChannelMask, missing), nullptr);
    ASSERT_NE(mesh->GetUpdatedVBO(kPositionChannelMask | kUVChannelMask, missing), nullptr);
    // The second request did not name normals, yet they stay in the buffer. This third one asks
    // for nothing the union lacks, so it must add no upload size.
    ASSERT_NE(mesh->GetUpdatedVBO(kPositionChannelMask | kUVChannelMask, missing), nullptr);
    // 3 x (12 + 12) then 3 x (12 + 12 + 8): the union, uploaded once.
    EXPECT_EQ(UploadSizes(gl), std::vector<double>({72, 96}));
    EXPECT_EQ(mesh->GetBufferChannels(), uint32_t(kPositionChannelMask | kNormalChannelMask | kUVChannelMask));

    gl.Clear();
    const uint16_t reversed[6] = {2, 1, 0, 0, 1, 2};
    // Only the indices change here, from three to six; the vertex data stays as uploaded.
    ASSERT_TRUE(mesh->SetIndices(reversed, 6, 0, kIndices16Bit));
    VBO* vbo = mesh->GetUpdatedVBO(kPositionChannelMask, missing);
    ASSERT_NE(vbo, nullptr);
    EXPECT_EQ(gl.Count("bufferData"), 0u) << gl.Dump();
    VBOData streams;
    ASSERT_TRUE(vbo->GetStreams(streams));
    EXPECT_EQ(streams.indexCount, 6);
    // Addresses are compared, not values: the streams point into the mesh's own index storage and
    // not at a copy.
    EXPECT_EQ(static_cast<const void*>(streams.indices), mesh->GetSubMeshIndexData(0));
}

TEST_F(MeshVertexBuffer, ALostBufferGetsItsVertexDataAgain)
{
    MeshHandle mesh = MakeMesh();
    MakeTriangle(*mesh, false, false);
    uint32_t missing = 0;
    VBO* vbo = mesh->GetUpdatedVBO(kPositionChannelMask, missing);
    ASSERT_NE(vbo, nullptr);
    // Nothing in the mesh has changed, so only the lost state of the buffer can cause the new
    // upload of 3 x 12 = 36 bytes.
    vbo->Release();
    ASSERT_TRUE(vbo->IsVertexBufferLost());
    gl.Clear();
    ASSERT_NE(mesh->GetUpdatedVBO(kPositionChannelMask, missing), nullptr);
    EXPECT_EQ(UploadSizes(gl), std::vector<double>({36}));
}

TEST_F(MeshVertexBuffer, AwakeFillsTheBufferWithTheAvailableChannels)
{
    MeshHandle mesh = MakeMesh();
    MakeTriangle(*mesh, true, false);
    // No mask is passed, so the mesh chooses the channels it has: position and normal, 3 x (12 +
    // 12) = 72 bytes.
    mesh->Awake(0);
    EXPECT_EQ(mesh->GetBufferChannels(), uint32_t(kPositionChannelMask | kNormalChannelMask));
    EXPECT_FALSE(mesh->IsVertexDataDirty());
    EXPECT_FALSE(mesh->IsIndexDataDirty());
    EXPECT_EQ(UploadSizes(gl), std::vector<double>({72}));
}

TEST_F(MeshVertexBuffer, UploadToVBOFillsAnotherBufferAndRefusesWithoutIndices)
{
    MeshHandle mesh = MakeMesh();
    MakeTriangle(*mesh, true, false);
    std::unique_ptr<VBO> other(device->CreateVBO());
    uint32_t missing = 0;
    ASSERT_TRUE(mesh->UploadToVBO(kPositionChannelMask | kNormalChannelMask | kUVChannelMask, missing, *other));
    // Texture coordinates were asked for but the mesh has none. They are reported and take no
    // room, so the upload below is 72 bytes and not 96.
    EXPECT_EQ(missing, uint32_t(kUVChannelMask));
    VBOData streams;
    ASSERT_TRUE(other->GetStreams(streams));
    EXPECT_EQ(streams.indexCount, 3);
    EXPECT_EQ(UploadSizes(gl), std::vector<double>({72}));
    // The mesh's own buffer is not touched.
    EXPECT_TRUE(mesh->IsVertexDataDirty());

    // This mesh has neither vertices nor indices, while the target buffer still holds the data of
    // the call before. The refusal must come before any GL call.
    MeshHandle empty = MakeMesh();
    gl.Clear();
    EXPECT_FALSE(empty->UploadToVBO(kPositionChannelMask, missing, *other));
    EXPECT_EQ(gl.Calls().size(), 0u);
}

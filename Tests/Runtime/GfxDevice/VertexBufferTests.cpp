/*
 * Checks mesh vertex buffers, channel interleaving and the dynamic vertex buffer by the GL calls
 * they record and the memory they hand out. MakeMesh builds channels with recognisable values,
 * Data picks some of them as upload input, and NaturalBindings with View gives the matching
 * bindings for a draw. The fixture installs a device over the recording table, and Make rebuilds
 * it when a test needs other extensions. Buffers refer to the mesh's index memory when they draw,
 * so the mesh has to stay alive and unchanged until the last draw.
 */
#include "Common/LogCapture.h"
#include "RecordingGLES.h"
#include "Runtime/Camera/VertexChannelBindings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/opengles/DynamicGLESVBO.h"
#include "Runtime/GfxDevice/opengles/GLESVBO.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

// Mesh vertex buffers and the dynamic buffer against the recording GL table.
namespace
{
using Call = RecordingGLES::Call;

ChannelBindingsView View(const VertexChannelBindings& bindings)
{
    // Filled by position, so the order here must follow the members of ChannelBindingsView.
    return {bindings.GetSources(), bindings.GetTargetMask(), bindings.GetSourceMask(), bindings.IsValid()};
}

// The natural bindings of position, normal, colour and the first uv on unit 0.
VertexChannelBindings NaturalBindings(bool normal = true, bool color = true, bool uv = true)
{
    VertexChannelBindings bindings;
    // The position is bound in each case; the flags only leave out the other channels.
    bindings.Bind(kSourcePosition, kTargetVertex);
    if (normal)
        bindings.Bind(kSourceNormal, kTargetNormal);
    if (color)
        bindings.Bind(kSourceColor, kTargetColor);
    if (uv)
        bindings.Bind(kSourceUV, kTargetTexCoord0);
    return bindings;
}

// A mesh of n vertices with the asked channels, filled with distinct values.
struct MeshChannels
{
    // Per vertex: three floats for positions and normals, two for each uv set, four for tangents,
    // and four bytes for colours.
    std::vector<float> positions, normals, uvs, uv1s, tangents;
    std::vector<uint8_t> colors;
    std::vector<uint16_t> indices;

    // The result points into this mesh's vectors, so it is valid only while they live and do not
    // grow. Strides are left at their default, which stands for packed channels. The tangent flag
    // comes before the uv1 flag, the reverse of their channel order.
    VBOData Data(bool normal, bool color, bool uv, bool tangent = false, bool uv1 = false)
    {
        VBOData data;
        data.channels[kVertexChannelPosition] = positions.data();
        if (normal)
            data.channels[kVertexChannelNormal] = normals.data();
        if (color)
            data.channels[kVertexChannelColor] = colors.data();
        if (uv)
            data.channels[kVertexChannelUV] = uvs.data();
        if (uv1)
            data.channels[kVertexChannelUV1] = uv1s.data();
        if (tangent)
            data.channels[kVertexChannelTangent] = tangents.data();
        data.vertexCount = int(positions.size() / 3);
        data.indices = indices.data();
        data.indexCount = int(indices.size());
        return data;
    }
};

// Each value tells its channel, vertex and component: vertex 1 has position 10, 11, 12, normal
// 110, 111, 112 and uv 310, 311. A wrong offset or stride therefore shows up as a wrong number.
// The indices are n - 2 overlapping triangles: four vertices give 0, 1, 2, 1, 2, 3, and fewer than
// three give none.
MeshChannels MakeMesh(int n)
{
    MeshChannels mesh;
    for (int i = 0; i < n; ++i)
    {
        for (int c = 0; c < 3; ++c)
        {
            mesh.positions.push_back(float(i * 10 + c));
            mesh.normals.push_back(float(100 + i * 10 + c));
        }
        for (int c = 0; c < 4; ++c)
        {
            mesh.colors.push_back(uint8_t(i * 4 + c));
            mesh.tangents.push_back(float(200 + i * 10 + c));
        }
        for (int c = 0; c < 2; ++c)
        {
            mesh.uvs.push_back(float(300 + i * 10 + c));
            mesh.uv1s.push_back(float(400 + i * 10 + c));
        }
    }
    for (int i = 0; i + 2 < n; ++i)
        for (int k = 0; k < 3; ++k)
            mesh.indices.push_back(uint16_t(i + k));
    return mesh;
}

class VertexBuffers : public ::testing::Test
{
protected:
    void SetUp() override { Make(""); }
    // Builds the device anew for the given extensions. The global device is cleared before the old
    // one is destroyed, so it does not point at a dead object, and the extension string is set
    // before the caps are read from it. The final Clear drops the set-up's calls from the record.
    void Make(const std::string& extensions)
    {
        SetGfxDevice(nullptr);
        device.reset();
        gl.extensions = extensions;
        gl.integers[GL_MAX_TEXTURE_UNITS] = 4;
        InitGraphicsCaps(GetGraphicsCaps());
        device = std::make_unique<GfxDevice>();
        SetGfxDevice(device.get());
        gl.Clear();
    }
    // Runs before the members are destroyed, so the global pointer is gone before the device is.
    void TearDown() override { SetGfxDevice(nullptr); }

    RecordingGLES gl;
    std::unique_ptr<GfxDevice> device;
};

TEST_F(VertexBuffers, InterleavedChannelsSitAtTheirOffsetsWithOneStride)
{
    MeshChannels mesh = MakeMesh(4);
    struct Case
    {
        bool normal, color, uv;
        std::vector<int> offsets;  // position, normal, colour, uv; -1 absent
        int stride;
    };
    // Channels follow each other in channel order at 12 bytes for position and normal, 4 for
    // colour and 8 for uv. Without a normal, colour moves up to 12 and uv to 16, for a stride of
    // 24.
    const Case cases[] = {{true, true, false, {0, 12, 24, -1}, 28}, {false, true, true, {0, -1, 12, 16}, 24},
                          {true, false, true, {0, 12, -1, 24}, 32}};
    for (const Case& c : cases)
    {
        GLESVBO vbo;
        vbo.UpdateVertexData(mesh.Data(c.normal, c.color, c.uv));
        VBOData streams;
        ASSERT_TRUE(vbo.GetStreams(streams));
        EXPECT_EQ(vbo.GetStride(), c.stride);
        EXPECT_EQ(vbo.GetSize(), 4 * c.stride);
        for (int channel = 0; channel < 4; ++channel)
        {
            SCOPED_TRACE(channel);
            if (c.offsets[channel] < 0)
            {
                // An absent channel has a null pointer, but so has the position at offset 0. The
                // stride tells them apart: it is 0 only for the absent one.
                EXPECT_EQ(streams.channels[channel], nullptr);
                EXPECT_EQ(streams.strides[channel], 0);
            }
            else
            {
                // With a buffer object the stream pointers are byte offsets into it, not
                // addresses.
                EXPECT_EQ(reinterpret_cast<uintptr_t>(streams.channels[channel]), uintptr_t(c.offsets[channel]));
                EXPECT_EQ(streams.strides[channel], c.stride);
            }
        }
    }
}

TEST_F(VertexBuffers, TangentsNeverReachTheBuffer)
{
    MeshChannels mesh = MakeMesh(5);
    GLESVBO vbo;
    vbo.UpdateVertexData(mesh.Data(true, false, false, true));
    // Position and normal make 24 bytes; the tangent that was passed in would have added 16.
    EXPECT_EQ(vbo.GetStride(), 24);
    const std::vector<Call> uploads = gl.Named("bufferData");
    ASSERT_EQ(uploads.size(), 1u);
    // The second argument of bufferData is the size: 5 x 24 = 120 bytes, the same number the
    // upload statistic shows.
    EXPECT_EQ(uploads[0].args[1], 5 * 24);
    EXPECT_EQ(device->GetFrameStats().stateChanges[GfxDeviceStats::kStateVBOUpload], 1);
    EXPECT_EQ(device->GetFrameStats().stateChanges[GfxDeviceStats::kStateVBOUploadBytes], 120);
    // The uploaded bytes: vertex 1's normal follows its position.
    VBOData mapped;
    ASSERT_TRUE(vbo.MapForReading(mapped));
    // Vertex 1 starts one stride of 24 bytes in. The mapping gives readable memory here, unlike
    // the offsets from GetStreams.
    const float* vertex1 = reinterpret_cast<const float*>(static_cast<const uint8_t*>(mapped.channels[0]) + 24);
    EXPECT_EQ(std::vector<float>(vertex1, vertex1 + 6), (std::vector<float>{10, 11, 12, 110, 111, 112}));
    // A read mapping uploads nothing when it ends.
    vbo.Unmap();
    EXPECT_EQ(gl.Count("bufferData"), 1u);
}

TEST_F(VertexBuffers, InterleavingReadsEachChannelWithItsOwnStride)
{
    // Position packed, uv read from records of 20 bytes.
    const float positions[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    float records[15] = {};
    for (int i = 0; i < 3; ++i)
    {
        // Each record is five floats with the uv in the first two. The other three stay 0 and
        // would show up in the output if the stride were ignored.
        records[i * 5] = float(10 * i);
        records[i * 5 + 1] = float(10 * i + 1);
    }
    VBOData data;
    data.channels[kVertexChannelPosition] = const_cast<float*>(positions);
    data.channels[kVertexChannelUV] = records;
    data.strides[kVertexChannelUV] = 20;
    data.vertexCount = 3;
    // Three vertices of 12 + 8 bytes; the unused part of the 20-byte uv records does not count.
    EXPECT_EQ(GetVertexChannelSizesSum(data), 60u);
    float out[15];
    ASSERT_EQ(InterleaveVertexChannels(data, out), 20);
    // Vertex 2: position 7, 8, 9, then the uv at source byte 40.
    EXPECT_EQ(std::vector<float>(out + 10, out + 15), (std::vector<float>{7, 8, 9, 20, 21}));

    // Both uv sets with a tangent and no normal have no routine; nor has a set without
    // the position.
    MeshChannels mesh = MakeMesh(2);
    uint8_t sink[256];
    // A return value of 0 means that no routine exists for the set.
    EXPECT_EQ(InterleaveVertexChannels(mesh.Data(false, false, true, true, true), sink), 0);
    VBOData noPosition = mesh.Data(true, false, false);
    noPosition.channels[kVertexChannelPosition] = nullptr;
    EXPECT_EQ(InterleaveVertexChannels(noPosition, sink), 0);
    // With the normal present both uv sets and the tangent are fine: 12 + 12 + 4 + 8 + 8 + 16 =
    // 60.
    EXPECT_EQ(InterleaveVertexChannels(mesh.Data(true, true, true, true, true), sink), 60);
}

// Every one of the 64 channel sets against a plain vertex-by-vertex copy: the sets with
// the position have a routine, except both uv sets with a tangent and no normal.
TEST_F(VertexBuffers, EverySupportedChannelSetInterleavesLikeAPlainCopy)
{
    // Bytes per vertex in channel order: position, normal, colour, uv, uv1, tangent. Bit c of the
    // mask selects channel c, so mask 13 is position, colour and uv with a stride of 12 + 4 + 8 =
    // 24.
    const int sizes[6] = {12, 12, 4, 8, 8, 16};
    const int n = 5;
    MeshChannels mesh = MakeMesh(n);
    // 60 bytes is the stride with all six channels, so the largest set fits.
    std::vector<uint8_t> out(size_t(n) * 60), expected(size_t(n) * 60);
    int supported = 0;
    for (uint32_t mask = 0; mask < 64; ++mask)
    {
        SCOPED_TRACE(mask);
        // Bit 32 is passed before bit 16 because Data takes the tangent flag ahead of uv1.
        VBOData data = mesh.Data(mask & 2, mask & 4, mask & 8, mask & 32, mask & 16);
        // Data fills in the position in any case, so it is removed here for the sets without bit
        // 0.
        if (!(mask & 1))
            data.channels[kVertexChannelPosition] = nullptr;
        const bool bothUVsAndTangentWithoutNormal = (mask & 8) && (mask & 16) && (mask & 32) && !(mask & 2);
        const bool hasRoutine = (mask & 1) && !bothUVsAndTangentWithoutNormal;
        int stride = 0;
        for (int c = 0; c < 6; ++c)
            if (mask & (1u << c))
                stride += sizes[c];
        // Builds the plain copy, vertex by vertex and channel by channel. The source channels are
        // packed, so vertex i of a channel lies i times its size in.
        uint8_t* at = expected.data();
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < 6; ++c)
                if (mask & (1u << c))
                {
                    std::memcpy(at, static_cast<const uint8_t*>(data.channels[c]) + i * sizes[c], size_t(sizes[c]));
                    at += sizes[c];
                }
        // Refilled for each set, so bytes from an earlier set cannot pass for this one's, and an
        // untouched buffer can be recognised.
        std::fill(out.begin(), out.end(), 0xCD);
        const int result = InterleaveVertexChannels(data, out.data());
        if (!hasRoutine)
        {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(out[0], 0xCD);  // nothing copied
            continue;
        }
        ++supported;
        ASSERT_EQ(result, stride);
        EXPECT_EQ(GetVertexChannelSizesSum(data), size_t(n * stride));
        EXPECT_EQ(std::memcmp(out.data(), expected.data(), size_t(n * stride)), 0);
    }
    // 32 of the 64 sets have the position. Two of them lack a routine, uv, uv1 and tangent without
    // a normal, once with and once without colour, which leaves 30.
    EXPECT_EQ(supported, 30);
}

TEST_F(VertexBuffers, ClientMemoryBuffersGiveGLAbsoluteAddresses)
{
    MeshChannels mesh = MakeMesh(4);
    GLESVBO vbo;
    // Set before the first upload, so that the upload already keeps the vertices in client memory
    // and no buffer object is generated.
    vbo.SetUsage(kVBOUsageClientMemory);
    vbo.UpdateVertexData(mesh.Data(true, false, false));
    vbo.UpdateIndexData(mesh.Data(true, false, false));
    EXPECT_EQ(gl.Count("genBuffers"), 0u);
    // Having no buffer object is normal for this usage and must not be reported as a loss.
    EXPECT_FALSE(vbo.IsVertexBufferLost());
    VBOData streams;
    vbo.GetStreams(streams);
    gl.Clear();
    const VertexChannelBindings bindings = NaturalBindings(true, false, false);
    vbo.DrawVBO(View(bindings), 0, 6, false, 2, 0, 4, 0);
    const std::vector<Call> positions = gl.Named("vertexPointer");
    ASSERT_EQ(positions.size(), 1u);
    EXPECT_EQ(positions[0].pointers[0], streams.channels[0]);
    EXPECT_NE(positions[0].pointers[0], nullptr);
    EXPECT_EQ(gl.Named("normalPointer")[0].pointers[0], static_cast<const uint8_t*>(streams.channels[0]) + 12);
    // Buffer 0 has to be bound when the pointers are set, or GL would take the addresses as
    // offsets into a buffer.
    EXPECT_EQ(gl.Named("bindBuffer"), std::vector<Call>{GLCall("bindBuffer", {GL_ARRAY_BUFFER, 0})});
}

TEST_F(VertexBuffers, DrawingTwiceUploadsOnceAndCountsEachDraw)
{
    MeshChannels mesh = MakeMesh(6);
    GLESVBO vbo;
    vbo.UpdateVertexData(mesh.Data(true, true, true));
    vbo.UpdateIndexData(mesh.Data(true, true, true));
    const VertexChannelBindings bindings = NaturalBindings();
    vbo.DrawVBO(View(bindings), 0, 12, false, 4, 0, 6, 0);
    // The range's start is given in bytes and its length in indices: byte 6 is index 3, and 6
    // indices make 2 triangles.
    vbo.DrawVBO(View(bindings), 6, 6, false, 2, 0, 6, 0);
    // The only upload is the vertex data. The indices are drawn straight from the mesh's memory,
    // as the pointers checked below show.
    EXPECT_EQ(gl.Count("bufferData"), 1u);
    const std::vector<Call> draws = gl.Named("drawElements");
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].args, (std::vector<double>{GL_TRIANGLES, 12, GL_UNSIGNED_SHORT, 0}));
    // The second range starts 6 bytes (3 indices) in.
    EXPECT_EQ(draws[1].pointers[0], mesh.indices.data() + 3);
    EXPECT_EQ(device->GetFrameStats().draw.calls, 2);
    EXPECT_EQ(device->GetFrameStats().draw.batchedPrimitives, 4 + 2);
    // Arrays already on are not switched on again.
    EXPECT_EQ(gl.Count("enableClientState"), 4u) << gl.Dump();
}

TEST_F(VertexBuffers, OneVertexArrayObjectServesOneLayoutUnlessTexGenNeedsThePointers)
{
    // SetUp made a device without extensions, so the caps and the device are built again with this
    // one.
    Make("GL_OES_vertex_array_object");
    ASSERT_TRUE(GetGraphicsCaps().hasVertexArrayObject);
    MeshChannels mesh = MakeMesh(4);
    GLESVBO vbo;
    vbo.UpdateVertexData(mesh.Data(true, true, true));
    vbo.UpdateIndexData(mesh.Data(true, true, true));
    const VertexChannelBindings bindings = NaturalBindings();
    gl.Clear();
    vbo.DrawVBO(View(bindings), 0, 6, false, 2, 0, 4, 0);
    EXPECT_EQ(gl.Count("genVertexArrays"), 1u);
    EXPECT_EQ(gl.Count("vertexPointer"), 1u);
    gl.Clear();
    // The same bindings find the object made by the first draw, which already holds the pointers,
    // so none are set again.
    vbo.DrawVBO(View(bindings), 0, 6, false, 2, 0, 4, 0);
    EXPECT_EQ(gl.Count("genVertexArrays"), 0u);
    EXPECT_EQ(gl.Count("vertexPointer"), 0u) << gl.Dump();
    EXPECT_EQ(vbo.CountVertexArrayObjects(), 1u);
    // Another layout gets its own object.
    const VertexChannelBindings positionsOnly = NaturalBindings(false, false, false);
    vbo.DrawVBO(View(positionsOnly), 0, 6, false, 2, 0, 4, 0);
    EXPECT_EQ(vbo.CountVertexArrayObjects(), 2u);

    // Sphere-map texgen feeds normals as coordinates: the pointers are set every time.
    device->SetTexture(0, 5);
    device->SetTextureTransform(0, 2, kTexGenSphereMap, true, nullptr);
    for (int draw = 0; draw < 2; ++draw)
    {
        gl.Clear();
        vbo.DrawVBO(View(bindings), 0, 6, false, 2, 0, 4, 0);
        // The two objects made above stay, but this draw neither uses their stored pointers nor
        // adds a third object.
        EXPECT_EQ(gl.Count("genVertexArrays"), 0u);
        EXPECT_EQ(gl.Count("vertexPointer"), 1u);
        const std::vector<Call> coords = gl.Named("texCoordPointer");
        ASSERT_FALSE(coords.empty());
        EXPECT_EQ(coords.back().args[0], 3);  // the normal, three components
    }
    // An upload drops the objects, which hold buffer offsets.
    vbo.UpdateVertexData(mesh.Data(true, true, true));
    EXPECT_EQ(vbo.CountVertexArrayObjects(), 0u);
    // The record was last cleared before the second texgen draw, so both deletions come from the
    // upload: one call for each layout's object.
    EXPECT_EQ(gl.Count("deleteVertexArrays"), 2u);
}

TEST_F(VertexBuffers, AChannelTheMeshLacksIsDroppedAndSwitchedOff)
{
    MeshChannels mesh = MakeMesh(4);
    GLESVBO vbo;
    vbo.UpdateVertexData(mesh.Data(false, false, true));
    vbo.UpdateIndexData(mesh.Data(false, false, true));
    VertexChannelBindings withUV1;
    withUV1.Bind(kSourcePosition, kTargetVertex);
    withUV1.Bind(kSourceUV1, kTargetTexCoord0 + 1);
    VertexChannelBindings withUV = NaturalBindings(false, false, true);
    // The mesh's one uv set feeds units 0 and 1, so the first draw leaves both coordinate arrays
    // on.
    withUV.Bind(kSourceUV, kTargetTexCoord0 + 1);
    vbo.DrawVBO(View(withUV), 0, 6, false, 2, 0, 4, 0);
    gl.Clear();
    // The mesh has no uv1: target 6 goes, and unit 1's coordinates, on before, are switched off.
    vbo.DrawVBO(View(withUV1), 0, 6, false, 2, 0, 4, 1u << kVertexChannelUV1);
    const std::vector<Call> disabled = gl.Named("disableClientState");
    std::vector<double> arrays;
    for (const Call& call : disabled)
        arrays.push_back(call.args[0]);
    // One call for each unit: unit 0 is not bound by the second set, and unit 1's source is the
    // missing uv1. Were either left on, GL would go on reading the earlier pointer.
    EXPECT_EQ(arrays, (std::vector<double>{GL_TEXTURE_COORD_ARRAY, GL_TEXTURE_COORD_ARRAY})) << gl.Dump();
    EXPECT_EQ(gl.Count("texCoordPointer"), 0u);
    EXPECT_EQ(device->GetEnabledArrays(), 1u << kTargetVertex);
}

TEST_F(VertexBuffers, ASubMeshIndexBeyondTheLastDrawsTheLast)
{
    MeshChannels mesh = MakeMesh(6);
    GLESVBO vbo;
    vbo.UpdateVertexData(mesh.Data(false, false, false));
    vbo.UpdateIndexData(mesh.Data(false, false, false));
    // The second range starts at byte 6 and has 3 indices. Index 7 is past the end of the two
    // entries, so this last one is drawn.
    const SubMeshRange subMeshes[2] = {{0, 6, false, 2, 0, 4}, {6, 3, false, 1, 2, 3}};
    const VertexChannelBindings bindings = NaturalBindings(false, false, false);
    DrawVBOSubMesh(vbo, subMeshes, 2, View(bindings), 7, 0);
    const std::vector<Call> draws = gl.Named("drawElements");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].args[1], 3);
    EXPECT_EQ(draws[0].pointers[0], mesh.indices.data() + 3);
}

TEST_F(VertexBuffers, ReleaseAndRecreateFollowTheBufferObject)
{
    MeshChannels mesh = MakeMesh(4);
    GLESVBO vbo;
    vbo.UpdateVertexData(mesh.Data(true, false, false));
    const unsigned first = vbo.GetBuffer();
    EXPECT_NE(first, 0u);
    // After a lost context: a new name, filled from the client copy.
    vbo.Recreate();
    // The new name must differ, as the old one belonged to the lost context.
    EXPECT_NE(vbo.GetBuffer(), first);
    EXPECT_EQ(gl.Count("bufferData"), 2u);
    VBOData writable;
    ASSERT_TRUE(vbo.Map(writable));
    EXPECT_TRUE(vbo.IsMapped());
    vbo.Unmap();
    EXPECT_FALSE(vbo.IsMapped());
    // Three uploads so far: the first fill, the one by Recreate, and the one when the writable
    // mapping ends.
    EXPECT_EQ(gl.Count("bufferData"), 3u);
    const unsigned second = vbo.GetBuffer();
    vbo.Release();
    EXPECT_TRUE(vbo.IsVertexBufferLost());
    // The record covers the whole test, so this also shows that Recreate did not delete the first
    // name.
    EXPECT_EQ(gl.Named("deleteBuffers"), std::vector<Call>{GLCall("deleteBuffers", {1, double(second)})});
}

// The dynamic buffer.
const uint32_t kPositionColorUV =
    (1u << kVertexChannelPosition) | (1u << kVertexChannelColor) | (1u << kVertexChannelUV);

TEST_F(VertexBuffers, DynamicChunksGrowTheirMemoryToExactlyWhatIsAsked)
{
    // The cast gives access to the capacities, which the tests read from the GLES class.
    DynamicGLESVBO& vbo = static_cast<DynamicGLESVBO&>(device->GetDynamicVBO());
    void* vertices = nullptr;
    void* indices = nullptr;
    ASSERT_TRUE(vbo.GetChunk(kPositionColorUV, 0, 0, DynamicVBO::kDrawTriangleStrip, &vertices, &indices));
    EXPECT_EQ(vbo.GetStride(), 24);
    EXPECT_EQ(vbo.GetVertexCapacity(), 32768u);  // 8 x 24 fit already
    // Each chunk is released before the next is asked for, here with nothing written.
    vbo.ReleaseChunk(0, 0);
    ASSERT_TRUE(vbo.GetChunk(kPositionColorUV, 2000, 0, DynamicVBO::kDrawTriangleStrip, &vertices, &indices));
    // 2000 vertices of 24 bytes need 48000, more than the 32768 at hand, and the buffer grows to
    // just that. No indices were asked for, so their capacity keeps its size.
    EXPECT_EQ(vbo.GetVertexCapacity(), 48000u);
    EXPECT_EQ(vbo.GetIndexCapacity(), 8096u);
    vbo.ReleaseChunk(0, 0);

    // Strips and quads take no indices, however many are asked for.
    for (int type : {DynamicVBO::kDrawTriangleStrip, DynamicVBO::kDrawQuads})
    {
        // Points at a known address, so any write to the index pointer can be noticed.
        void* untouched = &vertices;
        ASSERT_TRUE(vbo.GetChunk(kPositionColorUV, 4, 100, type, &vertices, &untouched));
        EXPECT_EQ(untouched, &vertices);
        vbo.ReleaseChunk(4, 0);
    }
    // The same device after a reset makes a fresh buffer.
    device->InvalidateState();
    // The buffer is fetched again because the reset replaced it; the reference taken above must
    // not be used any more.
    EXPECT_EQ(static_cast<DynamicGLESVBO&>(device->GetDynamicVBO()).GetVertexCapacity(), 32768u);
}

TEST_F(VertexBuffers, QuadChunksDrawFromOneQuadTableBuiltOnTheFirstQuadDraw)
{
    DynamicGLESVBO& vbo = static_cast<DynamicGLESVBO&>(device->GetDynamicVBO());
    const VertexChannelBindings bindings = NaturalBindings(false, true, true);
    void* vertices = nullptr;
    void* indices = nullptr;
    ASSERT_TRUE(vbo.GetChunk(kPositionColorUV, 8, 0, DynamicVBO::kDrawQuads, &vertices, &indices));
    vbo.ReleaseChunk(8, 0);
    // Reserving and releasing a quad chunk does not build the table; the first draw does.
    EXPECT_EQ(vbo.GetQuadIndices(), nullptr);
    vbo.DrawChunk(View(bindings), 4);
    const uint16_t* table = vbo.GetQuadIndices();
    ASSERT_NE(table, nullptr);
    // Entries 6 to 11 belong to the second quad. Quad q uses 4q+1, 4q+2, 4q and 4q+2, 4q+3, 4q, so
    // q = 1 gives 5, 6, 4 and 6, 7, 4.
    EXPECT_EQ(std::vector<int>(table + 6, table + 12), (std::vector<int>{5, 6, 4, 6, 7, 4}));
    vbo.DrawChunk(View(bindings), 4);
    EXPECT_EQ(vbo.GetQuadIndices(), table);
    const std::vector<Call> draws = gl.Named("drawElements");
    ASSERT_EQ(draws.size(), 2u);
    // Eight vertices are two quads, each drawn as two triangles: 12 indices.
    EXPECT_EQ(draws[0].args, (std::vector<double>{GL_TRIANGLES, 12, GL_UNSIGNED_SHORT, 0}));
    EXPECT_EQ(draws[0].pointers[0], table);
    // Position at 0, colour at 12, uv at 16 of each 24-byte vertex.
    EXPECT_EQ(gl.Named("colorPointer")[0].pointers[0], static_cast<uint8_t*>(vertices) + 12);
    EXPECT_EQ(gl.Named("colorPointer")[0].args[2], 24);
    EXPECT_EQ(device->GetFrameStats().draw.calls, 2);
}

TEST_F(VertexBuffers, IndexedStripsEmptyChunksAndMissingNormals)
{
    DynamicVBO& vbo = device->GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    ASSERT_TRUE(vbo.GetChunk(kPositionColorUV, 4, 6, DynamicVBO::kDrawIndexedTriangleStrip, &vertices, &indices));
    ASSERT_NE(indices, nullptr);
    vbo.ReleaseChunk(4, 6);
    // The pass wants normals the chunk does not have: the normal array stays off.
    const VertexChannelBindings bindings = NaturalBindings(true, true, true);
    // A released chunk can be drawn without naming its size: the count of 6 comes from
    // ReleaseChunk.
    vbo.DrawChunk(View(bindings), 4);
    const std::vector<Call> draws = gl.Named("drawElements");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].args[0], GL_TRIANGLE_STRIP);
    EXPECT_EQ(draws[0].args[1], 6);
    EXPECT_EQ(gl.Count("normalPointer"), 0u);
    EXPECT_FALSE(device->GetEnabledArrays() & (1u << kTargetNormal));

    // Nothing written: the draw does nothing and counts nothing.
    ASSERT_TRUE(vbo.GetChunk(kPositionColorUV, 4, 6, DynamicVBO::kDrawIndexedTriangles, &vertices, &indices));
    vbo.ReleaseChunk(0, 0);
    gl.Clear();
    // Clears the draw counted above, so the zero checked below belongs to the empty chunk.
    device->ResetFrameStats();
    vbo.DrawChunk(View(bindings), 2);
    EXPECT_TRUE(gl.Calls().empty());
    EXPECT_EQ(device->GetFrameStats().draw.calls, 0);
    // An indexed chunk without indices neither.
    ASSERT_TRUE(vbo.GetChunk(kPositionColorUV, 4, 6, DynamicVBO::kDrawIndexedTriangles, &vertices, &indices));
    vbo.ReleaseChunk(4, 0);
    vbo.DrawChunk(View(bindings), 2);
    EXPECT_TRUE(gl.Calls().empty());
}

TEST_F(VertexBuffers, ChunksAreHeldToTheirReservation)
{
    DynamicVBO& vbo = device->GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    const VertexChannelBindings bindings = NaturalBindings(false, true, true);
    {
        // Releasing more than was reserved would draw memory never written.
        ASSERT_TRUE(vbo.GetChunk(kPositionColorUV, 4, 6, DynamicVBO::kDrawIndexedTriangles, &vertices, &indices));
        LogCapture log;
        // One vertex more than the four reserved. The release logs this, and the chunk then draws
        // nothing.
        vbo.ReleaseChunk(5, 6);
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "Dynamic vertex buffer chunk released with more than it reserved");
        vbo.DrawChunk(View(bindings), 2);
        EXPECT_EQ(gl.Count("drawElements"), 0u);
    }
    {
        // 16381 quads are beyond the quad table and 16-bit indices.
        LogCapture log;
        EXPECT_FALSE(vbo.GetChunk(kPositionColorUV, 16381 * 4, 0, DynamicVBO::kDrawQuads, &vertices, &indices));
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "Dynamic vertex buffer quads chunk larger than 16380 quads");
        // The largest chunk that is accepted: 16380 quads, or 65520 vertices. The refusal just
        // before does not stop the next request.
        EXPECT_TRUE(vbo.GetChunk(kPositionColorUV, 16380 * 4, 0, DynamicVBO::kDrawQuads, &vertices, &indices));
        vbo.ReleaseChunk(16380 * 4, 0);
        vbo.DrawChunk(View(bindings), 2 * 16380);
        // 16380 x 6 = 98280 indices. This is the first drawElements in the record, since the
        // refused chunk above drew nothing.
        EXPECT_EQ(gl.Named("drawElements")[0].args[1], 16380 * 6);
    }
}
}

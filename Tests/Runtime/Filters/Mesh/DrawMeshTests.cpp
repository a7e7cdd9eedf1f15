#include "MeshTestSupport.h"
#include "RecordedGLValues.h"
#include "RecordingGLES.h"

#include "Runtime/Camera/VertexChannelBindings.h"
#include "Runtime/Filters/Mesh/DrawMesh.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

#include <cmath>
#include <cstring>

// Sub-mesh and immediate mesh draws against the recording GL table.
namespace
{
using Call = RecordingGLES::Call;


class DrawMesh : public MeshTest
{
protected:
    void SetUp() override
    {
        MeshTest::SetUp();
        InitGraphicsCaps(GetGraphicsCaps());
        device = std::make_unique<GfxDevice>();
        SetGfxDevice(device.get());
        bindings.Bind(kSourcePosition, kTargetVertex);
        gl.Clear();
    }
    void TearDown() override
    {
        SetGfxDevice(nullptr);
        MeshTest::TearDown();
    }

    // Four vertices and three sub-meshes back to back in one 16-bit index buffer: a triangle
    // (bytes 0-5), two triangles (bytes 6-17) and a strip of four indices (bytes 18-25).
    MeshHandle MakeThreeSubMeshes()
    {
        MeshHandle mesh = MakeMesh();
        const Vector3f positions[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0)};
        const uint16_t first[3] = {0, 1, 2};
        const uint16_t second[6] = {1, 3, 2, 0, 1, 3};
        const uint16_t strip[4] = {0, 1, 2, 3};
        EXPECT_TRUE(mesh->SetVertices(positions, 4));
        mesh->SetSubMeshCount(3);
        EXPECT_TRUE(mesh->SetIndices(first, 3, 0, kIndices16Bit));
        EXPECT_TRUE(mesh->SetIndices(second, 6, 1, kIndices16Bit));
        EXPECT_TRUE(mesh->SetIndices(strip, 4, 2, kIndices16Bit | kIndicesTriangleStrip));
        return mesh;
    }

    // The draws recorded: mode, index count, index type and the index pointer's byte offset
    // from the start of the mesh's index buffer.
    struct Draw
    {
        double mode, count, type;
        std::ptrdiff_t offset;
        bool operator==(const Draw&) const = default;
    };
    std::vector<Draw> Draws(const Mesh& mesh) const
    {
        const uint8_t* start = static_cast<const uint8_t*>(mesh.GetSubMeshIndexData(0));
        std::vector<Draw> draws;
        for (const Call& call : gl.Named("drawElements"))
        {
            const uint8_t* at = static_cast<const uint8_t*>(call.pointers.empty() ? nullptr : call.pointers.back());
            draws.push_back({call.args.at(0), call.args.at(1), call.args.at(2), at - start});
        }
        return draws;
    }

    RecordingGLES gl;
    std::unique_ptr<GfxDevice> device;
    VertexChannelBindings bindings;
};

Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 3) = x;
    m.Get(1, 3) = y;
    m.Get(2, 3) = z;
    return m;
}

// The calls whose one argument is the capability.
int CountWith(const std::vector<Call>& calls, double capability)
{
    int count = 0;
    for (const Call& call : calls)
        count += call.args == std::vector<double>({capability});
    return count;
}

void ExpectMatrix(const std::vector<double>& actual, const float (&expected)[16])
{
    ASSERT_EQ(actual.size(), 16u);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-6) << "element " << i;
}
} // namespace

TEST_F(DrawMesh, DrawSubMeshDrawsTheIndexRangeOfTheSubMeshAndClampsPastTheLast)
{
    MeshHandle mesh = MakeThreeSubMeshes();
    struct Row
    {
        int index;
        Draw draw;
    };
    const Row rows[] = {
        {0, {kTriangles, 3, kUnsignedShort, 0}},
        {1, {kTriangles, 6, kUnsignedShort, 6}},
        {2, {kTriangleStrip, 4, kUnsignedShort, 18}},
        {3, {kTriangleStrip, 4, kUnsignedShort, 18}},
        {100, {kTriangleStrip, 4, kUnsignedShort, 18}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.index);
        gl.Clear();
        DrawSubMesh(bindings, *mesh, row.index);
        EXPECT_EQ(Draws(*mesh), std::vector<Draw>({row.draw}));
    }
    // The statistics: one call per draw; the strip of four indices is two triangles.
    device->ResetFrameStats();
    DrawSubMesh(bindings, *mesh, 1);
    DrawSubMesh(bindings, *mesh, 2);
    // Both ranges span vertices 0 to 3.
    EXPECT_EQ(device->GetFrameStats().draw.calls, 2);
    EXPECT_EQ(device->GetFrameStats().draw.primitives, 4);
    EXPECT_EQ(device->GetFrameStats().draw.vertices, 8);
}

TEST_F(DrawMesh, AMeshWithoutIndicesDrawsNothing)
{
    MeshHandle mesh = MakeMesh();
    const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    ASSERT_TRUE(mesh->SetVertices(positions, 3));
    DrawSubMesh(bindings, *mesh, 0);
    DrawMeshNowWithTR(bindings, *mesh, Vector3f(0, 0, 0), Quaternionf(), -1);
    EXPECT_EQ(gl.Count("drawElements"), 0u);
}

TEST_F(DrawMesh, DrawMeshNowWithMinusOneDrawsEverySubMeshAndRestoresTheMatrices)
{
    MeshHandle mesh = MakeThreeSubMeshes();
    const Matrix4x4f view = Translation(0, 0, -5);
    const Matrix4x4f world = Translation(1, 0, 0);
    device->SetViewMatrix(view.GetPtr());
    device->SetWorldMatrix(world.GetPtr());
    gl.Clear();

    // A quarter turn about z (x goes to y) placed at (1, 2, 3).
    const float s = std::sqrt(0.5f);
    DrawMeshNowWithTR(bindings, *mesh, Vector3f(1, 2, 3), Quaternionf(0, 0, s, s), -1);
    EXPECT_EQ(Draws(*mesh), std::vector<Draw>({{kTriangles, 3, kUnsignedShort, 0},
                                               {kTriangles, 6, kUnsignedShort, 6},
                                               {kTriangleStrip, 4, kUnsignedShort, 18}}));
    // Every draw saw the view times the object matrix, column by column.
    const std::vector<Call>& calls = gl.Calls();
    std::vector<double> drawnWith;
    for (const Call& call : calls)
    {
        if (call.name == "drawElements")
            break;
        if (call.name == "loadMatrixf")
            drawnWith = call.args;
    }
    const float placed[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 1, 2, -2, 1};
    ExpectMatrix(drawnWith, placed);
    // Nothing about normals for a rotation and a translation.
    EXPECT_EQ(CountWith(gl.Named("enable"), kRescaleNormal), 0);

    // Afterwards the view and world are the script's again, on the device and in GL.
    EXPECT_EQ(std::memcmp(device->GetViewMatrix().GetPtr(), view.GetPtr(), sizeof(Matrix4x4f)), 0);
    EXPECT_EQ(std::memcmp(device->GetWorldMatrix().GetPtr(), world.GetPtr(), sizeof(Matrix4x4f)), 0);
    const std::vector<Call> loads = gl.Named("loadMatrixf");
    ASSERT_FALSE(loads.empty());
    const float restored[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, -5, 1};
    ExpectMatrix(loads.back().args, restored);
}

TEST_F(DrawMesh, DrawMeshNowWithAMatrixRescalesNormalsAndDrawsTheOneSubMesh)
{
    MeshHandle mesh = MakeThreeSubMeshes();
    Matrix4x4f matrix = Translation(4, 5, 6);
    matrix.Get(0, 0) = 2;
    matrix.Get(1, 1) = 2;
    matrix.Get(2, 2) = 2;
    DrawMeshNowWithMatrix(bindings, *mesh, matrix, 1);
    EXPECT_EQ(Draws(*mesh), std::vector<Draw>({{kTriangles, 6, kUnsignedShort, 6}}));
    EXPECT_EQ(CountWith(gl.Named("enable"), kRescaleNormal), 1);
    const std::vector<Call> loads = gl.Named("loadMatrixf");
    ASSERT_GE(loads.size(), 1u);
    const float scaled[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 4, 5, 6, 1};
    ExpectMatrix(loads.front().args, scaled);

    // The rotation form turns the rescaling off again.
    gl.Clear();
    DrawMeshNowWithTR(bindings, *mesh, Vector3f(0, 0, 0), Quaternionf(), 0);
    EXPECT_EQ(CountWith(gl.Named("disable"), kRescaleNormal), 1);
    EXPECT_EQ(CountWith(gl.Named("enable"), kRescaleNormal), 0);
    EXPECT_EQ(Draws(*mesh), std::vector<Draw>({{kTriangles, 3, kUnsignedShort, 0}}));
}

/*
 * Checks how a mesh keeps its sub-meshes in one byte buffer of 16-bit indices and what it derives
 * from them. The fixture gives a mesh four vertices; a test sets indices for a sub-mesh, then
 * reads back byte offsets, counts, vertex ranges, boxes and triangles. Changing one sub-mesh moves
 * those behind it, so many checks look at a neighbour of the one that was set. Where notices
 * matter, a user is attached only after the preparation, so that its event list starts empty. The
 * strip conversion that the triangle lists depend on is also tested by itself.
 */
#include "MeshTestSupport.h"
#include "Common/LogCapture.h"

#include "Runtime/Filters/Mesh/TriStripper.h"

namespace
{
class SubMeshes : public MeshTest
{
protected:
    void SetUp() override
    {
        MeshTest::SetUp();
        mesh = MakeMesh();
        const std::vector<Vector3f> positions = QuadPositions();
        // Four vertices, so the indices 0 to 3 are valid in the tests below.
        ASSERT_TRUE(mesh->SetVertices(positions.data(), 4));
    }
    void TearDown() override
    {
        mesh.reset();
        MeshTest::TearDown();
    }

    // Reads the whole buffer across the sub-mesh borders, joining two bytes per index with the low
    // byte first: the bytes 3, 0 give index 3.
    std::vector<uint16_t> Indices() const
    {
        const Mesh::Array<uint8_t>& bytes = mesh->GetIndexBuffer();
        std::vector<uint16_t> out(bytes.size() / 2);
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = uint16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        return out;
    }
    // Starts at the sub-mesh's own first index and takes its length from indexCount. The result is
    // a copy, so it outlasts later changes to the index buffer.
    std::vector<uint16_t> SubMeshIndices(int s) const
    {
        const uint16_t* first = static_cast<const uint16_t*>(mesh->GetSubMeshIndexData(s));
        return std::vector<uint16_t>(first, first + mesh->GetSubMesh(s).indexCount);
    }

    MeshHandle mesh;
};
}

TEST_F(SubMeshes, SubMeshesStayBackToBackInTheOneIndexBuffer)
{
    const uint16_t first[3] = {0, 1, 2};
    const uint16_t second[3] = {1, 2, 3};
    const uint16_t six[6] = {3, 2, 1, 0, 1, 3};
    // Sub-mesh 1 must exist before indices can be set for it.
    mesh->SetSubMeshCount(2);
    ASSERT_TRUE(mesh->SetIndices(first, 3, 0, kIndices16Bit));
    ASSERT_TRUE(mesh->SetIndices(second, 3, 1, kIndices16Bit));
    // The offset is in bytes: three indices of two bytes each lie in front of sub-mesh 1.
    EXPECT_EQ(mesh->GetSubMesh(1).firstByte, 6u);
    EXPECT_EQ(mesh->GetTotalIndexCount(), 6);

    // Growing sub-mesh 0 moves sub-mesh 1 behind it, its indices intact.
    ASSERT_TRUE(mesh->SetIndices(six, 6, 0, kIndices16Bit));
    EXPECT_EQ(mesh->GetSubMesh(1).firstByte, 12u);
    EXPECT_EQ(Indices(), (std::vector<uint16_t>{3, 2, 1, 0, 1, 3, 1, 2, 3}));
    EXPECT_EQ(SubMeshIndices(1), (std::vector<uint16_t>{1, 2, 3}));
    EXPECT_EQ(mesh->GetSubMesh(0).triangleCount, 2u);

    // Shrinking it moves sub-mesh 1 back.
    ASSERT_TRUE(mesh->SetIndices(second, 3, 0, kIndices16Bit));
    EXPECT_EQ(mesh->GetSubMesh(1).firstByte, 6u);
    EXPECT_EQ(Indices(), (std::vector<uint16_t>{1, 2, 3, 1, 2, 3}));

    // 32-bit indices are stored in the buffer's 16-bit form.
    const uint32_t wide[3] = {2, 0, 3};
    // Without the 16-bit option the input is read as 32-bit values. Three indices replace three,
    // so the total stays 6.
    ASSERT_TRUE(mesh->SetIndices(wide, 3, 1, 0));
    EXPECT_EQ(SubMeshIndices(1), (std::vector<uint16_t>{2, 0, 3}));
    EXPECT_EQ(mesh->GetTotalIndexCount(), 6);
}

TEST_F(SubMeshes, TheSubMeshCountCutsOrAppendsAtTheEndOfTheIndexBuffer)
{
    const uint16_t six[6] = {0, 1, 2, 1, 2, 3};
    ASSERT_TRUE(mesh->SetIndices(six, 6, 0, kIndices16Bit));
    auto user = MakeUser("u");
    // Attached after the first SetIndices, so the two events expected at the end come from the
    // later SetIndices on sub-mesh 1.
    mesh->AddObjectUser(user->node);

    mesh->SetSubMeshCount(3);
    ASSERT_EQ(mesh->GetSubMeshCount(), 3);
    // Both new sub-meshes are empty and start at the end of the data, 6 indices x 2 bytes = 12.
    for (int s : {1, 2})
    {
        const SubMesh& sub = mesh->GetSubMesh(s);
        EXPECT_EQ(sub.firstByte, 12u);
        EXPECT_EQ(sub.indexCount, 0u);
        EXPECT_EQ(sub.vertexCount, 0u);
        EXPECT_EQ(sub.localAABB, AABB(Vector3f::zero, Vector3f::zero));
    }
    const uint16_t triangle[3] = {3, 1, 2};
    ASSERT_TRUE(mesh->SetIndices(triangle, 3, 1, kIndices16Bit));
    // Filling the middle sub-mesh pushes the empty one behind it along: 12 + 3 x 2 = 18.
    EXPECT_EQ(mesh->GetSubMesh(2).firstByte, 18u);

    mesh->SetSubMeshCount(1);
    EXPECT_EQ(mesh->GetSubMeshCount(), 1);
    EXPECT_EQ(Indices(), (std::vector<uint16_t>{0, 1, 2, 1, 2, 3}));
    mesh->SetSubMeshCount(1);
    EXPECT_EQ(mesh->GetSubMeshCount(), 1);
    // Zero is a valid count: the mesh then has no sub-mesh and no indices.
    mesh->SetSubMeshCount(0);
    EXPECT_EQ(mesh->GetSubMeshCount(), 0);
    EXPECT_EQ(mesh->GetTotalIndexCount(), 0);
    // Neither the count nor the cut is announced.
    EXPECT_EQ(Events(), (std::vector<std::string>{"u: OnDidModifyMeshBounds", "u: OnDidModifyMesh"}));
}

TEST_F(SubMeshes, VertexRangeAndBoxComeFromTheReferencedVertices)
{
    const uint16_t upper[3] = {3, 1, 2};
    ASSERT_TRUE(mesh->SetIndices(upper, 3, 0, kIndices16Bit));
    // This refers to the mesh's own record, so the checks after each later SetIndices see the new
    // values. The sub-mesh count must not change while it is in use.
    const SubMesh& sub = mesh->GetSubMesh(0);
    // The range runs from the lowest to the highest vertex named, 1 to 3, whatever the order of
    // the indices.
    EXPECT_EQ(sub.firstVertex, 1u);
    EXPECT_EQ(sub.vertexCount, 3u);
    // (2,0,0), (0,4,0), (1,1,-6): min (0,0,-6), max (2,4,0).
    EXPECT_EQ(sub.localAABB, AABB(Vector3f(1, 2, -3), Vector3f(1, 2, 3)));

    // Vertex 0 is named twice but counts once: the range is 0 to 1. A box flat in y and z is
    // valid, with extents of zero there.
    const uint16_t lower[3] = {0, 1, 0};
    ASSERT_TRUE(mesh->SetIndices(lower, 3, 0, kIndices16Bit));
    EXPECT_EQ(sub.firstVertex, 0u);
    EXPECT_EQ(sub.vertexCount, 2u);
    EXPECT_EQ(sub.localAABB, AABB(Vector3f(1, 0, 0), Vector3f(1, 0, 0)));

    // A null pointer is accepted with a count of zero and empties the sub-mesh, which resets range
    // and box as well.
    ASSERT_TRUE(mesh->SetIndices(nullptr, 0, 0, kIndices16Bit));
    EXPECT_EQ(sub.vertexCount, 0u);
    EXPECT_EQ(sub.firstVertex, 0u);
    EXPECT_EQ(sub.localAABB, AABB(Vector3f::zero, Vector3f::zero));
}

TEST_F(SubMeshes, TheWholeMeshRangeOptionUsesTheMeshBoundsWithoutNotice)
{
    // Bounds that do not fit the positions, so the box checked below can only have come from here
    // and not from the vertices.
    mesh->SetBounds(AABB(Vector3f(7, 7, 7), Vector3f(1, 1, 1)));
    auto user = MakeUser("u");
    mesh->AddObjectUser(user->node);
    const uint16_t triangle[3] = {0, 1, 2};
    ASSERT_TRUE(mesh->SetIndices(triangle, 3, 0, kIndices16Bit | kIndicesWholeMeshRange));
    const SubMesh& sub = mesh->GetSubMesh(0);
    EXPECT_EQ(sub.firstVertex, 0u);
    // All four vertices, although the triangle names three: the option takes the range from the
    // mesh and not from the indices.
    EXPECT_EQ(sub.vertexCount, 4u);
    EXPECT_EQ(sub.localAABB, AABB(Vector3f(7, 7, 7), Vector3f(1, 1, 1)));
    // A plain SetIndices also announces changed bounds; with this option only the mesh change is
    // announced.
    EXPECT_EQ(Events(), (std::vector<std::string>{"u: OnDidModifyMesh"}));
}

TEST_F(SubMeshes, StripsNeedNoMultipleOfThreeAndCountOnlyDrawnTriangles)
{
    // (0,1,2) drawn; (1,2,2) and (2,2,3) degenerate.
    const uint16_t strip[5] = {0, 1, 2, 2, 3};
    ASSERT_TRUE(mesh->SetIndices(strip, 5, 0, kIndices16Bit | kIndicesTriangleStrip));
    // The mark for a strip is 2 and not 1, so code that reads it should compare with zero.
    EXPECT_EQ(mesh->GetSubMesh(0).isTriStrip, 2u);
    EXPECT_EQ(mesh->GetSubMesh(0).indexCount, 5u);
    EXPECT_EQ(mesh->GetSubMesh(0).triangleCount, 1u);

    // A list again.
    const uint16_t list[3] = {0, 1, 2};
    ASSERT_TRUE(mesh->SetIndices(list, 3, 0, kIndices16Bit));
    EXPECT_EQ(mesh->GetSubMesh(0).isTriStrip, 0u);
}

TEST_F(SubMeshes, TrianglesReadStripsAsListsWithOneWinding)
{
    mesh->SetSubMeshCount(2);
    const uint16_t list[3] = {3, 2, 1};
    // (0,1,2), then odd (1,2,3) read as (2,1,3).
    const uint16_t strip[4] = {0, 1, 2, 3};
    ASSERT_TRUE(mesh->SetIndices(list, 3, 0, kIndices16Bit));
    // Only this last call asks for the collision triangles. The rebuild takes in the list of
    // sub-mesh 0 too, which was set without the option.
    ASSERT_TRUE(mesh->SetIndices(strip, 4, 1, kIndices16Bit | kIndicesTriangleStrip | kIndicesRebuildCollisionTriangles));
    std::vector<uint32_t> triangles;
    // The result is 2 although three triangles are written, so it is not a triangle count; it
    // matches the two sub-meshes.
    EXPECT_EQ(mesh->GetTriangles(triangles), 2);
    EXPECT_EQ(triangles, (std::vector<uint32_t>{3, 2, 1, 0, 1, 2, 2, 1, 3}));
    // The vector still holds nine indices from the call before; the six expected show that it is
    // replaced, not appended to.
    mesh->GetSubMeshTriangles(triangles, 1);
    EXPECT_EQ(triangles, (std::vector<uint32_t>{0, 1, 2, 2, 1, 3}));

    const Mesh::Array<uint32_t>& collision = mesh->GetCollisionTriangles();
    EXPECT_EQ(std::vector<uint32_t>(collision.begin(), collision.end()),
              (std::vector<uint32_t>{3, 2, 1, 0, 1, 2, 2, 1, 3}));
    EXPECT_EQ(mesh->GetCollisionVertexCount(), 4);
}

TEST(TriStripper, CountsAndConvertsOnlyTrianglesWithThreeDifferentCorners)
{
    // Two strips joined by degenerate triangles; by hand:
    // i=0 (0,1,2) drawn, i=1 (1,2,3) drawn odd -> (2,1,3), i=2 (2,3,3) no, i=3 (3,3,7) no,
    // i=4 (3,7,7) no, i=5 (7,7,8) no, i=6 (7,8,9) drawn even.
    const uint16_t strip16[9] = {0, 1, 2, 3, 3, 7, 7, 8, 9};
    const uint32_t strip32[9] = {0, 1, 2, 3, 3, 7, 7, 8, 9};
    EXPECT_EQ(CountStripTriangles(strip16, 9), 3);
    EXPECT_EQ(CountStripTriangles(strip32, 9), 3);
    // Fewer than three indices make no triangle, and the count must not go below zero.
    EXPECT_EQ(CountStripTriangles(strip16, 2), 0);
    EXPECT_EQ(CountStripTriangles(strip16, 0), 0);
    // Unlike the mesh's own getters, the conversion appends: the 5 must still be in front
    // afterwards.
    std::vector<uint32_t> list = {5};
    StripToTriangleList(strip16, 9, list);
    EXPECT_EQ(list, (std::vector<uint32_t>{5, 0, 1, 2, 2, 1, 3, 7, 8, 9}));
    list.clear();
    StripToTriangleList(strip32, 9, list);
    EXPECT_EQ(list, (std::vector<uint32_t>{0, 1, 2, 2, 1, 3, 7, 8, 9}));
}

TEST_F(SubMeshes, ResizeOnlyMakesRoomWithoutReadingTheIndices)
{
    // The null pointer is allowed with six indices because this option reads none; the new room is
    // zero. The two triangles are simply 6 / 3, as a list is not searched for degenerate ones.
    ASSERT_TRUE(mesh->SetIndices(nullptr, 6, 0, kIndices16Bit | kIndicesResizeOnly));
    EXPECT_EQ(Indices(), (std::vector<uint16_t>(6, 0)));
    EXPECT_EQ(mesh->GetSubMesh(0).triangleCount, 2u);

    // Room made in a mesh without vertices names vertex 0, which does not exist: the box
    // stays empty rather than reading past the positions.
    MeshHandle empty = MakeMesh();
    ASSERT_TRUE(empty->SetIndices(nullptr, 3, 0, kIndices16Bit | kIndicesResizeOnly));
    EXPECT_EQ(empty->GetSubMesh(0).localAABB, AABB(Vector3f::zero, Vector3f::zero));
}

TEST_F(SubMeshes, ClearKeepsBindPosesBoundsAndUsage)
{
    const uint16_t triangle[3] = {0, 1, 2};
    ASSERT_TRUE(mesh->SetIndices(triangle, 3, 0, kIndices16Bit | kIndicesRebuildCollisionTriangles));
    // Raised to two so that the return to a single, empty sub-mesh shows after Clear.
    mesh->SetSubMeshCount(2);
    Matrix4x4f pose;
    pose.SetIdentity();
    mesh->SetBindPoses(&pose, 1);
    mesh->SetMeshUsageFlags(kMeshUsedAsTriangleCollider);
    const AABB bounds = mesh->GetBounds();

    mesh->Clear();
    EXPECT_EQ(mesh->GetSubMeshCount(), 1);
    EXPECT_EQ(mesh->GetSubMesh(0).indexCount, 0u);
    EXPECT_EQ(mesh->GetVertexCount(), 0);
    EXPECT_EQ(mesh->GetTotalIndexCount(), 0);
    EXPECT_TRUE(mesh->GetCollisionTriangles().empty());
    EXPECT_EQ(mesh->GetCollisionVertexCount(), 0);
    EXPECT_EQ(mesh->GetBindPose().size(), 1u);
    EXPECT_EQ(mesh->GetMeshUsageFlags(), kMeshUsedAsTriangleCollider);
    EXPECT_EQ(mesh->GetBounds(), bounds);
}

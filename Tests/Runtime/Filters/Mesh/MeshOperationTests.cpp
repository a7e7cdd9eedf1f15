/*
 * Checks operations that read, derive or copy mesh data: triangle lookup, normals, the transformed
 * copy and instancing. The tests start from one quad whose fifth vertex belongs to no triangle,
 * which shows how unreferenced vertices are treated. Expected values are worked out by hand from
 * the positions, and only those involving a square root are compared with a tolerance.
 */
#include "MeshTestSupport.h"

#include "Runtime/Filters/Deformation/VertexNormals.h"

#include <cmath>

namespace
{
class MeshOperations : public MeshTest
{
};

// Two triangles of a unit quad in the xy plane, (p1 - p0) x (p2 - p0) along +z.
void MakeQuad(Mesh& mesh)
{
    // The last position is used by no triangle; it still counts as a vertex, so per-vertex arrays
    // for this mesh need five elements.
    const Vector3f positions[5] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0),
                                   Vector3f(7, 7, 7)};
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    ASSERT_TRUE(mesh.SetVertices(positions, 5));
    ASSERT_TRUE(mesh.SetIndices(indices, 6, 0, kIndices16Bit));
}
}

TEST_F(MeshOperations, GetTriangleNamesEachTriangleOfTheListsAndNoMore)
{
    MeshHandle mesh = MakeMesh();
    MakeQuad(*mesh);
    uint32_t t[3] = {9, 9, 9};
    ASSERT_TRUE(mesh->GetTriangle(0, t));
    EXPECT_EQ(t[2], 2u);
    ASSERT_TRUE(mesh->GetTriangle(1, t));
    EXPECT_EQ(t[0], 0u);
    EXPECT_EQ(t[1], 2u);
    EXPECT_EQ(t[2], 3u);
    // Six indices make two triangles, so 0 and 1 are the valid numbers and 2 is the first past the
    // end.
    EXPECT_FALSE(mesh->GetTriangle(2, t));
    EXPECT_FALSE(mesh->GetTriangle(-1, t));
}

TEST_F(MeshOperations, RecalculatedNormalsFollowTheFacesWeightedByArea)
{
    MeshHandle mesh = MakeMesh();
    MakeQuad(*mesh);
    mesh->RecalculateNormals();
    ASSERT_EQ(mesh->GetNormals().size(), 5u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(mesh->GetNormals()[i], Vector3f(0, 0, 1)) << i;
    // No face contributes to the unreferenced vertex, so its sum stays zero and is not turned into
    // a unit vector.
    EXPECT_EQ(mesh->GetNormals()[4], Vector3f(0, 0, 0));
    EXPECT_TRUE(mesh->IsVertexDataDirty());

    // A vertex shared by a large triangle facing +z (area 8) and a small one facing +x
    // (area 0.5): twice the areas along their normals, (1, 0, 16), normalised.
    const Vector3f p[5] = {Vector3f(0, 0, 0), Vector3f(4, 0, 0), Vector3f(0, 4, 0), Vector3f(0, 1, 0),
                           Vector3f(0, 0, 1)};
    // The last argument of the call below counts triangles, not indices: 2 for these six values.
    const uint32_t triangles[6] = {0, 1, 2, 0, 3, 4};
    Vector3f normals[5];
    CalculateVertexNormals(normals, p, 5, triangles, 2);
    // The squared length of (1, 0, 16) is 1 + 256, giving a normal of about (0.062, 0, 0.998), far
    // closer to the large face.
    const float length = std::sqrt(1.0f + 256.0f);
    EXPECT_NEAR(normals[0].x, 1.0f / length, 1e-6);
    EXPECT_NEAR(normals[0].z, 16.0f / length, 1e-6);
    // Vertices 1 and 3 each belong to one triangle, so they take that face's direction whatever
    // its area.
    EXPECT_EQ(normals[1], Vector3f(0, 0, 1));
    EXPECT_EQ(normals[3], Vector3f(1, 0, 0));
    // The face normals themselves: (4, 0, 0) x (0, 4, 0) and (0, 1, 0) x (0, 0, 1).
    EXPECT_EQ(CalculateFaceNormal(p[0], p[1], p[2]), Vector3f(0, 0, 16));
    // The result is not normalised: its length is twice the area, which is what gives larger faces
    // more weight when the normals are summed.
    EXPECT_EQ(CalculateFaceNormal(p[0], p[3], p[4]), Vector3f(1, 0, 0));
}

TEST_F(MeshOperations, CopyTransformedMovesPositionsAndTurnsNormalsByTheInverseTranspose)
{
    MeshHandle source = MakeMesh();
    MakeQuad(*source);
    // A normal at 45 degrees in xz; tangents along x with w -1.
    const Vector3f normals[5] = {Vector3f(0.70710678f, 0, 0.70710678f), Vector3f(0, 0, 1), Vector3f(0, 0, 1),
                                 Vector3f(0, 0, 1), Vector3f(0, 0, 1)};
    const Vector4f tangents[5] = {Vector4f(1, 0, 0, -1), Vector4f(1, 0, 0, 1), Vector4f(1, 0, 0, 1),
                                  Vector4f(1, 0, 0, 1), Vector4f(1, 0, 0, 1)};
    ASSERT_TRUE(source->SetNormals(normals, 5));
    ASSERT_TRUE(source->SetTangents(tangents, 5));
    // Set only so that the check for empty bind poses at the end has something that could have
    // been copied.
    const Matrix4x4f pose = Matrix4x4f::identity;
    source->SetBindPoses(&pose, 1);

    // Scale x by 2 and move by (10, 0, 0): the normal (1, 0, 1) becomes (1/2, 0, 1), unit.
    Matrix4x4f m = Matrix4x4f::identity;
    // Get takes row, then column: the scale sits on the diagonal and the translation in column 3.
    m.Get(0, 0) = 2;
    m.Get(0, 3) = 10;
    MeshHandle copy = MakeMesh();
    copy->CopyTransformed(*source, m);
    ASSERT_EQ(copy->GetVertexCount(), 5);
    // Vertex 2 is (1, 1, 0), so x becomes 2 * 1 + 10 = 12.
    EXPECT_EQ(copy->GetVertices()[2], Vector3f(12, 1, 0));
    // The length of (1/2, 0, 1) is the root of 1.25, so the unit normal is about (0.447, 0,
    // 0.894).
    const float k = 1.0f / std::sqrt(1.25f);
    EXPECT_NEAR(copy->GetNormals()[0].x, 0.5f * k, 1e-6);
    EXPECT_NEAR(copy->GetNormals()[0].z, k, 1e-6);
    // The stretched tangent is brought back to unit length, and w keeps its sign.
    EXPECT_EQ(copy->GetTangents()[0], Vector4f(1, 0, 0, -1));
    EXPECT_EQ(copy->GetTotalIndexCount(), 6);
    // The box is the source's, untransformed; bind poses stay behind.
    EXPECT_EQ(copy->GetBounds().m_Center, source->GetBounds().m_Center);
    EXPECT_TRUE(copy->GetBindPose().empty());
}

TEST_F(MeshOperations, AnInstantiatedMeshIsACopyNamedInstanceAndStaysTheOwners)
{
    MeshHandle shared = MakeMesh();
    MakeQuad(*shared);
    shared->SetName("Crate");
    RecordingComponent* owner = MakeRecording("owner");
    MeshHandle instance(Mesh::GetInstantiatedMesh(shared.get(), owner));
    ASSERT_NE(instance.get(), nullptr);
    ASSERT_NE(instance.get(), shared.get());
    EXPECT_STREQ(instance->GetName(), "Crate Instance");
    EXPECT_EQ(instance->GetOwner(), owner->GetInstanceID());
    EXPECT_EQ(instance->GetVertexCount(), 5);
    EXPECT_EQ(shared->GetOwner(), 0);
    // Asking again with a mesh this owner already holds returns that mesh instead of a second
    // copy.
    EXPECT_EQ(Mesh::GetInstantiatedMesh(instance.get(), owner), instance.get());
}

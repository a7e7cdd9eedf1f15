/*
 * Checks the texture coordinate worked out for a raycast hit from a collider, a triangle index and
 * the hit's (u, v). The fixture builds a quad and a mesh collider that refers to it; the tests
 * hand made-up hits straight to CalculateRaycastTexCoord, so no ray is cast. Where there is
 * nothing to read from, the result is (0, 0).
 */
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicsTestSupport.h"
#include "Runtime/Dynamics/RaycastTexCoord.h"
#include "Runtime/Filters/Mesh/LodMesh.h"

#include <gtest/gtest.h>

namespace
{
class RaycastTexCoord : public PhysicsTest
{
protected:
    void TearDown() override
    {
        // The base class goes first: it destroys the game objects, and with them the colliders
        // that refer to the mesh.
        PhysicsTest::TearDown();
        if (m_Mesh != nullptr)
            DestroySingleObject(m_Mesh);
    }

    // A unit quad of triangles (0, 1, 2) and (0, 2, 3), its first set the corners' own
    // coordinates; the second set, when asked for, twice those.
    Mesh& MakeQuad(bool secondSet)
    {
        // The fixture keeps one mesh. A second call in the same test would overwrite the pointer,
        // and the first quad would not be destroyed.
        m_Mesh = static_cast<Mesh*>(Object::CreateByClassID(ClassID(Mesh)));
        const Vector3f p[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0)};
        const Vector2f uv[4] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1)};
        const Vector2f uv1[4] = {Vector2f(0, 0), Vector2f(2, 0), Vector2f(2, 2), Vector2f(0, 2)};
        const uint32_t t[6] = {0, 1, 2, 0, 2, 3};
        EXPECT_TRUE(m_Mesh->SetVertices(p, 4));
        EXPECT_TRUE(m_Mesh->SetUV(uv, 4));
        if (secondSet)
            EXPECT_TRUE(m_Mesh->SetUV1(uv1, 4));
        EXPECT_TRUE(m_Mesh->SetTriangles(t, 6, 0, false));
        return *m_Mesh;
    }

    MeshCollider& ColliderOver(Mesh* mesh)
    {
        MeshCollider& collider = Add<MeshCollider>(Make("Quad"));
        // The collider takes the mesh by instance ID; ID 0 leaves it without one.
        collider.SetSharedMesh(mesh != nullptr ? mesh->GetInstanceID() : 0);
        return collider;
    }

    Mesh* m_Mesh = nullptr;
};
}

// Triangle 1 is (0, 2, 3); at (u, v) = (0.25, 0.5) the weights are 0.25, 0.25 and 0.5:
// 0.25 (0, 0) + 0.25 (1, 1) + 0.5 (0, 1) = (0.25, 0.75).
TEST_F(RaycastTexCoord, InterpolatesTheHitTrianglesCoordinates)
{
    MeshCollider& collider = ColliderOver(&MakeQuad(false));
    EXPECT_EQ(CalculateRaycastTexCoord(&collider, Vector2f(0.25f, 0.5f), 1, 0), Vector2f(0.25f, 0.75f));
    // No second set: set 1 reads the first.
    EXPECT_EQ(CalculateRaycastTexCoord(&collider, Vector2f(0.25f, 0.5f), 1, 1), Vector2f(0.25f, 0.75f));
    // Triangle 0, (0, 1, 2), at its second corner.
    EXPECT_EQ(CalculateRaycastTexCoord(&collider, Vector2f(1, 0), 0, 0), Vector2f(1, 0));
    // No triangle 2.
    EXPECT_EQ(CalculateRaycastTexCoord(&collider, Vector2f(0.25f, 0.5f), 2, 0), Vector2f(0, 0));
}

TEST_F(RaycastTexCoord, SetOneReadsTheSecondSetWhenThereIsOne)
{
    MeshCollider& collider = ColliderOver(&MakeQuad(true));
    // The same weights on the doubled set: 0.25 (0, 0) + 0.25 (2, 2) + 0.5 (0, 2) = (0.5, 1.5).
    EXPECT_EQ(CalculateRaycastTexCoord(&collider, Vector2f(0.25f, 0.5f), 1, 1), Vector2f(0.5f, 1.5f));
    EXPECT_EQ(CalculateRaycastTexCoord(&collider, Vector2f(0.25f, 0.5f), 1, 0), Vector2f(0.25f, 0.75f));
}

TEST_F(RaycastTexCoord, OtherCollidersAndMeshlessOnesGiveZero)
{
    BoxCollider& box = Add<BoxCollider>(Make("Box"));
    SphereCollider& sphere = Add<SphereCollider>(Make("Sphere"));
    // Triangle 0 and the (u, v) would be valid on the quad, so the zero comes from the kind of
    // collider. A null collider is accepted too.
    EXPECT_EQ(CalculateRaycastTexCoord(&box, Vector2f(0.25f, 0.5f), 0, 0), Vector2f(0, 0));
    EXPECT_EQ(CalculateRaycastTexCoord(&sphere, Vector2f(0.25f, 0.5f), 0, 1), Vector2f(0, 0));
    EXPECT_EQ(CalculateRaycastTexCoord(nullptr, Vector2f(0.25f, 0.5f), 0, 0), Vector2f(0, 0));
    EXPECT_EQ(CalculateRaycastTexCoord(&ColliderOver(nullptr), Vector2f(0.25f, 0.5f), 0, 0), Vector2f(0, 0));
    // A mesh without coordinates.
    Mesh& quad = MakeQuad(false);
    // Removes only the coordinates. Triangle 1 is still there, so the zero does not come from a
    // triangle index out of range.
    quad.SetUV(nullptr, 0);
    EXPECT_EQ(CalculateRaycastTexCoord(&ColliderOver(&quad), Vector2f(0.25f, 0.5f), 1, 0), Vector2f(0, 0));
}

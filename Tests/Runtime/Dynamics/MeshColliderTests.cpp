#include "Runtime/Dynamics/MeshCollider.h"
#include "Common/LogCapture.h"
#include "Runtime/Dynamics/PhysicsTestSupport.h"
#include "Runtime/Dynamics/RaycastHit.h"
#include "Runtime/Dynamics/RaycastTexCoord.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The two flags follow the collider's trigger flag as single bytes, then the mesh reference
// after an alignment; written, reset and read back, the settings return.
TEST_F(PhysicsTest, AMeshColliderStoresItsFlagsAndMeshReference)
{
    MeshCollider& collider = Add<MeshCollider>(Make("Mesh"));
    TypeTreeNode root;
    GenerateTypeTree(collider, &root);
    std::vector<std::string> names;
    for (const TypeTreeNode& child : root.m_Children)
        names.push_back(child.m_Name);
    const std::vector<std::string> tail = {"m_Material", "m_IsTrigger", "m_SmoothSphereCollisions", "m_Convex",
                                           "m_Mesh"};
    ASSERT_GE(names.size(), tail.size());
    EXPECT_EQ(std::vector<std::string>(names.end() - tail.size(), names.end()), tail);
    EXPECT_EQ(root.m_Version, 2);
    EXPECT_EQ(root.FindChild("m_SmoothSphereCollisions")->m_Type, "bool");
    EXPECT_EQ(root.FindChild("m_Convex")->m_Type, "bool");
    EXPECT_EQ(root.FindChild("m_Mesh")->m_Type, "PPtr<Mesh>");

    collider.SetConvex(true);
    collider.SetSmoothSphereCollisions(true);
    std::vector<UInt8> data;
    WriteObjectToVector(collider, &data);
    collider.Reset();
    EXPECT_FALSE(collider.GetConvex());
    EXPECT_FALSE(collider.GetSmoothSphereCollisions());
    ReadObjectFromVector(&collider, data);
    EXPECT_TRUE(collider.GetConvex());
    EXPECT_TRUE(collider.GetSmoothSphereCollisions());
}

namespace
{
// A mesh collider over a 20 x 20 floor quad at y = 0, its triangles facing up in the engine's
// clockwise convention: corners (-10, 0, -10), (-10, 0, 10), (10, 0, 10), (10, 0, -10).
class MeshColliderTest : public PhysicsTest
{
protected:
    void TearDown() override
    {
        PhysicsTest::TearDown();
        for (Mesh* mesh : m_Meshes)
            DestroySingleObject(mesh);
    }

    Mesh& FloorMesh()
    {
        Mesh* mesh = static_cast<Mesh*>(Object::CreateByClassID(ClassID(Mesh)));
        m_Meshes.push_back(mesh);
        const Vector3f p[4] = {Vector3f(-10, 0, -10), Vector3f(-10, 0, 10), Vector3f(10, 0, 10), Vector3f(10, 0, -10)};
        const uint32_t t[6] = {0, 1, 2, 0, 2, 3};
        EXPECT_TRUE(mesh->SetVertices(p, 4));
        EXPECT_TRUE(mesh->SetTriangles(t, 6, 0, false));
        return *mesh;
    }

    NxTriangleMesh* KitMesh(MeshCollider& collider)
    {
        NxShape* shape = collider.GetKitShape();
        return shape != nullptr && shape->isTriangleMesh() != nullptr ? &shape->isTriangleMesh()->getTriangleMesh()
                                                                      : nullptr;
    }

    std::vector<Mesh*> m_Meshes;
};
}

// Unscaled: the mesh's shared kit mesh; at scale (2, 2, 2) a private one whose every vertex is
// doubled, cooked once more (one more kit mesh in the SDK) and cooked again on a new scale;
// re-parenting cooks nothing.
TEST_F(MeshColliderTest, UnscaledCollidersShareTheMeshesGeometryAndScaledOnesCookTheirOwn)
{
    Mesh& mesh = FloorMesh();
    MeshCollider& plain = Add<MeshCollider>(Make("Plain"));
    plain.SetSharedMesh(mesh.GetInstanceID());
    ASSERT_NE(KitMesh(plain), nullptr);
    EXPECT_TRUE(plain.SharesMeshData());
    EXPECT_EQ(KitMesh(plain), mesh.GetSharedTriangleMesh());
    NxPhysicsSDK* sdk = GetPhysicsSDK();
    const NxU32 before = sdk->getNbTriangleMeshes();

    GameObject& scaledObject = Make("Scaled");
    TransformOf(scaledObject).SetLocalScale(Vector3f(2, 2, 2));
    MeshCollider& scaled = Add<MeshCollider>(scaledObject);
    scaled.SetSharedMesh(mesh.GetInstanceID());
    NxTriangleMesh* own = KitMesh(scaled);
    ASSERT_NE(own, nullptr);
    EXPECT_FALSE(scaled.SharesMeshData());
    EXPECT_EQ(sdk->getNbTriangleMeshes(), before + 1);
    const NxTriangleMesh* shared = mesh.GetSharedTriangleMesh();
    ASSERT_EQ(own->getNbVertices(), shared->getNbVertices());
    for (NxU32 i = 0; i < own->getNbVertices(); ++i)
    {
        EXPECT_FLOAT_EQ(own->getVertices()[i].x, 2 * shared->getVertices()[i].x);
        EXPECT_FLOAT_EQ(own->getVertices()[i].z, 2 * shared->getVertices()[i].z);
    }

    TransformOf(scaledObject).SetLocalScale(Vector3f(3, 3, 3));
    ASSERT_NE(KitMesh(scaled), nullptr);
    EXPECT_FLOAT_EQ(KitMesh(scaled)->getVertices()[0].x, -30);
    EXPECT_EQ(sdk->getNbTriangleMeshes(), before + 1);

    // Under a parent of unit scale the world scale is the same: the collider keeps one mesh of
    // that scale (whether made again or not; a new mesh may take the freed one's address).
    GameObject& parent = Make("Parent");
    TransformOf(scaledObject).SetParent(&TransformOf(parent), 0);
    ASSERT_NE(KitMesh(scaled), nullptr);
    EXPECT_FLOAT_EQ(KitMesh(scaled)->getVertices()[0].x, -30);
    EXPECT_EQ(sdk->getNbTriangleMeshes(), before + 1);

    DestroyObjectImmediateChecked(&scaledObject);
    EXPECT_EQ(sdk->getNbTriangleMeshes(), before);
}

// Destroying the mesh leaves the collider without a shape; another mesh makes one; the mesh in
// use again changes nothing; the flags re-make a shape when there is one and only store without.
TEST_F(MeshColliderTest, MeshChangesAndFlagsMakeOrKeepTheShape)
{
    Mesh* first = &FloorMesh();
    MeshCollider& collider = Add<MeshCollider>(Make("Floor"));
    collider.SetSharedMesh(first->GetInstanceID());
    ASSERT_NE(collider.GetKitShape(), nullptr);
    m_Meshes.clear();
    DestroySingleObject(first);
    EXPECT_EQ(collider.GetKitShape(), nullptr);

    Mesh& second = FloorMesh();
    collider.SetSharedMesh(second.GetInstanceID());
    NxShape* shape = collider.GetKitShape();
    ASSERT_NE(shape, nullptr);
    collider.SetSharedMesh(second.GetInstanceID());
    EXPECT_EQ(collider.GetKitShape(), shape);

    collider.SetSmoothSphereCollisions(true);
    ASSERT_NE(collider.GetKitShape(), nullptr);
    NxTriangleMeshShapeDesc desc;
    collider.GetKitShape()->isTriangleMesh()->saveToDesc(desc);
    EXPECT_EQ(desc.meshFlags, NxU32(NX_MESH_SMOOTH_SPHERE_COLLISIONS));
    collider.SetConvex(true);
    ASSERT_NE(collider.GetKitShape(), nullptr);
    EXPECT_NE(collider.GetKitShape()->isConvexMesh(), nullptr);
}

// Bullet has no concave bodies: under a rigidbody the triangle mesh is refused and the collider
// keeps no shape; as a convex hull it has one.
TEST_F(MeshColliderTest, UnderABodyOnlyTheConvexHullMakesAShape)
{
    Mesh& mesh = FloorMesh();
    GameObject& object = Make("Body", Vector3f(0, 5, 0));
    Add<Rigidbody>(object);
    MeshCollider& collider = Add<MeshCollider>(object);
    collider.SetSharedMesh(mesh.GetInstanceID());
    EXPECT_EQ(collider.GetKitShape(), nullptr);
    collider.SetConvex(true);
    EXPECT_EQ(collider.GetKitShape(), nullptr);  // without a shape the flag is only stored
    ASSERT_NE(collider.GetShape(), nullptr);
    EXPECT_NE(collider.GetShape()->isConvexMesh(), nullptr);
}

// A sphere of radius 0.5 dropped on the mesh floor rests at its radius above it.
TEST_F(MeshColliderTest, ASphereComesToRestOnAMeshFloorAtItsRadius)
{
    Mesh& mesh = FloorMesh();
    Add<MeshCollider>(Make("Floor")).SetSharedMesh(mesh.GetInstanceID());
    GameObject& ball = Make("Ball", Vector3f(1, 2, 1));
    Add<SphereCollider>(ball);
    Add<Rigidbody>(ball);
    for (int i = 0; i < 250; ++i)
        m_Manager->Simulate(0.02f);
    EXPECT_NEAR(TransformOf(ball).GetPosition().y, 0.5f, 1e-3);
}

// Mirrored in x: the private mesh's points are mirrored and its triangles wound the other way.
TEST_F(MeshColliderTest, ANegativeScaleCooksWithFlippedWinding)
{
    Mesh& mesh = FloorMesh();
    GameObject& object = Make("Mirrored");
    TransformOf(object).SetLocalScale(Vector3f(-1, 1, 1));
    MeshCollider& collider = Add<MeshCollider>(object);
    collider.SetSharedMesh(mesh.GetInstanceID());
    NxTriangleMesh* own = KitMesh(collider);
    ASSERT_NE(own, nullptr);
    EXPECT_FALSE(collider.SharesMeshData());
    const NxTriangleMesh* shared = mesh.GetSharedTriangleMesh();
    ASSERT_EQ(own->getNbTriangles(), shared->getNbTriangles());
    for (NxU32 t = 0; t < own->getNbTriangles(); ++t)
    {
        EXPECT_EQ(own->getTriangles()[3 * t], shared->getTriangles()[3 * t]);
        EXPECT_EQ(own->getTriangles()[3 * t + 1], shared->getTriangles()[3 * t + 2]);
        EXPECT_EQ(own->getTriangles()[3 * t + 2], shared->getTriangles()[3 * t + 1]);
    }
    EXPECT_FLOAT_EQ(own->getVertices()[0].x, -shared->getVertices()[0].x);
}

// One triangle is cooked twice; no triangles or no vertices make no shape and say nothing.
TEST_F(MeshColliderTest, SmallMeshesCollideAsTwoCopiesOfOneTriangleOrNotAtAll)
{
    Mesh* one = static_cast<Mesh*>(Object::CreateByClassID(ClassID(Mesh)));
    m_Meshes.push_back(one);
    const Vector3f p[3] = {Vector3f(0, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 0)};
    const uint32_t t[3] = {0, 1, 2};
    ASSERT_TRUE(one->SetVertices(p, 3));
    ASSERT_TRUE(one->SetTriangles(t, 3, 0, false));
    MeshCollider& single = Add<MeshCollider>(Make("One"));
    single.SetSharedMesh(one->GetInstanceID());
    ASSERT_NE(KitMesh(single), nullptr);
    EXPECT_EQ(KitMesh(single)->getNbTriangles(), 2u);

    Mesh* pointsOnly = static_cast<Mesh*>(Object::CreateByClassID(ClassID(Mesh)));
    m_Meshes.push_back(pointsOnly);
    ASSERT_TRUE(pointsOnly->SetVertices(p, 3));
    Mesh* empty = static_cast<Mesh*>(Object::CreateByClassID(ClassID(Mesh)));
    m_Meshes.push_back(empty);
    LogCapture log;
    MeshCollider& withoutTriangles = Add<MeshCollider>(Make("Points"));
    withoutTriangles.SetSharedMesh(pointsOnly->GetInstanceID());
    EXPECT_EQ(withoutTriangles.GetKitShape(), nullptr);
    MeshCollider& withoutPoints = Add<MeshCollider>(Make("Empty"));
    withoutPoints.SetSharedMesh(empty->GetInstanceID());
    EXPECT_EQ(withoutPoints.GetKitShape(), nullptr);
    EXPECT_EQ(log.Count(), 0u);
}

// A ray straight down at (x, z) = (4, 2) meets triangle 1 (corners 0, 2, 3) at weights 0.3,
// 0.6, 0.1 (solving x: 4 = -10 + 20 (u + v), z: 2 = -10 + 20 u); each corner's coordinate is
// ((x + 10) / 20, (z + 10) / 20), so the texture coordinate there is (0.7, 0.6), on a mirrored
// collider at (-4, 2) too.
TEST_F(MeshColliderTest, ARayReportsTheHitTriangleAndItsTextureCoordinate)
{
    Mesh& mesh = FloorMesh();
    const Vector2f uv[4] = {Vector2f(0, 0), Vector2f(0, 1), Vector2f(1, 1), Vector2f(1, 0)};
    ASSERT_TRUE(mesh.SetUV(uv, 4));
    MeshCollider& plain = Add<MeshCollider>(Make("Plain"));
    plain.SetSharedMesh(mesh.GetInstanceID());
    RaycastHit hit;
    ASSERT_TRUE(plain.Raycast(Ray(Vector3f(4, 3, 2), Vector3f(0, -1, 0)), 10, hit));
    EXPECT_EQ(hit.faceID, 1u);
    EXPECT_NEAR(hit.distance, 3, 1e-4);
    Vector2f at = CalculateRaycastTexCoord(&plain, Vector2f(hit.barycentricU, hit.barycentricV), int(hit.faceID), 0);
    EXPECT_NEAR(at.x, 0.7f, 1e-4);
    EXPECT_NEAR(at.y, 0.6f, 1e-4);

    GameObject& mirroredObject = Make("Mirrored", Vector3f(0, 0, 50));
    TransformOf(mirroredObject).SetLocalScale(Vector3f(-1, 1, 1));
    MeshCollider& mirrored = Add<MeshCollider>(mirroredObject);
    mirrored.SetSharedMesh(mesh.GetInstanceID());
    ASSERT_TRUE(mirrored.Raycast(Ray(Vector3f(-4, 3, 52), Vector3f(0, -1, 0)), 10, hit));
    EXPECT_EQ(hit.faceID, 1u);
    at = CalculateRaycastTexCoord(&mirrored, Vector2f(hit.barycentricU, hit.barycentricV), int(hit.faceID), 0);
    EXPECT_NEAR(at.x, 0.7f, 1e-4);
    EXPECT_NEAR(at.y, 0.6f, 1e-4);
}

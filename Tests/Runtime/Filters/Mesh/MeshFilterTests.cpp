/*
 * Checks how a MeshFilter keeps its mesh reference, when it makes a mesh of its own, and how
 * colliders added to the same game object pick that mesh up. The fixture sets up the class
 * registry, the physics scene and the bounds provider, and destroys the recorded meshes
 * afterwards. In the collider tests the mesh goes into the filter before the collider is added,
 * because the collider reads it while being added.
 */
#include "Common/LinkedClasses.h"
#include "Common/PhysicsSceneTest.h"
#include "Runtime/BaseClasses/ObjectTestUtility.h"

#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Kits/Physics/NxPhysics.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Math/GameObjectBounds.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// The engine's classes with their class start-up run, a physics scene and the mesh
// filters' bounds installed.
class MeshFilterTest : public PhysicsSceneTest
{
protected:
    // The order matters: the registry is emptied and filled before the classes are initialised,
    // and the scene is set up only once the classes can be used. The mesh filters' bounds come
    // last.
    void SetUp() override
    {
        Object::ClearClassRegistry();
        RegisterLinkedClasses();
        Object::InitializeClasses();
        GameObject::InitializeMessageIdentifiers();
        Object::CallClassInitCallbacks();
        GameObject::BuildMessageHandlerTable();
        PhysicsSceneTest::SetUp();
        InstallMeshFilters();
    }

    void TearDown() override
    {
        PhysicsSceneTest::TearDown();
        for (Mesh* mesh : m_Meshes)
            if (Object* object = PPtr<Mesh>::FromInstanceID(mesh->GetInstanceID()))
                DestroySingleObject(object);
        // The provider is set through a free function and would outlive the fixture, so it is
        // taken out again here.
        SetGameObjectBoundsProvider(nullptr);
    }

    // A box of the given half sizes about the centre, eight corners and twelve triangles.
    Mesh& MakeBoxMesh(const char* name, const Vector3f& centre, const Vector3f& extent)
    {
        Mesh* mesh = NewObject<Mesh>();
        mesh->SetName(name);
        // Recorded before the first check, so the mesh is cleaned up even if filling it fails.
        m_Meshes.push_back(mesh);
        std::vector<Vector3f> corners;
        // The bits of i choose the side on each axis: bit 0 for x, bit 1 for y, bit 2 for z. With
        // centre (0, 1, 0) and half sizes (1, 2, 3), corner 5 is (1, -1, 3).
        for (int i = 0; i < 8; ++i)
            corners.push_back(centre + Vector3f((i & 1) ? extent.x : -extent.x, (i & 2) ? extent.y : -extent.y,
                                                (i & 4) ? extent.z : -extent.z));
        // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
        // function that returns a reference.
        EXPECT_TRUE(mesh->SetVertices(corners.data(), 8));
        // Two triangles per side, six indices each. The first six use corners 0 to 3, which are
        // those with bit 2 clear and so form the side at low z.
        const uint16_t faces[36] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                    2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
        EXPECT_TRUE(mesh->SetIndices(faces, 36, 0, kIndices16Bit));
        // Must follow the vertices, as the bounds are worked out from them; the collider test
        // later reads these bounds through the filter.
        mesh->RecalculateBounds();
        return *mesh;
    }

    // Counts the live objects of class Mesh and of classes derived from it. Callers compare two
    // counts instead of expecting a fixed number, so other meshes that happen to exist do no harm.
    int CountMeshes() const
    {
        std::vector<int> ids;
        Object::FindAllDerivedInstanceIDs(ClassID(Mesh), &ids);
        return int(ids.size());
    }

    // Meshes for TearDown to destroy. A test that creates a mesh itself, or has a filter make one,
    // must add it here.
    std::vector<Mesh*> m_Meshes;
};
}

TEST_F(MeshFilterTest, TheMeshReferenceIsStoredWithItsMetaFlags)
{
    MeshFilter& filter = Add<MeshFilter>(Make("Stored"));
    TypeTreeNode root;
    GenerateTypeTree(filter, &root);
    EXPECT_EQ(root.m_Type, "MeshFilter");
    ASSERT_FALSE(root.m_Children.empty());
    // Taking the last child also fixes the position of the reference: it has to be the final field
    // in the layout.
    const TypeTreeNode& mesh = root.m_Children.back();
    EXPECT_EQ(mesh.m_Name, "m_Mesh");
    EXPECT_EQ(mesh.m_Type, "PPtr<Mesh>");
    // The two alignment flags are masked out first, so the comparison covers only the remaining
    // ones.
    EXPECT_EQ(mesh.m_MetaFlag & ~TransferMetaFlags(kAlignBytesFlag | kAnyChildUsesAlignBytesFlag), 2050u);
    ASSERT_NE(mesh.FindChild("m_FileID"), nullptr);
    ASSERT_NE(mesh.FindChild("m_PathID"), nullptr);

    // Written and read back into a filter without a mesh, the reference returns.
    Mesh& box = MakeBoxMesh("Box", Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    filter.SetMesh(&box);
    std::vector<UInt8> data;
    WriteObjectToVector(filter, &data);
    // Clearing the reference after writing makes sure that the value found at the end came from
    // the data and was not simply left over.
    filter.SetMesh(nullptr);
    EXPECT_TRUE(filter.GetSharedMesh().IsNull());
    ReadObjectFromVector(&filter, data);
    EXPECT_EQ(filter.GetSharedMesh().GetInstanceID(), box.GetInstanceID());
}

TEST_F(MeshFilterTest, TheSharedMeshIsTheReferenceItself)
{
    MeshFilter& filter = Add<MeshFilter>(Make("Shared"));
    EXPECT_TRUE(filter.GetSharedMesh().IsNull());
    Mesh& box = MakeBoxMesh("Box", Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    filter.SetSharedMesh(PPtr<Mesh>(&box));
    EXPECT_EQ(static_cast<Mesh*>(filter.GetSharedMesh()), &box);
    filter.SetMesh(nullptr);
    // A cleared reference reads as instance ID 0.
    EXPECT_EQ(filter.GetSharedMesh().GetInstanceID(), 0);
}

TEST_F(MeshFilterTest, TheInstantiatedMeshIsMadeOnceAndNamedByTheFilter)
{
    MeshFilter& filter = Add<MeshFilter>(Make("Owner"));
    Mesh& box = MakeBoxMesh("Crate", Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    filter.SetMesh(&box);
    // Taken after the box exists, so that only the copy can raise the count.
    const int before = CountMeshes();

    Mesh* copy = filter.GetInstantiatedMesh();
    ASSERT_NE(copy, nullptr);
    m_Meshes.push_back(copy);
    EXPECT_NE(copy, &box);
    EXPECT_STREQ(copy->GetName(), "Crate Instance");
    // The copy carries the filter's instance ID as its owner, whereas the source mesh keeps 0, as
    // checked at the end.
    EXPECT_EQ(copy->GetOwner(), filter.GetInstanceID());
    EXPECT_EQ(copy->GetVertexCount(), 8);
    // Making the copy also redirects the filter: what it now reports as its shared mesh is the
    // copy and no longer the box.
    EXPECT_EQ(filter.GetSharedMesh().GetInstanceID(), copy->GetInstanceID());
    EXPECT_EQ(CountMeshes(), before + 1);

    // Asked again: the same copy, no further mesh, the reference unchanged.
    EXPECT_EQ(filter.GetInstantiatedMesh(), copy);
    EXPECT_EQ(CountMeshes(), before + 1);
    EXPECT_EQ(filter.GetSharedMesh().GetInstanceID(), copy->GetInstanceID());
    // The shared mesh is untouched.
    EXPECT_EQ(box.GetOwner(), 0);
    EXPECT_STREQ(box.GetName(), "Crate");
}

TEST_F(MeshFilterTest, WithoutASharedMeshTheInstantiatedMeshIsAFreshOneNamedAfterTheGameObject)
{
    MeshFilter& filter = Add<MeshFilter>(Make("Fresh"));
    // With nothing to copy, the filter still returns a mesh, empty and without the "Instance"
    // suffix, and refers to it from then on.
    Mesh* mesh = filter.GetInstantiatedMesh();
    ASSERT_NE(mesh, nullptr);
    m_Meshes.push_back(mesh);
    EXPECT_STREQ(mesh->GetName(), "Fresh");
    EXPECT_EQ(mesh->GetVertexCount(), 0);
    EXPECT_EQ(filter.GetSharedMesh().GetInstanceID(), mesh->GetInstanceID());
    EXPECT_EQ(filter.GetInstantiatedMesh(), mesh);
}

// A box collider reset on a game object with no renderer fits the mesh filter's mesh:
// a box of half sizes (1, 2, 3) about (0, 1, 0) gives size (2, 4, 6) and that centre.
TEST_F(MeshFilterTest, ACollidersResetTakesTheBoundsOfTheMeshFiltersMesh)
{
    GameObject& cube = Make("Cube");
    MeshFilter& filter = Add<MeshFilter>(cube);
    filter.SetMesh(&MakeBoxMesh("Cube", Vector3f(0, 1, 0), Vector3f(1, 2, 3)));
    AABB local;
    ASSERT_TRUE(GetGameObjectLocalAABB(cube, local));
    EXPECT_EQ(local.m_Center, Vector3f(0, 1, 0));
    EXPECT_EQ(local.m_Extent, Vector3f(1, 2, 3));

    // Adding the collider is enough to fit it. The size is twice the half sizes, so (1, 2, 3)
    // becomes (2, 4, 6).
    BoxCollider& box = Add<BoxCollider>(cube);
    EXPECT_EQ(box.GetSize(), Vector3f(2, 4, 6));
    EXPECT_EQ(box.GetCenter(), Vector3f(0, 1, 0));

    // A filter without a mesh gives no bounds: the collider keeps its reset size.
    GameObject& empty = Make("Empty");
    Add<MeshFilter>(empty);
    // Only the return value counts here, since the variable was already filled by the first call.
    EXPECT_FALSE(GetGameObjectLocalAABB(empty, local));
    EXPECT_EQ(Add<BoxCollider>(empty).GetSize(), Vector3f(1, 1, 1));
}

TEST_F(MeshFilterTest, AMeshCollidersResetTakesTheMeshFiltersMeshAndMakesItsShape)
{
    // A floor of two triangles, which the kit cooks into a triangle mesh.
    Mesh& floorMesh = *NewObject<Mesh>();
    m_Meshes.push_back(&floorMesh);
    const Vector3f corners[4] = {Vector3f(-1, 0, -1), Vector3f(-1, 0, 1), Vector3f(1, 0, 1), Vector3f(1, 0, -1)};
    // The two triangles share the diagonal from corner 0 to corner 2 and together cover the square
    // at height zero.
    const uint32_t triangles[6] = {0, 1, 2, 0, 2, 3};
    ASSERT_TRUE(floorMesh.SetVertices(corners, 4));
    ASSERT_TRUE(floorMesh.SetTriangles(triangles, 6, 0, false));
    GameObject& floor = Make("Floor");
    Add<MeshFilter>(floor).SetMesh(&floorMesh);
    MeshCollider& collider = Add<MeshCollider>(floor);
    EXPECT_EQ(collider.GetSharedMeshInstanceID(), floorMesh.GetInstanceID());
    // Asserted because the next line calls through the shape. There isTriangleMesh returns null
    // for a shape of another type, so a non-null result confirms the type.
    ASSERT_NE(collider.GetKitShape(), nullptr);
    EXPECT_NE(collider.GetKitShape()->isTriangleMesh(), nullptr);

    // Without a mesh filter, or with one that names no mesh, the collider names none.
    GameObject& bare = Make("Bare");
    EXPECT_EQ(Add<MeshCollider>(bare).GetSharedMeshInstanceID(), 0);
    GameObject& emptyFilter = Make("EmptyFilter");
    Add<MeshFilter>(emptyFilter);
    // The filter exists but holds no mesh, so the collider ends up without a reference and without
    // a shape.
    MeshCollider& unnamed = Add<MeshCollider>(emptyFilter);
    EXPECT_EQ(unnamed.GetSharedMeshInstanceID(), 0);
    EXPECT_EQ(unnamed.GetKitShape(), nullptr);
}

/*
 * Checks how a mesh turns its collision triangles into the physics kit's triangle and convex
 * meshes: by direct creation, by shared meshes made on first request, and by streams cooked ahead
 * and used up at wake-up. Tests take their geometry mainly from MakeTriangle or MakeCube, then
 * read the kit mesh back or compare the SDK's mesh counts with those SetUp recorded. Meshes from
 * the Create calls are released by the test, while shared ones go with their mesh. Mesh handles
 * are locals of the test bodies, so they die before TearDown releases the SDK.
 */
#include "MeshTestSupport.h"

#include "Kits/Physics/NxPhysics.h"
#include "Runtime/Dynamics/MemoryStream.h"

#include <cmath>
#include <thread>

namespace
{
// Swallows the kit's messages and answers a failed assertion with "continue", so cooking that is
// meant to fail neither fills the test log nor halts the run.
struct QuietOutput : NxUserOutputStream
{
    void reportError(NxErrorCode, const char*, const char*, int) override {}
    NxAssertResponse reportAssertViolation(const char*, const char*, int) override { return NX_AR_CONTINUE; }
    void print(const char*) override {}
};

// Meshes over the physics kit's SDK, released after the test.
class MeshCollision : public MeshTest
{
protected:
    void SetUp() override
    {
        MeshTest::SetUp();
        m_SDK = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, nullptr, &m_Output);
        ASSERT_NE(m_SDK, nullptr);
        // Baselines for the count checks: tests expect these numbers plus what they made
        // themselves, so they don't depend on the SDK starting empty.
        m_Triangles = m_SDK->getNbTriangleMeshes();
        m_Convex = m_SDK->getNbConvexMeshes();
    }

    void TearDown() override
    {
        m_SDK->release();
        MeshTest::TearDown();
    }

    // The triangle (0, 0, 0) (1, 0, 0) (0, 2, 0), or a unit cube's corners with its twelve
    // faces, as collision triangles.
    static void MakeTriangle(Mesh& mesh)
    {
        // The two legs differ in length (x = 1, y = 2), so a test can tell which axis a scale
        // reached.
        const Vector3f p[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 2, 0)};
        const uint32_t t[3] = {0, 1, 2};
        ASSERT_TRUE(mesh.SetVertices(p, 3));
        ASSERT_TRUE(mesh.SetTriangles(t, 3, 0, false));
    }

    static void MakeCube(Mesh& mesh)
    {
        Vector3f corners[8];
        // The bits of i are the coordinates: corner 5 is binary 101 and so lies at (1, 0, 1). The
        // face table relies on this numbering.
        for (int i = 0; i < 8; ++i)
            corners[i] = Vector3f(float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1));
        // Every face is wound outward. For 0, 2, 1 the cross product of the edges (0, 1, 0) and
        // (1, 0, 0) is (0, 0, -1), pointing away from the cube. The hull test needs this to tell
        // inward from outward.
        const uint32_t faces[36] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                    2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
        ASSERT_TRUE(mesh.SetVertices(corners, 8));
        ASSERT_TRUE(mesh.SetTriangles(faces, 36, 0, false));
    }

    NxPhysicsSDK* m_SDK = nullptr;
    QuietOutput m_Output;
    NxU32 m_Triangles = 0, m_Convex = 0;
};

// If the translation leaked into the cooked points, vertex 1 would land at x = 102 rather than 2
// under Scale(2, ...).
Matrix4x4f Scale(float x, float y, float z)
{
    Matrix4x4f m = Matrix4x4f::identity;
    m.Get(0, 0) = x;
    m.Get(1, 1) = y;
    m.Get(2, 2) = z;
    m.Get(0, 3) = 100;  // a translation the cooking leaves out
    return m;
}
}

TEST_F(MeshCollision, OneCollisionTriangleGoesToTheKitTwice)
{
    MeshHandle mesh = MakeMesh();
    MakeTriangle(*mesh);
    ASSERT_EQ(mesh->GetCollisionTriangles().size(), 3u);
    NxTriangleMesh* kit = mesh->CreateTriangleCollisionMesh(Matrix4x4f::identity, 1);
    ASSERT_NE(kit, nullptr);
    // One source triangle comes back as two with the same indices in the same order; the cube's
    // twelve, in a later test, stay twelve.
    ASSERT_EQ(kit->getNbTriangles(), 2u);
    EXPECT_EQ(std::vector<NxU32>(kit->getTriangles(), kit->getTriangles() + 6),
              (std::vector<NxU32>{0, 1, 2, 0, 1, 2}));
    ASSERT_EQ(kit->getNbVertices(), 3u);
    EXPECT_EQ(kit->getVertices()[2].y, 2.0f);
    // A mesh from a Create call belongs to the caller, so the test has to hand it back itself.
    m_SDK->releaseTriangleMesh(*kit);
}

TEST_F(MeshCollision, TooFewIndicesOrNoCollisionVerticesCookNothing)
{
    MeshHandle mesh = MakeMesh();
    const Vector3f p[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 2, 0)};
    ASSERT_TRUE(mesh->SetVertices(p, 3));
    // Both failing calls share this stream, so its write position of 0 shows that neither left a
    // partial result behind.
    MemoryStream stream;
    EXPECT_FALSE(mesh->CookCollisionMesh(false, Matrix4x4f::identity, 1, stream));
    EXPECT_FALSE(mesh->CookCollisionMesh(true, Matrix4x4f::identity, 1, stream));
    EXPECT_EQ(stream.GetWritePosition(), 0u);
    EXPECT_EQ(mesh->CreateCollisionMesh(false, Matrix4x4f::identity, 1), nullptr);
    // A strip whose triangles are all degenerate gives no collision triangles either.
    const uint32_t strip[4] = {0, 0, 1, 1};
    // The strip's triangles are (0, 0, 1) and (0, 1, 1). Each repeats an index, so no triangle is
    // left to collide with and the collision vertex count is 0.
    ASSERT_TRUE(mesh->SetTriangles(strip, 4, 0, true));
    EXPECT_EQ(mesh->GetCollisionVertexCount(), 0);
    EXPECT_FALSE(mesh->CookCollisionMesh(false, Matrix4x4f::identity, 1, stream));
    EXPECT_EQ(m_SDK->getNbTriangleMeshes(), m_Triangles);
}

// Kind bits 2 (uniform) and 4 (non-uniform) bring the matrix's 3x3 part to the points; 1
// (no scale) and 8 alone do not; 8 flips the faces.
TEST_F(MeshCollision, TheScaleMatrixOnlyWithScaleBitsAndFlippedFacesWithTheMirrorBit)
{
    MeshHandle mesh = MakeMesh();
    MakeTriangle(*mesh);
    // The negative z mirrors space, yet the rows without bit 8 expect unflipped faces: the flag
    // decides the winding, not the matrix's sign. The triangle lies in z = 0, so its points don't
    // show the mirroring.
    const Matrix4x4f m = Scale(2, 3, -1);
    struct Case
    {
        int flags;
        float x, y;
        bool flipped;
    };
    // With bit 2 or 4, vertex 1 goes from x = 1 to 1 * 2 = 2 and vertex 2 from y = 2 to 2 * 3 = 6.
    // With 1 or 8 alone they keep 1 and 2.
    const Case cases[] = {{1, 1, 2, false}, {2, 2, 6, false}, {4, 2, 6, false}, {8, 1, 2, true}, {4 | 8, 2, 6, true}};
    for (const Case& c : cases)
    {
        NxTriangleMesh* kit = mesh->CreateTriangleCollisionMesh(m, c.flags);
        ASSERT_NE(kit, nullptr) << c.flags;
        EXPECT_EQ(kit->getVertices()[1].x, c.x) << c.flags;
        EXPECT_EQ(kit->getVertices()[2].y, c.y) << c.flags;
        EXPECT_EQ(kit->getVertices()[1].y, 0.0f) << c.flags;
        // The second index tells the winding: 0, 1, 2 is as given and 0, 2, 1 is flipped.
        EXPECT_EQ(kit->getTriangles()[1], c.flipped ? 2u : 1u) << c.flags;
        m_SDK->releaseTriangleMesh(*kit);
    }
    // The convex hull turns its faces inward with bit 8.
    MeshHandle cube = MakeMesh();
    MakeCube(*cube);
    for (int flags : {1, 8})
    {
        NxConvexMesh* hull = cube->CreateConvexCollisionMesh(Matrix4x4f::identity, flags);
        ASSERT_NE(hull, nullptr);
        EXPECT_EQ(hull->getNbVertices(), 8u);
        const NxVec3* v = hull->getVertices();
        const NxU32* t = hull->getTriangles();
        // The face normal is compared with the direction from the cube's centre to one of the
        // face's corners. A positive dot product means that the face looks outward, which is
        // expected for flag 1 and not for 8.
        const NxVec3 normal = (v[t[1]] - v[t[0]]).cross(v[t[2]] - v[t[0]]);
        EXPECT_EQ(normal.dot(v[t[0]] - NxVec3(0.5f, 0.5f, 0.5f)) > 0, flags == 1);
        m_SDK->releaseConvexMesh(*hull);
    }
}

TEST_F(MeshCollision, SharedKitMeshesAreMadeOnceAndReleasedWithTheMesh)
{
    MeshHandle mesh = MakeMesh();
    MakeCube(*mesh);
    NxTriangleMesh* triangles = mesh->GetSharedTriangleMesh();
    ASSERT_NE(triangles, nullptr);
    // The same pointer on a second request, together with the counts below, shows that the mesh
    // keeps the kit mesh instead of cooking another.
    EXPECT_EQ(mesh->GetSharedTriangleMesh(), triangles);
    EXPECT_EQ(triangles->getNbTriangles(), 12u);
    NxConvexMesh* convex = mesh->GetSharedConvexMesh();
    ASSERT_NE(convex, nullptr);
    EXPECT_EQ(mesh->GetSharedConvexMesh(), convex);
    EXPECT_EQ(m_SDK->getNbTriangleMeshes(), m_Triangles + 1);
    EXPECT_EQ(m_SDK->getNbConvexMeshes(), m_Convex + 1);

    // Once kit meshes are shared, a change makes them stale for colliders; for good.
    EXPECT_FALSE(mesh->IsCollisionDataStale());
    mesh->Awake(kDidLoadFromDisk);
    EXPECT_FALSE(mesh->IsCollisionDataStale());
    // A wake-up from disk leaves the shared meshes valid, but one from code counts as a change.
    // The later disk wake-up doesn't clear the mark again.
    mesh->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
    EXPECT_TRUE(mesh->IsCollisionDataStale());
    mesh->RecalculateBounds();
    mesh->Awake(kDidLoadFromDisk);
    EXPECT_TRUE(mesh->IsCollisionDataStale());

    // Destroying the mesh brings both counts back to the baseline, so the test must not release
    // the shared pointers itself.
    mesh.reset();
    EXPECT_EQ(m_SDK->getNbTriangleMeshes(), m_Triangles);
    EXPECT_EQ(m_SDK->getNbConvexMeshes(), m_Convex);
}

TEST_F(MeshCollision, VertexChangesMakeSharedKitMeshesStale)
{
    MeshHandle plain = MakeMesh();
    MakeTriangle(*plain);
    // Vertex 1 moves from x = 1 to x = 3. The same change is made to a mesh without shared kit
    // meshes, where nothing can go stale, and to one with them.
    const Vector3f p[3] = {Vector3f(0, 0, 0), Vector3f(3, 0, 0), Vector3f(0, 2, 0)};
    ASSERT_TRUE(plain->SetVertices(p, 3));
    EXPECT_FALSE(plain->IsCollisionDataStale());

    MeshHandle shared = MakeMesh();
    MakeTriangle(*shared);
    ASSERT_NE(shared->GetSharedTriangleMesh(), nullptr);
    ASSERT_TRUE(shared->SetVertices(p, 3));
    EXPECT_TRUE(shared->IsCollisionDataStale());
}

TEST_F(MeshCollision, AFailedSharedKitMeshIsTriedAgain)
{
    MeshHandle mesh = MakeMesh();
    // A null result must not be remembered as the answer, or the calls after MakeCube would still
    // give null.
    EXPECT_EQ(mesh->GetSharedConvexMesh(), nullptr);
    EXPECT_EQ(mesh->GetSharedTriangleMesh(), nullptr);
    MakeCube(*mesh);
    EXPECT_NE(mesh->GetSharedConvexMesh(), nullptr);
    EXPECT_NE(mesh->GetSharedTriangleMesh(), nullptr);
    // Nothing was made before the geometry came, so nothing was stale.
    EXPECT_FALSE(mesh->IsCollisionDataStale());
}

// The loading thread cooks into streams (the post-read hook); the wake-up of a mesh it
// loaded (mode 3) makes kit meshes of them and the streams go.
TEST_F(MeshCollision, StreamsCookedOnTheLoadingThreadBecomeKitMeshesAtAwake)
{
    MeshHandle mesh = MakeMesh();
    MakeCube(*mesh);
    mesh->SetMeshUsageFlags(kMeshUsedAsConvexCollider | kMeshUsedAsTriangleCollider);
    // The join comes straight after the start, so the mesh is touched by one thread at a time. The
    // unchanged SDK count below shows that this step makes streams and no kit meshes.
    std::thread loader([&] { mesh->ThreadAwake(); });
    loader.join();
    EXPECT_TRUE(mesh->HasPrecookedTriangleMesh());
    EXPECT_TRUE(mesh->HasPrecookedConvexMesh());
    EXPECT_EQ(m_SDK->getNbTriangleMeshes(), m_Triangles);

    mesh->Awake(kDidLoadFromDisk | kDidLoadThreaded);
    EXPECT_FALSE(mesh->HasPrecookedTriangleMesh());
    EXPECT_FALSE(mesh->HasPrecookedConvexMesh());
    EXPECT_EQ(m_SDK->getNbTriangleMeshes(), m_Triangles + 1);
    EXPECT_EQ(m_SDK->getNbConvexMeshes(), m_Convex + 1);
    EXPECT_FALSE(mesh->IsCollisionDataStale());
    // The shared meshes are those; none is cooked again.
    NxTriangleMesh* triangles = mesh->GetSharedTriangleMesh();
    ASSERT_NE(triangles, nullptr);
    EXPECT_EQ(triangles->getNbTriangles(), 12u);
    mesh->GetSharedConvexMesh();
    EXPECT_EQ(m_SDK->getNbTriangleMeshes(), m_Triangles + 1);
    EXPECT_EQ(m_SDK->getNbConvexMeshes(), m_Convex + 1);

    // Only the kinds the usage flags name are cooked; a stream whose cooking failed makes
    // no kit mesh and goes too.
    MeshHandle flat = MakeMesh();
    flat->SetMeshUsageFlags(kMeshUsedAsConvexCollider);
    flat->PrecookCollisionMeshes();
    // This mesh has no geometry, so its cooking fails, yet the stream counts as present until
    // Awake drops it. The convex count stays at one above the baseline because the first mesh
    // still holds its hull.
    EXPECT_TRUE(flat->HasPrecookedConvexMesh());
    EXPECT_FALSE(flat->HasPrecookedTriangleMesh());
    flat->Awake(kDidLoadFromDisk | kDidLoadThreaded);
    EXPECT_FALSE(flat->HasPrecookedConvexMesh());
    EXPECT_EQ(m_SDK->getNbConvexMeshes(), m_Convex + 1);
}

// A mesh woken by code with a precooked stream (not just read) is stale.
TEST_F(MeshCollision, PrecookedStreamsCountAsSharedForStaleness)
{
    MeshHandle mesh = MakeMesh();
    MakeCube(*mesh);
    mesh->SetMeshUsageFlags(kMeshUsedAsTriangleCollider);
    mesh->PrecookCollisionMeshes();
    // Without kDidLoadFromDisk the wake-up counts as a change, and the waiting stream alone is
    // enough to mark the data stale. A shared mesh can still be had afterwards.
    mesh->Awake(kDidLoadThreaded);
    EXPECT_TRUE(mesh->IsCollisionDataStale());
    EXPECT_NE(mesh->GetSharedTriangleMesh(), nullptr);
}

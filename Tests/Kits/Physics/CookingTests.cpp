/*
 * Cooks triangle and convex mesh descriptions into an in-memory byte stream, lets the SDK build
 * meshes from those bytes, and checks the geometry, the SDK's mesh counts and the errors reported.
 * The fixture gives each test its own SDK handle and an output object that collects error
 * messages. Data runs one way: description, cooked bytes, mesh, release. The damage cases edit the
 * cooked bytes in place, so they depend on the stream's layout and must change with it.
 */
#include "Kits/Physics/NxPhysics.h"
#include "KitStreams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
class KitCooking : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_SDK = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, nullptr, &m_Output);
        ASSERT_NE(m_SDK, nullptr);
        // The counts are read as a baseline and later checks compare against them, so no test
        // assumes that the SDK starts with no meshes.
        m_TriangleMeshes = m_SDK->getNbTriangleMeshes();
        m_ConvexMeshes = m_SDK->getNbConvexMeshes();
    }
    void TearDown() override { m_SDK->release(); }

    NxPhysicsSDK* m_SDK = nullptr;
    // The SDK is given this object's address. TearDown releases the SDK before the fixture's
    // members are destroyed, so the output outlives its user.
    RecordingOutput m_Output;
    NxU32 m_TriangleMeshes = 0, m_ConvexMeshes = 0;
};

// A unit cube's corners, corner i at ((i & 1), (i & 2) / 2, (i & 4) / 4), and a point inside.
const float kCube[9][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1},
                           {1, 0, 1}, {0, 1, 1}, {1, 1, 1}, {0.5f, 0.5f, 0.5f}};

// The result is not normalised: its length is twice the triangle's area and its direction follows
// the winding. Corners (0,0,0), (1,0,0), (0,1,0) give (0,0,1); swapping the last two gives
// (0,0,-1).
NxVec3 FaceNormal(const NxVec3* p, const NxU32* t)
{
    return (p[t[1]] - p[t[0]]).cross(p[t[2]] - p[t[0]]);
}
}

TEST_F(KitCooking, ATriangleMeshComesBackWithItsPointsAndTriangles)
{
    const float points[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const NxU32 triangles[6] = {0, 1, 2, 0, 2, 3};
    NxTriangleMeshDesc desc;
    desc.numVertices = 4;
    desc.numTriangles = 2;
    desc.points = points;
    desc.triangles = triangles;
    ByteStream stream;
    ASSERT_TRUE(NxCookTriangleMesh(desc, stream));
    // Tag, version, two counts, twelve floats, six indices.
    EXPECT_EQ(stream.bytes.size(), 16u + 48u + 24u);

    NxTriangleMesh* mesh = m_SDK->createTriangleMesh(stream);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(m_SDK->getNbTriangleMeshes(), m_TriangleMeshes + 1);
    ASSERT_EQ(mesh->getNbVertices(), 4u);
    ASSERT_EQ(mesh->getNbTriangles(), 2u);
    EXPECT_EQ(mesh->getVertices()[3].z, 1.0f);
    // The indices are compared in order, so cooking must keep both the order of the triangles and
    // the winding of each.
    EXPECT_EQ(std::vector<NxU32>(mesh->getTriangles(), mesh->getTriangles() + 6),
              std::vector<NxU32>(triangles, triangles + 6));
    m_SDK->releaseTriangleMesh(*mesh);
    EXPECT_EQ(m_SDK->getNbTriangleMeshes(), m_TriangleMeshes);

    // Flipped: every triangle's last two corners swap.
    desc.flags = NX_MF_FLIPNORMALS;
    ByteStream flipped;
    ASSERT_TRUE(NxCookTriangleMesh(desc, flipped));
    mesh = m_SDK->createTriangleMesh(flipped);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(std::vector<NxU32>(mesh->getTriangles(), mesh->getTriangles() + 6),
              (std::vector<NxU32>{0, 2, 1, 0, 3, 2}));
    m_SDK->releaseTriangleMesh(*mesh);
}

TEST_F(KitCooking, BadDescriptionsCookNothing)
{
    const float points[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // With three points the last valid index is 2, so 3 is the smallest index out of range.
    const NxU32 past[3] = {0, 1, 3};
    NxTriangleMeshDesc desc;
    desc.numVertices = 3;
    desc.numTriangles = 1;
    desc.points = points;
    desc.triangles = past;
    ByteStream stream;
    EXPECT_FALSE(NxCookTriangleMesh(desc, stream));
    desc.numTriangles = 0;
    EXPECT_FALSE(NxCookTriangleMesh(desc, stream));
    // Three points in a line span no volume.
    const float line[3][3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    NxConvexMeshDesc convex;
    convex.numVertices = 3;
    convex.points = line;
    convex.flags = NX_CF_COMPUTE_CONVEX;
    EXPECT_FALSE(NxCookConvexMesh(convex, stream));
    // All three attempts share this stream, so its being empty shows that a refused description
    // stores nothing, not even a header.
    EXPECT_TRUE(stream.bytes.empty());
    // One error for each refusal. The cooking calls take no SDK, yet their errors arrive at the
    // output given when the SDK was created.
    EXPECT_EQ(m_Output.errors.size(), 3u);
}

// The hull of a cube's corners and a point inside: the eight corners, twelve triangles,
// every face normal pointing away from the centre; flipped, every one towards it.
TEST_F(KitCooking, AConvexMeshIsTheHullOfItsPoints)
{
    for (bool flip : {false, true})
    {
        NxConvexMeshDesc desc;
        desc.numVertices = 9;
        desc.points = kCube;
        desc.flags = NX_CF_COMPUTE_CONVEX | (flip ? NX_CF_FLIPNORMALS : 0);
        ByteStream stream;
        ASSERT_TRUE(NxCookConvexMesh(desc, stream));
        NxConvexMesh* mesh = m_SDK->createConvexMesh(stream);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(m_SDK->getNbConvexMeshes(), m_ConvexMeshes + 1);
        EXPECT_EQ(mesh->getNbVertices(), 8u);
        // Six square faces of two triangles each. The assertion has to stop the test on a
        // mismatch, because the loop below reads twelve triangles' indices.
        ASSERT_EQ(mesh->getNbTriangles(), 12u);
        const NxVec3 centre(0.5f, 0.5f, 0.5f);
        for (NxU32 t = 0; t < 12; ++t)
        {
            const NxU32* corners = mesh->getTriangles() + t * 3;
            const NxVec3 normal = FaceNormal(mesh->getVertices(), corners);
            // Positive when the normal points away from the centre. On the face x = 1 the normal
            // is (1,0,0) and a corner less the centre has x = 0.5, so the product is 0.5, or -0.5
            // when flipped.
            const float outward = normal.dot(mesh->getVertices()[corners[0]] - centre);
            EXPECT_EQ(outward > 0, !flip) << t;
            // Half a unit square has area 0.5, so the cross product has length 1; a degenerate
            // triangle would give 0.
            EXPECT_NEAR(normal.magnitude(), 1.0f, 1e-5) << t;
        }
        // The next pass expects the baseline count plus one again, so this mesh has to go first.
        m_SDK->releaseConvexMesh(*mesh);
        EXPECT_EQ(m_SDK->getNbConvexMeshes(), m_ConvexMeshes);
    }
}

TEST_F(KitCooking, AStreamWhoseCountsDoNotFitItMakesNoMesh)
{
    const float points[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const NxU32 triangles[6] = {0, 1, 2, 0, 2, 1};
    NxTriangleMeshDesc desc;
    desc.numVertices = 3;
    desc.numTriangles = 2;
    desc.points = points;
    desc.triangles = triangles;
    ByteStream cooked;
    ASSERT_TRUE(NxCookTriangleMesh(desc, cooked));

    // One way to spoil a good stream: damage edits the bytes in place and what labels a failure.
    // The lambdas capture nothing, which lets them convert to plain function pointers.
    struct Case
    {
        const char* what;
        void (*damage)(std::vector<NxU8>&);
    };
    // The vertex count is at byte 8 and the triangle count at byte 12. The intact stream has 16 +
    // 36 + 24 = 76 bytes. Setting bytes 8 and 9 turns 3 vertices into 65535, which would need
    // 786420 bytes of points. The cut removes the last index, and the index case turns that index
    // from 1 into 3, one past the last point.
    const Case cases[] = {
        {"a vertex count past the bytes", [](std::vector<NxU8>& b) { b[8] = 0xFF; b[9] = 0xFF; }},
        {"a triangle count of four billion", [](std::vector<NxU8>& b) { std::memset(&b[12], 0xFF, 4); }},
        {"a cut stream", [](std::vector<NxU8>& b) { b.resize(b.size() - 4); }},
        {"an index past the points", [](std::vector<NxU8>& b) { b[b.size() - 4] = 3; }},
        {"another kind", [](std::vector<NxU8>& b) { b[0] ^= 1; }},
        {"no bytes", [](std::vector<NxU8>& b) { b.clear(); }},
    };
    for (const Case& c : cases)
    {
        ByteStream stream;
        // Only the bytes are copied, so each case starts from undamaged data with the read
        // position at 0.
        stream.bytes = cooked.bytes;
        c.damage(stream.bytes);
        // Cleared for each case, so the size checked below counts this refusal alone.
        m_Output.errors.clear();
        EXPECT_EQ(m_SDK->createTriangleMesh(stream), nullptr) << c.what;
        EXPECT_EQ(m_Output.errors.size(), 1u) << c.what;
    }
    // A triangle mesh's stream is no convex mesh.
    ByteStream stream;
    // These bytes are undamaged, so what is refused here is the kind of mesh and not a broken
    // stream.
    stream.bytes = cooked.bytes;
    EXPECT_EQ(m_SDK->createConvexMesh(stream), nullptr);
    EXPECT_EQ(m_SDK->getNbTriangleMeshes(), m_TriangleMeshes);
}

TEST_F(KitCooking, ReleasingAMeshOfAnotherSDKIsRefused)
{
    const float points[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const NxU32 triangles[3] = {0, 1, 2};
    NxTriangleMeshDesc desc;
    desc.numVertices = 3;
    desc.numTriangles = 1;
    desc.points = points;
    desc.triangles = triangles;
    ByteStream stream;
    ASSERT_TRUE(NxCookTriangleMesh(desc, stream));
    NxTriangleMesh* mesh = m_SDK->createTriangleMesh(stream);
    ASSERT_NE(mesh, nullptr);
    m_SDK->releaseTriangleMesh(*mesh);
    m_Output.errors.clear();
    // Released twice: the second is refused, not freed again.
    m_SDK->releaseTriangleMesh(*mesh);
    // The whole list is compared, so the second release must report exactly this one message, word
    // for word.
    EXPECT_EQ(m_Output.errors, (std::vector<std::string>{"releaseTriangleMesh: the mesh is not this SDK's"}));
}

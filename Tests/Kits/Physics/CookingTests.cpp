#include "Kits/Physics/NxPhysics.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// A plain byte stream: stores append, reads take from the front; reads past the end give 0.
struct ByteStream : NxStream
{
    std::vector<NxU8> bytes;
    size_t at = 0;
    template<class T>
    T Read()
    {
        T value = 0;
        readBuffer(&value, sizeof(T));
        return value;
    }
    NxU8 readByte() override { return Read<NxU8>(); }
    NxU16 readWord() override { return Read<NxU16>(); }
    NxU32 readDword() override { return Read<NxU32>(); }
    NxF32 readFloat() override { return Read<NxF32>(); }
    NxF64 readDouble() override { return Read<NxF64>(); }
    void readBuffer(void* buffer, NxU32 size) override
    {
        if (at + size > bytes.size())
            return;
        std::memcpy(buffer, bytes.data() + at, size);
        at += size;
    }
    NxStream& storeByte(NxU8 v) override { return storeBuffer(&v, 1); }
    NxStream& storeWord(NxU16 v) override { return storeBuffer(&v, 2); }
    NxStream& storeDword(NxU32 v) override { return storeBuffer(&v, 4); }
    NxStream& storeFloat(NxF32 v) override { return storeBuffer(&v, 4); }
    NxStream& storeDouble(NxF64 v) override { return storeBuffer(&v, 8); }
    NxStream& storeBuffer(const void* buffer, NxU32 size) override
    {
        const NxU8* p = static_cast<const NxU8*>(buffer);
        bytes.insert(bytes.end(), p, p + size);
        return *this;
    }
    NxU32 getReadableBytes() const override { return NxU32(bytes.size() - at); }
};

struct RecordingOutput : NxUserOutputStream
{
    std::vector<std::string> errors;
    void reportError(NxErrorCode, const char* message, const char*, int) override { errors.push_back(message); }
    NxAssertResponse reportAssertViolation(const char*, const char*, int) override { return NX_AR_CONTINUE; }
    void print(const char*) override {}
};

class KitCooking : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_SDK = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, nullptr, &m_Output);
        ASSERT_NE(m_SDK, nullptr);
        m_TriangleMeshes = m_SDK->getNbTriangleMeshes();
        m_ConvexMeshes = m_SDK->getNbConvexMeshes();
    }
    void TearDown() override { m_SDK->release(); }

    NxPhysicsSDK* m_SDK = nullptr;
    RecordingOutput m_Output;
    NxU32 m_TriangleMeshes = 0, m_ConvexMeshes = 0;
};

// A unit cube's corners, corner i at ((i & 1), (i & 2) / 2, (i & 4) / 4), and a point inside.
const float kCube[9][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1},
                           {1, 0, 1}, {0, 1, 1}, {1, 1, 1}, {0.5f, 0.5f, 0.5f}};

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
    EXPECT_TRUE(stream.bytes.empty());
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
        ASSERT_EQ(mesh->getNbTriangles(), 12u);
        const NxVec3 centre(0.5f, 0.5f, 0.5f);
        for (NxU32 t = 0; t < 12; ++t)
        {
            const NxU32* corners = mesh->getTriangles() + t * 3;
            const NxVec3 normal = FaceNormal(mesh->getVertices(), corners);
            const float outward = normal.dot(mesh->getVertices()[corners[0]] - centre);
            EXPECT_EQ(outward > 0, !flip) << t;
            EXPECT_NEAR(normal.magnitude(), 1.0f, 1e-5) << t;
        }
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

    struct Case
    {
        const char* what;
        void (*damage)(std::vector<NxU8>&);
    };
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
        stream.bytes = cooked.bytes;
        c.damage(stream.bytes);
        m_Output.errors.clear();
        EXPECT_EQ(m_SDK->createTriangleMesh(stream), nullptr) << c.what;
        EXPECT_EQ(m_Output.errors.size(), 1u) << c.what;
    }
    // A triangle mesh's stream is no convex mesh.
    ByteStream stream;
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
    EXPECT_EQ(m_Output.errors, (std::vector<std::string>{"releaseTriangleMesh: the mesh is not this SDK's"}));
}

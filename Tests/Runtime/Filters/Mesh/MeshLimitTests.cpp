/*
 * Checks that a mesh refuses bad vertex, channel and index data without side effects, and what an
 * accepted change of vertex count does to the other channels and to the bounds. The setter
 * refusals share one path: build a small four-vertex mesh, register a game object as its user,
 * take a snapshot, call the setter under a log capture, then require false, exactly one error, an
 * equal snapshot and no recorded event. The user has to be registered before the call, or the
 * check for events would have no listener behind it. Error texts are compared word for word.
 */
#include "MeshTestSupport.h"
#include "Common/LogCapture.h"

#include <cstring>

namespace
{
// Adds the shared log check to the common mesh fixture. It is meant for a capture opened just
// before the refused call, since any earlier entry would raise the count.
class MeshLimits : public MeshTest
{
protected:
    // The single error a refused operation logged.
    static void ExpectOnlyError(const LogCapture& log, const char* message)
    {
        // Asserted rather than expected, so that an empty log returns here before Entries()[0] is
        // read. The return leaves only this helper; the calling test carries on.
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Entries()[0].message, message);
        EXPECT_EQ(log.Entries()[0].logType, kLogTypeError);
    }
};

// Everything a refused change must leave as it was.
struct MeshState
{
    // Raw bytes covering all sub-meshes, so a change anywhere in the buffer shows, whichever
    // triangle list it belongs to.
    std::vector<uint8_t> indices;
    std::vector<SubMesh> subMeshes;
    std::vector<Vector3f> vertices, normals;
    std::vector<Vector4f> tangents;
    std::vector<Vector2f> uv, uv1;
    std::vector<ColorRGBA32> colors;
    // The number of influences only; their values take no part in the comparison.
    size_t skin;
    AABB bounds;

    // Copies the contents instead of keeping references, so the snapshot stays as it was while the
    // mesh is changed afterwards.
    explicit MeshState(const Mesh& m)
        : indices(m.GetIndexBuffer().begin(), m.GetIndexBuffer().end()),
          vertices(m.GetVertices().begin(), m.GetVertices().end()),
          normals(m.GetNormals().begin(), m.GetNormals().end()),
          tangents(m.GetTangents().begin(), m.GetTangents().end()),
          uv(m.GetUV().begin(), m.GetUV().end()),
          uv1(m.GetUV1().begin(), m.GetUV1().end()),
          colors(m.GetColors().begin(), m.GetColors().end()),
          skin(m.GetSkin().size()),
          bounds(m.GetBounds())
    {
        for (int i = 0; i < m.GetSubMeshCount(); ++i)
            subMeshes.push_back(m.GetSubMesh(i));
    }

    // Compares channel by channel, so a failure names the part that changed. The tests call it on
    // a fresh snapshot of the mesh, with the earlier one as the argument.
    void ExpectSame(const MeshState& o) const
    {
        EXPECT_EQ(indices, o.indices);
        // Must stop here when the counts differ, because the loop below indexes both lists by the
        // size of the first.
        ASSERT_EQ(subMeshes.size(), o.subMeshes.size());
        // Comparing whole structs byte by byte also covers fields added to SubMesh later. It would
        // compare padding too, if the struct had any.
        for (size_t i = 0; i < subMeshes.size(); ++i)
            EXPECT_EQ(std::memcmp(&subMeshes[i], &o.subMeshes[i], sizeof(SubMesh)), 0) << "sub-mesh " << i;
        EXPECT_EQ(vertices, o.vertices);
        EXPECT_EQ(normals, o.normals);
        EXPECT_EQ(tangents, o.tangents);
        EXPECT_EQ(uv, o.uv);
        EXPECT_EQ(uv1, o.uv1);
        EXPECT_EQ(colors, o.colors);
        EXPECT_EQ(skin, o.skin);
        EXPECT_EQ(bounds, o.bounds);
    }
};

// Four positions with a normal each and one triangle using vertex 3.
MeshHandle MakeTriangleMesh()
{
    MeshHandle mesh = MakeMesh();
    const std::vector<Vector3f> positions = QuadPositions();
    const std::vector<Vector3f> normals(4, Vector3f(0, 0, 1));
    // Index 3 is the highest of four vertices, so dropping even one vertex leaves the triangle
    // pointing outside the mesh.
    const uint16_t triangle[3] = {0, 1, 3};
    // Positions go first: the normals must match their count and the indices must stay below it.
    // EXPECT is used because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(mesh->SetVertices(positions.data(), 4));
    EXPECT_TRUE(mesh->SetNormals(normals.data(), 4));
    EXPECT_TRUE(mesh->SetIndices(triangle, 3, 0, kIndices16Bit));
    return mesh;
}
}

TEST_F(MeshLimits, AtMost65535Vertices)
{
    MeshHandle mesh = MakeTriangleMesh();
    auto user = MakeUser("u");
    mesh->AddObjectUser(user->node);
    const MeshState before(*mesh);

    // One more than the largest accepted count, so 65536 and 65535 pin the limit from both sides.
    std::vector<Vector3f> many(65536, Vector3f(1, 2, 3));
    {
        // The block ends this capture before the next one opens, so the error logged here is not
        // counted in the check of the accepted call.
        LogCapture log;
        EXPECT_FALSE(mesh->SetVertices(many.data(), 65536));
        // The figure in the text is not the tested limit: 65535 vertices are accepted below.
        ExpectOnlyError(log, "Mesh.vertices is too large. A mesh may not have more than 65000 vertices.");
    }
    MeshState(*mesh).ExpectSame(before);
    EXPECT_TRUE(Events().empty());

    LogCapture log;
    EXPECT_TRUE(mesh->SetVertices(many.data(), 65535));
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(mesh->GetVertexCount(), 65535);
    // The normals grew from 4 together with the positions, although only positions were supplied.
    EXPECT_EQ(mesh->GetNormals().size(), 65535u);
}

TEST_F(MeshLimits, FewerVerticesThanTheTrianglesReferenceAreRefused)
{
    MeshHandle mesh = MakeTriangleMesh();
    auto user = MakeUser("u");
    mesh->AddObjectUser(user->node);
    const MeshState before(*mesh);
    // Three vertices allow indices 0 to 2, while the triangle (0, 1, 3) needs a fourth. The values
    // differ from the old positions, so a partial write would show in the snapshot.
    const std::vector<Vector3f> three(3, Vector3f(5, 5, 5));
    LogCapture log;
    EXPECT_FALSE(mesh->SetVertices(three.data(), 3));
    ExpectOnlyError(log, "Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced "
                         "by the triangles array.");
    MeshState(*mesh).ExpectSame(before);
    EXPECT_TRUE(Events().empty());
}

TEST_F(MeshLimits, ChannelsOfTheWrongSizeAreRefused)
{
    // The mesh has four vertices, so each of these sizes is wrong: 3, 1 and 2 are too few, 5 is
    // too many. A channel has to match exactly, not merely be long enough.
    const std::vector<Vector3f> normals(3);
    const std::vector<Vector4f> tangents(5);
    const std::vector<Vector2f> uv(1);
    const std::vector<ColorRGBA> colors(2, ColorRGBA(1, 1, 1, 1));
    const std::vector<BoneInfluence> skin(3);
    struct Row
    {
        // A lambda without captures converts to this plain function pointer, and const void* lets
        // setters of different element types share one table. The count is fixed inside each
        // lambda and must equal the size of the array that data points to.
        bool (*set)(Mesh&, const void*);
        const void* data;
        const char* message;
    };
    const Row rows[] = {
        {[](Mesh& m, const void* d) { return m.SetNormals(static_cast<const Vector3f*>(d), 3); }, normals.data(),
         "Mesh.normals is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array."},
        {[](Mesh& m, const void* d) { return m.SetTangents(static_cast<const Vector4f*>(d), 5); }, tangents.data(),
         "Mesh.tangents is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array."},
        {[](Mesh& m, const void* d) { return m.SetUV(static_cast<const Vector2f*>(d), 1); }, uv.data(),
         "Mesh.uv is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array."},
        {[](Mesh& m, const void* d) { return m.SetUV1(static_cast<const Vector2f*>(d), 1); }, uv.data(),
         "Mesh.uv1 is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array."},
        {[](Mesh& m, const void* d) { return m.SetColors(static_cast<const ColorRGBA*>(d), 2); }, colors.data(),
         "Mesh.colors is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array."},
        {[](Mesh& m, const void* d) { return m.SetBoneWeights(static_cast<const BoneInfluence*>(d), 3); },
         skin.data(),
         "Mesh.boneWeights is out of bounds. The supplied array needs to be the same size as the Mesh.vertices "
         "array."},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.message);
        // A new mesh and user for each row, so one row cannot influence the next.
        MeshHandle mesh = MakeTriangleMesh();
        auto user = MakeUser("u");
        mesh->AddObjectUser(user->node);
        // Drops whatever was recorded up to now, leaving only events caused by this row's call.
        Events().clear();
        const MeshState before(*mesh);
        LogCapture log;
        EXPECT_FALSE(row.set(*mesh, row.data));
        ExpectOnlyError(log, row.message);
        MeshState(*mesh).ExpectSame(before);
        EXPECT_TRUE(Events().empty());
        // Unlinks the user while it and the mesh both still exist; they go out of scope at the end
        // of the row.
        user->node.RemoveFromList();
    }
}

TEST_F(MeshLimits, RefusedIndicesChangeNothing)
{
    // Every value is a valid vertex, so the rows using this array can only fail on the sub-mesh
    // index or the count.
    const uint16_t five[5] = {0, 1, 2, 0, 2};
    // With four vertices the last valid index is 3, so 4 is the first one out of range.
    const uint16_t tooHigh[3] = {0, 1, 4};
    const uint32_t tooHigh32[3] = {0, 1, 65536};
    struct Row
    {
        const char* name;
        const void* indices;
        // The options tell how to read the untyped pointer: kIndices16Bit for uint16_t values, 0
        // for uint32_t. A row's flag must match the type of its array.
        int count, subMesh, options;
        const char* message;
    };
    // Each row breaks one rule and keeps the others, so the expected message identifies the check
    // that refused it. The mesh has a single sub-mesh, which makes 1 and -1 the nearest indices
    // outside the range.
    const Row rows[] = {
        {"no indices", nullptr, 3, 0, kIndices16Bit, "failed setting triangles. triangles is NULL"},
        {"past the last sub-mesh", five, 3, 1, kIndices16Bit,
         "Failed setting triangles. Submesh index is out of bounds."},
        {"negative sub-mesh", five, 3, -1, kIndices16Bit, "Failed setting triangles. Submesh index is out of bounds."},
        {"list of five", five, 5, 0, kIndices16Bit,
         "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3."},
        {"vertex 4 of 4", tooHigh, 3, 0, kIndices16Bit,
         "Failed setting triangles. Some indices are referencing out of bounds vertices."},
        // Would alias vertex 0 once narrowed to 16 bits.
        {"32-bit index past 65535", tooHigh32, 3, 0, 0,
         "Failed setting triangles. Some indices are referencing out of bounds vertices."},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        MeshHandle mesh = MakeTriangleMesh();
        auto user = MakeUser("u");
        mesh->AddObjectUser(user->node);
        Events().clear();
        const MeshState before(*mesh);
        LogCapture log;
        EXPECT_FALSE(mesh->SetIndices(row.indices, row.count, row.subMesh, row.options));
        ExpectOnlyError(log, row.message);
        MeshState(*mesh).ExpectSame(before);
        EXPECT_TRUE(Events().empty());
        user->node.RemoveFromList();
    }
}

TEST_F(MeshLimits, TrianglesOfAMissingSubMeshAreRefused)
{
    MeshHandle mesh = MakeTriangleMesh();
    // The call appends, so existing content must survive a refusal. No result is returned, which
    // leaves the log and this list as the only evidence.
    std::vector<uint32_t> triangles = {9, 9};
    LogCapture log;
    mesh->AppendSubMeshTriangles(triangles, 1);
    ExpectOnlyError(log, "Failed getting triangles. Submesh index is out of bounds.");
    EXPECT_EQ(triangles, (std::vector<uint32_t>{9, 9}));
}

TEST_F(MeshLimits, ANewVertexCountResizesEveryPresentChannel)
{
    MeshHandle mesh = MakeMesh();
    const Vector3f three[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    const Vector3f normals[3] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    const Vector2f uv[3] = {Vector2f(0.1f, 0.2f), Vector2f(0.3f, 0.4f), Vector2f(0.5f, 0.6f)};
    const ColorRGBA colors[3] = {ColorRGBA(1, 0, 0, 1), ColorRGBA(0, 1, 0, 1), ColorRGBA(0, 0, 1, 0)};
    const Vector4f tangents[3] = {Vector4f(1, 0, 0, 1), Vector4f(0, 1, 0, -1), Vector4f(0, 0, 1, -1)};
    ASSERT_TRUE(mesh->SetVertices(three, 3));
    ASSERT_TRUE(mesh->SetNormals(normals, 3));
    ASSERT_TRUE(mesh->SetUV(uv, 3));
    ASSERT_TRUE(mesh->SetColors(colors, 3));
    ASSERT_TRUE(mesh->SetTangents(tangents, 3));

    // The first three positions repeat the old ones and two are added, so elements 3 and 4 of each
    // channel are the ones the mesh has to fill in.
    const Vector3f five[5] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(9, 9, 9),
                              Vector3f(-9, -9, -9)};
    ASSERT_TRUE(mesh->SetVertices(five, 5));
    ASSERT_EQ(mesh->GetNormals().size(), 5u);
    ASSERT_EQ(mesh->GetColors().size(), 5u);
    ASSERT_EQ(mesh->GetUV().size(), 5u);
    ASSERT_EQ(mesh->GetTangents().size(), 5u);
    // A channel that was never set stays empty instead of being created with default values.
    EXPECT_TRUE(mesh->GetUV1().empty());
    // Added colours are white and added UVs zero, not repeats of the third elements (0, 0, 255, 0)
    // and (0.5, 0.6). For normals and tangents the expected value happens to equal the third
    // element supplied.
    for (int i = 3; i < 5; ++i)
    {
        EXPECT_EQ(mesh->GetNormals()[i], Vector3f(0, 0, 1));
        EXPECT_EQ(mesh->GetColors()[i], ColorRGBA32(255, 255, 255, 255));
        EXPECT_EQ(mesh->GetUV()[i], Vector2f(0, 0));
        EXPECT_EQ(mesh->GetTangents()[i], Vector4f(0, 0, 1, -1));
    }
    // Existing elements keep their values. The float colour (0, 0, 1, 0) is held as bytes, so 1
    // becomes 255.
    EXPECT_EQ(mesh->GetColors()[2], ColorRGBA32(0, 0, 255, 0));

    // The mesh has no triangles, so nothing references the dropped vertex and shrinking to two is
    // allowed.
    const Vector3f two[2] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0)};
    ASSERT_TRUE(mesh->SetVertices(two, 2));
    EXPECT_EQ(mesh->GetNormals().size(), 2u);
    EXPECT_EQ(mesh->GetUV()[1], Vector2f(0.3f, 0.4f));
}

TEST_F(MeshLimits, OnlyTheFirstPositionsOfAnEmptyMeshMoveTheBounds)
{
    MeshHandle mesh = MakeMesh();
    const std::vector<Vector3f> positions = QuadPositions();
    ASSERT_TRUE(mesh->SetVertices(positions.data(), 3));
    // (0,0,0), (2,0,0), (0,4,0): min (0,0,0), max (2,4,0).
    EXPECT_EQ(mesh->GetBounds(), AABB(Vector3f(1, 2, 0), Vector3f(1, 2, 0)));
    // The fourth position lies at z = -6, outside the current box, yet the mesh already had
    // vertices, so the box stays until it is recalculated.
    ASSERT_TRUE(mesh->SetVertices(positions.data(), 4));
    EXPECT_EQ(mesh->GetBounds(), AABB(Vector3f(1, 2, 0), Vector3f(1, 2, 0)));
    mesh->RecalculateBounds();
    // With (1,1,-6): min (0,0,-6), max (2,4,0).
    EXPECT_EQ(mesh->GetBounds(), AABB(Vector3f(1, 2, -3), Vector3f(1, 2, 3)));
}

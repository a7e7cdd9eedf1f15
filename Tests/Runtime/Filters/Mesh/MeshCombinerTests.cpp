// Combining meshes: channels, sub-meshes, strips and lists, matrices, skins and refusals.
#include "MeshTestSupport.h"
#include "Common/LogCapture.h"

#include "Runtime/Filters/Mesh/MeshCombiner.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <cstring>

namespace
{
// Builds small sources with known vertices and indices. Quad and Strip return a handle, so they
// check with EXPECT: the ASSERT macros need a function returning void.
class MeshCombiner : public MeshTest
{
protected:
    // Four vertices at (x0 + 0|1, 0|1, 0) and one list sub-mesh of two triangles.
    MeshHandle Quad(float x0, bool normals = true)
    {
        MeshHandle mesh = MakeMesh();
        const Vector3f p[4] = {Vector3f(x0, 0, 0), Vector3f(x0 + 1, 0, 0), Vector3f(x0, 1, 0), Vector3f(x0 + 1, 1, 0)};
        const uint16_t indices[6] = {0, 2, 1, 1, 2, 3};
        EXPECT_TRUE(mesh->SetVertices(p, 4));
        EXPECT_TRUE(mesh->SetIndices(indices, 6, 0, kIndices16Bit));
        if (normals)
        {
            // The normals differ between some of the vertices, so a combination that shifted the
            // channel by a few entries would be noticed.
            const Vector3f n[4] = {Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(1, 0, 0), Vector3f(0, 0, 1)};
            EXPECT_TRUE(mesh->SetNormals(n, 4));
        }
        return mesh;
    }

    // n vertices on the x axis and one strip sub-mesh 0, 1, ..., count - 1 (mod n).
    MeshHandle Strip(int vertices, int count)
    {
        MeshHandle mesh = MakeMesh();
        std::vector<Vector3f> p;
        for (int i = 0; i < vertices; ++i)
            p.push_back(Vector3f(float(i), float(i % 2), 0));
        std::vector<uint16_t> indices;
        // Indices wrap around when count exceeds the vertex count: Strip(4, 5) gives 0, 1, 2, 3,
        // 0. With a smaller count, as in Strip(5, 3), the last vertices go unnamed.
        for (int i = 0; i < count; ++i)
            indices.push_back(uint16_t(i % vertices));
        EXPECT_TRUE(mesh->SetVertices(p.data(), vertices));
        EXPECT_TRUE(mesh->SetIndices(indices.data(), count, 0, kIndices16Bit | kIndicesTriangleStrip));
        return mesh;
    }

    // Reads the raw index bytes as 16-bit values, two bytes each, so it fits meshes with 16-bit
    // indices; a 32-bit buffer would come out as twice as many halves.
    static std::vector<uint16_t> Indices(const Mesh& mesh)
    {
        std::vector<uint16_t> out(mesh.GetIndexBuffer().size() / 2);
        std::memcpy(out.data(), mesh.GetIndexBuffer().data(), out.size() * 2);
        return out;
    }

    // The matrix is stored here in any case, but takes effect when CombineMeshes is called with
    // its last argument true.
    static CombineInstance Instance(Mesh* mesh, int subMesh = 0, const Matrix4x4f& m = Matrix4x4f::identity)
    {
        CombineInstance c;
        c.mesh = mesh;
        c.subMeshIndex = subMesh;
        c.transform = m;
        return c;
    }
};

// Written as Index16({...}), the list sits inside parentheses, which keeps the test macros from
// splitting it at its commas.
typedef std::vector<uint16_t> Index16;
} // namespace

TEST_F(MeshCombiner, TwoQuadsMergedGiveOneListWithTheSecondsIndicesRaised)
{
    MeshHandle a = Quad(0), b = Quad(5), out = MakeMesh();
    // The third argument merges all sources into one sub-mesh; the fourth says whether the
    // instances' matrices are applied.
    CombineMeshes({Instance(a.get()), Instance(b.get())}, *out, true, false);
    EXPECT_EQ(out->GetVertexCount(), 8);
    ASSERT_EQ(out->GetSubMeshCount(), 1);
    const SubMesh& sub = out->GetSubMesh(0);
    EXPECT_EQ(sub.firstByte, 0u);
    EXPECT_EQ(sub.indexCount, 12u);
    EXPECT_EQ(sub.isTriStrip, 0u);
    EXPECT_EQ(sub.triangleCount, 4u);
    EXPECT_TRUE(out->GetUse16BitIndices());
    // The second quad's vertices follow the first's four, so its 0, 2, 1 becomes 4, 6, 5. Vertex 5
    // is then its vertex 1, at x = 5 + 1 = 6.
    EXPECT_EQ(Indices(*out), Index16({0, 2, 1, 1, 2, 3, 4, 6, 5, 5, 6, 7}));
    EXPECT_EQ(out->GetVertices()[5], Vector3f(6, 0, 0));
    // The box holds both quads: x from 0 to 6, y from 0 to 1.
    EXPECT_EQ(out->GetBounds().m_Center, Vector3f(3, 0.5f, 0));
    EXPECT_EQ(out->GetBounds().m_Extent, Vector3f(3, 0.5f, 0));
}

TEST_F(MeshCombiner, UnmergedEachSourceGetsItsOwnSubMeshOverItsOwnVertices)
{
    MeshHandle a = Quad(0), b = Quad(5), out = MakeMesh();
    CombineMeshes({Instance(a.get()), Instance(nullptr), Instance(b.get())}, *out, false, false);
    // The null source is skipped and gets no sub-mesh.
    ASSERT_EQ(out->GetSubMeshCount(), 2);
    struct Row
    {
        uint32_t firstByte, indexCount, triangleCount, firstVertex, vertexCount;
    };
    // The second sub-mesh starts after six indices of two bytes each, at byte 12, and its vertices
    // start after the first quad's four. Its row is the second one although its source was third
    // in the list.
    const Row rows[2] = {{0, 6, 2, 0, 4}, {12, 6, 2, 4, 4}};
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        const SubMesh& s = out->GetSubMesh(i);
        EXPECT_EQ(s.firstByte, rows[i].firstByte);
        EXPECT_EQ(s.indexCount, rows[i].indexCount);
        EXPECT_EQ(s.isTriStrip, 0u);
        EXPECT_EQ(s.triangleCount, rows[i].triangleCount);
        EXPECT_EQ(s.firstVertex, rows[i].firstVertex);
        EXPECT_EQ(s.vertexCount, rows[i].vertexCount);
    }
    // Sub-mesh 1's box is the second quad's: x 5 to 6.
    EXPECT_EQ(out->GetSubMesh(1).localAABB.m_Center, Vector3f(5.5f, 0.5f, 0));
}

TEST_F(MeshCombiner, ASourceWithoutAChannelGetsItsDefaultsAndLaterSourcesStayAligned)
{
    // The three sources carry different channels, and normals come from the middle one alone.
    // Defaults therefore have to be filled in both before and after real data, or later values
    // would slide onto the wrong vertices.
    MeshHandle a = Quad(0, false), b = Quad(5, true), c = Quad(9, false), out = MakeMesh();
    const Vector2f uv[4] = {Vector2f(0.1f, 0.2f), Vector2f(0.3f, 0.4f), Vector2f(0.5f, 0.6f), Vector2f(0.7f, 0.8f)};
    ASSERT_TRUE(c->SetUV(uv, 4));
    const ColorRGBA red[4] = {ColorRGBA(1, 0, 0, 1), ColorRGBA(1, 0, 0, 1), ColorRGBA(1, 0, 0, 1), ColorRGBA(1, 0, 0, 1)};
    ASSERT_TRUE(a->SetColors(red, 4));
    Vector4f tangents[4];
    for (Vector4f& t : tangents)
        t = Vector4f(0, 0, 1, -1);
    ASSERT_TRUE(b->SetTangents(tangents, 4));
    CombineMeshes({Instance(a.get()), Instance(b.get()), Instance(c.get())}, *out, true, false);
    ASSERT_EQ(out->GetVertexCount(), 12);
    ASSERT_EQ(out->GetNormals().size(), 12u);
    ASSERT_EQ(out->GetUV().size(), 12u);
    ASSERT_EQ(out->GetColors().size(), 12u);
    ASSERT_EQ(out->GetTangents().size(), 12u);
    // A channel that none of the sources has stays absent, rather than being filled with defaults.
    EXPECT_TRUE(out->GetUV1().empty());
    for (int i = 0; i < 12; ++i)
    {
        SCOPED_TRACE(i);
        const int k = i % 4;
        const Vector3f bNormals[4] = {Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(1, 0, 0), Vector3f(0, 0, 1)};
        // i / 4 is the source and k the vertex within it. Sources without the channel get the
        // normal (0, 1, 0), the UV (0, 0), white, and the tangent (1, 0, 0, 1).
        EXPECT_EQ(out->GetNormals()[i], i / 4 == 1 ? bNormals[k] : Vector3f(0, 1, 0));
        EXPECT_EQ(out->GetUV()[i], i / 4 == 2 ? uv[k] : Vector2f(0, 0));
        const ColorRGBA32 color = out->GetColors()[i];
        // Colours set as floats come back as bytes, so red's 1 reads as 255.
        EXPECT_EQ(color, i / 4 == 0 ? ColorRGBA32(255, 0, 0, 255) : ColorRGBA32(255, 255, 255, 255));
        EXPECT_EQ(out->GetTangents()[i], i / 4 == 1 ? Vector4f(0, 0, 1, -1) : Vector4f(1, 0, 0, 1));
    }
}

// Every other triangle of a strip has its winding swapped, so the second strip must begin at an
// even position to keep its faces the right way round. The join repeats indices, and triangles
// with a repeated index draw nothing.
TEST_F(MeshCombiner, StripsJoinWithDegenerateTrianglesThatKeepTheWinding)
{
    struct Row
    {
        int first, second;
        Index16 expected;
        // A strip of n indices draws n - 2 triangles, so the first row gives 2 + 2. Its ten joined
        // indices would count as eight triangles if the degenerate ones were included.
        uint32_t triangles;  // drawn triangles: the sources' own
    };
    // Second strip's vertices start at the first's vertex count (4).
    const Row rows[] = {
        {4, 4, {0, 1, 2, 3, 3, 4, 4, 5, 6, 7}, 2 + 2},
        {5, 4, {0, 1, 2, 3, 0, 0, 4, 4, 4, 5, 6, 7}, 3 + 2},
    };
    // After four indices the join is 3, 4 and the second strip starts at position 6. After five it
    // is 0, 4, 4, one index longer, so that the start falls on position 8 and not on the odd 7.
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.first);
        MeshHandle a = Strip(4, row.first), b = Strip(4, row.second), out = MakeMesh();
        CombineMeshes({Instance(a.get()), Instance(b.get())}, *out, true, false);
        ASSERT_EQ(out->GetSubMeshCount(), 1);
        EXPECT_EQ(Indices(*out), row.expected);
        EXPECT_EQ(out->GetSubMesh(0).indexCount, uint32_t(row.expected.size()));
        EXPECT_NE(out->GetSubMesh(0).isTriStrip, 0u);
        EXPECT_EQ(out->GetSubMesh(0).triangleCount, row.triangles);
        EXPECT_EQ(out->GetSubMesh(0).vertexCount, 8u);
    }
    // Unmerged, each strip keeps its own range after the join.
    MeshHandle a = Strip(4, 5), b = Strip(4, 4), out = MakeMesh();
    CombineMeshes({Instance(a.get()), Instance(b.get())}, *out, false, false);
    ASSERT_EQ(out->GetSubMeshCount(), 2);
    EXPECT_EQ(out->GetSubMesh(0).firstByte, 0u);
    EXPECT_EQ(out->GetSubMesh(0).indexCount, 5u);
    EXPECT_EQ(out->GetSubMesh(0).triangleCount, 3u);
    // The first strip's 5 indices and the 3 of the join come before it: 8 * 2 = 16 bytes. The join
    // lies between the two ranges and belongs to neither, which is why the first still counts 5.
    EXPECT_EQ(out->GetSubMesh(1).firstByte, 16u);
    EXPECT_EQ(out->GetSubMesh(1).indexCount, 4u);
    EXPECT_EQ(out->GetSubMesh(1).firstVertex, 4u);
    EXPECT_EQ(out->GetSubMesh(1).vertexCount, 4u);
}

TEST_F(MeshCombiner, AListAmongStripsMakesEverythingLists)
{
    MeshHandle strip = Strip(4, 4), quad = Quad(0), out = MakeMesh();
    // One list is enough to turn the strip into a list, even though the strip comes first. Leaving
    // it as it was would make its four indices be read as triples.
    CombineMeshes({Instance(strip.get()), Instance(quad.get())}, *out, true, false);
    ASSERT_EQ(out->GetSubMeshCount(), 1);
    EXPECT_EQ(out->GetSubMesh(0).isTriStrip, 0u);
    // The strip 0 1 2 3 as triangles (0 1 2) and (2 1 3), then the quad moved by 4.
    EXPECT_EQ(Indices(*out), Index16({0, 1, 2, 2, 1, 3, 4, 6, 5, 5, 6, 7}));
    // Two triangles from the strip and two from the quad. The strip's second triangle, 1 2 3, is
    // written as 2 1 3 to undo the swapped winding of odd strip triangles.
    EXPECT_EQ(out->GetSubMesh(0).triangleCount, 4u);
}

// Each sub-mesh's box holds just the vertices its indices name; the mesh's box holds all.
TEST_F(MeshCombiner, SubMeshBoxesHoldOnlyTheVerticesTheirIndicesName)
{
    // A unit quad at the origin with a vertex at (9, 9, 9) amid its own that no index names.
    MeshHandle spare = MakeMesh();
    const Vector3f p[5] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(9, 9, 9), Vector3f(0, 1, 0), Vector3f(1, 1, 0)};
    // The indices step over 2, the far vertex, so a box taken from the whole vertex range would
    // reach to 9 and be caught.
    const uint16_t quadIndices[6] = {0, 3, 1, 1, 3, 4};
    ASSERT_TRUE(spare->SetVertices(p, 5));
    ASSERT_TRUE(spare->SetIndices(quadIndices, 6, 0, kIndices16Bit));
    MeshHandle quad = Quad(5), out = MakeMesh();
    Matrix4x4f lift;
    // Every row passes this matrix, but the rows with useMatrices false must give boxes that are
    // not lifted.
    lift.SetTranslate(Vector3f(0, 0, 2));

    struct Row
    {
        const char* what;
        bool merge, useMatrices;
        std::vector<AABB> subMeshes; // centre and extent
    };
    // For the merged rows the named vertices run from x = 0 to 6, hence centre 3 and extent 3. The
    // lift by 2 moves the centres along z and leaves the extents alone.
    const Row rows[] = {
        {"apart", false, false,
         {AABB(Vector3f(0.5f, 0.5f, 0), Vector3f(0.5f, 0.5f, 0)), AABB(Vector3f(5.5f, 0.5f, 0), Vector3f(0.5f, 0.5f, 0))}},
        {"merged", true, false, {AABB(Vector3f(3, 0.5f, 0), Vector3f(3, 0.5f, 0))}},
        {"apart, lifted by 2", false, true,
         {AABB(Vector3f(0.5f, 0.5f, 2), Vector3f(0.5f, 0.5f, 0)), AABB(Vector3f(5.5f, 0.5f, 2), Vector3f(0.5f, 0.5f, 0))}},
        {"merged, lifted by 2", true, true, {AABB(Vector3f(3, 0.5f, 2), Vector3f(3, 0.5f, 0))}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        // All rows write into the same output, so boxes left over from the row before would show
        // up here.
        CombineMeshes({Instance(spare.get(), 0, lift), Instance(quad.get(), 0, lift)}, *out, row.merge, row.useMatrices);
        ASSERT_EQ(out->GetSubMeshCount(), int(row.subMeshes.size()));
        for (size_t i = 0; i < row.subMeshes.size(); ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(out->GetSubMesh(int(i)).localAABB.m_Center, row.subMeshes[i].m_Center);
            EXPECT_EQ(out->GetSubMesh(int(i)).localAABB.m_Extent, row.subMeshes[i].m_Extent);
        }
        // The whole box reaches the unnamed vertex: x, y from 0 to 9 and z from 0 to 9
        // (lifted: 2 to 11).
        const float z = row.useMatrices ? 2.0f : 0.0f;
        EXPECT_EQ(out->GetBounds().m_Center, Vector3f(4.5f, 4.5f, 4.5f + z));
        EXPECT_EQ(out->GetBounds().m_Extent, Vector3f(4.5f, 4.5f, 4.5f));
    }

    // Strips: all four vertices (i, i % 2, 0) of the first, three of the second's five.
    MeshHandle whole = Strip(4, 4), part = Strip(5, 3);
    // The second strip names vertices 0, 1 and 2 of its five, so x runs from 0 to 2: centre 1 and
    // extent 1. With all five it would run to 4.
    CombineMeshes({Instance(whole.get()), Instance(part.get())}, *out, false, false);
    ASSERT_EQ(out->GetSubMeshCount(), 2);
    EXPECT_EQ(out->GetSubMesh(0).localAABB.m_Center, Vector3f(1.5f, 0.5f, 0));
    EXPECT_EQ(out->GetSubMesh(0).localAABB.m_Extent, Vector3f(1.5f, 0.5f, 0));
    EXPECT_EQ(out->GetSubMesh(1).localAABB.m_Center, Vector3f(1, 0.5f, 0));
    EXPECT_EQ(out->GetSubMesh(1).localAABB.m_Extent, Vector3f(1, 0.5f, 0));
}

// Positions are copied in blocks of four points and a few kilobytes: sources of every
// remainder, and longer than one block, land whole, both into a new mesh and over the last
// combination.
TEST_F(MeshCombiner, EveryPositionLandsWhateverTheSourcesVertexCount)
{
    // Divided by four these leave the remainders 3, 1, 2, 3, 1, 2 and 0. At twelve bytes a point,
    // 350 points take 4200 bytes and 700 take 8400.
    const int sizes[] = {3, 5, 6, 7, 9, 350, 700};
    std::vector<MeshHandle> sources;
    std::vector<CombineInstance> instances;
    for (int n : sizes)
    {
        // The handles stay in this vector so that the meshes behind the instances' pointers live
        // through both passes.
        sources.push_back(Strip(n, n));
        instances.push_back(Instance(sources.back().get()));
    }
    MeshHandle out = MakeMesh();
    for (const char* pass : {"new", "again"})
    {
        SCOPED_TRACE(pass);
        CombineMeshes(instances, *out, false, false);
        // This has to stop the test on a mismatch, because the loop below reads as many points
        // through a bare pointer.
        ASSERT_EQ(out->GetVertexCount(), 3 + 5 + 6 + 7 + 9 + 350 + 700);
        const Vector3f* p = out->GetVertices().data();
        int at = 0;
        // "at" runs on through the combined vertices while i starts again at each source, so every
        // point is compared with its own source's pattern.
        for (int n : sizes)
            for (int i = 0; i < n; ++i, ++at)
                ASSERT_EQ(p[at], Vector3f(float(i), float(i % 2), 0)) << "vertex " << i << " of " << n;
        // x from 0 to 699, y from 0 to 1.
        EXPECT_EQ(out->GetBounds().m_Center, Vector3f(349.5f, 0.5f, 0));
        EXPECT_EQ(out->GetBounds().m_Extent, Vector3f(349.5f, 0.5f, 0));
        // The second source has five vertices, x from 0 to 4, so half its width is 2.
        EXPECT_EQ(out->GetSubMesh(1).localAABB.m_Extent, Vector3f(2, 0.5f, 0));
    }
}

// Whether a source's indices name all its vertices is kept between combinations, and
// answered anew after every change of its indices, sub-meshes or vertex count.
TEST_F(MeshCombiner, ASourceKeepsWhetherItsIndicesNameEveryVertexUntilTheyChange)
{
    const Vector3f p[5] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(9, 9, 9),
                           Vector3f(5, 5, 5)};
    // Both lists have six indices, so the change between them can't be noticed from the count. The
    // first names vertices 0 to 3, the second leaves out 3, the one at (9, 9, 9).
    const uint16_t every[6] = {0, 1, 2, 1, 3, 2}, three[6] = {0, 1, 2, 0, 2, 1};
    const AABB toNine(Vector3f(4.5f, 4.5f, 4.5f), Vector3f(4.5f, 4.5f, 4.5f));
    const AABB unitTriangle(Vector3f(0.5f, 0.5f, 0), Vector3f(0.5f, 0.5f, 0));
    MeshHandle source = MakeMesh(), out = MakeMesh();
    // Combines the source alone and gives the resulting sub-mesh's box. If there isn't exactly one
    // sub-mesh it gives a box at (-1, -1, -1), which matches neither expected box, so the check
    // fails instead of reading a sub-mesh that isn't there.
    auto combinedBox = [&] {
        CombineMeshes({Instance(source.get())}, *out, false, false);
        return out->GetSubMeshCount() == 1 ? out->GetSubMesh(0).localAABB : AABB(Vector3f(-1, -1, -1), Vector3f::zero);
    };
    auto expectBox = [](const AABB& box, const AABB& expected) {
        EXPECT_EQ(box.m_Center, expected.m_Center);
        EXPECT_EQ(box.m_Extent, expected.m_Extent);
    };

    EXPECT_FALSE(source->SubMeshNamesEveryVertex(0)); // no vertices
    ASSERT_TRUE(source->SetVertices(p, 4));
    ASSERT_TRUE(source->SetIndices(every, 6, 0, kIndices16Bit));
    EXPECT_TRUE(source->SubMeshNamesEveryVertex(0));
    expectBox(combinedBox(), toNine);
    // The same number of indices, written in place, leaving (9, 9, 9) out.
    ASSERT_TRUE(source->SetIndices(three, 6, 0, kIndices16Bit));
    // An answer kept from the earlier indices would still be true here, and the box below would
    // wrongly reach to 9.
    EXPECT_FALSE(source->SubMeshNamesEveryVertex(0));
    expectBox(combinedBox(), unitTriangle);
    ASSERT_TRUE(source->SetIndices(every, 6, 0, kIndices16Bit));
    expectBox(combinedBox(), toNine);
    // A fifth vertex, (5, 5, 5), that no index names.
    ASSERT_TRUE(source->SetVertices(p, 5));
    // The indices haven't changed, but there is one vertex more to name. The sub-mesh box still
    // reaches 9 because vertex 3 is named as before.
    EXPECT_FALSE(source->SubMeshNamesEveryVertex(0));
    expectBox(combinedBox(), toNine);
    // The fifth vertex lies inside the box from 0 to 9, so the whole mesh's box doesn't grow.
    EXPECT_EQ(out->GetBounds().m_Extent, Vector3f(4.5f, 4.5f, 4.5f));
    // Going back to four vertices must also bring the answer back to true without the indices
    // being set again.
    ASSERT_TRUE(source->SetVertices(p, 4));
    EXPECT_TRUE(source->SubMeshNamesEveryVertex(0));

    // A second, empty sub-mesh; sub-meshes that are not there.
    source->SetSubMeshCount(2);
    // Adding a sub-mesh doesn't alter the answer for the first. An empty sub-mesh, an index past
    // the end and a negative one are all answered with false.
    EXPECT_TRUE(source->SubMeshNamesEveryVertex(0));
    EXPECT_FALSE(source->SubMeshNamesEveryVertex(1));
    EXPECT_FALSE(source->SubMeshNamesEveryVertex(2));
    EXPECT_FALSE(source->SubMeshNamesEveryVertex(-1));
    source->SetSubMeshCount(0);
    EXPECT_FALSE(source->SubMeshNamesEveryVertex(0));
    // The sub-mesh that comes back after a count of 0 gets fresh indices, and the answer has to
    // follow these rather than what was known of the removed one.
    source->SetSubMeshCount(1);
    ASSERT_TRUE(source->SetIndices(every, 6, 0, kIndices16Bit));
    EXPECT_TRUE(source->SubMeshNamesEveryVertex(0));
    source->Clear();
    EXPECT_FALSE(source->SubMeshNamesEveryVertex(0));
}

// Combining into a mesh that already holds a combination writes over what it held: the
// result is the one a new mesh gets, whether the sizes match or not.
TEST_F(MeshCombiner, CombiningAgainIntoTheSameMeshGivesWhatANewMeshGets)
{
    // The output first takes a strip source with tangents and UVs, which the later sources lack.
    // This gives the second combination something to shrink, to change and to drop.
    MeshHandle bare = Quad(0, false), lit = Quad(3), big = Strip(9, 9), out = MakeMesh();
    Vector4f tangents[9];
    for (Vector4f& t : tangents)
        t = Vector4f(0, 0, 1, 1);
    ASSERT_TRUE(big->SetTangents(tangents, 9));
    const Vector2f uv[9] = {};
    ASSERT_TRUE(big->SetUV(uv, 9));
    CombineMeshes({Instance(big.get()), Instance(lit.get())}, *out, true, false);
    ASSERT_EQ(out->GetVertexCount(), 13);

    // The first pass goes from 13 vertices down to 8; the second finds an output that already has
    // the right size. Both must equal a mesh that was empty before.
    for (int pass = 0; pass < 2; ++pass) // other sizes first, then the same sizes again
    {
        SCOPED_TRACE(pass);
        CombineMeshes({Instance(bare.get()), Instance(lit.get())}, *out, false, false);
        MeshHandle fresh = MakeMesh();
        CombineMeshes({Instance(bare.get()), Instance(lit.get())}, *fresh, false, false);
        ASSERT_EQ(out->GetVertexCount(), 8);
        // Vertex 5 is the second quad's vertex 1, at x = 3 + 1 = 4.
        EXPECT_EQ(out->GetVertices()[5], Vector3f(4, 0, 0));
        ASSERT_EQ(out->GetNormals().size(), 8u);
        EXPECT_EQ(out->GetNormals()[0], Vector3f(0, 1, 0)); // the bare quad's default
        EXPECT_EQ(out->GetNormals()[4], Vector3f(0, 0, -1));
        // Tangents and UVs came from the strip source of the first combination. Neither quad has
        // them, so they must go and not linger with old values.
        EXPECT_TRUE(out->GetTangents().empty());
        EXPECT_TRUE(out->GetUV().empty());
        EXPECT_EQ(Indices(*out), Index16({0, 2, 1, 1, 2, 3, 4, 6, 5, 5, 6, 7}));
        EXPECT_TRUE(out->GetVertices() == fresh->GetVertices());
        EXPECT_TRUE(out->GetNormals() == fresh->GetNormals());
        EXPECT_EQ(Indices(*out), Indices(*fresh));
        ASSERT_EQ(out->GetSubMeshCount(), 2);
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_EQ(out->GetSubMesh(i).firstByte, fresh->GetSubMesh(i).firstByte);
            EXPECT_EQ(out->GetSubMesh(i).localAABB.m_Center, fresh->GetSubMesh(i).localAABB.m_Center);
        }
        // The quads span x from 0 to 1 and from 3 to 4, so the centre is 2. With the old
        // nine-vertex strip still counted, it would lie at 4.
        EXPECT_EQ(out->GetBounds().m_Center, Vector3f(2, 0.5f, 0));
    }
}

TEST_F(MeshCombiner, MatricesMovePositionsAndTurnDirectionsWithoutTheirScale)
{
    MeshHandle a = Quad(1), out = MakeMesh();
    Vector4f tangents[4];
    for (Vector4f& t : tangents)
        t = Vector4f(1, 0, 0, -1);
    ASSERT_TRUE(a->SetTangents(tangents, 4));
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2, 2, 2));
    CombineMeshes({Instance(a.get(), 0, scale)}, *out, true, true);
    // Vertex 3 of Quad(1) is (2, 1, 0), which doubles to (4, 2, 0). The normals below keep length
    // 1 although the matrix would double them.
    EXPECT_EQ(out->GetVertices()[3], Vector3f(4, 2, 0));
    EXPECT_EQ(out->GetNormals()[0], Vector3f(0, 0, -1));
    EXPECT_EQ(out->GetNormals()[2], Vector3f(1, 0, 0));

    // A quarter turn about z with a translation and a scale of 3 along x: the normal (1, 0, 0)
    // turns to (0, 1, 0), the tangent likewise, w kept; the point (1, 1, 0) goes to (-1, 3, 5).
    Matrix4x4f turn;
    turn.SetIdentity();
    // Get takes the row and then the column, so a column holds where one axis goes. Column 0
    // becomes (0, 3, 0) and column 1 (-1, 0, 0).
    turn.Get(0, 0) = 0;
    turn.Get(1, 0) = 3;  // x maps to 3y
    turn.Get(0, 1) = -1; // y maps to -x
    turn.Get(1, 1) = 0;
    turn.Get(0, 3) = 0;
    turn.Get(1, 3) = 0;
    turn.Get(2, 3) = 5;
    CombineMeshes({Instance(a.get(), 0, turn)}, *out, true, true);
    EXPECT_EQ(out->GetVertices()[2], Vector3f(-1, 3, 5));
    // The matrix alone would give (0, 3, 0); the expected length of 1 shows that the scale is
    // taken out again.
    EXPECT_EQ(out->GetNormals()[2], Vector3f(0, 1, 0));
    // The tangent's w is -1 at the start, so a version that reset it to the default 1 would be
    // caught.
    EXPECT_EQ(out->GetTangents()[0], Vector4f(0, 1, 0, -1));
    // Without use-matrices the matrix is ignored.
    CombineMeshes({Instance(a.get(), 0, turn)}, *out, true, false);
    EXPECT_EQ(out->GetVertices()[2], Vector3f(1, 1, 0));
}

TEST_F(MeshCombiner, SkinnedSourcesAppendTheirBindPosesAndMoveTheirBoneIndices)
{
    MeshHandle a = Quad(0), b = Quad(3), plain = Quad(6), out = MakeMesh();
    // Gives each of the four vertices one bone at full weight and marks the bind poses by their x
    // translation, 10 * poses + i. Two poses become 20 and 21, three become 30, 31 and 32, so each
    // pose tells which source it came from.
    auto skin = [](Mesh& mesh, int poses, int bone) {
        std::vector<BoneInfluence> weights(4);
        for (BoneInfluence& w : weights)
        {
            w.weight[0] = 1;
            w.boneIndex[0] = bone;
        }
        ASSERT_TRUE(mesh.SetBoneWeights(weights.data(), 4));
        std::vector<Matrix4x4f> bind(static_cast<size_t>(poses));
        for (int i = 0; i < poses; ++i)
        {
            bind[size_t(i)].SetIdentity();
            bind[size_t(i)].Get(0, 3) = float(10 * poses + i);
        }
        mesh.SetBindPoses(bind.data(), poses);
    };
    skin(*a, 2, 1);
    skin(*b, 3, 0);
    CombineMeshes({Instance(a.get()), Instance(b.get()), Instance(plain.get())}, *out, true, false);
    // The poses are appended in source order, 2 + 3 = 5. The plain quad adds none.
    ASSERT_EQ(out->GetBindPose().size(), 5u);
    const float translations[5] = {20, 21, 30, 31, 32};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(out->GetBindPose()[i].Get(0, 3), translations[i]) << i;
    ASSERT_EQ(out->GetSkin().size(), 12u);
    EXPECT_EQ(out->GetSkin()[0].boneIndex[0], 1);
    // The second source's bone 0 follows the first source's two poses, so it becomes 0 + 2 = 2.
    // Unmoved, it would point at a pose of the other source.
    EXPECT_EQ(out->GetSkin()[4].boneIndex[0], 2);
    EXPECT_EQ(out->GetSkin()[4].weight[0], 1.0f);
    // The unskinned source gets empty records.
    EXPECT_EQ(out->GetSkin()[8].weight[0], 0.0f);
    EXPECT_EQ(out->GetSkin()[8].boneIndex[0], 0);
}

TEST_F(MeshCombiner, CollisionTrianglesAreMovedOntoTheCombinedVertices)
{
    MeshHandle a = Quad(0), b = Quad(5), out = MakeMesh();
    // The sources get their collision triangles before the combination, which then has something
    // to carry over.
    a->RecalculateCollisionTriangles();
    b->RecalculateCollisionTriangles();
    CombineMeshes({Instance(a.get()), Instance(b.get())}, *out, false, false);
    // Collision indices are 32 bits wide and raised by the vertices before them, like the drawn
    // ones: 0, 2, 1 of the second quad becomes 4, 6, 5. They form one run although the sub-meshes
    // stay apart.
    const std::vector<uint32_t> expected = {0, 2, 1, 1, 2, 3, 4, 6, 5, 5, 6, 7};
    EXPECT_EQ(std::vector<uint32_t>(out->GetCollisionTriangles().begin(), out->GetCollisionTriangles().end()),
              expected);
    EXPECT_EQ(out->GetCollisionVertexCount(), 8);
}

TEST_F(MeshCombiner, RefusalsAreLoggedAndLeaveTheOutputUnchanged)
{
    // The output already holds a quad at x = 9, so a refusal that came after the writing had begun
    // would show in its vertices or indices.
    MeshHandle quad = Quad(0), strip = Strip(4, 4), out = Quad(9);
    struct Row
    {
        const char* message;
        std::vector<CombineInstance> instances;
    };
    // The two range messages tell which pass refused: the first names the index, the second
    // doesn't. In the last row the quad, a list, comes first, so the strip's bad index is left to
    // the second pass.
    const Row rows[] = {
        {"Output mesh can't be the same as one of the input meshes!", {Instance(quad.get()), Instance(out.get())}},
        // Checked in the first pass while every sub-mesh seen is a strip.
        {"Submesh index out of range: 1!", {Instance(strip.get()), Instance(quad.get(), 1)}},
        {"Submesh index out of range: -1!", {Instance(strip.get(), -1)}},
        // After a list, the second pass checks the rest.
        {"Submesh index out of range!", {Instance(quad.get()), Instance(strip.get(), 1)}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.message);
        // A new capture for each row keeps the count at one message per refusal.
        LogCapture log;
        CombineMeshes(row.instances, *out, true, false);
        // Must stop the test when nothing was logged, since the next line reads the first entry.
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Entries()[0].message, row.message);
        EXPECT_EQ(out->GetVertexCount(), 4);
        EXPECT_EQ(out->GetVertices()[0], Vector3f(9, 0, 0));
        EXPECT_EQ(Indices(*out), Index16({0, 2, 1, 1, 2, 3}));
    }
}

TEST_F(MeshCombiner, MoreVerticesThanSixteenBitIndicesReachAreRefused)
{
    // 2 x 32768 = 65536 vertices: one past the last index 16 bits can name.
    MeshHandle big = MakeMesh(), out = Quad(9);
    // The positions are all alike because this test is about counts and indices. 32767 is the last
    // index, so the source uses its full range.
    std::vector<Vector3f> p(32768, Vector3f(1, 2, 3));
    ASSERT_TRUE(big->SetVertices(p.data(), int(p.size())));
    const uint16_t indices[3] = {0, 1, 32767};
    ASSERT_TRUE(big->SetIndices(indices, 3, 0, kIndices16Bit));
    LogCapture log;
    // The same mesh may appear twice as a source; what is refused here is the total number of
    // vertices.
    CombineMeshes({Instance(big.get()), Instance(big.get())}, *out, true, false);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_TRUE(log.Contains("65536 vertices")) << log.Entries()[0].message;
    EXPECT_EQ(out->GetVertexCount(), 4);

    // 65535 in all is fine, and the last index reaches the last vertex.
    MeshHandle rest = MakeMesh();
    std::vector<Vector3f> q(32767, Vector3f(4, 5, 6));
    ASSERT_TRUE(rest->SetVertices(q.data(), int(q.size())));
    const uint16_t last[3] = {0, 1, 32766};
    ASSERT_TRUE(rest->SetIndices(last, 3, 0, kIndices16Bit));
    // The refusal above left one message in the capture, which would otherwise spoil the check for
    // none.
    log.Clear();
    CombineMeshes({Instance(big.get()), Instance(rest.get())}, *out, true, false);
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(out->GetVertexCount(), 65535);
    // The second source starts at vertex 32768, so its last index 32766 becomes 65534, which names
    // the last of the 65535 vertices.
    EXPECT_EQ(Indices(*out), Index16({0, 1, 32767, 32768, 32769, 65534}));
}

TEST_F(MeshCombiner, ThirtyTwoBitSourceIndicesAreReadInTheirOwnWidth)
{
    // A stored mesh with 32-bit indices: the 16-bit form of a quad rewritten with
    // m_Use16BitIndices 0 and each index widened to four bytes.
    MeshHandle quad = Quad(0), out = MakeMesh();
    std::vector<uint8_t> bytes;
    WriteObjectToVector(*quad, &bytes);
    // Reads four bytes at any offset by copying them, as the offset needn't suit an aligned read.
    // at() throws when the offset itself is past the end.
    auto u32 = [&](size_t at) {
        uint32_t v;
        std::memcpy(&v, &bytes.at(at), 4);
        return v;
    };
    // Appends the value with its lowest byte first, the order in which the 16-bit indices are also
    // taken apart below.
    auto put = [](std::vector<uint8_t>& b, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(uint8_t(v >> (8 * i)));
    };
    // The name is stored as a four-byte length and its characters, then padded to a multiple of
    // four. A name of five characters would take 4 + 5 = 9 bytes, rounded up to 12.
    size_t at = (4 + u32(0) + 3) & ~size_t(3);  // after m_Name
    const size_t use16At = at;
    // The checks on the way (1, one sub-mesh, 12 bytes) confirm that the offsets hit the fields
    // they are meant for. If the stored layout changes, the test stops here instead of rewriting
    // the wrong bytes.
    ASSERT_EQ(u32(use16At), 1u);
    const uint32_t subMeshes = u32(at + 4);
    ASSERT_EQ(subMeshes, 1u);
    // The 8 bytes are the index-width field and the sub-mesh count, the 48 the single sub-mesh
    // record. "at" then stands on the byte length of the index buffer.
    at += 8 + 48 + 4;  // the sub-mesh, then m_MeshCompression and its alignment
    const uint32_t indexBytes = u32(at);
    ASSERT_EQ(indexBytes, 12u);
    std::vector<uint8_t> rewritten(bytes.begin(), bytes.begin() + ptrdiff_t(at));
    // The field was just checked to be 1, so clearing its lowest byte makes all four bytes zero.
    rewritten[use16At] = 0;
    // The new byte length: six indices of four bytes, in place of 6 * 2 = 12.
    put(rewritten, 24);
    // The old indices start four bytes after "at", past their length. Each is put together from
    // its low and high byte and written out as four bytes.
    for (size_t i = 0; i < 6; ++i)
        put(rewritten, uint32_t(bytes[at + 4 + 2 * i]) | uint32_t(bytes[at + 5 + 2 * i]) << 8);
    // The rest follows unchanged from behind the old twelve index bytes. Both 12 and 24 are
    // multiples of four, so the later fields keep their alignment.
    rewritten.insert(rewritten.end(), bytes.begin() + ptrdiff_t(at + 4 + 12), bytes.end());
    MeshHandle wide = MakeMesh();
    ReadObjectFromVector(wide.get(), rewritten);
    // Confirms that the rewritten bytes were read as a 32-bit mesh; otherwise the combination
    // below would prove nothing about the width.
    ASSERT_FALSE(wide->GetUse16BitIndices());
    ASSERT_EQ(wide->GetSubMesh(0).indexCount, 6u);

    // Read as 16-bit values, the wide source's first six would be 0, 0, 2, 0, 1, 0. The expected
    // 4, 6, 5 comes out when each index is taken as four bytes, raised by 4 and stored in two.
    CombineMeshes({Instance(quad.get()), Instance(wide.get())}, *out, true, false);
    EXPECT_EQ(Indices(*out), Index16({0, 2, 1, 1, 2, 3, 4, 6, 5, 5, 6, 7}));
}

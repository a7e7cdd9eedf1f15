// Batched draws of mesh renderers on the recording GL table: dynamic batches moved into the
// device's dynamic buffer, static runs of one combined mesh, and what keeps items apart.
#include "MeshRendererTestSupport.h"
#include "RecordedGLValues.h"
#include "Common/LogCapture.h"

#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Filters/Mesh/MeshCombiner.h"

#include <cmath>
#include <functional>
#include <cstring>

namespace
{

class MeshBatching : public MeshRendererTest
{
protected:
    // Material slot `slot` of the renderer, as the forward loop queues it.
    void Queue(MeshRenderer& renderer, const VertexChannelBindings& bindings, int slot = 0)
    {
        const TransformInfo info = InfoOf(renderer);
        m_Batcher.Add(renderer, renderer.GetSubsetIndex(slot), &bindings, info, info.transformType);
    }

    // A mesh of n vertices along x drawn by one sub-mesh: a list (0, 1, n - 1) or a strip of
    // `stripIndices` indices 0, 1, ...
    Mesh* Line(int n, int stripIndices = 0)
    {
        Mesh* mesh = NewMesh();
        std::vector<Vector3f> p, normals(size_t(n), Vector3f(0, 0, 1));
        std::vector<Vector2f> uv(size_t(n), Vector2f(0, 0));
        for (int i = 0; i < n; ++i)
            p.push_back(Vector3f(float(i), float(i % 2), 0));
        EXPECT_TRUE(mesh->SetVertices(p.data(), n));
        EXPECT_TRUE(mesh->SetNormals(normals.data(), n));
        EXPECT_TRUE(mesh->SetUV(uv.data(), n));
        if (stripIndices > 0)
        {
            std::vector<uint16_t> strip;
            for (int i = 0; i < stripIndices; ++i)
                strip.push_back(uint16_t(i));
            EXPECT_TRUE(mesh->SetIndices(strip.data(), stripIndices, 0, kIndices16Bit | kIndicesTriangleStrip));
        }
        else
        {
            const uint16_t list[3] = {0, 1, uint16_t(n - 1)};
            EXPECT_TRUE(mesh->SetIndices(list, 3, 0, kIndices16Bit));
        }
        return mesh;
    }

    std::vector<RecordingGLES::Call> DrawCalls() const { return m_GL.Named("drawElements"); }

    static std::vector<uint16_t> IndicesOf(const RecordingGLES::Call& draw)
    {
        const int count = int(draw.args.at(1));
        const uint16_t* at = static_cast<const uint16_t*>(draw.pointers.back());
        return std::vector<uint16_t>(at, at + count);
    }

    bool Enabled(double capability) const
    {
        bool on = false;
        for (const RecordingGLES::Call& call : m_GL.Calls())
        {
            if (call.args == std::vector<double>({capability}))
            {
                if (call.name == "enable")
                    on = true;
                else if (call.name == "disable")
                    on = false;
            }
        }
        return on;
    }

    DynamicBatcher m_Batcher;
};
typedef std::vector<uint16_t> Index16;
} // namespace

TEST_F(MeshBatching, TwoSmallCubesOfOnePassShareOneDrawOfWorldSpaceVertices)
{
    Mesh* cube = Cube();
    MeshRenderer& a = MakeRenderer(cube, Vector3f(3, 0, 0));
    MeshRenderer& b = MakeRenderer(cube, Vector3f(0, 5, 0));
    const VertexChannelBindings bindings = PositionNormalUV();
    m_Device->ResetFrameStats();
    Queue(a, bindings);
    Queue(b, bindings);
    EXPECT_EQ(m_GL.Count("drawElements"), 0u);
    m_Batcher.Flush();

    const auto draws = DrawCalls();
    ASSERT_EQ(draws.size(), 1u) << m_GL.Dump();
    EXPECT_EQ(draws[0].args.at(0), kTriangles);
    const Index16 indices = IndicesOf(draws[0]);
    ASSERT_EQ(indices.size(), 72u);
    for (int i = 0; i < 36; ++i)
    {
        const uint16_t own = reinterpret_cast<const uint16_t*>(cube->GetIndexBuffer().data())[i];
        EXPECT_EQ(indices[size_t(i)], own);
        EXPECT_EQ(indices[size_t(36 + i)], own + 24);
    }
    // The vertices are moved by each object's matrix; position, normal and UV interleaved.
    const auto pointers = m_GL.Named("vertexPointer");
    ASSERT_FALSE(pointers.empty());
    EXPECT_EQ(pointers.back().args.at(2), 32);
    const uint8_t* vertices = static_cast<const uint8_t*>(pointers.back().pointers.back());
    for (int v = 0; v < 48; ++v)
    {
        Vector3f p, n;
        std::memcpy(&p, vertices + 32 * v, 12);
        std::memcpy(&n, vertices + 32 * v + 12, 12);
        const Vector3f offset = v < 24 ? Vector3f(3, 0, 0) : Vector3f(0, 5, 0);
        EXPECT_EQ(p, cube->GetVertices()[v % 24] + offset) << v;
        EXPECT_EQ(n, cube->GetNormals()[v % 24]) << v;
    }
    // Drawn in world space.
    EXPECT_TRUE(m_Device->GetWorldMatrix().IsIdentity());
    const GfxDeviceStats& stats = m_Device->GetFrameStats();
    EXPECT_EQ(stats.draw.calls, 1);
    EXPECT_EQ(stats.batch.batches, 1);
    EXPECT_EQ(stats.batch.objects, 2);
    EXPECT_EQ(stats.batch.vertices, 48);
    EXPECT_EQ(stats.batch.primitives, 24);
}

TEST_F(MeshBatching, WithDynamicBatchingOffEachCubeIsItsOwnDraw)
{
    m_BuildSettings->enableDynamicBatching = false;
    Mesh* cube = Cube();
    MeshRenderer& a = MakeRenderer(cube, Vector3f(3, 0, 0));
    MeshRenderer& b = MakeRenderer(cube, Vector3f(0, 5, 0));
    const VertexChannelBindings bindings = PositionNormalUV();
    Queue(a, bindings);
    Queue(b, bindings);
    m_Batcher.Flush();
    const auto draws = DrawCalls();
    ASSERT_EQ(draws.size(), 2u);
    // From the mesh's own buffer, each under its own matrix: the last is b's.
    for (const auto& draw : draws)
        EXPECT_EQ(static_cast<const void*>(draw.pointers.back()), cube->GetIndexBuffer().data());
    EXPECT_FLOAT_EQ(m_Device->GetWorldMatrix().Get(1, 3), 5);
    EXPECT_EQ(m_Device->GetFrameStats().batch.batches, 0);
}

TEST_F(MeshBatching, OnlyMeshesOfAtMostNineHundredChannelVerticesAreMovedOnTheCPU)
{
    const VertexChannelBindings bindings = PositionNormalUV();
    struct Row
    {
        int vertices;
        size_t draws;
    };
    // Three channels: 300 x 3 = 900 batch, 301 x 3 = 903 do not.
    for (const Row& row : {Row{300, 1}, Row{301, 2}})
    {
        SCOPED_TRACE(row.vertices);
        Mesh* mesh = Line(row.vertices);
        MeshRenderer& a = MakeRenderer(mesh);
        MeshRenderer& b = MakeRenderer(mesh, Vector3f(0, 0, 1));
        m_GL.Clear();
        Queue(a, bindings);
        Queue(b, bindings);
        m_Batcher.Flush();
        EXPECT_EQ(DrawCalls().size(), row.draws);
    }
}

TEST_F(MeshBatching, AStripAfterAStripJoinsWithTwoIndicesAndEvensOutAnOddCount)
{
    const VertexChannelBindings bindings = PositionNormalUV();
    // A strip of 4 (vertices 0..3) then one of 5 (vertices 4..8): the join repeats 3 and 4,
    // and the odd strip's last index comes once more.
    const Index16 expected = {0, 1, 2, 3, 3, 4, 4, 5, 6, 7, 8, 8};

    // Dynamic: two meshes of their own.
    Mesh* four = Line(4, 4);
    Mesh* five = Line(5, 5);
    Queue(MakeRenderer(four), bindings);
    Queue(MakeRenderer(five), bindings);
    m_Batcher.Flush();
    auto draws = DrawCalls();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].args.at(0), kTriangleStrip);
    EXPECT_EQ(IndicesOf(draws[0]), expected);

    // Static: the two combined into one mesh of two sub-meshes, one renderer each.
    Mesh* combined = NewMesh();
    CombineInstance sources[2];
    sources[0].mesh = four;
    sources[1].mesh = five;
    CombineMeshes(sources, 2, *combined, false, false);
    MeshRenderer& first = MakeRenderer(combined);
    MeshRenderer& second = MakeRenderer(combined);
    first.SetSubsetIndex(0, 0);
    second.SetSubsetIndex(0, 1);
    m_GL.Clear();
    Queue(first, bindings);
    Queue(second, bindings);
    m_Batcher.Flush();
    draws = DrawCalls();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].args.at(0), kTriangleStrip);
    EXPECT_EQ(IndicesOf(draws[0]), expected);
}

// A sub-mesh that starts past the mesh's first vertex: its indices are re-based onto the
// batch's vertices, the second copy's after the first's twelve.
TEST_F(MeshBatching, ASubMeshsIndicesAreReBasedOntoTheBatchsVertices)
{
    const VertexChannelBindings bindings = PositionNormalUV();
    Mesh* combined = NewMesh();
    CombineInstance sources[2];
    sources[0].mesh = Line(4, 4);
    sources[1].mesh = Line(12, 12);
    CombineMeshes(sources, 2, *combined, false, false);
    ASSERT_EQ(combined->GetSubMesh(1).firstVertex, 4u);
    MeshRenderer& a = MakeRenderer(combined);
    MeshRenderer& b = MakeRenderer(combined, Vector3f(0, 0, 1));
    // Each renderer's second slot draws the second sub-mesh.
    Queue(a, bindings, 1);
    Queue(b, bindings, 1);
    m_Batcher.Flush();
    const auto draws = DrawCalls();
    ASSERT_EQ(draws.size(), 1u);
    // Vertices 4..15 of each copy are 0..11 and 12..23; the strips join by 11 and 12.
    Index16 expected;
    for (int i = 0; i < 12; ++i)
        expected.push_back(uint16_t(i));
    expected.push_back(11);
    expected.push_back(12);
    for (int i = 12; i < 24; ++i)
        expected.push_back(uint16_t(i));
    EXPECT_EQ(IndicesOf(draws[0]), expected);
}

TEST_F(MeshBatching, StaticallyBatchedRenderersOfOneCombinedMeshDrawOnce)
{
    Mesh* cube = Cube();
    Mesh* combined = NewMesh();
    CombineInstance sources[3];
    for (int i = 0; i < 3; ++i)
    {
        sources[i].mesh = cube;
        sources[i].transform.SetTranslate(Vector3f(float(4 * i), 0, 0));
    }
    CombineMeshes(sources, 3, *combined, false, true);
    ASSERT_EQ(combined->GetSubMeshCount(), 3);
    // Renderers of sub-meshes 2 and 1 (in that order) of the combined mesh.
    MeshRenderer& a = MakeRenderer(combined);
    MeshRenderer& b = MakeRenderer(combined);
    a.SetSubsetIndex(0, 2);
    b.SetSubsetIndex(0, 1);
    const VertexChannelBindings bindings = PositionNormalUV();
    m_Device->ResetFrameStats();
    Queue(a, bindings);
    Queue(b, bindings);
    m_Batcher.Flush();

    const auto draws = DrawCalls();
    ASSERT_EQ(draws.size(), 1u) << m_GL.Dump();
    const Index16 indices = IndicesOf(draws[0]);
    ASSERT_EQ(indices.size(), 72u);
    const uint16_t* own = reinterpret_cast<const uint16_t*>(cube->GetIndexBuffer().data());
    for (int i = 0; i < 36; ++i)
    {
        EXPECT_EQ(indices[size_t(i)], own[i] + 48);
        EXPECT_EQ(indices[size_t(36 + i)], own[i] + 24);
    }
    // Drawn from the combined mesh's own vertices, in world space already.
    EXPECT_TRUE(m_Device->GetWorldMatrix().IsIdentity());
    const GfxDeviceStats& stats = m_Device->GetFrameStats();
    EXPECT_EQ(stats.batch.batches, 1);
    EXPECT_EQ(stats.batch.objects, 2);
    EXPECT_EQ(stats.draw.vertices, 48);
    EXPECT_EQ(stats.draw.primitives, 24);

    // Another combined mesh breaks the run.
    Mesh* other = NewMesh();
    CombineMeshes(sources, 1, *other, false, true);
    MeshRenderer& c = MakeRenderer(other);
    c.SetSubsetIndex(0, 0);
    m_GL.Clear();
    Queue(a, bindings);
    Queue(c, bindings);
    Queue(b, bindings);
    m_Batcher.Flush();
    EXPECT_EQ(DrawCalls().size(), 3u);

    // Sub-meshes 0, 1, 2 follow each other in the index buffer, then 0 again: the indices
    // are those of each in turn.
    MeshRenderer& d = MakeRenderer(combined);
    d.SetSubsetIndex(0, 0);
    m_GL.Clear();
    for (MeshRenderer* renderer : {&d, &b, &a, &d})
        Queue(*renderer, bindings);
    m_Batcher.Flush();
    const auto inOrder = DrawCalls();
    ASSERT_EQ(inOrder.size(), 1u) << m_GL.Dump();
    const Index16 four = IndicesOf(inOrder[0]);
    ASSERT_EQ(four.size(), 144u);
    for (int i = 0; i < 36; ++i)
    {
        EXPECT_EQ(four[size_t(i)], own[i]);
        EXPECT_EQ(four[size_t(36 + i)], own[i] + 24);
        EXPECT_EQ(four[size_t(72 + i)], own[i] + 48);
        EXPECT_EQ(four[size_t(108 + i)], own[i]);
    }

    // A renderer of the combined mesh that is not statically batched breaks the run too.
    MeshRenderer& plain = MakeRenderer(combined);
    m_GL.Clear();
    Queue(d, bindings);
    Queue(plain, bindings);
    Queue(b, bindings);
    m_Batcher.Flush();
    EXPECT_EQ(DrawCalls().size(), 3u);
}

// A static run's indices are kept from one frame to the next while it draws the same
// renderers with the same sub-meshes of the same, unchanged combined mesh; any change builds
// them again. A first frame draws sub-meshes 0, 1, 2 of four combined cubes; a mark is then
// written over the kept indices, which survives only where the second frame reuses them.
TEST_F(MeshBatching, AStaticRunKeepsItsIndicesAcrossFramesUntilItsRenderersOrMeshChange)
{
    const uint16_t kMark = 0xBEEF;
    struct Case
    {
        const char* name;
        // The change between the frames and the second frame's renderers, by number (4 is
        // made by the change where it needs one).
        std::function<void(std::vector<MeshRenderer*>&, Mesh& combined)> change;
        std::vector<int> second;
        // What the second frame's first draw holds: a sub-mesh of the combined mesh each
        // (-1: the three indices 24, 25, 26 the change gave sub-mesh 1); and its draw count.
        std::vector<int> subMeshes;
        size_t draws;
        bool kept;
    };
    auto none = [](std::vector<MeshRenderer*>&, Mesh&) {};
    const Case cases[] = {
        {"steady", none, {0, 1, 2}, {0, 1, 2}, 1, true},
        {"renderer added at the end", none, {0, 1, 2, 3}, {0, 1, 2, 3}, 1, false},
        {"renderer added in the middle", none, {0, 3, 1, 2}, {0, 3, 1, 2}, 1, false},
        {"renderer removed at the end", none, {0, 1}, {0, 1}, 1, false},
        {"renderer removed in the middle", none, {0, 2}, {0, 2}, 1, false},
        {"renderers in another order", none, {0, 2, 1}, {0, 2, 1}, 1, false},
        {"sub-mesh changed", [](std::vector<MeshRenderer*>& r, Mesh&) { r[1]->SetSubsetIndex(0, 3); }, {0, 1, 2},
         {0, 3, 2}, 1, false},
        {"sub-mesh set to the one it had", [](std::vector<MeshRenderer*>& r, Mesh&) { r[1]->SetSubsetIndex(0, 1); },
         {0, 1, 2}, {0, 1, 2}, 1, false},
        {"combined mesh's indices modified",
         [](std::vector<MeshRenderer*>&, Mesh& combined) {
             const uint16_t three[3] = {24, 25, 26};
             ASSERT_TRUE(combined.SetIndices(three, 3, 1, kIndices16Bit));
         },
         {0, 1, 2}, {0, -1, 2}, 1, false},
        {"combined mesh's vertices moved, indices as they were",
         [](std::vector<MeshRenderer*>&, Mesh& combined) {
             std::vector<Vector3f> moved(combined.GetVertices().begin(), combined.GetVertices().end());
             for (Vector3f& p : moved)
                 p.y += 1;
             ASSERT_TRUE(combined.SetVertices(moved.data(), int(moved.size())));
         },
         {0, 1, 2}, {0, 1, 2}, 1, true},
        {"renderer given another mesh",
         [this](std::vector<MeshRenderer*>& r, Mesh&) { r[1]->SetSharedMesh(Cube()); }, {0, 1, 2}, {0}, 3, false},
        {"renderer destroyed and one made in its place",
         [this](std::vector<MeshRenderer*>& r, Mesh& combined) {
             DestroyObjectImmediateChecked(r[1]->GetGameObjectPtr());
             r[4] = &MakeRenderer(&combined);
             r[4]->SetSubsetIndex(0, 1);
         },
         {0, 4, 2}, {0, 1, 2}, 1, false},
    };
    const VertexChannelBindings bindings = PositionNormalUV();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Mesh* cube = Cube();
        const uint16_t* own = reinterpret_cast<const uint16_t*>(cube->GetIndexBuffer().data());
        Mesh* combined = NewMesh();
        CombineInstance sources[4];
        for (int i = 0; i < 4; ++i)
        {
            sources[i].mesh = cube;
            sources[i].transform.SetTranslate(Vector3f(float(4 * i), 0, 0));
        }
        CombineMeshes(sources, 4, *combined, false, true);
        ASSERT_EQ(combined->GetSubMeshCount(), 4);
        std::vector<MeshRenderer*> renderers(5, nullptr);
        for (int i = 0; i < 4; ++i)
        {
            renderers[size_t(i)] = &MakeRenderer(combined);
            renderers[size_t(i)]->SetSubsetIndex(0, i);
        }

        m_GL.Clear();
        for (int i : {0, 1, 2})
            Queue(*renderers[size_t(i)], bindings);
        m_Batcher.Flush();
        auto draws = DrawCalls();
        ASSERT_EQ(draws.size(), 1u);
        ASSERT_EQ(draws[0].args.at(1), 108);
        *const_cast<uint16_t*>(static_cast<const uint16_t*>(draws[0].pointers.back())) = kMark;

        c.change(renderers, *combined);
        m_GL.Clear();
        for (int i : c.second)
            Queue(*renderers[size_t(i)], bindings);
        m_Batcher.Flush();
        draws = DrawCalls();
        ASSERT_EQ(draws.size(), c.draws) << m_GL.Dump();
        Index16 expected;
        for (int k : c.subMeshes)
        {
            if (k < 0)
                expected.insert(expected.end(), {24, 25, 26});
            else
                for (int i = 0; i < 36; ++i)
                    expected.push_back(uint16_t(own[i] + 24 * k));
        }
        if (c.kept)
            expected[0] = kMark;
        EXPECT_EQ(IndicesOf(draws[0]), expected);
        // Put back what a kept run was marked with, so later draws of it are whole.
        if (c.kept)
            *const_cast<uint16_t*>(static_cast<const uint16_t*>(draws[0].pointers.back())) = own[0];
    }
}

// What a run finds, kept or built, is what the plain build writes, whatever the records.
TEST_F(MeshBatching, AStaticRunFoundIsWhatThePlainBuildWrites)
{
    Mesh* cube = Cube();
    Mesh* strip = Line(6, 6);
    Mesh* combined = NewMesh();
    CombineInstance sources[6];
    for (int i = 0; i < 6; ++i)
    {
        sources[i].mesh = i % 3 == 2 ? strip : cube;
        sources[i].transform.SetTranslate(Vector3f(float(4 * i), 0, 0));
    }
    CombineMeshes(sources, 6, *combined, false, true);
    Mesh* other = NewMesh();
    CombineMeshes(sources, 2, *other, false, true);
    std::vector<MeshRenderer*> pool;
    for (int i = 0; i < 6; ++i)
    {
        pool.push_back(&MakeRenderer(combined));
        pool.back()->SetSubsetIndex(0, i);
    }
    pool.push_back(&MakeRenderer(other));
    pool.back()->SetSubsetIndex(0, 1);
    pool.push_back(&MakeRenderer(combined));  // not statically batched
    MeshRenderer& scaled = MakeRenderer(combined);
    scaled.SetSubsetIndex(0, 1);
    TransformOf(scaled).SetLocalScale(Vector3f(2, 2, 2));
    pool.push_back(&scaled);
    const uint32_t mask = PositionNormalUV().GetSourceMask();

    // Record lists drawn frame after frame, several repeated, each beginning with a
    // statically batched renderer of the combined mesh.
    std::vector<std::vector<int>> lists = {{0, 1}, {0, 1}, {0, 1, 3, 4}, {0, 1, 3, 4}, {0, 2}, {1, 2, 5}, {1, 2, 5},
                                           {0, 6, 1}, {0, 6, 1}, {0, 7, 1}, {3, 8, 4}, {3, 8, 4}, {0}, {0, 1, 2, 3, 4, 5},
                                           {0, 1, 2, 3, 4, 5}, {4, 3}, {0, 1}};
    uint32_t seed = 7;
    for (int k = 0; k < 40; ++k)
    {
        std::vector<int> list = {int(seed % 6)};
        for (int n = int((seed >> 8) % 6); n > 0; --n)
        {
            seed = seed * 1103515245u + 12345u;
            list.push_back(int((seed >> 16) % pool.size()));
        }
        seed = seed * 1103515245u + 12345u;
        lists.push_back(list);
        if (k % 3 == 0)
            lists.push_back(list);
    }
    for (size_t j = 0; j < lists.size(); ++j)
    {
        const std::vector<int>& list = lists[j];
        // Now and then a renderer of the combined mesh draws another of its sub-meshes.
        if (j % 7 == 6)
            pool[j % 6]->SetSubsetIndex(0, int(j * 5 % 6));
        std::vector<BatchRecord> records;
        for (int i : list)
        {
            MeshRenderer& renderer = *pool[size_t(i)];
            const TransformInfo info = InfoOf(renderer);
            BatchRecord record = {};
            record.worldMatrix = info.worldMatrix;
            record.renderer = &renderer;
            record.subsetIndex = renderer.GetSubsetIndex(0);
            record.transformType = info.transformType;
            record.renderMultiple = renderer.GetRenderMultiple();
            records.push_back(record);
        }
        std::vector<uint16_t> plain(MeshRenderer::kStaticBatchIndexCapacity);
        int plainCount = 0;
        const int plainLength =
            MeshRenderer::WriteStaticRunIndices(records.data(), int(records.size()), mask, plain.data(), plainCount);
        int length = 0, count = 0;
        const uint16_t* found =
            MeshRenderer::FindStaticRunIndices(records.data(), int(records.size()), mask, length, count);
        std::string named;
        for (int i : list)
            named += std::to_string(i) + " ";
        SCOPED_TRACE(named);
        if (plainLength <= 1)
        {
            EXPECT_EQ(found, nullptr);
            EXPECT_EQ(length, 0);
            continue;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(length, plainLength);
        ASSERT_EQ(count, plainCount);
        EXPECT_EQ(Index16(found, found + count), Index16(plain.begin(), plain.begin() + plainCount));
    }
}

TEST_F(MeshBatching, AUniformScaleInADynamicBatchNormalisesNormals)
{
    Mesh* cube = Cube();
    MeshRenderer& a = MakeRenderer(cube);
    MeshRenderer& b = MakeRenderer(cube, Vector3f(5, 0, 0));
    TransformOf(a).SetLocalScale(Vector3f(2, 2, 2));
    TransformOf(b).SetLocalScale(Vector3f(2, 2, 2));
    ASSERT_EQ(InfoOf(a).transformType & kUniformScaleTransform, kUniformScaleTransform);
    const VertexChannelBindings bindings = PositionNormalUV();
    Queue(a, bindings);
    Queue(b, bindings);
    m_Batcher.Flush();
    ASSERT_EQ(DrawCalls().size(), 1u);
    EXPECT_TRUE(Enabled(kNormalize)) << m_GL.Dump();
    EXPECT_FALSE(Enabled(kRescaleNormal));
    // The baked normals carry the scale: twice unit length.
    const uint8_t* vertices = static_cast<const uint8_t*>(m_GL.Named("vertexPointer").back().pointers.back());
    Vector3f n;
    std::memcpy(&n, vertices + 12, 12);
    EXPECT_FLOAT_EQ(std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z), 2);
}

TEST_F(MeshBatching, PositionTexGenOnAnyStageDrawsEveryItemAtOnce)
{
    Mesh* cube = Cube();
    MeshRenderer& a = MakeRenderer(cube);
    MeshRenderer& b = MakeRenderer(cube, Vector3f(5, 0, 0));
    m_Device->SetTexture(0, 3);
    m_Device->SetTextureTransform(0, 2, kTexGenEyeLinear, true, nullptr);
    const VertexChannelBindings bindings = PositionNormalUV();
    Queue(a, bindings);
    EXPECT_EQ(DrawCalls().size(), 1u);
    Queue(b, bindings);
    EXPECT_EQ(DrawCalls().size(), 2u);
    EXPECT_EQ(m_Batcher.GetPendingCount(), 0);
    m_Batcher.Flush();
    EXPECT_EQ(DrawCalls().size(), 2u);
}

TEST_F(MeshBatching, AChannelTheVertexDataLacksIsNamedOnTheConsole)
{
    // The mesh has tangents, so nothing is missing, but the device's buffers keep none.
    Mesh* cube = Cube();
    std::vector<Vector4f> tangents(24, Vector4f(1, 0, 0, 1));
    ASSERT_TRUE(cube->SetTangents(tangents.data(), 24));
    MeshRenderer& a = MakeRenderer(cube);
    MeshRenderer& b = MakeRenderer(cube, Vector3f(5, 0, 0));
    VertexChannelBindings bindings = PositionNormalUV();
    bindings.Bind(kSourceTangent, kTargetTexCoord0 + 2);
    LogCapture log(true);
    Queue(a, bindings);
    Queue(b, bindings);
    m_Batcher.Flush();
    ASSERT_EQ(DrawCalls().size(), 1u);
    // Position 1, normal 2, UV 8, tangent 32: once per object.
    EXPECT_EQ(log.Console(), "chns: 32 req: 43\nchns: 32 req: 43\n");
}

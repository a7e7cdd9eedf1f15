// The mesh renderer: the sub-mesh each slot draws, the scaled copy, static batching's bounds,
// property blocks and a renderer without a mesh.
#include "MeshRendererTestSupport.h"
#include "RecordedGLValues.h"

#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"

#include <cstring>

namespace
{

class MeshRendererBasics : public MeshRendererTest
{
protected:
    // Three sub-meshes over six vertices: triangles (0 1 2), (3 4 5) and both, with the
    // second triangle far out at x = 10.
    Mesh* ThreeSubMeshes()
    {
        Mesh* mesh = NewMesh();
        const Vector3f p[6] = {Vector3f(0, 0, 0),  Vector3f(1, 0, 0),  Vector3f(0, 1, 0),
                               Vector3f(10, 0, 0), Vector3f(11, 0, 0), Vector3f(10, 2, 4)};
        const uint16_t a[3] = {0, 1, 2}, b[3] = {3, 4, 5}, both[6] = {0, 1, 2, 3, 4, 5};
        EXPECT_TRUE(mesh->SetVertices(p, 6));
        mesh->SetSubMeshCount(3);
        EXPECT_TRUE(mesh->SetIndices(a, 3, 0, kIndices16Bit));
        EXPECT_TRUE(mesh->SetIndices(b, 3, 1, kIndices16Bit));
        EXPECT_TRUE(mesh->SetIndices(both, 6, 2, kIndices16Bit));
        return mesh;
    }

    // Index counts and byte offsets (from the mesh's index buffer) of the draws recorded.
    std::vector<std::pair<double, std::ptrdiff_t>> Draws(const Mesh& mesh) const
    {
        std::vector<std::pair<double, std::ptrdiff_t>> out;
        const uint8_t* start = mesh.GetIndexBuffer().data();
        for (const RecordingGLES::Call& call : m_GL.Named("drawElements"))
            out.push_back({call.args.at(1), static_cast<const uint8_t*>(call.pointers.back()) - start});
        return out;
    }
};
typedef std::vector<std::pair<double, std::ptrdiff_t>> DrawList;
} // namespace

TEST_F(MeshRendererBasics, EachSlotDrawsTheSubMeshOfItsSubsetIndex)
{
    Mesh* mesh = ThreeSubMeshes();
    MeshRenderer& renderer = MakeRenderer(mesh);
    renderer.SetMaterialCount(2);
    const VertexChannelBindings bindings = PositionNormalUV();
    // Without subset indices slot i draws sub-mesh i.
    for (int slot = 0; slot < 2; ++slot)
        renderer.Render(renderer.GetSubsetIndex(slot), bindings);
    EXPECT_EQ(Draws(*mesh), DrawList({{3, 0}, {3, 6}}));
    // Slot 0 naming sub-mesh 2 and slot 1 naming sub-mesh 0; an index past the last draws the last.
    m_GL.Clear();
    renderer.SetSubsetIndex(0, 2);
    renderer.SetSubsetIndex(1, 0);
    for (int slot = 0; slot < 2; ++slot)
        renderer.Render(renderer.GetSubsetIndex(slot), bindings);
    renderer.Render(7, bindings);
    EXPECT_EQ(Draws(*mesh), DrawList({{6, 12}, {3, 0}, {6, 12}}));
    EXPECT_EQ(m_GL.Named("drawElements")[0].args.at(0), kTriangles);
}

TEST_F(MeshRendererBasics, UnderANonUniformScaleItDrawsAScaledCopyWithAScaleFreeMatrix)
{
    Mesh* mesh = Cube();
    GameObject& parent = MakeObject("Parent");
    MeshRenderer& renderer = MakeRenderer(mesh, Vector3f(1, 2, 3));
    TransformOf(renderer).SetParent(parent.QueryComponent<Transform>(), 0);
    parent.QueryComponent<Transform>()->SetLocalScale(Vector3f(2, 1, 1));

    Mesh* drawn = renderer.GetMeshUsedForRendering();
    ASSERT_NE(drawn, nullptr);
    ASSERT_NE(drawn, mesh);
    EXPECT_EQ(drawn, renderer.GetScaledMesh());
    EXPECT_EQ(drawn->GetHideFlags(), 13);
    ASSERT_EQ(drawn->GetVertexCount(), 24);
    for (int i = 0; i < 24; ++i)
    {
        const Vector3f& source = mesh->GetVertices()[i];
        EXPECT_EQ(drawn->GetVertices()[i], Vector3f(2 * source.x, source.y, source.z)) << i;
    }
    // The matrix it is drawn with holds the rotation and position only (the parent's scale
    // moved the child to x = 2).
    const TransformInfo info = InfoOf(renderer);
    EXPECT_NE(info.transformType & kNonUniformScaleTransform, 0);
    EXPECT_FLOAT_EQ(info.worldMatrix.Get(0, 0), 1);
    EXPECT_FLOAT_EQ(info.worldMatrix.Get(1, 1), 1);
    EXPECT_FLOAT_EQ(info.worldMatrix.Get(0, 3), 2);
    // Asked again with nothing changed, the same copy.
    EXPECT_EQ(renderer.GetMeshUsedForRendering(), drawn);

    // Back to (1, 1, 1): the copy goes and the shared mesh is drawn.
    const int copyID = drawn->GetInstanceID();
    parent.QueryComponent<Transform>()->SetLocalScale(Vector3f(1, 1, 1));
    EXPECT_EQ(renderer.GetMeshUsedForRendering(), mesh);
    EXPECT_EQ(renderer.GetScaledMesh(), nullptr);
    EXPECT_EQ(PPtr<Mesh>::FromInstanceID(copyID).operator Mesh*(), nullptr);
}

TEST_F(MeshRendererBasics, AModifiedMeshRebuildsTheCopyAtTheNextDraw)
{
    Mesh* mesh = Cube();
    MeshRenderer& renderer = MakeRenderer(mesh);
    TransformOf(renderer).SetLocalScale(Vector3f(1, 3, 1));
    Mesh* copy = renderer.GetMeshUsedForRendering();
    ASSERT_NE(copy, mesh);
    EXPECT_FLOAT_EQ(copy->GetVertices()[0].y, 3 * mesh->GetVertices()[0].y);

    std::vector<Vector3f> moved(mesh->GetVertices().begin(), mesh->GetVertices().end());
    moved[0] = Vector3f(0, 7, 0);
    ASSERT_TRUE(mesh->SetVertices(moved.data(), 24));  // "OnDidModifyMesh"
    // Still stale until drawn; then the same copy object with the new vertex.
    EXPECT_FLOAT_EQ(copy->GetVertices()[0].y, 3 * -0.5f);
    EXPECT_EQ(renderer.GetMeshUsedForRendering(), copy);
    EXPECT_EQ(copy->GetVertices()[0], Vector3f(0, 21, 0));
}

TEST_F(MeshRendererBasics, AStaticallyBatchedRendererNeverCopiesAndBoundsItsSubMeshes)
{
    Mesh* mesh = ThreeSubMeshes();
    MeshRenderer& renderer = MakeRenderer(mesh);
    renderer.SetMaterialCount(2);
    renderer.SetSubsetIndex(0, 0);
    renderer.SetSubsetIndex(1, 1);
    TransformOf(renderer).SetLocalScale(Vector3f(2, 1, 1));
    EXPECT_EQ(renderer.GetMeshUsedForRendering(), mesh);
    EXPECT_EQ(renderer.GetScaledMesh(), nullptr);
    EXPECT_EQ(renderer.GetStaticBatchMeshID(), mesh->GetInstanceID());

    // The union of sub-mesh 0 (0..1, 0..1, 0) and sub-mesh 1 (10..11, 0..2, 0..4).
    AABB box;
    renderer.GetLocalAABB(box);
    EXPECT_EQ(box.m_Center, Vector3f(5.5f, 1, 2));
    EXPECT_EQ(box.m_Extent, Vector3f(5.5f, 1, 2));
    // One slot: that sub-mesh's own box.
    renderer.SetMaterialCount(1);
    renderer.GetLocalAABB(box);
    EXPECT_EQ(box.m_Center, Vector3f(0.5f, 0.5f, 0));
    EXPECT_EQ(box.m_Extent, Vector3f(0.5f, 0.5f, 0));

    // Not batched: the whole mesh's box, and no static batch mesh.
    MeshRenderer& plain = MakeRenderer(mesh);
    plain.GetLocalAABB(box);
    EXPECT_EQ(box.m_Center, Vector3f(5.5f, 1, 2));
    EXPECT_EQ(plain.GetStaticBatchMeshID(), 0);
}

TEST_F(MeshRendererBasics, APropertyBlockMakesApplyCustomPropertiesTrue)
{
    MeshRenderer& renderer = MakeRenderer(Cube());
    Tolvu::Material* material = Tolvu::Material::CreateNew(kInstantiateOrCreateFromCodeAwakeFromLoad);
    renderer.SetMaterial(0, material);
    EXPECT_FALSE(renderer.ApplyCustomProperties(0));
    MaterialPropertyBlock& block = renderer.GetOrCreatePropertyBlock();
    EXPECT_EQ(&renderer.GetOrCreatePropertyBlock(), &block);
    EXPECT_EQ(block.GetUsedBytes(), 0);
    EXPECT_TRUE(renderer.ApplyCustomProperties(0));
    // A slot without a material has nothing to apply to.
    EXPECT_FALSE(renderer.ApplyCustomProperties(1));
    DestroySingleObject(material);
}

TEST_F(MeshRendererBasics, NoMeshDrawsNothingAndReportsAZeroBox)
{
    MeshRenderer& renderer = MakeRenderer(nullptr);
    renderer.Render(0, PositionNormalUV());
    EXPECT_EQ(m_GL.Count("drawElements"), 0u);
    AABB box;
    renderer.GetLocalAABB(box);
    EXPECT_EQ(box.m_Center, Vector3f(0, 0, 0));
    EXPECT_EQ(box.m_Extent, Vector3f(0, 0, 0));
    EXPECT_EQ(renderer.GetMeshUsedForRendering(), nullptr);

    // A mesh destroyed while referenced only clears the pointer.
    Mesh* mesh = Cube();
    renderer.SetSharedMesh(mesh);
    EXPECT_EQ(renderer.GetCachedMesh(), mesh);
    mesh->NotifyObjectUsers(kDidModifyMeshDelete);
    EXPECT_EQ(renderer.GetCachedMesh(), nullptr);
    EXPECT_EQ(renderer.GetMeshUsedForRendering(), nullptr);
    // A new reference (or an awake) resolves it again.
    renderer.UpdateCachedMesh();
    EXPECT_EQ(renderer.GetCachedMesh(), mesh);
}

TEST_F(MeshRendererBasics, TheFilterHandsItsMeshOverOnEverySetAndToARendererAddedLater)
{
    Mesh* cube = Cube();
    Mesh* other = Cube(2);
    GameObject& gameObject = MakeObject("Filtered");
    std::string error;
    MeshFilter& filter = *static_cast<MeshFilter*>(AddComponent(gameObject, ClassID(MeshFilter), nullptr, &error));
    filter.SetSharedMesh(cube);
    // Added after the filter: "OnDidAddComponent" hands the mesh over at once.
    MeshRenderer& renderer =
        *static_cast<MeshRenderer*>(AddComponent(gameObject, ClassID(MeshRenderer), nullptr, &error));
    EXPECT_EQ(renderer.GetSharedMesh(), PPtr<Mesh>(cube));
    EXPECT_EQ(renderer.GetCachedMesh(), cube);

    // Every set hands over, also one that does not change the filter's mesh.
    renderer.SetSharedMesh(other);
    filter.SetSharedMesh(cube);
    EXPECT_EQ(renderer.GetCachedMesh(), cube);

    // A null mesh reaches the renderer, which then draws nothing.
    filter.SetSharedMesh(PPtr<Mesh>());
    EXPECT_EQ(renderer.GetCachedMesh(), nullptr);
    renderer.Render(0, PositionNormalUV());
    EXPECT_EQ(m_GL.Count("drawElements"), 0u);
}

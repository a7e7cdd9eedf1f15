// One-frame renderers: their records, their pool and what the mesh tells them.
#include "RenderLoopTestSupport.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/VertexChannelBindings.h"
#include "Runtime/Misc/PlayerHooks.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/ReplacementRenderLoop.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Fixture for the tests of one-frame renderers. Renderers built through Make are collected in
// m_Made and freed in TearDown, which then compares the pool's block count with the one taken in
// SetUp. A test that leaves a block in use therefore fails in TearDown even if its own checks
// pass.
class IntermediateRendererTest : public RenderLoopTest
{
protected:
    void SetUp() override
    {
        RenderLoopTest::SetUp();
        InstallIntermediateRendererMeshNotices();
        // Taken last, so blocks that the setup above may hold are part of the baseline and the
        // tests can count from it, as in m_BlocksBefore + 1.
        m_BlocksBefore = IntermediateRenderer::GetPoolBlocksInUse();
    }
    void TearDown() override
    {
        // The renderers go before the count is compared, since each one still alive holds a pool
        // block. The mesh services are reset after this, when no renderer from m_Made is left to
        // use them.
        ClearIntermediateRenderers(m_Made);
        EXPECT_EQ(IntermediateRenderer::GetPoolBlocksInUse(), m_BlocksBefore);
        SetMeshServices(nullptr);
        RenderLoopTest::TearDown();
    }
    // A quad in sub-mesh 0 and one triangle in sub-mesh 1, in the box (-1..1, -1..1, 0..2).
    Mesh* MakeMesh()
    {
        Mesh* mesh = static_cast<Mesh*>(Object::CreateByClassID(ClassID(Mesh)));
        // The instance ID is recorded, not the pointer. A test that destroys the mesh itself takes
        // the ID out of this list first.
        made.push_back(mesh->GetInstanceID());
        // The last point, at z = 2, gives the box its depth. The other four lie in the plane z = 0
        // and would make it flat.
        const Vector3f positions[5] = {Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0), Vector3f(-1, 1, 0),
                                       Vector3f(0, 0, 2)};
        EXPECT_TRUE(mesh->SetVertices(positions, 5));
        mesh->SetSubMeshCount(2);
        // Two triangles that share the diagonal from vertex 0 to vertex 2.
        const uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
        const uint16_t triangle[3] = {0, 1, 4};
        EXPECT_TRUE(mesh->SetIndices(quad, 6, 0, kIndices16Bit));
        EXPECT_TRUE(mesh->SetIndices(triangle, 3, 1, kIndices16Bit));
        // The renderers' boxes are checked against this result: corners (-1, -1, 0) and (1, 1, 2)
        // give centre (0, 0, 1) and extents (1, 1, 1).
        mesh->RecalculateBounds();
        return mesh;
    }
    // Builds a renderer in two steps, plain construction and then Initialize, with both shadow
    // flags on. m_Made owns the result, so a caller must not delete it or hand it to a camera or
    // scene list as well.
    IntermediateRenderer* Make(const Matrix4x4f& matrix, Mesh* mesh, Material* material, int layer = 0,
                               int subMesh = 0)
    {
        IntermediateRenderer* renderer = new IntermediateRenderer();
        renderer->Initialize(matrix, mesh, material, layer, true, true, subMesh);
        m_Made.push_back(renderer);
        return renderer;
    }
    static Matrix4x4f Identity()
    {
        Matrix4x4f m;
        m.SetIdentity();
        return m;
    }
    // Counts indexed and plain draws together, so a test does not depend on which of the two the
    // mesh is drawn with. The count runs from the last gl.Clear().
    size_t Draws() const { return gl.Count("drawElements") + gl.Count("drawArrays"); }

    std::vector<IntermediateRenderer*> m_Made;
    size_t m_BlocksBefore = 0;
};

TEST_F(IntermediateRendererTest, LayersAndSubMeshesOutOfRangeBecomeZero)
{
    Mesh* mesh = MakeMesh();
    struct Case
    {
        int layer, subMesh, storedLayer, storedSubMesh;
    };
    // The mesh has sub-meshes 0 and 1, so 2 is the first index past the end and 5 and -1 lie
    // further out. Layer 31 is the highest one kept; 40 and -3 become 0. Each value is judged on
    // its own: {40, 1} loses its layer but keeps sub-mesh 1.
    const Case cases[] = {{40, 1, 0, 1}, {31, 5, 31, 0}, {-3, -1, 0, 0}, {7, 2, 7, 0}};
    for (const Case& c : cases)
    {
        IntermediateRenderer* r = Make(Identity(), mesh, nullptr, c.layer, c.subMesh);
        EXPECT_EQ(r->GetLayer(), c.storedLayer) << c.layer;
        // The shift is unsigned because layer 31 sets the top bit of a 32-bit mask.
        EXPECT_EQ(r->GetLayerMask(), 1u << c.storedLayer) << c.layer;
        EXPECT_EQ(r->GetSceneNode().layer, c.storedLayer) << c.layer;
        EXPECT_EQ(r->GetSubMeshIndex(), c.storedSubMesh) << c.subMesh;
        // One material slot is reported even though the material is null and the mesh has two
        // sub-meshes: the renderer stands for a single sub-mesh.
        EXPECT_EQ(r->GetMaterialCount(), 1);
        EXPECT_EQ(r->GetRendererType(), kRendererIntermediate);
    }
}

TEST_F(IntermediateRendererTest, ItsRecordHoldsTheMatrixUnscaledAndItsBoxIsTheMeshBoxThroughIt)
{
    Mesh* mesh = MakeMesh();
    Matrix4x4f matrix;
    matrix.SetTRS(Vector3f(5, 0, 0), Quaternionf(0, 0, 0, 1), Vector3f(2, 2, 2));
    IntermediateRenderer* r = Make(matrix, mesh, nullptr);
    const TransformInfo& info = r->GetTransformInfo();
    // The matrix scales by 2, yet the record says there is no scale and keeps an inverse scale of
    // 1. The scale lives in the world matrix alone.
    EXPECT_EQ(info.transformType, kNoScaleTransform);
    EXPECT_EQ(info.invScale, 1.0f);
    // The record, the node and the renderer are linked by raw pointers in both directions. A
    // visible list holds just the record, so these links are the way back from it to the node and
    // the renderer.
    EXPECT_EQ(info.sceneNode, &r->GetSceneNode());
    EXPECT_EQ(r->GetSceneNode().renderer, r);
    EXPECT_EQ(r->GetSceneNode().transformInfo, &info);
    // Mesh box: centre (0, 0, 1), extents (1, 1, 1); scaled by 2 and moved by 5 along x.
    EXPECT_EQ(info.bounds.m_Center, Vector3f(0, 0, 1));
    EXPECT_EQ(r->GetSceneNode().worldAABB.m_Center, Vector3f(5, 0, 2));
    EXPECT_EQ(r->GetSceneNode().worldAABB.m_Extent, Vector3f(2, 2, 2));
    Vector3f position;
    Quaternionf rotation;
    r->GetWorldPositionAndRotation(position, rotation);
    // The position is the matrix's translation, not the centre of the world box, which is (5, 0,
    // 2).
    EXPECT_EQ(position, Vector3f(5, 0, 0));
}

TEST_F(IntermediateRendererTest, AScaledMatrixDrawsWithoutRescalingOrNormalisingNormals)
{
    Mesh* mesh = MakeMesh();
    Matrix4x4f matrix;
    // Stretched along x only, so normals put through this matrix would change both length and
    // direction.
    matrix.SetTRS(Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), Vector3f(3, 1, 1));
    IntermediateRenderer* r = Make(matrix, mesh, ColorMaterial(1, 0, 0));
    // Taken through the node's own pointer, which is not const, so no cast is needed to fill the
    // visible list.
    TransformInfo* visible[1] = {&r->GetSceneNode().transformInfo[0]};
    Shader* shader = MakeShader(ColorShaderText(0, 1, 0));
    gl.Clear();
    RenderWithReplacementShader(visible, 1, *shader, "");
    // One draw, although the mesh has two sub-meshes. This check also gives the loop below its
    // meaning: with nothing drawn, there would be no enable calls to look at and it would pass for
    // nothing.
    EXPECT_EQ(Draws(), 1u) << gl.Dump();
    for (const RecordingGLES::Call& call : gl.Named("enable"))
    {
        EXPECT_NE(call.args[0], double(GL_NORMALIZE));
        EXPECT_NE(call.args[0], double(GL_RESCALE_NORMAL));
    }
}

TEST_F(IntermediateRendererTest, AMeshDeletedMeanwhileLeavesItDrawingNothingWithAZeroBox)
{
    Mesh* mesh = MakeMesh();
    IntermediateRenderer* r = Make(Identity(), mesh, ColorMaterial(1, 0, 0), 0, 1);
    made.pop_back();
    // The renderer outlives its mesh here. It has to be told of the deletion and drop its pointer,
    // or the calls below would read a destroyed object.
    DestroySingleObject(mesh);
    EXPECT_EQ(r->GetMesh(), nullptr);
    AABB box;
    // With no mesh the box has to be written as zero, not left with the mesh's old bounds.
    r->GetLocalAABB(box);
    EXPECT_EQ(box.m_Center, Vector3f(0, 0, 0));
    EXPECT_EQ(box.m_Extent, Vector3f(0, 0, 0));
    VertexChannelBindings bindings;
    gl.Clear();
    // Render is called directly, without culling or a render loop in front of it that might have
    // filtered the renderer out.
    r->Render(0, bindings);
    EXPECT_EQ(Draws(), 0u);
}

TEST_F(IntermediateRendererTest, ANullMeshDrawsNothingAndANullMaterialDrawsWithTheDefault)
{
    // With no mesh there is no sub-mesh count to compare with, and the negative index still has to
    // end up as 0.
    IntermediateRenderer* none = Make(Identity(), nullptr, ColorMaterial(1, 0, 0), 0, -4);
    AABB box;
    none->GetWorldAABB(box);
    EXPECT_EQ(box.m_Extent, Vector3f(0, 0, 0));
    EXPECT_EQ(none->GetSubMeshIndex(), 0);

    IntermediateRenderer* plain = Make(Identity(), MakeMesh(), nullptr);
    // The missing material stays null in the renderer. The default one is chosen when drawing and
    // is not stored here.
    EXPECT_EQ(plain->GetMaterial(0), nullptr);
    // Both renderers are put in the visible list by hand, so the one without a mesh does reach the
    // render loop and has to be passed over there.
    TransformInfo* visible[2] = {&const_cast<TransformInfo&>(none->GetTransformInfo()),
                                 &const_cast<TransformInfo&>(plain->GetTransformInfo())};
    RenderLoop* loop = CreateRenderLoop(*camera);
    gl.Clear();
    DoRenderLoop(*camera, *loop, 0, visible, 2, true);
    DeleteRenderLoop(loop);
    // The single draw belongs to the renderer without a material; the one without a mesh adds
    // none.
    EXPECT_EQ(Draws(), 1u) << gl.Dump();
}

TEST_F(IntermediateRendererTest, ACopiedPropertyBlockIsAppliedToItsMaterial)
{
    // The property's default is 1, and the test uses 0.25 and 0.75 for the block, so the value
    // read at the end tells which source it came from.
    Material* material = MakeMaterial(MakeShader(
        "Shader \"Test/Tinted\" { Properties { _Tint (\"Tint\", Float) = 1 } SubShader { Pass { Lighting Off } } }"));
    const int tint = FastPropertyName::Intern("_Tint");
    MaterialPropertyBlock* block = MaterialPropertyBlock::Create();
    block->AddFloat(tint, 0.25f);
    IntermediateRenderer* r = Make(Identity(), MakeMesh(), material);
    // Without a block there is nothing to apply, and the call says so by returning false.
    EXPECT_FALSE(r->ApplyCustomProperties(0));
    r->SetPropertyBlock(*block);
    // The renderer keeps its own copy.
    block->Clear();
    // The caller's block now holds 0.75 and is then released. A renderer that had kept the pointer
    // would apply 0.75 or read a block it does not own; its own copy still gives 0.25.
    block->AddFloat(tint, 0.75f);
    block->Release();
    EXPECT_TRUE(r->ApplyCustomProperties(0));
    // Applying writes the block's values into the material itself, which is why they can be read
    // back from it.
    EXPECT_EQ(material->GetFloat(tint), 0.25f);
}

TEST_F(IntermediateRendererTest, CamerasAndTheSceneOwnThemUntilTheyClearTheirLists)
{
    // Built without Make, because the camera takes ownership below. Listed in m_Made as well, it
    // would be deleted twice.
    IntermediateRenderer* r = new IntermediateRenderer();
    r->Initialize(Identity(), MakeMesh(), nullptr, 0, true, true, 0);
    AddIntermediateRenderer(r, camera);
    ASSERT_EQ(camera->GetIntermediateRenderers().size(), 1u);
    EXPECT_EQ(camera->GetIntermediateRenderers()[0], r);
    EXPECT_EQ(IntermediateRenderer::GetPoolBlocksInUse(), m_BlocksBefore + 1);
    camera->ClearIntermediateRenderers();
    EXPECT_TRUE(camera->GetIntermediateRenderers().empty());
    EXPECT_EQ(IntermediateRenderer::GetPoolBlocksInUse(), m_BlocksBefore);

    // Without a camera and without a level there is nobody to draw it: it is deleted.
    IntermediateRenderer* lost = new IntermediateRenderer();
    lost->Initialize(Identity(), nullptr, nullptr, 0, true, true, 0);
    // The call takes ownership here too, so the pointer must not be used after it. The block count
    // is what shows that the renderer is gone.
    AddIntermediateRenderer(lost, nullptr);
    EXPECT_EQ(IntermediateRenderer::GetPoolBlocksInUse(), m_BlocksBefore);

    // Clearing from an index keeps the ones before it.
    std::vector<IntermediateRenderer*> list;
    // These are constructed but not initialized: clearing has to cope with renderers that have no
    // mesh or material yet.
    for (int i = 0; i < 3; ++i)
        list.push_back(new IntermediateRenderer());
    // Entries 1 and 2 are deleted and cut from the list; entry 0 stays alive and holds its block
    // until the next call, which starts from the beginning.
    ClearIntermediateRenderers(list, 1);
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(IntermediateRenderer::GetPoolBlocksInUse(), m_BlocksBefore + 1);
    ClearIntermediateRenderers(list);
    EXPECT_EQ(IntermediateRenderer::GetPoolBlocksInUse(), m_BlocksBefore);
}

TEST_F(IntermediateRendererTest, TwoThreadsMakingAndClearingAtOnceKeepThePoolConsistent)
{
    // Both threads wait on this flag, so neither can finish its rounds before the other has been
    // started.
    std::atomic<bool> go{false};
    // Each thread makes 50 times 200 renderers, 10,000 in all, with up to 200 of its own alive at
    // once. The lists are private to the threads and no mesh is involved, which leaves the pool as
    // what they share.
    auto work = [&go] {
        while (!go.load())
            std::this_thread::yield();
        std::vector<IntermediateRenderer*> list;
        for (int round = 0; round < 50; ++round)
        {
            for (int i = 0; i < 200; ++i)
                list.push_back(new IntermediateRenderer());
            ClearIntermediateRenderers(list);
        }
    };
    std::thread a(work);
    std::thread b(work);
    go = true;
    // Both threads must have ended before the count is read, or blocks still in use by one of them
    // would be counted.
    a.join();
    b.join();
    EXPECT_EQ(IntermediateRenderer::GetPoolBlocksInUse(), m_BlocksBefore);
}
// The placing constructor, which DrawMeshIntermediate uses, against a plain renderer given the
// same arguments through Initialize: every record the renderer keeps must agree.
TEST_F(IntermediateRendererTest, OnePlacedAsItIsMadeHoldsWhatInitializeGivesAPlainOne)
{
    Mesh* mesh = MakeMesh();
    Material* material = ColorMaterial(1, 0, 0);
    Matrix4x4f scaled;
    scaled.SetTRS(Vector3f(5, -2, 1), Quaternionf(0, 0, 0, 1), Vector3f(3, 1, 2));
    struct Case
    {
        Matrix4x4f matrix;
        Mesh* mesh;
        Material* material;
        int layer, subMesh;
        bool castShadows, receiveShadows;
    };
    // The rows mix layers that are kept (0, 7, 31) with ones out of range (40, -3, 32), and good
    // sub-meshes with bad ones, with and without a mesh. The second row, for instance, must store
    // layer 0 and keep sub-mesh 1.
    const Case cases[] = {
        {Identity(), mesh, material, 0, 0, true, true},   {scaled, mesh, nullptr, 40, 1, false, true},
        {scaled, mesh, material, -3, 5, true, false},     {Identity(), mesh, material, 31, -1, false, false},
        {scaled, nullptr, material, 7, -4, true, true},   {Identity(), nullptr, nullptr, 32, 3, false, true},
    };
    auto sameBox = [](const AABB& a, const AABB& b) { return a.m_Center == b.m_Center && a.m_Extent == b.m_Extent; };
    // All 16 floats are compared exactly, without a tolerance, so both ways of building must store
    // the same values.
    auto sameMatrix = [](const Matrix4x4f& a, const Matrix4x4f& b) {
        return std::equal(a.m_Data, a.m_Data + 16, b.m_Data);
    };
    int index = 0;
    for (const Case& c : cases)
    {
        IntermediateRenderer* placed = new IntermediateRenderer(c.matrix, c.mesh, c.material, c.layer, c.castShadows,
                                                                c.receiveShadows, c.subMesh);
        m_Made.push_back(placed);
        IntermediateRenderer* plain = Make(c.matrix, c.mesh, c.material, c.layer, c.subMesh);
        // Make has already initialized this renderer with both shadow flags on; this second call
        // puts in the case's flags. The plain renderer therefore also shows that Initialize can be
        // repeated on the same object.
        plain->Initialize(c.matrix, c.mesh, c.material, c.layer, c.castShadows, c.receiveShadows, c.subMesh);

        EXPECT_EQ(placed->GetRendererType(), kRendererIntermediate) << index;
        EXPECT_EQ(placed->GetMesh(), plain->GetMesh()) << index;
        EXPECT_EQ(placed->GetMaterial(0), plain->GetMaterial(0)) << index;
        EXPECT_EQ(placed->GetLayer(), plain->GetLayer()) << index;
        EXPECT_EQ(placed->GetSubMeshIndex(), plain->GetSubMeshIndex()) << index;
        // The shadow flags are compared with the case itself, not with the plain renderer, so a
        // mistake common to both ways would still show.
        EXPECT_EQ(placed->GetCastShadows(), c.castShadows) << index;
        EXPECT_EQ(placed->GetReceiveShadows(), c.receiveShadows) << index;
        EXPECT_EQ(placed->GetLightmapIndex(), plain->GetLightmapIndex()) << index;
        EXPECT_EQ(placed->GetLightmapTilingOffset(), plain->GetLightmapTilingOffset()) << index;
        EXPECT_FALSE(placed->HasCustomProperties()) << index;

        const TransformInfo& a = placed->GetTransformInfo();
        const TransformInfo& b = plain->GetTransformInfo();
        EXPECT_TRUE(sameMatrix(a.worldMatrix, b.worldMatrix)) << index;
        EXPECT_TRUE(sameMatrix(a.worldMatrix, c.matrix)) << index;
        EXPECT_EQ(a.invScale, b.invScale) << index;
        EXPECT_TRUE(sameBox(a.bounds, b.bounds)) << index;
        // The links must lead to the placed renderer's own node and record. They are checked by
        // address, since the plain renderer rightly holds different ones.
        EXPECT_EQ(a.sceneNode, &placed->GetSceneNode()) << index;
        EXPECT_EQ(a.flags, b.flags) << index;
        EXPECT_EQ(a.frameStamp, b.frameStamp) << index;
        EXPECT_EQ(a.willRender, b.willRender) << index;
        EXPECT_EQ(a.transformType, b.transformType) << index;

        const SceneNode& na = placed->GetSceneNode();
        const SceneNode& nb = plain->GetSceneNode();
        EXPECT_TRUE(sameBox(na.worldAABB, nb.worldAABB)) << index;
        EXPECT_EQ(na.transformInfo, &a) << index;
        EXPECT_EQ(na.renderer, placed) << index;
        EXPECT_EQ(na.layer, nb.layer) << index;
        EXPECT_EQ(na.pvsIndex, nb.pvsIndex) << index;
        // Building a renderer does not register it with a scene; that takes a separate call.
        EXPECT_FALSE(placed->IsInScene()) << index;
        ++index;
    }

    // Both hear of the mesh's deletion, and one placed again hears of its new mesh only.
    Mesh* other = MakeMesh();
    IntermediateRenderer* moved = new IntermediateRenderer(Identity(), mesh, material, 0, true, true, 1);
    m_Made.push_back(moved);
    // Moves the renderer from mesh to other. It has to leave the first mesh's users as it joins
    // the second's, or deleting mesh below would clear the pointer to other.
    moved->Initialize(Identity(), other, material, 0, true, true, 1);
    made.erase(std::find(made.begin(), made.end(), mesh->GetInstanceID()));
    DestroySingleObject(mesh);
    // Stops before the last entry, which is moved and must keep its mesh. The others either used
    // the deleted mesh or had none.
    for (size_t k = 0; k + 1 < m_Made.size(); ++k)
        EXPECT_EQ(m_Made[k]->GetMesh(), nullptr) << k;
    EXPECT_EQ(moved->GetMesh(), other);
    EXPECT_EQ(moved->GetSubMeshIndex(), 1);
}

// A renderer of another kind in a list: it is deleted on its own, the one-frame renderers
// around it still give their blocks back, across the chunks the clearing works in.
TEST_F(IntermediateRendererTest, ClearingAListHoldingAnotherKindDeletesEveryOneAndReturnsEveryBlock)
{
    // A stand-alone renderer that draws nothing and reports another type. Its destructor adds to
    // the test's counter through a reference, so the counter has to outlive the list.
    class OtherRenderer final : public BaseRenderer
    {
    public:
        explicit OtherRenderer(int& deleted) : BaseRenderer(kRendererMesh), m_Deleted(deleted) {}
        ~OtherRenderer() override { ++m_Deleted; }
        void Render(int, const VertexChannelBindings&) override {}
        void GetWorldPositionAndRotation(Vector3f&, Quaternionf&) const override {}
        void GetRotationAndWorldMatrix(Matrix4x4f&, Matrix3x3f&) const override {}
        void GetWorldMatrix(Matrix4x4f&) const override {}
        void GetWorldAABB(AABB&) override {}
        void GetLocalAABB(AABB&) override {}
        void UpdateTransformInfo(TransformInfo&, int) override {}
        int GetLayer() const override { return 0; }
        int GetMaterialCount() const override { return 0; }
        Material* GetMaterial(int) const override { return nullptr; }

    private:
        int& m_Deleted;
    };
    struct Case
    {
        size_t count;            // one-frame renderers
        std::vector<size_t> at;  // where the others go, in the final list
        size_t nulls;            // null entries appended
    };
    // In the third row, 300 one-frame renderers and 2 nulls make 302 entries; the others then go
    // in at 255, 256 and 301, for 305 in all. The first row has no one-frame renderer and the
    // fourth no other kind.
    const Case cases[] = {{0, {0}, 0}, {3, {0, 2}, 1}, {300, {255, 256, 301}, 2}, {600, {}, 3}, {512, {0}, 0}};
    Mesh* mesh = MakeMesh();
    for (const Case& c : cases)
    {
        int deleted = 0;
        std::vector<BaseRenderer*> list;
        for (size_t i = 0; i < c.count; ++i)
            list.push_back(new IntermediateRenderer(Identity(), mesh, nullptr, 0, true, true, 0));
        // Taking the remainder by size + 1 allows every position including the end, and avoids
        // dividing by zero on an empty list. The nulls land at 0, 7 and 14 in the row with 600.
        for (size_t k = 0; k < c.nulls; ++k)
            list.insert(list.begin() + std::ptrdiff_t(k * 7 % (list.size() + 1)), nullptr);
        // The positions rise within a row, so a later insertion does not shift an earlier one. The
        // limit keeps each within the list.
        for (size_t where : c.at)
            list.insert(list.begin() + std::ptrdiff_t(std::min(where, list.size())), new OtherRenderer(deleted));
        // The count rises by the one-frame renderers alone; the nulls and the other kind take no
        // block from this pool.
        EXPECT_EQ(IntermediateRenderer::GetPoolBlocksInUse(), m_BlocksBefore + c.count) << c.count;
        ClearIntermediateRenderers(list);
        EXPECT_TRUE(list.empty());
        // The exact count catches an entry deleted twice as well as one left out.
        EXPECT_EQ(deleted, int(c.at.size())) << c.count;
        EXPECT_EQ(IntermediateRenderer::GetPoolBlocksInUse(), m_BlocksBefore) << c.count;
    }
    // None is left among the mesh's users: deleting it touches no freed renderer.
    made.erase(std::find(made.begin(), made.end(), mesh->GetInstanceID()));
    DestroySingleObject(mesh);
}

// One-frame renderers in culling: one given to a camera is found by that camera's culling
// only, one given to none by every camera's culling that frame; the scene's list empties at
// the frame's end (nothing is found the next frame), the camera's after its render.
TEST_F(IntermediateRendererTest, OnlyItsCameraFindsOneGivenToItAndEveryCameraOneGivenToNoneForOneFrame)
{
    Tolvu::Scene* scene = static_cast<Tolvu::Scene*>(Object::CreateByClassID(ClassID(Scene)));
    // With a scene in the manager table, a renderer given to no camera has a list to go to.
    // Without one it would be deleted at once.
    GetGlobalManagerTable().m_Managers[kSceneIndex] = scene;
    GameObject* second = CreateGameObject("Second Camera", "Transform", nullptr);
    made.push_back(second->GetInstanceID());
    second->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0, 0, -10));
    std::string error;
    Camera* other = static_cast<Camera*>(AddComponent(*second, ClassID(Camera), nullptr, &error));
    ASSERT_NE(other, nullptr) << error;

    // Both in view of both cameras: the mesh's box at the origin, the cameras 10 in front.
    Mesh* mesh = MakeMesh();
    IntermediateRenderer* own = new IntermediateRenderer();
    own->Initialize(Identity(), mesh, nullptr, 0, true, true, 0);
    AddIntermediateRenderer(own, camera);
    IntermediateRenderer* shared = new IntermediateRenderer();
    shared->Initialize(Identity(), mesh, nullptr, 0, true, true, 0);
    AddIntermediateRenderer(shared, nullptr);
    // Just the shared renderer is here; the other went to its camera's list alone.
    ASSERT_EQ(scene->GetIntermediateRenderers().size(), 1u);
    EXPECT_EQ(IntermediateRenderer::GetPoolBlocksInUse(), m_BlocksBefore + 2);

    // Each renderer has its own scene node, so the node addresses in a visible list tell which
    // renderers were found.
    auto found = [](Camera& eye) {
        std::vector<const SceneNode*> nodes;
        for (const TransformInfo* info : eye.GetVisibleList())
            nodes.push_back(info->sceneNode);
        return nodes;
    };
    camera->Cull();
    other->Cull();
    // These checks have to come before the render below, which deletes own and with it the node
    // they compare against.
    const std::vector<const SceneNode*> byCamera = found(*camera), byOther = found(*other);
    EXPECT_EQ(byCamera.size(), 2u);
    EXPECT_NE(std::find(byCamera.begin(), byCamera.end(), &own->GetSceneNode()), byCamera.end());
    EXPECT_NE(std::find(byCamera.begin(), byCamera.end(), &shared->GetSceneNode()), byCamera.end());
    EXPECT_EQ(byOther, std::vector<const SceneNode*>{&shared->GetSceneNode()});

    // The camera's list after its render; the scene's at the frame's end.
    camera->Render(0, nullptr, std::string());
    EXPECT_TRUE(camera->GetIntermediateRenderers().empty());
    // The render gave back the block of own. The shared one stays, since other cameras may still
    // draw it in this frame.
    EXPECT_EQ(IntermediateRenderer::GetPoolBlocksInUse(), m_BlocksBefore + 1);
    // The frame-end hook must be installed before it can be called, and is reset afterwards so
    // that later tests do not run with it.
    InstallRenderers();
    GetPlayerLoopHooks().sceneUpdateEndOfFrame();
    ResetPlayerHooks();
    EXPECT_TRUE(scene->GetIntermediateRenderers().empty());
    EXPECT_EQ(IntermediateRenderer::GetPoolBlocksInUse(), m_BlocksBefore);
    // Culling again also replaces the visible lists, whose entries still pointed into renderers
    // that have been deleted.
    camera->Cull();
    other->Cull();
    EXPECT_TRUE(camera->GetVisibleList().empty());
    EXPECT_TRUE(other->GetVisibleList().empty());

    // Cleared before the scene is destroyed, so the table does not point at a deleted object.
    GetGlobalManagerTable().m_Managers[kSceneIndex] = nullptr;
    DestroySingleObject(scene);
}

}  // namespace

// The skinned mesh renderer: missing bones, the bones per vertex, its own transform's scale,
// visibility and the update list, the bounds, bind poses that do not match, missing channels
// and weights naming bones past the bind poses.
#include "../Mesh/MeshRendererTestSupport.h"

#include "Common/LogCapture.h"
#include "Runtime/Filters/Deformation/SkinnedMeshFilter.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

#include <cstring>
#include <iterator>

namespace
{
// Builds small skinned meshes, bones and renderers in a scene, moves the bones or changes
// settings, and compares the renderer's state with values worked out by hand. Positions are read
// back from the renderer's own vertex buffer, and draw calls are counted through the fixture's
// recorded GL calls, so both what was skinned and what was drawn can be checked. A test drives
// skinning through Render, SkinMesh or UpdateAll; setting the mesh already skins once. That is why
// bones are set before the mesh, and why a log capture has to start before the renderer is made.
const char* const kBindPoseMessage = "Number of bind poses doesn't match number of bones in skinned mesh.";

Matrix4x4f Translation(const Vector3f& t)
{
    Matrix4x4f m = Matrix4x4f::identity;
    m.Get(0, 3) = t.x;
    m.Get(1, 3) = t.y;
    m.Get(2, 3) = t.z;
    return m;
}

// Indices left out default to bone 0, so a slot with no weight still names a bone that exists.
// Tests of bad indices must therefore set them on purpose.
BoneInfluence Weights(float w0, float w1, float w2, float w3, int i0, int i1 = 0, int i2 = 0, int i3 = 0)
{
    BoneInfluence b;
    b.weight[0] = w0;
    b.weight[1] = w1;
    b.weight[2] = w2;
    b.weight[3] = w3;
    b.boneIndex[0] = i0;
    b.boneIndex[1] = i1;
    b.boneIndex[2] = i2;
    b.boneIndex[3] = i3;
    return b;
}

class SkinnedMeshRendererTest : public MeshRendererTest
{
protected:
    void TearDown() override
    {
        // Only tests that called Quality() have something to undo. The global table's slot is
        // emptied before the object is destroyed, so the table does not keep a pointer to a dead
        // manager while the base class tears down the scene.
        if (m_Quality != nullptr)
        {
            GetGlobalManagerTable().m_Managers[kQualitySettingsIndex] = nullptr;
            DestroySingleObject(m_Quality);
        }
        MeshRendererTest::TearDown();
    }

    // Two triangles: (0 1 2) follows bone 0, at the origin when bound; (3 4 5) bone 1, bound
    // at (2, 0, 0). Normals +z and UVs unless left out.
    Mesh* Arm(bool normals = true)
    {
        Mesh* mesh = NewMesh();
        mesh->SetName("Arm");
        const Vector3f p[6] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0),
                               Vector3f(2, 0, 0), Vector3f(3, 0, 0), Vector3f(2, 1, 0)};
        // The checks in this helper are EXPECT and not ASSERT, because an ASSERT returns without a
        // value and so compiles only in functions returning void.
        EXPECT_TRUE(mesh->SetVertices(p, 6));
        if (normals)
        {
            const Vector3f n[6] = {Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1),
                                   Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1)};
            EXPECT_TRUE(mesh->SetNormals(n, 6));
        }
        const Vector2f uv[6] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1),
                                Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1)};
        EXPECT_TRUE(mesh->SetUV(uv, 6));
        const uint16_t indices[6] = {0, 1, 2, 3, 4, 5};
        EXPECT_TRUE(mesh->SetIndices(indices, 6, 0, kIndices16Bit));
        std::vector<BoneInfluence> weights;
        // Each vertex follows a single bone with full weight, so a moved bone carries its triangle
        // rigidly and expected positions are plain sums.
        for (int v = 0; v < 6; ++v)
            weights.push_back(Weights(1, 0, 0, 0, v < 3 ? 0 : 1));
        EXPECT_TRUE(mesh->SetBoneWeights(weights.data(), 6));
        // Each bind pose undoes its bone's rest position. For bone 1, moving by (-2, 0, 0) and
        // then by the bone's (2, 0, 0) gives the identity, so the rest pose reproduces the stored
        // vertices.
        const Matrix4x4f poses[2] = {Matrix4x4f::identity, Translation(Vector3f(-2, 0, 0))};
        mesh->SetBindPoses(poses, 2);
        return mesh;
    }

    Transform* Bone(const Vector3f& position)
    {
        GameObject& bone = MakeObject("Bone");
        Transform* transform = bone.QueryComponent<Transform>();
        // The expected values in the tests take this local position as the bone's place in the
        // world.
        transform->SetLocalPosition(position);
        return transform;
    }

    // The bones first, so that the renderer's first skinning (when the mesh is set) sees them.
    SkinnedMeshRenderer& MakeSkinned(Mesh* mesh, const std::vector<Transform*>& bones)
    {
        GameObject& gameObject = MakeObject("Skinned");
        std::string error;
        Component* component = AddComponent(gameObject, ClassID(SkinnedMeshRenderer), nullptr, &error);
        EXPECT_NE(component, nullptr) << error;
        SkinnedMeshRenderer& renderer = *static_cast<SkinnedMeshRenderer*>(component);
        // A null transform is pushed like any other, so a missing bone keeps its index and the
        // bones after it still line up with their bind poses.
        SkinnedMeshRenderer::BoneArray array;
        for (Transform* bone : bones)
            array.push_back(bone);
        renderer.SetBones(array);
        renderer.SetMesh(mesh);
        return renderer;
    }

    // The positions the renderer's buffer holds.
    static std::vector<Vector3f> Positions(SkinnedMeshRenderer& renderer)
    {
        std::vector<Vector3f> out;
        VBOData streams;
        // Without a buffer or a position channel the result is empty. ExpectPositions then fails
        // on the size instead of reading through a null pointer.
        if (renderer.GetVertexBuffer() == nullptr || !renderer.GetVertexBuffer()->GetStreams(streams) ||
            streams.channels[kVertexChannelPosition] == nullptr)
            return out;
        const uint8_t* at = static_cast<const uint8_t*>(streams.channels[kVertexChannelPosition]);
        for (int v = 0; v < streams.vertexCount; ++v)
        {
            Vector3f p;
            // The stride steps over whatever other channels share the vertex; only the 12 bytes of
            // the three position floats are copied. Copying bytes puts no demand on the alignment
            // of the source.
            std::memcpy(&p, at + size_t(v) * streams.GetStride(kVertexChannelPosition), 12);
            out.push_back(p);
        }
        return out;
    }

    static std::vector<Vector3f> Stored(const Mesh& mesh)
    {
        // A copy, so a test can add offsets to it without touching the mesh.
        return std::vector<Vector3f>(mesh.GetVertices().begin(), mesh.GetVertices().end());
    }

    QualitySettings& Quality()
    {
        // Made on first use, so the fixture installs a quality manager just for the tests that ask
        // for one. Later calls in the same test return the same object, and changes to its level
        // persist between them.
        if (m_Quality == nullptr)
        {
            m_Quality = static_cast<QualitySettings*>(Object::CreateByClassID(ClassID(QualitySettings)));
            m_Quality->Reset();
            // The renderer is never handed this object by the tests; it has to find the blend
            // weights through the global table. TearDown clears the slot again.
            GetGlobalManagerTable().m_Managers[kQualitySettingsIndex] = m_Quality;
        }
        return *m_Quality;
    }

    QualitySettings* m_Quality = nullptr;
};

void ExpectBox(const AABB& box, const Vector3f& center, const Vector3f& extent)
{
    // The box is stored as a centre and half sizes: a span of x 0..3 is centre 1.5 and extent 1.5.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(box.m_Center[i], center[i], 1e-5f) << i;
        EXPECT_NEAR(box.m_Extent[i], extent[i], 1e-5f) << i;
    }
}

void ExpectPositions(const std::vector<Vector3f>& got, const std::vector<Vector3f>& expected)
{
    // The size check has to stop the function, since the loop indexes both vectors by the size of
    // the first. It returns from this helper only; the calling test goes on.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t v = 0; v < got.size(); ++v)
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(got[v][i], expected[v][i], 1e-5f) << "vertex " << v << " axis " << i;
}
} // namespace

TEST_F(SkinnedMeshRendererTest, AtTheBindPoseItDrawsTheStoredVerticesAndBoundsThem)
{
    Mesh* mesh = Arm();
    SkinnedMeshRenderer& renderer = MakeSkinned(mesh, {Bone(Vector3f(0, 0, 0)), Bone(Vector3f(2, 0, 0))});
    // x 0..3, y 0..1.
    AABB box;
    // The bounds are read before anything is rendered, so they come from the skinning done when
    // the mesh was set.
    renderer.GetLocalAABB(box);
    ExpectBox(box, Vector3f(1.5f, 0.5f, 0), Vector3f(1.5f, 0.5f, 0));
    renderer.Render(0, PositionNormalUV());
    ExpectPositions(Positions(renderer), Stored(*mesh));
    EXPECT_EQ(m_GL.Count("drawElements"), 1u);
}

TEST_F(SkinnedMeshRendererTest, WithEveryBoneMissingItDrawsTheStoredVerticesAndReportsAZeroBox)
{
    Mesh* mesh = Arm();
    // The array still has two entries, matching the two bind poses, so this is the case of missing
    // bones and not of a wrong bone count.
    SkinnedMeshRenderer& renderer = MakeSkinned(mesh, {nullptr, nullptr});
    renderer.Render(0, PositionNormalUV());
    EXPECT_EQ(m_GL.Count("drawElements"), 1u);
    // With no bone at all the bind poses are not applied either: vertex 3 stays at x = 2, whereas
    // a single missing bone would put it at 0, as the next test shows.
    ExpectPositions(Positions(renderer), Stored(*mesh));
    AABB box;
    renderer.GetLocalAABB(box);
    EXPECT_EQ(box, AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)));
}

TEST_F(SkinnedMeshRendererTest, AMissingBoneOfThreeSkinsItsVerticesWithTheIdentity)
{
    Mesh* mesh = Arm();
    // The third pose keeps the number of bind poses equal to the number of bones; otherwise the
    // mismatch would be reported and nothing skinned.
    const Matrix4x4f poses[3] = {Matrix4x4f::identity, Translation(Vector3f(-2, 0, 0)), Matrix4x4f::identity};
    mesh->SetBindPoses(poses, 3);
    Transform* first = Bone(Vector3f(0, 5, 0));
    // No weight names the third bone, so its place at (7, 7, 7) must not show in any vertex. It is
    // there so that the array has present bones on both sides of the missing one.
    SkinnedMeshRenderer& renderer = MakeSkinned(mesh, {first, nullptr, Bone(Vector3f(7, 7, 7))});
    renderer.Render(0, PositionNormalUV());
    // Bone 0 moved up by 5; bone 1's vertices: root x identity x bind pose = moved by (-2, 0, 0).
    ExpectPositions(Positions(renderer), {Vector3f(0, 5, 0), Vector3f(1, 5, 0), Vector3f(0, 6, 0),
                                          Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)});
}

TEST_F(SkinnedMeshRendererTest, QualityZeroFollowsTheQualityLevelAndOneTwoFourOverrideIt)
{
    // Every vertex: weights (0.5, 0.25, 0.25) on bones at rest, moved by (4, 0, 0) and (0, 8, 0).
    Mesh* mesh = Arm();
    // The weights sum to 1 over three bones. Dropping to two bones leaves 0.5 + 0.25 = 0.75, so
    // the remaining weights have to be scaled up: 0.5 / 0.75 = 2/3 and 0.25 / 0.75 = 1/3.
    std::vector<BoneInfluence> weights(6, Weights(0.5f, 0.25f, 0.25f, 0, 0, 1, 2, 0));
    ASSERT_TRUE(mesh->SetBoneWeights(weights.data(), 6));
    const Matrix4x4f poses[3] = {Matrix4x4f::identity, Matrix4x4f::identity, Matrix4x4f::identity};
    mesh->SetBindPoses(poses, 3);
    SkinnedMeshRenderer& renderer =
        MakeSkinned(mesh, {Bone(Vector3f(0, 0, 0)), Bone(Vector3f(4, 0, 0)), Bone(Vector3f(0, 8, 0))});

    struct Case
    {
        int quality;
        int blendWeights;
        int bones;
        Vector3f offset;  // by hand: 1 bone none; 2 bones (2/3, 1/3): (4/3, 0, 0); 4 bones (1, 2, 0)
    };
    // In the first row of cases and the one with quality 0 and 4 blend weights, the level decides.
    // Where quality is 1, 2 or 4, the level is set to a different number, so following it by
    // mistake would give the wrong bone count.
    const Case cases[] = {
        {0, 1, 1, Vector3f(0, 0, 0)},         {0, 2, 2, Vector3f(4.0f / 3, 0, 0)}, {0, 4, 4, Vector3f(1, 2, 0)},
        {1, 4, 1, Vector3f(0, 0, 0)},         {2, 1, 2, Vector3f(4.0f / 3, 0, 0)}, {4, 2, 4, Vector3f(1, 2, 0)},
    };
    QualitySettings& quality = Quality();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "quality " << c.quality << " blend weights " << c.blendWeights);
        // The level is changed behind the renderer's back, so the bone count has to be looked up
        // when it is asked for and not remembered from an earlier case.
        quality.GetLevel(quality.GetCurrentLevel()).blendWeights = c.blendWeights;
        renderer.SetQuality(c.quality);
        EXPECT_EQ(renderer.GetBonesPerVertex(), c.bones);
        // Skinning is asked for directly, with positions only, so no draw or visibility state
        // takes part. The assert keeps the comparison from reading the previous case's vertices.
        ASSERT_TRUE(renderer.SkinMesh(kPositionChannelMask));
        // Starts again from the stored vertices for each case, so offsets do not add up. With four
        // bones the offset is 0.25 x 4 = 1 in x and 0.25 x 8 = 2 in y.
        std::vector<Vector3f> expected = Stored(*mesh);
        for (Vector3f& p : expected)
            p += c.offset;
        ExpectPositions(Positions(renderer), expected);
        // Blended normals are normalised by the device.
        TransformInfo info = {};
        renderer.UpdateTransformInfo(info, TransformInfo::kRefreshMatrix);
        // The flag is expected whenever two or four bones are blended, even though no bone here is
        // scaled, because a weighted sum of rotated normals need not have unit length.
        EXPECT_EQ((info.transformType & kNonUniformScaleTransform) != 0, c.bones != 1);
    }
}

TEST_F(SkinnedMeshRendererTest, ScalingItsOwnTransformDoesNotScaleTheMeshButScalingABoneDoes)
{
    Mesh* mesh = Arm();
    Transform* second = Bone(Vector3f(2, 0, 0));
    SkinnedMeshRenderer& renderer = MakeSkinned(mesh, {Bone(Vector3f(0, 0, 0)), second});
    // The scale is set after the first skinning, so the explicit SkinMesh below has to cope with
    // it. Were it divided out on only one side, the vertices or the world matrix would show the
    // factor 3 or 1/3.
    TransformOf(renderer).SetLocalScale(Vector3f(3, 3, 3));
    ASSERT_TRUE(renderer.SkinMesh(kPositionChannelMask));
    ExpectPositions(Positions(renderer), Stored(*mesh));
    TransformInfo info = {};
    renderer.UpdateTransformInfo(info, TransformInfo::kRefreshMatrix);
    // The draw matrix must have no scale either; unscaled vertices drawn with a scaled matrix
    // would still come out three times too large.
    EXPECT_FLOAT_EQ(info.worldMatrix.Get(0, 0), 1);
    EXPECT_FLOAT_EQ(info.worldMatrix.Get(1, 1), 1);

    // Bone 1 scaled by 2 about (2, 0, 0).
    second->SetLocalScale(Vector3f(2, 2, 2));
    // Vertex 4 is stored at (3, 0, 0). The bind pose takes it to (1, 0, 0), the scale to (2, 0, 0)
    // and the bone's position to (4, 0, 0).
    ASSERT_TRUE(renderer.SkinMesh(kPositionChannelMask));
    ExpectPositions(Positions(renderer), {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0),
                                          Vector3f(2, 0, 0), Vector3f(4, 0, 0), Vector3f(2, 2, 0)});
}

TEST_F(SkinnedMeshRendererTest, TheRendererMovedAndTurnedSeesTheBonesInItsOwnSpace)
{
    Mesh* mesh = Arm();
    SkinnedMeshRenderer& renderer = MakeSkinned(mesh, {Bone(Vector3f(0, 0, 0)), Bone(Vector3f(2, 0, 0))});
    // Moved to (0, 0, 5) and turned 90 degrees about y: local = R^-1 (world - (0, 0, 5)).
    TransformOf(renderer).SetLocalPosition(Vector3f(0, 0, 5));
    TransformOf(renderer).SetLocalRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), 3.14159265f / 2));
    ASSERT_TRUE(renderer.SkinMesh(kPositionChannelMask));
    // R about y by 90: (x, y, z) -> (z, y, -x); its inverse (x, y, z) -> (-z, y, x).
    // World (1, 0, 0) - (0, 0, 5) = (1, 0, -5) -> (5, 0, 1).
    const std::vector<Vector3f> got = Positions(renderer);
    // Stops the test before got[1] is read from a buffer that held nothing.
    ASSERT_EQ(got.size(), 6u);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got[1][i], Vector3f(5, 0, 1)[i], 1e-5f);
}

TEST_F(SkinnedMeshRendererTest, OffScreenItIsNotSkinnedAndOnBecomingVisibleItIsDrawnWithTheCurrentPose)
{
    Mesh* mesh = Arm();
    Transform* second = Bone(Vector3f(2, 0, 0));
    SkinnedMeshRenderer& renderer = MakeSkinned(mesh, {Bone(Vector3f(0, 0, 0)), second});
    renderer.Render(0, PositionNormalUV());
    // Its first bounds are known: off screen it leaves the update list.
    EXPECT_FALSE(renderer.IsInUpdateList());
    // The bone moves only after the renderer has left the list, so an update that skinned it
    // anyway would show as y = 1 on vertices 3 to 5.
    second->SetLocalPosition(Vector3f(2, 1, 0));
    SkinnedMeshRenderer::UpdateAll();
    // The buffer still holds the pose from the first render.
    ExpectPositions(Positions(renderer), Stored(*mesh));

    renderer.RendererBecameVisible();  // "OnBecameVisible"
    EXPECT_TRUE(renderer.IsSeenByCamera());
    EXPECT_TRUE(renderer.IsInUpdateList());
    // No update runs between becoming visible and this draw, so the new pose must be in place by
    // the time of the draw and not a frame later.
    renderer.Render(0, PositionNormalUV());
    ExpectPositions(Positions(renderer), {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0),
                                          Vector3f(2, 1, 0), Vector3f(3, 1, 0), Vector3f(2, 2, 0)});
    // While seen, each frame's update skins it.
    second->SetLocalPosition(Vector3f(2, 2, 0));
    SkinnedMeshRenderer::UpdateAll();
    // Vertex 3 rests on the bone's origin, so its y equals the bone's y.
    EXPECT_NEAR(Positions(renderer)[3].y, 2.0f, 1e-6f);

    renderer.RendererBecameInvisible();
    EXPECT_FALSE(renderer.IsInUpdateList());
}

TEST_F(SkinnedMeshRendererTest, BoundsStayAfterTheFirstSkinningUnlessUpdatedWhenOffscreen)
{
    Mesh* mesh = Arm();
    Transform* second = Bone(Vector3f(2, 0, 0));
    SkinnedMeshRenderer& renderer = MakeSkinned(mesh, {Bone(Vector3f(0, 0, 0)), second});
    // Being seen puts the renderer in the update list; without this the update below would leave
    // the vertices alone, and the unchanged bounds would prove nothing.
    renderer.RendererBecameVisible();
    second->SetLocalPosition(Vector3f(102, 0, 0));
    SkinnedMeshRenderer::UpdateAll();
    // The vertices did move: vertex 4 is stored at x = 3 and its bone went 100 along x. The bounds
    // read next still describe the first pose.
    EXPECT_NEAR(Positions(renderer)[4].x, 103.0f, 1e-4f);
    AABB box;
    renderer.GetLocalAABB(box);
    ExpectBox(box, Vector3f(1.5f, 0.5f, 0), Vector3f(1.5f, 0.5f, 0));

    // Updated when off screen: in the list while invisible, its bounds following every frame.
    renderer.RendererBecameInvisible();
    // Set after the renderer became invisible, so this setting alone has to bring it back into the
    // list.
    renderer.SetUpdateWhenOffscreen(true);
    EXPECT_TRUE(renderer.IsInUpdateList());
    SkinnedMeshRenderer::UpdateAll();
    renderer.GetLocalAABB(box);
    // x 0..103, y 0..1.
    ExpectBox(box, Vector3f(51.5f, 0.5f, 0), Vector3f(51.5f, 0.5f, 0));
    // A second, smaller pose shows that the bounds shrink again and are not merely grown: vertices
    // 3 to 5 now span x 12..13, so the whole box spans 0..13.
    second->SetLocalPosition(Vector3f(12, 0, 0));
    SkinnedMeshRenderer::UpdateAll();
    renderer.GetLocalAABB(box);
    ExpectBox(box, Vector3f(6.5f, 0.5f, 0), Vector3f(6.5f, 0.5f, 0));
}

TEST_F(SkinnedMeshRendererTest, MoreBonesThanBindPosesLogsAtEachAttemptWithZeroBounds)
{
    Mesh* mesh = Arm();
    // Capturing starts before the renderer is made, because the first failing attempt happens
    // while the mesh is being set.
    LogCapture log;
    SkinnedMeshRenderer& renderer =
        MakeSkinned(mesh, {Bone(Vector3f(0, 0, 0)), Bone(Vector3f(2, 0, 0)), Bone(Vector3f(4, 0, 0))});
    EXPECT_EQ(log.CountContaining(kBindPoseMessage), 1u);
    // The bounds stay dirty, so it stays in the list and tries every frame.
    EXPECT_TRUE(renderer.IsInUpdateList());
    EXPECT_TRUE(renderer.AreBoundsDirty());
    // One message when the mesh was set and one for each of these two updates make three. The
    // message is repeated on purpose of the check here, unlike the one about bad weight indices,
    // which is expected once.
    SkinnedMeshRenderer::UpdateAll();
    SkinnedMeshRenderer::UpdateAll();
    EXPECT_EQ(log.CountContaining(kBindPoseMessage), 3u);
    EXPECT_EQ(renderer.GetSkinnedBounds(), AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)));

    // Bones that match again: skinned, bounds known, out of the list.
    SkinnedMeshRenderer::BoneArray two(renderer.GetBones().begin(), renderer.GetBones().begin() + 2);
    renderer.SetBones(two);
    SkinnedMeshRenderer::UpdateAll();
    // The count stays at three, so neither setting the matching bones nor the update that follows
    // reported a mismatch.
    EXPECT_EQ(log.CountContaining(kBindPoseMessage), 3u);
    EXPECT_FALSE(renderer.IsInUpdateList());
    ExpectBox(renderer.GetSkinnedBounds(), Vector3f(1.5f, 0.5f, 0), Vector3f(1.5f, 0.5f, 0));
}

TEST_F(SkinnedMeshRendererTest, APassNeedingNormalsOnAMeshWithoutThemDrawsWithTheNormalMissing)
{
    Mesh* bare = Arm(false);
    SkinnedMeshRenderer& renderer = MakeSkinned(bare, {Bone(Vector3f(0, 0, 0)), Bone(Vector3f(2, 0, 0))});
    renderer.Render(0, PositionNormalUV());
    // The missing channel is recorded on the renderer and the draw goes ahead without a normal
    // pointer, instead of being skipped.
    EXPECT_NE(renderer.GetMissingChannels() & kNormalChannelMask, 0u);
    EXPECT_EQ(m_GL.Count("drawElements"), 1u);
    EXPECT_EQ(m_GL.Count("normalPointer"), 0u);
    ExpectPositions(Positions(renderer), Stored(*bare));

    // The calls recorded so far are dropped, so the single normalPointer below belongs to the
    // second renderer, which serves as the control case.
    m_GL.Clear();
    SkinnedMeshRenderer& full = MakeSkinned(Arm(), {Bone(Vector3f(0, 0, 0)), Bone(Vector3f(2, 0, 0))});
    full.Render(0, PositionNormalUV());
    EXPECT_EQ(full.GetMissingChannels() & kNormalChannelMask, 0u);
    EXPECT_EQ(m_GL.Count("normalPointer"), 1u);
}

TEST_F(SkinnedMeshRendererTest, WeightsNamingBonesPastTheBindPosesDrawTheStoredVerticesAndLogOnce)
{
    // The index just past the two bind poses, one far past them, and a negative one, which a check
    // of the upper end alone would let through.
    for (int badIndex : {2, 9, -1})
    {
        SCOPED_TRACE(badIndex);
        Mesh* mesh = Arm();
        // Bone 1 sits 3 above its bound position, so skinned and stored vertices differ. Only then
        // can the test tell a fall back to the stored vertices from an old skinned buffer left in
        // place.
        Transform* second = Bone(Vector3f(2, 3, 0));
        LogCapture log;
        SkinnedMeshRenderer& renderer = MakeSkinned(mesh, {Bone(Vector3f(0, 0, 0)), second});
        renderer.Render(0, PositionNormalUV());
        EXPECT_NEAR(Positions(renderer)[3].y, 3.0f, 1e-6f);
        // A script hands over weights whose vertex 4 names a bone that is not there.
        std::vector<BoneInfluence> weights(mesh->GetSkin().begin(), mesh->GetSkin().end());
        weights[4] = Weights(1, 0, 0, 0, badIndex);
        // The weights change on the mesh while a renderer is already using it and has skinned it
        // once, so the indices must be checked again and not only when the mesh is set.
        ASSERT_TRUE(mesh->SetBoneWeights(weights.data(), 6));
        // Puts the renderer in the update list, so that the two updates below try it again and
        // could repeat the message.
        renderer.RendererBecameVisible();
        renderer.Render(0, PositionNormalUV());
        ExpectPositions(Positions(renderer), Stored(*mesh));
        // One draw before the weights changed and one after: bad weights do not stop the drawing.
        EXPECT_EQ(m_GL.Count("drawElements"), 2u);
        SkinnedMeshRenderer::UpdateAll();
        SkinnedMeshRenderer::UpdateAll();
        ExpectPositions(Positions(renderer), Stored(*mesh));
        // The capture is new on each pass, so this counts one mesh's messages. The renders and
        // updates since the weights changed have to share a single one.
        ASSERT_EQ(log.CountContaining("name bones past its 2 bind poses"), 1u);
        EXPECT_TRUE(log.Contains("'Arm'"));
        // The recorder belongs to the fixture and outlives the pass; without clearing it the count
        // of 2 above would be 4 on the second pass.
        m_GL.Clear();
    }
}

TEST_F(SkinnedMeshRendererTest, TwoBoneWeightsOnlyCheckTheIndicesTheyRead)
{
    // A fourth index past the bones carries no weight that 1 or 2 bones per vertex read.
    Mesh* mesh = Arm();
    std::vector<BoneInfluence> weights(mesh->GetSkin().begin(), mesh->GetSkin().end());
    for (BoneInfluence& w : weights)
        w.boneIndex[3] = 40;
    ASSERT_TRUE(mesh->SetBoneWeights(weights.data(), 6));
    // Started before the renderer is made, so the single message expected at the end also covers
    // any attempt made while the mesh was set.
    LogCapture log;
    SkinnedMeshRenderer& renderer = MakeSkinned(mesh, {Bone(Vector3f(0, 0, 0)), Bone(Vector3f(2, 1, 0))});
    renderer.SetQuality(2);
    EXPECT_TRUE(renderer.SkinMesh(kPositionChannelMask));
    renderer.SetQuality(4);
    // With four bones the fourth index, 40, is read. The mesh is refused although that slot's
    // weight is 0, because its matrix would be fetched before being multiplied by nothing.
    EXPECT_FALSE(renderer.SkinMesh(kPositionChannelMask));
    EXPECT_EQ(log.CountContaining("name bones past"), 1u);
}

TEST_F(SkinnedMeshRendererTest, TheUpdateListHoldsEnabledActiveRenderersThatAreSeenUpdatedOffscreenOrUnbounded)
{
    GameObject& gameObject = MakeObject("Skinned");
    std::string error;
    // Made by hand and not by MakeSkinned, so the state can be looked at before there are any
    // bones or a mesh.
    SkinnedMeshRenderer& renderer =
        *static_cast<SkinnedMeshRenderer*>(AddComponent(gameObject, ClassID(SkinnedMeshRenderer), nullptr, &error));
    // New: waiting for its first bounds.
    EXPECT_TRUE(renderer.IsInUpdateList());
    EXPECT_TRUE(renderer.AreBoundsDirty());
    SkinnedMeshRenderer::BoneArray bones = {Bone(Vector3f(0, 0, 0)), Bone(Vector3f(2, 0, 0))};
    renderer.SetBones(bones);
    renderer.SetMesh(Arm());
    // Setting the mesh skinned it at once, which settled the bounds. That was the renderer's only
    // reason to be in the list, so it leaves.
    EXPECT_FALSE(renderer.AreBoundsDirty());
    EXPECT_FALSE(renderer.IsInUpdateList());
    renderer.SetUpdateWhenOffscreen(true);
    EXPECT_TRUE(renderer.IsInUpdateList());

    // Deactivated: out; active again: back through the scene registration.
    gameObject.Deactivate(0);
    EXPECT_FALSE(renderer.IsInUpdateList());
    gameObject.Activate();
    // Coming back is queued: the pending scene updates have to be processed before the renderer is
    // in the list again. Leaving by deactivation was seen without that step.
    Renderer::ProcessPendingSceneUpdates();
    EXPECT_TRUE(renderer.IsInUpdateList());

    // Disabled: out by the next update, and not skinned.
    renderer.SetEnabled(false);
    // Unlike deactivation, leaving the list is only checked after an update has run.
    SkinnedMeshRenderer::UpdateAll();
    EXPECT_FALSE(renderer.IsInUpdateList());
    renderer.SetEnabled(true);
    Renderer::ProcessPendingSceneUpdates();
    EXPECT_TRUE(renderer.IsInUpdateList());
}

TEST_F(SkinnedMeshRendererTest, AnotherMeshIsBoundedAtOnceAndADeletedOneIsNotDrawn)
{
    // Bone 1's bind pose still moves by (-2, 0, 0) but its bone no longer moves back, so both
    // triangles cover x 0..1 and y 0..1.
    SkinnedMeshRenderer& renderer = MakeSkinned(Arm(), {Bone(Vector3f(0, 0, 0)), Bone(Vector3f(0, 0, 0))});
    // Bone 1 at the origin pulls vertices 3..5 back by 2.
    ExpectBox(renderer.GetSkinnedBounds(), Vector3f(0.5f, 0.5f, 0), Vector3f(0.5f, 0.5f, 0));
    Mesh* other = Arm();
    renderer.SetMesh(other);
    EXPECT_EQ(renderer.GetMesh(), other);
    renderer.Render(0, PositionNormalUV());
    EXPECT_EQ(m_GL.Count("drawElements"), 1u);
    // The renderer is not told and still refers to the mesh. The next render has to notice that it
    // is gone and issue no draw.
    DestroySingleObject(other);
    m_GL.Clear();
    renderer.Render(0, PositionNormalUV());
    EXPECT_EQ(m_GL.Count("drawElements"), 0u);
}

TEST_F(SkinnedMeshRendererTest, TheStoredFormFollowsTheRendererWithQualityOffscreenMeshAndBones)
{
    // No bones are needed here: the type tree describes the fields, not the contents of the
    // arrays.
    SkinnedMeshRenderer& renderer = MakeSkinned(Arm(), {});
    TypeTreeNode root;
    GenerateTypeTree(renderer, &root);
    EXPECT_EQ(root.m_Type, "SkinnedMeshRenderer");
    EXPECT_EQ(root.m_Version, 2);
    struct Field
    {
        const char* name;
        const char* type;
        TransferMetaFlags flags;
    };
    // The renderer's own fields in stored order. They are compared with the end of the tree,
    // because the fields it shares with other renderers come first.
    const Field tail[] = {
        {"m_Quality", "int", 2048},
        {"m_UpdateWhenOffscreen", "bool", 2048},
        {"m_Mesh", "PPtr<Mesh>", 0},
        {"m_Bones", "vector", 1},
    };
    // Must stop the test when there are too few children, since stepping back from the end would
    // otherwise leave the list.
    ASSERT_GE(root.m_Children.size(), std::size(tail));
    auto child = root.m_Children.end();
    // The count is unsigned, so it is made an int before it is negated; a negated size_t would
    // wrap to a huge step forward.
    std::advance(child, -int(std::size(tail)));
    for (const Field& field : tail)
    {
        SCOPED_TRACE(field.name);
        EXPECT_EQ(child->m_Name, field.name);
        EXPECT_EQ(child->m_Type, field.type);
        // The alignment flags are masked out, so only the remaining flags have to match the table.
        EXPECT_EQ(child->m_MetaFlag & ~TransferMetaFlags(kAnyChildUsesAlignBytesFlag | kAlignBytesFlag), field.flags);
        ++child;
    }
    // Reset: automatic quality, not updated off screen.
    renderer.SetQuality(4);
    renderer.SetUpdateWhenOffscreen(true);
    renderer.Reset();
    EXPECT_EQ(renderer.GetQuality(), 0);
    EXPECT_FALSE(renderer.GetUpdateWhenOffscreen());
}

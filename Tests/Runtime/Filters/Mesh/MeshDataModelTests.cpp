/*
 * Checks what a Mesh stores and reports as plain data: its class registration, its state when new,
 * the channel mask, the colour conversion, the bind poses and the skin data handed out per bone
 * count. The tests take a mesh from MakeMesh, set positions first where per-vertex arrays follow,
 * and read the outcome through the getters. The skinning tests share one path: SetBoneWeights
 * stores four-bone influences, and GetBoneInfluences derives the smaller forms from them and keeps
 * those until new weights, Awake or a resize drops them. A pointer to a derived form is therefore
 * fetched again after such a call.
 */
#include "MeshTestSupport.h"

#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
class MeshDataModel : public MeshTest
{
};

// Takes the four weights first and then the four bones, paired by position: w0 belongs to b0. The
// weights are stored as given, neither normalised nor checked, so a test can pass sets whose first
// two do not add up to one.
BoneInfluence Influence(float w0, float w1, float w2, float w3, int b0, int b1, int b2, int b3)
{
    BoneInfluence influence;
    const float w[4] = {w0, w1, w2, w3};
    const int b[4] = {b0, b1, b2, b3};
    for (int i = 0; i < 4; ++i)
    {
        influence.weight[i] = w[i];
        influence.boneIndex[i] = b[i];
    }
    return influence;
}
}

TEST_F(MeshDataModel, RegisteredAsClass43UnderNamedObjectWithAFactory)
{
    const Object::RTTI* rtti = Object::FindRTTIByClassID(43);
    ASSERT_NE(rtti, nullptr);
    EXPECT_EQ(rtti->className, "Mesh");
    // The base pointer is asserted rather than expected, because the next two lines read through
    // it.
    ASSERT_NE(rtti->base, nullptr);
    EXPECT_EQ(rtti->base->classID, 130);
    EXPECT_EQ(rtti->base->className, "NamedObject");
    EXPECT_FALSE(rtti->isAbstract);
    EXPECT_NE(rtti->factory, nullptr);

    MeshHandle mesh = MakeMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetClassID(), 43);
    EXPECT_TRUE(mesh->SkipsReferenceTraversal());
    EXPECT_EQ(mesh->GetMemorySize(), 0);
    mesh->SetName("Cube");
    EXPECT_STREQ(mesh->GetName(), "Cube");
}

TEST_F(MeshDataModel, ANewMeshHasOneEmptySubMeshAndBothBufferFlagsDirty)
{
    MeshHandle mesh = MakeMesh();
    ASSERT_EQ(mesh->GetSubMeshCount(), 1);
    const SubMesh& sub = mesh->GetSubMesh(0);
    // Gathers the integer fields of the sub-mesh so that one loop can hold them all to zero; the
    // bounds are compared on their own below.
    const uint32_t fields[] = {sub.firstByte, sub.indexCount, sub.isTriStrip, sub.triangleCount, sub.firstVertex,
                               sub.vertexCount};
    for (uint32_t field : fields)
        EXPECT_EQ(field, 0u);
    EXPECT_EQ(sub.localAABB, AABB(Vector3f::zero, Vector3f::zero));
    EXPECT_EQ(mesh->GetBounds(), AABB(Vector3f::zero, Vector3f::zero));

    EXPECT_EQ(mesh->GetVertexCount(), 0);
    EXPECT_EQ(mesh->GetTotalIndexCount(), 0);
    EXPECT_TRUE(mesh->GetUse16BitIndices());
    EXPECT_EQ(mesh->GetMeshCompression(), 0);
    EXPECT_EQ(mesh->GetMeshUsageFlags(), 0);
    EXPECT_EQ(mesh->GetOwner(), 0);
    EXPECT_EQ(mesh->GetCollisionVertexCount(), 0);
    // Both flags start set although there is nothing to upload yet, while the collision data does
    // not start out stale.
    EXPECT_TRUE(mesh->IsVertexDataDirty());
    EXPECT_TRUE(mesh->IsIndexDataDirty());
    EXPECT_FALSE(mesh->IsCollisionDataStale());
    EXPECT_EQ(mesh->GetBufferChannels(), 0u);
    EXPECT_EQ(mesh->GetBufferMissingChannels(), 0u);
    EXPECT_TRUE(mesh->GetObjectUsers().empty());
    // No graphics device in this program: no buffer, and destruction copes.
    ASSERT_EQ(GetGfxDevicePtr(), nullptr);
    EXPECT_EQ(mesh->GetVertexBuffer(), nullptr);
}

TEST_F(MeshDataModel, ArraysUseTheMeshAllocator)
{
    MeshHandle mesh = MakeMesh();
    // Compares the allocator inside the containers with the mesh's own, so that an array falling
    // back to a default allocator would fail here. The arrays are still empty, so the allocator
    // must be in place before any data arrives.
    EXPECT_EQ(mesh->GetVertices().get_allocator().GetAllocator(), mesh->GetAllocator());
    EXPECT_EQ(mesh->GetIndexBuffer().get_allocator().GetAllocator(), mesh->GetAllocator());
    EXPECT_EQ(mesh->GetSkin().get_allocator().GetAllocator(), mesh->GetAllocator());
}

TEST_F(MeshDataModel, ChannelMaskBits)
{
    // The masks are single bits that can be added up; the expected values in the next test are
    // such sums.
    EXPECT_EQ(kPositionChannelMask, 1u);
    EXPECT_EQ(kNormalChannelMask, 2u);
    EXPECT_EQ(kColorChannelMask, 4u);
    EXPECT_EQ(kUVChannelMask, 8u);
    EXPECT_EQ(kUV1ChannelMask, 16u);
    EXPECT_EQ(kTangentChannelMask, 32u);
}

TEST_F(MeshDataModel, AvailableChannelsNameEveryPresentChannelButTangents)
{
    // The arrays hold four entries each, one per corner of the quad.
    const std::vector<Vector3f> positions = QuadPositions();
    const std::vector<Vector3f> normals(4, Vector3f(0, 0, 1));
    const std::vector<Vector4f> tangents(4, Vector4f(1, 0, 0, 1));
    const std::vector<Vector2f> uv(4, Vector2f(0.5f, 0.5f));
    const std::vector<ColorRGBA> colors(4, ColorRGBA(1, 0, 0, 1));

    // One row switches on a set of channels and gives the mask expected for it. Position counts in
    // every row, so normals alone give 1 + 2 = 3 and the second uv alone gives 1 + 16 = 17. With
    // everything set the result is 1 + 2 + 4 + 8 + 16 = 31, not 63, because the tangent bit of 32
    // is left out.
    struct Row
    {
        const char* name;
        bool normals, colors, uv, uv1, tangents;
        uint32_t expected;
    };
    const Row rows[] = {
        {"positions only", false, false, false, false, false, 1},
        {"tangents", false, false, false, false, true, 1},
        {"normals", true, false, false, false, false, 3},
        {"colours", false, true, false, false, false, 5},
        {"first uv", false, false, true, false, false, 9},
        {"second uv", false, false, false, true, false, 17},
        {"everything", true, true, true, true, true, 31},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // A new mesh per row keeps the channels of one row from showing up in the next.
        MeshHandle mesh = MakeMesh();
        ASSERT_TRUE(mesh->SetVertices(positions.data(), 4));
        if (row.normals)
            ASSERT_TRUE(mesh->SetNormals(normals.data(), 4));
        if (row.colors)
            ASSERT_TRUE(mesh->SetColors(colors.data(), 4));
        if (row.uv)
            ASSERT_TRUE(mesh->SetUV(uv.data(), 4));
        if (row.uv1)
            ASSERT_TRUE(mesh->SetUV1(uv.data(), 4));
        if (row.tangents)
            ASSERT_TRUE(mesh->SetTangents(tangents.data(), 4));
        EXPECT_EQ(mesh->GetAvailableChannels(), row.expected);
    }
    // Even a mesh without positions reports the position channel.
    EXPECT_EQ(MakeMesh()->GetAvailableChannels(), 1u);
}

TEST_F(MeshDataModel, ColoursAreStoredAsRoundedClampedBytes)
{
    MeshHandle mesh = MakeMesh();
    const Vector3f positions[2] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0)};
    ASSERT_TRUE(mesh->SetVertices(positions, 2));
    // 0.5 x 255 + 0.5 = 128.0 -> 128; 0.2 x 255 + 0.5 = 51.5 -> 51; out of range clamps.
    const ColorRGBA colors[2] = {ColorRGBA(0.5f, 0.2f, 1.0f, 0.0f), ColorRGBA(-1.0f, 2.0f, 1.0f, 1.0f)};
    // The half is added before the fraction is cut off, so full intensity gives 255.5 and is
    // stored as 255. In the second colour -1 ends as 0 and 2 as 255, rather than wrapping round in
    // the byte.
    ASSERT_TRUE(mesh->SetColors(colors, 2));
    EXPECT_EQ(mesh->GetColors()[0], ColorRGBA32(128, 51, 255, 0));
    EXPECT_EQ(mesh->GetColors()[1], ColorRGBA32(0, 255, 255, 255));
}

TEST_F(MeshDataModel, BoneInfluencesAreNullForEveryFormWithoutWeights)
{
    MeshHandle mesh = MakeMesh();
    const std::vector<Vector3f> positions = QuadPositions();
    ASSERT_TRUE(mesh->SetVertices(positions.data(), 4));
    // The mesh has vertices but no weights, so there is nothing to derive from or point at. Three
    // is asked for as well, though it has no form of its own; the one-bone test shows what it
    // yields once weights exist.
    for (int bones : {1, 2, 4, 3})
        EXPECT_EQ(mesh->GetBoneInfluences(bones), nullptr) << bones;
}

TEST_F(MeshDataModel, TwoBoneCacheNormalisesTheFirstTwoWeightsAndIsBuiltOnce)
{
    MeshHandle mesh = MakeMesh();
    const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    ASSERT_TRUE(mesh->SetVertices(positions, 3));
    // The third vertex has its largest weight, 0.6, in the third slot. The two-bone form still
    // takes slots one and two, so bone 8 is dropped and bones 4 and 6 share the whole weight: the
    // choice goes by position, not by strength.
    const BoneInfluence skin[3] = {Influence(0.5f, 0.25f, 0.25f, 0.0f, 7, 3, 1, 0),
                                   Influence(1.0f, 0.0f, 0.0f, 0.0f, 2, 5, 0, 0),
                                   Influence(0.1f, 0.3f, 0.6f, 0.0f, 4, 6, 8, 0)};
    ASSERT_TRUE(mesh->SetBoneWeights(skin, 3));

    const BoneInfluence* four = static_cast<const BoneInfluence*>(mesh->GetBoneInfluences(4));
    // The four-bone form is the stored array itself and not a copy, which is why the addresses are
    // compared.
    EXPECT_EQ(four, mesh->GetSkin().data());

    const BoneInfluence2* two = static_cast<const BoneInfluence2*>(mesh->GetBoneInfluences(2));
    ASSERT_NE(two, nullptr);
    // k = 1 / (w0 + w1): 0.5 / 0.75 = 2/3, 0.25 / 0.75 = 1/3; 0.1 / 0.4 = 0.25, 0.3 / 0.4 = 0.75.
    EXPECT_FLOAT_EQ(two[0].weight[0], 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(two[0].weight[1], 1.0f / 3.0f);
    EXPECT_EQ(two[0].boneIndex[0], 7);
    EXPECT_EQ(two[0].boneIndex[1], 3);
    EXPECT_FLOAT_EQ(two[1].weight[0], 1.0f);
    EXPECT_FLOAT_EQ(two[1].weight[1], 0.0f);
    EXPECT_FLOAT_EQ(two[2].weight[0], 0.25f);
    EXPECT_FLOAT_EQ(two[2].weight[1], 0.75f);
    // The element past the last vertex: no weight, the bones of vertex 0.
    EXPECT_EQ(two[3].weight[0], 0.0f);
    EXPECT_EQ(two[3].weight[1], 0.0f);
    EXPECT_EQ(two[3].boneIndex[0], 7);
    EXPECT_EQ(two[3].boneIndex[1], 3);

    // Asked again: the same cache, not rebuilt (a rebuild would overwrite this).
    const_cast<BoneInfluence2*>(two)[1].weight[0] = 42.0f;
    EXPECT_EQ(mesh->GetBoneInfluences(2), two);
    EXPECT_EQ(two[1].weight[0], 42.0f);

    // New weights drop the cache.
    const BoneInfluence again[3] = {Influence(0.5f, 0.5f, 0, 0, 1, 2, 0, 0), Influence(1, 0, 0, 0, 1, 2, 0, 0),
                                    Influence(1, 0, 0, 0, 1, 2, 0, 0)};
    // From here on the old pointer is not read, since the cache it points into has been dropped.
    ASSERT_TRUE(mesh->SetBoneWeights(again, 3));
    const BoneInfluence2* rebuilt = static_cast<const BoneInfluence2*>(mesh->GetBoneInfluences(2));
    EXPECT_FLOAT_EQ(rebuilt[0].weight[0], 0.5f);
    EXPECT_FLOAT_EQ(rebuilt[1].weight[0], 1.0f);
}

TEST_F(MeshDataModel, TwoBoneCacheOfAVertexWithoutWeightOnItsFirstTwoBonesFollowsTheFirst)
{
    MeshHandle mesh = MakeMesh();
    const Vector3f positions[1] = {Vector3f(0, 0, 0)};
    ASSERT_TRUE(mesh->SetVertices(positions, 1));
    // The first two weights add up to zero, so scaling by 1 / (w0 + w1) has no finite result. The
    // expected outcome is the full weight on the first slot, even though the real weights sit on
    // bones 3 and 4.
    const BoneInfluence skin[1] = {Influence(0.0f, 0.0f, 0.5f, 0.5f, 1, 2, 3, 4)};
    ASSERT_TRUE(mesh->SetBoneWeights(skin, 1));
    const BoneInfluence2* two = static_cast<const BoneInfluence2*>(mesh->GetBoneInfluences(2));
    EXPECT_EQ(two[0].weight[0], 1.0f);
    EXPECT_EQ(two[0].weight[1], 0.0f);
}

TEST_F(MeshDataModel, OneBoneCacheHoldsTheFirstBoneAndRepeatsTheLast)
{
    MeshHandle mesh = MakeMesh();
    const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    ASSERT_TRUE(mesh->SetVertices(positions, 3));
    const BoneInfluence skin[3] = {Influence(1, 0, 0, 0, 9, 1, 0, 0), Influence(1, 0, 0, 0, 4, 1, 0, 0),
                                   Influence(1, 0, 0, 0, 6, 1, 0, 0)};
    ASSERT_TRUE(mesh->SetBoneWeights(skin, 3));
    // A request for three bones is answered with the one-bone form: a bare array of bone numbers
    // without weights. It has one element more than there are vertices, so index 3 is valid for
    // three vertices.
    for (int bones : {1, 3})
    {
        const int32_t* one = static_cast<const int32_t*>(mesh->GetBoneInfluences(bones));
        ASSERT_NE(one, nullptr);
        EXPECT_EQ(one[0], 9);
        EXPECT_EQ(one[1], 4);
        EXPECT_EQ(one[2], 6);
        EXPECT_EQ(one[3], 6);
    }

    // Awake drops the caches, as does a vertex count change that resizes the weights.
    int32_t* one = const_cast<int32_t*>(static_cast<const int32_t*>(mesh->GetBoneInfluences(1)));
    // The planted -5 would still be there if Awake kept the cache; reading 9 again shows that it
    // was rebuilt from the stored weights.
    one[0] = -5;
    mesh->Awake(kDidLoadFromDisk);
    EXPECT_EQ(static_cast<const int32_t*>(mesh->GetBoneInfluences(1))[0], 9);

    const Vector3f more[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    // Going from three to four vertices makes the weights grow along, so the skin must have four
    // entries before the derived form is requested again.
    ASSERT_TRUE(mesh->SetVertices(more, 4));
    ASSERT_EQ(mesh->GetSkin().size(), 4u);
    const int32_t* grown = static_cast<const int32_t*>(mesh->GetBoneInfluences(1));
    // The fourth vertex took a copy of the last weights; the extra element repeats it.
    EXPECT_EQ(grown[3], 6);
    EXPECT_EQ(grown[4], 6);
}

TEST_F(MeshDataModel, BindPosesAreCopiedWithoutAnyCheck)
{
    MeshHandle mesh = MakeMesh();
    Matrix4x4f poses[2];
    poses[0].SetIdentity();
    poses[1].SetIdentity();
    // Makes the second matrix differ from the first, so that the check below proves which one was
    // copied where.
    poses[1].m_Data[12] = 3.0f;
    auto user = MakeUser("user");
    // The user is attached before the poses are set; only then does the empty event list say
    // anything about SetBindPoses.
    mesh->AddObjectUser(user->node);
    // The mesh has no vertices and no weights at this point, and the two poses are accepted all
    // the same.
    mesh->SetBindPoses(poses, 2);
    ASSERT_EQ(mesh->GetBindPose().size(), 2u);
    EXPECT_EQ(mesh->GetBindPose()[1].m_Data[12], 3.0f);
    EXPECT_TRUE(Events().empty());
    // A null pointer goes with a count of zero and empties the stored poses.
    mesh->SetBindPoses(nullptr, 0);
    EXPECT_TRUE(mesh->GetBindPose().empty());
}

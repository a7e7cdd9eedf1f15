// Renderers: the stored form, the lightmap index, the material and sub-mesh lists, and how
// a renderer joins, refreshes and leaves the scene through the pending update list.
#include "RendererTestSupport.h"

#include "Common/LogCapture.h"
#include "Common/StoredFormTestSupport.h"
#include "Runtime/Math/GameObjectBounds.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

#include <iterator>

// Supplies the RegisterClass_BoxRenderer that the support header declares and SetUp calls. It
// stands outside the unnamed namespace so that its definition matches that global declaration, and
// it may appear in only one source file of a program.
IMPLEMENT_CLASS(BoxRenderer)

namespace
{
// Adds nothing to the base fixture; the separate name only groups the stored form tests. The other
// fixtures in these tests do the same for their subjects.
class RendererStoredForm : public RendererTest
{
};

// Checks names, types and flags together, so renaming, retyping or moving a stored field fails
// here.
TEST_F(RendererStoredForm, TheTypeTreeListsTheFieldsInOrderWithTheirTypesAndFlags)
{
    BoxRenderer& renderer = Make();
    TypeTreeNode root;
    GenerateTypeTree(renderer, &root);
    EXPECT_EQ(root.m_Name, "Base");

    struct Field
    {
        const char* name;
        const char* type;
        TransferMetaFlags flags;
    };
    // The order is part of the check. Here the flags are compared whole, alignment flags included.
    const Field expected[] = {
        {"m_GameObject", "PPtr<GameObject>", kComponentReferenceMetaFlags},
        {"m_Enabled", "bool", 1},
        {"m_CastShadows", "bool", 0},
        {"m_ReceiveShadows", "bool", 0},
        {"m_LightmapIndex", "UInt8", 1},
        {"m_LightmapTilingOffset", "Vector4f", 1 | 0x2000},
        {"m_Materials", "vector", 2},
        {"m_SubsetIndices", "vector", 1},
        {"m_StaticBatchRoot", "PPtr<Transform>", 1},
    };
    // Guards the loop, which advances the child iterator once per expected field and would
    // otherwise run past the end.
    ASSERT_EQ(root.m_Children.size(), std::size(expected));
    auto child = root.m_Children.begin();
    for (const Field& field : expected)
    {
        SCOPED_TRACE(field.name);
        EXPECT_EQ(child->m_Name, field.name);
        EXPECT_EQ(child->m_Type, field.type);
        EXPECT_EQ(child->m_MetaFlag, field.flags);
        ++child;
    }
    const TypeTreeNode* st = root.FindChild("m_LightmapTilingOffset");
    ASSERT_NE(st, nullptr);
    ASSERT_EQ(st->m_Children.size(), 4u);
    const char* names[] = {"x", "y", "z", "w"};
    int i = 0;
    for (const TypeTreeNode& component : st->m_Children)
    {
        EXPECT_EQ(component.m_Name, names[i++]);
        EXPECT_EQ(component.m_Type, "float");
    }
    // A vector's element type sits below its Array node, under the name data, so it is reached by
    // path and not as a direct child.
    const TypeTreeNode* material = root.FindPath("m_Materials.Array.data");
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->m_Type, "PPtr<Material>");
    const TypeTreeNode* subset = root.FindPath("m_SubsetIndices.Array.data");
    ASSERT_NE(subset, nullptr);
    EXPECT_EQ(subset->m_Type, "UInt32");
}

// The renderer is created directly and not through Make, so it has no game object and the first
// reference is written as zeros. TearDown knows nothing of it, so the test destroys both objects
// itself.
TEST_F(RendererStoredForm, WritesTheFourByteFieldsBackToBackAndReadsThemBack)
{
    BoxRenderer& renderer = *static_cast<BoxRenderer*>(Object::CreateByClassID(ClassID(BoxRenderer)));
    // Receive shadows stays at its default of true, so the four one-byte fields read 1, 0, 1, 3
    // with no padding between them. The tiling vector follows straight after.
    renderer.SetCastShadows(false);
    renderer.SetLightmapIndex(3);
    renderer.SetLightmapTilingOffset(Vector4f(0.5f, 0.5f, 0.25f, 0.5f));
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(0, PPtr<Tolvu::Material>::FromInstanceID(42));
    // Setting a sub-mesh index is what fills the subset list; without this call it would be
    // written as an empty vector.
    renderer.SetSubsetIndex(0, 7);

    // Without a file, references are written as (instance ID, 0).
    const StoredFormTest::Bytes expected = {
        0, 0, 0, 0, 0, 0, 0, 0,                              // m_GameObject: none
        1, 0, 1, 3,                                          // enabled, cast, receive, lightmap index
        0, 0, 0, 0x3F, 0, 0, 0, 0x3F, 0, 0, 0x80, 0x3E, 0, 0, 0, 0x3F,  // 0.5 0.5 0.25 0.5
        1, 0, 0, 0, 42, 0, 0, 0, 0, 0, 0, 0,                 // m_Materials: one, instance 42
        1, 0, 0, 0, 7, 0, 0, 0,                              // m_SubsetIndices: {7}
        0, 0, 0, 0, 0, 0, 0, 0,                              // m_StaticBatchRoot: none
    };
    const StoredFormTest::Bytes written = StoredFormTest::Write(renderer);
    EXPECT_EQ(written, expected);

    BoxRenderer& copy = *static_cast<BoxRenderer*>(Object::CreateByClassID(ClassID(BoxRenderer)));
    // Read gives back the number of bytes it consumed. Equality with the written size shows that
    // reading and writing agree on the layout up to the last field.
    EXPECT_EQ(StoredFormTest::Read(copy, written), written.size());
    EXPECT_FALSE(copy.GetCastShadows());
    EXPECT_TRUE(copy.GetReceiveShadows());
    EXPECT_EQ(copy.GetLightmapIndex(), 3);
    EXPECT_EQ(copy.GetLightmapTilingOffset(), Vector4f(0.5f, 0.5f, 0.25f, 0.5f));
    ASSERT_EQ(copy.GetMaterialCount(), 1);
    EXPECT_EQ(copy.GetMaterialPPtr(0).GetInstanceID(), 42);
    EXPECT_EQ(copy.GetSubsetIndices(), Renderer::IndexArray({7}));
    DestroySingleObject(&renderer);
    DestroySingleObject(&copy);
}

// Stored data can hold lists of different lengths. Reading keeps them as they are, and
// CheckConsistency brings the subset list to the length of the material list.
TEST_F(RendererStoredForm, ASubsetListOfAnotherLengthThanTheMaterialsIsResizedWhenChecked)
{
    BoxRenderer& renderer = *static_cast<BoxRenderer*>(Object::CreateByClassID(ClassID(BoxRenderer)));
    // Three materials but a single stored sub-mesh index (5).
    const StoredFormTest::Bytes stored = {
        0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0xFF, 0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0,
        3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        1, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    };
    EXPECT_EQ(StoredFormTest::Read(renderer, stored), stored.size());
    // Still one entry right after reading, although there are three materials: the repair belongs
    // to the check, not to the read.
    EXPECT_EQ(renderer.GetSubsetIndices(), Renderer::IndexArray({5}));
    renderer.CheckConsistency();
    // The stored 5 is kept and each added slot gets its own position, giving 5, 1, 2.
    EXPECT_EQ(renderer.GetSubsetIndices(), Renderer::IndexArray({5, 1, 2}));
    // The stored byte 0xFF stands for no lightmap and reads as -1.
    EXPECT_EQ(renderer.GetLightmapIndex(), -1);
    DestroySingleObject(&renderer);
}

class RendererLightmapIndex : public RendererTest
{
};

// The index is stored in one byte, so larger values must be refused before they are narrowed: 300
// would otherwise become 44, and 256 would become 0, a valid lightmap.
TEST_F(RendererLightmapIndex, ReadsNoLightmapAsMinusOneAndRefusesIndicesPast255)
{
    struct Case
    {
        int set;
        int read;
        bool lightmapped;
        bool logged;
    };
    // Both -1 and 255 mean no lightmap and are accepted silently. 254 reads back as itself but
    // does not count as lightmapped, so 253 is the last index that does. 300, 256 and -2 log an
    // error and leave no lightmap.
    const Case cases[] = {
        {-1, -1, false, false}, {255, -1, false, false}, {0, 0, true, false},   {253, 253, true, false},
        {254, 254, false, false}, {300, -1, false, true}, {-2, -1, false, true}, {256, -1, false, true},
    };
    BoxRenderer& renderer = Make();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.set);
        // Starts each case from a valid index, so a refused value must be seen to reset it to -1
        // and not simply leave the 7 in place.
        renderer.SetLightmapIndex(7);
        LogCapture log;
        renderer.SetLightmapIndex(c.set);
        EXPECT_EQ(renderer.GetLightmapIndex(), c.read);
        EXPECT_EQ(renderer.IsLightmapped(), c.lightmapped);
        EXPECT_EQ(log.CountContaining("Lightmap index must be less than 256"), c.logged ? 1u : 0u);
    }
}

class RendererMaterials : public RendererTest
{
};

// An empty subset list means that each slot uses the sub-mesh of its own number. Once the list has
// entries, it must keep one per material through every change of the count.
TEST_F(RendererMaterials, AStaticBatchedRendererKeepsItsSubsetIndicesInStepWithItsMaterials)
{
    BoxRenderer& renderer = Make();
    renderer.SetMaterialCount(2);
    EXPECT_TRUE(renderer.GetSubsetIndices().empty());
    // Nothing is stored yet, so the answer is the slot number itself.
    EXPECT_EQ(renderer.GetSubsetIndex(1), 1);

    // The first write fills the whole list, not just its slot: slot 1 gets the 1 it had
    // implicitly, giving 4, 1.
    renderer.SetSubsetIndex(0, 4);
    EXPECT_EQ(renderer.GetSubsetIndices(), Renderer::IndexArray({4, 1}));
    // Growing keeps the existing entries and numbers the new slots by position; shrinking below
    // cuts from the end. The explicit 4 in slot 0 survives both.
    renderer.SetMaterialCount(4);
    EXPECT_EQ(renderer.GetSubsetIndices(), Renderer::IndexArray({4, 1, 2, 3}));
    EXPECT_EQ(renderer.GetSubsetIndex(3), 3);
    renderer.SetMaterialCount(1);
    EXPECT_EQ(renderer.GetSubsetIndices(), Renderer::IndexArray({4}));
    EXPECT_EQ(renderer.GetMaterialCount(), 1);
}

// With two materials the valid slots are 0 and 1, so the indices tried are the first one past the
// end and one below zero.
TEST_F(RendererMaterials, IndicesPastTheListAreRefusedWithAnErrorAndChangeNothing)
{
    BoxRenderer& renderer = Make();
    renderer.SetMaterialCount(2);
    renderer.SetMaterial(1, PPtr<Tolvu::Material>::FromInstanceID(9));
    {
        LogCapture log;
        renderer.SetMaterial(2, PPtr<Tolvu::Material>::FromInstanceID(11));
        renderer.SetMaterial(-1, PPtr<Tolvu::Material>::FromInstanceID(11));
        EXPECT_EQ(log.CountContaining("Material index"), 2u);
    }
    EXPECT_EQ(renderer.GetMaterialCount(), 2);
    EXPECT_EQ(renderer.GetMaterialPPtr(1).GetInstanceID(), 9);
    {
        LogCapture log;
        renderer.SetSubsetIndex(2, 1);
        EXPECT_EQ(log.CountContaining("Sub-mesh index slot 2"), 1u);
    }
    // A refused index must not fill the list as a side effect, because a renderer with subset
    // indices counts as static batched and is placed differently.
    EXPECT_TRUE(renderer.GetSubsetIndices().empty());
}

TEST_F(RendererMaterials, AReferenceOfAnotherClassResolvesToNoMaterial)
{
    BoxRenderer& renderer = Make();
    renderer.SetMaterialCount(1);
    // The renderer's own game object is no material.
    renderer.SetMaterial(0, PPtr<Tolvu::Material>::FromInstanceID(renderer.GetGameObjectInstanceID()));
    // The two nulls have different causes: slot 0 holds a reference to an object of the wrong
    // class, while slot 1 lies past the end of the list.
    EXPECT_EQ(renderer.GetMaterial(0), nullptr);
    EXPECT_EQ(renderer.GetMaterial(1), nullptr);
}

// The render loop resolves a slot's material by this ID once a frame, so it must be exactly
// the reference's ID, and 0 where there is no slot.
TEST_F(RendererMaterials, ASlotNamesItsMaterialByTheInstanceIDOfItsReference)
{
    BoxRenderer& renderer = Make();
    renderer.SetMaterialCount(3);
    renderer.SetMaterial(0, PPtr<Tolvu::Material>::FromInstanceID(42));
    // Slot 1 is left without a material on purpose. The negative ID shows that the sign is kept
    // and that negative IDs are not taken for missing ones.
    renderer.SetMaterial(2, PPtr<Tolvu::Material>::FromInstanceID(-7));
    struct Case
    {
        int index, id;
    };
    // Slot 1 exists but is empty, while 3, -1 and 1 << 30 are no slots at all; each gives 0. The
    // large index matters because scaling it by a four-byte element gives 2^32, which wraps to 0
    // in 32-bit arithmetic and could look like slot 0.
    const Case cases[] = {{0, 42}, {1, 0}, {2, -7}, {3, 0}, {-1, 0}, {1 << 30, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(renderer.GetMaterialInstanceID(c.index), c.id) << "slot " << c.index;
}

class RendererMembership : public RendererTest
{
};

// Adding the component only queues the renderer. ProcessPendingSceneUpdates puts it in the scene,
// so code that has just made a renderer cannot count on finding its node there.
TEST_F(RendererMembership, ANewRendererJoinsTheSceneOnlyAtTheNextPendingUpdate)
{
    BoxRenderer& renderer = Make(Vector3f(2, 0, 0));
    EXPECT_TRUE(renderer.IsPendingSceneUpdate());
    EXPECT_FALSE(renderer.IsInScene());
    EXPECT_FALSE(InDynamicList(renderer));

    Renderer::ProcessPendingSceneUpdates();
    EXPECT_FALSE(renderer.IsPendingSceneUpdate());
    EXPECT_TRUE(InDynamicList(renderer));
    // The unit box keeps its extents and its centre moves from the origin to the transform's
    // position.
    EXPECT_EQ(renderer.GetSceneNode().worldAABB, AABB(Vector3f(2, 0, 0), Vector3f(1, 1, 1)));
    EXPECT_EQ(renderer.GetSceneNode().renderer, &renderer);
}

// Disabling takes effect at once, while enabling waits for the next pending update. A move made in
// between is only noted, and the bounds are worked out when the renderer joins again.
TEST_F(RendererMembership, ARendererMovedWhileDisabledGetsFreshBoundsWhenAddedAgain)
{
    BoxRenderer& renderer = Make();
    Renderer::ProcessPendingSceneUpdates();
    renderer.SetEnabled(false);
    EXPECT_FALSE(renderer.IsInScene());

    // There is no node in the scene to refresh now, so the change is kept as a pending flag. If it
    // were lost, the renderer would return with its old box at the origin.
    TransformOf(renderer).SetLocalPosition(Vector3f(0, 0, -7));
    EXPECT_TRUE(renderer.HasPendingBounds());
    renderer.SetEnabled(true);
    EXPECT_FALSE(renderer.IsInScene());
    Renderer::ProcessPendingSceneUpdates();
    EXPECT_TRUE(InDynamicList(renderer));
    EXPECT_EQ(renderer.GetSceneNode().worldAABB, AABB(Vector3f(0, 0, -7), Vector3f(1, 1, 1)));
    EXPECT_FALSE(renderer.HasPendingBounds());
}

// Unlike joining, a move inside the scene does not wait for ProcessPendingSceneUpdates: the node's
// box is right as soon as the setter returns.
TEST_F(RendererMembership, AMoveInTheSceneRefreshesTheNodeAtOnce)
{
    BoxRenderer& renderer = Make();
    Renderer::ProcessPendingSceneUpdates();
    // Gives the node a transform record for the move to mark. Its flags must start at 0, or the
    // check at the end would prove nothing about the move.
    Culler::AcquireTransformInfo(renderer.GetSceneNode(), 1);
    TransformInfo& info = *renderer.GetSceneNode().transformInfo;
    EXPECT_EQ(info.flags, 0);
    TransformOf(renderer).SetLocalPosition(Vector3f(3, 4, 5));
    EXPECT_EQ(renderer.GetSceneNode().worldAABB, AABB(Vector3f(3, 4, 5), Vector3f(1, 1, 1)));
    // The record is not recomputed by the move, only marked: both the matrix and the bounds must
    // be flagged, since each depends on the position.
    EXPECT_EQ(info.flags, TransformInfo::kRefreshMatrix | TransformInfo::kRefreshBounds);
}

// In the scene a layer change goes straight to the node. Outside it, the node keeps the old layer
// 4 and a pending flag carries the change until the renderer is added again.
TEST_F(RendererMembership, ALayerChangeMadeOutsideTheSceneReachesTheNodeWhenItIsBack)
{
    BoxRenderer& renderer = Make();
    Renderer::ProcessPendingSceneUpdates();
    renderer.GetGameObject().SetLayer(4);
    EXPECT_EQ(renderer.GetSceneNode().layer, 4);

    renderer.SetEnabled(false);
    renderer.GetGameObject().SetLayer(9);
    EXPECT_TRUE(renderer.HasPendingLayer());
    EXPECT_EQ(renderer.GetSceneNode().layer, 4);
    renderer.SetEnabled(true);
    Renderer::ProcessPendingSceneUpdates();
    EXPECT_EQ(renderer.GetSceneNode().layer, 9);
    EXPECT_FALSE(renderer.HasPendingLayer());
}

// The renderer's own transform must not place it, since it counts as static batched as soon as it
// has subset indices.
TEST_F(RendererMembership, AStaticBatchedRendererWithoutARootIsPlacedByTheIdentityTransform)
{
    BoxRenderer& renderer = Make(Vector3f(10, 20, 30));
    renderer.SetMaterialCount(1);
    // Index 0 is what slot 0 would use anyway, but storing it makes the list non-empty, and that
    // alone switches the placement.
    renderer.SetSubsetIndex(0, 0);
    EXPECT_EQ(&renderer.GetPlacementTransform(), Renderer::GetIdentityTransform());
    EXPECT_EQ(Renderer::GetIdentityTransform()->GetHideFlags(), 13);
    Renderer::ProcessPendingSceneUpdates();
    // The box sits at the origin and not at (10, 20, 30), and moving the renderer's own transform
    // below leaves it there.
    EXPECT_EQ(renderer.GetSceneNode().worldAABB, AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    TransformOf(renderer).SetLocalPosition(Vector3f(-5, 0, 0));
    EXPECT_EQ(renderer.GetSceneNode().worldAABB, AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));

    // With a root, the root places it.
    BoxRenderer& root = Make(Vector3f(1, 2, 3));
    renderer.SetStaticBatchRoot(&TransformOf(root));
    EXPECT_EQ(&renderer.GetPlacementTransform(), &TransformOf(root));
}

// The call must come on the change from visible to invisible, not on every request to disable.
TEST_F(RendererMembership, DisablingAVisibleRendererSendsBecameInvisibleOnce)
{
    BoxRenderer& renderer = Make();
    Renderer::ProcessPendingSceneUpdates();
    // Holding a transform record is what makes a renderer visible, so this stands in for a culling
    // pass that found it.
    Culler::AcquireTransformInfo(renderer.GetSceneNode(), 1);
    EXPECT_TRUE(renderer.IsVisible());
    // The scene releases the record silently; the renderer itself says it once.
    renderer.SetEnabled(false);
    EXPECT_EQ(renderer.becameInvisible, 1);
    EXPECT_FALSE(renderer.IsVisible());
    // Already disabled and invisible, so the count must stay at 1.
    renderer.SetEnabled(false);
    EXPECT_EQ(renderer.becameInvisible, 1);
}

// Deactivating the game object acts like disabling the renderer: it leaves the scene at once and
// is not queued for the next pending update.
TEST_F(RendererMembership, AnInactiveGameObjectTakesItsRendererOutOfTheScene)
{
    BoxRenderer& renderer = Make();
    Renderer::ProcessPendingSceneUpdates();
    renderer.GetGameObject().Deactivate(kNormalDeactivate);
    EXPECT_FALSE(renderer.IsInScene());
    EXPECT_FALSE(renderer.IsPendingSceneUpdate());
}
}

namespace
{
class RendererBounds : public RendererTest
{
};

// No pending update is processed here, so the bounds must be available before the renderer has
// joined the scene.
TEST_F(RendererBounds, GameObjectBoundsComeFromAnActiveEnabledRenderer)
{
    SetGameObjectBoundsProvider(&GetRendererBoundsProvider());
    BoxRenderer& renderer = Make(Vector3f(0, 3, 0));
    AABB box;
    EXPECT_TRUE(CalculateGameObjectWorldAABB(renderer.GetGameObject(), box));
    EXPECT_EQ(box, AABB(Vector3f(0, 3, 0), Vector3f(1, 1, 1)));
    EXPECT_TRUE(GetGameObjectLocalAABB(renderer.GetGameObject(), box));
    EXPECT_EQ(box, AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    // The only renderer no longer counts, so there is nothing to take bounds from and the call
    // reports false.
    renderer.SetEnabled(false);
    EXPECT_FALSE(CalculateGameObjectWorldAABB(renderer.GetGameObject(), box));
    // The provider is set globally and the fixture does not restore it, so the test takes it out
    // again before other tests run.
    SetGameObjectBoundsProvider(nullptr);
}
}

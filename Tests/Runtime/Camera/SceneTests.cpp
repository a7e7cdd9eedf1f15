// The scene's culling walk and the ageing of placement records.
#include "RendererTestSupport.h"

#include "Common/StoredFormTestSupport.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

#include <algorithm>

namespace
{
// Looking down -z from the origin: near at 0.3, far at 100, sides at +-50.
void MakeBoxFrustum(Plane planes[6])
{
    // A point is inside a plane when n.p + d >= 0. Plane 4 gives -z - 0.3 >= 0, so z <= -0.3, and
    // plane 5 gives z + 100 >= 0, so z >= -100. The far plane must stay at index 5, where the
    // tests read its distance.
    planes[0] = Plane(Vector3f(1, 0, 0), 50);
    planes[1] = Plane(Vector3f(-1, 0, 0), 50);
    planes[2] = Plane(Vector3f(0, 1, 0), 50);
    planes[3] = Plane(Vector3f(0, -1, 0), 50);
    planes[4] = Plane(Vector3f(0, 0, -1), -0.3f);
    planes[5] = Plane(Vector3f(0, 0, 1), 100);
}

// What one culling hands to the callback, in call order: nodes[i] and farDistances[i] belong to
// the same call. unlinkEach is an input, set before the walk starts.
struct Seen
{
    std::vector<SceneNode*> nodes;
    std::vector<float> farDistances;
    bool unlinkEach = false;
};

void RecordCulled(void* userData, SceneNode& node, const Plane* planes, int, bool)
{
    Seen& seen = *static_cast<Seen*>(userData);
    seen.nodes.push_back(&node);
    // The distance is copied now because the far plane differs from node to node by layer and is
    // put back once the walk ends; keeping the pointer would lose it.
    seen.farDistances.push_back(planes[5].distance);
    if (seen.unlinkEach)
        node.link.RemoveFromList();
}

class SceneCull : public RendererTest
{
protected:
    Seen Cull(UInt32 mask = ~0u)
    {
        Plane planes[6];
        MakeBoxFrustum(planes);
        Seen seen;
        seen.unlinkEach = m_UnlinkEach;
        // No occlusion data is loaded in this fixture, so passing true for occlusion hides nothing
        // and the results depend on layers, distances and planes alone.
        m_Scene->Cull(Vector3f(0, 0, 0), &RecordCulled, &seen, planes, mask, m_FarDistances, nullptr, true, 1);
        EXPECT_EQ(planes[5].distance, 100.0f) << "the far plane is given back";
        return seen;
    }

    static bool Has(const Seen& seen, Renderer& renderer)
    {
        return std::find(seen.nodes.begin(), seen.nodes.end(), &renderer.GetSceneNode()) != seen.nodes.end();
    }

    void SetUp() override
    {
        RendererTest::SetUp();
        // Equal to the camera's far plane, so a layer rejects nothing extra until a test lowers
        // its entry.
        std::fill(std::begin(m_FarDistances), std::end(m_FarDistances), 100.0f);
    }

    float m_FarDistances[32];
    bool m_UnlinkEach = false;
};

TEST_F(SceneCull, Layer31PassesWithBit31AndALayerOf32NeverPasses)
{
    BoxRenderer& top = Make(Vector3f(0, 0, -10));
    BoxRenderer& beyond = Make(Vector3f(0, 0, -10));
    Renderer::ProcessPendingSceneUpdates();
    // Written straight to the nodes rather than through the game objects, which lets the test give
    // a node a layer of 32, past the last bit of the mask.
    top.GetSceneNode().layer = 31;
    beyond.GetSceneNode().layer = 32;

    Seen all = Cull(~0u);
    EXPECT_TRUE(Has(all, top));
    EXPECT_FALSE(Has(all, beyond));
    // This mask holds bit 31 alone and the next one every bit but 31, so together they show that
    // the top layer depends on exactly its own bit.
    EXPECT_TRUE(Has(Cull(0x80000000u), top));
    EXPECT_FALSE(Has(Cull(0x7FFFFFFFu), top));
    // Layer 32 would wrap to bit 0 with an unchecked shift.
    EXPECT_FALSE(Has(Cull(1u), beyond));
}

TEST_F(SceneCull, ALayerFarDistanceRejectsANodeInsideTheCameraFarPlane)
{
    BoxRenderer& near = Make(Vector3f(0, 0, -5));
    BoxRenderer& far = Make(Vector3f(0, 0, -20));
    Renderer::ProcessPendingSceneUpdates();
    far.GetGameObject().SetLayer(3);
    near.GetGameObject().SetLayer(3);
    // With extents of 1 the far box gives -20 + 10 + 1 = -9 and is rejected, while the near one
    // gives -5 + 10 + 1 = 6 and is kept. Both would pass the camera's own 100.
    m_FarDistances[3] = 10;

    Seen seen = Cull();
    EXPECT_TRUE(Has(seen, near));
    EXPECT_FALSE(Has(seen, far));
    // The callback sees the node's layer distance in the sixth plane.
    ASSERT_EQ(seen.farDistances.size(), 1u);
    EXPECT_EQ(seen.farDistances[0], 10.0f);
}

TEST_F(SceneCull, ABoxIsOutsideOnlyWhenItsNearestCornerIsBehindAPlane)
{
    // Against the far plane z > -100 with extents 1: n.c + d + |n.z| e.z is
    // -100.5 + 100 + 1 = 0.5 (kept) and -101.5 + 100 + 1 = -0.5 (culled); and the side
    // plane x > -50: -50.9 + 50 + 1 = 0.1 (kept), -51.1 + 50 + 1 = -0.1 (culled); the near plane
    // z < -0.3: -0.6 - 0.3 + 1 = 0.1 (kept), -0.8 - 0.3 + 1 = -0.1 (culled).
    struct Case
    {
        Vector3f centre;
        bool kept;
    };
    const Case cases[] = {
        {Vector3f(0, 0, -100.5f), true},  {Vector3f(0, 0, -101.5f), false}, {Vector3f(-50.9f, 0, -10), true},
        {Vector3f(-51.1f, 0, -10), false}, {Vector3f(0, 0, 0.6f), true},    {Vector3f(0, 0, 0.8f), false},
    };
    std::vector<BoxRenderer*> renderers;
    // Kept in the order of the cases, so index i names the same box in both. All six are culled in
    // a single walk, and neither their list order nor their neighbours affect the result.
    for (const Case& c : cases)
        renderers.push_back(&Make(c.centre));
    Renderer::ProcessPendingSceneUpdates();
    Seen seen = Cull();
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(Has(seen, *renderers[i]), cases[i].kept);
    }
}

TEST_F(SceneCull, TheCallbackMayUnlinkTheNodeItIsGiven)
{
    BoxRenderer& a = Make(Vector3f(0, 0, -10));
    BoxRenderer& b = Make(Vector3f(0, 0, -11));
    BoxRenderer& c = Make(Vector3f(0, 0, -12));
    Renderer::ProcessPendingSceneUpdates();
    // Each callback takes its own node out of the list, so the walk reaches the rest only if it
    // does not depend on the link of the node it has just handed over.
    m_UnlinkEach = true;
    Seen seen = Cull();
    // Queued at the front of the pending list and taken from the front: the last made
    // joins first.
    ASSERT_EQ(seen.nodes.size(), 3u);
    EXPECT_EQ(seen.nodes[0], &c.GetSceneNode());
    EXPECT_EQ(seen.nodes[1], &b.GetSceneNode());
    EXPECT_EQ(seen.nodes[2], &a.GetSceneNode());
    EXPECT_TRUE(m_Scene->GetDynamicNodes().empty());
}

// The walk meets the list as it is now, whatever changed since the last one: renderers
// destroyed, added and moved to the end between cullings, and the callback unlinking each.
TEST_F(SceneCull, EachCullingWalksTheListAsItIsThen)
{
    // Reads the list afresh at each call. Every box in this test lies inside the frustum, so a
    // culling must report exactly these nodes in exactly this order.
    auto listed = [&] {
        std::vector<SceneNode*> nodes;
        for (const ListNode<SceneNode>& link : m_Scene->GetDynamicNodes())
            nodes.push_back(link.GetData());
        return nodes;
    };
    std::vector<GameObject*> objects;
    for (int i = 0; i < 30; ++i)
        objects.push_back(&Make(Vector3f(float(i % 5), 0, -10 - float(i))).GetGameObject());
    Renderer::ProcessPendingSceneUpdates();
    EXPECT_EQ(Cull().nodes, listed());
    // The second culling without a change between them shows that the first left the list and its
    // order as they were.
    EXPECT_EQ(Cull().nodes, listed());

    // Two destroyed (their memory gone), three made, one moved to the list's end.
    DestroyObjectImmediateChecked(objects[3]);
    // The entries 3 and 17 of objects dangle from here on and must not be used again; the renderer
    // moved below is number 9.
    DestroyObjectImmediateChecked(objects[17]);
    for (int i = 0; i < 3; ++i)
        Make(Vector3f(0, 0, -50 - float(i)));
    Renderer::ProcessPendingSceneUpdates();
    Renderer& moved = *objects[9]->QueryComponent<Renderer>();
    // Removing and adding again puts the node at the end directly, without a pass over the pending
    // updates.
    m_Scene->RemoveRenderer(moved);
    m_Scene->AddRenderer(moved);
    const std::vector<SceneNode*> now = listed();
    // 30 made, 2 destroyed and 3 more made leave 31; the move changes the order but not the count.
    ASSERT_EQ(now.size(), 31u);
    EXPECT_EQ(now.back(), &moved.GetSceneNode());
    EXPECT_EQ(Cull().nodes, now);
    EXPECT_EQ(Cull().nodes, now);

    m_UnlinkEach = true;
    // The list is emptied during this walk, yet all 31 nodes are still reported, in the order they
    // had before it.
    EXPECT_EQ(Cull().nodes, now);
    EXPECT_TRUE(m_Scene->GetDynamicNodes().empty());
    m_UnlinkEach = false;
    EXPECT_TRUE(Cull().nodes.empty());
}

TEST_F(SceneCull, OneFrameRenderersAreCulledAfterTheListsWithTheirFlag)
{
    BoxRenderer& listed = Make(Vector3f(0, 0, -10));
    BoxRenderer& extra = *static_cast<BoxRenderer*>(Object::CreateByClassID(ClassID(BoxRenderer)));
    // This renderer is not made through Make and has no place in the scene's lists, so the test
    // gives it its world box by hand.
    extra.GetSceneNode().worldAABB = AABB(Vector3f(0, 0, -10), Vector3f(1, 1, 1));
    Renderer::ProcessPendingSceneUpdates();
    Tolvu::Scene::IntermediateRenderers extras = {&extra};

    struct Flags
    {
        std::vector<bool> intermediate;
    } flags;
    Plane planes[6];
    MakeBoxFrustum(planes);
    m_Scene->Cull(
        Vector3f(0, 0, 0),
        [](void* user, SceneNode&, const Plane*, int, bool isIntermediate) {
            // The lambda captures nothing, as it must to convert to a function pointer; the
            // results travel through the user pointer instead.
            static_cast<Flags*>(user)->intermediate.push_back(isIntermediate);
        },
        &flags, planes, ~0u, m_FarDistances, &extras, false, 1);
    // Exactly two calls: the listed renderer first, without the flag, then the extra one with it.
    // A third entry would mean that the extra had also joined a list.
    EXPECT_EQ(flags.intermediate, std::vector<bool>({false, true}));
    (void)listed;
    // The scene only borrowed the extra renderer for one culling, so the test that created it
    // destroys it.
    DestroySingleObject(&extra);
}

class SceneAgeing : public RendererTest
{
};

TEST_F(SceneAgeing, ARecordNotSeenDuringThePreviousFrameIsReleasedAtTheStartOfTheNext)
{
    BoxRenderer& renderer = Make();
    Renderer::ProcessPendingSceneUpdates();
    Culler::AcquireTransformInfo(renderer.GetSceneNode(), 5);

    // The argument is the number of the frame just finished: a record last acquired in that frame
    // is kept, and one with another number is released.
    m_Scene->ReleaseInvisibleTransformInfos(5);
    EXPECT_TRUE(renderer.IsVisible());
    EXPECT_EQ(renderer.becameInvisible, 0);
    // Frame numbers compare in 16 bits.
    m_Scene->ReleaseInvisibleTransformInfos(5 + 65536);
    EXPECT_TRUE(renderer.IsVisible());

    // The record still carries 5, so 6 does not match and it is released. 5 + 65536 above did
    // match, because its low 16 bits are 5 again.
    m_Scene->ReleaseInvisibleTransformInfos(6);
    EXPECT_FALSE(renderer.IsVisible());
    EXPECT_EQ(renderer.becameInvisible, 1);
    // Only the placement record goes; the renderer itself stays in the scene and can be culled
    // again.
    EXPECT_TRUE(InDynamicList(renderer));
}

TEST_F(SceneAgeing, ARendererRemovedWhileVisibleHearsNoBecameInvisibleFromTheScene)
{
    BoxRenderer& renderer = Make();
    Renderer::ProcessPendingSceneUpdates();
    Culler::AcquireTransformInfo(renderer.GetSceneNode(), 1);
    // Counted after the record is acquired, so its return shows as one fewer, whatever other
    // records are live.
    const size_t live = Culler::GetLiveTransformInfoCount();
    m_Scene->RemoveRenderer(renderer);
    EXPECT_EQ(renderer.becameInvisible, 0);
    EXPECT_FALSE(renderer.IsInScene());
    EXPECT_FALSE(renderer.IsVisible());
    EXPECT_EQ(Culler::GetLiveTransformInfoCount(), live - 1) << "the record went back to the pool";
}
}

namespace
{
class SceneStoredForm : public RendererTest
{
};

TEST_F(SceneStoredForm, StoresTheOcclusionBytesAndTheRenderersTheyNumber)
{
    TypeTreeNode root;
    GenerateTypeTree(*m_Scene, &root);
    EXPECT_EQ(root.m_Type, "Scene");
    ASSERT_EQ(root.m_Children.size(), 2u);
    EXPECT_EQ(root.m_Children.front().m_Name, "m_PVSData");
    EXPECT_EQ(root.m_Children.back().m_Name, "m_PVSObjectsArray");
    const TypeTreeNode* data = root.FindPath("m_PVSObjectsArray.Array.data");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->m_Type, "PPtr<Renderer>");

    // Two bytes of data (padded), then a renderer and a game object, which is no renderer.
    BoxRenderer& renderer = Make();
    const int gameObject = renderer.GetGameObjectInstanceID();
    const int id = renderer.GetInstanceID();
    auto word = [](int v) {
        return std::vector<UInt8>{UInt8(v), UInt8(v >> 8), UInt8(v >> 16), UInt8(v >> 24)};
    };
    // A count of 2, the bytes 5 and 7 with two bytes of padding up to a multiple of four, then the
    // count of the renderer references.
    StoredFormTest::Bytes stored = {2, 0, 0, 0, 5, 7, 0, 0, 2, 0, 0, 0};
    // Each reference takes two words, the instance ID and a zero, lowest byte first. The whole is
    // 12 + 4 * 4 = 28 bytes.
    for (int v : {id, 0, gameObject, 0})
        for (UInt8 b : word(v))
            stored.push_back(b);
    EXPECT_EQ(StoredFormTest::Read(*m_Scene, stored), stored.size());
    EXPECT_EQ(m_Scene->GetPVSData(), std::vector<UInt8>({5, 7}));
    ASSERT_EQ(m_Scene->GetPVSObjects().size(), 2u);
    EXPECT_EQ(static_cast<Renderer*>(m_Scene->GetPVSObjects()[0]), &renderer);
    EXPECT_EQ(static_cast<Renderer*>(m_Scene->GetPVSObjects()[1]), nullptr);
    // The reference to the game object reads as null when taken as a renderer, but its ID is kept,
    // so writing gives back the same bytes.
    EXPECT_EQ(StoredFormTest::Write(*m_Scene), stored);
}
}

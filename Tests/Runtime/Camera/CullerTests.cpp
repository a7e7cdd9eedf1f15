// The culler: which renderers a culling finds, the visibility messages it sends and the
// placement records it keeps, and its refusals.
#include "RendererTestSupport.h"

#include "Common/LogCapture.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Misc/PlayerHooks.h"

#include <algorithm>
#include <functional>
#include <string>

// Tests which renderers a culling puts in its result list, which messages their game objects hear,
// and how long the shared placement records live. A CullProbe sits on the same game object as a
// box renderer and appends what it hears to one static log, which the tests compare with an
// expected sequence. CullerTest drives Culler directly with a fixed orthographic matrix and
// hand-picked frame numbers; CameraCulling repeats the main cases through Camera and
// RenderManager. Tests make renderers, process the pending scene updates, cull, then check the
// list, the log and the static counters. Handlers installed on a probe let a test cull again or
// destroy objects in the middle of a culling.
enum
{
    ClassID_CullProbe = 197
};

// Hears the culling messages of its game object and writes them to one shared log as
// "<message> <game object name>"; optionally asks for "OnWillRenderObject" and runs a
// test's action from it.
class CullProbe : public Component
{
    REGISTER_DERIVED_CLASS(CullProbe, Component)
public:
    CullProbe(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

    static void InitializeClass()
    {
        REGISTER_MESSAGE_VOID(CullProbe, kPreCull, PreCull);
        REGISTER_MESSAGE_VOID(CullProbe, kBecameVisible, BecameVisible);
        REGISTER_MESSAGE_VOID(CullProbe, kBecameInvisible, BecameInvisible);
        REGISTER_MESSAGE_VOID(CullProbe, kWillRenderObject, WillRenderObject);
    }
    static void CleanupClass() {}

    // The supported-message bit that asks for "OnWillRenderObject".
    int GetSupportedMessages() override { return wantsWillRender ? 16 : 0; }

    // A handler may destroy this probe's game object, and the handler with it: call a copy.
    static void Call(const std::function<void()>& handler)
    {
        std::function<void()> copy = handler;
        // Handlers are empty unless a test sets one, and calling an empty std::function throws,
        // hence the check.
        if (copy)
            copy();
    }

    void PreCull()
    {
        // The entry is written before the handler runs: Log reads the game object's name, and the
        // handler may destroy that object. It also keeps an outer event ahead of those its handler
        // causes.
        Log("precull");
        Call(onPreCull);
    }
    void BecameVisible()
    {
        Log("visible");
        Call(onVisible);
    }
    void BecameInvisible() { Log("invisible"); }
    void WillRenderObject()
    {
        Log("willrender");
        Call(onWillRender);
    }

    static std::vector<std::string>& Events()
    {
        // One log for all probes, so the order between different game objects can be checked.
        // Being static it outlives a test, which is why SetUp clears it.
        static std::vector<std::string> events;
        return events;
    }

    // Read by GetSupportedMessages. A change after the component is attached has to be followed by
    // SupportedMessagesChanged on the game object, as MakeProbed does.
    bool wantsWillRender = true;
    // Runs in each culling that finds the renderer, so a handler that destroys something must cope
    // with being called again.
    std::function<void()> onWillRender;
    std::function<void()> onVisible;
    std::function<void()> onPreCull;

private:
    // The name is read when the message arrives, so a test must name its object before the first
    // culling.
    void Log(const char* what) { Events().push_back(std::string(what) + " " + GetGameObject().GetName()); }
};

IMPLEMENT_CLASS_HAS_INIT(CullProbe)

namespace
{
// Orthographic, looking down -z from the origin: x and y within +-10, near 0.1, far 100.
Matrix4x4f OrthoWorldToClip()
{
    // The w row stays that of the identity, so clip coordinates need no divide. A point is inside
    // when x, y and z all land within -1 to 1.
    Matrix4x4f m = Matrix4x4f::identity;
    const float n = 0.1f, f = 100.0f;
    // 10 * 0.1 = 1, so x = 10 lies exactly on the side plane.
    m.Get(0, 0) = 0.1f;
    m.Get(1, 1) = 0.1f;
    // With the next line this maps depth: z = -0.1 gives (0.2 - 100.1) / 99.9 = -1, and z = -100
    // gives (200 - 100.1) / 99.9 = 1.
    m.Get(2, 2) = -2.0f / (f - n);
    m.Get(2, 3) = -(f + n) / (f - n);
    return m;
}

// Drives Culler without a camera. The view looks down -z, so boxes at negative z are in sight and
// those at positive z are behind it.
class CullerTest : public RendererTest
{
protected:
    void RegisterExtraClasses() override { RegisterClass_CullProbe(); }

    void SetUp() override
    {
        RendererTest::SetUp();
        CullProbe::Events().clear();
        // Zero leaves a layer's limit at the far plane; a negative value pulls it nearer by that
        // amount.
        std::fill(std::begin(m_Distances), std::end(m_Distances), 0.0f);
    }

    void TearDown() override
    {
        // The base teardown comes first because many tests end with a renderer still visible,
        // whose record is live until then. Checking the counters earlier would count those records
        // as leaked.
        RendererTest::TearDown();
        EXPECT_EQ(Culler::GetRenderingCounter(), 0);
        EXPECT_EQ(Culler::GetLiveTransformInfoCount(), 0u) << "every record went back to the pool";
    }

    // A box renderer with a probe, named, at a position.
    BoxRenderer& MakeProbed(const char* name, const Vector3f& position, bool wantsWillRender = true)
    {
        BoxRenderer& renderer = Make(position);
        renderer.GetGameObject().SetName(name);
        std::string error;
        CullProbe* probe =
            static_cast<CullProbe*>(AddComponent(renderer.GetGameObject(), ClassID(CullProbe), nullptr, &error));
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
        // return a reference.
        EXPECT_NE(probe, nullptr) << error;
        probe->wantsWillRender = wantsWillRender;
        // The probe was attached with wantsWillRender at its default of true, so the game object
        // must be told that the answer of GetSupportedMessages may now differ.
        renderer.GetGameObject().SupportedMessagesChanged();
        return renderer;
    }

    // Dereferences without a check: only for renderers made by MakeProbed.
    static CullProbe& ProbeOf(Renderer& renderer) { return *renderer.QueryComponent<CullProbe>(); }

    // As a camera does it: the list emptied first.
    void Cull(Culler& culler, CullResults& out, int frame, UInt32 mask = ~0u)
    {
        out.clear();
        // The frame number is stamped on the records found and is what
        // ReleaseInvisibleTransformInfos later compares with. The default mask has all 32 layer
        // bits set.
        culler.Cull(Vector3f(0, 0, 0), OrthoWorldToClip(), mask, m_Distances, nullptr, out, true, frame);
    }

    // Compares scene node addresses, so the answer does not depend on the order of the results.
    static bool Holds(const CullResults& results, Renderer& renderer)
    {
        for (TransformInfo* info : results)
            if (info->sceneNode == &renderer.GetSceneNode())
                return true;
        return false;
    }

    std::vector<std::string>& Events() { return CullProbe::Events(); }
    // The events in a fixed order, for checks that do not depend on the scene's node order.
    std::vector<std::string> SortedEvents()
    {
        // Sorts a copy, so the shared log keeps the order in which messages arrived.
        std::vector<std::string> events = Events();
        std::sort(events.begin(), events.end());
        return events;
    }

    // One entry per layer, indexed like the bits of the culling mask.
    float m_Distances[32];
};

// Both cullings use frame 1. At z = -10 the clip depth is about -0.80, inside; at z = 10 it is
// about -1.20, in front of the near plane, so "behind" is not found.
TEST_F(CullerTest, ARendererFirstSeenHearsBecameVisibleInThatCullingAndNothingFromASecondCamera)
{
    BoxRenderer& seen = MakeProbed("seen", Vector3f(0, 0, -10), false);
    BoxRenderer& behind = MakeProbed("behind", Vector3f(0, 0, 10), false);
    // Run after renderers are made, moved or disabled and before the next culling, so that the
    // culling works on the current scene.
    Renderer::ProcessPendingSceneUpdates();
    Culler first, second;
    CullResults a, b;
    Cull(first, a, 1);
    EXPECT_EQ(Events(), std::vector<std::string>({"visible seen"}));
    Cull(second, b, 1);
    EXPECT_EQ(Events(), std::vector<std::string>({"visible seen"}));
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(a[0], b[0]) << "one record per renderer, whichever camera saw it";
    EXPECT_EQ(a[0]->sceneNode, &seen.GetSceneNode());
    EXPECT_EQ(a[0]->frameStamp, 1);
    EXPECT_EQ(a[0]->invScale, 1.0f);
    EXPECT_FALSE(behind.IsVisible());
    // The record was filled by the renderer: its placement and bounds.
    EXPECT_EQ(a[0]->worldMatrix.GetPosition(), Vector3f(0, 0, -10));
    // The bounds do not carry the z of -10: they are in the renderer's own space, and only
    // worldMatrix holds the placement.
    EXPECT_EQ(a[0]->bounds, AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
}

// Two cullings of two renderers give four events: one "visible" for each renderer, since the
// second culling finds both already visible, and one "willrender" per culling for the single probe
// that asked.
TEST_F(CullerTest, WillRenderObjectIsSentOncePerCullingThatFindsTheRenderer)
{
    MakeProbed("asks", Vector3f(0, 0, -10), true);
    MakeProbed("quiet", Vector3f(1, 0, -10), false);
    Renderer::ProcessPendingSceneUpdates();
    Culler first, second;
    CullResults a, b;
    Cull(first, a, 1);
    Cull(second, b, 1);
    EXPECT_EQ(SortedEvents(), std::vector<std::string>(
                                  {"visible asks", "visible quiet", "willrender asks", "willrender asks"}));
    // After each culling's walk: became-visible first, then will-render.
    EXPECT_EQ(Events()[2], "willrender asks");
    EXPECT_EQ(a.size(), 2u);
}

TEST_F(CullerTest, AnEmptyLayerMaskFindsNothingAndSendsNothing)
{
    MakeProbed("asks", Vector3f(0, 0, -10), true);
    Renderer::ProcessPendingSceneUpdates();
    Culler culler;
    CullResults out;
    // Pushing and clearing leaves the list empty but with storage already allocated, like a list
    // used in an earlier frame.
    out.push_back(nullptr);
    out.clear();
    Cull(culler, out, 1, 0u);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(Events().empty());
    // No record was even taken from the pool, so nothing was found and then dropped.
    EXPECT_EQ(Culler::GetLiveTransformInfoCount(), 0u);
}

// Layer 3 is cut at 50, so the box at 40 is found and the one at 60 is not. The box on layer 4 is
// also at 60 but has distance 0 and stays, until the second culling leaves its bit out of the
// mask.
TEST_F(CullerTest, LayersOutsideTheMaskOrBeyondTheirDistanceAreNotFound)
{
    BoxRenderer& near = MakeProbed("near", Vector3f(0, 0, -40), false);
    BoxRenderer& far = MakeProbed("far", Vector3f(0, 0, -60), false);
    BoxRenderer& other = MakeProbed("other", Vector3f(0, 0, -60), false);
    Renderer::ProcessPendingSceneUpdates();
    // The layers are changed after the pending updates were processed and no further processing
    // follows, so this also checks that a layer change reaches the culling by itself.
    for (BoxRenderer* r : {&near, &far})
        r->GetGameObject().SetLayer(3);
    other.GetGameObject().SetLayer(4);
    // Layer 3 ends at 50: its distance is 50 - 100 relative to the far plane.
    m_Distances[3] = -50.0f;
    Culler culler;
    CullResults out;
    Cull(culler, out, 1, (1u << 3) | (1u << 4));
    EXPECT_TRUE(Holds(out, near));
    EXPECT_FALSE(Holds(out, far));
    EXPECT_TRUE(Holds(out, other));
    Cull(culler, out, 2, 1u << 3);
    EXPECT_FALSE(Holds(out, other));
}

// A record is released when its frame stamp is older than the frame passed in. Frame 1 stamps 1,
// so a release with 1 keeps it; frame 2 does not find the box, the stamp stays 1, and a release
// with 2 drops it and sends "invisible".
TEST_F(CullerTest, ARendererCulledAwayBecomesInvisibleAtTheStartOfTheNextFrame)
{
    BoxRenderer& renderer = MakeProbed("moving", Vector3f(0, 0, -10), false);
    Renderer::ProcessPendingSceneUpdates();
    Culler culler;
    CullResults out;
    Cull(culler, out, 1);
    // Frame 2 starts: what frame 1 saw stays.
    m_Scene->ReleaseInvisibleTransformInfos(1);
    EXPECT_TRUE(renderer.IsVisible());
    TransformOf(renderer).SetLocalPosition(Vector3f(0, 0, 50));
    Renderer::ProcessPendingSceneUpdates();
    Cull(culler, out, 2);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(renderer.IsVisible()) << "not released at once";
    EXPECT_EQ(Events(), std::vector<std::string>({"visible moving"}));
    // Frame 3 starts: frame 2 did not see it.
    m_Scene->ReleaseInvisibleTransformInfos(2);
    EXPECT_FALSE(renderer.IsVisible());
    EXPECT_EQ(Events(), std::vector<std::string>({"visible moving", "invisible moving"}));
}

TEST_F(CullerTest, AMovedVisibleRendererHasItsRecordRefreshedAtTheNextCulling)
{
    BoxRenderer& renderer = MakeProbed("moving", Vector3f(0, 0, -10), false);
    Renderer::ProcessPendingSceneUpdates();
    Culler culler;
    CullResults out;
    Cull(culler, out, 1);
    // Kept to show that the refresh happens in place: a visible renderer holds on to the same
    // record, so pointers in result lists stay meaningful.
    TransformInfo* info = renderer.GetSceneNode().transformInfo;
    TransformOf(renderer).SetLocalPosition(Vector3f(2, 0, -10));
    Renderer::ProcessPendingSceneUpdates();
    EXPECT_EQ(info->worldMatrix.GetPosition(), Vector3f(0, 0, -10)) << "refreshed only by culling";
    Cull(culler, out, 2);
    EXPECT_EQ(renderer.GetSceneNode().transformInfo, info);
    EXPECT_EQ(info->worldMatrix.GetPosition(), Vector3f(2, 0, -10));
    EXPECT_EQ(info->flags, 0);
    EXPECT_EQ(info->frameStamp, 2);
}

TEST_F(CullerTest, DisablingAVisibleRendererSendsBecameInvisibleExactlyOnce)
{
    BoxRenderer& renderer = MakeProbed("shown", Vector3f(0, 0, -10), false);
    Renderer::ProcessPendingSceneUpdates();
    Culler culler;
    CullResults out;
    Cull(culler, out, 1);
    renderer.SetEnabled(false);
    Renderer::ProcessPendingSceneUpdates();
    // Frame 5 is later than the stamp of 1, so a record still held here would be released now and
    // log a second "invisible". The exact log below rules that out.
    m_Scene->ReleaseInvisibleTransformInfos(5);
    EXPECT_EQ(Events(), std::vector<std::string>({"visible shown", "invisible shown"}));
    EXPECT_EQ(Culler::GetLiveTransformInfoCount(), 0u);
}

// Both cullers list the same two records, yet each renderer hears "invisible" once. "hidden" was
// never visible and hears nothing.
TEST_F(CullerTest, UnloadingALevelMakesEveryVisibleRendererInvisibleThroughTheFlushEntry)
{
    MakeProbed("a", Vector3f(0, 0, -10), false);
    MakeProbed("b", Vector3f(3, 0, -10), false);
    MakeProbed("hidden", Vector3f(0, 0, 10), false);
    Renderer::ProcessPendingSceneUpdates();
    Culler first, second;
    CullResults a, b;
    Cull(first, a, 1);
    Cull(second, b, 1);
    // Drops the "visible" entries so that the log holds only what the flush sends.
    Events().clear();
    InstallRenderers();
    ASSERT_EQ(GetEngineServiceHooks().flushCullingData, &Culler::FlushAll);
    LogCapture log;
    // Called through the hook table, so the installed entry is tested along with the function.
    GetEngineServiceHooks().flushCullingData();
    EXPECT_EQ(log.Count(), 0u) << "nothing is rendering";
    EXPECT_EQ(SortedEvents(), std::vector<std::string>({"invisible a", "invisible b"}));
    EXPECT_TRUE(a.empty());
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(Culler::GetLiveTransformInfoCount(), 0u);
}

// The nested call uses the same Culler but its own list, since the Cull helper empties the list it
// is given and would otherwise wipe the outer results.
TEST_F(CullerTest, ACullingStartedFromItsOwnWillRenderObjectIsRefused)
{
    BoxRenderer& renderer = MakeProbed("asks", Vector3f(0, 0, -10), true);
    Renderer::ProcessPendingSceneUpdates();
    Culler culler;
    CullResults out, inner;
    // -1 cannot be a real count, so it would show that the handler never ran.
    int counterInside = -1;
    // This does not recurse without end: the refused culling sends no "OnWillRenderObject", so the
    // handler runs once. The count is 1 for the outer culling, then back to 1 after the refused
    // one.
    ProbeOf(renderer).onWillRender = [&] {
        Cull(culler, inner, 1);
        counterInside = Culler::GetRenderingCounter();
    };
    LogCapture log;
    Cull(culler, out, 1);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Recursive culling with the same camera is not possible");
    EXPECT_EQ(counterInside, 1) << "the refused culling gave its count back";
    EXPECT_EQ(Culler::GetRenderingCounter(), 0);
    EXPECT_TRUE(inner.empty());
    EXPECT_EQ(out.size(), 1u) << "the outer culling goes on";
    EXPECT_TRUE(culler.GetOutput() == &out);
}

TEST_F(CullerTest, AFlushWhileRenderingIsReportedAndEmptiesTheListAnyway)
{
    MakeProbed("a", Vector3f(0, 0, -10), false);
    Renderer::ProcessPendingSceneUpdates();
    const std::string message =
        "Flushing Culler but we havent completed rendering. Are you setting material.shader inside of a Render call?";
    Culler culler, idle;
    CullResults out, nothing;
    Cull(culler, out, 1);
    // An empty mask gives this culler an output list with nothing in it, which separates "has a
    // list" from "holds records" in the flush checks below.
    Cull(idle, nothing, 1, 0u);
    {
        LogCapture log;
        culler.Flush();
        EXPECT_EQ(log.Count(), 0u) << "not rendering";
    }
    // The flush above emptied the list, so it has to be filled again before the next case.
    Cull(culler, out, 2);
    ASSERT_EQ(out.size(), 1u);
    Culler::SetRenderingActive(true);
    {
        LogCapture log;
        idle.Flush();
        EXPECT_EQ(log.Count(), 0u) << "nothing in the list";
        culler.Flush();
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Entries()[0].message, message);
        EXPECT_TRUE(out.empty());
    }
    Cull(culler, out, 2);
    {
        // Once for the flush of all, once for the culler holding something.
        LogCapture log;
        Culler::FlushAll();
        // The idle culler adds no third message because its list is empty.
        EXPECT_EQ(log.CountContaining(message), 2u);
        EXPECT_TRUE(out.empty());
        // Three cullings logged a single "visible": flushing one culler empties its list but
        // leaves the renderer visible. Only the flush of all releases the record and sends
        // "invisible".
        EXPECT_EQ(Events(), std::vector<std::string>({"visible a", "invisible a"}));
    }
    // The flag is static, so leaving it set would make flushes in later tests report an error.
    Culler::SetRenderingActive(false);
}

// Three renderers are found. The second loses its whole game object during the became-visible
// calls, the third only its renderer component during the will-render calls, and both records must
// leave the list before the culling returns.
TEST_F(CullerTest, RenderersDestroyedByTheCullingsMessagesLeaveTheResults)
{
    BoxRenderer& first = MakeProbed("first", Vector3f(-2, 0, -10), true);
    BoxRenderer& second = MakeProbed("second", Vector3f(2, 0, -10), true);
    BoxRenderer& third = MakeProbed("third", Vector3f(0, 0, -10), true);
    Renderer::ProcessPendingSceneUpdates();
    // The first one's messages destroy the second's game object and the third renderer.
    GameObject* secondObject = &second.GetGameObject();
    Renderer* thirdRenderer = &third;
    ProbeOf(first).onVisible = [&] {
        if (secondObject != nullptr)
            DestroyObjectImmediateChecked(secondObject);
        secondObject = nullptr;
    };
    ProbeOf(first).onWillRender = [&] {
        if (thirdRenderer != nullptr)
            DestroyObjectImmediateChecked(thirdRenderer);
        // Cleared because the culling of frame 2 sends "OnWillRenderObject" to the first probe
        // again, and the handler must not destroy the renderer twice.
        thirdRenderer = nullptr;
    };
    Culler culler;
    CullResults out;
    Cull(culler, out, 1);
    ASSERT_EQ(out.size(), 1u) << "only the record of the renderer still there";
    EXPECT_EQ(out[0]->sceneNode, &first.GetSceneNode());
    // Looks for single events instead of the full log, because what the second and third hear
    // before they go depends on the order of the scene's nodes.
    auto has = [&](const char* event) { return std::find(Events().begin(), Events().end(), event) != Events().end(); };
    EXPECT_TRUE(has("visible first"));
    EXPECT_TRUE(has("willrender first"));
    EXPECT_FALSE(has("willrender second")) << "its game object was gone before the will-render calls";
    Cull(culler, out, 2);
    EXPECT_EQ(out.size(), 1u);
}

TEST_F(CullerTest, ACameraDestroyedFromItsOwnCullingKeepsTheCullingSound)
{
    BoxRenderer& renderer = MakeProbed("asks", Vector3f(0, 0, -10), true);
    Renderer::ProcessPendingSceneUpdates();
    // Allocated with new so that Culler::Destroy can end it from the handler while its Cull is
    // still running. The result list is on the heap for the same reason.
    Culler* culler = new Culler();
    std::unique_ptr<CullResults> out(new CullResults());
    ProbeOf(renderer).onWillRender = [&] {
        Culler::Destroy(culler);
        out.reset();
    };
    culler->Cull(Vector3f(0, 0, 0), OrthoWorldToClip(), ~0u, m_Distances, nullptr, *out, true, 1);
    // A null list proves that the handler ran; the culling then had to finish without touching
    // either object.
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(Culler::GetRenderingCounter(), 0);
    // The culler is gone from the set: a flush of all touches only live ones.
    Culler::FlushAll();
}

// --- Cameras -------------------------------------------------------------------------------

class CameraCulling : public CullerTest
{
protected:
    void SetUp() override
    {
        CullerTest::SetUp();
        m_Manager = static_cast<RenderManager*>(Object::CreateByClassID(ClassID(RenderManager)));
        GetGlobalManagerTable().m_Managers[kRenderManagerIndex] = m_Manager;
        m_Manager->SetWindowRect(Rectf(0, 0, 320, 480));
    }

    void TearDown() override
    {
        // The steps are set globally, so they are taken back before another test can run a pass
        // with them.
        SetCameraPassSteps(nullptr);
        CullerTest::TearDown();
        // The slot stays filled during the base teardown and is emptied before the manager is
        // destroyed, so the table never points at a dead object.
        GetGlobalManagerTable().m_Managers[kRenderManagerIndex] = nullptr;
        DestroySingleObject(m_Manager);
    }

    // A camera at the origin looking into the world's +z (its view flips z, so it looks down
    // its own -z; perspective, 60 degrees, 0.3 to 1000), its game object hearing its messages.
    Camera& MakeCamera(const char* name, float depth = 0)
    {
        BoxRenderer& holder = MakeProbed(name, Vector3f(0, 0, 0), false);
        // The holder's own renderer stays out of sight behind the camera.
        TransformOf(holder).SetLocalPosition(Vector3f(0, 0, -20));
        std::string error;
        Camera* camera = static_cast<Camera*>(AddComponent(holder.GetGameObject(), ClassID(Camera), nullptr, &error));
        EXPECT_NE(camera, nullptr) << error;
        camera->SetDepth(depth);
        TransformOf(holder).SetLocalPosition(Vector3f(0, 0, 0));
        // Back at the origin, the holder's own box would surround the cameras. Disabled, it stays
        // out of the results and the log, while its probe still hears "OnPreCull" for the camera.
        holder.SetEnabled(false);
        Renderer::ProcessPendingSceneUpdates();
        return *camera;
    }

    static Transform& TransformOf(Component& component) { return *component.QueryComponent<Transform>(); }

    static void CullStep(Camera& camera) { camera.Cull(); }
    // Leaves the render half of a pass empty, so RenderCameras runs the culling alone and the log
    // shows only culling messages.
    static void NoRender(Camera&) {}
    void UsePassSteps()
    {
        // Static because the address is handed over and must stay valid until TearDown takes it
        // back.
        static const CameraPassSteps steps = {&CullStep, &NoRender};
        SetCameraPassSteps(&steps);
    }

    RenderManager* m_Manager = nullptr;
};

// "OnPreCull" goes out before the mask matters, so the first culling logs only that. With the full
// mask the second logs it again, followed by the box's two messages.
TEST_F(CameraCulling, AnEmptyCullingMaskFindsNothingButTheCameraStillHearsPreCull)
{
    MakeProbed("box", Vector3f(0, 0, 10), true);
    Camera& camera = MakeCamera("cam");
    Renderer::ProcessPendingSceneUpdates();
    Events().clear();
    camera.SetCullingMask(0);
    camera.Cull();
    EXPECT_EQ(Events(), std::vector<std::string>({"precull cam"}));
    EXPECT_TRUE(camera.GetVisibleList().empty());
    camera.SetCullingMask(~0u);
    camera.Cull();
    EXPECT_EQ(Events(), std::vector<std::string>({"precull cam", "precull cam", "visible box", "willrender box"}));
    EXPECT_EQ(camera.GetVisibleList().size(), 1u);
}

// The pass takes the cameras by depth, 0 before 1. The first makes the box visible; the second
// finds it visible already, so only "willrender" is repeated.
TEST_F(CameraCulling, TwoCamerasOfOnePassSendBecameVisibleOnceAndWillRenderTwice)
{
    MakeProbed("box", Vector3f(0, 0, 10), true);
    MakeCamera("first", 0);
    Camera& second = MakeCamera("second", 1);
    Renderer::ProcessPendingSceneUpdates();
    Events().clear();
    UsePassSteps();
    m_Manager->RenderCameras();
    EXPECT_EQ(Events(), std::vector<std::string>({"precull first", "visible box", "willrender box", "precull second",
                                                  "willrender box"}));
    EXPECT_EQ(second.GetVisibleList().size(), 1u);
    EXPECT_EQ(Culler::GetRenderingCounter(), 0);
}

TEST_F(CameraCulling, ADisabledCameraIsNotCulledByThePassAndCulledOnDemandFindsItsRenderers)
{
    MakeProbed("box", Vector3f(0, 0, 10), false);
    Camera& camera = MakeCamera("cam");
    Renderer::ProcessPendingSceneUpdates();
    camera.SetEnabled(false);
    Events().clear();
    UsePassSteps();
    m_Manager->RenderCameras();
    EXPECT_TRUE(Events().empty()) << "the pass does not cull it at all";
    // Culled the way the pass culls, it finds nothing but hears "OnPreCull".
    camera.Cull();
    EXPECT_EQ(Events(), std::vector<std::string>({"precull cam"}));
    EXPECT_TRUE(camera.GetVisibleList().empty());
    // Finds the box although the camera is disabled, and sends "OnPreCull" first like Cull does,
    // hence the second "precull cam".
    camera.StandaloneCull();
    EXPECT_EQ(Events(), std::vector<std::string>({"precull cam", "precull cam", "visible box"}));
    EXPECT_EQ(camera.GetVisibleList().size(), 1u);
}

TEST_F(CameraCulling, CullingFromItsOwnWillRenderObjectIsRefusedAndKeepsTheOuterList)
{
    BoxRenderer& box = MakeProbed("box", Vector3f(0, 0, 10), true);
    Camera& camera = MakeCamera("cam");
    Renderer::ProcessPendingSceneUpdates();
    int counterInside = -1;
    ProbeOf(box).onWillRender = [&] {
        camera.Cull();
        counterInside = Culler::GetRenderingCounter();
    };
    LogCapture log;
    camera.Cull();
    EXPECT_EQ(log.CountContaining("Recursive culling with the same camera is not possible"), 1u);
    // One more than in the test that uses Culler directly, because Camera::Cull raises the count
    // around the culler's own: 1 + 1 = 2.
    EXPECT_EQ(counterInside, 2) << "the outer culling and its camera's bracket; the refused one gave its count back";
    EXPECT_EQ(Culler::GetRenderingCounter(), 0);
    EXPECT_EQ(camera.GetVisibleList().size(), 1u);
}

// Covers two moments of destruction: from a found renderer's "OnWillRenderObject", when the list
// is already filled, and from the camera's own "OnPreCull", before the scene is searched.
TEST_F(CameraCulling, ACameraDestroyedByItsCullingsMessagesEndsTheCullingSoundly)
{
    BoxRenderer& box = MakeProbed("box", Vector3f(0, 0, 10), true);
    Camera* camera = &MakeCamera("cam");
    Renderer::ProcessPendingSceneUpdates();
    ProbeOf(box).onWillRender = [&] {
        if (camera != nullptr)
            DestroyObjectImmediateChecked(&camera->GetGameObject());
        camera = nullptr;
    };
    camera->Cull();
    EXPECT_EQ(camera, nullptr);
    EXPECT_EQ(Culler::GetRenderingCounter(), 0);

    // Destroyed from "OnPreCull": nothing is culled and the bracket is closed.
    Camera* second = &MakeCamera("second");
    ProbeOf(*second->QueryComponent<BoxRenderer>()).onPreCull = [&] {
        if (second != nullptr)
            DestroyObjectImmediateChecked(&second->GetGameObject());
        second = nullptr;
    };
    // The first camera's culling left the box visible. Releasing with a later frame makes it
    // invisible again, so IsVisible below can prove that the second camera found nothing. The log
    // is cleared afterwards to drop the "invisible" this sends.
    m_Scene->ReleaseInvisibleTransformInfos(100);
    Events().clear();
    second->Cull();
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(Events(), std::vector<std::string>({"precull second"}));
    EXPECT_FALSE(box.IsVisible());
    EXPECT_EQ(Culler::GetRenderingCounter(), 0);
}
}

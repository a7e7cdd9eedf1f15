// The render manager: cameras ordered by depth in the screen and render-texture lists,
// changes during a pass applied at its end, the current camera, the window rect and the
// objects drawn at render-queue positions; render layers joining their camera; stored cameras
// that cannot render.
#include "CameraTestSupport.h"

#include "Common/LogCapture.h"
#include "Common/StoredFormTestSupport.h"
#include "RecordingGLES.h"
#include "Runtime/Camera/RenderLayers/FlareLayer.h"
#include "Runtime/Camera/RenderLayers/HaloLayer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RenderWindowRect.h"
#include "Runtime/Input/ScreenManager.h"
#include "Runtime/Mono/MonoBehaviour.h"

#include <cstring>
#include <functional>
#include <limits>
#include <string>

namespace
{
// Records each camera's two steps by its game object's name; a test may act during a
// camera's cull.
struct PassRecorder
{
    // Entries read "cull A" or "render A", in the order the manager made the calls.
    std::vector<std::string> steps;
    // May be empty. It runs for each camera culled until a test resets it, which the action itself
    // may do.
    std::function<void(Camera&)> duringCull;
};
// The pass steps are plain functions without a context argument, so they reach the running test's
// recorder through this pointer.
PassRecorder* g_Recorder = nullptr;

// Notes the step before running the action, so the cull is listed even if the action disables or
// destroys a camera.
void RecordCull(Camera& camera)
{
    g_Recorder->steps.push_back(std::string("cull ") + camera.GetName());
    if (g_Recorder->duringCull)
    {
        // A copy is called because actions set duringCull to null; without it the lambda would be
        // destroyed, captures and all, while still running.
        std::function<void(Camera&)> action = g_Recorder->duringCull;
        action(camera);
    }
}

// A camera with a cull step but no render step was dropped by the manager between the two.
void RecordRender(Camera& camera)
{
    g_Recorder->steps.push_back(std::string("render ") + camera.GetName());
}

// The manager is given the address of this table, so it has to outlive each test; at namespace
// scope it does.
const CameraPassSteps kRecordingSteps = {&RecordCull, &RecordRender};

typedef std::vector<std::string> Steps;

// Replaces the two steps of a camera pass with the recorders, so the tests can check order and
// list changes without anything being drawn.
class RenderManagerTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        // Set before the steps are installed, because the recorders use the pointer without
        // checking it.
        g_Recorder = &m_Recorder;
        SetCameraPassSteps(&kRecordingSteps);
    }

    void TearDown() override
    {
        g_Recorder = nullptr;
        CameraTest::TearDown();
    }

    // Looks each entry up among the loaded objects by its instance ID, so a destroyed camera that
    // was left in a list shows as "(gone)" instead of being dereferenced.
    std::vector<std::string> Names(const RenderManager::CameraList& list) const
    {
        std::vector<std::string> names;
        for (PPtr<Camera> entry : list)
        {
            Camera* camera = dynamic_pptr_cast<Camera>(FindLoadedObjectByInstanceID(entry.GetInstanceID()));
            names.push_back(camera != nullptr ? camera->GetName() : "(gone)");
        }
        return names;
    }

    // The size matters to tests of the aspect: 64 by 32 gives a camera that renders into it an
    // aspect of 2.
    RenderTexture& MakeTexture(int width = 64, int height = 64)
    {
        RenderTexture& texture = Keep(static_cast<RenderTexture*>(Object::CreateByClassID(ClassID(RenderTexture))));
        texture.SetWidth(width);
        texture.SetHeight(height);
        return texture;
    }

    // Runs one whole frame, offscreen cameras first, and returns just that frame's steps: the
    // record is emptied on entry, so a second call does not add to the first.
    Steps Frame()
    {
        m_Recorder.steps.clear();
        m_Manager->RenderOffscreenCameras();
        m_Manager->RenderCameras();
        return m_Recorder.steps;
    }

    PassRecorder m_Recorder;
};

TEST_F(RenderManagerTest, EqualDepthsKeepTheirEnablingOrderAndALowerDepthGoesFirst)
{
    MakeCamera("A", Vector3f(), 0);
    MakeCamera("B", Vector3f(), 0);
    MakeCamera("C", Vector3f(), -1);
    MakeCamera("D", Vector3f(), 0.5f);
    EXPECT_EQ(Names(m_Manager->GetScreenCameras()), (std::vector<std::string>{"C", "A", "B", "D"}));
    // Each camera is culled and rendered before the next one is culled; the steps are not grouped
    // by kind.
    EXPECT_EQ(Frame(), (Steps{"cull C", "render C", "cull A", "render A", "cull B", "render B", "cull D",
                              "render D"}));
}

TEST_F(RenderManagerTest, ChangingTheDepthResortsTheCamera)
{
    Camera& a = MakeCamera("A");
    MakeCamera("B");
    // Setting the depth is enough to move a listed camera, without disabling and enabling it
    // again.
    a.SetDepth(3);
    EXPECT_EQ(Names(m_Manager->GetScreenCameras()), (std::vector<std::string>{"B", "A"}));
}

TEST_F(RenderManagerTest, RenderTextureCamerasRenderBeforeTheScreenCameras)
{
    // The depths work against the expected order: in a single list, Screen with -10 would come
    // before Texture with 5.
    MakeCamera("Screen", Vector3f(), -10);
    Camera& offscreen = MakeCamera("Texture", Vector3f(), 5);
    RenderTexture& texture = MakeTexture();
    // No pass is running, so the camera changes lists at once.
    offscreen.SetTargetTexture(&texture);
    EXPECT_EQ(Names(m_Manager->GetScreenCameras()), (std::vector<std::string>{"Screen"}));
    EXPECT_EQ(Names(m_Manager->GetOffscreenCameras()), (std::vector<std::string>{"Texture"}));
    EXPECT_EQ(Frame(), (Steps{"cull Texture", "render Texture", "cull Screen", "render Screen"}));
    std::vector<Camera*> all;
    // Screen cameras come first in this list, so Texture is at index 1 although it renders
    // earlier.
    m_Manager->GetAllCameras(all);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_STREQ(all[1]->GetName(), "Texture");

    // The cast gives the null pointer a type to select the overload by. The camera returns to the
    // screen list at its depth, 5 after -10.
    offscreen.SetTargetTexture(static_cast<RenderTexture*>(nullptr));
    EXPECT_EQ(Names(m_Manager->GetScreenCameras()), (std::vector<std::string>{"Screen", "Texture"}));
    EXPECT_TRUE(m_Manager->GetOffscreenCameras().empty());
}

TEST_F(RenderManagerTest, AScreenCameraEnabledInTheTexturePassJoinsTheSameFramesScreenPass)
{
    Camera& offscreen = MakeCamera("Texture");
    offscreen.SetTargetTexture(&MakeTexture());
    Camera& late = MakeCamera("Late");
    // With Late disabled and Texture aimed at a texture, the screen list starts out empty.
    late.SetEnabled(false);
    ASSERT_TRUE(m_Manager->GetScreenCameras().empty());
    // 99 cannot come from the list here, so the 0 expected below also proves that the action ran.
    size_t listedDuringPass = 99;
    m_Recorder.duringCull = [&](Camera&) {
        late.SetEnabled(true);
        listedDuringPass = m_Manager->GetScreenCameras().size();
        m_Recorder.duringCull = nullptr;
    };
    // Additions are applied when the texture pass ends, before the screen pass walks its list, so
    // Late still makes this frame.
    EXPECT_EQ(Frame(), (Steps{"cull Texture", "render Texture", "cull Late", "render Late"}));
    EXPECT_EQ(listedDuringPass, 0u) << "the addition waited for the end of the pass";
}

TEST_F(RenderManagerTest, ACameraEnabledInTheScreenPassRendersFirstInTheNextFrame)
{
    MakeCamera("A");
    Camera& early = MakeCamera("Early", Vector3f(), -5);
    early.SetEnabled(false);
    m_Recorder.duringCull = [&](Camera&) {
        early.SetEnabled(true);
        m_Recorder.duringCull = nullptr;
    };
    // By depth Early belongs before A, but the screen pass had already begun, so it waits a frame.
    EXPECT_EQ(Frame(), (Steps{"cull A", "render A"}));
    EXPECT_EQ(Names(m_Manager->GetScreenCameras()), (std::vector<std::string>{"Early", "A"}));
    EXPECT_EQ(Frame(), (Steps{"cull Early", "render Early", "cull A", "render A"}));
}

TEST_F(RenderManagerTest, ACameraDisabledDuringThePassIsSkippedAndLeavesAtItsEnd)
{
    MakeCamera("A");
    Camera& b = MakeCamera("B");
    Camera& c = MakeCamera("C");
    size_t listedDuringPass = 0;
    // This action stays installed and picks its moment by camera name: A disables a camera still
    // to come, C disables itself.
    m_Recorder.duringCull = [&](Camera& camera) {
        if (std::string(camera.GetName()) == "A")
            b.SetEnabled(false);
        if (std::string(camera.GetName()) == "C")
        {
            c.SetEnabled(false);  // disabled by its own culling: not rendered
            listedDuringPass = m_Manager->GetScreenCameras().size();
        }
    };
    m_Manager->RenderCameras();
    // B has no steps at all, and C is culled but not rendered: whether a camera may render is
    // asked again after its cull.
    EXPECT_EQ(m_Recorder.steps, (Steps{"cull A", "render A", "cull C"}));
    EXPECT_EQ(listedDuringPass, 3u) << "the removals waited for the end of the pass";
    EXPECT_EQ(Names(m_Manager->GetScreenCameras()), (std::vector<std::string>{"A"}));
}

TEST_F(RenderManagerTest, ACameraDestroyedDuringThePassIsSkippedAndDropped)
{
    MakeCamera("A");
    Camera& b = MakeCamera("B");
    // Destroying the game object takes its Camera component along, so b must not be used once the
    // action has run.
    GameObject* doomed = b.GetGameObjectPtr();
    m_Recorder.duringCull = [&](Camera&) {
        m_Recorder.duringCull = nullptr;
        DestroyObjectImmediateChecked(doomed);
    };
    m_Recorder.steps.clear();
    m_Manager->RenderCameras();
    EXPECT_EQ(m_Recorder.steps, (Steps{"cull A", "render A"}));
    // The lookup in Names would print "(gone)" for B if its entry had stayed behind.
    EXPECT_EQ(Names(m_Manager->GetScreenCameras()), (std::vector<std::string>{"A"}));
}

TEST_F(RenderManagerTest, RemovingTheCurrentCameraMakesTheFirstScreenCameraCurrent)
{
    Camera& a = MakeCamera("A");
    Camera& b = MakeCamera("B");
    Camera& c = MakeCamera("C");
    m_Manager->SetCurrentCamera(&b);
    // Current passes to the first camera left in the screen list, not to the neighbour: B gives
    // way to A, then A to C, and with C gone to null.
    b.SetEnabled(false);
    EXPECT_EQ(m_Manager->GetCurrentCameraPtr(), &a);
    a.SetEnabled(false);
    EXPECT_EQ(m_Manager->GetCurrentCameraPtr(), &c);
    c.SetEnabled(false);
    EXPECT_EQ(m_Manager->GetCurrentCameraPtr(), nullptr);

    // A pass leaves the last camera it rendered current.
    a.SetEnabled(true);
    b.SetEnabled(true);
    // C is still disabled, so the screen pass renders A and then B, and B remains current.
    Frame();
    EXPECT_EQ(m_Manager->GetCurrentCameraPtr(), &b);
}

TEST_F(RenderManagerTest, ACurrentCameraMovedBetweenTexturesStaysCurrent)
{
    Camera& screen = MakeCamera("Screen");
    Camera& moving = MakeCamera("Moving");
    RenderTexture& first = MakeTexture();
    RenderTexture& second = MakeTexture();
    moving.SetTargetTexture(&first);
    m_Manager->SetCurrentCamera(&moving);
    // Between two textures the camera stays in the offscreen list, so it does not count as removed
    // and keeps its place as current.
    moving.SetTargetTexture(&second);
    EXPECT_EQ(m_Manager->GetCurrentCameraPtr(), &moving);
    // To the screen it is removed and added again: the first screen camera is current.
    moving.SetTargetTexture(static_cast<RenderTexture*>(nullptr));
    EXPECT_EQ(m_Manager->GetCurrentCameraPtr(), &screen);
}

TEST_F(RenderManagerTest, TheWindowRectUpdatesImplicitAspects)
{
    Camera& implicitCamera = MakeCamera("Implicit");
    Camera& explicitCamera = MakeCamera("Explicit");
    // Setting an aspect makes it explicit; later window changes leave it alone.
    explicitCamera.SetAspect(5);
    Camera& offscreen = MakeCamera("Texture");
    offscreen.SetTargetTexture(&MakeTexture(64, 32));
    EXPECT_FLOAT_EQ(implicitCamera.GetAspect(), 320.0f / 480.0f);
    m_Manager->SetWindowRect(Rectf(10, 20, 300, 100));
    // 300 / 100 = 3; the rect's position, 10 and 20, plays no part.
    EXPECT_FLOAT_EQ(implicitCamera.GetAspect(), 3.0f);
    EXPECT_FLOAT_EQ(explicitCamera.GetAspect(), 5.0f);
    // Taken from the texture, 64 / 32, and so untouched by the window.
    EXPECT_FLOAT_EQ(offscreen.GetAspect(), 2.0f);
    EXPECT_EQ(GetRenderManagerWindowRect(), Rectf(10, 20, 300, 100));
    EXPECT_EQ(GetRenderManagerWindowSize(), Rectf(0, 0, 300, 100));
    // Its x and y do not move the viewport.
    EXPECT_EQ(implicitCamera.GetScreenViewportRect(), Rectf(0, 0, 300, 100));
}

// Does nothing when rendered; the name lets a test read the list's order as text.
struct NamedRenderable : Renderable
{
    explicit NamedRenderable(const char* inName) : name(inName) {}
    void RenderRenderable() override {}
    const char* name;
};

TEST_F(RenderManagerTest, EntriesOfOneQueueKeepTheirInsertionOrder)
{
    NamedRenderable a("a"), b("b"), c("c"), d("d");
    m_Manager->AddOnRenderCallback(&a, 3000);
    m_Manager->AddOnRenderCallback(&b, 2501);
    m_Manager->AddOnRenderCallback(&c, 3000);
    m_Manager->AddOnRenderCallback(&d, 3000);
    // Writes each entry as queue and name, such as "2501b ". The cast holds because this test adds
    // nothing but NamedRenderable objects.
    auto order = [&] {
        std::string names;
        for (const auto& entry : m_Manager->GetRenderables())
            names += std::to_string(entry.first) + static_cast<NamedRenderable*>(entry.second)->name + " ";
        return names;
    };
    EXPECT_EQ(order(), "2501b 3000a 3000c 3000d ");
    // a is now listed at both 2000 and 3000, and the single removal below takes out both entries.
    m_Manager->AddOnRenderCallback(&a, 2000);
    m_Manager->RemoveOnRenderCallback(&a);
    EXPECT_EQ(order(), "2501b 3000c 3000d ");
    // Added again, a goes behind c and d: its earlier place in queue 3000 is not remembered.
    m_Manager->AddOnRenderCallback(&a, 3000);
    EXPECT_EQ(order(), "2501b 3000c 3000d 3000a ");
}

TEST_F(RenderManagerTest, ARenderLayerJoinsTheCameraOfItsGameObject)
{
    Camera& camera = MakeCamera("Viewer");
    GameObject& gameObject = *camera.GetGameObjectPtr();
    std::string error;
    auto* halo = static_cast<HaloLayer*>(AddComponent(gameObject, ClassID(HaloLayer), nullptr, &error));
    ASSERT_NE(halo, nullptr) << error;
    auto* flare = static_cast<FlareLayer*>(AddComponent(gameObject, ClassID(FlareLayer), nullptr, &error));
    ASSERT_NE(flare, nullptr) << error;
    // Layers are listed in the order they joined, and adding an enabled one is enough to join.
    EXPECT_EQ(camera.GetRenderLayers(), (Camera::RenderLayers{halo, flare}));
    halo->SetEnabled(false);
    EXPECT_EQ(camera.GetRenderLayers(), (Camera::RenderLayers{flare}));
    // Enabling counts as joining anew, so halo now stands behind flare.
    halo->SetEnabled(true);
    EXPECT_EQ(camera.GetRenderLayers(), (Camera::RenderLayers{flare, halo}));

    // A layer without a camera attaches to nothing.
    GameObject& bare = MakeGameObject("Bare");
    EXPECT_NE(AddComponent(bare, ClassID(HaloLayer), nullptr, &error), nullptr) << error;
    // Still two: the layer on the bare object did not find its way to this camera.
    EXPECT_EQ(camera.GetRenderLayers().size(), 2u);
}

// Serves as a recognisable address for a hook; this test does not call it.
void UnusedGUIList(MonoBehaviourListNode&) {}

TEST_F(RenderManagerTest, InstallingConnectsTheScreenScriptsAndScreenReads)
{
    // A hook of someone else's is set first, to show that installing fills in the manager's own
    // hook and keeps this one.
    ScriptRenderHooks others{};
    others.addToGUIList = &UnusedGUIList;
    SetScriptRenderHooks(others);
    InstallRenderManager();

    // The report travels from the screen code to the manager through the receiver; the read below
    // goes the other way through the source.
    ReportScreenWindowRect(ScreenRect{0, 0, 640, 960}, ScreenRect{0, 0, 640, 960});
    EXPECT_EQ(m_Manager->GetWindowRect(), Rectf(0, 0, 640, 960));
    const ScreenRect read = GetRenderWindowRect();
    EXPECT_EQ(read.width, 640.0f);
    EXPECT_EQ(read.height, 960.0f);

    // A behaviour with "OnRenderObject" joins the manager's list; the other hooks stay.
    EXPECT_EQ(GetScriptRenderHooks().addToGUIList, &UnusedGUIList);
    // A node without a behaviour will do, since just membership in the list is looked at and no
    // script is called.
    MonoBehaviourListNode node(nullptr);
    GetScriptRenderHooks().addToRenderObjectList(node);
    EXPECT_TRUE(m_Manager->HasOnRenderObjectBehaviours());
    node.RemoveFromList();
    EXPECT_FALSE(m_Manager->HasOnRenderObjectBehaviours());

    // A window reported before the manager is loaded reaches it when it wakes.
    GetGlobalManagerTable().m_Managers[kRenderManagerIndex] = nullptr;
    ReportScreenWindowRect(ScreenRect{0, 0, 50, 60}, ScreenRect{0, 0, 50, 60});
    RenderManager* loaded = static_cast<RenderManager*>(Object::CreateByClassID(ClassID(RenderManager)));
    // Creation alone does not fetch the reported rect; until Awake the manager has its default of
    // 128 by 128.
    EXPECT_EQ(loaded->GetWindowRect(), Rectf(0, 0, 128, 128));
    loaded->Awake(kDidLoadFromDisk);
    EXPECT_EQ(loaded->GetWindowRect(), Rectf(0, 0, 50, 60));
    DestroySingleObject(loaded);
    // Put back so that the rest of the fixture finds its own manager in the table again.
    GetGlobalManagerTable().m_Managers[kRenderManagerIndex] = m_Manager;

    // Hooks, receiver and source are global and would otherwise stay connected for the tests that
    // follow.
    SetScriptRenderHooks(ScriptRenderHooks{});
    SetScreenWindowRectReceiver(nullptr);
    SetRenderWindowRectSource(nullptr);
}

TEST_F(RenderManagerTest, OnRenderObjectWalksTheListAndKeepsItsOrder)
{
    MonoBehaviour& first = Keep(static_cast<MonoBehaviour*>(Object::CreateByClassID(ClassID(MonoBehaviour))));
    MonoBehaviour& second = Keep(static_cast<MonoBehaviour*>(Object::CreateByClassID(ClassID(MonoBehaviour))));
    // The nodes are locals that link themselves into the manager's list; the behaviours they point
    // to are created before them and kept by the fixture.
    MonoBehaviourListNode a(&first), b(&second);
    m_Manager->AddOnRenderObject(a);
    m_Manager->AddOnRenderObject(b);
    // Without script instances nobody is called, and both stay listed in order.
    m_Manager->CallOnRenderObject();
    EXPECT_TRUE(a.IsInList());
    EXPECT_TRUE(b.IsInList());
    // Checked after the walk, because a walk that moves nodes about has to leave them in their old
    // order.
    EXPECT_EQ(a.GetNext(), &b);
}

// The same fixture under a second name, so these tests form a suite of their own.
class StoredCameraRefusal : public RenderManagerTest
{
};

TEST_F(StoredCameraRefusal, NaNInTheViewportClipPlanesOrFieldOfViewIsNeverRendered)
{
    struct Case
    {
        const char* field;
        // The four parts before the viewport add up to 8 + 4 + 4 + 16 = 32. Its four floats
        // follow, so the height is at 32 + 3 * 4 = 44 and near at 48.
        size_t offset;  // in the stored form: game object 8, enabled 4, flags 4, colour 16
    };
    const Case cases[] = {{"viewport x", 32}, {"viewport height", 44}, {"near", 48}, {"far", 52},
                          {"field of view", 56}};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.field);
        Camera& camera = MakeCamera("Damaged");
        // The bytes come from a healthy camera and one float is overwritten, so a refusal can be
        // traced to that field alone.
        StoredFormTest::Bytes bytes = StoredFormTest::Write(camera);
        std::memcpy(&bytes[c.offset], &nan, sizeof nan);
        LogCapture log;
        // All bytes must be consumed: the bad value does not stop the reading, and the refusal
        // comes from the steps around it.
        ASSERT_EQ(StoredFormTest::Read(camera, bytes), bytes.size());
        camera.CheckConsistency();
        camera.Awake(kDidLoadFromDisk);
        EXPECT_TRUE(log.Contains("Camera 'Damaged'")) << "the refusal names the camera";
        EXPECT_FALSE(camera.IsValidToRender());

        // Its passes reach nothing of the device, and conversions stay harmless.
        SetCameraPassSteps(nullptr);
        // A recorder of this round's own, empty at the start, so that calls from creating the
        // camera do not count.
        RecordingGLES gl;
        m_Manager->RenderOffscreenCameras();
        m_Manager->RenderCameras();
        EXPECT_TRUE(gl.Calls().empty()) << gl.Dump();
        EXPECT_TRUE(camera.GetVisibleList().empty());
        // The results are not looked at; it is enough that both conversions return with a NaN in
        // the camera.
        camera.ScreenToWorldPoint(Vector3f(1, 2, 3));
        camera.ScreenPointToRay(Vector2f(1, 2));
        // The recorders go back in before the next field's camera is made.
        SetCameraPassSteps(&kRecordingSteps);
        // Removed in each round, so the next pass meets just the camera with the next damaged
        // field.
        DestroyObjectImmediateChecked(camera.GetGameObjectPtr());
    }
}
}

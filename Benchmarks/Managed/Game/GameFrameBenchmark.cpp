// Beside it: 100 ping-pong movers' frames against 100 plain behaviours that only set their
// positions (both through their Update thunks), and a hanging frame of the rope against one
// plain method making its internal calls (each "x_plain" at most 1.2), neither allocating
// managed memory.
//
// The follow camera's flight frame (its LateUpdate thunk) and a bounce pad's stay handler past
// its log line, each beside one plain method making the same internal calls ("x_plain": at most
// 1.2); the camera allocates no managed memory per frame.
//
// The heads-up display's frame (its Update thunk: the display's step of six buttons in
// button mode against two stationary touches held on two of them, then the gesture reader's)
// beside one plain method making the same touch reads, hit tests and colour sets ("x_plain":
// the goal is at most 1.3), allocating no managed memory; and ten level buttons' frames on a
// release of the first touch over one of them (each LevelButton's Update thunk: the touch, the
// main camera's ray, the collider's bounds) beside ten raw ray-and-box tests from C# ("x_raw":
// the goal is at most 1.2).
//
// One set-up frame of a level's lever (both handles without input, the actor's timer and
// force steps, the tilt reader and the trajectory preview placing 20 dots), each behaviour's
// frame step run through its thunk, beside one plain C# method making the same internal calls
// ("x_plain": the goal is at most 1.2), timed side by side (Common/PairedTiming). Set-up frames
// without input and flight frames (the actor steered by tilt) allocate no managed memory: the
// runtime's allocation callback counts them.
//
// A live level controller's frame steps and caption pass, drawn through the device into the
// recording GL table with a font of fixed glyphs (as the GUI benchmarks draw), beside a
// behaviour drawing one constant label ("x_label": the goal is at most 1.2), allocating no
// managed memory per frame.
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Filters/Misc/TextQuadGenerator.h"
#include "Runtime/Export/GraphicsBindingHelpers.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Export/BindingTableList.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Utilities/LogAssert.h"

#include "Common/LinkedClasses.h"
#include "Common/PairedTiming.h"
#include "GUI/GUIDrawingSupport.h"
#include "RecordingGLES.h"

#include <mono/metadata/profiler.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
std::atomic<long> g_ManagedAllocations{0};

void CountManagedAllocation(MonoProfiler*, MonoObject*)
{
    ++g_ManagedAllocations;
}

typedef void (*StepThunk)(MonoObject* self, MonoException** exception);
typedef void (*StaticThunk)(MonoException** exception);

struct Step
{
    MonoObject* behaviour;
    StepThunk run;
};

struct Bench
{
    MonoImage* game = nullptr;
    MonoClass* movers = nullptr;
    MonoClass* rope = nullptr;
    MonoClass* cameraAndPad = nullptr;
    TimeManager* time = nullptr;
    std::vector<Step> steps;
    StaticThunk plain = nullptr;
    StaticThunk setUp = nullptr;
    StaticThunk flight = nullptr;
};

void Fail(const char* what)
{
    fprintf(stderr, "%s\n", what);
    exit(1);
}

MonoMethod* Method(MonoClass* klass, const char* name, int parameters)
{
    MonoMethod* method = klass ? mono_class_get_method_from_name(klass, name, parameters) : nullptr;
    if (!method)
        Fail(name);
    return method;
}

void RunStatic(StaticThunk thunk)
{
    MonoException* exception = nullptr;
    thunk(&exception);
    if (exception)
        Fail("a benchmark method threw");
}

Bench& GetBench()
{
    static Bench bench = [] {
        Bench b;
        EnableEarlyConsole(true);
        MonoProfilerHandle profiler = mono_profiler_create(nullptr);
        if (!mono_profiler_enable_allocations())
            Fail("the runtime cannot report allocations");
        mono_profiler_set_gc_allocation_callback(profiler, CountManagedAllocation);
        if (!StartScriptRuntime({TOLVU_MANAGED_DIR}, TOLVU_MANAGED_DIR, GetAllBindingTables()))
            Fail("the script runtime did not start");
        RegisterLinkedClasses();
        Object::InitializeClasses();
        CreateBehaviourManagers();
        GameObject::InitializeMessageIdentifiers();
        // The physics kit starts here, with the physics message handlers.
        Object::CallClassInitCallbacks();
        GameObject::BuildMessageHandlerTable();
        InitializeManagerContext();
        GetGlobalManagerTable().m_Managers[kDelayedCallManagerIndex] =
            static_cast<DelayedCallManager*>(Object::CreateByClassID(ClassID(DelayedCallManager)));
        b.time = static_cast<TimeManager*>(Object::CreateByClassID(ClassID(TimeManager)));
        b.time->SetCaptureFramerate(30);
        GetGlobalManagerTable().m_Managers[kTimeManagerIndex] = b.time;
        b.time->Update();
        PhysicsManager* physics = static_cast<PhysicsManager*>(Object::CreateByClassID(ClassID(PhysicsManager)));
        physics->Reset();
        GetGlobalManagerTable().m_Managers[kPhysicsManagerIndex] = physics;
        physics->PhysicsLevelDestroyed();
        physics->Awake(kDefaultAwakeFromLoad);

        // The script manager reads its assemblies from Managed/ below the current directory;
        // the game's script assembly is the third.
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tolvu-game-bench";
        std::filesystem::create_directories(folder / "Managed");
        const auto overwrite = std::filesystem::copy_options::overwrite_existing;
        std::filesystem::copy_file(std::string(TOLVU_MANAGED_DIR) + "/TolvuEngine.dll", folder / "Managed/TolvuEngine.dll",
                                   overwrite);
        std::filesystem::copy_file(TOLVU_SCRIPTS_DLL, folder / "Managed/Assembly-CSharp.dll", overwrite);
        std::filesystem::current_path(folder);
        MonoManager* manager = static_cast<MonoManager*>(Object::CreateByClassID(ClassID(MonoManager)));
        GetGlobalManagerTable().m_Managers[kMonoManagerIndex] = manager;
        manager->SetAssemblyNames({"TolvuEngine.dll", "EngineSecond.dll", "Assembly-CSharp.dll"});
        if (manager->ReloadAssemblies(manager->GetAvailableAssemblies()) != kAssembliesLoaded ||
            manager->GetScriptImages().size() != 3 || !manager->GetScriptImages()[2])
            Fail("the script assemblies did not load");

        MonoAssembly* assembly = mono_domain_assembly_open(mono_domain_get(), TOLVU_GAME_BENCH_ASSEMBLY);
        MonoImage* image = assembly ? mono_assembly_get_image(assembly) : nullptr;
        MonoClass* frames = image ? mono_class_from_name(image, "TolvuGameBench", "Frames") : nullptr;
        b.movers = image ? mono_class_from_name(image, "TolvuGameBench", "Movers") : nullptr;
        b.rope = image ? mono_class_from_name(image, "TolvuGameBench", "Rope") : nullptr;
        b.cameraAndPad = image ? mono_class_from_name(image, "TolvuGameBench", "CameraAndPad") : nullptr;
        if (!frames || !b.movers || !b.rope || !b.cameraAndPad)
            Fail("cannot load " TOLVU_GAME_BENCH_ASSEMBLY);
        int dots = 20;
        void* args[] = {&dots};
        MonoObject* exception = nullptr;
        MonoArray* behaviours = reinterpret_cast<MonoArray*>(
            mono_runtime_invoke(Method(frames, "Build", 1), nullptr, args, &exception));
        if (exception || !behaviours || mono_array_length(behaviours) != 5)
            Fail("the lever scene was not built");
        mono_gchandle_new(reinterpret_cast<MonoObject*>(behaviours), 1);

        // The frame order of the player: every Update, then every LateUpdate.
        MonoImage* game = manager->GetScriptImages()[2];
        b.game = game;
        const struct
        {
            int index;
            const char* className;
            const char* step;
        } order[] = {{2, "PhysicsActor", "Update"},          {3, "AccelerometerInput", "Update"},
                     {0, "HingeDragHandle", "LateUpdate"},   {1, "DragHandle", "LateUpdate"},
                     {2, "PhysicsActor", "LateUpdate"},      {4, "TrajectoryPreview", "LateUpdate"}};
        for (const auto& entry : order)
        {
            MonoClass* klass = mono_class_from_name(game, "", entry.className);
            b.steps.push_back({mono_array_get(behaviours, MonoObject*, entry.index),
                               reinterpret_cast<StepThunk>(mono_method_get_unmanaged_thunk(Method(klass, entry.step, 0)))});
        }
        b.plain = reinterpret_cast<StaticThunk>(mono_method_get_unmanaged_thunk(Method(frames, "Plain", 0)));
        b.setUp = reinterpret_cast<StaticThunk>(mono_method_get_unmanaged_thunk(Method(frames, "SetUp", 0)));
        b.flight = reinterpret_cast<StaticThunk>(mono_method_get_unmanaged_thunk(Method(frames, "Flight", 0)));
        RunStatic(reinterpret_cast<StaticThunk>(mono_method_get_unmanaged_thunk(Method(frames, "PreparePlain", 0))));
        return b;
    }();
    return bench;
}

void RunFrame(const Bench& b)
{
    for (const Step& step : b.steps)
    {
        MonoException* exception = nullptr;
        step.run(step.behaviour, &exception);
        benchmark::DoNotOptimize(exception);
    }
}

// Frames counted for their managed allocations, after a first frame that compiles the steps
// and lets the preview run its model once.
long AllocationsOfFrames(const Bench& b, int frames)
{
    RunFrame(b);
    const long before = g_ManagedAllocations;
    for (int i = 0; i < frames; ++i)
    {
        b.time->Update();
        RunFrame(b);
    }
    return g_ManagedAllocations - before;
}
} // namespace

static void BM_SetUpFrameOfTheLever(benchmark::State& state)
{
    Bench& b = GetBench();
    RunStatic(b.setUp);
    const long setUpAllocations = AllocationsOfFrames(b, 100);
    RunStatic(b.plain);
    // Ten frames a run, so that the clock's own cost stays small beside them.
    RunSideBySide(
        state, 10,
        [&b] {
            for (int i = 0; i < 10; ++i)
                RunFrame(b);
        },
        {{"plain", [&b] {
              for (int i = 0; i < 10; ++i)
                  RunStatic(b.plain);
          }}});
    state.counters["managed_allocations_per_set_up_frame"] = double(setUpAllocations) / 100.0;
    RunStatic(b.flight);
    state.counters["managed_allocations_per_flight_frame"] = double(AllocationsOfFrames(b, 100)) / 100.0;
    RunStatic(b.setUp);
}
BENCHMARK(BM_SetUpFrameOfTheLever);

namespace
{
StaticThunk StaticMethod(MonoClass* klass, const char* name)
{
    return reinterpret_cast<StaticThunk>(mono_method_get_unmanaged_thunk(Method(klass, name, 0)));
}

StepThunk StepOf(const Bench& b, const char* className, const char* step)
{
    return reinterpret_cast<StepThunk>(
        mono_method_get_unmanaged_thunk(Method(mono_class_from_name(b.game, "", className), step, 0)));
}

void RunSteps(StepThunk step, const std::vector<MonoObject*>& behaviours)
{
    for (MonoObject* behaviour : behaviours)
    {
        MonoException* exception = nullptr;
        step(behaviour, &exception);
        benchmark::DoNotOptimize(exception);
    }
}
} // namespace

static void BM_Frame100PingPongMovers(benchmark::State& state)
{
    Bench& b = GetBench();
    int count = 100;
    void* args[] = {&count};
    MonoObject* exception = nullptr;
    MonoArray* built = reinterpret_cast<MonoArray*>(
        mono_runtime_invoke(Method(b.movers, "Build", 1), nullptr, args, &exception));
    if (exception || !built)
        Fail("the movers were not built");
    mono_gchandle_new(reinterpret_cast<MonoObject*>(built), 1);
    std::vector<MonoObject*> movers, raws;
    for (int i = 0; i < count; ++i)
    {
        movers.push_back(mono_array_get(built, MonoObject*, i));
        raws.push_back(mono_array_get(built, MonoObject*, count + i));
    }
    const StepThunk update = StepOf(b, "PingPongMover", "Update");
    const StepThunk rawUpdate = reinterpret_cast<StepThunk>(mono_method_get_unmanaged_thunk(
        Method(mono_class_from_name(mono_class_get_image(b.movers), "TolvuGameBench", "RawMover"), "Update", 0)));
    const StaticThunk nextFrame = StaticMethod(b.movers, "NextFrame");
    RunSteps(update, movers);
    RunSteps(rawUpdate, raws);
    const long before = g_ManagedAllocations;
    RunSideBySide(state, count, [&] { RunSteps(update, movers); }, {{"plain", [&] {
                                                                        RunStatic(nextFrame);
                                                                        RunSteps(rawUpdate, raws);
                                                                    }}});
    state.counters["managed_allocations_per_frame"] = double(g_ManagedAllocations - before) / double(state.iterations());
}
BENCHMARK(BM_Frame100PingPongMovers);

static void BM_HangingFrameOfTheRope(benchmark::State& state)
{
    Bench& b = GetBench();
    RunStatic(reinterpret_cast<StaticThunk>(mono_method_get_unmanaged_thunk(
        Method(mono_class_from_name(mono_class_get_image(b.movers), "TolvuGameBench", "Frames"), "TearDown", 0))));
    MonoObject* exception = nullptr;
    MonoObject* rope = mono_runtime_invoke(Method(b.rope, "Build", 0), nullptr, nullptr, &exception);
    MonoObject* hanging = exception ? nullptr : mono_runtime_invoke(Method(b.rope, "Hanging", 0), nullptr, nullptr, &exception);
    if (exception || !rope || !hanging || !*static_cast<MonoBoolean*>(mono_object_unbox(hanging)))
        Fail("the rope was not held");
    mono_gchandle_new(rope, 1);
    const std::vector<MonoObject*> ropes(10, rope);
    const StepThunk step = StepOf(b, "LinkedBodyController", "LateUpdate");
    const StaticThunk plain = StaticMethod(b.rope, "Plain");
    RunSteps(step, ropes);
    RunStatic(plain);
    const long before = g_ManagedAllocations;
    // Ten frames a run, so that the clock's own cost stays small beside them.
    RunSideBySide(
        state, 10, [&] { RunSteps(step, ropes); },
        {{"plain", [&] {
              for (int i = 0; i < 10; ++i)
                  RunStatic(plain);
          }}});
    state.counters["managed_allocations_per_frame"] = double(g_ManagedAllocations - before) / double(state.iterations());
}
BENCHMARK(BM_HangingFrameOfTheRope);

static void BM_FlightFrameOfTheCameraAndAPadStay(benchmark::State& state)
{
    Bench& b = GetBench();
    MonoObject* exception = nullptr;
    MonoArray* built = reinterpret_cast<MonoArray*>(
        mono_runtime_invoke(Method(b.cameraAndPad, "Build", 0), nullptr, nullptr, &exception));
    if (exception || !built || mono_array_length(built) != 2)
        Fail("the camera and the pad were not built");
    mono_gchandle_new(reinterpret_cast<MonoObject*>(built), 1);
    const std::vector<MonoObject*> cameras(10, mono_array_get(built, MonoObject*, 0));
    const StepThunk cameraStep = StepOf(b, "FollowCamera", "LateUpdate");
    const StaticThunk stay = StaticMethod(b.cameraAndPad, "Stay");
    const StaticThunk plainCamera = StaticMethod(b.cameraAndPad, "PlainCamera");
    const StaticThunk plainPad = StaticMethod(b.cameraAndPad, "PlainPad");
    RunSteps(cameraStep, cameras);
    RunStatic(stay);
    RunStatic(plainCamera);
    RunStatic(plainPad);
    long before = g_ManagedAllocations;
    for (int i = 0; i < 100; ++i)
    {
        b.time->Update();
        RunSteps(cameraStep, cameras);
    }
    state.counters["managed_allocations_per_camera_frame"] = double(g_ManagedAllocations - before) / 1000.0;
    // Ten of each a run, so that the clock's own cost stays small beside them.
    RunSideBySide(
        state, 10,
        [&] {
            RunSteps(cameraStep, cameras);
            for (int i = 0; i < 10; ++i)
                RunStatic(stay);
        },
        {{"plain", [&] {
              for (int i = 0; i < 10; ++i)
              {
                  RunStatic(plainCamera);
                  RunStatic(plainPad);
              }
          }}});
}
BENCHMARK(BM_FlightFrameOfTheCameraAndAPadStay);

namespace
{
// The screen the host has (the iPhone screen manager's), drawn whole by the render manager,
// with the main camera 10 before the level select's middle row: "3" at (0, 1.5) lies under
// the screen's centre.
void MakeScreenAndCamera()
{
    static bool made = [] {
        SetScreenManager(new ScreenManagerIPhone());
        RenderManager* render = static_cast<RenderManager*>(Object::CreateByClassID(ClassID(RenderManager)));
        GetGlobalManagerTable().m_Managers[kRenderManagerIndex] = render;
        render->SetWindowRect(Rectf(0, 0, float(GetScreenManager().GetWidth()), float(GetScreenManager().GetHeight())));
        GameObject* eye = CreateGameObject("Eye", "Transform", "Camera", nullptr);
        eye->SetTag(5); // "MainCamera"
        eye->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0, 1.5f, -10));
        eye->QueryComponent<Camera>()->SetFov(60);
        InitializePlatformInput();
        return true;
    }();
    (void)made;
}

// The host's touches at window points, each through its began event into the frame after it.
void HoldTouches(std::initializer_list<std::pair<float, float>> points, bool end)
{
    std::vector<PlatformTouch> touches;
    std::vector<PlatformTouchID> ids;
    PlatformTouchID id = 1;
    for (const auto& point : points)
    {
        touches.push_back({id, kTouchBegan, {point.first, point.second}, {point.first, point.second}, 1, 0.0});
        ids.push_back(id++);
    }
    ResetTouchSlots();
    ProcessTouches(touches, ids);
    BeginInputFrame();
    if (end)
    {
        for (PlatformTouch& touch : touches)
            touch.phase = kTouchEnded;
        ProcessTouches(touches, ids);
    }
    BeginInputFrame();
}

int StaticInt(MonoClass* klass, const char* name)
{
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(Method(klass, name, 0), nullptr, nullptr, &exception);
    if (exception || !result)
        Fail(name);
    return *static_cast<int*>(mono_object_unbox(result));
}
} // namespace

static void BM_HudFrameOfSixButtonsAndTwoTouches(benchmark::State& state)
{
    Bench& b = GetBench();
    MakeScreenAndCamera();
    // Two fingers held a third of the way across the window and at its centre.
    const float w = float(GetScreenManager().GetWidth()), h = float(GetScreenManager().GetHeight());
    HoldTouches({{w / 3, h / 3}, {w / 2, h / 2}}, false);
    MonoClass* hud = mono_class_from_name(mono_class_get_image(b.movers), "TolvuGameBench", "Hud");
    MonoObject* exception = nullptr;
    MonoObject* display = mono_runtime_invoke(Method(hud, "Build", 0), nullptr, nullptr, &exception);
    if (exception || !display)
        Fail("the display was not built");
    mono_gchandle_new(display, 1);
    const std::vector<MonoObject*> displays(10, display);
    const StepThunk update = StepOf(b, "HudOverlay", "Update");
    const StaticThunk plain = StaticMethod(hud, "Plain");
    RunSteps(update, displays);
    RunStatic(plain);
    // Both held buttons, 0 and 3, by both ways.
    if (StaticInt(hud, "HeldBits") != 9 || StaticInt(hud, "PlainHeld") != 9)
        Fail("the display did not hold buttons 0 and 3");
    const long before = g_ManagedAllocations;
    for (int i = 0; i < 100; ++i)
        RunSteps(update, displays);
    state.counters["managed_allocations_per_frame"] = double(g_ManagedAllocations - before) / 1000.0;
    // Ten frames a run, so that the clock's own cost stays small beside them.
    RunSideBySide(
        state, 10, [&] { RunSteps(update, displays); },
        {{"plain", [&] {
              for (int i = 0; i < 10; ++i)
                  RunStatic(plain);
          }}});
    RunStatic(StaticMethod(hud, "TearDown"));
}
BENCHMARK(BM_HudFrameOfSixButtonsAndTwoTouches);

static void BM_PickingTenLevelButtons(benchmark::State& state)
{
    Bench& b = GetBench();
    MakeScreenAndCamera();
    const float w = float(GetScreenManager().GetWidth()), h = float(GetScreenManager().GetHeight());
    HoldTouches({{w / 2, h / 2}}, true);
    MonoClass* picking = mono_class_from_name(mono_class_get_image(b.movers), "TolvuGameBench", "Picking");
    MonoObject* exception = nullptr;
    MonoArray* built =
        reinterpret_cast<MonoArray*>(mono_runtime_invoke(Method(picking, "Build", 0), nullptr, nullptr, &exception));
    if (exception || !built || mono_array_length(built) != 10)
        Fail("the level buttons were not built");
    mono_gchandle_new(reinterpret_cast<MonoObject*>(built), 1);
    std::vector<MonoObject*> buttons;
    for (int i = 0; i < 10; ++i)
        buttons.push_back(mono_array_get(built, MonoObject*, i));
    const StepThunk update = StepOf(b, "LevelButton", "Update");
    const StaticThunk plain = StaticMethod(picking, "Plain");
    RunSteps(update, buttons);
    RunStatic(plain);
    // The release over "3" armed the select with it, and the raw tests found that one box.
    if (StaticInt(picking, "Armed") != 3 || StaticInt(picking, "PlainHits") != 1)
        Fail("the release did not pick level 3 alone");
    RunSideBySide(state, 10, [&] { RunSteps(update, buttons); }, {{"raw", [&] { RunStatic(plain); }}});
    RunStatic(StaticMethod(picking, "TearDown"));
}
BENCHMARK(BM_PickingTenLevelButtons);

namespace
{
// What a GUI label needs to draw, as the GUI benchmarks have it: the device over the recording
// GL table (its records kept from frame to frame), the built-in shaders, a font of fixed
// glyphs and the GUI manager.
RecordingGLES& MakeGUIDrawing()
{
    static RecordingGLES* gl = [] {
        RecordingGLES* table = new RecordingGLES();
        table->integers[GL_MAX_TEXTURE_UNITS] = 2;
        table->integers[GL_MAX_TEXTURE_SIZE] = 2048;
        InitGraphicsCaps(GetGraphicsCaps());
        SetGfxDevice(new GfxDevice());
        InitShaderGlobals();
        SetBuiltinShaderLookup([](const char* name) { return LookUpShaderIn(TOLVU_BUILTIN_SHADERS_DIR, name); });
        static Font* font = MakeGlyphFont();
        SetBuiltinFontLookup([](const char*) { return font; });
        SetDefaultGUIFont(nullptr);
        InstallGUIManager();
        InitGUIManager();
        return table;
    }();
    return *gl;
}

// A behaviour's part of a repaint as the GUI manager runs it: its layout pass, then its
// repaint pass.
void PassesOfRepaint(MonoBehaviour& behaviour)
{
    InputEvent event;
    event.type = InputEvent::kLayout;
    behaviour.DoGUI(event, 1, 1, 1, 0);
    event.type = InputEvent::kRepaint;
    behaviour.DoGUI(event, 1, 1, 1, 0);
}

MonoBehaviour& NativeBehaviour(MonoArray* built, int index)
{
    MonoBehaviour* behaviour = ManagedObjectToNativeOrNull<MonoBehaviour>(mono_array_get(built, MonoObject*, index));
    if (!behaviour)
        Fail("a benchmark behaviour has no engine object");
    return *behaviour;
}
} // namespace

// The level controller's frame: its frame steps (Update, then LateUpdate through their thunks,
// in the set-up after the countdown, no touch) and its caption pass, "Chapter 1 Level 3" at
// build index 3 drawn by GUI.Label in the built-in skin; beside a behaviour whose OnGUI draws
// that label as a constant ("x_label": the goal is at most 1.2). Neither allocates managed
// memory per frame.
static void BM_LevelControllerFrameAndCaption(benchmark::State& state)
{
    Bench& b = GetBench();
    MakeScreenAndCamera();
    RecordingGLES& gl = MakeGUIDrawing();
    ResetTouchSlots();
    BeginInputFrame();
    ResetLoadedLevelState(3);
    MonoClass* caption = mono_class_from_name(mono_class_get_image(b.movers), "TolvuGameBench", "Caption");
    MonoObject* exception = nullptr;
    MonoArray* built =
        reinterpret_cast<MonoArray*>(mono_runtime_invoke(Method(caption, "Build", 0), nullptr, nullptr, &exception));
    if (exception || !built || mono_array_length(built) != 2)
        Fail("the level controller and the label were not built");
    const uint32_t handle = mono_gchandle_new(reinterpret_cast<MonoObject*>(built), 1);
    MonoBehaviour& controller = NativeBehaviour(built, 0);
    MonoBehaviour& label = NativeBehaviour(built, 1);
    MonoObject* controllerObject = mono_array_get(built, MonoObject*, 0);
    const StepThunk update = StepOf(b, "LevelController", "Update");
    const StepThunk lateUpdate = StepOf(b, "LevelController", "LateUpdate");
    auto controllerFrame = [&] {
        gl.Clear();
        MonoException* thrown = nullptr;
        update(controllerObject, &thrown);
        lateUpdate(controllerObject, &thrown);
        benchmark::DoNotOptimize(thrown);
        PassesOfRepaint(controller);
    };
    auto labelFrame = [&] {
        gl.Clear();
        PassesOfRepaint(label);
    };
    // The first passes run the controller's start and compile every step.
    controllerFrame();
    labelFrame();
    MonoObject* live = mono_runtime_invoke(Method(caption, "Live", 0), nullptr, nullptr, &exception);
    if (exception || !live || !*static_cast<MonoBoolean*>(mono_object_unbox(live)))
        Fail("the level controller is not live with the caption of level 3");
    if (gl.CallCount() == 0)
        Fail("the label drew nothing");
    const long before = g_ManagedAllocations;
    for (int i = 0; i < 100; ++i)
        controllerFrame();
    state.counters["managed_allocations_per_frame"] = double(g_ManagedAllocations - before) / 100.0;
    // Ten frames a run, so that the clock's own cost stays small beside them.
    RunSideBySide(
        state, 10,
        [&] {
            for (int i = 0; i < 10; ++i)
                controllerFrame();
        },
        {{"label", [&] {
              for (int i = 0; i < 10; ++i)
                  labelFrame();
          }}});
    RunStatic(StaticMethod(caption, "TearDown"));
    mono_gchandle_free(handle);
    ResetLoadedLevelState(0);
}
BENCHMARK(BM_LevelControllerFrameAndCaption);

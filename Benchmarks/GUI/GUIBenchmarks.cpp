// The GUI manager's passes and control IDs, each timed beside its floor in the same run,
// interleaved (Common/PairedTiming):
// - one input event through 20 behaviours with an empty OnGUI (a layout pass and the event
//   pass), per behaviour and pass, beside one call of an empty managed method through its
//   unmanaged thunk, the fastest managed call form ("x_thunk": the goal is at most 10, for the
//   three managed calls and the fresh Event of each);
// - a control-ID request in a stable pass, beside an empty managed call in the same pass
//   ("x_empty", the whole passes, kept for reference) and beside that pass's begin and end
//   alone ("bare_ns"). Both passes include the bracket, which costs about as much as a
//   thousand empty calls and so pulls the whole passes' ratio towards 1: the goal (at most 2)
//   is read from each pass less the bare one, per request ("x_empty_past_bracket");
// - an idle frame (no queued event, one repaint) counts its native heap allocations on its own
//   thread, which must be none (Common/AllocationCounter), and beside them those the runtime's
//   other threads made meanwhile (its finalizer thread wakes after each collection and
//   allocates); the runtime's allocation callback counts the managed objects, which are the
//   fresh Events and the layout groups each layout pass rebuilds;
// - a frame (layout and repaint passes) of 150 controls, 50 buttons, 50 labels and 50 toggles
//   in one laid-out column, beside Dear ImGui 1.86 laying out and building the same widgets
//   (NewFrame to Render, no backend; "x_imgui": the goal is at most 10), beside a plain loop
//   drawing the quads and text meshes the frame drew with the same draw calls ("x_quads") and
//   beside the same controls at fixed rects ("x_placed"); the fixed-rect frame beside Dear
//   ImGui and its own plain loop too;
// - a window holding a scroll view of 100 labels beside the 100 labels at fixed rects
//   ("x_plain": the goal is at most 1.2).
// The frames draw in a skin of the built-in skin's metrics on plain textures, with a font of
// fixed glyphs, through the device into the recording GL table, which keeps its records from
// frame to frame (emptied before each frame, it allocates nothing once warm). Each counts its
// allocations per frame as the idle frame does, and reports what it drew and the GL calls it
// made. The params arrays of the calls without options are the callers' (the compiler makes
// an empty one per call).
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Export/BindingTableList.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextQuadGenerator.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/GUI/GUIDrawRecorder.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Input/InputEvent.h"
#include "Common/LinkedClasses.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/GUIIDList.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Utilities/LogAssert.h"

#include "Common/AllocationCounter.h"
#include "Common/PairedTiming.h"
#include "GUI/GUIDrawingSupport.h"
#include "RecordingGLES.h"

#include <mono/metadata/profiler.h>

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
const int kBehaviourCount = 20;
const int kEventsPerRun = 25;

// The runtime's allocation callback: every managed object, and the fresh Events apart.
std::atomic<long> g_ManagedAllocations{0};
std::atomic<long> g_ManagedEvents{0};
MonoClass* g_EventClass = nullptr;

void CountManagedAllocation(MonoProfiler*, MonoObject* object)
{
    ++g_ManagedAllocations;

    if (mono_object_get_class(object) == g_EventClass)
        ++g_ManagedEvents;
}

// What one kind of frame allocated, added up over the runs and reported per frame: native
// blocks on the frame's own thread, native blocks of the runtime's other threads meanwhile
// (its finalizer thread's housekeeping after collections), managed objects and, of those,
// the fresh Events.
struct FrameAllocations
{
    long runs = 0, native = 0, otherThreads = 0, managed = 0, events = 0;

    template<class F>
    void Measure(F&& frame)
    {
        const long thread = ThreadAllocationCount(), all = AllocationCount();
        const long managedBefore = g_ManagedAllocations.load(), eventsBefore = g_ManagedEvents.load();

        frame();
        const long ownThread = ThreadAllocationCount() - thread;
        native += ownThread;
        otherThreads += AllocationCount() - all - ownThread;
        managed += g_ManagedAllocations.load() - managedBefore;
        events += g_ManagedEvents.load() - eventsBefore;
        ++runs;
    }

    void Report(benchmark::State& state, const std::string& prefix = "") const
    {
        const double n = runs > 0 ? double(runs) : 1.0;
        state.counters[prefix + "allocations_per_frame"] = double(native) / n;
        state.counters[prefix + "runtime_thread_allocations_per_frame"] = double(otherThreads) / n;
        state.counters[prefix + "managed_per_frame"] = double(managed) / n;
        state.counters[prefix + "managed_events_per_frame"] = double(events) / n;
    }
};

// The built-in font.
Font* g_Font = nullptr;
Font* LookUpFont(const char*)
{
    return g_Font;
}

void MakeFont()
{
    g_Font = MakeGlyphFont();
    SetBuiltinFontLookup(&LookUpFont);
    SetDefaultGUIFont(nullptr);
}

struct Bench
{
    RecordingGLES* gl = nullptr;
    MonoObject* target = nullptr;
    MonoMethod* empty = nullptr;
    MonoMethod* controlIDs = nullptr;
    MonoMethod* emptyCalls = nullptr;
    MonoMethod* barePass = nullptr;
    NativeIDList list;
    uint32_t listHandle = 0;
    std::vector<int> empties;  // the empty behaviours' game objects
};

Bench& GetBench()
{
    static Bench bench;
    static bool made = [] {
        Bench& b = bench;
        EnableEarlyConsole(true);
        MonoProfilerHandle profiler = mono_profiler_create(nullptr);
        if (!mono_profiler_enable_allocations())
        {
            fprintf(stderr, "the runtime cannot report allocations\n");
            exit(1);
        }
        mono_profiler_set_gc_allocation_callback(profiler, CountManagedAllocation);
        if (!StartScriptRuntime({TOLVU_MANAGED_DIR}, TOLVU_MANAGED_DIR, GetAllBindingTables()))
        {
            fprintf(stderr, "the script runtime did not start\n");
            exit(1);
        }
        RegisterLinkedClasses();
        Object::InitializeClasses();
        // The device over the recording GL table, which keeps its records from frame to frame.
        b.gl = new RecordingGLES();
        b.gl->integers[GL_MAX_TEXTURE_UNITS] = 2;
        b.gl->integers[GL_MAX_TEXTURE_SIZE] = 2048;
        InitGraphicsCaps(GetGraphicsCaps());
        SetGfxDevice(new GfxDevice());
        InitShaderGlobals();
        SetBuiltinShaderLookup([](const char* name) { return LookUpShaderIn(TOLVU_BUILTIN_SHADERS_DIR, name); });
        MakeFont();
        CreateBehaviourManagers();
        GameObject::InitializeMessageIdentifiers();
        GameObject::BuildMessageHandlerTable();
        InitializeManagerContext();
        GetGlobalManagerTable().m_Managers[kDelayedCallManagerIndex] = static_cast<DelayedCallManager*>(
            Object::CreateByClassID(ClassID(DelayedCallManager)));
        InstallGUIManager();
        InitGUIManager();

        // The script manager reads its assemblies from Managed/ below the current directory. The
        // folder is this run's own, so runs side by side never overwrite each other's copy.
        char pattern[] = "/tmp/tolvu-gui-bench-XXXXXX";
        if (!mkdtemp(pattern))
        {
            fprintf(stderr, "cannot make a folder for the scripting API\n");
            exit(1);
        }
        const std::string folder = pattern;
        std::filesystem::create_directories(folder + "/Managed");
        std::filesystem::copy_file(std::string(TOLVU_MANAGED_DIR) + "/TolvuEngine.dll", folder + "/Managed/TolvuEngine.dll");
        const std::filesystem::path previous = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        MonoManager* manager = static_cast<MonoManager*>(Object::CreateByClassID(ClassID(MonoManager)));
        GetGlobalManagerTable().m_Managers[kMonoManagerIndex] = manager;
        manager->SetAssemblyNames({"TolvuEngine.dll"});
        if (manager->ReloadAssemblies(manager->GetAvailableAssemblies()) != kAssembliesLoaded)
        {
            fprintf(stderr, "the scripting API did not load\n");
            exit(1);
        }
        // The runtime holds the loaded image in memory; the copy is no longer read.
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(folder);

        MonoAssembly* assembly = mono_domain_assembly_open(mono_domain_get(), TOLVU_GUI_BENCH_ASSEMBLY);
        MonoImage* image = assembly ? mono_assembly_get_image(assembly) : nullptr;
        MonoClass* target = image ? mono_class_from_name(image, "TolvuGUIBench", "Target") : nullptr;
        MonoClass* behaviourClass = image ? mono_class_from_name(image, "TolvuGUIBench", "EmptyGUI") : nullptr;
        MonoClass* loops = image ? mono_class_from_name(image, "TolvuGUIBench", "Loops") : nullptr;
        if (!target || !behaviourClass || !loops)
        {
            fprintf(stderr, "cannot load %s\n", TOLVU_GUI_BENCH_ASSEMBLY);
            exit(1);
        }
        b.target = mono_object_new(mono_domain_get(), target);
        mono_gchandle_new(b.target, 1);
        b.empty = mono_class_get_method_from_name(target, "Empty", 0);
        b.controlIDs = mono_class_get_method_from_name(loops, "ControlIDs", 1);
        b.emptyCalls = mono_class_get_method_from_name(loops, "EmptyCalls", 1);
        b.barePass = mono_class_get_method_from_name(loops, "BarePass", 1);
        b.listHandle = manager->CreateIDList(&b.list, manager->GetCommonClasses().idList);
        g_EventClass = manager->GetCommonClasses().event;

        MonoScript* script = static_cast<MonoScript*>(Object::CreateByClassID(ClassID(MonoScript)));
        script->SetClassIdentity("EmptyGUI", "TolvuGUIBench", "GUIBench.dll");
        if (!script->BuildMethodCache(behaviourClass, mono_domain_get(), *manager))
        {
            fprintf(stderr, "the benchmark's script is not usable (kind %d)\n", script->GetScriptType());
            exit(1);
        }
        for (int i = 0; i < kBehaviourCount; ++i)
        {
            GameObject* go = CreateGameObject("Behaviour", "Transform", nullptr);
            b.empties.push_back(go->GetInstanceID());
            std::string error;
            AddComponent(*go, ClassID(MonoBehaviour), script, &error);
        }
        // Start and the first pass's allocations (ID lists, their managed objects) happen once.
        InputEvent event;
        event.type = InputEvent::kKeyUp;
        GetGUIManager().DoGUI(event, true);
        GetGUIManager().Repaint();
        return true;
    }();
    (void)made;
    return bench;
}

SideFloor EmptyThunkCalls(int calls)
{
    Bench& b = GetBench();
    typedef void (*EmptyThunk)(MonoObject* self, MonoException** exception);
    EmptyThunk thunk = reinterpret_cast<EmptyThunk>(mono_method_get_unmanaged_thunk(b.empty));
    return {"thunk", [&b, thunk, calls] {
                for (int i = 0; i < calls; ++i)
                {
                    MonoException* exception = nullptr;
                    thunk(b.target, &exception);
                    benchmark::DoNotOptimize(exception);
                }
            }};
}

typedef int (*LoopThunk)(MonoObject* list, MonoException** exception);
std::function<void()> Loop(MonoMethod* method)
{
    Bench& b = GetBench();
    LoopThunk thunk = reinterpret_cast<LoopThunk>(mono_method_get_unmanaged_thunk(method));
    return [&b, thunk] {
        // The pass repaints: emptied first, the recording reuses its records instead of
        // growing through the run (fresh pages each time).
        b.gl->Clear();
        MonoException* exception = nullptr;
        benchmark::DoNotOptimize(thunk(mono_gchandle_get_target(b.listHandle), &exception));
        if (exception)
        {
            fprintf(stderr, "the loop threw\n");
            exit(1);
        }
    };
}
} // namespace

static void BM_OneEventThrough20EmptyGUIBehaviours(benchmark::State& state)
{
    GetBench();
    InputEvent event;
    event.type = InputEvent::kKeyUp;
    auto events = [&event] {
        for (int i = 0; i < kEventsPerRun; ++i)
            GetGUIManager().DoGUI(event, true);
    };
    // Each event calls every behaviour twice: in the layout pass and in the event pass.
    const int calls = kEventsPerRun * kBehaviourCount * 2;
    RunSideBySide(state, calls, events, {EmptyThunkCalls(calls)});
}
BENCHMARK(BM_OneEventThrough20EmptyGUIBehaviours);

static void BM_ControlIDRequestInAStablePass(benchmark::State& state)
{
    Bench& b = GetBench();
    RunSideBySide(state, 1024, Loop(b.controlIDs), {{"empty", Loop(b.emptyCalls)}, {"bare", Loop(b.barePass)}});
    const double requests = state.counters["ns"], calls = state.counters["empty_ns"], bare = state.counters["bare_ns"];
    state.counters["x_empty_past_bracket"] = calls > bare ? (requests - bare) / (calls - bare) : 0.0;
}
BENCHMARK(BM_ControlIDRequestInAStablePass);

static void BM_IdleGUIFrame(benchmark::State& state)
{
    GetBench();
    FrameAllocations allocations;
    auto frame = [&allocations] {
        GetBench().gl->Clear();
        allocations.Measure([] {
            GetGUIManager().SendQueuedEvents();
            GetGUIManager().Repaint();
        });
    };
    // The repaint is a layout pass and a repaint pass.
    RunSideBySide(state, kBehaviourCount * 2, frame, {EmptyThunkCalls(kBehaviourCount * 2)});
    allocations.Report(state);
}
BENCHMARK(BM_IdleGUIFrame);

namespace
{
// The control frames' behaviour on a game object of its own, made on first use; the empty
// behaviours are deactivated while it runs. Its kind picks what its OnGUI does.
void SetFrameKind(int kind)
{
    Bench& b = GetBench();
    static MonoClass* frameClass = nullptr;
    static MonoClassField* kindField = nullptr;
    if (frameClass == nullptr)
    {
        MonoManager& manager = GetMonoManager();
        MonoAssembly* assembly = mono_domain_assembly_open(mono_domain_get(), TOLVU_GUI_BENCH_ASSEMBLY);
        frameClass = mono_class_from_name(mono_assembly_get_image(assembly), "TolvuGUIBench", "ControlFrame");
        kindField = frameClass ? mono_class_get_field_from_name(frameClass, "kind") : nullptr;
        MonoScript* script = static_cast<MonoScript*>(Object::CreateByClassID(ClassID(MonoScript)));
        script->SetClassIdentity("ControlFrame", "TolvuGUIBench", "GUIBench.dll");
        if (!kindField || !script->BuildMethodCache(frameClass, mono_domain_get(), manager))
        {
            fprintf(stderr, "the control frame's script is not usable\n");
            exit(1);
        }
        for (int id : b.empties)
            PPtr<GameObject>::FromInstanceID(id)->Deactivate(kNormalDeactivate);
        GameObject* go = CreateGameObject("Controls", "Transform", nullptr);
        std::string error;
        AddComponent(*go, ClassID(MonoBehaviour), script, &error);
    }
    mono_field_static_set_value(mono_class_vtable(mono_domain_get(), frameClass), kindField, &kind);
}

// Dear ImGui laying out and building the same 150 widgets in one window as tall as the column
// (nothing culled), from NewFrame to Render, without a backend.
class ImGuiColumn
{
public:
    ImGuiColumn()
    {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(320, 4000);
        io.DeltaTime = 1.0f / 60.0f;
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        for (int i = 0; i < 50; ++i)
        {
            m_Buttons.push_back("Button " + std::to_string(i));
            m_Labels.push_back("Label " + std::to_string(i));
            m_Toggles.push_back("Toggle " + std::to_string(i));
        }
        Frame();
    }
    void Frame()
    {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(320, 4000));
        ImGui::Begin("Controls");
        for (int i = 0; i < 50; ++i)
        {
            ImGui::Button(m_Buttons[size_t(i)].c_str());
            ImGui::TextUnformatted(m_Labels[size_t(i)].c_str());
            ImGui::Checkbox(m_Toggles[size_t(i)].c_str(), &m_On[i]);
        }
        ImGui::End();
        ImGui::Render();
        benchmark::DoNotOptimize(ImGui::GetDrawData()->TotalVtxCount);
    }

private:
    std::vector<std::string> m_Buttons, m_Labels, m_Toggles;
    bool m_On[50] = {};
};

ImGuiColumn& GetImGuiColumn()
{
    static ImGuiColumn column;
    return column;
}

// One frame (a layout pass and a repaint pass) of the given kind drawn into the recording
// table, emptied first; its allocations added up.
std::function<void()> Frame(int kind, FrameAllocations& allocations)
{
    return [kind, &allocations] {
        SetFrameKind(kind);
        GetBench().gl->Clear();
        allocations.Measure([] { GetGUIManager().Repaint(); });
    };
}

void WarmFrames()
{
    for (int kind = 0; kind < 4; ++kind)
    {
        SetFrameKind(kind);
        for (int i = 0; i < 3; ++i)
        {
            GetBench().gl->Clear();
            GetGUIManager().Repaint();
        }
    }
}

// What one frame's styles drew, in order: textured quads with their textures' borders, and
// text meshes (kept alive by the frames that keep drawing them).
struct Drawn
{
    bool text;
    Rectf rect;
    Texture* texture;
    TextMeshGenerator2* generator;
    ColorRGBA color;
    int borders[4];
};

class DrawCapture : public GUIDrawRecorder
{
public:
    void Quad(const Rectf& rect, Texture* texture, const ColorRGBA& color) override
    {
        Drawn d{false, rect, texture, nullptr, color, {0, 0, 0, 0}};
        auto found = borders.find(texture ? texture->GetInstanceID() : 0);
        if (found != borders.end())
            std::copy(found->second.begin(), found->second.end(), d.borders);
        drawn.push_back(d);
    }
    void Text(const Rectf& rect, TextMeshGenerator2& generator, const ColorRGBA& color) override
    {
        drawn.push_back(Drawn{true, rect, nullptr, &generator, color, {0, 0, 0, 0}});
    }
    std::unordered_map<int, std::array<int, 4>> borders;
    std::vector<Drawn> drawn;
};

// The skin's textures and their borders, from the benchmark's managed skin.
std::unordered_map<int, std::array<int, 4>> SkinBorders()
{
    MonoAssembly* assembly = mono_domain_assembly_open(mono_domain_get(), TOLVU_GUI_BENCH_ASSEMBLY);
    MonoClass* skin = mono_class_from_name(mono_assembly_get_image(assembly), "TolvuGUIBench", "BenchSkin");
    MonoMethod* table = skin ? mono_class_get_method_from_name(skin, "BorderTable", 0) : nullptr;
    MonoArray* values = table ? reinterpret_cast<MonoArray*>(mono_runtime_invoke(table, nullptr, nullptr, nullptr)) : nullptr;
    std::unordered_map<int, std::array<int, 4>> borders;
    const size_t count = values ? mono_array_length(values) : 0;
    for (size_t i = 0; i + 4 < count; i += 5)
        borders[mono_array_get(values, int, i)] = {mono_array_get(values, int, i + 1), mono_array_get(values, int, i + 2),
                                                   mono_array_get(values, int, i + 3), mono_array_get(values, int, i + 4)};
    return borders;
}

// What a frame of the kind draws.
std::vector<Drawn> CaptureFrame(int kind)
{
    SetFrameKind(kind);
    DrawCapture capture;
    capture.borders = SkinBorders();
    SetGUIDrawRecorder(&capture);
    GetGUIManager().Repaint();
    SetGUIDrawRecorder(nullptr);
    return capture.drawn;
}

// The floor: a plain loop drawing the captured quads and text meshes with the same calls the
// styles make, into the emptied recording table, under the screen's clip.
std::function<void()> PlainQuads(const std::vector<Drawn>& drawn, FrameAllocations& allocations)
{
    return [&drawn, &allocations] {
        GetBench().gl->Clear();
        allocations.Measure([&drawn] {
            SetGUIClipRect(Rectf(0, 0, 320, 480));
            for (const Drawn& d : drawn)
            {
                if (d.text)
                    DrawGUIText(d.rect, *d.generator, g_Font, d.color);
                else
                    DrawClippedGUITexture(d.rect, d.texture, float(d.borders[0]), float(d.borders[1]),
                                          float(d.borders[2]), float(d.borders[3]), d.color);
            }
        });
    };
}

// The recorded GL calls of a frame of the kind.
double GLCallsOfFrame(int kind)
{
    SetFrameKind(kind);
    GetBench().gl->Clear();
    GetGUIManager().Repaint();
    return double(GetBench().gl->CallCount());
}
} // namespace

// A frame of 150 laid-out controls beside Dear ImGui's frame of the same widgets ("x_imgui":
// the goal is at most 10), the plain loop of its quads and draw calls ("x_quads") and the same
// controls at fixed rects ("x_placed").
static void BM_LaidOutFrameOf150Controls(benchmark::State& state)
{
    WarmFrames();
    ImGuiColumn& imgui = GetImGuiColumn();
    const std::vector<Drawn> drawn = CaptureFrame(0);
    FrameAllocations allocations, placed, quads;
    RunSideBySide(state, 150, Frame(0, allocations),
                  {{"imgui", [&imgui] { imgui.Frame(); }}, {"quads", PlainQuads(drawn, quads)},
                   {"placed", Frame(1, placed)}});
    allocations.Report(state);
    quads.Report(state, "quads_");
    state.counters["drawn_per_frame"] = double(drawn.size());
    state.counters["gl_calls_per_frame"] = GLCallsOfFrame(0);
}
BENCHMARK(BM_LaidOutFrameOf150Controls);

// The same 150 controls at fixed rects beside Dear ImGui's frame ("x_imgui") and the plain loop
// of its quads and draw calls ("x_quads").
static void BM_PlacedFrameOf150Controls(benchmark::State& state)
{
    WarmFrames();
    ImGuiColumn& imgui = GetImGuiColumn();
    const std::vector<Drawn> drawn = CaptureFrame(1);
    FrameAllocations allocations, quads;
    RunSideBySide(state, 150, Frame(1, allocations),
                  {{"imgui", [&imgui] { imgui.Frame(); }}, {"quads", PlainQuads(drawn, quads)}});
    allocations.Report(state);
    quads.Report(state, "quads_");
    state.counters["drawn_per_frame"] = double(drawn.size());
    state.counters["gl_calls_per_frame"] = GLCallsOfFrame(1);
}
BENCHMARK(BM_PlacedFrameOf150Controls);

// A window holding a scroll view of 100 labels beside the 100 labels at fixed rects
// ("x_plain": the goal is at most 1.2).
static void BM_WindowScrollViewOf100Labels(benchmark::State& state)
{
    WarmFrames();
    FrameAllocations allocations, plain;
    RunSideBySide(state, 100, Frame(2, allocations), {{"plain", Frame(3, plain)}});
    allocations.Report(state);
    state.counters["gl_calls_per_frame"] = GLCallsOfFrame(2);
    state.counters["plain_gl_calls_per_frame"] = GLCallsOfFrame(3);
}
BENCHMARK(BM_WindowScrollViewOf100Labels);

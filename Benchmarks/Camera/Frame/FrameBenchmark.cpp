// The engine's whole frame beside a replay of exactly the GL calls that frame issued. A level of
// 200 cubes (24 vertices: position, normal, UV) of 4 Diffuse materials, one directional light
// and one camera is built by the data builder at start; the engine starts on it as the headless
// player does (Mesa's surfaceless OpenGL ES 1.1, the engine's 320 x 480 RGB565 framebuffer), with
// the player's wiring list. A frame is the player loop's (pending scene updates, culling, the
// render loop and its batching), with dynamic batching on (:1) and off (:0):
//   Frame/Batching:N          the frame beside "replay": one steady frame's GL calls, recorded
//                             once through the GL function table, issued on the same context
//                             from a plain list and ended, as the frame's present ends it, with
//                             glFinish (main thread's CPU clock; goal at most 1.5x);
//   FrameFinished/Batching:N  both sides ending in glFinish, so the driver's rasterising is in
//                             (wall clock);
//   FrameNoGL/Batching:N      the frame on a table that drops every call but the queries: the
//                             engine's own cost, reported per renderer ("ns_per_renderer").
// Mesa's rasteriser runs on one thread of its own (LP_NUM_THREADS=1 unless the environment
// gives another count), so the main thread's clock holds the same GL work on both sides.
// Each run reports a steady frame's heap allocations counted by the malloc hook: the engine's
// own, on the dropping table ("allocs", goal 0: the run fails otherwise), and with the driver's
// ("allocs_with_driver": Mesa allocates per draw); and the frame's GL calls ("gl_calls") and
// draws ("draws"). The replay is checked first: from a cleared surface it must give the
// frame's pixels.
#include "Common/AllocationCounter.h"
#include "Common/PairedTiming.h"
#include "Common/RunRecorder.h"
#include "GLCapture.h"
#include "PlatformDependent/iPhonePlayer/EngineEntryPoints.h"
#include "PlatformDependent/iPhonePlayer/WindowSurface.h"
#include "Programs/Player/HeadlessHost.h"
#include "Programs/Player/PlayerProgram.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerHooks.h"
#include "Runtime/Utilities/LogAssert.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

const int kCubes = 200;
const int kMaterials = 4;

nlohmann::json Ref(const std::string& id)
{
    return {{"ref", id}};
}

nlohmann::json GameObject(const std::string& name, const std::vector<std::pair<int, std::string>>& components)
{
    nlohmann::json list = nlohmann::json::array();
    for (const auto& component : components)
        list.push_back({component.first, Ref(component.second)});
    return {{"id", name},
            {"class", "GameObject"},
            {"fields", {{"m_Name", name}, {"m_IsActive", 1}, {"m_Component", list}}}};
}

nlohmann::json Component(const std::string& id, const char* type, const std::string& owner, nlohmann::json fields)
{
    fields["m_GameObject"] = Ref(owner);
    return {{"id", id}, {"class", type}, {"fields", fields}};
}

// The camera at the origin looking along +z sees all the cubes: a grid of 20 x 10 at z 30, each
// turned so that three faces take the light at different angles.
nlohmann::json Level()
{
    nlohmann::json objects = nlohmann::json::array();
    const nlohmann::json rotation = {0.239118, 0.369644, -0.099046, 0.892399};
    objects.push_back(GameObject("Camera", {{4, "Camera/Transform"}, {20, "Camera/Camera"}}));
    objects.push_back(Component("Camera/Transform", "Transform", "Camera", {{"m_LocalPosition", {0, 0, 0}}}));
    objects.push_back(Component("Camera/Camera", "Camera", "Camera",
                                {{"m_ClearFlags", 2}, {"m_BackGroundColor", {0.2, 0.3, 0.6, 1}}}));
    objects.push_back({{"id", "Render Settings"}, {"class", "RenderSettings"},
                       {"fields", {{"m_AmbientLight", {0.2, 0.2, 0.2, 1}}}}});
    objects.push_back(GameObject("Sun", {{4, "Sun/Transform"}, {108, "Sun/Light"}}));
    objects.push_back(Component("Sun/Transform", "Transform", "Sun", {{"m_LocalRotation", rotation}}));
    objects.push_back(Component("Sun/Light", "Light", "Sun", {{"m_Type", 1}, {"m_Color", {1, 1, 1, 1}}, {"m_Intensity", 0.5}}));
    for (int i = 0; i < kCubes; ++i)
    {
        const std::string name = "Cube " + std::to_string(i);
        objects.push_back(GameObject(name, {{4, name + "/Transform"}, {33, name + "/MeshFilter"}, {23, name + "/MeshRenderer"}}));
        const double x = (i % 20 - 9.5) * 1.1, y = (i / 20 - 4.5) * 1.5;
        objects.push_back(Component(name + "/Transform", "Transform", name,
                                    {{"m_LocalPosition", {x, y, 30}}, {"m_LocalRotation", rotation}}));
        objects.push_back(Component(name + "/MeshFilter", "MeshFilter", name, {{"m_Mesh", Ref("Cube.fbx")}}));
        objects.push_back(Component(name + "/MeshRenderer", "MeshRenderer", name,
                                    {{"m_Materials", {Ref("Material " + std::to_string(i % kMaterials))}}}));
    }
    nlohmann::json assets = nlohmann::json::array();
    const double colours[kMaterials][3] = {{0.8, 0.2, 0.2}, {0.2, 0.8, 0.2}, {0.2, 0.3, 0.8}, {0.8, 0.8, 0.2}};
    for (int k = 0; k < kMaterials; ++k)
    {
        const std::string name = "Material " + std::to_string(k);
        const nlohmann::json colour = {colours[k][0], colours[k][1], colours[k][2], 1};
        assets.push_back({{"id", name},
                          {"class", "Material"},
                          {"fields",
                           {{"m_Name", name},
                            {"m_Shader", Ref("Normal-Diffuse.shader")},
                            {"m_SavedProperties", {{"m_Colors", {{{{"name", "_Color"}}, colour}}}}}}}});
    }
    return {{"objects", objects}, {"assets", assets}};
}

void WriteJson(const fs::path& path, const nlohmann::json& value)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << value.dump();
}

// The graphics device is made on the capturing table, which it then keeps.
GfxDevice* CreateDeviceOnCaptureTable()
{
    GLCapture::Install();
    if (!GetGfxDevicePtr())
        SetGfxDevice(CreateGfxDevice());
    return GetGfxDevicePtr();
}

struct Engine
{
    Engine()
    {
        char pattern[] = "/tmp/tolvu-bench-frame-XXXXXX";
        root = mkdtemp(pattern);
        setenv("TOLVU_HOME", (root / "home").c_str(), 1);
        EnableEarlyConsole(true);  // a refused start says why

        const fs::path defaults(TOLVU_DEFAULT_CONTENT_DIR);
        const fs::path content = root / "content";
        fs::create_directories(content);
        for (const char* file : {"GlobalManagers.json", "DefaultResources.json"})
            fs::copy_file(defaults / file, content / file);
        for (const char* folder : {"Meshes", "Fonts", "GUISkin"})
            fs::copy(defaults / folder, content / folder, fs::copy_options::recursive);
        WriteJson(content / "Levels/Cubes.json", Level());
        WriteJson(content / "Bundle.json", {{"globalManagers", "GlobalManagers.json"},
                                            {"levels", {"Levels/Cubes.json"}},
                                            {"defaultResources", "DefaultResources.json"}});
        // The builder runs as its own process: it starts a script runtime of its own to check the
        // default resources' script fields.
        const std::string command = "'" TOLVU_DATA_BUILDER "' --managed '" TOLVU_MANAGED_DIR "' '" + content.string() +
                                    "' '" + (root / "bundle").string() + "'";
        if (std::system(command.c_str()) != 0)
            Fail("the benchmark's level could not be built");

        InstallSubsystems();
        GetPlayerLifecycleHooks().createGLESGfxDevice = &CreateDeviceOnCaptureTable;
        std::string error;
        if (!host.Open(error))
            Fail(("no OpenGL ES: " + error).c_str());
        const std::string bundle = (root / "bundle").string();
        if (!PlayerInitEngineNoGraphics((root / "bundle" / "Data").string(), bundle) ||
            !CreateWindowSurfaceAndDevice() || !PlayerInitEngineGraphics())
            Fail("the engine did not start on the benchmark's level");
        PlayerLoadFirstLevel();
        // Meshes upload and passes compile on their first draws.
        for (int i = 0; i < 3; ++i)
            PlayerLoop(false, true);
    }

    void Fail(const char* what) const
    {
        std::fprintf(stderr, "%s\n", what);
        std::error_code ignored;
        fs::remove_all(root, ignored);
        std::exit(1);
    }

    HeadlessHost host;
    fs::path root;
};

Engine* g_Engine = nullptr;

Engine& GetEngine()
{
    if (g_Engine == nullptr)
        g_Engine = new Engine();
    return *g_Engine;
}

void Frame()
{
    PlayerLoop(false, true);
}

void Finish()
{
    GetDriverGLESFunctions().finish();
}

// The recorded calls and the glFinish with which the headless surface presents each frame:
// the host calls it straight from the driver's library, past the recording table. Without
// it the replay's commands would wait for the next frame's present, which would then pay
// for both.
void ReplayPresented()
{
    GLCapture::Replay();
    GetDriverGLESFunctions().finish();
}

// Sets the batching, settles the frame, counts one steady frame's allocations and records the
// next one's GL calls. False, with the run skipped, when that frame cannot be replayed.
bool Prepare(benchmark::State& state)
{
    GetEngine();
    GetBuildSettings().enableDynamicBatching = state.range(0) != 0;
    GLCapture::SetMode(GLCapture::Mode::kPass);
    Frame();
    Frame();
    Finish();
    // The engine's own allocations on the dropping table; with the driver, Mesa's too.
    GLCapture::SetMode(GLCapture::Mode::kDrop);
    Frame();
    long before = AllocationCount();
    Frame();
    const long engineAllocations = AllocationCount() - before;
    GLCapture::SetMode(GLCapture::Mode::kPass);
    Frame();
    Finish();
    before = AllocationCount();
    Frame();
    Finish();
    state.counters["allocs"] = double(engineAllocations);
    state.counters["allocs_with_driver"] = double(AllocationCount() - before);
    if (engineAllocations != 0)
    {
        state.SkipWithError("a steady frame allocates");
        return false;
    }

    GLCapture::Clear();
    GLCapture::SetMode(GLCapture::Mode::kRecord);
    Frame();
    GLCapture::SetMode(GLCapture::Mode::kPass);
    Finish();
    state.counters["gl_calls"] = double(GLCapture::CallCount());
    state.counters["draws"] = double(GLCapture::DrawCount());
    const std::vector<std::string> unreplayable = GLCapture::Unreplayable();
    if (!unreplayable.empty())
    {
        std::string names;
        for (const std::string& name : unreplayable)
            names += (names.empty() ? "" : ", ") + name;
        state.SkipWithError(("the steady frame called " + names + ", which a replay cannot repeat").c_str());
        return false;
    }
    // The floor must draw the frame: from a cleared surface the replay gives the same pixels.
    std::vector<uint16_t> drawn, replayed;
    int width = 0, height = 0;
    ReadMainSurfacePixels(drawn, width, height);
    const GLESFunctions& gl = GetDriverGLESFunctions();
    gl.clearColor(0, 0, 0, 0);
    gl.clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    GLCapture::Replay();
    Finish();
    ReadMainSurfacePixels(replayed, width, height);
    if (GLCapture::DrawCount() == 0 || drawn.empty() || drawn != replayed ||
        std::count(drawn.begin(), drawn.end(), drawn[0]) == std::ptrdiff_t(drawn.size()))
    {
        state.SkipWithError("the replay does not draw the frame's picture");
        return false;
    }
    return true;
}

void FrameBesideReplay(benchmark::State& state)
{
    if (!Prepare(state))
        return;
    RunSideBySide(state, 1, Frame, {{"replay", ReplayPresented}});
    Finish();
}

// As RunSideBySide, on the wall clock: with glFinish the driver's own threads do the work.
void FinishedFrameBesideReplay(benchmark::State& state)
{
    if (!Prepare(state))
        return;
    using Clock = std::chrono::steady_clock;
    double seconds[2] = {0, 0};
    int first = 0;
    for (auto _ : state)
    {
        for (int k = 0; k < 2; ++k)
        {
            const int which = (first + k) % 2;
            const Clock::time_point start = Clock::now();
            if (which == 0)
                Frame();
            else
                GLCapture::Replay();
            Finish();
            seconds[which] += std::chrono::duration<double>(Clock::now() - start).count();
        }
        first ^= 1;
    }
    const double frames = double(state.iterations());
    state.counters["ns"] = seconds[0] * 1e9 / frames;
    state.counters["replay_ns"] = seconds[1] * 1e9 / frames;
    state.counters["x_replay"] = seconds[1] > 0 ? seconds[0] / seconds[1] : 0.0;
}

void FrameWithoutGL(benchmark::State& state)
{
    if (!Prepare(state))
        return;
    GLCapture::SetMode(GLCapture::Mode::kDrop);
    double seconds = 0;
    for (auto _ : state)
    {
        const double start = ThreadSeconds();
        Frame();
        seconds += ThreadSeconds() - start;
    }
    GLCapture::SetMode(GLCapture::Mode::kPass);
    state.counters["ns_per_renderer"] = seconds * 1e9 / double(state.iterations()) / kCubes;
}

BENCHMARK(FrameBesideReplay)->Name("Frame/Batching")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(FinishedFrameBesideReplay)
    ->Name("FrameFinished/Batching")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(FrameWithoutGL)->Name("FrameNoGL/Batching")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

class SummaryReporter : public RunRecorder
{
public:
    void PrintSummary() const override
    {
        std::printf("\nA frame of %d cubes, %d materials, one light, one camera:\n", kCubes, kMaterials);
        for (int batching : {1, 0})
        {
            const char* mode = batching ? "batching on " : "batching off";
            const std::string arg = "/" + std::to_string(batching);
            const std::string frame = "Frame/Batching" + arg;
            const std::string finished = "FrameFinished/Batching" + arg + "/real_time";
            const std::string noGL = "FrameNoGL/Batching" + arg;
            if (HasCounter(frame, "x_replay"))
                std::printf("  %s: frame / GL replay %5.2fx (goal <= 1.5), %4.0f GL calls, %3.0f draws, "
                            "%.0f allocations a steady frame (goal 0; %.0f with the driver's)\n",
                            mode, Counter(frame, "x_replay"), Counter(frame, "gl_calls"), Counter(frame, "draws"),
                            Counter(frame, "allocs"), Counter(frame, "allocs_with_driver"));
            if (HasCounter(finished, "x_replay"))
                std::printf("  %s: with glFinish %8.1f us, replay %8.1f us, %5.2fx\n", mode,
                            Counter(finished, "ns") * 1e-3, Counter(finished, "replay_ns") * 1e-3,
                            Counter(finished, "x_replay"));
            if (HasCounter(noGL, "ns_per_renderer"))
                std::printf("  %s: on a no-op GL table %6.1f ns per renderer\n", mode,
                            Counter(noGL, "ns_per_renderer"));
        }
    }
};
}  // namespace

int main(int argc, char** argv)
{
    // One rasteriser thread beside the main one, unless told otherwise: by default llvmpipe
    // starts one per processor, and on the one benchmark core their hand-overs land on
    // whichever side happens to wait, which swings the ratio either way.
    setenv("LP_NUM_THREADS", "1", 0);
    SummaryReporter reporter;
    return RunBenchmarks(argc, argv, reporter, [] {
        if (g_Engine == nullptr)
            return;
        std::error_code ignored;
        fs::remove_all(g_Engine->root, ignored);
    });
}

// How long a level switch takes beyond the work of loading the level. A bundle of three
// levels is built at start (level 0 to start on, level 1 empty, level 2 with 300 game
// objects, each with its Transform); the engine starts on it as the player does, without
// rendering. A switch queues the load as a script's LoadLevel does (to complete in the next
// frame) and runs that frame's preload update, which returns with the new level in:
//   LevelSwitch/Objects:0     the switch to the empty level;
//   LevelSwitch/Objects:300   the switch to the level of 300 game objects;
//   ReadFiles/Objects:N       the floor: reading the same level's files ("level%d" and its
//                             "sharedassets%d.assets") whole from disk into memory.
// The summary prints each switch against its floor; the goal is at most 1.5 x the floor
// plus one frame (1/30 s): the switch may not wait for a thread that sleeps between looks.
#include "Common/LinkedClasses.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tools/DataBuilder/DataBuilder.h"

#include "Common/RunRecorder.h"
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
const double kFrameSeconds = 1.0 / 30.0;

nlohmann::json GameObjectWithTransform(const std::string& name)
{
    nlohmann::json transform = {
        {"id", name + "/Transform"}, {"class", "Transform"}, {"fields", {{"m_GameObject", {{"ref", name}}}}}};
    nlohmann::json gameObject = {{"id", name},
                                 {"class", "GameObject"},
                                 {"fields",
                                  {{"m_Name", name},
                                   {"m_IsActive", 1},
                                   {"m_Component", {{ClassID(Transform), {{"ref", name + "/Transform"}}}}}}}};
    return nlohmann::json::array({gameObject, transform});
}

// Ids are the bundle's: each level's start with its name.
nlohmann::json Level(const std::string& level, int gameObjects)
{
    nlohmann::json objects = nlohmann::json::array();
    for (int i = 0; i < gameObjects; ++i)
        for (const nlohmann::json& object : GameObjectWithTransform(level + " thing " + std::to_string(i)))
            objects.push_back(object);
    return {{"objects", objects}};
}

void WriteJson(const std::filesystem::path& path, const nlohmann::json& value)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << value.dump();
}

int LevelIndexFor(int64_t objects) { return objects == 0 ? 1 : 2; }

struct Engine
{
    Engine()
    {
        char pattern[] = "/tmp/tolvu-bench-level-switch-XXXXXX";
        root = mkdtemp(pattern);
        setenv("TOLVU_HOME", (root / "home").c_str(), 1);
        EnableEarlyConsole(true);  // a refused build says why
        RegisterLinkedClasses();
        Object::InitializeClasses();
        const std::filesystem::path content = root / "content";
        WriteJson(content / "Levels/Start.json", Level("Start", 1));
        WriteJson(content / "Levels/Empty.json", Level("Empty", 0));
        WriteJson(content / "Levels/Full.json", Level("Full", 300));
        WriteJson(content / "GlobalManagers.json", {{"objects", nlohmann::json::array()}});
        WriteJson(content / "DefaultResources.json", {{"objects", nlohmann::json::array()}});
        WriteJson(content / "Bundle.json", {{"globalManagers", "GlobalManagers.json"},
                                            {"levels", {"Levels/Start.json", "Levels/Empty.json", "Levels/Full.json"}},
                                            {"defaultResources", "DefaultResources.json"}});
        DataBuildOptions options;
        options.contentFolder = content.string();
        options.bundleFolder = (root / "bundle").string();
        if (!BuildBundleData(options))
        {
            fprintf(stderr, "the benchmark's levels could not be built\n");
            std::exit(1);
        }
        data = root / "bundle" / "Data";

        new PathNamePersistentManager(0, 2);
        SetCurrentDirectory(data.string());
        if (!InitializeEngine() || !PreloadGlobalManagers("mainData").empty() || !InitializeEngineGraphics() ||
            !PlayerLoadGlobalManagers("mainData").empty())
        {
            fprintf(stderr, "the engine did not start on the benchmark's levels\n");
            std::exit(1);
        }
        InstallEngineHooks();
        PlayerLoadFirstLevel();
        // Each switch logs what it unloaded; the table should stay readable.
        SetConsoleStream(std::fopen("/dev/null", "w"));
    }
    std::filesystem::path root;
    std::filesystem::path data;
};

Engine* g_Engine = nullptr;

Engine& GetEngine()
{
    if (g_Engine == nullptr)
        g_Engine = new Engine();
    return *g_Engine;
}

void SwitchLevel(benchmark::State& state)
{
    GetEngine();
    const int index = LevelIndexFor(state.range(0));
    std::string levelPath, assetsPath;
    int levelIndex = -1;
    if (!GetLevelPathsForLoad("", index, levelPath, assetsPath, levelIndex))
    {
        state.SkipWithError("no such level");
        return;
    }
    for (auto _ : state)
    {
        PreloadLevelOperation* operation =
            PreloadLevelOperation::LoadLevel(levelPath, assetsPath, levelIndex, kLoadLevel, true);
        GetPreloadManager().UpdatePreloading();
        if (!operation->IsDone())
            state.SkipWithError("the switch did not complete in its frame");
        operation->Release();
    }
}

void ReadLevelFiles(benchmark::State& state)
{
    const Engine& engine = GetEngine();
    const int index = LevelIndexFor(state.range(0));
    const std::filesystem::path files[2] = {engine.data / BundleLayout::LevelFileName(index),
                                            engine.data / BundleLayout::SharedAssetsFileName(index)};
    for (auto _ : state)
    {
        size_t bytes = 0;
        for (const std::filesystem::path& file : files)
        {
            std::ifstream stream(file, std::ios::binary);
            std::vector<char> contents((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
            bytes += contents.size();
            benchmark::DoNotOptimize(contents.data());
        }
        benchmark::DoNotOptimize(bytes);
    }
}

BENCHMARK(SwitchLevel)->Name("LevelSwitch/Objects")->Arg(0)->Arg(300)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReadLevelFiles)->Name("ReadFiles/Objects")->Arg(0)->Arg(300)->Unit(benchmark::kMillisecond)->UseRealTime();

class SummaryReporter : public RunRecorder
{
public:
    void PrintSummary() const override
    {
        printf("\nLevel switch, request to the new level in (goal: at most 1.5 x reading its files + one frame, "
               "%.1f ms):\n",
               kFrameSeconds * 1e3);
        for (int objects : {0, 300})
        {
            const std::string suffix = "/" + std::to_string(objects) + "/real_time";
            const double sw = Seconds("LevelSwitch/Objects" + suffix) * 1e3;
            const double floor = Seconds("ReadFiles/Objects" + suffix) * 1e3;
            const double goal = 1.5 * floor + kFrameSeconds * 1e3;
            printf("  %3d game objects: switch %8.3f ms, read floor %8.3f ms, %.2fx the floor, goal %.3f ms: %s\n",
                   objects, sw, floor, floor > 0 ? sw / floor : 0.0, goal, sw <= goal ? "met" : "MISSED");
        }
    }
};
}

int main(int argc, char** argv)
{
    SummaryReporter reporter;
    return RunBenchmarks(argc, argv, reporter, [] {
        if (g_Engine == nullptr)
            return;
        DeletePreloadManager();
        std::error_code ignored;
        std::filesystem::remove_all(g_Engine->root, ignored);
    });
}

// Building and loading a level of 50k objects: 25k game objects, each with a transform.
//
// Build/Level runs the whole data builder over the described level (reading and parsing
// the sources, composing every object's stored form from its type tree, reading it into
// the object and writing the files). Its baseline, Write/Level, writes the same objects,
// already live and filled, with the engine's serialized-file writer alone: what remains
// of a build once there is nothing to describe. Load/Level reads every object of the
// built level file back through the serialized-file reader; its baseline, Read/Level,
// reads the file's bytes. Fields are described as far as the classes store them, so the
// figures follow the classes as they grow. A build that fails fails the run.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Common/LinkedClasses.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tools/DataBuilder/DataBuilder.h"

#include "Common/RunRecorder.h"
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

using nlohmann::json;
namespace fs = std::filesystem;

namespace
{
const int kGameObjects = 25000;

bool Stores(int classID, const char* field)
{
    Object* object = Object::CreateByClassID(classID);
    TypeTreeNode tree;
    GenerateTypeTree(*object, &tree);
    DestroySingleObject(object);
    return tree.FindChild(field) != nullptr;
}

void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

struct Workspace
{
    fs::path root;
    fs::path content;
    fs::path bundle;

    Workspace()
    {
        Object::ClearClassRegistry();
        RegisterLinkedClasses();
        Object::InitializeClasses();

        std::string pattern = (fs::temp_directory_path() / "tolvu-build-bench-XXXXXX").string();
        root = mkdtemp(pattern.data());
        content = root / "Content";
        bundle = root / "Bundle";

        bool goName = Stores(ClassID(GameObject), "m_Name");
        bool goComponents = Stores(ClassID(GameObject), "m_Component");
        bool owner = Stores(ClassID(Transform), "m_GameObject");
        bool father = Stores(ClassID(Transform), "m_Father");
        bool children = Stores(ClassID(Transform), "m_Children");
        bool position = Stores(ClassID(Transform), "m_LocalPosition");
        json objects = json::array();
        for (int i = 0; i < kGameObjects; ++i)
        {
            std::string go = "go" + std::to_string(i), tr = "tr" + std::to_string(i);
            json goFields = json::object(), trFields = json::object();
            if (goName)
                goFields["m_Name"] = "Piece " + std::to_string(i);
            if (goComponents)
                goFields["m_Component"] = json::array({json::array({ClassID(Transform), {{"ref", tr}}})});
            if (owner)
                trFields["m_GameObject"] = {{"ref", go}};
            // Ten roots, each with a chain of children.
            if (father)
                trFields["m_Father"] = i % 2500 == 0 ? json(nullptr) : json{{"ref", "tr" + std::to_string(i - 1)}};
            // A father lists its child, as the builder checks.
            if (children)
                trFields["m_Children"] = i % 2500 == 2499 ? json::array()
                                                          : json::array({json{{"ref", "tr" + std::to_string(i + 1)}}});
            if (position)
                trFields["m_LocalPosition"] = json::array({float(i % 7), float(i % 11), float(i % 13)});
            objects.push_back({{"id", go}, {"class", "GameObject"}, {"fields", goFields}});
            objects.push_back({{"id", tr}, {"class", "Transform"}, {"fields", trFields}});
        }
        WriteText(content / "Bundle.json", R"({"levels": ["Levels/Empty.json", "Levels/Big.json"]})");
        WriteText(content / "Levels/Empty.json", R"({"objects": []})");
        WriteText(content / "Levels/Big.json", json{{"objects", objects}}.dump());
    }
    ~Workspace()
    {
        std::error_code error;
        fs::remove_all(root, error);
    }
    bool Build() const
    {
        DataBuildOptions options;
        options.contentFolder = content.string();
        options.bundleFolder = bundle.string();
        return BuildBundleData(options);
    }
    fs::path LevelFile() const { return bundle / "Data" / "level0"; }
};

Workspace& GetWorkspace()
{
    static Workspace workspace;
    return workspace;
}

void BuildLevel(benchmark::State& state)
{
    Workspace& w = GetWorkspace();
    for (auto _ : state)
        if (!w.Build())
            state.SkipWithError("the build failed");
    state.SetItemsProcessed(state.iterations() * 2 * kGameObjects);
}

void WriteLevel(benchmark::State& state)
{
    Workspace& w = GetWorkspace();
    if (!w.Build())
        return state.SkipWithError("the build failed");
    // The level's objects, read once from the built file and kept live.
    std::vector<Object*> objects;
    {
        SerializedFile file;
        file.InitializeRead(w.LevelFile().string(), ResourceImageGroup(), 16384, 2, kNoTransferOptions);
        for (const ObjectInfo& info : file.GetObjectTable())
        {
            Object* object = nullptr;
            file.ReadObject(info.localID, 0, kCreateDefault, false, object);
            objects.push_back(object);
        }
    }
    fs::path out = w.root / "direct";
    for (auto _ : state)
    {
        SerializedFile file;
        file.InitializeWrite();
        SInt32 localID = 0;
        for (Object* object : objects)
            file.WriteObject(*object, ++localID);
        if (!file.FinishWriting(out.string()))
            state.SkipWithError("writing failed");
    }
    for (Object* object : objects)
        DestroySingleObject(object);
    state.SetItemsProcessed(state.iterations() * int64_t(objects.size()));
}

void LoadLevel(benchmark::State& state)
{
    Workspace& w = GetWorkspace();
    if (!fs::exists(w.LevelFile()) && !w.Build())
        return state.SkipWithError("the build failed");
    std::vector<Object*> objects;
    for (auto _ : state)
    {
        SerializedFile file;
        file.InitializeRead(w.LevelFile().string(), ResourceImageGroup(), 16384, 2, kNoTransferOptions);
        for (const ObjectInfo& info : file.GetObjectTable())
        {
            Object* object = nullptr;
            file.ReadObject(info.localID, 0, kCreateDefault, false, object);
            objects.push_back(object);
        }
        state.PauseTiming();
        for (Object* object : objects)
            DestroySingleObject(object);
        objects.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 2 * kGameObjects);
}

void ReadLevel(benchmark::State& state)
{
    Workspace& w = GetWorkspace();
    if (!fs::exists(w.LevelFile()) && !w.Build())
        return state.SkipWithError("the build failed");
    for (auto _ : state)
    {
        std::ifstream in(w.LevelFile(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        benchmark::DoNotOptimize(bytes.str().data());
    }
    state.SetItemsProcessed(state.iterations() * 2 * kGameObjects);
}

BENCHMARK(BuildLevel)->Name("Build/Level")->Unit(benchmark::kMillisecond);
BENCHMARK(WriteLevel)->Name("Write/Level")->Unit(benchmark::kMillisecond);
BENCHMARK(LoadLevel)->Name("Load/Level")->Unit(benchmark::kMillisecond);
BENCHMARK(ReadLevel)->Name("Read/Level")->Unit(benchmark::kMillisecond);

class RatioReporter : public RunRecorder
{
public:
    void PrintSummary() const override
    {
        std::printf("\nTime divided by the baseline's (how many times the floor it costs)\n");
        const char* pairs[][2] = {{"Build/Level", "Write/Level"}, {"Load/Level", "Read/Level"}};
        for (auto& pair : pairs)
        {
            if (Has(pair[0]) && Has(pair[1]) && Time(pair[1]) > 0)
                std::printf("  %-12s / %-12s %8.2fx\n", pair[0], pair[1], Time(pair[0]) / Time(pair[1]));
        }
    }
};
}

int main(int argc, char** argv)
{
    RatioReporter reporter;
    return RunBenchmarks(argc, argv, reporter);
}

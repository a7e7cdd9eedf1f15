// Fuzz target for a whole data folder read by the player: "mainData" with the global
// managers and the first level, the shared assets, the default resources and a second
// level, all through the persistent manager with every engine class registered. Each
// input is started the way the player starts (without graphics or scripts), switches to
// the second level, and is torn down again.
//
// An input holds the folder's files in a fixed order, each as a little-endian 32-bit
// length followed by its bytes; a missing or empty file is left out of the folder.
//
// Built with TOLVU_FUZZ_SEED_WRITER, the same source is a program that builds the default
// content with the data builder and writes its data folder as seeds into the folder it is
// given.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Misc/ClassRegistration.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerHooks.h"
#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Serialize/BundleLayout.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tools/DataBuilder/DataBuilder.h"

#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// The two levels' files and the built-in resources, in the order an input holds them.
const std::string kFiles[] = {BundleLayout::LevelFileName(0), BundleLayout::SharedAssetsFileName(0),
                              BundleLayout::LevelFileName(1), BundleLayout::SharedAssetsFileName(1),
                              BundleLayout::kBuiltinResourcesFile};
const size_t kFileCount = sizeof(kFiles) / sizeof(kFiles[0]);

std::string MakeFolder()
{
    char pattern[] = "/tmp/tolvu-fuzz-data-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        abort();
    return pattern;
}

void AppendFile(std::vector<uint8_t>& out, const std::string& bytes)
{
    const uint32_t size = uint32_t(bytes.size());
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(size >> (8 * i)));
    out.insert(out.end(), bytes.begin(), bytes.end());
}
}

#if defined(TOLVU_FUZZ_SEED_WRITER)

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace
{
bool ReadWhole(const std::string& path, std::string& bytes)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    bytes.clear();
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        bytes.append(buffer, n);
    std::fclose(file);
    return true;
}

// The player here runs no scripts: the default content is built from a copy whose behaviours
// keep only their own fields ("m_..."), which needs no script assemblies.
std::string ContentWithoutScriptFields(const std::string& content)
{
    const std::string copy = MakeFolder();
    std::filesystem::copy(content, copy, std::filesystem::copy_options::recursive);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(copy))
    {
        if (!entry.is_regular_file() || entry.path().extension() != ".json")
            continue;
        // Sources may carry comments, as the builder allows.
        nlohmann::json source = nlohmann::json::parse(std::ifstream(entry.path()), nullptr, true, true);
        for (const char* list : {"objects", "assets"})
            if (source.is_object() && source.contains(list))
                for (nlohmann::json& object : source[list])
                    if (object.value("class", "") == "MonoBehaviour" && object.contains("fields"))
                        for (auto it = object["fields"].begin(); it != object["fields"].end();)
                            it = it.key().compare(0, 2, "m_") == 0 ? std::next(it) : object["fields"].erase(it);
        std::ofstream(entry.path()) << source.dump(1);
    }
    return copy;
}

// Screen elements with stored values no editor would make join the first level: anchors and
// alignments out of range, borders far beyond the rectangle, insets, scales and spacings at
// the ends of float, and a text of 100,000 code units (the builder takes no NaN or infinity:
// those are the elements' own tests').
void AddHostileScreenElements(const std::string& content)
{
    const nlohmann::json bundle = nlohmann::json::parse(std::ifstream(content + "/Bundle.json"), nullptr, true, true);
    const std::string level = content + "/" + bundle["levels"][0].get<std::string>();
    nlohmann::json source = nlohmann::json::parse(std::ifstream(level), nullptr, true, true);
    const double huge = FLT_MAX;
    nlohmann::json& objects = source["objects"];
    objects.push_back({{"id", "Hostile GUI"},
                       {"class", "GameObject"},
                       {"fields",
                        {{"m_Name", "Hostile GUI"},
                         {"m_IsActive", 1},
                         {"m_Component", {{4, {{"ref", "Hostile GUI/Transform"}}},
                                          {131, {{"ref", "Hostile GUI/GUITexture"}}},
                                          {132, {{"ref", "Hostile GUI/GUIText"}}}}}}}});
    objects.push_back({{"id", "Hostile GUI/Transform"},
                       {"class", "Transform"},
                       {"fields", {{"m_GameObject", {{"ref", "Hostile GUI"}}}, {"m_LocalScale", {huge, -huge, 1}}}}});
    objects.push_back({{"id", "Hostile GUI/GUITexture"},
                       {"class", "GUITexture"},
                       {"fields",
                        {{"m_GameObject", {{"ref", "Hostile GUI"}}},
                         {"m_PixelInset", {huge, -huge, 4, huge}},
                         {"m_LeftBorder", 100000},
                         {"m_RightBorder", -100000},
                         {"m_TopBorder", 2147483647},
                         {"m_BottomBorder", 64}}}});
    objects.push_back({{"id", "Hostile GUI/GUIText"},
                       {"class", "GUIText"},
                       {"fields",
                        {{"m_GameObject", {{"ref", "Hostile GUI"}}},
                         {"m_Text", std::string(100000, 'W')},
                         {"m_Anchor", 99},
                         {"m_Alignment", -5},
                         {"m_LineSpacing", huge},
                         {"m_TabSize", -huge},
                         {"m_FontSize", -7}}}});
    std::ofstream(level) << source.dump(1);
}

bool WriteSeed(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    RegisterAllClasses();
    Object::InitializeClasses();
    DataBuildOptions options;
    options.contentFolder = ContentWithoutScriptFields(std::string(TOLVU_SOURCE_DIR) + "/Content");
    AddHostileScreenElements(options.contentFolder);
    options.bundleFolder = MakeFolder();
    if (!BuildBundleData(options))
    {
        std::fprintf(stderr, "the default content does not build\n");
        return 1;
    }
    std::string files[kFileCount];
    for (size_t i = 0; i < kFileCount; ++i)
        if (!ReadWhole(options.bundleFolder + "/" + BundleLayout::kDataFolder + "/" + kFiles[i], files[i]))
        {
            std::fprintf(stderr, "the built data has no \"%s\"\n", kFiles[i].c_str());
            return 1;
        }
    DeleteFileOrDirectory(options.bundleFolder);
    DeleteFileOrDirectory(options.contentFolder);

    // The whole folder, and folders that stop after each file, so that mutations of the
    // first files are not all spent on the later ones.
    int written = 0;
    for (size_t last = 0; last < kFileCount; ++last)
    {
        std::vector<uint8_t> seed;
        for (size_t i = 0; i <= last; ++i)
            AppendFile(seed, files[i]);
        written += WriteSeed(std::string(argv[1]) + "/default-" + std::to_string(last + 1), seed) ? 1 : 0;
    }
    return written == int(kFileCount) ? 0 : 1;
}

#else

namespace
{
std::string gFolder;
FILE* gNull = nullptr;

void DiscardLog(const std::string&, const std::string&, int) {}

// Splits the input into the folder's files; true when at least "mainData" is there.
bool WriteFolder(const uint8_t* data, size_t size)
{
    size_t at = 0;
    bool any = false;
    for (size_t i = 0; i < kFileCount; ++i)
    {
        const std::string path = gFolder + "/" + kFiles[i];
        unlink(path.c_str());
        if (size - at < 4)
            continue;
        uint32_t length = uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 |
                          uint32_t(data[at + 3]) << 24;
        at += 4;
        length = uint32_t(std::min<size_t>(length, size - at));
        if (length == 0)
            continue;
        if (!WriteBytesToFile(data + at, length, path))
            abort();
        at += length;
        any = any || i == 0;
    }
    return any;
}

// One level's load in the order of the loading thread's level operation, on this thread:
// the assets its preload data lists, its shared assets, its managers and scene; then the
// main-thread end of the load. The loading thread itself (which polls its queue) is left
// out: it would make every input cost a tenth of a second and reads nothing else.
void LoadLevel(int levelIndex)
{
    PersistentManager& persistent = GetPersistentManager();
    const std::string levelPath = BundleLayout::LevelFileName(levelIndex);
    const std::string assetsPath = BundleLayout::SharedAssetsFileName(levelIndex);

    std::vector<int> preloadIDs;
    Object* object = persistent.LoadObjectFromDisk(persistent.GetInstanceIDFromPathAndLocalID(assetsPath, 1));
    if (PreloadData* preload = dynamic_pptr_cast<PreloadData>(object))
        for (const PPtr<Object>& asset : preload->m_Assets)
            preloadIDs.push_back(asset.GetInstanceID());
    persistent.LoadObjectsThreaded(preloadIDs);
    persistent.LoadFileCompletelyThreaded(assetsPath, nullptr, nullptr, false);
    persistent.IntegrateAllThreadedObjects();

    std::vector<SInt32> loadList;
    size_t managerCount = 0;
    persistent.Lock();
    if (SerializedFile* file = persistent.GetStream(levelPath))
    {
        std::vector<SInt32> localIDs;
        file->CollectLocalIDs(localIDs);
        size_t walk = 0;
        for (; walk < localIDs.size(); ++walk)
        {
            const int classID = file->GetClassID(localIDs[walk]);
            if (Object::IsDerivedFromClassID(classID, ClassID(LevelGameManager)))
                loadList.push_back(localIDs[walk]);
            else if (!Object::IsDerivedFromClassID(classID, ClassID(GlobalGameManager)))
                break;
        }
        managerCount = loadList.size();
        loadList.insert(loadList.end(), localIDs.begin() + walk, localIDs.end());
    }
    persistent.Unlock();
    std::vector<int> ids(loadList.size());
    persistent.LoadFileCompletelyThreaded(levelPath, &loadList, &ids, true);
    const std::vector<int> managerIDs(ids.begin(), ids.begin() + managerCount);
    persistent.IntegrateAllThreadedObjects();
    if (levelIndex == 0)
        CompleteMainDataLoad(managerIDs);
    else
        LoadLevelFromThread(levelIndex, levelPath, managerIDs);
}

void RunPlayer()
{
    new PathNamePersistentManager(0, 2);
    GetPersistentManager().SetPathRemap(BundleLayout::kBuiltinResourcesPath,
                                        gFolder + "/" + BundleLayout::kBuiltinResourcesFile);
    SetCurrentDirectory(gFolder);
    ResetEngineGraphicsInitialized();
    Object::ClearClassRegistry();
    if (!InitializeEngine() || !PreloadGlobalManagers(BundleLayout::kMainDataFile).empty() ||
        !InitializeEngineGraphics() || !PlayerLoadGlobalManagers(BundleLayout::kMainDataFile).empty())
        return;
    InstallEngineHooks();
    ResetLoadedLevelState(0);
    RebuildManagerTable(std::vector<int>());
    LoadLevel(0);
    // The level switch: the first level's objects go, the second level's come.
    LoadLevel(1);
}

void TearDown()
{
    DeletePreloadManager();
    // Quit with unloading: every object, then what start-up registered.
    CleanupEngine();
    delete GetPersistentManagerPtr();
    ResetLoadedLevelState(-1);
    SetCurrentDirectory("");
    ResetPlayerHooks();
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gFolder = MakeFolder();
    // Every refusal is logged; the run does not need to see them.
    gNull = std::fopen("/dev/null", "w");
    SetConsoleStream(gNull);
    SetLogCallback(DiscardLog, true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Larger inputs add nothing but time.
    if (size > (1 << 18))
        return 0;
    if (!WriteFolder(data, size))
        return 0;
    RunPlayer();
    TearDown();
    return 0;
}

#endif

/*
 * Checks the builder from end to end: content is described as JSON, built into a temporary bundle,
 * and the resulting files are read back to compare object tables, external references and stored
 * bytes. TestContent is a valid baseline that tests change before writing it out. The layout tests
 * share a fixture that builds the unchanged baseline, while the others build for themselves, among
 * them two tables of broken sources that must be refused with a given message. References are
 * observed by swapping in a provider that records them during a read.
 */
#include "Common/LogCapture.h"
#include "Common/TemporaryFolder.h"
#include "DataBuilderTestSupport.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

#include <algorithm>
#include <filesystem>
#include <functional>

using nlohmann::json;
namespace fs = std::filesystem;

namespace
{
// Records the references an object read asks to convert, in the order it reads them.
class RecordingProvider : public PersistentObjectProvider
{
public:
    // Replaces the current provider for its own lifetime, so it must be constructed before the
    // read it is to watch. The destructor puts the former provider back, which means nested
    // recorders have to be destroyed in the reverse order of their construction.
    RecordingProvider() : m_Previous(GetPersistentObjectProvider()) { SetPersistentObjectProvider(this); }
    ~RecordingProvider() override { SetPersistentObjectProvider(m_Previous); }
    int LocalIdentifierToInstanceID(const LocalSerializedObjectIdentifier& identifier) override
    {
        // The pair is kept as stored, before any lookup: file ID 0 means the object's own file,
        // and file ID n means entry n - 1 of the external references. The constant 0 is returned
        // as the instance ID, so no target has to be found.
        read.push_back({identifier.fileID, identifier.pathID});
        return 0;
    }
    LocalSerializedObjectIdentifier InstanceIDToLocalIdentifier(int) override { return {}; }
    Object* ReadObject(int) override { return nullptr; }
    Object* LoadObjectFromDisk(int) override { return nullptr; }
    bool IsObjectAvailable(int) override { return false; }
    void MakeObjectNonPersistent(int, int) override {}

    std::vector<std::pair<int, int>> read;

private:
    PersistentObjectProvider* m_Previous;
};

// The content of the layout tests: two levels, assets, default resources and references
// across all of them.
struct TestContent
{
    // The order of "levels" fixes the file names: First goes into mainData with its assets in
    // sharedassets0.assets, Second into level0 with sharedassets1.assets.
    json manifest = json::parse(R"({
        "globalManagers": "GlobalManagers.json",
        "levels": ["Levels/First.json", "Levels/Second.json"],
        "defaultResources": "DefaultResources.json"})");
    json managers = json::parse(R"({"objects": [{"class": "TimeManager", "fields": {"m_TimeScale": 0.5}}]})");
    // Crate is an asset, so it lands in sharedassets0.assets while Camera and Spinner land in
    // mainData. Spinner's three references therefore cover three cases: the level's shared assets,
    // the default resources, and its own file.
    json first = json::parse(R"({
        "objects": [
            {"id": "Camera", "class": "GameObject"},
            {"id": "Spinner", "class": "BuilderTestPart",
             "fields": {"m_Asset": {"ref": "Crate"}, "m_Others": [{"ref": "Builtin"}, {"ref": "Camera"}]}},
            {"id": "First Scene", "class": "Scene"}
        ],
        "assets": [
            {"id": "Crate", "class": "BuilderTestAsset", "fields": {"m_Name": "Crate", "m_Link": {"ref": "Builtin"}}}
        ]})");
    json second = json::parse(R"({
        "objects": [{"id": "Far", "class": "BuilderTestPart", "fields": {"m_Asset": {"ref": "Crate"}}}]})");
    json resources = json::parse(R"({
        "objects": [{"id": "Builtin", "class": "BuilderTestAsset", "localID": 10302, "fields": {"m_Count": 1}}]})");
    // Fragment sources, by their names in the content folder.
    std::map<std::string, json> fragments = {{"Fragments/Part.json", json::parse(R"({
        "objects": [
            {"id": "Weight", "class": "BuilderTestAsset", "fields": {"m_Count": 1, "m_Link": {"ref": "Builtin"}}},
            {"id": "Link", "class": "BuilderTestPart",
             "fields": {"m_Asset": {"ref": "Weight"}, "m_Others": [{"ref": "Builtin"}, {"ref": "Weight"}]}}
        ]})")}};

    void WriteTo(const ContentFolder& folder) const
    {
        folder.Write("Bundle.json", manifest);
        folder.Write("GlobalManagers.json", managers);
        folder.Write("Levels/First.json", first);
        folder.Write("Levels/Second.json", second);
        folder.Write("DefaultResources.json", resources);
        for (const auto& [name, fragment] : fragments)
            folder.Write(name, fragment);
    }

    json& Include(const char* fragment, const char* prefix)
    {
        second["objects"].push_back({{"include", fragment}, {"prefix", prefix}});
        // The reference lets the caller add "overrides" to the entry. It points into the array and
        // may dangle after the next push_back, so it has to be used at once.
        return second["objects"].back();
    }
};

std::vector<std::pair<int, int>> LocalIDsAndClasses(const SerializedFile& file)
{
    std::vector<std::pair<int, int>> table;
    for (const ObjectInfo& info : file.GetObjectTable())
        table.push_back({info.localID, info.classID});
    return table;
}

std::vector<std::string> ExternalPaths(const SerializedFile& file)
{
    std::vector<std::string> paths;
    // The position matters: paths[0] is what file ID 1 refers to, paths[1] what file ID 2 refers
    // to.
    for (const FileIdentifier& external : file.GetExternalReferences())
        paths.push_back(external.pathName);
    return paths;
}

// The (file ID, path ID) pairs the object of the local ID stores, in field order.
std::vector<std::pair<int, int>> StoredReferences(SerializedFile& file, SInt32 localID)
{
    // Must be in place before ReadObject, since references are converted while the fields are
    // read. The recorded list is copied out before the recorder is destroyed.
    RecordingProvider recorder;
    Object* object = nullptr;
    file.ReadObject(localID, 0, kCreateDefault, false, object);
    DestroySingleObject(object);
    return recorder.read;
}

// The stored form of the build settings in a built "mainData"; empty when they cannot be read.
std::string StoredBuildSettings(const std::string& mainDataPath)
{
    std::unique_ptr<SerializedFile> mainData = OpenDataFile(mainDataPath);
    Object* settings = nullptr;
    // Managers are stored at their index plus one, as their local IDs start at 1. A file that did
    // not open leaves settings null and gives the empty string below.
    if (mainData)
        mainData->ReadObject(kBuildSettingsIndex + 1, 0, kCreateDefault, false, settings);
    if (settings == nullptr)
        return std::string();
    std::vector<UInt8> stored;
    WriteObjectToVector(*settings, &stored);
    DestroySingleObject(settings);
    return std::string(stored.begin(), stored.end());
}

class DataBuilderLayoutTest : public DataBuilderTest
{
protected:
    void SetUp() override
    {
        // The base registers the classes the build needs, so it runs first. A failed build is a
        // fatal failure in SetUp, and then the test body is skipped.
        DataBuilderTest::SetUp();
        content.WriteTo(ContentFolder(source.Path()));
        ASSERT_TRUE(Build(source.Path(), bundle.Path()));
    }
    std::unique_ptr<SerializedFile> Open(const std::string& name) { return OpenDataFile(bundle / ("Data/" + name)); }

    TemporaryFolder source;
    TemporaryFolder bundle;
    TestContent content;
};
}

TEST_F(DataBuilderLayoutTest, MainDataHoldsTheGlobalManagersAtTheirIndexThenTheFirstLevel)
{
    std::unique_ptr<SerializedFile> mainData = Open("mainData");
    ASSERT_TRUE(mainData);
    std::vector<std::pair<int, int>> expected;
    // The managers take local IDs 1 to kManagerCount, the global ones first and the level ones
    // after them, because the first level shares this file with the global managers. Index 0 thus
    // has local ID 1.
    for (int i = 0; i < kManagerCount; ++i)
        expected.push_back({i + 1, Object::StringToClassID(GetManagerContextClassName(i))});
    // The scene objects follow the level managers, in source order.
    expected.push_back({22, ClassID(GameObject)});
    // Camera has 22 and Spinner 23. The third described object, of class Scene, adds no row after
    // these.
    expected.push_back({23, ClassID_BuilderTestPart});
    EXPECT_EQ(expected, LocalIDsAndClasses(*mainData));

    // The described time manager keeps its given value; the undescribed ones are fresh.
    Object* time = nullptr;
    mainData->ReadObject(8, 0, kCreateDefault, false, time);
    ASSERT_NE(nullptr, dynamic_pptr_cast<TimeManager>(time));
    std::vector<UInt8> stored;
    WriteObjectToVector(*time, &stored);
    DestroySingleObject(time);
    float scale;
    // The check relies on the time scale being the last field stored, so its four bytes end the
    // buffer. memcpy is used because that position in a byte vector need not be aligned for a
    // float.
    std::memcpy(&scale, &stored[stored.size() - 4], 4);
    EXPECT_EQ(0.5f, scale);
}

TEST_F(DataBuilderLayoutTest, LevelFilesStartWithTheLevelManagers)
{
    std::unique_ptr<SerializedFile> level = Open("level0");
    ASSERT_TRUE(level);
    std::vector<std::pair<int, int>> expected;
    // Only the level managers are stored here, renumbered from 1: index kGlobalManagerCount gets
    // local ID 1. Far at 5 means there are four of them.
    for (int i = kGlobalManagerCount; i < kManagerCount; ++i)
        expected.push_back({i - kGlobalManagerCount + 1, Object::StringToClassID(GetManagerContextClassName(i))});
    expected.push_back({5, ClassID_BuilderTestPart});
    EXPECT_EQ(expected, LocalIDsAndClasses(*level));
}

TEST_F(DataBuilderLayoutTest, SharedAssetsStartWithThePreloadData)
{
    std::unique_ptr<SerializedFile> first = Open("sharedassets0.assets");
    std::unique_ptr<SerializedFile> second = Open("sharedassets1.assets");
    ASSERT_TRUE(first && second);
    // Crate gets local ID 2 because the preload data takes 1.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{1, ClassID(PreloadData)}, {2, ClassID_BuilderTestAsset}}),
              LocalIDsAndClasses(*first));
    EXPECT_EQ((std::vector<std::pair<int, int>>{{1, ClassID(PreloadData)}}), LocalIDsAndClasses(*second));

    std::unique_ptr<SerializedFile> resources = Open("tolvu default resources");
    ASSERT_TRUE(resources);
    // Neither managers nor preload data are expected here, and the local ID from the source is
    // kept rather than numbered from 1.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{10302, ClassID_BuilderTestAsset}}), LocalIDsAndClasses(*resources));
}

TEST_F(DataBuilderLayoutTest, PreloadDataListsWhatALevelUsesFromOtherFiles)
{
    // The second level uses the first level's crate, and through it the built-in asset;
    // the first level needs only the built-in asset, its crate being in its own file.
    std::unique_ptr<SerializedFile> first = Open("sharedassets0.assets");
    std::unique_ptr<SerializedFile> second = Open("sharedassets1.assets");
    ASSERT_TRUE(first && second);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{1, 10302}}), StoredReferences(*first, 1));
    // File IDs count per file: here 1 is sharedassets0.assets, where Crate is local ID 2, and the
    // default resources are 2, although they are 1 in the first shared assets. The pairs must
    // agree in order with the external paths checked next.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{1, 2}, {2, 10302}}), StoredReferences(*second, 1));
    EXPECT_EQ((std::vector<std::string>{"sharedassets0.assets", kDefaultResourcesReferencePath}), ExternalPaths(*second));
}

TEST_F(DataBuilderLayoutTest, BuildSettingsListTheLevelFiles)
{
    // Two strings of the level list: its count, then "mainData" and "level0".
    const std::string bytes = StoredBuildSettings(bundle / "Data/mainData");
    // The length 26 is spelled out because the literal contains zero bytes. It is made up of 4 for
    // the count, 4 + 8 for "mainData" with its length and 4 + 6 for "level0", so the comparison
    // ends at the last character of "level0". The name "mainData" fills 8 bytes, a multiple of
    // four, so the next length follows directly.
    EXPECT_EQ(std::string("\x02\0\0\0\x08\0\0\0mainData\x06\0\0\0level0\0\0", 26), bytes.substr(0, 26));
}

TEST_F(DataBuilderLayoutTest, ReferencesAcrossFilesNameExternalReferencesInTheOrderFirstUsed)
{
    // Spinner: the crate in the first shared assets, the built-in asset, the camera beside it.
    std::unique_ptr<SerializedFile> mainData = Open("mainData");
    ASSERT_TRUE(mainData);
    EXPECT_EQ((std::vector<std::string>{"sharedassets0.assets", kDefaultResourcesReferencePath}),
              ExternalPaths(*mainData));
    // File ID 0 marks a target in the same file, so Camera is {0, 22} and takes no external
    // reference.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{1, 2}, {2, 10302}, {0, 22}}), StoredReferences(*mainData, 23));

    std::unique_ptr<SerializedFile> assets = Open("sharedassets0.assets");
    ASSERT_TRUE(assets);
    EXPECT_EQ(std::vector<std::string>{kDefaultResourcesReferencePath}, ExternalPaths(*assets));
    // The crate's record table holds no references; its link is the built-in asset.
    std::vector<std::pair<int, int>> crate = StoredReferences(*assets, 2);
    ASSERT_FALSE(crate.empty());
    // m_Link is the last field BuilderTestAsset transfers, so its pair comes last, whatever the
    // base class and the default records store before it.
    EXPECT_EQ((std::pair<int, int>{1, 10302}), crate.back());

    std::unique_ptr<SerializedFile> level = Open("level0");
    ASSERT_TRUE(level);
    EXPECT_EQ(std::vector<std::string>{"sharedassets0.assets"}, ExternalPaths(*level));
    EXPECT_EQ((std::vector<std::pair<int, int>>{{1, 2}}), StoredReferences(*level, 5));

    std::unique_ptr<SerializedFile> resources = Open("tolvu default resources");
    ASSERT_TRUE(resources);
    EXPECT_TRUE(resources->GetExternalReferences().empty());
}

TEST_F(DataBuilderTest, TheSameSourcesGiveTheSameBytes)
{
    TemporaryFolder source, one, two;
    TestContent().WriteTo(ContentFolder(source.Path()));
    ASSERT_TRUE(Build(source.Path(), one.Path()));
    ASSERT_TRUE(Build(source.Path(), two.Path()));
    std::map<std::string, std::string> first = ReadFolder(one / "Data");
    // These are mainData, level0, two shared assets files and the default resources; without a
    // managed folder nothing else is expected.
    EXPECT_EQ(5u, first.size());
    EXPECT_EQ(first, ReadFolder(two / "Data"));

    // Building again over a data folder replaces it whole.
    ASSERT_TRUE(WriteFileBytes(one / "Data/stale", "old"));
    ASSERT_TRUE(Build(source.Path(), one.Path()));
    EXPECT_EQ(first, ReadFolder(one / "Data"));
    // ReadFolder looked inside Data, so this counts the entries at the level above: after the
    // rebuild Data must be the one entry in the bundle folder.
    EXPECT_EQ(1, std::distance(fs::directory_iterator(one.Path()), fs::directory_iterator()));
}

// Comments in the sources ("//" lines and "/* */") are skipped: the bundle is the same.
TEST_F(DataBuilderTest, CommentsInTheSourcesChangeNothing)
{
    TemporaryFolder plain, commented, one, two;
    TestContent().WriteTo(ContentFolder(plain.Path()));
    TestContent().WriteTo(ContentFolder(commented.Path()));
    for (const char* name : {"Bundle.json", "GlobalManagers.json", "Levels/First.json", "Levels/Second.json",
                             "DefaultResources.json"})
    {
        std::string text;
        ASSERT_TRUE(ReadFileBytes(commented / name, text));
        ASSERT_TRUE(WriteFileBytes(commented / name, "// Why this source is as it is.\n/* and more */ " + text));
    }
    ASSERT_TRUE(Build(plain.Path(), one.Path()));
    ASSERT_TRUE(Build(commented.Path(), two.Path()));
    EXPECT_EQ(ReadFolder(one / "Data"), ReadFolder(two / "Data"));
}

TEST_F(DataBuilderTest, CopiesTheManagedFolderIntoTheData)
{
    TemporaryFolder source, bundle, managed;
    TestContent().WriteTo(ContentFolder(source.Path()));
    // The explicit length 4 keeps the zero byte, which would otherwise end the string after "MZ";
    // the copy must hold the same four bytes.
    ASSERT_TRUE(WriteFileBytes(managed / "Assembly-CSharp.dll", std::string("MZ\0\x01", 4)));
    ASSERT_TRUE(Build(source.Path(), bundle.Path(), managed.Path()));
    std::string copied;
    ASSERT_TRUE(ReadFileBytes(bundle / "Data/Managed/Assembly-CSharp.dll", copied));
    EXPECT_EQ(std::string("MZ\0\x01", 4), copied);
}

// Each broken description is refused with a message naming the source, the object and the
// field, and leaves the bundle folder exactly as it was.
TEST_F(DataBuilderTest, RefusesBrokenDescriptionsAndWritesNothing)
{
    // A case either edits a fresh TestContent through change or replaces Levels/Second.json with
    // raw text through brokenSource. The raw form is needed for text that a json value cannot
    // hold, such as a repeated key or broken syntax.
    struct Case
    {
        const char* name;
        std::function<void(TestContent&)> change;
        const char* message;
        // A source written over the valid one, when not null.
        const char* brokenSource = nullptr;
    };
    // Messages are looked for with Contains, so an entry may be just part of what is logged. The
    // expected texts name an object by its id when it has one and by position otherwise: an entry
    // pushed onto the second level's objects is objects[1], after Far at 0.
    Case cases[] = {
        {"unknown class",
         [](TestContent& c) { c.second["objects"].push_back({{"id", "Odd"}, {"class", "Nonsense"}}); },
         "Levels/Second.json: object \"Odd\": unknown class \"Nonsense\""},
        {"abstract class", [](TestContent& c) { c.second["objects"].push_back({{"class", "Behaviour"}}); },
         "Levels/Second.json: objects[1]: the class \"Behaviour\" is abstract"},
        {"unknown field", [](TestContent& c) { c.first["assets"][0]["fields"]["m_Nope"] = 1; },
         "Levels/First.json: object \"Crate\" (BuilderTestAsset), field \"m_Nope\": BuilderTestAsset has no field "
         "\"m_Nope\""},
        {"wrong type", [](TestContent& c) { c.managers["objects"][0]["fields"]["m_TimeScale"] = "fast"; },
         "GlobalManagers.json: objects[0] (TimeManager), field \"m_TimeScale\": expected a number (float), got a "
         "string"},
        {"nested wrong type",
         [](TestContent& c) { c.first["assets"][0]["fields"]["m_Records"] = json::parse(R"([{"name": 3}])"); },
         "Levels/First.json: object \"Crate\" (BuilderTestAsset), field \"m_Records[0].name\": expected a string"},
        {"reference to no object", [](TestContent& c) { c.second["objects"][0]["fields"]["m_Asset"]["ref"] = "Nope"; },
         "Levels/Second.json: object \"Far\" (BuilderTestPart), field \"m_Asset\": the reference names no object: "
         "\"Nope\""},
        {"reference into another level's scene",
         [](TestContent& c) { c.second["objects"][0]["fields"]["m_Others"] = json::parse(R"([{"ref": "Camera"}])"); },
         "Levels/Second.json: object \"Far\" (BuilderTestPart), field \"m_Others[0]\": \"Camera\" belongs to the "
         "scene of level 0, which is not loaded with this object"},
        {"id given twice",
         [](TestContent& c) { c.second["objects"].push_back({{"id", "Crate"}, {"class", "GameObject"}}); },
         "Levels/Second.json: object \"Crate\" (GameObject): the id \"Crate\" is taken by Levels/First.json: object "
         "\"Crate\" (BuilderTestAsset)"},
        {"key given twice", nullptr, "Levels/Second.json: the key \"class\" is given twice in one object",
         R"({"objects": [{"class": "GameObject", "class": "Scene"}]})"},
        {"not JSON", nullptr, "Levels/Second.json: parse error at line 1, column 14", "{\"objects\": [}"},
        {"missing source", [](TestContent& c) { c.manifest["levels"].push_back("Levels/Missing.json"); },
         "Levels/Missing.json: the source cannot be read"},
        {"global manager in a level", [](TestContent& c) { c.second["objects"].push_back({{"class", "TimeManager"}}); },
         "Levels/Second.json: objects[1] (TimeManager): global managers belong in the global managers' source"},
        {"second manager of a kind", [](TestContent& c) { c.managers["objects"].push_back({{"class", "TimeManager"}}); },
         "GlobalManagers.json: objects[1] (TimeManager): a second TimeManager (the first is GlobalManagers.json: "
         "objects[0] (TimeManager))"},
        {"active prefab",
         [](TestContent& c) {
             // A GameObject among the "assets" counts as a prefab, and setting m_IsActive to 1 is
             // what gets it refused.
             c.second["assets"] = json::parse(R"([{"id": "Prefab", "class": "GameObject", "fields": {"m_IsActive": 1}}])");
         },
         "Levels/Second.json: object \"Prefab\" (GameObject): a prefab is stored inactive (\"m_IsActive\": 0); its "
         "clones are active"},
        {"level manager among the assets",
         [](TestContent& c) { c.second["assets"] = json::parse(R"([{"class": "RenderSettings"}])"); },
         "Levels/Second.json: assets[0] (RenderSettings): managers belong in \"objects\""},
        {"default resource without local ID", [](TestContent& c) { c.resources["objects"][0].erase("localID"); },
         "DefaultResources.json: object \"Builtin\" (BuilderTestAsset): a default resource gives its \"localID\""},
        {"local ID outside the default resources", [](TestContent& c) { c.second["objects"][0]["localID"] = 5; },
         "Levels/Second.json: object \"Far\": unknown key \"localID\""},
        {"no levels", [](TestContent& c) { c.manifest["levels"] = json::array(); },
         "Bundle.json: \"levels\" must list the source of at least one level"},
        {"scene names equal but for case",
         [](TestContent& c) {
             // Here the levels are objects with "source" and "name" instead of plain paths. The
             // names differ just in the case of the first letter, and the message faults the later
             // one.
             c.manifest["levels"] = json::parse(R"([{"source": "Levels/First.json", "name": "Menu"},
                                                    {"source": "Levels/Second.json", "name": "menu"}])");
         },
         "Bundle.json: the scene name \"menu\" of \"Levels/Second.json\" is taken by \"Levels/First.json\" "
         "(\"Menu\"); scenes are found by name ignoring case"},
        {"a scene name that is a path",
         [](TestContent& c) { c.manifest["levels"][1] = {{"source", "Levels/Second.json"}, {"name", "Levels/Two"}}; },
         "Bundle.json: levels[1] (\"Levels/Second.json\"): the scene name \"Levels/Two\" must be non-empty, "
         "without '/', '\\' or '.'"},
        {"unknown fragment", [](TestContent& c) { c.Include("Fragments/Nope.json", "Far/Part"); },
         "Levels/Second.json: objects[1]: the fragment \"Fragments/Nope.json\" cannot be read"},
        {"fragment outside the content folder", [](TestContent& c) { c.Include("../Part.json", "Far/Part"); },
         "Levels/Second.json: objects[1]: \"include\" must name a fragment source inside the content folder"},
        {"override of a missing object",
         [](TestContent& c) { c.Include("Fragments/Part.json", "Far/Part")["overrides"] = {{"Wieght", {{"m_Count", 2}}}}; },
         "Levels/Second.json: objects[1] (\"Fragments/Part.json\" as \"Far/Part\"), override \"Wieght\": the "
         "fragment has no object of that id"},
        {"override of a missing field",
         [](TestContent& c) { c.Include("Fragments/Part.json", "Far/Part")["overrides"] = {{"Weight", {{"m_Cnt", 2}}}}; },
         "Levels/Second.json (from Fragments/Part.json): object \"Far/Part/Weight\" (BuilderTestAsset), field "
         "\"m_Cnt\": BuilderTestAsset has no field \"m_Cnt\""},
        {"include cycle",
         [](TestContent& c) {
             // The second level includes A, A includes B and B includes A again. The cycle is
             // reported at the entry that closes it, objects[0] of B, with the prefix as written
             // there and not the full path from the level.
             c.fragments["Fragments/A.json"] = json::parse(R"({"objects": [{"include": "Fragments/B.json", "prefix": "B"}]})");
             c.fragments["Fragments/B.json"] = json::parse(R"({"objects": [{"include": "Fragments/A.json", "prefix": "A"}]})");
             c.Include("Fragments/A.json", "Far/A");
         },
         "Fragments/B.json: objects[0] (\"Fragments/A.json\" as \"A\"): an include cycle: Fragments/A.json -> "
         "Fragments/B.json -> Fragments/A.json"},
        {"id taken twice by two includes",
         [](TestContent& c) {
             // Ids from a fragment become prefix, slash, id. The same prefix twice gives
             // "Far/Part/Weight" twice, and the fragment's first object is the one reported.
             c.Include("Fragments/Part.json", "Far/Part");
             c.Include("Fragments/Part.json", "Far/Part");
         },
         "Levels/Second.json (from Fragments/Part.json): object \"Far/Part/Weight\" (BuilderTestAsset): the id "
         "\"Far/Part/Weight\" is taken by Levels/Second.json (from Fragments/Part.json): object \"Far/Part/Weight\" "
         "(BuilderTestAsset)"},
        {"id of another level taken by an include",
         [](TestContent& c) { c.Include("Fragments/Part.json", "Camera"); c.first["objects"].push_back({{"id", "Camera/Link"}, {"class", "GameObject"}}); },
         "the id \"Camera/Link\" is taken by Levels/First.json: object \"Camera/Link\" (GameObject)"},
    };
    for (const Case& test : cases)
    {
        TemporaryFolder source, bundle;
        ContentFolder folder(source.Path());
        TestContent content;
        // An empty std::function would throw when called, so cases that replace the source carry a
        // null change.
        if (test.change)
            test.change(content);
        content.WriteTo(folder);
        if (test.brokenSource)
            folder.Write("Levels/Second.json", std::string(test.brokenSource));
        fs::create_directories(bundle / "Data");
        ASSERT_TRUE(WriteFileBytes(bundle / "Data/mainData", "the old data"));

        LogCapture log;
        EXPECT_FALSE(Build(source.Path(), bundle.Path())) << test.name;
        EXPECT_TRUE(log.Contains(test.message))
            << test.name << ": " << (log.Count() ? log.Entries()[0].message : std::string("no message"));
        EXPECT_EQ((std::map<std::string, std::string>{{"Data/mainData", "the old data"}}), ReadFolder(bundle.Path()))
            << test.name;
        // ReadFolder lists regular files and would miss an empty leftover directory; counting the
        // entries of the bundle folder finds one beside Data.
        EXPECT_EQ(1, std::distance(fs::directory_iterator(bundle.Path()), fs::directory_iterator())) << test.name;
    }
}

// Sources the composer accepts field by field but whose objects disagree with each other,
// or hold names and numbers the player would have to repair, are refused with the source,
// the object and the field.
TEST_F(DataBuilderTest, RefusesSourcesWhoseObjectsThePlayerWouldHaveToRepair)
{
    // Hero and its Transform name each other: m_Component pairs the class ID 4 with a reference to
    // the Transform, and the Transform's m_GameObject points back. The component cases below break
    // this agreement.
    const json hero = json::parse(R"({"id": "Hero", "class": "GameObject",
        "fields": {"m_Name": "Hero", "m_Component": [[4, {"ref": "Hero/Transform"}]]}})");
    const json heroTransform = json::parse(R"({"id": "Hero/Transform", "class": "Transform",
        "fields": {"m_GameObject": {"ref": "Hero"}}})");
    const std::string heroName = "Levels/Second.json: object \"Hero\" (GameObject)";
    const std::string transformName = "Levels/Second.json: object \"Hero/Transform\" (Transform)";
    struct Case
    {
        const char* name;
        // Receives copies of Hero and its Transform before they join the second level, so it can
        // edit them or add further objects ahead of them.
        std::function<void(json& hero, json& transform, TestContent&)> change;
        std::string message;
    };
    const Case cases[] = {
        {"a component listed twice",
         [](json& h, json&, TestContent&) { h["fields"]["m_Component"].push_back(h["fields"]["m_Component"][0]); },
         heroName + ", field \"m_Component\": lists " + transformName + " twice"},
        {"a component listed by two game objects",
         [](json& h, json&, TestContent& c) {
             // Twin is added before Hero and so comes first in the source. It is still the one
             // refused, because the Transform's m_GameObject names Hero: ownership follows that
             // field, not the order.
             json twin = h;
             twin["id"] = "Twin";
             c.second["objects"].push_back(twin);
         },
         "Levels/Second.json: object \"Twin\" (GameObject), field \"m_Component\": lists " + transformName +
             ", which belongs to " + heroName},
        {"a component its game object does not list",
         [](json& h, json&, TestContent&) { h["fields"]["m_Component"] = json::array(); },
         transformName + ", field \"m_GameObject\": " + heroName + " does not list the component"},
        {"a component listed under another class ID",
         [](json& h, json&, TestContent&) { h["fields"]["m_Component"][0][0] = 20; },
         heroName + ", field \"m_Component\": gives the class ID 20 to " + transformName},
        {"a layer of 40", [](json& h, json&, TestContent&) { h["fields"]["m_Layer"] = 40; },
         heroName + ", field \"m_Layer\": the layer 40 is not in [0...31]"},
        {"an empty assembly name",
         [](json&, json&, TestContent& c) {
             c.managers["objects"].push_back({{"class", "MonoManager"},
                                              {"fields", {{"m_AssemblyNames", {"", "TolvuEditor.dll"}}}}});
         },
         "GlobalManagers.json: objects[1] (MonoManager), field \"m_AssemblyNames\": entry 0, \"\", is not a file "
         "name inside \"Managed\""},
        {"an assembly name \"..\"",
         [](json&, json&, TestContent& c) {
             c.managers["objects"].push_back(
                 {{"class", "MonoManager"}, {"fields", {{"m_AssemblyNames", {"TolvuEngine.dll", "x", ".."}}}}});
         },
         "GlobalManagers.json: objects[1] (MonoManager), field \"m_AssemblyNames\": entry 2, \"..\", is not a "
         "file name inside \"Managed\""},
    };

    // The sources without a change build.
    {
        // A control: if Hero and the Transform did not build unchanged, a refusal below would
        // prove nothing about the change made.
        TemporaryFolder source, bundle;
        ContentFolder folder(source.Path());
        TestContent content;
        content.second["objects"].push_back(hero);
        content.second["objects"].push_back(heroTransform);
        content.WriteTo(folder);
        LogCapture log;
        EXPECT_TRUE(Build(source.Path(), bundle.Path())) << (log.Count() ? log.Entries()[0].message : "");
    }
    for (const Case& test : cases)
    {
        TemporaryFolder source, bundle;
        ContentFolder folder(source.Path());
        TestContent content;
        json h = hero, t = heroTransform;
        test.change(h, t, content);
        content.second["objects"].push_back(h);
        content.second["objects"].push_back(t);
        content.WriteTo(folder);

        LogCapture log;
        EXPECT_FALSE(Build(source.Path(), bundle.Path())) << test.name;
        // Exactly one message is expected, with no follow-up errors for the same fault. The check
        // is fatal because the next line reads entry 0; a failure here ends the whole test, not
        // just this case.
        ASSERT_EQ(log.Count(), 1u) << test.name << ": " << log.Console();
        EXPECT_EQ(log.Entries()[0].message, test.message) << test.name;
        EXPECT_FALSE(PathExists(bundle / "Data/mainData")) << test.name;
    }
}

// One fragment inserted under two prefixes gives two groups whose references stay inside
// each; an override changes its own group only.
TEST_F(DataBuilderTest, AFragmentUnderTwoPrefixesGivesTwoIndependentGroups)
{
    TemporaryFolder source, bundle;
    TestContent content;
    content.Include("Fragments/Part.json", "Far/Left");
    // The override is keyed by the id inside the fragment, "Weight", without the prefix. It is set
    // through the reference Include returns, before anything else is pushed.
    content.Include("Fragments/Part.json", "Far/Right")["overrides"] = json::parse(R"({"Weight": {"m_Count": 3}})");
    content.WriteTo(ContentFolder(source.Path()));
    ASSERT_TRUE(Build(source.Path(), bundle.Path()));
    std::unique_ptr<SerializedFile> level = OpenDataFile(bundle / "Data/level0");
    ASSERT_TRUE(level);

    // The scene objects in source order: Far, then each group's weight and link.
    std::vector<int> weights, parts;
    for (const ObjectInfo& info : level->GetObjectTable())
    {
        if (info.classID == ClassID_BuilderTestAsset)
            weights.push_back(int(info.localID));
        if (info.classID == ClassID_BuilderTestPart)
            parts.push_back(int(info.localID));
    }
    ASSERT_EQ(weights.size(), 2u);
    ASSERT_EQ(parts.size(), 3u);
    const std::vector<std::string> externals = ExternalPaths(*level);
    // The file ID is the position in the external list plus one. Far uses Crate first, so
    // sharedassets0.assets should be 1 and the default resources 2. If the path is missing, find
    // returns end and the result is size + 1, which the next check rejects.
    const int builtin = int(std::find(externals.begin(), externals.end(), kDefaultResourcesReferencePath) -
                            externals.begin()) + 1;
    ASSERT_LE(builtin, int(externals.size()));
    for (int group = 0; group < 2; ++group)
    {
        // parts[0] is Far, so group 0 uses parts[1] and group 1 parts[2]. The first and third
        // pairs, with file ID 0, must name the weight of the same group; a reference into the
        // other group would show the other weight's local ID.
        EXPECT_EQ((std::vector<std::pair<int, int>>{{0, weights[group]}, {builtin, 10302}, {0, weights[group]}}),
                  StoredReferences(*level, parts[group + 1]))
            << group;
        // The weight's own link, after the empty references of its base class.
        const std::vector<std::pair<int, int>> link = StoredReferences(*level, weights[group]);
        ASSERT_FALSE(link.empty());
        EXPECT_EQ((std::pair<int, int>{builtin, 10302}), link.back()) << group;
    }
    auto countOf = [&](int localID) {
        RecordingProvider provider;
        Object* object = nullptr;
        level->ReadObject(localID, 0, kCreateDefault, false, object);
        // The cast relies on the caller passing the local ID of a BuilderTestAsset. The value -1
        // marks a failed read and matches neither expected count.
        const int count = object != nullptr ? static_cast<BuilderTestAsset*>(object)->m_Count : -1;
        DestroySingleObject(object);
        return count;
    };
    // The fragment gives 1, so 7, the class default, would mean the field was not applied, and 3
    // that the override spread to the left group.
    EXPECT_EQ(countOf(weights[0]), 1);
    EXPECT_EQ(countOf(weights[1]), 3);
}

TEST_F(DataBuilderTest, ANamedLevelEntersItsSceneNameInTheBuildSettings)
{
    TemporaryFolder source, bundle;
    TestContent content;
    // Replaces the plain path of the first level by an object with a name; the second level stays
    // a plain path, so the test covers both forms.
    content.manifest["levels"][0] = {{"source", "Levels/First.json"}, {"name", "Menu"}};
    content.WriteTo(ContentFolder(source.Path()));
    ASSERT_TRUE(Build(source.Path(), bundle.Path()));
    // The named level, then the other under its data file's name.
    const std::string bytes = StoredBuildSettings(bundle / "Data/mainData");
    // The 22 bytes are 4 for the count, 4 + 4 for "Menu" and 4 + 6 for "level0". The given name
    // takes the place of "mainData" in the list, though the level is still stored in that file.
    EXPECT_EQ(std::string("\x02\0\0\0\x04\0\0\0Menu\x06\0\0\0level0", 22), bytes.substr(0, 22));
}

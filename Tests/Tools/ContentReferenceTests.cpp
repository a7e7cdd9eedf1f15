#include "Common/LogCapture.h"
#include "Common/ScriptlessContent.h"
#include "Common/TemporaryFolder.h"
#include "DataBuilderTestSupport.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerHooks.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializationMetaFlags.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/File.h"

#include <cstring>
#include <filesystem>

// The built data, loaded by the engine as the player loads it: every reference of every
// object, also those into other files, is a live object of the class its field declares.

using nlohmann::json;
namespace fs = std::filesystem;

namespace
{
struct StoredReference
{
    std::string field;
    std::string className;   // the class the field declares
    SInt32 fileID = 0;
    SInt64 pathID = 0;
};

// Walks an object's stored bytes along the type tree of its class and lists every
// reference in stored order, with the class its field declares.
class StoredReferenceWalker
{
public:
    StoredReferenceWalker(const std::string& bytes, size_t start, size_t size)
        : m_Bytes(bytes), m_Start(start), m_Pos(start), m_End(start + size)
    {
    }

    // A behaviour's script fields may follow the fields of its class.
    bool Walk(const TypeTreeNode& root, bool scriptFieldsFollow)
    {
        WalkNode(root, root.m_Name);
        return m_Good && (m_Pos == m_End || scriptFieldsFollow);
    }
    const std::vector<StoredReference>& References() const { return m_References; }

private:
    template<class T> T Read()
    {
        T value{};
        if (m_End - m_Pos < sizeof(T))
        {
            m_Good = false;
            m_Pos = m_End;
            return value;
        }
        memcpy(&value, m_Bytes.data() + m_Pos, sizeof(T));
        m_Pos += sizeof(T);
        return value;
    }
    void Skip(SInt32 size)
    {
        if (size < 0 || m_End - m_Pos < size_t(size))
        {
            m_Good = false;
            m_Pos = m_End;
            return;
        }
        m_Pos += size_t(size);
    }

    void WalkNode(const TypeTreeNode& node, const std::string& path)
    {
        if (!m_Good)
            return;
        if (node.m_Type.compare(0, 5, "PPtr<") == 0 && node.m_Children.size() == 2)
        {
            StoredReference reference;
            reference.field = path;
            reference.className = node.m_Type.substr(5, node.m_Type.size() - 6);
            if (!reference.className.empty() && reference.className[0] == '$')
                reference.className.erase(0, 1);
            reference.fileID = Read<SInt32>();
            const SInt32 pathIDSize = node.m_Children.back().m_ByteSize;
            reference.pathID = pathIDSize == 8 ? Read<SInt64>() : SInt64(Read<SInt32>());
            m_References.push_back(reference);
        }
        else if (node.m_IsArray)
        {
            const SInt32 count = Read<SInt32>();
            if (count < 0 || size_t(count) > m_End - m_Pos || node.m_Children.size() != 2)
            {
                m_Good = false;
                return;
            }
            for (SInt32 i = 0; i < count && m_Good; ++i)
                WalkNode(node.m_Children.back(), path + "[" + std::to_string(i) + "]");
        }
        else if (node.m_Children.empty())
            Skip(node.m_ByteSize);
        else
            for (const TypeTreeNode& child : node.m_Children)
                WalkNode(child, child.m_Name == "Array" ? path : path + "." + child.m_Name);
        if (node.m_MetaFlag & kAlignBytesFlag)
            Skip(SInt32((4 - (m_Pos - m_Start) % 4) % 4));
    }

    const std::string& m_Bytes;
    size_t m_Start, m_Pos, m_End;
    bool m_Good = true;
    std::vector<StoredReference> m_References;
};

// The instance IDs a live object holds, in transfer order.
class ReferenceRecorder : public GenerateIDFunctor
{
public:
    SInt32 GenerateInstanceID(SInt32 instanceID, TransferMetaFlags) override
    {
        ids.push_back(instanceID);
        return instanceID;
    }
    std::vector<SInt32> ids;
};

// The data file and the path the engine knows it by.
struct DataFile
{
    const char* name;
    const char* enginePath;
};
const DataFile kDataFiles[] = {{"mainData", "mainData"},
                               {"level0", "level0"},
                               {"sharedassets0.assets", "sharedassets0.assets"},
                               {"sharedassets1.assets", "sharedassets1.assets"},
                               {"tolvu default resources", "library/tolvu default resources"}};

class ContentReferenceTest : public DataBuilderTest
{
protected:
    void SetUp() override
    {
        DataBuilderTest::SetUp();
        m_HomeVariable = std::make_unique<ScopedEnvironment>("TOLVU_HOME", m_Home.Path().c_str());
        ResetPlayerHooks();
        ResetEngineGraphicsInitialized();
    }
    void TearDown() override
    {
        DeletePreloadManager();
        DestroyAllObjects();
        delete GetPersistentManagerPtr();
        ResetLoadedLevelState(-1);
        SetCurrentDirectory("");
        ResetPlayerHooks();
        m_HomeVariable.reset();
    }

    // Starts the engine on the bundle as the player does, then has it load every object
    // of every data file.
    void LoadEverything()
    {
        Object::ClearClassRegistry();
        RegisterClass_BuilderTestAsset();
        RegisterClass_BuilderTestPart();
        InstallEngineHooks();
        ASSERT_TRUE(PlayerInitEngineNoGraphics(m_Bundle / "Data", m_Bundle.Path()));
        ASSERT_TRUE(PlayerInitEngineGraphics());
        PlayerLoadFirstLevel();
        for (const DataFile& data : kDataFiles)
        {
            std::unique_ptr<SerializedFile> file = OpenDataFile(m_Bundle / (std::string("Data/") + data.name));
            ASSERT_TRUE(file) << data.name;
            for (const ObjectInfo& info : file->GetObjectTable())
            {
                const int id = GetPersistentManager().GetInstanceIDFromPathAndLocalID(data.enginePath, info.localID);
                Object* object = PPtr<Object>::FromInstanceID(id);
                ASSERT_NE(object, nullptr) << data.name << " " << info.localID;
            }
        }
    }

    // Walks every reference of every object; returns how many references were not null
    // and how many of them pointed into another file.
    void CheckEveryReference(size_t& references, size_t& acrossFiles)
    {
        references = acrossFiles = 0;
        PersistentManager& manager = GetPersistentManager();
        for (const DataFile& data : kDataFiles)
        {
            std::string bytes;
            ASSERT_TRUE(ReadFileBytes(m_Bundle / (std::string("Data/") + data.name), bytes));
            std::unique_ptr<SerializedFile> file = OpenDataFile(m_Bundle / (std::string("Data/") + data.name));
            ASSERT_TRUE(file);
            ASSERT_FALSE(file->IsSwapped());
            for (const ObjectInfo& info : file->GetObjectTable())
            {
                const std::string where = std::string(data.name) + " object " + std::to_string(info.localID);
                Object* object =
                    PPtr<Object>::FromInstanceID(manager.GetInstanceIDFromPathAndLocalID(data.enginePath, info.localID));
                ASSERT_NE(object, nullptr) << where;
                EXPECT_EQ(object->GetClassID(), info.classID) << where;

                TypeTreeNode tree;
                GenerateTypeTree(*object, &tree);
                StoredReferenceWalker walker(bytes, size_t(info.byteStart), size_t(info.byteSize));
                ASSERT_TRUE(walker.Walk(tree, info.classID == ClassID(MonoBehaviour)))
                    << where << ": the stored form does not follow the type tree";

                ReferenceRecorder live;
                PPtrRemapTransfer transfer(live, false);
                object->TransferPPtrRemap(transfer);
                const std::vector<StoredReference>& stored = walker.References();
                ASSERT_EQ(live.ids.size(), stored.size()) << where;

                for (size_t i = 0; i < stored.size(); ++i)
                {
                    const StoredReference& reference = stored[i];
                    const std::string field = where + " (" + object->GetClassName() + ") field " + reference.field;
                    if (reference.fileID == 0 && reference.pathID == 0)
                    {
                        EXPECT_EQ(live.ids[i], 0) << field;
                        continue;
                    }
                    ASSERT_GE(reference.fileID, 0) << field;
                    ASSERT_LE(size_t(reference.fileID), file->GetExternalReferences().size()) << field;
                    const std::string target = reference.fileID == 0
                                                   ? std::string(data.enginePath)
                                                   : file->GetExternalReferences()[reference.fileID - 1].pathName;
                    const int expectedID = manager.GetInstanceIDFromPathAndLocalID(target, SInt32(reference.pathID));
                    EXPECT_EQ(live.ids[i], expectedID) << field << " -> " << target << " " << reference.pathID;
                    Object* referenced = PPtr<Object>::FromInstanceID(live.ids[i]);
                    ASSERT_NE(referenced, nullptr) << field << " -> " << target << " " << reference.pathID;
                    const int expectedClass = Object::StringToClassID(reference.className);
                    ASSERT_NE(expectedClass, -1) << field << ": " << reference.className;
                    EXPECT_TRUE(Object::IsDerivedFromClassID(referenced->GetClassID(), expectedClass))
                        << field << ": a " << referenced->GetClassName() << " where a " << reference.className
                        << " belongs";
                    ++references;
                    if (reference.fileID != 0)
                        ++acrossFiles;
                }
            }
        }
    }

    TemporaryFolder m_Bundle;
    TemporaryFolder m_Home;
    std::unique_ptr<ScopedEnvironment> m_HomeVariable;
};

json ReadJson(const std::string& path)
{
    std::string text;
    ReadFileBytes(path, text);
    return json::parse(text);
}
}

TEST_F(ContentReferenceTest, EveryReferenceOfTheDefaultContentIsALiveObjectOfItsClass)
{
    LogCapture log;
    ASSERT_EQ(BuildWithScripts(TOLVU_CONTENT_DIR, m_Bundle.Path()), "");
    LoadEverything();
    size_t references = 0, acrossFiles = 0;
    CheckEveryReference(references, acrossFiles);
    // The game objects' components, the components' game objects, the transforms' parent
    // and children (with the falling box's three components and the ground's collider), the
    // default material's shader, and the heartbeat's script, named by its behaviour and by
    // the script manager's list: the two references into another file (the level's shared
    // assets): 29. The lit scene adds 25: the sun's four (its two components and their
    // game object), the ground's, cube's and falling box's mesh filter and renderer (two
    // components each, their game object, the built-in cube mesh and their material) and
    // the three materials' shader; 9 of them cross files (meshes into the default
    // resources, materials into the shared assets, shaders back into the default
    // resources). The level's preload list names the cube mesh and the diffuse shader: 2
    // more, both across. The default font names its atlas and material, the material its
    // shader and the atlas: 4 more, within the default resources. The built-in skin names
    // its script within the default resources, and the script manager's list names that
    // script too, across: 2 more. (The skin's own fields are script fields, left unread
    // here.)
    EXPECT_EQ(references, 29u + 25u + 2u + 4u + 2u);
    EXPECT_EQ(acrossFiles, 2u + 9u + 2u + 1u);
    // Loading in this process, which runs no scripts, leaves the heartbeat's script fields
    // unread, and the default font's atlas has no graphics device to go to; nothing else is
    // reported.
    EXPECT_GT(log.Count(), 0u);
    EXPECT_EQ(log.CountContaining(kUnreadScriptFieldsMessage) +
                  log.CountContaining("Textures are not uploaded: there is no graphics device"),
              log.Count())
        << log.Entries()[0].message;
}

TEST_F(ContentReferenceTest, ReferencesIntoSharedAssetsAndTheDefaultResourcesResolveAfterLoading)
{
    // The default content grown by objects that point from the levels into their shared
    // assets, into the default resources and back into the scene.
    // Built in this process with the test's own classes and no scripts: the heartbeat keeps
    // only its own fields.
    TemporaryFolder source, scriptless;
    fs::copy(CopyContentWithoutScriptFields(TOLVU_CONTENT_DIR, scriptless.Path()), source.Path(),
             fs::copy_options::recursive);
    json first = ReadJson(source / "Levels/First.json");
    first["objects"].push_back(json::parse(R"({"id": "Spinner", "class": "BuilderTestPart",
        "fields": {"m_Asset": {"ref": "Crate"},
                   "m_Others": [{"ref": "Default-Diffuse.mat"}, {"ref": "Cube"}, {"ref": "Ground Material"}]}})"));
    first["assets"].push_back(json::parse(R"({"id": "Crate", "class": "BuilderTestAsset",
        "fields": {"m_Name": "Crate", "m_Link": {"ref": "Crate Lid"},
                   "m_Records": [{"name": "lid", "target": {"ref": "Default-Diffuse.mat"}}]}})"));
    first["assets"].push_back(json::parse(R"({"id": "Crate Lid", "class": "BuilderTestAsset",
        "fields": {"m_Name": "Crate Lid"}})"));
    ContentFolder(source.Path()).Write("Levels/First.json", first);
    json second = ReadJson(source / "Levels/Second.json");
    second["objects"].push_back(json::parse(R"({"id": "Far", "class": "BuilderTestPart",
        "fields": {"m_Asset": {"ref": "Far Asset"}, "m_Others": [{"ref": "Default-Diffuse.mat"}]}})"));
    second["assets"] = json::parse(R"([{"id": "Far Asset", "class": "BuilderTestAsset",
        "fields": {"m_Name": "Far Asset", "m_Link": {"ref": "Far Asset"}}}])");
    ContentFolder(source.Path()).Write("Levels/Second.json", second);

    LogCapture log;
    ASSERT_TRUE(Build(source.Path(), m_Bundle.Path()));
    LoadEverything();
    size_t references = 0, acrossFiles = 0;
    CheckEveryReference(references, acrossFiles);
    // Across files: the heartbeat's script (from its behaviour and the script manager),
    // Spinner's crate, material and ground material, the crate's record's material, Far's
    // asset and material; and the two preload lists' default material and its shader. The
    // lit scene's 25 (9 across) as above, with the cube mesh its preload list adds (its
    // shader is listed already). The default font's 4 within the default resources. The
    // built-in skin's script, named by the skin and, across, by the script manager: 2.
    EXPECT_EQ(acrossFiles, 2u + 6u + 4u + 9u + 1u + 1u);
    EXPECT_EQ(references, 29u + 9u + 4u + 25u + 1u + 4u + 2u);
    // The font's atlas, with no graphics device to go to, may say so (once a process).
    EXPECT_EQ(log.Count(), log.CountContaining("Textures are not uploaded: there is no graphics device"))
        << log.Entries()[0].message;
}

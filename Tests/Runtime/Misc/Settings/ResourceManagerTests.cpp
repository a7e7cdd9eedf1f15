/*
 * Two ways of finding objects by name are tested here. ResourceManager keeps a stored multimap
 * from paths to references, which is read from bytes, queried and written back.
 * BuiltinResourceManager keeps a table of names and classes whose entries lead, through instance
 * IDs from the persistent manager, to objects loaded from a resource file. Tests that load write
 * the file first, then fill the table with InitializeResources, and only then ask for resources.
 */
#include "Common/LogCapture.h"
#include "Common/TemporaryFolder.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "SettingsTestSupport.h"

#include <memory>

namespace
{
class ResourceManagerTest : public SettingsTest
{
};

// A persistent manager whose built-in resource file holds the objects a test wrote
// into it, at their local IDs.
class BuiltinResourcesTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        m_Manager.reset(new PathNamePersistentManager(0, 2));
        // The remap makes the built-in path lead to a file in the temporary folder, so writing and
        // loading by that path both use the test's own file.
        m_Manager->SetPathRemap(kBuiltinResourcePath, m_Folder / "tolvu default resources");
        // Loaded textures upload; there is no device here.
        SetUploadTexture2DFunction([](const Texture2DUpload&) {});
    }
    void TearDown() override
    {
        // Teardown runs opposite to SetUp: loaded objects are deleted while the manager that gave
        // them their IDs still exists, and the base fixture goes last.
        SetUploadTexture2DFunction(nullptr);
        UnloadFileObjects();
        m_Manager.reset();
        SettingsTest::TearDown();
    }

    // Writes fresh objects of the classes at the local IDs into the resource file; none of
    // them stays loaded.
    void WriteResourceFile(const std::vector<std::pair<SInt32, int>>& localIDsAndClasses)
    {
        std::vector<int> ids;
        for (const auto& entry : localIDsAndClasses)
        {
            // The object is created under the ID the manager assigns to this path and local ID.
            // The table entry with the same local ID gets the same instance ID, which is how a
            // later lookup reaches the object.
            int id = m_Manager->GetInstanceIDFromPathAndLocalID(kBuiltinResourcePath, entry.first);
            Object* object = Object::CreateByClassID(entry.second, id);
            ASSERT_NE(nullptr, object);
            // A texture loaded without pixels logs that it has nothing to upload; the real
            // resource textures have pixels.
            if (Texture2D* texture = dynamic_cast<Texture2D*>(object))
                ASSERT_TRUE(texture->InitTexture(2, 2, kTexFormatRGBA32, 0));
            ids.push_back(id);
        }
        ASSERT_TRUE(m_Manager->WriteFile(kBuiltinResourcePath, ids));
        // With the objects gone from memory, a later GetResource has to load them from the file
        // instead of finding the ones just created.
        UnloadFileObjects();
    }

    // Deletes the loaded objects whose instance ID is positive; objects with negative IDs stay.
    // The IDs are gathered into a list first, so the deletions do not disturb the search, and the
    // object map stays locked throughout the loop of lookups and deletions.
    static void UnloadFileObjects()
    {
        std::vector<int> ids;
        Object::FindAllDerivedInstanceIDs(ClassID(Object), &ids);
        LockObjectMap();
        for (int id : ids)
            if (id > 0)
                Object::DeleteWithAllocator(FindLoadedObjectByInstanceID(id));
        UnlockObjectMap();
    }

    // Members are destroyed in reverse order, so the folder, declared first, outlives the manager
    // that uses a file in it.
    TemporaryFolder m_Folder;
    std::unique_ptr<PathNamePersistentManager> m_Manager;
    // Starts with an empty table in each test, until InitializeResources is called.
    BuiltinResourceManager m_Resources;
};

// The stored container: (path, instance ID) pairs as stored outside a file.
StoredBytes StoredContainer(const std::vector<std::pair<std::string, int>>& entries)
{
    // The entry count comes first, then each path followed by its reference. Entries keep the
    // order given and are not sorted here, so a test can store them out of key order.
    StoredBytes b;
    b.Int(int32_t(entries.size()));
    for (const auto& entry : entries)
        b.String(entry.first).Reference(entry.second);
    return b;
}

// Collects the instance IDs of a half-open range in iteration order; an empty range gives an empty
// list. Only IDs are compared, so the references need not lead to existing objects.
std::vector<int> IDsOf(ResourceManager::Range range)
{
    std::vector<int> ids;
    for (ResourceManager::Container::const_iterator it = range.first; it != range.second; ++it)
        ids.push_back(it->second.GetInstanceID());
    return ids;
}
}

TEST_F(ResourceManagerTest, TheContainerIsStoredAsAMapOfPathsToReferences)
{
    ResourceManager& resources = MakeManager<ResourceManager>(kResourceManagerIndex);
    EXPECT_EQ(&resources, GetResourceManagerPtr());
    EXPECT_TRUE(resources.SkipsReferenceTraversal());
    TypeTreeNode tree;
    GenerateTypeTree(resources, &tree);
    const TypeTreeNode* container = tree.FindChild("m_Container");
    ASSERT_NE(nullptr, container);
    EXPECT_EQ("map", container->m_Type);
    // The path goes down two levels: the map node holds an Array, whose data child describes one
    // element.
    const TypeTreeNode* pair = container->FindPath("Array.data");
    ASSERT_NE(nullptr, pair);
    EXPECT_EQ("pair", pair->m_Type);
    EXPECT_EQ("string", pair->FindChild("first")->m_Type);
    EXPECT_EQ("PPtr<Object>", pair->FindChild("second")->m_Type);
}

TEST_F(ResourceManagerTest, EntriesOfOnePathAreAllFoundInAnyLetterCase)
{
    ResourceManager& resources = MakeManager<ResourceManager>(kResourceManagerIndex);
    // The two entries for levels/crate are stored apart, with another path between them, so
    // finding both shows that equal keys are brought together.
    const StoredBytes stored =
        StoredContainer({{"levels/crate", -20}, {"sounds/bang", -22}, {"levels/crate", -24}, {"levels", -26}});
    ASSERT_EQ(stored.Bytes().size(), ReadStored(resources, stored.Bytes()));

    for (const char* path : {"levels/crate", "Levels/Crate", "LEVELS/CRATE"})
        EXPECT_EQ((std::vector<int>{-20, -24}), IDsOf(resources.GetPathRange(path))) << path;
    // A path matches as a whole key. "Levels" finds the entry -26 but not those below it, and
    // "levels/" finds nothing although levels/crate begins with it.
    EXPECT_EQ(std::vector<int>{-26}, IDsOf(resources.GetPathRange("Levels")));
    EXPECT_TRUE(IDsOf(resources.GetPathRange("levels/")).empty());

    // All entries in key order, equal keys in stored order; written back unchanged.
    std::vector<std::string> keys;
    for (const auto& entry : resources.GetAll())
        keys.push_back(entry.first);
    EXPECT_EQ((std::vector<std::string>{"levels", "levels/crate", "levels/crate", "sounds/bang"}), keys);
    // Writing follows key order: IDs read as -20, -22, -24, -26 come out as -26, -20, -24, -22.
    EXPECT_EQ(StoredContainer({{"levels", -26}, {"levels/crate", -20}, {"levels/crate", -24}, {"sounds/bang", -22}})
                  .Bytes(),
              WriteStored(resources));
}

TEST_F(BuiltinResourcesTest, TheTableHoldsTheEngineResourcesSortedByNameThenClass)
{
    // No resource file is written in this test, as filling the table needs only IDs from the
    // manager and not the objects themselves.
    m_Resources.InitializeResources();
    const std::vector<BuiltinResourceManager::Resource>& table = m_Resources.GetResources();
    // The count is exact, so adding or removing a built-in resource means changing it here too.
    ASSERT_EQ(112u, table.size());
    for (size_t i = 1; i < table.size(); ++i)
    {
        // The order is strict, so no two entries may share both name and class. strcmp compares
        // bytes, which puts upper case before lower case.
        const int order = std::strcmp(table[i - 1].name, table[i].name);
        EXPECT_TRUE(order < 0 || (order == 0 && table[i - 1].classID < table[i].classID)) << table[i].name;
    }
    // Each entry's ID is the persistent manager's for its local ID in the resource file.
    for (const BuiltinResourceManager::Resource& resource : table)
        EXPECT_EQ(m_Manager->GetInstanceIDFromPathAndLocalID("library/tolvu default resources", resource.localID),
                  resource.instanceID)
            << resource.name;

    struct Expected
    {
        const char* name;
        int classID;
        SInt32 localID;
    };
    // Arial.ttf appears with three classes and three local IDs, which is why a name alone does not
    // identify an entry.
    const Expected samples[] = {
        {"Normal-DiffuseFast.shader", ClassID(Shader), 1},      {"Internal-Halo.shader", ClassID(Shader), 105},
        {"Arial.ttf", ClassID(Material), 10100},                 {"Arial.ttf", ClassID(Font), 10102},
        {"Arial.ttf", ClassID(Texture2D), 10103},                {"Cube.fbx", ClassID(Mesh), 10202},
        {"Default-Diffuse.mat", ClassID(Material), 10302},       {"GameSkin/GameSkin.guiskin", ClassID(MonoBehaviour), 11000},
        {"GameSkin/slidert humb hover.png", ClassID(Texture2D), 11012}, {"Terrain", ClassID(MonoScript), 12000},
        {"TriggerDummy", ClassID(MonoScript), 13004},
    };
    for (const Expected& sample : samples)
    {
        auto found = std::find_if(table.begin(), table.end(), [&](const BuiltinResourceManager::Resource& r) {
            // The names are C strings, so == would compare addresses instead of text.
            return std::strcmp(r.name, sample.name) == 0 && r.classID == sample.classID;
        });
        ASSERT_NE(table.end(), found) << sample.name;
        EXPECT_EQ(sample.localID, found->localID) << sample.name;
    }
}

TEST_F(BuiltinResourcesTest, ResourcesAreFoundByExactClassAndNameAndLoadedOnRequest)
{
    // Only four of the table's resources exist in the file. The others do no harm, since an object
    // is loaded only when it is asked for.
    WriteResourceFile({{105, ClassID(Shader)}, {10100, ClassID(Material)}, {10102, ClassID(Font)},
                       {10103, ClassID(Texture2D)}});
    m_Resources.InitializeResources();
    // Capturing starts after the setup, so the count of zero at the end speaks for the lookups
    // alone.
    LogCapture log;

    Object* halo = m_Resources.GetResource(ClassID(Shader), "Internal-Halo.shader");
    ASSERT_NE(nullptr, halo);
    EXPECT_EQ(ClassID(Shader), halo->GetClassID());
    EXPECT_EQ(m_Manager->GetInstanceIDFromPathAndLocalID(kBuiltinResourcePath, 105), halo->GetInstanceID());
    EXPECT_EQ(nullptr, m_Resources.GetResource(ClassID(Texture2D), "Internal-Halo.shader"));
    // A class the object derives from does not find the entry either.
    EXPECT_EQ(nullptr, m_Resources.GetResource(ClassID(TextAsset), "Internal-Halo.shader"));
    // Letter case matters here, unlike in the path lookup of ResourceManager.
    EXPECT_EQ(nullptr, m_Resources.GetResource(ClassID(Shader), "internal-halo.shader"));

    // The template form takes the class from its type argument, so one name gives the font, the
    // material or the texture.
    Font* font = m_Resources.GetResource<Font>("Arial.ttf");
    ASSERT_NE(nullptr, font);
    EXPECT_EQ(ClassID(Font), font->GetClassID());
    EXPECT_EQ(ClassID(Material), m_Resources.GetResource<Material>("Arial.ttf")->GetClassID());
    EXPECT_EQ(ClassID(Texture2D), m_Resources.GetResource<Texture2D>("Arial.ttf")->GetClassID());
    // Unknown pairs answer null silently.
    EXPECT_EQ(nullptr, m_Resources.GetResource(ClassID(Font), "Missing.ttf"));
    EXPECT_EQ(0u, log.Count());
}

TEST_F(BuiltinResourcesTest, AnEntryWhoseObjectIsMissingOrOfAnotherClassIsReported)
{
    // Local ID 10202 holds a material where the table expects the cube mesh.
    WriteResourceFile({{10202, ClassID(Material)}});
    m_Resources.InitializeResources();
    LogCapture log;
    // The table knows both names, so these requests get as far as loading. The first meets a
    // material instead of a mesh, the second has no object in the file; both return null and log
    // the same message, unlike a pair the table does not know.
    EXPECT_EQ(nullptr, m_Resources.GetResource(ClassID(Mesh), "Cube.fbx"));
    EXPECT_EQ(nullptr, m_Resources.GetResource(ClassID(Mesh), "Sphere.fbx"));
    // An ASSERT, because the lines below index the first two entries.
    ASSERT_EQ(2u, log.Count());
    EXPECT_EQ("The resource Cube.fbx could not be loaded from the resource file!", log.Entries()[0].message);
    EXPECT_EQ("The resource Sphere.fbx could not be loaded from the resource file!", log.Entries()[1].message);
}

TEST_F(BuiltinResourcesTest, NothingIsFoundBeforeTheTableIsFilled)
{
    // The shader is really in the file, so a null result for it can only come from the empty
    // table.
    WriteResourceFile({{105, ClassID(Shader)}});
    LogCapture log;
    EXPECT_TRUE(m_Resources.GetResources().empty());
    EXPECT_EQ(nullptr, m_Resources.GetResource(ClassID(Shader), "Internal-Halo.shader"));
    EXPECT_EQ(nullptr, m_Resources.GetResource<Shader>("Normal-Diffuse.shader"));
    // With an empty table each pair is unknown, and unknown pairs are not reported.
    EXPECT_EQ(0u, log.Count());
}

// A renderer described in a level source is built into its stored form and reads back with
// its fields and its material reference into the level's shared assets.
#include "Common/TemporaryFolder.h"
#include "DataBuilderTestSupport.h"
#include "StoredReferenceReading.h"
#include "Runtime/BaseClasses/ObjectServices.h"
#include "Runtime/Camera/Renderer.h"

using nlohmann::json;

namespace
{
// The renderer is an object of the level and its material an asset, so they land in two files,
// mainData and sharedassets0.assets. The test finds both local IDs, then works out which file ID
// the level uses for the assets file.
TEST_F(DataBuilderTest, ARendererIsBuiltWithItsFieldsAndMaterialReference)
{
    TemporaryFolder source;
    TemporaryFolder bundle;
    const ContentFolder content(source.Path());
    content.Write("Bundle.json", json::parse(R"({"levels": ["Level.json"]})"));
    content.Write("Level.json", json::parse(R"({
        "objects": [
            {"id": "Box", "class": "GameObject", "fields": {"m_Name": "Box", "m_IsActive": 1,
             "m_Component": [[4, {"ref": "Box/Transform"}], [23, {"ref": "Box/Renderer"}]]}},
            {"id": "Box/Transform", "class": "Transform", "fields": {"m_GameObject": {"ref": "Box"}}},
            {"id": "Box/Renderer", "class": "MeshRenderer", "fields": {"m_GameObject": {"ref": "Box"},
             "m_CastShadows": false, "m_LightmapIndex": 2, "m_LightmapTilingOffset": [0.5, 0.5, 0.25, 0.5],
             "m_Materials": [{"ref": "Red"}]}}
        ],
        "assets": [{"id": "Red", "class": "Material", "fields": {"m_Name": "Red"}}]})"));
    ASSERT_TRUE(Build(source.Path(), bundle.Path()));

    std::unique_ptr<SerializedFile> level = OpenDataFile(bundle / "Data/mainData");
    std::unique_ptr<SerializedFile> assets = OpenDataFile(bundle / "Data/sharedassets0.assets");
    ASSERT_TRUE(level && assets);
    // 0 stands for "not found" here and in the two searches below; the assertions after each loop
    // stop the test before a missing object is read or compared.
    SInt32 rendererID = 0;
    for (const ObjectInfo& info : level->GetObjectTable())
        if (info.classID == ClassID(MeshRenderer))
            rendererID = info.localID;
    SInt32 materialID = 0;
    for (const ObjectInfo& info : assets->GetObjectTable())
        if (info.classID == ClassID(Material))
            materialID = info.localID;
    ASSERT_NE(rendererID, 0);
    ASSERT_NE(materialID, 0);
    // File IDs count the external references from 1, because 0 means the file itself: the entry at
    // index 0 has file ID 1.
    int assetsFileID = 0;
    const std::vector<FileIdentifier>& externals = level->GetExternalReferences();
    for (size_t i = 0; i < externals.size(); ++i)
        if (externals[i].pathName.find("sharedassets0.assets") != std::string::npos)
            assetsFileID = int(i) + 1;
    ASSERT_NE(assetsFileID, 0);

    EncodingProvider provider;
    Object* object = nullptr;
    level->ReadObject(rendererID, 0, kCreateDefault, false, object);
    Renderer* renderer = dynamic_pptr_cast<Renderer>(object);
    ASSERT_NE(renderer, nullptr);
    // Enabled and receiving shadows are not given in the source, so both show a fresh renderer's
    // values next to the given ones.
    EXPECT_TRUE(renderer->GetEnabled());
    EXPECT_FALSE(renderer->GetCastShadows());
    EXPECT_TRUE(renderer->GetReceiveShadows());
    EXPECT_EQ(renderer->GetLightmapIndex(), 2);
    // 0.5 and 0.25 have exact binary forms, so comparing the floats for equality is sound.
    EXPECT_EQ(renderer->GetLightmapTilingOffset(), Vector4f(0.5f, 0.5f, 0.25f, 0.5f));
    ASSERT_EQ(renderer->GetMaterialCount(), 1);
    // The file is read on its own, so the instance ID is just the stored pair packed into one
    // number: file ID 1 with local ID 2 would read as 100002.
    EXPECT_EQ(renderer->GetMaterialPPtr(0).GetInstanceID(), assetsFileID * 100000 + materialID);
    EXPECT_TRUE(renderer->GetSubsetIndices().empty());
    DestroySingleObject(object);
}
}

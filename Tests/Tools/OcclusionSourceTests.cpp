// A level's occlusion data and an OcclusionArea described in a level source are built with
// their stored names: the scene's bytes and the renderers they number, and the area's volume.
#include "Common/TemporaryFolder.h"
#include "DataBuilderTestSupport.h"
#include "StoredReferenceReading.h"
#include "Runtime/BaseClasses/ObjectServices.h"
#include "Runtime/Camera/OcclusionArea.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"

using nlohmann::json;

namespace
{
}

// Builds one level and reads two of its objects back from mainData in turn, finding each by its
// class so that no fixed local ID is assumed.
TEST_F(DataBuilderTest, TheScenesOcclusionDataAndAnOcclusionAreaAreBuiltFromTheirStoredNames)
{
    TemporaryFolder source;
    TemporaryFolder bundle;
    const ContentFolder content(source.Path());
    content.Write("Bundle.json", json::parse(R"({"levels": ["Level.json"]})"));
    // The Scene entry names Wall/Renderer before that object appears in the list, so a reference
    // has to resolve against the whole level and not just the entries read so far.
    content.Write("Level.json", json::parse(R"({
        "objects": [
            {"id": "Scene", "class": "Scene",
             "fields": {"m_PVSData": [1, 2, 250, 0, 7], "m_PVSObjectsArray": [{"ref": "Wall/Renderer"}, null]}},
            {"id": "Wall", "class": "GameObject", "fields": {"m_Name": "Wall", "m_IsActive": 1,
             "m_Component": [[4, {"ref": "Wall/Transform"}], [23, {"ref": "Wall/Renderer"}],
                             [192, {"ref": "Wall/Area"}]]}},
            {"id": "Wall/Transform", "class": "Transform", "fields": {"m_GameObject": {"ref": "Wall"}}},
            {"id": "Wall/Renderer", "class": "MeshRenderer", "fields": {"m_GameObject": {"ref": "Wall"}}},
            {"id": "Wall/Area", "class": "OcclusionArea", "fields": {"m_GameObject": {"ref": "Wall"},
             "m_Size": [4, 5, 6], "m_IsTargetVolume": false, "m_TargetResolution": 3}}
        ]})"));
    ASSERT_TRUE(Build(source.Path(), bundle.Path()));

    std::unique_ptr<SerializedFile> levelFile = OpenDataFile(bundle / "Data/mainData");
    ASSERT_TRUE(levelFile);
    EncodingProvider provider;
    Object* object = nullptr;
    levelFile->ReadObject(LocalIDOfClass(*levelFile, ClassID(Scene)), 0, kCreateDefault, false, object);
    Tolvu::Scene* scene = dynamic_pptr_cast<Tolvu::Scene>(object);
    ASSERT_NE(scene, nullptr);
    // 250 does not fit a signed byte, so a stored value read back as signed would show up here.
    EXPECT_EQ(scene->GetPVSData(), std::vector<UInt8>({1, 2, 250, 0, 7}));
    ASSERT_EQ(scene->GetPVSObjects().size(), 2u);
    // File ID 0 reads as the path ID.
    EXPECT_EQ(scene->GetPVSObjects()[0].GetInstanceID(), LocalIDOfClass(*levelFile, ClassID(MeshRenderer)));
    // A null reference keeps its slot and reads as instance ID 0. That is why the size above is 2
    // and not 1, and later renderers would keep their numbers.
    EXPECT_EQ(scene->GetPVSObjects()[1].GetInstanceID(), 0);
    DestroySingleObject(scene);

    // The pointer still holds the address of the scene destroyed above, so it is cleared before
    // the next read uses it.
    object = nullptr;
    levelFile->ReadObject(LocalIDOfClass(*levelFile, ClassID(OcclusionArea)), 0, kCreateDefault, false, object);
    OcclusionArea* area = dynamic_pptr_cast<OcclusionArea>(object);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->GetSize(), Vector3f(4, 5, 6));
    EXPECT_EQ(area->GetCenter(), Vector3f(0, 0, 0));  // not given: a fresh area's
    // The source gives no value for this flag, so true is the fresh object's own, while false and
    // 3 below come from the source.
    EXPECT_TRUE(area->GetIsViewVolume());
    EXPECT_FALSE(area->GetIsTargetVolume());
    EXPECT_EQ(area->GetTargetResolution(), 3);
    DestroySingleObject(area);
}

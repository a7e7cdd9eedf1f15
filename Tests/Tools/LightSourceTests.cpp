// A light and the level's render settings described in a level source are built with their
// stored names, and a skybox material takes its six textures from PNG files beside it.
#include "Common/TemporaryFolder.h"
#include "DataBuilderTestSupport.h"
#include "StoredReferenceReading.h"
#include "Runtime/BaseClasses/ObjectServices.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

using nlohmann::json;
namespace fs = std::filesystem;

namespace
{
}

// Builds one level with a sun, render settings and a sky material, then reads the light and
// settings from the level's file and the material and a texture from the shared assets. Values
// absent from the source are checked as well, as they must come out as the defaults.
TEST_F(DataBuilderTest, ALightTheRenderSettingsAndASkyboxAreBuiltFromTheirStoredNames)
{
    TemporaryFolder source;
    TemporaryFolder bundle;
    const ContentFolder content(source.Path());
    content.Write("Bundle.json", json::parse(R"({"levels": ["Level.json"]})"));
    const char* faces[6] = {"_FrontTex", "_BackTex", "_LeftTex", "_RightTex", "_UpTex", "_DownTex"};
    json assets = json::array();
    json texEnvs = json::array();
    // The six textures use the same PNG but have their own ids, such as "Sky_FrontTex", so each is
    // a separate object. The texture slots are a stored map, written as an array of [key, value]
    // pairs: [{"name": "_FrontTex"}, {"m_Texture": {"ref": "Sky_FrontTex"}}].
    for (int i = 0; i < 6; ++i)
    {
        const std::string id = std::string("Sky") + faces[i];
        assets.push_back({{"id", id}, {"class", "Texture2D"}, {"image", "Tiles.png"}, {"fields", {{"m_Name", id}}}});
        texEnvs.push_back(json::array({{{"name", faces[i]}}, {{"m_Texture", {{"ref", id}}}}}));
    }
    assets.push_back({{"id", "Sky"},
                      {"class", "Material"},
                      {"fields", {{"m_Name", "Sky"}, {"m_SavedProperties", {{"m_TexEnvs", texEnvs}}}}}});
    // A component is listed as its class ID and a reference: 4 for the Transform, 108 for the
    // Light. Each component refers back to its GameObject.
    json level = json::parse(R"({
        "objects": [
            {"id": "Settings", "class": "RenderSettings",
             "fields": {"m_AmbientLight": [0.1, 0.2, 0.3, 1], "m_Fog": true, "m_SkyboxMaterial": {"ref": "Sky"}}},
            {"id": "Sun", "class": "GameObject", "fields": {"m_Name": "Sun", "m_IsActive": 1,
             "m_Component": [[4, {"ref": "Sun/Transform"}], [108, {"ref": "Sun/Light"}]]}},
            {"id": "Sun/Transform", "class": "Transform", "fields": {"m_GameObject": {"ref": "Sun"}}},
            {"id": "Sun/Light", "class": "Light", "fields": {"m_GameObject": {"ref": "Sun"},
             "m_Type": 1, "m_Color": [1, 1, 1, 1], "m_Intensity": 0.5}}
        ]})");
    level["assets"] = assets;
    content.Write("Level.json", level);
    content.Write("Tiles.png", ReadBytes(fs::path(TOLVU_FIXTURES_DIR) / "Textures/Tiles.png"));
    ASSERT_TRUE(Build(source.Path(), bundle.Path()));

    std::unique_ptr<SerializedFile> levelFile = OpenDataFile(bundle / "Data/mainData");
    std::unique_ptr<SerializedFile> shared = OpenDataFile(bundle / "Data/sharedassets0.assets");
    ASSERT_TRUE(levelFile && shared);
    // File ID 0 means the file itself, so external files count from 1: the first in the list,
    // index 0, has file ID 1. Here 0 therefore also serves as "not found".
    int assetsFileID = 0;
    const std::vector<FileIdentifier>& externals = levelFile->GetExternalReferences();
    for (size_t i = 0; i < externals.size(); ++i)
        if (externals[i].pathName.find("sharedassets0.assets") != std::string::npos)
            assetsFileID = int(i) + 1;
    ASSERT_NE(assetsFileID, 0);

    EncodingProvider provider;
    Object* object = nullptr;
    levelFile->ReadObject(LocalIDOfClass(*levelFile, ClassID(Light)), 0, kCreateDefault, false, object);
    Light* light = dynamic_pptr_cast<Light>(object);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->GetType(), kLightDirectional);
    EXPECT_EQ(light->GetColor(), ColorRGBA(1, 1, 1, 1));
    // 0.5 has an exact binary form, so it can be compared without a tolerance.
    EXPECT_EQ(light->GetIntensity(), 0.5f);
    EXPECT_EQ(light->GetRange(), 10.0f);  // not given: a fresh light's
    EXPECT_EQ(light->GetCullingMask(), 0xFFFFFFFFu);
    DestroySingleObject(light);

    // Cleared before the next read, because it still points to the light that has just been
    // destroyed.
    object = nullptr;
    levelFile->ReadObject(LocalIDOfClass(*levelFile, ClassID(RenderSettings)), 0, kCreateDefault, false, object);
    RenderSettings* settings = dynamic_pptr_cast<RenderSettings>(object);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->GetAmbientLight(), ColorRGBA(0.1f, 0.2f, 0.3f, 1));
    EXPECT_TRUE(settings->GetFog());
    // The source gives neither the fog mode nor the halo strength; both are defaults.
    EXPECT_EQ(settings->GetFogMode(), 3);
    EXPECT_EQ(settings->GetHaloStrength(), 0.5f);
    // The sky is the one material in these assets, so looking it up by class is unambiguous.
    const SInt32 skyID = LocalIDOfClass(*shared, ClassID(Material));
    ASSERT_NE(skyID, 0);
    // A reference into another file reads back as file ID * 100000 + local ID: file ID 1 and local
    // ID 8 would give 100008.
    EXPECT_EQ(settings->GetSkyboxMaterialPPtr().GetInstanceID(), assetsFileID * 100000 + skyID);
    DestroySingleObject(settings);

    // The material names its six textures in its own file (file ID 0 reads as the path ID).
    object = nullptr;
    shared->ReadObject(skyID, 0, kCreateDefault, false, object);
    Material* sky = dynamic_pptr_cast<Material>(object);
    ASSERT_NE(sky, nullptr);
    const TolvuPropertySheet::TexEnvMap& envs = sky->GetSavedProperties().m_TexEnvs;
    ASSERT_EQ(envs.size(), 6u);
    std::set<int> textures;
    for (const char* face : faces)
    {
        auto it = envs.find(FastPropertyName(face));
        ASSERT_NE(it, envs.end()) << face;
        // A set drops duplicates, so six entries at the end prove that no two slots share a
        // texture. A slot without a texture would add 0, which is ruled out separately.
        textures.insert(it->second.m_Texture.GetInstanceID());
    }
    EXPECT_EQ(textures.size(), 6u);
    EXPECT_EQ(textures.count(0), 0u);
    DestroySingleObject(sky);

    object = nullptr;
    // Any of the six would do, as they come from the same 4 x 2 image. The reference lies in the
    // same file, so its instance ID serves directly as the local ID to read.
    shared->ReadObject(*textures.begin(), 0, kCreateDefault, false, object);
    Texture2D* texture = dynamic_pptr_cast<Texture2D>(object);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetDataWidth(), 4);
    EXPECT_EQ(texture->GetDataHeight(), 2);
    DestroySingleObject(texture);
}

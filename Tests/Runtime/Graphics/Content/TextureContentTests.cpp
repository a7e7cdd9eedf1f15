#include "PlatformDependent/iPhonePlayer/GLESFunctions.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureUploadGLES.h"
#include "Runtime/Misc/CaptureScreenshot.h"
#include "Runtime/Misc/ShaderSetup.h"
#include "Runtime/Serialize/BundleLayout.h"
#include "Runtime/Shaders/BuiltinTextures.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Common/ScriptlessContent.h"
#include "Common/LinkedClasses.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerHooks.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Utilities/File.h"
#include "Tools/DataBuilder/DataBuilder.h"

#include "../../GfxDevice/MesaContext.h"
#include "Common/LogCapture.h"
#include "Common/TemporaryFolder.h"

#include <GLES/glext.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A level built by the data builder with a texture made from a PNG of its content, loaded
// at start-up through the loading thread as the player loads its first level, with Mesa's
// OpenGL ES as the device.
namespace
{
namespace fs = std::filesystem;
using nlohmann::json;

Texture2D* FindTexture(const std::string& name)
{
    std::vector<Object*> found;
    Object::FindAllDerivedObjects(ClassID(Texture2D), &found);
    for (Object* object : found)
        if (name == object->GetName())
            return static_cast<Texture2D*>(object);
    return nullptr;
}

std::vector<bool> g_LiveAtUpload;

void RecordUpload(const Texture2DUpload& upload)
{
    g_LiveAtUpload.push_back(FindTexture("Tiles") != nullptr);
    UploadTexture2DGLES(upload);
}

void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(WriteFileBytes(path.string(), text));
}

class TextureContent : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mesa.IsReady()) << mesa.Error();
        home = std::make_unique<ScopedEnvironment>("TOLVU_HOME", homeFolder.Path().c_str());
        Object::ClearClassRegistry();
        RegisterLinkedClasses();
        Object::InitializeClasses();
        ResetPlayerHooks();
        ResetEngineGraphicsInitialized();
        InitGraphicsCaps(GetGraphicsCaps());
        device = std::make_unique<GfxDevice>();
        SetGfxDevice(device.get());
        SetUploadTexture2DFunction(&RecordUpload);
        g_LiveAtUpload.clear();
    }
    void TearDown() override
    {
        DeletePreloadManager();
        DestroyAllObjects();
        delete GetPersistentManagerPtr();
        ResetLoadedLevelState(-1);
        SetCurrentDirectory("");
        ResetPlayerHooks();
        SetUploadTexture2DFunction(nullptr);
        SetGfxDevice(nullptr);
        device.reset();
    }

    // Level 0 of the GL texture of the name, as RGBA bytes, bottom row first.
    std::vector<uint8_t> ReadBack(int name, int width, int height)
    {
        const GLESFunctions& gl = GetGLESFunctions();
        GLuint framebuffer = 0;
        gl.genFramebuffers(1, &framebuffer);
        gl.bindFramebuffer(GL_FRAMEBUFFER_OES, framebuffer);
        gl.framebufferTexture2D(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, GLuint(name), 0);
        EXPECT_EQ(gl.checkFramebufferStatus(GL_FRAMEBUFFER_OES), GLenum(GL_FRAMEBUFFER_COMPLETE_OES));
        std::vector<uint8_t> pixels(size_t(width) * height * 4, 0xCD);
        gl.pixelStorei(GL_PACK_ALIGNMENT, 1);
        gl.readPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        gl.bindFramebuffer(GL_FRAMEBUFFER_OES, mesa.Framebuffer());
        gl.deleteFramebuffers(1, &framebuffer);
        return pixels;
    }

    MesaContext mesa;
    std::unique_ptr<GfxDevice> device;
    TemporaryFolder content, bundle, homeFolder;
    std::unique_ptr<ScopedEnvironment> home;
};

TEST_F(TextureContent, ALevelsTextureFromAPNGLoadsAndUploadsHeadless)
{
    // The fixture Tests/Fixtures/Textures/Tiles.png (4 x 2 RGBA, pixels in the README there)
    // beside the level, as a texture that does not keep its pixels.
    std::string png;
    ASSERT_TRUE(ReadFileBytes(TOLVU_FIXTURES_DIR "/Textures/Tiles.png", png));
    WriteText(fs::path(content.Path()) / "Levels/Tiles.png", png);
    const json level = json::parse(R"({
        "objects": [{"id": "Holder", "class": "GameObject", "fields": {"m_Name": "Holder"}}],
        "assets": [{"id": "Tiles", "class": "Texture2D", "image": "Tiles.png",
                    "fields": {"m_Name": "Tiles", "m_IsReadable": false}}]})");
    WriteText(fs::path(content.Path()) / "Levels/First.json", level.dump());
    WriteText(fs::path(content.Path()) / "Bundle.json", R"({"levels": ["Levels/First.json"]})");
    DataBuildOptions options;
    options.contentFolder = content.Path();
    options.bundleFolder = bundle.Path();
    {
        LogCapture buildLog;
        ASSERT_TRUE(BuildBundleData(options)) << (buildLog.Count() ? buildLog.Entries()[0].message : "");
    }

    // The player's start-up stages up to the first level, as the shell runs them (the
    // engine registers the classes itself).
    Object::ClearClassRegistry();
    LogCapture log;
    new PathNamePersistentManager(0, 2);
    SetCurrentDirectory(bundle / "Data");
    ASSERT_TRUE(InitializeEngine());
    ASSERT_EQ(PreloadGlobalManagers("mainData"), "");
    ASSERT_TRUE(InitializeEngineGraphics());
    ASSERT_EQ(PlayerLoadGlobalManagers("mainData"), "");
    InstallEngineHooks();
    InstallScreenshotsAndTextureUploads();
    g_LiveAtUpload.clear();  // the built-in resources' own textures
    PlayerLoadFirstLevel();

    Texture2D* tiles = FindTexture("Tiles");
    ASSERT_NE(tiles, nullptr);
    EXPECT_TRUE(tiles->IsUploaded());
    EXPECT_EQ(g_LiveAtUpload, std::vector<bool>{false}) << "one upload, from the loading thread's queue";
    EXPECT_EQ(tiles->GetRawImageData(), nullptr) << "not readable: the pixels went with the upload";
    EXPECT_EQ(tiles->GetDataWidth(), 4);
    EXPECT_EQ(tiles->GetDataHeight(), 2);
    for (const LogCapture::Entry& entry : log.Entries())
        EXPECT_NE(entry.logType, int(kLogTypeError)) << entry.message;

    // Bottom row first, as the file's rows were turned around (RGBA).
    const std::vector<uint8_t> expected = {10,  20,  30,  255, 40, 50,  60, 255, 70, 80, 90,  255, 0,   0,   0,   0,
                                           255, 0,   0,   255, 0,  255, 0,  255, 0,  0,  255, 255, 255, 255, 255, 128};
    EXPECT_EQ(ReadBack(tiles->GetTextureID(), 4, 2), expected);

    // Its pixels are gone, so a reload (a change of texture quality) reads it again from its
    // file: what the device holds is replaced by the stored pixels, with no error.
    const std::vector<uint8_t> cleared(32, 0);
    device->SetTexture(0, unsigned(tiles->GetTextureID()), 2);
    GetGLESFunctions().texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, cleared.data());
    ASSERT_EQ(ReadBack(tiles->GetTextureID(), 4, 2), cleared);
    LogCapture reloadLog;
    tiles->ReloadToGfxDevice();
    EXPECT_EQ(reloadLog.Count(), 0u) << reloadLog.Entries()[0].message;
    EXPECT_EQ(ReadBack(tiles->GetTextureID(), 4, 2), expected);
    EXPECT_EQ(tiles->GetRawImageData(), nullptr) << "still not readable";
}
}

// The graphics start-up makes the built-in textures on the device, and a renderer without a
// material finds the default resources' diffuse material, which has its shader.
TEST_F(TextureContent, TheGraphicsStartUpMakesTheBuiltinTexturesAndFindsTheDefaultMaterial)
{
    DataBuildOptions options;
    options.contentFolder = CopyContentWithoutScriptFields(TOLVU_CONTENT_DIR, content.Path());
    options.bundleFolder = bundle.Path();
    {
        LogCapture buildLog;
        ASSERT_TRUE(BuildBundleData(options)) << (buildLog.Count() ? buildLog.Entries()[0].message : "");
    }
    Object::ClearClassRegistry();
    LogCapture log;
    // As the player starts: the default resources are found in the data folder.
    (new PathNamePersistentManager(0, 2))
        ->SetPathRemap(BundleLayout::kBuiltinResourcesPath,
                       (fs::path(bundle.Path()) / "Data" / BundleLayout::kBuiltinResourcesFile).string());
    SetCurrentDirectory(bundle / "Data");
    InstallShaders();
    ASSERT_TRUE(InitializeEngine());
    ASSERT_EQ(PreloadGlobalManagers("mainData"), "");
    EXPECT_FALSE(AreBuiltinTexturesCreated());
    ASSERT_TRUE(InitializeEngineGraphics());
    ASSERT_TRUE(AreBuiltinTexturesCreated());

    // The white texture: 4 x 4 texels of (255, 255, 255, 255) on the device.
    Texture2D* white = GetBuiltinWhiteTexture();
    ASSERT_NE(white, nullptr);
    EXPECT_TRUE(white->IsUploaded());
    EXPECT_EQ(ReadBack(white->GetTextureID(), 4, 4), std::vector<uint8_t>(64, 255));
    EXPECT_NE(GetBlackTextureName(), 0);
    EXPECT_EQ(GetDefaultTextureForDimension(2), GetDefaultTextureForDimension(5));
    EXPECT_NE(GetDefaultTextureForDimension(2), 0);

    Material* diffuse = GetBuiltinMaterial("Default-Diffuse.mat");
    ASSERT_NE(diffuse, nullptr) << (log.Count() ? log.Entries()[0].message : "");
    EXPECT_STREQ(diffuse->GetName(), "Default-Diffuse");
    ASSERT_NE(diffuse->GetShader(), nullptr);
    EXPECT_STREQ(diffuse->GetShader()->GetName(), "Diffuse");
    for (const LogCapture::Entry& entry : log.Entries())
        EXPECT_NE(entry.logType, int(kLogTypeError)) << entry.message;
    SetBuiltinMaterialLookup(nullptr);
}

/*
 * Builds bundles whose texture takes its pixels from a PNG, then checks the stored texture or the
 * refusal. Both tests write a small level with WriteTextureContent and run the build on temporary
 * folders. The first reads the texture back from the shared assets and compares its bytes with
 * those that TilesIn derives from the known pixels. The second changes one thing at a time in a
 * valid entry or its image, and expects a certain message and no output folder.
 */
#include "Common/LogCapture.h"
#include "Common/TemporaryFolder.h"
#include "DataBuilderTestSupport.h"
#include "Runtime/Graphics/Texture2D.h"

#include <filesystem>
#include <fstream>
#include <iterator>

using nlohmann::json;
namespace fs = std::filesystem;

// Texture entries whose pixels come from a PNG file beside their source. The image is the
// fixture Tests/Fixtures/Textures/Tiles.png: 4 x 2 RGBA, its pixels listed in the README there.
namespace
{
// The macro has to be a string literal, because an expected message below is joined from it at
// compile time.
const fs::path kTiles = fs::path(TOLVU_FIXTURES_DIR) / "Textures/Tiles.png";

// One level whose shared assets hold the texture entry; the image is copied beside it.
void WriteTextureContent(const ContentFolder& folder, const json& texture)
{
    // The level and the image both go into Levels, so an entry's "Tiles.png" is found relative to
    // the level file and not to the content root.
    folder.Write("Bundle.json", json::parse(R"({"levels": ["Levels/First.json"]})"));
    folder.Write("Levels/First.json", json{{"objects", json::array()}, {"assets", json::array({texture})}});
    folder.Write("Levels/Tiles.png", ReadBytes(kTiles));
}

// The pixels of the fixture in texture order (bottom row first), as RGBA.
const uint8_t kTilesRGBA[8][4] = {{10, 20, 30, 255},  {40, 50, 60, 255},  {70, 80, 90, 255},    {0, 0, 0, 0},
                                  {255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},     {255, 255, 255, 128}};

// Gives the pixel bytes expected for a format. ARGB32 puts alpha first, so the first pixel becomes
// 255, 10, 20, 30; RGB24 drops alpha, which leaves 24 bytes for the 8 pixels instead of 32. Other
// formats add nothing, so a new case needs its own branch here, or the comparison would cover no
// bytes.
std::vector<uint8_t> TilesIn(TextureFormat format)
{
    std::vector<uint8_t> bytes;
    for (const uint8_t* p : kTilesRGBA)
    {
        if (format == kTexFormatARGB32)
            bytes.insert(bytes.end(), {p[3], p[0], p[1], p[2]});
        else if (format == kTexFormatRGBA32)
            bytes.insert(bytes.end(), {p[0], p[1], p[2], p[3]});
        else if (format == kTexFormatRGB24)
            bytes.insert(bytes.end(), {p[0], p[1], p[2]});
    }
    return bytes;
}
}

TEST_F(DataBuilderTest, TexturesTakeTheirSizeAndPixelsFromAPNGBesideTheSource)
{
    struct Case
    {
        const char* what;
        json fields;
        TextureFormat format;
        bool mipMap;
        int completeSize;  // 4 x 2 level, plus 2 x 1 and 1 x 1 with the chain
    };
    // The first case names no format and expects ARGB32. With the chain, the levels of 8, 2 and 1
    // pixels take 32, 8 and 4 bytes at four bytes a pixel.
    const Case cases[] = {
        {"as decoded", json::object(), kTexFormatARGB32, false, 32},
        {"RGBA32 with mip chain", {{"m_TextureFormat", 4}, {"m_MipMap", true}}, kTexFormatRGBA32, true, 32 + 8 + 4},
        {"RGB24", {{"m_TextureFormat", 3}}, kTexFormatRGB24, false, 24},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TemporaryFolder source, bundle;
        // Copied because the cases are const and the settings common to all of them are added to
        // it.
        json fields = c.fields;
        fields["m_Name"] = "Tiles";
        fields["m_IsReadable"] = false;
        fields["m_TextureSettings"] = {{"m_FilterMode", 2}, {"m_WrapMode", 1}};
        WriteTextureContent(ContentFolder(source.Path()),
                     {{"id", "Tiles"}, {"class", "Texture2D"}, {"image", "Tiles.png"}, {"fields", fields}});
        LogCapture log;
        ASSERT_TRUE(Build(source.Path(), bundle.Path())) << (log.Count() ? log.Entries()[0].message : "");
        // A successful build must log nothing at all.
        EXPECT_EQ(log.Count(), 0u) << (log.Count() ? log.Entries()[0].message : "");

        std::unique_ptr<SerializedFile> shared = OpenDataFile(bundle / "Data/sharedassets0.assets");
        ASSERT_TRUE(shared);
        Object* object = nullptr;
        shared->ReadObject(2, 0, kCreateDefault, false, object);  // after the preload data
        Texture2D* texture = dynamic_pptr_cast<Texture2D>(object);
        ASSERT_NE(texture, nullptr);
        EXPECT_STREQ(texture->GetName(), "Tiles");
        EXPECT_EQ(texture->GetDataWidth(), 4);
        EXPECT_EQ(texture->GetDataHeight(), 2);
        EXPECT_EQ(texture->GetTextureFormat(), c.format);
        EXPECT_EQ(texture->HasMipMap(), c.mipMap);
        EXPECT_EQ(texture->GetImageCount(), 1);
        EXPECT_EQ(texture->GetDimension(), 2);
        EXPECT_EQ(texture->GetCompleteImageSize(), c.completeSize);
        EXPECT_FALSE(texture->GetIsReadable());
        EXPECT_EQ(texture->GetSettings().m_FilterMode, 2);
        EXPECT_EQ(texture->GetSettings().m_WrapMode, 1);
        ASSERT_NE(texture->GetRawImageData(), nullptr);
        // Holds the full-size level only. The smaller mip levels are covered by the size check
        // above, not by their contents.
        const std::vector<uint8_t> expected = TilesIn(c.format);
        EXPECT_EQ(std::vector<uint8_t>(texture->GetRawImageData(), texture->GetRawImageData() + expected.size()),
                  expected);
        DestroySingleObject(texture);
    }
}

TEST_F(DataBuilderTest, RefusesTextureImagesItCannotStore)
{
    const json texture = {{"id", "Tiles"}, {"class", "Texture2D"}, {"image", "Tiles.png"}};
    // Copies the valid entry and sets one key, so each case differs from it in a single respect.
    auto with = [&](const char* key, json value) {
        json changed = texture;
        changed[key] = std::move(value);
        return changed;
    };
    struct Case
    {
        const char* what;
        json entry;
        const char* message;
        const char* brokenImage = nullptr;  // written over Levels/Tiles.png
    };
    // Relative paths start at Levels: the first ".." of "../../Tiles.png" reaches the content root
    // and the second leaves it. The message for the missing file stops at the bracket, so what
    // follows in it is not checked.
    const Case cases[] = {
        {"another class", with("class", "BuilderTestAsset"),
         "Levels/First.json: object \"Tiles\": only a Texture2D takes its pixels from an image"},
        {"not a name", with("image", 3), "Levels/First.json: object \"Tiles\": \"image\" must name a PNG file beside "
                                         "the source"},
        {"outside the content", with("image", "../../Tiles.png"),
         "Levels/First.json: object \"Tiles\": the image \"../../Tiles.png\" is outside the content folder"},
        {"absolute path", with("image", kTiles.string()),
         "Levels/First.json: object \"Tiles\": the image \"" TOLVU_FIXTURES_DIR
         "/Textures/Tiles.png\" is outside the content folder"},
        {"a field the image sets", with("fields", {{"m_Width", 8}}),
         "Levels/First.json: object \"Tiles\" (Texture2D), field \"m_Width\": the builder sets this field"},
        {"a mip setting that is no bool", with("fields", {{"m_MipMap", 1}}),
         "Levels/First.json: object \"Tiles\", field \"m_MipMap\": expected true or false"},
        {"a compressed format", with("fields", {{"m_TextureFormat", 12}}),
         "Levels/First.json: object \"Tiles\", field \"m_TextureFormat\": an image is stored as Alpha8 (1), "
         "ARGB4444 (2), RGB24 (3), RGBA32 (4), ARGB32 (5) or RGB565 (7): the builder has no compressor"},
        {"missing file", with("image", "Missing.png"),
         "Levels/First.json: object \"Tiles\": the image cannot be read ("},
        {"not a PNG", texture,
         "Levels/First.json: object \"Tiles\": the image \"Tiles.png\" is not a PNG image the engine can decode",
         "GIF89a, not a PNG"},
        {"a PNG cut short", texture,
         "Levels/First.json: object \"Tiles\": the image \"Tiles.png\" is not a PNG image the engine can decode",
         ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TemporaryFolder source, bundle;
        ContentFolder folder(source.Path());
        WriteTextureContent(folder, c.entry);
        // A null pointer keeps the good image, and text replaces it. A string without characters
        // selects the first 60 bytes of the real PNG, enough for the 8-byte signature and the
        // 25-byte header chunk, so the file still begins like a PNG.
        if (c.brokenImage != nullptr)
            folder.Write("Levels/Tiles.png", *c.brokenImage ? std::string(c.brokenImage) : ReadBytes(kTiles).substr(0, 60));
        LogCapture log;
        EXPECT_FALSE(Build(source.Path(), bundle.Path()));
        EXPECT_TRUE(log.Contains(c.message)) << (log.Count() ? log.Entries()[0].message : std::string("no message"));
        // No case may leave a Data folder, including those that fail only when the image is read.
        EXPECT_FALSE(fs::exists(bundle / "Data"));
    }
}

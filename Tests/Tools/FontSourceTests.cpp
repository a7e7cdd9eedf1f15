/*
 * Builds content with a font entry through the data builder, reads the stored font, atlas and
 * material back, and compares them with what FreeType renders from the same file. A test puts its
 * content in a temporary folder, runs the build, opens the data file and reads objects by local
 * ID, which follows from their order in the file or, for the default resources, from fixed
 * numbers. Awake comes before the first glyph query on a font, and the test destroys the objects
 * it read. Refused entries are checked by their logged message and the absence of output.
 */
#include "Common/LogCapture.h"
#include "Common/ScriptlessContent.h"
#include "Common/TemporaryFolder.h"
#include "DataBuilderTestSupport.h"
#include "StoredReferenceReading.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/BundleLayout.h"
#include "Runtime/Shaders/Material.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

using nlohmann::json;
namespace fs = std::filesystem;

// Font entries baked from a TrueType file beside their source: Debian's DejaVu Sans, as the
// default content bakes it, copied into each test's own content.
namespace
{
const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The default content's entry of that id.
json DefaultResource(const std::string& id)
{
    std::ifstream in(std::string(TOLVU_CONTENT_DIR) + "/DefaultResources.json");
    // Parsing throws when the file is absent or malformed, so a wrong content folder shows up here
    // and not as a missing entry.
    const json resources = json::parse(in);
    for (const json& entry : resources["objects"])
        if (entry.value("id", "") == id)
            return entry;
    // An unknown id gives a null value. WriteFontContent cannot use that: erasing a key from a
    // null value throws.
    return json();
}

// One level whose shared assets hold the font shader, then the font entry; the font file
// is copied beside it.
json FontEntry(json record)
{
    // The record becomes the "font" object of the entry, so its keys appear in messages as
    // "font.size" or "font.file".
    return {{"id", "Sans"}, {"class", "Font"}, {"fields", {{"m_Name", "Sans"}}}, {"font", std::move(record)}};
}
void WriteFontContent(const ContentFolder& folder, const json& font)
{
    json shader = DefaultResource("Font.shader");
    // Here the shader is an ordinary asset of a level, which gets its local ID from its place in
    // the file. Local IDs stated in the source belong to the default resources.
    shader.erase("localID");
    folder.Write("Bundle.json", json::parse(R"({"levels": ["Levels/First.json"]})"));
    // The order fixes the local IDs that the tests read: 1 is the preload data, 2 the shader, 3
    // the font. It also makes the font "assets[1]" in messages.
    folder.Write("Levels/First.json", json{{"objects", json::array()}, {"assets", json::array({shader, font})}});
    // The font entry names its file relative to the level source, hence the copy in Levels. From
    // there "../" is still the content folder and "../../" has left it.
    folder.Write("Levels/DejaVuSans.ttf", ReadBytes(kDejaVu));
}

// FreeType, as the test renders the glyphs itself.
struct Face
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    explicit Face(int pixels)
    {
        // The checks are EXPECT because a fatal assertion cannot return from a constructor. A
        // failed step is reported, but construction goes on.
        EXPECT_EQ(FT_Init_FreeType(&library), 0);
        EXPECT_EQ(FT_New_Face(library, kDejaVu, 0, &face), 0);
        // A width of 0 means the same as the height, so the glyphs are square-scaled to the given
        // pixel size.
        EXPECT_EQ(FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels)), 0);
    }
    ~Face()
    {
        // The face goes first: closing the library also frees the faces opened from it, and the
        // handle would then be stale.
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
};

// Reads one object and hands it to the caller, who must destroy it with DestroySingleObject. A
// missing object or one of another class fails the test and gives null, so callers check the
// result before use.
template<class T>
T* ReadAs(SerializedFile& file, SInt32 localID)
{
    Object* object = nullptr;
    file.ReadObject(localID, 0, kCreateDefault, false, object);
    T* typed = dynamic_pptr_cast<T>(object);
    EXPECT_NE(typed, nullptr) << localID;
    // An object of the wrong class would have no owner once null is returned, so it is destroyed
    // here.
    if (typed == nullptr && object != nullptr)
        DestroySingleObject(object);
    return typed;
}
}

TEST_F(DataBuilderTest, AFontBakesEveryPrintableCharacterOfItsFileIntoOneAtlas)
{
    TemporaryFolder source, bundle;
    // With no "characters" given, the bake takes the printable ASCII range, 32 to 126, which the
    // loop below walks.
    WriteFontContent(ContentFolder(source.Path()), FontEntry({{"file", "DejaVuSans.ttf"}, {"size", 16}}));
    LogCapture log;
    ASSERT_TRUE(Build(source.Path(), bundle.Path())) << (log.Count() ? log.Entries()[0].message : "");

    EncodingProvider references;
    std::unique_ptr<SerializedFile> shared = OpenDataFile(bundle / "Data/sharedassets0.assets");
    ASSERT_TRUE(shared);
    // The preload data, the shader, the font, then its texture and material.
    Font* font = ReadAs<Font>(*shared, 3);
    Texture2D* atlas = ReadAs<Texture2D>(*shared, 4);
    Material* material = ReadAs<Material>(*shared, 5);
    ASSERT_TRUE(font && atlas && material);
    // A reference into the same file reads back as the plain local ID, so these can be compared
    // with the IDs passed to ReadAs.
    EXPECT_EQ(font->GetTexture().GetInstanceID(), 4);
    EXPECT_EQ(font->GetMaterial().GetInstanceID(), 5);
    EXPECT_EQ(material->GetShaderPPtr().GetInstanceID(), 2);
    font->Awake(0);

    Face ft(16);
    const FT_Size_Metrics& metrics = ft.face->size->metrics;
    // FreeType gives these metrics in 1/64 pixel; the shift makes whole pixels, for example 960 >>
    // 6 = 15.
    const int ascender = int(metrics.ascender >> 6);
    EXPECT_FALSE(font->IsGridFont());
    EXPECT_EQ(font->GetFontSize(), 16);
    EXPECT_FLOAT_EQ(font->GetLineSpacing(), float(metrics.height >> 6));
    EXPECT_FLOAT_EQ(font->GetAscent(), float(ascender));

    const int w = atlas->GetDataWidth(), h = atlas->GetDataHeight();
    EXPECT_EQ(atlas->GetTextureFormat(), kTexFormatAlpha8);
    EXPECT_FALSE(atlas->HasMipMap());
    // A power of two shares no bit with the number below it: 256 & 255 is 0, but 384 & 383 is 256.
    // The test for more than 0 is needed because 0 would pass the bit test.
    EXPECT_TRUE(w > 0 && (w & (w - 1)) == 0 && w <= 2048);
    EXPECT_TRUE(h > 0 && (h & (h - 1)) == 0 && h <= 2048);
    const uint8_t* pixels = atlas->GetRawImageData();
    ASSERT_NE(pixels, nullptr);

    // 126 - 32 + 1 = 95. The space is counted too, although it has no bitmap.
    ASSERT_EQ(font->GetCharacterRects().size(), 95u);
    // A glyph's place in the atlas in whole texels, with y counted upwards from the bottom row.
    struct Box
    {
        int x, y, w, h;
    };
    std::vector<Box> boxes;
    for (int c = 32; c <= 126; ++c)
    {
        SCOPED_TRACE(c);
        EXPECT_TRUE(font->ContainsGlyph(UInt16(c)));
        ASSERT_EQ(FT_Load_Char(ft.face, FT_ULong(c), FT_LOAD_RENDER), 0);
        // The slot belongs to the face and is overwritten by the next FT_Load_Char, so the
        // comparisons with it must finish within this round of the loop.
        const FT_GlyphSlot slot = ft.face->glyph;
        const int rows = int(slot->bitmap.rows), width = int(slot->bitmap.width);
        // Adding 32, half a pixel in 1/64 units, rounds to the nearest pixel: 616 is 9.625 pixels,
        // and (616 + 32) >> 6 = 10.
        EXPECT_FLOAT_EQ(font->GetAdvance(UInt16(c)), float((slot->advance.x + 32) >> 6));
        Rectf vert, uv;
        bool flipped;
        font->GetGlyphRects(UInt16(c), 0, 0, vert, uv, flipped);
        // The rectangle starts at the glyph's top, measured down from the top of the line, and has
        // a negative height. With an ascender of 15, a bitmap top of 12 and 12 rows, y is -(15 -
        // 12) = -3 and the height -12, so it ends at -15, the baseline.
        EXPECT_EQ(vert, Rectf(float(slot->bitmap_left), float(-(ascender - slot->bitmap_top)), float(width),
                              float(-rows)));
        // A glyph without ink, such as the space, has metrics but no texels to compare, and it
        // takes no part in the overlap check.
        if (rows == 0 || width == 0)
            continue;
        // The UV rectangle covers exactly the bitmap, in whole texels from the bottom left.
        const Box box = {int(uv.x * w + 0.5f), int(uv.y * h + 0.5f), int(uv.width * w + 0.5f),
                         int(uv.height * h + 0.5f)};
        ASSERT_EQ(box.w, width);
        ASSERT_EQ(box.h, rows);
        // This has to be a fatal check, since the loops below index the raw pixels with the box
        // and would otherwise read outside the atlas.
        ASSERT_TRUE(box.x >= 0 && box.y >= 0 && box.x + box.w <= w && box.y + box.h <= h);
        // Stored bottom row first: the bitmap's top row is the box's highest.
        for (int r = 0; r < rows; ++r)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(pixels[size_t(box.y + rows - 1 - r) * size_t(w) + size_t(box.x + x)],
                          slot->bitmap.buffer[r * slot->bitmap.pitch + x])
                    << "row " << r << " column " << x;
        boxes.push_back(box);
    }
    // Each pair is compared once. Two boxes are apart if one ends at or before the other's start
    // on either axis, so touching edges are allowed: x 0 with width 8 beside x 8 passes. The
    // indices reported count boxes, not character codes, as glyphs without ink were skipped.
    for (size_t i = 0; i < boxes.size(); ++i)
        for (size_t j = i + 1; j < boxes.size(); ++j)
        {
            const Box& a = boxes[i];
            const Box& b = boxes[j];
            EXPECT_TRUE(a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y)
                << i << " overlaps " << j;
        }

    // Kerning as FreeType gives it for the pair.
    FT_Vector delta;
    ASSERT_EQ(FT_Get_Kerning(ft.face, FT_Get_Char_Index(ft.face, 'A'), FT_Get_Char_Index(ft.face, 'V'),
                             FT_KERNING_DEFAULT, &delta),
              0);
    // Starts at 0, the value the comparison below expects for a pair FreeType does not kern.
    // Otherwise the 1/64 units are divided out: -64 becomes -1 pixel.
    float value = 0;
    const bool found = font->FindKerning('A', 'V', value);
    EXPECT_EQ(found, delta.x != 0);
    EXPECT_FLOAT_EQ(value, float(delta.x) / 64);
    // Without this, a font in which the pair has no kerning would satisfy the two checks above
    // with nothing but zeros.
    EXPECT_TRUE(found) << "DejaVu Sans kerns A and V";

    DestroySingleObject(font);
    DestroySingleObject(atlas);
    DestroySingleObject(material);
}

TEST_F(DataBuilderTest, FontsBakeOnlyTheGivenCharactersAndWithoutKerningOnRequest)
{
    TemporaryFolder source, bundle;
    // Ranges include both ends: 65 to 70 is 'A' to 'F', and a single character is a range with
    // equal ends. The pairs begin with numbers, so the JSON library keeps them as arrays; pairs
    // beginning with strings would become an object.
    WriteFontContent(ContentFolder(source.Path()),
                 FontEntry({{"file", "DejaVuSans.ttf"}, {"size", 24}, {"characters", {{65, 70}, {0x263A, 0x263A}}},
                            {"kerning", false}, {"padding", 0}}));
    LogCapture log;
    ASSERT_TRUE(Build(source.Path(), bundle.Path())) << (log.Count() ? log.Entries()[0].message : "");
    EncodingProvider references;
    std::unique_ptr<SerializedFile> shared = OpenDataFile(bundle / "Data/sharedassets0.assets");
    Font* font = ReadAs<Font>(*shared, 3);
    ASSERT_NE(font, nullptr);
    font->Awake(0);
    EXPECT_EQ(font->GetFontSize(), 24);
    EXPECT_TRUE(font->ContainsGlyph('A'));
    EXPECT_TRUE(font->ContainsGlyph('F'));
    // 'G' is 71, one past the end of the range, and the space is not added unless it is asked for.
    EXPECT_FALSE(font->ContainsGlyph('G'));
    EXPECT_FALSE(font->ContainsGlyph(' '));
    // Beyond the direct table, from the sorted extra glyphs.
    EXPECT_TRUE(font->ContainsGlyph(0x263A));
    EXPECT_TRUE(font->GetKerningValues().empty());
    DestroySingleObject(font);
}

TEST_F(DataBuilderTest, RefusesFontsItCannotBake)
{
    const json good = {{"file", "DejaVuSans.ttf"}, {"size", 16}};
    // Copies the good record and replaces or adds one key, so that a case differs from a working
    // entry in that key alone.
    auto with = [&](const char* key, json value) {
        json changed = good;
        changed[key] = std::move(value);
        return FontEntry(changed);
    };
    struct Case
    {
        const char* what;
        json entry;
        const char* message;
        // Optional because an empty string is a case of its own: no value keeps the copied font,
        // while an empty string leaves a file of 0 bytes.
        std::optional<std::string> brokenFont = std::nullopt;  // written over Levels/DejaVuSans.ttf
    };
    const std::string where = "Levels/First.json: object \"Sans\"";
    // Limits are tried just outside: sizes 0 and 257, and 0x10000 after the last 16-bit code. The
    // damaged font gives its length, 27, because its first byte is zero and a plain literal would
    // end there, repeating the empty file. The missing file's message stops at "(", before the
    // system's reason. In the overflow case, 95 glyphs share 2048 x 2048 texels, about 210 x 210
    // each with padding.
    const Case cases[] = {
        {"another class", json{{"id", "Sans"}, {"class", "Texture2D"}, {"font", good}},
         "Levels/First.json: object \"Sans\": only a Font bakes its glyphs from a font file (\"font\")"},
        {"missing file", with("file", "Missing.ttf"),
         "Levels/First.json: object \"Sans\", field \"font.file\": the font \"Missing.ttf\" cannot be read ("},
        {"outside the content", with("file", "../../DejaVuSans.ttf"),
         "Levels/First.json: object \"Sans\", field \"font.file\": the font \"../../DejaVuSans.ttf\" is outside the "
         "content folder"},
        {"damaged file", FontEntry(good),
         "Levels/First.json: object \"Sans\", field \"font.file\": the font \"DejaVuSans.ttf\" is not a TrueType font "
         "FreeType can read",
         std::string("\x00\x01\x00\x00 not the rest of a font", 27)},
        {"empty file", FontEntry(good),
         "Levels/First.json: object \"Sans\", field \"font.file\": the font \"DejaVuSans.ttf\" is not a TrueType font "
         "FreeType can read",
         std::string()},
        {"size 0", with("size", 0),
         "Levels/First.json: object \"Sans\", field \"font.size\": expected a whole number from 1 to 256"},
        {"size 257", with("size", 257),
         "Levels/First.json: object \"Sans\", field \"font.size\": expected a whole number from 1 to 256"},
        {"no size", FontEntry({{"file", "DejaVuSans.ttf"}}),
         "Levels/First.json: object \"Sans\", field \"font.size\": the pixel size is missing"},
        {"empty character set", with("characters", json::array()),
         "Levels/First.json: object \"Sans\", field \"font.characters\": an empty character set"},
        {"reversed range", with("characters", {{70, 65}}),
         "Levels/First.json: object \"Sans\", field \"font.characters\": each range is [first, last]"},
        {"beyond 16 bits", with("characters", {{65, 0x10000}}),
         "Levels/First.json: object \"Sans\", field \"font.characters\": each range is [first, last]"},
        {"atlas overflow", FontEntry({{"file", "DejaVuSans.ttf"}, {"size", 256}, {"padding", 64}}),
         "Levels/First.json: object \"Sans\", field \"font.size\": the glyphs do not fit one 2048 x 2048 atlas"},
        {"a field the bake sets", json{{"id", "Sans"}, {"class", "Font"}, {"font", good},
                                       {"fields", {{"m_LineSpacing", 3}}}},
         "Levels/First.json: object \"Sans\" (Font), field \"m_LineSpacing\": the builder sets this field"},
        {"no id", json{{"class", "Font"}, {"font", good}},
         "Levels/First.json: assets[1]: a baked font needs an \"id\""},
        {"a local ID outside the default resources", with("texture", {{"localID", 5}}),
         "Levels/First.json: object \"Sans\", field \"font.texture.localID\": only default resources give their "
         "local IDs"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TemporaryFolder source, bundle;
        ContentFolder folder(source.Path());
        WriteFontContent(folder, c.entry);
        // Must follow WriteFontContent, which puts the good font under the same name.
        if (c.brokenFont)
            folder.Write("Levels/DejaVuSans.ttf", *c.brokenFont);
        LogCapture log;
        EXPECT_FALSE(Build(source.Path(), bundle.Path()));
        EXPECT_TRUE(log.Contains(c.message)) << (log.Count() ? log.Entries()[0].message : std::string("no message"));
        // A refused build must not leave a partial data folder behind.
        EXPECT_FALSE(fs::exists(bundle / "Data"));
    }
}

// The default content's "Arial.ttf" is DejaVu Sans at 16 pixels, with its texture and
// "Font.mat" under the local IDs the built-in resource table gives them, referring to each
// other and to the built-in "Font" shader.
TEST_F(DataBuilderTest, TheDefaultFontIsBakedIntoTheDefaultResources)
{
    TemporaryFolder bundle, content;
    DataBuildOptions options;
    options.contentFolder = CopyContentWithoutScriptFields(TOLVU_CONTENT_DIR, content.Path());
    options.bundleFolder = bundle.Path();
    LogCapture log;
    ASSERT_TRUE(BuildBundleData(options)) << (log.Count() ? log.Entries()[0].message : "");
    EncodingProvider references;
    std::unique_ptr<SerializedFile> resources =
        OpenDataFile(bundle / (std::string("Data/") + BundleLayout::kBuiltinResourcesFile));
    ASSERT_TRUE(resources);
    // These IDs are fixed numbers, unlike the 3, 4 and 5 of a level's assets, which come from the
    // order in the file. The shader the material refers to is 10101 in the same file.
    Font* font = ReadAs<Font>(*resources, 10102);
    Texture2D* atlas = ReadAs<Texture2D>(*resources, 10103);
    Material* material = ReadAs<Material>(*resources, 10100);
    ASSERT_TRUE(font && atlas && material);
    EXPECT_STREQ(font->GetName(), "Arial");
    EXPECT_EQ(font->GetTexture().GetInstanceID(), 10103);
    EXPECT_EQ(font->GetMaterial().GetInstanceID(), 10100);
    EXPECT_EQ(material->GetShaderPPtr().GetInstanceID(), 10101);
    font->Awake(0);
    EXPECT_EQ(font->GetFontSize(), 16);
    for (int c = 32; c <= 126; ++c)
        EXPECT_TRUE(font->ContainsGlyph(UInt16(c))) << c;
    EXPECT_EQ(atlas->GetTextureFormat(), kTexFormatAlpha8);
    DestroySingleObject(font);
    DestroySingleObject(atlas);
    DestroySingleObject(material);
}

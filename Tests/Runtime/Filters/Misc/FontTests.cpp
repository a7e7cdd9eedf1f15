/*
 * Checks a font from its stored form to its lookups: the type tree and bytes it writes, how a
 * character code becomes a glyph, an advance and a UV cell, and what is logged when a request is
 * refused. A typical test makes a font through the fixture, fills in fields or lists directly,
 * calls Awake(0) and then queries it. Expected bytes are put together by hand, independently of
 * the serializer, so a change in field order, width or padding shows up as a mismatch. Log
 * captures are opened just before the call under test, so that set-up messages are not counted.
 */
#include "FontTestSupport.h"

#include "Common/LogCapture.h"
#include "Common/StoredFormTestSupport.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/PlayerHooks.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

#include <cstring>

namespace
{
// Owns the objects a test makes. TearDown runs even after a failed ASSERT leaves the test body, so
// tests need no clean-up of their own and must not destroy these objects themselves.
class FontTest : public RegisteredClassesTest
{
protected:
    void TearDown() override
    {
        for (Object* object : m_Made)
            DestroySingleObject(object);
        // The hook is global state. The one installed below counts through a pointer to a local of
        // the test body, so it must not stay set for later tests.
        GetEngineServiceHooks().flushTextMeshes = nullptr;
    }
    // Resets the object but does not awaken it, so a test can still change fields and has to call
    // Awake(0) itself before lookups that depend on them.
    template<class T>
    T* Make()
    {
        T* object = NewObject<T>();
        object->Reset();
        m_Made.push_back(object);
        return object;
    }
    // Destroyed in order of creation, so a font made before its texture goes first.
    std::vector<Object*> m_Made;
};

// Little-endian pieces of a stored form, written from the field table.
struct Bytes
{
    std::vector<UInt8> data;
    void U8(UInt8 v) { data.push_back(v); }
    // Low byte first: 0x0141 is stored as 41 01. The narrowing cast drops the high byte.
    void U16(UInt16 v)
    {
        U8(UInt8(v));
        U8(UInt8(v >> 8));
    }
    void U32(UInt32 v)
    {
        for (int i = 0; i < 4; ++i)
            data.push_back(UInt8(v >> (8 * i)));
    }
    void F32(float v)
    {
        UInt32 bits;
        // Copies the bit pattern; a cast would convert the value and turn 0.5f into 0. Here 0.5f
        // gives 0x3F000000, stored as 00 00 00 3F.
        std::memcpy(&bits, &v, 4);
        U32(bits);
    }
    // Pads with zeros to a multiple of four counted from the start of data, so the buffer has to
    // begin where the stored form begins. An aligned buffer gains nothing.
    void Align()
    {
        while (data.size() % 4 != 0)
            data.push_back(0);
    }
    // The length excludes padding and there is no terminator: "F" becomes 01 00 00 00 46 00 00 00.
    void String(const std::string& s)
    {
        U32(UInt32(s.size()));
        data.insert(data.end(), s.begin(), s.end());
        Align();
    }
};
} // namespace

TEST_F(FontTest, TheTypeTreeListsTheEighteenFieldsInOrderWithTheirFlagsAndVersions)
{
    Font* font = Make<Font>();
    TypeTreeNode root;
    GenerateTypeTree(*font, &root);
    EXPECT_EQ(root.m_Type, "Font");
    EXPECT_EQ(root.m_Version, 3);
    struct Row
    {
        const char* name;
        const char* type;
        TransferMetaFlags flags;
    };
    const Row rows[] = {
        {"m_Name", "string", 1},
        {"m_AsciiStartOffset", "int", 0},
        {"m_FontCountX", "int", 0},
        {"m_FontCountY", "int", 0},
        {"m_Kerning", "float", 0},
        {"m_LineSpacing", "float", 0},
        {"m_PerCharacterKerning", "vector", 0x40000},
        {"m_ConvertCase", "int", 0},
        {"m_DefaultMaterial", "PPtr<Material>", 0},
        {"m_CharacterRects", "vector", 1},
        {"m_Texture", "PPtr<Texture>", 1},
        {"m_KerningValues", "map", 1},
        {"m_GridFont", "bool", 1},
        {"m_FontData", "vector", 1},
        {"m_FontSize", "float", 1},
        {"m_Ascent", "float", 1},
        {"m_DefaultStyle", "unsigned int", 1},
        {"m_FontNames", "vector", 1},
    };
    // Has to be fatal: the loop indexes rows once per child, and an extra child would read past
    // the table.
    ASSERT_EQ(root.m_Children.size(), std::size(rows));
    size_t i = 0;
    for (const TypeTreeNode& child : root.m_Children)
    {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(child.m_Name, rows[i].name);
        EXPECT_EQ(child.m_Type, rows[i].type);
        // The two alignment flags are masked out, so the table's flag column does not cover them.
        EXPECT_EQ(child.m_MetaFlag & ~TransferMetaFlags(kAnyChildUsesAlignBytesFlag | kAlignBytesFlag), rows[i].flags);
        ++i;
    }
    // A vector's element type sits two levels down, under its Array node's data child.
    const TypeTreeNode* info = root.FindPath("m_CharacterRects.Array.data");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->m_Type, "CharacterInfo");
    EXPECT_EQ(info->m_Version, 2);
    const char* infoFields[] = {"index", "uv", "vert", "width"};
    ASSERT_EQ(info->m_Children.size(), 4u);
    i = 0;
    for (const TypeTreeNode& child : info->m_Children)
        EXPECT_EQ(child.m_Name, infoFields[i++]);
    EXPECT_EQ(info->FindChild("index")->m_Type, "unsigned int");
    const TypeTreeNode* pair = root.FindPath("m_KerningValues.Array.data");
    // The map's element is a pair whose key is itself a pair, hence first.first and first.second
    // for the two code units.
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->FindPath("first.first")->m_Type, "UInt16");
    EXPECT_EQ(pair->FindPath("first.second")->m_Type, "UInt16");
    EXPECT_EQ(pair->FindChild("second")->m_Type, "float");
}

TEST_F(FontTest, AFreshFontIsWrittenAsTheFieldTableGivesItAndReadsBackItsOwnBytes)
{
    Font* font = Make<Font>();
    font->SetName("F");
    font->GetPerCharacterKerning().push_back({65, 0.5f});
    // The nine floats of the glyph all differ, so two swapped members cannot cancel out in the
    // byte comparison.
    CharacterInfo glyph;
    glyph.index = 66;
    glyph.uv = Rectf(0.25f, 0.5f, 0.125f, 0.0625f);
    glyph.vert = Rectf(1, -2, 3, -4);
    glyph.width = 5;
    font->GetCharacterRects().push_back(glyph);
    font->GetKerningValuesForWriting()[{0x41, 0x56}] = -1.5f;
    font->SetFontSize(16);

    Bytes b;
    b.String("F");
    b.U32(0);           // m_AsciiStartOffset
    b.U32(16);          // m_FontCountX
    b.U32(16);          // m_FontCountY
    b.F32(1.0f);        // m_Kerning
    b.F32(0.1f);        // m_LineSpacing
    b.U32(1);           // m_PerCharacterKerning: one pair
    b.U32(65);
    b.F32(0.5f);
    b.U32(0);           // m_ConvertCase
    b.U32(0);           // m_DefaultMaterial: file ID, path ID
    b.U32(0);
    b.U32(1);           // m_CharacterRects: one glyph
    b.U32(66);
    // In order: uv x, y, width, height, the same four of vert, then the advance. With the index
    // before them a glyph takes 40 bytes.
    for (float v : {0.25f, 0.5f, 0.125f, 0.0625f, 1.0f, -2.0f, 3.0f, -4.0f, 5.0f})
        b.F32(v);
    b.U32(0);           // m_Texture
    b.U32(0);
    b.U32(1);           // m_KerningValues: one pair of pairs
    b.U16(0x41);
    b.U16(0x56);
    b.F32(-1.5f);
    // The flag is a single byte with no padding after it, so the length that follows starts off a
    // four-byte boundary. One byte plus four leaves three zeros for the Align below to add.
    b.U8(1);            // m_GridFont
    b.U32(0);           // m_FontData: empty, then aligned
    b.Align();
    b.F32(16.0f);       // m_FontSize as a float
    b.F32(0);           // m_Ascent
    b.U32(0);           // m_DefaultStyle
    b.U32(0);           // m_FontNames
    EXPECT_EQ(StoredFormTest::Write(*font), b.data);

    Font* copy = Make<Font>();
    // Comparing the result with the full size catches a read that stops early, even if the fields
    // it reached are right.
    EXPECT_EQ(StoredFormTest::Read(*copy, b.data), b.data.size());
    EXPECT_EQ(copy->GetFontSize(), 16);
    // Writing the copy again covers the fields that are not compared through a getter here.
    EXPECT_EQ(StoredFormTest::Write(*copy), b.data);
}

TEST_F(FontTest, TheDefaultGridMapsCodeSeventeenToColumnOneRowOne)
{
    Font* font = Make<Font>();
    font->Awake(0);
    Rectf vert, uv;
    // Starts as true so that the check below proves the call writes it.
    bool flipped = true;
    // With 16 columns, code 17 is 1 x 16 + 1: row 1, column 1.
    font->GetGlyphRects(17, 0, 0, vert, uv, flipped);
    EXPECT_EQ(vert, Rectf(0, 0, 1, -1));
    EXPECT_FALSE(flipped);
    EXPECT_FLOAT_EQ(uv.x, 1.0f / 16);
    // Rows count from the top while v grows upwards, so the lower edge of row 1 is at 1 - 2/16 =
    // 0.875.
    EXPECT_FLOAT_EQ(uv.y, 1.0f - 2.0f / 16);
    EXPECT_FLOAT_EQ(uv.width, 1.0f / 16);
    EXPECT_FLOAT_EQ(uv.height, 1.0f / 16);
    // The 16 by 16 grid has 256 cells, so 255 is the last code with one.
    EXPECT_TRUE(font->ContainsGlyph(255));
    EXPECT_FALSE(font->ContainsGlyph(256));
    // Grid advances: the kerning multiplier, or a per-character advance times it.
    font->SetKerning(2.0f);
    font->GetPerCharacterKerning().push_back({65, 0.25f});
    font->Awake(0);
    EXPECT_FLOAT_EQ(font->GetAdvance('A'), 0.5f);
    EXPECT_FLOAT_EQ(font->GetAdvance('B'), 2.0f);
    EXPECT_FLOAT_EQ(font->GetTabAdvance(), 2.0f);
}

TEST_F(FontTest, CaseConversionCutsTheCodeUnitToItsLowByte)
{
    Font* font = Make<Font>();
    font->SetConvertCase(1);
    // 0x0161 is cut to 0x61, which is 'a', and then raised to 'A'.
    EXPECT_EQ(font->MapCharacter(0x0161), 'A');
    font->SetAsciiStartOffset(32);
    // The offset is subtracted after the case conversion: 65 - 32 = 33. Subtracting first would
    // change which letter is converted.
    EXPECT_EQ(font->MapCharacter(0x0161), 'A' - 32);
    font->SetConvertCase(2);
    EXPECT_EQ(font->MapCharacter('Q'), 'q' - 32);
    font->SetConvertCase(0);
    // Without conversion the high byte survives: 353 - 32 = 321.
    EXPECT_EQ(font->MapCharacter(0x0161), 0x0161 - 32);
}

TEST_F(FontTest, AGlyphWithIndexMinusOneTakesItsPositionAndWidthZeroMeansMissing)
{
    Font* font = Make<Font>();
    font->SetGridFont(false);
    std::vector<CharacterInfo>& rects = font->GetCharacterRects();
    for (int i = 0; i < 6; ++i)
    {
        CharacterInfo info;
        // The sixth glyph gets -1, which is 0xFFFFFFFF as an unsigned index; the other five have
        // explicit codes 100 to 104 and width zero.
        info.index = UInt32(i == 5 ? -1 : 100 + i);
        info.width = i == 5 ? 7.0f : 0.0f;
        info.vert = Rectf(1, 2, 3, 4);
        rects.push_back(info);
    }
    // Beyond the direct table: kept in the sorted list of extra glyphs.
    CharacterInfo wide;
    wide.index = 0x263A;
    wide.width = 9;
    rects.push_back(wide);
    font->SetKerning(0.5f);
    font->Awake(0);
    // Awake writes the resolved position back into the list, so the marker is gone afterwards.
    EXPECT_EQ(font->GetCharacterRects()[5].index, 5u);
    EXPECT_TRUE(font->ContainsGlyph(5));
    // The kerning multiplier applies to a glyph's own width too: 7 x 0.5 = 3.5, and below 9 x 0.5
    // = 4.5 for the glyph outside the table.
    EXPECT_FLOAT_EQ(font->GetAdvance(5), 3.5f);
    EXPECT_FALSE(font->ContainsGlyph(100));
    EXPECT_FLOAT_EQ(font->GetAdvance(100), 0.0f);
    EXPECT_TRUE(font->ContainsGlyph(0x263A));
    EXPECT_FLOAT_EQ(font->GetAdvance(0x263A), 4.5f);
    EXPECT_FALSE(font->ContainsGlyph(0x263B));
    Rectf vert, uv;
    bool flipped;
    font->GetGlyphRects(0x263B, 0, 0, vert, uv, flipped);
    EXPECT_EQ(vert, Rectf());
    // The space is a non-grid font's tab advance.
    EXPECT_FLOAT_EQ(font->GetTabAdvance(), 0.0f);
}

TEST_F(FontTest, LineHeightScalesTheSpacingByTheRequestedSize)
{
    Font* font = Make<Font>();
    font->SetLineSpacing(15);
    font->SetFontSize(12);
    // Size 0 asks for the font's own size, so the spacing comes back unscaled; 24 gives 15 x 24 /
    // 12 = 30.
    EXPECT_FLOAT_EQ(font->LineHeightForSize(0), 15);
    EXPECT_FLOAT_EQ(font->LineHeightForSize(24), 30);
    // A font without a size of its own has nothing to scale from.
    font->SetFontSize(0);
    EXPECT_FLOAT_EQ(font->LineHeightForSize(24), 15);
}

TEST_F(FontTest, SizeAndStyleOverridesOfAStaticFontAreLoggedAndIgnored)
{
    Font* font = Make<Font>();
    font->SetGridFont(false);
    font->SetFontSize(16);
    CharacterInfo info;
    info.index = 'a';
    info.width = 4;
    font->GetCharacterRects().push_back(info);
    font->Awake(0);
    LogCapture log;
    // Naming the font's own size with style 0 is not an override, so nothing is logged.
    EXPECT_FLOAT_EQ(font->GetAdvance('a', 16, 0), 4);
    EXPECT_EQ(log.Count(), 0u);
    // A different size, and then a style with size 0, log one message each while the answer stays
    // that of the static glyph.
    EXPECT_FLOAT_EQ(font->GetAdvance('a', 20, 0), 4);
    EXPECT_TRUE(font->ContainsGlyph('a', 0, 1));
    EXPECT_EQ(log.CountContaining("Font size and style overrides are only supported for dynamic fonts."), 2u);
}

TEST_F(FontTest, ADynamicFontKeepsItsNamesAndHasNoGlyphs)
{
    Font* font = Make<Font>();
    Texture2D* texture = Make<Texture2D>();
    font->SetConvertCase(Font::kDynamicFont);
    font->SetTexture(texture);
    int flushes = 0;
    // The lambda captures nothing, so it reaches this test's counter through a static pointer.
    static int* s_Flushes;
    s_Flushes = &flushes;
    GetEngineServiceHooks().flushTextMeshes = [] { ++*s_Flushes; };
    LogCapture log;
    font->Awake(0);
    EXPECT_TRUE(log.Contains("Font does not contain font names!"));
    EXPECT_TRUE(log.Contains("Dynamic Font Rendering is not supported on this platform!"));
    ASSERT_EQ(font->GetFontNames().size(), 1u);
    EXPECT_EQ(font->GetFontNames()[0], "Arial");
    // The texture was cleared to the font's packing size, as Alpha8, and the caches flushed.
    EXPECT_EQ(texture->GetDataWidth(), 256);
    EXPECT_EQ(texture->GetDataHeight(), 256);
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatAlpha8);
    EXPECT_EQ(flushes, 1);
    EXPECT_FALSE(font->HasStaticGlyph('a'));
    EXPECT_FALSE(font->HasStaticGlyph(' '));

    // Awake has already logged the platform message; without clearing, the check after
    // AssignFontNames would pass on the old entry.
    log.Clear();
    font->AssignFontNames({"Helvetica", "Verdana"});
    EXPECT_EQ(font->GetFontNames(), (std::vector<std::string>{"Helvetica", "Verdana"}));
    EXPECT_TRUE(log.Contains("Dynamic Font Rendering is not supported on this platform!"));
    EXPECT_EQ(flushes, 2);

    // A dynamic font stores no glyph list, and reads a stored one into nothing.
    Bytes stored;
    StoredFormTest::Bytes written = StoredFormTest::Write(*font);
    Font* copy = Make<Font>();
    copy->SetConvertCase(Font::kDynamicFont);
    StoredFormTest::Read(*copy, written);
    EXPECT_TRUE(copy->GetCharacterRects().empty());
}

TEST_F(FontTest, FontNamesOfAStaticFontAreRefused)
{
    Font* font = Make<Font>();
    LogCapture log;
    font->AssignFontNames({"Helvetica"});
    EXPECT_TRUE(log.Contains("Font.names can only be set for dynamic fonts."));
    EXPECT_TRUE(font->GetFontNames().empty());
}

TEST_F(FontTest, KerningPairsAreKeyedByTheLowBytesOfTheirCodeUnits)
{
    Font* font = Make<Font>();
    font->GetKerningValuesForWriting()[{0x41, 0x56}] = -2.0f;
    float value = 0;
    // 0x141 and 0x356 reduce to 0x41 and 0x56. Order still matters: the swapped pair is a
    // different key.
    EXPECT_TRUE(font->FindKerning(0x141, 0x56, value));
    EXPECT_FLOAT_EQ(value, -2.0f);
    EXPECT_TRUE(font->FindKerning(0x41, 0x356, value));
    EXPECT_FALSE(font->FindKerning(0x56, 0x41, value));
    // A second pair equal in its low bytes is the same key: the first stays.
    font->GetKerningValuesForWriting().insert({{0x141, 0x56}, 3.0f});
    EXPECT_EQ(font->GetKerningValues().size(), 1u);
}

TEST_F(FontTest, GridPixelScaleComesFromTheTextureWidthPerColumn)
{
    Font* font = Make<Font>();
    LogCapture log;
    EXPECT_FLOAT_EQ(font->GridPixelScale(), 1.0f);
    EXPECT_TRUE(log.Contains("Unable to find texture for font"));
    Texture2D* texture = Make<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(256, 64, kTexFormatAlpha8, 0));
    font->SetTexture(texture);
    // 256 pixels over the default 16 columns make 16 pixels a cell, so the scale is 1/16. The
    // height of 64 plays no part.
    EXPECT_FLOAT_EQ(font->GridPixelScale(), 1.0f / 16);
    // Cells below one pixel give no scale to divide by.
    font->SetGridSize(300, 16);
    EXPECT_FLOAT_EQ(font->GridPixelScale(), 1.0f);
    font->SetGridFont(false);
    EXPECT_FLOAT_EQ(font->GridPixelScale(), 1.0f);
}

TEST_F(FontTest, AStoredGridWithoutCellsIsRefusedAtLoad)
{
    for (auto [x, y] : {std::pair{0, 16}, std::pair{16, 0}, std::pair{-3, 4}})
    {
        Font* font = Make<Font>();
        font->SetGridSize(x, y);
        LogCapture log;
        // The bad counts are set without a check here; refusal is tested after Awake, and later
        // queries have to give empty results instead of dividing by the counts.
        font->Awake(0);
        EXPECT_TRUE(font->IsGridRefused());
        EXPECT_TRUE(log.Contains("needs at least one column and one row"));
        EXPECT_FALSE(font->ContainsGlyph('A'));
        EXPECT_FLOAT_EQ(font->GetAdvance('A'), 0.0f);
        Rectf vert, uv;
        bool flipped;
        font->GetGlyphRects('A', 0, 0, vert, uv, flipped);
        EXPECT_EQ(uv, Rectf());
        EXPECT_FLOAT_EQ(font->GridPixelScale(), 1.0f);
    }
}

TEST_F(FontTest, AStoredSizeNoIntHoldsReadsAsZero)
{
    Font* font = Make<Font>();
    font->SetFontSize(12);
    StoredFormTest::Bytes bytes = StoredFormTest::Write(*font);
    // m_FontSize sits 16 bytes before the end (size, ascent, style, names count).
    const size_t at = bytes.size() - 16;
    // Converting a float to int is undefined in C++ when the value does not fit, so NaN, 1e20 and
    // infinity have to be caught before the cast.
    for (float stored : {std::numeric_limits<float>::quiet_NaN(), 1e20f, -std::numeric_limits<float>::infinity()})
    {
        // Overwrites the four bytes in place, so the offsets of the other fields stay valid and
        // the read must still consume everything.
        std::memcpy(&bytes[at], &stored, 4);
        Font* copy = Make<Font>();
        ASSERT_EQ(StoredFormTest::Read(*copy, bytes), bytes.size());
        EXPECT_EQ(copy->GetFontSize(), 0);
    }
}

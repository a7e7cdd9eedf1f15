/*
 * Checks how a text becomes quads: vertex positions, texture coordinates, indices and the bounding
 * box. The fixture owns one font, whose glyph metrics each test sets with FillTestGlyphs, so that
 * expected numbers can be worked out by hand. Make prepares a generator for a text, and Run gives
 * it buffers and collects what it writes. Each character takes four vertices, even a space, tab or
 * line feed, so character i starts at vertex 4 x i; only drawn glyphs add six indices.
 */
#include "FontTestSupport.h"

#include "Common/LogCapture.h"
#include "Runtime/Filters/Misc/TextQuadGenerator.h"

#include <string>
#include <vector>

namespace
{
class TextQuadGeneratorTest : public RegisteredClassesTest
{
protected:
    void SetUp() override
    {
        RegisteredClassesTest::SetUp();
        font = NewObject<Font>();
        font->Reset();
    }
    void TearDown() override
    {
        // The lookup goes first, because the last test installs one that returns this very font.
        SetBuiltinFontLookup(nullptr);
        DestroySingleObject(font);
    }

    // The counts start at -1, so a Generate that leaves them unwritten cannot pass for one that
    // reports zero.
    struct Output
    {
        std::vector<TextVertex> vertices;
        std::vector<uint16_t> indices;
        int vertexCount = -1, indexCount = -1;
        AABB bounds;
    };
    Output Run(TextQuadGenerator& generator)
    {
        Output out;
        const size_t n = generator.GetText().size();
        // Four vertices and six indices per character are the most that can be written. The spare
        // element gives data() real storage when the text is empty.
        out.vertices.resize(4 * n + 1);
        out.indices.resize(6 * n + 1);
        generator.Generate(out.vertices.data(), out.indices.data(), out.vertexCount, out.indexCount, out.bounds);
        return out;
    }
    TextQuadGenerator Make(const std::string& text)
    {
        TextQuadGenerator generator;
        generator.SetFont(font);
        generator.SetText(text);
        generator.lineSpacing = 1;
        return generator;
    }

    Font* font = nullptr;
};

// Text is flat, so the box has the same z at both ends.
void ExpectQuadBox(const AABB& box, float minX, float minY, float maxX, float maxY, float z)
{
    EXPECT_FLOAT_EQ(box.GetMin().x, minX);
    EXPECT_FLOAT_EQ(box.GetMin().y, minY);
    EXPECT_FLOAT_EQ(box.GetMax().x, maxX);
    EXPECT_FLOAT_EQ(box.GetMax().y, maxY);
    EXPECT_FLOAT_EQ(box.GetMin().z, z);
    EXPECT_FLOAT_EQ(box.GetMax().z, z);
}
} // namespace

TEST_F(TextQuadGeneratorTest, EachAnchorPlacesTheBlockOfWidthWAndHeightHAroundTheOrigin)
{
    // Two lines of advance-2 glyphs: W = 4, line height 3, H = 6.
    FillTestGlyphs(*font, 2, 1, 2, 3);
    struct Case
    {
        int anchor;
        float x0, y0;
    };
    // The code's remainder by 3 picks the column (shift by 0, W/2 or W to the left) and its
    // quotient the row (0, H/2 or H up). Code 5 is column 2, row 1: x0 = -4, y0 = 3.
    const Case cases[] = {{0, 0, 0},  {1, -2, 0}, {2, -4, 0}, {3, 0, 3},  {4, -2, 3},  {5, -4, 3},
                          {6, 0, 6},  {7, -2, 6}, {8, -4, 6},
                          // Outside the nine codes: as the first.
                          {9, 0, 0},  {-1, 0, 0}, {100, 0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.anchor);
        TextQuadGenerator generator = Make("ab\nab");
        generator.anchor = int16_t(c.anchor);
        generator.offsetZ = 0.5f;
        // GetBounds needs no Generate before it and must agree with the box that Generate returns.
        ExpectQuadBox(generator.GetBounds(), c.x0, c.y0 - 6, c.x0 + 4, c.y0, 0.5f);
        Output out = Run(generator);
        ExpectQuadBox(out.bounds, c.x0, c.y0 - 6, c.x0 + 4, c.y0, 0.5f);
        // The first line is "a", "b" and the line feed, three characters of four vertices each, so
        // vertex 12 is the top left corner of the second line.
        EXPECT_FLOAT_EQ(out.vertices[0].position.x, c.x0);
        EXPECT_FLOAT_EQ(out.vertices[0].position.y, c.y0);
        EXPECT_FLOAT_EQ(out.vertices[0].position.z, 0.5f);
        // The second line starts one line lower at the block's left edge.
        EXPECT_FLOAT_EQ(out.vertices[12].position.x, c.x0);
        EXPECT_FLOAT_EQ(out.vertices[12].position.y, c.y0 - 3);
    }
}

TEST_F(TextQuadGeneratorTest, ATabMovesToTheNextStopAndCountsInTheLineWidth)
{
    FillTestGlyphs(*font, 1, 1, 1, 1);
    TextQuadGenerator generator = Make("ab\tc");
    generator.tabSize = 4;
    size_t next = 0;
    // The pen stands at 2 after "ab", the tab takes it to 4 and "c" ends at 5. The next index is
    // also 5, one more than the text's four characters, so a caller cannot detect the end by
    // comparing it for equality with the size.
    EXPECT_FLOAT_EQ(generator.MeasureLine(0, next), 5);
    EXPECT_EQ(next, 5u);
    generator.anchor = 2;  // x0 = -5
    Output out = Run(generator);
    EXPECT_FLOAT_EQ(out.vertices[8].position.x, -5 + 4);   // the tab's vertices at the stop
    EXPECT_FLOAT_EQ(out.vertices[12].position.x, -5 + 4);  // "c" starts there
    // Four characters give 16 vertices, but the tab draws nothing, so only three quads have
    // indices: 3 x 6 = 18.
    EXPECT_EQ(out.vertexCount, 16);
    EXPECT_EQ(out.indexCount, 18);
    // Negative quotients lose 0.99999994 before truncation: -0.25 goes to stop 0, while
    // -1 becomes -2 in float arithmetic (the halfway case rounds to even), so -4 stays.
    EXPECT_FLOAT_EQ(generator.TabStop(-1), 0);
    EXPECT_FLOAT_EQ(generator.TabStop(-4), -4);
    // A pen already on a stop moves on to the following one: 4 / 4 = 1, plus one is 2, times 4 is
    // 8.
    EXPECT_FLOAT_EQ(generator.TabStop(4), 8);
    // Without a tab size a tab stays where it is.
    generator.tabSize = 0;
    EXPECT_FLOAT_EQ(generator.TabStop(3), 3);
    // The tab now adds no width, which leaves the three letters.
    EXPECT_FLOAT_EQ(generator.MeasureLine(0, next), 3);
}

TEST_F(TextQuadGeneratorTest, TrailingSpacesDoNotCountAndLineFeedsCountLinesOnlyBeforeText)
{
    FillTestGlyphs(*font, 1, 1, 2, 5);
    struct Case
    {
        const char* text;
        float width, height;
    };
    // Glyphs are 1 wide, a space advances by 2 and a line is 5 high. So "a b" measures 1 + 2 + 1 =
    // 4, while the spaces ending "ab  " are dropped. A line feed at the end of "ab" opens no
    // second line, but one in front of it does, and a lone one still counts as one line.
    const Case cases[] = {
        {"", 0, 0}, {"ab", 2, 5}, {"ab\n", 2, 5}, {"\nab", 2, 10}, {"\n", 0, 5},
        {"ab  ", 2, 5}, {"a b", 4, 5}, {"abc\na", 3, 10},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        TextQuadGenerator generator = Make(c.text);
        AABB box = generator.GetBounds();
        EXPECT_FLOAT_EQ(box.GetMax().x - box.GetMin().x, c.width);
        EXPECT_FLOAT_EQ(box.GetMax().y - box.GetMin().y, c.height);
    }
}

TEST_F(TextQuadGeneratorTest, TwoGlyphsGiveTheirQuadsCornersTextureCoordinatesAndIndices)
{
    FillTestGlyphs(*font, 2, 3, 1, 1);
    TextQuadGenerator generator = Make("AB");
    Output out = Run(generator);
    ASSERT_EQ(out.vertexCount, 8);
    ASSERT_EQ(out.indexCount, 12);
    // Each test glyph covers 1/128 of the texture's width, starting at its character code: "A" is
    // 65, so it spans 65/128 to 66/128. In height it spans 0.5 to 0.75.
    const float a = 65.0f / 128, b = 66.0f / 128, c = 67.0f / 128;
    // Corners run top left, top right, bottom right, bottom left, with y going down from 0.
    // Neighbouring quads share no vertices, even where their edges meet.
    const TextVertex expected[8] = {
        {{0, 0, 0}, {a, 0.75f}}, {{2, 0, 0}, {b, 0.75f}}, {{2, -3, 0}, {b, 0.5f}}, {{0, -3, 0}, {a, 0.5f}},
        {{2, 0, 0}, {b, 0.75f}}, {{4, 0, 0}, {c, 0.75f}}, {{4, -3, 0}, {c, 0.5f}}, {{2, -3, 0}, {b, 0.5f}},
    };
    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(out.vertices[i].position.x, expected[i].position.x);
        EXPECT_FLOAT_EQ(out.vertices[i].position.y, expected[i].position.y);
        EXPECT_FLOAT_EQ(out.vertices[i].uv.x, expected[i].uv.x);
        EXPECT_FLOAT_EQ(out.vertices[i].uv.y, expected[i].uv.y);
    }
    // Both triangles of a quad end in its corner 0 and share the diagonal from 0 to 2. The second
    // quad has the same pattern plus 4.
    const std::vector<uint16_t> indices = {1, 2, 0, 2, 3, 0, 5, 6, 4, 6, 7, 4};
    EXPECT_EQ(std::vector<uint16_t>(out.indices.begin(), out.indices.begin() + 12), indices);

    // A kerning pair moves the second glyph by its value times the character size; a
    // flipped glyph swaps the texture coordinates of its first and third corners.
    font->GetKerningValuesForWriting()[{'A', 'B'}] = -0.5f;
    // The rectangle table starts at character code 32, the space.
    font->GetCharacterRects()['A' - 32].flipped = true;
    font->Awake(0);
    generator.characterSize = 2;
    out = Run(generator);
    EXPECT_FLOAT_EQ(out.vertices[1].position.x, 4);
    EXPECT_FLOAT_EQ(out.vertices[2].position.y, -6);
    // The first glyph advances 2 x 2 = 4 and the pair adds -0.5 x 2 = -1, so "B" starts at 3.
    EXPECT_FLOAT_EQ(out.vertices[4].position.x, 4 - 1);
    EXPECT_FLOAT_EQ(out.vertices[0].uv.x, b);
    EXPECT_FLOAT_EQ(out.vertices[0].uv.y, 0.5f);
    EXPECT_FLOAT_EQ(out.vertices[2].uv.x, a);
    EXPECT_FLOAT_EQ(out.vertices[2].uv.y, 0.75f);
}

TEST_F(TextQuadGeneratorTest, AlignmentMovesShorterLinesWithinTheBlock)
{
    FillTestGlyphs(*font, 1, 1, 1, 1);
    // The block is as wide as "abcd", 4, so "ab" has 2 to spare: code 0 uses none of it, 1 half
    // and 2 all. An unknown code such as 7 acts as 0.
    for (auto [alignment, shift] : {std::pair{0, 0.0f}, std::pair{1, 1.0f}, std::pair{2, 2.0f}, std::pair{7, 0.0f}})
    {
        SCOPED_TRACE(alignment);
        TextQuadGenerator generator = Make("ab\nabcd");
        generator.alignment = int16_t(alignment);
        Output out = Run(generator);
        EXPECT_FLOAT_EQ(out.vertices[0].position.x, shift);
        // Vertex 12 begins the longest line, which has no slack and stays put whatever the
        // alignment.
        EXPECT_FLOAT_EQ(out.vertices[12].position.x, 0);
    }
}

TEST_F(TextQuadGeneratorTest, PixelCorrectRoundsPositionsAndThePenOfStaticFonts)
{
    FillTestGlyphs(*font, 1, 1, 1, 1);
    TextQuadGenerator generator = Make("aa");
    generator.characterSize = 1.4f;
    Output plain = Run(generator);
    EXPECT_FLOAT_EQ(plain.vertices[4].position.x, 1.4f);
    EXPECT_FLOAT_EQ(plain.vertices[5].position.x, 2.8f);
    generator.pixelCorrect = true;
    Output rounded = Run(generator);
    EXPECT_FLOAT_EQ(rounded.vertices[1].position.x, 1);
    EXPECT_FLOAT_EQ(rounded.vertices[4].position.x, 1);
    // This shows that the pen itself is rounded after the first glyph: 1 + 1.4 = 2.4 gives 2,
    // whereas an unrounded pen would give 2.8 and so 3.
    EXPECT_FLOAT_EQ(rounded.vertices[5].position.x, 2);
    EXPECT_FLOAT_EQ(rounded.vertices[6].position.y, -1);
}

TEST_F(TextQuadGeneratorTest, SpacesLeaveDegenerateQuadsWithoutIndices)
{
    FillTestGlyphs(*font, 1, 1, 3, 1);
    TextQuadGenerator generator = Make("a b");
    Output out = Run(generator);
    EXPECT_EQ(out.vertexCount, 12);
    EXPECT_EQ(out.indexCount, 12);
    // All four corners of the space collapse onto the pen position after "a". The pen then moves
    // by the space's advance of 3, which puts "b" at 4.
    for (int i = 4; i < 8; ++i)
        EXPECT_FLOAT_EQ(out.vertices[i].position.x, 1);
    EXPECT_FLOAT_EQ(out.vertices[8].position.x, 4);
    // The second drawn quad belongs to the third character, so its first index is 2 x 4 + 1 = 9:
    // indices follow the character's place in the text, not the number of quads drawn.
    EXPECT_EQ(out.indices[6], 9);
}

TEST_F(TextQuadGeneratorTest, TextsAreCutWhereVertexNumbersWouldLeaveSixteenBits)
{
    FillTestGlyphs(*font, 1, 1, 1, 1);
    TextQuadGenerator generator = Make(std::string(20000, 'a'));
    ASSERT_EQ(generator.GetText().size(), size_t(TextQuadGenerator::kMaxCharacters));
    Output out = Run(generator);
    EXPECT_EQ(out.vertexCount, 4 * 16382);
    EXPECT_EQ(out.indexCount, 6 * 16382);
    // The last quad begins at vertex 65524, and the third index from the end is its corner 2:
    // 65526, which still fits in 16 bits.
    EXPECT_EQ(out.indices[out.indexCount - 3], 4 * 16382 - 2);
    // The UTF-16 overload has to cut at the same limit.
    const std::vector<UTF16> units(17000, 'b');
    generator.SetText(units.data(), units.size());
    EXPECT_EQ(generator.GetText().size(), size_t(TextQuadGenerator::kMaxCharacters));
}

TEST_F(TextQuadGeneratorTest, WithoutAFontTheDefaultFontIsUsedAndWithoutThatNothingIsMade)
{
    FillTestGlyphs(*font, 1, 1, 1, 1);
    // The lookup is passed as a lambda without captures, so the font has to reach it through a
    // static variable.
    static Font* s_Default;
    s_Default = font;
    SetBuiltinFontLookup([](const char* name) { return std::string(name) == "Arial.ttf" ? s_Default : nullptr; });
    TextQuadGenerator generator;
    generator.SetFont(nullptr);
    EXPECT_EQ(generator.GetFont(), font);

    SetBuiltinFontLookup(nullptr);
    TextQuadGenerator orphan;
    orphan.SetText("abc");
    LogCapture log;
    // The buffers have room for three characters, so the zero counts come from the lack of a font
    // and not from an empty text.
    Output out = Run(orphan);
    EXPECT_EQ(out.vertexCount, 0);
    EXPECT_EQ(out.indexCount, 0);
}

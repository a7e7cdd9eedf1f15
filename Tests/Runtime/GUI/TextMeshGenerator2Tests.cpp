/*
 * Drives the text mesh generator through its static cache and checks vertices, cursor positions,
 * text rectangles and the lifetime of cached entries. A fixture installs a time manager and a font
 * with fixed glyph sizes, so that expected coordinates can be worked out by hand. A request passes
 * text, alignment, wrap and tab widths and either returns a matching cached generator or builds
 * one. The cache outlives a single test, so it is flushed before the font and time manager behind
 * it are destroyed. References from the helper stay usable until a release or flush removes their
 * generator.
 */
#include "Runtime/Filters/Misc/FontTestSupport.h"

#include "Common/LogCapture.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Misc/TextQuadGenerator.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/Input/TimeManager.h"

#include <string>
#include <vector>

namespace
{
// Widens each char to one UTF-16 unit without decoding, so the texts here stay within ASCII.
std::vector<UTF16> U(const std::string& text)
{
    return std::vector<UTF16>(text.begin(), text.end());
}

// Glyphs 6 wide and 8 high, spaces 4, lines 10 apart.
class TextMeshGenerator2Test : public RegisteredClassesTest
{
protected:
    void SetUp() override
    {
        RegisteredClassesTest::SetUp();
        m_Time = static_cast<TimeManager*>(Object::CreateByClassID(ClassID(TimeManager)));
        // The generators' last-used stamps are compared with this manager's frame count, so it
        // must be in the table before the first request.
        GetGlobalManagerTable().m_Managers[kTimeManagerIndex] = m_Time;
        font = NewObject<Font>();
        font->Reset();
        FillTestGlyphs(*font, 6, 8, 4, 10);
    }
    void TearDown() override
    {
        // Must come first: entries left in the static cache would outlive the font they were built
        // with and upset the size counts of the next test.
        TextMeshGenerator2::Flush();
        GetGlobalManagerTable().m_Managers[kTimeManagerIndex] = nullptr;
        DestroySingleObject(m_Time);
        DestroySingleObject(font);
        // Undoes the lookup that the default-font test installs, whose static pointer refers to
        // the font just destroyed.
        SetBuiltinFontLookup(nullptr);
    }
    // Requests a generator with no size or style override (the last two zeros). The same arguments
    // give the same object again while it is cached.
    TextMeshGenerator2& Get(const std::string& text, int alignment = 0, float wrap = 0, float tab = 0)
    {
        const std::vector<UTF16> units = U(text);
        TextMeshGenerator2* g =
            TextMeshGenerator2::Get(units.data(), int(units.size()), font, alignment, wrap, tab, 0, 0);
        EXPECT_NE(g, nullptr);
        return *g;
    }
    void AdvanceFrames(int count)
    {
        for (int i = 0; i < count; ++i)
            m_Time->Update();
    }
    // Each character owns four vertices, spaces, tabs and line feeds included, so character i
    // starts at index 4 * i with its upper left corner and goes on to upper right, lower right and
    // lower left.
    static Vector3f Vertex(const TextMeshGenerator2& g, int index) { return g.GetMesh()->GetVertices()[size_t(index)]; }

    TimeManager* m_Time = nullptr;
    Font* font = nullptr;
};

void ExpectGlyphPoint(const Vector2f& p, float x, float y)
{
    EXPECT_FLOAT_EQ(p.x, x);
    EXPECT_FLOAT_EQ(p.y, y);
}
} // namespace

TEST_F(TextMeshGenerator2Test, TheEmptyStringGivesOneCursorNoTrianglesAndOneLineOfHeight)
{
    TextMeshGenerator2& g = Get("");
    ASSERT_EQ(g.GetCursorPositions().size(), 1u);
    ExpectGlyphPoint(g.GetCursorPositions()[0], 0, 0);
    // The submesh exists even with nothing to draw; it is merely empty.
    EXPECT_EQ(g.GetMesh()->GetSubMeshCount(), 1);
    EXPECT_EQ(g.GetMesh()->GetSubMesh(0).indexCount, 0u);
    EXPECT_EQ(g.GetTextRect(), Rectf(0, 0, 0, 10));
    EXPECT_EQ(g.GetMesh()->GetHideFlags(), 13);
}

TEST_F(TextMeshGenerator2Test, GlyphsGrowDownwardsFromThePenInWholePixels)
{
    TextMeshGenerator2& g = Get("ab");
    // Two characters give 4 * (2 + 1) = 12 vertices, one quad more than the text has. The 12
    // indices are 6 for each of the two glyphs, so the extra quad is not drawn.
    EXPECT_EQ(g.GetMesh()->GetVertexCount(), 12);
    EXPECT_EQ(g.GetMesh()->GetSubMesh(0).indexCount, 12u);
    // "b": (6, 0), (12, 0), (12, 8), (6, 8).
    EXPECT_EQ(Vertex(g, 4), Vector3f(6, 0, 0));
    EXPECT_EQ(Vertex(g, 5), Vector3f(12, 0, 0));
    EXPECT_EQ(Vertex(g, 6), Vector3f(12, 8, 0));
    EXPECT_EQ(Vertex(g, 7), Vector3f(6, 8, 0));
    // There is one cursor more than there are characters; the last stands after "b", at 6 + 6.
    ExpectGlyphPoint(g.GetCursorPositions()[2], 12, 0);
    EXPECT_EQ(g.GetTextRect(), Rectf(0, 0, 12, 10));
    // Centre and right columns move the rectangle, and the lines, to the left of the origin.
    EXPECT_EQ(Get("ab", 4).GetTextRect(), Rectf(-6, 0, 12, 10));
    EXPECT_EQ(Vertex(Get("ab", 4), 0), Vector3f(-6, 0, 0));
    // Width 12 in the right column starts at -12. The row part of the alignment leaves y at 0
    // here; it shows only in GetTextOffset.
    EXPECT_EQ(Get("ab", 8).GetTextRect(), Rectf(-12, 0, 12, 10));
}

TEST_F(TextMeshGenerator2Test, AWordThatCrossesTheWrapWidthMovesToTheNextLine)
{
    // "a" ends at 6, the space at 10, "b" would end at 16, past 12.
    TextMeshGenerator2& g = Get("a b", 0, 12);
    // Cursor 2 stands before "b" and has already moved to the second line, while the space keeps
    // its place on the first.
    ExpectGlyphPoint(g.GetCursorPositions()[2], 0, 10);
    EXPECT_EQ(Vertex(g, 8), Vector3f(0, 10, 0));
    ExpectGlyphPoint(g.GetCursorPositions()[3], 6, 10);
    // The width is 6, not 10: the space at which the line broke does not count.
    EXPECT_EQ(g.GetTextRect(), Rectf(0, 0, 6, 20));
    // Right-aligned, the first line moves by the width of "a" alone, not its space.
    TextMeshGenerator2& right = Get("a b", 2, 12);
    EXPECT_EQ(Vertex(right, 0), Vector3f(-6, 0, 0));
    EXPECT_EQ(Vertex(right, 8), Vector3f(-6, 10, 0));
}

TEST_F(TextMeshGenerator2Test, ASingleLongWordBreaksBeforeTheFirstGlyphThatWouldCross)
{
    // Three glyphs end at 18 and a fourth would end at 24, past 20, so the lines are "abc", "def"
    // and "gh". Cursors 3 and 6, at the breaks, belong to the start of the new line.
    TextMeshGenerator2& g = Get("abcdefgh", 0, 20);
    ExpectGlyphPoint(g.GetCursorPositions()[2], 12, 0);
    ExpectGlyphPoint(g.GetCursorPositions()[3], 0, 10);
    ExpectGlyphPoint(g.GetCursorPositions()[4], 6, 10);
    ExpectGlyphPoint(g.GetCursorPositions()[6], 0, 20);
    EXPECT_EQ(Vertex(g, 12), Vector3f(0, 10, 0));
    EXPECT_FLOAT_EQ(g.GetTextRect().height, 30);
    EXPECT_FLOAT_EQ(g.GetTextRect().width, 18);
}

TEST_F(TextMeshGenerator2Test, LineFeedsAndTabsMoveThePen)
{
    // With tab stops 16 apart, the tab takes the pen from 0 to 16 on the second line and "b" ends
    // at 22. As the fourth character, "b" starts at vertex 12.
    TextMeshGenerator2& g = Get("a\n\tb", 0, 0, 16);
    ExpectGlyphPoint(g.GetCursorPositions()[2], 0, 10);
    ExpectGlyphPoint(g.GetCursorPositions()[3], 16, 10);
    EXPECT_EQ(Vertex(g, 12), Vector3f(16, 10, 0));
    EXPECT_EQ(g.GetTextRect(), Rectf(0, 0, 22, 20));
}

TEST_F(TextMeshGenerator2Test, IdenticalRequestsShareOneGeneratorAndAlignmentNineFindsAny)
{
    TextMeshGenerator2& centred = Get("label", 1);
    EXPECT_EQ(&Get("label", 1), &centred);
    EXPECT_EQ(&Get("label", TextMeshGenerator2::kAnyAlignment), &centred);
    EXPECT_NE(&Get("label", 2), &centred);
    EXPECT_NE(&Get("label", 1, 100), &centred);
    EXPECT_NE(&Get("label", 1, 0, 8), &centred);
    EXPECT_NE(&Get("labels", 1), &centred);
    // The misses that built entries are alignment 1, alignment 2, wrap 100, tab 8 and "labels";
    // the other requests found the first one.
    EXPECT_EQ(TextMeshGenerator2::GetCacheSize(), 5u);
    // Nothing cached for this text: alignment 9 makes one of alignment 0.
    EXPECT_EQ(Get("other", TextMeshGenerator2::kAnyAlignment).GetAlignment(), 0);
}

TEST_F(TextMeshGenerator2Test, OverridesOfAStaticFontAreLoggedOnceWhenBuiltAndIgnored)
{
    const std::vector<UTF16> units = U("x");
    LogCapture log;
    TextMeshGenerator2* a = TextMeshGenerator2::Get(units.data(), 1, font, 0, 0, 0, 20, 1);
    TextMeshGenerator2* b = TextMeshGenerator2::Get(units.data(), 1, font, 0, 0, 0, 20, 1);
    TextMeshGenerator2* plain = TextMeshGenerator2::Get(units.data(), 1, font, 0, 0, 0, 0, 0);
    EXPECT_EQ(a, b);
    // Ignored overrides do not take part in the match, so a request without them finds the same
    // generator. The log count below stays at one because the second request builds nothing.
    EXPECT_EQ(a, plain);
    EXPECT_EQ(log.CountContaining("Font size and style overrides are only supported for dynamic fonts."), 1u);
}

TEST_F(TextMeshGenerator2Test, CursorPositionsAndIndicesInvertEachOther)
{
    const Rectf rect(10, 20, 200, 100);
    // These three values go through each row and each column once.
    for (int alignment : {0, 4, 8})
    {
        SCOPED_TRACE(alignment);
        TextMeshGenerator2& g = Get("ab cd\nef", alignment);
        // The text has eight characters, hence nine indices. Nothing wraps, so each index has a
        // position of its own, which the round trip needs.
        for (int index = 0; index <= 8; ++index)
            EXPECT_EQ(g.GetCursorIndexAtPosition(rect, g.GetCursorPosition(rect, index)), index) << index;
        // Indices outside the text are clamped.
        ExpectGlyphPoint(g.GetCursorPosition(rect, -3), g.GetCursorPosition(rect, 0).x, g.GetCursorPosition(rect, 0).y);
        ExpectGlyphPoint(g.GetCursorPosition(rect, 99), g.GetCursorPosition(rect, 8).x, g.GetCursorPosition(rect, 8).y);
    }
    TextMeshGenerator2& g = Get("ab cd\nef");
    // Upper left: the origin at the rectangle's corner; a point nearer "b"'s right edge than
    // its left goes after it; a point below the last line finds the last line.
    ExpectGlyphPoint(g.GetTextOffset(rect), 10, 20);
    // Relative to the text, x is 10 and "b" spans 6 to 12 with its middle at 9: 10 goes after it,
    // while 8 in the next check goes before it.
    EXPECT_EQ(g.GetCursorIndexAtPosition(rect, Vector2f(10 + 10, 25)), 2);
    EXPECT_EQ(g.GetCursorIndexAtPosition(rect, Vector2f(10 + 8, 25)), 1);
    // y is 15 below the top, in the second line, where x 7 is nearest to the cursor at 6, between
    // "e" and "f".
    EXPECT_EQ(g.GetCursorIndexAtPosition(rect, Vector2f(10 + 7, 35)), 7);
}

TEST_F(TextMeshGenerator2Test, TheOffsetPlacesTheTextByRowAndColumnOfItsAlignment)
{
    // Alignment is row * 3 + column. Columns put the origin at x 10, 10 + 50 or 10 + 100, whatever
    // the text width, as the mesh itself is already shifted left; rows add none, half or all of
    // the spare height 50 - 10.
    const Rectf rect(10, 20, 100, 50);
    struct Case
    {
        int alignment;
        float x, y;
    };
    // Text height 10: middle rows at 20 + 20, lower rows at 20 + 40.
    const Case cases[] = {{0, 10, 20}, {1, 60, 20}, {2, 110, 20}, {3, 10, 40},  {4, 60, 40},
                          {5, 110, 40}, {6, 10, 60}, {7, 60, 60}, {8, 110, 60}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.alignment);
        ExpectGlyphPoint(Get("abc", c.alignment).GetTextOffset(rect), c.x, c.y);
    }
}

TEST_F(TextMeshGenerator2Test, AGeneratorGoesSixFramesAfterItsLastUse)
{
    // Moves far enough from frame 0 that a stamp of 0 is past the age limit, as building an entry
    // does not stamp it.
    AdvanceFrames(10);
    TextMeshGenerator2& kept = Get("kept");
    TextMeshGenerator2& stale = Get("stale");
    Get("kept");  // found again: stamped with frame 10
    const int f = m_Time->GetFrameCount();
    ASSERT_EQ(kept.GetLastUsedFrame(), f);
    // Never found again nor drawn: stamped 0, gone at the first clean-up.
    EXPECT_EQ(stale.GetLastUsedFrame(), 0);
    TextMeshGenerator2::ReleaseUnused();
    EXPECT_EQ(TextMeshGenerator2::GetCacheSize(), 1u);

    // An age of five frames is still kept; the sixth, below, removes the entry.
    AdvanceFrames(5);
    TextMeshGenerator2::ReleaseUnused();
    EXPECT_EQ(TextMeshGenerator2::GetCacheSize(), 1u);
    AdvanceFrames(1);
    TextMeshGenerator2::ReleaseUnused();
    EXPECT_EQ(TextMeshGenerator2::GetCacheSize(), 0u);
}

TEST_F(TextMeshGenerator2Test, ReleasingKeepsTheOrderOfTheOthersAndFlushEmptiesTheCache)
{
    TextMeshGenerator2& first = Get("1");
    Get("2");
    TextMeshGenerator2& third = Get("3");
    // All three still carry stamp 0. Requesting "1" and "3" again renews them, so "2" alone is old
    // enough to go, from between the two.
    AdvanceFrames(6);
    Get("1");
    Get("3");
    TextMeshGenerator2::ReleaseUnused();
    ASSERT_EQ(TextMeshGenerator2::GetCacheSize(), 2u);
    // Searched front to back: the first kept entry is still found before the second.
    EXPECT_EQ(&Get("1"), &first);
    EXPECT_EQ(&Get("3"), &third);
    // Taken before the flush, which destroys the generator together with its mesh; afterwards only
    // the ID may be used.
    const int meshID = first.GetMesh()->GetInstanceID();
    TextMeshGenerator2::Flush();
    EXPECT_EQ(TextMeshGenerator2::GetCacheSize(), 0u);
    EXPECT_EQ(FindLoadedObjectByInstanceID(meshID), nullptr);
}

TEST_F(TextMeshGenerator2Test, LongStringsAreCutWhereVertexNumbersWouldLeaveSixteenBits)
{
    // Uncut, this text would need 4 * 20001 = 80004 vertices, beyond the 65536 that 16-bit indices
    // can reach.
    TextMeshGenerator2& g = Get(std::string(20000, 'x'));
    EXPECT_EQ(g.GetCursorPositions().size(), size_t(TextMeshGenerator2::kMaxCharacters + 1));
    EXPECT_EQ(g.GetMesh()->GetVertexCount(), 4 * (TextMeshGenerator2::kMaxCharacters + 1));
}

TEST_F(TextMeshGenerator2Test, WithoutAFontTheDefaultFontIsUsed)
{
    static Font* s_Default;
    // Assigned apart from the declaration, because a static's initialiser runs once and a repeated
    // test would keep the earlier font. Being static lets the lambda use it without a capture.
    s_Default = font;
    SetBuiltinFontLookup([](const char*) { return s_Default; });
    const std::vector<UTF16> units = U("a");
    TextMeshGenerator2* g = TextMeshGenerator2::Get(units.data(), 1, nullptr, 0, 0, 0, 0, 0);
    ASSERT_NE(g, nullptr);
    // The null font is replaced by the default before the cache is searched, so both requests
    // share one entry.
    EXPECT_EQ(g, TextMeshGenerator2::Get(units.data(), 1, font, 0, 0, 0, 0, 0));
    // With no default font either, the request gives null, even though a generator for "a" is
    // cached.
    SetBuiltinFontLookup([](const char*) -> Font* { return nullptr; });
    EXPECT_EQ(TextMeshGenerator2::Get(units.data(), 1, nullptr, 0, 0, 0, 0, 0), nullptr);
}

// The native GUI style: which look it draws from, where backgrounds, images, texts, cursors
// and selections land (recorded before they reach the device), and its measuring.
#include "Runtime/Filters/Misc/FontTestSupport.h"

#include "Common/LogCapture.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Filters/Misc/TextQuadGenerator.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/GUI/GUIDrawRecorder.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/Input/TimeManager.h"

#include <limits>
#include <string>
#include <vector>

namespace
{
struct Drawn
{
    bool text;
    Rectf rect;
    Texture* texture;
    ColorRGBA color;
};

class Recorder : public GUIDrawRecorder
{
public:
    void Quad(const Rectf& rect, Texture* texture, const ColorRGBA& color) override
    {
        drawn.push_back({false, rect, texture, color});
    }
    void Text(const Rectf& rect, TextMeshGenerator2&, const ColorRGBA& color) override
    {
        drawn.push_back({true, rect, nullptr, color});
    }
    std::vector<Drawn> drawn;
};

Font* g_TestFont = nullptr;
Font* LookUpTestFont(const char*)
{
    return g_TestFont;
}

void ExpectStyleRect(const Rectf& r, float x, float y, float w, float h)
{
    EXPECT_FLOAT_EQ(r.x, x);
    EXPECT_FLOAT_EQ(r.y, y);
    EXPECT_FLOAT_EQ(r.width, w);
    EXPECT_FLOAT_EQ(r.height, h);
}

// Glyphs 6 wide and 8 high, spaces 4, lines 10 apart; the test font is the built-in one.
class NativeGUIStyleTest : public RegisteredClassesTest
{
protected:
    void SetUp() override
    {
        RegisteredClassesTest::SetUp();
        m_Time = static_cast<TimeManager*>(Object::CreateByClassID(ClassID(TimeManager)));
        GetGlobalManagerTable().m_Managers[kTimeManagerIndex] = m_Time;
        g_TestFont = NewObject<Font>();
        g_TestFont->Reset();
        FillTestGlyphs(*g_TestFont, 6, 8, 4, 10);
        SetBuiltinFontLookup(&LookUpTestFont);
        SetDefaultGUIFont(nullptr);
        SetGUIDrawRecorder(&recorder);
        SetGUIEnabled(true);
    }
    void TearDown() override
    {
        SetGUIDrawRecorder(nullptr);
        SetGUIEnabled(true);
        TextMeshGenerator2::Flush();
        for (Texture2D* t : m_Textures)
            DestroySingleObject(t);
        GetGlobalManagerTable().m_Managers[kTimeManagerIndex] = nullptr;
        DestroySingleObject(m_Time);
        DestroySingleObject(g_TestFont);
        g_TestFont = nullptr;
        SetDefaultGUIFont(nullptr);
        SetBuiltinFontLookup(nullptr);
    }
    Texture2D* MakeTexture(int width = 16, int height = 16)
    {
        Texture2D* t = NewObject<Texture2D>();
        EXPECT_TRUE(t->InitTexture(width, height, kTexFormatRGBA32, 0, 1));
        m_Textures.push_back(t);
        return t;
    }
    int MakeBackground() { return MakeTexture()->GetInstanceID(); }
    static GUIText16 Text(const std::vector<UTF16>& units) { return GUIText16{units.data(), int(units.size())}; }
    static std::vector<UTF16> U(const std::string& s) { return std::vector<UTF16>(s.begin(), s.end()); }

    Recorder recorder;
    TimeManager* m_Time = nullptr;
    std::vector<Texture2D*> m_Textures;
};
} // namespace

// Which look is drawn: only looks with a background are chosen (but normal); focus beats
// hover, pressing beats both; a disabled GUI draws normal, or onNormal when on and it has one.
TEST_F(NativeGUIStyleTest, TheLookIsChosenFromHoverFocusActiveOnAndEnabled)
{
    NativeGUIStyle style;
    style.normal.background = MakeBackground();
    EXPECT_EQ(&style.GetStyleState(true, false, false, false), &style.normal) << "hover without a background";
    style.hover.background = MakeBackground();
    EXPECT_EQ(&style.GetStyleState(true, false, false, false), &style.hover);
    EXPECT_EQ(&style.GetStyleState(false, false, false, true), &style.hover) << "focus falls back on hover";
    style.focused.background = MakeBackground();
    EXPECT_EQ(&style.GetStyleState(true, false, false, true), &style.focused);
    style.active.background = MakeBackground();
    EXPECT_EQ(&style.GetStyleState(true, true, false, true), &style.active);
    EXPECT_EQ(&style.GetStyleState(false, true, false, false), &style.normal) << "pressed but not hovered";

    EXPECT_EQ(&style.GetStyleState(true, false, true, false), &style.normal) << "on without on looks";
    style.onHover.background = MakeBackground();
    EXPECT_EQ(&style.GetStyleState(true, false, true, false), &style.onHover);
    SetGUIEnabled(false);
    EXPECT_EQ(&style.GetStyleState(true, true, false, true), &style.normal);
    EXPECT_EQ(&style.GetStyleState(true, false, true, false), &style.normal);
    style.onNormal.background = MakeBackground();
    EXPECT_EQ(&style.GetStyleState(true, false, true, false), &style.onNormal);
    // A background whose texture is gone counts as none.
    style.hover.background = 123456;
    SetGUIEnabled(true);
    EXPECT_EQ(&style.GetStyleState(true, false, false, false), &style.normal);
}

// Draw snaps the edges, the text-selection draw rounds each value; disabled, the background
// and text are drawn at half alpha and no cursor or selection shows.
TEST_F(NativeGUIStyleTest, DrawsSnapEdgesOrRoundValuesAndADisabledGUIFades)
{
    NativeGUIStyle style;
    style.normal.background = MakeBackground();
    const std::vector<UTF16> none;
    style.Draw(Rectf(10.4f, 10.6f, 20.2f, 20.2f), Text(none), nullptr, false, false, false, false);
    ASSERT_EQ(recorder.drawn.size(), 1u);
    ExpectStyleRect(recorder.drawn[0].rect, 10, 11, 21, 20);
    recorder.drawn.clear();
    style.DrawWithTextSelection(Rectf(10.4f, 10.6f, 20.2f, 20.2f), Text(none), nullptr, false, false, false, false,
                                false, 0, 0, ColorRGBA(1, 1, 1, 1), ColorRGBA(0.5f, 0.5f, 1, 1));
    ASSERT_EQ(recorder.drawn.size(), 1u);
    ExpectStyleRect(recorder.drawn[0].rect, 10, 11, 20, 20);

    recorder.drawn.clear();
    SetGUIEnabled(false);
    const std::vector<UTF16> ab = U("ab");
    style.DrawWithTextSelection(Rectf(0, 0, 100, 20), Text(ab), nullptr, false, false, false, true, false, 0, 1,
                                ColorRGBA(1, 1, 1, 1), ColorRGBA(0.5f, 0.5f, 1, 1));
    ASSERT_EQ(recorder.drawn.size(), 2u) << "background and text only";
    EXPECT_FLOAT_EQ(recorder.drawn[0].color.a, 0.5f);
    EXPECT_TRUE(recorder.drawn[1].text);
    EXPECT_FLOAT_EQ(recorder.drawn[1].color.a, 0.5f);
}

// Image left of the text: 64 x 64 in a 40-high content shrinks to 40 x 40, and the text starts
// one pixel past it, centred on the block's height.
TEST_F(NativeGUIStyleTest, AnImageLeftOfTheTextScalesToTheContentAndTheTextFollowsIt)
{
    NativeGUIStyle style;
    Texture2D* image = MakeTexture(64, 64);
    const std::vector<UTF16> ab = U("ab");
    style.Draw(Rectf(0, 0, 200, 40), Text(ab), image, false, false, false, false);
    ASSERT_EQ(recorder.drawn.size(), 2u);
    EXPECT_TRUE(recorder.drawn[0].text);
    // "ab" is 12 x 10; the block is 52 x 40 at the upper left.
    ExpectStyleRect(recorder.drawn[0].rect, 41, 15, 12, 10);
    EXPECT_EQ(recorder.drawn[1].texture, image);
    ExpectStyleRect(recorder.drawn[1].rect, 0, 0, 40, 40);

    // Centred in the middle: the block (52, 40) sits at ((100 - 52) / 2, 0) of a 100 x 40 rect.
    recorder.drawn.clear();
    style.alignment = 4;
    style.Draw(Rectf(0, 0, 100, 40), Text(ab), image, false, false, false, false);
    ASSERT_EQ(recorder.drawn.size(), 2u);
    ExpectStyleRect(recorder.drawn[1].rect, 24, 0, 40, 40);
    ExpectStyleRect(recorder.drawn[0].rect, 65, 15, 12, 10);
}

TEST_F(NativeGUIStyleTest, SizesAreTheContentsPlusPaddingAndEmptyTextIsOneLine)
{
    NativeGUIStyle style;
    style.padding = GUIEdgeOffsets{2, 3, 4, 5};
    const std::vector<UTF16> none, ab = U("ab");
    Vector2f size = style.CalcSize(Text(none), nullptr);
    EXPECT_FLOAT_EQ(size.x, 5);
    EXPECT_FLOAT_EQ(size.y, 10 + 9);
    size = style.CalcSize(Text(ab), nullptr);
    EXPECT_FLOAT_EQ(size.x, 12 + 5);
    EXPECT_FLOAT_EQ(size.y, 10 + 9);
    style.imagePosition = 2;
    size = style.CalcSize(Text(none), nullptr);
    EXPECT_FLOAT_EQ(size.x, 5);
    EXPECT_FLOAT_EQ(size.y, 9);
    style.imagePosition = 0;
    style.fixedWidth = 50;
    size = style.CalcSize(Text(ab), nullptr);
    EXPECT_FLOAT_EQ(size.x, 50);
    EXPECT_FLOAT_EQ(size.y, 19);
    style.fixedWidth = 0;
    // Height at a width: two wrapped lines of "aaaa bbbb" in 40 pixels.
    style.wordWrap = true;
    const std::vector<UTF16> words = U("aaaa bbbb");
    EXPECT_FLOAT_EQ(style.CalcHeight(Text(words), nullptr, 40 + 5), 20 + 9);
    EXPECT_FLOAT_EQ(style.GetLineHeight(), 10);
}

// 32 glyphs and two spaces make 200 pixels: word wrapped it may shrink to 32.
TEST_F(NativeGUIStyleTest, MinimumAndMaximumWidthsOfWrappedAndUnwrappedText)
{
    NativeGUIStyle style;
    const std::vector<UTF16> text = U("aaaaaaaa aaaaaaaaaaaaaaaa aaaaaaaa");
    float minimum = 0, maximum = 0;
    style.CalcMinMaxWidth(Text(text), nullptr, &minimum, &maximum);
    EXPECT_FLOAT_EQ(minimum, 200);
    EXPECT_FLOAT_EQ(maximum, 200);
    style.wordWrap = true;
    style.padding = GUIEdgeOffsets{1, 2, 0, 0};
    style.CalcMinMaxWidth(Text(text), nullptr, &minimum, &maximum);
    EXPECT_FLOAT_EQ(minimum, 32 + 3);
    EXPECT_FLOAT_EQ(maximum, 200 + 3);
    Texture2D* image = MakeTexture(50, 10);
    style.CalcMinMaxWidth(Text(text), image, &minimum, &maximum);
    EXPECT_FLOAT_EQ(minimum, 82 + 3);
    EXPECT_FLOAT_EQ(maximum, 250 + 3);
}

// Three lines of four glyphs in a 60-wide rect. A selection over a line break draws the rest of
// the first line, the middle lines and the start of the last; one ending at a line's start
// draws no last piece. The cursor at the end of a text that fills the rect stays inside.
TEST_F(NativeGUIStyleTest, SelectionsCursorsAndCompositionUnderlines)
{
    NativeGUIStyle style;
    const std::vector<UTF16> lines = U("aaaa\nbbbb\ncccc");
    const ColorRGBA cursor(1, 1, 1, 1), selection(0.5f, 0.5f, 1, 1);
    auto draw = [&](int first, int last, bool composition) {
        recorder.drawn.clear();
        style.DrawWithTextSelection(Rectf(0, 0, 60, 100), Text(lines), nullptr, false, false, false, true, composition,
                                    first, last, cursor, selection);
        // The text comes last, over the decorations.
        EXPECT_TRUE(recorder.drawn.back().text);
        recorder.drawn.pop_back();
    };
    draw(2, 7, false);
    ASSERT_EQ(recorder.drawn.size(), 3u);
    ExpectStyleRect(recorder.drawn[0].rect, 12, 0, 48, 10);
    ExpectStyleRect(recorder.drawn[1].rect, 0, 10, 60, 0);
    ExpectStyleRect(recorder.drawn[2].rect, 0, 10, 13, 10);
    EXPECT_FLOAT_EQ(recorder.drawn[0].color.r, 0.5f);
    draw(7, 2, false);
    ASSERT_EQ(recorder.drawn.size(), 3u) << "either order";
    draw(2, 12, false);
    ASSERT_EQ(recorder.drawn.size(), 3u);
    ExpectStyleRect(recorder.drawn[1].rect, 0, 10, 60, 10);
    draw(2, 5, false);
    ASSERT_EQ(recorder.drawn.size(), 2u) << "ends at the start of a line";
    draw(1, 3, false);
    ASSERT_EQ(recorder.drawn.size(), 1u);
    ExpectStyleRect(recorder.drawn[0].rect, 6, 0, 13, 10);

    // Underlines at 0.95 of the line less one pixel of thickness, the middle one across the
    // content and one more pixel; then the cursor at the composition's end.
    draw(2, 12, true);
    ASSERT_EQ(recorder.drawn.size(), 4u);
    ExpectStyleRect(recorder.drawn[0].rect, 12, 8.5f, 49, 1);
    ExpectStyleRect(recorder.drawn[1].rect, 0, 18.5f, 61, 1);
    ExpectStyleRect(recorder.drawn[2].rect, 0, 28.5f, 13, 1);
    ExpectStyleRect(recorder.drawn[3].rect, 12, 20, 1, 10);

    const std::vector<UTF16> ab = U("ab");
    recorder.drawn.clear();
    style.DrawWithTextSelection(Rectf(0, 0, 12, 20), Text(ab), nullptr, false, false, false, true, false, 2, 2, cursor,
                                selection);
    ASSERT_EQ(recorder.drawn.size(), 2u);
    ExpectStyleRect(recorder.drawn[0].rect, 11, 0, 1, 10);
    // Without focus nothing but the text.
    recorder.drawn.clear();
    style.DrawWithTextSelection(Rectf(0, 0, 12, 20), Text(ab), nullptr, false, false, false, false, false, 0, 2, cursor,
                                selection);
    EXPECT_EQ(recorder.drawn.size(), 1u);
}

// Cursor positions come from the content rect and the offsets; indices from points invert them.
TEST_F(NativeGUIStyleTest, CursorPositionsAndIndicesGoThroughTheContentRectAndOffsets)
{
    NativeGUIStyle style;
    style.padding = GUIEdgeOffsets{5, 0, 7, 0};
    style.contentOffset = Vector2f(1, 2);
    style.clipOffset = Vector2f(10, 0);
    const std::vector<UTF16> ab = U("ab");
    const Vector2f p = style.GetCursorPixelPosition(Rectf(100, 200, 50, 50), Text(ab), nullptr, 1);
    EXPECT_FLOAT_EQ(p.x, 100 + 5 + 6 + 1 + 10);
    EXPECT_FLOAT_EQ(p.y, 200 + 7 + 2);
    EXPECT_EQ(style.GetCursorStringIndex(Rectf(100, 200, 50, 50), Text(ab), nullptr, p), 1);
}

// Without any font the message is said once until a font resolves again, and nothing is drawn.
TEST_F(NativeGUIStyleTest, AMissingFontIsLoggedOnceAndDrawsNoText)
{
    SetBuiltinFontLookup(nullptr);
    SetDefaultGUIFont(nullptr);
    LogCapture log;
    NativeGUIStyle style;
    EXPECT_EQ(style.GetFont(), nullptr);
    EXPECT_EQ(style.GetFont(), nullptr);
    EXPECT_EQ(log.CountContaining("Couldn't load default font or font material!"), 1u);
    SetBuiltinFontLookup(&LookUpTestFont);
    EXPECT_EQ(style.GetFont(), g_TestFont);
}

// Stored styles come from data: out-of-range codes, negative paddings, NaN sizes and
// backgrounds that name nothing draw and measure without crashing.
TEST_F(NativeGUIStyleTest, HostileStyleValuesDrawAndMeasureWithoutCrashing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<UTF16> text = U("some words\nand more");
    struct Case
    {
        int alignment, imagePosition;
        GUIEdgeOffsets padding;
        float fixedWidth, fixedHeight;
        bool wordWrap;
    };
    const Case cases[] = {
        {99, 7, {0, 0, 0, 0}, 0, 0, true},         {-3, -1, {-50, -50, -50, -50}, 0, 0, true},
        {4, 0, {0, 0, 0, 0}, nan, nan, true},      {8, 1, {1000, 1000, 0, 0}, 0, 0, true},
        {2, 2, {0, 0, 0, 0}, -10, -10, false},     {0, 0, {0, 0, 0, 0}, 1e30f, 1e30f, true},
    };
    Texture2D* image = MakeTexture(32, 16);
    for (const Case& c : cases)
    {
        NativeGUIStyle style;
        style.alignment = c.alignment;
        style.imagePosition = c.imagePosition;
        style.padding = c.padding;
        style.border = GUIEdgeOffsets{-5, 500, -5, 500};
        style.overflow = GUIEdgeOffsets{-100, -100, -100, -100};
        style.fixedWidth = c.fixedWidth;
        style.fixedHeight = c.fixedHeight;
        style.wordWrap = c.wordWrap;
        style.normal.background = 987654;
        style.font = 123457;
        for (Texture* picture : {static_cast<Texture*>(nullptr), static_cast<Texture*>(image)})
        {
            style.Draw(Rectf(0, 0, 50, 20), Text(text), picture, true, true, true, true);
            style.DrawWithTextSelection(Rectf(0, 0, 50, 20), Text(text), picture, true, true, false, true, true, -5, 99,
                                        ColorRGBA(1, 1, 1, 1), ColorRGBA(1, 1, 1, 1));
            style.DrawCursor(Rectf(0, 0, 50, 20), Text(text), picture, 1000, ColorRGBA(1, 1, 1, 1));
            style.CalcSize(Text(text), picture);
            style.CalcHeight(Text(text), picture, -20);
            float lo = 0, hi = 0;
            style.CalcMinMaxWidth(Text(text), picture, &lo, &hi);
            style.GetCursorPixelPosition(Rectf(0, 0, 50, 20), Text(text), picture, -7);
            style.GetCursorStringIndex(Rectf(0, 0, 50, 20), Text(text), picture, Vector2f(nan, nan));
        }
    }
    SUCCEED();
}

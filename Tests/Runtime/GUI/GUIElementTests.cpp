/*
 * Checks where screen textures and texts land in pixels, and the vertices and indices of
 * nine-slice quads. The element tests put a component on a fresh game object, whose position and
 * scale act as fractions of the viewport, and compare the rectangle it reports, with a null camera
 * standing for the whole window. The slice tests call the builder directly on local arrays. Texts
 * need a font, which reaches them through a global lookup function: a test builds a GridFont,
 * installs its lookup, and the fixture takes the lookup away again afterwards.
 */
#include "Runtime/Camera/CameraTestSupport.h"

#include "Common/LogCapture.h"
#include "Runtime/Camera/RenderLayers/GUIText.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextQuadGenerator.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnv.h"

#include <cmath>
#include <limits>
#include <string>

namespace
{
// A camera floor fixture with a window of 320 x 480 and the screen elements' game objects.
class GUIElementTest : public CameraTest
{
protected:
    // The lookup is global and outlives the test, while the font it returns dies with the GridFont
    // in the test body. It is removed before the base teardown so that nothing later can ask for
    // the dead font.
    void TearDown() override
    {
        SetBuiltinFontLookup(nullptr);
        CameraTest::TearDown();
    }
    // The transform is filled in before the component is added. With the default scale of 1 a
    // texture spans the whole viewport, centred on its position; a scale of 0 leaves just its
    // pixel inset.
    template<class T>
    T& AddElement(const char* name, const Vector3f& position, const Vector3f& scale = Vector3f(1, 1, 1))
    {
        GameObject& gameObject = MakeGameObject(name, position);
        gameObject.QueryComponent<Transform>()->SetLocalScale(scale);
        std::string error;
        T* element = static_cast<T*>(AddComponent(gameObject, T::GetClassIDStatic(), nullptr, &error));
        EXPECT_NE(element, nullptr) << error;
        return *element;
    }
};

// Compares with a tolerance of a few float steps. A NaN in the rectangle fails here, since it
// equals nothing, so NaN results have to be tested with isnan instead.
void ExpectElementRect(const Rectf& r, float x, float y, float w, float h)
{
    EXPECT_FLOAT_EQ(r.x, x);
    EXPECT_FLOAT_EQ(r.y, y);
    EXPECT_FLOAT_EQ(r.width, w);
    EXPECT_FLOAT_EQ(r.height, h);
}
} // namespace

TEST_F(GUIElementTest, ATextureAtTheOriginWithoutScaleCoversItsInsetInAnyViewport)
{
    // Zero position and zero scale remove both terms that depend on the viewport, so the inset
    // must come back unchanged even for a 1 x 1 viewport.
    GUITexture& texture = AddElement<GUITexture>("Inset", Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    texture.SetPixelInset(Rectf(10, 20, 64, 32));
    for (const Rectf& viewport : {Rectf(0, 0, 320, 480), Rectf(0, 0, 1024, 768), Rectf(0, 0, 1, 1)})
        ExpectElementRect(texture.CalculateScreenRect(viewport), 10, 20, 64, 32);
    // Without a camera: the window with its origin at (0, 0).
    m_Manager->SetWindowRect(Rectf(40, 50, 200, 100));
    // Were the window's origin added, this would be (50, 70) instead of (10, 20).
    ExpectElementRect(texture.GetScreenRect(nullptr), 10, 20, 64, 32);

    // Centre 0.5 with scale 1 runs from 0 to 1 on each axis: 0..320 by 0..480 in the given
    // viewport, and 0..200 by 0..100 in the window set above.
    GUITexture& full = AddElement<GUITexture>("Full", Vector3f(0.5f, 0.5f, 0));
    ExpectElementRect(full.CalculateScreenRect(Rectf(0, 0, 320, 480)), 0, 0, 320, 480);
    ExpectElementRect(full.GetScreenRect(nullptr), 0, 0, 200, 100);
}

TEST_F(GUIElementTest, NineSlicesKeepTheirCornersAtTheBorderSizesUpward)
{
    // The largest output the builder makes: a 4 x 4 grid of vertices, and 9 quads of 6 indices
    // each. The builder gets no array sizes, so smaller arrays would be overrun.
    GUITextureVertex v[16];
    uint16_t indices[54];
    int indexCount = 0;
    const ColorRGBA32 white(255, 255, 255, 255);
    ASSERT_EQ(BuildNineSliceQuad(Rectf(0, 0, 100, 50), 32, 32, Rectf(0, 0, 1, 1), 8, 8, 8, 8, white, true, v,
                                 indices, indexCount),
              16);
    ASSERT_EQ(indexCount, 54);
    // The cuts lie 8 pixels inside each edge: 100 - 8 = 92 across and 50 - 8 = 42 up. In texture
    // space the same border is 8 / 32 = 0.25, so corners keep their size while the middle
    // stretches.
    const float xs[4] = {0, 8, 92, 100}, ys[4] = {0, 8, 42, 50}, uv[4] = {0, 0.25f, 0.75f, 1};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            const GUITextureVertex& p = v[4 * row + column];
            EXPECT_EQ(p.position, Vector3f(xs[column], ys[row], 0)) << row << " " << column;
            EXPECT_FLOAT_EQ(p.uv.x, uv[column]);
            EXPECT_FLOAT_EQ(p.uv.y, uv[row]);
        }
    // Vertices are numbered row by row, four to a row. The quad starting at vertex n uses n, n +
    // 4, n + 1 and n + 1, n + 4, n + 5. The ninth quad starts at row 2, column 2, which is vertex
    // 10, and its indices begin at 8 x 6 = 48.
    const uint16_t first[6] = {0, 4, 1, 1, 4, 5}, last[6] = {10, 14, 11, 11, 14, 15};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(indices[i], first[i]);
        EXPECT_EQ(indices[48 + i], last[i]);
    }
}

TEST_F(GUIElementTest, DownwardQuadsHaveFourCornersWithoutBordersAndSixteenWithAny)
{
    GUITextureVertex v[16];
    uint16_t indices[54];
    int indexCount = 0;
    const ColorRGBA32 c(1, 2, 3, 4);
    // Edges rounded to whole pixels; y1 is the top row in GUI space.
    ASSERT_EQ(BuildNineSliceQuad(Rectf(0.4f, 9.6f, 20, 10), 16, 16, Rectf(0, 0, 1, 1), 0, 0, 0, 0, c, false, v,
                                 indices, indexCount),
              4);
    EXPECT_EQ(indexCount, 6);
    // The edges are rounded, not the size: 0.4 and 20.4 give 0 and 20, 9.6 and 19.6 give 10 and
    // 20. The first row is the one of greater y.
    EXPECT_EQ(v[0].position, Vector3f(0, 20, 0));
    EXPECT_EQ(v[1].position, Vector3f(20, 20, 0));
    EXPECT_EQ(v[2].position, Vector3f(0, 10, 0));
    EXPECT_EQ(v[3].position, Vector3f(20, 10, 0));
    EXPECT_FLOAT_EQ(v[2].uv.y, 1);
    EXPECT_EQ(indices[1], 2);
    EXPECT_EQ(v[3].color.a, 4);
    // A single border is enough for the full grid; the strips of the other three borders simply
    // have no width or height.
    ASSERT_EQ(BuildNineSliceQuad(Rectf(0, 0, 20, 10), 16, 16, Rectf(0, 0, 1, 1), 0, 0, 2, 0, c, false, v, indices,
                                 indexCount),
              16);
    EXPECT_EQ(indexCount, 54);
    // Rows downward: y1, y1 - bottom, y0 + top, y0.
    EXPECT_FLOAT_EQ(v[4].position.y, 10);
    EXPECT_FLOAT_EQ(v[8].position.y, 2);
    EXPECT_FLOAT_EQ(v[12].position.y, 0);
    // The texture's v runs against y here: 0 at y1 and 1 at y0, so the cut 2 pixels from y0 on a
    // 16-pixel image is 0.875.
    EXPECT_FLOAT_EQ(v[8].uv.y, 1 - 2.0f / 16);
}

TEST_F(GUIElementTest, DrawingWithoutATextureIsRefused)
{
    LogCapture log;
    DrawGUITexture(Rectf(0, 0, 10, 10), nullptr, ColorRGBA32(255, 255, 255, 255), nullptr);
    EXPECT_TRUE(log.Contains("DrawGUITexture: texture is null"));
}

TEST_F(GUIElementTest, ANonPowerOfTwoTextureIsScaledToItsImageWithinTheDeviceTexture)
{
    Texture2D& texture = Keep(static_cast<Texture2D*>(Object::CreateByClassID(ClassID(Texture2D))));
    ASSERT_TRUE(texture.InitTexture(100, 60, kTexFormatARGB32, 0));
    PropertySheet sheet;
    // The device texture is rounded up to powers of two, 128 x 64 for 100 x 60, so the scale keeps
    // sampling inside the part that holds the image.
    SetGUITextureScale(sheet, texture);
    const TexEnv* env = sheet.GetTexEnv(FastPropertyName::Intern("_MainTex"));
    ASSERT_NE(env, nullptr);
    EXPECT_FLOAT_EQ(env->GetUVScaleX(), 100.0f / 128);
    EXPECT_FLOAT_EQ(env->GetUVScaleY(), 60.0f / 64);
}

namespace
{
// A default grid font of 16 x 16 cells on a 256-pixel texture, lines 1 unit apart, with a
// material; the default font when a test names it so.
struct GridFont
{
    explicit GridFont(GUIElementTest& test, bool withMaterial = true)
    {
        font = static_cast<Font*>(Object::CreateByClassID(ClassID(Font)));
        font->Reset();
        font->SetLineSpacing(1);
        texture = static_cast<Texture2D*>(Object::CreateByClassID(ClassID(Texture2D)));
        texture->InitTexture(256, 256, kTexFormatAlpha8, 0);
        font->SetTexture(texture);
        if (withMaterial)
        {
            material = Material::CreateNew(0);
            font->SetMaterial(material);
        }
        font->Awake(0);
        // The lookup is a plain function pointer and cannot carry an instance, so the font is
        // passed through this static. The GridFont built last wins, and a test must still install
        // Lookup itself.
        s_Default = font;
    }
    ~GridFont()
    {
        DestroySingleObject(font);
        DestroySingleObject(texture);
        if (material != nullptr)
            DestroySingleObject(material);
    }
    static Font* Lookup(const char*) { return s_Default; }
    Font* font = nullptr;
    Texture2D* texture = nullptr;
    Material* material = nullptr;
    static inline Font* s_Default = nullptr;
};
} // namespace

TEST_F(GUIElementTest, PixelCorrectTextOfAGridFontHasSixteenPixelGlyphsOnWholePixels)
{
    GridFont grid(*this);
    SetBuiltinFontLookup(&GridFont::Lookup);
    GUIText& text = AddElement<GUIText>("Label", Vector3f(0, 0, 0));
    text.SetText("AB");
    // Block 0..2 x -1..0 in font units, 16 pixels each.
    ExpectElementRect(text.GetScreenRect(nullptr), 0, -16, 32, 16);
    // The offset is rounded to whole pixels: 3.4 becomes 3, and 5.6 becomes 6, which lifts the
    // bottom from -16 to -10.
    text.SetPixelOffset(Vector2f(3.4f, 5.6f));
    ExpectElementRect(text.GetScreenRect(nullptr), 3, -10, 32, 16);

    GUIText& centred = AddElement<GUIText>("Centred", Vector3f(0.5f, 0.5f, 0));
    centred.SetText("AB");
    // Anchor 4 centres the block on the position, so half of its 32 x 16 pixels is taken off the
    // point (160, 240).
    centred.SetAnchor(4);
    ExpectElementRect(centred.GetScreenRect(nullptr), 160 - 16, 240 - 8, 32, 16);
}

TEST_F(GUIElementTest, ScaledTextIsMeasuredInViewportUnits)
{
    GridFont grid(*this);
    SetBuiltinFontLookup(&GridFont::Lookup);
    GUIText& text = AddElement<GUIText>("Label", Vector3f(0.25f, 0.5f, 0));
    text.SetText("AB");
    text.SetPixelCorrect(false);
    // Centre (0.25 + 1 x 0.05, 0.5 - 0.5 x 0.05), half size (0.05, 0.025) of 320 x 480.
    ExpectElementRect(text.GetScreenRect(nullptr), 80, 216, 32, 24);
    // A pixel offset of one viewport width moves the text by the whole viewport.
    text.SetPixelOffset(Vector2f(320, 0));
    ExpectElementRect(text.GetScreenRect(nullptr), 400, 216, 32, 24);
}

TEST_F(GUIElementTest, WithoutTheDefaultFontOrItsMaterialATextIsNotMeasured)
{
    GUIText& text = AddElement<GUIText>("Label", Vector3f(0.5f, 0.5f, 0));
    text.SetText("AB");
    SetBuiltinFontLookup([](const char*) -> Font* { return nullptr; });
    {
        LogCapture log;
        ExpectElementRect(text.GetScreenRect(nullptr), 0, 0, 0, 0);
        EXPECT_TRUE(log.Contains("Couldn't load default font!"));
    }
    // This font resolves but has no material, so measuring gets past the first message and stops
    // at the second.
    GridFont bare(*this, false);
    SetBuiltinFontLookup(&GridFont::Lookup);
    LogCapture log;
    ExpectElementRect(text.GetScreenRect(nullptr), 0, 0, 0, 0);
    EXPECT_TRUE(log.Contains("Couldn't load default font material!"));
    // An empty text has no rectangle at all.
    text.SetText("");
    // The font without a material is still installed, so an empty log shows that an empty text
    // returns before the font is asked for.
    log.Clear();
    ExpectElementRect(text.GetScreenRect(nullptr), 0, 0, 0, 0);
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(GUIElementTest, BadStoredValuesAreMeasuredAndCutWithoutCrashing)
{
    // Borders wider than the rectangle, and a NaN rectangle: the slices are made, unordered.
    GUITextureVertex v[16];
    uint16_t indices[54];
    int indexCount = 0;
    const ColorRGBA32 white(255, 255, 255, 255);
    // The counts must stay at 16 and 54 whatever the border values are, because the arrays are
    // sized for exactly that.
    EXPECT_EQ(BuildNineSliceQuad(Rectf(0, 0, 10, 10), 32, 32, Rectf(0, 0, 1, 1), 400, 400, -5, 900, white, true, v,
                                 indices, indexCount),
              16);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The image size of 0 x 0 also tries the division that turns borders into texture coordinates.
    EXPECT_EQ(BuildNineSliceQuad(Rectf(nan, 0, nan, 10), 0, 0, Rectf(0, 0, 1, 1), 8, 8, 8, 8, white, false, v,
                                 indices, indexCount),
              16);
    GUITexture& texture = AddElement<GUITexture>("Inset", Vector3f(0, 0, 0));
    texture.SetPixelInset(Rectf(nan, nan, 64, nan));
    texture.SetBorders(1000, 1000, 1000, 1000);
    const Rectf rect = texture.GetScreenRect(nullptr);
    // The NaN is passed through to the caller, not replaced by a number.
    EXPECT_TRUE(std::isnan(rect.x));

    // Anchors and alignments out of range act as the first; a text of 100,000 code units
    // is laid out up to the generator's cut.
    GridFont grid(*this);
    SetBuiltinFontLookup(&GridFont::Lookup);
    GUIText& text = AddElement<GUIText>("Label", Vector3f(0, 0, 0));
    text.SetText("AB");
    text.SetAnchor(-7);
    text.SetAlignment(300);
    ExpectElementRect(text.GetScreenRect(nullptr), 0, -16, 32, 16);
    text.SetText(std::string(100000, 'A'));
    // The text has no line break, so all glyphs kept stand on one line, and its width divided by
    // 16 tells how many there are.
    EXPECT_FLOAT_EQ(text.GetScreenRect(nullptr).width, 16.0f * TextQuadGenerator::kMaxCharacters);
}

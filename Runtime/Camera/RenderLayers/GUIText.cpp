/*
 * Lays text out as quads, then draws them through the device's dynamic vertex buffer or measures
 * them for a screen rectangle. Draw and GetScreenRect both pick the font with GetFontAndMaterial
 * and fill one shared generator through SetupGenerator, which has to run before each use because
 * the previous text's settings are still in it. Placement has two modes: whole pixels when
 * m_PixelCorrect is set, otherwise a space running from 0 to 1 across the viewport. Each mode's
 * arithmetic appears in both methods, so a change to one needs its counterpart in the other.
 */
#include "Runtime/Camera/RenderLayers/GUIText.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/VertexChannelBindings.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextQuadGenerator.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>

namespace
{
ChannelBindingsView ViewOf(const VertexChannelBindings& bindings)
{
    return {bindings.GetSources(), bindings.GetTargetMask(), bindings.GetSourceMask(), bindings.IsValid()};
}

// Positions and first texture coordinates: the text vertices' layout.
constexpr uint32_t kTextChannelMask = 9;

// Reused by every draw for the text's UTF-16 form.
TextQuadGenerator& DrawGenerator()
{
    static TextQuadGenerator generator;
    return generator;
}
}

GUIText::GUIText(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode),
      m_Anchor(0),
      m_Alignment(0),
      m_PixelOffset(0, 0),
      m_LineSpacing(1.0f),
      m_TabSize(4.0f),
      m_FontSize(0),
      m_FontStyle(0),
      m_PixelCorrect(true)
{
}

void GUIText::Reset()
{
    Super::Reset();
    m_Anchor = 0;
    m_Alignment = 0;
    m_PixelOffset = Vector2f(0, 0);
    m_LineSpacing = 1.0f;
    m_TabSize = 4.0f;
    m_PixelCorrect = true;
}

Font* GUIText::GetFont()
{
    if (Font* font = m_Font)
        return font;
    return GetDefaultFont();
}

Material* GUIText::GetMaterial() const
{
    return m_Material;
}

void GUIText::SetMaterial(Material* material)
{
    m_Material = material;
}

void GUIText::SetFont(Font* font)
{
    m_Font = font;
}

// Yields both a font and a material, or null for both. An assigned material wins, then the
// assigned font's own, then the default font's. If the default is needed but can't supply a
// material, even an assigned font is given up.
void GUIText::GetFontAndMaterial(Font*& font, Material*& material)
{
    font = m_Font;
    material = m_Material;
    // Done before the early return, so that a font with its own material never needs the default
    // font.
    if (material == nullptr && font != nullptr)
        material = font->GetMaterial();
    if (font != nullptr && material != nullptr)
        return;
    Font* fallback = GetDefaultFont();
    if (fallback == nullptr)
    {
        LogMessage("Couldn't load default font!", 0, __FILE__, __LINE__, kLog, GetInstanceID(), 0);
        font = nullptr;
        material = nullptr;
        return;
    }
    Material* fallbackMaterial = fallback->GetMaterial();
    if (fallbackMaterial == nullptr)
    {
        LogMessage("Couldn't load default font material!", 0, __FILE__, __LINE__, kLog, GetInstanceID(), 0);
        font = nullptr;
        material = nullptr;
        return;
    }
    if (font == nullptr)
        font = fallback;
    if (material == nullptr)
        material = fallbackMaterial;
}

void GUIText::SetupGenerator(TextQuadGenerator& generator, Font& font)
{
    generator.SetFont(&font);
    generator.SetText(m_Text);
    generator.offsetZ = 0;
    generator.alignment = m_Alignment;
    generator.anchor = m_Anchor;
    // The 0.1 combines with the 0.05 scale applied on placement: one layout unit becomes 0.005 of
    // the viewport at a transform scale of 1.
    generator.characterSize = (!m_PixelCorrect && !font.IsGridFont()) ? 0.1f : 1.0f;
    generator.lineSpacing = m_LineSpacing;
    // The tab size counts the font's tab advances: 4 with an advance of 8 gives 32.
    generator.tabSize = m_TabSize * font.GetTabAdvance();
    generator.pixelCorrect = m_PixelCorrect;
    generator.fontSize = m_FontSize;
    generator.fontStyle = m_FontStyle;
}

void GUIText::Draw()
{
    if (m_Text.empty())
        return;
    Font* font = nullptr;
    Material* material = nullptr;
    GetFontAndMaterial(font, material);
    GfxDevice* device = GetGfxDevicePtr();
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCameraPtr() : nullptr;
    if (font == nullptr || material == nullptr || device == nullptr || camera == nullptr)
        return;

    TextQuadGenerator& generator = DrawGenerator();
    SetupGenerator(generator, *font);
    // Counts the generator's converted text, whose length can differ from that of m_Text.
    const int n = int(generator.GetText().size());
    if (n == 0)
        return;
    DynamicVBO& vbo = device->GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    // Asks for the largest case, four vertices and six indices per unit of text: 8 and 12 for two
    // characters. The channel mask must agree with TextVertex, the type the chunk is written
    // through.
    if (!vbo.GetChunk(kTextChannelMask, 4 * n, 6 * n, DynamicVBO::kDrawIndexedTriangles, &vertices, &indices))
        return;
    int vertexCount = 0, indexCount = 0;
    AABB bounds;
    generator.Generate(static_cast<TextVertex*>(vertices), static_cast<uint16_t*>(indices), vertexCount, indexCount,
                       bounds);
    // Hands back the counts Generate reported, which replace the reserved maximum, before any pass
    // draws the chunk.
    vbo.ReleaseChunk(vertexCount, indexCount);

    // Taken before either branch below replaces the projection, and put back after the last pass.
    const Matrix4x4f savedWorld = device->GetWorldMatrix(), savedView = device->GetViewMatrix(),
                     savedProjection = device->GetProjectionMatrix();
    const Rectf v = camera->GetScreenViewportRect();
    const Transform* transform = QueryComponent<Transform>();
    const Vector3f p = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    Matrix4x4f view, scale;
    if (m_PixelCorrect)
    {
        LoadPixelMatrix(Rectf(0, 0, v.width, v.height), *device, true, false);
        // GetFont gives the same font as the one chosen above, so it can't be null here.
        const float s = GetFont()->GridPixelScale();
        // Adding 0.5 and flooring snaps to the nearest whole pixel: half of a 801 wide viewport,
        // 400.5, becomes 401.
        view.SetTranslate(Vector3f(std::floor(m_PixelOffset.x + v.width * p.x + 0.5f),
                                   std::floor(m_PixelOffset.y + v.height * p.y + 0.5f), 0));
        scale.SetScale(Vector3f(1 / s, 1 / s, 1));
    }
    else
    {
        Matrix4x4f projection;
        projection.SetOrtho(0, 1, 0, 1, -1, 100);
        device->SetProjectionMatrix(projection);
        const Vector3f lossy = transform != nullptr ? transform->GetLossyScale() : Vector3f(1, 1, 1);
        // The pixel offset is turned into a viewport fraction, 40 of 800 being 0.05; an empty
        // viewport drops it instead of dividing by zero.
        view.SetTranslate(Vector3f(p.x + (v.width != 0 ? m_PixelOffset.x / v.width : 0),
                                   p.y + (v.height != 0 ? m_PixelOffset.y / v.height : 0), 0));
        scale.SetScale(Vector3f(lossy.x * 0.05f, lossy.y * 0.05f, 1));
    }
    // Setting the view makes the world matrix the identity.
    const Matrix4x4f placed = view * scale;
    // The product scales first and translates second, so the position itself isn't scaled.
    device->SetViewMatrix(placed.GetPtr());
    const int passCount = material->GetPassCount();
    // The same chunk is drawn once per pass, and a pass without bindings is skipped. Three indices
    // make a triangle, so 12 draw 4.
    for (int pass = 0; pass < passCount; ++pass)
        if (const VertexChannelBindings* bindings = material->SetPass(pass))
            vbo.DrawChunk(ViewOf(*bindings), indexCount / 3);
    device->SetProjectionMatrix(savedProjection);
    device->SetViewMatrix(savedView.GetPtr());
    // Has to follow the view, because setting that resets the world matrix; an identity needs no
    // restoring.
    if (!savedWorld.IsIdentity(1e-6f))
        device->SetWorldMatrix(savedWorld.GetPtr());
}

Rectf GUIText::GetScreenRect(const Camera* camera)
{
    if (m_Text.empty())
        return Rectf();
    Font* font = nullptr;
    Material* material = nullptr;
    GetFontAndMaterial(font, material);
    // Checking the font is enough, since font and material are null together.
    if (font == nullptr)
        return Rectf();
    TextQuadGenerator& generator = DrawGenerator();
    SetupGenerator(generator, *font);
    const AABB bounds = generator.GetBounds();
    const float cx = bounds.m_Center.x, cy = bounds.m_Center.y, ex = bounds.m_Extent.x, ey = bounds.m_Extent.y;
    const Rectf window = GetRenderManagerWindowRect();
    const float W = window.width, H = window.height;
    const Transform* transform = QueryComponent<Transform>();
    const Vector3f p = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    if (m_PixelCorrect)
    {
        const float k = 1.0f / GetFont()->GridPixelScale();
        const float ox = std::floor(m_PixelOffset.x + W * p.x + 0.5f), oy = std::floor(m_PixelOffset.y + H * p.y + 0.5f);
        // The bounds hold a centre and half sizes. With k 1, a centre and half width of 50 and an
        // origin of 100, the left edge is 100 and the width 100.
        return Rectf(cx * k + ox - ex * k, cy * k + oy - ey * k, 2 * ex * k, 2 * ey * k);
    }
    // The viewport only converts the pixel offset; the result is scaled by the window size.
    const Rectf v = camera != nullptr ? camera->GetScreenViewportRect() : window;
    const Vector3f lossy = transform != nullptr ? transform->GetLossyScale() : Vector3f(1, 1, 1);
    const float sx = lossy.x * 0.05f, sy = lossy.y * 0.05f;
    const float centreX = (v.width != 0 ? m_PixelOffset.x / v.width : 0) + p.x + cx * sx;
    const float centreY = (v.height != 0 ? m_PixelOffset.y / v.height : 0) + p.y + cy * sy;
    // A centre of 0.5 and a scaled half width of 0.1 in an 800 wide window give a left edge of 320
    // and a width of 160.
    return Rectf((centreX - ex * sx) * W, (centreY - ey * sy) * H, 2 * ex * sx * W, 2 * ey * sy * H);
}

IMPLEMENT_CLASS(GUIText)
IMPLEMENT_OBJECT_SERIALIZE(GUIText)

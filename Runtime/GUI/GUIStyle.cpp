/*
 * Measures and draws GUI controls from a style: a background texture, then text and an image laid
 * out inside the padding, with optional caret, selection highlight and composition underline. The
 * two draw entry points fix the rect, choose one of the style's states and hand both to the
 * background and content steps. Colours, the enabled flag, fallback fonts and the clip rect live
 * in one shared drawing state, so callers set them before drawing. Clipping goes through a global
 * texture and matrix, so the clip rect in force when a draw is issued governs it. Measuring,
 * drawing and cursor lookup get their text meshes from the same generator cache.
 */
#include "Runtime/GUI/GUIStyle.h"

#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextQuadGenerator.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/GUI/GUIDrawRecorder.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/Shaders/BuiltinShaderParams.h"
#include "Runtime/Shaders/BuiltinTextures.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>

using Tolvu::Material;

namespace
{
// Values here stay in force from one draw to the next until a setter changes them; nothing resets
// them per control or per frame in this code.
struct GUIDrawingState
{
    bool enabled = true;
    ColorRGBA color{1, 1, 1, 1};
    ColorRGBA backgroundColor{1, 1, 1, 1};
    ColorRGBA contentColor{1, 1, 1, 1};
    Rectf clipRect;
    PPtr<Font> defaultFont;
    PPtr<Font> builtinFont;
    Texture2D* clipTexture = nullptr;
    // The three materials are made on first request and then reused, so properties set on one for
    // a draw are still there at the next.
    Material* blitMaterial = nullptr;
    Material* clipMaterial = nullptr;
    Material* clipTextMaterial = nullptr;
    // The missing-font message is said once until a font resolves again.
    bool fontMissingLogged = false;
    // Not owned: whoever installs a recorder must pass null to SetGUIDrawRecorder before
    // destroying it, since each texture and text draw calls through this pointer.
    GUIDrawRecorder* recorder = nullptr;
};

// The function-local static is built on the first call, so callers don't depend on the order in
// which globals are initialised.
GUIDrawingState& State()
{
    static GUIDrawingState state;
    return state;
}

ColorRGBA Multiply(const ColorRGBA& a, const ColorRGBA& b)
{
    return ColorRGBA(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
}

// Halves alpha only, while the GUI is disabled: an alpha of 0.8 becomes 0.4 and the RGB stays as
// it was.
ColorRGBA DisabledFaded(ColorRGBA c)
{
    if (!State().enabled)
        c.a *= 0.5f;
    return c;
}

// The result can have a negative size when the offsets exceed the rect: a width of 10 with 8 on
// each side gives -6. Nothing is clamped here.
Rectf Shrink(const Rectf& r, const GUIEdgeOffsets& o)
{
    return Rectf(r.x + float(o.left), r.y + float(o.top), r.width - float(o.left + o.right),
                 r.height - float(o.top + o.bottom));
}

// Rects that don't overlap give a zero size, not a negative one: spans 0 to 10 and 20 to 30 give
// left 20, right 10 and so width 0. SetGUIClipRect accepts such a rect.
Rectf Intersect(const Rectf& a, const Rectf& b)
{
    const float left = std::max(a.x, b.x), top = std::max(a.y, b.y);
    const float right = std::min(a.x + a.width, b.x + b.width), bottom = std::min(a.y + a.height, b.y + b.height);
    return Rectf(left, top, std::max(right - left, 0.0f), std::max(bottom - top, 0.0f));
}

// An ID that no longer resolves to a texture counts the same as no background, so a state whose
// texture has gone drops out of the choice in GetStyleState.
bool HasBackground(const NativeGUIStyleState& state)
{
    return state.background != 0 && PPtr<Texture2D>::FromInstanceID(state.background).operator Texture2D*() != nullptr;
}

Texture2D* Background(const NativeGUIStyleState& state)
{
    return state.background != 0 ? PPtr<Texture2D>::FromInstanceID(state.background).operator Texture2D*() : nullptr;
}

// Null both for an unset reference and for one whose font can't be found, which lets GetFont move
// on to its next fallback.
Font* Resolve(const PPtr<Font>& font)
{
    return font.GetInstanceID() != 0 ? font.operator Font*() : nullptr;
}

// NaN fails both comparisons and comes back unchanged, so the callers wrap the result in Scale.
float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// NaN scales become 0: nothing of the image is drawn rather than a rect of NaNs.
float Scale(float s)
{
    return std::isnan(s) ? 0.0f : s;
}

// Rounds to whole pixels, halves upwards: 33 pixels at a scale of 0.625 is 20.625 and becomes 21.
Vector2f ScaledImage(float s, const Vector2f& image)
{
    return Vector2f(std::floor(0.5f + s * image.x), std::floor(0.5f + s * image.y));
}

// Alignment numbers a 3 by 3 grid row by row, so the column sets this factor and the row sets
// VerticalFactor. Alignment 5 gives 1 here and 0.5 there: right edge, vertically centred. Values
// outside 0 to 8 act like 0, the top left.
float HorizontalFactor(int alignment)
{
    switch (alignment)
    {
    case 1: case 4: case 7: return 0.5f;
    case 2: case 5: case 8: return 1.0f;
    default: return 0.0f;
    }
}

float VerticalFactor(int alignment)
{
    switch (alignment)
    {
    case 3: case 4: case 5: return 0.5f;
    case 6: case 7: case 8: return 1.0f;
    default: return 0.0f;
    }
}

int MainTex()
{
    static const int id = FastPropertyName::Intern("_MainTex");
    return id;
}

int ColorProperty()
{
    static const int id = FastPropertyName::Intern("_Color");
    return id;
}

// Fills the given slot once and returns it from then on. If the shader isn't found the slot stays
// null, so the next call tries again; callers must therefore accept null.
Material* MakeMaterial(Material*& slot, const char* shaderName)
{
    if (slot != nullptr)
        return slot;
    Shader* shader = GetBuiltinShaderByName(shaderName);
    if (shader == nullptr)
        return nullptr;
    slot = Material::CreateMaterial(*shader, 13);
    // The first material also brings the clip texture into being, so a draw with it finds the
    // texture registered. Later calls for the other materials return at once when the texture
    // exists.
    InitializeGUIClipTexture();
    return slot;
}

// The clip rectangle a decoration or overflowing content draws under, put back at its end.
class ScopedClipRect
{
public:
    // Copies the rect, because Replace overwrites the one in the shared state. The object has to
    // be made before the clip changes and must outlive the draws that need the replacement.
    ScopedClipRect() : m_Saved(State().clipRect) {}
    ~ScopedClipRect()
    {
        // Without a Replace the clip was never touched, so the matrix isn't rebuilt for nothing.
        if (m_Replaced)
            SetGUIClipRect(m_Saved);
    }
    void Replace(const Rectf& rect)
    {
        m_Replaced = true;
        SetGUIClipRect(rect);
    }
    const Rectf& Saved() const { return m_Saved; }

private:
    Rectf m_Saved;
    bool m_Replaced = false;
};

// Before the built-in textures exist nothing reaches the device (the recorder still hears it).
void DrawWhite(const Rectf& rect, const ColorRGBA& color)
{
    DrawClippedGUITexture(rect, GetBuiltinWhiteTexture(), 0, 0, 0, 0, color);
}
} // namespace

void SetGUIDrawRecorder(GUIDrawRecorder* recorder)
{
    State().recorder = recorder;
}

// --- Global drawing state ----------------------------------------------------------------------

void SetGUIEnabled(bool enabled) { State().enabled = enabled; }
bool GetGUIEnabled() { return State().enabled; }
void SetGUIColor(const ColorRGBA& color) { State().color = color; }
void SetGUIBackgroundColor(const ColorRGBA& color) { State().backgroundColor = color; }
void SetGUIContentColor(const ColorRGBA& color) { State().contentColor = color; }
const ColorRGBA& GetGUIColor() { return State().color; }

void SetDefaultGUIFont(Font* font)
{
    // A skin without a font uses the built-in one, looked up only when something needs it.
    State().defaultFont = font;
}

// Gives only the skin's font, null if there is none; the built-in fallback is applied in
// NativeGUIStyle::GetFont.
Font* GetDefaultGUIFont()
{
    return Resolve(State().defaultFont);
}

// Keeps the rect and publishes the matching matrix for the shaders, so the two must change
// together: writing clipRect directly would leave drawing under the old clip. For a rect at x 100
// with width 200, sx is 0.004375, so x 100 maps to 0.0625 and x 300 to 0.9375, the inner edges of
// the 16-texel texture's one-texel border.
void SetGUIClipRect(const Rectf& r)
{
    GUIDrawingState& s = State();
    s.clipRect = r;
    // (x, y) -> 0.0625 + 0.875 (p - r) / size: the rect's inside lands on the texture's inner texels.
    const float sx = r.width != 0.0f ? 0.875f / r.width : 0.0f;
    // A zero size gets a zero factor instead of a division by zero, so every position on that axis
    // maps to 0.0625.
    const float sy = r.height != 0.0f ? 0.875f / r.height : 0.0f;
    Matrix4x4f m;
    m.SetZero();
    m.Get(0, 0) = sx;
    m.Get(0, 3) = 0.0625f - r.x * sx;
    m.Get(1, 1) = sy;
    m.Get(1, 3) = 0.0625f - r.y * sy;
    // Rows 2 and 3 have only their last column set, so the third and fourth outputs are 1 for an
    // ordinary point with w of 1, whatever its position.
    m.Get(2, 3) = 1.0f;
    m.Get(3, 3) = 1.0f;
    int index = 0;
    if (ShaderPropertyIDs::FindBuiltinMatrixParam("_GUIClipTextureMatrix", &index))
        GetBuiltinShaderParams().matrices[index] = m;
}

const Rectf& GetGUIClipRect()
{
    return State().clipRect;
}

// Makes the mask that clipping samples and registers it, with the name of its matrix, as a global
// shader property. It does nothing once the texture exists. On failure clipTexture stays null, so
// a later call starts over.
void InitializeGUIClipTexture()
{
    GUIDrawingState& s = State();
    if (s.clipTexture != nullptr)
        return;
    Texture2D* texture = static_cast<Texture2D*>(Object::CreateByClassID(ClassID(Texture2D)));
    if (texture == nullptr)
        return;
    texture->SetHideFlags(13);
    if (!texture->InitTexture(16, 16, kTexFormatAlpha8, 0, 1))
    {
        ErrorString("The GUI clip texture could not be made");
        // The object already exists although its storage couldn't be made, so it has to be
        // destroyed here; no pointer to it is kept.
        DestroySingleObject(texture);
        return;
    }
    uint8_t* texels = texture->GetRawImageData();
    // The outermost ring of texels is 0 and the inner 14 by 14 is 255. The matrix puts the clip
    // rect exactly on that inner block, so positions beyond the rect fall on the ring.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            texels[y * 16 + x] = (x == 0 || y == 0 || x == 15 || y == 15) ? 0 : 255;
    texture->UpdateImageData();
    texture->SetFilterMode(0);
    texture->SetWrapMode(1);
    s.clipTexture = texture;
    // The texture is stored in the state before this step, so if there is no global sheet the
    // registration is skipped and isn't tried again by later calls.
    if (PropertySheet* globals = GetGlobalProperties())
        if (TexEnv* env = globals->SetTexture(FastPropertyName::Intern("_GUIClipTexture"), texture))
        {
            env->SetMatrixName(FastPropertyName::Intern("_GUIClipTextureMatrix"));
            env->SetTexGenMode(3);
        }
}

Texture2D* GetGUIClipTexture()
{
    return State().clipTexture;
}

Material* GetGUIBlitMaterial()
{
    return MakeMaterial(State().blitMaterial, "Internal-GUITextureBlit.shader");
}

Material* GetGUIClipMaterial()
{
    return MakeMaterial(State().clipMaterial, "Internal-GUITextureClip.shader");
}

Material* GetGUIClipTextMaterial()
{
    return MakeMaterial(State().clipTextMaterial, "Internal-GUITextureClipText.shader");
}

// Draws the whole texture into the rect under the current clip. The border widths arrive as floats
// and are cut to whole texels, so 3.7 counts as 3.
void DrawClippedGUITexture(const Rectf& rect, Texture* texture, float left, float right, float top, float bottom,
                           const ColorRGBA& color)
{
    // The recorder comes before the early return, so it hears quads that never reach the device
    // for lack of a material or texture.
    if (GUIDrawRecorder* recorder = State().recorder)
        recorder->Quad(rect, texture, color);
    Material* material = GetGUIClipMaterial();
    if (material == nullptr || texture == nullptr)
        return;
    DrawGUITexture(rect, texture, Rectf(0, 0, 1, 1), int(left), int(right), int(top), int(bottom),
                   color.ToColorRGBA32(), material);
}

// Draws a prepared mesh by moving the view matrix to the text's place, then puts the device's
// matrices back. The rect positions the text through the generator's offset; it doesn't clip it,
// as that is the global clip's work. Without a device, material or font only the recorder is told.
void DrawGUIText(const Rectf& textRect, TextMeshGenerator2& generator, Font* font, const ColorRGBA& color)
{
    if (GUIDrawRecorder* recorder = State().recorder)
        recorder->Text(textRect, generator, color);
    GfxDevice* device = GetGfxDevicePtr();
    Material* material = GetGUIClipTextMaterial();
    if (device == nullptr || material == nullptr || font == nullptr)
        return;
    Texture* fontTexture = font->GetTexture();
    // A font may keep its texture only on its material, so that one is used when the font itself
    // has none.
    if (fontTexture == nullptr)
        if (Material* fontMaterial = font->GetMaterial())
            fontTexture = fontMaterial->GetTexture(MainTex());
    // The material is shared by all GUI text, so colour and texture must be set before each draw's
    // passes; otherwise the previous text's values would be used.
    material->SetColor(ColorProperty(), color);
    material->SetTexture(MainTex(), fontTexture);
    const Matrix4x4f savedView = device->GetViewMatrix(), savedWorld = device->GetWorldMatrix();
    const Vector2f offset = generator.GetTextOffset(textRect);
    const float scale = font->GridPixelScale();
    // Undoes the font's pixel grid scale: a scale of 2 gives a factor of 0.5. A scale of 0 falls
    // back to 1 rather than dividing by zero.
    const float inverse = scale != 0.0f ? 1.0f / scale : 1.0f;
    Matrix4x4f view;
    view.SetTranslate(Vector3f(offset.x, offset.y, 0));
    view.Scale(Vector3f(inverse, inverse, 1));
    // Setting the view makes the world matrix the identity; the GUI's world matrix is the
    // identity too, and loading it again would only repeat the same modelview.
    device->SetViewMatrix(view.GetPtr());
    const int passes = material->GetPassCount();
    for (int pass = 0; pass < passes; ++pass)
        if (const VertexChannelBindings* bindings = material->SetPass(pass))
            generator.Render(*bindings);
    // The view has to go back first, because setting it makes the world matrix the identity; a
    // world matrix restored before it would be lost. The world matrix is then loaded only if it
    // was something else.
    device->SetViewMatrix(savedView.GetPtr());
    if (!savedWorld.IsIdentity(1e-6f))
        device->SetWorldMatrix(savedWorld.GetPtr());
}

// Rounds the edges and derives the size from them, so rects that share an edge still meet
// afterwards. With x 0.4 and width 10.3 the right edge 10.7 becomes 11 and x becomes 0, giving
// width 11, where RoundGUIRectValues gives 10.
Rectf SnapGUIRectEdges(const Rectf& r)
{
    const float right = std::floor(r.x + r.width + 0.5f), bottom = std::floor(r.y + r.height + 0.5f);
    const float x = std::floor(r.x + 0.5f), y = std::floor(r.y + 0.5f);
    return Rectf(x, y, right - x, bottom - y);
}

// Rounds the size on its own, so a control keeps the same width wherever it stands, though its
// right edge may land a pixel away from the one SnapGUIRectEdges finds.
Rectf RoundGUIRectValues(const Rectf& r)
{
    return Rectf(std::floor(r.x + 0.5f), std::floor(r.y + 0.5f), std::floor(r.width + 0.5f),
                 std::floor(r.height + 0.5f));
}

// --- The style ---------------------------------------------------------------------------------

NativeGUIStyle::NativeGUIStyle()
{
    // Each state starts without a background and with opaque black text, so a new style draws
    // plain text until something is assigned.
    NativeGUIStyleState* states[] = {&normal, &hover, &active, &focused, &onNormal, &onHover, &onActive, &onFocused};
    for (NativeGUIStyleState* s : states)
        *s = NativeGUIStyleState{0, ColorRGBA(0, 0, 0, 1)};
    border = margin = padding = overflow = GUIEdgeOffsets{0, 0, 0, 0};
    font = 0;
    alignment = 0;
    wordWrap = false;
    clipping = 0;
    imagePosition = 0;
    contentOffset = clipOffset = Vector2f(0, 0);
    fixedWidth = fixedHeight = 0;
    fontSize = 0;
    fontStyle = 0;
}

// Tries the style's own font, the skin's default, the cached built-in one and last a fresh lookup
// of the built-in one. Each is resolved again on every call, so a font that has gone is passed
// over. The result can be null, and callers have to allow for that.
Font* NativeGUIStyle::GetFont() const
{
    GUIDrawingState& s = State();
    Font* result = Resolve(PPtr<Font>::FromInstanceID(font));
    if (result == nullptr)
        result = Resolve(s.defaultFont);
    if (result == nullptr)
        result = Resolve(s.builtinFont);
    if (result == nullptr)
    {
        result = GetBuiltinFont(kDefaultFontName);
        // A failed lookup stores null, so the lookup is repeated on the next call that gets this
        // far.
        s.builtinFont = result;
    }
    if (result == nullptr)
    {
        if (!s.fontMissingLogged)
            LogMessage("Couldn't load default font or font material!", 0, __FILE__, __LINE__, kLog, 0, 0);
        s.fontMissingLogged = true;
        return nullptr;
    }
    s.fontMissingLogged = false;
    return result;
}

// Gives 0 when no font is available, so code that steps line by line must guard against a step
// that doesn't advance.
float NativeGUIStyle::GetLineHeight() const
{
    Font* f = GetFont();
    return f != nullptr ? f->LineHeightForSize(fontSize) : 0.0f;
}

// Later tests override earlier ones: pressed beats focused, focused beats hover. A state counts
// only if it has a background, so a hover state with just another text colour is never picked. The
// reference points into this style and is valid as long as the style is.
const NativeGUIStyleState& NativeGUIStyle::GetStyleState(bool isHover, bool isActive, bool on,
                                                         bool hasKeyboardFocus) const
{
    const NativeGUIStyleState& setHover = on ? onHover : hover;
    const NativeGUIStyleState& setActive = on ? onActive : active;
    const NativeGUIStyleState& setFocused = on ? onFocused : focused;
    const NativeGUIStyleState* candidate = nullptr;
    if (isHover && HasBackground(setHover))
        candidate = &setHover;
    if (hasKeyboardFocus)
    {
        // Focus without a focused background borrows the hover look, even when the mouse is
        // elsewhere.
        if (HasBackground(setFocused))
            candidate = &setFocused;
        else if (HasBackground(setHover))
            candidate = &setHover;
    }
    // Pressed shows only while the mouse is also over the control; dragging off returns it to the
    // focused or resting look.
    if (isActive && isHover && HasBackground(setActive))
        candidate = &setActive;
    const bool enabled = State().enabled;
    if (!enabled)
        candidate = &normal;
    if (!on)
        return candidate != nullptr && HasBackground(*candidate) ? *candidate : normal;
    // The enabled test matters here: a disabled control has normal as its candidate, and without
    // the test a switched-on one would take normal instead of onNormal.
    if (candidate != nullptr && HasBackground(*candidate) && enabled)
        return *candidate;
    return HasBackground(onNormal) ? onNormal : normal;
}

// Requests the text mesh that drawing, measuring and cursor lookup work from. Without word wrap
// the rect and image play no part. With it, the wrap width is the padded width less the room for
// an image at the left. Null is possible, and no caller here frees the result.
TextMeshGenerator2* NativeGUIStyle::GetGenerator(const Rectf& rect, GUIText16 text, Texture* image) const
{
    Font* f = GetFont();
    if (!wordWrap)
        return TextMeshGenerator2::Get(text.chars, text.empty() ? 0 : text.length, f, alignment, 0, 16, fontSize,
                                       fontStyle);
    if (imagePosition == 2)
        return nullptr;
    const Rectf content = Shrink(rect, padding);
    float wrapWidth = content.width;
    if (imagePosition == 0 && image != nullptr)
    {
        const float w = float(image->GetDataWidth()), h = float(image->GetDataHeight());
        if (w > 0 && h > 0)
        {
            // Reserves the width of an image shrunk to fit but never enlarged. For content of 100
            // by 20 and an image of 40 by 40 the scale is min(2.5, 0.5) = 0.5, so 20 pixels go to
            // the image and text wraps at 80.
            const float s = Scale(Clamp01(std::min(content.width / w, content.height / h)));
            wrapWidth = content.width - std::floor(0.5f + s * w);
        }
    }
    if (!std::isfinite(wrapWidth))
        wrapWidth = 0.0f;
    // When wrapping, size and style apply only together with the style's own font; with a fallback
    // font both are passed as 0.
    const bool ownFont = Resolve(PPtr<Font>::FromInstanceID(font)) != nullptr;
    return TextMeshGenerator2::Get(text.chars, text.empty() ? 0 : text.length, f, alignment, wrapWidth, 16,
                                   ownFont ? fontSize : 0, ownFont ? fontStyle : 0);
}

void NativeGUIStyle::Draw(const Rectf& position, GUIText16 text, Texture* image, bool isHover, bool isActive, bool on,
                          bool hasKeyboardFocus) const
{
    // A fixed size of 0 means not fixed. The replacement comes before the snapping, so a
    // fractional fixed size also ends up on whole pixels.
    Rectf rect = position;
    if (fixedWidth != 0)
        rect.width = fixedWidth;
    if (fixedHeight != 0)
        rect.height = fixedHeight;
    rect = SnapGUIRectEdges(rect);
    const NativeGUIStyleState& state = GetStyleState(isHover, isActive, on, hasKeyboardFocus);
    DrawBackground(rect, state);
    DrawContent(rect, text, image, state);
}

void NativeGUIStyle::DrawBackground(const Rectf& rect, const NativeGUIStyleState& state) const
{
    Texture2D* texture = Background(state);
    if (texture == nullptr)
        return;
    const GUIDrawingState& s = State();
    const ColorRGBA color = DisabledFaded(Multiply(s.color, s.backgroundColor));
    // Overflow enlarges only the background, leaving the content where it is. With 2 at the left
    // and 3 at the right, x 10 and width 50 become x 8 and width 55.
    const Rectf grown(rect.x - float(overflow.left), rect.y - float(overflow.top),
                      rect.width + float(overflow.left + overflow.right),
                      rect.height + float(overflow.top + overflow.bottom));
    DrawClippedGUITexture(grown, texture, float(border.left), float(border.right), float(border.top),
                          float(border.bottom), color);
}

// Works in stages: measure text and image, shrink the image to the room left, align the block they
// form, place each inside it, then draw under a clip if needed. imagePosition 0 puts the image
// left of the text, 1 above it, 2 shows only the image and 3 only the text; other values draw
// neither.
void NativeGUIStyle::DrawContent(const Rectf& rect, GUIText16 text, Texture* image,
                                 const NativeGUIStyleState& state) const
{
    const Rectf content = Shrink(rect, padding);
    Vector2f textSize(0, 0), imageSize(0, 0);
    TextMeshGenerator2* mesh = nullptr;
    if (imagePosition != 2 && !text.empty())
    {
        mesh = GetGenerator(rect, text, image);
        if (mesh != nullptr)
            textSize = Vector2f(mesh->GetTextRect().width, mesh->GetTextRect().height);
    }
    if (image != nullptr && imagePosition != 3)
        imageSize = Vector2f(float(image->GetDataWidth()), float(image->GetDataHeight()));

    Vector2f block(0, 0);
    switch (imagePosition)
    {
    case 0:
        // The text keeps its full size and the image gets the rest. With content 100 by 20, text
        // 60 by 16 and an image 32 by 32, the scale is min(40 / 32, 20 / 32) = 0.625, the image 20
        // by 20 and the block 80 by 20.
        if (imageSize.x > 0)
            imageSize = ScaledImage(
                Scale(Clamp01(std::min((content.width - textSize.x) / imageSize.x, content.height / imageSize.y))),
                imageSize);
        block = Vector2f(imageSize.x + textSize.x, std::max(imageSize.y, textSize.y));
        break;
    case 1:
        if (imageSize.x > 0)
            imageSize = ScaledImage(
                Scale(Clamp01(std::min(content.width / imageSize.x, (content.height - textSize.y) / imageSize.y))),
                imageSize);
        block = Vector2f(std::max(imageSize.x, textSize.x), imageSize.y + textSize.y);
        break;
    case 2:
        if (imageSize.x > 0)
            imageSize = ScaledImage(
                Scale(std::min(std::min(content.width / imageSize.x, content.height / imageSize.y), 1.0f)), imageSize);
        block = imageSize;
        break;
    case 3: block = textSize; break;
    default: break;
    }

    const float h = HorizontalFactor(alignment), v = VerticalFactor(alignment);
    // The spare room is shared out by the alignment factor and the result rounded to whole pixels.
    // A block 80 wide in content 100 wide starts 10 pixels in when centred, before contentOffset
    // is added.
    const float bx = std::floor(content.x + (content.width - block.x) * h + contentOffset.x + 0.5f);
    const float by = std::floor(content.y + (content.height - block.y) * v + contentOffset.y + 0.5f);

    const GUIDrawingState& s = State();
    const ColorRGBA textColor = DisabledFaded(Multiply(Multiply(state.textColor, s.color), s.contentColor));
    const ColorRGBA imageColor = DisabledFaded(Multiply(s.color, s.contentColor));

    Rectf imageRect(0, 0, 0, 0), textRect(0, 0, 0, 0);
    switch (imagePosition)
    {
    case 0:
        if (imageSize.x > 0)
            imageRect = Rectf(bx, by + (block.y - imageSize.y) * 0.5f, imageSize.x, imageSize.y);
        // Text stands one pixel clear of the image; that pixel isn't part of the block's width.
        // Text 16 high in a block 20 high sits 2 pixels down.
        if (textSize.x > 0)
            textRect = Rectf(imageSize.x > 0 ? bx + imageSize.x + 1 : bx, by + (block.y - textSize.y) * 0.5f,
                             textSize.x, textSize.y);
        break;
    case 1:
        if (imageSize.x > 0)
            imageRect = Rectf(std::floor(bx + (block.x - imageSize.x) * 0.5f + 0.5f), by, imageSize.x, imageSize.y);
        if (textSize.x > 0)
            textRect = Rectf(std::floor(bx + (block.x - textSize.x) * 0.5f + 0.5f), by + imageSize.y, textSize.x,
                             textSize.y);
        break;
    case 2:
        if (imageSize.x > 0)
            imageRect = Rectf(std::floor(bx + (block.x - imageSize.x) * 0.5f + 0.5f), by, imageSize.x, imageSize.y);
        break;
    case 3:
        if (textSize.x > 0)
            textRect = Rectf(bx, by, textSize.x, textSize.y);
        break;
    default: break;
    }

    ScopedClipRect clip;
    // Only content larger than its area pays for a clip change. Cutting with the saved rect keeps
    // an inner control from drawing outside the clip that was already in force.
    if (clipping != 0 && (block.x > content.width || block.y > content.height))
        clip.Replace(Intersect(Rectf(content.x + contentOffset.x + clipOffset.x,
                                     content.y + contentOffset.y + clipOffset.y, content.width, content.height),
                               clip.Saved()));
    if (textRect.width != 0 && mesh != nullptr)
        DrawGUIText(textRect, *mesh, GetFont(), textColor);
    if (imageRect.width != 0)
        DrawClippedGUITexture(imageRect, image, 0, 0, 0, 0, imageColor);
}

// Draws like Draw, with the text decorations between background and content so that the glyphs lie
// on top of the highlight. Decorations appear only with keyboard focus. The rect is rounded by
// RoundGUIRectValues here.
void NativeGUIStyle::DrawWithTextSelection(const Rectf& position, GUIText16 text, Texture* image, bool isHover,
                                           bool isActive, bool on, bool hasKeyboardFocus, bool drawAsComposition,
                                           int first, int last, const ColorRGBA& cursorColor,
                                           const ColorRGBA& selectionColor) const
{
    Rectf rect = position;
    if (fixedWidth != 0)
        rect.width = fixedWidth;
    if (fixedHeight != 0)
        rect.height = fixedHeight;
    rect = RoundGUIRectValues(rect);
    const NativeGUIStyleState& state = GetStyleState(isHover, isActive, on, hasKeyboardFocus);
    DrawBackground(rect, state);
    if (hasKeyboardFocus)
    {
        if (drawAsComposition)
        {
            DrawComposition(rect, text, image, first, last, state);
            // Passing last twice takes DrawSelection's equal-index branch, so a composition gets
            // its underline and a caret but no highlight.
            DrawSelection(rect, text, image, last, last, cursorColor, selectionColor);
        }
        else
            DrawSelection(rect, text, image, first, last, cursorColor, selectionColor);
    }
    DrawContent(rect, text, image, state);
}

void NativeGUIStyle::DrawCursor(const Rectf& rect, GUIText16 text, Texture* image, int index,
                                const ColorRGBA& cursorColor) const
{
    if (!State().enabled)
        return;
    const Vector2f p = GetCursorPixelPosition(rect, text, image, index);
    // GetCursorPixelPosition includes clipOffset, so it is taken off again here; contentOffset
    // stays in.
    DrawWhite(Rectf(p.x - clipOffset.x, p.y - clipOffset.y, 1, GetLineHeight()), Multiply(cursorColor, State().color));
}

namespace
{
// The clip a decoration draws under: the content rect cut by the current clip, moved by the
// offsets (only for clipping styles).
void ClipDecoration(ScopedClipRect& clip, const NativeGUIStyle& style, const Rectf& content)
{
    if (style.clipping == 0)
        return;
    Rectf r = Intersect(content, clip.Saved());
    r.x += style.contentOffset.x + style.clipOffset.x;
    r.y += style.contentOffset.y + style.clipOffset.y;
    clip.Replace(r);
}
} // namespace

// Draws a one-pixel caret when both indices are equal, otherwise a highlight. The indices may come
// in either order, as after dragging backwards. A disabled GUI shows neither.
void NativeGUIStyle::DrawSelection(const Rectf& rect, GUIText16 text, Texture* image, int first, int last,
                                   const ColorRGBA& cursorColor, const ColorRGBA& selectionColor) const
{
    if (!State().enabled)
        return;
    const Rectf content = Shrink(rect, padding);
    ScopedClipRect clip;
    ClipDecoration(clip, *this, content);
    const float lineHeight = GetLineHeight();
    const Vector2f clipShift = clipOffset;
    if (first == last)
    {
        Vector2f p = GetCursorPixelPosition(rect, text, image, first);
        p.x -= clipShift.x;
        p.y -= clipShift.y;
        // A caret after the last character that falls on the control's right edge moves in by a
        // pixel: at x 100 in a rect from 0 to 100 it is drawn at 99.
        if (first == (text.empty() ? 0 : text.length) && p.x >= rect.x + rect.width)
            p.x -= 1;
        DrawWhite(Rectf(p.x, p.y, 1, lineHeight), Multiply(cursorColor, State().color));
        return;
    }
    const ColorRGBA color = Multiply(selectionColor, State().color);
    Vector2f a = GetCursorPixelPosition(rect, text, image, std::min(first, last));
    Vector2f b = GetCursorPixelPosition(rect, text, image, std::max(first, last));
    a.x -= clipShift.x;
    a.y -= clipShift.y;
    b.x -= clipShift.x;
    b.y -= clipShift.y;
    if (a.y == b.y)
    {
        DrawWhite(Rectf(a.x, a.y, b.x - a.x + 1, lineHeight), color);
        return;
    }
    // Three pieces cover several lines: the rest of the first, full-width lines between, and the
    // start of the last. With content at x 10 and 100 wide, lines of 16, a at (40, 0) and b at
    // (30, 48), these are 70 wide at y 0, 32 high from y 16, and 21 wide at y 48. For neighbouring
    // lines the middle has height 0.
    DrawWhite(Rectf(a.x, a.y, content.x + content.width - a.x, lineHeight), color);
    DrawWhite(Rectf(content.x, a.y + lineHeight, content.width, b.y - a.y - lineHeight), color);
    // A selection ending at the very start of a line would otherwise leave a one-pixel sliver
    // there, because of the added 1.
    if (b.x != content.x)
        DrawWhite(Rectf(content.x, b.y, b.x - content.x + 1, lineHeight), color);
}

// Underlines the text between the indices, line by line: to the right edge on all but the last
// line, then up to the end index. The colour skips the disabled fade because a disabled GUI has
// already returned.
void NativeGUIStyle::DrawComposition(const Rectf& rect, GUIText16 text, Texture* image, int first, int last,
                                     const NativeGUIStyleState& state) const
{
    if (!State().enabled)
        return;
    const Rectf content = Shrink(rect, padding);
    ScopedClipRect clip;
    ClipDecoration(clip, *this, content);
    const GUIDrawingState& s = State();
    const ColorRGBA color = Multiply(Multiply(state.textColor, s.color), s.contentColor);
    const float lineHeight = GetLineHeight();
    // At least one pixel, more for large text: a line height of 20 gives 1 and one of 100 gives 3.
    // The line's lower edge sits at 95% of the line height, so for 20 it covers 18 to 19 below the
    // line's top.
    const float thickness = std::max(1.0f, 0.03f * lineHeight);
    Vector2f a = GetCursorPixelPosition(rect, text, image, std::min(first, last));
    Vector2f b = GetCursorPixelPosition(rect, text, image, std::max(first, last));
    a.x -= clipOffset.x;
    a.y -= clipOffset.y;
    b.x -= clipOffset.x;
    b.y -= clipOffset.y;
    float x = a.x, top = a.y;
    // Bounded by the lines between the two ends; a line height of 0 would never advance.
    const float step = std::ceil(lineHeight);
    // The 0.01 keeps rounding noise from adding an extra line. From y 0 to 32 in steps of 16 it
    // draws at 0 and 16, then leaves 32 to the final piece below.
    for (int guard = 0; double(top) < double(b.y) - 0.01 && step > 0 && guard < 100000; ++guard)
    {
        DrawWhite(Rectf(x, top + 0.95f * lineHeight - thickness, content.x + content.width - x + 1, thickness), color);
        top += step;
        x = content.x;
    }
    DrawWhite(Rectf(x, top + 0.95f * lineHeight - thickness, b.x - x + 1, thickness), color);
}

// Adds padding around the natural size, with the image unscaled. A fixed dimension replaces the
// sum on its axis, padding included; with both fixed no text mesh is needed.
Vector2f NativeGUIStyle::CalcSize(GUIText16 text, Texture* image) const
{
    if (fixedWidth != 0 && fixedHeight != 0)
        return Vector2f(fixedWidth, fixedHeight);
    Vector2f textSize(0, 0), imageSize(0, 0);
    if (!text.empty() && imagePosition != 2)
        if (TextMeshGenerator2* mesh = GetGenerator(Rectf(0, 0, 0, 0), text, image))
            textSize = Vector2f(mesh->GetTextRect().width, mesh->GetTextRect().height);
    if (image != nullptr && imagePosition != 3)
        imageSize = Vector2f(float(image->GetDataWidth()), float(image->GetDataHeight()));
    Vector2f size(0, 0);
    switch (imagePosition)
    {
    case 0: size = Vector2f(textSize.x + imageSize.x, std::max(textSize.y, imageSize.y)); break;
    case 1: size = Vector2f(std::max(textSize.x, imageSize.x), textSize.y + imageSize.y); break;
    case 2: size = imageSize; break;
    case 3: size = textSize; break;
    default: break;
    }
    // Empty content still takes one line of height: with a line height of 16 and padding of 3
    // above and below, the result is 22.
    if (text.empty() && image == nullptr && imagePosition != 2)
        size.y = GetLineHeight();
    return Vector2f(fixedWidth != 0 ? fixedWidth : size.x + float(padding.left + padding.right),
                    fixedHeight != 0 ? fixedHeight : size.y + float(padding.top + padding.bottom));
}

// The width is the outer one, as GetGenerator takes the padding off: 100 with 5 on each side wraps
// at 90.
float NativeGUIStyle::CalcHeight(GUIText16 text, Texture* image, float width) const
{
    if (fixedHeight != 0)
        return fixedHeight;
    const float imageHeight = image != nullptr ? float(image->GetDataHeight()) : 0.0f;
    float textHeight = 0;
    // The height of 1000 can affect only the scale of an image beside wrapped text; images no
    // taller than 1000 less the vertical padding aren't shrunk on its account.
    if (TextMeshGenerator2* mesh = GetGenerator(Rectf(0, 0, width, 1000), text, image))
        textHeight = mesh->GetTextRect().height;
    float height = 0;
    switch (imagePosition)
    {
    case 0: height = std::max(textHeight, imageHeight); break;
    case 1: height = textHeight + imageHeight; break;
    case 2: height = imageHeight; break;
    case 3: height = textHeight; break;
    default: break;
    }
    return float(padding.top) + height + float(padding.bottom);
}

// Writes the narrowest useful and the natural width; both pointers must be valid. The text is
// measured unwrapped.
void NativeGUIStyle::CalcMinMaxWidth(GUIText16 text, Texture* image, float* minimum, float* maximum) const
{
    if (fixedWidth != 0)
    {
        *minimum = *maximum = fixedWidth;
        return;
    }
    const bool ownFont = Resolve(PPtr<Font>::FromInstanceID(font)) != nullptr;
    float textWidth = 0;
    if (TextMeshGenerator2* mesh = TextMeshGenerator2::Get(text.chars, text.empty() ? 0 : text.length, GetFont(),
                                                           alignment, 0, 16, ownFont ? fontSize : 0,
                                                           ownFont ? fontStyle : 0))
        textWidth = mesh->GetTextRect().width;
    // Wrapping text may shrink to 32 pixels, or to its own width if smaller. For text 120 wide, an
    // image of 16 at its left and 8 of padding, the minimum is 32 + 16 + 8 = 56 and the maximum
    // 144.
    float lo = wordWrap ? std::min(textWidth, 32.0f) : textWidth, hi = textWidth;
    if (image != nullptr)
    {
        const float w = float(image->GetDataWidth());
        switch (imagePosition)
        {
        case 0: lo += w; hi += w; break;
        case 1: lo = std::max(lo, w); hi = std::max(hi, w); break;
        case 2: lo = hi = w; break;
        default: break;
        }
    }
    const float horizontal = float(padding.left + padding.right);
    *minimum = lo + horizontal;
    *maximum = hi + horizontal;
}

// The result includes contentOffset and clipOffset; the drawing methods take clipOffset off again.
// Without a mesh it is (0, 0), not a place inside the rect.
Vector2f NativeGUIStyle::GetCursorPixelPosition(const Rectf& rect, GUIText16 text, Texture* image, int index) const
{
    TextMeshGenerator2* mesh = GetGenerator(rect, text, image);
    if (mesh == nullptr)
        return Vector2f(0, 0);
    const Vector2f p = mesh->GetCursorPosition(Shrink(rect, padding), index);
    return Vector2f(p.x + contentOffset.x + clipOffset.x, p.y + contentOffset.y + clipOffset.y);
}

// The reverse of GetCursorPixelPosition: the same offsets are subtracted before the mesh is asked,
// so a change to one method needs the matching change in the other. Without a mesh the index is 0.
int NativeGUIStyle::GetCursorStringIndex(const Rectf& rect, GUIText16 text, Texture* image,
                                         const Vector2f& point) const
{
    TextMeshGenerator2* mesh = GetGenerator(rect, text, image);
    if (mesh == nullptr)
        return 0;
    return mesh->GetCursorIndexAtPosition(
        Shrink(rect, padding),
        Vector2f(point.x - (contentOffset.x + clipOffset.x), point.y - (contentOffset.y + clipOffset.y)));
}

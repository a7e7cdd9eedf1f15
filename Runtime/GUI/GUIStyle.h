#pragma once
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Utilities/UTF8.h"

#include <cstdint>

class Font;
class Texture;
class Texture2D;
class TextMeshGenerator2;
namespace Tolvu
{
class Material;
}

// A view of UTF-16 text (a managed string's characters); nothing is copied or owned.
struct GUIText16
{
    const UTF16* chars = nullptr;
    int length = 0;
    bool empty() const { return length <= 0 || chars == nullptr; }
};

// One look of a style: its background (a Texture2D instance ID, 0 for none) and text colour.
struct NativeGUIStyleState
{
    int32_t background;
    ColorRGBA textColor;
};

struct GUIEdgeOffsets
{
    int32_t left, right, top, bottom;
};

// The engine's copy of one managed GUIStyle, in which all styled drawing and measuring
// happens. Plain data: the managed style sends the whole record on every change, and its
// references are instance IDs resolved on each use, so a deleted texture or font simply
// stops being drawn. The managed mirror (GUIStyleRecord) has exactly this layout.
struct NativeGUIStyle
{
    NativeGUIStyleState normal, hover, active, focused, onNormal, onHover, onActive, onFocused;
    GUIEdgeOffsets border, margin, padding, overflow;
    int32_t font;
    int32_t alignment;
    bool wordWrap;
    int32_t clipping;
    int32_t imagePosition;
    Vector2f contentOffset;
    Vector2f clipOffset;
    float fixedWidth, fixedHeight;
    int32_t fontSize;
    int32_t fontStyle;

    // Every look without background and black; everything else zero.
    NativeGUIStyle();

    void Draw(const Rectf& rect, GUIText16 text, Texture* image, bool isHover, bool isActive, bool on,
              bool hasKeyboardFocus) const;
    void DrawWithTextSelection(const Rectf& rect, GUIText16 text, Texture* image, bool isHover, bool isActive,
                               bool on, bool hasKeyboardFocus, bool drawAsComposition, int first, int last,
                               const ColorRGBA& cursorColor, const ColorRGBA& selectionColor) const;
    void DrawCursor(const Rectf& rect, GUIText16 text, Texture* image, int index, const ColorRGBA& cursorColor) const;

    Vector2f CalcSize(GUIText16 text, Texture* image) const;
    float CalcHeight(GUIText16 text, Texture* image, float width) const;
    void CalcMinMaxWidth(GUIText16 text, Texture* image, float* minimum, float* maximum) const;
    Vector2f GetCursorPixelPosition(const Rectf& rect, GUIText16 text, Texture* image, int index) const;
    int GetCursorStringIndex(const Rectf& rect, GUIText16 text, Texture* image, const Vector2f& point) const;
    float GetLineHeight() const;
    Font* GetFont() const;
    const NativeGUIStyleState& GetStyleState(bool isHover, bool isActive, bool on, bool hasKeyboardFocus) const;

    // The text mesh for the rect (null: no text to lay out).
    TextMeshGenerator2* GetGenerator(const Rectf& rect, GUIText16 text, Texture* image) const;

private:
    void DrawBackground(const Rectf& rect, const NativeGUIStyleState& state) const;
    void DrawContent(const Rectf& rect, GUIText16 text, Texture* image, const NativeGUIStyleState& state) const;
    void DrawSelection(const Rectf& rect, GUIText16 text, Texture* image, int first, int last,
                       const ColorRGBA& cursorColor, const ColorRGBA& selectionColor) const;
    void DrawComposition(const Rectf& rect, GUIText16 text, Texture* image, int first, int last,
                         const NativeGUIStyleState& state) const;
};

// The GUI's drawing state, shared by every style (main thread only).
void SetGUIEnabled(bool enabled);
bool GetGUIEnabled();
void SetGUIColor(const ColorRGBA& color);
void SetGUIBackgroundColor(const ColorRGBA& color);
void SetGUIContentColor(const ColorRGBA& color);
const ColorRGBA& GetGUIColor();
// Null makes the built-in font the default again.
void SetDefaultGUIFont(Font* font);
Font* GetDefaultGUIFont();

// The clip rectangle in the current clip's local coordinates, and the clip texture's matrix
// that maps it into the texture's inner texels.
void SetGUIClipRect(const Rectf& rect);
const Rectf& GetGUIClipRect();
void InitializeGUIClipTexture();
Texture2D* GetGUIClipTexture();
Tolvu::Material* GetGUIBlitMaterial();
Tolvu::Material* GetGUIClipMaterial();
Tolvu::Material* GetGUIClipTextMaterial();
// A nine-sliced textured rectangle faded out past the GUI clip.
void DrawClippedGUITexture(const Rectf& rect, Texture* texture, float left, float right, float top, float bottom,
                           const ColorRGBA& color);
// The text mesh drawn in the text rect with the clip-text material.
void DrawGUIText(const Rectf& textRect, TextMeshGenerator2& generator, Font* font, const ColorRGBA& color);

// Rect edges snapped to whole pixels (Draw), and each value rounded on its own (the
// text-selection draw).
Rectf SnapGUIRectEdges(const Rectf& rect);
Rectf RoundGUIRectValues(const Rectf& rect);

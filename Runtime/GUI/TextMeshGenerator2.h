#pragma once
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Utilities/UTF8.h"

#include <cstdint>
#include <vector>

class Font;
class Mesh;
class VertexChannelBindings;

// The GUI's text meshes: a string laid out in whole pixels, lines going down in GUI space,
// with word wrap and the cursor position before every character. Generators are cached by
// their arguments, reused by identical requests, and deleted after 6 frames without use.
class TextMeshGenerator2
{
public:
    enum
    {
        kAnyAlignment = 9,
        kFramesKept = 6,
        // Vertex numbers are 16-bit: longer strings are laid out up to this many code units.
        kMaxCharacters = 16382
    };

    // The cached generator for these arguments, built if new. Alignment 9 finds any
    // alignment, and makes 0. A null font is the default font; with neither, null.
    static TextMeshGenerator2* Get(const UTF16* text, int length, Font* font, int alignment, float wrapWidth,
                                   float tabSize, int fontSize, int fontStyle);
    // Deletes the generators not used for 6 frames, keeping the others' order.
    static void ReleaseUnused();
    static void Flush();
    // Deletes one generator at once and takes it out of the cache (null does nothing).
    static void Release(TextMeshGenerator2* generator);
    static size_t GetCacheSize();

    // Where the text origin goes inside a GUI rectangle.
    Vector2f GetTextOffset(const Rectf& rect) const;
    Vector2f GetCursorPosition(const Rectf& rect, int index) const;
    int GetCursorIndexAtPosition(const Rectf& rect, const Vector2f& point) const;
    // Draws the text's triangles through the current pass's bindings and keeps it alive.
    void Render(const VertexChannelBindings& channels);

    const Rectf& GetTextRect() const { return m_Rect; }
    const std::vector<Vector2f>& GetCursorPositions() const { return m_CursorPositions; }
    Mesh* GetMesh() const { return m_Mesh; }
    int GetLastUsedFrame() const { return m_LastUsedFrame; }
    int GetAlignment() const { return m_Alignment; }

private:
    TextMeshGenerator2(const UTF16* text, int length, Font& font, int alignment, float wrapWidth, float tabSize,
                       int fontSize, int fontStyle);
    ~TextMeshGenerator2();
    TextMeshGenerator2(const TextMeshGenerator2&) = delete;
    TextMeshGenerator2& operator=(const TextMeshGenerator2&) = delete;

    bool Matches(const UTF16* text, int length, int fontID, int alignment, float wrapWidth, float tabSize,
                 int fontSize, int fontStyle) const;
    void Generate();
    Font* GetFont() const;
    static void Unindex(TextMeshGenerator2* generator);

    float m_WrapWidth;
    int m_Alignment;
    float m_TabSize;
    PPtr<Font> m_Font;
    int m_FontSize;
    int m_FontStyle;
    Rectf m_Rect;
    std::vector<UTF16> m_Text;
    Mesh* m_Mesh;
    std::vector<Vector2f> m_CursorPositions;
    int m_LastUsedFrame;
    // Its place in the cache's index, and its age there (lower is earlier in the cache).
    uint64_t m_CacheKey;
    uint64_t m_CacheOrder;
};

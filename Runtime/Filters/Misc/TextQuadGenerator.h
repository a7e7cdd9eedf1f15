#pragma once
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/UTF8.h"

#include <string>
#include <vector>

class Font;

// One vertex of a text quad: position, then texture coordinate (20 bytes).
struct TextVertex
{
    Vector3f position;
    Vector2f uv;
};
static_assert(sizeof(TextVertex) == 20, "text vertices are five packed floats");

// The built-in font every text without a font of its own draws with ("Arial.ttf" of the
// default resources). The player installs the lookup; until then the answer is null, logged
// once. GetDefaultFont looks it up once and keeps it (a new lookup starts over).
void SetBuiltinFontLookup(Font* (*lookup)(const char* fileName));
Font* GetBuiltinFont(const char* fileName);
Font* GetDefaultFont();
const char* const kDefaultFontName = "Arial.ttf";

// Lays a string out as quads, four vertices per code unit, in font units scaled by the
// character size: lines go down from the origin, the block placed by its anchor. Filled by
// its user for each build or draw.
class TextQuadGenerator
{
public:
    // Vertex numbers are 16-bit: longer texts are laid out up to this many code units.
    enum
    {
        kMaxCharacters = 16382
    };

    TextQuadGenerator();

    void SetFont(Font* font);
    // The font, or the default font when none is set (null when neither exists).
    Font* GetFont();
    void SetText(const std::string& utf8);
    void SetText(const UTF16* units, size_t count);
    const std::vector<UTF16>& GetText() const { return m_Text; }

    float LineHeight();
    float TabStop(float x) const;
    // The width of the line starting at the index; next gets the index after its end.
    float MeasureLine(size_t start, size_t& next);
    AABB GetBounds();
    // The caller gives room for four vertices and six indices per code unit (GetText ().size ()).
    void Generate(TextVertex* vertices, uint16_t* indices, int& vertexCount, int& indexCount, AABB& bounds);

    float offsetZ;
    // 0 left, 1 centre, 2 right; any other value acts as 0.
    int16_t alignment;
    // 0..8 (upper left .. lower right); any other value acts as 0.
    int16_t anchor;
    float characterSize;
    float lineSpacing;
    float tabSize;
    bool pixelCorrect;
    int fontSize;
    int fontStyle;

private:
    struct Block
    {
        float width, height, x0, y0;
    };
    // Also keeps each line's width in m_LineWidths for the generation that follows.
    Block MeasureBlock();
    Font* m_Font;
    std::vector<UTF16> m_Text;
    std::vector<float> m_LineWidths;
};

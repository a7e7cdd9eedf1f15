/*
 * Lays out text as textured quads and finds the default font for texts that have none. A caller
 * sets the font, text and public layout fields, then calls Generate, which prepares the glyphs,
 * lets MeasureBlock store the line widths and place the block by its anchor, and walks the text
 * again with a pen to write the quads. The second walk takes the widths in order, so both passes
 * must split lines the same way. Without a font the result is an empty box.
 */
#include "Runtime/Filters/Misc/TextQuadGenerator.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>

namespace
{
Font* NoBuiltinFonts(const char*)
{
    static bool s_Told = false;
    if (!s_Told)
    {
        s_Told = true;
        ErrorString("The built-in fonts are not available yet: texts without a font draw nothing");
    }
    return nullptr;
}
Font* (*g_BuiltinFontLookup)(const char*) = &NoBuiltinFonts;
// The default font, looked up once; kept by instance ID so that a font destroyed meanwhile
// is looked up again rather than used.
int g_DefaultFontID = 0;


const UTF16 kLineFeed = 10, kTab = 9, kSpace = 32;

// Anchors and alignments outside their codes act as the first code.
int AnchorColumn(int anchor)
{
    // Codes 0 to 8 run row by row through a 3 by 3 grid: 5 is column 2, row 1.
    return anchor >= 0 && anchor <= 8 ? anchor % 3 : 0;
}
int AnchorRow(int anchor)
{
    return anchor >= 0 && anchor <= 8 ? anchor / 3 : 0;
}
}

void SetBuiltinFontLookup(Font* (*lookup)(const char* fileName))
{
    g_BuiltinFontLookup = lookup ? lookup : &NoBuiltinFonts;
    // Forgetting the cached font makes the next GetDefaultFont ask the new lookup.
    g_DefaultFontID = 0;
}

Font* GetBuiltinFont(const char* fileName)
{
    return g_BuiltinFontLookup(fileName);
}

Font* GetDefaultFont()
{
    if (g_DefaultFontID != 0)
        if (Font* font = PPtr<Font>::FromInstanceID(g_DefaultFontID))
            return font;
    Font* font = GetBuiltinFont(kDefaultFontName);
    // A failed lookup stores 0, so the next call tries again instead of remembering the failure.
    g_DefaultFontID = font != nullptr ? font->GetInstanceID() : 0;
    return font;
}

TextQuadGenerator::TextQuadGenerator()
    : offsetZ(0),
      alignment(0),
      anchor(0),
      characterSize(1.0f),
      lineSpacing(0),
      tabSize(0),
      pixelCorrect(false),
      fontSize(0),
      fontStyle(0),
      m_Font(nullptr)
{
}

void TextQuadGenerator::SetFont(Font* font)
{
    m_Font = font != nullptr ? font : GetDefaultFont();
}

Font* TextQuadGenerator::GetFont()
{
    if (m_Font == nullptr)
        m_Font = GetDefaultFont();
    return m_Font;
}

void TextQuadGenerator::SetText(const std::string& utf8)
{
    m_Text.clear();
    UTF8ToUTF16(utf8, m_Text);
    if (m_Text.size() > size_t(kMaxCharacters))
        m_Text.resize(kMaxCharacters);
}

void TextQuadGenerator::SetText(const UTF16* units, size_t count)
{
    m_Text.assign(units, units + std::min(count, size_t(kMaxCharacters)));
}

float TextQuadGenerator::LineHeight()
{
    Font* font = GetFont();
    if (font == nullptr)
        return 0;
    return lineSpacing * font->LineHeightForSize(fontSize) * characterSize;
}

float TextQuadGenerator::TabStop(float x) const
{
    // Without a tab size there are no stops to move to: a tab stays where it is.
    if (!(tabSize > 0) || !std::isfinite(x))
        return x;
    // Taking almost 1 off a negative quotient makes the int cast below round down instead of
    // towards zero. With tabSize 4, x = 5 gives 8, x = 4 moves on to 8, and x = -1 gives 0.
    float quotient = x / tabSize;
    if (quotient < 0)
        quotient -= 0.99999994f;
    // Converting a float outside int's range is undefined, so far-off positions are returned
    // unchanged.
    if (!(std::fabs(quotient) < 1.0e9f))
        return x;
    return tabSize * (float(int(quotient)) + 1.0f);
}

// Spaces and tabs wait in pending and count only once another character follows, so blanks at the
// end of a line do not widen it. A non-empty line needs a font, which MeasureBlock checks before
// calling.
float TextQuadGenerator::MeasureLine(size_t start, size_t& next)
{
    const size_t n = m_Text.size();
    if (start >= n || m_Text[start] == kLineFeed)
    {
        next = start + 1;
        return 0;
    }
    Font* font = GetFont();
    float committed = 0, pending = 0;
    size_t i = start;
    for (; i < n && m_Text[i] != kLineFeed; ++i)
    {
        const UTF16 c = m_Text[i];
        if (c == kTab)
            pending = TabStop(committed + pending) - committed;
        else if (c == kSpace)
            pending += font->GetAdvance(kSpace, fontSize, unsigned(fontStyle));
        else
        {
            committed += (font->GetAdvance(c, fontSize, unsigned(fontStyle)) + pending) * characterSize;
            pending = 0;
        }
    }
    // Steps over the line feed; at the end of the text this is one past the size, which ends
    // MeasureBlock's loop. A final line feed thus adds no line.
    next = i + 1;
    return committed;
}

TextQuadGenerator::Block TextQuadGenerator::MeasureBlock()
{
    Block block = {0, 0, 0, 0};
    m_LineWidths.clear();
    if (GetFont() == nullptr)
        return block;
    for (size_t i = 0; i < m_Text.size();)
    {
        size_t next;
        m_LineWidths.push_back(MeasureLine(i, next));
        block.width = std::max(block.width, m_LineWidths.back());
        i = next;
    }
    block.height = LineHeight() * float(m_LineWidths.size());
    const int column = AnchorColumn(anchor), row = AnchorRow(anchor);
    // x0 is the left edge and y0 the top, with y pointing up. A block 10 wide and 4 high with
    // anchor 4 gets x0 = -5 and y0 = 2, centred on the origin.
    block.x0 = column == 0 ? 0 : column == 1 ? -block.width / 2 : -block.width;
    block.y0 = row == 0 ? 0 : row == 1 ? block.height / 2 : block.height;
    return block;
}

AABB TextQuadGenerator::GetBounds()
{
    const Block block = MeasureBlock();
    return AABB(Vector3f(block.x0 + block.width / 2, block.y0 - block.height / 2, offsetZ),
                Vector3f(block.width / 2, block.height / 2, 0));
}

// The caller's arrays need room for 4 vertices and 6 indices for each UTF-16 unit. Each unit
// writes four vertices, so unit i starts at vertex 4 * i, but only glyphs add indices: blanks and
// line feeds draw nothing.
void TextQuadGenerator::Generate(TextVertex* vertices, uint16_t* indices, int& vertexCount, int& indexCount,
                                 AABB& bounds)
{
    vertexCount = 0;
    indexCount = 0;
    Font* font = GetFont();
    if (font == nullptr)
    {
        bounds = AABB(Vector3f(0, 0, offsetZ), Vector3f(0, 0, 0));
        return;
    }
    font->PrepareGlyphs(m_Text.data(), int(m_Text.size()), fontSize, unsigned(fontStyle));
    const Block block = MeasureBlock();
    bounds = AABB(Vector3f(block.x0 + block.width / 2, block.y0 - block.height / 2, offsetZ),
                  Vector3f(block.width / 2, block.height / 2, 0));

    const bool rounding = pixelCorrect && !font->IsGridFont();
    auto round = [rounding](float v) { return rounding ? std::floor(v + 0.5f) : v; };
    auto degenerate = [&](float x, float y) {
        const TextVertex v = {Vector3f(round(x), round(y), offsetZ), Vector2f(0, 0)};
        for (int k = 0; k < 4; ++k)
            vertices[vertexCount + k] = v;
        vertexCount += 4;
    };
    const bool kerning = !font->GetKerningValues().empty();
    const int align = alignment >= 0 && alignment <= 2 ? alignment : 0;
    const unsigned style = unsigned(fontStyle);
    const float lineHeight = LineHeight();
    const float spaceAdvance = font->GetAdvance(kSpace, fontSize, style) * characterSize;
    float penX = block.x0, penY = block.y0;
    size_t line = 0;
    bool lineStart = true;
    for (size_t i = 0; i < m_Text.size(); ++i)
    {
        const UTF16 c = m_Text[i];
        if (lineStart)
        {
            lineStart = false;
            const float width = m_LineWidths[line++];
            if (align == 1)
                penX += (block.width - width) / 2;
            else if (align == 2)
                penX += block.width - width;
        }
        if (c == kSpace)
        {
            degenerate(penX, penY);
            penX += spaceAdvance;
        }
        else if (c == kTab)
        {
            // Stops are counted from the block's left edge, not from the aligned start of the
            // line, so that tabs match between lines.
            penX = block.x0 + TabStop(penX - block.x0);
            degenerate(penX, penY);
        }
        else if (c == kLineFeed)
        {
            penY -= lineHeight;
            degenerate(block.x0, penY);
            penX = block.x0;
            lineStart = true;
        }
        else
        {
            Rectf vert, uv;
            bool flipped;
            font->GetGlyphRects(c, fontSize, style, vert, uv, flipped);
            float pair;
            if (kerning && i > 0 && font->FindKerning(m_Text[i - 1], c, pair))
                penX += characterSize * pair;
            const float left = round(penX + vert.x * characterSize);
            const float right = round(penX + vert.x * characterSize + vert.width * characterSize);
            const float bottom = round(penY + vert.y * characterSize);
            const float top = round(penY + vert.y * characterSize + vert.height * characterSize);
            Vector2f topLeft(uv.x, uv.y + uv.height), bottomRight(uv.x + uv.width, uv.y);
            // Swapping two opposite corners turns the glyph's image on its side: along the bottom
            // edge v changes instead of u.
            if (flipped)
                std::swap(topLeft, bottomRight);
            const int n = vertexCount;
            TextVertex* quad = vertices + n;
            quad[0] = {Vector3f(left, bottom, offsetZ), topLeft};
            quad[1] = {Vector3f(right, bottom, offsetZ), Vector2f(uv.x + uv.width, uv.y + uv.height)};
            quad[2] = {Vector3f(right, top, offsetZ), bottomRight};
            quad[3] = {Vector3f(left, top, offsetZ), Vector2f(uv.x, uv.y)};
            vertexCount += 4;
            uint16_t* six = indices + indexCount;
            // Both triangles share the diagonal from corner 0 to corner 2 and wind the same way. A
            // quad at vertex 0 gives 1, 2, 0 and 2, 3, 0.
            six[0] = uint16_t(n + 1);
            six[1] = uint16_t(n + 2);
            six[2] = uint16_t(n);
            six[3] = uint16_t(n + 2);
            six[4] = uint16_t(n + 3);
            six[5] = uint16_t(n);
            indexCount += 6;
            penX += characterSize * font->GetAdvance(c, fontSize, style);
            // Rounding the pen as well keeps fractions of the glyph advances from adding up along
            // the line.
            if (rounding)
                penX = std::floor(penX + 0.5f);
        }
    }
}

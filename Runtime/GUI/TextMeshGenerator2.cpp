/*
 * Lays out UTF-16 text as a mesh with four vertices per code unit, handling line breaks, tabs,
 * word wrap and alignment, and keeps the results for reuse. Get hashes the arguments, looks for an
 * equal entry in the cache and builds one with Generate when there is none. Generate also records
 * the pen positions that the cursor queries read. Positions are relative to an anchor that
 * GetTextOffset finds in the caller's rectangle. The cache vector owns the generators and the
 * index only points at them, so both must change together.
 */
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/Filters/Mesh/DrawMesh.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextQuadGenerator.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>

namespace
{
std::vector<TextMeshGenerator2*>& Cache()
{
    static std::vector<TextMeshGenerator2*> cache;
    return cache;
}
// The cached generators by key: a lookup compares the arguments of those whose key agrees
// only, however many texts are cached.
std::unordered_multimap<uint64_t, TextMeshGenerator2*>& CacheIndex()
{
    static std::unordered_multimap<uint64_t, TextMeshGenerator2*> index;
    return index;
}
// Only ever grows, so removing entries never changes which of two survivors counts as the earlier.
uint64_t g_NextCacheOrder = 0;

uint64_t Mix(uint64_t hash, uint64_t value)
{
    return (hash ^ value) * 1099511628211ull;
}
uint64_t FloatBits(float value)
{
    // The bits are hashed because converting the value would drop its fraction: 0.25 and 0.75
    // would both become 0.
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
// Every argument but the alignment, which a lookup may leave open.
uint64_t CacheKey(const UTF16* text, int length, int fontID, float wrapWidth, float tabSize, int fontSize,
                  int fontStyle)
{
    uint64_t hash = 14695981039346656037ull;
    for (int i = 0; i < length; ++i)
        hash = Mix(hash, text[i]);
    hash = Mix(hash, uint64_t(uint32_t(length)));
    hash = Mix(hash, uint64_t(uint32_t(fontID)));
    hash = Mix(hash, FloatBits(wrapWidth));
    hash = Mix(hash, FloatBits(tabSize));
    hash = Mix(hash, uint64_t(uint32_t(fontSize)));
    return Mix(hash, uint64_t(uint32_t(fontStyle)));
}

int CurrentFrame()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFrameCount() : 0;
}

const UTF16 kLineFeed = 10, kTab = 9, kSpace = 32;

// Alignments outside the nine codes act as the first.
int Column(int alignment)
{
    // The codes run row by row, three to a row: 5 is column 2 of row 1, which is right-aligned and
    // vertically centred.
    return alignment >= 0 && alignment <= 8 ? alignment % 3 : 0;
}
int Row(int alignment)
{
    return alignment >= 0 && alignment <= 8 ? alignment / 3 : 0;
}

float Round(float v)
{
    // Halves go up for either sign: 2.5 gives 3 and -2.5 gives -2.
    return std::floor(v + 0.5f);
}

// A glyph as a build places it: its rectangle and advance in whole pixels.
struct PlacedGlyph
{
    Rectf vert, uv;
    float advance;
    bool flipped;
};

// The generator's own scratch, kept between builds so that a build reuses its buffers.
// A build looks each of the first 256 code units up once: `known` marks the glyphs it has.
struct Scratch
{
    std::vector<Vector3f> positions;
    std::vector<Vector2f> uvs;
    std::vector<uint16_t> indices;
    PlacedGlyph glyphs[256];
    // The one slot for code units from 256 up. Each such lookup overwrites it, so a reference to
    // it holds only until the next.
    PlacedGlyph other;
    uint64_t known[4];
};
Scratch& GetScratch()
{
    static Scratch scratch;
    return scratch;
}
}

// The result belongs to the cache and must not be deleted by the caller; it stays valid until
// ReleaseUnused, Flush or Release removes it. Null comes back only when neither the given font nor
// a default one exists.
TextMeshGenerator2* TextMeshGenerator2::Get(const UTF16* text, int length, Font* font, int alignment, float wrapWidth,
                                            float tabSize, int fontSize, int fontStyle)
{
    if (font == nullptr)
        font = GetDefaultFont();
    if (font == nullptr)
        return nullptr;
    if (length < 0 || text == nullptr)
        length = 0;
    // Size and style are zeroed before the key is computed, so requests for a non-dynamic font
    // that differ only in these share one entry.
    bool overridden = false;
    if (!font->IsDynamic() && (fontSize != 0 || fontStyle != 0))
    {
        overridden = true;
        fontSize = 0;
        fontStyle = 0;
    }
    const int fontID = font->GetInstanceID();
    const uint64_t key = CacheKey(text, length, fontID, wrapWidth, tabSize, fontSize, fontStyle);
    // Of several matches (any alignment) the one earliest in the cache.
    TextMeshGenerator2* found = nullptr;
    const auto range = CacheIndex().equal_range(key);
    for (auto it = range.first; it != range.second; ++it)
    {
        TextMeshGenerator2* entry = it->second;
        // The map promises no useful order among equal keys, so the order number decides. It is
        // tested first, which spares a text comparison for entries that could not win.
        if ((found == nullptr || entry->m_CacheOrder < found->m_CacheOrder) &&
            entry->Matches(text, length, fontID, alignment, wrapWidth, tabSize, fontSize, fontStyle))
            found = entry;
    }
    if (found != nullptr)
    {
        found->m_LastUsedFrame = CurrentFrame();
        return found;
    }
    // Reached only when a new entry is built, so repeated requests answered from the cache do not
    // log again.
    if (overridden)
        LogMessage("Font size and style overrides are only supported for dynamic fonts.", 0, __FILE__, __LINE__, 0x200,
                   0, 0);
    TextMeshGenerator2* made = new TextMeshGenerator2(text, length, *font, alignment == kAnyAlignment ? 0 : alignment,
                                                      wrapWidth, tabSize, fontSize, fontStyle);
    made->Generate();
    made->m_CacheKey = key;
    made->m_CacheOrder = g_NextCacheOrder++;
    Cache().push_back(made);
    CacheIndex().emplace(key, made);
    return made;
}

bool TextMeshGenerator2::Matches(const UTF16* text, int length, int fontID, int alignment, float wrapWidth,
                                 float tabSize, int fontSize, int fontStyle) const
{
    // The hash only narrows the search; this decides. Lengths are compared before memcmp, which
    // would otherwise read past the shorter text, and an empty text skips memcmp, so its pointer
    // may be null.
    return m_Font.GetInstanceID() == fontID && (alignment == kAnyAlignment || alignment == m_Alignment) &&
           m_WrapWidth == wrapWidth && m_TabSize == tabSize && m_FontSize == fontSize && m_FontStyle == fontStyle &&
           int(m_Text.size()) == length &&
           (length == 0 || std::memcmp(m_Text.data(), text, size_t(length) * sizeof(UTF16)) == 0);
}

// Must run before the generator is deleted, since it reads the stored key. Several entries can
// share a key, such as one text in two alignments, so the pointer picks the one to erase.
void TextMeshGenerator2::Unindex(TextMeshGenerator2* generator)
{
    const auto range = CacheIndex().equal_range(generator->m_CacheKey);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == generator)
        {
            CacheIndex().erase(it);
            return;
        }
}

// Compacts the vector in place: kept never passes the entry being read, so survivors slide down in
// their old order. With three entries and the middle one expired, the third moves to slot 1 and
// the size becomes 2.
void TextMeshGenerator2::ReleaseUnused()
{
    std::vector<TextMeshGenerator2*>& cache = Cache();
    const int frame = CurrentFrame();
    size_t kept = 0;
    for (TextMeshGenerator2* generator : cache)
    {
        if (frame - generator->m_LastUsedFrame >= kFramesKept)
        {
            Unindex(generator);
            delete generator;
        }
        else
            cache[kept++] = generator;
    }
    cache.resize(kept);
}

void TextMeshGenerator2::Flush()
{
    std::vector<TextMeshGenerator2*>& cache = Cache();
    CacheIndex().clear();
    while (!cache.empty())
    {
        delete cache.back();
        cache.pop_back();
    }
}

// Only the pointer's value is compared until it is found in the cache, so a generator that is null
// or not cached is ignored.
void TextMeshGenerator2::Release(TextMeshGenerator2* generator)
{
    std::vector<TextMeshGenerator2*>& cache = Cache();
    std::vector<TextMeshGenerator2*>::iterator found = std::find(cache.begin(), cache.end(), generator);
    if (found == cache.end())
        return;
    cache.erase(found);
    Unindex(generator);
    delete generator;
}

size_t TextMeshGenerator2::GetCacheSize()
{
    return Cache().size();
}

TextMeshGenerator2::TextMeshGenerator2(const UTF16* text, int length, Font& font, int alignment, float wrapWidth,
                                       float tabSize, int fontSize, int fontStyle)
    : m_WrapWidth(wrapWidth),
      m_Alignment(alignment),
      m_TabSize(tabSize),
      m_Font(&font),
      m_FontSize(fontSize),
      m_FontStyle(fontStyle),
      m_Text(text, text + length),
      m_Mesh(nullptr),
      m_LastUsedFrame(0),
      m_CacheKey(0),
      m_CacheOrder(0)
{
}

TextMeshGenerator2::~TextMeshGenerator2()
{
    if (m_Mesh != nullptr)
        DestroySingleObject(m_Mesh);
}

Font* TextMeshGenerator2::GetFont() const
{
    return m_Font;
}

void TextMeshGenerator2::Generate()
{
    Font* font = GetFont();
    // Slots run from 0 to n: one per code unit and a last one for the end of the text, which gives
    // the cursor a place after the final character.
    int n = int(m_Text.size());
    if (font != nullptr)
        font->PrepareGlyphs(m_Text.data(), n, m_FontSize, unsigned(m_FontStyle));
    // Indices are 16-bit, so the vertex count is limited: 16382 code units need 65532 vertices and
    // fit, while 16383 would need 65536. Longer text is cut.
    if (4 * (n + 1) > 65535)
        n = kMaxCharacters;

    if (m_Mesh != nullptr)
        m_Mesh->Clear();
    else
    {
        m_Mesh = static_cast<Mesh*>(Object::CreateByClassID(ClassID(Mesh)));
        m_Mesh->Reset();
        m_Mesh->Awake(4);
        m_Mesh->SetHideFlags(13);
    }
    Scratch& scratch = GetScratch();
    std::vector<Vector3f>& positions = scratch.positions;
    std::vector<Vector2f>& uvs = scratch.uvs;
    std::vector<uint16_t>& indices = scratch.indices;
    // Every vertex is written below (a glyph's quad, or four at one point with no texture
    // coordinates), so the scratch is only sized.
    positions.resize(size_t(4 * (n + 1)));
    uvs.resize(size_t(4 * (n + 1)));
    // Sized for the worst case. Spaces, tabs and line feeds add no indices, so only the first
    // indexCount entries are handed to the mesh.
    indices.resize(size_t(6 * n));
    size_t indexCount = 0;
    m_CursorPositions.resize(size_t(n + 1));

    const float lineHeight = font != nullptr ? Round(font->LineHeightForSize(m_FontSize)) : 0;
    const bool wrap = m_WrapWidth != 0;
    const bool kerning = font != nullptr && !font->GetKerningValues().empty();
    const int column = Column(m_Alignment);
    const unsigned style = unsigned(m_FontStyle);
    // The remembered glyphs belong to one font, size and style, so each build must forget those of
    // the build before.
    std::fill(scratch.known, scratch.known + 4, uint64_t(0));
    auto place = [&](UTF16 c) -> const PlacedGlyph& {
        const bool direct = c < 256;
        // One bit per code unit, 64 to a word: 65 is bit 1 of word 1.
        if (direct && ((scratch.known[c >> 6] >> (c & 63)) & 1) != 0)
            return scratch.glyphs[c];
        PlacedGlyph& glyph = direct ? scratch.glyphs[c] : scratch.other;
        Rectf vert;
        glyph.uv = Rectf();
        glyph.flipped = false;
        glyph.advance = 0;
        if (font != nullptr)
        {
            font->GetGlyphRects(c, m_FontSize, style, vert, glyph.uv, glyph.flipped);
            glyph.advance = Round(font->GetAdvance(c, m_FontSize, style));
        }
        glyph.vert = Rectf(Round(vert.x), Round(vert.y), Round(vert.width), Round(vert.height));
        if (direct)
            scratch.known[c >> 6] |= uint64_t(1) << (c & 63);
        return glyph;
    };

    float penX = 0, penY = 0;
    int lineStart = 0, wordStart = 0;
    // lineWidth leaves out trailing spaces, which wait in pendingSpace until a glyph follows.
    // lastWordEnd is the pen before the latest run of spaces, and currentWordStart the pen after
    // it; a wrap needs both.
    float lineWidth = 0, pendingSpace = 0, wordWidth = 0, currentWordStart = 0, lastWordEnd = 0, widest = 0;
    bool spacePending = false;

    // Shifts cursor positions and vertices together, so that the cursor stays on its glyph. An
    // empty range, with last below first, does nothing.
    auto move = [&](int first, int last, float dx, float dy) {
        for (int k = first; k <= last; ++k)
        {
            m_CursorPositions[size_t(k)].x += dx;
            m_CursorPositions[size_t(k)].y += dy;
            for (int v = 0; v < 4; ++v)
            {
                positions[size_t(4 * k + v)].x += dx;
                positions[size_t(4 * k + v)].y += dy;
            }
        }
    };
    auto align = [&](int first, int last, float width) {
        if (column == 2)
            move(first, last, -width, 0);
        else if (column == 1)
            move(first, last, std::floor(0.5f - width / 2), 0);
    };
    auto degenerate = [&](int i, float x, float y) {
        for (int v = 0; v < 4; ++v)
        {
            positions[size_t(4 * i + v)] = Vector3f(x, y, 0);
            uvs[size_t(4 * i + v)] = Vector2f(0, 0);
        }
    };

    // The extra pass at i == n acts as a line feed, so the last line is aligned and measured like
    // the others, and empty text is still one line high.
    for (int i = 0; i <= n; ++i)
    {
        m_CursorPositions[size_t(i)] = Vector2f(penX, penY);
        const UTF16 c = i < n ? m_Text[size_t(i)] : kLineFeed;
        if (i == n || c == kLineFeed)
        {
            degenerate(i, penX, penY);
            align(lineStart, i, lineWidth);
            widest = std::max(widest, lineWidth);
            lineWidth = 0;
            penX = 0;
            penY += lineHeight;
            lineStart = wordStart = i + 1;
            // A new line starts with no spaces or word behind it.
            pendingSpace = wordWidth = currentWordStart = lastWordEnd = 0;
            spacePending = false;
        }
        else if (c == kSpace)
        {
            degenerate(i, penX, penY);
            wordStart = i + 1;
            wordWidth = 0;
            // Only the first space of a run marks the end of the word; later ones would add the
            // spaces to the width used for aligning a wrapped line.
            if (!spacePending)
                lastWordEnd = penX;
            const float advance = font != nullptr ? font->GetAdvance(kSpace, m_FontSize, style) : 0;
            penX += advance;
            pendingSpace += advance;
            spacePending = true;
            currentWordStart = penX;
        }
        else if (c == kTab)
        {
            if (!spacePending)
                lastWordEnd = penX;
            // Without a tab size there are no stops: the tab stays where it is.
            const float stop = m_TabSize > 0 ? m_TabSize * (std::floor(penX / m_TabSize) + 1) : penX;
            // A stop beyond the wrap width starts a new line with the pen one tab in. The old line
            // is aligned first, while lineStart still points at it.
            if (wrap && stop > m_WrapWidth)
            {
                align(lineStart, i - 1, lineWidth);
                widest = std::max(widest, lineWidth);
                widest = std::max(widest, m_TabSize);
                penY += lineHeight;
                penX = m_TabSize;
                lineWidth = m_TabSize;
                lineStart = wordStart = i + 1;
                degenerate(i, penX, penY);
            }
            else
            {
                // A pen already on a stop goes to the next: with a tab size of 40, both 40 and 55
                // lead to 80.
                penX = stop;
                lineWidth = stop;
                currentWordStart = stop;
                wordStart = i + 1;
                degenerate(i, stop, penY);
            }
            wordWidth = pendingSpace = 0;
            spacePending = false;
        }
        else
        {
            const PlacedGlyph& glyph = place(c);
            const Rectf& vert = glyph.vert;
            const Rectf& uv = glyph.uv;
            const bool flipped = glyph.flipped;
            const float advance = glyph.advance;
            float pair;
            if (kerning && i > 0 && font->FindKerning(m_Text[size_t(i - 1)], c, pair))
                penX += pair;
            Vector3f* quad = &positions[size_t(4 * i)];
            // The pen's y grows downwards with each line, while glyph rectangles are measured
            // upwards from it, hence the subtraction.
            quad[0] = Vector3f(penX + vert.x, penY - vert.y, 0);
            quad[1] = Vector3f(penX + vert.x + vert.width, penY - vert.y, 0);
            quad[2] = Vector3f(penX + vert.x + vert.width, penY - (vert.y + vert.height), 0);
            quad[3] = Vector3f(penX + vert.x, penY - (vert.y + vert.height), 0);
            Vector2f topLeft(uv.x, uv.y + uv.height), bottomRight(uv.x + uv.width, uv.y);
            // Swapping two opposite corners makes the quad's top edge run along the texture's v
            // instead of u, for a glyph stored on its side.
            if (flipped)
                std::swap(topLeft, bottomRight);
            Vector2f* coords = &uvs[size_t(4 * i)];
            coords[0] = topLeft;
            coords[1] = Vector2f(uv.x + uv.width, uv.y + uv.height);
            coords[2] = bottomRight;
            coords[3] = Vector2f(uv.x, uv.y);
            const uint16_t v = uint16_t(4 * i);
            uint16_t* six = &indices[indexCount];
            six[0] = uint16_t(v + 1);
            six[1] = uint16_t(v + 2);
            six[2] = v;
            six[3] = uint16_t(v + 2);
            six[4] = uint16_t(v + 3);
            six[5] = v;
            indexCount += 6;

            // Glyph i is already placed, so a wrap must move it too. Take "ab  cd" with every
            // advance 10 and a wrap width of 55: at d the pen is 50 and 60 is too wide. The first
            // line is aligned as 20 wide, c and d move left by 40 to 0 and 10, and the pen becomes
            // 10.
            if (wrap && penX + advance > m_WrapWidth)
            {
                // The line holds a single word, so it is broken at this glyph. With advances of 10
                // and a wrap width of 25, the third glyph at 20 moves to 0 on the next line.
                if (wordStart == lineStart)
                {
                    wordStart = i;
                    wordWidth = 0;
                    lastWordEnd = currentWordStart = penX;
                }
                // Only the finished line is aligned here. The moved word must stay unaligned until
                // its own line closes, or it would be shifted twice.
                align(lineStart, wordStart - 1, lastWordEnd);
                move(wordStart, i, -currentWordStart, lineHeight);
                penX -= currentWordStart;
                currentWordStart = 0;
                penY += lineHeight;
                widest = std::max(widest, lineWidth);
                lineWidth = wordWidth;
                lineStart = wordStart;
                // The spaces before the moved word stay on the line they ended.
                pendingSpace = 0;
            }
            penX += advance;
            wordWidth += advance;
            lineWidth += pendingSpace + advance;
            pendingSpace = 0;
            spacePending = false;
        }
    }

    const float width = Round(widest);
    // The box is relative to the same anchor as the vertices: it starts there, straddles it or
    // ends there, depending on the column.
    const float x = column == 0 ? 0 : column == 1 ? -std::floor(0.5f + widest / 2) : -width;
    m_Rect = Rectf(x, 0, width, penY);

    m_Mesh->SetVertices(positions.data(), int(positions.size()));
    m_Mesh->SetUV(uvs.data(), int(uvs.size()));
    m_Mesh->SetSubMeshCount(1);
    // The one sub-mesh spans the whole mesh and its box: the box is the one the positions set.
    m_Mesh->SetIndices(indices.data(), int(indexCount), 0, kIndices16Bit | kIndicesWholeMeshRange);
    m_Mesh->SetChannelsDirty(true, true);
}

// The anchor is the rectangle's left edge, middle or right edge, rounded so that whole-pixel
// glyphs stay on whole pixels. For a rectangle at (10, 20) sized 100 by 50, alignment 4 and text
// 16 high, it is (60, 37).
Vector2f TextMeshGenerator2::GetTextOffset(const Rectf& r) const
{
    const float h = m_Rect.height;
    Vector2f offset;
    switch (Column(m_Alignment))
    {
    case 0: offset.x = Round(r.x); break;
    case 1: offset.x = Round(r.x + r.width / 2); break;
    default: offset.x = Round(r.x + r.width); break;
    }
    switch (Row(m_Alignment))
    {
    case 0: offset.y = Round(r.y); break;
    case 1: offset.y = Round(r.y + (r.height - h) / 2); break;
    default: offset.y = Round(r.y + r.height - h); break;
    }
    return offset;
}

Vector2f TextMeshGenerator2::GetCursorPosition(const Rectf& rect, int index) const
{
    const int last = int(m_CursorPositions.size()) - 1;
    // Generate leaves at least one position, so the range is never empty; an index past the end
    // gives the end of the text.
    index = std::clamp(index, 0, last);
    const Vector2f offset = GetTextOffset(rect);
    const Vector2f& cursor = m_CursorPositions[size_t(index)];
    return Vector2f(cursor.x + offset.x, cursor.y + offset.y);
}

// A binary search, which works because the positions are ordered by line and then by x. Each index
// owns the span between the midpoints to its neighbours: with cursors at 0, 10 and 20, x = 14
// gives 1 and x = 16 gives 2.
int TextMeshGenerator2::GetCursorIndexAtPosition(const Rectf& rect, const Vector2f& point) const
{
    const Vector2f offset = GetTextOffset(rect);
    const Vector2f q(point.x - offset.x, point.y - offset.y);
    Font* font = GetFont();
    const float lineHeight = font != nullptr ? Round(font->LineHeightForSize(m_FontSize)) : 0;
    const int n = int(m_CursorPositions.size()) - 1;
    int lo = 0, hi = n;
    while (lo <= hi)
    {
        const int mid = (lo + hi) / 2;
        const Vector2f& c = m_CursorPositions[size_t(mid)];
        if (c.y <= q.y - lineHeight)
        {
            lo = mid + 1;
            continue;
        }
        if (q.y < c.y)
        {
            hi = mid - 1;
            continue;
        }
        const Vector2f& next = m_CursorPositions[size_t(mid < n ? mid + 1 : mid)];
        // A neighbour on another line counts as very far away, so the first and last positions of
        // a line also take the points beyond its ends.
        const float nx = next.y == c.y ? next.x : 10000.0f;
        if (q.x > (nx + c.x) / 2)
        {
            lo = mid + 1;
            continue;
        }
        const Vector2f& prev = m_CursorPositions[size_t(mid > 0 ? mid - 1 : 0)];
        const float px = prev.y == c.y ? prev.x : -10000.0f;
        if (q.x < (px + c.x) / 2)
        {
            hi = mid - 1;
            continue;
        }
        return mid;
    }
    // The search ran out between two positions, or outside the text. Above the text hi ends at -1
    // and the result is 0; below it hi is still the last index.
    return std::max(hi, 0);
}

void TextMeshGenerator2::Render(const VertexChannelBindings& channels)
{
    // Drawing counts as use, so a generator that is held and drawn without another Get is not
    // dropped by ReleaseUnused.
    m_LastUsedFrame = CurrentFrame();
    if (m_Mesh != nullptr)
        DrawSubMesh(channels, *m_Mesh, 0);
}

/*
 * Answers what text layout asks of a font: whether a glyph exists, its advance, its rectangles,
 * the line height and the texture. Grid fonts compute each cell from the column and row counts,
 * while other fonts look glyphs up in a direct array (default size and style) or a sorted list
 * (the rest). Awake derives both tables and the kerning lookup from the font's stored data, so
 * queries depend on it having run after that data changes. Dynamic fonts also go through
 * ResetDynamicTexture, which empties the tables and the texture together.
 */
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PlayerHooks.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>
#include <cstring>

namespace
{
const char* const kOverridesMessage = "Font size and style overrides are only supported for dynamic fonts.";
const char* const kNoDynamicFontsMessage = "Dynamic Font Rendering is not supported on this platform!";

int CurrentFrame()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFrameCount() : 0;
}

// Orders by index, then size, then style. The binary searches in FindGlyph and StoreGlyph both
// rely on this order, and SameGlyphKey must compare the same three fields.
bool GlyphKeyLess(const CharacterInfo& a, const CharacterInfo& b)
{
    if (a.index != b.index)
        return a.index < b.index;
    if (a.size != b.size)
        return a.size < b.size;
    return unsigned(a.style) < unsigned(b.style);
}

bool SameGlyphKey(const CharacterInfo& a, const CharacterInfo& b)
{
    return a.index == b.index && a.size == b.size && a.style == b.style;
}

void LogFontError(const std::string& message, int line, int instanceID)
{
    LogMessage(message, 0, __FILE__, line, kError, instanceID, 0);
}
}

Font::Font(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode),
      m_AsciiStartOffset(0),
      m_FontCountX(16),
      m_FontCountY(16),
      m_Kerning(1.0f),
      m_LineSpacing(0.1f),
      m_ConvertCase(0),
      m_GridFont(true),
      m_FontSize(0),
      m_Ascent(0),
      m_DefaultStyle(0),
      m_GridRefused(false),
      m_TexWidth(256),
      m_TexHeight(256),
      m_CurrentPackingPosition(0)
{
    // Packing starts from a single position at the origin, the same state ResetDynamicTexture
    // restores.
    m_PackingPositions.emplace_back(0, 0);
}

Font::~Font() {}

// Restores only these settings. The tables derived from them stay as they are until Awake rebuilds
// them.
void Font::Reset()
{
    Super::Reset();
    m_AsciiStartOffset = 0;
    m_FontCountX = 16;
    m_FontCountY = 16;
    m_Kerning = 1.0f;
    m_LineSpacing = 0.1f;
    m_PerCharacterKerning.clear();
    m_ConvertCase = 0;
}

// Only the low byte counts, and it is sign-extended: 0xE9 becomes -23. With m_ConvertCase 1 and a
// start offset of 32, 'a' (97) becomes 65 and then index 33. Subtracting as unsigned lets extreme
// offsets wrap instead of overflowing a signed int.
int Font::MapConvertedCase(UInt16 unicode) const
{
    int c = SInt8(unicode & 0xFF);
    if (m_ConvertCase == 1 && c >= 'a' && c <= 'z')
        c -= 'a' - 'A';
    else if (m_ConvertCase == 2 && c >= 'A' && c <= 'Z')
        c += 'a' - 'A';
    return int(unsigned(c) - unsigned(m_AsciiStartOffset));
}

// Folds the font's own size into 0, the key of default glyphs: at m_FontSize 16 a request for 16
// becomes 0. An override left over on a font that isn't dynamic is logged under the caller's line
// and dropped, so the lookup falls back to the default glyph.
void Font::CheckOverrides(int& size, unsigned& style, int line)
{
    if (size == m_FontSize)
        size = 0;
    if (!IsDynamic() && (size != 0 || style != 0))
    {
        LogFontError(kOverridesMessage, line, GetInstanceID());
        size = 0;
        style = 0;
    }
}

// A direct slot is returned even when it is empty, so a non-null result alone doesn't prove the
// glyph exists; the sorted list gives null on a miss. Pointers into that list last only until
// StoreGlyph inserts or the tables are rebuilt.
CharacterInfo* Font::FindGlyph(unsigned index, int size, unsigned style)
{
    // A negative mapped index arrives here as a huge unsigned value, fails this bound and goes to
    // the sorted list.
    if (index < unsigned(kDirectGlyphCount) && size == 0 && style == 0)
        return &m_DirectGlyphs[index];
    CharacterInfo key;
    key.index = index;
    key.size = size;
    key.style = int(style);
    std::vector<CharacterInfo>::iterator found =
        std::lower_bound(m_ExtraGlyphs.begin(), m_ExtraGlyphs.end(), key, GlyphKeyLess);
    if (found == m_ExtraGlyphs.end() || !SameGlyphKey(*found, key))
        return nullptr;
    return &*found;
}

bool Font::ContainsGlyph(UInt16 unicode, int size, unsigned style)
{
    const unsigned index = unsigned(MapCharacter(unicode));
    if (m_GridFont)
    {
        if (m_GridRefused)
            return false;
        // A 16 by 16 grid accepts indices 0 to 255; a negative mapped index turns into a huge
        // unsigned one and is rejected.
        return index < unsigned(m_FontCountX) * unsigned(m_FontCountY);
    }
    CheckOverrides(size, style, __LINE__);
    CharacterInfo* glyph = FindGlyph(index, size, style);
    // The address tells which table the glyph came from. A direct slot counts only with a nonzero
    // width, as cleared slots are returned too; a sorted-list entry exists simply by being found.
    bool exists = glyph != nullptr && (glyph < m_DirectGlyphs || glyph >= m_DirectGlyphs + kDirectGlyphCount ||
                                       glyph->width != 0);
    // A successful query also stamps the glyph with the current frame, so this is not a pure read.
    if (exists)
        glyph->lastUsedInFrame = CurrentFrame();
    return exists;
}

bool Font::HasStaticGlyph(UInt16 unicode, int size, unsigned style)
{
    if (IsDynamic())
        return false;
    return ContainsGlyph(unicode, size, style);
}

// In a grid font m_Kerning is itself the advance, scaled by a character's own factor if it has
// one: factor 0.5 with kerning 2 gives 1. Elsewhere it multiplies the glyph's width, and a missing
// glyph advances by 0.
float Font::LookUpAdvance(UInt16 unicode, int size, unsigned style)
{
    const int index = MapCharacter(unicode);
    if (m_GridFont)
    {
        if (m_GridRefused)
            return 0;
        // The lookup's keys had the start offset subtracted in Awake, so they compare directly
        // with the mapped index.
        std::vector<std::pair<int, float>>::const_iterator found = std::lower_bound(
            m_PerCharacterKerningLookup.begin(), m_PerCharacterKerningLookup.end(), index,
            [](const std::pair<int, float>& entry, int key) { return entry.first < key; });
        if (found != m_PerCharacterKerningLookup.end() && found->first == index)
            return found->second * m_Kerning;
        return m_Kerning;
    }
    CheckOverrides(size, style, __LINE__);
    const CharacterInfo* glyph = FindGlyph(unsigned(index), size, style);
    return glyph != nullptr ? glyph->width * m_Kerning : 0.0f;
}

float Font::GetTabAdvance()
{
    // Grid fonts look up the tab character (9) itself; other fonts use the advance of one space
    // (32).
    return GetAdvance(m_GridFont ? 9 : 32, 0, 0);
}

void Font::LookUpGlyphRects(UInt16 unicode, int size, unsigned style, Rectf& vert, Rectf& uv, bool& flipped)
{
    const unsigned index = unsigned(MapCharacter(unicode));
    flipped = false;
    if (m_GridFont)
    {
        // Must come before the divisions below, since a refused grid may have zero columns or
        // rows.
        if (m_GridRefused)
        {
            vert = Rectf();
            uv = Rectf();
            return;
        }
        vert = Rectf(0, 0, 1, -1);
        // Row 0 is the top of the texture while v grows upwards. In a 16 by 16 grid, index 65 is
        // column 1, row 4, so uv.x is 0.0625, top is 0.75 and uv.y is 0.6875.
        const int column = SInt16(index % unsigned(m_FontCountX));
        const int row = SInt16(index / unsigned(m_FontCountX));
        const float w = 1.0f / float(m_FontCountX);
        const float h = 1.0f / float(m_FontCountY);
        const float top = 1.0f - float(row) * h;
        uv.x = float(column) * w;
        uv.y = top - h;
        // Width and height are differences between computed edges, so they carry the same rounding
        // as the edges themselves.
        uv.width = (w + uv.x) - uv.x;
        uv.height = top - uv.y;
        return;
    }
    CheckOverrides(size, style, __LINE__);
    const CharacterInfo* glyph = FindGlyph(index, size, style);
    if (glyph == nullptr)
    {
        vert = Rectf();
        uv = Rectf();
        return;
    }
    vert = glyph->vert;
    uv = glyph->uv;
    flipped = glyph->flipped;
}

float Font::LineHeightForSize(int size) const
{
    // A font that names no size of its own has nothing to scale from.
    if (size == 0 || m_FontSize == 0)
        return m_LineSpacing;
    // With m_LineSpacing 18 at m_FontSize 16, size 32 gives 36.
    return float(size) * m_LineSpacing / float(m_FontSize);
}

// The font's own texture wins over the default material's main texture. Null is returned only
// after logging, under the line the caller passed in.
Texture* Font::ResolveGlyphTexture(int line) const
{
    if (Texture* texture = m_Texture)
        return texture;
    Material* material = m_DefaultMaterial;
    if (material == nullptr)
    {
        LogFontError("Unable to find texture for font", line, GetInstanceID());
        return nullptr;
    }
    static const int s_MainTex = FastPropertyName::Intern("_MainTex");
    Texture* texture = material->GetTexture(s_MainTex);
    if (texture == nullptr)
        LogFontError("Unable to find texture for font", line, GetInstanceID());
    return texture;
}

// The size of one texel measured in cells: a 256-pixel-wide texture with 16 columns has 16-pixel
// cells and gives 0.0625. Fonts without a usable grid or texture get 1.
float Font::GridPixelScale() const
{
    if (!m_GridFont || m_GridRefused)
        return 1.0f;
    const Texture* texture = ResolveGlyphTexture(__LINE__);
    if (texture == nullptr)
        return 1.0f;
    // A texture narrower than the grid has cells below one pixel: no scale divides by zero.
    const int cellWidth = texture->GetDataWidth() / m_FontCountX;
    if (cellWidth <= 0)
        return 1.0f;
    return 1.0f / float(cellWidth);
}

bool Font::PrepareGlyphs(const UInt16* text, int count, int size, unsigned style)
{
    // Fonts that aren't dynamic bring their glyphs with them, so there is nothing to prepare.
    if (!IsDynamic())
        return true;
    if (static_cast<Texture*>(m_Texture) == nullptr)
    {
        if (!ResetDynamicTexture())
            return false;
    }
    // No glyph renderer: the string is walked and nothing is placed.
    (void)text;
    (void)count;
    (void)size;
    (void)style;
    return true;
}

void Font::AssignFontNames(const std::vector<std::string>& names)
{
    if (!IsDynamic())
    {
        LogFontError("Font.names can only be set for dynamic fonts.", __LINE__, GetInstanceID());
        return;
    }
    m_FontNames = names;
    LogFontError(kNoDynamicFontsMessage, __LINE__, GetInstanceID());
    ResetDynamicTexture();
}

// Duplicates are treated differently by table: the sorted list keeps the first entry for a key,
// while a direct slot is overwritten by the last. Inserting at the lower bound keeps the list
// sorted for FindGlyph.
void Font::StoreGlyph(const CharacterInfo& info)
{
    if (info.index >= unsigned(kDirectGlyphCount) || info.size != 0 || info.style != 0)
    {
        std::vector<CharacterInfo>::iterator place =
            std::lower_bound(m_ExtraGlyphs.begin(), m_ExtraGlyphs.end(), info, GlyphKeyLess);
        if (place == m_ExtraGlyphs.end() || !SameGlyphKey(*place, info))
            m_ExtraGlyphs.insert(place, info);
        return;
    }
    m_DirectGlyphs[info.index] = info;
}

void Font::RebuildGlyphTables()
{
    for (CharacterInfo& entry : m_DirectGlyphs)
        entry = CharacterInfo();
    m_ExtraGlyphs.clear();
    for (size_t i = 0; i < m_CharacterRects.size(); ++i)
    {
        CharacterInfo& info = m_CharacterRects[i];
        // An index of -1 means the entry's position in the list, so a third entry marked this way
        // becomes index 2. The result is written back into m_CharacterRects.
        if (info.index == UInt32(-1))
            info.index = UInt32(i);
        StoreGlyph(info);
    }
}

void Font::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    m_PerCharacterKerningLookup.clear();
    for (const std::pair<int, float>& entry : m_PerCharacterKerning)
    {
        // Shifted as in MapConvertedCase: an entry for 65 with start offset 32 is stored under 33.
        const int key = int(unsigned(entry.first) - unsigned(m_AsciiStartOffset));
        std::vector<std::pair<int, float>>::iterator place = std::lower_bound(
            m_PerCharacterKerningLookup.begin(), m_PerCharacterKerningLookup.end(), key,
            [](const std::pair<int, float>& e, int k) { return e.first < k; });
        if (place == m_PerCharacterKerningLookup.end() || place->first != key)
            m_PerCharacterKerningLookup.insert(place, std::make_pair(key, entry.second));
    }
    RebuildGlyphTables();

    // Worked out once here; the grid queries test this flag before they divide by the counts.
    m_GridRefused = m_GridFont && (m_FontCountX < 1 || m_FontCountY < 1);
    if (m_GridRefused)
        LogFontError(Format("The grid font \"%s\" needs at least one column and one row (m_FontCountX %d, "
                            "m_FontCountY %d): it is refused and draws no glyphs.",
                            GetName(), m_FontCountX, m_FontCountY),
                     __LINE__, GetInstanceID());

    if (IsDynamic())
    {
        if (m_FontNames.empty())
        {
            LogFontError("Font does not contain font names!", __LINE__, GetInstanceID());
            m_FontNames.push_back("Arial");
        }
        LogFontError(kNoDynamicFontsMessage, __LINE__, GetInstanceID());
        // This clears m_CharacterRects, so the glyph tables filled above are emptied again for a
        // dynamic font.
        ResetDynamicTexture();
    }
    // Changed font data shows at once; texts loaded with the font build themselves at their own awake.
    if ((awakeMode & kDidLoadFromDisk) == 0)
        TextMesh::RebuildAll();
}

bool Font::ResetDynamicTexture()
{
    if (!IsDynamic())
        return false;
    // The glyphs are dropped before any check below, so a false return for a dynamic font still
    // leaves its tables empty.
    m_CharacterRects.clear();
    RebuildGlyphTables();

    if (m_TexWidth > kMaxDynamicTextureSize || m_TexHeight > kMaxDynamicTextureSize)
    {
        LogFontError("Failed to generate dynamic font texture, because all the needed characters do not fit onto a "
                     "single texture. Try using less text or a smaller font size.",
                     __LINE__, GetInstanceID());
        // The sizes are clamped although this call fails, so a later call gets past this test.
        m_TexWidth = kMaxDynamicTextureSize;
        m_TexHeight = kMaxDynamicTextureSize;
        return false;
    }

    Texture2D* texture = dynamic_pptr_cast<Texture2D>(static_cast<Texture*>(m_Texture));
    if (texture == nullptr)
        return false;
    texture->SetIsUnreloadable(true);
    // Storage is set up again only when the dimensions differ; otherwise the existing image is
    // reused and just cleared.
    if (texture->GetDataWidth() != m_TexWidth || texture->GetDataHeight() != m_TexHeight)
    {
        if (!texture->InitTexture(m_TexWidth, m_TexHeight, kTexFormatAlpha8, 0))
            return false;
    }
    // The whole texture cleared: no glyph is placed yet.
    ImageReference image;
    if (texture->GetWriteImageReference(&image, 0, 0) && image.GetImageData() != nullptr)
        std::memset(image.GetImageData(), 0, size_t(image.GetRowBytes()) * size_t(image.GetHeight()));
    texture->UpdateImageData();

    // The packing state has to restart together with the cleared pixels, or placed glyphs would
    // point at blank texture areas.
    m_PackingPositions.clear();
    m_PlacedGlyphs.clear();
    m_PackingPositions.emplace_back(0, 0);
    m_CurrentPackingPosition = 0;

    // Cached text meshes refer to the old texture contents.
    if (EngineServiceHooks& services = GetEngineServiceHooks(); services.flushTextMeshes != nullptr)
        services.flushTextMeshes();
    return true;
}

IMPLEMENT_CLASS(Font)
IMPLEMENT_OBJECT_SERIALIZE(Font)

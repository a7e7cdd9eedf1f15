#pragma once
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Serialize/SerializeMacros.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Tolvu
{
class Material;
}
using Tolvu::Material;
class Texture;

// One glyph of a font: where it lies in the texture, its quad relative to the pen and its
// advance. Size, style, last-used frame and the flipped flag live only in memory.
struct CharacterInfo
{
    UInt32 index = UInt32(-1);
    Rectf uv;
    Rectf vert;
    float width = 0;
    int size = 0;
    int style = 0;
    int lastUsedInFrame = 0;
    bool flipped = false;

    DECLARE_SERIALIZE_NO_PPTR(CharacterInfo)
};

template<class TransferFunction>
void CharacterInfo::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.TransferWithTypeString(index, "index", "unsigned int");
    transfer.Transfer(uv, "uv");
    transfer.Transfer(vert, "vert");
    transfer.Transfer(width, "width");
}

// Kerning pairs are keyed by the low bytes of their two code units, each read as a signed
// byte: pairs whose units agree in their low bytes are one key.
struct KerningPairLess
{
    bool operator()(const std::pair<UInt16, UInt16>& a, const std::pair<UInt16, UInt16>& b) const
    {
        const SInt8 a0 = SInt8(a.first & 0xFF), b0 = SInt8(b.first & 0xFF);
        if (a0 != b0)
            return a0 < b0;
        return SInt8(a.second & 0xFF) < SInt8(b.second & 0xFF);
    }
};

// The asset every text draws with: a texture (or a material's "_MainTex") and a glyph table.
// A grid font cuts its texture into m_FontCountX by m_FontCountY cells; other static fonts
// list their glyph rectangles. A dynamic font (m_ConvertCase -2) would render glyphs at run
// time, which this platform cannot: it keeps its names and draws nothing.
class Font : public NamedObject
{
    REGISTER_DERIVED_CLASS(Font, NamedObject)
    DECLARE_OBJECT_SERIALIZE(Font)
public:
    enum
    {
        kDynamicFont = -2,
        kDirectGlyphCount = 256,
        kMaxDynamicTextureSize = 4096
    };
    typedef std::map<std::pair<UInt16, UInt16>, float, KerningPairLess> KerningValues;

    Font(BaseAllocator* allocator, ObjectCreationMode mode);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Reset() override;
    void Awake(int awakeMode) override;

    int MapCharacter(UInt16 unicode) const
    {
        if (m_ConvertCase == 1 || m_ConvertCase == 2)
            return MapConvertedCase(unicode);
        // Wrapping, not overflowing, for any stored offset.
        return int(unsigned(unicode) - unsigned(m_AsciiStartOffset));
    }
    bool ContainsGlyph(UInt16 unicode, int size = 0, unsigned style = 0);
    bool HasStaticGlyph(UInt16 unicode, int size = 0, unsigned style = 0);
    float GetAdvance(UInt16 unicode, int size = 0, unsigned style = 0)
    {
        if (const CharacterInfo* glyph = FindDirectGlyph(unicode, size, style))
            return glyph->width * m_Kerning;
        return LookUpAdvance(unicode, size, style);
    }
    float GetTabAdvance();
    void GetGlyphRects(UInt16 unicode, int size, unsigned style, Rectf& vert, Rectf& uv, bool& flipped)
    {
        if (const CharacterInfo* glyph = FindDirectGlyph(unicode, size, style))
        {
            vert = glyph->vert;
            uv = glyph->uv;
            flipped = glyph->flipped;
            return;
        }
        LookUpGlyphRects(unicode, size, style, vert, uv, flipped);
    }
    float LineHeightForSize(int size) const;
    float GridPixelScale() const;
    bool PrepareGlyphs(const UInt16* text, int count, int size, unsigned style);
    void AssignFontNames(const std::vector<std::string>& names);
    bool ResetDynamicTexture();

    bool IsDynamic() const { return m_ConvertCase == kDynamicFont; }
    bool IsGridFont() const { return m_GridFont; }
    // A grid font whose stored grid has no cells (a column or row count below 1) is refused
    // at load: it has no glyphs, and nothing divides by its counts.
    bool IsGridRefused() const { return m_GridRefused; }

    PPtr<Material> GetMaterial() const { return m_DefaultMaterial; }
    void SetMaterial(PPtr<Material> material) { m_DefaultMaterial = material; }
    PPtr<Texture> GetTexture() const { return m_Texture; }
    void SetTexture(PPtr<Texture> texture) { m_Texture = texture; }
    int GetConvertCase() const { return m_ConvertCase; }
    void SetConvertCase(int convertCase) { m_ConvertCase = convertCase; }
    void SetGridFont(bool grid) { m_GridFont = grid; }
    int GetFontSize() const { return m_FontSize; }
    void SetFontSize(int size) { m_FontSize = size; }
    float GetKerning() const { return m_Kerning; }
    void SetKerning(float kerning) { m_Kerning = kerning; }
    float GetLineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    float GetAscent() const { return m_Ascent; }
    int GetAsciiStartOffset() const { return m_AsciiStartOffset; }
    void SetAsciiStartOffset(int offset) { m_AsciiStartOffset = offset; }
    void SetGridSize(int columns, int rows)
    {
        m_FontCountX = columns;
        m_FontCountY = rows;
    }
    const KerningValues& GetKerningValues() const { return m_KerningValues; }
    KerningValues& GetKerningValuesForWriting() { return m_KerningValues; }
    // Whether the neighbours (previous, current) have a pair, and its value.
    bool FindKerning(UInt16 previous, UInt16 current, float& value) const
    {
        KerningValues::const_iterator found = m_KerningValues.find(std::make_pair(previous, current));
        if (found == m_KerningValues.end())
            return false;
        value = found->second;
        return true;
    }
    const std::vector<std::string>& GetFontNames() const { return m_FontNames; }
    std::vector<CharacterInfo>& GetCharacterRects() { return m_CharacterRects; }
    std::vector<std::pair<int, float>>& GetPerCharacterKerning() { return m_PerCharacterKerning; }

protected:
    ~Font() override;

private:
    // The glyph in the direct table that a lookup at (size, style) finds without any override
    // to report, or null when the lookup takes the long way: a grid font, a size or style
    // override, or a character past the table.
    const CharacterInfo* FindDirectGlyph(UInt16 unicode, int size, unsigned style) const
    {
        if (m_GridFont || style != 0 || (size != 0 && size != m_FontSize))
            return nullptr;
        const unsigned index = unsigned(MapCharacter(unicode));
        return index < unsigned(kDirectGlyphCount) ? &m_DirectGlyphs[index] : nullptr;
    }
    int MapConvertedCase(UInt16 unicode) const;
    float LookUpAdvance(UInt16 unicode, int size, unsigned style);
    void LookUpGlyphRects(UInt16 unicode, int size, unsigned style, Rectf& vert, Rectf& uv, bool& flipped);
    // The glyph of a static lookup, or null; size and style are already checked.
    CharacterInfo* FindGlyph(unsigned index, int size, unsigned style);
    // Size and style overrides exist only for dynamic fonts: logs and answers 0 and 0 otherwise.
    void CheckOverrides(int& size, unsigned& style, int line);
    void RebuildGlyphTables();
    void StoreGlyph(const CharacterInfo& info);
    Texture* ResolveGlyphTexture(int line) const;

    int m_AsciiStartOffset;
    int m_FontCountX;
    int m_FontCountY;
    float m_Kerning;
    float m_LineSpacing;
    std::vector<std::pair<int, float>> m_PerCharacterKerning;
    int m_ConvertCase;
    PPtr<Material> m_DefaultMaterial;
    std::vector<CharacterInfo> m_CharacterRects;
    PPtr<Texture> m_Texture;
    KerningValues m_KerningValues;
    bool m_GridFont;
    std::vector<char> m_FontData;
    int m_FontSize;
    float m_Ascent;
    UInt32 m_DefaultStyle;
    std::vector<std::string> m_FontNames;

    bool m_GridRefused;
    CharacterInfo m_DirectGlyphs[kDirectGlyphCount];
    std::vector<CharacterInfo> m_ExtraGlyphs;
    std::vector<std::pair<int, float>> m_PerCharacterKerningLookup;

    // Packing state of a dynamic font, reset with its texture.
    int m_TexWidth;
    int m_TexHeight;
    std::vector<std::pair<int, int>> m_PackingPositions;
    size_t m_CurrentPackingPosition;
    std::vector<CharacterInfo> m_PlacedGlyphs;
};

template<class TransferFunction>
void Font::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_AsciiStartOffset, "m_AsciiStartOffset");
    transfer.Transfer(m_FontCountX, "m_FontCountX");
    transfer.Transfer(m_FontCountY, "m_FontCountY");
    transfer.Transfer(m_Kerning, "m_Kerning");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_PerCharacterKerning, "m_PerCharacterKerning", TransferMetaFlags(0x40000));
    transfer.Transfer(m_ConvertCase, "m_ConvertCase");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    // A dynamic font's glyphs are made at run time: its list is written empty and read
    // into one that is thrown away.
    if (IsDynamic() && !transfer.IsTypeTreeTransfer() && !transfer.IsRemapPPtrTransfer())
    {
        std::vector<CharacterInfo> discarded;
        transfer.Transfer(discarded, "m_CharacterRects", kHideInEditorMask);
    }
    else
    {
        transfer.Transfer(m_CharacterRects, "m_CharacterRects", kHideInEditorMask);
    }
    transfer.Transfer(m_Texture, "m_Texture", kHideInEditorMask);
    transfer.Transfer(m_KerningValues, "m_KerningValues", kHideInEditorMask);
    transfer.Transfer(m_GridFont, "m_GridFont", kHideInEditorMask);
    transfer.Transfer(m_FontData, "m_FontData", kHideInEditorMask);
    // The size is stored as a float; a stored value no int holds reads as 0.
    float fontSize = float(m_FontSize);
    transfer.Transfer(fontSize, "m_FontSize", kHideInEditorMask);
    if (transfer.IsReading())
        m_FontSize = (fontSize >= -2147483520.0f && fontSize <= 2147483520.0f) ? int(fontSize) : 0;
    transfer.Transfer(m_Ascent, "m_Ascent", kHideInEditorMask);
    transfer.TransferWithTypeString(m_DefaultStyle, "m_DefaultStyle", "unsigned int", kHideInEditorMask);
    transfer.Transfer(m_FontNames, "m_FontNames", kHideInEditorMask);
}

/*
 * Bakes the characters of a font file into one alpha atlas and describes the result as JSON fields
 * for three objects: the font, its atlas texture and its material. BakeFont checks the record's
 * settings before it opens the font, renders and copies the glyphs through FreeType, tries growing
 * atlas sides with Pack, and then writes the fields. The companions' IDs are settled early because
 * the font's and material's fields refer to them by ID. The helpers that read settings refuse by
 * filling in the field and the error and answering false, and BakeFont passes that on unchanged.
 */
#include "Tools/DataBuilder/FontSource.h"
#include "Tools/DataBuilder/SourcePaths.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/Utilities/StringUtility.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

using nlohmann::json;
namespace fs = std::filesystem;

namespace
{
// The side doubles from 16, so a limit that is a power of two is itself tried: 16, 32 and so on up
// to 2048.
const int kMaxAtlasSide = 2048;
const int kMaxFontSize = 256;
const int kMaxPadding = 64;
// Alpha8, as the texture formats number it.
const int kAlpha8Format = 1;

// Owns the FreeType handles, so that each early return of BakeFont releases them. The face goes
// before the library, because closing the library also destroys the faces still open in it and
// would leave the face handle dangling.
struct Library
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~Library()
    {
        if (face != nullptr)
            FT_Done_Face(face);
        if (library != nullptr)
            FT_Done_FreeType(library);
    }
};

// A glyph's own copy of its bitmap and metrics. FreeType reuses the face's single glyph slot at
// the next load, so nothing here may point into it.
struct Glyph
{
    int code = 0;
    int left = 0, top = 0, advance = 0;
    int width = 0, rows = 0;
    std::vector<uint8_t> pixels;  // rows from the top
    int x = 0, y = 0;             // the bitmap's top left corner in the atlas, from its top
};

// Places the glyphs in rows, tallest first, within a side x side atlas; false when they do
// not fit.
bool Pack(std::vector<Glyph*>& order, int side, int padding)
{
    // The corner of the next cell, a cell being a glyph with its padding on all sides. With side
    // 16 and padding 1, glyphs of 6 x 8 and 7 x 7 need cells of 8 x 10 and 9 x 9: the second does
    // not fit beside the first (8 + 9 > 16) nor below it (10 + 9 > 16), so the answer is false. At
    // side 32 they land at (1, 1) and (9, 1).
    int x = 0, y = 0, rowHeight = 0;
    for (Glyph* glyph : order)
    {
        const int w = glyph->width + 2 * padding, h = glyph->rows + 2 * padding;
        // A cell larger than the atlas would not fit even in a fresh row, so the row break below
        // cannot help it.
        if (w > side || h > side)
            return false;
        // The new row starts below the tallest cell of the finished one, so cells of different
        // rows cannot overlap.
        if (x + w > side)
        {
            x = 0;
            y += rowHeight;
            rowHeight = 0;
        }
        if (y + h > side)
            return false;
        // The stored corner is that of the bitmap, not of the cell. Neighbours therefore stay at
        // least twice the padding apart, and a bitmap at the border keeps the padding once.
        glyph->x = x + padding;
        glyph->y = y + padding;
        x += w;
        rowHeight = std::max(rowHeight, h);
    }
    return true;
}

// Reads an optional whole number within low and high, both included. A missing key counts as
// success and leaves value alone, so the caller sets its default beforehand. A number written with
// a fraction, such as 16.0, is refused too.
bool ReadInteger(const json& record, const char* key, long long low, long long high, long long& value,
                 std::string& field, std::string& error)
{
    auto found = record.find(key);
    if (found == record.end())
        return true;
    if (!found->is_number_integer() || found->get<long long>() < low || found->get<long long>() > high)
    {
        field = std::string("font.") + key;
        error = Format("expected a whole number from %lld to %lld", low, high);
        return false;
    }
    value = found->get<long long>();
    return true;
}

// A companion record: {"id": ..., "localID": ...}, both optional but the local ID in the
// default resources.
bool ReadCompanion(const json& record, const char* key, const std::string& defaultID, bool defaultResources,
                   std::string& id, int64_t& localID, std::string& field, std::string& error)
{
    // The defaults go in first, so a font without this record still gets a usable ID for its
    // companion.
    id = defaultID;
    localID = 0;
    auto found = record.find(key);
    if (found != record.end())
    {
        if (!found->is_object())
        {
            field = std::string("font.") + key;
            error = "expected a record with \"id\" and \"localID\"";
            return false;
        }
        // A misspelled key is refused here, since it would otherwise pass unnoticed and leave the
        // default in force.
        for (auto it = found->begin(); it != found->end(); ++it)
            if (it.key() != "id" && it.key() != "localID")
            {
                field = std::string("font.") + key;
                error = Format("unknown key \"%s\"", it.key().c_str());
                return false;
            }
        auto given = found->find("id");
        if (given != found->end())
        {
            if (!given->is_string() || given->get_ref<const std::string&>().empty())
            {
                field = std::string("font.") + key + ".id";
                error = "expected a non-empty string";
                return false;
            }
            id = given->get<std::string>();
        }
        auto local = found->find("localID");
        if (local != found->end())
        {
            if (!defaultResources)
            {
                field = std::string("font.") + key + ".localID";
                error = "only default resources give their local IDs; elsewhere the companions follow the font";
                return false;
            }
            if (!local->is_number_integer() || local->get<long long>() <= 0 || local->get<long long>() > 0x7FFFFFFF)
            {
                field = std::string("font.") + key + ".localID";
                error = "expected a positive integer";
                return false;
            }
            localID = local->get<int64_t>();
        }
    }
    // Zero can only mean that no local ID was given, because the range check above refuses a
    // written zero. This also catches a default resource that leaves out the whole companion
    // record.
    if (defaultResources && localID == 0)
    {
        field = std::string("font.") + key;
        error = "a default resource's companion gives its \"localID\"";
        return false;
    }
    return true;
}
}

// The bake is filled in step by step: after a late refusal it may already hold the companions'
// IDs, so its contents count only when the answer is true.
bool BakeFont(int classID, const std::string& fontID, const std::string& contentFolder, const std::string& sourceName,
              const json& record, bool defaultResources, FontBake& bake, std::string& field, std::string& error)
{
    // An empty field stands for the record itself, so a value left by the caller must not remain
    // for the refusals that set only the error.
    field.clear();
    if (classID != ClassID(Font))
    {
        error = "only a Font bakes its glyphs from a font file (\"font\")";
        return false;
    }
    if (!record.is_object())
    {
        error = "\"font\" must be a record with \"file\" and \"size\"";
        return false;
    }
    if (fontID.empty())
    {
        error = "a baked font needs an \"id\": its texture and material are named after it";
        return false;
    }
    for (auto it = record.begin(); it != record.end(); ++it)
    {
        static const char* const kKeys[] = {"file", "size", "characters", "padding", "kerning",
                                            "texture", "material", "shader"};
        if (std::find_if(std::begin(kKeys), std::end(kKeys), [&](const char* k) { return it.key() == k; }) ==
            std::end(kKeys))
        {
            error = Format("unknown key \"%s\" in \"font\"", it.key().c_str());
            return false;
        }
    }

    // The settings, each checked before anything is read.
    auto file = record.find("file");
    if (file == record.end() || !file->is_string() || file->get_ref<const std::string&>().empty())
    {
        field = "font.file";
        error = "must name a TrueType file beside the source";
        return false;
    }
    long long size = 0;
    // ReadInteger accepts a missing key, which would leave the size at 0, so the required key is
    // tested separately.
    if (record.find("size") == record.end())
    {
        field = "font.size";
        error = "the pixel size is missing";
        return false;
    }
    if (!ReadInteger(record, "size", 1, kMaxFontSize, size, field, error))
        return false;
    long long padding = 1;
    if (!ReadInteger(record, "padding", 0, kMaxPadding, padding, field, error))
        return false;
    bool kerning = true;
    if (auto k = record.find("kerning"); k != record.end())
    {
        if (!k->is_boolean())
        {
            field = "font.kerning";
            error = "expected true or false";
            return false;
        }
        kerning = k->get<bool>();
    }
    std::string shader = "Font.shader";
    if (auto s = record.find("shader"); s != record.end())
    {
        if (!s->is_string() || s->get_ref<const std::string&>().empty())
        {
            field = "font.shader";
            error = "must name the shader entry of the material";
            return false;
        }
        shader = s->get<std::string>();
    }
    std::vector<int> codes;
    {
        // Without "characters" the set is 32 to 126, which makes 95 codes.
        json ranges = json::array({json::array({32, 126})});
        if (auto c = record.find("characters"); c != record.end())
            ranges = *c;
        // Set ahead for both refusals of this block and cleared at its end, so that later refusals
        // and success do not carry it.
        field = "font.characters";
        if (!ranges.is_array() || ranges.empty())
        {
            error = "an empty character set: list [first, last] ranges of code units";
            return false;
        }
        for (const json& range : ranges)
        {
            if (!range.is_array() || range.size() != 2 || !range[0].is_number_integer() ||
                !range[1].is_number_integer() || range[0].get<long long>() < 0 ||
                range[1].get<long long>() > 0xFFFF || range[0].get<long long>() > range[1].get<long long>())
            {
                error = "each range is [first, last] with 0 <= first <= last <= 65535";
                return false;
            }
            for (long long code = range[0].get<long long>(); code <= range[1].get<long long>(); ++code)
                codes.push_back(int(code));
        }
        // Ranges may overlap: [65, 70] with [68, 72] must give the eight codes 65 to 72 once each.
        // The ascending order is also what lets the kerning loops stop at the first code of 256 or
        // more.
        std::sort(codes.begin(), codes.end());
        codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
        field.clear();
    }
    if (!ReadCompanion(record, "texture", fontID + " texture", defaultResources, bake.textureID, bake.textureLocalID,
                       field, error) ||
        !ReadCompanion(record, "material", fontID + " material", defaultResources, bake.materialID,
                       bake.materialLocalID, field, error))
        return false;

    // The face.
    const std::string& name = file->get_ref<const std::string&>();
    fs::path path;
    if (!ResolveBesideSource(contentFolder, sourceName, name, path))
    {
        field = "font.file";
        error = Format("the font \"%s\" is outside the content folder", name.c_str());
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        field = "font.file";
        error = Format("the font \"%s\" cannot be read (%s)", name.c_str(), path.c_str());
        return false;
    }
    // FreeType reads from this buffer for as long as the face is open and does not copy it. It is
    // declared before the library holder, so it is destroyed after the face is closed; keep that
    // order.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Library ft;
    if (FT_Init_FreeType(&ft.library) != 0)
    {
        error = "FreeType cannot start";
        return false;
    }
    // The order of the tests matters: the face must be open before it can be asked whether it
    // scales, and only a scalable one can take any pixel size. The width of 0 means the same as
    // the height.
    if (bytes.empty() ||
        FT_New_Memory_Face(ft.library, bytes.data(), FT_Long(bytes.size()), 0, &ft.face) != 0 ||
        !FT_IS_SCALABLE(ft.face) || FT_Set_Pixel_Sizes(ft.face, 0, FT_UInt(size)) != 0)
    {
        field = "font.file";
        error = Format("the font \"%s\" is not a TrueType font FreeType can read", name.c_str());
        return false;
    }
    // FreeType gives these metrics in 64ths of a pixel, so the shift by 6 leaves whole pixels: 960
    // becomes 15.
    const FT_Size_Metrics& metrics = ft.face->size->metrics;
    const int ascender = int(metrics.ascender >> 6);
    const int lineSpacing = int(metrics.height >> 6);

    // Every glyph the face has, rendered.
    std::vector<Glyph> glyphs;
    for (int code : codes)
    {
        // Index 0 is the face's missing-character glyph. Skipping it keeps placeholder boxes out
        // of the atlas; when the face has none of the characters, the lists stay empty and the
        // atlas is a blank 16 x 16.
        const FT_UInt index = FT_Get_Char_Index(ft.face, FT_ULong(code));
        if (index == 0)
            continue;
        if (FT_Load_Glyph(ft.face, index, FT_LOAD_RENDER) != 0)
        {
            field = "font.file";
            error = Format("the font \"%s\" cannot render the character %d", name.c_str(), code);
            return false;
        }
        const FT_GlyphSlot slot = ft.face->glyph;
        Glyph glyph;
        glyph.code = code;
        glyph.left = slot->bitmap_left;
        glyph.top = slot->bitmap_top;
        // Adding 32, half a pixel in 64ths, rounds to the nearest pixel: 600 (9.375 pixels) gives
        // 9 and 620 (about 9.69) gives 10.
        glyph.advance = int((slot->advance.x + 32) >> 6);
        glyph.width = int(slot->bitmap.width);
        glyph.rows = int(slot->bitmap.rows);
        glyph.pixels.resize(size_t(glyph.width) * size_t(glyph.rows));
        // The pitch is the distance in bytes between rows and may be larger than the width, so the
        // rows are copied one by one into a tightly packed buffer.
        for (int row = 0; row < glyph.rows; ++row)
            std::copy_n(slot->bitmap.buffer + std::ptrdiff_t(row) * slot->bitmap.pitch, glyph.width,
                        glyph.pixels.begin() + std::ptrdiff_t(row) * glyph.width);
        glyphs.push_back(std::move(glyph));
    }

    // The smallest power-of-two square that holds them all.
    std::vector<Glyph*> order;
    // Glyphs without pixels, such as a space, take no room in the atlas but keep their advance in
    // the list. The pointers stay valid because the glyph list no longer grows from here on.
    for (Glyph& glyph : glyphs)
        if (glyph.width > 0 && glyph.rows > 0)
            order.push_back(&glyph);
    // Tallest first wastes little height within a row. The stable sort keeps glyphs of equal
    // height in code order, so the same font always packs the same way.
    std::stable_sort(order.begin(), order.end(), [](const Glyph* a, const Glyph* b) { return a->rows > b->rows; });
    // A failed attempt leaves some positions set, but the next one sets them all again. When even
    // the largest side fails, the loop ends with side at twice the limit, which is what the test
    // below looks for.
    int side = 16;
    while (side <= kMaxAtlasSide && !Pack(order, side, int(padding)))
        side *= 2;
    if (side > kMaxAtlasSide)
    {
        field = "font.size";
        error = Format("the glyphs do not fit one %d x %d atlas: bake fewer characters, a smaller size or less "
                       "padding",
                       kMaxAtlasSide, kMaxAtlasSide);
        return false;
    }

    // The zeros matter: they leave the padding and the unused space fully transparent.
    std::vector<uint8_t> atlas(size_t(side) * size_t(side), 0);
    json rects = json::array();
    for (const Glyph& glyph : glyphs)
    {
        // Bottom row first: the atlas row y from the top is stored at side - 1 - y.
        for (int row = 0; row < glyph.rows; ++row)
            std::copy_n(glyph.pixels.begin() + std::ptrdiff_t(row) * glyph.width, glyph.width,
                        atlas.begin() + std::ptrdiff_t(side - 1 - (glyph.y + row)) * side + glyph.x);
        // A glyph with no pixels was never placed, so it gets a zero rectangle instead of one
        // worked out from its unset position.
        const bool drawn = glyph.width > 0 && glyph.rows > 0;
        const double s = double(side);
        // The rectangle is a share of the side, measured from the bottom left. With side 64, a
        // glyph 10 rows high at y = 1 has its lower edge at (64 - 11) / 64 = 0.828125 and a height
        // of 10 / 64 = 0.15625.
        json uv = drawn ? json::array({glyph.x / s, (side - (glyph.y + glyph.rows)) / s, glyph.width / s,
                                       glyph.rows / s})
                        : json::array({0, 0, 0, 0});
        // Heights count from the top of the line, downwards being negative. With an ascender of
        // 15, a bitmap whose top is 12 above the baseline starts at -3, and 12 rows give a height
        // of -12.
        json vert = json::array({glyph.left, -(ascender - glyph.top), glyph.width, -glyph.rows});
        rects.push_back({{"index", glyph.code}, {"uv", uv}, {"vert", vert}, {"width", glyph.advance}});
    }

    json kerningValues = json::array();
    if (kerning && FT_HAS_KERNING(ft.face))
    {
        for (const Glyph& first : glyphs)
        {
            // The glyphs are in ascending code order, so no later one can be below 256 and the
            // loop may end here.
            if (first.code >= 256)
                break;
            for (const Glyph& second : glyphs)
            {
                if (second.code >= 256)
                    break;
                FT_Vector delta;
                // The pair is ordered, so both directions are asked for separately. Failed lookups
                // and zero distances are left out, and the division turns 64ths into pixels: -64
                // is stored as -1.
                if (FT_Get_Kerning(ft.face, FT_Get_Char_Index(ft.face, FT_ULong(first.code)),
                                   FT_Get_Char_Index(ft.face, FT_ULong(second.code)), FT_KERNING_DEFAULT, &delta) == 0 &&
                    delta.x != 0)
                    kerningValues.push_back(json::array({json::array({first.code, second.code}), delta.x / 64.0}));
            }
        }
    }

    bake.fontFields = {
        {"m_GridFont", false},
        {"m_CharacterRects", rects},
        {"m_KerningValues", kerningValues},
        {"m_LineSpacing", lineSpacing},
        {"m_FontSize", size},
        {"m_Ascent", ascender},
        {"m_Texture", {{"ref", bake.textureID}}},
        {"m_DefaultMaterial", {{"ref", bake.materialID}}},
    };
    bake.textureFields = {
        {"m_Name", fontID + " texture"},
        {"m_Width", side},
        {"m_Height", side},
        {"m_CompleteImageSize", side * side},
        {"m_TextureFormat", kAlpha8Format},
        {"m_MipMap", false},
        {"m_ImageCount", 1},
        {"m_TextureDimension", 2},
        {"image data", atlas},
    };
    // The texture entry is a list of [name, value] pairs with a single pair. The explicit array
    // calls keep the JSON library from turning such pairs of braces into an object.
    bake.materialFields = {
        {"m_Name", "Font Material"},
        {"m_Shader", {{"ref", shader}}},
        {"m_SavedProperties",
         {{"m_TexEnvs",
           json::array({json::array({{{"name", "_MainTex"}},
                                     {{"m_Texture", {{"ref", bake.textureID}}},
                                      {"m_Scale", json::array({1, 1})},
                                      {"m_Offset", json::array({0, 0})}}})})}}},
    };
    return true;
}

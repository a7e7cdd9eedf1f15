#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

// A Font entry of a source may bake its glyphs from a TrueType file beside the source:
//     {"id": "Arial.ttf", "class": "Font", "localID": 10102, "fields": {"m_Name": "Arial"},
//      "font": {"file": "Fonts/DejaVuSans.ttf", "size": 16, "characters": [[32, 126]],
//               "padding": 1, "kerning": true,
//               "texture": {"id": "Arial.ttf texture", "localID": 10103},
//               "material": {"id": "Font.mat", "localID": 10100}, "shader": "Font.shader"}}
// "size" is the pixel height FreeType renders at (1 to 256); "characters" lists UTF-16 code
// unit ranges [first, last] (default [[32, 126]]); characters the face lacks are skipped.
// Each glyph goes into one Alpha8 atlas of power-of-two sides (at most 2048 x 2048, stored
// bottom row first) with "padding" free pixels around it (0 to 64, default 1). The builder
// writes each glyph's "uv" (0..1 from the bottom left), "vert" (bearing x,
// -(ascender - bearing y), width, -rows) and "width" (advance) in pixels, the line spacing,
// size and ascent, and with "kerning" (default true) FreeType's kerning of every pair of baked
// characters below 256: the font looks pairs up by the low bytes of their code units, so
// wider pairs would collide. The atlas texture and a material over the "shader" entry
// (default "Font.shader") with the atlas as "_MainTex" are made beside the font as companion
// objects, named by "texture" and "material" ("id" defaults to the font's id followed by
// " texture" or " material"); in the default resources each gives its "localID", elsewhere
// they follow the font.

struct FontBake
{
    nlohmann::json fontFields;      // the fields the builder gives the font
    nlohmann::json textureFields;   // the atlas texture's
    nlohmann::json materialFields;  // the material's
    std::string textureID, materialID;
    int64_t textureLocalID = 0, materialLocalID = 0;  // 0: not given
};

// Renders and packs the font. On a refusal answers false with the field at fault (such as
// "font.size"; empty for the record itself) and the reason.
bool BakeFont(int classID, const std::string& fontID, const std::string& contentFolder, const std::string& sourceName,
              const nlohmann::json& record, bool defaultResources, FontBake& bake, std::string& field,
              std::string& error);

#pragma once
#include <nlohmann/json.hpp>

#include <string>

// A Texture2D entry of a source may take its pixels from a PNG file beside the source:
//     {"id": "Crate", "class": "Texture2D", "image": "Crate.png",
//      "fields": {"m_Name": "Crate", "m_MipMap": true, "m_TextureFormat": 4}}
// "image" is a path relative to the folder of the source file, inside the content folder.
// The image gives the stored size, image count, dimension and "image data"; the fields
// may choose an uncompressed m_TextureFormat (ARGB32 when not given) and ask for the mip
// chain, which the builder computes. Settings and readability are given as for any object.

// Decodes the entry's image into the stored fields the builder gives the texture. On a
// refusal answers false with the field at fault (empty for "image" itself) and the reason.
bool ComposeTextureImage(int classID, const std::string& contentFolder, const std::string& sourceName,
                         const nlohmann::json& image, const nlohmann::json* fields, nlohmann::json& builderFields,
                         std::string& field, std::string& error);

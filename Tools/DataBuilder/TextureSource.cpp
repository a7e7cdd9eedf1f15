/*
 * Turns the PNG an entry names into the stored fields of a Texture2D. ComposeTextureImage checks
 * the class, the image name and the two fields that shape the pixels, reads the file whole, and
 * has Decode fill a scratch engine texture from it. The size and bytes are then read back from
 * that texture, so they agree with each other. builderFields is touched only after the checks and
 * the decoding have passed, so a refusal leaves it as it was.
 */
#include "Tools/DataBuilder/TextureSource.h"
#include "Tools/DataBuilder/SourcePaths.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/Graphics/ImageCodecs.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Utilities/StringUtility.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// The formats the builder can write without a compressor.
bool IsStorableFormat(long long format)
{
    switch (format)
    {
    case kTexFormatAlpha8:
    case kTexFormatARGB4444:
    case kTexFormatRGB24:
    case kTexFormatRGBA32:
    case kTexFormatARGB32:
    case kTexFormatRGB565:
        return true;
    default:
        return false;
    }
}

// A scratch texture of the class registry, destroyed with its holder.
struct ScratchTexture
{
    ScratchTexture() : texture(static_cast<Texture2D*>(Object::CreateByClassID(ClassID(Texture2D)))) {}
    ~ScratchTexture() { DestroySingleObject(texture); }
    Texture2D* texture;
};

// Decodes the PNG, converts it to the format and builds the mip chain when asked.
bool Decode(const std::vector<uint8_t>& bytes, TextureFormat format, bool mipMap, Texture2D& texture,
            std::string& error)
{
    if (!texture.InitTexture(0, 0, kTexFormatARGB32, mipMap ? Texture2D::kMipmapMask : 0) ||
        !LoadPNGIntoTexture(texture, bytes.data(), bytes.size(), false, nullptr))
    {
        error = "is not a PNG image the engine can decode";
        return false;
    }
    if (format != kTexFormatARGB32)
    {
        // The decoder's ARGB32 level, converted into a fresh block of the chosen layout.
        const int width = texture.GetDataWidth(), height = texture.GetDataHeight();
        const uint8_t* level = texture.GetRawImageData();
        // The copy has to be made before InitTexture below, which sets this same texture up again
        // for the new format. At four bytes per pixel, a 64 by 32 image copies 8192 bytes.
        // Widening to size_t first keeps the product from overflowing int.
        std::vector<uint8_t> decoded(level, level + size_t(width) * height * 4);
        const ImageReference source(width, height, width * 4, kTexFormatARGB32, decoded.data());
        ImageReference destination;
        if (!texture.InitTexture(width, height, format, mipMap ? Texture2D::kMipmapMask : 0) ||
            !texture.GetWriteImageReference(&destination, 0, 0))
        {
            error = "does not fit a texture";
            return false;
        }
        destination.BlitImage(source, ImageReference::BLIT_COPY);
    }
    // Comes after the conversion because the smaller levels are computed from level 0, the only
    // one the blit fills.
    texture.RebuildMipMap();
    return true;
}
}

bool ComposeTextureImage(int classID, const std::string& contentFolder, const std::string& sourceName,
                         const nlohmann::json& image, const nlohmann::json* fields, nlohmann::json& builderFields,
                         std::string& field, std::string& error)
{
    field.clear();
    if (classID != ClassID(Texture2D))
    {
        error = "only a Texture2D takes its pixels from an image";
        return false;
    }
    // The type is tested first because get_ref throws on a value that is no string.
    if (!image.is_string() || image.get_ref<const std::string&>().empty())
    {
        error = "\"image\" must name a PNG file beside the source";
        return false;
    }
    const std::string& name = image.get_ref<const std::string&>();
    fs::path path;
    if (!ResolveBesideSource(contentFolder, sourceName, name, path))
    {
        error = Format("the image \"%s\" is outside the content folder", name.c_str());
        return false;
    }

    // The two stored fields the pixels depend on, as the entry gives them.
    TextureFormat format = kTexFormatARGB32;
    bool mipMap = false;
    if (fields != nullptr)
    {
        // find gives end() when the key is absent and also when fields is no object, so both cases
        // keep the defaults above.
        auto given = fields->find("m_TextureFormat");
        if (given != fields->end())
        {
            // Checked as long long before narrowing to int: 4294967300 could otherwise wrap to 4
            // and pass as RGBA32. A number written 4.0 is refused too, as it parses as a float.
            if (!given->is_number_integer() || !IsStorableFormat(given->get<long long>()))
            {
                field = "m_TextureFormat";
                error = "an image is stored as Alpha8 (1), ARGB4444 (2), RGB24 (3), RGBA32 (4), ARGB32 (5) or "
                        "RGB565 (7): the builder has no compressor";
                return false;
            }
            format = TextureFormat(given->get<int>());
        }
        auto chain = fields->find("m_MipMap");
        if (chain != fields->end())
        {
            if (!chain->is_boolean())
            {
                field = "m_MipMap";
                error = "expected true or false";
                return false;
            }
            mipMap = chain->get<bool>();
        }
    }

    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        error = Format("the image cannot be read (%s)", path.c_str());
        return false;
    }
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ScratchTexture scratch;
    if (!Decode(bytes, format, mipMap, *scratch.texture, error))
    {
        error = Format("the image \"%s\" %s", name.c_str(), error.c_str());
        return false;
    }
    const Texture2D& texture = *scratch.texture;
    const uint8_t* data = texture.GetRawImageData();
    builderFields["m_Width"] = texture.GetDataWidth();
    builderFields["m_Height"] = texture.GetDataHeight();
    builderFields["m_CompleteImageSize"] = texture.GetCompleteImageSize();
    builderFields["m_ImageCount"] = 1;
    builderFields["m_TextureDimension"] = 2;
    // The vector becomes a JSON array with one number per byte, not a binary value. It holds its
    // own copy, so the bytes outlive the scratch texture, which is destroyed on return.
    builderFields["image data"] = std::vector<uint8_t>(data, data + texture.GetCompleteImageSize());
    return true;
}

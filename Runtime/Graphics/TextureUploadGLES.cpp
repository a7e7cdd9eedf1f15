#include "Runtime/Graphics/TextureUploadGLES.h"

#include "PlatformDependent/iPhonePlayer/GLESFunctions.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/ETCDecompression.h"
#include "Runtime/Graphics/PVRTCDecompression.h"
#include "Runtime/Graphics/S3Decompression.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
const int kGLTextureMaxLevelApple = 0x813D;
const int kGLImplementationColorReadType = 0x8B9A;
const int kGLImplementationColorReadFormat = 0x8B9B;

struct FormatEntry
{
    UploadGLFormat gl;
    TextureFormat fallback;  // 0: RGBA32
};

FormatEntry EntryOf(TextureFormat format)
{
    const UploadGLFormat none = {-1, -1, -1};
    switch (format)
    {
    case kTexFormatAlpha8:
        return {{GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE}, 0};
    case kTexFormatARGB4444:
        return {{GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4}, 0};
    case kTexFormatRGB24:
        return {{GL_RGB, GL_RGB, GL_UNSIGNED_BYTE}, 0};
    case kTexFormatRGBA32:
        return {{GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE}, 0};
    case kTexFormatARGBFloat:
        return {{0, 0, 0}, 0};
    case kTexFormatRGB565:
        return {{GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5}, 0};
    case kTexFormatRGB24Variant:
        return {none, kTexFormatRGB24};
    case kTexFormatAlpha16:
        return {none, kTexFormatAlpha8};
    case kTexFormatDXT1:
        return {{0x83F0, -1, -1}, 0};
    case kTexFormatDXT3:
        return {{0x83F2, -1, -1}, 0};
    case kTexFormatDXT5:
        return {{0x83F3, -1, -1}, 0};
    case kTexFormatPVRTC_RGB2:
        return {{0x8C01, -1, -1}, 0};
    case kTexFormatPVRTC_RGBA2:
        return {{0x8C03, -1, -1}, 0};
    case kTexFormatPVRTC_RGB4:
        return {{0x8C00, -1, -1}, 0};
    case kTexFormatPVRTC_RGBA4:
        return {{0x8C02, -1, -1}, 0};
    default:
        return {none, 0};
    }
}

bool IsSupportedByDevice(TextureFormat format)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return format >= 0 && format < GraphicsCaps::kTextureFormatCount && caps.supportsTextureFormat[format];
}

// A compressed level into tightly packed RGBA32 rows of width x height (the decoders
// write whole 4x4 blocks, so they work on a block-aligned area first).
bool DecodeToRGBA32(TextureFormat format, const uint8_t* source, int width, int height, std::vector<uint8_t>& blocks,
                    uint8_t* destination)
{
    if (format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4)
        return DecompressPVRTC(format, width, height, source, width, destination);
    const int w4 = (width + 3) / 4 * 4, h4 = (height + 3) / 4 * 4;
    blocks.resize(size_t(w4) * h4 * 4);
    if (IsAnyDXTFormat(format))
        DecompressDXTImage(format, w4, h4, source, blocks.data(), w4 * 4);
    else if (!DecompressBlocks(format, width, height, source, w4, h4, blocks.data()))
        return false;
    for (int y = 0; y < height; ++y)
        std::memcpy(destination + size_t(y) * width * 4, blocks.data() + size_t(y) * w4 * 4, size_t(width) * 4);
    return true;
}

// Four floats a, r, g, b per pixel into RGBA32 bytes; the blitter refuses float layouts.
void FloatToRGBA32(const uint8_t* source, int pixels, uint8_t* destination)
{
    for (int i = 0; i < pixels; ++i)
    {
        float argb[4];
        std::memcpy(argb, source + size_t(i) * 16, 16);
        destination[i * 4] = NormalizedToByte(argb[1]);
        destination[i * 4 + 1] = NormalizedToByte(argb[2]);
        destination[i * 4 + 2] = NormalizedToByte(argb[3]);
        destination[i * 4 + 3] = NormalizedToByte(argb[0]);
    }
}

// GL_UNSIGNED_SHORT_4_4_4_4 wants alpha in the lowest nibble; the stored values hold it
// in the highest.
void RotateARGB4444(const uint8_t* source, int pixels, uint8_t* destination)
{
    for (int i = 0; i < pixels; ++i)
    {
        uint16_t v;
        std::memcpy(&v, source + size_t(i) * 2, 2);
        v = uint16_t(((v << 4) | (v >> 12)) & 0xFFFF);
        std::memcpy(destination + size_t(i) * 2, &v, 2);
    }
}

// The pixels of one level as the GL takes them in uploadFormat; null when nothing can go up.
const uint8_t* PrepareLevel(TextureFormat format, TextureFormat uploadFormat, bool decompress, const uint8_t* source,
                            int w, int h, std::vector<uint8_t>& scratch, std::vector<uint8_t>& blocks)
{
    const size_t needed = size_t(std::max(CalculateImageSize(w, h, uploadFormat), 0)) + 16;
    if (scratch.size() < needed)
        scratch.resize(needed);
    if (decompress)
    {
        if (!DecodeToRGBA32(format, source, w, h, blocks, scratch.data()))
        {
            ErrorString(Format("No software decoder for texture format %d", format));
            return nullptr;
        }
        return scratch.data();
    }
    if (uploadFormat == format)
    {
        if (format != kTexFormatARGB4444)
            return source;
        RotateARGB4444(source, w * h, scratch.data());
        return scratch.data();
    }
    if (format == kTexFormatARGBFloat)
        FloatToRGBA32(source, w * h, scratch.data());
    else if (format == kTexFormatAlpha16)
    {
        // The high byte of each little-endian 16-bit value.
        for (int i = 0; i < w * h; ++i)
            scratch[i] = source[i * 2 + 1];
    }
    else
    {
        const ImageReference from(w, h, w * GetBytesPerPixel(format), format, const_cast<uint8_t*>(source));
        ImageReference to(w, h, w * GetBytesPerPixel(uploadFormat), uploadFormat, scratch.data());
        to.BlitImage(from, ImageReference::BLIT_COPY);
    }
    return scratch.data();
}
}

UploadGLFormat GetUploadGLFormat(TextureFormat format)
{
    return EntryOf(format).gl;
}

TextureFormat GetUploadFormat(TextureFormat format, bool* compressedUpload, bool* decompress)
{
    *compressedUpload = IsCompressedTextureFormat(format);
    *decompress = false;
    const FormatEntry entry = EntryOf(format);
    if (entry.gl.internalFormat > 0 && IsSupportedByDevice(format))
        return format;
    if (*compressedUpload)
    {
        *compressedUpload = false;
        *decompress = true;
        if (format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4)
            ConsolePrintf("WARNING: PVRTC texture format is not supported, decompressing texture\n");
        else if (IsAnyDXTFormat(format))
            ConsolePrintf("WARNING: DXT texture format is not supported, decompressing texture\n");
        else if (format == kTexFormatETC_RGB4)
            ConsolePrintf("WARNING: ETC texture format is not supported, decompressing texture\n");
    }
    return entry.fallback > 0 ? entry.fallback : kTexFormatRGBA32;
}

void UploadTexture2DGLES(const Texture2DUpload& upload)
{
    if (upload.dimension != 2)
    {
        ErrorString(Format("Incorrect texture dimension! (dimension = %d)", upload.dimension));
        return;
    }
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr || upload.data == nullptr || upload.mipCount < 1)
        return;
    const GLESFunctions& gl = GetGLESFunctions();
    const GraphicsCaps& caps = GetGraphicsCaps();
    bool compressedUpload, decompress;
    const TextureFormat uploadFormat = GetUploadFormat(upload.format, &compressedUpload, &decompress);
    const UploadGLFormat glFormat = GetUploadGLFormat(uploadFormat);

    device->SetTexture(0, unsigned(upload.textureName), 2);
    gl.pixelStorei(GL_UNPACK_ALIGNMENT, 1);

    const int maxLevel = upload.mipCount - 1;
    int baseLevel = std::min(maxLevel, std::max(upload.masterTextureLimit, 0));
    // Levels larger than the device can hold are left out by raising the base level, so
    // that the first level that goes up is GL level 0 and the texture stays complete.
    while (baseLevel < maxLevel && (MipLevelSize(upload.width, baseLevel) > caps.maxTextureSize ||
                                    MipLevelSize(upload.height, baseLevel) > caps.maxTextureSize))
        ++baseLevel;
    // The highest GL level that will exist (the levels beyond it would leave the texture
    // incomplete under mip-mapped filtering).
    if (caps.hasMipMaxLevel)
        gl.texParameteri(GL_TEXTURE_2D, kGLTextureMaxLevelApple, maxLevel - baseLevel);
    const int levelLimit = int(std::log(double(std::max(caps.maxTextureSize, 1))) / std::log(2.0));

    std::vector<uint8_t> scratch, blocks;
    const uint8_t* source = upload.data;
    for (int level = 0; level <= maxLevel; ++level)
    {
        const int w = MipLevelSize(upload.width, level), h = MipLevelSize(upload.height, level);
        const uint8_t* levelData = source;
        source += CalculateImageSize(w, h, upload.format);
        if (level < baseLevel || w > caps.maxTextureSize || h > caps.maxTextureSize)
            continue;
        const int glLevel = level - baseLevel;
        if (glLevel > levelLimit)
            continue;
        if (glFormat.internalFormat <= 0)
        {
            ErrorString(Format("Format not supported: %d!", uploadFormat));
            return;
        }
        if (compressedUpload)
        {
            // The device samples the blocks as they are stored.
            gl.compressedTexImage2D(GL_TEXTURE_2D, glLevel, GLenum(glFormat.internalFormat), w, h, 0,
                                    CalculateImageSize(w, h, uploadFormat), levelData);
            continue;
        }
        const uint8_t* pixels = PrepareLevel(upload.format, uploadFormat, decompress, levelData, w, h, scratch, blocks);
        if (pixels == nullptr)
            return;
        gl.texImage2D(GL_TEXTURE_2D, glLevel, glFormat.internalFormat, w, h, 0, GLenum(glFormat.pixelFormat),
                      GLenum(glFormat.pixelType), pixels);
    }
}

void UploadTextureSubData2DGLES(int textureName, const uint8_t* data, int mipLevel, int x, int y, int width, int height,
                                TextureFormat format)
{
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr || data == nullptr || width <= 0 || height <= 0 || IsCompressedTextureFormat(format))
        return;
    const GLESFunctions& gl = GetGLESFunctions();
    device->SetTexture(0, unsigned(textureName), 2);
    gl.pixelStorei(GL_UNPACK_ALIGNMENT, 1);
    bool compressedUpload, decompress;
    const TextureFormat uploadFormat = GetUploadFormat(format, &compressedUpload, &decompress);
    const UploadGLFormat glFormat = GetUploadGLFormat(uploadFormat);
    std::vector<uint8_t> scratch, blocks;
    const uint8_t* pixels = PrepareLevel(format, uploadFormat, false, data, width, height, scratch, blocks);
    gl.texSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, GLenum(glFormat.pixelFormat),
                     GLenum(glFormat.pixelType), pixels);
}

bool ReadPixelsToImage(const ImageReference& image, int x, int y, int width, int height, int destinationX,
                       int destinationY)
{
    const TextureFormat format = image.GetFormat();
    if (format != kTexFormatRGBA32 && format != kTexFormatAlpha8 && format != kTexFormatRGB24 &&
        format != kTexFormatARGB32)
        return false;
    if (!image.IsValidImage() || width <= 0 || height <= 0)
        return false;
    // The rectangle must land inside the image.
    if (destinationX < 0 || destinationY < 0 || int64_t(destinationX) + width > image.GetWidth() ||
        int64_t(destinationY) + height > image.GetHeight())
    {
        ErrorString("Trying to read pixels out of bounds of the image");
        return false;
    }
    const GLESFunctions& gl = GetGLESFunctions();
    gl.pixelStorei(GL_PACK_ALIGNMENT, 1);
    const int bpp = GetBytesPerPixel(format);
    uint8_t* destination = image.GetRowPtr(destinationY) + size_t(destinationX) * bpp;
    // GL packs the rows it reads tightly: straight into the image only when its rows are
    // exactly as wide as the rectangle.
    const bool tight = image.GetRowBytes() == width * bpp;

    bool direct = format == kTexFormatRGBA32;
    GLenum readFormat = GL_RGBA, readType = GL_UNSIGNED_BYTE;
    if (!direct)
    {
        GLint glFormat = 0, glType = 0;
        gl.getIntegerv(kGLImplementationColorReadFormat, &glFormat);
        gl.getIntegerv(kGLImplementationColorReadType, &glType);
        const UploadGLFormat entry = GetUploadGLFormat(format);
        if (entry.pixelFormat > 0 && glFormat == entry.pixelFormat && glType == entry.pixelType)
        {
            direct = true;
            readFormat = GLenum(glFormat);
            readType = GLenum(glType);
        }
    }
    if (direct && tight)
    {
        gl.readPixels(x, y, width, height, readFormat, readType, destination);
        return true;
    }
    std::vector<uint8_t> scratch(size_t(width) * height * 4 + 4);
    if (direct)
    {
        // The image's own format, rows packed tightly, then placed row by row.
        gl.readPixels(x, y, width, height, readFormat, readType, scratch.data());
        for (int row = 0; row < height; ++row)
            std::memcpy(destination + ptrdiff_t(row) * image.GetRowBytes(), scratch.data() + size_t(row) * width * bpp,
                        size_t(width) * bpp);
        return true;
    }
    gl.readPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, scratch.data());
    const ImageReference from(width, height, width * 4, kTexFormatRGBA32, scratch.data());
    ImageReference to(width, height, image.GetRowBytes(), format, destination);
    to.BlitImage(from, ImageReference::BLIT_COPY);
    return true;
}

#pragma once
#include <cstdint>

// Stored in texture files as a 32-bit signed integer; the values are fixed.
typedef int32_t TextureFormat;

enum
{
    kTexFormatNone = 0,
    kTexFormatAlpha8 = 1,
    kTexFormatARGB4444 = 2,
    kTexFormatRGB24 = 3,
    kTexFormatRGBA32 = 4,
    kTexFormatARGB32 = 5,
    kTexFormatARGBFloat = 6,
    kTexFormatRGB565 = 7,
    kTexFormatRGB24Variant = 8,
    kTexFormatAlpha16 = 9,
    kTexFormatDXT1 = 10,
    kTexFormatDXT3 = 11,
    kTexFormatDXT5 = 12,
    kTexFormatPVRTC_RGB2 = 30,
    kTexFormatPVRTC_RGBA2 = 31,
    kTexFormatPVRTC_RGB4 = 32,
    kTexFormatPVRTC_RGBA4 = 33,
    kTexFormatETC_RGB4 = 34
};

// Uncompressed formats 0 .. 12 only (compressed ones answer 0); others answer 0 too.
int GetBytesPerPixel(TextureFormat format);
bool IsCompressedTextureFormat(TextureFormat format);
bool IsValidTextureFormat(TextureFormat format);
inline bool IsAnyDXTFormat(TextureFormat format)
{
    return format >= kTexFormatDXT1 && format <= kTexFormatDXT5;
}
// Formats whose pixels the blitter converts, with a positive size.
inline bool IsBlitFormat(int width, int height, TextureFormat format)
{
    return width > 0 && height > 0 && format >= kTexFormatAlpha8 && format <= kTexFormatRGB24Variant;
}

// Byte size of one level. Block formats are rounded up to whole blocks, so every
// width and height has room for the blocks a decoder or the GL reads. Computed in 64
// bits; a size that does not fit an int32 answers -1.
int CalculateImageSize(int width, int height, TextureFormat format);
int64_t CalculateImageSize64(int width, int height, TextureFormat format);
// Byte offset of level `levels` in a chain (the sum of the sizes of levels before it);
// -1 when it does not fit an int32.
int CalculateMipMapOffset(int width, int height, TextureFormat format, int levels);
int64_t CalculateMipMapOffset64(int width, int height, TextureFormat format, int levels);
int CalculateMipMapCount3D(int width, int height, int depth);
int CalculateImageMipMapSize(int width, int height, TextureFormat format);
// Width or height of a level: max(size >> level, 1), shifts above 31 taken as 31.
int MipLevelSize(int size, int level);

// Smallest power of two not below the value; 0 gives 0.
uint32_t NextPowerOfTwo(uint32_t value);

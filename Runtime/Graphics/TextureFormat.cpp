#include "Runtime/Graphics/TextureFormat.h"

#include "Runtime/Utilities/BitUtility.h"

#include <algorithm>
#include <cstdint>

namespace
{
const int kBytesPerPixel[13] = {0, 1, 2, 3, 4, 4, 16, 2, 3, 2, 0, 0, 0};

// Whole blocks of blockWidth x blockHeight texels, at least minBlocksX x minBlocksY of
// them, of blockBytes each.
int64_t BlockImageSize(int width, int height, int blockWidth, int blockHeight, int minBlocksX, int minBlocksY,
                       int blockBytes)
{
    const int64_t bx = std::max<int64_t>((int64_t(std::max(width, 0)) + blockWidth - 1) / blockWidth, minBlocksX);
    const int64_t by = std::max<int64_t>((int64_t(std::max(height, 0)) + blockHeight - 1) / blockHeight, minBlocksY);
    return bx * by * blockBytes;
}
}

int GetBytesPerPixel(TextureFormat format)
{
    return format >= 0 && format <= 12 ? kBytesPerPixel[format] : 0;
}

bool IsCompressedTextureFormat(TextureFormat format)
{
    return (format >= kTexFormatDXT1 && format <= kTexFormatDXT5) ||
           (format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4) || format == kTexFormatETC_RGB4;
}

bool IsValidTextureFormat(TextureFormat format)
{
    return (format >= kTexFormatAlpha8 && format <= kTexFormatDXT5) ||
           (format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4) || format == kTexFormatETC_RGB4;
}

int64_t CalculateImageSize64(int width, int height, TextureFormat format)
{
    switch (format)
    {
    case kTexFormatDXT1:
    case kTexFormatETC_RGB4:
        // ETC: one 8-byte block per 4x4 texels, at least one block. A rule of 4 bits per
        // texel without rounding to whole blocks would leave a 6x6 level 14 bytes short.
        return BlockImageSize(width, height, 4, 4, 1, 1, 8);
    case kTexFormatDXT3:
    case kTexFormatDXT5:
        return BlockImageSize(width, height, 4, 4, 1, 1, 16);
    case kTexFormatPVRTC_RGB4:
    case kTexFormatPVRTC_RGBA4:
        // 4x4 texels per 8-byte block, at least 2x2 blocks (an 8x8 area).
        return BlockImageSize(width, height, 4, 4, 2, 2, 8);
    case kTexFormatPVRTC_RGB2:
    case kTexFormatPVRTC_RGBA2:
        // 8x4 texels per 8-byte block, at least 2x2 blocks (a 16x8 area).
        return BlockImageSize(width, height, 8, 4, 2, 2, 8);
    default:
        return int64_t(width) * GetBytesPerPixel(format) * height;
    }
}

int CalculateImageSize(int width, int height, TextureFormat format)
{
    const int64_t size = CalculateImageSize64(width, height, format);
    return size <= INT32_MAX ? int(size) : -1;
}

int MipLevelSize(int size, int level)
{
    const int shift = std::min(std::max(level, 0), 31);
    return std::max(size >> shift, 1);
}

int64_t CalculateMipMapOffset64(int width, int height, TextureFormat format, int levels)
{
    int64_t offset = 0;
    for (int i = 0; i < levels; ++i)
        offset += CalculateImageSize64(MipLevelSize(width, i), MipLevelSize(height, i), format);
    return offset;
}

int CalculateMipMapOffset(int width, int height, TextureFormat format, int levels)
{
    const int64_t offset = CalculateMipMapOffset64(width, height, format, levels);
    return offset <= INT32_MAX ? int(offset) : -1;
}

int CalculateMipMapCount3D(int width, int height, int depth)
{
    const int largest = std::max(width, std::max(height, depth));
    return HighestBit(uint32_t(std::max(largest, 0))) + 1;
}

int CalculateImageMipMapSize(int width, int height, TextureFormat format)
{
    return CalculateMipMapOffset(width, height, format, CalculateMipMapCount3D(width, height, 1));
}

uint32_t NextPowerOfTwo(uint32_t value)
{
    value -= 1;
    value |= value >> 1;
    value |= value >> 2;
    value |= value >> 4;
    value |= value >> 8;
    value |= value >> 16;
    return value + 1;
}

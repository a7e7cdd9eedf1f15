#include "Runtime/Graphics/S3Decompression.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace
{
inline uint32_t Read16(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

inline ColorRGBA32 Expand565(uint32_t v)
{
    const uint32_t r = v >> 11, g = (v >> 5) & 63, b = v & 31;
    return ColorRGBA32(uint8_t((r << 3) | (r >> 2)), uint8_t((g << 2) | (g >> 4)), uint8_t((b << 3) | (b >> 2)), 255);
}

// (2a + b) / 3, rounded to nearest.
inline uint8_t Third(uint32_t a, uint32_t b)
{
    return uint8_t((2 * a + b + 1) / 3);
}

inline uint8_t Half(uint32_t a, uint32_t b)
{
    return uint8_t((a + b + 1) / 2);
}

// The colour half of every DXT block: two 5:6:5 end points, then 2-bit indices, texel 0
// in the lowest bits. A block whose first end point is not above the second has three
// colours and transparent black, unless the format always takes four (DXT3 and DXT5).
void DecodeColorBlock(const uint8_t* block, bool alwaysFourColors, ColorRGBA32 out[16])
{
    const uint32_t v0 = Read16(block), v1 = Read16(block + 2);
    ColorRGBA32 palette[4];
    palette[0] = Expand565(v0);
    palette[1] = Expand565(v1);
    const ColorRGBA32& c0 = palette[0];
    const ColorRGBA32& c1 = palette[1];
    if (v0 > v1 || alwaysFourColors)
    {
        palette[2] = ColorRGBA32(Third(c0.r, c1.r), Third(c0.g, c1.g), Third(c0.b, c1.b), 255);
        palette[3] = ColorRGBA32(Third(c1.r, c0.r), Third(c1.g, c0.g), Third(c1.b, c0.b), 255);
    }
    else
    {
        palette[2] = ColorRGBA32(Half(c0.r, c1.r), Half(c0.g, c1.g), Half(c0.b, c1.b), 255);
        palette[3] = ColorRGBA32(0, 0, 0, 0);
    }
    uint32_t indices;
    std::memcpy(&indices, block + 4, 4);
    for (int i = 0; i < 16; ++i)
        out[i] = palette[(indices >> (2 * i)) & 3];
}

// DXT3: sixteen explicit 4-bit alphas, texel 0 in the low nibble of the first byte.
void DecodeExplicitAlpha(const uint8_t* block, ColorRGBA32 out[16])
{
    for (int i = 0; i < 16; ++i)
    {
        const uint32_t nibble = (block[i / 2] >> ((i & 1) * 4)) & 15;
        out[i].a = uint8_t(nibble * 17);
    }
}

// DXT5: two alpha end points and 3-bit indices over 48 bits, texel 0 in the lowest bits.
// Above the second end point the first spans eight steps; otherwise six, with 0 and 255.
void DecodeInterpolatedAlpha(const uint8_t* block, ColorRGBA32 out[16])
{
    const uint32_t a0 = block[0], a1 = block[1];
    uint8_t palette[8];
    palette[0] = uint8_t(a0);
    palette[1] = uint8_t(a1);
    if (a0 > a1)
    {
        for (int i = 1; i < 7; ++i)
            palette[i + 1] = uint8_t(((7 - i) * a0 + i * a1 + 3) / 7);
    }
    else
    {
        for (int i = 1; i < 5; ++i)
            palette[i + 1] = uint8_t(((5 - i) * a0 + i * a1 + 2) / 5);
        palette[6] = 0;
        palette[7] = 255;
    }
    uint64_t indices = 0;
    for (int i = 0; i < 6; ++i)
        indices |= uint64_t(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i)
        out[i].a = palette[(indices >> (3 * i)) & 7];
}
}

void DecompressDXTBlock(TextureFormat format, const uint8_t* block, ColorRGBA32 out[16])
{
    switch (format)
    {
    case kTexFormatDXT1:
        DecodeColorBlock(block, false, out);
        break;
    case kTexFormatDXT3:
        DecodeColorBlock(block + 8, true, out);
        DecodeExplicitAlpha(block, out);
        break;
    case kTexFormatDXT5:
        DecodeColorBlock(block + 8, true, out);
        DecodeInterpolatedAlpha(block, out);
        break;
    default:
        std::fill(out, out + 16, ColorRGBA32(255, 255, 255, 255));
        break;
    }
}

void DecompressDXTImage(TextureFormat format, int width, int height, const uint8_t* source, uint8_t* destination,
                        int destinationRowBytes)
{
    if (width <= 0 || height <= 0)
        return;
    const int blockBytes = DXTBlockBytes(format);
    const int blocksAcross = (width + 3) / 4;
    ColorRGBA32 texels[16];
    for (int by = 0; by < (height + 3) / 4; ++by)
    {
        const int rows = std::min(4, height - by * 4);
        for (int bx = 0; bx < blocksAcross; ++bx)
        {
            DecompressDXTBlock(format, source + (size_t(by) * blocksAcross + bx) * blockBytes, texels);
            const int columns = std::min(4, width - bx * 4);
            for (int r = 0; r < rows; ++r)
            {
                uint8_t* out = destination + ptrdiff_t(by * 4 + r) * destinationRowBytes + size_t(bx) * 16;
                std::memcpy(out, &texels[r * 4], size_t(columns) * 4);
            }
        }
    }
}

#pragma once
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/Color.h"

#include <cstdint>

// Software decoding of DXT1, DXT3 and DXT5 blocks (for pixel reads, and for devices
// without the compressed formats). Texel i of a block is row i / 4, column i % 4, row 0
// the first in memory. Interpolated colours and alphas are rounded to nearest.

// One 4x4 block into 16 colours. Formats other than the three DXT ones decode to white.
void DecompressDXTBlock(TextureFormat format, const uint8_t* block, ColorRGBA32 out[16]);

// A whole level, whose block rows hold (width + 3) / 4 blocks, into RGBA32 pixels
// (width x height, destinationRowBytes apart).
void DecompressDXTImage(TextureFormat format, int width, int height, const uint8_t* source, uint8_t* destination,
                        int destinationRowBytes);

// The size in bytes of one DXT block: 8 for DXT1, 16 for DXT3 and DXT5.
inline int DXTBlockBytes(TextureFormat format)
{
    return format == kTexFormatDXT1 ? 8 : 16;
}

#pragma once
#include "Runtime/Graphics/TextureFormat.h"

#include <cstdint>

// Software decoding of PVRTC levels (4 bits per texel in 4x4 blocks, 2 bits in 8x4
// blocks, at least 2x2 blocks) into RGBA32 texels, first row first, destinationWidth
// texels apart. Blocks are found in the twiddled (Morton) order of the block grid; a
// texel's colour blends the two end colours of the four blocks whose centres surround it
// (the grid wraps around) and mixes them by its modulation value in eighths. End colours
// widen to 8 bits by repeating their bits; blends round to nearest. The 2-bit format's
// interpolated-modulation blocks are not decoded: their texels take the first colour.
bool DecompressPVRTC(TextureFormat format, int width, int height, const uint8_t* source, int destinationWidth,
                     uint8_t* destination);

// Index of block (x, y) in a twiddled grid of blocksX x blocksY blocks.
uint32_t PVRTCBlockIndex(int blocksX, int blocksY, int x, int y);

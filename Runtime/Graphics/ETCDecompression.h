#pragma once
#include "Runtime/Graphics/TextureFormat.h"

#include <cstdint>

// Software decoding of ETC1 (ETC_RGB4) levels for devices that cannot sample them.
// The source is ceil(height / 4) rows of ceil(width / 4) 8-byte blocks; texel (tx, ty)
// of block (bx, by) goes to destination index (4 bx + tx) + destinationWidth x (4 by + ty)
// as the bytes red, green, blue, 255. Other formats, and a destination that cannot hold
// every block of the source, are refused (false, nothing written).
bool DecompressBlocks(TextureFormat format, int width, int height, const uint8_t* source, int destinationWidth,
                      int destinationHeight, uint8_t* destination);

// One block into 16 RGBA32 texels in rows (texel (x, y) at out[(y * 4 + x) * 4]).
void DecompressETCBlock(const uint8_t* block, uint8_t out[64]);

#pragma once
#include "Runtime/Graphics/Image.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class Texture2D;

// Encoded images held in memory become textures: JPEG is tried first, PNG second. Both
// decoders turn the file's top-down rows around (texture rows are stored bottom first).
// Encoded bytes come from outside: every size is checked against the texture limits
// before anything is allocated, and a library error ends the decode with false.

// Loads the bytes into the texture and uploads it. Bytes neither decoder accepts give
// an 8x8 red question mark on white; the texture is then usable, but the result is
// false, as it is for a JPEG whose data ended early (what was there is shown) and for a
// compressed result, which has no compressor.
bool LoadMemoryBufferIntoTexture(Texture2D& texture, const void* data, size_t size, bool compress);

// The decoders alone. With compress the texture becomes DXT1 (JPEG) or DXT5 (PNG) and the
// pixels go to sideBuffer as an RGBA32 chain instead. incomplete, when given, says
// whether the data ended before the image did.
bool LoadJPGIntoTexture(Texture2D& texture, const void* data, size_t size, bool compress,
                        std::vector<uint8_t>* sideBuffer, bool* incomplete = nullptr);
bool LoadPNGIntoTexture(Texture2D& texture, const void* data, size_t size, bool compress,
                        std::vector<uint8_t>* sideBuffer);

// The question mark, 8x8 RGB24, bottom row first.
extern const uint8_t kImagePlaceholderRGB24[192];

// Optional significant-bits chunk for the RGB encoding (0: none).
struct PNGSignificantBits
{
    uint8_t red = 0, green = 0, blue = 0;
};

// Encodes the image as PNG: RGB24 and RGB565 as colour type 2, everything else as type 6.
// The file's first row is the image's last. False when nothing could be encoded.
bool ConvertImageToPNGBuffer(const ImageReference& image, std::vector<uint8_t>& buffer,
                             const PNGSignificantBits& significant = PNGSignificantBits());
bool ConvertImageToPNGFile(const ImageReference& image, const std::string& path);

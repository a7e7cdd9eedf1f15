/*
 * Converts between stored texel bytes and colours for one level in memory, by single pixel, by
 * rectangle or as a bilinear sample. The single-pixel functions bring outside coordinates back
 * into the image by the wrap mode, while the rectangle functions refuse a block that leaves it.
 * Each path tests the format before computing an offset, since the layout depends on it.
 * Uncompressed texels then pass through ReadPixel and WritePixel, which hold the channel order of
 * each format, and DXT reads decode whole blocks. No state is kept between calls.
 */
#include "Runtime/Graphics/ImagePixels.h"

#include "Runtime/Graphics/S3Decompression.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <vector>

namespace
{
const char* const kUnsupportedRead = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or DXT";
const char* const kUnsupportedWrite = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8";
const ColorRGBA32 kWhite32(255, 255, 255, 255);
const ColorRGBA kWhite(1.0f, 1.0f, 1.0f, 1.0f);
// Below this many texels the scratch area for decoded DXT blocks sits on the stack.
const int kStackTexels = 500;

// Each texel has bytes of its own in these formats, so one can be overwritten without touching its
// neighbours. A DXT block is shared by 16 texels, which is why DXT can be read here but not
// written.
bool IsEncodable(TextureFormat format)
{
    return format == kTexFormatARGB32 || format == kTexFormatRGBA32 || format == kTexFormatRGB24 ||
           format == kTexFormatAlpha8;
}

bool IsDecodable(TextureFormat format)
{
    return IsEncodable(format) || IsAnyDXTFormat(format);
}

// Channels the format lacks are filled in: RGB24 reads as opaque, Alpha8 as white with the stored
// alpha. DXT must not come here, as its texels have no address of their own.
ColorRGBA32 ReadPixel(const uint8_t* p, TextureFormat format)
{
    switch (format)
    {
    case kTexFormatARGB32:
        return ColorRGBA32(p[1], p[2], p[3], p[0]);
    case kTexFormatRGBA32:
        return ColorRGBA32(p[0], p[1], p[2], p[3]);
    case kTexFormatRGB24:
        return ColorRGBA32(p[0], p[1], p[2], 255);
    case kTexFormatAlpha8:
        return ColorRGBA32(255, 255, 255, p[0]);
    default:
        return kWhite32;
    }
}

// Channels the format lacks are dropped: RGB24 loses the alpha and Alpha8 keeps nothing else. The
// bytes are written singly, so p needs no alignment.
void WritePixel(uint8_t* p, TextureFormat format, const ColorRGBA32& c)
{
    switch (format)
    {
    case kTexFormatARGB32:
        p[0] = c.a;
        p[1] = c.r;
        p[2] = c.g;
        p[3] = c.b;
        break;
    case kTexFormatRGBA32:
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        p[3] = c.a;
        break;
    case kTexFormatRGB24:
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        break;
    case kTexFormatAlpha8:
        p[0] = c.a;
        break;
    default:
        break;
    }
}

// Texel (x, y), inside the image, of a DXT level.
ColorRGBA32 ReadDXTTexel(const uint8_t* data, int width, TextureFormat format, int x, int y)
{
    // Rounded up, because a partly covered block is still stored whole. At width 10 there are 3
    // blocks across, so texel (9, 5) lies in block 1 x 3 + 2 = 5, at entry 1 x 4 + 1 = 5 of it.
    const int blocksAcross = (width + 3) / 4;
    const uint8_t* block = data + (size_t(y / 4) * blocksAcross + x / 4) * DXTBlockBytes(format);
    ColorRGBA32 texels[16];
    DecompressDXTBlock(format, block, texels);
    return texels[(y % 4) * 4 + x % 4];
}

// Floor, as the integer part of value - 0.99999994 for negative values.
inline int FloorToInt(float value)
{
    // A plain cast cuts towards zero and would turn -0.25 into 0; here it becomes about -1.25
    // first and then -1.
    return value >= 0.0f ? int(value) : int(value - 0.99999994f);
}
}

int RepeatInt(int value, int size)
{
    if (size <= 0)
        return 0;
    // The remainder of a negative number is negative in C++, so enough whole sizes are added
    // first. With size 4, -1 becomes 3, and -4 becomes 4, which the final remainder turns into 0.
    // The 64-bit type keeps the sum from overflowing for values near the int limits.
    int64_t v = value;
    if (v < 0)
        v += int64_t(size) * (1 - v / size);
    return int(v % size);
}

int TextureWrapCoordinate(int value, int size, int wrapMode)
{
    if (wrapMode == 0)
        return RepeatInt(value, size);
    if (size <= 0 || value < 0)
        return 0;
    if (value > size - 1)
        return size - 1;
    return value;
}

ColorRGBA32 GetImagePixel(const uint8_t* data, int width, int height, TextureFormat format, int wrapMode, int x, int y)
{
    // Tested ahead of the data, so an unsupported format is logged even for an empty level.
    if (!IsDecodable(format))
    {
        ErrorString(kUnsupportedRead);
        return kWhite32;
    }
    // An empty level has no pixel to read.
    if (data == nullptr || width <= 0 || height <= 0)
        return kWhite32;
    if (x < 0 || y < 0 || x >= width || y >= height)
    {
        x = TextureWrapCoordinate(x, width, wrapMode);
        y = TextureWrapCoordinate(y, height, wrapMode);
    }
    if (IsAnyDXTFormat(format))
        return ReadDXTTexel(data, width, format, x, y);
    const int bpp = GetBytesPerPixel(format);
    return ReadPixel(data + (size_t(y) * width + x) * bpp, format);
}

// The colors array needs room for blockWidth x blockHeight entries. It is untouched whenever the
// result is false, because all checks come before the first write.
bool GetImagePixels(const uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth,
                    int blockHeight, ColorRGBA* colors)
{
    if (blockWidth < 1 || blockHeight < 1)
    {
        ErrorString("Width and height must be positive");
        return false;
    }
    // Only the last applicable bound is reported.
    std::string outOfBounds;
    if (x < 0)
        outOfBounds = Format("Texture rectangle is out of bounds (%d < 0)", x);
    if (y < 0)
        outOfBounds = Format("Texture rectangle is out of bounds (%d < 0)", y);
    // Added in 64 bits, since x + blockWidth could overflow an int and slip under the width.
    if (int64_t(x) + blockWidth > width)
        outOfBounds = Format("Texture rectangle is out of bounds (%d + %d > %d)", x, blockWidth, width);
    if (int64_t(y) + blockHeight > height)
        outOfBounds = Format("Texture rectangle is out of bounds (%d + %d > %d)", y, blockHeight, height);
    if (!outOfBounds.empty())
    {
        ErrorString(outOfBounds);
        return false;
    }
    if (!IsDecodable(format))
    {
        ErrorString(kUnsupportedRead);
        return false;
    }
    if (data == nullptr)
        return false;

    if (!IsAnyDXTFormat(format))
    {
        const int bpp = GetBytesPerPixel(format);
        for (int i = 0; i < blockHeight; ++i)
        {
            const uint8_t* row = data + (size_t(y + i) * width + x) * bpp;
            for (int j = 0; j < blockWidth; ++j)
                colors[j + size_t(i) * blockWidth].SetFromColorRGBA32(ReadPixel(row + size_t(j) * bpp, format));
        }
        return true;
    }

    // Decode every block the rectangle touches into a scratch area of whole blocks.
    const int bx0 = x / 4, by0 = y / 4;
    // The last touched block comes from the last texel, not from one past it. For x = 3 and
    // blockWidth = 2 the blocks are 0 and 1, the scratch area is 8 texels wide and the rectangle
    // starts at ox = 3.
    const int bx1 = (x + blockWidth - 1) / 4, by1 = (y + blockHeight - 1) / 4;
    const int scratchWidth = (bx1 - bx0 + 1) * 4;
    const int scratchHeight = (by1 - by0 + 1) * 4;
    const size_t texels = size_t(scratchWidth) * scratchHeight;
    ColorRGBA32 onStack[kStackTexels];
    std::vector<ColorRGBA32> onHeap;
    ColorRGBA32* scratch = onStack;
    if (texels >= size_t(kStackTexels))
    {
        onHeap.resize(texels);
        scratch = onHeap.data();
    }
    const int blocksAcross = (width + 3) / 4;
    const int blockBytes = DXTBlockBytes(format);
    ColorRGBA32 block[16];
    for (int by = by0; by <= by1; ++by)
    {
        for (int bx = bx0; bx <= bx1; ++bx)
        {
            // Each touched block is decoded once, however many of its texels are wanted; going
            // through GetImagePixel would decode it again for each texel.
            DecompressDXTBlock(format, data + (size_t(by) * blocksAcross + bx) * blockBytes, block);
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    scratch[size_t((by - by0) * 4 + r) * scratchWidth + (bx - bx0) * 4 + c] = block[r * 4 + c];
        }
    }
    const int ox = x - bx0 * 4, oy = y - by0 * 4;
    for (int i = 0; i < blockHeight; ++i)
        for (int j = 0; j < blockWidth; ++j)
            colors[j + size_t(i) * blockWidth].SetFromColorRGBA32(scratch[size_t(oy + i) * scratchWidth + ox + j]);
    return true;
}

// Texel i sits at u = i / width, with no half-texel shift. At width 4, u = 0.5 gives texel 2
// alone, and u = 0.625 gives fx = 2.5, an even mix of texels 2 and 3.
ColorRGBA GetImagePixelBilinear(const uint8_t* data, int width, int height, TextureFormat format, int wrapMode, float u,
                                float v)
{
    if (!IsDecodable(format))
    {
        ErrorString(kUnsupportedRead);
        return kWhite;
    }
    if (data == nullptr || width <= 0 || height <= 0)
        return kWhite;
    const float fx = u * width, fy = v * height;
    const int ix = FloorToInt(fx), iy = FloorToInt(fy);
    ColorRGBA c[4];
    // When all four DXT texels lie inside, one 2x2 read saves decoding the same block up to four
    // times. The bounds tested here are those GetImagePixels demands, so c gets filled.
    if (IsAnyDXTFormat(format) && ix >= 0 && iy >= 0 && ix + 1 < width && iy + 1 < height)
        GetImagePixels(data, width, height, format, ix, iy, 2, 2, c);
    else
    {
        // Each neighbour is wrapped by itself: at the right edge, repeat blends the last column
        // with column 0, and clamp blends it with itself.
        c[0] = ColorRGBA(GetImagePixel(data, width, height, format, wrapMode, ix, iy));
        c[1] = ColorRGBA(GetImagePixel(data, width, height, format, wrapMode, ix + 1, iy));
        c[2] = ColorRGBA(GetImagePixel(data, width, height, format, wrapMode, ix, iy + 1));
        c[3] = ColorRGBA(GetImagePixel(data, width, height, format, wrapMode, ix + 1, iy + 1));
    }
    const float tx = fx - ix, ty = fy - iy;
    return Lerp(Lerp(c[0], c[1], tx), Lerp(c[2], c[3], tx), ty);
}

void SetImagePixel(const ImageReference& image, int x, int y, int wrapMode, const ColorRGBA& color)
{
    const TextureFormat format = image.GetFormat();
    if (!IsEncodable(format))
    {
        ErrorString(kUnsupportedWrite);
        return;
    }
    if (!image.IsValidImage())
        return;
    const int width = image.GetWidth(), height = image.GetHeight();
    if (x < 0 || y < 0 || x >= width || y >= height)
    {
        x = TextureWrapCoordinate(x, width, wrapMode);
        y = TextureWrapCoordinate(y, height, wrapMode);
    }
    // The row address comes from the image, so rows may be further apart than width x bytes per
    // pixel, unlike in the functions that take a bare pointer.
    WritePixel(image.GetRowPtr(y) + size_t(x) * GetBytesPerPixel(format), format, color.ToColorRGBA32());
}

bool SetImagePixels(uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth,
                    int blockHeight, int arrayLength, const ColorRGBA* colors)
{
    if (IsCompressedTextureFormat(format))
    {
        ErrorString(kUnsupportedWrite);
        return false;
    }
    if (blockWidth < 1 || blockHeight < 1)
    {
        ErrorString("Width and height must be positive");
        return false;
    }
    // The product is taken in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and pass as
    // fitting any array. Here arrayLength counts colours, not bytes.
    const int64_t count = int64_t(blockWidth) * blockHeight;
    if (count > INT32_MAX || count > arrayLength)
    {
        ErrorString("Array size must be at least width*height");
        return false;
    }
    if (x < 0 || y < 0 || int64_t(x) + blockWidth > width || int64_t(y) + blockHeight > height)
    {
        ErrorString("Texture rectangle is out of bounds");
        return false;
    }
    // Catches formats that are neither compressed nor among the four writable ones, before their
    // pixel size is used.
    if (!IsEncodable(format))
    {
        ErrorString(kUnsupportedWrite);
        return false;
    }
    if (data == nullptr)
        return false;
    const int bpp = GetBytesPerPixel(format);
    for (int i = 0; i < blockHeight; ++i)
    {
        uint8_t* row = data + (size_t(y + i) * width + x) * bpp;
        for (int j = 0; j < blockWidth; ++j)
            WritePixel(row + size_t(j) * bpp, format, colors[j + size_t(i) * blockWidth].ToColorRGBA32());
    }
    return true;
}

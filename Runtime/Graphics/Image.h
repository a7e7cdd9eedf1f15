#pragma once
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/Color.h"

#include <cstddef>
#include <cstdint>

// Pixels held elsewhere: a width, a height, the bytes from one row to the next and the
// first row (the one textures and GL treat as the bottom row). The data pointer is kept
// only for a positive size and a format the blitter handles; a reference without data
// describes no pixels, and every operation on it does nothing.
class ImageReference
{
public:
    enum BlitMode
    {
        BLIT_COPY = 0,
        BLIT_SCALE = 1,     // nearest pixel
        BLIT_BILINEAR_SCALE = 2
    };
    enum ClearMode
    {
        CLEAR_COLOR = 1,
        CLEAR_ALPHA = 2,
        CLEAR_COLOR_ALPHA = 3
    };

    ImageReference() : m_Format(kTexFormatNone), m_Width(0), m_Height(0), m_RowBytes(0), m_Image(nullptr) {}
    ImageReference(int width, int height, int rowBytes, TextureFormat format, void* image);

    TextureFormat GetFormat() const { return m_Format; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetRowBytes() const { return m_RowBytes; }
    uint8_t* GetImageData() const { return m_Image; }
    uint8_t* GetRowPtr(int y) const { return m_Image + ptrdiff_t(y) * m_RowBytes; }
    bool IsValidImage() const { return m_Image != nullptr; }

    // Converts the source into this image's format; see BlitMode.
    void BlitImage(const ImageReference& source, BlitMode mode = BLIT_COPY);
    // channels: CLEAR_COLOR writes red, green and blue, CLEAR_ALPHA the alpha.
    void ClearImage(const ColorRGBA32& color, ClearMode channels = CLEAR_COLOR_ALPHA);
    void FlipImageY();
    // The sub-image of the rectangle intersected with this image.
    ImageReference ClipImage(int x, int y, int width, int height) const;

protected:
    TextureFormat m_Format;
    int m_Width;
    int m_Height;
    int m_RowBytes;
    uint8_t* m_Image;
};

// Owns its pixels: width x height pixels of the format plus one spare pixel, so that a
// converter may write one pixel past the last. A size whose block would not fit an
// int32 gets no pixels.
class ImageBuffer : public ImageReference
{
public:
    ImageBuffer() = default;
    ImageBuffer(int width, int height, TextureFormat format);
    ~ImageBuffer();
    ImageBuffer(const ImageBuffer&) = delete;
    ImageBuffer& operator=(const ImageBuffer&) = delete;

    // Makes a new block of (width, height, format), blits the source into it and takes
    // it; the source may be this buffer.
    void ReformatImage(const ImageReference& source, int width, int height, TextureFormat format,
                       BlitMode mode = BLIT_COPY);
    // The same from the buffer's own pixels, only when the size or format differ.
    void ReformatImage(int width, int height, TextureFormat format, BlitMode mode = BLIT_COPY);

    // Bytes the block of (width, height, format) takes, or -1 when it is not allocatable.
    static int64_t AllocationSize(int width, int height, TextureFormat format);
};

// The pixels at and beyond column validWidth of the valid rows repeat the row's last
// valid pixel; the rows from validHeight on repeat the last valid row, padded the same.
void PadImageEdges(const ImageReference& image, int validWidth, int validHeight);

// Fills levels 1 .. of a chain that starts with a filled level 0, each by bilinear
// halving of the one before.
void CreateMipMaps(uint8_t* data, int width, int height, int depth, int bytesPerPixel, TextureFormat format);

// Block rows of a compressed level copied into a grid of another width and height (8
// bytes per block for DXT1 and ETC, 16 otherwise). clearRest zeroes the blocks that no
// source block reaches. At most sourceBytes are read of the source and destinationBytes
// written to the destination.
void CopyCompressedBlocksPadded(TextureFormat format, const uint8_t* source, int sourceWidth, int sourceHeight,
                                uint8_t* destination, int destinationWidth, int destinationHeight, bool clearRest,
                                size_t sourceBytes = SIZE_MAX, size_t destinationBytes = SIZE_MAX);
// Each DXT1 block of the source becomes a DXT5 block with an opaque alpha block.
void ConvertDXT1BlocksToDXT5(const uint8_t* source, int sourceWidth, int sourceHeight, uint8_t* destination,
                             int destinationWidth);

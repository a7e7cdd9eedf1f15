/*
 * Implements pixel operations on borrowed and owned images, and block copies for compressed
 * levels. The reference methods test for pixels, wrap the image as a blitter surface and leave the
 * work to the blitter, so a refused size or format turns into a missing pointer and later calls do
 * nothing. The owning buffer allocates with malloc and frees in its destructor. The compressed
 * helpers work on rows of 4 x 4 blocks instead of pixels and take raw pointers, so the caller
 * vouches for the sizes.
 */
#include "Runtime/Graphics/Image.h"

#include "Runtime/Graphics/Blitter/Blitter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{
PixelFormat GetBlitterPixelFormat(TextureFormat format)
{
    switch (format)
    {
    case kTexFormatAlpha8:
        return BlitterLayouts::Alpha8();
    case kTexFormatARGB4444:
        return BlitterLayouts::ARGB4444();
    case kTexFormatRGBA32:
        return BlitterLayouts::RGBA32();
    case kTexFormatARGB32:
        return BlitterLayouts::ARGB32();
    case kTexFormatARGBFloat:
        return BlitterLayouts::ARGBFloat();
    case kTexFormatRGB565:
        return BlitterLayouts::RGB565();
    // Both RGB24 formats share one byte layout, so a blit between them needs no conversion of
    // channels.
    case kTexFormatRGB24:
    case kTexFormatRGB24Variant:
        return BlitterLayouts::RGB24();
    default:
        // Never reached: references of other formats hold no pixels.
        return PixelFormat(0, 0, 0, 0, 0, 0);
    }
}

BlitterSurface MakeBlitterSurface(const ImageReference& image)
{
    return BlitterSurface(image.GetWidth(), image.GetHeight(), image.GetRowBytes(),
                          GetBlitterPixelFormat(image.GetFormat()), image.GetImageData());
}

int BlockBytes(TextureFormat format)
{
    return format == kTexFormatDXT1 || format == kTexFormatETC_RGB4 ? 8 : 16;
}

int BlocksAcross(int size)
{
    // A partial block counts as whole: 1 to 4 pixels take one block, 5 take two, and a size of
    // zero or less takes none.
    return size > 0 ? (size + 3) / 4 : 0;
}
}

ImageReference::ImageReference(int width, int height, int rowBytes, TextureFormat format, void* image)
    : m_Format(format), m_Width(width), m_Height(height), m_RowBytes(rowBytes), m_Image(nullptr)
{
    // The sizes stay as given even when the pointer is refused, so callers must test for pixels
    // and not for a width.
    if (image != nullptr && IsBlitFormat(width, height, format))
        m_Image = static_cast<uint8_t*>(image);
}

void ImageReference::BlitImage(const ImageReference& source, BlitMode mode)
{
    if (m_Image == nullptr || source.m_Image == nullptr)
        return;
    BlitSurface(MakeBlitterSurface(*this), MakeBlitterSurface(source), mode);
}

void ImageReference::ClearImage(const ColorRGBA32& color, ClearMode channels)
{
    if (m_Image == nullptr)
        return;
    ClearSurface(MakeBlitterSurface(*this), color, channels);
}

void ImageReference::FlipImageY()
{
    if (m_Image == nullptr)
        return;
    FlipSurfaceVertical(MakeBlitterSurface(*this));
}

ImageReference ImageReference::ClipImage(int x, int y, int width, int height) const
{
    if (m_Image == nullptr)
        return ImageReference(0, 0, 0, m_Format, nullptr);
    // The sums are done in 64 bits so that a large width or height cannot overflow. In an image 16
    // wide, x 10 and width 20 give min(30, 16) - 10 = 6 columns.
    const int64_t cx = std::clamp<int64_t>(x, 0, m_Width);
    const int64_t cy = std::clamp<int64_t>(y, 0, m_Height);
    const int64_t cw = std::max<int64_t>(0, std::min<int64_t>(cx + width, m_Width) - cx);
    const int64_t ch = std::max<int64_t>(0, std::min<int64_t>(cy + height, m_Height) - cy);
    // The result shares this image's pixels and row bytes, so it is valid only as long as they
    // are. An empty intersection has a zero size, for which the constructor keeps no pointer.
    uint8_t* start = m_Image + cx * GetBytesPerPixel(m_Format) + cy * m_RowBytes;
    return ImageReference(int(cw), int(ch), m_RowBytes, m_Format, start);
}

int64_t ImageBuffer::AllocationSize(int width, int height, TextureFormat format)
{
    if (!IsBlitFormat(width, height, format))
        return -1;
    const int64_t bpp = GetBytesPerPixel(format);
    // The first term is the spare pixel: 4 x 4 pixels of 4 bytes take 4 + 64 = 68 bytes. The
    // product is 64-bit, so the int32 limit is tested on the true size.
    const int64_t size = bpp + int64_t(width) * height * bpp;
    return size <= INT32_MAX ? size : -1;
}

ImageBuffer::ImageBuffer(int width, int height, TextureFormat format)
{
    m_Format = format;
    m_Width = width;
    m_Height = height;
    m_RowBytes = width * GetBytesPerPixel(format);
    // A refused size (-1) or a failed malloc leaves the pointer null while the width and height
    // are already set.
    const int64_t size = AllocationSize(width, height, format);
    if (size > 0)
        m_Image = static_cast<uint8_t*>(std::malloc(size_t(size)));
}

ImageBuffer::~ImageBuffer()
{
    std::free(m_Image);
}

void ImageBuffer::ReformatImage(const ImageReference& source, int width, int height, TextureFormat format,
                                BlitMode mode)
{
    // The old block must outlive the blit, because the source may point into it. After the swaps
    // it belongs to the temporary, whose destructor frees it, so references taken earlier to these
    // pixels are then dangling. If the new block could not be allocated, the blit does nothing and
    // the buffer ends up without pixels.
    ImageBuffer fresh(width, height, format);
    fresh.BlitImage(source, mode);
    std::swap(m_Format, fresh.m_Format);
    std::swap(m_Width, fresh.m_Width);
    std::swap(m_Height, fresh.m_Height);
    std::swap(m_RowBytes, fresh.m_RowBytes);
    std::swap(m_Image, fresh.m_Image);
}

void ImageBuffer::ReformatImage(int width, int height, TextureFormat format, BlitMode mode)
{
    if (width == m_Width && height == m_Height && format == m_Format)
        return;
    ReformatImage(*this, width, height, format, mode);
}

void PadImageEdges(const ImageReference& image, int validWidth, int validHeight)
{
    uint8_t* data = image.GetImageData();
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    if (data == nullptr || validWidth < 1 || validHeight < 1)
        return;
    // Limiting the valid area to the image keeps the reads below inside it; a fully valid image
    // then skips both padding loops.
    validWidth = std::min(validWidth, width);
    validHeight = std::min(validHeight, height);
    const int bpp = GetBytesPerPixel(image.GetFormat());
    for (int y = 0; y < validHeight; ++y)
    {
        uint8_t* row = image.GetRowPtr(y);
        // With 3 valid columns of 4 bytes this is row + 8, and the first padded pixel goes to row
        // + 12.
        const uint8_t* last = row + (validWidth - 1) * bpp;
        for (int x = validWidth; x < width; ++x)
            std::memcpy(row + x * bpp, last, bpp);
    }
    // Must follow the column padding: the copied row then already carries its padded pixels, so
    // the corner is filled too.
    const uint8_t* lastRow = image.GetRowPtr(validHeight - 1);
    for (int y = validHeight; y < height; ++y)
        std::memcpy(image.GetRowPtr(y), lastRow, size_t(width) * bpp);
}

void CreateMipMaps(uint8_t* data, int width, int height, int depth, int bytesPerPixel, TextureFormat format)
{
    if (data == nullptr)
        return;
    // The depth counts only towards the number of levels; each level is scaled as a single
    // two-dimensional image.
    const int levels = CalculateMipMapCount3D(width, height, depth);
    uint8_t* level = data;
    for (int i = 0; i + 1 < levels; ++i)
    {
        const int w = MipLevelSize(width, i), h = MipLevelSize(height, i);
        const int nw = MipLevelSize(width, i + 1), nh = MipLevelSize(height, i + 1);
        // Levels lie back to back with no gap between rows or levels, so the data must have room
        // for the whole chain.
        uint8_t* next = level + size_t(w) * h * bytesPerPixel;
        ImageReference src(w, h, w * bytesPerPixel, format, level);
        ImageReference dst(nw, nh, nw * bytesPerPixel, format, next);
        dst.BlitImage(src, ImageReference::BLIT_BILINEAR_SCALE);
        level = next;
    }
}

void CopyCompressedBlocksPadded(TextureFormat format, const uint8_t* source, int sourceWidth, int sourceHeight,
                                uint8_t* destination, int destinationWidth, int destinationHeight, bool clearRest,
                                size_t sourceBytes, size_t destinationBytes)
{
    const int blockBytes = BlockBytes(format);
    const size_t srcRow = size_t(BlocksAcross(sourceWidth)) * blockBytes;
    const size_t dstRow = size_t(BlocksAcross(destinationWidth)) * blockBytes;
    int dstRows = BlocksAcross(destinationHeight);
    // A destination whose size rule holds fewer whole rows than its block grid takes those.
    if (dstRow > 0 && size_t(dstRows) * dstRow > destinationBytes)
        dstRows = int(destinationBytes / dstRow);
    // A grid smaller than the source keeps what fits instead of writing past its end.
    const int rows = std::min(BlocksAcross(sourceHeight), dstRows);
    // For DXT1 from 4 to 12 pixels wide, a source row is 8 bytes and a destination row 24: 8 are
    // copied, and clearRest zeroes the other 16.
    const size_t copied = std::min(srcRow, dstRow);
    for (int by = 0; by < rows; ++by)
    {
        uint8_t* out = destination + by * dstRow;
        // A level whose size rule holds fewer bytes than its block grid (the small PVRTC
        // levels) gives what it has; the rest of the row is cleared.
        const size_t start = by * srcRow;
        // Testing the start first keeps the unsigned subtraction from wrapping when the source
        // ends before this row.
        const size_t available = start < sourceBytes ? std::min(copied, sourceBytes - start) : 0;
        std::memcpy(out, source + start, available);
        if (clearRest || available < copied)
            std::memset(out + available, 0, (clearRest ? dstRow : copied) - available);
    }
    if (clearRest && dstRows > rows)
        std::memset(destination + rows * dstRow, 0, (dstRows - rows) * dstRow);
}

void ConvertDXT1BlocksToDXT5(const uint8_t* source, int sourceWidth, int sourceHeight, uint8_t* destination,
                             int destinationWidth)
{
    // Extra columns are cut off, but rows are not: the destination must hold as many block rows as
    // the source.
    const int blocks = std::min(BlocksAcross(sourceWidth), BlocksAcross(destinationWidth));
    const size_t srcRow = size_t(BlocksAcross(sourceWidth)) * 8;
    const size_t dstRow = size_t(BlocksAcross(destinationWidth)) * 16;
    for (int by = 0; by < BlocksAcross(sourceHeight); ++by)
    {
        const uint8_t* in = source + by * srcRow;
        uint8_t* out = destination + by * dstRow;
        for (int bx = 0; bx < blocks; ++bx)
        {
            // Two endpoints of 255 and indices of 7 decode to alpha 255 for each texel; the colour
            // half follows unchanged in the last 8 bytes.
            std::memset(out + bx * 16, 0xFF, 8);
            std::memcpy(out + bx * 16 + 8, in + bx * 8, 8);
        }
    }
}

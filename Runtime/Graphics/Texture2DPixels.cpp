/*
 * Lets scripts read and change the pixels a Texture2D keeps in memory, copy a piece of the render
 * target into them, resize the texture and encode it as PNG. The images lie one after another in
 * m_TexData, m_CompleteImageSize bytes apart, and each holds its mip levels from the largest down.
 * The methods check their arguments first, then find the address of the image or level and leave
 * the pixel work to the image helpers. Nothing here uploads the edited pixels, so a caller follows
 * a batch of changes with UpdateImageData.
 */
#include "Runtime/Graphics/ImageCodecs.h"
#include "Runtime/Graphics/ImagePixels.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RenderWindowRect.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureUploadGLES.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>
#include <cstdint>

namespace
{
// Stands in for a pixel that can't be read, so a caller can't tell a failed read from a pixel that
// is really white.
const ColorRGBA kWhite(1.0f, 1.0f, 1.0f, 1.0f);
const char* const kUnsupportedForScreen = "Unsupported image format - the texture needs to be ARGB32 or RGB24";
}

// Passes whenever pixels are in memory, even if m_IsReadable is off. That flag merely picks which
// message explains their absence.
bool Texture2D::CheckHasPixelData() const
{
    if (m_TexData != nullptr)
        return true;
    if (m_IsReadable)
        ErrorStringObject(Format("Texture '%s' has no data", GetName()), this);
    else
        ErrorStringObject(Format("Texture '%s' is not readable, the texture memory can not be accessed from scripts. "
                                 "You can make the texture readable in the Texture Import Settings.",
                                 GetName()),
                          this);
    return false;
}

ColorRGBA Texture2D::GetPixel(int imageIndex, int x, int y) const
{
    if (!CheckHasPixelData())
        return kWhite;
    if (imageIndex < 0 || imageIndex >= m_ImageCount)
    {
        ErrorStringObject(Format("GetPixel called on an undefined image (valid values are 0 - %d", m_ImageCount - 1),
                          this);
        return kWhite;
    }
    // The cast makes the product a size_t instead of an int. No mip offset is added because level
    // 0 opens each image.
    const uint8_t* data = m_TexData + size_t(imageIndex) * m_CompleteImageSize;
    return ColorRGBA(GetImagePixel(data, m_Width, m_Height, m_TextureFormat, GetWrapMode(), x, y));
}

ColorRGBA Texture2D::GetPixelBilinear(int imageIndex, float u, float v) const
{
    if (!CheckHasPixelData())
        return kWhite;
    if (imageIndex < 0 || imageIndex >= m_ImageCount)
    {
        ErrorStringObject(
            Format("GetPixelBilinear called on an undefined image (valid values are 0 - %d", m_ImageCount - 1), this);
        return kWhite;
    }
    const uint8_t* data = m_TexData + size_t(imageIndex) * m_CompleteImageSize;
    return GetImagePixelBilinear(data, m_Width, m_Height, m_TextureFormat, GetWrapMode(), u, v);
}

void Texture2D::SetPixel(int imageIndex, int x, int y, const ColorRGBA& color)
{
    if (!CheckHasPixelData())
        return;
    if (imageIndex < 0 || imageIndex >= m_ImageCount)
    {
        ErrorStringObject(Format("SetPixel called on an undefined image (valid values are 0 - %d", m_ImageCount - 1),
                          this);
        return;
    }
    ImageReference image;
    if (!GetWriteImageReference(&image, imageIndex, 0))
    {
        // A compressed texture gets the message that lists usable formats, since its pixels are
        // packed in blocks and can't be written one by one.
        if (IsCompressedTextureFormat(m_TextureFormat))
            ErrorStringObject("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8", this);
        else
            ErrorStringObject("Unable to retrieve image reference", this);
        return;
    }
    SetImagePixel(image, x, y, GetWrapMode(), color);
}

bool Texture2D::GetPixels(int x, int y, int blockWidth, int blockHeight, int mipLevel, ColorRGBA* colors,
                          int imageIndex) const
{
    // An empty block succeeds before any other check, even on a texture without pixels or with a
    // bad mip level.
    if (blockWidth == 0 || blockHeight == 0)
        return true;
    if (!CheckHasPixelData())
        return false;
    if (mipLevel < 0 || mipLevel >= CountMipMaps())
    {
        ErrorStringObject("Invalid mip level", this);
        return false;
    }
    if (imageIndex < 0 || imageIndex >= m_ImageCount)
        return false;
    // Skips the earlier images, then the larger levels of this one. The sizes passed below belong
    // to the chosen level too, so x, y and the block count in that level's pixels, not in those of
    // level 0.
    const uint8_t* data = m_TexData + size_t(imageIndex) * m_CompleteImageSize +
                          CalculateMipMapOffset(m_Width, m_Height, m_TextureFormat, mipLevel);
    return GetImagePixels(data, MipLevelSize(m_Width, mipLevel), MipLevelSize(m_Height, mipLevel), m_TextureFormat, x,
                          y, blockWidth, blockHeight, colors);
}

void Texture2D::SetPixels(int x, int y, int blockWidth, int blockHeight, int arrayLength, const ColorRGBA* colors,
                          int mipLevel, int imageIndex)
{
    if (blockWidth == 0 || blockHeight == 0)
        return;
    if (!CheckHasPixelData())
        return;
    if (mipLevel < 0 || mipLevel >= CountMipMaps())
    {
        ErrorStringObject("Invalid mip level", this);
        return;
    }
    if (imageIndex < 0 || imageIndex >= m_ImageCount)
        return;
    uint8_t* data = m_TexData + size_t(imageIndex) * m_CompleteImageSize +
                    CalculateMipMapOffset(m_Width, m_Height, m_TextureFormat, mipLevel);
    // Writes into the chosen level alone. The other levels keep their old pixels until something
    // rebuilds the chain.
    SetImagePixels(data, MipLevelSize(m_Width, mipLevel), MipLevelSize(m_Height, mipLevel), m_TextureFormat, x, y,
                   blockWidth, blockHeight, arrayLength, colors);
}

// Shifts the source rectangle to screen coordinates if needed, cuts it at the left and bottom
// edges, then cuts it to the room left in the texture. What remains is copied, optionally flipped,
// and optionally carried down the mip chain.
void Texture2D::ReadPixels(int imageIndex, int x, int y, int width, int height, int destinationX, int destinationY,
                           bool flipped, bool recalculateMipMaps)
{
    if (imageIndex < 0 || imageIndex >= m_ImageCount)
    {
        ErrorStringObject(Format("ReadPixels called on undefined image %d (valid values are 0 - %d", imageIndex,
                                 m_ImageCount - 1),
                          this);
        return;
    }
    if (m_TextureFormat != kTexFormatARGB32 && m_TextureFormat != kTexFormatRGB24)
    {
        ErrorStringObject(kUnsupportedForScreen, this);
        return;
    }
    ImageReference image;
    if (!GetWriteImageReference(&image, imageIndex, 0))
    {
        ErrorStringObject("Unable to retrieve image reference", this);
        return;
    }
    // In 64 bits: the rectangle and destination come from scripts, and their sums may leave
    // the int range.
    int64_t left = x, bottom = y, columns = width, rows = height;
    // With no active render texture the source is the screen, where the render window may not
    // start at the origin.
    if (RenderTexture::GetActive() == nullptr)
    {
        const ScreenRect window = GetRenderWindowRect();
        left += int64_t(window.x);
        bottom += int64_t(window.y);
    }
    // A negative start is cut off the size: x = -10 with width 100 becomes left = 0 with 90
    // columns.
    if (left < 0)
    {
        columns += left;
        left = 0;
    }
    if (bottom < 0)
    {
        rows += bottom;
        bottom = 0;
    }
    // Must come before the subtractions below: it guarantees at least one free column and row. A
    // texture without area always stops here.
    if (destinationX < 0 || destinationY < 0 || destinationX >= m_Width || destinationY >= m_Height)
    {
        ErrorStringObject(Format("ReadPixels: the destination (%d, %d) is outside the texture (%d x %d)", destinationX,
                                 destinationY, m_Width, m_Height),
                          this);
        return;
    }
    // With a texture 128 wide and destinationX = 100, at most 28 columns are copied.
    columns = std::min<int64_t>(columns, int64_t(m_Width) - destinationX);
    rows = std::min<int64_t>(rows, int64_t(m_Height) - destinationY);
    // The screen is never as large as the int range: a source past it reads nothing.
    if (columns <= 0 || rows <= 0 || left > INT32_MAX - columns || bottom > INT32_MAX - rows)
        return;
    // The checks above keep the start and the far edge of the rectangle within the int range, so
    // these casts lose nothing.
    x = int(left);
    y = int(bottom);
    width = int(columns);
    height = int(rows);
    ReadPixelsToImage(image, x, y, width, height, destinationX, destinationY);
    // Flipping through a clipped reference turns over just the rectangle read, not the rest of the
    // image.
    if (flipped)
        image.ClipImage(destinationX, destinationY, width, height).FlipImageY();
    // Comes after the flip so that the smaller levels are made from the final row order.
    if (recalculateMipMaps && m_MipMap)
        RebuildMipMap();
}

// Reinitialises the texture with a single image, whatever count it had before. Compressed formats
// are refused, and so is a texture not marked readable.
bool Texture2D::Resize(int width, int height, TextureFormat format, bool mipMap)
{
    if (!m_IsReadable)
    {
        ErrorStringObject("Texture is not readable.", this);
        return false;
    }
    if (IsCompressedTextureFormat(format))
    {
        ErrorStringObject("Can't resize to a compressed texture format", this);
        return false;
    }
    return InitTexture(width, height, format, mipMap ? kMipmapMask : 0, 1);
}

// Encodes level 0 of image 0; further images and levels are ignored.
bool Texture2D::EncodeToPNG(std::vector<uint8_t>& buffer)
{
    if (m_TextureFormat != kTexFormatARGB32 && m_TextureFormat != kTexFormatRGB24)
    {
        ErrorStringObject(kUnsupportedForScreen, this);
        return false;
    }
    ImageReference image;
    if (!GetWriteImageReference(&image, 0, 0))
    {
        ErrorStringObject("Unable to retrieve image reference", this);
        return false;
    }
    if (!ConvertImageToPNGBuffer(image, buffer))
    {
        ErrorStringObject("Failed to encode to PNG", this);
        return false;
    }
    return true;
}

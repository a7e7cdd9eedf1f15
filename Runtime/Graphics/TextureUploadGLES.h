#pragma once
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"

#include <cstdint>

struct Texture2DUpload;

// How the GL receives each texture format: directly, converted to another uncompressed
// format, or decoded to RGBA32 in software when the device cannot sample it.
struct UploadGLFormat
{
    int internalFormat;  // -1 (0 for ARGBFloat) when the GL cannot take the format
    int pixelFormat;
    int pixelType;
};
UploadGLFormat GetUploadGLFormat(TextureFormat format);
// The format a level goes to the GL in. Prints the decompression warning for a compressed
// format the device lacks.
TextureFormat GetUploadFormat(TextureFormat format, bool* compressedUpload, bool* decompress);

// Uploads a mip chain laid out level after level under a texture name, leaving out the
// levels below the master texture limit and any the device cannot hold.
void UploadTexture2DGLES(const Texture2DUpload& upload);
// Replaces a rectangle of one level with uncompressed pixels.
void UploadTextureSubData2DGLES(int textureName, const uint8_t* data, int mipLevel, int x, int y, int width, int height,
                                TextureFormat format);
// Reads a rectangle of the current render target into the image at (destinationX,
// destinationY); false for a format it cannot read into.
bool ReadPixelsToImage(const ImageReference& image, int x, int y, int width, int height, int destinationX,
                       int destinationY);

#pragma once
#include "Runtime/Graphics/Image.h"
#include "Runtime/Math/Color.h"

#include <cstdint>

// Reading and writing pixels of one level held in memory. Decodable: ARGB32, RGBA32,
// RGB24 and Alpha8, and DXT1/3/5 through their 4x4 blocks; encodable: the four
// uncompressed ones. Misuse is logged as an error and the operation does nothing,
// reads answering white. Rows are width x bytes per pixel apart; a DXT block row holds
// (width + 3) / 4 blocks.

// Wrap mode 0 repeats the image; any other value clamps to the edge.
int RepeatInt(int value, int size);
int TextureWrapCoordinate(int value, int size, int wrapMode);

ColorRGBA32 GetImagePixel(const uint8_t* data, int width, int height, TextureFormat format, int wrapMode, int x, int y);
// colours[j + i x blockWidth] is pixel (x + j, y + i).
bool GetImagePixels(const uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth,
                    int blockHeight, ColorRGBA* colors);
ColorRGBA GetImagePixelBilinear(const uint8_t* data, int width, int height, TextureFormat format, int wrapMode, float u,
                                float v);

void SetImagePixel(const ImageReference& image, int x, int y, int wrapMode, const ColorRGBA& color);
bool SetImagePixels(uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth,
                    int blockHeight, int arrayLength, const ColorRGBA* colors);

/*
 * Builds a pixel layout: the constructor combines the type word and derives each channel's width
 * and top bit from its mask.
 */
#include "Runtime/Utilities/PixelFormat.h"

#include "Runtime/Utilities/BitUtility.h"

void PixelFormat::MaskToShiftAndBits(uint32_t mask, uint8_t& width, uint8_t& top)
{
    top = static_cast<uint8_t>(HighestBit(mask));
    // Mask 0xF800 spans bits 11 to 15, so its width is 15 + 1 - 11 = 5.
    width = mask != 0 ? static_cast<uint8_t>(HighestBit(mask) + 1 - LowestBit(mask)) : 0;
}

PixelFormat::PixelFormat(uint32_t bitsPerPixel, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha,
                         uint32_t flags)
    : type(bitsPerPixel | kTypeMarker | flags), redMask(red), greenMask(green), blueMask(blue), alphaMask(alpha)
{
    MaskToShiftAndBits(red, redWidth, redTop);
    MaskToShiftAndBits(green, greenWidth, greenTop);
    MaskToShiftAndBits(blue, blueWidth, blueTop);
    MaskToShiftAndBits(alpha, alphaWidth, alphaTop);
}

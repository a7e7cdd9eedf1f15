#pragma once
#include <cstdint>

// Describes a pixel layout for format conversion: bits per pixel and a mask per
// channel, with each mask's width and top bit worked out once.
struct PixelFormat
{
    enum
    {
        kBitsPerPixelMask = 0x0000FFFF,
        kTypeMarker = 0x10000000,  // always set in the type word
        kFloatChannels = 0x20000000,
        kIntegerChannels = 0x80000000
    };

    PixelFormat(uint32_t bitsPerPixel, uint32_t redMask, uint32_t greenMask, uint32_t blueMask, uint32_t alphaMask,
                uint32_t flags);

    // width: bits from the lowest to the highest set bit (0 for an empty mask);
    // top: index of the highest set bit (255 for an empty mask).
    static void MaskToShiftAndBits(uint32_t mask, uint8_t& width, uint8_t& top);

    uint32_t GetBitsPerPixel() const { return type & kBitsPerPixelMask; }

    uint32_t type;
    uint32_t redMask;
    uint32_t greenMask;
    uint32_t blueMask;
    uint32_t alphaMask;
    uint8_t blueWidth;
    uint8_t greenWidth;
    uint8_t redWidth;
    uint8_t alphaWidth;
    uint8_t blueTop;
    uint8_t greenTop;
    uint8_t redTop;
    uint8_t alphaTop;
};

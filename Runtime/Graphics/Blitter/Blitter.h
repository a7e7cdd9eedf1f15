#pragma once
#include "Runtime/Math/Color.h"
#include "Runtime/Utilities/PixelFormat.h"

#include <cstdint>

// Converts, scales, clears and flips pixel surfaces of integer layouts of 8 to 32 bits
// per pixel with up to 8 bits per channel. Channels are carried as 8 bits between
// layouts: a narrower channel is widened by repeating its bits (so a round trip
// through a wider layout gives the value back), a wider one keeps its top bits. A
// channel the source lacks reads as 255. Float layouts are copied only when neither
// conversion nor scaling is needed.
struct BlitterSurface
{
    BlitterSurface(int w, int h, int rowBytes, const PixelFormat& layout, void* data)
        : width(w), height(h), pitch(rowBytes), format(layout), pixels(static_cast<uint8_t*>(data))
    {
    }

    int width;
    int height;
    int pitch;
    PixelFormat format;
    uint8_t* pixels;
};

enum BlitMode
{
    kBlitCopy = 0,      // converts the region both surfaces cover, from (0, 0)
    kBlitNearest = 1,   // scales to the destination's size by nearest pixel
    kBlitBilinear = 2   // scales by bilinear filtering
};

enum ClearChannels
{
    kClearColor = 1 << 0,
    kClearAlpha = 1 << 1,
    kClearAll = kClearColor | kClearAlpha
};

void BlitSurface(const BlitterSurface& destination, const BlitterSurface& source, int mode);
void ClearSurface(const BlitterSurface& surface, const ColorRGBA32& color, int channels);
void FlipSurfaceVertical(const BlitterSurface& surface);

// The layouts the engine's formats use, by their masks of the little-endian pixel value.
namespace BlitterLayouts
{
PixelFormat Alpha8();
PixelFormat ARGB4444();
PixelFormat RGB24();
PixelFormat RGBA32();
PixelFormat ARGB32();
PixelFormat RGB565();
PixelFormat ARGBFloat();
}

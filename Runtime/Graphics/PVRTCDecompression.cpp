/*
 * Decodes PVRTC levels of 2 or 4 bits per texel to RGBA32 on the CPU. All blocks are unpacked
 * first, because a texel's two candidate colours are blended from four neighbouring blocks, which
 * lie scattered in the twiddled source. A second pass over the texels blends those colours and
 * mixes them by the modulation bits of the texel's own block. Blocks are found through
 * PVRTCBlockIndex while reading; afterwards the array is in plain row order.
 */
#include "Runtime/Graphics/PVRTCDecompression.h"

#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
struct Rgba
{
    int r, g, b, a;
};

// Repeating the bits maps the full range onto 0 to 255, where a mere shift would fall short: 5-bit
// 31 becomes 1023 and then 255, and 16 becomes 528 and then 132.
inline int Widen(int value, int bits)
{
    // Repeat the bits downwards until 8 are filled.
    int acc = value, have = bits;
    while (have < 8)
    {
        acc = (acc << bits) | value;
        have += bits;
    }
    return acc >> (have - 8);
}

// The two end colours of a block from its colour word: A in the top half, B below it,
// each either opaque (5:5:5, B 5:5:4) or translucent (3-bit alpha, 4:4:4, B 4:4:3).
void EndColors(uint32_t word, Rgba& a, Rgba& b)
{
    const uint32_t ca = word >> 16;
    if (ca & 0x8000)
        a = {Widen((ca >> 10) & 31, 5), Widen((ca >> 5) & 31, 5), Widen(ca & 31, 5), 255};
    else
        a = {Widen((ca >> 8) & 15, 4), Widen((ca >> 4) & 15, 4), Widen(ca & 15, 4), Widen((ca >> 12) & 7, 3)};
    // The lowest bit of B's half is the block's mode bit, so blue starts at bit 1 and has one bit
    // fewer than in A.
    const uint32_t cb = word & 0xFFFF;
    if (cb & 0x8000)
        b = {Widen((cb >> 10) & 31, 5), Widen((cb >> 5) & 31, 5), Widen((cb >> 1) & 15, 4), 255};
    else
        b = {Widen((cb >> 8) & 15, 4), Widen((cb >> 4) & 15, 4), Widen((cb >> 1) & 7, 3), Widen((cb >> 12) & 7, 3)};
}

// One unpacked block. The modulation word holds 2 bits for each of 16 texels or 1 bit for each of
// 32. With 4 bits per texel, the mode bit selects the weight table that includes a transparent
// code.
struct Block
{
    uint32_t modulation;
    bool punchThrough;  // the mode bit
    Rgba a, b;
};
}

// Interleaves the coordinates, y in the even bits and x in the odd ones, for as many bits as the
// shorter side needs; the longer side's remaining bits go on top. In an 8 x 4 grid, block (5, 2)
// gets 2 from x and 4 from y, then 5 >> 2 = 1 adds 16, giving 22.
uint32_t PVRTCBlockIndex(int blocksX, int blocksY, int x, int y)
{
    const int minimum = std::min(blocksX, blocksY);
    uint32_t index = 0;
    int shift = 0;
    for (int bit = 1; bit < minimum; bit <<= 1, ++shift)
    {
        if (y & bit)
            index |= 1u << (2 * shift);
        if (x & bit)
            index |= 1u << (2 * shift + 1);
    }
    const int rest = (blocksX > blocksY ? x : y) >> shift;
    return index | (uint32_t(rest) << (2 * shift));
}

bool DecompressPVRTC(TextureFormat format, int width, int height, const uint8_t* source, int destinationWidth,
                     uint8_t* destination)
{
    if (format < kTexFormatPVRTC_RGB2 || format > kTexFormatPVRTC_RGBA4 || width <= 0 || height <= 0 ||
        destinationWidth < width)
        return false;
    const bool twoBit = format == kTexFormatPVRTC_RGB2 || format == kTexFormatPVRTC_RGBA2;
    const int blockWidth = twoBit ? 8 : 4;
    // The grid has at least 2 blocks each way, so even a tiny level takes 4 blocks, or 32 bytes,
    // of source.
    const int blocksX = std::max((width + blockWidth - 1) / blockWidth, 2);
    const int blocksY = std::max((height + 3) / 4, 2);
    const uint32_t blockCount = uint32_t(blocksX) * uint32_t(blocksY);

    std::vector<Block> blocks(blockCount);
    for (int y = 0; y < blocksY; ++y)
    {
        for (int x = 0; x < blocksX; ++x)
        {
            Block& block = blocks[size_t(y) * blocksX + x];
            const uint32_t index = PVRTCBlockIndex(blocksX, blocksY, x, y);
            uint32_t words[2] = {0, 0};
            // Grids whose sides are not powers of two can twiddle past the end: such a
            // block reads as zero rather than past the level.
            if (index < blockCount)
            {
                const uint8_t* p = source + size_t(index) * 8;
                // Assembled byte by byte, so the little-endian words read the same on any host and
                // need no alignment.
                words[0] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
                words[1] = uint32_t(p[4]) | uint32_t(p[5]) << 8 | uint32_t(p[6]) << 16 | uint32_t(p[7]) << 24;
            }
            block.modulation = words[0];
            block.punchThrough = (words[1] & 1) != 0;
            EndColors(words[1], block.a, block.b);
        }
    }

    bool interpolatedModulation = false;
    const int weightTotal = blockWidth * 4;
    for (int py = 0; py < height; ++py)
    {
        for (int px = 0; px < width; ++px)
        {
            // The four blocks whose centres surround the texel, and its place between them.
            const int fx = px - blockWidth / 2 + blocksX * blockWidth;
            // Adding the whole grid keeps the value positive, so division and remainder wrap
            // around the edges. With 4-texel blocks and a grid 2 wide, px = 0 gives fx = 6: block
            // 1 and block 0 at u = 2, half each. At px = 2, u is 0 and only block 0 counts across.
            const int fy = py - 2 + blocksY * 4;
            const int bx0 = (fx / blockWidth) % blocksX, by0 = (fy / 4) % blocksY;
            const int bx1 = (bx0 + 1) % blocksX, by1 = (by0 + 1) % blocksY;
            const int u = fx % blockWidth, v = fy % 4;
            const Block& p = blocks[size_t(by0) * blocksX + bx0];
            const Block& q = blocks[size_t(by0) * blocksX + bx1];
            const Block& r = blocks[size_t(by1) * blocksX + bx0];
            const Block& s = blocks[size_t(by1) * blocksX + bx1];
            // The four weights sum to blockWidth x 4, which is weightTotal; half of it is added
            // before dividing, to round.
            const int wp = (blockWidth - u) * (4 - v), wq = u * (4 - v), wr = (blockWidth - u) * v, ws = u * v;
            auto blend = [&](int Rgba::*channel, bool second) {
                const Rgba& cp = second ? p.b : p.a;
                const Rgba& cq = second ? q.b : q.a;
                const Rgba& cr = second ? r.b : r.a;
                const Rgba& cs = second ? s.b : s.a;
                return (cp.*channel * wp + cq.*channel * wq + cr.*channel * wr + cs.*channel * ws + weightTotal / 2) /
                       weightTotal;
            };

            // The texel's modulation, from its own block.
            const Block& own = blocks[size_t(py / 4) * blocksX + px / blockWidth];
            const int lx = px % blockWidth, ly = py % 4;
            int modulation = 0;
            bool punch = false;
            if (!twoBit)
            {
                // Texels are packed row by row from the lowest bits, so lx = 3, ly = 2 sits at bit
                // 22.
                const int code = int((own.modulation >> (2 * (ly * 4 + lx))) & 3);
                if (own.punchThrough)
                {
                    // Codes 1 and 2 both mix the colours evenly, but code 2 also marks the texel
                    // as transparent.
                    const int values[4] = {0, 4, 4, 8};
                    modulation = values[code];
                    punch = code == 2;
                }
                else
                {
                    const int values[4] = {0, 3, 5, 8};
                    modulation = values[code];
                }
            }
            else if (!own.punchThrough)
                modulation = ((own.modulation >> (ly * 8 + lx)) & 1) ? 8 : 0;
            else
                interpolatedModulation = true;

            uint8_t* out = destination + (size_t(py) * destinationWidth + px) * 4;
            const int channels[4][2] = {{blend(&Rgba::r, false), blend(&Rgba::r, true)},
                                        {blend(&Rgba::g, false), blend(&Rgba::g, true)},
                                        {blend(&Rgba::b, false), blend(&Rgba::b, true)},
                                        {blend(&Rgba::a, false), blend(&Rgba::a, true)}};
            // Modulation is the share of colour B in eighths. With A = 200, B = 40 and modulation
            // 3 the sum is 1000 + 120 + 4, giving 140.
            for (int c = 0; c < 4; ++c)
                out[c] = uint8_t((channels[c][0] * (8 - modulation) + channels[c][1] * modulation + 4) / 8);
            // Must follow the mix, which has just written a blended alpha; the colour channels
            // keep their mixed values.
            if (punch)
                out[3] = 0;
        }
    }
    if (interpolatedModulation)
    {
        static bool logged = false;
        if (!logged)
        {
            logged = true;
            ErrorString("PVRTC 2-bit blocks with interpolated modulation are decoded with their first colour only");
        }
    }
    return true;
}

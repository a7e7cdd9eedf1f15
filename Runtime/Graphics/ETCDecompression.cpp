/*
 * Unpacks ETC1 blocks into RGBA32 texels on the CPU. DecompressBlocks checks the format and both
 * sizes before writing, then walks the block grid, decodes a block into a 64-byte scratch array
 * and copies its four rows out. A block is split in two halves, each with a base colour and a
 * modifier table; together they give four colours per half, from which 2-bit indices pick the
 * texels.
 */
#include "Runtime/Graphics/ETCDecompression.h"

#include <cstring>

namespace
{
// Per table codeword: the small and the large modifier.
const int kModifiers[8][2] = {{2, 8}, {5, 17}, {9, 29}, {13, 42}, {18, 60}, {24, 80}, {33, 106}, {47, 183}};

inline uint32_t ReadBigEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

inline int Extend5(int c)
{
    // Repeating the top three bits fills the low ones, so the range ends stay exact: 31 gives 255,
    // 16 gives 132.
    return (c << 3) | (c >> 2);
}

inline uint8_t Clamp255(int v)
{
    return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}
}

void DecompressETCBlock(const uint8_t* block, uint8_t out[64])
{
    const uint32_t high = ReadBigEndian32(block);
    const uint32_t low = ReadBigEndian32(block + 4);
    const bool differential = (high & 2) != 0;
    const bool flip = (high & 1) != 0;

    int base[2][3];
    for (int c = 0; c < 3; ++c)
    {
        const int shift = 24 - 8 * c;  // red in the top byte, then green, then blue
        if (differential)
        {
            const int c5 = int((high >> (shift + 3)) & 31);
            int delta = int((high >> shift) & 7);
            // The three bits are a two's complement number from -4 to 3: 5 becomes -3.
            delta = delta >= 4 ? delta - 8 : delta;
            base[0][c] = Extend5(c5);
            // The mask wraps the sum into the 0 to 31 that Extend5 expects: 30 + 3 becomes 1.
            base[1][c] = Extend5((c5 + delta) & 31);
        }
        else
        {
            // Multiplying by 17 repeats the four bits: 10 gives 170, 15 gives 255.
            base[0][c] = int((high >> (shift + 4)) & 15) * 17;
            base[1][c] = int((high >> shift) & 15) * 17;
        }
    }
    const int table[2] = {int((high >> 5) & 7), int((high >> 2) & 7)};

    // Each half's four colours, by index value (msb, lsb): +small (00), +large (01),
    // -small (10), -large (11).
    uint8_t palette[2][4][4];
    for (int half = 0; half < 2; ++half)
    {
        const int small = kModifiers[table[half]][0], large = kModifiers[table[half]][1];
        const int modifiers[4] = {small, large, -small, -large};
        for (int index = 0; index < 4; ++index)
        {
            for (int c = 0; c < 3; ++c)
                palette[half][index][c] = Clamp255(base[half][c] + modifiers[index]);
            palette[half][index][3] = 255;
        }
    }

    // Index bits run down the columns: bit i is texel (i / 4, i % 4).
    for (int i = 0; i < 16; ++i)
    {
        const int x = i / 4, y = i % 4;
        // With flip the halves lie one above the other, otherwise side by side.
        const int half = flip ? (y >= 2) : (x >= 2);
        const int index = int((low >> (16 + i)) & 1) << 1 | int((low >> i) & 1);
        std::memcpy(out + (y * 4 + x) * 4, palette[half][index], 4);
    }
}

bool DecompressBlocks(TextureFormat format, int width, int height, const uint8_t* source, int destinationWidth,
                      int destinationHeight, uint8_t* destination)
{
    if (format != kTexFormatETC_RGB4 || width <= 0 || height <= 0)
        return false;
    // Rounding up counts a partly covered block: width 5 takes 2 blocks and so a destination at
    // least 8 wide.
    const int blocksAcross = (width + 3) / 4;
    const int blocksDown = (height + 3) / 4;
    // Every block is written whole, so the destination must span whole blocks.
    if (destinationWidth < blocksAcross * 4 || destinationHeight < blocksDown * 4)
        return false;
    uint8_t texels[64];
    for (int by = 0; by < blocksDown; ++by)
    {
        for (int bx = 0; bx < blocksAcross; ++bx)
        {
            DecompressETCBlock(source + (size_t(by) * blocksAcross + bx) * 8, texels);
            for (int ty = 0; ty < 4; ++ty)
                std::memcpy(destination + ((size_t(by) * 4 + ty) * destinationWidth + size_t(bx) * 4) * 4,
                            texels + ty * 16, 16);
        }
    }
    return true;
}

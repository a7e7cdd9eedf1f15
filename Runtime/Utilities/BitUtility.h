#pragma once
#include <cstdint>

// Index 0-31 of the highest set bit; -1 for 0.
inline int HighestBit(uint32_t x)
{
    return x == 0 ? -1 : 31 - __builtin_clz(x);
}

// Index 0-31 of the lowest set bit; -1 for 0.
inline int LowestBit(uint32_t x)
{
    return x == 0 ? -1 : __builtin_ctz(x);
}

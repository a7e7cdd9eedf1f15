#include "Runtime/Filters/Mesh/TriStripper.h"

#include <cstddef>

namespace
{
template<class Index>
bool IsDrawn(const Index* s)
{
    return s[0] != s[1] && s[1] != s[2] && s[0] != s[2];
}

template<class Index>
int CountDrawn(const Index* strip, int indexCount)
{
    int count = 0;
    for (int i = 0; i + 2 < indexCount; ++i)
        count += IsDrawn(strip + i) ? 1 : 0;
    return count;
}

template<class Index>
void AppendDrawn(const Index* strip, int indexCount, std::vector<uint32_t>& triangles)
{
    if (indexCount > 0)
        triangles.reserve(triangles.size() + 3 * size_t(indexCount));
    for (int i = 0; i + 2 < indexCount; ++i)
    {
        const Index* s = strip + i;
        if (!IsDrawn(s))
            continue;
        const bool odd = (i & 1) != 0;
        triangles.push_back(odd ? s[1] : s[0]);
        triangles.push_back(odd ? s[0] : s[1]);
        triangles.push_back(s[2]);
    }
}
}

int CountStripTriangles(const uint16_t* strip, int indexCount) { return CountDrawn(strip, indexCount); }
int CountStripTriangles(const uint32_t* strip, int indexCount) { return CountDrawn(strip, indexCount); }

void StripToTriangleList(const uint16_t* strip, int indexCount, std::vector<uint32_t>& triangles)
{
    AppendDrawn(strip, indexCount, triangles);
}

void StripToTriangleList(const uint32_t* strip, int indexCount, std::vector<uint32_t>& triangles)
{
    AppendDrawn(strip, indexCount, triangles);
}

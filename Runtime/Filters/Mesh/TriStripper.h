#pragma once
#include <cstdint>
#include <vector>

// Triangle strips: a strip of n indices holds the n - 2 triangles (s[i], s[i+1], s[i+2]),
// every odd one with its first two corners swapped so that all keep one winding. A
// triangle with two equal corners draws nothing; such triangles join separate strips.

// The strip's triangles whose three corners differ; 0 below 3 indices.
int CountStripTriangles(const uint16_t* strip, int indexCount);
int CountStripTriangles(const uint32_t* strip, int indexCount);

// Appends the strip's drawn triangles to the list as a triangle list.
void StripToTriangleList(const uint16_t* strip, int indexCount, std::vector<uint32_t>& triangles);
void StripToTriangleList(const uint32_t* strip, int indexCount, std::vector<uint32_t>& triangles);

#pragma once
#include "Runtime/Math/Vector3.h"

#include <cstdint>

// Per-vertex normals from the faces: each triangle adds its unnormalised face normal
// (p1 - p0) x (p2 - p0) to its three corners, so that larger triangles weigh more; then each
// sum is made unit length. A vertex no triangle uses keeps (0, 0, 0); a triangle naming a
// vertex past the count is skipped.
void CalculateVertexNormals(Vector3f* normals, const Vector3f* positions, int vertexCount, const uint32_t* triangles,
                            int triangleCount);

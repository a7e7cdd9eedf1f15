#pragma once
#include "Runtime/Math/Vector3.h"

#include <cstdint>

// The unnormalised normal of the face (a, b, c): (b - a) x (c - a), its length twice the
// face's area.
inline Vector3f CalculateFaceNormal(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return Cross(b - a, c - a);
}

// Per-vertex normals from the faces: each triangle adds its unnormalised face normal
// (p1 - p0) x (p2 - p0) to its three corners, so that larger triangles weigh more; then each
// sum is made unit length. A vertex no triangle uses keeps (0, 0, 0); a triangle naming a
// vertex past the count is skipped.
void CalculateVertexNormals(Vector3f* normals, const Vector3f* positions, int vertexCount, const uint32_t* triangles,
                            int triangleCount);

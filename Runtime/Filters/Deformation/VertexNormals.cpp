/*
 * Sums face normals straight into the caller's output array and then normalises it in place, so
 * that array needs vertexCount entries and must not overlap the positions, which are read after it
 * is cleared.
 */
#include "Runtime/Filters/Deformation/VertexNormals.h"

#include <cmath>

void CalculateVertexNormals(Vector3f* normals, const Vector3f* positions, int vertexCount, const uint32_t* triangles,
                            int triangleCount)
{
    for (int i = 0; i < vertexCount; ++i)
        normals[i] = Vector3f(0.0f, 0.0f, 0.0f);
    for (int t = 0; t < triangleCount; ++t)
    {
        // Widened before multiplying so that a large triangle count cannot overflow int; triangle
        // 2 reads indices 6 to 8.
        const uint32_t* corner = triangles + size_t(t) * 3;
        // Indices set without validation may name vertices that do not exist.
        if (corner[0] >= uint32_t(vertexCount) || corner[1] >= uint32_t(vertexCount) ||
            corner[2] >= uint32_t(vertexCount))
            continue;
        const Vector3f face = CalculateFaceNormal(positions[corner[0]], positions[corner[1]], positions[corner[2]]);
        for (int k = 0; k < 3; ++k)
            normals[corner[k]] += face;
    }
    for (int i = 0; i < vertexCount; ++i)
    {
        Vector3f& n = normals[i];
        const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        // A zero sum, from no faces or from opposing ones that cancel, stays zero instead of
        // dividing by zero; (0, 0, 2) becomes (0, 0, 1).
        if (length > 0.0f)
            n = n * (1.0f / length);
    }
}

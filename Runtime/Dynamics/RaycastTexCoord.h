#pragma once
#include "Runtime/Math/Vector2.h"

class Collider;

// The texture coordinate at a raycast hit of triangle `triangle` at barycentric (u, v):
// (1 - u - v) uv[i0] + u uv[i1] + v uv[i2] over the triangle's corners in the mesh of a mesh
// collider. Set 1 reads the second set, or the first when the mesh has no second; (0, 0)
// for any other collider, a collider without a mesh, a triangle the mesh does not have, or a
// mesh without the coordinates.
Vector2f CalculateRaycastTexCoord(const Collider* collider, const Vector2f& barycentric, int triangle, int uvSet);

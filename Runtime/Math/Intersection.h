#pragma once
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Math/Sphere.h"

// Conservative box-against-planes tests: false only when some checked plane has the whole box
// behind it (a box outside a frustum corner may still answer true).
bool IntersectAABBFrustum(const AABB& box, const Plane* planes);  // six planes
bool IntersectAABBPlaneBounds(const AABB& box, const Plane* planes, int planeCount);
// Plane i is checked when bit i of mask is set.
bool IntersectAABBPlaneMask(const AABB& box, const Plane* planes, unsigned int mask);

// Strict: touching does not intersect.
bool IntersectSphereAABB(const Sphere& sphere, const AABB& box);
bool IntersectAABBAABB(const AABB& a, const AABB& b);

// Slab test. tEnter is negative when the origin is inside the box.
bool IntersectRayAABB(const Ray& ray, const AABB& box, float* tEnter, float* tExit);
bool IntersectRayAABB(const Ray& ray, const AABB& box, float* tEnter);

/*
 * Tests boxes against planes, spheres, other boxes and rays, working from the centre and half
 * sizes of AABB. The plane tests share BoxBehindPlane and stop at the first plane with the whole
 * box behind it. The ray test narrows one parameter interval axis by axis and fails once it is
 * empty or behind the origin.
 */
#include "Runtime/Math/Intersection.h"

#include <cmath>

namespace
{
inline bool BoxBehindPlane(const Vector3f& center, const Vector3f& extent, const Plane& p)
{
    float distance = Dot(p.normal, center) + p.distance;
    // Half the box's width along the normal. For normal (1, 0, 0), plane distance 0, centre x -3
    // and extent 2, the sum is -3 + 2 = -1, so the box is behind; a touching box gives 0 and is
    // not.
    float radius = std::fabs(p.normal.x) * extent.x + std::fabs(p.normal.y) * extent.y + std::fabs(p.normal.z) * extent.z;
    return distance + radius < 0.0f;
}
}

bool IntersectAABBPlaneMask(const AABB& box, const Plane* planes, unsigned int mask)
{
    // Stops after the highest set bit, so planes needs entries only that far; mask 5 tests planes
    // 0 and 2.
    for (int i = 0; mask != 0; ++i, mask >>= 1)
        if ((mask & 1) && BoxBehindPlane(box.m_Center, box.m_Extent, planes[i]))
            return false;
    return true;
}

bool IntersectAABBFrustum(const AABB& box, const Plane* planes)
{
    for (int i = 0; i < 6; ++i)
        if (BoxBehindPlane(box.m_Center, box.m_Extent, planes[i]))
            return false;
    return true;
}

bool IntersectAABBPlaneBounds(const AABB& box, const Plane* planes, int planeCount)
{
    if (planeCount <= 0)
        return true;
    // Shifting a 32-bit value by 32 is undefined, so larger counts take the full mask and test the
    // first 32 planes; 3 planes give mask 7.
    unsigned int mask = planeCount >= 32 ? 0xFFFFFFFFu : (1u << planeCount) - 1u;
    return IntersectAABBPlaneMask(box, planes, mask);
}

bool IntersectSphereAABB(const Sphere& sphere, const AABB& box)
{
    return box.SqrDistance(sphere.center) < sphere.radius * sphere.radius;
}

bool IntersectAABBAABB(const AABB& a, const AABB& b)
{
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(b.m_Center[i] - a.m_Center[i]) < a.m_Extent[i] + b.m_Extent[i]))
            return false;
    return true;
}

// Distances are in multiples of the direction's length, and the outputs are written only on a hit.
bool IntersectRayAABB(const Ray& ray, const AABB& box, float* tEnter, float* tExit)
{
    float enter = -kInfinity;
    float exit = kInfinity;
    for (int i = 0; i < 3; ++i)
    {
        // A zero direction component makes both bounds infinite: the slab passes when the
        // origin lies between its planes.
        float inv = 1.0f / ray.direction[i];
        float offset = box.m_Center[i] - ray.origin[i];
        float t1 = (offset + box.m_Extent[i]) * inv;
        float t2 = (offset - box.m_Extent[i]) * inv;
        // A negative direction swaps near and far, hence the ordering. Origin 0, direction 2,
        // centre 5 and extent 1 give t1 = 3 and t2 = 2, so lo is 2 and hi is 3.
        float lo = t1 < t2 ? t1 : t2;
        float hi = t1 < t2 ? t2 : t1;
        enter = lo > enter ? lo : enter;
        exit = hi < exit ? hi : exit;
        if (enter > exit || exit < 0.0f)
            return false;
    }
    *tEnter = enter;
    *tExit = exit;
    return true;
}

bool IntersectRayAABB(const Ray& ray, const AABB& box, float* tEnter)
{
    float tExit;
    return IntersectRayAABB(ray, box, tEnter, &tExit);
}

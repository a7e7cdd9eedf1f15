#pragma once
#include "Runtime/Math/Vector3.h"

// Normal then distance: p is in front when Dot(normal, p) + distance ≥ 0.
class Plane
{
public:
    Vector3f normal;
    float distance;

    Plane() : distance(0.0f) {}
    Plane(const Vector3f& inNormal, float inDistance) : normal(inNormal), distance(inDistance) {}

    float GetDistanceToPoint(const Vector3f& p) const { return Dot(normal, p) + distance; }
};

static_assert(sizeof(Plane) == 16, "Plane is four packed floats");

#pragma once
#include "Runtime/Math/Vector3.h"

// The direction need not be unit length; distances along the ray are in units of its length.
class Ray
{
public:
    Vector3f origin;
    Vector3f direction;

    Ray() {}
    Ray(const Vector3f& inOrigin, const Vector3f& inDirection) : origin(inOrigin), direction(inDirection) {}

    Vector3f GetPoint(float t) const { return origin + direction * t; }
};

static_assert(sizeof(Ray) == 24, "Ray is origin then direction");

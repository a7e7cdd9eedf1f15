/*
 * Pairs a centre with a radius, both zero by default.
 */
#pragma once
#include "Runtime/Math/Vector3.h"

class Sphere
{
public:
    Vector3f center;
    float radius;

    Sphere() : radius(0.0f) {}
    Sphere(const Vector3f& inCenter, float inRadius) : center(inCenter), radius(inRadius) {}
};

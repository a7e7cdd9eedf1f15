#pragma once
#include "Runtime/Math/Vector3.h"

#include <cstddef>
#include <cstdint>

class Collider;

// What a physics query hit. The managed RaycastHit has this layout exactly (the collider
// there is a managed reference), so arrays of hits are copied across in one block.
struct RaycastHit
{
    Vector3f point = Vector3f(0, 0, 0);
    Vector3f normal = Vector3f(0, 0, 0);
    uint32_t faceID = 0;
    float distance = 0;
    // Weight u of the triangle's second vertex, v of its third.
    float barycentricU = 0, barycentricV = 0;
    Collider* collider = nullptr;
};

static_assert(offsetof(RaycastHit, faceID) == 24 && offsetof(RaycastHit, distance) == 28 &&
                  offsetof(RaycastHit, barycentricU) == 32 && offsetof(RaycastHit, collider) == 40 &&
                  sizeof(RaycastHit) == 48,
              "the managed RaycastHit is laid out as this on 64-bit");

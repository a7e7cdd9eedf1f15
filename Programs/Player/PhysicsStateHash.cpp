/*
 * Boils the state of the live rigid bodies down to one number, so that two runs can be compared by
 * a printed line. The bodies are gathered and sorted, and each one's floats and flags are fed in
 * turn into a single running hash, which makes the order of bodies and of fields part of the
 * result.
 */
#include "Programs/Player/PhysicsStateHash.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/Dynamics/Rigidbody.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
const uint64_t kFnvOffset = 14695981039346656037ull;
const uint64_t kFnvPrime = 1099511628211ull;

// Carries on from the hash passed in, so successive calls act as one long byte stream.
void HashBytes(uint64_t& hash, const void* data, size_t size)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i)
    {
        hash ^= bytes[i];
        hash *= kFnvPrime;
    }
}

// The floats' bits in order; false when one is not finite.
bool HashFloats(uint64_t& hash, const float* values, int count)
{
    bool finite = true;
    for (int i = 0; i < count; ++i)
    {
        // Bits are compared, not values: 0.0 and -0.0 hash differently.
        uint32_t bits;
        std::memcpy(&bits, &values[i], sizeof(bits));
        HashBytes(hash, &bits, sizeof(bits));
        // The loop goes on after a value that is not finite, so the rest still enters the hash.
        finite = finite && std::isfinite(values[i]);
    }
    return finite;
}
} // namespace

uint64_t HashPhysicsState(int& nonFinite)
{
    std::vector<Object*> objects;
    Object::FindAllDerivedObjects(ClassID_Rigidbody, &objects);
    // The hash must not depend on the order in which the search lists the objects.
    std::sort(objects.begin(), objects.end(),
              [](const Object* a, const Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    uint64_t hash = kFnvOffset;
    nonFinite = 0;
    for (Object* object : objects)
    {
        const Rigidbody& body = *static_cast<Rigidbody*>(object);
        const Vector3f position = body.GetPosition(), velocity = body.GetVelocity(),
                       angular = body.GetAngularVelocity();
        const Quaternionf rotation = body.GetRotation();
        const float values[] = {position.x, position.y, position.z, rotation.x, rotation.y, rotation.z, rotation.w,
                                velocity.x, velocity.y, velocity.z, angular.x,  angular.y,  angular.z};
        // A body counts once, however many of its 13 floats are not finite.
        if (!HashFloats(hash, values, int(sizeof(values) / sizeof(values[0]))))
            ++nonFinite;
        const unsigned char flags[] = {static_cast<unsigned char>(body.GetIsKinematic() ? 1 : 0),
                                       static_cast<unsigned char>(body.IsSleeping() ? 1 : 0)};
        HashBytes(hash, flags, sizeof(flags));
    }
    return hash;
}

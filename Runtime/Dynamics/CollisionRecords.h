#pragma once
#include "Runtime/Math/Vector3.h"

#include <cstdint>
#include <vector>

class Collider;
class Rigidbody;

// What the kit's reports queue during a step, delivered after the poses are written back.
// Every object is kept with its instance ID as well: records of the zero-length step wait
// until the next fixed step, and the pointers are only trusted once the IDs still resolve.

struct TriggerRecord
{
    uint32_t status;           // 1 entered, 2 left, 4 stays
    Collider* triggerCollider; // of the trigger shape
    Collider* otherCollider;   // of the other shape
    int triggerID, otherID;
    int otherBodyID;           // the other shape's rigidbody at the time, or 0
};

struct ContactPointRecord
{
    Collider* ownCollider;   // the pair's first shape's; null when that shape was released
    Collider* otherCollider; // the second shape's
    Vector3f point;          // world space
    Vector3f normal;         // of the point's patch, from side 1 towards side 0
    int ownID, otherID;
};

struct CollisionRecord
{
    uint32_t events;      // 2 start of touch, 4 end of touch, 8 continued touch
    uint8_t receivingSide; // the side being told, set while the record is delivered
    Rigidbody* rigidbody[2];
    Collider* collider[2];
    // Velocity of side 0 less that of side 1 (a static or missing side moves at 0).
    Vector3f relativeVelocity;
    std::vector<ContactPointRecord> contacts;
    int rigidbodyID[2], colliderID[2];
};

struct JointBreakRecord
{
    float impulse;
    int jointID;
};

// A collision as the side being told sees it: the other side's body and collider, the
// other's velocity less the receiver's, and the contacts with this and other collider
// and the normal turned towards the receiver's view. What a script's collision gets.
struct CollisionView
{
    Vector3f relativeVelocity;
    Rigidbody* rigidbody;
    Collider* collider;
    struct Contact
    {
        Vector3f point, normal;
        Collider* thisCollider;
        Collider* otherCollider;
    };
    std::vector<Contact> contacts;
};

inline CollisionView ViewFromReceivingSide(const CollisionRecord& record)
{
    const bool second = record.receivingSide == 1;
    CollisionView view;
    view.rigidbody = record.rigidbody[second ? 0 : 1];
    view.collider = record.collider[second ? 0 : 1];
    view.relativeVelocity = second ? record.relativeVelocity : -record.relativeVelocity;
    view.contacts.reserve(record.contacts.size());
    for (const ContactPointRecord& point : record.contacts)
    {
        if (second)
            view.contacts.push_back({point.point, -point.normal, point.otherCollider, point.ownCollider});
        else
            view.contacts.push_back({point.point, point.normal, point.ownCollider, point.otherCollider});
    }
    return view;
}

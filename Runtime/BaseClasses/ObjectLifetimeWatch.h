#pragma once
#include "Runtime/BaseClasses/BaseObject.h"

#include <atomic>
#include <cstdint>

namespace ObjectInternal
{
// Objects deleted so far; a watch compares it before it looks an ID up.
extern std::atomic<uint64_t> gDeletedObjectCount;
}

// For engine code that goes on with an object after a call that may run scripts (Awake,
// OnEnable, OnDisable, messages, coroutine steps, callbacks): the script may have destroyed
// the object meanwhile with DestroyImmediate. Alive answers by the instance ID, and costs one
// comparison while no object at all was deleted since the watch began. Main thread only.
class ObjectLifetimeWatch
{
public:
    explicit ObjectLifetimeWatch(const Object& object)
        : m_Object(&object), m_InstanceID(object.GetInstanceID()),
          m_Deleted(ObjectInternal::gDeletedObjectCount.load(std::memory_order_relaxed))
    {
    }
    bool Alive() const
    {
        return m_Deleted == ObjectInternal::gDeletedObjectCount.load(std::memory_order_relaxed) ||
               FindLoadedObjectByInstanceID(m_InstanceID) == m_Object;
    }
    int GetInstanceID() const { return m_InstanceID; }

private:
    const Object* m_Object;
    int m_InstanceID;
    uint64_t m_Deleted;
};

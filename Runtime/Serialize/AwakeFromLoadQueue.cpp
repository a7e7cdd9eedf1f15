#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/BaseClasses/BaseObject.h"

#include <algorithm>

namespace
{
// A class without a registered name of its own here; its objects have a queue of their own.
const int kClassID156 = 156;
}

LoadedObjectAwakeQueue::QueueIndex LoadedObjectAwakeQueue::QueueForClassID(int classID)
{
    if (classID == ClassID(MonoBehaviour))
        return kScriptQueue;
    if (classID == kClassID156)
        return kClass156Queue;
    if (classID == ClassID(Rigidbody))
        return kRigidbodyQueue;
    if (classID == ClassID(GameObject) || Object::IsDerivedFromClassID(classID, ClassID(Component)))
        return kGameObjectAndComponentQueue;
    return kAssetQueue;
}

void LoadedObjectAwakeQueue::Reserve(size_t count)
{
    for (std::vector<Item>& queue : m_Queues)
        queue.reserve(count);
}

void LoadedObjectAwakeQueue::Add(Object& object)
{
    const int classID = object.GetClassID();
    m_Queues[QueueForClassID(classID)].push_back(Item{object.GetInstanceID(), classID});
}

size_t LoadedObjectAwakeQueue::GetItemCount() const
{
    size_t count = 0;
    for (const std::vector<Item>& queue : m_Queues)
        count += queue.size();
    return count;
}

void LoadedObjectAwakeQueue::AwakeSorted(int awakeMode) { AwakeQueues(awakeMode, true); }

void LoadedObjectAwakeQueue::AwakeInOrder(int awakeMode) { AwakeQueues(awakeMode, false); }

void LoadedObjectAwakeQueue::AwakeQueues(int awakeMode, bool sorted)
{
    for (std::vector<Item>& queue : m_Queues)
    {
        if (sorted)
            std::sort(queue.begin(), queue.end(),
                      [](const Item& a, const Item& b) { return a.instanceID < b.instanceID; });
        for (size_t i = 0; i < queue.size(); ++i)
        {
            // Resolved afresh: an earlier Awake may have destroyed it; a stored object that
            // is not in memory is loaded again.
            Object* object = PPtr<Object>::FromInstanceID(queue[i].instanceID);
            if (object != nullptr)
                object->Awake(awakeMode);
        }
    }
}

void CallAwake(Object& object, int awakeMode) { object.Awake(awakeMode); }

#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/Transform/Transform.h"

#include <algorithm>

namespace
{
// A class without a registered name of its own here; its objects have a queue of their own.
const int kClassID156 = 156;

// The queues' storage outlives each queue, one set per thread. Reserving room for every
// object in each of the five queues takes fresh pages from the system for every load or
// instantiation and gives them back at its end; on this kind of machine the faults, and
// the address-space flush when the heap shrinks, cost several times the awaking itself
// and slow down every look-up that follows. Larger queues are not kept.
const size_t kMaxKeptEntriesPerQueue = size_t(1) << 16;

struct KeptQueues
{
    std::vector<LoadedObjectAwakeQueue::Item> queues[LoadedObjectAwakeQueue::kQueueCount];
    bool full = false;
};

KeptQueues& GetKeptQueues()
{
    static thread_local KeptQueues kept;
    return kept;
}

bool IDBefore(const LoadedObjectAwakeQueue::Item& a, const LoadedObjectAwakeQueue::Item& b)
{
    return a.instanceID < b.instanceID;
}

// New run-time IDs descend, so objects queued in the order they were made come in exactly
// reversed; a stored file's objects, read in local-ID order, come in already sorted.
void SortByInstanceID(std::vector<LoadedObjectAwakeQueue::Item>& queue)
{
    if (std::is_sorted(queue.begin(), queue.end(), IDBefore))
        return;
    if (std::is_sorted(queue.rbegin(), queue.rend(), IDBefore))
        std::reverse(queue.begin(), queue.end());
    else
        std::sort(queue.begin(), queue.end(), IDBefore);
}
}

LoadedObjectAwakeQueue::LoadedObjectAwakeQueue()
{
    KeptQueues& kept = GetKeptQueues();
    if (!kept.full)
        return;
    for (int index = 0; index < kQueueCount; ++index)
        m_Queues[index].swap(kept.queues[index]);
    kept.full = false;
}

LoadedObjectAwakeQueue::~LoadedObjectAwakeQueue()
{
    KeptQueues& kept = GetKeptQueues();
    if (kept.full)
        return;
    for (const std::vector<Item>& queue : m_Queues)
        if (queue.capacity() > kMaxKeptEntriesPerQueue)
            return;
    for (int index = 0; index < kQueueCount; ++index)
    {
        m_Queues[index].clear();
        m_Queues[index].swap(kept.queues[index]);
    }
    kept.full = true;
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
    if (sorted)
        for (std::vector<Item>& queue : m_Queues)
            SortByInstanceID(queue);
    // A component may awake before its transform, and its Awake may walk the transform's
    // father chain before the transform's own Awake repairs it; stored data can make that
    // chain loop. So every loaded transform of the batch cuts such a loop first, in the
    // order they would awake; the rest of its repairs wait for its Awake.
    if ((awakeMode & kDidLoadFromDisk) != 0)
        for (const Item& item : m_Queues[kGameObjectAndComponentQueue])
            if (Object::IsDerivedFromClassID(item.classID, ClassID(Transform)))
                if (Transform* transform = dynamic_cast<Transform*>(FindLoadedObjectByInstanceID(item.instanceID)))
                    transform->CutLoadedFatherLoop();
    for (std::vector<Item>& queue : m_Queues)
    {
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

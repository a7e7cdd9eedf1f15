#pragma once
#include "Runtime/Serialize/SerializeTypes.h"

#include <cstddef>
#include <vector>

class Object;

// Objects that became live together (a level, a bundle, the clones of one instantiation)
// are awoken only once all of them exist, queue by queue, so that what an object depends
// on is awake first: assets, then rigid bodies, then game objects and components, then
// the class-156 objects, then scripts. Entries are plain (instance ID, class ID) records;
// objects are resolved again when they are awoken, so one destroyed meanwhile is skipped.
//
//     LoadedObjectAwakeQueue queue;
//     queue.Reserve(objects.size());
//     for (Object* object : objects)
//         queue.Add(*object);
//     queue.AwakeSorted(kDidLoadFromDisk | kDidLoadThreaded);
class LoadedObjectAwakeQueue
{
public:
    // The queues in the order they are awoken.
    enum QueueIndex
    {
        kAssetQueue = 0,
        kRigidbodyQueue = 1,
        kGameObjectAndComponentQueue = 2,
        kClass156Queue = 3,
        kScriptQueue = 4,
        kQueueCount = 5
    };

    struct Item
    {
        SInt32 instanceID;
        SInt32 classID;
    };

    // Takes the storage a finished queue of this thread left behind, if any.
    LoadedObjectAwakeQueue();
    // Leaves its storage to the next queue of this thread.
    ~LoadedObjectAwakeQueue();
    LoadedObjectAwakeQueue(const LoadedObjectAwakeQueue&) = delete;
    LoadedObjectAwakeQueue& operator=(const LoadedObjectAwakeQueue&) = delete;

    // Room for count entries in each queue, so that adding does not reallocate.
    void Reserve(size_t count);
    // Appends the object to the queue of its class.
    void Add(Object& object);

    // Each queue in order, its entries by ascending instance ID.
    void AwakeSorted(int awakeMode);
    // Each queue in order, its entries in the order they were added.
    void AwakeInOrder(int awakeMode);

    static QueueIndex QueueForClassID(int classID);

    const std::vector<Item>& GetQueue(QueueIndex index) const { return m_Queues[index]; }
    size_t GetItemCount() const;

private:
    void AwakeQueues(int awakeMode, bool sorted);

    std::vector<Item> m_Queues[kQueueCount];
};

// Awakes one object; the persistent manager's single loads use it.
void CallAwake(Object& object, int awakeMode);

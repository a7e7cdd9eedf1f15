#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/LogAssert.h"

#include <memory>

namespace
{
// The script runtime's collector runs only once the runtime is up. Tearing down and
// rebuilding script instances comes with the script behaviours; until then, the null
// entries' documented behaviour holds.
void CollectScriptGarbage()
{
    if (GetScriptRuntimeState() == kScriptRuntimeStarted)
        CollectAllGarbage();
}
const ScriptCollectionHooks kDefaultHooks = {&CollectScriptGarbage, nullptr, nullptr};
const ScriptCollectionHooks* gHooks = &kDefaultHooks;

// The marks the collection keeps in each object's collector bits.
enum
{
    kReached = 1,
    kDone = 2,
    kWrapperCollected = 4
};

// The remap pass of a collection only reads references.
const TransferOptions kCollectorTransferOptions = TransferOptions(0x2002000);

bool IsMarked(const Object& object) { return (object.GetCollectorMarks() & kReached) != 0; }
bool IsDone(const Object& object) { return (object.GetCollectorMarks() & kDone) != 0; }
void AddMarks(Object& object, int marks) { object.SetCollectorMarks(object.GetCollectorMarks() | marks); }

bool IsScriptBehaviour(const Object& object) { return IsDerivedFromClassID(&object, ClassID(MonoBehaviour)); }

// The behaviour's game object when it is loaded; a collection loads nothing.
bool HasLoadedGameObject(const Object& behaviour)
{
    const int id = static_cast<const Component&>(behaviour).GetGameObjectInstanceID();
    return id != 0 && FindLoadedObjectByInstanceID(id) != nullptr;
}

// The component of an entry when it is loaded, without loading it.
Object* LoadedComponent(const GameObject::ComponentPair& entry)
{
    if (entry.component.IsResolved())
        return static_cast<Component*>(entry.component);
    return FindLoadedObjectByInstanceID(entry.component.GetInstanceID());
}

int LoadedObjectCount() { return int(ObjectInternal::gInstanceIDToObject.Size()); }

// Loaded objects lie scattered in memory: the walks over them read each one this many
// steps ahead, so that the reads overlap instead of waiting one at a time.
const size_t kReadAhead = 8;
// Remap passes run before the references they visited are resolved.
const size_t kPassesPerBatch = 16;

inline void PrefetchObject(const Object* object) { __builtin_prefetch(object); }

// The map's table, for the IDs no run holds, and the growing step of an append: out of
// line, so that a reference the runs answer costs the remap pass no saved registers.
__attribute__((noinline)) Object* FindInTable(SInt32 id) { return ObjectInternal::gInstanceIDToObject.FindInTable(id); }
__attribute__((noinline)) void AppendGrowing(std::vector<Object*>& list, Object* object) { list.push_back(object); }

template<class T>
inline void PrefetchAhead(const std::vector<T*>& objects, size_t i)
{
    if (i + kReadAhead < objects.size())
        PrefetchObject(objects[i + kReadAhead]);
}

// A collection's lists, kept from one collection to the next. Made afresh each time, they
// came from memory the allocator had just given back to the system, and the collection
// paid a page fault for every 4 KB of them.
struct CollectionLists
{
    std::vector<Object*> objects;
    std::vector<Object*> roots;
    std::vector<Object*> wrapped;
    std::vector<GameObject*> gameObjects;
    std::vector<Object*> weakened;
    std::vector<int> unload;
    // The noted objects themselves, valid while the map changes only by their deletion.
    std::vector<Object*> unloadObjects;
    std::vector<int> standalone;
    std::vector<int> restore;
    GarbageCollector collector;
    bool inUse = false;

    void Clear()
    {
        objects.clear();
        roots.clear();
        wrapped.clear();
        gameObjects.clear();
        weakened.clear();
        unload.clear();
        unloadObjects.clear();
        standalone.clear();
        restore.clear();
        collector.m_Stack.clear();
        collector.m_Resolved.clear();
    }
    void Release()
    {
        Free(objects);
        Free(roots);
        Free(wrapped);
        Free(gameObjects);
        Free(weakened);
        Free(unload);
        Free(unloadObjects);
        Free(standalone);
        Free(restore);
        Free(collector.m_Stack);
        Free(collector.m_Resolved);
    }
    template<class T>
    static void Free(std::vector<T>& list)
    {
        std::vector<T>().swap(list);
    }
};

// The kept lists, or fresh ones for a collection started inside another (from a hook).
class CollectionListsInUse
{
public:
    CollectionListsInUse()
    {
        static CollectionLists* kept = new CollectionLists();
        if (kept->inUse)
        {
            m_Own = std::make_unique<CollectionLists>();
            m_Lists = m_Own.get();
        }
        else
        {
            m_Lists = kept;
            m_Lists->Clear();
        }
        m_Lists->inUse = true;
    }
    ~CollectionListsInUse()
    {
        // Lists much longer than the objects left (a level was unloaded) would only hold
        // memory until the next collection.
        if (m_Lists->objects.capacity() > 4 * ObjectInternal::gInstanceIDToObject.Size() + 4096)
            m_Lists->Release();
        else
            m_Lists->Clear();
        m_Lists->inUse = false;
    }
    CollectionListsInUse(const CollectionListsInUse&) = delete;
    CollectionListsInUse& operator=(const CollectionListsInUse&) = delete;
    CollectionLists& operator*() const { return *m_Lists; }

private:
    std::unique_ptr<CollectionLists> m_Own;
    CollectionLists* m_Lists;
};

inline void MarkObjectInline(GarbageCollector& collector, Object& object)
{
    if (object.SkipsReferenceTraversal())
    {
        AddMarks(object, kReached | kDone);
        return;
    }
    AddMarks(object, kReached);
    collector.m_Stack.push_back(&object);
}

// Marks the loaded objects the collector's passes visited since the last call.
void MarkVisited(GarbageCollector& collector)
{
    for (Object* object : collector.m_Resolved)
    {
        if (!IsMarked(*object))
            MarkObjectInline(collector, *object);
    }
    collector.m_Resolved.clear();
}
}

void SetScriptCollectionHooks(const ScriptCollectionHooks* hooks) { gHooks = hooks ? hooks : &kDefaultHooks; }
const ScriptCollectionHooks* GetScriptCollectionHooks() { return gHooks; }

SInt32 GarbageCollector::GenerateInstanceID(SInt32 oldInstanceID, TransferMetaFlags)
{
    // The map stands still during the passes, so the look-up may come at once; the
    // object itself is read only after the batch.
    if (oldInstanceID != 0)
    {
        Object* object = ObjectInternal::gInstanceIDToObject.FindInRuns(oldInstanceID);
        if (object == nullptr)
            object = FindInTable(oldInstanceID);
        if (object != nullptr)
        {
            PrefetchObject(object);
            if (m_Resolved.size() == m_Resolved.capacity())
                AppendGrowing(m_Resolved, object);
            else
                m_Resolved.push_back(object);
        }
    }
    return oldInstanceID;
}

void MarkObject(GarbageCollector& collector, Object& object) { MarkObjectInline(collector, object); }

void MarkFromRoots(GarbageCollector& collector, const std::vector<Object*>& objects, bool followComponents)
{
    for (size_t i = 0; i < objects.size(); ++i)
    {
        PrefetchAhead(objects, i);
        Object* object = objects[i];
        GameObject* gameObject = dynamic_pptr_cast<GameObject>(object);
        if (gameObject != nullptr && followComponents && !gameObject->IsPersistent())
        {
            AddMarks(*gameObject, kReached | kDone);
            for (const GameObject::ComponentPair& entry : gameObject->GetComponentContainerInternal())
            {
                Object* component = LoadedComponent(entry);
                if (component == nullptr || IsMarked(*component))
                    continue;
                // A transform's references are its hierarchy, whose game objects are
                // roots of their own.
                if (component->GetClassID() == ClassID(Transform))
                    AddMarks(*component, kReached | kDone);
                else
                    MarkObjectInline(collector, *component);
            }
        }
        else if (object != nullptr && !IsMarked(*object))
        {
            MarkObject(collector, *object);
        }
    }

    while (!collector.m_Stack.empty())
    {
        for (size_t pass = 0; pass < kPassesPerBatch && !collector.m_Stack.empty(); ++pass)
        {
            Object* object = collector.m_Stack.back();
            collector.m_Stack.pop_back();
            if (object == nullptr)
                continue;
            PPtrRemapTransfer transfer(collector, false, kCollectorTransferOptions);
            object->TransferPPtrRemap(transfer);
            AddMarks(*object, kReached | kDone);
        }
        MarkVisited(collector);
    }
}

void GarbageCollectSharedAssets(bool keepScriptReferenced)
{
    const int countBefore = LoadedObjectCount();
    const ScriptCollectionHooks* hooks = gHooks;

    const CollectionListsInUse inUse;
    CollectionLists& lists = *inUse;
    std::vector<Object*>& objects = lists.objects;
    Object::FindAllDerivedObjects(ClassID(Object), &objects);
    const uint64_t walkedAt = ObjectInternal::gInstanceIDToObject.Changes();
    std::vector<Object*>& roots = lists.roots;
    std::vector<Object*>& wrapped = lists.wrapped;
    std::vector<GameObject*>& gameObjects = lists.gameObjects;
    for (size_t i = 0; i < objects.size(); ++i)
    {
        PrefetchAhead(objects, i);
        Object* object = objects[i];
        object->SetCollectorMarks(0);
        if (object->GetScriptHandle() != 0)
            wrapped.push_back(object);
        const bool dontSave = (object->GetHideFlags() & kDontSave) != 0;
        const int classID = object->GetClassID();
        if (Object::IsDerivedFromClassID(classID, ClassID(GameObject)))
        {
            GameObject* gameObject = static_cast<GameObject*>(object);
            gameObjects.push_back(gameObject);
            if (!gameObject->IsPersistent() || dontSave)
                roots.push_back(object);
        }
        else if (classID == ClassID(AssetBundle) || dontSave)
        {
            roots.push_back(object);
        }
    }
    for (int i = 0; i < kManagerCount; ++i)
    {
        if (GameManager* manager = GetManagerAtIndex(i))
            roots.push_back(manager);
    }

    GarbageCollector& collector = lists.collector;
    MarkFromRoots(collector, roots, true);

    // Wrappers that only the engine holds may go in the script collection; those that
    // survive it are held by scripts, and so are their objects.
    std::vector<Object*>& weakened = lists.weakened;
    for (Object* object : wrapped)
    {
        if (IsScriptBehaviour(*object) && IsDone(*object))
            continue;
        object->WeakenScriptObjectHandle();
        weakened.push_back(object);
    }
    if (hooks != nullptr && hooks->collectGarbage != nullptr)
        hooks->collectGarbage();
    for (Object* object : weakened)
    {
        if (object->RecreateScriptObjectHandle())
        {
            if (keepScriptReferenced && !IsMarked(*object))
                MarkObject(collector, *object);
        }
        else if (IsScriptBehaviour(*object))
        {
            AddMarks(*object, kWrapperCollected);
        }
    }
    MarkFromRoots(collector, std::vector<Object*>(), false);

    LockObjectMap();
    for (size_t i = 0; i < gameObjects.size(); ++i)
    {
        PrefetchAhead(gameObjects, i);
        GameObject* gameObject = gameObjects[i];
        if (!IsDone(*gameObject))
            DeleteGameObjectAndComponents(*gameObject);
    }

    std::vector<int>& unload = lists.unload;
    std::vector<Object*>& unloadObjects = lists.unloadObjects;
    std::vector<int>& standalone = lists.standalone;
    std::vector<int>& restore = lists.restore;
    // A map that has not changed since the first walk holds the same objects in the same
    // order: walking it again would find the same list.
    if (ObjectInternal::gInstanceIDToObject.Changes() != walkedAt)
    {
        objects.clear();
        Object::FindAllDerivedObjects(ClassID(Object), &objects);
    }
    for (size_t i = 0; i < objects.size(); ++i)
    {
        PrefetchAhead(objects, i);
        Object* object = objects[i];
        // Done, with its wrapper (if any) alive: none of the cases below, whatever its class.
        const int marks = object->GetCollectorMarks();
        if ((marks & kDone) != 0 && (marks & kWrapperCollected) == 0)
            continue;
        const int classID = object->GetClassID();
        const bool scriptBehaviour = Object::IsDerivedFromClassID(classID, ClassID(MonoBehaviour));
        if (!scriptBehaviour && !IsDone(*object))
        {
            if (classID == ClassID(GameObject))
                ErrorStringObject("Marking game object for unloading BUG", object);
            else
            {
                unload.push_back(object->GetInstanceID());
                unloadObjects.push_back(object);
            }
        }
        else if (scriptBehaviour && !HasLoadedGameObject(*object) && !IsDone(*object))
        {
            standalone.push_back(object->GetInstanceID());
        }
        else if (scriptBehaviour && (object->GetCollectorMarks() & kWrapperCollected) != 0)
        {
            if (HasLoadedGameObject(*object) && hooks != nullptr && hooks->rebuildScriptInstance != nullptr)
                hooks->rebuildScriptInstance(*object);
            restore.push_back(object->GetInstanceID());
        }
    }
    uint64_t unchangedAt = ObjectInternal::gInstanceIDToObject.Changes();

    for (int id : standalone)
    {
        Object* behaviour = FindLoadedObjectByInstanceID(id);
        if (behaviour == nullptr)
            continue;
        const bool mayDelete = hooks == nullptr || hooks->teardownBeforeUnload == nullptr ||
                               hooks->teardownBeforeUnload(*behaviour);
        // The disable calls may have destroyed it.
        if (mayDelete)
            Object::DeleteWithAllocator(FindLoadedObjectByInstanceID(id));
    }
    PersistentManager* persistent = GetPersistentManagerPtr();
    for (int id : restore)
    {
        Object* behaviour = FindLoadedObjectByInstanceID(id);
        if (behaviour == nullptr)
            continue;
        if (HasLoadedGameObject(*behaviour))
        {
            if (persistent != nullptr)
                persistent->ReloadFromDisk(behaviour);
        }
        else
        {
            Object::DeleteWithAllocator(behaviour);
        }
    }
    // While the map changed only by the deletions below (one change each), every noted
    // object is still loaded as it was noted; once anything else changed it (a teardown
    // above, a destructor that deleted or made objects), each ID is looked up again.
    bool asNoted = true;
    for (size_t i = 0; i < unload.size(); ++i)
    {
        asNoted = asNoted && ObjectInternal::gInstanceIDToObject.Changes() == unchangedAt;
        Object* object;
        if (asNoted)
        {
            if (i + kReadAhead < unload.size())
                PrefetchObject(unloadObjects[i + kReadAhead]);
            object = unloadObjects[i];
        }
        else
        {
            // The map's slot or bucket two strides ahead, the object one stride ahead.
            if (i + 2 * kReadAhead < unload.size())
                ObjectInternal::gInstanceIDToObject.PrefetchFind(unload[i + 2 * kReadAhead]);
            if (i + kReadAhead < unload.size())
                PrefetchObject(FindLoadedObjectByInstanceID(unload[i + kReadAhead]));
            object = FindLoadedObjectByInstanceID(unload[i]);
        }
        if (object != nullptr && !IsDone(*object) && (object->GetHideFlags() & kDontSave) == 0)
        {
            Object::DeleteWithAllocator(object);
            ++unchangedAt;
        }
    }

    const int countNow = LoadedObjectCount();
    ConsolePrintf("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n",
                  countBefore - countNow, countNow);
    UnlockObjectMap();
    // After the map's lock: a read on the loading thread holds the persistent manager's lock
    // and then takes the map's, so holding them the other way round could deadlock. Closing
    // files reads nothing of the map, and only this thread changes it.
    if (persistent != nullptr)
        persistent->UnloadNonDirtyStreams();
}

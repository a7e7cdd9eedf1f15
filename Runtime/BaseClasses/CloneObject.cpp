/*
 * Clones an object, or the whole hierarchy under its game object, by creating one empty object per
 * member, copying each source's serialized bytes into its clone and then redirecting the
 * references. The steps share a CloneMap of instance ID pairs: CloneObjectSet fills it and
 * AwakeClonedObjects walks it at the end. The suffix and the placement come between the two, so
 * scripts run by Awake already see the renamed and placed clone.
 */
#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/BlockMemoryCacher.h"
#include "Runtime/Utilities/BlockMemoryArena.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>

namespace
{
// Appended without a space, and once more for a clone of a clone: "Tree" becomes "Tree(Clone)",
// then "Tree(Clone)(Clone)".
const char kCloneSuffix[] = "(Clone)";
// Flagged references (0x4) are cleared; the rest is redirected to the clones when it
// points into the set, kept otherwise, except a father outside the set (0x80), which
// makes the clone of a child a root.
const int kCloneRemapFunctorFlags = 0x6;
const size_t kHierarchyReserve = 64;

// Prefers the object in memory and turns to the persistent manager only when it is not loaded. The
// result can still be null; the loops over the map skip such entries.
Object* ResolveObject(int instanceID)
{
    Object* object = FindLoadedObjectByInstanceID(instanceID);
    return object != nullptr ? object : ReadObjectFromPersistentManager(instanceID);
}

void AppendComponents(GameObject& gameObject, std::vector<Object*>& objects)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (Component* component = gameObject.GetComponentPtrAtIndex(i))
            objects.push_back(component);
    }
}

void AppendCloneSuffix(Object& clone)
{
    // Works on a copy of the name, since SetName may overwrite the storage GetName points into.
    // For a component both calls go to its game object, so that is what gets the suffix.
    std::string name = clone.GetName();
    name += kCloneSuffix;
    clone.SetName(name.c_str());
}

// The source's stored form, read into the clone. The stream is rewritten from its start
// for every object, so it only ever holds one object's bytes.
void CopyThroughStream(Object& source, Object& clone, BlockMemoryCacher& cacher)
{
    BinaryWriteTransfer write(kNoTransferOptions);
    CacheWrapWriter& writer = write.GetCachedWriter();
    writer.Init(cacher);
    source.TransferBinaryWrite(write);
    // The length read below comes from the cacher, so the write has to be completed first. After a
    // failure the clone keeps the state it was created with, and the cloning of the set goes on.
    if (!writer.CompleteWriting())
    {
        TOLVU_LOG("Error while writing serialized data.", kError, source.GetInstanceID());
        return;
    }

    BinaryReadTransfer read(kNoTransferOptions);
    CacheWrapReader& reader = read.GetCachedReader();
    reader.Init(cacher, 0, cacher.GetFileLength(), kNoTransferOptions);
    clone.TransferBinaryRead(read);
    reader.End();
    if (reader.HasFailed())
        TOLVU_LOG("Error while reading serialized data.", kError, source.GetInstanceID());
}

void DestroyClones(const CloneMap& map)
{
    for (const std::pair<SInt32, SInt32>& pair : map)
        DestroySingleObject(FindLoadedObjectByInstanceID(pair.second));
}
}

void CollectHierarchyObjects(Transform* root, std::vector<Object*>& objects)
{
    // An explicit stack: deep hierarchies need no deep recursion.
    std::vector<Transform*> pending;
    if (root != nullptr)
        pending.push_back(root);
    // With root A, its children B and C, and D under B: popping A pushes C then B, popping B
    // pushes D, and the result runs A, B, D, C.
    while (!pending.empty())
    {
        Transform* transform = pending.back();
        pending.pop_back();
        GameObject* gameObject = transform->GetGameObjectPtr();
        // The children are skipped as well, since they are pushed further down.
        if (gameObject == nullptr)
            continue;
        objects.push_back(gameObject);
        AppendComponents(*gameObject, objects);
        // Reversed onto the stack, so the first child comes out first.
        const Transform::TransformComList& children = transform->GetChildrenInternal();
        for (size_t i = children.size(); i > 0; --i)
        {
            if (Transform* child = children[i - 1])
                pending.push_back(child);
        }
    }
}

Object* CloneObjectSet(Object& source, CloneMap& map)
{
    // A component stands for its game object, so asking for any of its components clones the same
    // set. A source that is neither, or a component without a game object, is cloned alone.
    GameObject* root = dynamic_pptr_cast<GameObject>(&source);
    if (root == nullptr)
    {
        if (Component* component = dynamic_pptr_cast<Component>(&source))
            root = component->GetGameObjectPtr();
    }

    std::vector<Object*> objects;
    if (root != nullptr)
    {
        objects.reserve(kHierarchyReserve);
        if (Transform* transform = static_cast<Transform*>(root->FindComponentOfClass(ClassID(Transform))))
            CollectHierarchyObjects(transform, objects);
        else
        {
            objects.push_back(root);
            AppendComponents(*root, objects);
        }
    }
    else
        objects.push_back(&source);

    map.clear();
    map.reserve(objects.size());
    int failedClassID = -1;
    // Held across the whole loop because each object is created with kCreateNoLock. A failure
    // leaves by break, not return, so that the unlock below still runs.
    LockObjectMap();
    for (Object* object : objects)
    {
        Object* clone = Object::CreateByClassID(object->GetClassID(), 0, nullptr, kCreateNoLock);
        if (clone == nullptr)
        {
            failedClassID = object->GetClassID();
            break;
        }
        map.push_back(std::make_pair(object->GetInstanceID(), clone->GetInstanceID()));
    }
    UnlockObjectMap();
    if (failedClassID != -1)
    {
        // Half a hierarchy would hold references to originals where clones belong.
        DestroyClones(map);
        map.clear();
        TOLVU_LOG(Format("Can't clone '%s': an object of class '%s' can't be produced.", source.GetName(),
                         Object::ClassIDToString(failedClassID).c_str()),
                  kError, source.GetInstanceID());
        return nullptr;
    }
    // Orders by source ID, which the binary search at the end relies on: (10, -4), (6, -6) becomes
    // (6, -6), (10, -4).
    std::sort(map.begin(), map.end());

    Object* result = nullptr;
    {
        TemporaryAllocator allocator(GetTemporaryArena());
        // One cacher serves all the copies. The allocator it draws on is declared first and so
        // outlives it.
        BlockMemoryCacher cacher(allocator);
        for (const std::pair<SInt32, SInt32>& pair : map)
        {
            Object* original = ResolveObject(pair.first);
            Object* clone = ResolveObject(pair.second);
            if (original == nullptr || clone == nullptr)
                continue;
            CopyThroughStream(*original, *clone, cacher);
            // Every cloned game object starts active, whatever its source was.
            if (GameObject* gameObject = dynamic_pptr_cast<GameObject>(clone))
                gameObject->SetIsActiveInternal(true);
        }
        // Reading brought the source's references into the clone, so remapping has to follow the
        // copy; done earlier, it would be overwritten.
        for (const std::pair<SInt32, SInt32>& pair : map)
        {
            if (Object* clone = ResolveObject(pair.second))
                RemapPPtrs(*clone, map, kCloneRemapFunctorFlags);
        }
    }

    auto found = std::lower_bound(map.begin(), map.end(), source.GetInstanceID(),
                                  [](const std::pair<SInt32, SInt32>& entry, SInt32 id) { return entry.first < id; });
    if (found != map.end() && found->first == source.GetInstanceID())
        result = ResolveObject(found->second);
    return result;
}

Object* CloneObjectAt(Object& source, const Vector3f& position, const Quaternionf& rotation, CloneMap& map)
{
    Object* clone = CloneObjectSet(source, map);
    if (clone == nullptr)
        return nullptr;

    // The placement goes to the Transform of the clone's game object, even when the clone is a
    // component. A clone without one is only renamed.
    GameObject* target = dynamic_pptr_cast<GameObject>(clone);
    if (target == nullptr)
    {
        if (Component* component = dynamic_pptr_cast<Component>(clone))
            target = component->GetGameObjectPtr();
    }
    Transform* transform =
        target != nullptr ? static_cast<Transform*>(target->FindComponentOfClass(ClassID(Transform))) : nullptr;
    AppendCloneSuffix(*clone);
    if (transform != nullptr)
    {
        transform->SetPosition(position);
        transform->SetRotation(rotation);
    }
    return clone;
}

namespace
{
// The clones' Awake runs scripts, which may destroy the clone itself: it is looked up again.
Object* AwakeAndResolveClone(Object* clone, CloneMap& map)
{
    // The ID is taken before Awake, after which the pointer may dangle. A failed creation leaves
    // the map empty, so nothing is queued and null is returned.
    const int instanceID = clone != nullptr ? clone->GetInstanceID() : 0;
    AwakeClonedObjects(map);
    return instanceID != 0 ? FindLoadedObjectByInstanceID(instanceID) : nullptr;
}
}

Object* InstantiateObject(Object& source)
{
    CloneMap map;
    Object* clone = CloneObjectSet(source, map);
    if (clone != nullptr)
        AppendCloneSuffix(*clone);
    return AwakeAndResolveClone(clone, map);
}

Object* InstantiateObjectAt(Object& source, const Vector3f& position, const Quaternionf& rotation)
{
    CloneMap map;
    Object* clone = CloneObjectAt(source, position, rotation, map);
    return AwakeAndResolveClone(clone, map);
}

void AwakeClonedObjects(CloneMap& map)
{
    LoadedObjectAwakeQueue queue;
    queue.Reserve(map.size());
    // All clones are queued before the first is awoken, so no Awake runs while others still wait
    // for their hide flags to be cleared.
    for (const std::pair<SInt32, SInt32>& pair : map)
    {
        if (Object* clone = ResolveObject(pair.second))
        {
            clone->SetHideFlags(0);
            queue.Add(*clone);
        }
    }
    queue.AwakeInOrder(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

/*
 * Gives engine objects their managed counterparts and cuts them loose again. A conversion first
 * looks for a wrapper cached on the object; failing that, it allocates one from the vtable of the
 * class ID and links it under the object map lock, where a second check settles races between
 * threads. Lookups by instance ID end in the same conversion. Native records that are not engine
 * objects use a simpler pairing: a GC handle on the native side and a back pointer in the managed
 * object's first field.
 */
#include "Runtime/Mono/ScriptingObjectLink.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ObjectServices.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"

#include <cstring>
#include <vector>

namespace
{
uint32_t NewPinnedHandle(MonoObject* wrapper)
{
    // The 1 asks for a pinned handle, so the collector neither frees nor moves the wrapper while
    // the handle exists.
    return mono_gchandle_new(wrapper, 1);
}

uint32_t NewWeakHandle(MonoObject* wrapper, bool trackResurrection)
{
    return mono_gchandle_new_weakref(wrapper, trackResurrection);
}

void FreeHandle(uint32_t handle)
{
    mono_gchandle_free(handle);
}

MonoObject* HandleTarget(uint32_t handle)
{
    return mono_gchandle_get_target(handle);
}

void SetWrapperObject(MonoObject* wrapper, Object* object)
{
    WriteManagedWrapperLink(wrapper, object);
}

// Filled by position, so the order here has to match the members of ScriptObjectHandleFunctions.
// It has static lifetime because only its address is handed over.
const ScriptObjectHandleFunctions kHandleFunctions = {&NewPinnedHandle, &NewWeakHandle, &FreeHandle, &HandleTarget,
                                                      &SetWrapperObject};

MonoVTable* ClassIDToVTable(int classID)
{
    MonoManager* manager = GetMonoManagerPtr();
    // With a table size of 200, the manager's check lets IDs up to 199 through and 200 gives null.
    if (g_ClassIDToVTable == nullptr || classID < 0 || (manager && size_t(classID) >= manager->GetClassIDTableSize()))
        return nullptr;
    return g_ClassIDToVTable[classID];
}

struct ObjectMapLock
{
    ObjectMapLock() { LockObjectMap(); }
    ~ObjectMapLock() { UnlockObjectMap(); }
};
}

void InstallScriptObjectHandleFunctions()
{
    SetScriptObjectHandleFunctions(&kHandleFunctions);
}

void InstallScriptObjectLink()
{
    InstallScriptObjectHandleFunctions();
    // The current hooks are read, changed in one member and written back, so the other hooks keep
    // their values.
    AssemblyReloadHooks hooks = GetAssemblyReloadHooks();
    hooks.unlinkAllWrappers = &UnlinkAllManagedWrappers;
    SetAssemblyReloadHooks(hooks);
}

MonoObject* NativeObjectToManaged(Object* object)
{
    if (object == nullptr)
        return nullptr;
    // Read without the mutex: a wrapper once linked stays until the object is destroyed.
    if (MonoObject* existing = object->GetCachedScriptObject())
        return existing;
    // A script component's wrapper is its script instance, which only the behaviour makes.
    const int classID = object->GetClassID();
    if (classID == ClassID(MonoBehaviour))
        return nullptr;
    MonoVTable* vtable = ClassIDToVTable(classID);
    if (vtable == nullptr)
        return nullptr;
    // No managed constructor runs for a wrapper.
    MonoObject* wrapper = mono_object_new_specific(vtable);
    // Another thread may have linked its own wrapper meanwhile, so the result of
    // LinkManagedWrapper is returned and not the local pointer.
    return wrapper ? LinkManagedWrapper(wrapper, object) : nullptr;
}

bool MakeManagedWrapperAndNameAhead(Object& object)
{
    if (NativeObjectToManaged(&object) == nullptr)
        return false;
    MakeSharedManagedStringAhead(object.GetName());
    return true;
}

MonoObject* LinkManagedWrapper(MonoObject* wrapper, Object* object)
{
    if (wrapper == nullptr || object == nullptr)
        return nullptr;
    // SetScriptObject pins through these functions, so they are installed here when linking
    // happens before InstallScriptObjectLink has run.
    if (GetScriptObjectHandleFunctions() == nullptr)
        InstallScriptObjectHandleFunctions();
    ObjectMapLock lock;
    // Two threads can both have seen no wrapper in NativeObjectToManaged. The second to get the
    // lock finds the first one's wrapper here and returns it.
    if (MonoObject* existing = object->GetCachedScriptObject())
        return existing; // the new one is left to the collector
    // SetScriptObject pins the wrapper and writes its link fields.
    object->SetScriptObject(wrapper);
    return wrapper;
}

MonoObject* InstanceIDToManagedObject(int instanceID, bool threadSafe)
{
    if (instanceID == 0)
        return nullptr;
    if (!threadSafe)
        return NativeObjectToManaged(PPtr<Object>::FromInstanceID(instanceID));
    {
        // NativeObjectToManaged can take this lock again through LinkManagedWrapper, so one thread
        // must be able to hold it twice. The block ends before the load from disk, so that other
        // threads do not wait for file reading.
        ObjectMapLock lock;
        if (Object* loaded = FindLoadedObjectByInstanceID(instanceID))
            return NativeObjectToManaged(loaded);
    }
    PersistentObjectProvider* provider = GetPersistentObjectProvider();
    return provider ? NativeObjectToManaged(provider->LoadObjectFromDisk(instanceID)) : nullptr;
}

MonoClass* ClassIDToManagedClass(int classID)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (g_ClassIDToManagedClass == nullptr || classID < 0 ||
        (manager && size_t(classID) >= manager->GetClassIDTableSize()))
        return nullptr;
    return g_ClassIDToManagedClass[classID];
}

int ManagedClassToClassID(MonoClass* klass)
{
    // A script class outside the engine namespace that derives from MonoBehaviour is skipped, and
    // its parent gives the ID. An engine class whose name is not registered likewise passes the
    // search on to its parent.
    for (MonoClass* c = klass; c != nullptr; c = mono_class_get_parent(c))
    {
        if (strcmp(mono_class_get_namespace(c), "TolvuEngine") != 0)
            continue;
        const char* name = mono_class_get_name(c);
        if (strcmp(name, "ScriptableObject") == 0)
            name = "MonoBehaviour";
        const int classID = Object::StringToClassID(name);
        if (classID != -1)
            return classID;
    }
    return -1;
}

namespace
{
void*& FirstField(MonoObject* object)
{
    // sizeof(MonoObject) is the object header, 16 bytes with 8-byte pointers, so the first field
    // must be pointer-sized and declared first in the managed class.
    return *reinterpret_cast<void**>(reinterpret_cast<char*>(object) + sizeof(MonoObject));
}
}

MonoObject* GetOrCreateTrackedManagedObject(uint32_t* handle, void* record, MonoClass* klass)
{
    if (record == nullptr || handle == nullptr)
        return nullptr;
    if (*handle != 0)
    {
        // A handle whose target is gone is freed before a new one is stored, since overwriting the
        // number would leak the old handle.
        if (MonoObject* alive = mono_gchandle_get_target(*handle))
            return alive;
        mono_gchandle_free(*handle);
        *handle = 0;
    }
    MonoObject* object = klass ? mono_object_new(mono_domain_get(), klass) : nullptr;
    if (object == nullptr)
        return nullptr;
    *handle = mono_gchandle_new(object, 1);
    FirstField(object) = record;
    return object;
}

void ReleaseTrackedManagedObject(uint32_t* handle)
{
    if (handle == nullptr || *handle == 0)
        return;
    // The back pointer is cleared while the handle still finds the object. Scripts may hold the
    // object longer than the record lives, and then they read null and not a stale address.
    if (MonoObject* alive = mono_gchandle_get_target(*handle))
        FirstField(alive) = nullptr;
    mono_gchandle_free(*handle);
    *handle = 0;
}

void UnlinkAllManagedWrappers()
{
    std::vector<Object*> objects;
    // Held over both the search and the clearing, so LinkManagedWrapper on another thread cannot
    // add a wrapper in between.
    ObjectMapLock lock;
    Object::FindAllDerivedObjects(ClassID(Object), &objects);
    for (Object* object : objects)
        if (object->GetCachedScriptObject() != nullptr)
            object->SetScriptObject(nullptr);
}

MonoObject* EngineObjectToManaged(Object* object)
{
    return NativeObjectToManaged(object);
}

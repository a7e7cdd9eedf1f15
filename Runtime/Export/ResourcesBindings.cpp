// Internal calls of Resources, AsyncOperation and AssetBundle.
#include "Runtime/Export/ResourcesBindings.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Export/ScriptingObjectHelpers.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptHeldRecords.h"
#include "Runtime/Mono/ScriptingObjectLink.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/StringUtility.h"

#include <cstring>
#include <string>
#include <vector>

// --- Operation handles ------------------------------------------------------------------

namespace
{
// Operations whose handle was finalized off the main thread; the main thread releases them.
// Both live as long as the process: the collector's finalizer thread may still run while the
// main thread's exit destroys static objects.
Mutex& PendingMutex()
{
    // Initialised on the first call, which the language makes thread-safe, so the finalizer and
    // the main thread may both arrive here first. The object is never deleted, so no destructor
    // runs on it at exit.
    static Mutex* const mutex = new Mutex();
    return *mutex;
}

std::vector<AsyncOperation*>& Pending()
{
    // Not synchronised by itself: each caller takes PendingMutex before it touches the vector and
    // keeps it for the whole access. Every pointer in it still carries the reference of the handle
    // it came from.
    static std::vector<AsyncOperation*>* const pending = new std::vector<AsyncOperation*>();
    return *pending;
}

// The lookup also goes through the parents, so a class derived from AsyncOperation finds the
// inherited field. Null for a null class or a class without the field; callers test the result
// before reading or writing.
MonoClassField* OperationField(MonoClass* klass)
{
    return klass ? mono_class_get_field_from_name(klass, "m_Ptr") : nullptr;
}

// The pointer to member picks which class of the table is wanted, so one null check of the manager
// serves all callers. Null means the manager does not exist, or the table has no such class.
MonoClass* CommonClass(MonoClass* CommonManagedClasses::*member)
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager ? manager->GetCommonClasses().*member : nullptr;
}

// The engine's AsyncOperation among the handle's class and its parents. The finalizer thread
// finds it so: the main thread replaces the managers, the script manager's class table with
// them, while it loads a level.
MonoClass* OwnOperationClass(MonoObject* handle)
{
    // Starts at the handle's own class, so a plain AsyncOperation matches in the first step and an
    // AssetBundleRequest further up. Name and namespace must both match: a script's own class
    // called AsyncOperation in another namespace is passed over.
    for (MonoClass* klass = mono_object_get_class(handle); klass; klass = mono_class_get_parent(klass))
        if (std::strcmp(mono_class_get_name(klass), "AsyncOperation") == 0 &&
            std::strcmp(mono_class_get_namespace(klass), "TolvuEngine") == 0)
            return klass;
    // The walk ran past the root class without a match; HandleField then falls back to the
    // handle's own class.
    return nullptr;
}

// The field of AsyncOperation itself, which a derived class's field of the same name cannot
// hide.
MonoClassField* HandleField(MonoObject* handle)
{
    // The main thread may use the class table, because it is the thread that replaces it. Any
    // other thread reads the classes from the object itself and never touches the manager.
    MonoClass* base = Thread::CurrentThreadIsMainThread() ? CommonClass(&CommonManagedClasses::asyncOperation)
                                                          : OwnOperationClass(handle);
    // Without a base class the field is looked up from the handle's own class, the best that is
    // left. The result may still be null, and then a read gives no operation and a write does
    // nothing.
    return OperationField(base ? base : mono_object_get_class(handle));
}

// The handle must not be null, since its class may be read from it. The field holds a bare native
// pointer; no reference is added, so the result is good only as long as the handle keeps its own.
AsyncOperation* GetOperation(MonoObject* handle)
{
    // Stays null when the field is missing, so the caller sees a handle without an operation
    // rather than an undefined pointer.
    void* pointer = nullptr;
    if (MonoClassField* field = HandleField(handle))
        mono_field_get_value(handle, field, &pointer);
    return static_cast<AsyncOperation*>(pointer);
}

// Has the untyped signature that HoldForScripts takes, so the holder can give the reference back
// without knowing the type.
void ReleaseHeldOperation(void* operation)
{
    static_cast<AsyncOperation*>(operation)->Release();
}

// The handle's reference is held for scripts until it is taken back (TakeFromScripts).
void SetOperation(MonoObject* handle, AsyncOperation* operation)
{
    // The field is a value, not an object reference, so Mono wants the address of the pointer to
    // store, hence the local copy.
    void* pointer = operation;
    if (MonoClassField* field = HandleField(handle))
        mono_field_set_value(handle, field, &pointer);
    // Storing null only clears the field. The hold on the former operation stays in place; whoever
    // clears the handle must take it back with TakeFromScripts, as AsyncOperation_InternalDestroy
    // and the pending list do.
    if (operation)
        HoldForScripts(operation, &ReleaseHeldOperation);
}

// A new handle of the class that takes over the caller's reference; without a handle the
// reference goes back at once (the preload queue keeps its own).
MonoObject* NewOperationHandle(MonoClass* klass, AsyncOperation* operation)
{
    // The field is checked before the object is made: SetOperation skips a missing field silently,
    // and the script would then get a handle that could never reach or release its operation.
    MonoObject* handle = klass && OperationField(klass) ? mono_object_new(mono_domain_get(), klass) : nullptr;
    if (!handle)
    {
        // The caller gave its reference away on entry and will not release it, so the failing path
        // has to.
        operation->Release();
        return nullptr;
    }
    SetOperation(handle, operation);
    return handle;
}
} // namespace

// May be called from any thread, but works on the main thread alone. Calls that start or query
// operations run it first, so references left by the finalizer do not pile up while scripts use
// the API.
void ReleasePendingAsyncOperations()
{
    if (!Thread::CurrentThreadIsMainThread())
        return;
    std::vector<AsyncOperation*> operations;
    {
        // The lock covers the swap and nothing more. The releases below run without it, so the
        // finalizer is not kept waiting by a destructor, and code reached from Release can take
        // the mutex again.
        MutexAutoLock lock(PendingMutex());
        operations.swap(Pending());
    }
    // The reference is given back only when TakeFromScripts hands it over; on false this loop must
    // not release it.
    for (AsyncOperation* operation : operations)
        if (TakeFromScripts(operation))
            operation->Release();
}

// A snapshot: the finalizer may add an operation as soon as the lock is gone.
size_t GetPendingAsyncOperationCount()
{
    MutexAutoLock lock(PendingMutex());
    return Pending().size();
}

// Guards the null handle that GetOperation cannot take. The reference stays with the handle, so
// the caller must not release the result.
AsyncOperation* GetManagedAsyncOperation(MonoObject* handle)
{
    return handle ? GetOperation(handle) : nullptr;
}

MonoObject* NewManagedAsyncOperation(AsyncOperation* operation)
{
    // Nothing to take over, so no handle is made. A null result therefore covers both "no
    // operation" and "no handle", and in neither case does the caller still own a reference.
    if (!operation)
        return nullptr;
    return NewOperationHandle(CommonClass(&CommonManagedClasses::asyncOperation), operation);
}

namespace
{
// --- The type filter ---------------------------------------------------------------------

// A found object and, for a game object, its component of the type; each only when it matches.
struct Matcher
{
    // The type as the script gave it, used for the component lookup; klass is the same type
    // resolved for the instance test. Neither has a value until MakeMatcher has returned true.
    MonoReflectionType* type;
    MonoClass* klass;

    // Appends nought, one or two entries to out and leaves the earlier ones alone, so LoadAll can
    // gather many objects in one list. The object itself comes before its component, an order
    // First relies on.
    void Collect(Object* object, std::vector<MonoObject*>& out) const
    {
        if (!object)
            return;
        MonoObject* wrapper = NativeObjectToManaged(object);
        if (wrapper && mono_object_isinst(wrapper, klass))
            out.push_back(wrapper);
        // A prefab asked for by a component type fails the instance test above, as its wrapper is
        // a GameObject, yet yields that component here.
        if (GameObject* gameObject = dynamic_cast<GameObject*>(object))
        {
            if (MonoObject* component = GetComponentWithType(*gameObject, type))
                out.push_back(component);
        }
    }

    // Null when neither the object nor a component of it matches, which tells the Load loops to
    // try the next entry.
    MonoObject* First(Object* object) const
    {
        std::vector<MonoObject*> found;
        Collect(object, found);
        return found.empty() ? nullptr : found.front();
    }
};

// Null type: the null-reference exception with an empty message.
bool MakeMatcher(MonoReflectionType* type, Matcher& matcher)
{
    // Stands here so that each call that builds a matcher also drains the pending list, even when
    // the type turns out to be null.
    ReleasePendingAsyncOperations();
    MonoClass* klass = ReflectionTypeToClass(type);
    if (!klass)
    {
        // The callers return null right after a false result, and the script sees the exception
        // instead of that value.
        RaiseManagedExceptionOfClass("System", "NullReferenceException", "");
        return false;
    }
    matcher = Matcher{type, klass};
    return true;
}

MonoArray* NewObjectArray(const std::vector<MonoObject*>& objects)
{
    // The array is an Object[] to scripts; without the class table it falls back to System.Object,
    // which can hold the same elements. An empty list gives an array of length 0, not null.
    MonoClass* element = CommonClass(&CommonManagedClasses::object);
    if (!element)
        element = mono_get_object_class();
    MonoArray* array = mono_array_new(mono_domain_get(), element, objects.size());
    // mono_array_setref tells the collector about each stored reference; a plain write into the
    // array memory would not.
    for (size_t i = 0; i < objects.size(); ++i)
        mono_array_setref(array, i, objects[i]);
    return array;
}

// Path prefix rule: the path itself or an entry below it ("ui" holds "ui/button", not "uikit").
bool IsPathOrBelow(const std::string& entry, const std::string& path)
{
    // The size test keeps entry[path.size()] below in range. With path "ui" (size 2), "uikit"
    // passes the comparison but has 'k' at index 2 and fails, while "ui/button" has '/' there. An
    // empty path accepts every entry.
    if (entry.size() < path.size() || entry.compare(0, path.size(), path) != 0)
        return false;
    return entry.size() == path.size() || path.empty() || entry[path.size()] == '/';
}

// --- Resources ---------------------------------------------------------------------------

MonoObject* Resources_Load(MonoString* path, MonoReflectionType* type)
{
    Matcher matcher;
    if (!MakeMatcher(type, matcher))
        return nullptr;
    // No manager means nothing can be found: null, without an exception.
    ResourceManager* resources = GetResourceManagerPtr();
    if (!resources)
        return nullptr;
    // Lowered before the lookup, so scripts may write the path in any case; the match relies on
    // lower-case keys.
    ResourceManager::Range range = resources->GetPathRange(ToLower(ManagedStringToStdString(path)));
    // One path can name several assets, such as a texture and a text of the same name. The first
    // one that fits the type wins, in container order.
    for (ResourceManager::Container::const_iterator it = range.first; it != range.second; ++it)
    {
        PPtr<Object> reference = it->second;
        if (MonoObject* found = matcher.First(reference))
            return found;
    }
    return nullptr;
}

MonoArray* Resources_LoadAll(MonoString* path, MonoReflectionType* type)
{
    Matcher matcher;
    if (!MakeMatcher(type, matcher))
        return nullptr;
    std::vector<MonoObject*> found;
    // Without a manager the list stays empty and the script gets an empty array, where
    // Resources_Load would return null.
    if (ResourceManager* resources = GetResourceManagerPtr())
    {
        const std::string lowered = ToLower(ManagedStringToStdString(path));
        // Goes over the whole container, since entries below the path have keys of their own that
        // an exact lookup would miss. An asset listed under two matching keys appears twice.
        for (const auto& entry : resources->GetAll())
        {
            if (!IsPathOrBelow(entry.first, lowered))
                continue;
            PPtr<Object> reference = entry.second;
            matcher.Collect(reference, found);
        }
    }
    return NewObjectArray(found);
}

MonoObject* Resources_GetBuiltinResource(MonoReflectionType* type, MonoString* path)
{
    // Unlike Load, a missing type raises no exception here: it becomes class ID -1 and the call
    // returns null.
    ReleasePendingAsyncOperations();
    MonoClass* klass = ReflectionTypeToClass(type);
    const int classID = klass ? ManagedClassToClassID(klass) : -1;
    if (classID == -1)
        return nullptr;
    Object* resource = GetBuiltinResourceManager().GetResource(classID, ManagedStringToStdString(path));
    MonoObject* wrapper = NativeObjectToManaged(resource);
    // The class ID chose the resource, but the managed type is tested once more, so the script
    // never receives an object that is not of the type it asked for.
    return wrapper && mono_object_isinst(wrapper, klass) ? wrapper : nullptr;
}

MonoObject* Resources_LoadAssetAtPath(MonoString*, MonoReflectionType*)
{
    return nullptr;
}

MonoObject* Resources_UnloadUnusedAssets()
{
    ReleasePendingAsyncOperations();
    // The reference passes straight into the new handle, so nothing is left to release here.
    return NewManagedAsyncOperation(UnloadUnusedAssetsAsync());
}

// --- AsyncOperation ------------------------------------------------------------------------
// A handle a script made with new holds no operation: it reads as a finished operation
// with nothing to do.

bool AsyncOperation_get_isDone(MonoObject* self)
{
    ReleasePendingAsyncOperations();
    AsyncOperation* operation = GetOperation(self);
    return operation ? operation->IsDone() : true;
}

float AsyncOperation_get_progress(MonoObject* self)
{
    ReleasePendingAsyncOperations();
    AsyncOperation* operation = GetOperation(self);
    return operation ? operation->GetProgress() : 1.0f;
}

int AsyncOperation_get_priority(MonoObject* self)
{
    // The priority calls leave the pending list alone. Without an operation the getter gives 0 and
    // the setter drops the value.
    AsyncOperation* operation = GetOperation(self);
    return operation ? operation->GetPriority() : 0;
}

void AsyncOperation_set_priority(MonoObject* self, int priority)
{
    if (AsyncOperation* operation = GetOperation(self))
        operation->SetPriority(priority);
}

// The pointer is cleared first, so a second call (Dispose then the finalizer) finds nothing.
// The finalizer runs on the collector's thread: there the reference only changes hands.
void AsyncOperation_InternalDestroy(MonoObject* self)
{
    // Must be read before the field is cleared; afterwards this local is the one way left to the
    // operation.
    AsyncOperation* operation = GetOperation(self);
    if (!operation)
        return;
    SetOperation(self, nullptr);
    if (Thread::CurrentThreadIsMainThread())
    {
        // On the main thread the reference can go at once, under the same TakeFromScripts rule as
        // in the drain.
        if (TakeFromScripts(operation))
            operation->Release();
        ReleasePendingAsyncOperations();
        return;
    }
    // TakeFromScripts is not called here: the operation stays held until the main thread drains
    // the list and takes it back there.
    MutexAutoLock lock(PendingMutex());
    Pending().push_back(operation);
}

// --- AssetBundle ---------------------------------------------------------------------------

MonoObject* AssetBundle_get_mainAsset(StrictObject<AssetBundle> self)
{
    PPtr<Object> reference = self->m_MainAsset.asset;
    return NativeObjectToManaged(reference);
}

bool AssetBundle_Contains(StrictObject<AssetBundle> self, MonoString* name)
{
    // Tests the name alone, so true does not promise that AssetBundle_Load finds something: that
    // call filters by type as well.
    AssetBundle::Range range = self->FindAssetsByPath(ManagedStringToStdString(name));
    return range.first != range.second;
}

MonoObject* AssetBundle_Load(StrictObject<AssetBundle> self, MonoString* name, MonoReflectionType* type)
{
    Matcher matcher;
    if (!MakeMatcher(type, matcher))
        return nullptr;
    // The name goes in as the script wrote it, without the lowering that Resources_Load does;
    // FindAssetsByPath decides how it compares.
    AssetBundle::Range range = self->FindAssetsByPath(ManagedStringToStdString(name));
    for (AssetBundle::Container::iterator it = range.first; it != range.second; ++it)
    {
        if (MonoObject* found = matcher.First(it->second.asset))
            return found;
    }
    return nullptr;
}

MonoArray* AssetBundle_LoadAll(StrictObject<AssetBundle> self, MonoReflectionType* type)
{
    Matcher matcher;
    if (!MakeMatcher(type, matcher))
        return nullptr;
    std::vector<MonoObject*> found;
    // Visits each container entry without removing duplicates, so an asset listed under two names
    // is returned twice.
    for (auto& entry : self->m_Container)
        matcher.Collect(entry.second.asset, found);
    return NewObjectArray(found);
}

MonoObject* AssetBundle_LoadAsync(StrictObject<AssetBundle> self, MonoString* name, MonoReflectionType* type)
{
    ReleasePendingAsyncOperations();
    // The operation is given the name but not the type; the type is only stored in the request
    // further down.
    AsyncOperation* operation = PreloadLevelOperation::LoadAssetAsync(*self, ManagedStringToStdString(name));
    if (!operation)
        return nullptr;
    MonoClass* klass = CommonClass(&CommonManagedClasses::assetBundleRequest);
    MonoObject* request = NewOperationHandle(klass, operation);
    if (!request)
        return nullptr;
    // These fields are object references, so Mono takes the object itself, not an address as for
    // m_Ptr. A field the class lacks is skipped.
    if (MonoClassField* field = mono_class_get_field_from_name(klass, "m_AssetBundle"))
        mono_field_set_value(request, field, self.managed);
    if (MonoClassField* field = mono_class_get_field_from_name(klass, "m_Path"))
        mono_field_set_value(request, field, name);
    if (MonoClassField* field = mono_class_get_field_from_name(klass, "m_Type"))
        mono_field_set_value(request, field, type);
    return request;
}

// The bundle's files leave the persistent manager; with unloadAllLoadedObjects the objects
// loaded from them are destroyed as well, the bundle last.
void AssetBundle_Unload(StrictObject<AssetBundle> self, bool unloadAllLoadedObjects)
{
    AssetBundle* bundle = self.native;
    PersistentManager* persistent = GetPersistentManagerPtr();
    // Read while the bundle still exists, as every later step depends on it. Empty without a
    // persistent manager, and then only the bundle itself is destroyed.
    std::string path = persistent ? persistent->GetPathName(bundle->GetInstanceID()) : std::string();
    if (unloadAllLoadedObjects && persistent && !path.empty())
    {
        // The IDs are collected before anything is destroyed, so the loop does not walk a set that
        // changes under it.
        std::vector<int> ids;
        Object::FindAllDerivedInstanceIDs(ClassID(Object), &ids);
        for (int id : ids)
        {
            // The bundle is left out because its ID is still compared in each round and it is
            // destroyed last. Objects from other files have another path and stay.
            if (id == bundle->GetInstanceID() || persistent->GetPathName(id) != path)
                continue;
            // Looked up again by ID, since destroying an earlier object may have taken this one
            // with it; a stored pointer would then dangle.
            if (Object* object = FindLoadedObjectByInstanceID(id))
                DestroyObjectImmediateChecked(object, true);
        }
    }
    // Comes after the loop, which still asks the manager for the path of each object.
    if (persistent && !path.empty())
        persistent->UnloadStream(path);
    DestroyObjectImmediateChecked(bundle, true);
}

// A type row opens a group, and the calls after it belong to that type. Instance members get the
// object as first native argument, static ones do not. A property has a get_ and a set_ row with
// the same declaration. Argument order and types must agree between declaration and function.
const InternalCallEntry kEntries[] = {
    TOLVU_BINDING_TYPE("TolvuEngine.Resources", "public sealed partial class Resources"),
    TOLVU_INTERNAL_CALL("Load", "public static extern Object Load(string path, System.Type systemTypeInstance)",
                        Resources_Load),
    TOLVU_INTERNAL_CALL("LoadAll", "public static extern Object[] LoadAll(string path, System.Type systemTypeInstance)",
                        Resources_LoadAll),
    TOLVU_INTERNAL_CALL("GetBuiltinResource", "public static extern Object GetBuiltinResource(System.Type type, string path)",
                        Resources_GetBuiltinResource),
    TOLVU_INTERNAL_CALL("LoadAssetAtPath", "public static extern Object LoadAssetAtPath(string assetPath, System.Type type)",
                        Resources_LoadAssetAtPath),
    TOLVU_INTERNAL_CALL("UnloadUnusedAssets", "public static extern AsyncOperation UnloadUnusedAssets()",
                        Resources_UnloadUnusedAssets),

    TOLVU_BINDING_TYPE("TolvuEngine.AsyncOperation", "public partial class AsyncOperation"),
    TOLVU_INTERNAL_CALL("InternalDestroy", "private extern void InternalDestroy()", AsyncOperation_InternalDestroy),
    TOLVU_INTERNAL_CALL("get_isDone", "public extern bool isDone", AsyncOperation_get_isDone),
    TOLVU_INTERNAL_CALL("get_progress", "public extern float progress", AsyncOperation_get_progress),
    TOLVU_INTERNAL_CALL("get_priority", "public extern int priority", AsyncOperation_get_priority),
    TOLVU_INTERNAL_CALL("set_priority", "public extern int priority", AsyncOperation_set_priority),

    TOLVU_BINDING_TYPE("TolvuEngine.AssetBundle", "public sealed partial class AssetBundle"),
    TOLVU_INTERNAL_CALL("get_mainAsset", "public extern Object mainAsset", AssetBundle_get_mainAsset),
    TOLVU_INTERNAL_CALL("Contains", "public extern bool Contains(string name)", AssetBundle_Contains),
    TOLVU_INTERNAL_CALL("Load", "public extern Object Load(string name, System.Type type)", AssetBundle_Load),
    TOLVU_INTERNAL_CALL("LoadAsync", "public extern AssetBundleRequest LoadAsync(string name, System.Type type)",
                        AssetBundle_LoadAsync),
    TOLVU_INTERNAL_CALL("LoadAll", "public extern Object[] LoadAll(System.Type type)", AssetBundle_LoadAll),
    TOLVU_INTERNAL_CALL("Unload", "public extern void Unload(bool unloadAllLoadedObjects)", AssetBundle_Unload),
};
} // namespace

TOLVU_BINDING_TABLE(Resources, kEntries)

/*
 * Holds the class registry and the table of live objects, and carries objects from creation to
 * destruction. Registered callbacks are run by InitializeClasses, which fill the class records
 * through RegisterClass; the records are then condensed into a bit matrix for fast derivation
 * tests. CreateByClassID takes a class's factory from its record, gives the new object an instance
 * ID and, depending on the mode, enters it in the map that the lookups read. Destruction runs the
 * other way: unlink from the file, take the map's mutex, run the destructor, free the memory. The
 * mutex guards changes to the map and the ID counter, while several lookups read without it and
 * rely on the caller's thread or lock.
 */
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ObjectLifetimeWatch.h"
#include "Runtime/BaseClasses/ComponentRequirement.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <cstdio>
#include <cstring>
#include <map>

// --- Registry state ------------------------------------------------------------------

namespace
{
// One slot of a table indexed by class ID. Growing the table for a high ID leaves gaps of all-null
// slots, so Empty tells a free ID from a registered one.
struct ClassCallbacks
{
    RegisterClassCallback* registerClass = nullptr;
    InitializeClassCallback* initializeClass = nullptr;
    CleanupClassCallback* cleanupClass = nullptr;
    bool Empty() const { return registerClass == nullptr && initializeClass == nullptr && cleanupClass == nullptr; }
};

// Orders names by their characters. The default order of const char* keys compares addresses, so a
// caller's own copy of a name would never match the registered one.
struct CStringLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

// Node-based maps are required here: records point at their base records and name keys point into
// className, so an element must stay at its address when others are added.
typedef std::map<int, Object::RTTI> RTTIMap;
typedef std::map<const char*, int, CStringLess> StringToClassIDMap;

// Built on the main thread during start-up and only read afterwards. Never destroyed:
// lookups may still run while other statics are destroyed.
RTTIMap& gRTTI()
{
    static RTTIMap* map = new RTTIMap();
    return *map;
}

StringToClassIDMap& gClassNameToID()
{
    static StringToClassIDMap* map = new StringToClassIDMap();
    return *map;
}

// Plain null pointers are set before any static constructor runs, so code that registers during
// static initialisation can test and create the table whatever the order of the source files.
std::vector<ClassCallbacks>* gClassCallbacks = nullptr;
std::vector<uint32_t>* gDerivationBits = nullptr;
std::vector<uint32_t>* gClassExistsBits = nullptr;

const std::string& EmptyClassName()
{
    static const std::string* empty = new std::string();
    return *empty;
}
}

uint32_t Object::ms_MaxClassID = 0;
// Zero until InitializeClasses has built the matrix. Each ID then lies outside it, so derivation
// tests answer false without touching the null bit pointer.
uint32_t Object::ms_DerivationSide = 0;
const uint32_t* Object::ms_DerivationBits = nullptr;

// --- Instance-ID map state -------------------------------------------------------------

InstanceIDMap ObjectInternal::gInstanceIDToObject;

namespace
{
using ObjectInternal::gInstanceIDToObject;

const size_t kInitialObjectMapSize = 0x20000;
// Run-time IDs count down from here in steps of two: the first object gets -12, the next -14. They
// stay even because LazyPPtr uses bit 0 of an ID as its "unresolved" mark.
const int32_t kFirstRunTimeInstanceID = -10;
const int32_t kReservedRunTimeInstanceIDs = -10000;

// The map (constant-initialised), its mutex and the counter exist before any object and
// live for the whole process.
const bool gObjectMapSized = (gInstanceIDToObject.Reserve(kInitialObjectMapSize), true);
Mutex& ObjectMapMutex()
{
    // Created on first use and never destroyed, so an object made or deleted by another static's
    // constructor or destructor still finds a working mutex.
    static Mutex* mutex = new Mutex();
    return *mutex;
}
int32_t gLowestInstanceID = kFirstRunTimeInstanceID;
bool gDisallowImmediateDestruction = false;

// Both pointers are borrowed and are not freed here. Null is a valid state: without a provider,
// file loads give null and ID conversions give 0 or a default identifier.
PersistentObjectProvider* gPersistentObjectProvider = nullptr;
const ScriptObjectHandleFunctions* gScriptHandleFunctions = nullptr;

inline Object* LookUp(int32_t instanceID) { return gInstanceIDToObject.Find(instanceID); }

// The caller holds the object-map mutex. Nothing is reported back on failure: an object whose ID
// is refused or already taken stays alive but cannot be found through the map.
void InsertIntoMap(Object* object)
{
    int32_t id = object->GetInstanceID();
    if (id == InstanceIDMap::kEmptyKey)
    {
        ErrorString(Format("Instance ID %d cannot be entered in the object map", id).c_str());
        return;
    }
    // An ID that is already present keeps its first object.
    gInstanceIDToObject.Insert(id, object);
}
}

// --- Registration ------------------------------------------------------------------------

void RegisterClassIDCallbacks(int classID, RegisterClassCallback* registerClass,
                              InitializeClassCallback* initializeClass, CleanupClassCallback* cleanupClass)
{
    // IDs index a vector, so a negative one would become a huge size_t in the resize below.
    if (classID < 0)
    {
        ErrorString(Format("ClassID: %d cannot be registered", classID).c_str());
        return;
    }
    if (gClassCallbacks == nullptr)
        gClassCallbacks = new std::vector<ClassCallbacks>();
    if (size_t(classID) >= gClassCallbacks->size())
        gClassCallbacks->resize(size_t(classID) + 1);

    // Taken only after the resize, which may move the slots.
    ClassCallbacks& entry = (*gClassCallbacks)[classID];
    if (!entry.Empty())
    {
        char buffer[512];
        std::snprintf(buffer, sizeof(buffer), "ClassID: %d is already registered. ClassID's have to be unique", classID);
        LogMessage(buffer, 0, __FILE__, __LINE__, kFatalError, 0, 0);
    }
    entry.registerClass = registerClass;
    entry.initializeClass = initializeClass;
    entry.cleanupClass = cleanupClass;
}

// The base must be registered before the derived class. Its record is looked up just once, so a
// base that arrives later leaves this record's base null and cuts the chain there. Repeating a
// class ID changes nothing, which lets several subclasses register the same base.
void Object::RegisterClass(int classID, int baseClassID, const std::string& name, int size,
                           FactoryFunction* factory, bool isAbstract)
{
    RTTIMap& rtti = gRTTI();
    if (rtti.find(classID) != rtti.end())
        return;

    // Searched before the new record is inserted; the insertion does not invalidate the iterator
    // or move the base's node.
    RTTIMap::iterator base = rtti.find(baseClassID);
    RTTI& record = rtti[classID];
    record.base = base != rtti.end() ? &base->second : nullptr;
    record.factory = factory;
    record.classID = classID;
    record.className = name;
    record.size = size;
    record.isAbstract = isAbstract;
    // The key points at the name held in the record, whose node never moves.
    gClassNameToID()[record.className.c_str()] = classID;
}

void Object::RegisterObjectClass()
{
    RegisterClass(ClassID(Object), -1, "Object", sizeof(Object), nullptr, true);
}

// Runs the register callbacks, then rebuilds the derivation matrix from all records. A class
// registered after this has a record but no bits, so derivation tests on it fail until this runs
// again.
void Object::InitializeClasses()
{
    if (gClassCallbacks == nullptr)
        return;

    // A callback may register further callbacks and grow the table: index afresh each time.
    for (size_t i = 0; i < gClassCallbacks->size(); ++i)
    {
        RegisterClassCallback* callback = (*gClassCallbacks)[i].registerClass;
        if (callback != nullptr)
            callback();
    }

    RTTIMap& rtti = gRTTI();
    if (rtti.empty())
        return;
    // The map is sorted by ID, so the last key is the highest.
    uint32_t highest = uint32_t(rtti.rbegin()->first);
    // Zero means no limit was set, and the highest ID plus one is taken: IDs up to 4 give 5. A
    // larger preset is kept. A smaller one is reported but also kept: with a preset of 3, classes
    // 3 and 4 get no bits and test as derived from nothing.
    if (ms_MaxClassID != 0 && ms_MaxClassID < highest + 1)
        ErrorString("ms_MaxClassID < (--gRTTI.end ())->first + 1");
    else if (ms_MaxClassID == 0)
        ms_MaxClassID = highest + 1;

    const uint32_t side = ms_MaxClassID;
    // One bit per pair of classes, rounded up to whole words: side 5 needs 25 bits and one word,
    // side 6 needs 36 bits and two.
    const size_t matrixWords = (size_t(side) * side + 31) / 32;
    delete gDerivationBits;
    delete gClassExistsBits;
    gDerivationBits = new std::vector<uint32_t>(matrixWords, 0u);
    gClassExistsBits = new std::vector<uint32_t>((side + 31) / 32, 0u);
    std::vector<uint32_t>& derivation = *gDerivationBits;
    std::vector<uint32_t>& exists = *gClassExistsBits;

    for (RTTIMap::const_iterator it = rtti.begin(); it != rtti.end(); ++it)
    {
        const uint32_t k = uint32_t(it->first);
        if (k >= side)
            continue;
        exists[k >> 5] |= 1u << (k & 31);
        // Every record on k's chain of bases, k itself included, is a base of k.
        for (const RTTI* r = &it->second; r != nullptr; r = r->base)
        {
            const uint32_t l = uint32_t(r->classID);
            if (l >= side)
                continue;
            // Row k holds the bases of class k, the same layout that Object::IsDerivedFromClassID
            // reads. With side 5, class 4 deriving straight from class 0 sets bits 4 + 20 = 24 and
            // 0 + 20 = 20.
            const size_t bit = size_t(l) + size_t(k) * side;
            derivation[bit >> 5] |= 1u << (bit & 31);
        }
    }
    ms_DerivationBits = derivation.data();
    ms_DerivationSide = side;
}

void Object::CallClassInitCallbacks()
{
    if (gClassCallbacks == nullptr)
        return;
    for (size_t i = 0; i < gClassCallbacks->size(); ++i)
    {
        InitializeClassCallback* callback = (*gClassCallbacks)[i].initializeClass;
        if (callback != nullptr)
            callback();
    }
}

// Drops the callback table once the cleanup callbacks have run, so a second call does nothing.
// Class records and the matrix stay, and name lookups and derivation tests keep working.
void Object::CleanupClasses()
{
    if (gClassCallbacks == nullptr)
        return;
    for (size_t i = 0; i < gClassCallbacks->size(); ++i)
    {
        CleanupClassCallback* callback = (*gClassCallbacks)[i].cleanupClass;
        if (callback != nullptr)
            callback();
    }
    delete gClassCallbacks;
    gClassCallbacks = nullptr;
}

void Object::ClearClassRegistry()
{
    // The requirement tables were built from the records about to go.
    ClearComponentRequirements();
    delete gClassCallbacks;
    gClassCallbacks = nullptr;
    // Names go before records, because the keys of this map point into the className strings of
    // the records.
    gClassNameToID().clear();
    gRTTI().clear();
    // With the side at zero, derivation tests return before they read the bits, which are freed
    // just below.
    ms_DerivationSide = 0;
    ms_DerivationBits = nullptr;
    delete gDerivationBits;
    gDerivationBits = nullptr;
    delete gClassExistsBits;
    gClassExistsBits = nullptr;
    ms_MaxClassID = 0;
}

// --- Lookups -------------------------------------------------------------------------------

const Object::RTTI* Object::FindRTTIByClassID(int classID)
{
    RTTIMap& rtti = gRTTI();
    // Uses find rather than operator[], which would insert an empty record for an unknown ID.
    RTTIMap::const_iterator it = rtti.find(classID);
    return it != rtti.end() ? &it->second : nullptr;
}

// Returns 0 for an unknown class and for one without a base. Since 0 is also the ID of Object, the
// result alone does not tell these cases from a direct subclass of Object.
int Object::GetSuperClassID(int classID)
{
    const RTTI* rtti = FindRTTIByClassID(classID);
    return rtti != nullptr && rtti->base != nullptr ? rtti->base->classID : 0;
}

// Returns a reference, never a temporary: an unknown ID yields a shared empty string. A registered
// name stays valid until ClearClassRegistry.
const std::string& Object::ClassIDToString(int classID)
{
    const RTTI* rtti = FindRTTIByClassID(classID);
    return rtti != nullptr ? rtti->className : EmptyClassName();
}

// The match is exact and case-sensitive. A null or unknown name gives -1 rather than 0, which is a
// real class ID.
int Object::StringToClassID(const char* name)
{
    if (name == nullptr)
        return -1;
    StringToClassIDMap& names = gClassNameToID();
    StringToClassIDMap::const_iterator it = names.find(name);
    return it != names.end() ? it->second : -1;
}

// Appends in ascending ID order and includes the class itself. It follows the base chains instead
// of the matrix, so it also works while classes are still being registered.
void Object::FindAllDerivedClasses(int classID, std::vector<int>& derivedClasses, bool onlyConcrete)
{
    const RTTIMap& rtti = gRTTI();
    for (RTTIMap::const_iterator it = rtti.begin(); it != rtti.end(); ++it)
    {
        const RTTI& record = it->second;
        if (onlyConcrete && record.isAbstract)
            continue;
        for (const RTTI* r = &record; r != nullptr; r = r->base)
        {
            if (r->classID == classID)
            {
                derivedClasses.push_back(record.classID);
                break;
            }
        }
    }
}

// --- Creation ----------------------------------------------------------------------------------

Object::Object(BaseAllocator* allocator, ObjectCreationMode)
    : m_Allocator(allocator), m_InstanceID(0), m_Flags(0), m_ScriptHandle(0), m_MonoObject(nullptr)
{
}

// The map entry goes first, so that the ID no longer leads to an object being torn down; then the
// wrapper is cut off, so that it does not keep a pointer to freed memory.
Object::~Object()
{
    // Every destroy path holds the map's mutex around the destructor. An object that was
    // never entered (made by the loading thread, not yet integrated) leaves the map alone.
    if (m_InstanceID != 0)
        gInstanceIDToObject.Erase(m_InstanceID, this);
    if (m_ScriptHandle != 0)
        SetScriptObject(nullptr);
    m_InstanceID = 0;
}

Object* Object::CreateByClassID(int classID, int instanceID, BaseAllocator* allocator, ObjectCreationMode mode)
{
    const RTTI* rtti = FindRTTIByClassID(classID);
    if (rtti == nullptr || rtti->factory == nullptr)
        return nullptr;
    // DeleteWithAllocator returns the memory through the allocator stored in the object, so the
    // factory must be given a real one.
    if (allocator == nullptr)
        allocator = &GetTolvuDefaultAllocator();
    Object* object = rtti->factory(allocator, mode);
    // Abstract classes end here. No ID has been taken yet, so the counter does not move.
    if (object == nullptr)
        return nullptr;

    // A given ID is entered at once, with or without locking, except in loading-thread mode, where
    // it is only stored and the map entry follows later. With ID 0 a new run-time ID is drawn and
    // entered in each mode, the loading-thread one included.
    if (instanceID != 0)
    {
        object->m_InstanceID = instanceID;
        if (mode == kCreateDefault)
            InsertInstanceIDLocked(object);
        else if (mode == kCreateNoLock)
            InsertInstanceIDUnlocked(object);
    }
    else if (mode == kCreateNoLock)
        AssignNewInstanceIDUnlocked(object);
    else
        AssignNewInstanceID(object);
    return object;
}

// The cast does not adjust the pointer, so it holds only while Object is the first base of
// GameObject. Null and objects of other classes give null.
GameObject* CastObjectToGameObject(Object* object)
{
    // GameObject derives from Object alone, so the Object part sits at the start.
    if (object != nullptr && IsDerivedFromClassID(object, ClassID(GameObject)))
        return reinterpret_cast<GameObject*>(object);
    return nullptr;
}

// --- Instance IDs ---------------------------------------------------------------------------

void LockObjectMap() { ObjectMapMutex().Lock(); }
void UnlockObjectMap() { ObjectMapMutex().Unlock(); }

void Object::AssignNewInstanceID(Object* object)
{
    // One lock spans both the counter step and the insertion, so two threads cannot draw the same
    // ID.
    MutexAutoLock lock(ObjectMapMutex());
    AssignNewInstanceIDUnlocked(object);
}

void Object::AssignNewInstanceIDUnlocked(Object* object)
{
    // Stepping before use means the counter holds the last ID given out, not the next free one.
    gLowestInstanceID -= 2;
    object->m_InstanceID = gLowestInstanceID;
    InsertIntoMap(object);
    // The next new object takes the next ID. Its bucket is a random line of a table larger
    // than the caches, so a load that makes objects one after another would otherwise wait
    // for memory at every one; the object's own work hides the read.
    gInstanceIDToObject.Prefetch(gLowestInstanceID - 2);
}

void Object::InsertInstanceIDLocked(Object* object)
{
    MutexAutoLock lock(ObjectMapMutex());
    InsertIntoMap(object);
}

void Object::InsertInstanceIDUnlocked(Object* object) { InsertIntoMap(object); }

// Only ever lowers the counter: from -14 it jumps to -10000 and the next object gets -10002, while
// a counter already below that stays put, so no ID is handed out twice.
void Object::ReserveFileInstanceIDs()
{
    MutexAutoLock lock(ObjectMapMutex());
    if (gLowestInstanceID > kReservedRunTimeInstanceIDs)
        gLowestInstanceID = kReservedRunTimeInstanceIDs;
}

// The mutex covers the lookup only and is released on return. The caller must make sure by other
// means that the object outlives its use of the pointer.
Object* Object::IDToPointerLocked(int instanceID)
{
    MutexAutoLock lock(ObjectMapMutex());
    return LookUp(instanceID);
}

Object* Object::IDToPointerUnlocked(int instanceID) { return LookUp(instanceID); }

Object* ReadObjectFromPersistentManager(int instanceID)
{
    // Run-time IDs are negative and belong to no file, so there is nothing to load for them.
    if (instanceID <= 0 || gPersistentObjectProvider == nullptr)
        return nullptr;
    return gPersistentObjectProvider->ReadObject(instanceID);
}

Object* InstanceIDToObjectThreadSafe(int instanceID)
{
    // The main thread resolves through PPtr, which reads the map without locking and may load
    // through ReadObject. Other threads look up under the mutex and, with it released again, use
    // LoadObjectFromDisk instead.
    if (Thread::CurrentThreadIsMainThread())
        return PPtr<Object>::FromInstanceID(instanceID);
    if (instanceID == 0)
        return nullptr;
    Object* object = Object::IDToPointerLocked(instanceID);
    if (object == nullptr && gPersistentObjectProvider != nullptr)
        object = gPersistentObjectProvider->LoadObjectFromDisk(instanceID);
    return object;
}

// A live object counts as available even if it was made at run time and has no file. The map is
// read without a lock.
bool Object::IsPersistentObjectAvailable(int instanceID)
{
    if (LookUp(instanceID) != nullptr)
        return true;
    return gPersistentObjectProvider != nullptr && gPersistentObjectProvider->IsObjectAvailable(instanceID);
}

int Object::FindAllDerivedObjects(int classID, std::vector<Object*>* objects)
{
    // Every object is an Object: the walk then reads no object, only the table.
    if (classID == ClassID(Object))
    {
        if (objects != nullptr)
        {
            // Written through a plain pointer: push_back's capacity check would cost as
            // much as the walk.
            const size_t at = objects->size();
            // Grows the array once and fills the new part: with 3 objects already present and 5 in
            // the map, it becomes 8 long and writing starts at index 3. This relies on ForEach
            // visiting exactly Size() entries.
            objects->resize(at + gInstanceIDToObject.Size());
            Object** out = objects->data() + at;
            gInstanceIDToObject.ForEach([&out](const InstanceIDMap::Entry& slot) { *out++ = slot.value; });
        }
        return int(gInstanceIDToObject.Size());
    }
    int count = 0;
    gInstanceIDToObject.ForEach([&](const InstanceIDMap::Entry& slot) {
        // The leading :: is needed: inside the class, the static member of the same name, which
        // takes two class IDs, hides the overload that takes an object.
        if (::IsDerivedFromClassID(slot.value, classID))
        {
            ++count;
            if (objects != nullptr)
                objects->push_back(slot.value);
        }
    });
    return count;
}

// Same walk as FindAllDerivedObjects, but it hands out map keys. With a null array it only counts,
// and existing array contents are kept.
int Object::FindAllDerivedInstanceIDs(int classID, std::vector<int>* instanceIDs)
{
    int count = 0;
    gInstanceIDToObject.ForEach([&](const InstanceIDMap::Entry& slot) {
        if (::IsDerivedFromClassID(slot.value, classID))
        {
            ++count;
            if (instanceIDs != nullptr)
                instanceIDs->push_back(slot.key);
        }
    });
    return count;
}

// What remains non-zero afterwards are the IDs without a live object. Positions are kept, so the
// array is not compacted, and the map is read without a lock.
void Object::ClearLiveIDs(int* instanceIDs, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (instanceIDs[i] != 0 && LookUp(instanceIDs[i]) != nullptr)
            instanceIDs[i] = 0;
    }
}

int LocalIdentifierToInstanceID(const LocalSerializedObjectIdentifier& identifier)
{
    if (gPersistentObjectProvider == nullptr)
        return 0;
    return gPersistentObjectProvider->LocalIdentifierToInstanceID(identifier);
}

int LocalIdentifierToInstanceIDOfClass(const LocalSerializedObjectIdentifier& identifier, int expectedClassID)
{
    if (gPersistentObjectProvider == nullptr)
        return 0;
    return gPersistentObjectProvider->LocalIdentifierToInstanceIDOfClass(identifier, expectedClassID);
}

LocalSerializedObjectIdentifier InstanceIDToLocalIdentifier(int instanceID)
{
    if (gPersistentObjectProvider == nullptr)
        return LocalSerializedObjectIdentifier();
    return gPersistentObjectProvider->InstanceIDToLocalIdentifier(instanceID);
}

// --- Destruction ---------------------------------------------------------------------------------

std::atomic<uint64_t> ObjectInternal::gDeletedObjectCount{0};

// Tears down in a fixed order: everything needed to free the memory is read from the object before
// its destructor runs, since the members and the dynamic type are gone afterwards.
void Object::DeleteWithAllocator(Object* object)
{
    if (object == nullptr)
        return;
    // Relaxed order is enough for a bare count; it does not make other writes visible to a thread
    // that reads it.
    ObjectInternal::gDeletedObjectCount.fetch_add(1, std::memory_order_relaxed);
    BaseAllocator* allocator = object->m_Allocator;
    // Casting to void* yields the start of the most derived object, the address of the whole
    // block, even if the Object part lay further in.
    void* memory = dynamic_cast<void*>(object);
    object->~Object();
    allocator->Deallocate(memory);
}

void DestroySingleObject(Object* object)
{
    if (object == nullptr)
        return;
    // The provider is called before the mutex is taken, so it does not run under this function's
    // lock. The ID must be read now, while the object still exists.
    if (object->IsPersistent() && gPersistentObjectProvider != nullptr)
        gPersistentObjectProvider->MakeObjectNonPersistent(object->GetInstanceID(), 1);
    MutexAutoLock lock(ObjectMapMutex());
    Object::DeleteWithAllocator(object);
}

void UnlinkAndDestroyObject(int instanceID)
{
    if (gPersistentObjectProvider != nullptr)
        gPersistentObjectProvider->MakeObjectNonPersistent(instanceID, 0);
    MutexAutoLock lock(ObjectMapMutex());
    // Lookup and deletion share one lock, so no other thread holding it can remove the object in
    // between. An ID without a live object gives null, which the deletion ignores.
    Object::DeleteWithAllocator(LookUp(instanceID));
}

void SetDisallowImmediateDestruction(bool disallow) { gDisallowImmediateDestruction = disallow; }
bool IsImmediateDestructionDisallowed() { return gDisallowImmediateDestruction; }

// --- Managed wrapper link ---------------------------------------------------------------------------

void SetPersistentObjectProvider(PersistentObjectProvider* provider) { gPersistentObjectProvider = provider; }
PersistentObjectProvider* GetPersistentObjectProvider() { return gPersistentObjectProvider; }

void SetScriptObjectHandleFunctions(const ScriptObjectHandleFunctions* functions) { gScriptHandleFunctions = functions; }
const ScriptObjectHandleFunctions* GetScriptObjectHandleFunctions() { return gScriptHandleFunctions; }

// Replaces the wrapper link: detach and free the old one, clear both fields, then link the new
// one. Null only unlinks. When the stored handle is a weak one, m_MonoObject is already null and
// only the handle is freed.
void Object::SetScriptObject(MonoObject* wrapper)
{
    const ScriptObjectHandleFunctions* functions = gScriptHandleFunctions;
    if (m_ScriptHandle != 0 && functions != nullptr)
    {
        // Cut the old wrapper off before the object forgets it.
        if (MonoObject* old = m_MonoObject.load(std::memory_order_relaxed))
            functions->setWrapperObject(old, nullptr);
        functions->freeHandle(m_ScriptHandle);
    }
    m_ScriptHandle = 0;
    m_MonoObject.store(nullptr, std::memory_order_release);

    if (wrapper == nullptr)
        return;
    if (functions == nullptr)
    {
        ErrorString("The script runtime is not available: a managed wrapper cannot be linked");
        return;
    }
    // m_MonoObject caches a raw pointer, so the wrapper must be neither collected nor moved while
    // linked; the pinned handle is what the cache depends on.
    m_ScriptHandle = functions->newPinnedHandle(wrapper);
    // The wrapper's link fields first: another thread may take it as soon as it is published.
    functions->setWrapperObject(wrapper, this);
    m_MonoObject.store(wrapper, std::memory_order_release);
}

// Swaps the pinned handle for a weak one, so the object stops keeping its wrapper alive.
// Afterwards the handle is non-zero but the cached pointer is null, and the wrapper no longer
// points here. RecreateScriptObjectHandle reverses this if the wrapper still exists.
void Object::WeakenScriptObjectHandle()
{
    const ScriptObjectHandleFunctions* functions = gScriptHandleFunctions;
    if (m_ScriptHandle == 0 || functions == nullptr)
        return;
    MonoObject* target = functions->getHandleTarget(m_ScriptHandle);
    // Made while the old handle still holds the target, and stored only after SetScriptObject,
    // which resets m_ScriptHandle to 0. A target that is already gone leaves the object with no
    // handle.
    uint32_t weak = target != nullptr ? functions->newWeakHandle(target, true) : 0;
    SetScriptObject(nullptr);
    m_ScriptHandle = weak;
}

// Returns true only if a wrapper was still there and is linked again. On false the object has no
// link, unless the function table is missing, in which case nothing was changed.
bool Object::RecreateScriptObjectHandle()
{
    const ScriptObjectHandleFunctions* functions = gScriptHandleFunctions;
    if (m_ScriptHandle == 0 || functions == nullptr)
        return false;
    // The target must be fetched before the handle is freed. With both fields cleared,
    // SetScriptObject then skips its detach step and goes straight to linking.
    MonoObject* target = functions->getHandleTarget(m_ScriptHandle);
    functions->freeHandle(m_ScriptHandle);
    m_ScriptHandle = 0;
    m_MonoObject.store(nullptr, std::memory_order_release);
    if (target == nullptr)
        return false;
    SetScriptObject(target);
    return true;
}

// --- Colour conversion ---------------------------------------------------------------------------------

void ConvertColorToRGBA32(float r, float g, float b, float a, uint8_t out[4])
{
    const float channels[4] = {r, g, b, a};
    for (int i = 0; i < 4; ++i)
    {
        // Adding 0.5 before truncation rounds to nearest: 0.5 gives 127.5 + 0.5 = 128. A value
        // below 1 stays under 255.5 after the addition, so the result fits a byte.
        float v = channels[i];
        // Written so that NaN falls into the first branch.
        if (!(v > 0.0f))
            out[i] = 0;
        else if (v >= 1.0f)
            out[i] = 255;
        else
            out[i] = uint8_t(unsigned(v * 255.0f + 0.5f));
    }
}

#pragma once
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/ObjectServices.h"
#include "Runtime/Serialize/SerializeMacros.h"
#include "Runtime/Serialize/TransferFunctionsFwd.h"
#include "Runtime/Utilities/BaseAllocator.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

class Object;
class GameObject;

// How an object comes into being; given to factories, constructors and CreateByClassID.
enum ObjectCreationMode
{
    // Main thread; the object is entered in the instance-ID map under its mutex.
    kCreateDefault = 0,
    // Made by the loading thread: an object given an instance ID is entered in the
    // map later, when the persistent manager integrates it.
    kCreateFromLoadingThread = 1,
    // Like kCreateDefault, but the caller already holds the map's mutex.
    kCreateNoLock = 2
};

// Bits of the mode passed to Object::Awake.
enum AwakeFromLoadMode
{
    kDefaultAwakeFromLoad = 0,
    kDidLoadFromDisk = 1,
    kDidLoadThreaded = 2,
    kInstantiateOrCreateFromCodeAwakeFromLoad = 4,
    kActivateAwakeFromLoad = 8
};

enum HideFlags
{
    kHideInHierarchy = 1,
    kHideInInspector = 2,
    kDontSave = 4,
    kNotEditable = 8,
    kAllHideFlags = 15
};

typedef void RegisterClassCallback();
typedef void InitializeClassCallback();
typedef void CleanupClassCallback();

// Enters the three class callbacks (each may be null) under the class ID. A second
// registration of an ID logs and replaces the first.
void RegisterClassIDCallbacks(int classID, RegisterClassCallback* registerClass,
                              InitializeClassCallback* initializeClass, CleanupClassCallback* cleanupClass);

class Object
{
public:
    typedef Object* FactoryFunction(BaseAllocator* allocator, ObjectCreationMode mode);

    // One record per registered class, owned by the registry for the life of the process.
    struct RTTI
    {
        RTTI* base;                // null for Object, and for a class whose base was not registered
        FactoryFunction* factory;  // null for Object; abstract classes' factories produce nothing
        int classID;
        std::string className;
        int size;
        bool isAbstract;
    };

    Object(BaseAllocator* allocator, ObjectCreationMode mode);
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Virtual operations, in the order every class knows them.
    virtual void Awake(int awakeMode) {}
    // On the loading thread, once the object has been read and before it is integrated.
    virtual void ThreadAwake() {}
    virtual void CheckConsistency() {}
    virtual void Reset() {}
    virtual void ResetFromGameObject() {}
    virtual const char* GetName() const { return ""; }
    virtual void SetName(const char* name) {}
    virtual void ClearReferencesAndHideFlags() { SetHideFlagsBits(0); }
    virtual bool SkipsReferenceTraversal() const { return false; }
    virtual int GetClassID() const { return ClassID(Object); }
    virtual void SetHideFlags(int flags) { SetHideFlagsBits(flags); }
    virtual int GetMemorySize() const { return 0; }
    virtual bool IsScriptInstance() const { return false; }
    virtual void TransferTypeTree(TypeTreeTransfer& transfer) {}
    virtual void TransferBinaryWrite(BinaryWriteTransfer& transfer) {}
    virtual void TransferSwappedRead(BinaryReadTransfer& transfer) {}
    virtual void TransferBinaryRead(BinaryReadTransfer& transfer) {}
    virtual void TransferPPtrRemap(PPtrRemapTransfer& transfer) {}

    // The stored-field routine of the root class: Object stores nothing.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) {}

    static constexpr int GetClassIDStatic() { return ClassID(Object); }
    static const char* GetClassStringStatic() { return "Object"; }
    static constexpr bool IsAbstractStatic() { return true; }

    int GetInstanceID() const { return m_InstanceID; }
    // For the persistent manager and CreateByClassID: sets the ID of an object that is
    // not (yet) in the instance-ID map.
    void SetInstanceID(int instanceID) { m_InstanceID = instanceID; }

    bool IsPersistent() const { return (m_Flags & kPersistentFlag) != 0; }
    void SetPersistent(bool persistent)
    {
        m_Flags = persistent ? uint16_t(m_Flags | kPersistentFlag) : uint16_t(m_Flags & ~kPersistentFlag);
    }
    int GetHideFlags() const { return (m_Flags >> kHideFlagsShift) & kAllHideFlags; }
    // The eight marks of the unused-asset collector.
    int GetCollectorMarks() const { return (m_Flags >> kMarksShift) & 0xFF; }
    void SetCollectorMarks(int marks)
    {
        m_Flags = uint16_t((m_Flags & ~(0xFF << kMarksShift)) | ((marks & 0xFF) << kMarksShift));
    }
    BaseAllocator* GetAllocator() const { return m_Allocator; }

    const std::string& GetClassName() const { return ClassIDToString(GetClassID()); }

    // --- Class registry ----------------------------------------------------------
    static void RegisterClass(int classID, int baseClassID, const std::string& name, int size,
                              FactoryFunction* factory, bool isAbstract);
    // Registers class 0 "Object"; the register-class callback of Object's direct subclasses.
    static void RegisterObjectClass();
    static void RegisterClass() { RegisterObjectClass(); }

    static void InitializeClasses();
    static void CallClassInitCallbacks();
    static void CleanupClasses();
    // Forgets every class record and callback, so a tool or test can build the registry
    // again. No object may be alive.
    static void ClearClassRegistry();

    static void SetMaxClassID(uint32_t maxClassID) { ms_MaxClassID = maxClassID; }
    static uint32_t GetMaxClassID() { return ms_MaxClassID; }

    static const RTTI* FindRTTIByClassID(int classID);
    static int GetSuperClassID(int classID);
    static const std::string& ClassIDToString(int classID);
    static int StringToClassID(const char* name);
    static int StringToClassID(const std::string& name) { return StringToClassID(name.c_str()); }
    static void FindAllDerivedClasses(int classID, std::vector<int>& derivedClasses, bool onlyConcrete);

    // Whether classID is baseClassID or derives from it: one bit of the derivation matrix.
    // IDs outside the matrix answer false.
    static bool IsDerivedFromClassID(int classID, int baseClassID)
    {
        uint32_t side = ms_DerivationSide;
        if (uint32_t(classID) >= side || uint32_t(baseClassID) >= side)
            return false;
        uint32_t bit = uint32_t(baseClassID) + uint32_t(classID) * side;
        return (ms_DerivationBits[bit >> 5] >> (bit & 31)) & 1;
    }

    // Null when the class is unknown, has no factory or is abstract (no ID is used then).
    static Object* CreateByClassID(int classID, int instanceID = 0, BaseAllocator* allocator = nullptr,
                                   ObjectCreationMode mode = kCreateDefault);

    // --- Instance IDs --------------------------------------------------------------
    static void AssignNewInstanceID(Object* object);
    static void AssignNewInstanceIDUnlocked(Object* object);
    static void InsertInstanceIDLocked(Object* object);
    static void InsertInstanceIDUnlocked(Object* object);
    // Moves the run-time ID counter below the range used during start-up.
    static void ReserveFileInstanceIDs();

    static Object* IDToPointerLocked(int instanceID);
    static Object* IDToPointerUnlocked(int instanceID);
    static bool IsPersistentObjectAvailable(int instanceID);

    // Live objects of the class or derived from it; with an array, they are appended.
    // Main thread, or under LockObjectMap.
    static int FindAllDerivedObjects(int classID, std::vector<Object*>* objects);
    static int FindAllDerivedInstanceIDs(int classID, std::vector<int>* instanceIDs);
    // Zeroes every ID of the array that has a live object.
    static void ClearLiveIDs(int* instanceIDs, int count);

    // Runs the destructor and gives the memory back to the object's allocator. The caller
    // holds the object-map mutex. Null does nothing.
    static void DeleteWithAllocator(Object* object);

    // --- Managed wrapper link --------------------------------------------------------
    void SetScriptObject(MonoObject* wrapper);
    void WeakenScriptObjectHandle();
    bool RecreateScriptObjectHandle();
    // Read without the object-map mutex by the wrapper look-up on any thread: the acquire
    // pairs with the release of the link, which publishes a wrapper whose fields are written.
    MonoObject* GetCachedScriptObject() const { return m_MonoObject.load(std::memory_order_acquire); }
    uint32_t GetScriptHandle() const { return m_ScriptHandle; }

protected:
    virtual ~Object();

private:
    enum
    {
        kPersistentFlag = 1 << 0,
        kHideFlagsShift = 1,
        kMarksShift = 5
    };
    void SetHideFlagsBits(int flags)
    {
        m_Flags = uint16_t((m_Flags & ~(kAllHideFlags << kHideFlagsShift)) | ((flags & kAllHideFlags) << kHideFlagsShift));
    }

    static uint32_t ms_MaxClassID;
    static uint32_t ms_DerivationSide;
    static const uint32_t* ms_DerivationBits;

    BaseAllocator* m_Allocator;
    int32_t m_InstanceID;
    uint16_t m_Flags;
    uint32_t m_ScriptHandle;
    std::atomic<MonoObject*> m_MonoObject;
};

inline bool IsDerivedFromClassID(const Object* object, int classID)
{
    return Object::IsDerivedFromClassID(object->GetClassID(), classID);
}

// The object as a T when its class is T or derives from it, else null (also for null).
template<class T>
T* dynamic_pptr_cast(Object* object)
{
    if (object != nullptr && IsDerivedFromClassID(object, T::GetClassIDStatic()))
        return static_cast<T*>(object);
    return nullptr;
}

template<class T>
const T* dynamic_pptr_cast(const Object* object)
{
    return dynamic_pptr_cast<T>(const_cast<Object*>(object));
}

GameObject* CastObjectToGameObject(Object* object);

// Float colour channels to four bytes: clamped to [0, 1], scaled to 255 and rounded;
// a channel that is not a number gives 0.
void ConvertColorToRGBA32(float r, float g, float b, float a, uint8_t out[4]);

// --- The instance-ID map -------------------------------------------------------------

void LockObjectMap();
void UnlockObjectMap();

namespace ObjectInternal
{
// The one process-wide map; changed only under the object-map mutex.
extern InstanceIDMap gInstanceIDToObject;
}

// The live object of an ID, or null. No lock: main thread, or under LockObjectMap.
inline Object* FindLoadedObjectByInstanceID(int instanceID)
{
    return ObjectInternal::gInstanceIDToObject.Find(instanceID);
}
// Null for IDs of 0 or below; else the persistent manager's main-thread load.
Object* ReadObjectFromPersistentManager(int instanceID);
// Resolution from any thread.
Object* InstanceIDToObjectThreadSafe(int instanceID);

int LocalIdentifierToInstanceID(const LocalSerializedObjectIdentifier& identifier);
int LocalIdentifierToInstanceIDOfClass(const LocalSerializedObjectIdentifier& identifier, int expectedClassID);
LocalSerializedObjectIdentifier InstanceIDToLocalIdentifier(int instanceID);

// Ends one object without messages: unlinks it from its file when it came from one,
// then deletes it under the map's mutex. Null does nothing.
void DestroySingleObject(Object* object);
// Detaches the ID from its file (not marked destroyed) and deletes its live object.
void UnlinkAndDestroyObject(int instanceID);

void SetDisallowImmediateDestruction(bool disallow);
bool IsImmediateDestructionDisallowed();

// --- Object references -----------------------------------------------------------------

// A typed reference held as an instance ID and resolved on use: a live object, else the
// persistent manager's load of a file object, else null. Does not keep the object alive.
template<class T>
class PPtr
{
public:
    typedef T ReferencedType;
    PPtr() : m_InstanceID(0) {}
    PPtr(const T* object) : m_InstanceID(object != nullptr ? InstanceIDOf(object) : 0) {}
    template<class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    PPtr(const PPtr<U>& other) : m_InstanceID(other.GetInstanceID()) {}

    static PPtr FromInstanceID(int instanceID)
    {
        PPtr p;
        p.m_InstanceID = instanceID;
        return p;
    }

    PPtr& operator=(const T* object)
    {
        m_InstanceID = object != nullptr ? InstanceIDOf(object) : 0;
        return *this;
    }

    int GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int instanceID) { m_InstanceID = instanceID; }
    bool IsNull() const { return m_InstanceID == 0; }

    // Null unless the object is a T: stored data may name an object of any class, and
    // using it as a T would read memory of the wrong type.
    operator T*() const
    {
        if (m_InstanceID == 0)
            return nullptr;
        Object* object = FindLoadedObjectByInstanceID(m_InstanceID);
        if (object == nullptr)
            object = ReadObjectFromPersistentManager(m_InstanceID);
        if constexpr (std::is_same_v<std::remove_cv_t<T>, Object>)
            return object;
        else
            return dynamic_pptr_cast<T>(object);
    }
    T* operator->() const { return *this; }
    T& operator*() const { return *static_cast<T*>(*this); }

    friend bool operator==(const PPtr& a, const PPtr& b) { return a.m_InstanceID == b.m_InstanceID; }
    friend bool operator!=(const PPtr& a, const PPtr& b) { return a.m_InstanceID != b.m_InstanceID; }
    friend bool operator<(const PPtr& a, const PPtr& b) { return a.m_InstanceID < b.m_InstanceID; }

private:
    static int InstanceIDOf(const T* object) { return static_cast<const Object*>(object)->GetInstanceID(); }
    int32_t m_InstanceID;
};

// A reference that holds either the object pointer (bit 0 clear, may be null) or the
// instance ID with bit 0 set until first use; the first use resolves the ID and keeps
// the pointer (or null, forgetting the ID). One pointer-sized word.
template<class T>
class LazyPPtr
{
public:
    typedef T ReferencedType;
    LazyPPtr() : m_Word(0) {}
    LazyPPtr(T* object) : m_Word(reinterpret_cast<uintptr_t>(object)) {}

    LazyPPtr& operator=(T* object)
    {
        m_Word = reinterpret_cast<uintptr_t>(object);
        return *this;
    }

    // Keeps the ID unresolved; the form after a read or a remap.
    void SetInstanceID(int instanceID) { m_Word = uintptr_t(uint32_t(instanceID | 1)); }

    int GetInstanceID() const
    {
        if ((m_Word & 1) != 0 || m_Word == 0)
            return int32_t(uint32_t(m_Word & ~uintptr_t(1)));
        return static_cast<const Object*>(reinterpret_cast<T*>(m_Word))->GetInstanceID();
    }

    bool IsResolved() const { return (m_Word & 1) == 0; }

    operator T*() const
    {
        if ((m_Word & 1) != 0)
            m_Word = reinterpret_cast<uintptr_t>(
                static_cast<T*>(PPtr<T>::FromInstanceID(int32_t(uint32_t(m_Word & ~uintptr_t(1))))));
        return reinterpret_cast<T*>(m_Word);
    }
    T* operator->() const { return *this; }
    T& operator*() const { return *static_cast<T*>(*this); }

private:
    mutable uintptr_t m_Word;
};

#include "Runtime/BaseClasses/ObjectDefines.h"

#pragma once
#include <cstdint>
#include <string>

class Object;
typedef struct _MonoObject MonoObject;

// (file ID, path ID) of a reference inside the serialized file being read or written:
// file ID 0 is the same file, n > 0 its n-th external reference; path ID is the
// object's local ID in that file; (0, 0) is no object.
struct LocalSerializedObjectIdentifier
{
    int32_t fileID = 0;
    int32_t pathID = 0;
};

// What the object model needs of the persistent manager. The persistent manager
// installs itself when it is created and removes itself when it is deleted; while
// none is installed, references resolve only to live objects.
class PersistentObjectProvider
{
public:
    virtual ~PersistentObjectProvider() {}
    // Main-thread load of one object; null when its file or the object is missing.
    virtual Object* ReadObject(int instanceID) = 0;
    // Load of one object from a thread other than the main thread.
    virtual Object* LoadObjectFromDisk(int instanceID) = 0;
    virtual bool IsObjectAvailable(int instanceID) = 0;
    // mode 1: the object is marked destroyed in its file; mode 0: it only leaves the file.
    virtual void MakeObjectNonPersistent(int instanceID, int mode) = 0;
    virtual int LocalIdentifierToInstanceID(const LocalSerializedObjectIdentifier& identifier) = 0;
    // The same for a stored reference that must name an object of expectedClassID or of a
    // class derived from it: a reference to an object of another class reads as 0.
    virtual int LocalIdentifierToInstanceIDOfClass(const LocalSerializedObjectIdentifier& identifier,
                                                   int expectedClassID)
    {
        return LocalIdentifierToInstanceID(identifier);
    }
    virtual LocalSerializedObjectIdentifier InstanceIDToLocalIdentifier(int instanceID) = 0;
    // The path of the file the object belongs to; empty when it belongs to none.
    virtual std::string GetPathName(int instanceID) { return std::string(); }
};

void SetPersistentObjectProvider(PersistentObjectProvider* provider);
PersistentObjectProvider* GetPersistentObjectProvider();

// What the object model needs of the script runtime for the link between an object
// and its managed wrapper. The script runtime bridge installs it at start-up.
struct ScriptObjectHandleFunctions
{
    // A GC handle that pins the wrapper alive.
    uint32_t (*newPinnedHandle)(MonoObject* wrapper);
    // A weak GC handle to the wrapper.
    uint32_t (*newWeakHandle)(MonoObject* wrapper, bool trackResurrection);
    void (*freeHandle)(uint32_t handle);
    // The handle's target; null once the wrapper was collected.
    MonoObject* (*getHandleTarget)(uint32_t handle);
    // Writes the wrapper's pointer to its engine object (null cuts the wrapper off).
    void (*setWrapperObject)(MonoObject* wrapper, Object* object);
};

void SetScriptObjectHandleFunctions(const ScriptObjectHandleFunctions* functions);
const ScriptObjectHandleFunctions* GetScriptObjectHandleFunctions();

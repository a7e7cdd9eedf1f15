#pragma once
// The link between engine objects and their managed wrappers.
//
// Every engine object has at most one wrapper: an instance of the managed class of its class
// ID, made on first use and kept alive by a pinned GC handle the object holds. Linking runs
// under the instance-ID map mutex, so two threads that wrap one object get one wrapper. When
// the object is destroyed (or the assemblies reload) the wrapper's native pointer is cleared;
// it keeps the instance ID, so conversions of it find nothing afterwards.
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/ScriptingBinding.h"

#include <cstdint>

class Object;

// The GC-handle functions of the object model and the reload step that unlinks every wrapper;
// run by the script runtime start-up.
void InstallScriptObjectLink();
void InstallScriptObjectHandleFunctions();

// The wrapper of an engine object, made and linked when it has none; null for null, for a
// script component without a script instance (its wrapper is the instance), and for a class
// without a managed class.
MonoObject* NativeObjectToManaged(Object* object);

// Makes the object's wrapper and the shared string of its name (while there is room for texts
// made ahead) now rather than at a script's first read of them; the wrapper is the one scripts
// get later, and a renamed object still reads its new name. False, with nothing made, while the
// object's class has no managed class (no assemblies loaded) or for a script component.
bool MakeManagedWrapperAndNameAhead(Object& object);

// Links a new wrapper to an object that may already have one; returns the wrapper in force
// (the object's existing one, when another thread linked first).
MonoObject* LinkManagedWrapper(MonoObject* wrapper, Object* object);

// The wrapper of the object of an instance ID (loaded from its file when needed); null for 0
// or no object. threadSafe: callable off the main thread (script field loading).
MonoObject* InstanceIDToManagedObject(int instanceID, bool threadSafe);

// The engine object behind a wrapper, without raising: ManagedWrapperToObject.
// A strict receiver or argument: StrictObject<T> in a body's parameter list.

// The managed class of an engine class ID (the nearest base's that has one); null when no
// assemblies are loaded.
MonoClass* ClassIDToManagedClass(int classID);

// The engine class ID of a managed class: the first class of the TolvuEngine namespace up its
// parents that names a registered engine class ("ScriptableObject" counts as MonoBehaviour);
// -1 when there is none.
int ManagedClassToClassID(MonoClass* klass);

// Plain native-backed managed objects (coroutines, asynchronous operations): the native record
// keeps a GC handle to its managed object in *handle, and the object's first field (the word
// after the header) points back at the record. Gives the live object, or makes one of the
// class and pins it; null for a null record.
MonoObject* GetOrCreateTrackedManagedObject(uint32_t* handle, void* record, MonoClass* klass);
// Cuts the managed object off its record (its first field cleared) and frees the handle.
void ReleaseTrackedManagedObject(uint32_t* handle);

// Clears the wrapper of every live object (assembly reload).
void UnlinkAllManagedWrappers();

#pragma once
// What the graphics and GUI binding files share: engine objects from their managed wrappers,
// casts by class, shader property names from managed strings, and the conversions of vectors
// to managed arrays and back. Main thread only.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/Mono/ScriptingObjectLink.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include <vector>

class Camera;
class Cubemap;
class Flare;
class Light;
class Mesh;
class RenderTexture;
class Shader;
class Texture;
class Texture2D;
namespace Tolvu
{
class Material;
}

// --- Engine objects from managed wrappers -------------------------------------------------
// The same conversions as a body's StrictObject<T> and LenientObject<T> parameters, for the
// bodies that must check other arguments before they unwrap one (the order of the raised
// exceptions is part of the interface).

// The engine object, or null with System.NullReferenceException raised (empty message) for a
// null wrapper, a destroyed object or one of another class. The caller returns at once.
template <class T>
T* ManagedObjectToNative(MonoObject* wrapper)
{
    bool failed = false;
    T* native = ScriptingMarshal<StrictObject<T>>::In(wrapper, failed).native;
    if (native == nullptr)
        RaiseNullReferenceException();
    return native;
}

// The engine object, or null for a null wrapper, a destroyed object or one of another class
// (that last is logged); never raises.
template <class T>
T* ManagedObjectToNativeOrNull(MonoObject* wrapper)
{
    // Optional arguments are mostly left out: no conversion for them.
    if (wrapper == nullptr)
        return nullptr;
    bool failed = false;
    return ScriptingMarshal<LenientObject<T>>::In(wrapper, failed).native;
}

// --- Casts by class ------------------------------------------------------------------------
// The object when it is not null and of the class (or derived), else null.
Texture* CastObjectToTexture(Object* object);
Flare* CastObjectToFlare(Object* object);
Tolvu::Material* CastObjectToMaterial(Object* object);
RenderTexture* CastObjectToRenderTexture(Object* object);
Shader* CastObjectToShader(Object* object);
Camera* CastObjectToCamera(Object* object);
Cubemap* CastObjectToCubemap(Object* object);
Texture2D* CastObjectToTexture2D(Object* object);
Mesh* CastObjectToMesh(Object* object);
Light* CastObjectToLight(Object* object);

// --- Shader property names --------------------------------------------------------------------
// The interned ID of the string's text. Names of at most 255 units, all below 128, are
// narrowed into a buffer on the stack (no heap allocation); others go through the runtime's
// UTF-8 conversion. Null is the empty name. usedStack, when given, tells which way it went.
// The caller's parameter has refused a string with a NUL already (ScriptingMarshal<MonoString*>).
FastPropertyName ManagedStringToPropertyName(MonoString* name, bool* usedStack = nullptr);
const int kPropertyNameStackLength = 255;

// The same ID, remembered per thread for the names it converted last (up to 32 units long),
// so that a script setting one property each frame converts and interns its text once.
FastPropertyName CachedPropertyName(MonoString* name);
const int kCachedPropertyNameLength = 32;
// Whether this thread converted the (non-null) string's text last at its address: then `id`
// is its ID. A text that holds a NUL is never remembered.
bool CachedPropertyNameHit(MonoString* name, FastPropertyName& id);

// A body's shader property name parameter: the managed string as its interned ID; null is the
// empty name. The engine's names end at a NUL, so a name holding one is refused as every name
// is (System.ArgumentException, the body does not run) rather than naming another property.
template <>
struct ScriptingMarshal<FastPropertyName>
{
    using Abi = MonoString*;
    static constexpr ScriptingTypeInfo info = ScriptingBindingDetail::Plain<FastPropertyName>(ScriptingKind::kString);
    static FastPropertyName In(Abi value, bool& failed)
    {
        // A name met before was checked then: its text has no NUL.
        FastPropertyName id;
        if (value != nullptr && CachedPropertyNameHit(value, id))
            return id;
        if (value != nullptr && !ScriptingBindingDetail::CheckNameHasNoNul(value))
        {
            failed = true;
            return FastPropertyName();
        }
        return CachedPropertyName(value);
    }
};

// --- Arrays -----------------------------------------------------------------------------------

// Stores a reference into a managed array through the runtime's write barrier.
void SetManagedArrayReference(MonoArray* array, int index, MonoObject* value);
// A new managed array of the element class and the count; null with a logged error when the
// runtime refuses (an element class the runtime does not know).
MonoArray* NewManagedArray(MonoClass* elementClass, size_t count);

// Engine objects as a managed array of the class: element i is the wrapper of objects[i]
// (null for null, or for an object whose class has no managed class).
template <class T>
MonoArray* ObjectVectorToManagedArray(const std::vector<T*>& objects, MonoClass* elementClass)
{
    MonoArray* array = NewManagedArray(elementClass, objects.size());
    if (array == nullptr)
        return nullptr;
    for (size_t i = 0; i < objects.size(); ++i)
        SetManagedArrayReference(array, int(i), NativeObjectToManaged(objects[i]));
    return array;
}

// The same for references, each resolved first.
template <class T>
MonoArray* ReferenceVectorToManagedArray(const std::vector<PPtr<T>>& references, MonoClass* elementClass)
{
    std::vector<T*> objects;
    objects.reserve(references.size());
    for (const PPtr<T>& reference : references)
        objects.push_back(static_cast<T*>(reference));
    return ObjectVectorToManagedArray(objects, elementClass);
}

// A managed array of new instances of the class (fields zeroed, no constructor run), element i
// filled from native[i] by the converter.
template <class T>
MonoArray* NativeVectorToManagedArray(const std::vector<T>& native, MonoClass* elementClass,
                                      void (*toManaged)(const T& from, MonoObject* to))
{
    MonoArray* array = NewManagedArray(elementClass, native.size());
    if (array == nullptr)
        return nullptr;
    for (size_t i = 0; i < native.size(); ++i)
    {
        MonoObject* element = mono_object_new(mono_domain_get(), elementClass);
        if (element == nullptr)
            return nullptr;
        SetManagedArrayReference(array, int(i), element);
        toManaged(native[i], element);
    }
    return array;
}

// Reads a managed array of class instances: the vector takes the array's length (new elements
// value-initialised), then element i goes to the converter with native[i]. A null array is
// empty. A null element raises System.NullReferenceException (empty message) there, after the
// elements before it were converted; false then, and the caller returns at once.
template <class T>
bool ManagedArrayToNativeVector(MonoArray* array, std::vector<T>& native, void (*fromManaged)(MonoObject* from, T& to))
{
    const int count = GetManagedArrayLengthOrZero(array);
    native.assign(size_t(count), T());
    for (int i = 0; i < count; ++i)
    {
        MonoObject* element = mono_array_get(array, MonoObject*, i);
        if (element == nullptr)
        {
            RaiseNullReferenceException();
            return false;
        }
        fromManaged(element, native[size_t(i)]);
    }
    return true;
}

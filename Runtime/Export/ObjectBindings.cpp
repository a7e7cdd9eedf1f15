// Internal calls of Object and of the reproduction helper.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Export/ScriptingObjectHelpers.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptInvocation.h"

namespace
{
// Dead operands (null, or no engine object any more) equal only each other; live ones compare
// by instance ID, so two wrappers of one object are equal.
bool Object_CompareBaseObjects(LenientObject<Object> lhs, LenientObject<Object> rhs)
{
    // Has to come before the ID comparison, which dereferences both pointers. With one side null
    // the result is false, with both null it is true, so a destroyed object compares equal to
    // null.
    if (lhs.native == nullptr || rhs.native == nullptr)
        return lhs.native == rhs.native;
    return lhs.native->GetInstanceID() == rhs.native->GetInstanceID();
}

Object* Object_Internal_CloneSingle(StrictObject<Object> source)
{
    // Dereferenced without a test: the code relies on StrictObject never handing over a null
    // pointer, unlike the LenientObject functions, which test for null themselves or pass it on.
    return InstantiateObject(*source);
}

Object* Object_INTERNAL_CALL_Internal_InstantiateSingle(StrictObject<Object> source, Vector3f* position,
                                                        Quaternionf* rotation)
{
    // Both pointers come from ref parameters in the managed declaration, so they point at the
    // caller's own values and are read without a null test.
    return InstantiateObjectAt(*source, *position, *rotation);
}

// A destroyed wrapper still names its instance ID, which then resolves to nothing.
void Object_Destroy(MonoObject* object, float delay)
{
    // Passes on an ID, not a native pointer, so no null test is needed here. Destroy and
    // DestroyObject both end up in this function.
    DestroyObjectFromScript(ManagedWrapperInstanceID(object), delay);
}

// Assets may not be destroyed from scripts whatever the flag says.
void Object_DestroyImmediate(LenientObject<Object> object, bool)
{
    // Null and already destroyed objects are ignored silently. The unnamed bool has to stay in the
    // parameter list because the managed declaration still passes allowDestroyingAssets; the
    // constant false takes its place.
    if (object.native != nullptr)
        DestroyObjectImmediateChecked(object.native, false);
}

// Registered under two managed names, FindObjectsOfType and FindSceneObjectsOfType. The three
// search functions share one helper and differ only in the flag they pass, which sets the scope.
MonoArray* Object_FindObjectsOfType(MonoReflectionType* type)
{
    return FindAllObjectsOfType(type, kFindSceneObjects);
}

MonoArray* Object_FindObjectsOfTypeIncludingAssets(MonoReflectionType* type)
{
    return FindAllObjectsOfType(type, kFindIncludingAssets);
}

MonoString* Object_get_name(StrictObject<Object> self)
{
    // Names are read in every trigger and collision handler: one string per name, not per read.
    return SharedManagedStringFromUtf8(self->GetName());
}

void Object_set_name(StrictObject<Object> self, MonoString* value)
{
    // The temporary string dies at the end of this statement, so SetName must copy the characters,
    // not keep the pointer. Going through c_str also cuts the name at an embedded zero: "A\0B"
    // arrives as "A".
    self->SetName(ManagedStringToStdString(value).c_str());
}

int Object_get_hideFlags(StrictObject<Object> self)
{
    return self->GetHideFlags();
}

// Script declares the property as HideFlags, while both accessors use a plain int; the value is
// passed on without a range check.
void Object_set_hideFlags(StrictObject<Object> self, int flags)
{
    self->SetHideFlags(flags);
}

void Object_DontDestroyOnLoad(LenientObject<Object> object)
{
    // A null or destroyed target is a silent no-op. The call goes to the engine function of that
    // name, not back into this binding.
    if (object.native != nullptr)
        DontDestroyOnLoad(object.native);
}

MonoString* Object_ToString(LenientObject<Object> self)
{
    // The pointer may be null here and goes on untested, so the helper has to accept null. Unlike
    // get_name, this builds a new managed string on each call.
    return NewManagedStringFromStdString(ObjectToDisplayString(self.native));
}

MonoArray* Resources_FindObjectsOfTypeAll(MonoReflectionType* type)
{
    return FindAllObjectsOfType(type, kFindAll);
}

void Reproduction_CaptureScreenshot()
{
    // Nothing is captured; the entry stays registered, so a script that calls it gets this
    // exception.
    RaiseTolvuException("This method only works with internal development builds.");
}

// Order matters: a type entry opens a group, and the calls after it belong to that type until the
// next one. Each declaration must agree with its native function in parameter order and kind, for
// example ref Vector3 with Vector3f*. A property takes two entries, get_ and set_, with the same
// declaration text.
const InternalCallEntry kEntries[] = {
    TOLVU_BINDING_TYPE("TolvuEngine.Object", "public partial class Object"),
    TOLVU_INTERNAL_CALL("ToString", "public override extern string ToString()", Object_ToString),
    TOLVU_INTERNAL_CALL("FindObjectsOfTypeIncludingAssets",
                        "public static extern Object[] FindObjectsOfTypeIncludingAssets(System.Type type)",
                        Object_FindObjectsOfTypeIncludingAssets),
    TOLVU_INTERNAL_CALL("FindSceneObjectsOfType", "public static extern Object[] FindSceneObjectsOfType(System.Type type)",
                        Object_FindObjectsOfType),
    TOLVU_INTERNAL_CALL("DestroyObject", "public static extern void DestroyObject(Object obj, float t)", Object_Destroy),
    TOLVU_INTERNAL_CALL("set_hideFlags", "public extern HideFlags hideFlags", Object_set_hideFlags),
    TOLVU_INTERNAL_CALL("get_hideFlags", "public extern HideFlags hideFlags", Object_get_hideFlags),
    TOLVU_INTERNAL_CALL("DontDestroyOnLoad", "public static extern void DontDestroyOnLoad(Object target)",
                        Object_DontDestroyOnLoad),
    TOLVU_INTERNAL_CALL("set_name", "public extern string name", Object_set_name),
    TOLVU_INTERNAL_CALL("get_name", "public extern string name", Object_get_name),
    TOLVU_INTERNAL_CALL("FindObjectsOfType", "public static extern Object[] FindObjectsOfType(System.Type type)",
                        Object_FindObjectsOfType),
    TOLVU_INTERNAL_CALL("DestroyImmediate",
                        "public static extern void DestroyImmediate(Object obj, bool allowDestroyingAssets)",
                        Object_DestroyImmediate),
    TOLVU_INTERNAL_CALL("Destroy", "public static extern void Destroy(Object obj, float t)", Object_Destroy),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_Internal_InstantiateSingle",
                        "private static extern Object INTERNAL_CALL_Internal_InstantiateSingle(Object data, ref Vector3 pos, "
                        "ref Quaternion rot)",
                        Object_INTERNAL_CALL_Internal_InstantiateSingle),
    TOLVU_INTERNAL_CALL("Internal_CloneSingle", "private static extern Object Internal_CloneSingle(Object data)",
                        Object_Internal_CloneSingle),
    TOLVU_INTERNAL_CALL("CompareBaseObjects", "private static extern bool CompareBaseObjects(Object lhs, Object rhs)",
                        Object_CompareBaseObjects),

    TOLVU_BINDING_TYPE("TolvuEngine.Resources", "public sealed partial class Resources"),
    TOLVU_INTERNAL_CALL("FindObjectsOfTypeAll", "public static extern Object[] FindObjectsOfTypeAll(System.Type type)",
                        Resources_FindObjectsOfTypeAll),

    TOLVU_BINDING_TYPE("TolvuEngineInternal.Reproduction", "public sealed partial class Reproduction"),
    TOLVU_INTERNAL_CALL("CaptureScreenshot", "public static extern void CaptureScreenshot()",
                        Reproduction_CaptureScreenshot),
};
}

// The functions and the table have internal linkage, so this line, outside the unnamed namespace,
// is what makes them reachable from other code.
TOLVU_BINDING_TABLE(Object, kEntries)

/*
 * Joins an engine object to its managed instance and tells whether the join still stands. Linking
 * goes through LinkManagedWrapper, unlinking clears the script object under the object map lock,
 * and the test reads the instance's native pointer at an offset that is kept once found.
 */
#include "Runtime/Mono/ScriptInstanceLink.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/Mono/ScriptingObjectLink.h"

#include <cstring>

void LinkScriptInstance(Object& object, MonoObject* instance)
{
    LinkManagedWrapper(instance, &object);
}

void UnlinkScriptInstance(Object& object)
{
    LockObjectMap();
    object.SetScriptObject(nullptr);
    UnlockObjectMap();
}

int ScriptInstanceLinkDetail::g_NativePointerOffset = -1;

bool ScriptInstanceLinkDetail::FindNativePointerAndTest(MonoObject* instance)
{
    if (!instance)
        return false;
    // The wrapper's native pointer, which unlinking clears (it keeps its instance ID). Every
    // wrapper derives from TolvuEngine.Object, whose field layout is fixed once compiled.
    int& offset = g_NativePointerOffset;
    if (offset < 0)
    {
        for (MonoClass* c = mono_object_get_class(instance); c && offset < 0; c = mono_class_get_parent(c))
        {
            if (strcmp(mono_class_get_name(c), "Object") != 0 || strcmp(mono_class_get_namespace(c), "TolvuEngine") != 0)
                continue;
            // The offset counts from the start of the managed object, its header included, so it
            // is added to the instance address as it is.
            if (MonoClassField* field = mono_class_get_field_from_name(c, "cachedNativePointer"))
                offset = int(mono_field_get_offset(field));
        }
        if (offset < 0)
            return false;
    }
    return *reinterpret_cast<Object* const*>(reinterpret_cast<const char*>(instance) + offset) != nullptr;
}

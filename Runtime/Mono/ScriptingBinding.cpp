/*
 * Implements the out-of-line half of the internal-call wrappers: finding the engine object behind
 * a managed wrapper, checking strings and raising managed exceptions. LayoutOf finds the link
 * fields of TolvuEngine.Object once and keeps them in g_Layout; it also publishes the pointer's
 * offset, which switches on the inlined path of the header. A parameter conversion that raises its
 * own exception sets t_ConversionRaised, and RaiseConversionFailure consumes it, so that the
 * specific exception is the one the script sees.
 */
#include "Runtime/Mono/ScriptingBinding.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <cstring>
#include <exception>

namespace
{
// Where TolvuEngine.Object keeps its link fields; looked up from the loaded class, since
// the object header's size is the runtime's business. Internal calls run on the main thread.
struct ManagedObjectLayout
{
    MonoClass* objectClass = nullptr;
    int instanceIDOffset = -1;
    int cachedPointerOffset = -1;
};
// Filled by the first successful LayoutOf; a null objectClass means that the offsets are not known
// yet.
ManagedObjectLayout g_Layout;
}

int ScriptingBindingDetail::g_CachedPointerOffset = -1;

namespace
{

// Gives null when the wrapper's class does not derive from TolvuEngine.Object. Callers must pass a
// non-null wrapper.
const ManagedObjectLayout* LayoutOf(MonoObject* wrapper)
{
    MonoClass* klass = mono_object_get_class(wrapper);
    // A class outside the remembered one still takes the walk below, which replaces the layout if
    // it meets another TolvuEngine.Object.
    if (g_Layout.objectClass && mono_class_is_subclass_of(klass, g_Layout.objectClass, 0))
        return &g_Layout;
    for (MonoClass* c = klass; c; c = mono_class_get_parent(c))
    {
        if (strcmp(mono_class_get_name(c), "Object") != 0 || strcmp(mono_class_get_namespace(c), "TolvuEngine") != 0)
            continue;
        MonoClassField* id = mono_class_get_field_from_name(c, "instanceID");
        MonoClassField* pointer = mono_class_get_field_from_name(c, "cachedNativePointer");
        // Both fields or nothing: g_Layout is left as it was, so a half-known layout is never
        // stored.
        if (!id || !pointer)
            return nullptr;
        g_Layout.objectClass = c;
        // For a field of a class the runtime's offset counts from the start of the object, header
        // included, so FieldAt adds it to the wrapper's address as it is.
        g_Layout.instanceIDOffset = int(mono_field_get_offset(id));
        g_Layout.cachedPointerOffset = int(mono_field_get_offset(pointer));
        ScriptingBindingDetail::g_CachedPointerOffset = g_Layout.cachedPointerOffset;
        return &g_Layout;
    }
    return nullptr;
}

// No check of class or offset: the offset must come from a layout that fits the wrapper.
template <class T>
T& FieldAt(MonoObject* wrapper, int offset)
{
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(wrapper) + offset);
}
}

const char* ScriptingKindName(ScriptingKind kind)
{
    // Without a default label the compiler can warn when a new kind has no name here; only a value
    // outside the enumeration reaches the question mark.
    switch (kind)
    {
    case ScriptingKind::kVoid: return "void";
    case ScriptingKind::kBool: return "bool";
    case ScriptingKind::kInt8: return "sbyte";
    case ScriptingKind::kUInt8: return "byte";
    case ScriptingKind::kInt16: return "short";
    case ScriptingKind::kUInt16: return "ushort";
    case ScriptingKind::kChar: return "char";
    case ScriptingKind::kInt32: return "int";
    case ScriptingKind::kUInt32: return "uint";
    case ScriptingKind::kInt64: return "long";
    case ScriptingKind::kUInt64: return "ulong";
    case ScriptingKind::kFloat: return "float";
    case ScriptingKind::kDouble: return "double";
    case ScriptingKind::kIntPtr: return "IntPtr";
    case ScriptingKind::kString: return "string";
    case ScriptingKind::kEngineObject: return "engine object";
    case ScriptingKind::kManagedObject: return "object";
    case ScriptingKind::kArray: return "array";
    case ScriptingKind::kType: return "System.Type";
    case ScriptingKind::kStruct: return "struct";
    }
    return "?";
}

Object* ScriptingBindingDetail::ManagedEngineObjectToObjectSlow(MonoObject* wrapper)
{
    if (!wrapper)
        return nullptr;
    // Every engine-object parameter is declared as a TolvuEngine.Object (the internal-call
    // checks hold the declarations to it), so once the layout is known no class test is needed.
    const ManagedObjectLayout* layout = g_Layout.objectClass ? &g_Layout : LayoutOf(wrapper);
    if (!layout)
        return nullptr;
    // The inlined path has made this test already if the offset was known; it matters for the call
    // that finds the layout.
    if (Object* cached = FieldAt<Object*>(wrapper, layout->cachedPointerOffset))
        return cached;
    return PPtr<Object>::FromInstanceID(FieldAt<int32_t>(wrapper, layout->instanceIDOffset));
}

Object* ManagedWrapperToObject(MonoObject* wrapper)
{
    if (!wrapper)
        return nullptr;
    // Unlike the slow path above, this tests the class on each call, so an unrelated managed
    // object gives null instead of having its bytes read as link fields.
    const ManagedObjectLayout* layout = LayoutOf(wrapper);
    if (!layout)
        return nullptr;
    if (Object* cached = FieldAt<Object*>(wrapper, layout->cachedPointerOffset))
        return cached;
    return PPtr<Object>::FromInstanceID(FieldAt<int32_t>(wrapper, layout->instanceIDOffset));
}

int ManagedWrapperInstanceID(MonoObject* wrapper)
{
    const ManagedObjectLayout* layout = wrapper ? LayoutOf(wrapper) : nullptr;
    return layout ? FieldAt<int32_t>(wrapper, layout->instanceIDOffset) : 0;
}

// Example: a wrapper linked to object 1234 and then written with null holds a null pointer and
// still 1234, so the next ManagedWrapperToObject searches by that ID.
void WriteManagedWrapperLink(MonoObject* wrapper, Object* object)
{
    const ManagedObjectLayout* layout = wrapper ? LayoutOf(wrapper) : nullptr;
    if (!layout)
        return;
    FieldAt<Object*>(wrapper, layout->cachedPointerOffset) = object;
    if (object)
        FieldAt<int32_t>(wrapper, layout->instanceIDOffset) = object->GetInstanceID();
}

bool ObjectDerivesFromClassID(Object* object, int classID)
{
    return object != nullptr && IsDerivedFromClassID(object, classID);
}

// The object must not be null, as its ID and class are read for the message; a null wrapper is
// named "script".
void ReportWrapperClassMismatch(MonoObject* wrapper, Object* object, int expectedClassID)
{
    MonoClass* klass = wrapper ? mono_object_get_class(wrapper) : nullptr;
    ErrorStringObject(Format("A %s reference names object %d of class %s, which is not a %s: it is taken as null",
                             klass ? mono_class_get_name(klass) : "script", object->GetInstanceID(),
                             object->GetClassName().c_str(), Object::ClassIDToString(expectedClassID).c_str()),
                      object);
}

// Null is ignored. The true lets a new exception replace one already pending, so the last raise
// wins; this is why RaiseConversionFailure must stay silent after a conversion that raised its
// own.
void RaiseManagedException(MonoException* exception)
{
    // The runtime's wrapper of every internal call throws a pending exception on return.
    if (exception)
        mono_runtime_set_pending_exception(exception, true);
}

// With an empty message, not the class library's default text: scripts see no reason, as the
// engine's own wrappers give none.
void RaiseNullReferenceException()
{
    RaiseManagedException(mono_exception_from_name_msg(mono_get_corlib(), "System", "NullReferenceException", ""));
}

// Looks the class up in the core class library only, so an exception type of another assembly
// cannot be raised through here.
void RaiseManagedExceptionOfClass(const char* nameSpace, const char* name, const char* message)
{
    RaiseManagedException(mono_exception_from_name_msg(mono_get_corlib(), nameSpace, name, message));
}

// --- Strings and failures of the wrappers ----------------------------------------------------

thread_local bool ScriptingBindingDetail::t_ConversionRaised = false;

bool ScriptingBindingDetail::CheckNameHasNoNul(MonoString* string)
{
    const mono_unichar2* units = mono_string_chars(string);
    const int length = mono_string_length(string);
    // Goes by the stored length, since the NUL being looked for would end a C-string scan. For
    // "ab", NUL, "cd" the length is 5, the loop stops at index 2 and the message shows "ab". The
    // index counts UTF-16 units, not characters or UTF-8 bytes.
    for (int i = 0; i < length; ++i)
    {
        if (units[i] != 0)
            continue;
        // The text up to the NUL says which string it was; what follows may be anything.
        const std::string shown = ManagedStringToStdString(mono_string_new_utf16(mono_domain_get(), units, i));
        RaiseManagedExceptionOfClass("System", "ArgumentException",
                                     Format("\"%s\" is followed by a NUL character at index %d: a name, key or path "
                                            "cannot hold one",
                                            shown.c_str(), i)
                                         .c_str());
        // Tells RaiseConversionFailure, which the wrapper calls once all parameters are converted,
        // that the exception is already pending.
        t_ConversionRaised = true;
        return false;
    }
    return true;
}

std::string ScriptingBindingDetail::StringValueIn(MonoString* string) { return ManagedStringToStdString(string); }

MonoString* ScriptingBindingDetail::StringValueOut(const std::string& value) { return NewManagedStringFromStdString(value); }

void ScriptingBindingDetail::RaiseConversionFailure()
{
    if (t_ConversionRaised)
    {
        // Cleared on use; left set, it would swallow the exception of the next refused parameter
        // on this thread.
        t_ConversionRaised = false;
        return;
    }
    RaiseNullReferenceException();
}

void ScriptingBindingDetail::ReportEscapedException()
{
    std::string what = "an unknown exception";
    try
    {
        // Rethrows the exception being handled to learn its type, which is why this may only be
        // called inside a catch block: with none active, the program would terminate.
        throw;
    }
    catch (const std::exception& exception)
    {
        what = exception.what();
    }
    catch (...)
    {
    }
    const std::string message = Format("An internal call failed and was abandoned: %s", what.c_str());
    ErrorString(message);
    // The log and the script get the same text, and the script can catch the failure like any
    // other managed exception.
    RaiseManagedExceptionOfClass("System", "InvalidOperationException", message.c_str());
}

/*
 * Compares the internal calls that managed assemblies declare with the rows the engine registers
 * for them. A walk over an image's type table feeds two checks: one matches names in both
 * directions, the other turns the C# signature of each method that has a row into kinds, reference
 * flags, structure names and sizes and sets these against the row's native signature. Both return
 * their findings as lists and log nothing themselves. A separate check compares a bindings hash
 * stored as a constant in an assembly with the engine's own. The functions call into the script
 * runtime, so it has to be running and the images loaded.
 */
#include "Runtime/Mono/MonoInternalCallCheck.h"
#include "Runtime/Mono/MonoRuntime.h"

#include "Runtime/Utilities/StringUtility.h"

#include <cinttypes>
#include <cstring>
#include <map>
#include <set>

namespace
{
// Recurses outwards through the nesting types, so the namespace is taken from the outermost class:
// Inner nested in Outer of namespace A becomes "A.Outer/Inner". Registered names and native
// structure names have to be spelled the same way to match.
std::string ClassName(MonoClass* klass)
{
    if (MonoClass* outer = mono_class_get_nesting_type(klass))
        return ClassName(outer) + "/" + mono_class_get_name(klass);
    std::string nameSpace = mono_class_get_namespace(klass);
    return nameSpace.empty() ? std::string(mono_class_get_name(klass)) : nameSpace + "." + mono_class_get_name(klass);
}
}

namespace
{
// Calls visit once per method, not once per name: two overloads arrive as two calls with the same
// "Class::Method" text, and the visitor decides what to do with the repeat.
template <class Visit>
void ForEachInternalCallMethod(MonoImage* image, Visit visit)
{
    // Metadata rows count from 1, so the last valid row equals the count and the loop below
    // includes it.
    int rows = mono_image_get_table_rows(image, MONO_TABLE_TYPEDEF);
    // Row 1 is the module's pseudo type.
    for (int row = 2; row <= rows; ++row)
    {
        // A token is the table's number in the top byte with the row below it: row 2 gives
        // 0x02000002.
        MonoClass* klass = mono_class_get(image, MONO_TOKEN_TYPE_DEF | uint32_t(row));
        if (!klass)
            continue;
        // The iterator has to start as null for each class; the runtime keeps its place in it
        // between calls.
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
        {
            uint32_t implementation = 0;
            // The internal-call bit is among the implementation flags, which come back through the
            // out parameter; the returned attribute flags are not needed.
            mono_method_get_flags(method, &implementation);
            if (implementation & MONO_METHOD_IMPL_ATTR_INTERNAL_CALL)
                visit(ClassName(klass) + "::" + mono_method_get_name(method), klass, method);
        }
    }
}
}

// Keeps table order and repeats the name of an overloaded method.
std::vector<std::string> ListInternalCallMethods(MonoImage* image)
{
    std::vector<std::string> names;
    ForEachInternalCallMethod(image, [&](const std::string& name, MonoClass*, MonoMethod*) { names.push_back(name); });
    return names;
}

// Works on names alone. With rows A, A, B and methods B, C, the result is A in duplicates, C in
// withoutBody and A in withoutMethod.
InternalCallCheck CheckInternalCalls(const std::vector<MonoImage*>& images,
                                     const std::vector<InternalCallName>& registered)
{
    InternalCallCheck check;
    std::set<std::string> registeredNames;
    for (const InternalCallName& call : registered)
    {
        // Each row after the first of its name is recorded, so a name registered three times is
        // listed twice.
        if (!registeredNames.insert(call.name).second)
            check.duplicates.push_back(call.name);
    }
    std::set<std::string> declared;
    for (MonoImage* image : images)
    {
        // A null image declares nothing, so rows whose methods exist only there end up in
        // withoutMethod.
        if (!image)
            continue;
        for (const std::string& name : ListInternalCallMethods(image))
        {
            // Overloads share one registered name.
            if (!declared.insert(name).second)
                continue;
            if (!registeredNames.count(name))
                check.withoutBody.push_back(name);
        }
    }
    // Walks the set rather than the rows, so a name registered twice is reported once here.
    for (const std::string& name : registeredNames)
    {
        if (!declared.count(name))
            check.withoutMethod.push_back(name);
    }
    return check;
}

namespace
{
// What the C# side passes in one position. When known is false the kind is just its default and
// means nothing; structName and size are filled only for kStruct.
struct ManagedTypeInfo
{
    bool known = true;
    ScriptingKind kind = ScriptingKind::kVoid;
    bool byRef = false;
    std::string structName;
    uint32_t size = 0;
};

bool IsClass(MonoClass* klass, const char* nameSpace, const char* name)
{
    return strcmp(mono_class_get_name(klass), name) == 0 && strcmp(mono_class_get_namespace(klass), nameSpace) == 0;
}

// Starts at the class itself, so the engine's Object counts as well as what derives from it.
bool DerivesFromEngineObject(MonoClass* klass)
{
    for (MonoClass* c = klass; c; c = mono_class_get_parent(c))
    {
        if (IsClass(c, "TolvuEngine", "Object"))
            return true;
    }
    return false;
}

// A reference or value of the class, as the receiver or a parameter of that class is passed.
ManagedTypeInfo DescribeClass(MonoClass* klass, bool byRef)
{
    ManagedTypeInfo info;
    info.byRef = byRef;
    if (mono_class_is_valuetype(klass))
    {
        if (mono_class_is_enum(klass))
        {
            // An enum crosses the call as its underlying integer: one based on byte is described
            // as kUInt8, and a reference to it as a reference to kUInt8.
            MonoType* base = mono_class_enum_basetype(klass);
            return DescribeClass(mono_class_from_mono_type(base), byRef);
        }
        switch (mono_type_get_type(mono_class_get_type(klass)))
        {
        case MONO_TYPE_BOOLEAN: info.kind = ScriptingKind::kBool; return info;
        case MONO_TYPE_CHAR: info.kind = ScriptingKind::kChar; return info;
        case MONO_TYPE_I1: info.kind = ScriptingKind::kInt8; return info;
        case MONO_TYPE_U1: info.kind = ScriptingKind::kUInt8; return info;
        case MONO_TYPE_I2: info.kind = ScriptingKind::kInt16; return info;
        case MONO_TYPE_U2: info.kind = ScriptingKind::kUInt16; return info;
        case MONO_TYPE_I4: info.kind = ScriptingKind::kInt32; return info;
        case MONO_TYPE_U4: info.kind = ScriptingKind::kUInt32; return info;
        case MONO_TYPE_I8: info.kind = ScriptingKind::kInt64; return info;
        case MONO_TYPE_U8: info.kind = ScriptingKind::kUInt64; return info;
        case MONO_TYPE_R4: info.kind = ScriptingKind::kFloat; return info;
        case MONO_TYPE_R8: info.kind = ScriptingKind::kDouble; return info;
        case MONO_TYPE_I:
        case MONO_TYPE_U: info.kind = ScriptingKind::kIntPtr; return info;
        default: break;
        }
        // Value types without a primitive code are compared by full name and by unboxed size,
        // which leaves out the object header.
        info.kind = ScriptingKind::kStruct;
        info.structName = ClassName(klass);
        info.size = uint32_t(mono_class_value_size(klass, nullptr));
        return info;
    }
    // String and Type are matched by exact class, while engine objects are matched through their
    // parents. What fits no case falls through to a plain managed object.
    if (IsClass(klass, "System", "String"))
        info.kind = ScriptingKind::kString;
    else if (IsClass(klass, "System", "Type"))
        info.kind = ScriptingKind::kType;
    else if (mono_class_get_rank(klass) > 0)
        info.kind = ScriptingKind::kArray;
    else if (DerivesFromEngineObject(klass))
        info.kind = ScriptingKind::kEngineObject;
    else
        info.kind = ScriptingKind::kManagedObject;
    return info;
}

ManagedTypeInfo DescribeManagedType(MonoType* type)
{
    // Being a reference is a flag beside the type code, not a code of its own, so it is read
    // separately and carried along.
    bool byRef = mono_type_is_byref(type);
    switch (mono_type_get_type(type))
    {
    case MONO_TYPE_VOID:
    {
        // The default kind is already kVoid.
        ManagedTypeInfo info;
        info.byRef = byRef;
        return info;
    }
    case MONO_TYPE_PTR:
    case MONO_TYPE_FNPTR:
    case MONO_TYPE_TYPEDBYREF:
    case MONO_TYPE_VAR:
    case MONO_TYPE_MVAR:
    {
        // Pointers, typed references and open generic parameters have no kind to compare, so
        // Compare reports them whatever the native side takes.
        ManagedTypeInfo info;
        info.known = false;
        return info;
    }
    default: break;
    }
    MonoClass* klass = mono_class_from_mono_type(type);
    if (!klass)
    {
        ManagedTypeInfo info;
        info.known = false;
        return info;
    }
    return DescribeClass(klass, byRef);
}

std::string DescribeType(ScriptingKind kind, bool byRef, const std::string& structName)
{
    std::string text = byRef ? "ref " : "";
    return text + (kind == ScriptingKind::kStruct ? structName : std::string(ScriptingKindName(kind)));
}

std::string Describe(const ManagedTypeInfo& info)
{
    return info.known ? DescribeType(info.kind, info.byRef, info.structName) : std::string("an unsupported type");
}

std::string Describe(const ScriptingTypeInfo& info)
{
    return DescribeType(info.kind, info.byRef, info.structName ? info.structName : "");
}

// Empty when the native type receives what the managed side passes.
std::string Compare(const ManagedTypeInfo& managed, const ScriptingTypeInfo& native)
{
    // The bracketed endings added below speak of the native side: "a value instead of a reference"
    // means C# passes a reference and the body takes a value.
    std::string both = Describe(managed) + " in C# but " + Describe(native) + " in the native body";
    if (!managed.known)
        return both;
    if (managed.byRef != native.byRef)
        return both + (managed.byRef ? " (a value instead of a reference)" : " (a reference instead of a value)");
    // The relaxation goes one way: a native body taking a plain managed object accepts an engine
    // object or a Type, but a body that asks for an engine object does not accept a plain one.
    bool kindsMatch = managed.kind == native.kind;
    // A plain managed reference may stand for any object that is not a string or an array.
    if (native.kind == ScriptingKind::kManagedObject &&
        (managed.kind == ScriptingKind::kEngineObject || managed.kind == ScriptingKind::kType))
        kindsMatch = true;
    if (!kindsMatch)
        return both;
    // The kinds match by now, so the managed name and size are filled in.
    if (native.kind == ScriptingKind::kStruct)
    {
        if (managed.structName != (native.structName ? native.structName : ""))
            return both;
        // A native size of 0 means no size is given, and the name alone decides. Otherwise 12
        // bytes in C# against 16 in the body is a mismatch even under the same name.
        if (native.size != 0 && managed.size != native.size)
            return Format("%s of %u bytes in C# but of %u bytes in the native body", managed.structName.c_str(),
                          managed.size, native.size);
    }
    return std::string();
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, strlen(prefix), prefix) == 0;
}

std::string ParameterName(size_t index, bool instance)
{
    if (instance && index == 0)
        return "the receiver";
    // Numbers parameters from 1 as C# source shows them, without the receiver: index 1 of an
    // instance method and index 0 of a static one are both "parameter 1".
    return Format("parameter %d", int(instance ? index : index + 1));
}

// Adds every problem it finds under the same name, so one method can give several entries. The
// naming rules of the INTERNAL_ forms are tested first, as they need only the C# side.
void CheckMethod(const std::string& name, MonoClass* klass, MonoMethod* method, const InternalCallSignature& native,
                 std::vector<InternalCallMismatch>& mismatches)
{
    auto fail = [&](const std::string& problem) { mismatches.push_back({name, problem}); };
    MonoMethodSignature* signature = mono_method_signature(method);
    bool instance = mono_signature_is_instance(signature);

    std::vector<ManagedTypeInfo> parameters;
    // The signature's parameter list leaves out the receiver, so it is put in front by hand: by
    // reference for a structure's method, as a plain object reference for a class's.
    if (instance)
        parameters.push_back(DescribeClass(klass, mono_class_is_valuetype(klass)));
    void* iterator = nullptr;
    while (MonoType* type = mono_signature_get_params(signature, &iterator))
        parameters.push_back(DescribeManagedType(type));

    std::string methodName = mono_method_get_name(method);
    bool callForm = StartsWith(methodName, "INTERNAL_CALL_");
    bool propertyForm = StartsWith(methodName, "INTERNAL_get_") || StartsWith(methodName, "INTERNAL_set_");
    if (callForm && instance)
        fail("an INTERNAL_CALL_ form is static and takes its receiver as its first parameter");
    // A static property (Physics.gravity) has static forms: the value is then the only parameter.
    const size_t valueIndex = instance ? 1 : 0;
    // The count is tested first, which keeps the indexing after it in range. An instance property
    // needs exactly two entries, a static one exactly one.
    if (propertyForm && (parameters.size() != valueIndex + 1 || parameters[valueIndex].kind != ScriptingKind::kStruct ||
                         !parameters[valueIndex].byRef))
        fail("an INTERNAL_get_ or INTERNAL_set_ form takes one structure by reference (after the receiver of an "
             "instance property)");
    if (callForm || propertyForm)
    {
        // Skips the receiver, which is not a declared parameter.
        for (size_t i = instance ? 1 : 0; i < parameters.size(); ++i)
        {
            if (parameters[i].kind == ScriptingKind::kStruct && !parameters[i].byRef)
                fail(ParameterName(i, instance) + " is the structure " + parameters[i].structName +
                     " by value; the INTERNAL_ forms pass structures by reference");
        }
    }

    // Positions can be paired only when the counts agree; the return below keeps the loop after it
    // from reading past the native parameters.
    if (parameters.size() != native.parameterCount)
    {
        // Exactly one parameter too many on an instance method suggests the receiver: two declared
        // parameters make 3 in C# against 2 in the body.
        if (instance && parameters.size() == native.parameterCount + 1)
            fail(Format("an instance method, but the native body takes no receiver (%d parameters with the receiver "
                        "in C#, %d in the native body)",
                        int(parameters.size()), int(native.parameterCount)));
        else
            fail(Format("%d parameters%s in C# but %d in the native body", int(parameters.size()),
                        instance ? " with the receiver" : "", int(native.parameterCount)));
        return;
    }
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        std::string problem = Compare(parameters[i], native.parameters[i]);
        if (!problem.empty())
            fail(ParameterName(i, instance) + " is " + problem);
    }
    // Void is a kind like the others, so a body returning a value for a void method, or the
    // reverse, is reported here.
    std::string result = Compare(DescribeManagedType(mono_signature_get_return_type(signature)), native.result);
    if (!result.empty())
        fail("the result is " + result);
}
}

// Checks each overload against the one row of its name, so overloads with differing signatures
// cannot all match.
std::vector<InternalCallMismatch> CheckInternalCallSignatures(const std::vector<MonoImage*>& images,
                                                              const std::vector<InternalCallName>& registered)
{
    std::map<std::string, const InternalCallName*> rows;
    // Keeps the first row of a repeated name. The map points into registered, which must stay
    // unchanged during the check.
    for (const InternalCallName& call : registered)
        rows.emplace(call.name, &call);
    std::vector<InternalCallMismatch> mismatches;
    for (MonoImage* image : images)
    {
        if (!image)
            continue;
        ForEachInternalCallMethod(image, [&](const std::string& name, MonoClass* klass, MonoMethod* method) {
            auto row = rows.find(name);
            // A method without a row is left to CheckInternalCalls, which lists it in withoutBody.
            if (row == rows.end())
                return;
            if (!row->second->signature)
                mismatches.push_back({name, "the row has no signature"});
            else
                CheckMethod(name, klass, method, *row->second->signature, mismatches);
        });
    }
    return mismatches;
}

// Leaves hash untouched when it returns false.
bool ReadInternalCallHash(MonoImage* image, uint64_t& hash)
{
    MonoClass* klass = mono_class_from_name(image, TOLVU_BINDINGS_HASH_NAMESPACE, TOLVU_BINDINGS_HASH_CLASS);
    MonoClassField* field = klass ? mono_class_get_field_from_name(klass, TOLVU_BINDINGS_HASH_FIELD) : nullptr;
    // The runtime writes as many bytes as the field's type has, so the field must be an unsigned
    // 64-bit one to fill hash exactly.
    if (!field || mono_type_get_type(mono_field_get_type(field)) != MONO_TYPE_U8)
        return false;
    MonoVTable* vtable = mono_class_vtable(mono_domain_get(), klass);
    if (!vtable)
        return false;
    // A constant: read from the metadata, no class constructor runs.
    mono_field_static_get_value(vtable, field, &hash);
    return true;
}

// An empty text means no objection; otherwise it is the message to show.
std::string CheckInternalCallHash(MonoImage* image, const std::string& assemblyPath)
{
    uint64_t hash = 0;
    // An assembly without a readable hash constant gives no objection, the same as one whose hash
    // matches.
    if (!image || !ReadInternalCallHash(image, hash))
        return std::string();
    const uint64_t engineHash = GetScriptRuntimeBindingsHash();
    if (hash == engineHash)
        return std::string();
    return Format("The script assembly %s was built against other internal-call bindings (rows hash 0x%016" PRIx64
                  ", the engine's 0x%016" PRIx64 ") and is not loaded: rebuild the managed assemblies",
                  assemblyPath.c_str(), hash, engineHash);
}

/*
 * Moves the fields of managed script objects through four transfers, which record a type tree,
 * write, read, or remap object references, with one templated walk so that they agree on which
 * fields come in which order. An entry call builds a context of instance, class and depth;
 * WalkClass then takes the base class first and follows a plan of the selected fields and their
 * kinds. Plain values are copied at their offset in the object, while nested classes and arrays of
 * objects lead back into WalkClass one level deeper. Plans are made once per class, shared under a
 * mutex, and dropped when the MonoBehaviour class changes. Reading and remapping first attach the
 * calling thread to the runtime if it is not yet known there.
 */
#include "Runtime/Mono/MonoScriptFields.h"

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptInvocation.h"
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/Mono/ScriptingObjectLink.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
// ECMA-335 field and type attribute bits.
const uint32_t kFieldStatic = 0x0010;
const uint32_t kFieldInitOnly = 0x0020;
const uint32_t kFieldNotSerialized = 0x0080;
// The low three bits are a number from 0 to 7, not separate flags: 1 is private, 4 is family
// (protected) and 6 is public. They have to be masked out and compared as a value.
const uint32_t kFieldAccessMask = 0x0007;
const uint32_t kTypeSerializable = 0x2000;

const TransferMetaFlags kScriptFieldFlags = TransferMetaFlags(0x0800);
// Differs from the flags above by the bit 0x0100 and goes to bools and arrays of bools. A plain
// managed byte is classified as a bool, so it gets these flags too, while an enum based on a byte
// gets the ones above.
const TransferMetaFlags kScriptByteFlags = TransferMetaFlags(0x0900);

// Takes over the attribute info and frees it, so callers can pass the runtime's result straight in
// and must not use it afterwards. Null info means the class or field has no attributes. A null
// attribute class, one that was not found, also answers false, but still after the free.
bool HasAttribute(MonoCustomAttrInfo* attributes, MonoClass* attribute)
{
    if (!attributes)
        return false;
    bool has = attribute && mono_custom_attrs_has_attr(attributes, attribute);
    mono_custom_attrs_free(attributes);
    return has;
}

// An image counts when the script manager knows an index for it; -1 means it does not. The core
// library is ruled out separately, so that it never counts even if it has an index, and without a
// manager the answer is false.
bool IsFromScriptAssembly(MonoClass* klass)
{
    MonoImage* image = mono_class_get_image(klass);
    MonoManager* manager = GetMonoManagerPtr();
    return image != mono_get_corlib() && manager && manager->GetAssemblyIndexFromImage(image) != -1;
}

// Both conditions are needed: many core library classes carry the serializable bit, and walking
// their private layout would tie stored data to the class library.
bool IsSerializableScriptClass(MonoClass* klass)
{
    return (mono_class_get_flags(klass) & kTypeSerializable) != 0 && IsFromScriptAssembly(klass);
}

// A reference in the shape the transfers' reference calls expect.
struct ScriptReference
{
    // Zero stands for no object: the writing code stores it when the field holds null.
    SInt32 id = 0;
    SInt32 GetInstanceID() const { return id; }
    void SetInstanceID(SInt32 value) { id = value; }
};

// The engine value types as their stored floats (or the mask word), with their tree names.
struct ValueLayout
{
    const char* typeName;
    int version;
    int count;
    const char* const* names;
    // For the matrix the child at position 1, "e01", takes float 4 of the managed value, which is
    // row 0 of column 1, and the child at position 4, "e10", takes float 1.
    const int* order; // index of each stored float in the managed value; null: in order
    // The engine types' own flags: their node's (one-line records) and each child's.
    TransferMetaFlags nodeFlags;
    TransferMetaFlags childFlags;
};

const char* const kXY[] = {"x", "y"};
const char* const kXYZW[] = {"x", "y", "z", "w"};
const char* const kRGBA[] = {"r", "g", "b", "a"};
const char* const kRect[] = {"x", "y", "width", "height"};
const char* const kMatrixNames[] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                    "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
// Both sides keep the matrix column by column; the children go row by row.
const int kMatrixOrder[] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};

// Gives null for kinds that are no block of floats. That includes the layer mask, which is why
// TransferValue and MinimumElementBytes test for it before they use the layout.
const ValueLayout* LayoutOf(ScriptFieldKind kind)
{
    const TransferMetaFlags oneLine = kTransferUsingFlowMappingStyle;
    static const ValueLayout kVector2 = {"Vector2f", 0, 2, kXY, nullptr, 0, 0};
    // Shares the four-name table with the larger types; the count of 3 keeps the walk from
    // reaching "w".
    static const ValueLayout kVector3 = {"Vector3f", 0, 3, kXYZW, nullptr, oneLine, 0};
    static const ValueLayout kVector4 = {"Vector4f", 0, 4, kXYZW, nullptr, oneLine, 0};
    static const ValueLayout kQuaternion = {"Quaternionf", 0, 4, kXYZW, nullptr, oneLine, 0};
    static const ValueLayout kColor = {"ColorRGBA", 0, 4, kRGBA, nullptr, oneLine, kHideInEditorMask};
    static const ValueLayout kRectLayout = {"Rectf", 2, 4, kRect, nullptr, 0, 0};
    static const ValueLayout kMatrix = {"Matrix4x4f", 0, 16, kMatrixNames, kMatrixOrder, 0, 0};
    switch (kind)
    {
    case kScriptFieldVector2: return &kVector2;
    case kScriptFieldVector3: return &kVector3;
    case kScriptFieldVector4: return &kVector4;
    case kScriptFieldQuaternion: return &kQuaternion;
    case kScriptFieldColor: return &kColor;
    case kScriptFieldRect: return &kRectLayout;
    case kScriptFieldMatrix: return &kMatrix;
    default: return nullptr;
    }
}

// The dollar sign sets script classes apart in the tree: a field of class Door gets the type name
// "PPtr<$Door>". The name is that of the declared class, not of the object held, so the tree does
// not depend on the instance.
std::string ScriptPPtrTypeName(MonoClass* klass)
{
    return std::string("PPtr<$") + mono_class_get_name(klass) + ">";
}

MonoClass* FieldClass(MonoClassField* field)
{
    return mono_class_from_mono_type(mono_field_get_type(field));
}

// The field must be of a reference type. The runtime copies the whole field into the buffer it is
// given, and here that buffer is a single pointer, so a larger value type would run past it. A
// null owner reads as a null field.
MonoObject* GetFieldObject(MonoObject* owner, MonoClassField* field)
{
    MonoObject* value = nullptr;
    if (owner)
        mono_field_get_value(owner, field, &value);
    return value;
}

// The field's object, made (and its constructor run) when the field is null. Without an owner
// (element trees of arrays of objects) a bare object stands in, kept nowhere.
MonoObject* GetOrCreateFieldObject(MonoObject* owner, MonoClassField* field, MonoClass* klass)
{
    if (!owner)
        return mono_object_new(mono_domain_get(), klass);
    MonoObject* value = GetFieldObject(owner, field);
    if (!value)
    {
        value = mono_object_new(mono_domain_get(), klass);
        InvokeDefaultConstructorLogged(value);
        // For a reference field the runtime takes the object pointer itself here, not the address
        // of a variable as the getter does. Storing the object also means that a transfer which
        // only writes or remaps leaves a new default object in a field that was null.
        mono_field_set_value(owner, field, value);
    }
    return value;
}

// The managed object a stored reference names, when it fits the field's declared class; an
// object of another class would break every script that uses the field, so it reads as null.
MonoObject* ResolveReference(SInt32 instanceID, MonoClass* declared, const char* fieldName, bool threaded)
{
    MonoObject* object = InstanceIDToManagedObject(instanceID, threaded);
    // A null object passes through without a report, since an empty reference is normal. The test
    // accepts subclasses of the declared class, and a null declared class turns the test off.
    if (object && declared && !mono_object_isinst(object, declared))
    {
        ErrorString(Format("The script field %s refers to an object of class %s where a %s belongs; it is left null",
                           fieldName, mono_class_get_name(mono_object_get_class(object)), mono_class_get_name(declared)));
        return nullptr;
    }
    return object;
}

template<class TransferFunction>
void WalkClass(ScriptTransferContext& context, TransferFunction& transfer);
// HasSerializePrivateVariables, from the class's plan.
bool CachedSerializePrivate(MonoClass* klass, const CommonManagedClasses& classes);

// The floats of a small engine value, read as one block.
template<int N>
struct FloatBlock
{
    // An array of floats has no padding, so one read of N times 4 bytes takes the same bytes from
    // the stream as N single reads: 12 for a Vector3.
    float values[N];
};

// A read of a plain value or an engine value stored in memory order, straight into the
// instance (as TransferValue reads it); false for every other kind.
inline bool ReadPlainValue(ScriptFieldKind kind, char* address, CacheWrapReader& reader)
{
    // The bytes taken here must stay the same as those TransferValue takes for the same kind,
    // including the alignment after a single byte. A difference would shift each field that
    // follows in the stream.
    switch (kind)
    {
    case kScriptFieldBool:
    case kScriptFieldByteEnum:
        reader.Read(*reinterpret_cast<UInt8*>(address));
        reader.Align();
        return true;
    case kScriptFieldInt: reader.Read(*reinterpret_cast<SInt32*>(address)); return true;
    case kScriptFieldFloat: reader.Read(*reinterpret_cast<float*>(address)); return true;
    case kScriptFieldDouble: reader.Read(*reinterpret_cast<double*>(address)); return true;
    case kScriptFieldLayerMask: reader.Read(*reinterpret_cast<UInt32*>(address)); return true;
    case kScriptFieldVector2: reader.Read(*reinterpret_cast<FloatBlock<2>*>(address)); return true;
    case kScriptFieldVector3: reader.Read(*reinterpret_cast<FloatBlock<3>*>(address)); return true;
    case kScriptFieldVector4:
    case kScriptFieldQuaternion:
    case kScriptFieldColor:
    case kScriptFieldRect: reader.Read(*reinterpret_cast<FloatBlock<4>*>(address)); return true;
    // The matrix ends up here although it is a plain value, because its stored order is not its
    // memory order; it goes through the reordering loop in TransferValue. Strings, references,
    // nested objects and arrays come here too, since they need the runtime to create or look up
    // objects.
    default: return false;
    }
}

// Handles the kinds whose bytes lie inside the object itself. The address may be null only while a
// type tree is recorded. The kind must be a scalar, the layer mask or one that LayoutOf knows,
// because the layout is used without a null test; WalkClass sorts out the others beforehand.
template<class TransferFunction>
void TransferValue(ScriptFieldKind kind, const char* name, char* address, TransferFunction& transfer)
{
    // The tree of an object that has no instance records no data address.
    alignas(16) char scratch[64];
    char* data = address;
    if (!data)
    {
        // The 64 bytes fit the largest value, a matrix of 16 floats. The tree only needs something
        // readable to pass along, while BeginNode below still gets the original null address.
        std::memset(scratch, 0, sizeof(scratch));
        data = scratch;
    }
    switch (kind)
    {
    case kScriptFieldBool:
    case kScriptFieldByteEnum:
        transfer.Transfer(*reinterpret_cast<UInt8*>(data), name,
                          kind == kScriptFieldBool ? kScriptByteFlags : kScriptFieldFlags);
        // A single byte would leave the stream position uneven, so the next field starts aligned
        // again. In the type tree the same call notes the alignment, which keeps the tree and the
        // data in step.
        transfer.Align();
        return;
    case kScriptFieldInt: transfer.Transfer(*reinterpret_cast<SInt32*>(data), name, kScriptFieldFlags); return;
    case kScriptFieldFloat: transfer.Transfer(*reinterpret_cast<float*>(data), name, kScriptFieldFlags); return;
    case kScriptFieldDouble: transfer.Transfer(*reinterpret_cast<double*>(data), name, kScriptFieldFlags); return;
    default: break;
    }
    if constexpr (TransferFunction::IsTypeTreeTransfer())
    {
        if (kind == kScriptFieldLayerMask)
            transfer.BeginNode(name, "BitField", address, kScriptFieldFlags);
        else
            transfer.BeginNode(name, LayoutOf(kind)->typeName, address,
                               TransferMetaFlags(kScriptFieldFlags | LayoutOf(kind)->nodeFlags));
    }
    // The mask is stored as one word in a child named "m_Bits", not as floats, so it must not
    // reach the layout code.
    if (kind == kScriptFieldLayerMask)
    {
        if constexpr (TransferFunction::IsTypeTreeTransfer())
            transfer.SetVersion(2);
        transfer.Transfer(*reinterpret_cast<UInt32*>(data), "m_Bits", kHideInEditorMask);
    }
    else
    {
        const ValueLayout& layout = *LayoutOf(kind);
        if constexpr (TransferFunction::IsTypeTreeTransfer())
        {
            if (layout.version)
                transfer.SetVersion(layout.version);
        }
        float* floats = reinterpret_cast<float*>(data);
        if constexpr (TransferFunction::IsReading())
        {
            // Stored in memory order: one copy for the whole value, inline for the small ones.
            if (!layout.order)
            {
                CacheWrapReader& reader = transfer.GetCachedReader();
                switch (layout.count)
                {
                case 2: reader.Read(*reinterpret_cast<FloatBlock<2>*>(floats)); return;
                case 3: reader.Read(*reinterpret_cast<FloatBlock<3>*>(floats)); return;
                case 4: reader.Read(*reinterpret_cast<FloatBlock<4>*>(floats)); return;
                default: transfer.ReadRawBytes(floats, sizeof(float) * size_t(layout.count)); return;
                }
            }
        }
        // Runs for writing and for the tree, and for reading only when the value has its own
        // order, as the matrix does. The order table changes which float is taken, not the name:
        // the names go out in their listed sequence.
        for (int i = 0; i < layout.count; ++i)
            transfer.Transfer(floats[layout.order ? layout.order[i] : i], layout.names[i], layout.childFlags);
    }
    if constexpr (TransferFunction::IsTypeTreeTransfer())
        transfer.EndNode();
}

// Whether the managed string holds exactly the text, compared without converting it: only
// for text of 7-bit characters, where one UTF-8 byte is one UTF-16 unit.
bool HoldsAsciiText(MonoString* string, const std::string& text)
{
    // Compares UTF-16 units with UTF-8 bytes. A text such as "é" is one unit but two bytes, so it
    // already fails here; texts whose lengths happen to agree are caught by the test for bytes of
    // 0x80 and above. A false answer only costs a new string, so doubtful cases may say false. A
    // null string is false as well, which makes the reader fill the field.
    if (!string || size_t(mono_string_length(string)) != text.size())
        return false;
    const mono_unichar2* units = mono_string_chars(string);
    for (size_t i = 0; i < text.size(); ++i)
        if (static_cast<unsigned char>(text[i]) >= 0x80 || units[i] != static_cast<unsigned char>(text[i]))
            return false;
    return true;
}

// Strings go through a native copy in both directions. Only reading touches the field, and the
// comparison comes before the set so that a matching string is left in place.
template<class TransferFunction>
void TransferString(MonoObject* owner, MonoClassField* field, const char* name, TransferFunction& transfer)
{
    std::string text;
    if constexpr (TransferFunction::IsWriting())
        text = ManagedStringToStdString(reinterpret_cast<MonoString*>(GetFieldObject(owner, field)));
    transfer.Transfer(text, name, kScriptFieldFlags);
    if constexpr (TransferFunction::IsReading())
    {
        // Strings are immutable: a field that holds the stored text already (a fresh object's
        // initial value, an object read again) keeps its string, and nothing is allocated.
        if (!HoldsAsciiText(reinterpret_cast<MonoString*>(GetFieldObject(owner, field)), text))
            mono_field_set_value(owner, field, NewManagedStringFromStdString(text));
    }
}

// The tree needs just the declared class, so it leaves the owner alone. Writing turns the held
// object into an instance id, reading turns the stored id back into an object, and remapping does
// both with the id functor in between.
template<class TransferFunction>
void TransferReference(MonoObject* owner, MonoClassField* field, const char* name, TransferFunction& transfer)
{
    ScriptReference reference;
    if constexpr (TransferFunction::IsTypeTreeTransfer())
    {
        transfer.BeginNode(name, ScriptPPtrTypeName(FieldClass(field)).c_str(), nullptr, kScriptFieldFlags);
        transfer.TransferPPtr(reference);
        transfer.EndNode();
        return;
    }
    else
    {
        MonoObject* held = GetFieldObject(owner, field);
        if constexpr (!TransferFunction::IsReading())
            reference.id = held ? ManagedWrapperInstanceID(held) : 0;
        if constexpr (TransferFunction::IsRemapPPtrTransfer())
        {
            // The flags are pushed so that the functor sees those of a script field. The pop must
            // come before the early return below, or the flags would stay on for the fields that
            // follow.
            transfer.PushMetaFlags(kScriptFieldFlags);
            reference.id = transfer.GetGenerateIDFunctor().GenerateInstanceID(reference.id, transfer.GetMetaFlags());
            transfer.PopMetaFlags();
            // A remap that does not write back only shows the ids to the functor, so the field
            // must keep its object.
            if (!transfer.IsWritingBack())
                return;
        }
        else
            transfer.TransferPPtr(reference);
        // Reached by a read and by a remap that writes back. An object that does not fit the
        // declared class is reported and the field is set to null, so the field never receives an
        // object of a foreign class.
        if constexpr (!TransferFunction::IsWriting())
            mono_field_set_value(owner, field,
                                 ResolveReference(reference.id, FieldClass(field), name, transfer.IsThreadedSerialization()));
    }
}

// The nested object is walked by the class the field declares, not by the class of the object it
// holds: if a field declared as Base holds a Derived, only the fields of Base and its parents are
// transferred. The depth goes up by one, and this is what finally ends a chain of classes that
// contain each other.
template<class TransferFunction>
void TransferNested(ScriptTransferContext& context, MonoClassField* field, const char* name, TransferFunction& transfer)
{
    MonoClass* klass = FieldClass(field);
    ScriptTransferContext nested = {GetOrCreateFieldObject(context.instance, field, klass), klass,
                                    CachedSerializePrivate(klass, *context.classes), context.classes,
                                    context.depth + 1};
    if constexpr (TransferFunction::IsTypeTreeTransfer())
        transfer.BeginNode(name, mono_class_get_name(klass), nullptr, kScriptFieldFlags);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        transfer.PushMetaFlags(kScriptFieldFlags);
    WalkClass(nested, transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        transfer.PopMetaFlags();
    if constexpr (TransferFunction::IsTypeTreeTransfer())
        transfer.EndNode();
}

// An array field as the element transfers see it: a plain array, or a list's items array with
// the list's count word.
struct ArrayView
{
    // When a list is resolved without an instance, owner and count word both stay null; GetArray
    // then gives null and ViewCount gives 0.
    MonoObject* owner;      // the script object, or the list
    MonoClassField* field;  // the array field (the script's, or the list's items)
    MonoClass* elementClass;
    int elementCode;
    SInt32* countWord;      // the list's count; null for a plain array
};

MonoArray* GetArray(const ArrayView& view)
{
    return reinterpret_cast<MonoArray*>(GetFieldObject(view.owner, view.field));
}

// A list's items array is usually longer than its content, so the list's own count has to be used.
// With 3 items in an array of length 4 this gives 3, where the array length would also count the
// unused slot.
SInt32 ViewCount(const ArrayView& view)
{
    if (view.countWord)
        return *view.countWord;
    MonoArray* array = GetArray(view);
    return array ? SInt32(mono_array_length(array)) : 0;
}

// The class taken from a single-dimension array type is that of its elements. The code is then
// read from that class's own type, so an int[] gives MONO_TYPE_I4 and an int[][] gives
// MONO_TYPE_SZARRAY. Without a class the code is 0, which matches no element kind.
void ElementOf(MonoType* arrayType, ArrayView& view)
{
    view.elementClass = mono_type_get_class(arrayType);
    view.elementCode = view.elementClass ? mono_type_get_type(mono_class_get_type(view.elementClass)) : 0;
}

// A list keeps its items and count in private fields; they are found by name so that the
// layout of the class library's list (pointer size, field order) does not matter.
bool ResolveArrayOrList(MonoClassField* field, MonoObject* owner, ArrayView& view, MonoObject** list)
{
    MonoType* type = mono_field_get_type(field);
    *list = nullptr;
    view = {owner, field, nullptr, 0, nullptr};
    if (mono_type_get_type(type) == MONO_TYPE_SZARRAY)
    {
        ElementOf(type, view);
        return view.elementClass != nullptr;
    }
    MonoClass* listClass = mono_class_from_mono_type(type);
    if (!listClass || std::strcmp(mono_class_get_name(listClass), "List`1") != 0 ||
        mono_class_get_image(listClass) != mono_get_corlib())
        return false;
    MonoClassField* items = mono_class_get_field_from_name(listClass, "_items");
    MonoClassField* size = mono_class_get_field_from_name(listClass, "_size");
    if (!items || !size || mono_type_get_type(mono_field_get_type(items)) != MONO_TYPE_SZARRAY)
        return false;
    ElementOf(mono_field_get_type(items), view);
    if (!view.elementClass)
        return false;
    view.field = items;
    view.owner = nullptr;
    if (owner)
    {
        *list = GetFieldObject(owner, field);
        if (!*list)
        {
            *list = mono_object_new(mono_domain_get(), listClass);
            // A list made here is not yet in the script's field; it is handed back through the
            // parameter and TransferArray stores it at its end. The constructor has to run first
            // so that the list has its items array.
            InvokeDefaultConstructorLogged(*list);
        }
        view.owner = *list;
        // Field offsets of a class count from the start of the object, header included, so they
        // are added to the object pointer as it is.
        view.countWord = reinterpret_cast<SInt32*>(reinterpret_cast<char*>(*list) + mono_field_get_offset(size));
    }
    return true;
}

enum ArrayKind
{
    kArraySkip,
    kArrayStop,
    kArrayInt,
    kArrayFloat,
    kArrayByte,
    kArrayBool,
    kArrayString,
    kArrayValue, // an engine value type: valueKind says which
    kArrayReference,
    kArrayObjects,
};

// Decides how elements are stored, from the element type and for plain classes from the depth.
// Types without a rule, such as an array of arrays or a list of lists, fall through to the skip at
// the end, so such a field leaves no trace in the data or the tree.
ArrayKind ClassifyElements(const ArrayView& view, const ScriptTransferContext& context, const char* fieldName,
                           ScriptFieldKind* valueKind)
{
    const CommonManagedClasses& classes = *context.classes;
    MonoClass* klass = view.elementClass;
    switch (view.elementCode)
    {
    case MONO_TYPE_I4: return kArrayInt;
    case MONO_TYPE_R4: return kArrayFloat;
    case MONO_TYPE_U1: return kArrayByte;
    case MONO_TYPE_STRING: return kArrayString;
    default: break;
    }
    const std::pair<MonoClass*, ScriptFieldKind> kValueTypes[] = {
        {classes.vector3, kScriptFieldVector3},       {classes.vector2, kScriptFieldVector2},
        {classes.vector4, kScriptFieldVector4},       {classes.quaternion, kScriptFieldQuaternion},
        {classes.matrix4x4, kScriptFieldMatrix},      {classes.color, kScriptFieldColor},
        {classes.rect, kScriptFieldRect},             {classes.layerMask, kScriptFieldLayerMask},
    };
    for (const auto& entry : kValueTypes)
        if (entry.first && entry.first == klass)
        {
            *valueKind = entry.second;
            return kArrayValue;
        }
    if (view.elementCode == MONO_TYPE_BOOLEAN)
        return kArrayBool;
    if (mono_class_is_enum(klass))
    {
        switch (mono_type_get_type(mono_class_enum_basetype(klass)))
        {
        case MONO_TYPE_U1: return kArrayByte;
        case MONO_TYPE_I4: return kArrayInt;
        default:
            ErrorString(Format("Unsupported enum type: %s", fieldName));
            return kArraySkip;
        }
    }
    if (view.elementCode == MONO_TYPE_CLASS)
    {
        // References are tested before the depth, because they store an id and never lead deeper;
        // they remain allowed at a depth where arrays of plain objects stop the walk.
        if (ManagedClassToClassID(klass) != -1)
            return kArrayReference;
        // An array may hold elements of the very class that contains it, as in a Node with a
        // Node[] of children. Nothing else bars that case here, so without this limit recording
        // its tree would recurse without end.
        if (context.depth > kMaxScriptFieldDepth)
            return kArrayStop;
        return IsSerializableScriptClass(klass) ? kArrayObjects : kArraySkip;
    }
    return kArraySkip;
}

// The element node "data" of an array's type tree, in the element's single-field form.
void ElementTree(ArrayKind kind, ScriptFieldKind valueKind, MonoClass* elementClass, TypeTreeTransfer& transfer)
{
    switch (kind)
    {
    case kArrayInt: { SInt32 v = 0; transfer.Transfer(v, "data"); return; }
    case kArrayFloat: { float v = 0; transfer.Transfer(v, "data"); return; }
    case kArrayByte:
    case kArrayBool: { UInt8 v = 0; transfer.Transfer(v, "data"); return; }
    case kArrayString: { std::string v; transfer.Transfer(v, "data"); return; }
    // The null address makes TransferValue use its zeroed scratch buffer, since the tree describes
    // one element and there is no array slot behind it.
    case kArrayValue: TransferValue(valueKind, "data", nullptr, transfer); return;
    case kArrayReference:
    {
        ScriptReference reference;
        transfer.BeginNode("data", ScriptPPtrTypeName(elementClass).c_str(), nullptr, kNoTransferFlags);
        transfer.TransferPPtr(reference);
        transfer.EndNode();
        return;
    }
    default: return;
    }
}

// A lower bound for the bytes one element takes in the stream, used to judge a stored count before
// memory is allocated for it. It must never be larger than the real size, or valid arrays would be
// refused. A Vector3 takes 3 * 4 = 12 bytes and a matrix 64; a string takes at least its 4-byte
// length.
size_t MinimumElementBytes(ArrayKind kind, ScriptFieldKind valueKind)
{
    switch (kind)
    {
    case kArrayByte:
    case kArrayBool: return 1;
    case kArrayReference: return 8;
    case kArrayValue:
        return valueKind == kScriptFieldLayerMask ? 4 : size_t(LayoutOf(valueKind)->count) * 4;
    case kArrayObjects: return 0;
    default: return 4;
    }
}

// The stored count, refused (with the corruption report, nothing allocated, the field kept)
// when it is negative or more than the remaining bytes could hold.
bool ReadElementCount(BinaryReadTransfer& transfer, size_t minimumBytes, SInt32* count)
{
    transfer.Transfer(*count, "size");
    CacheWrapReader& reader = transfer.GetCachedReader();
    // The count has been read by now, so the remaining bytes are those left for the elements. With
    // 100 bytes left and Vector3 elements, 100 / 12 gives 8, so a count of 8 passes and 9 is
    // refused. A minimum of 0, used for objects, is raised to 1 to avoid dividing by zero.
    size_t fits = reader.GetRemainingBytes() / (minimumBytes ? minimumBytes : 1);
    if (*count < 0 || size_t(*count) > fits)
    {
        ErrorString(Format("A script array's stored count %d does not fit the %d bytes that remain",
                           int(*count), int(reader.GetRemainingBytes())));
        reader.ReportCorruption();
        return false;
    }
    return true;
}

// Transfers one slot of an existing array; the address must be that of the slot at the index.
// Numbers are moved in place, while strings and references are stored through the runtime's array
// setter so that the garbage collector learns of the new reference. Arrays of objects do not come
// here but go to TransferObjectElements.
template<class TransferFunction>
void TransferElement(ArrayKind kind, ScriptFieldKind valueKind, char* address, MonoArray* array, size_t index,
                     MonoClass* elementClass, const char* name, TransferFunction& transfer, bool threaded)
{
    switch (kind)
    {
    case kArrayInt: transfer.Transfer(*reinterpret_cast<SInt32*>(address), "data"); return;
    case kArrayFloat: transfer.Transfer(*reinterpret_cast<float*>(address), "data"); return;
    case kArrayByte:
    case kArrayBool: transfer.Transfer(*reinterpret_cast<UInt8*>(address), "data"); return;
    case kArrayValue:
        if constexpr (!TransferFunction::IsTypeTreeTransfer())
            TransferValue(valueKind, "data", address, transfer);
        return;
    case kArrayString:
    {
        std::string text;
        if constexpr (TransferFunction::IsWriting())
            text = ManagedStringToStdString(*reinterpret_cast<MonoString**>(address));
        transfer.Transfer(text, "data");
        if constexpr (TransferFunction::IsReading())
            mono_array_setref(array, index, NewManagedStringFromStdString(text));
        return;
    }
    case kArrayReference:
    {
        ScriptReference reference;
        MonoObject* held = *reinterpret_cast<MonoObject**>(address);
        if constexpr (!TransferFunction::IsReading())
            reference.id = held ? ManagedWrapperInstanceID(held) : 0;
        transfer.TransferPPtr(reference);
        if constexpr (TransferFunction::IsReading())
            mono_array_setref(array, index, ResolveReference(reference.id, elementClass, name, threaded));
        return;
    }
    default: return;
    }
}

// The count must not exceed the array's length, and the array may be null only when the count is
// 0. Null elements are replaced by new default objects in the array itself, also when writing or
// remapping, because an element's fields are stored without any mark for null.
template<class TransferFunction>
void TransferObjectElements(const ArrayView& view, MonoArray* array, SInt32 count, const ScriptTransferContext& context,
                            TransferFunction& transfer)
{
    for (SInt32 i = 0; i < count; ++i)
    {
        MonoObject* element = mono_array_get(array, MonoObject*, i);
        if (!element)
        {
            element = mono_object_new(mono_domain_get(), view.elementClass);
            InvokeDefaultConstructorLogged(element);
            mono_array_setref(array, i, element);
        }
        ScriptTransferContext nested = {element, view.elementClass,
                                        CachedSerializePrivate(view.elementClass, *context.classes),
                                        context.classes, context.depth + 1};
        // Elements are walked by the declared element class, so the fields a subclass adds are not
        // transferred.
        WalkClass(nested, transfer);
    }
}

// Returns false when the walk of the current class must stop (the depth limit).
template<class TransferFunction>
bool TransferArray(ScriptTransferContext& context, MonoClassField* field, const char* name, TransferFunction& transfer)
{
    ArrayView view;
    MonoObject* list = nullptr;
    if (!ResolveArrayOrList(field, context.instance, view, &list))
        return true;
    ScriptFieldKind valueKind = kScriptFieldSkip;
    ArrayKind kind = ClassifyElements(view, context, name, &valueKind);
    if (kind == kArraySkip)
        return true;
    if (kind == kArrayStop)
        return false;
    const TransferMetaFlags flags = kind == kArrayBool ? kScriptByteFlags : kScriptFieldFlags;
    // Elements of one byte are packed without gaps and the stream is aligned once after the last.
    // The tree, write and read branches below each make that one Align call, and they have to
    // agree on it.
    const bool bytes = kind == kArrayByte || kind == kArrayBool;
    const size_t elementSize = size_t(mono_class_array_element_size(view.elementClass));

    if constexpr (TransferFunction::IsTypeTreeTransfer())
    {
        if (kind == kArrayObjects)
        {
            transfer.BeginNode(name, mono_class_get_name(view.elementClass), nullptr, kScriptFieldFlags);
            transfer.BeginArrayNode("Array", "Array", kNoTransferFlags);
            transfer.BeginNode("data", "Generic Mono", nullptr, kNoTransferFlags);
            // The tree needs one sample element to walk. Its constructor is not run, since only
            // the classes and names of its fields matter here, and it is not stored in any array.
            ScriptTransferContext nested = {mono_object_new(mono_domain_get(), view.elementClass), view.elementClass,
                                            CachedSerializePrivate(view.elementClass, *context.classes),
                                            context.classes, context.depth + 1};
            WalkClass(nested, transfer);
            transfer.EndNode();
            transfer.EndArrayNode();
            transfer.EndNode();
        }
        else
        {
            transfer.BeginNode(name, "vector", nullptr, flags);
            transfer.BeginArrayNode("Array", "Array", flags);
            ElementTree(kind, valueKind, view.elementClass, transfer);
            transfer.EndArrayNode();
            if (bytes)
                transfer.Align();
            transfer.EndNode();
        }
    }
    else if constexpr (TransferFunction::IsWriting())
    {
        // The written form is the count followed by that many elements. For a list this is the
        // number of items in use, so spare capacity is not stored.
        SInt32 count = ViewCount(view);
        MonoArray* array = GetArray(view);
        transfer.Transfer(count, "size");
        if (kind == kArrayObjects)
            TransferObjectElements(view, array, count, context, transfer);
        else
            for (SInt32 i = 0; i < count; ++i)
                TransferElement(kind, valueKind, mono_array_addr_with_size(array, int(elementSize), i), array, size_t(i),
                                view.elementClass, name, transfer, false);
        if (bytes)
            transfer.Align();
    }
    else if constexpr (TransferFunction::IsReading())
    {
        // The count is checked before the array or the list is changed. On refusal the method
        // returns true, which means the field is done and the walk goes on; false is kept for the
        // depth limit.
        SInt32 count = 0;
        if (!ReadElementCount(transfer, kind == kArrayObjects ? 0 : MinimumElementBytes(kind, valueKind), &count))
            return true;
        MonoArray* array = GetArray(view);
        // Arrays of objects keep their element objects when the length stays; values always
        // get a new array of exactly the stored length.
        if (kind != kArrayObjects || !array || SInt32(mono_array_length(array)) != count)
        {
            // Creating the array at exactly the stored length leaves a list without spare
            // capacity: after reading 3 items both the items array and the count below are 3.
            array = mono_array_new(mono_domain_get(), view.elementClass, uintptr_t(count));
            mono_field_set_value(view.owner, view.field, array);
        }
        if (view.countWord)
            *view.countWord = count;
        if (kind == kArrayObjects)
            TransferObjectElements(view, array, count, context, transfer);
        else
            for (SInt32 i = 0; i < count; ++i)
                TransferElement(kind, valueKind, mono_array_addr_with_size(array, int(elementSize), i), array, size_t(i),
                                view.elementClass, name, transfer, transfer.IsThreadedSerialization());
        if (bytes)
            transfer.Align();
    }
    else
    {
        // Remapping only concerns object references, so arrays of numbers, strings and engine
        // values pass untouched. Arrays of objects are entered because their elements may hold
        // references further down.
        if (kind == kArrayObjects || kind == kArrayReference)
        {
            SInt32 count = ViewCount(view);
            MonoArray* array = GetArray(view);
            transfer.PushMetaFlags(kScriptFieldFlags);
            if (kind == kArrayObjects)
            {
                if (array)
                    TransferObjectElements(view, array, count, context, transfer);
            }
            else
            {
                // After a remap that writes back, a reference array that was null is an empty one.
                // The count is set to 0 along with it so that the loop does not touch the new
                // array.
                if (!array && transfer.IsWritingBack())
                {
                    array = mono_array_new(mono_domain_get(), view.elementClass, 0);
                    count = 0;
                }
                for (SInt32 i = 0; i < count; ++i)
                {
                    MonoObject** slot = reinterpret_cast<MonoObject**>(mono_array_addr_with_size(array, int(elementSize), i));
                    SInt32 id = *slot ? ManagedWrapperInstanceID(*slot) : 0;
                    id = transfer.GetGenerateIDFunctor().GenerateInstanceID(id, transfer.GetMetaFlags());
                    if (transfer.IsWritingBack())
                        mono_array_setref(array, i,
                                          ResolveReference(id, view.elementClass, name, transfer.IsThreadedSerialization()));
                }
                if (transfer.IsWritingBack())
                {
                    mono_field_set_value(view.owner, view.field, array);
                    if (view.countWord)
                        *view.countWord = count;
                }
            }
            transfer.PopMetaFlags();
        }
    }
    // A list that was null becomes a real one in the script's field with this store, whatever the
    // transfer. If the list was there before, the same object is stored again and nothing changes.
    // The early returns above come before this, so a skipped or refused field keeps its old value.
    if (list)
        mono_field_set_value(context.instance, field, list);
    return true;
}

void WarnCurveOnce()
{
    static bool told = false;
    if (told)
        return;
    told = true;
    ErrorString("Animation curves in script fields are not stored yet: the animation subsystem does not exist");
}

// Sends the kinds that WalkClass does not handle itself to their transfer. Skipped fields and
// arrays are expected to be dealt with by then, so the default case can treat what is left as a
// plain value.
template<class TransferFunction>
void TransferField(ScriptTransferContext& context, MonoClassField* field, ScriptFieldKind kind, const char* name,
                   int offset, TransferFunction& transfer)
{
    char* address = context.instance ? reinterpret_cast<char*>(context.instance) + offset : nullptr;
    switch (kind)
    {
    case kScriptFieldString:
        // A remap has no interest in text, and the tree needs no more than the node, so neither
        // reads the managed string.
        if constexpr (TransferFunction::IsRemapPPtrTransfer())
            return;
        else if constexpr (TransferFunction::IsTypeTreeTransfer())
        {
            std::string empty;
            transfer.Transfer(empty, name, kScriptFieldFlags);
        }
        else
            TransferString(context.instance, field, name, transfer);
        return;
    case kScriptFieldReference: TransferReference(context.instance, field, name, transfer); return;
    case kScriptFieldNested: TransferNested(context, field, name, transfer); return;
    // No bytes and no tree node are produced, in any of the transfers, so the layout stays
    // consistent. A null curve field still gets an object, so that scripts can use the field.
    case kScriptFieldCurve:
        if (context.instance)
            GetOrCreateFieldObject(context.instance, field, FieldClass(field));
        WarnCurveOnce();
        return;
    case kScriptFieldArray: return; // walked by the class walk, which may stop at it
    default:
        if constexpr (!TransferFunction::IsRemapPPtrTransfer())
            TransferValue(kind, name, address, transfer);
        return;
    }
}

// What the rules make of a class, worked out once per class: selection and classification
// ask the runtime for attributes and types, which costs far more than moving the values.
struct FieldPlan
{
    MonoClassField* field;
    ScriptFieldKind kind;
    // Such a field can end the walk of its class even when it is itself not stored, which is why
    // it needs its own mark beside the kind.
    bool classTyped; // a class field that is no reference and no curve: the depth limit applies
    const char* name;
    int offset;
};
// A plan depends only on the class and the common classes, not on an instance or a depth, so
// objects at different levels can share it.
struct ClassPlan
{
    MonoClass* parent; // the base class to walk first, or null
    bool serializePrivate;
    std::vector<FieldPlan> fields;
};

std::mutex g_PlanMutex;
// References into this map are used after the mutex is released. That works because the map keeps
// its entries in place when it grows; only clear() ends their life. A container that moves its
// elements could not be used here.
std::unordered_map<MonoClass*, ClassPlan> g_Plans;
MonoClass* g_PlansMonoBehaviour = nullptr; // the plans belong to one load of the assemblies

// Raised each time the table is cleared, so that a thread can tell without the mutex that the plan
// it remembers is gone.
std::atomic<int> g_PlanGeneration{0};

const ClassPlan& BuildPlan(MonoClass* klass, const CommonManagedClasses& classes);

const ClassPlan& PlanOf(MonoClass* klass, const CommonManagedClasses& classes)
{
    // Each thread remembers its last plan: a walk over many objects of one class asks for
    // the same plan again and again. Plans stay where they are until the assemblies reload.
    struct LastPlan
    {
        MonoClass* klass = nullptr;
        MonoClass* monoBehaviour = nullptr;
        int generation = -1;
        const ClassPlan* plan = nullptr;
    };
    thread_local LastPlan last;
    // The generation is needed beside the class addresses, because the runtime may reuse an
    // address. If MonoBehaviour sits at address A, then B, then A again, a thread that slept
    // through it finds its addresses matching, but its generation is two behind, so it asks for
    // the plan anew.
    if (last.klass == klass && last.monoBehaviour == classes.monoBehaviour &&
        last.generation == g_PlanGeneration.load(std::memory_order_acquire))
        return *last.plan;
    const ClassPlan& plan = BuildPlan(klass, classes);
    last = {klass, classes.monoBehaviour, g_PlanGeneration.load(std::memory_order_acquire), &plan};
    return plan;
}

// Finds or makes the plan while holding the mutex, which is not recursive. Code called from here
// must therefore not ask for a plan itself: this is why the attribute is looked up with
// HasSerializePrivateVariables and not with CachedSerializePrivate. Plans of nested classes are
// not made here but when the walk reaches them.
const ClassPlan& BuildPlan(MonoClass* klass, const CommonManagedClasses& classes)
{
    std::lock_guard<std::mutex> lock(g_PlanMutex);
    if (g_PlansMonoBehaviour != classes.monoBehaviour)
    {
        // Plans handed out before this point are destroyed by the clear, so no walk may still be
        // using one.
        g_PlanGeneration.fetch_add(1, std::memory_order_acq_rel);
        g_Plans.clear();
        g_PlansMonoBehaviour = classes.monoBehaviour;
    }
    auto found = g_Plans.find(klass);
    if (found != g_Plans.end())
        return found->second;
    ClassPlan plan;
    MonoClass* parent = mono_class_get_parent(klass);
    // The chain ends below MonoBehaviour and ScriptableObject, whose own fields are not script
    // fields. For Door : Machine : MonoBehaviour the plan of Door names Machine as parent, and
    // that of Machine names none.
    plan.parent = parent && parent != classes.monoBehaviour && parent != classes.scriptableObject ? parent : nullptr;
    // Classified at a depth below the limit; the walk applies the limit itself.
    plan.serializePrivate = HasSerializePrivateVariables(klass, classes);
    ScriptTransferContext context = {nullptr, klass, plan.serializePrivate, &classes, 0};
    void* iterator = nullptr;
    while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
    {
        if (!IsScriptFieldSelected(field, context))
            continue;
        MonoType* type = mono_field_get_type(field);
        int code = mono_type_get_type(type);
        if (code == MONO_TYPE_VALUETYPE)
        {
            MonoClass* valueClass = mono_class_from_mono_type(type);
            bool engineValue = false;
            for (MonoClass* candidate : {classes.vector3, classes.vector2, classes.vector4, classes.rect,
                                         classes.quaternion, classes.matrix4x4, classes.color, classes.layerMask})
                engineValue = engineValue || (candidate && candidate == valueClass);
            if (!engineValue && mono_class_is_enum(valueClass))
            {
                int base = mono_type_get_type(mono_class_enum_basetype(valueClass));
                // Caught before ClassifyScriptField, which would log the same error while the plan
                // is being made, in addition to the report from the walk.
                if (base != MONO_TYPE_U1 && base != MONO_TYPE_I4)
                {
                    // Reported on every walk, so it stays in the plan.
                    plan.fields.push_back({field, kScriptFieldSkip, false, mono_field_get_name(field), 0});
                    continue;
                }
            }
        }
        ScriptFieldKind kind = ClassifyScriptField(field, context);
        bool classTyped = false;
        if (code == MONO_TYPE_CLASS && kind != kScriptFieldReference && kind != kScriptFieldCurve)
        {
            MonoClass* fieldClass = mono_class_from_mono_type(type);
            // A plain class with a field of its own type, such as a Node with a Node next, would
            // nest without end, so that field is dropped altogether. Reference classes do not get
            // here: a behaviour may hold another of its own class.
            if (fieldClass == klass)
                continue;
            // A class field that is not serializable has the kind skip but stays in the plan
            // nonetheless, because the walk has to notice it at the depth limit.
            classTyped = true;
        }
        else if (kind == kScriptFieldSkip)
            continue;
        plan.fields.push_back({field, kind, classTyped, mono_field_get_name(field), int(mono_field_get_offset(field))});
    }
    return g_Plans.emplace(klass, std::move(plan)).first->second;
}

bool CachedSerializePrivate(MonoClass* klass, const CommonManagedClasses& classes)
{
    return PlanOf(klass, classes).serializePrivate;
}

// Transfers one object, or one base class part of it, in the order of the plan. That order is the
// stored layout, so the write, the read and the tree must all pass through here. A return in the
// middle ends only this class's part; the caller carries on with its own fields.
template<class TransferFunction>
void WalkClass(ScriptTransferContext& context, TransferFunction& transfer)
{
    const CommonManagedClasses& classes = *context.classes;
    const ClassPlan& plan = PlanOf(context.klass, classes);
    if (plan.parent)
    {
        // The base part works on the same object at the same depth, so a long inheritance chain
        // does not use up the depth limit.
        ScriptTransferContext base = context;
        base.klass = plan.parent;
        base.serializePrivate = CachedSerializePrivate(plan.parent, classes);
        WalkClass(base, transfer);
    }
    for (const FieldPlan& entry : plan.fields)
    {
        if constexpr (TransferFunction::IsReading())
        {
            // The common case of a read, without the per-kind dispatch below.
            if (context.instance &&
                ReadPlainValue(entry.kind, reinterpret_cast<char*>(context.instance) + entry.offset,
                               transfer.GetCachedReader()))
                continue;
        }
        // Comes before the skip test below on purpose. Past the limit, a class with an int, an
        // unserializable class field and another int transfers only the first int. The tree, write
        // and read stop at the same field and so stay in step.
        if (entry.classTyped && context.depth > kMaxScriptFieldDepth)
            return;
        if (entry.kind == kScriptFieldSkip)
        {
            if (!entry.classTyped)
                ErrorString(Format("Unsupported enum type: %s", entry.name));
            continue;
        }
        if (entry.kind == kScriptFieldArray)
        {
            if (!TransferArray(context, entry.field, entry.name, transfer))
                return;
        }
        else
            TransferField(context, entry.field, entry.kind, entry.name, entry.offset, transfer);
    }
    // A style read (or given new references) rebuilds its native side from its fields.
    bool changed = TransferFunction::IsReading();
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        changed = transfer.IsWritingBack();
    // Runs after the loop so that the style's own and inherited fields are in place first. It
    // works for styles nested in other objects and in arrays too, since each is walked with its
    // own class. The null test on the style class matters when that class was not found.
    if (changed && context.instance && classes.guiStyle && context.klass == classes.guiStyle)
        CallMethodByName(context.instance, "Apply", nullptr, nullptr);
}
} // namespace

bool HasSerializePrivateVariables(MonoClass* klass, const CommonManagedClasses& classes)
{
    return HasAttribute(mono_custom_attrs_from_class(klass), classes.serializePrivateVariables);
}

// Needs the script manager to exist. The context only borrows the manager's table of common
// classes and the instance, so it is meant for one transfer and not to be kept. Depth 0 marks the
// outermost object.
ScriptTransferContext MakeScriptTransferContext(MonoObject* instance, MonoClass* klass)
{
    const CommonManagedClasses& classes = GetMonoManager().GetCommonClasses();
    return {instance, klass, CachedSerializePrivate(klass, classes), &classes, 0};
}

bool IsScriptFieldSelected(MonoClassField* field, const ScriptTransferContext& context)
{
    uint32_t flags = mono_field_get_flags(field);
    // These bits win over the attribute: a static, readonly or NonSerialized field is left out
    // even when it is marked with SerializeField.
    if (flags & (kFieldStatic | kFieldInitOnly | kFieldNotSerialized))
        return false;
    uint32_t access = flags & kFieldAccessMask;
    // Access codes 1, 3 and 5 are private, assembly and family-or-assembly, and 4 is family. Such
    // fields need the attribute unless the class asks for its private variables to be stored. A
    // public field has code 6, where the lowest bit is clear, and is selected without further
    // test.
    if (((access & 1) != 0 || access == 4) && !context.serializePrivate)
        return HasAttribute(mono_custom_attrs_from_field(context.klass, field), context.classes->serializeField);
    return true;
}

ScriptFieldKind ClassifyScriptField(MonoClassField* field, const ScriptTransferContext& context)
{
    const CommonManagedClasses& classes = *context.classes;
    MonoType* type = mono_field_get_type(field);
    switch (mono_type_get_type(type))
    {
    case MONO_TYPE_BOOLEAN:
    // A byte is moved just like a bool, as one byte followed by alignment, so it needs no kind of
    // its own.
    case MONO_TYPE_U1: return kScriptFieldBool;
    case MONO_TYPE_I4: return kScriptFieldInt;
    case MONO_TYPE_R4: return kScriptFieldFloat;
    case MONO_TYPE_R8: return kScriptFieldDouble;
    case MONO_TYPE_STRING: return kScriptFieldString;
    case MONO_TYPE_VALUETYPE:
    {
        MonoClass* klass = mono_class_from_mono_type(type);
        const std::pair<MonoClass*, ScriptFieldKind> kValueTypes[] = {
            {classes.vector3, kScriptFieldVector3},       {classes.vector2, kScriptFieldVector2},
            {classes.vector4, kScriptFieldVector4},       {classes.rect, kScriptFieldRect},
            {classes.quaternion, kScriptFieldQuaternion}, {classes.matrix4x4, kScriptFieldMatrix},
            {classes.color, kScriptFieldColor},           {classes.layerMask, kScriptFieldLayerMask},
        };
        // An entry whose class is null, because the manager did not find it, must not match, hence
        // the first half of the test. The type is then judged by the rules for other value types.
        for (const auto& entry : kValueTypes)
            if (entry.first && entry.first == klass)
                return entry.second;
        if (!mono_class_is_enum(klass))
            return kScriptFieldSkip;
        switch (mono_type_get_type(mono_class_enum_basetype(klass)))
        {
        case MONO_TYPE_U1: return kScriptFieldByteEnum;
        case MONO_TYPE_I4: return kScriptFieldInt;
        default:
            ErrorString(Format("Unsupported enum type: %s", mono_field_get_name(field)));
            return kScriptFieldSkip;
        }
    }
    case MONO_TYPE_CLASS:
    {
        MonoClass* klass = mono_class_from_mono_type(type);
        // The order of the tests matters. A class known to the engine is a reference whatever else
        // holds, even when the field has the class of its own script or lies beyond the depth
        // limit.
        if (ManagedClassToClassID(klass) != -1)
            return kScriptFieldReference;
        if (classes.animationCurve && klass == classes.animationCurve)
            return kScriptFieldCurve;
        if (klass == context.klass)
            return kScriptFieldSkip;
        if (context.depth > kMaxScriptFieldDepth)
            return kScriptFieldStopClass;
        return IsSerializableScriptClass(klass) ? kScriptFieldNested : kScriptFieldSkip;
    }
    // Every generic type is called an array at this point, since telling a list from other
    // generics takes a closer look at the class. TransferArray makes that check and leaves a
    // Dictionary, for example, untouched.
    case MONO_TYPE_GENERICINST:
    case MONO_TYPE_SZARRAY: return kScriptFieldArray;
    default: return kScriptFieldSkip;
    }
}

void TransferScriptFields(ScriptTransferContext& context, TypeTreeTransfer& transfer) { WalkClass(context, transfer); }
void TransferScriptFields(ScriptTransferContext& context, BinaryWriteTransfer& transfer) { WalkClass(context, transfer); }
void TransferScriptFields(ScriptTransferContext& context, BinaryReadTransfer& transfer)
{
    // The loading thread makes managed objects: it must be known to the runtime first.
    if (!mono_domain_get())
        mono_thread_attach(mono_get_root_domain());
    WalkClass(context, transfer);
}
void TransferScriptFields(ScriptTransferContext& context, PPtrRemapTransfer& transfer)
{
    // A remap can create default objects for null fields and resolve ids to managed objects, so it
    // needs an attached thread as much as a read does. The current domain is null only on a thread
    // the runtime does not know, so a thread is attached once.
    if (!mono_domain_get())
        mono_thread_attach(mono_get_root_domain());
    WalkClass(context, transfer);
}

// Transfers nothing when the behaviour has no managed instance, no class or no script manager, so
// a behaviour whose class could not be resolved adds no script fields to the data or the tree. The
// manager is tested here because building the context relies on it.
template<class TransferFunction>
void TransferBehaviourScriptFields(MonoBehaviour& behaviour, TransferFunction& transfer)
{
    MonoObject* instance = behaviour.GetInstance();
    MonoClass* klass = instance ? behaviour.GetClass() : nullptr;
    if (!instance || !klass || !GetMonoManagerPtr())
        return;
    ScriptTransferContext context = MakeScriptTransferContext(instance, klass);
    TransferScriptFields(context, transfer);
}

// The template's body is only visible in this source file, so each transfer that other code uses
// must be instantiated here; a new transfer type needs its own line and a TransferScriptFields
// overload.
template void TransferBehaviourScriptFields(MonoBehaviour&, TypeTreeTransfer&);
template void TransferBehaviourScriptFields(MonoBehaviour&, BinaryWriteTransfer&);
template void TransferBehaviourScriptFields(MonoBehaviour&, BinaryReadTransfer&);
template void TransferBehaviourScriptFields(MonoBehaviour&, PPtrRemapTransfer&);

// Before the behaviour has started, the script is only recorded. Once it is started, the change
// has to go through SetScript. Adopting the script it already has does nothing, so reading the
// same data again does not disturb a running behaviour.
void MonoBehaviour::AdoptStoredScript(const PPtr<MonoScript>& script)
{
    if (script == m_Script)
        return;
    if (GetScriptRuntimeState() != kScriptRuntimeStarted)
    {
        m_Script = script;
        return;
    }
    SetScript(script);
}

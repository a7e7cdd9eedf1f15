#pragma once
// The stored form of a script's fields: which fields of a script class are kept, how each maps
// onto a transfer, and one walker per transfer kind over a managed object's fields.
#include "Runtime/Mono/MonoIncludes.h"

struct CommonManagedClasses;
class MonoBehaviour;
class TypeTreeTransfer;
class BinaryWriteTransfer;
class BinaryReadTransfer;
class PPtrRemapTransfer;

// Nested objects and arrays of objects stop at this depth (cycles through other classes).
enum { kMaxScriptFieldDepth = 7 };

struct ScriptTransferContext
{
    MonoObject* instance;
    MonoClass* klass;
    bool serializePrivate;
    const CommonManagedClasses* classes;
    int depth;
};

enum ScriptFieldKind
{
    kScriptFieldSkip,
    kScriptFieldStopClass, // the depth limit: this field and the rest of the class are left out
    kScriptFieldBool,      // bool and byte: one byte, aligned, flags 0x0900
    kScriptFieldByteEnum,  // one byte, aligned, flags 0x0800
    kScriptFieldInt,
    kScriptFieldFloat,
    kScriptFieldDouble,
    kScriptFieldString,
    kScriptFieldVector2,
    kScriptFieldVector3,
    kScriptFieldVector4,
    kScriptFieldQuaternion,
    kScriptFieldColor,
    kScriptFieldRect,
    kScriptFieldMatrix,
    kScriptFieldLayerMask,
    kScriptFieldReference,
    kScriptFieldCurve,
    kScriptFieldNested,
    kScriptFieldArray,
};

bool HasSerializePrivateVariables(MonoClass* klass, const CommonManagedClasses& classes);
// The context of a walk over a whole object of its own class, depth 0.
ScriptTransferContext MakeScriptTransferContext(MonoObject* instance, MonoClass* klass);
// Attribute flags and access decide; the field's type is not looked at.
bool IsScriptFieldSelected(MonoClassField* field, const ScriptTransferContext& context);
// The kind of a selected field in the walked class (logs the unsupported-enum error).
ScriptFieldKind ClassifyScriptField(MonoClassField* field, const ScriptTransferContext& context);

void TransferScriptFields(ScriptTransferContext& context, TypeTreeTransfer& transfer);
void TransferScriptFields(ScriptTransferContext& context, BinaryWriteTransfer& transfer);
void TransferScriptFields(ScriptTransferContext& context, BinaryReadTransfer& transfer);
void TransferScriptFields(ScriptTransferContext& context, PPtrRemapTransfer& transfer);

// The script part of a behaviour's transfer: nothing without a managed instance.
template<class TransferFunction>
void TransferBehaviourScriptFields(MonoBehaviour& behaviour, TransferFunction& transfer);

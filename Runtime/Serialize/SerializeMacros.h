#pragma once
#include "Runtime/Serialize/SerializationMetaFlags.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferFunctionsFwd.h"

// An Object class with stored fields writes one routine
//     template<class TransferFunction> void Transfer(TransferFunction& transfer);
// (its base class's routine first, called directly, then its own fields), puts
// DECLARE_OBJECT_SERIALIZE(ClassName) in its body and IMPLEMENT_OBJECT_SERIALIZE(ClassName)
// in its .cpp, which includes Runtime/Serialize/TransferFunctions.h: headers see only the
// declarations, so a change to a transfer kind recompiles the classes' sources, not every user
// of a class header. The four overrides run Transfer with each kind, wrapped as the root node
// "Base" typed with the class name; IMPLEMENT_OBJECT_SERIALIZE_AS gives another type name
// for the few classes whose root node is not named after the class. The byte-swapped
// read keeps Object's empty operation: no class reads swapped data.
#define DECLARE_OBJECT_SERIALIZE(ClassName)                                   \
public:                                                                       \
    void TransferTypeTree(TypeTreeTransfer& transfer) override;               \
    void TransferBinaryWrite(BinaryWriteTransfer& transfer) override;         \
    void TransferBinaryRead(BinaryReadTransfer& transfer) override;           \
    void TransferPPtrRemap(PPtrRemapTransfer& transfer) override;

#define IMPLEMENT_OBJECT_SERIALIZE_AS(ClassName, TypeName)                                                        \
    void ClassName::TransferTypeTree(TypeTreeTransfer& transfer) { TransferObjectAsBase(transfer, *this, TypeName); } \
    void ClassName::TransferBinaryWrite(BinaryWriteTransfer& transfer)                                            \
    {                                                                                                             \
        TransferObjectAsBase(transfer, *this, TypeName);                                                          \
    }                                                                                                             \
    void ClassName::TransferBinaryRead(BinaryReadTransfer& transfer)                                              \
    {                                                                                                             \
        TransferObjectAsBase(transfer, *this, TypeName);                                                          \
    }                                                                                                             \
    void ClassName::TransferPPtrRemap(PPtrRemapTransfer& transfer) { TransferObjectAsBase(transfer, *this, TypeName); }

#define IMPLEMENT_OBJECT_SERIALIZE(ClassName) IMPLEMENT_OBJECT_SERIALIZE_AS(ClassName, #ClassName)

// A nested record (a stored struct that is not an Object) declares its type name and
// its routine with one of these in its body, and defines the routine in its header:
//   DECLARE_SERIALIZE                   it may hold references;
//   DECLARE_SERIALIZE_NO_PPTR           it holds none (the remap kind skips it);
//   DECLARE_SERIALIZE_OPTIMIZE_TRANSFER it holds none and its stored form is exactly its
//                                       memory layout (arrays of it are copied in bulk).
#define DECLARE_SERIALIZE(TypeName)                                              \
public:                                                                          \
    static const char* GetTypeString() { return #TypeName; }                     \
    template<class TransferFunction> void Transfer(TransferFunction& transfer);

#define DECLARE_SERIALIZE_NO_PPTR(TypeName)                                      \
    DECLARE_SERIALIZE(TypeName)                                                  \
    static constexpr bool MightContainPPtr() { return false; }

#define DECLARE_SERIALIZE_OPTIMIZE_TRANSFER(TypeName)                            \
    DECLARE_SERIALIZE_NO_PPTR(TypeName)                                          \
    static constexpr bool AllowTransferOptimization() { return true; }

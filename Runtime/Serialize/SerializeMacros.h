#pragma once
#include "Runtime/Serialize/TransferFunctionsFwd.h"

// A class with stored fields writes one routine
//     template<class TransferFunction> void Transfer(TransferFunction& transfer);
// (its base class's routine first, then its own fields), puts
// DECLARE_OBJECT_SERIALIZE(ClassName) in its body and IMPLEMENT_OBJECT_SERIALIZE(ClassName)
// in its .cpp. The implementation runs Transfer with each kind, wrapped as the root node
// "Base" typed with the class name; IMPLEMENT_OBJECT_SERIALIZE_AS gives another type name
// for the few classes whose root node is not named after the class.
//
// The transfer kinds are not built yet: until they are, both macros expand to nothing
// and the classes keep Object's empty transfer operations.
#if defined(TOLVU_TRANSFER_AVAILABLE)

#define DECLARE_OBJECT_SERIALIZE(ClassName)                                   \
public:                                                                       \
    void TransferTypeTree(TypeTreeTransfer& transfer) override;               \
    void TransferBinaryWrite(BinaryWriteTransfer& transfer) override;         \
    void TransferBinaryRead(BinaryReadTransfer& transfer) override;           \
    void TransferPPtrRemap(PPtrRemapTransfer& transfer) override;

// TransferObjectAsBase (transfer, object, type name) is the transfer framework's entry
// that opens the "Base" node and runs object.Transfer (transfer) inside it.
#define IMPLEMENT_OBJECT_SERIALIZE_AS(ClassName, TypeName)                                                    \
    void ClassName::TransferTypeTree(TypeTreeTransfer& transfer) { TransferObjectAsBase(transfer, *this, TypeName); }    \
    void ClassName::TransferBinaryWrite(BinaryWriteTransfer& transfer) { TransferObjectAsBase(transfer, *this, TypeName); } \
    void ClassName::TransferBinaryRead(BinaryReadTransfer& transfer) { TransferObjectAsBase(transfer, *this, TypeName); }   \
    void ClassName::TransferPPtrRemap(PPtrRemapTransfer& transfer) { TransferObjectAsBase(transfer, *this, TypeName); }

#else

#define DECLARE_OBJECT_SERIALIZE(ClassName)
#define IMPLEMENT_OBJECT_SERIALIZE_AS(ClassName, TypeName)

#endif

#define IMPLEMENT_OBJECT_SERIALIZE(ClassName) IMPLEMENT_OBJECT_SERIALIZE_AS(ClassName, #ClassName)

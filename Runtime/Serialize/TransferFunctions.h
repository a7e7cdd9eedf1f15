#pragma once
// Everything a transfer routine is instantiated with: the four kinds and the entry
// that runs an object's routine as the root node "Base".
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"

// Runs object.Transfer (transfer). In a type tree the routine's fields hang below
// one node "Base" typed with the class's name; the other kinds have no such node.
template<class TransferFunction, class T>
void TransferObjectAsBase(TransferFunction& transfer, T& object, const char*)
{
    object.Transfer(transfer);
}

template<class T>
void TransferObjectAsBase(TypeTreeTransfer& transfer, T& object, const char* typeName)
{
    transfer.BeginNode("Base", typeName, &object, kNoTransferFlags);
    object.Transfer(transfer);
    transfer.EndNode();
}

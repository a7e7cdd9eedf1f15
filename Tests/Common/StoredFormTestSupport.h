#pragma once
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"

#include <cstddef>
#include <vector>

// An object's stored form in memory, through its own binary transfer, for tests that check
// the bytes themselves.
namespace StoredFormTest
{
typedef std::vector<UInt8> Bytes;

inline Bytes Write(Object& object)
{
    Bytes bytes;
    MemoryCacher cache(bytes, false);
    BinaryWriteTransfer transfer;
    transfer.GetCachedWriter().Init(cache);
    object.TransferBinaryWrite(transfer);
    transfer.GetCachedWriter().CompleteWriting();
    return bytes;
}

// Reads the bytes into the object; returns how many the read consumed.
inline size_t Read(Object& object, Bytes bytes)
{
    MemoryCacher cache(bytes, true);
    BinaryReadTransfer transfer;
    transfer.GetCachedReader().Init(cache, 0, bytes.size());
    object.TransferBinaryRead(transfer);
    return transfer.GetCachedReader().End();
}
}

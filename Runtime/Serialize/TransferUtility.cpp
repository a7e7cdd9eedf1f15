/*
 * Runs an object's transfer routine over memory: into a byte vector, out of one, into a type tree,
 * or past a functor that sees its references and may replace them. A state copy is a write
 * followed by a read through one temporary vector. The two functors at the end give the reference
 * passes their meaning: one looks IDs up in a sorted map, the other returns IDs unchanged and
 * gathers the objects behind them.
 */
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

void WriteObjectToVector(Object& object, std::vector<UInt8>* data, TransferOptions options)
{
    data->clear();
    MemoryCacher cache(*data, false);
    BinaryWriteTransfer transfer(options);
    CacheWrapWriter& writer = transfer.GetCachedWriter();
    writer.Init(cache);
    object.TransferBinaryWrite(transfer);
    // The position is taken before completion and the vector's size is read after it, so the test
    // compares the bytes written with what the finished vector holds.
    size_t position = writer.GetPosition();
    if (!writer.CompleteWriting() || position != data->size())
        ErrorString("Error while writing serialized data.");
}

void ReadObjectFromVector(Object* object, const std::vector<UInt8>& data, TransferOptions options)
{
    // Reading never changes the vector.
    MemoryCacher cache(const_cast<std::vector<UInt8>&>(data), true);
    BinaryReadTransfer transfer(options);
    CacheWrapReader& reader = transfer.GetCachedReader();
    reader.Init(cache, 0, data.size(), options);
    object->TransferBinaryRead(transfer);
    size_t position = reader.End();
    // A read that ran out of the data is reported too: the block reader stops such reads
    // at the end instead of passing it.
    if (position > data.size() || reader.HasFailed())
        ErrorString("Error while reading serialized data.");
}

void CopySerializedState(Object& source, Object& destination)
{
    std::vector<UInt8> data;
    WriteObjectToVector(source, &data, kNoTransferOptions);
    ReadObjectFromVector(&destination, data, kNoTransferOptions);
    // Clearing follows the read, which could otherwise bring the source's values back, and
    // precedes the awake, which must see the cleared state.
    destination.ClearReferencesAndHideFlags();
    destination.Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

void GenerateTypeTree(Object& object, TypeTreeNode* root, TransferOptions options)
{
    root->Reset();
    const Object::RTTI* rtti = Object::FindRTTIByClassID(object.GetClassID());
    size_t size = rtti ? size_t(rtti->size) : 0;
    // The cast to void* yields the start of the most derived object, from which field offsets are
    // measured. Without RTTI the size is 0 and no node gets an offset.
    TypeTreeTransfer transfer(*root, options, dynamic_cast<void*>(&object), size);
    object.TransferTypeTree(transfer);
}

void RemapPPtrs(Object& object, const RemapPPtrMap& map, int functorFlags)
{
    RemapFunctorVectorMap functor(map, functorFlags);
    PPtrRemapTransfer transfer(functor, true, kNoTransferOptions);
    object.TransferPPtrRemap(transfer);
}

void CollectPPtrs(Object& object, std::set<SInt32>* collected)
{
    IDCollectorFunctor functor(collected);
    functor.GenerateInstanceID(object.GetInstanceID(), kStrongPPtrMask);
}

SInt32 RemapFunctorVectorMap::GenerateInstanceID(SInt32 oldInstanceID, TransferMetaFlags metaFlags)
{
    // The tests run in order of precedence: a flagged clear wins over keeping, and keeping wins
    // over the map. With only (10, 20) in the map, ID 10 gives 20, while 15 stays 15 unless one of
    // the later flags turns it into 0.
    if ((metaFlags & kClearPPtrIfRemapFlagMask) && (m_Flags & kClearFlaggedReferences))
        return 0;
    if (metaFlags & kDontRemapPPtrMask)
        return oldInstanceID;

    // The binary search needs the map sorted by old ID; in an unsorted map, entries could be
    // missed.
    auto found = std::lower_bound(m_Map.begin(), m_Map.end(), oldInstanceID,
                                  [](const std::pair<SInt32, SInt32>& entry, SInt32 id) { return entry.first < id; });
    if (found != m_Map.end() && found->first == oldInstanceID)
        return found->second;
    if (metaFlags & kClearPPtrIfNotInMapMask)
        return 0;
    if (m_Flags & kClearIfNotInMapAndNotPersistent)
    {
        PersistentObjectProvider* provider = GetPersistentObjectProvider();
        if (!provider || provider->GetPathName(oldInstanceID).empty())
            return 0;
    }
    return oldInstanceID;
}

SInt32 IDCollectorFunctor::GenerateInstanceID(SInt32 instanceID, TransferMetaFlags metaFlags)
{
    if (!(metaFlags & kStrongPPtrMask) || instanceID == 0)
        return instanceID;
    if (m_Collected->count(instanceID))
        return instanceID;
    Object* object = PPtr<Object>::FromInstanceID(instanceID);
    if (!object)
        return instanceID;
    // Inserted before its references are walked, so a cycle leading back here stops at the count
    // test above.
    m_Collected->insert(instanceID);
    m_Pending.push_back(object);
    // A call made from inside the walk only queues its object; the outermost call's loop takes it
    // from there.
    if (m_Walking)
        return instanceID;

    m_Walking = true;
    while (!m_Pending.empty())
    {
        Object* next = m_Pending.back();
        m_Pending.pop_back();
        PPtrRemapTransfer transfer(*this, false, kNoTransferOptions);
        next->TransferPPtrRemap(transfer);
    }
    m_Walking = false;
    return instanceID;
}

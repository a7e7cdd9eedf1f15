/*
 * Turns objects into a flat byte stream by letting SerializeTraits walk a type and call back into
 * this class until plain values reach the CacheWrapWriter. Containers are stored as a 32-bit
 * element count followed by their elements, so a reader has to make matching calls in the same
 * order. The writer starts out unattached: its Init must run through GetCachedWriter before the
 * first transfer, and its CompleteWriting after the last one.
 */
#pragma once
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/PersistentReferences.h"
#include "Runtime/Serialize/TransferBase.h"

// Appends each field's stored form to a block writer. Names and meta flags play no part.
class BinaryWriteTransfer : public TransferBase
{
public:
    explicit BinaryWriteTransfer(TransferOptions options = kNoTransferOptions) : TransferBase(options) {}

    static constexpr bool IsWriting() { return true; }

    CacheWrapWriter& GetCachedWriter() { return m_Cache; }

    template<class T> void Transfer(T& data, const char*, TransferMetaFlags = kNoTransferFlags)
    {
        SerializeTraits<T>::Transfer(data, *this);
    }
    template<class T> void TransferWithTypeString(T& data, const char*, const char*, TransferMetaFlags = kNoTransferFlags)
    {
        SerializeTraits<T>::Transfer(data, *this);
    }

    template<class T> void TransferBasicData(T& data) { m_Cache.Write(data); }

    template<class Container> void TransferSTLStyleArray(Container& data, TransferMetaFlags = kNoTransferFlags)
    {
        SInt32 size = SInt32(data.size());
        m_Cache.Write(size);
        if constexpr (IsBulkTransferable<Container>())
        {
            // Bulk elements go out as one raw copy without padding: three 2-byte values take 4 + 6
            // = 10 bytes, and reaching a multiple of four is left to an Align call.
            if (size > 0)
                m_Cache.WriteRawBytes(data.data(), size_t(size) * sizeof(typename Container::value_type));
        }
        else
        {
            for (auto& element : data)
                Transfer(element, "data");
        }
    }
    template<class Map> void TransferSTLStyleMap(Map& data, TransferMetaFlags = kNoTransferFlags)
    {
        SInt32 size = SInt32(data.size());
        m_Cache.Write(size);
        for (auto& entry : data)
        {
            // Writing leaves the key untouched.
            Transfer(const_cast<typename Map::key_type&>(entry.first), "first");
            Transfer(entry.second, "second");
        }
    }
    template<class Set> void TransferSTLStyleSet(Set& data, TransferMetaFlags = kNoTransferFlags)
    {
        SInt32 size = SInt32(data.size());
        m_Cache.Write(size);
        for (auto& element : data)
            Transfer(const_cast<typename Set::value_type&>(element), "data");
    }

    template<class Reference> void TransferPPtr(Reference& data)
    {
        LocalSerializedObjectIdentifier identifier;
        // Both branches lead to the same two writes, so the stored shape does not depend on the
        // option. Without remapping the instance ID itself travels in fileID, and the reader has
        // to know which of the two it gets.
        if (NeedsInstanceIDRemapping())
            identifier = InstanceIDToLocalIdentifier(data.GetInstanceID());
        else
            identifier.fileID = data.GetInstanceID();
        m_Cache.Write(identifier.fileID);
        m_Cache.Write(identifier.pathID);
    }

    void TransferTypeless(unsigned* byteSize, const char*, TransferMetaFlags = kNoTransferFlags)
    {
        SInt32 size = SInt32(*byteSize);
        m_Cache.Write(size);
    }
    void TransferTypelessData(unsigned byteSize, void* data, TransferMetaFlags = kNoTransferFlags)
    {
        if (byteSize > 0)
            m_Cache.WriteRawBytes(data, byteSize);
        // Runs for zero bytes too, so the next field starts on a multiple of four either way.
        m_Cache.Align();
    }

    void Align() { m_Cache.Align(); }

private:
    CacheWrapWriter m_Cache;
};

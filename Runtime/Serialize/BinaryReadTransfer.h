#pragma once
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/PersistentReferences.h"
#include "Runtime/Serialize/TransferBase.h"

#include <cstdint>

// Reads each field's stored form from a block reader limited to one object's range.
// Every count read from the stream is checked against the bytes that remain in the
// range before anything is allocated: a count that cannot fit is reported as
// corruption and reads as an empty container.
class BinaryReadTransfer : public TransferBase
{
public:
    explicit BinaryReadTransfer(TransferOptions options = kNoTransferOptions) : TransferBase(options) {}

    static constexpr bool IsReading() { return true; }

    CacheWrapReader& GetCachedReader() { return m_Cache; }

    template<class T> void Transfer(T& data, const char*, TransferMetaFlags = kNoTransferFlags)
    {
        SerializeTraits<T>::Transfer(data, *this);
    }
    template<class T> void TransferWithTypeString(T& data, const char*, const char*, TransferMetaFlags = kNoTransferFlags)
    {
        SerializeTraits<T>::Transfer(data, *this);
    }

    template<class T> void TransferBasicData(T& data) { m_Cache.Read(data); }
    void TransferBasicData(bool& data)
    {
        UInt8 value;
        m_Cache.Read(value);
        data = value != 0;
    }

    template<class Container> void TransferSTLStyleArray(Container& data, TransferMetaFlags = kNoTransferFlags)
    {
        typedef typename Container::value_type Element;
        if constexpr (IsBulkTransferable<Container>())
        {
            if (m_Cache.GetActiveResourceImageKind() != kResourceImageInactive)
            {
                ReadArrayFromResourceImage(data);
                return;
            }
        }
        size_t count = ReadCount(SerializeTraits<Element>::MinimumStoredSize());
        if constexpr (IsBulkTransferable<Container>())
        {
            data.resize(count);
            if (count > 0)
                m_Cache.ReadRawBytes(&data[0], count * sizeof(Element));
        }
        else
        {
            data.clear();
            data.resize(count);
            for (auto& element : data)
                Transfer(element, "data");
        }
    }
    template<class Map> void TransferSTLStyleMap(Map& data, TransferMetaFlags = kNoTransferFlags)
    {
        typedef std::pair<typename Map::key_type, typename Map::mapped_type> Entry;
        size_t count = ReadCount(SerializeTraits<Entry>::MinimumStoredSize());
        data.clear();
        for (size_t i = 0; i < count; i++)
        {
            Entry entry{};
            Transfer(entry, "data");
            data.insert(data.end(), std::move(entry));
        }
    }
    template<class Set> void TransferSTLStyleSet(Set& data, TransferMetaFlags = kNoTransferFlags)
    {
        typedef typename Set::value_type Element;
        size_t count = ReadCount(SerializeTraits<Element>::MinimumStoredSize());
        data.clear();
        for (size_t i = 0; i < count; i++)
        {
            Element element{};
            Transfer(element, "data");
            data.insert(data.end(), std::move(element));
        }
    }

    template<class Reference> void TransferPPtr(Reference& data)
    {
        LocalSerializedObjectIdentifier identifier;
        m_Cache.Read(identifier.fileID);
        m_Cache.Read(identifier.pathID);
        if (NeedsInstanceIDRemapping())
        {
            if constexpr (requires { Reference::ReferencedType::GetClassIDStatic(); })
                data.SetInstanceID(LocalIdentifierToInstanceIDOfClass(
                    identifier, Reference::ReferencedType::GetClassIDStatic()));
            else
                data.SetInstanceID(LocalIdentifierToInstanceID(identifier));
        }
        else
            data.SetInstanceID(identifier.fileID);
    }

    // Gives the stored byte count first, so that the class can allocate for it.
    void TransferTypeless(unsigned* byteSize, const char*, TransferMetaFlags = kNoTransferFlags)
    {
        *byteSize = unsigned(ReadCount(1));
    }
    // Copies the bytes into `data`, or skips them when it is null; then the padding.
    void TransferTypelessData(unsigned byteSize, void* data, TransferMetaFlags = kNoTransferFlags)
    {
        if (data)
            m_Cache.ReadRawBytes(data, byteSize);
        else
            m_Cache.Skip(byteSize);
        m_Cache.Align();
    }

    void ReadRawBytes(void* destination, size_t size) { m_Cache.ReadRawBytes(destination, size); }
    void Align() { m_Cache.Align(); }

    // The image the next array (or TransferResourceImage) reads from; one array only.
    void SetActiveResourceImage(ActiveResourceImage kind) { m_Cache.SetActiveResourceImage(kind); }
    // With an active image: reads "ri_size" and "ri_offset" and gives them with the image's
    // path (empty for a loaded image). False, reading nothing, without one.
    bool TransferResourceImage(UInt32& offset, UInt32& size, std::string& path);

private:
    // A stored SInt32 count of elements that take at least `minimumElementSize` bytes each;
    // 0 (with the corruption message) when it is negative or cannot fit in the range.
    size_t ReadCount(size_t minimumElementSize);

    template<class Container> void ReadArrayFromResourceImage(Container& data)
    {
        typedef typename Container::value_type Element;
        UInt32 size, offset;
        m_Cache.Read(size);
        m_Cache.Read(offset);
        size_t bytes = size_t(UInt64(size) * sizeof(Element));
        // A container that can borrow uses the image's bytes in place; misaligned elements
        // are copied.
        constexpr bool kCanBorrow = requires { data.assign_external(static_cast<Element*>(nullptr), size_t(0)); };
        UInt8* source = nullptr;
        if constexpr (kCanBorrow)
        {
            ResourceImage* image = m_Cache.GetActiveResourceImage();
            bool aligned = !image || !image->GetData() ||
                           (reinterpret_cast<uintptr_t>(image->GetData()) + offset) % alignof(Element) == 0;
            source = aligned ? m_Cache.LendResourceImageData(offset, bytes) : m_Cache.FetchResourceImageData(offset, bytes);
            m_Cache.SetActiveResourceImage(kResourceImageInactive);
            if (source && aligned)
            {
                data.assign_external(reinterpret_cast<Element*>(source), size_t(size));
                return;
            }
        }
        else
        {
            source = m_Cache.FetchResourceImageData(offset, bytes);
            m_Cache.SetActiveResourceImage(kResourceImageInactive);
        }
        if (!source)
        {
            data.clear();
            return;
        }
        data.resize(size);
        if (size > 0)
            std::memcpy(&data[0], source, bytes);
    }

    CacheWrapReader m_Cache;
};

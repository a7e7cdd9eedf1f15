#pragma once
#include "Runtime/Serialize/GenerateIDFunctor.h"
#include "Runtime/Serialize/TransferBase.h"

#include <vector>

// Hands every object reference to a functor, with the OR of the meta flags of all
// fields around it; plain data, strings and containers of plain data are skipped.
// With write-back the functor's answer replaces the reference.
class PPtrRemapTransfer : public TransferBase
{
public:
    PPtrRemapTransfer(GenerateIDFunctor& functor, bool writeBack, TransferOptions options = kNoTransferOptions);

    static constexpr bool IsRemapPPtrTransfer() { return true; }

    template<class T> void Transfer(T& data, const char*, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        if constexpr (SerializeTraits<T>::MightContainPPtr())
        {
            if (metaFlags != 0)
                PushMetaFlags(metaFlags);
            SerializeTraits<T>::Transfer(data, *this);
            if (metaFlags != 0)
                PopMetaFlags();
        }
    }
    template<class T>
    void TransferWithTypeString(T& data, const char* name, const char*, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        Transfer(data, name, metaFlags);
    }

    template<class T> void TransferBasicData(T&) {}

    template<class Container> void TransferSTLStyleArray(Container& data, TransferMetaFlags = kNoTransferFlags)
    {
        if constexpr (SerializeTraits<typename Container::value_type>::MightContainPPtr())
        {
            for (auto& element : data)
                Transfer(element, "data");
        }
    }
    template<class Map> void TransferSTLStyleMap(Map& data, TransferMetaFlags = kNoTransferFlags)
    {
        typedef typename Map::key_type Key;
        if constexpr (SerializeTraits<Key>::MightContainPPtr())
        {
            // A key may change: rebuild the map from remapped copies of its entries.
            std::vector<std::pair<Key, typename Map::mapped_type>> entries(data.begin(), data.end());
            for (auto& entry : entries)
                Transfer(entry, "data");
            if (m_WriteBack)
            {
                data.clear();
                for (auto& entry : entries)
                    data.insert(std::move(entry));
            }
        }
        else if constexpr (SerializeTraits<typename Map::mapped_type>::MightContainPPtr())
        {
            for (auto& entry : data)
                Transfer(entry.second, "second");
        }
    }
    template<class Set> void TransferSTLStyleSet(Set& data, TransferMetaFlags = kNoTransferFlags)
    {
        typedef typename Set::value_type Element;
        if constexpr (SerializeTraits<Element>::MightContainPPtr())
        {
            std::vector<Element> elements(data.begin(), data.end());
            for (auto& element : elements)
                Transfer(element, "data");
            if (m_WriteBack)
                data = Set(elements.begin(), elements.end());
        }
    }

    template<class Reference> void TransferPPtr(Reference& data)
    {
        SInt32 newID = m_Functor.GenerateInstanceID(data.GetInstanceID(), GetMetaFlags());
        if (m_WriteBack)
            data.SetInstanceID(newID);
    }

    void TransferTypeless(unsigned*, const char*, TransferMetaFlags = kNoTransferFlags) {}
    void TransferTypelessData(unsigned, void*, TransferMetaFlags = kNoTransferFlags) {}

    void PushMetaFlags(TransferMetaFlags metaFlags)
    {
        TransferMetaFlags combined = GetMetaFlags() | metaFlags;
        if (m_Depth + 1 < kInlineDepth)
            m_InlineFlags[m_Depth + 1] = combined;
        else
            m_OverflowFlags.push_back(combined);
        ++m_Depth;
    }
    void PopMetaFlags()
    {
        if (m_Depth <= 0)
            return;
        if (m_Depth >= kInlineDepth)
            m_OverflowFlags.pop_back();
        --m_Depth;
    }
    TransferMetaFlags GetMetaFlags() const
    {
        return m_Depth < kInlineDepth ? m_InlineFlags[m_Depth] : m_OverflowFlags.back();
    }

    GenerateIDFunctor& GetGenerateIDFunctor() { return m_Functor; }
    bool IsWritingBack() const { return m_WriteBack; }

private:
    GenerateIDFunctor& m_Functor;
    bool m_WriteBack;
    // The flag stack: bottom entry 0, each entry the OR of all enclosing fields' flags.
    // Nesting rarely goes deep, so it lives in the transfer itself and spills to the heap.
    enum { kInlineDepth = 16 };
    TransferMetaFlags m_InlineFlags[kInlineDepth];
    std::vector<TransferMetaFlags> m_OverflowFlags;
    int m_Depth = 0;
};

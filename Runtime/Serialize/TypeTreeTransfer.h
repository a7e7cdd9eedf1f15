#pragma once
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Serialize/TypeTree.h"

// Builds a type tree: every visit adds a node with the field's name, type, stored
// size, meta flags and, for fields inside the object, its byte offset.
class TypeTreeTransfer : public TransferBase
{
public:
    // `objectStart` and `objectSize` give the nodes inside the object their offsets
    // (null and 0 give none).
    TypeTreeTransfer(TypeTreeNode& root, TransferOptions options, void* objectStart = nullptr, size_t objectSize = 0);

    static constexpr bool IsTypeTreeTransfer() { return true; }

    template<class T> void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        TransferWithTypeString(data, name, SerializeTraits<T>::GetTypeString(&data), metaFlags);
    }
    template<class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName,
                                TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        BeginNode(name, typeName, &data, TransferMetaFlags(metaFlags | TypeTreeNodeFlagsOf<T>()));
        SerializeTraits<T>::Transfer(data, *this);
        EndNode();
    }

    template<class T> void TransferBasicData(T&) { m_ActiveFather->m_ByteSize = SInt32(sizeof(T)); }

    template<class Container> void TransferSTLStyleArray(Container&, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        typename Container::value_type element{};
        TransferArrayOf(element, metaFlags);
    }
    template<class Map> void TransferSTLStyleMap(Map&, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        std::pair<typename Map::key_type, typename Map::mapped_type> element{};
        TransferArrayOf(element, metaFlags);
    }
    template<class Set> void TransferSTLStyleSet(Set&, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        typename Set::value_type element{};
        TransferArrayOf(element, metaFlags);
    }

    template<class Reference> void TransferPPtr(Reference& data)
    {
        BeginNode("m_FileID", "SInt32", &data, kHideInEditorMask);
        m_ActiveFather->m_ByteSize = 4;
        EndNode();
        BeginNode("m_PathID", "SInt32", nullptr, kHideInEditorMask);
        m_ActiveFather->m_ByteSize = 4;
        EndNode();
    }

    // A raw byte block: declared on the first call, the second only ends the wait.
    void TransferTypeless(unsigned* byteSize, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags);
    void TransferTypelessData(unsigned byteSize, void* data, TransferMetaFlags metaFlags = kNoTransferFlags);

    void BeginNode(const char* name, const char* typeName, void* data, TransferMetaFlags metaFlags);
    void EndNode();
    // A node with is-array set and its first child "size".
    void BeginArrayNode(const char* name, const char* typeName, TransferMetaFlags metaFlags);
    void EndArrayNode();

    void SetVersion(int version);
    void Align();

    TypeTreeNode* GetActiveNode() { return m_ActiveFather; }

private:
    template<class Element> void TransferArrayOf(Element& element, TransferMetaFlags metaFlags)
    {
        BeginArrayNode("Array", "Array", metaFlags);
        // The element is a default one made here: its nodes lie in no object.
        ++m_SynthesisedDepth;
        Transfer(element, "data");
        --m_SynthesisedDepth;
        EndArrayNode();
    }

    TypeTreeNode& m_Root;
    TypeTreeNode* m_ActiveFather = nullptr;
    bool m_RootStarted = false;
    char* m_ObjectStart;
    size_t m_ObjectSize;
    SInt32 m_Index = 0;
    int m_SynthesisedDepth = 0;
    bool m_TypelessDataPending = false;
};

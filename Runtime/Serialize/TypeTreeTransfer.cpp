/*
 * Builds the tree with a cursor, m_ActiveFather: opening a node appends it below the cursor and
 * moves the cursor down, closing it moves the cursor back up. Flags pass from father to child on
 * opening, while sizes and the alignment mark pass from child to father on closing. Each BeginNode
 * therefore needs its EndNode, in nested order.
 */
#include "Runtime/Serialize/TypeTreeTransfer.h"

TypeTreeTransfer::TypeTreeTransfer(TypeTreeNode& root, TransferOptions options, void* objectStart, size_t objectSize)
    : TransferBase(options), m_Root(root), m_ObjectStart(static_cast<char*>(objectStart)), m_ObjectSize(objectSize)
{
}

void TypeTreeTransfer::BeginNode(const char* name, const char* typeName, void* data, TransferMetaFlags metaFlags)
{
    TypeTreeNode* node;
    if (m_ActiveFather)
    {
        m_ActiveFather->m_Children.emplace_back();
        node = &m_ActiveFather->m_Children.back();
        node->m_Father = m_ActiveFather;
        // The excluded flag tells about the father's own children, so it must not be inherited.
        node->m_MetaFlag = (metaFlags | m_ActiveFather->m_MetaFlag) & ~kAnyChildUsesAlignBytesFlag;
    }
    else
    {
        node = &m_Root;
        node->m_Father = nullptr;
        node->m_MetaFlag = metaFlags;
        m_RootStarted = true;
    }
    node->m_Type = typeName;
    node->m_Name = name;
    node->m_ByteSize = 0;
    node->m_Index = m_Index++;
    m_ActiveFather = node;

    // Synthesised elements are temporaries, so their addresses say nothing about the object's
    // layout.
    if (m_SynthesisedDepth > 0)
        data = nullptr;
    if (m_ObjectStart && data)
    {
        ptrdiff_t offset = static_cast<char*>(data) - m_ObjectStart;
        if (offset >= 0 && size_t(offset) < m_ObjectSize)
            node->m_ByteOffset = SInt32(offset);
    }
    node->m_DirectPtr = data;
}

void TypeTreeTransfer::EndNode()
{
    TypeTreeNode* closed = m_ActiveFather;
    m_ActiveFather = closed->m_Father;
    if (!m_ActiveFather)
        return;
    // A size of -1 sticks: children of 4 and 1 bytes give 5, but one variable child makes the
    // father -1, and so on up to the root.
    if (m_ActiveFather->m_ByteSize == -1 || closed->m_ByteSize == -1)
        m_ActiveFather->m_ByteSize = -1;
    else
        m_ActiveFather->m_ByteSize += closed->m_ByteSize;
    if (closed->m_MetaFlag & kAnyChildUsesAlignBytesFlag)
        m_ActiveFather->m_MetaFlag |= kAnyChildUsesAlignBytesFlag;
}

void TypeTreeTransfer::BeginArrayNode(const char* name, const char* typeName, TransferMetaFlags metaFlags)
{
    BeginNode(name, typeName, nullptr, metaFlags);
    m_ActiveFather->m_IsArray = 1;
    // The count is opened and closed first, so it is the first child and the element that follows
    // becomes its sibling.
    BeginNode("size", "SInt32", nullptr, kNoTransferFlags);
    m_ActiveFather->m_ByteSize = 4;
    EndNode();
}

void TypeTreeTransfer::EndArrayNode()
{
    // Replaces the sum gathered from the count and one element, since the real number of elements
    // varies; EndNode then carries the -1 upwards.
    m_ActiveFather->m_ByteSize = -1;
    EndNode();
}

void TypeTreeTransfer::SetVersion(int version)
{
    if (m_ActiveFather)
        m_ActiveFather->m_Version = version;
}

void TypeTreeTransfer::Align()
{
    if (m_ActiveFather && !m_ActiveFather->m_Children.empty())
    {
        // Alignment applies after the field visited last, so the mark goes on the child closed
        // most recently, not on the active node.
        m_ActiveFather->m_Children.back().m_MetaFlag |= kAlignBytesFlag;
        m_ActiveFather->m_MetaFlag |= kAnyChildUsesAlignBytesFlag;
    }
}

void TypeTreeTransfer::TransferTypeless(unsigned* byteSize, const char* name, TransferMetaFlags metaFlags)
{
    BeginArrayNode(name, "TypelessData", metaFlags);
    BeginNode("data", "UInt8", nullptr, kNoTransferFlags);
    m_ActiveFather->m_ByteSize = 1;
    EndNode();
    EndArrayNode();
    // Called once the array is closed, so that the mark lands on the array node and not on its
    // "data" child.
    Align();
    m_TypelessDataPending = true;
}

void TypeTreeTransfer::TransferTypelessData(unsigned, void*, TransferMetaFlags)
{
    m_TypelessDataPending = false;
}

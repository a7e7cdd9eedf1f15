#pragma once
#include "Runtime/Serialize/SerializationMetaFlags.h"

#include <list>
#include <string>

// One node of a type tree: a field's name, type, stored size and flags, with its
// children in visit order. Children are held by value in a list, so that the
// father pointers stay valid while the tree grows.
class TypeTreeNode
{
public:
    typedef std::list<TypeTreeNode> TypeTreeList;

    TypeTreeNode() {}
    // Copies everything; the copied children get this node as their father.
    TypeTreeNode(const TypeTreeNode& other);
    // Copies all but the byte offset and the direct pointer, which stay the target's.
    TypeTreeNode& operator=(const TypeTreeNode& other);

    // Back to a fresh node.
    void Reset();

    TypeTreeList m_Children;
    TypeTreeNode* m_Father = nullptr;
    std::string m_Type;
    std::string m_Name;
    // Stored size without padding; -1 when variable (an array or string inside).
    SInt32 m_ByteSize = -1;
    // Running number in visit order.
    SInt32 m_Index = -1;
    SInt32 m_IsArray = 0;
    SInt32 m_Version = 1;
    TransferMetaFlags m_MetaFlag = 0;
    // Offset of the field from the object's start; -1 outside the object.
    SInt32 m_ByteOffset = -1;
    // The field's data in the object the tree was built from; null for synthesised nodes.
    void* m_DirectPtr = nullptr;

    // Child by field name, or null.
    const TypeTreeNode* FindChild(const char* name) const;
    // Node by a path of field names separated by '.', from this node's children.
    const TypeTreeNode* FindPath(const char* path) const;
    // Indented text form, one node a line (for tests and diagnostics).
    std::string Dump() const;

private:
    void AdoptChildren();
    void DumpTo(std::string& out, int depth) const;
};

/*
 * Keeps a type tree's links consistent through copying, assignment and reset, and offers lookup by
 * name or dotted path and a text dump. Children live by value inside their father, so copying a
 * node copies its whole subtree, and the father pointers have to be set again afterwards.
 */
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/StringUtility.h"

#include <cstring>

TypeTreeNode::TypeTreeNode(const TypeTreeNode& other)
    : m_Children(other.m_Children), m_Father(other.m_Father), m_Type(other.m_Type), m_Name(other.m_Name),
      m_ByteSize(other.m_ByteSize), m_Index(other.m_Index), m_IsArray(other.m_IsArray),
      m_Version(other.m_Version), m_MetaFlag(other.m_MetaFlag), m_ByteOffset(other.m_ByteOffset),
      m_DirectPtr(other.m_DirectPtr)
{
    // Each copied child still carries the father pointer of its source, so it is redirected here.
    // Deeper levels were already fixed by the children's own copy constructors.
    AdoptChildren();
}

TypeTreeNode& TypeTreeNode::operator=(const TypeTreeNode& other)
{
    if (this == &other)
        return *this;
    // The father is not assigned either, so a node inside a tree keeps its place there while its
    // contents are replaced.
    m_Children = other.m_Children;
    m_Type = other.m_Type;
    m_Name = other.m_Name;
    m_ByteSize = other.m_ByteSize;
    m_Index = other.m_Index;
    m_IsArray = other.m_IsArray;
    m_Version = other.m_Version;
    m_MetaFlag = other.m_MetaFlag;
    AdoptChildren();
    return *this;
}

void TypeTreeNode::AdoptChildren()
{
    for (TypeTreeNode& child : m_Children)
        child.m_Father = this;
}

void TypeTreeNode::Reset()
{
    // This destroys the whole subtree; pointers to any descendant are invalid afterwards.
    m_Children.clear();
    m_Father = nullptr;
    m_Type.clear();
    m_Name.clear();
    m_ByteSize = -1;
    m_Index = -1;
    m_IsArray = 0;
    m_Version = 1;
    m_MetaFlag = 0;
    m_ByteOffset = -1;
    m_DirectPtr = nullptr;
}

const TypeTreeNode* TypeTreeNode::FindChild(const char* name) const
{
    for (const TypeTreeNode& child : m_Children)
        if (child.m_Name == name)
            return &child;
    return nullptr;
}

const TypeTreeNode* TypeTreeNode::FindPath(const char* path) const
{
    // An empty path returns this node itself, and a failed step ends the loop with null.
    const TypeTreeNode* node = this;
    std::string rest(path);
    while (node && !rest.empty())
    {
        // For "a.b" the dot is at 1, giving part "a" and rest "b". Without a dot, substr takes the
        // whole remainder and the rest becomes empty.
        size_t dot = rest.find('.');
        std::string part = rest.substr(0, dot);
        rest = dot == std::string::npos ? std::string() : rest.substr(dot + 1);
        node = node->FindChild(part.c_str());
    }
    return node;
}

std::string TypeTreeNode::Dump() const
{
    std::string out;
    DumpTo(out, 0);
    return out;
}

void TypeTreeNode::DumpTo(std::string& out, int depth) const
{
    out.append(size_t(depth) * 2, ' ');
    out += Format("%s %s size %d index %d array %d version %d flags 0x%x offset %d\n", m_Type.c_str(),
                  m_Name.c_str(), m_ByteSize, m_Index, m_IsArray, m_Version, m_MetaFlag, m_ByteOffset);
    for (const TypeTreeNode& child : m_Children)
        child.DumpTo(out, depth + 1);
}

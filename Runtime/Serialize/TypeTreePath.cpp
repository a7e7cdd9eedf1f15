/*
 * Walks a type tree along a dotted path, comparing name bytes in place so that no component is
 * copied into a string.
 */
#include "Runtime/Serialize/TypeTreePath.h"

#include <cstring>

int PathComponentLength(const char* path)
{
    const char* end = std::strchr(path, '.');
    return end != nullptr ? int(end - path) : int(std::strlen(path));
}

const TypeTreeNode* FindTypeTreeByPath(const TypeTreeNode& node, const char* path)
{
    const TypeTreeNode* current = &node;
    for (;;)
    {
        const size_t length = size_t(PathComponentLength(path));
        const TypeTreeNode* match = nullptr;
        // The lengths are compared first: a component ends at a dot, not a terminator, and "ab"
        // must not match "abc".
        for (const TypeTreeNode& child : current->m_Children)
            if (child.m_Name.size() == length && std::memcmp(child.m_Name.data(), path, length) == 0)
            {
                match = &child;
                break;
            }
        if (match == nullptr)
            return nullptr;
        current = match;
        if (path[length] == '\0')
            return current;
        // Steps over the component and its dot; a trailing dot therefore leaves one empty
        // component to match.
        path += length + 1;
    }
}

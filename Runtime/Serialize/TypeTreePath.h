#pragma once
#include "Runtime/Serialize/TypeTree.h"

// The bytes of a dotted path's first component: those before the first '.' or the end.
int PathComponentLength(const char* path);

// The descendant of `node` that the dotted path names, one component a generation: each
// component matches the first child whose name is exactly its bytes (case-sensitive; an
// empty component matches only an empty name). Null when a component matches no child.
const TypeTreeNode* FindTypeTreeByPath(const TypeTreeNode& node, const char* path);

#include "Runtime/Filters/Misc/Tree.h"

Tree::Tree(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(Tree)

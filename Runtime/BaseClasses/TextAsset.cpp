#include "Runtime/BaseClasses/TextAsset.h"

TextAsset::TextAsset(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(TextAsset)

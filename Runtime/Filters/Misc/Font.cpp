#include "Runtime/Filters/Misc/Font.h"

Font::Font(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(Font)

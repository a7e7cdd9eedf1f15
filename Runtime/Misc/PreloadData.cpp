#include "Runtime/Misc/PreloadData.h"

PreloadData::PreloadData(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(PreloadData)

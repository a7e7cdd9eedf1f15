#include "Runtime/Filters/Misc/WindZone.h"

WindZone::WindZone(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(WindZone)

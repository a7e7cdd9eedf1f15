/*
 * Passes construction straight to the base and expands the class macro.
 */
#include "Runtime/Filters/Misc/Filter.h"

Filter::Filter(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(Filter)

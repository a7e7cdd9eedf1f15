/*
 * Registers a text asset class with the engine's class system and passes construction straight to
 * its base.
 */
#include "Runtime/Shaders/CGProgram.h"

CGProgram::CGProgram(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(CGProgram)

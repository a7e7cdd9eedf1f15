#include "Runtime/Camera/Skybox.h"

Skybox::Skybox(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(Skybox)

#include "Runtime/Camera/Light.h"

Light::Light(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(Light)

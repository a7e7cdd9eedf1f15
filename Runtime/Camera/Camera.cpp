#include "Runtime/Camera/Camera.h"

Camera::Camera(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(Camera)

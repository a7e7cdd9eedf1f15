#include "Runtime/Dynamics/WheelCollider.h"

WheelCollider::WheelCollider(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(WheelCollider)

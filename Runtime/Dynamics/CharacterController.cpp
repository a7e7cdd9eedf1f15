#include "Runtime/Dynamics/CharacterController.h"

CharacterController::CharacterController(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(CharacterController)

#include "Runtime/Camera/Scene.h"

Scene::Scene(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(Scene)

#include "Runtime/Misc/AssetBundle.h"

AssetBundle::AssetBundle(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(AssetBundle)

#include "Runtime/Network/NetworkManager.h"

NetworkManager::NetworkManager(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(NetworkManager)

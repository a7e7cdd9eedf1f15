#include "Runtime/Network/NetworkView.h"

NetworkView::NetworkView(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(NetworkView)

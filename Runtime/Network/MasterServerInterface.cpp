#include "Runtime/Network/MasterServerInterface.h"

MasterServerInterface::MasterServerInterface(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(MasterServerInterface)

/*
 * Registers the Pipeline component; its constructor just passes both arguments on.
 */
#include "Runtime/Misc/Pipeline.h"
#include "Runtime/Serialize/TransferFunctions.h"

Pipeline::Pipeline(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(Pipeline)
IMPLEMENT_OBJECT_SERIALIZE(Pipeline)

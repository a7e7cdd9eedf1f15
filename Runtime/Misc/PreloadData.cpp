/*
 * Registers the serialized preload list that a level load reads to find its dependencies.
 */
#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Serialize/TransferFunctions.h"

PreloadData::PreloadData(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

PreloadData::~PreloadData() = default;

IMPLEMENT_CLASS(PreloadData)
IMPLEMENT_OBJECT_SERIALIZE(PreloadData)

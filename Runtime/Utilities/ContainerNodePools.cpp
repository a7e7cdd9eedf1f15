#include "Runtime/Utilities/ContainerNodePools.h"

// Made on first use, under the guard of function-local statics, so the order in which
// the modules start does not matter; destroyed at exit after main returns.
MemoryPool& GetContainerNodePool16()
{
    static MemoryPool pool(true, "mempoolalloc", kContainerNodeSmall, kContainerNodeBubbleSize);
    return pool;
}

MemoryPool& GetContainerNodePool20()
{
    static MemoryPool pool(true, "mempoolalloc", kContainerNodeLarge, kContainerNodeBubbleSize);
    return pool;
}

#pragma once
#include "Runtime/Utilities/MemoryPool.h"

// The two pools that the rendering modules and the game-manager loading share for the
// nodes of their containers: blocks of 16 and of 20 bytes (whole pointers on this
// machine), in bubbles of 32768 bytes. Each is made by whichever module asks first and
// lives until the process ends.
enum
{
    kContainerNodeSmall = 16,
    kContainerNodeLarge = 20,
    kContainerNodeBubbleSize = 32768
};

MemoryPool& GetContainerNodePool16();
MemoryPool& GetContainerNodePool20();

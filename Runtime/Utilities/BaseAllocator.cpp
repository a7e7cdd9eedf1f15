#include "Runtime/Utilities/BaseAllocator.h"

#include <cstdlib>
#include <new>

void* TolvuDefaultAllocator::Allocate(size_t size)
{
    return std::malloc(size);
}

void TolvuDefaultAllocator::Deallocate(void* block)
{
    std::free(block);
}

TolvuDefaultAllocator& GetTolvuDefaultAllocator()
{
    // Built on first use and never destroyed, so statics of other modules may allocate
    // in their constructors and free in their destructors whatever the order of
    // initialisation and exit.
    alignas(TolvuDefaultAllocator) static unsigned char storage[sizeof(TolvuDefaultAllocator)];
    static TolvuDefaultAllocator* instance = new (storage) TolvuDefaultAllocator();
    return *instance;
}

namespace
{
// Create it during static initialisation, as the engine expects.
[[maybe_unused]] TolvuDefaultAllocator& s_CreateDefaultAllocator = GetTolvuDefaultAllocator();
}

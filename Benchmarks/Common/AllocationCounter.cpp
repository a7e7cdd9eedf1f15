/*
 * Replaces the C allocation functions with ones that count a call and pass it on to glibc's own
 * __libc_ entry points. Each call adds one to a process-wide total and to a total of the calling
 * thread; sizes and frees are not counted. Callers read a total before and after some work and
 * take the difference.
 */
#include "Common/AllocationCounter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>

extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* block, size_t size);
extern "C" void* __libc_memalign(size_t alignment, size_t size);

namespace
{
std::atomic<long> g_Allocations{0};
// Static TLS of the program itself: reading it never allocates.
thread_local long t_Allocations = 0;

void Count()
{
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
    ++t_Allocations;
}
}

long AllocationCount()
{
    return g_Allocations.load(std::memory_order_relaxed);
}

long ThreadAllocationCount()
{
    return t_Allocations;
}

extern "C" void* malloc(size_t size)
{
    Count();
    return __libc_malloc(size);
}

extern "C" void* calloc(size_t count, size_t size)
{
    Count();
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* block, size_t size)
{
    Count();
    return __libc_realloc(block, size);
}

extern "C" void* memalign(size_t alignment, size_t size)
{
    Count();
    return __libc_memalign(alignment, size);
}

extern "C" void* aligned_alloc(size_t alignment, size_t size)
{
    Count();
    return __libc_memalign(alignment, size);
}

extern "C" int posix_memalign(void** out, size_t alignment, size_t size)
{
    // Rejected alignments are not counted: 24 is a multiple of 8, but 24 & 23 is 16, so it is no
    // power of two.
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    Count();
    void* block = __libc_memalign(alignment, size);
    if (block == nullptr)
        return ENOMEM;
    *out = block;
    return 0;
}

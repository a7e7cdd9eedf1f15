#pragma once
// Counts every heap allocation of the process: malloc, calloc, realloc, the aligned forms,
// and operator new (which allocates through malloc). Linking a program that calls
// AllocationCount() puts the counting allocator in front of the C library's.
long AllocationCount();
// The calling thread's allocations only: the script runtime's own threads (its finalizer
// thread wakes after each collection and allocates) do not count.
long ThreadAllocationCount();

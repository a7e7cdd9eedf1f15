#pragma once
// Counts every heap allocation of the process: malloc, calloc, realloc, the aligned forms,
// and operator new (which allocates through malloc). Linking a program that calls
// AllocationCount() puts the counting allocator in front of the C library's.
long AllocationCount();

#pragma once
#include <cstddef>
#include <cstdint>

// The allocator interface that objects and containers are placed through.
class BaseAllocator
{
public:
    virtual ~BaseAllocator() = 0;

    virtual void* Allocate(size_t size) = 0;
    // Growing a block in place; null means not supported (allocate anew and copy).
    virtual void* Reallocate(void* block, size_t newSize) { return nullptr; }
    // The usable size of a block; 0 means not known.
    virtual size_t GetPtrSize(const void* block) const { return 0; }
    virtual void Deallocate(void* block) = 0;
    // Bytes handed out and not yet returned; 0 means not tracked.
    virtual size_t GetAllocatedMemorySize() const { return 0; }
    // True when a request of count elements of elementSize bytes must be served by
    // the default allocator instead (see StlAllocator).
    virtual bool NeedsFallback(size_t count, size_t elementSize) = 0;
    // True when the block (of size bytes) came from this allocator.
    virtual bool Owns(const void* block, size_t size) const = 0;
    virtual int32_t GetAllocationCount() const { return 0; }
    // Bytes reserved from the system; 0 means not tracked.
    virtual size_t GetReservedMemorySize() const { return 0; }
};

inline BaseAllocator::~BaseAllocator() {}

// malloc and free. Its counter is never changed.
class TolvuDefaultAllocator : public BaseAllocator
{
public:
    TolvuDefaultAllocator() : m_AllocationCount(0) {}
    ~TolvuDefaultAllocator() override {}

    void* Allocate(size_t size) override;
    void Deallocate(void* block) override;
    bool NeedsFallback(size_t, size_t) override { return false; }
    bool Owns(const void*, size_t) const override { return true; }
    int32_t GetAllocationCount() const override { return m_AllocationCount; }

private:
    int32_t m_AllocationCount;
};

// The engine's default allocator: objects and containers made without an explicit
// allocator go through it. Usable from any static initialiser or destructor.
TolvuDefaultAllocator& GetTolvuDefaultAllocator();

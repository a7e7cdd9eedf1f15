#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Fixed-size blocks for the many small records of one kind. Blocks are carved from
// bubbles of bubbleSize bytes taken from the heap one at a time; a free block holds
// the link to the next free block in its first word, so the free list costs no memory
// and a block is handed out again before any other (last freed, first out). Bubbles go
// back to the heap only all together. Not locked: the owner serialises its use.
class MemoryPool
{
public:
    // The thread-safe flag and the name are accepted for the callers' record and not kept.
    // The first bubble is allocated at once.
    MemoryPool(bool threadSafe, const char* name, size_t blockSize, size_t bubbleSize);
    ~MemoryPool();
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    // A block of the pool's block size, or null (logged) when the heap is exhausted.
    void* Allocate();
    // As above for callers that state their size; a size above the block size is
    // refused with a logged error and null.
    void* Allocate(size_t amount);
    // Puts a block back on the free list; null is ignored.
    void Deallocate(void* block);
    // Returns every bubble to the heap; blocks handed out before are invalid afterwards.
    // The pool grows again on the next allocation.
    void DeallocateAll();

    size_t GetBlockSize() const { return m_BlockSize; }
    size_t GetBubbleSize() const { return m_BubbleSize; }
    size_t GetBlocksPerBubble() const { return m_BlocksPerBubble; }
    size_t GetBubbleCount() const { return m_Bubbles.size(); }

    // Every block is at least this large and a multiple of it: the free-list link must
    // fit in a block and sit at an address aligned for a pointer.
    static constexpr size_t kMinBlockSize = sizeof(void*);

private:
    struct FreeBlock
    {
        FreeBlock* next;
    };

    void AllocNewBubble();

    uint32_t m_BlockSize;
    uint32_t m_BubbleSize;
    uint32_t m_BlocksPerBubble;
    std::vector<void*> m_Bubbles;
    FreeBlock* m_HeadOfFreeList;
    bool m_AllocateMemoryAutomatically;
};

inline void* MemoryPool::Allocate()
{
    if (m_HeadOfFreeList == nullptr)
    {
        AllocNewBubble();
        if (m_HeadOfFreeList == nullptr)
            return nullptr;
    }
    FreeBlock* block = m_HeadOfFreeList;
    m_HeadOfFreeList = block->next;
    return block;
}

inline void MemoryPool::Deallocate(void* block)
{
    if (block == nullptr)
        return;
    FreeBlock* freed = static_cast<FreeBlock*>(block);
    freed->next = m_HeadOfFreeList;
    m_HeadOfFreeList = freed;
}

#pragma once
#include "Runtime/Utilities/BaseAllocator.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <type_traits>

// Standard-container allocator over a BaseAllocator. When the allocator asks for a
// fallback, the memory comes from the default allocator and the lowest bit of the
// stored pointer is set; from then on blocks the allocator does not own are freed
// through the default allocator. The allocator travels with the container's memory
// (move, swap, copy assignment) so the mark stays with the blocks it describes.
template <class T>
class StlAllocator
{
public:
    typedef T value_type;
    typedef std::true_type propagate_on_container_move_assignment;
    typedef std::true_type propagate_on_container_copy_assignment;
    typedef std::true_type propagate_on_container_swap;
    typedef std::false_type is_always_equal;

    static_assert(alignof(T) <= alignof(std::max_align_t), "over-aligned elements need their own allocator");

    StlAllocator() noexcept : m_Allocator(reinterpret_cast<uintptr_t>(&GetTolvuDefaultAllocator())) {}
    explicit StlAllocator(BaseAllocator* allocator) noexcept
        : m_Allocator(reinterpret_cast<uintptr_t>(allocator ? allocator : &GetTolvuDefaultAllocator()))
    {
    }
    template <class U>
    StlAllocator(const StlAllocator<U>& other) noexcept : m_Allocator(other.m_Allocator)
    {
    }

    T* allocate(size_t count)
    {
        if (count > std::numeric_limits<size_t>::max() / sizeof(T))
            throw std::bad_array_new_length();
        BaseAllocator* allocator = GetAllocator();
        void* p;
        if (allocator->NeedsFallback(count, sizeof(T)))
        {
            m_Allocator |= kFallbackMark;
            p = GetTolvuDefaultAllocator().Allocate(count * sizeof(T));
        }
        else
        {
            p = allocator->Allocate(count * sizeof(T));
        }
        // Containers cannot take a null answer.
        if (p == nullptr && count != 0)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }

    void deallocate(T* p, size_t count)
    {
        BaseAllocator* allocator = GetAllocator();
        if (UsedFallback() && !allocator->Owns(p, count * sizeof(T)))
            GetTolvuDefaultAllocator().Deallocate(p);
        else
            allocator->Deallocate(p);
    }

    BaseAllocator* GetAllocator() const { return reinterpret_cast<BaseAllocator*>(m_Allocator & ~kFallbackMark); }
    bool UsedFallback() const { return (m_Allocator & kFallbackMark) != 0; }

    template <class U>
    bool operator==(const StlAllocator<U>& other) const
    {
        return m_Allocator == other.m_Allocator;
    }
    template <class U>
    bool operator!=(const StlAllocator<U>& other) const
    {
        return m_Allocator != other.m_Allocator;
    }

private:
    template <class U>
    friend class StlAllocator;
    static constexpr uintptr_t kFallbackMark = 1;
    uintptr_t m_Allocator;
};

#pragma once
#include "Runtime/Utilities/BaseAllocator.h"

#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

// A growable array of plain elements: data pointer, count and capacity. The top bit of the
// capacity marks borrowed storage (memory the array neither owns nor frees, such as data left
// in place inside a loaded resource image); the capacity of borrowed storage is its count,
// so it never gains elements in place.
// Erasing, shrinking and overwriting within the count work in place on borrowed storage;
// anything that needs more elements first copies it into storage of the array's own.
// Elements are moved with block copies and new ones are zero-filled.
template<class T>
class DynamicArray
{
    static_assert(std::is_trivially_copyable_v<T>, "DynamicArray holds plain data only");

public:
    typedef T value_type;
    typedef T* iterator;
    typedef const T* const_iterator;
    typedef size_t size_type;

    DynamicArray() {}
    ~DynamicArray() { FreeOwned(); }

    // A copy owns its storage, whatever the source's.
    DynamicArray(const DynamicArray& other) { assign(other.begin(), other.end()); }
    DynamicArray& operator=(const DynamicArray& other)
    {
        if (this != &other)
        {
            // A copy never writes into borrowed storage it happens to hold.
            if (!owns_data())
                release_borrowed();
            assign(other.begin(), other.end());
        }
        return *this;
    }
    DynamicArray(DynamicArray&& other) noexcept { swap(other); }
    DynamicArray& operator=(DynamicArray&& other) noexcept
    {
        if (this != &other)
        {
            DynamicArray moved(std::move(other));
            swap(moved);
        }
        return *this;
    }

    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    // Borrowed storage holds exactly its elements: anything more is allocated.
    size_t capacity() const { return owns_data() ? m_Capacity : m_Size; }
    // False for borrowed storage.
    bool owns_data() const { return (m_Capacity & kBorrowedBit) == 0; }

    T* data() { return m_Data; }
    const T* data() const { return m_Data; }
    T& operator[](size_t i) { return m_Data[i]; }
    const T& operator[](size_t i) const { return m_Data[i]; }
    T& front() { return m_Data[0]; }
    const T& front() const { return m_Data[0]; }
    T& back() { return m_Data[m_Size - 1]; }
    const T& back() const { return m_Data[m_Size - 1]; }
    iterator begin() { return m_Data; }
    iterator end() { return m_Data + m_Size; }
    const_iterator begin() const { return m_Data; }
    const_iterator end() const { return m_Data + m_Size; }

    // Uses `count` elements at `source` in place, without owning them.
    void assign_external(T* source, size_t count)
    {
        FreeOwned();
        m_Data = count ? source : nullptr;
        m_Size = count;
        m_Capacity = kBorrowedBit;
    }

    // Grows to exactly `count` elements of capacity (borrowed storage becomes owned).
    void reserve(size_t count)
    {
        if (count > capacity())
            Reallocate(count);
    }

    void resize(size_t count)
    {
        if (count > capacity())
            Reallocate(count);
        if (count > m_Size)
            std::memset(static_cast<void*>(m_Data + m_Size), 0, (count - m_Size) * sizeof(T));
        m_Size = count;
    }

    // The same, leaving new elements as the storage holds them: for a caller that writes
    // every one of them next.
    void resize_uninitialized(size_t count)
    {
        if (count > capacity())
            Reallocate(count);
        m_Size = count;
    }

    void clear() { m_Size = 0; }

    void push_back(const T& value)
    {
        if (m_Size == capacity())
        {
            T copy = value;  // value may lie in the storage about to be replaced
            Reallocate(m_Size ? m_Size * 2 : 1);
            m_Data[m_Size++] = copy;
            return;
        }
        m_Data[m_Size++] = value;
    }

    // Inserts before `position`; returns the inserted element.
    iterator insert(iterator position, const T& value)
    {
        size_t index = size_t(position - m_Data);
        T copy = value;
        if (m_Size == capacity())
            Reallocate(m_Size ? m_Size * 2 : 1);
        std::memmove(static_cast<void*>(m_Data + index + 1), m_Data + index, (m_Size - index) * sizeof(T));
        m_Data[index] = copy;
        m_Size++;
        return m_Data + index;
    }

    iterator erase(iterator first, iterator last)
    {
        size_t index = size_t(first - m_Data);
        size_t removed = size_t(last - first);
        std::memmove(static_cast<void*>(m_Data + index), m_Data + index + removed,
                     (m_Size - index - removed) * sizeof(T));
        m_Size -= removed;
        return m_Data + index;
    }
    iterator erase(iterator position) { return erase(position, position + 1); }

    // Replaces the elements by a copy of [first, last), which must not lie in this array.
    void assign(const T* first, const T* last)
    {
        size_t count = size_t(last - first);
        if (count > capacity())
        {
            FreeOwned();
            m_Data = nullptr;
            m_Size = 0;
            m_Capacity = 0;
            Reallocate(count);
        }
        if (count)
            std::memcpy(static_cast<void*>(m_Data), first, count * sizeof(T));
        m_Size = count;
    }

    void swap(DynamicArray& other) noexcept
    {
        std::swap(m_Data, other.m_Data);
        std::swap(m_Size, other.m_Size);
        std::swap(m_Capacity, other.m_Capacity);
    }

private:
    static constexpr size_t kBorrowedBit = size_t(1) << (sizeof(size_t) * 8 - 1);

    // Drops borrowed storage so that the next write allocates its own.
    void release_borrowed()
    {
        m_Data = nullptr;
        m_Size = 0;
        m_Capacity = 0;
    }

    void Reallocate(size_t count)
    {
        T* fresh = static_cast<T*>(GetTolvuDefaultAllocator().Allocate(count * sizeof(T)));
        size_t kept = m_Size < count ? m_Size : count;
        if (kept)
            std::memcpy(static_cast<void*>(fresh), m_Data, kept * sizeof(T));
        FreeOwned();
        m_Data = fresh;
        m_Size = kept;
        m_Capacity = count;
    }

    void FreeOwned()
    {
        if (owns_data() && m_Data)
            GetTolvuDefaultAllocator().Deallocate(m_Data);
    }

    T* m_Data = nullptr;
    size_t m_Size = 0;
    size_t m_Capacity = 0;
};

#pragma once
#include "Runtime/Serialize/SerializeTypes.h"
#include "Runtime/Utilities/MemoryPool.h"

#include <cstddef>
#include <functional>
#include <map>
#include <new>
#include <unordered_map>
#include <vector>

// An object as a file stores it: the persistent manager's number of the file and the
// object's ID inside it.
struct SerializedObjectIdentifier
{
    SInt32 serializedFileIndex = -1;
    SInt32 localIdentifierInFile = 0;

    SerializedObjectIdentifier() {}
    SerializedObjectIdentifier(SInt32 fileIndex, SInt32 localID) : serializedFileIndex(fileIndex), localIdentifierInFile(localID) {}

    friend bool operator<(const SerializedObjectIdentifier& a, const SerializedObjectIdentifier& b)
    {
        if (a.serializedFileIndex != b.serializedFileIndex)
            return a.serializedFileIndex < b.serializedFileIndex;
        return a.localIdentifierInFile < b.localIdentifierInFile;
    }
    friend bool operator==(const SerializedObjectIdentifier& a, const SerializedObjectIdentifier& b)
    {
        return a.serializedFileIndex == b.serializedFileIndex && a.localIdentifierInFile == b.localIdentifierInFile;
    }
};

// Node allocator for node-based containers (maps, lists) over one MemoryPool: every
// single-node request takes a pool block, so nodes of many small entries cost no heap
// call each. Shared pools are not locked: the owner of the containers serialises them.
template<class T>
class MemoryPoolAllocator
{
public:
    typedef T value_type;

    // Blocks of this size hold the node of any container the persistent manager keeps.
    static constexpr size_t kBlockSize = 64;

    explicit MemoryPoolAllocator(MemoryPool* pool) noexcept : m_Pool(pool) {}
    template<class U>
    MemoryPoolAllocator(const MemoryPoolAllocator<U>& other) noexcept : m_Pool(other.m_Pool)
    {
    }

    T* allocate(size_t count)
    {
        if (count == 1 && sizeof(T) <= m_Pool->GetBlockSize() && alignof(T) <= alignof(void*))
        {
            if (void* block = m_Pool->Allocate())
                return static_cast<T*>(block);
            throw std::bad_alloc();
        }
        return static_cast<T*>(::operator new(count * sizeof(T)));
    }
    void deallocate(T* p, size_t count) noexcept
    {
        if (count == 1 && sizeof(T) <= m_Pool->GetBlockSize() && alignof(T) <= alignof(void*))
            m_Pool->Deallocate(p);
        else
            ::operator delete(p);
    }

    template<class U>
    bool operator==(const MemoryPoolAllocator<U>& other) const
    {
        return m_Pool == other.m_Pool;
    }
    template<class U>
    bool operator!=(const MemoryPoolAllocator<U>& other) const
    {
        return m_Pool != other.m_Pool;
    }

private:
    template<class U>
    friend class MemoryPoolAllocator;
    MemoryPool* m_Pool;
};

// The two-way map between instance IDs and stored objects. Instance IDs of files are
// positive and even: each new one is the highest so far plus 2. While a preallocated
// range is active, the IDs of its file are computed (first + 2 x local ID) instead of
// stored, so that a whole file can be given IDs without one map entry per object.
// Not locked: the persistent manager calls it under its main lock.
class Remapper
{
public:
    Remapper();
    Remapper(const Remapper&) = delete;
    Remapper& operator=(const Remapper&) = delete;

    // The ID of the identifier, made when it has none.
    SInt32 GetOrCreateInstanceID(const SerializedObjectIdentifier& identifier);
    // False, with (-1, 0), when the ID belongs to no file.
    bool InstanceIDToSerializedObjectIdentifier(SInt32 instanceID, SerializedObjectIdentifier& identifier) const;
    bool IsSetup(SInt32 instanceID) const;

    void Remove(SInt32 instanceID);
    // Removes every stored entry of the file and appends their IDs.
    void RemoveCompleteSerializedFileIndex(SInt32 fileIndex, std::vector<SInt32>& removedInstanceIDs);
    // Appends the ID of every stored entry of the file, in local-ID order.
    void GetAllInstanceIDsOfFile(SInt32 fileIndex, std::vector<SInt32>& instanceIDs) const;

    // Reserves the IDs of local IDs 0 .. largestLocalID of the file and makes them the
    // computed range: returns its first ID, or 0 when the range would pass the largest
    // instance ID (nothing changes then).
    SInt32 PreallocateIDs(SInt32 fileIndex, SInt32 largestLocalID);
    void ClearPreallocatedIDs();
    bool IsPreallocatedID(SInt32 instanceID) const
    {
        return m_PreallocatedFileIndex != -1 && instanceID >= m_PreallocatedFirst && instanceID <= m_PreallocatedLast;
    }

    SInt32 GetHighestInstanceID() const { return m_HighestInstanceID; }
    void RaiseHighestInstanceID(SInt32 atLeast);
    size_t Size() const { return m_InstanceIDToIdentifier.size(); }

private:
    // The range's ID of a local ID, or 0 when the range does not cover it.
    SInt32 PreallocatedID(const SerializedObjectIdentifier& identifier) const;

    typedef std::pair<const SerializedObjectIdentifier, SInt32> IdentifierEntry;
    typedef std::pair<const SInt32, SerializedObjectIdentifier> InstanceIDEntry;
    typedef std::map<SerializedObjectIdentifier, SInt32, std::less<SerializedObjectIdentifier>,
                     MemoryPoolAllocator<IdentifierEntry>>
        IdentifierToInstanceID;
    // Only looked up by ID, on every load of a stored object: hashed, not ordered. The IDs
    // are consecutive even numbers, which the identity hash spreads over the buckets.
    typedef std::unordered_map<SInt32, SerializedObjectIdentifier, std::hash<SInt32>, std::equal_to<SInt32>,
                               MemoryPoolAllocator<InstanceIDEntry>>
        InstanceIDToIdentifier;

    // Declared first: the maps give their nodes back to it when they go.
    MemoryPool m_Pool;
    IdentifierToInstanceID m_IdentifierToInstanceID;
    InstanceIDToIdentifier m_InstanceIDToIdentifier;
    SInt32 m_HighestInstanceID = 0;
    SInt32 m_PreallocatedFirst = 0;
    SInt32 m_PreallocatedLast = 0;
    SInt32 m_PreallocatedFileIndex = -1;
};

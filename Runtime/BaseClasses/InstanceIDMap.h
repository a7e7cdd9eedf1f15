#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>

class Object;

// Robert Jenkins' 32-bit integer hash.
struct InstanceIDHash
{
    uint32_t operator()(int32_t instanceID) const
    {
        uint32_t a = uint32_t(instanceID);
        a = (a + 0x7ed55d16) + (a << 12);
        a = (a ^ 0xc761c23c) ^ (a >> 19);
        a = (a + 0x165667b1) + (a << 5);
        a = (a + 0xd3a2646c) ^ (a << 9);
        a = (a + 0xfd7046c5) + (a << 3);
        a = (a ^ 0xb55a4f09) ^ (a >> 16);
        return a;
    }
};

// The map from instance ID to live object: a dense open-addressing table of (ID, object)
// slots with linear probing over a power-of-two number of slots, at most half full.
// Erasing shifts the following run back instead of leaving deleted markers, so probe
// runs stay short however many objects come and go. An entry never moves to another
// key; iteration visits every entry once, in slot order (no defined order).
//
// Constant-initialised and never destroyed, so it is usable from any static initialiser
// or destructor; the table is allocated at the first insertion.
class InstanceIDMap
{
public:
    struct Slot
    {
        int32_t key;
        Object* value;
    };

    // Marks an empty slot; no object has an odd ID.
    static constexpr int32_t kEmptyKey = -1;

    constexpr InstanceIDMap() : m_Slots(&ms_EmptySlot), m_Mask(0), m_Size(0), m_InitialCapacity(0) {}
    InstanceIDMap(const InstanceIDMap&) = delete;
    InstanceIDMap& operator=(const InstanceIDMap&) = delete;

    // The table will hold this many entries before it first grows.
    void Reserve(size_t entries);

    Object* Find(int32_t key) const
    {
        for (uint32_t i = InstanceIDHash()(key) & m_Mask;; i = (i + 1) & m_Mask)
        {
            // Empty slots hold null, so asking for the empty key itself answers null.
            const Slot& slot = m_Slots[i];
            if (slot.key == key)
                return slot.value;
            if (slot.key == kEmptyKey)
                return nullptr;
        }
    }

    // Enters (key, value) unless the key is present; answers whether it was entered.
    // The empty key cannot be entered.
    bool Insert(int32_t key, Object* value);
    // Removes the key when it maps to this value; answers whether it did. Not to be mixed
    // with an iteration in progress.
    bool Erase(int32_t key, const Object* value);
    // Frees the table; the map is empty afterwards.
    void Release();

    size_t Size() const { return m_Size; }
    size_t Capacity() const { return m_Slots == &ms_EmptySlot ? 0 : size_t(m_Mask) + 1; }

    class const_iterator
    {
    public:
        const Slot& operator*() const { return *m_Slot; }
        const Slot* operator->() const { return m_Slot; }
        const_iterator& operator++()
        {
            ++m_Slot;
            Skip();
            return *this;
        }
        bool operator==(const const_iterator& o) const { return m_Slot == o.m_Slot; }
        bool operator!=(const const_iterator& o) const { return m_Slot != o.m_Slot; }

    private:
        friend class InstanceIDMap;
        const_iterator(const Slot* slot, const Slot* end) : m_Slot(slot), m_End(end) { Skip(); }
        void Skip()
        {
            while (m_Slot != m_End && m_Slot->key == kEmptyKey)
                ++m_Slot;
        }
        const Slot* m_Slot;
        const Slot* m_End;
    };

    const_iterator begin() const { return const_iterator(m_Slots, m_Slots + Capacity()); }
    const_iterator end() const { return const_iterator(m_Slots + Capacity(), m_Slots + Capacity()); }

private:
    void Rehash(size_t capacity);
    static void InsertNew(Slot* slots, uint32_t mask, int32_t key, Object* value);

    static Slot ms_EmptySlot;

    Slot* m_Slots;
    uint32_t m_Mask;
    size_t m_Size;
    size_t m_InitialCapacity;
};

#include "Runtime/BaseClasses/InstanceIDMap.h"

#include <new>

InstanceIDMap::Slot InstanceIDMap::ms_EmptySlot = {InstanceIDMap::kEmptyKey, nullptr};

namespace
{
size_t CapacityFor(size_t entries)
{
    size_t capacity = 16;
    while (capacity / 2 < entries)
        capacity *= 2;
    return capacity;
}
}

void InstanceIDMap::Reserve(size_t entries)
{
    m_InitialCapacity = CapacityFor(entries);
    if (Capacity() < m_InitialCapacity)
        Rehash(m_InitialCapacity);
}

void InstanceIDMap::InsertNew(Slot* slots, uint32_t mask, int32_t key, Object* value)
{
    uint32_t i = InstanceIDHash()(key) & mask;
    while (slots[i].key != kEmptyKey)
        i = (i + 1) & mask;
    slots[i].key = key;
    slots[i].value = value;
}

void InstanceIDMap::Rehash(size_t capacity)
{
    Slot* slots = static_cast<Slot*>(std::malloc(capacity * sizeof(Slot)));
    if (slots == nullptr)
        throw std::bad_alloc();
    for (size_t i = 0; i < capacity; ++i)
        slots[i] = Slot{kEmptyKey, nullptr};
    const uint32_t mask = uint32_t(capacity - 1);
    for (const Slot& slot : *this)
        InsertNew(slots, mask, slot.key, slot.value);
    if (m_Slots != &ms_EmptySlot)
        std::free(m_Slots);
    m_Slots = slots;
    m_Mask = mask;
}

bool InstanceIDMap::Insert(int32_t key, Object* value)
{
    if (key == kEmptyKey || value == nullptr || Find(key) != nullptr)
        return false;
    // At most half full: short probe runs, and there is always an empty slot to stop at.
    if ((m_Size + 1) * 2 > Capacity())
        Rehash(Capacity() != 0 ? Capacity() * 2 : (m_InitialCapacity != 0 ? m_InitialCapacity : CapacityFor(1)));
    InsertNew(m_Slots, m_Mask, key, value);
    ++m_Size;
    return true;
}

bool InstanceIDMap::Erase(int32_t key, const Object* value)
{
    if (key == kEmptyKey || m_Size == 0)
        return false;
    uint32_t i = InstanceIDHash()(key) & m_Mask;
    while (m_Slots[i].key != key)
    {
        if (m_Slots[i].key == kEmptyKey)
            return false;
        i = (i + 1) & m_Mask;
    }
    if (m_Slots[i].value != value)
        return false;

    // Close the gap: move back each later entry of the run whose home slot does not lie
    // cyclically in (gap, its slot].
    for (uint32_t j = (i + 1) & m_Mask; m_Slots[j].key != kEmptyKey; j = (j + 1) & m_Mask)
    {
        const uint32_t home = InstanceIDHash()(m_Slots[j].key) & m_Mask;
        const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
        if (stays)
            continue;
        m_Slots[i] = m_Slots[j];
        i = j;
    }
    m_Slots[i] = Slot{kEmptyKey, nullptr};
    --m_Size;
    return true;
}

void InstanceIDMap::Release()
{
    if (m_Slots != &ms_EmptySlot)
        std::free(m_Slots);
    m_Slots = &ms_EmptySlot;
    m_Mask = 0;
    m_Size = 0;
}

#include "Runtime/BaseClasses/InstanceIDMap.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

static_assert(sizeof(InstanceIDMap::Bucket) == 64, "a bucket is one cache line");

InstanceIDMap::Bucket InstanceIDMap::ms_EmptyBucket = {{kEmptyKey, kEmptyKey, kEmptyKey, kEmptyKey}, 0, {}};

namespace
{
const uint8_t kStickyOverflow = 255;

// A run starts with this many slots and doubles as its counter moves on.
const uint32_t kFirstRunSlots = 64;
// 512 MB of slots; IDs beyond are the table's alone.
const uint32_t kMostRunSlots = 1u << 26;

// Buckets for at least `entries` entries at half load.
size_t BucketsFor(size_t entries)
{
    size_t buckets = 4;
    while (buckets * InstanceIDMap::kSlotsPerBucket / 2 < entries)
        buckets *= 2;
    return buckets;
}
}

void InstanceIDMap::Reserve(size_t entries)
{
    m_InitialBuckets = BucketsFor(entries);
    if (BucketCount() < m_InitialBuckets)
        Rehash(m_InitialBuckets);
}

void InstanceIDMap::InsertNew(Bucket* buckets, uint32_t mask, int32_t key, Object* value)
{
    const uint32_t step = Step(key);
    for (uint32_t i = Home(key, mask);; i = Next(i, step, mask))
    {
        Bucket& bucket = buckets[i];
        for (int s = 0; s < kSlotsPerBucket; ++s)
        {
            if (bucket.keys[s] == kEmptyKey)
            {
                bucket.keys[s] = key;
                bucket.values[s] = value;
                return;
            }
        }
        if (bucket.overflow != kStickyOverflow)
            ++bucket.overflow;
    }
}

void InstanceIDMap::EnterInRun(int32_t key, Object* value)
{
    // Objects have even IDs; any other key, and every file ID, is the table's alone.
    if ((key & 1) != 0 || key >= 0)
        return;
    Run& run = RunOf(key);
    if (run.SlotOf(key) >= run.size && !ReachInRun(run, key))
        return;
    run.slots[run.SlotOf(key)] = value;
    ++run.live;
}

// Makes the run span the key: starts it, or doubles it towards the key when the key lies
// within one doubling and the run is at least a quarter full; else the key stays the
// table's alone. Answers whether the run spans the key, an even negative ID.
bool InstanceIDMap::ReachInRun(Run& run, int32_t key)
{
    int64_t first;
    uint32_t size;
    uint32_t kept; // where the old slots go in the new array
    if (run.size == 0)
    {
        // Spanning the IDs the counter hands out next, counting down.
        size = kFirstRunSlots;
        first = std::max<int64_t>(int64_t(key) - 2 * int64_t(size - 1), INT32_MIN);
        kept = 0;
    }
    else
    {
        if (run.size >= kMostRunSlots || uint64_t(run.live) * 4 < run.size)
            return false;
        const int64_t distance = (int64_t(key) - int64_t(run.first)) / 2;
        size = run.size * 2;
        if (distance < 0 && -distance <= int64_t(run.size))
        {
            first = int64_t(run.first) - 2 * int64_t(run.size);
            kept = run.size;
        }
        else if (distance >= int64_t(run.size) && distance < int64_t(size))
        {
            first = run.first;
            kept = 0;
        }
        else
        {
            return false;
        }
        if (first < INT32_MIN || first + 2 * (int64_t(size) - 1) > -2)
            return false;
    }
    // The runs only speed look-ups up: without memory the table answers alone.
    Object** slots = static_cast<Object**>(std::calloc(size, sizeof(Object*)));
    if (slots == nullptr)
        return false;
    if (run.size != 0)
        std::memcpy(slots + kept, run.slots, run.size * sizeof(Object*));
    std::free(run.slots);
    run.first = int32_t(first);
    run.size = size;
    run.slots = slots;
    return true;
}

void InstanceIDMap::ForgetInRun(int32_t key)
{
    Run& run = RunOf(key);
    const uint32_t slot = run.SlotOf(key);
    if (slot >= run.size || run.slots[slot] == nullptr)
        return;
    run.slots[slot] = nullptr;
    --run.live;
    // A run that churn has mostly emptied costs memory and a wasted read for every ID it
    // no longer knows; the next ID entered of its sign starts a new one.
    if (run.size > 16 * kFirstRunSlots && uint64_t(run.live) * 8 < run.size)
        ReleaseRun(run);
}

void InstanceIDMap::ReleaseRun(Run& run)
{
    std::free(run.slots);
    run = Run{};
}

Object* InstanceIDMap::FindBeyondHome(int32_t key) const
{
    const uint32_t step = Step(key);
    for (uint32_t i = Next(Home(key, m_Mask), step, m_Mask);; i = Next(i, step, m_Mask))
    {
        const Bucket& bucket = m_Buckets[i];
        const int match = MatchMask(bucket, key);
        if (match != 0)
            return bucket.values[__builtin_ctz(unsigned(match))];
        if (bucket.overflow == 0)
            return nullptr;
    }
}

void InstanceIDMap::Rehash(size_t bucketCount)
{
    Bucket* buckets = static_cast<Bucket*>(std::aligned_alloc(alignof(Bucket), bucketCount * sizeof(Bucket)));
    if (buckets == nullptr)
        throw std::bad_alloc();
    for (size_t i = 0; i < bucketCount; ++i)
        buckets[i] = ms_EmptyBucket;
    const uint32_t mask = uint32_t(bucketCount - 1);
    for (const Entry& entry : *this)
        InsertNew(buckets, mask, entry.key, entry.value);
    if (m_Buckets != &ms_EmptyBucket)
        std::free(m_Buckets);
    m_Buckets = buckets;
    m_Mask = mask;
}

bool InstanceIDMap::Insert(int32_t key, Object* value)
{
    if (key == kEmptyKey || value == nullptr || Find(key) != nullptr)
        return false;
    // At most half full: probes rarely leave the home bucket.
    if ((m_Size + 1) * 2 > Capacity())
        Rehash(BucketCount() != 0 ? BucketCount() * 2 : (m_InitialBuckets != 0 ? m_InitialBuckets : BucketsFor(1)));
    InsertNew(m_Buckets, m_Mask, key, value);
    ++m_Size;
    ++m_Changes;
    EnterInRun(key, value);
    return true;
}

bool InstanceIDMap::Erase(int32_t key, const Object* value)
{
    if (key == kEmptyKey || m_Size == 0)
        return false;
    const uint32_t home = Home(key, m_Mask);
    const uint32_t step = Step(key);
    for (uint32_t i = home;; i = Next(i, step, m_Mask))
    {
        Bucket& bucket = m_Buckets[i];
        for (int s = 0; s < kSlotsPerBucket; ++s)
        {
            if (bucket.keys[s] != key)
                continue;
            if (bucket.values[s] != value)
                return false;
            bucket.keys[s] = kEmptyKey;
            bucket.values[s] = nullptr;
            // The buckets this key's probe passed no longer need to be passed for it.
            for (uint32_t j = home; j != i; j = Next(j, step, m_Mask))
                if (m_Buckets[j].overflow != kStickyOverflow)
                    --m_Buckets[j].overflow;
            --m_Size;
            ++m_Changes;
            ForgetInRun(key);
            return true;
        }
        if (bucket.overflow == 0)
            return false;
    }
}

void InstanceIDMap::Release()
{
    if (m_Buckets != &ms_EmptyBucket)
        std::free(m_Buckets);
    m_Buckets = &ms_EmptyBucket;
    m_Mask = 0;
    m_Changes += m_Size;
    m_Size = 0;
    ReleaseRun(m_Runs[0]);
    ReleaseRun(m_Runs[1]);
}

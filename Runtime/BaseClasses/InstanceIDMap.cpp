#include "Runtime/BaseClasses/InstanceIDMap.h"

#include <cstdlib>
#include <new>

static_assert(sizeof(InstanceIDMap::Bucket) == 64, "a bucket is one cache line");

InstanceIDMap::Bucket InstanceIDMap::ms_EmptyBucket = {{kEmptyKey, kEmptyKey, kEmptyKey, kEmptyKey}, 0, {}};

namespace
{
const uint8_t kStickyOverflow = 255;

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
    m_Size = 0;
}

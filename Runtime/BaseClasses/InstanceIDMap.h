#pragma once
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

class Object;

// Robert Jenkins' 32-bit integer hash; the map's probe steps come from it.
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

// The map from instance ID to live object: a dense open-addressing table whose buckets
// are one cache line each, four (ID, object) slots with the four IDs side by side, so
// that a look-up reads one line and compares the four IDs at once. A key lives in its
// home bucket (Home) or, when that is full, in the buckets its own steps lead to; each
// bucket counts the keys that passed it, so a look-up stops at the first bucket nobody
// passed.
// The table is at most half full. An entry never moves to another key; iteration visits
// every entry once, in bucket order (no defined order).
//
// Beside the table, the IDs made at run time keep a run: a plain array indexed by the
// ID's distance from the run's first ID, over a span that grows as the counter hands out
// consecutive IDs. (File IDs are the table's alone: they are entered in long streams by
// integration slices with a time budget, and a run doubling inside one, a copy of
// megabytes into fresh pages, overran the slice.) A slot holds the object the table holds
// for that ID, or null when the run does not know it (absent, or entered before the span
// reached it), in which case the table answers. A look-up of IDs made in a row then reads
// 8 bytes an ID instead of a bucket line and needs no hash. The table alone decides size,
// capacity and order.
//
// Constant-initialised and never destroyed, so it is usable from any static initialiser
// or destructor; the table is allocated at the first insertion.
class InstanceIDMap
{
public:
    static constexpr int kSlotsPerBucket = 4;
    static constexpr int kRunBits = 4;
    static constexpr int kBlockBits = kRunBits - 1;

    struct alignas(64) Bucket
    {
        int32_t keys[kSlotsPerBucket];
        // Keys stored beyond this bucket whose probe passed it; 255 sticks until the next rehash.
        uint8_t overflow;
        Object* values[kSlotsPerBucket];
    };

    struct Entry
    {
        int32_t key;
        Object* value;
    };

    // Marks an empty slot; no object has an odd ID.
    static constexpr int32_t kEmptyKey = -1;

    constexpr InstanceIDMap() : m_Buckets(&ms_EmptyBucket), m_Mask(0), m_Size(0), m_InitialBuckets(0), m_Changes(0), m_Runs{} {}
    InstanceIDMap(const InstanceIDMap&) = delete;
    InstanceIDMap& operator=(const InstanceIDMap&) = delete;

    // The table will hold this many entries before it first grows.
    void Reserve(size_t entries);

    Object* Find(int32_t key) const
    {
        if (Object* object = FindInRuns(key))
            return object;
        return FindInTable(key);
    }

    // The runs' answer alone: the object, or null, and then FindInTable answers.
    Object* FindInRuns(int32_t key) const
    {
        const Run& run = RunOf(key);
        const uint32_t slot = run.SlotOf(key);
        return slot < run.size ? run.slots[slot] : nullptr;
    }

    // The table's answer alone, without the runs; Find answers the same.
    Object* FindInTable(int32_t key) const
    {
        // Empty slots hold null, so asking for the empty key itself answers null.
        const Bucket& bucket = m_Buckets[Home(key, m_Mask)];
        const int match = MatchMask(bucket, key);
        if (match != 0)
            return bucket.values[__builtin_ctz(unsigned(match))];
        return bucket.overflow == 0 ? nullptr : FindBeyondHome(key);
    }

    // The bucket a look-up of the key starts at, in a table of mask + 1 buckets. IDs are
    // handed out in runs of consecutive even numbers, and a run is looked up in the order
    // it was made: so runs of 16 IDs fill 8 neighbouring buckets, two IDs each, rotated by
    // a value mixed from the run, and the runs of one window (as many runs as the table has
    // blocks of 8) take the table's blocks in turn from an offset mixed from the window.
    // Consecutive IDs then read the same or the neighbouring line, and a window's run of
    // IDs leaves room for a second one in every bucket; IDs that share their low bits
    // (strides of powers of two) still spread, through the rotation and the window.
    static uint32_t Home(int32_t key, uint32_t mask)
    {
        const uint32_t index = uint32_t(key) >> 1;
        const uint32_t run = index >> kRunBits;
        const int tableBits = __builtin_ctz(mask + 1);
        const uint32_t window = tableBits > kBlockBits ? run >> (tableBits - kBlockBits) : run;
        uint32_t mixed = (window ^ (window >> 16)) * 0x85EBCA6Bu;
        mixed = (mixed ^ (mixed >> 13)) * 0xC2B2AE35u;
        const uint32_t block = run + (mixed ^ (mixed >> 16));
        const uint32_t rotation = (run * 0x85EBCA77u) >> (32 - kBlockBits);
        return ((block << kBlockBits) | (((index >> 1) + rotation) & ((1u << kBlockBits) - 1))) & mask;
    }
    // The bucket a key probes after bucket i when i is full. The steps scatter over the
    // table (i * 5 + odd visits every bucket of a power-of-two table once) and depend on
    // the key, so that keys spilling from neighbouring buckets do not pile up together.
    static uint32_t Step(int32_t key) { return InstanceIDHash()(key) | 1u; }
    static uint32_t Next(uint32_t i, uint32_t step, uint32_t mask) { return (i * 5 + step) & mask; }

    // How many buckets a look-up of the key reads (for tests of the spread).
    int BucketsRead(int32_t key) const
    {
        int read = 1;
        for (uint32_t i = Home(key, m_Mask);; i = Next(i, Step(key), m_Mask), ++read)
            if (MatchMask(m_Buckets[i], key) != 0 || m_Buckets[i].overflow == 0)
                return read;
    }

    // Starts reading the bucket an insertion of the key, or a look-up the runs cannot
    // answer, begins at; a hint only.
    void Prefetch(int32_t key) const { PrefetchLine(&m_Buckets[Home(key, m_Mask)]); }
    // Starts reading what a look-up of the key reads first: its run's slot when the run
    // spans the key, else its bucket; a hint only.
    void PrefetchFind(int32_t key) const
    {
        const Run& run = RunOf(key);
        const uint32_t slot = run.SlotOf(key);
        if (slot < run.size)
            PrefetchLine(&run.slots[slot]);
        else
            Prefetch(key);
    }

    // The span of the run that may hold the key: its first ID and slot count (0: none).
    int32_t RunFirst(int32_t key) const { return RunOf(key).first; }
    uint32_t RunSlots(int32_t key) const { return RunOf(key).size; }

    // Enters (key, value) unless the key is present; answers whether it was entered.
    // The empty key and null values cannot be entered.
    bool Insert(int32_t key, Object* value);
    // Removes the key when it maps to this value; answers whether it did. Not to be mixed
    // with an iteration in progress.
    bool Erase(int32_t key, const Object* value);
    // Frees the table; the map is empty afterwards.
    void Release();

    size_t Size() const { return m_Size; }
    // Counts the entries entered and removed so far: while it stands still, the map holds
    // the same entries in the same order.
    uint64_t Changes() const { return m_Changes; }
    size_t Capacity() const { return m_Buckets == &ms_EmptyBucket ? 0 : (size_t(m_Mask) + 1) * kSlotsPerBucket; }

    class const_iterator
    {
    public:
        Entry operator*() const { return Entry{m_Bucket->keys[m_Slot], m_Bucket->values[m_Slot]}; }
        const_iterator& operator++()
        {
            ++m_Slot;
            Skip();
            return *this;
        }
        bool operator==(const const_iterator& o) const { return m_Bucket == o.m_Bucket && m_Slot == o.m_Slot; }
        bool operator!=(const const_iterator& o) const { return !(*this == o); }

    private:
        friend class InstanceIDMap;
        const_iterator(const Bucket* bucket, const Bucket* end) : m_Bucket(bucket), m_End(end), m_Slot(0) { Skip(); }
        void Skip()
        {
            for (; m_Bucket != m_End; ++m_Bucket, m_Slot = 0)
                for (; m_Slot < kSlotsPerBucket; ++m_Slot)
                    if (m_Bucket->keys[m_Slot] != kEmptyKey)
                        return;
        }
        const Bucket* m_Bucket;
        const Bucket* m_End;
        int m_Slot;
    };

    // Calls f(entry) for every entry, in the iterator's order; reads each bucket's four
    // IDs at once, so a walk costs little more than reading the table. f must not change
    // the map.
    template<class F>
    void ForEach(F f) const
    {
        const Bucket* end = m_Buckets + BucketCount();
        for (const Bucket* bucket = m_Buckets; bucket != end; ++bucket)
        {
            for (unsigned used = unsigned(~MatchMask(*bucket, kEmptyKey)) & ((1u << kSlotsPerBucket) - 1); used != 0;
                 used &= used - 1)
            {
                const int slot = __builtin_ctz(used);
                f(Entry{bucket->keys[slot], bucket->values[slot]});
            }
        }
    }

    const_iterator begin() const { return const_iterator(m_Buckets, m_Buckets + BucketCount()); }
    const_iterator end() const { return const_iterator(m_Buckets + BucketCount(), m_Buckets + BucketCount()); }

private:
    // IDs first, first + 2, ... first + 2 * (size - 1) of one sign.
    struct Run
    {
        int32_t first;
        uint32_t size;
        uint32_t live;
        Object** slots;

        // The slot of the key; size or more when the span does not hold it (odd
        // distances rotate into the high bit).
        uint32_t SlotOf(int32_t key) const
        {
            const uint32_t distance = uint32_t(key) - uint32_t(first);
            return (distance >> 1) | (distance << 31);
        }
    };

    // Runs[1] for negative IDs (objects made at run time count down); Runs[0], for IDs of
    // 0 and above, stays empty, so that a look-up needs no test of the sign.
    const Run& RunOf(int32_t key) const { return m_Runs[uint32_t(key) >> 31]; }
    Run& RunOf(int32_t key) { return m_Runs[uint32_t(key) >> 31]; }
    void EnterInRun(int32_t key, Object* value);
    bool ReachInRun(Run& run, int32_t key);
    void ForgetInRun(int32_t key);
    static void ReleaseRun(Run& run);

    // Written out on x86: GCC drops the builtin form of it at its call site.
    static void PrefetchLine(const void* line)
    {
#if defined(__x86_64__) || defined(__i386__)
        asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(line)));
#else
        __builtin_prefetch(line);
#endif
    }

    // Bit s is set when slot s holds the key.
    static int MatchMask(const Bucket& bucket, int32_t key)
    {
#if defined(__SSE2__)
        const __m128i keys = _mm_load_si128(reinterpret_cast<const __m128i*>(bucket.keys));
        return _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(keys, _mm_set1_epi32(key))));
#else
        int match = 0;
        for (int s = 0; s < kSlotsPerBucket; ++s)
            match |= int(bucket.keys[s] == key) << s;
        return match;
#endif
    }

    Object* FindBeyondHome(int32_t key) const;
    size_t BucketCount() const { return m_Buckets == &ms_EmptyBucket ? 0 : size_t(m_Mask) + 1; }
    void Rehash(size_t bucketCount);
    static void InsertNew(Bucket* buckets, uint32_t mask, int32_t key, Object* value);

    static Bucket ms_EmptyBucket;

    Bucket* m_Buckets;
    uint32_t m_Mask;
    size_t m_Size;
    size_t m_InitialBuckets;
    uint64_t m_Changes;
    Run m_Runs[2];
};

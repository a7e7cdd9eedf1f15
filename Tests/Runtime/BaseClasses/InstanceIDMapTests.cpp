#include "Runtime/BaseClasses/InstanceIDMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <vector>

namespace
{
Object* Value(int key) { return reinterpret_cast<Object*>(uintptr_t(key) * 16 + 16); }

class ReleasedMap : public InstanceIDMap
{
public:
    ~ReleasedMap() { Release(); }
};

void ExpectSameAs(const InstanceIDMap& map, const std::map<int, Object*>& model)
{
    ASSERT_EQ(map.Size(), model.size());
    std::map<int, Object*> visited;
    for (const InstanceIDMap::Entry& slot : map)
        EXPECT_TRUE(visited.emplace(slot.key, slot.value).second) << "visited twice: " << slot.key;
    EXPECT_EQ(visited, model);
    // The bucket walk visits the same entries in the iterator's order.
    std::vector<std::pair<int, Object*>> iterated, walked;
    for (const InstanceIDMap::Entry& slot : map)
        iterated.emplace_back(slot.key, slot.value);
    map.ForEach([&walked](const InstanceIDMap::Entry& slot) { walked.emplace_back(slot.key, slot.value); });
    EXPECT_EQ(walked, iterated);
    for (const auto& entry : model)
        ASSERT_EQ(map.Find(entry.first), entry.second) << entry.first;
}
}

TEST(InstanceIDMap, EmptyMapFindsNothingAndHasNoTable)
{
    ReleasedMap map;
    EXPECT_EQ(map.Capacity(), 0u);
    EXPECT_EQ(map.Find(0), nullptr);
    EXPECT_EQ(map.Find(-1), nullptr);
    EXPECT_EQ(map.Find(42), nullptr);
    EXPECT_EQ(map.begin(), map.end());
    map.ForEach([](const InstanceIDMap::Entry& slot) { ADD_FAILURE() << "visited " << slot.key; });
    EXPECT_FALSE(map.Erase(42, Value(42)));
}

TEST(InstanceIDMap, InsertKeepsTheFirstEntryAndEraseNeedsTheMatchingValue)
{
    ReleasedMap map;
    EXPECT_TRUE(map.Insert(10, Value(10)));
    EXPECT_FALSE(map.Insert(10, Value(11)));
    EXPECT_EQ(map.Find(10), Value(10));
    EXPECT_FALSE(map.Insert(InstanceIDMap::kEmptyKey, Value(1)));
    EXPECT_FALSE(map.Insert(12, nullptr));
    EXPECT_EQ(map.Find(InstanceIDMap::kEmptyKey), nullptr);

    EXPECT_FALSE(map.Erase(10, Value(11)));
    EXPECT_EQ(map.Find(10), Value(10));
    EXPECT_TRUE(map.Erase(10, Value(10)));
    EXPECT_EQ(map.Find(10), nullptr);
    EXPECT_EQ(map.Size(), 0u);
}

TEST(InstanceIDMap, ReserveSizesTheTableForThatManyEntries)
{
    ReleasedMap map;
    map.Reserve(0x20000);
    const size_t capacity = map.Capacity();
    EXPECT_GE(capacity, 2u * 0x20000);
    for (int i = 0; i < 0x20000; ++i)
        map.Insert(-2 * i - 12, Value(i));
    EXPECT_EQ(map.Capacity(), capacity) << "no growth before the reserved count";
    map.Insert(1 << 20, Value(1));
    EXPECT_GT(map.Capacity(), capacity);
    EXPECT_EQ(map.Find(-12), Value(0));
}

// Random inserts and erases against a reference map, with keys drawn from a small range
// so that probe runs collide, wrap around the table's end and are closed by erases.
TEST(InstanceIDMap, AgreesWithAReferenceMapUnderChurn)
{
    ReleasedMap map;
    std::map<int, Object*> model;
    std::mt19937 random(99);
    for (int step = 0; step < 200000; ++step)
    {
        const int key = int(random() % 3000) * 2 - 3000;
        if (random() % 3 != 0)
        {
            const bool fresh = model.emplace(key, Value(key)).second;
            ASSERT_EQ(map.Insert(key, Value(key)), fresh);
        }
        else
        {
            const bool present = model.erase(key) != 0;
            ASSERT_EQ(map.Erase(key, Value(key)), present);
        }
        if (step % 20000 == 0)
            ExpectSameAs(map, model);
    }
    ExpectSameAs(map, model);
    for (const auto& entry : std::map<int, Object*>(model))
    {
        ASSERT_TRUE(map.Erase(entry.first, entry.second));
        model.erase(entry.first);
        ASSERT_EQ(map.Find(entry.first), nullptr);
    }
    ExpectSameAs(map, model);
}

// Keys that share the last bucket of a small table spill over into the first one.
TEST(InstanceIDMap, OverflowWrapsAroundAndSurvivesErases)
{
    ReleasedMap map;
    map.Reserve(8);
    ASSERT_EQ(map.Capacity(), 16u);
    const uint32_t lastBucket = uint32_t(map.Capacity() / InstanceIDMap::kSlotsPerBucket - 1);
    std::vector<int> keys;
    for (int k = 0; keys.size() < 8; k += 2)
        if (InstanceIDMap::Home(k, lastBucket) == lastBucket)
            keys.push_back(k);

    for (int k : keys)
        ASSERT_TRUE(map.Insert(k, Value(k)));
    ASSERT_EQ(map.Capacity(), 16u) << "the test needs the table not to grow";
    for (int k : keys)
        EXPECT_EQ(map.Find(k), Value(k));

    // Emptying the home bucket keeps the spilled keys reachable.
    for (size_t i = 0; i < 4; ++i)
        ASSERT_TRUE(map.Erase(keys[i], Value(keys[i])));
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(map.Find(keys[i]), i < 4 ? nullptr : Value(keys[i])) << i;

    // Refilling the home bucket and erasing the spilled keys leaves a consistent table.
    for (size_t i = 0; i < 4; ++i)
        ASSERT_TRUE(map.Insert(keys[i], Value(keys[i])));
    for (size_t i = 4; i < 8; ++i)
        ASSERT_TRUE(map.Erase(keys[i], Value(keys[i])));
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(map.Find(keys[i]), i < 4 ? Value(keys[i]) : nullptr) << i;
    EXPECT_EQ(map.Size(), 4u);
}

// Runs of consecutive IDs, as the counters hand them out, fill the table without
// overflowing and read neighbouring buckets in turn; IDs with strides of powers of two,
// several runs at once, negative and random IDs all spread, so that no look-up reads
// more than a few buckets.
TEST(InstanceIDMap, RunsOfIDsFillNeighbouringBucketsAndStridedIDsSpread)
{
    struct Pattern
    {
        const char* name;
        int runs;   // runs of equal length, each from its own start
        int first;  // start of the first run; later runs start 2^24 further each
        int step;
        int count;  // in all
        bool dense; // consecutive IDs: neighbouring buckets; one run never overflows
    };
    const Pattern patterns[] = {
        {"run-time IDs", 1, -10002, -2, 100000, true},
        {"file IDs", 1, 2, 2, 100000, true},
        {"three runs", 3, 10002, 2, 120000, true},
        {"twenty runs", 20, -20000000, 2, 120000, true},
        {"a large level", 1, 2, 2, 600000, true},
        {"stride 4", 1, -10002, -4, 100000, false},
        {"stride 8", 1, 2, 8, 100000, false},
        {"stride 32", 1, 2, 32, 100000, false},
        {"stride 1024", 1, -10002, -1024, 100000, false},
        {"stride 2048", 1, 2, 2048, 100000, false},
        {"stride 2^17", 1, 2, 1 << 17, 16000, false},
        {"random", 0, 0, 0, 100000, false},
    };
    for (const Pattern& pattern : patterns)
    {
        SCOPED_TRACE(pattern.name);
        std::vector<int> keys;
        if (pattern.runs == 0)
        {
            std::mt19937 random(5);
            std::set<int> drawn;
            while (drawn.size() < size_t(pattern.count))
            {
                const int key = int(random() & ~1u);
                if (key != 0 && drawn.insert(key).second)
                    keys.push_back(key);
            }
        }
        for (int run = 0; run < pattern.runs; ++run)
            for (int i = 0; i < pattern.count / pattern.runs; ++i)
                keys.push_back(pattern.first + run * (1 << 24) + i * pattern.step);

        ReleasedMap map;
        map.Reserve(0x20000);
        for (int key : keys)
            ASSERT_TRUE(map.Insert(key, Value(key))) << key;
        const uint32_t mask = uint32_t(map.Capacity() / InstanceIDMap::kSlotsPerBucket - 1);
        int worst = 0;
        double total = 0;
        size_t neighbours = 0;
        for (size_t i = 0; i < keys.size(); ++i)
        {
            ASSERT_EQ(map.Find(keys[i]), Value(keys[i])) << keys[i];
            const int read = map.BucketsRead(keys[i]);
            worst = std::max(worst, read);
            total += read;
            if (i > 0)
            {
                const uint32_t home = InstanceIDMap::Home(keys[i], mask);
                const uint32_t before = InstanceIDMap::Home(keys[i - 1], mask);
                if (home == before || home == ((before + 1) & mask) || home == ((before - 1) & mask))
                    ++neighbours;
            }
        }
        EXPECT_LE(worst, 8);
        // Where many runs overlap, some buckets take more than their four IDs.
        EXPECT_LE(total / double(keys.size()), 1.15);
        if (pattern.dense)
        {
            if (pattern.runs == 1)
                EXPECT_EQ(worst, 1) << "a run overflowed";
            // Of the 16 steps from one ID of a run of 16 to the next, all but the rotation's
            // wrap and the step into the next run stay in the bucket or go to a neighbour.
            EXPECT_GE(double(neighbours), 0.85 * double(keys.size()));
        }
        // Misses stop as soon as hits do.
        int worstMiss = 0;
        for (size_t i = 0; i < keys.size(); i += 7)
            worstMiss = std::max(worstMiss, map.BucketsRead(keys[i] + 1));
        EXPECT_LE(worstMiss, 8);
    }
}

// The runs answer look-ups of IDs made in a row; every answer must be the table's. Each
// case drives the map and an independent model through the same inserts and erases, then
// asks for every entered key, its neighbours and the edges of both signs.
TEST(InstanceIDMap, TheRunsAnswerEveryLookUpAsTheTableDoes)
{
    struct Driver
    {
        ReleasedMap map;
        std::map<int, Object*> model;
        int generation = 0;

        Object* Fresh(int key) { return reinterpret_cast<Object*>((uintptr_t(uint32_t(key)) << 8) + 16 * ++generation); }
        void Put(int key)
        {
            Object* value = Fresh(key);
            const bool fresh = key != InstanceIDMap::kEmptyKey && model.emplace(key, value).second;
            ASSERT_EQ(map.Insert(key, value), fresh) << key;
        }
        void Drop(int key)
        {
            std::map<int, Object*>::iterator found = model.find(key);
            if (found == model.end())
            {
                ASSERT_FALSE(map.Erase(key, Fresh(key))) << key;
                return;
            }
            // A wrong value erases nothing.
            ASSERT_FALSE(map.Erase(key, Fresh(key))) << key;
            ASSERT_TRUE(map.Erase(key, found->second)) << key;
            model.erase(found);
        }
        void ExpectAgreement()
        {
            std::vector<int> asked = {INT32_MIN, INT32_MIN + 1, INT32_MIN + 2, -4, -3, -2, -1, 0, 1, 2, 3, 4,
                                      INT32_MAX - 2, INT32_MAX - 1, INT32_MAX, 1 << 30, -(1 << 30)};
            for (const auto& entry : model)
                for (int delta : {-4, -2, -1, 0, 1, 2, 4})
                    asked.push_back(int(int64_t(entry.first) + delta));
            for (int key : asked)
            {
                std::map<int, Object*>::const_iterator found = model.find(key);
                Object* expected = found != model.end() ? found->second : nullptr;
                ASSERT_EQ(map.FindInTable(key), expected) << key;
                ASSERT_EQ(map.Find(key), expected) << key;
                // The runs answer the object or nothing, never another object.
                Object* inRuns = map.FindInRuns(key);
                ASSERT_TRUE(inRuns == nullptr || inRuns == expected) << key;
            }
            ExpectSameAs(map, model);
        }
    };
    struct Case
    {
        const char* name;
        void (*drive)(Driver&);
        int spanned; // a key the run must span at the end (0: none asked)
    };
    const Case cases[] = {
        {"made at run time, in a row",
         [](Driver& d) {
             for (int i = 0; i < 100000; ++i)
                 d.Put(-12 - 2 * i);
         },
         -12 - 2 * 99999},
        {"file IDs, in a row",
         [](Driver& d) {
             for (int i = 1; i <= 50000; ++i)
                 d.Put(2 * i);
         },
         0},
        {"entered before the run reached them",
         [](Driver& d) {
             d.Put(-5000);
             d.Put(-5300);
             d.Put(-5302);
             for (int key = -5002; key >= -7000; key -= 2)
                 d.Put(key);
             d.Put(5000);
             d.Put(5300);
             for (int key = 5002; key <= 7000; key += 2)
                 d.Put(key);
         },
         -5300},
        {"erased and entered again with other objects",
         [](Driver& d) {
             for (int key = -2; key >= -4000; key -= 2)
                 d.Put(key);
             for (int key = -2; key >= -4000; key -= 6)
                 d.Drop(key);
             for (int key = -2; key >= -4000; key -= 12)
                 d.Put(key);
             d.Drop(-3);
             d.Drop(-4002);
         },
         -4000},
        {"churn empties the run, a new one starts",
         [](Driver& d) {
             std::mt19937 random(7);
             std::vector<int> live;
             int next = -12;
             for (int wave = 0; wave < 6; ++wave)
             {
                 for (int i = 0; i < 20000; ++i, next -= 2)
                 {
                     d.Put(next);
                     live.push_back(next);
                 }
                 std::shuffle(live.begin(), live.end(), random);
                 while (live.size() > 3000)
                 {
                     d.Drop(live.back());
                     live.pop_back();
                 }
             }
         },
         0},
        {"odd keys and the edges of both signs",
         [](Driver& d) {
             for (int key : {INT32_MIN, INT32_MIN + 2, INT32_MIN + 4, INT32_MIN + 1, INT32_MAX, INT32_MAX - 1,
                             INT32_MAX - 3, 0, 1, -2, -3, 7, 1 << 30, -(1 << 30), InstanceIDMap::kEmptyKey})
                 d.Put(key);
             for (int i = 0; i < 300; ++i)
             {
                 d.Put(INT32_MIN + 6 + 2 * i);
                 d.Put(INT32_MAX - 5 - 2 * i);
                 d.Put(2 * i + 1);
             }
             d.Drop(INT32_MIN);
             d.Drop(INT32_MAX);
             d.Drop(0);
         },
         INT32_MIN + 6},
        {"strides the runs cannot follow",
         [](Driver& d) {
             for (int i = 0; i < 20000; ++i)
                 d.Put(-12 - 64 * i);
             for (int i = 0; i < 20000; ++i)
                 d.Put(2 + 2 * (i % 2 == 0 ? i : 40000 - i));
         },
         0},
        {"random keys of both signs",
         [](Driver& d) {
             std::mt19937 random(11);
             for (int step = 0; step < 60000; ++step)
             {
                 const int key = int(random() % 6000) - 3000;
                 if (random() % 3 != 0)
                     d.Put(key);
                 else
                     d.Drop(key);
             }
         },
         0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Driver d;
        c.drive(d);
        if (::testing::Test::HasFatalFailure())
            return;
        d.ExpectAgreement();
        if (c.spanned != 0)
        {
            const int64_t distance = (int64_t(c.spanned) - d.map.RunFirst(c.spanned)) / 2;
            EXPECT_TRUE(distance >= 0 && distance < int64_t(d.map.RunSlots(c.spanned))) << "the run does not span it";
        }
    }
}

// A run that churn has mostly emptied is dropped; the next ID made starts a new run just
// above the IDs the counter hands out next. File IDs start none.
TEST(InstanceIDMap, ARunMostlyEmptiedIsDroppedAndTheNextIDStartsANewOne)
{
    ReleasedMap map;
    for (int i = 0; i < 4096; ++i)
        ASSERT_TRUE(map.Insert(-12 - 2 * i, Value(i)));
    EXPECT_EQ(map.RunSlots(-12), 4096u);
    EXPECT_EQ(map.RunFirst(-12), -12 - 2 * 4095);
    // Down to one in sixteen: below one in eight.
    for (int i = 0; i < 4096; ++i)
        if (i % 16 != 0)
            ASSERT_TRUE(map.Erase(-12 - 2 * i, Value(i)));
    EXPECT_EQ(map.RunSlots(-12), 0u) << "dropped";
    for (int i = 0; i < 4096; ++i)
        EXPECT_EQ(map.Find(-12 - 2 * i), i % 16 == 0 ? Value(i) : nullptr) << "the table answers alone";
    const int next = -12 - 2 * 4096;
    ASSERT_TRUE(map.Insert(next, Value(4096)));
    EXPECT_EQ(map.RunSlots(next), 64u);
    EXPECT_EQ(map.RunFirst(next), next - 2 * 63);
    EXPECT_EQ(map.Find(next), Value(4096));
    // File IDs are the table's alone.
    for (int key = 2; key <= 200; key += 2)
        ASSERT_TRUE(map.Insert(key, Value(key)));
    EXPECT_EQ(map.RunSlots(2), 0u);
    EXPECT_EQ(map.Find(100), Value(100));
}

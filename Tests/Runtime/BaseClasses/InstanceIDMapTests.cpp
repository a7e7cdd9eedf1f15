#include "Runtime/BaseClasses/InstanceIDMap.h"

#include <gtest/gtest.h>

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
        if ((InstanceIDHash()(k) & lastBucket) == lastBucket)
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

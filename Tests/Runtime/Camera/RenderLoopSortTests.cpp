// The forward loop's two sort orders, by a table of item pairs.
#include "Common/LinkedClasses.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"
#include "Runtime/Shaders/Material.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
// Checks the forward loop's draw order in two ways, and the rule by which a pass qualifies for an
// object. An Item is a plain description that Entry and PassItem turn into the loop's own
// RenderQueueEntry and ForwardPassItem, the latter pointing at its entry by index. The table test
// feeds hand-written pairs to the two comparison functions. The random test sorts by the packed
// sort keys and compares the result with tuples written from the rules.
struct Item
{
    // Entry narrows this to int16_t, so values must stay below 32768.
    int queue;
    bool firstPass;
    // 0 means not batched; other values group items ahead of their material.
    int staticBatch;
    // Counts just when staticBatch is 0.
    int materialIndex;
    int material;  // 0 or 1: the first or the second material made
    int pass;
    float distance;  // larger is nearer
};

// Each order has its own expected answer, because the distance is compared right after the queue
// in the transparent order, but after the pass number in the opaque one.
struct PairCase
{
    const char* what;
    Item a;
    Item b;
    bool opaqueAFirst;
    bool transparentAFirst;
};

// Entry a is entry 0 and b entry 1, so the entry index favours a when all else is equal.
const PairCase kCases[] = {
    {"lower queue first in both", {2000, true, 0, 0, 0, 0, -1}, {1000, true, 0, 0, 0, 0, -9}, false, false},
    {"first pass before the rest; transparent looks at the distance first",
     {2000, false, 0, 0, 0, 0, -9}, {2000, true, 0, 0, 0, 0, -1}, false, true},
    {"transparent: farther first", {3000, true, 0, 0, 0, 0, -1}, {3000, true, 0, 0, 0, 0, -9}, true, false},
    {"lower static batch first", {2000, true, 2, 0, 0, 0, -1}, {2000, true, 1, 5, 1, 0, -1}, false, false},
    {"unbatched: lower material slot first", {2000, true, 0, 1, 0, 0, -1}, {2000, true, 0, 0, 1, 0, -1}, false, false},
    {"batched: the slot does not count, the material does", {2000, true, 3, 1, 0, 0, -1},
     {2000, true, 3, 0, 1, 0, -1}, true, true},
    {"lower material instance first", {2000, true, 0, 0, 1, 0, -1}, {2000, true, 0, 0, 0, 0, -1}, false, false},
    {"lower pass first", {2000, false, 0, 0, 0, 2, -1}, {2000, false, 0, 0, 0, 1, -1}, false, false},
    {"opaque: nearer first after the pass", {2000, true, 0, 0, 0, 0, -9}, {2000, true, 0, 0, 0, 0, -1}, false,
     true},
    {"all equal: lower entry first", {2000, true, 0, 0, 0, 0, -1}, {2000, true, 0, 0, 0, 0, -1}, true, true},
    {"opaque: the pass outranks the distance; transparent: the reverse", {2000, false, 0, 0, 0, 0, -1},
     {2000, false, 0, 0, 0, 1, -9}, true, false},
    {"distances of both signs", {2000, true, 0, 0, 0, 0, 2}, {2000, true, 0, 0, 0, 0, -3}, true, false},
    {"-0 is 0: lower entry first", {2000, true, 0, 0, 0, 0, -0.0f}, {2000, true, 0, 0, 0, 0, 0.0f}, true, true},
    {"the largest static batch last", {2000, true, 2147483647, 0, 0, 0, -1}, {2000, true, 1, 0, 0, 0, -1}, false,
     false},
    {"a late slot before a higher static batch", {2000, true, 0, 70000, 1, 3, -1}, {2000, true, 1, 0, 0, 0, -1},
     true, true},
    {"queue 0 before 4999", {0, false, 9, 9, 1, 9, 9}, {4999, true, 0, 0, 0, 0, -9}, true, true},
};

// Supplies two real materials, since the material key is the instance ID and cannot be made up in
// an Item.
class RenderLoopSort : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Object::ClearClassRegistry();
        RegisterLinkedClasses();
        Object::InitializeClasses();
        m_Materials[0] = static_cast<Material*>(Object::CreateByClassID(ClassID(Material)));
        m_Materials[1] = static_cast<Material*>(Object::CreateByClassID(ClassID(Material)));
        // Material 0 is the one of the lower instance ID.
        if (m_Materials[1]->GetInstanceID() < m_Materials[0]->GetInstanceID())
            std::swap(m_Materials[0], m_Materials[1]);
    }
    void TearDown() override
    {
        DestroySingleObject(m_Materials[0]);
        DestroySingleObject(m_Materials[1]);
    }
    RenderQueueEntry Entry(const Item& item) const
    {
        // Value-initialised, so the fields that no Item describes are zero in each entry.
        RenderQueueEntry entry{};
        entry.material = m_Materials[item.material];
        entry.queue = int16_t(item.queue);
        entry.materialIndex = item.materialIndex;
        entry.staticBatchID = item.staticBatch;
        entry.sortDistance = item.distance;
        return entry;
    }
    // The index must be the position of the item's entry in the array given to the comparison,
    // because distance, queue and material are looked up there.
    static ForwardPassItem PassItem(int index, const Item& item)
    {
        // The pass number fills the low bits and the flags are added on top, so it must stay small
        // enough not to reach them.
        uint32_t key = uint32_t(item.pass);
        if (item.firstPass)
            key |= ForwardPassItem::kFirstPassBit;
        return ForwardPassItem{index, key};
    }

    Material* m_Materials[2] = {};
};

TEST_F(RenderLoopSort, PairsComeOutInTheOrderOfTheirFirstDifferingKey)
{
    for (const PairCase& c : kCases)
    {
        // The entries stay in place when the comparison is asked the other way round below;
        // swapping a and b is enough, as each carries its index.
        const RenderQueueEntry entries[2] = {Entry(c.a), Entry(c.b)};
        const ForwardPassItem a = PassItem(0, c.a);
        const ForwardPassItem b = PassItem(1, c.b);
        EXPECT_EQ(CompareOpaquePassItems(entries, a, b), c.opaqueAFirst) << c.what;
        EXPECT_EQ(CompareTransparentPassItems(entries, a, b), c.transparentAFirst) << c.what;
        // A strict order: never both ways.
        EXPECT_FALSE(CompareOpaquePassItems(entries, a, b) && CompareOpaquePassItems(entries, b, a)) << c.what;
        // std::sort requires this of a comparison. Rows with equal keys hold it too, since the
        // entry index decides them one way.
        EXPECT_FALSE(CompareTransparentPassItems(entries, a, b) && CompareTransparentPassItems(entries, b, a))
            << c.what;
        // The multi-pass bit is no key.
        ForwardPassItem multi = a;
        // Only a gets the bit. In the row where all is equal, a would fall behind b if the bit
        // were compared along with the pass number.
        multi.key |= ForwardPassItem::kMultiPassBit;
        EXPECT_EQ(CompareOpaquePassItems(entries, multi, b), c.opaqueAFirst) << c.what;
    }
}

// Random items, sorted by the loop's keys, come out in the order a comparison of the keys one
// after another (written here from the rules) gives.
TEST_F(RenderLoopSort, SortingByTheKeysGivesTheOrderOfTheRules)
{
    // A fixed seed gives the same numbers on each run, so the round and position in a failure
    // message can be reproduced.
    std::mt19937 random(79);
    // Gives 0 to n - 1, so n must be above 0.
    auto pick = [&](int n) { return int(random() % uint32_t(n)); };
    // Holds both zeros, which must tie, and values on either side of them.
    const float distances[] = {-5, -1.5f, -0.0f, 0, 0.25f, 3, 1e6f};
    for (int round = 0; round < 20; ++round)
    {
        std::vector<Item> items;
        std::vector<RenderQueueEntry> entries;
        std::vector<ForwardPassItem> passes;
        // Sixty items over few values per key produce many ties, so the later keys get to decide
        // as well.
        for (int i = 0; i < 60; ++i)
        {
            // Queues come out as 2000, 2001, 2500, 2501, 3000 or 3001: neighbours as well as wide
            // gaps.
            const Item item{2000 + 500 * pick(3) + pick(2), pick(2) == 0, pick(3), pick(3), pick(2), pick(3),
                            distances[pick(7)]};
            items.push_back(item);
            entries.push_back(Entry(item));
            passes.push_back(PassItem(i, item));
        }
        // The rules' keys in turn; the entry index last.
        auto materialKeys = [&](const Item& a) {
            // The slot is replaced by 0 for batched items: batch 2 with slot 0 and batch 2 with
            // slot 2 both give (2, 0, material ID), so the material decides.
            return std::make_tuple(a.staticBatch, a.staticBatch == 0 ? a.materialIndex : 0,
                                   m_Materials[a.material]->GetInstanceID());
        };
        auto opaqueRule = [&](const ForwardPassItem& x, const ForwardPassItem& y) {
            const Item &a = items[size_t(x.entryIndex)], &b = items[size_t(y.entryIndex)];
            // false sorts before true, so negating firstPass puts first passes ahead. The distance
            // is negated to bring nearer items first: 3 and -5 become -3 and 5.
            return std::make_tuple(a.queue, !a.firstPass, materialKeys(a), a.pass, -(a.distance + 0.0f), x.entryIndex) <
                   std::make_tuple(b.queue, !b.firstPass, materialKeys(b), b.pass, -(b.distance + 0.0f), y.entryIndex);
        };
        auto transparentRule = [&](const ForwardPassItem& x, const ForwardPassItem& y) {
            const Item &a = items[size_t(x.entryIndex)], &b = items[size_t(y.entryIndex)];
            // Here the distance follows the queue and keeps its sign, so -5, the farther one,
            // comes before 3 even if the other item is a first pass.
            return std::make_tuple(a.queue, a.distance + 0.0f, !a.firstPass, materialKeys(a), a.pass, x.entryIndex) <
                   std::make_tuple(b.queue, b.distance + 0.0f, !b.firstPass, materialKeys(b), b.pass, y.entryIndex);
        };
        for (bool opaque : {true, false})
        {
            // The entry index as last key leaves no ties, so std::sort, which is not stable, has
            // just one possible result to compare with.
            std::vector<ForwardPassItem> expected = passes;
            if (opaque)
                std::sort(expected.begin(), expected.end(), opaqueRule);
            else
                std::sort(expected.begin(), expected.end(), transparentRule);
            std::vector<ForwardSortKey> keys;
            for (const ForwardPassItem& pass : passes)
            {
                const RenderQueueEntry& entry = entries[size_t(pass.entryIndex)];
                // The key carries its pass item along, which is how the entry index can be read
                // back after sorting.
                keys.push_back(opaque ? OpaqueSortKey(entry, pass) : TransparentSortKey(entry, pass));
            }
            // Sorted by the keys' own operator<, with no entries passed in: whatever decides the
            // order must already be inside the key.
            std::sort(keys.begin(), keys.end());
            // ASSERT stops at the first difference, since one misplaced item would shift others
            // and bury the cause in messages.
            for (size_t i = 0; i < keys.size(); ++i)
                ASSERT_EQ(keys[i].item.entryIndex, expected[i].entryIndex) << (opaque ? "opaque " : "transparent ")
                                                                            << "round " << round << " at " << i;
        }
    }
}

TEST(RenderLoopPasses, APassQualifiesByItsLightModeAndRequirements)
{
    struct Case
    {
        // The pass's requirements are held against the mask: 1 against mask 0 refuses even light
        // mode 0, while 1 against mask 1 lets the pass through.
        int mask, requirements, lightMode;
        bool lightmap, rgbm, qualifies;
    };
    // Mode 0 qualifies with or without a lightmap and mode 1 just without one. Mode 2 needs a
    // lightmap that is not rgbm and mode 3 one that is. Modes 4 and 8 are refused.
    const Case cases[] = {
        {0, 0, 0, false, false, true},  {0, 0, 0, true, false, true},   {0, 0, 1, false, false, true},
        {0, 0, 1, true, false, false},  {0, 0, 2, true, false, true},   {0, 0, 2, false, false, false},
        {0, 0, 2, true, true, false},   {0, 0, 3, true, true, true},    {0, 0, 3, true, false, false},
        {0, 0, 4, false, false, false}, {0, 0, 8, false, false, false}, {0, 1, 0, false, false, false},
        {1, 1, 1, false, false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PassQualifiesForObject(c.mask, c.requirements, c.lightMode, c.lightmap, c.rgbm), c.qualifies)
            << "mask " << c.mask << " requirements " << c.requirements << " mode " << c.lightMode << " lightmap "
            << c.lightmap << " rgbm " << c.rgbm;
}
}  // namespace

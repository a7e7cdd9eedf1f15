// The forward loop's two sort orders, by a table of item pairs.
#include "Common/LinkedClasses.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"
#include "Runtime/Shaders/Material.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
struct Item
{
    int queue;
    bool firstPass;
    int staticBatch;
    int materialIndex;
    int material;  // 0 or 1: the first or the second material made
    int pass;
    float distance;  // larger is nearer
};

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
};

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
        RenderQueueEntry entry{};
        entry.material = m_Materials[item.material];
        entry.queue = int16_t(item.queue);
        entry.materialIndex = item.materialIndex;
        entry.staticBatchID = item.staticBatch;
        entry.sortDistance = item.distance;
        return entry;
    }
    static ForwardPassItem PassItem(int index, const Item& item)
    {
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
        const RenderQueueEntry entries[2] = {Entry(c.a), Entry(c.b)};
        const ForwardPassItem a = PassItem(0, c.a);
        const ForwardPassItem b = PassItem(1, c.b);
        EXPECT_EQ(CompareOpaquePassItems(entries, a, b), c.opaqueAFirst) << c.what;
        EXPECT_EQ(CompareTransparentPassItems(entries, a, b), c.transparentAFirst) << c.what;
        // A strict order: never both ways.
        EXPECT_FALSE(CompareOpaquePassItems(entries, a, b) && CompareOpaquePassItems(entries, b, a)) << c.what;
        EXPECT_FALSE(CompareTransparentPassItems(entries, a, b) && CompareTransparentPassItems(entries, b, a))
            << c.what;
        // The multi-pass bit is no key.
        ForwardPassItem multi = a;
        multi.key |= ForwardPassItem::kMultiPassBit;
        EXPECT_EQ(CompareOpaquePassItems(entries, multi, b), c.opaqueAFirst) << c.what;
    }
}

TEST(RenderLoopPasses, APassQualifiesByItsLightModeAndRequirements)
{
    struct Case
    {
        int mask, requirements, lightMode;
        bool lightmap, rgbm, qualifies;
    };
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

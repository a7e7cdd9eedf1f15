// The native control-ID lists: IDs from the one global counter, found again at the cursor in
// a pass that repeats the requests, new ones from an insertion on, and skips to an ID.
#include "Runtime/Mono/GUIIDList.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace
{
std::vector<int> Pass(NativeIDList& list, const std::vector<int>& hints)
{
    list.ResetIndex();
    std::vector<int> ids;
    for (int hint : hints)
        ids.push_back(list.CalculateNextFromHintList(hint));
    return ids;
}

const int A = 101, B = 102, C = 103, X = 104;
} // namespace

TEST(GUIIDList, RepeatedPassesGetTheSameIDsAndAnInsertionNewOnesFromThere)
{
    GetGlobalGUIState().nextControlID = 1;
    NativeIDList list;
    EXPECT_EQ(Pass(list, {A, B, C}), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Pass(list, {A, B, C}), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(list.GetCursor(), 3);
    EXPECT_EQ(Pass(list, {A, X, B, C}), (std::vector<int>{1, 4, 5, 6}));
    EXPECT_EQ(Pass(list, {A, X, B, C}), (std::vector<int>{1, 4, 5, 6}));
    EXPECT_EQ(list.GetEntries().size(), 6u);
    // A dropped request: the later ones are still found past the cursor.
    EXPECT_EQ(Pass(list, {A, B, C}), (std::vector<int>{1, 2, 3}));
}

TEST(GUIIDList, EveryListDrawsFromTheOneCounterAndARepeatedHintMatchesInOrder)
{
    GetGlobalGUIState().nextControlID = 40;
    NativeIDList first, second;
    EXPECT_EQ(Pass(first, {A, A}), (std::vector<int>{40, 41}));
    EXPECT_EQ(Pass(second, {A}), (std::vector<int>{42}));
    EXPECT_EQ(Pass(first, {A, A, A}), (std::vector<int>{40, 41, 43}));
    EXPECT_EQ(GetGlobalGUIState().nextControlID, 44);
}

TEST(GUIIDList, SkippingPointsTheCursorAtAnIDAheadAndIgnoresOthers)
{
    GetGlobalGUIState().nextControlID = 1;
    NativeIDList list;
    Pass(list, {A, B, C, B});
    list.ResetIndex();
    EXPECT_EQ(list.CalculateNextFromHintList(A), 1);
    list.SkipToControlID(4);
    EXPECT_EQ(list.GetCursor(), 3);
    EXPECT_EQ(list.CalculateNextFromHintList(B), 4);
    list.SkipToControlID(2); // behind the cursor
    EXPECT_EQ(list.GetCursor(), 4);
    list.SkipToControlID(99); // not held
    EXPECT_EQ(list.GetCursor(), 4);
}

// The counter never hands out 0 or wraps into negative IDs.
TEST(GUIIDList, TheCounterStaysPositive)
{
    GetGlobalGUIState().nextControlID = INT32_MAX;
    NativeIDList list;
    EXPECT_EQ(list.CalculateNextFromHintList(A), INT32_MAX);
    EXPECT_EQ(list.CalculateNextFromHintList(B), 1);
    GetGlobalGUIState().nextControlID = 1;
}

// The head the managed side answers from stays on the entries through every pass, skip and
// growth of the list: its first entry is the list's, its next the cursor's, and its end stops
// before the first entry with the ID 0 (a counter set to 0 by hand), which a search skips.
TEST(GUIIDList, TheHeadPointsAtTheCursorAndEndsBeforeTheFirstEntryWithTheIDZero)
{
    std::vector<int> many(300), manyIDs(300);
    std::iota(many.begin(), many.end(), 1000);
    std::iota(manyIDs.begin(), manyIDs.end(), 1);
    struct Step
    {
        int counter; // set before the pass; -1 leaves it
        std::vector<int> hints;
        std::vector<int> ids;
        int skipTo; // skipped to after the pass; 0 for none
        int cursor, end;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        {"empty", {{1, {}, {}, 0, 0, 0}}},
        {"stable", {{1, {A, B, C}, {1, 2, 3}, 0, 3, 3}, {-1, {A, B, C}, {1, 2, 3}, 0, 3, 3}, {-1, {A}, {1}, 0, 1, 3}}},
        {"insertion", {{1, {A, B}, {1, 2}, 0, 2, 2}, {-1, {A, X, B}, {1, 3, 4}, 0, 4, 4}, {-1, {A, X}, {1, 3}, 0, 3, 4}}},
        {"skip", {{1, {A, B, C}, {1, 2, 3}, 0, 3, 3}, {-1, {A}, {1}, 3, 2, 3}, {-1, {A}, {1}, 99, 1, 3}}},
        {"zero first", {{0, {A, B}, {0, 1}, 0, 2, 0}, {-1, {A, B}, {2, 3}, 0, 4, 0}}},
        {"zero later", {{7, {A}, {7}, 0, 1, 1}, {0, {A, B, C}, {7, 0, 1}, 0, 3, 1}, {-1, {A, C}, {7, 1}, 0, 3, 1}}},
        {"growth", {{1, many, manyIDs, 0, 300, 300}, {-1, {1000}, {1}, 150, 149, 300}, {-1, {A}, {301}, 0, 301, 301}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NativeIDList list;
        for (const Step& step : c.steps)
        {
            if (step.counter >= 0)
                GetGlobalGUIState().nextControlID = step.counter;
            EXPECT_EQ(Pass(list, step.hints), step.ids);
            if (step.skipTo != 0)
                list.SkipToControlID(step.skipTo);
            const NativeIDListHead& head = list.GetHead();
            const IDListEntry* entries = list.GetEntries().data();
            EXPECT_EQ(head.entries, entries);
            EXPECT_EQ(head.next - entries, step.cursor);
            EXPECT_EQ(head.end - entries, step.end);
            EXPECT_EQ(list.GetCursor(), step.cursor);
        }
    }
    GetGlobalGUIState().nextControlID = 1;
}

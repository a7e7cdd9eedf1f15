// The native control-ID lists: IDs from the one global counter, found again at the cursor in
// a pass that repeats the requests, new ones from an insertion on, and skips to an ID.
#include "Runtime/Mono/GUIIDList.h"

#include <gtest/gtest.h>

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

/*
 * Checks a growable array that can either own its storage or work directly in memory lent by the
 * caller. Growth by adding one element doubles the capacity, while reserving or resizing takes
 * exactly the count asked for. Borrowed memory is edited in place until more room is needed; then
 * the elements are copied to storage the array owns, and the lent memory is left as it was.
 */
#include "Runtime/Utilities/DynamicArray.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct Item
{
    int a;
    float b;
};
}

TEST(DynamicArray, GrowsToTwiceItsCapacityOrExactlyWhatIsReserved)
{
    DynamicArray<int> array;
    std::vector<size_t> capacities;
    for (int i = 0; i < 5; ++i)
    {
        array.push_back(i);
        capacities.push_back(array.capacity());
    }
    EXPECT_EQ(capacities, (std::vector<size_t>{1, 2, 4, 4, 8}));
    array.reserve(11);
    EXPECT_EQ(array.capacity(), 11u);
    // 13 exceeds the capacity of 11, and the array grows to exactly 13, not to a doubled 22.
    array.resize(13);
    EXPECT_EQ(array.capacity(), 13u);
    EXPECT_EQ(array[4], 4);
    EXPECT_EQ(array[12], 0);  // new elements are zero
    EXPECT_TRUE(array.owns_data());
    // Without the clearing the elements kept are still kept and the count is exact.
    array.resize_uninitialized(20);
    EXPECT_EQ(array.size(), 20u);
    EXPECT_EQ(array.capacity(), 20u);
    EXPECT_EQ(array[4], 4);
    array.resize_uninitialized(3);
    EXPECT_EQ(array.size(), 3u);
    EXPECT_EQ(array[2], 2);
}

TEST(DynamicArray, BorrowedStorageIsUsedInPlaceUntilMoreRoomIsNeeded)
{
    Item storage[4] = {{1, 1.5f}, {2, 2.5f}, {3, 3.5f}, {4, 4.5f}};
    DynamicArray<Item> array;
    array.assign_external(storage, 4);
    EXPECT_FALSE(array.owns_data());
    EXPECT_EQ(array.capacity(), 4u);

    // Erasing, shrinking and overwriting stay in the borrowed memory.
    array.erase(array.begin() + 1);
    EXPECT_EQ(array.data(), storage);
    EXPECT_EQ(storage[1].a, 3);
    array[0].a = 10;
    EXPECT_EQ(storage[0].a, 10);
    array.resize(2);
    EXPECT_EQ(array.data(), storage);
    EXPECT_FALSE(array.owns_data());

    // Shrinking a borrowed array lowers its capacity too, so the two slots after it no longer
    // count as room and the next push_back has to copy.
    EXPECT_EQ(array.capacity(), 2u);

    // Adding beyond the borrowed count copies into storage of the array's own, even where
    // the borrowed memory went on.
    array.push_back({7, 7.5f});
    EXPECT_NE(array.data(), storage);
    EXPECT_TRUE(array.owns_data());
    ASSERT_EQ(array.size(), 3u);
    EXPECT_EQ(array[0].a, 10);
    EXPECT_EQ(array[1].a, 3);
    EXPECT_EQ(array[2].a, 7);
    // Erasing shifted 4 into this slot; a 7 would mean the push had written to the borrowed
    // memory.
    EXPECT_EQ(storage[2].a, 4);
}

TEST(DynamicArray, CopiesOwnTheirStorageAndMovesKeepIt)
{
    int storage[3] = {5, 6, 7};
    DynamicArray<int> borrowed;
    borrowed.assign_external(storage, 3);

    DynamicArray<int> copy(borrowed);
    EXPECT_TRUE(copy.owns_data());
    EXPECT_NE(copy.data(), storage);
    EXPECT_EQ(copy[2], 7);

    DynamicArray<int> assigned;
    assigned.assign_external(storage, 1);
    assigned = copy;
    EXPECT_TRUE(assigned.owns_data());
    EXPECT_EQ(storage[0], 5);
    EXPECT_EQ(assigned.size(), 3u);

    DynamicArray<int> moved(std::move(borrowed));
    EXPECT_EQ(moved.data(), storage);
    EXPECT_FALSE(moved.owns_data());
    EXPECT_EQ(borrowed.size(), 0u);

    int* before = copy.data();
    // The inserted value is an element of the array being grown, so it must survive the
    // reallocation from 3 to 6. {5, 6, 7} becomes {5, 7, 6, 7}.
    copy.insert(copy.begin() + 1, copy[2]);
    EXPECT_NE(copy.data(), before);  // grew from 3 to 6
    EXPECT_EQ(copy.capacity(), 6u);
    EXPECT_EQ(copy[1], 7);
    EXPECT_EQ(copy[3], 7);
}

#include "Runtime/Utilities/LinkedList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
struct ListItem
{
    explicit ListItem(int v) : value(v), node(this) {}
    int value;
    ListNode<ListItem> node;
};
typedef List<ListItem> ItemList;

// Walks the list both ways, checks every link invariant, and returns the values front to back.
std::vector<int> Members(ItemList& list)
{
    std::vector<int> forward;
    ListNode<ListItem>* root = &list.root();
    EXPECT_TRUE(root->GetNext() != nullptr && root->GetPrev() != nullptr);
    for (ListNode<ListItem>* n = root->GetNext(); n != root; n = n->GetNext())
    {
        EXPECT_EQ(n->GetPrev()->GetNext(), n);
        EXPECT_EQ(n->GetNext()->GetPrev(), n);
        EXPECT_TRUE(n->IsInList());
        forward.push_back(n->GetData()->value);
        if (forward.size() > 1000)
        {
            ADD_FAILURE() << "list does not come back to its root";
            break;
        }
    }
    std::vector<int> backward;
    for (ListNode<ListItem>* n = root->GetPrev(); n != root && backward.size() <= forward.size(); n = n->GetPrev())
        backward.insert(backward.begin(), n->GetData()->value);
    EXPECT_EQ(forward, backward);
    EXPECT_EQ(list.size(), int(forward.size()));
    EXPECT_EQ(list.empty(), forward.empty());
    if (forward.empty())
    {
        EXPECT_EQ(root->GetNext(), root);
        EXPECT_EQ(root->GetPrev(), root);
    }
    return forward;
}

void ExpectUnlinked(const ListItem& item)
{
    EXPECT_FALSE(item.node.IsInList());
    EXPECT_EQ(item.node.GetPrev(), nullptr);
    EXPECT_EQ(item.node.GetNext(), nullptr);
    EXPECT_EQ(item.node.GetData(), &item) << "list operations never change the data word";
}

class LinkedListTest : public testing::Test
{
protected:
    LinkedListTest()
    {
        for (int i = 0; i < 6; ++i)
            items.emplace_back(std::make_unique<ListItem>(i));
    }
    ListNode<ListItem>& N(int i) { return items[i]->node; }
    void Fill(ItemList& list, std::initializer_list<int> values)
    {
        for (int v : values)
            list.push_back(N(v));
    }

    std::vector<std::unique_ptr<ListItem>> items;
    ItemList a, b;
};
}

TEST_F(LinkedListTest, PushBackAppendsAndMovesBetweenLists)
{
    EXPECT_EQ(Members(a), std::vector<int>{});
    Fill(a, {0, 1, 2});
    Fill(b, {3, 4});
    EXPECT_EQ(Members(a), (std::vector<int>{0, 1, 2}));

    // Re-appending the last member unlinks and relinks it: nothing changes.
    EXPECT_EQ(&a.push_back(N(2)), &N(2));
    EXPECT_EQ(Members(a), (std::vector<int>{0, 1, 2}));

    // Appending a member of the same list moves it to the end.
    a.push_back(N(0));
    EXPECT_EQ(Members(a), (std::vector<int>{1, 2, 0}));

    // Appending a member of another list moves it; the other list shrinks by one.
    a.push_back(N(3));
    EXPECT_EQ(Members(a), (std::vector<int>{1, 2, 0, 3}));
    EXPECT_EQ(Members(b), (std::vector<int>{4}));
}

TEST_F(LinkedListTest, InsertBeforePosition)
{
    Fill(a, {0, 1, 2});
    Fill(b, {3});

    a.insert(N(1), N(1));  // before itself: nothing happens
    EXPECT_EQ(Members(a), (std::vector<int>{0, 1, 2}));

    a.insert(N(0), N(3));  // from another list, to the front
    EXPECT_EQ(Members(a), (std::vector<int>{3, 0, 1, 2}));
    EXPECT_EQ(Members(b), std::vector<int>{});

    a.insert(N(0), N(2));  // within the list
    EXPECT_EQ(Members(a), (std::vector<int>{3, 2, 0, 1}));

    a.insert(a.root(), N(4));  // before the root appends
    a.insert(a.begin(), N(5));
    EXPECT_EQ(Members(a), (std::vector<int>{5, 3, 2, 0, 1, 4}));
}

TEST_F(LinkedListTest, RemoveFromListUnlinksAndIsHarmlessTwice)
{
    Fill(a, {0, 1, 2});
    EXPECT_EQ(&N(1).RemoveFromList(), &N(1));
    ExpectUnlinked(*items[1]);
    N(1).RemoveFromList();
    ExpectUnlinked(*items[1]);
    EXPECT_EQ(Members(a), (std::vector<int>{0, 2}));

    N(0).RemoveFromList();
    N(2).RemoveFromList();
    EXPECT_EQ(Members(a), std::vector<int>{});
    ExpectUnlinked(*items[5]);  // never linked
    items[5]->node.RemoveFromList();
    ExpectUnlinked(*items[5]);
}

TEST_F(LinkedListTest, SwapExchangesMembersForEverySizePair)
{
    const std::vector<std::vector<int>> shapes[] = {
        {{}, {}}, {{}, {0}}, {{0}, {}}, {{0}, {1}}, {{0, 1}, {2, 3, 4}}, {{0, 1, 2}, {}},
    };
    for (const auto& shape : shapes)
    {
        ItemList x, y;
        for (int v : shape[0])
            x.push_back(N(v));
        for (int v : shape[1])
            y.push_back(N(v));
        x.swap(y);
        EXPECT_EQ(Members(x), shape[1]);
        EXPECT_EQ(Members(y), shape[0]);
        // The re-pointed first and last members must be reachable from their new root
        // by removal too.
        x.push_back(N(5));
        EXPECT_EQ(Members(x).back(), 5);
        x.swap(x);
        EXPECT_EQ(Members(x).back(), 5);
    }
}

TEST_F(LinkedListTest, AppendAllMovesInOrderAndEmptiesTheOther)
{
    Fill(a, {0, 1});
    Fill(b, {2, 3, 4});
    a.AppendAll(b);
    EXPECT_EQ(Members(a), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(Members(b), std::vector<int>{});

    b.AppendAll(a);  // into an empty list
    EXPECT_EQ(Members(b), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(Members(a), std::vector<int>{});

    b.AppendAll(a);  // from an empty list
    b.AppendAll(b);  // from itself
    EXPECT_EQ(Members(b), (std::vector<int>{0, 1, 2, 3, 4}));

    // The moved nodes belong to their new list.
    N(3).RemoveFromList();
    EXPECT_EQ(Members(b), (std::vector<int>{0, 1, 2, 4}));
}

TEST_F(LinkedListTest, MoveFrontToBackTakesTheFirstMemberOverInOrder)
{
    Fill(a, {0});
    Fill(b, {1, 2, 3});
    EXPECT_EQ(&a.MoveFrontToBack(b), &N(1));
    EXPECT_EQ(Members(a), (std::vector<int>{0, 1}));
    EXPECT_EQ(Members(b), (std::vector<int>{2, 3}));

    // Down to the last member, which leaves the other list empty.
    a.MoveFrontToBack(b);
    EXPECT_EQ(&a.MoveFrontToBack(b), &N(3));
    EXPECT_EQ(Members(a), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(Members(b), std::vector<int>{});

    // Into an empty list, and within one list (the front goes to the end).
    b.MoveFrontToBack(a);
    EXPECT_EQ(Members(b), std::vector<int>{0});
    a.MoveFrontToBack(a);
    EXPECT_EQ(Members(a), (std::vector<int>{2, 3, 1}));
    b.MoveFrontToBack(b);
    EXPECT_EQ(Members(b), std::vector<int>{0});

    // The moved node belongs to its new list.
    N(0).RemoveFromList();
    EXPECT_EQ(Members(b), std::vector<int>{});
    ExpectUnlinked(*items[0]);
}

TEST_F(LinkedListTest, ClearUnlinksEveryMember)
{
    Fill(a, {0, 1, 2});
    a.clear();
    EXPECT_EQ(Members(a), std::vector<int>{});
    for (int i = 0; i < 3; ++i)
        ExpectUnlinked(*items[i]);
    Fill(a, {2, 0});
    EXPECT_EQ(Members(a), (std::vector<int>{2, 0}));
}

TEST_F(LinkedListTest, NodeLeavesItsListWhenDestroyed)
{
    Fill(a, {0, 1, 2});
    items[1].reset();
    EXPECT_EQ(Members(a), (std::vector<int>{0, 2}));
    items[0].reset();
    items[2].reset();
    EXPECT_EQ(Members(a), std::vector<int>{});
}

TEST_F(LinkedListTest, ListLetsGoOfItsMembersWhenDestroyed)
{
    {
        ItemList temporary;
        Fill(temporary, {0, 1});
    }
    ExpectUnlinked(*items[0]);
    ExpectUnlinked(*items[1]);
}

TEST_F(LinkedListTest, IterationVisitsMembersInOrder)
{
    Fill(a, {3, 1, 4});
    std::vector<int> seen;
    for (ListNode<ListItem>& n : a)
        seen.push_back(n->value);
    EXPECT_EQ(seen, (std::vector<int>{3, 1, 4}));

    // Removing while walking: step past the node first.
    for (ItemList::iterator it = a.begin(); it != a.end();)
    {
        ListNode<ListItem>& n = *it++;
        if ((*n).value == 1)
            n.RemoveFromList();
    }
    const ItemList& constant = a;
    seen.clear();
    for (const ListNode<ListItem>& n : constant)
        seen.push_back(n.GetData()->value);
    EXPECT_EQ(seen, (std::vector<int>{3, 4}));
}

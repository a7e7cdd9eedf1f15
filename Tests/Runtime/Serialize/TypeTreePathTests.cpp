#include "Runtime/Serialize/TypeTreePath.h"

#include <gtest/gtest.h>

namespace
{
TypeTreeNode& AddChild(TypeTreeNode& father, const char* name)
{
    father.m_Children.emplace_back();
    TypeTreeNode& child = father.m_Children.back();
    child.m_Name = name;
    child.m_Father = &father;
    return child;
}
}

// Base { m_LocalPosition { x y z }  m_LocalPositionExtra { x }  x  "" }
TEST(TypeTreePath, ResolvesOneComponentAGenerationByExactName)
{
    TypeTreeNode root;
    TypeTreeNode& position = AddChild(root, "m_LocalPosition");
    AddChild(position, "x");
    TypeTreeNode& y = AddChild(position, "y");
    AddChild(position, "z");
    TypeTreeNode& longer = AddChild(root, "m_LocalPositionExtra");
    AddChild(longer, "x");
    AddChild(root, "x");
    TypeTreeNode& empty = AddChild(root, "");

    EXPECT_EQ(FindTypeTreeByPath(root, "m_LocalPosition"), &position);
    EXPECT_EQ(FindTypeTreeByPath(root, "m_LocalPosition.y"), &y);
    // "w" is no child of the position, though "x" exists elsewhere; names are case-sensitive.
    EXPECT_EQ(FindTypeTreeByPath(root, "m_LocalPosition.w"), nullptr);
    EXPECT_EQ(FindTypeTreeByPath(root, "m_LocalPosition.Y"), nullptr);
    EXPECT_EQ(FindTypeTreeByPath(position, "x.x"), nullptr);
    // A trailing "." asks for an empty name under the position, which has none.
    EXPECT_EQ(FindTypeTreeByPath(root, "m_LocalPosition."), nullptr);
    EXPECT_EQ(FindTypeTreeByPath(root, ""), &empty);
    // A longer name that begins with the component does not match it.
    EXPECT_EQ(FindTypeTreeByPath(root, "m_LocalPositionEx"), nullptr);
    EXPECT_EQ(FindTypeTreeByPath(root, "m_LocalPositionExtra.x"), &longer.m_Children.front());

    EXPECT_EQ(PathComponentLength("m_Foo.x"), 5);
    EXPECT_EQ(PathComponentLength("abc"), 3);
    EXPECT_EQ(PathComponentLength(".x"), 0);
}

TEST(TypeTreePath, TheFirstOfTwoChildrenSharingANameWins)
{
    TypeTreeNode root;
    TypeTreeNode& first = AddChild(root, "a");
    AddChild(root, "a");
    AddChild(first, "b");
    EXPECT_EQ(FindTypeTreeByPath(root, "a"), &first);
    EXPECT_EQ(FindTypeTreeByPath(root, "a.b"), &first.m_Children.front());
}

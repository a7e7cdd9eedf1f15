/*
 * Compares what objects write, and how they describe their fields, with results spelled out by
 * hand. Each object is created through the class registry, then run through a binary writer and a
 * type tree transfer, which should tell the same story about its fields.
 */
#include "Common/StoredFormTestSupport.h"
#include "ObjectTestUtility.h"

#include "Runtime/Camera/HaloManager.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"

#include <vector>

namespace
{
using StoredFormTest::Bytes;
using StoredFormTest::Read;
using StoredFormTest::Write;



// Starts from an empty root that the transfer fills in, and returns it by value so the tree can
// outlive the object.
TypeTreeNode StoredTypeTreeOf(Object& object)
{
    TypeTreeNode root;
    TypeTreeTransfer transfer(root, 0);
    object.TransferTypeTree(transfer);
    return root;
}
}

TEST_F(RegisteredClassesTest, NamedAssetsStoreTheirNameFirst)
{
    // A texture stores its name first, then its own fields.
    Texture2D* texture = NewObject<Texture2D>();
    texture->SetName("stone");
    const Bytes written = Write(*texture);
    ASSERT_GT(written.size(), 12u);
    // "stone" is stored as a four-byte little-endian length of 5, five characters and three zeros
    // of padding, 12 bytes in all.
    EXPECT_EQ(Bytes(written.begin(), written.begin() + 12), (Bytes{5, 0, 0, 0, 's', 't', 'o', 'n', 'e', 0, 0, 0}));
    TypeTreeNode root = StoredTypeTreeOf(*texture);
    ASSERT_GT(root.m_Children.size(), 1u);
    EXPECT_EQ(root.m_Children.front().m_Name, "m_Name");
    DestroySingleObject(texture);
}

TEST_F(RegisteredClassesTest, ManagersWithoutFieldsStoreAnEmptyBaseNode)
{
    DelayedCallManager* delayed = NewObject<DelayedCallManager>();
    HaloManager* halos = NewObject<HaloManager>();

    TypeTreeNode global = StoredTypeTreeOf(*delayed);
    EXPECT_EQ(global.m_Name, "Base");
    // The node carries a base class's name, not the manager's own.
    EXPECT_EQ(global.m_Type, "GlobalGameManager");
    EXPECT_TRUE(global.m_Children.empty());

    TypeTreeNode level = StoredTypeTreeOf(*halos);
    EXPECT_EQ(level.m_Name, "Base");
    EXPECT_EQ(level.m_Type, "GameManager");
    EXPECT_TRUE(level.m_Children.empty());

    EXPECT_TRUE(Write(*delayed).empty());
    EXPECT_TRUE(Write(*halos).empty());
    DestroySingleObject(delayed);
    DestroySingleObject(halos);
}

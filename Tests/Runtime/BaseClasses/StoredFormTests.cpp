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



TypeTreeNode TypeTreeOf(Object& object)
{
    TypeTreeNode root;
    TypeTreeTransfer transfer(root, 0);
    object.TransferTypeTree(transfer);
    return root;
}
}

TEST_F(RegisteredClassesTest, NamedAssetsStoreTheirNameFirst)
{
    Texture2D* texture = NewObject<Texture2D>();
    texture->SetName("stone");
    // 32-bit length, the bytes, padding to 4.
    const Bytes stored = {5, 0, 0, 0, 's', 't', 'o', 'n', 'e', 0, 0, 0};
    EXPECT_EQ(Write(*texture), stored);

    TypeTreeNode root = TypeTreeOf(*texture);
    EXPECT_EQ(root.m_Name, "Base");
    ASSERT_FALSE(root.m_Children.empty());
    const TypeTreeNode& name = root.m_Children.front();
    EXPECT_EQ(name.m_Name, "m_Name");
    EXPECT_EQ(name.m_Type, "string");
    EXPECT_EQ(name.m_MetaFlag & 1u, 1u);

    Texture2D* copy = NewObject<Texture2D>();
    EXPECT_EQ(Read(*copy, stored), stored.size());
    EXPECT_STREQ(copy->GetName(), "stone");

    // An empty name is its length alone.
    copy->SetName("");
    EXPECT_EQ(Write(*copy), (Bytes{0, 0, 0, 0}));
    DestroySingleObject(texture);
    DestroySingleObject(copy);
}

TEST_F(RegisteredClassesTest, ManagersWithoutFieldsStoreAnEmptyBaseNode)
{
    DelayedCallManager* delayed = NewObject<DelayedCallManager>();
    HaloManager* halos = NewObject<HaloManager>();

    TypeTreeNode global = TypeTreeOf(*delayed);
    EXPECT_EQ(global.m_Name, "Base");
    EXPECT_EQ(global.m_Type, "GlobalGameManager");
    EXPECT_TRUE(global.m_Children.empty());

    TypeTreeNode level = TypeTreeOf(*halos);
    EXPECT_EQ(level.m_Name, "Base");
    EXPECT_EQ(level.m_Type, "GameManager");
    EXPECT_TRUE(level.m_Children.empty());

    EXPECT_TRUE(Write(*delayed).empty());
    EXPECT_TRUE(Write(*halos).empty());
    DestroySingleObject(delayed);
    DestroySingleObject(halos);
}

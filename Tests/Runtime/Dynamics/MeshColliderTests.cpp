#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicsTestSupport.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The two flags follow the collider's trigger flag as single bytes, then the mesh reference
// after an alignment; written, reset and read back, the settings return.
TEST_F(PhysicsTest, AMeshColliderStoresItsFlagsAndMeshReference)
{
    MeshCollider& collider = Add<MeshCollider>(Make("Mesh"));
    TypeTreeNode root;
    GenerateTypeTree(collider, &root);
    std::vector<std::string> names;
    for (const TypeTreeNode& child : root.m_Children)
        names.push_back(child.m_Name);
    const std::vector<std::string> tail = {"m_Material", "m_IsTrigger", "m_SmoothSphereCollisions", "m_Convex",
                                           "m_Mesh"};
    ASSERT_GE(names.size(), tail.size());
    EXPECT_EQ(std::vector<std::string>(names.end() - tail.size(), names.end()), tail);
    EXPECT_EQ(root.m_Version, 2);
    EXPECT_EQ(root.FindChild("m_SmoothSphereCollisions")->m_Type, "bool");
    EXPECT_EQ(root.FindChild("m_Convex")->m_Type, "bool");
    EXPECT_EQ(root.FindChild("m_Mesh")->m_Type, "PPtr<Mesh>");

    collider.SetConvex(true);
    collider.SetSmoothSphereCollisions(true);
    std::vector<UInt8> data;
    WriteObjectToVector(collider, &data);
    collider.Reset();
    EXPECT_FALSE(collider.GetConvex());
    EXPECT_FALSE(collider.GetSmoothSphereCollisions());
    ReadObjectFromVector(&collider, data);
    EXPECT_TRUE(collider.GetConvex());
    EXPECT_TRUE(collider.GetSmoothSphereCollisions());
}

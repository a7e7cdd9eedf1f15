// The type trees of the stored classes held against their documented stored forms, node by
// node: type name, meta flags and version, as an outside reader of the files sees them.
// A node's flags are its field's own OR those of the fields around it (less 0x8000), and the
// small value records "Vector3f", "Vector4f", "Quaternionf" and "ColorRGBA" add 0x2000.
#include "ObjectTestUtility.h"

#include "Runtime/Serialize/TypeTreeTransfer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace
{
struct NodeRow
{
    const char* className;
    const char* path; // child names from the class's node, '/'-separated; "" for the node itself
    const char* type;
    TransferMetaFlags flags;
    int version;
};

const TransferMetaFlags kOneLine = 0x2000;

const NodeRow kRows[] = {
    // The script component: the script reference 0x22, its own name 1.
    {"MonoBehaviour", "m_Script", "PPtr<MonoScript>", 0x22, 1},
    {"MonoBehaviour", "m_Script/m_FileID", "SInt32", 0x23, 1},
    {"MonoBehaviour", "m_Name", "string", 0x1, 1},
    // The transform's pose.
    {"Transform", "m_LocalRotation", "Quaternionf", 0x800 | kOneLine, 1},
    {"Transform", "m_LocalRotation/w", "float", 0x800 | kOneLine, 1},
    {"Transform", "m_LocalPosition", "Vector3f", 0x800 | kOneLine, 1},
    {"Transform", "m_LocalScale", "Vector3f", 0x800 | kOneLine, 1},
    // Physics: every vector and rotation is a one-line record beside its field's flags.
    {"PhysicsManager", "m_Gravity", "Vector3f", 0x800 | kOneLine, 1},
    {"PhysicsManager", "m_Gravity/y", "float", 0x800 | kOneLine, 1},
    {"PhysicMaterial", "frictionDirection2", "Vector3f", kOneLine, 1},
    {"PhysicMaterial", "bounciness", "float", 0x800, 1},
    {"ConstantForce", "m_Force", "Vector3f", kOneLine, 1},
    {"ConstantForce", "m_RelativeForce", "Vector3f", kOneLine, 1},
    {"ConstantForce", "m_Torque", "Vector3f", kOneLine, 1},
    {"ConstantForce", "m_RelativeTorque", "Vector3f", kOneLine, 1},
    {"BoxCollider", "", "BoxCollider", 0, 2},
    {"BoxCollider", "m_Size", "Vector3f", 0x800 | kOneLine, 1},
    {"BoxCollider", "m_Center", "Vector3f", kOneLine, 1},
    {"SphereCollider", "", "SphereCollider", 0, 2},
    {"SphereCollider", "m_Center", "Vector3f", kOneLine, 1},
    {"CapsuleCollider", "", "CapsuleCollider", 0, 1},
    {"CapsuleCollider", "m_Center", "Vector3f", kOneLine, 1},
    {"RaycastCollider", "m_Center", "Vector3f", 0x800 | kOneLine, 1},
    {"CharacterController", "", "CharacterController", 0, 2},
    {"CharacterController", "m_Height", "float", 0x800, 1},
    {"CharacterController", "m_Center", "Vector3f", kOneLine, 1},
    {"WheelCollider", "m_Center", "Vector3f", kOneLine, 1},
    {"HingeJoint", "m_Anchor", "Vector3f", 0x800 | kOneLine, 1},
    {"HingeJoint", "m_Axis", "Vector3f", 0x800 | kOneLine, 1},
    {"SpringJoint", "m_Anchor", "Vector3f", 0x800 | kOneLine, 1},
    {"CharacterJoint", "m_SwingAxis", "Vector3f", kOneLine, 1},
    {"ConfigurableJoint", "m_Anchor", "Vector3f", 0x800 | kOneLine, 1},
    {"ConfigurableJoint", "m_SecondaryAxis", "Vector3f", kOneLine, 1},
    {"ConfigurableJoint", "m_TargetPosition", "Vector3f", kOneLine, 1},
    {"ConfigurableJoint", "m_TargetVelocity", "Vector3f", kOneLine, 1},
    {"ConfigurableJoint", "m_TargetRotation", "Quaternionf", kOneLine, 1},
    {"ConfigurableJoint", "m_TargetAngularVelocity", "Vector3f", kOneLine, 1},
    {"ConfigurableJoint", "m_XDrive", "JointDrive", 0, 2},
    {"ConfigurableJoint", "m_XDrive/mode", "int", 0x800, 1},
    {"ConfigurableJoint", "m_YDrive", "JointDrive", 0, 2},
    {"ConfigurableJoint", "m_ZDrive", "JointDrive", 0, 2},
    {"ConfigurableJoint", "m_AngularXDrive", "JointDrive", 0, 2},
    {"ConfigurableJoint", "m_AngularYZDrive", "JointDrive", 0, 2},
    {"ConfigurableJoint", "m_SlerpDrive", "JointDrive", 0, 2},
    {"ConfigurableJoint", "m_SlerpDrive/maximumForce", "float", 0x800, 1},
    // The material's saved colours: the record 0x2000, each channel 1 besides.
    {"Material", "", "Material", 0, 3},
    {"Material", "m_SavedProperties", "TolvuPropertySheet", 0, 2},
    {"Material", "m_SavedProperties/m_Colors/Array/data/second", "ColorRGBA", kOneLine, 1},
    {"Material", "m_SavedProperties/m_Colors/Array/data/second/r", "float", kOneLine | 0x1, 1},
    {"Material", "m_SavedProperties/m_Colors/Array/data/second/a", "float", kOneLine | 0x1, 1},
    {"Material", "m_SavedProperties/m_TexEnvs/Array/data/second/m_Scale", "Vector2f", 0, 1},
    // The mesh's 32-bit vertex colour: a one-line record of version 2, its word 1 besides.
    {"Mesh", "m_Colors/Array/data", "ColorRGBA", kOneLine | 0x1, 2},
    {"Mesh", "m_Colors/Array/data/rgba", "UInt32", kOneLine | 0x1, 1},
    {"Mesh", "m_Vertices/Array/data", "Vector3f", kOneLine | 0x1, 1},
};

const TypeTreeNode* FindPath(const TypeTreeNode& root, const std::string& path)
{
    const TypeTreeNode* node = &root;
    std::stringstream names(path);
    std::string name;
    while (node && std::getline(names, name, '/'))
        node = node->FindChild(name.c_str());
    return node;
}

class TypeTreeTable : public RegisteredClassesTest
{
};
} // namespace

TEST_F(TypeTreeTable, EveryListedNodeHasItsDocumentedTypeFlagsAndVersion)
{
    for (const NodeRow& row : kRows)
    {
        SCOPED_TRACE(std::string(row.className) + " " + row.path);
        const int classID = Object::StringToClassID(row.className);
        ASSERT_NE(classID, -1);
        Object* object = Object::CreateByClassID(classID);
        ASSERT_NE(object, nullptr);
        TypeTreeNode root;
        TypeTreeTransfer transfer(root, kNoTransferOptions);
        object->TransferTypeTree(transfer);
        DestroySingleObject(object);
        const TypeTreeNode* node = FindPath(root, row.path);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->m_Type, row.type);
        // 0x8000 only marks that something below aligns.
        EXPECT_EQ(node->m_MetaFlag & ~TransferMetaFlags(kAnyChildUsesAlignBytesFlag), row.flags)
            << std::hex << node->m_MetaFlag;
        EXPECT_EQ(node->m_Version, row.version);
    }
}

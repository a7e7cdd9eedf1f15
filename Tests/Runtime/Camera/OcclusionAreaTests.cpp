// OcclusionArea: its reset values and its stored form.
#include "RendererTestSupport.h"

#include "Common/StoredFormTestSupport.h"
#include "Runtime/Camera/OcclusionArea.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

#include <cstring>
#include <string>

namespace
{
class OcclusionAreaTest : public RendererTest
{
protected:
    // The area is added to the game object of a renderer from Make, so it needs no object of its
    // own.
    OcclusionArea& MakeArea()
    {
        BoxRenderer& holder = Make();
        std::string error;
        Component* component = AddComponent(holder.GetGameObject(), ClassID(OcclusionArea), nullptr, &error);
        EXPECT_NE(component, nullptr) << error;
        return *static_cast<OcclusionArea*>(component);
    }
};

TEST_F(OcclusionAreaTest, ResetGivesAUnitViewAndTargetVolumeAtTheOrigin)
{
    OcclusionArea& area = MakeArea();
    // All five fields are moved off their reset values first, so each check below proves that
    // Reset wrote the field.
    area.SetSize(Vector3f(5, 6, 7));
    area.SetCenter(Vector3f(1, 2, 3));
    area.SetTargetResolution(9);
    area.SetIsViewVolume(false);
    area.SetIsTargetVolume(false);
    area.Reset();
    EXPECT_EQ(area.GetSize(), Vector3f(1, 1, 1));
    EXPECT_EQ(area.GetCenter(), Vector3f(0, 0, 0));
    EXPECT_EQ(area.GetTargetResolution(), 0);
    EXPECT_TRUE(area.GetIsViewVolume());
    EXPECT_TRUE(area.GetIsTargetVolume());
    EXPECT_EQ(area.GetClassID(), 192);
}

TEST_F(OcclusionAreaTest, StoresItsFieldsInVersion2WithTheTwoFlagsPaddedBeforeTheResolution)
{
    OcclusionArea& area = MakeArea();
    TypeTreeNode root;
    GenerateTypeTree(area, &root);
    EXPECT_EQ(root.m_Type, "OcclusionArea");
    EXPECT_EQ(root.m_Version, 2);
    std::vector<std::string> names;
    for (const TypeTreeNode& child : root.m_Children)
        names.push_back(child.m_Name);
    // Only the last five rows are compared, because the rows before them belong to the base part.
    const std::vector<std::string> own = {"m_Size", "m_Center", "m_IsViewVolume", "m_IsTargetVolume",
                                          "m_TargetResolution"};
    // Keeps the step back from the end of the list within bounds.
    ASSERT_GE(names.size(), own.size());
    EXPECT_EQ(std::vector<std::string>(names.end() - long(own.size()), names.end()), own);
    EXPECT_EQ(root.FindChild("m_Size")->m_Type, "Vector3f");
    EXPECT_EQ(root.FindChild("m_IsViewVolume")->m_Type, "bool");
    EXPECT_EQ(root.FindChild("m_TargetResolution")->m_Type, "int");

    area.SetSize(Vector3f(2, 3, 4));
    area.SetCenter(Vector3f(-1, 0.5f, 8));
    // One flag is false and the other stays true, so a swap of the two would show in the bytes.
    area.SetIsViewVolume(false);
    // Four different bytes make the byte order visible: the value is stored as 4, 3, 2, 1.
    area.SetTargetResolution(0x01020304);
    const StoredFormTest::Bytes bytes = StoredFormTest::Write(area);
    // Six floats, the two flags, two bytes of padding, the resolution: 32 bytes at the end.
    ASSERT_GE(bytes.size(), 32u);
    StoredFormTest::Bytes expected;
    for (float v : {2.0f, 3.0f, 4.0f, -1.0f, 0.5f, 8.0f})
    {
        UInt8 b[4];
        std::memcpy(b, &v, 4);
        expected.insert(expected.end(), b, b + 4);
    }
    // View flag 0, target flag 1, two bytes of padding that bring the resolution to a multiple of
    // four, then the resolution.
    expected.insert(expected.end(), {0, 1, 0, 0, 4, 3, 2, 1});
    EXPECT_EQ(StoredFormTest::Bytes(bytes.end() - 32, bytes.end()), expected);

    // Read into a fresh area (with its own component part), the values return.
    OcclusionArea& copy = MakeArea();
    // The copy keeps its own leading bytes, since the base part refers to the game object it sits
    // on. Only the last 32 bytes, the area's own fields, are taken from the first area.
    StoredFormTest::Bytes stored = StoredFormTest::Write(copy);
    // With equal sizes the two tails start at the same offset, so the copied fields land where the
    // reader expects them.
    ASSERT_EQ(stored.size(), bytes.size());
    std::copy(bytes.end() - 32, bytes.end(), stored.end() - 32);
    EXPECT_EQ(StoredFormTest::Read(copy, stored), stored.size());
    EXPECT_EQ(copy.GetSize(), Vector3f(2, 3, 4));
    EXPECT_EQ(copy.GetCenter(), Vector3f(-1, 0.5f, 8));
    EXPECT_FALSE(copy.GetIsViewVolume());
    EXPECT_TRUE(copy.GetIsTargetVolume());
    EXPECT_EQ(copy.GetTargetResolution(), 0x01020304);
}
}

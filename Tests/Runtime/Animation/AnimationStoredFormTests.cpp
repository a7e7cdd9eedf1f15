// The Animation component's stored form, version 2.
#include "ClipTestSupport.h"
#include "Common/StoredFormTestSupport.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// No game object; enabled; no default clip; one clip entry, null; wrap mode 2 (Loop); play
// automatically, not physics, culling.
const char* const kAnimation =
    "00000000 00000000"  // m_GameObject
    "01000000"           // m_Enabled, aligned
    "00000000 00000000"  // m_Animation
    "01000000"           // m_Animations: 1
    "  00000000 00000000"
    "02000000"           // m_WrapMode
    "01000100";          // m_PlayAutomatically, m_AnimatePhysics, m_AnimateOnlyIfVisible, aligned

// Joins the direct children as "name:type " in stored order, so a single string comparison checks
// names, types and order together. Each entry ends in a space, the last one too, and children of
// children are left out.
std::string AnimationChildren(const TypeTreeNode& node)
{
    std::string s;
    for (const TypeTreeNode& child : node.m_Children)
        s += child.m_Name + ":" + child.m_Type + " ";
    return s;
}

// Searches the direct children only and returns a pointer into the node's own list, valid while
// that list stays unchanged; null when no child has the name.
const TypeTreeNode* AnimationChild(const TypeTreeNode& node, const std::string& name)
{
    for (const TypeTreeNode& child : node.m_Children)
        if (child.m_Name == name)
            return &child;
    return nullptr;
}

// Answers each reference with the ID it was given, so the remap pass leaves the references as they
// are while the order of the visits is recorded.
struct IDRecorder : GenerateIDFunctor
{
    std::vector<int> ids;
    SInt32 GenerateInstanceID(SInt32 id, TransferMetaFlags flags) override
    {
        ids.push_back(id);
        flagsSeen.push_back(int(flags));
        return id;
    }
    std::vector<int> flagsSeen;
};

class AnimationStoredFormTest : public RegisteredClassesTest
{
protected:
    void TearDown() override
    {
        for (Object* object : m_Objects)
            DestroySingleObject(object);
    }
    Animation& NewAnimation()
    {
        Animation* animation = NewObject<Animation>();
        m_Objects.push_back(animation);
        return *animation;
    }
    // Everything TearDown destroys, in the order it was added. An object must be entered once
    // only, and a test that makes other objects, such as a clip, adds them here itself.
    std::vector<Object*> m_Objects;
};
} // namespace

TEST_F(AnimationStoredFormTest, TypeTreeOfTheStoredForm)
{
    Animation& animation = NewAnimation();
    TypeTreeNode root;
    TypeTreeTransfer transfer(root, 0);
    animation.TransferTypeTree(transfer);
    EXPECT_EQ(root.m_Type, "Animation");
    EXPECT_EQ(root.m_Version, 2);
    EXPECT_EQ(AnimationChildren(root), "m_GameObject:PPtr<GameObject> m_Enabled:UInt8 m_Animation:PPtr<AnimationClip> "
                              "m_Animations:vector m_WrapMode:int m_PlayAutomatically:bool m_AnimatePhysics:bool "
                              "m_AnimateOnlyIfVisible:bool ");
    // The align flag is masked out here, so only the remaining flags are compared. The wrap mode
    // below is compared unmasked and must carry no flag at all.
    EXPECT_EQ(AnimationChild(root, "m_Animation")->m_MetaFlag & ~kAlignBytesFlag, 0x800u);
    EXPECT_EQ(AnimationChild(root, "m_Animations")->m_MetaFlag & ~kAlignBytesFlag, 0x800u);
    EXPECT_EQ(AnimationChild(root, "m_WrapMode")->m_MetaFlag, 0u);
    EXPECT_EQ(AnimationChild(root, "m_PlayAutomatically")->m_MetaFlag & ~kAlignBytesFlag, 0x800u);
    EXPECT_EQ(AnimationChild(root, "m_AnimatePhysics")->m_MetaFlag & ~kAlignBytesFlag, 0u);
    EXPECT_EQ(root.FindPath("m_Animations.Array.data")->m_Type, "PPtr<AnimationClip>");
}

TEST_F(AnimationStoredFormTest, StoredFormIsByteExactBothWays)
{
    Animation& animation = NewAnimation();
    animation.SetWrapMode(2);
    animation.SetAnimateOnlyIfVisible(true);
    // One null entry still counts: the array is written as size 1 followed by eight zero bytes.
    animation.SetClips({PPtr<AnimationClip>()});
    // Enabled and play automatically were not set above, so their 01 bytes check the values a new
    // Animation starts with.
    EXPECT_EQ(StoredFormTest::Write(animation), HexBytes(kAnimation));

    Animation& back = NewAnimation();
    Bytes bytes = HexBytes(kAnimation);
    // The read must use up all 40 bytes: 8 + 4 + 8 + 4 + 8 + 4 + 4. Stopping early would mean a
    // field was missed or an alignment skipped.
    EXPECT_EQ(StoredFormTest::Read(back, bytes), bytes.size());
    EXPECT_EQ(back.GetWrapMode(), 2);
    EXPECT_TRUE(back.GetPlayAutomatically());
    EXPECT_FALSE(back.GetAnimatePhysics());
    EXPECT_TRUE(back.GetAnimateOnlyIfVisible());
    EXPECT_EQ(back.GetClipCount(), 1);
    EXPECT_EQ(StoredFormTest::Write(back), bytes);
}

TEST_F(AnimationStoredFormTest, TheReferencePassVisitsTheDefaultClipAndEveryEntry)
{
    Animation& animation = NewAnimation();
    animation.SetClip(PPtr<AnimationClip>::FromInstanceID(12));
    animation.SetClips({PPtr<AnimationClip>::FromInstanceID(14), PPtr<AnimationClip>::FromInstanceID(16)});
    IDRecorder recorder;
    PPtrRemapTransfer transfer(recorder, false);
    animation.TransferPPtrRemap(transfer);
    ASSERT_GE(recorder.ids.size(), 3u);
    // Other references may be visited first, so only the last three IDs are compared. The size
    // check above keeps end() - 3 inside the vector.
    const std::vector<int> tail(recorder.ids.end() - 3, recorder.ids.end());
    EXPECT_EQ(tail, (std::vector<int>{12, 14, 16}));
}

TEST_F(AnimationStoredFormTest, AWrapModeOutsideTheFiveValuesActsAsDefault)
{
    std::string text = kAnimation;
    // The wrap mode holds the only digit 2 in the text, so the search can hit no other field. The
    // bytes 07000000 are the little-endian 7.
    text.replace(text.find("02000000"), 8, "07000000");
    Animation& back = NewAnimation();
    Bytes bytes = HexBytes(text);
    EXPECT_EQ(StoredFormTest::Read(back, bytes), bytes.size());
    // The stored value stays; the states it makes take Default.
    EXPECT_EQ(StoredFormTest::Write(back), bytes);
    AnimationClip* clip = NewObject<AnimationClip>();
    clip->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
    // The state is looked up by the clip's name below, so the clip needs one before it is handed
    // to the Animation.
    clip->SetName("c");
    m_Objects.push_back(clip);
    back.SetClips({PPtr<AnimationClip>(clip)});
    AnimationState* state = back.GetState("c");
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->GetWrapMode(), 0);
}

// A view observing an Animation sends each of its states' enabled flag, weight and time, in
// the component's state order; the receiving Animation builds its states first and takes
// them; in delta mode changes below a hundredth are held back until they add up.
#include "NetworkTestSupport.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Network/NetworkView.h"

#include "Kits/Network/BitStream.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
class ObservedAnimationTest : public ::testing::Test
{
protected:
    ObservedAnimationTest()
    {
        m_AnimationManager = static_cast<AnimationManager*>(Object::CreateByClassID(ClassID(AnimationManager)));
        GetGlobalManagerTable().m_Managers[kAnimationManagerIndex] = m_AnimationManager;
        for (const char* name : {"walk", "run"})
        {
            AnimationClip* clip = static_cast<AnimationClip*>(Object::CreateByClassID(ClassID(AnimationClip)));
            clip->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
            clip->SetName(name);
            Vector3Curve curve;
            for (float t : {0.0f, 2.0f})
                curve.curve.AddKey(KeyframeTpl<Vector3f>(t, Vector3f(t, 0, 0)));
            clip->GetPositionCurves().push_back(curve);
            m_Clips.push_back(clip);
        }
    }
    ~ObservedAnimationTest() override
    {
        for (GameObject* object : m_Objects)
            DestroyObjectImmediateChecked(object);
        for (AnimationClip* clip : m_Clips)
            DestroySingleObject(clip);
        GetGlobalManagerTable().m_Managers[kAnimationManagerIndex] = nullptr;
        DestroySingleObject(m_AnimationManager);
    }

    // A view (scene ID 1, delta-compressed) observing an Animation of both clips.
    NetworkView& MakeView(const char* name)
    {
        GameObject* object = CreateGameObject(name, "Transform", nullptr);
        m_Objects.push_back(object);
        std::string error;
        Animation& animation = *static_cast<Animation*>(AddComponent(*object, ClassID(Animation), nullptr, &error));
        animation.SetPlayAutomatically(false);
        Animation::Animations clips;
        for (AnimationClip* clip : m_Clips)
            clips.push_back(PPtr<AnimationClip>(clip));
        animation.SetClips(clips);
        NetworkView& view = *static_cast<NetworkView*>(AddComponent(*object, ClassID(NetworkView), nullptr, &error));
        view.SetStateSynchronization(kStateReliableDeltaCompressed);
        view.SetViewID(NetworkViewID::Scene(1, 0));
        view.SetObserved(&animation);
        return view;
    }
    static Animation& AnimationOf(NetworkView& view) { return *view.GetGameObject().QueryComponent<Animation>(); }

    // Packs the sender's state against its last record and hands the message to the
    // receiver; the packer's written flag.
    bool Send(NetworkView& sender, NetworkView& receiver, uint8_t messageID)
    {
        BitStream stream;
        std::vector<uint8_t> record;
        const bool written = sender.PackState(stream, m_Record.data(), int(m_Record.size()), &record, messageID);
        if (written)
            m_Record = record;
        uint8_t timestampID = 0, id = 0;
        uint64_t time = 0;
        NetworkViewID viewID;
        EXPECT_TRUE(stream.Read(timestampID) && stream.Read(time) && stream.Read(id) && viewID.Read(stream));
        EXPECT_EQ(viewID, NetworkViewID::Scene(1, 0));
        NetworkMessageInfo info;
        info.viewID = viewID;
        if (written)
            receiver.UnpackState(stream, info, id);
        return written;
    }

    NetworkTestEnvironment m_Environment;
    AnimationManager* m_AnimationManager = nullptr;
    std::vector<AnimationClip*> m_Clips;
    std::vector<GameObject*> m_Objects;
    std::vector<uint8_t> m_Record;
};
} // namespace

TEST_F(ObservedAnimationTest, TheStatesEnabledFlagWeightAndTimeTravelInStateOrderAndSmallChangesWait)
{
    NetworkView& sender = MakeView("sender");
    NetworkView& receiver = MakeView("receiver");
    Animation& from = AnimationOf(sender);
    Animation& to = AnimationOf(receiver);
    from.BuildAnimationStates();
    ASSERT_EQ(from.GetStateCount(), 2);
    AnimationState& walk = *from.GetState("walk");
    walk.SetEnabled(true);
    walk.SetWeight(0.75f);
    walk.SetTime(0.5);
    ASSERT_EQ(to.GetStateCount(), 0);

    // The initial state: the receiver builds its states and takes the sender's values.
    ASSERT_TRUE(Send(sender, receiver, kMsgStateInitial));
    ASSERT_EQ(to.GetStateCount(), 2);
    EXPECT_TRUE(to.GetState("walk")->GetEnabled());
    EXPECT_FLOAT_EQ(to.GetState("walk")->GetWeight(), 0.75f);
    EXPECT_DOUBLE_EQ(to.GetState("walk")->GetTime(), 0.5);
    EXPECT_FALSE(to.GetState("run")->GetEnabled());
    EXPECT_FLOAT_EQ(to.GetState("run")->GetWeight(), 0.0f);

    // Unchanged, nothing is written; a time change below 0.01 is held back, and once the
    // changes add up past it the whole change is sent.
    EXPECT_FALSE(Send(sender, receiver, kMsgStateUpdate));
    walk.SetTime(0.506);
    EXPECT_FALSE(Send(sender, receiver, kMsgStateUpdate));
    EXPECT_DOUBLE_EQ(to.GetState("walk")->GetTime(), 0.5);
    walk.SetTime(0.512);
    EXPECT_TRUE(Send(sender, receiver, kMsgStateUpdate));
    EXPECT_NEAR(to.GetState("walk")->GetTime(), 0.512, 1e-6);

    // The second state's flag and weight; the first keeps what it had.
    AnimationState& run = *from.GetState("run");
    run.SetEnabled(true);
    run.SetWeight(0.25f);
    EXPECT_TRUE(Send(sender, receiver, kMsgStateUpdate));
    EXPECT_TRUE(to.GetState("run")->GetEnabled());
    EXPECT_FLOAT_EQ(to.GetState("run")->GetWeight(), 0.25f);
    EXPECT_FLOAT_EQ(to.GetState("walk")->GetWeight(), 0.75f);
}

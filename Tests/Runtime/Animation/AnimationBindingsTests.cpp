/*
 * Checks how AnimationBindings turns the curves of clips into property slots below a root
 * transform, and what sampling them then writes. Each test fills clips by hand, puts them into
 * states, calls Rebuild and looks at the slots, the curve pointers of each state and the channel
 * mask, or samples and reads the transforms back. Clips must have their curves before Rebuild,
 * because the states then hold pointers straight into the curve vectors of the clips.
 */
#include "Runtime/Animation/AnimationBindings.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/GameObjectTestUtility.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "CurveTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// A root with a child "arm", clips made and destroyed with the fixture.
class BindingsTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        m_Root = AddNew<Transform>(*MakeGameObject("root"));
        m_Arm = AddNew<Transform>(*MakeGameObject("arm"));
        m_Arm->SetParent(m_Root);
    }
    void TearDown() override
    {
        // The states go before the clips, since each was initialised with a pointer to one of
        // them.
        m_States.clear();
        for (AnimationClip* clip : m_Clips)
            DestroySingleObject(clip);
        GameObjectTest::TearDown();
    }

    // The fixture keeps the pointer and destroys the clip, so the reference stays valid however
    // many clips follow.
    AnimationClip& NewClip()
    {
        AnimationClip* clip = NewObject<AnimationClip>();
        clip->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
        m_Clips.push_back(clip);
        return *clip;
    }
    // Moves from one value at time 0 to the other at time 1; with oneKey the second key is left
    // out and its value goes unused.
    static void AddPosition(AnimationClip& clip, const char* path, Vector3f from, Vector3f to, bool oneKey = false)
    {
        Vector3Curve curve;
        curve.path = path;
        curve.curve.AddKey(KeyframeTpl<Vector3f>(0.0f, from));
        if (!oneKey)
            curve.curve.AddKey(KeyframeTpl<Vector3f>(1.0f, to));
        clip.GetPositionCurves().push_back(curve);
    }
    // A float curve of the Transform as stored data may hold one (SetCurve would make it a
    // position curve).
    static void AddFloat(AnimationClip& clip, const char* path, const char* attribute, float from, float to)
    {
        FloatCurve curve;
        curve.path = path;
        curve.attribute = attribute;
        curve.classID = 4;
        curve.curve = MakeCurve({MakeKey(0.0f, from), MakeKey(1.0f, to)});
        clip.GetFloatCurves().push_back(curve);
    }
    // The state is enabled at full weight without a fade and starts at time 0, so a test that
    // wants the end of a curve sets the time to 1. The reference survives further calls, as the
    // vector holds only pointers.
    AnimationState& AddState(AnimationClip& clip)
    {
        m_States.emplace_back(new AnimationState());
        AnimationState& state = *m_States.back();
        state.Init("s", &clip, 0.0, int(WrapMode::Once), false);
        state.SetEnabled(true, 0.0);
        state.SetWeightImmediate(1.0f, false);
        return state;
    }
    // Must follow the last AddState and precede Sample, which passes the same pointer list in the
    // same order.
    void Rebuild()
    {
        m_Pointers.clear();
        for (auto& s : m_States)
            m_Pointers.push_back(s.get());
        m_Bindings.Rebuild(m_Root, m_Pointers.data(), int(m_Pointers.size()));
    }
    void Sample() { m_Bindings.Sample(m_Pointers.data(), int(m_Pointers.size()), false); }
    CurveID PositionID(const char* path)
    {
        CurveID id;
        id.path = path;
        id.classID = 4;
        id.attribute = "m_LocalPosition";
        // Hashed from the same three values as the fields above, so key and hash agree.
        id.hash = HashCurveID(path, "m_LocalPosition", 4);
        return id;
    }

    Transform* m_Root = nullptr;
    Transform* m_Arm = nullptr;
    std::vector<AnimationClip*> m_Clips;
    std::vector<std::unique_ptr<AnimationState>> m_States;
    std::vector<AnimationState*> m_Pointers;
    AnimationBindings m_Bindings;
};
}

TEST_F(BindingsTest, TwoClipsOfOnePositionShareASlot)
{
    AnimationClip& a = NewClip();
    AnimationClip& b = NewClip();
    AddPosition(a, "arm", Vector3f(0, 0, 0), Vector3f(1, 0, 0));
    AddPosition(b, "arm", Vector3f(0, 0, 0), Vector3f(0, 1, 0));
    AnimationState& first = AddState(a);
    AnimationState& second = AddState(b);
    Rebuild();
    ASSERT_EQ(m_Bindings.GetCurves().size(), 1u);
    EXPECT_EQ(m_Bindings.SlotOf(PositionID("arm")), 0);
    // The slot is shared but the curves are not: at index 0 each state points into its own clip.
    EXPECT_EQ(first.GetCurves()[0], &a.GetPositionCurves()[0].curve);
    EXPECT_EQ(second.GetCurves()[0], &b.GetPositionCurves()[0].curve);
    EXPECT_EQ(m_Bindings.GetTransformChannelMask(), int(kPositionChanged));
    // The arm is the topmost animated transform.
    EXPECT_EQ(m_Bindings.GetAffectedTransforms(), std::vector<Transform*>{m_Arm});
}

TEST_F(BindingsTest, APathToNoChildDropsOnlyItsProperty)
{
    AnimationClip& clip = NewClip();
    AddPosition(clip, "leg", Vector3f(0, 0, 0), Vector3f(1, 0, 0));
    AddPosition(clip, "arm", Vector3f(0, 0, 0), Vector3f(2, 0, 0));
    // Time 1 is the last key, so a bound curve gives its end value.
    AddState(clip).SetTime(1.0);
    Rebuild();
    ASSERT_EQ(m_Bindings.GetCurves().size(), 1u);
    EXPECT_EQ(m_Bindings.SlotOf(PositionID("leg")), -1);
    // The arm's curve is second in the clip yet gets slot 0: the dropped path leaves no gap.
    EXPECT_EQ(m_Bindings.SlotOf(PositionID("arm")), 0);
    Sample();
    EXPECT_EQ(m_Arm->GetLocalPosition(), Vector3f(2, 0, 0));
}

TEST_F(BindingsTest, ASingleKeyCurveNeverWrites)
{
    AnimationClip& clip = NewClip();
    AddPosition(clip, "arm", Vector3f(5, 5, 5), Vector3f(), true);
    // A position unlike the key's (5, 5, 5), so that a write would show.
    m_Arm->SetLocalPosition(Vector3f(1, 2, 3));
    AddState(clip);
    Rebuild();
    ASSERT_EQ(m_Bindings.GetCurves().size(), 1u);  // its property has a slot
    EXPECT_EQ(m_States[0]->GetCurves()[0], nullptr);  // but nothing drives it
    Sample();
    EXPECT_EQ(m_Arm->GetLocalPosition(), Vector3f(1, 2, 3));
}

TEST_F(BindingsTest, APositionComponentOnTheTransformIsAFloatFieldWithThePositionBit)
{
    AnimationClip& clip = NewClip();
    AddFloat(clip, "arm", "m_LocalPosition.x", 0.0f, 4.0f);
    AddState(clip).SetTime(1.0);
    Rebuild();
    ASSERT_EQ(m_Bindings.GetCurves().size(), 1u);
    // The slot is a plain float, not a position, yet the mask must still report that the position
    // changes.
    EXPECT_EQ(BoundCurveKindOf(m_Bindings.GetCurves()[0].type), kBindFloat);
    EXPECT_EQ(m_Bindings.GetTransformChannelMask(), int(kPositionChanged));
    Sample();
    EXPECT_EQ(m_Arm->GetLocalPosition().x, 4.0f);
}

TEST_F(BindingsTest, MixingTransformsKeepTransformCurvesButNotFloatCurves)
{
    AnimationClip& clip = NewClip();
    AddPosition(clip, "", Vector3f(0, 0, 0), Vector3f(1, 0, 0));
    AddPosition(clip, "arm", Vector3f(0, 0, 0), Vector3f(2, 0, 0));
    AddFloat(clip, "", "m_LocalPosition.y", 0.0f, 3.0f);
    AnimationState& state = AddState(clip);
    state.AddMixingTransform(*m_Arm, false);
    state.SetTime(1.0);
    Rebuild();
    ASSERT_EQ(m_Bindings.GetCurves().size(), 3u);
    // With the arm as the only mixing transform the root's position keeps its slot, but this state
    // has no curve in it.
    EXPECT_EQ(state.GetCurves()[m_Bindings.SlotOf(PositionID(""))], nullptr);
    EXPECT_NE(state.GetCurves()[m_Bindings.SlotOf(PositionID("arm"))], nullptr);
    Sample();
    EXPECT_EQ(m_Arm->GetLocalPosition(), Vector3f(2, 0, 0));
    // Only y moves, by the float curve; the root's position curve would have set x to 1.
    EXPECT_EQ(m_Root->GetLocalPosition(), Vector3f(0, 3, 0));
    // The root is animated (by its float curve), so it alone is told.
    EXPECT_EQ(m_Bindings.GetAffectedTransforms(), std::vector<Transform*>{m_Root});
}

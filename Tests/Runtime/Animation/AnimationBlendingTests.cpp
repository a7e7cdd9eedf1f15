/*
 * Checks how BlendStates mixes the curves of several animation states into bound targets, and how
 * ComputeLayerWeights shares the weight among layers. A test adds states, gives them curves by
 * slot, binds each slot to a local variable and reads that variable after the blend. Slot n of a
 * state belongs to element n of the bound curves, so both need the same count. Targets start at
 * values the blend should not produce wherever a missing write has to show.
 */
#include "Runtime/Animation/AnimationBlending.h"
#include "Runtime/Animation/AnimationState.h"
#include "ClipTestSupport.h"
#include "CurveTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
// States over one clip, each with its own constant curves into bound curves of plain memory.
class BlendTest : public ClipTest
{
protected:
    void SetUp() override
    {
        ClipTest::SetUp();
        // One clip serves all the states; what they play comes from SetCurve, not from the clip.
        m_Clip = &NewClip();
    }

    AnimationState& AddState(int layer, float weight, int slots, int blendMode = kBlendMode)
    {
        m_States.emplace_back(new AnimationState());
        AnimationState& state = *m_States.back();
        state.Init("s", m_Clip, 0.0, int(WrapMode::Once), false);
        state.SetEnabled(true, 0.0);
        state.SetWeightImmediate(weight, false);
        state.SetLayer(layer);
        state.SetBlendMode(blendMode);
        // The slots must exist before a test calls SetCurve on them.
        state.AllocateCurves(slots);
        return state;
    }

    // Equal keys at 0 and 1 give the value at time 0, where a new state stands. The fixture owns
    // the curve because the state is handed only a pointer.
    const AnimationCurve* Constant(float value)
    {
        m_Floats.emplace_back(new AnimationCurve(MakeCurve({MakeKey(0.0f, value), MakeKey(1.0f, value)})));
        return m_Floats.back().get();
    }
    const AnimationCurveQuat* Rotation(Quaternionf from, Quaternionf to)
    {
        m_Rotations.emplace_back(new AnimationCurveQuat());
        m_Rotations.back()->AddKey(KeyframeTpl<Quaternionf>(0.0f, from));
        m_Rotations.back()->AddKey(KeyframeTpl<Quaternionf>(1.0f, to));
        return m_Rotations.back().get();
    }

    // Passes the states in the order they were added; the tests add higher layers first.
    void Blend(std::vector<BoundCurve>& curves)
    {
        std::vector<AnimationState*> states;
        for (auto& s : m_States)
            states.push_back(s.get());
        BlendStates(states.data(), int(states.size()), curves.data(), int(curves.size()));
    }

    // The target is a bare pointer, so the variable must outlive the blend.
    static BoundCurve FloatTarget(float* value, int kind = kBindFloat)
    {
        BoundCurve curve;
        curve.target = value;
        curve.type = MakeBoundCurveType(kind, 0, 0);
        return curve;
    }

    AnimationClip* m_Clip = nullptr;
    std::vector<std::unique_ptr<AnimationState>> m_States;
    std::vector<std::unique_ptr<AnimationCurve>> m_Floats;
    std::vector<std::unique_ptr<AnimationCurveQuat>> m_Rotations;
};
}

TEST_F(BlendTest, LayersTakeWeightFromTheTopAndOneLayerIsRenormalised)
{
    struct
    {
        int layerA;
        float weightA, valueA;
        int layerB;
        float weightB, valueB;
        float expected;
    } cases[] = {
        {1, 1.0f, 10.0f, 0, 1.0f, 20.0f, 10.0f},                          // layer 1 only
        {1, 0.4f, 10.0f, 0, 1.0f, 20.0f, 0.4f * 10.0f + 0.6f * 20.0f},   // 0.4 and 0.6
        {0, 0.5f, 3.0f, 0, 0.25f, 6.0f, 3.0f * 2.0f / 3.0f + 6.0f / 3.0f},  // 2/3 and 1/3
        {0, 0.3f, 5.0f, 0, 0.0f, 9.0f, 5.0f},                             // one state drives fully
    };
    for (const auto& c : cases)
    {
        // Drops the states of the previous case, which would otherwise join this blend.
        m_States.clear();
        AddState(c.layerA, c.weightA, 1).SetCurve(0, Constant(c.valueA));
        AddState(c.layerB, c.weightB, 1).SetCurve(0, Constant(c.valueB));
        float value = -1.0f;
        std::vector<BoundCurve> curves = {FloatTarget(&value)};
        Blend(curves);
        // In the second case layer 1 takes 0.4 and leaves 0.6, giving 4 + 12 = 16. In the third,
        // the weights 0.5 and 0.25 are divided by their sum 0.75, giving 2 + 2 = 4.
        EXPECT_NEAR(value, c.expected, 1e-5) << c.weightA << " " << c.weightB;
    }
}

TEST_F(BlendTest, LayerWeightsByTheRule)
{
    // No slots are needed, since the contributes array says which states have a curve.
    AddState(2, 0.25f, 0);
    AddState(1, 0.5f, 0);
    AddState(1, 0.75f, 0);
    AddState(0, 1.0f, 0);
    std::vector<AnimationState*> states;
    for (auto& s : m_States)
        states.push_back(s.get());
    bool contributes[4] = {true, true, true, true};
    float weights[4];
    ComputeLayerWeights(states.data(), 4, contributes, weights);
    // Layer 2 keeps 0.25; layer 1 sums 1.25 and shares the 0.75 left by its sum; nothing is
    // left for layer 0.
    EXPECT_NEAR(weights[0], 0.25f, 1e-6);
    // 0.3 here and 0.45 for the next state, which with layer 2's 0.25 make 1.
    EXPECT_NEAR(weights[1], 0.75f * 0.5f / 1.25f, 1e-6);
    EXPECT_NEAR(weights[2], 0.75f * 0.75f / 1.25f, 1e-6);
    EXPECT_EQ(weights[3], 0.0f);
    // A state without a curve for the property takes nothing and leaves its layer's share.
    contributes[0] = false;
    ComputeLayerWeights(states.data(), 4, contributes, weights);
    EXPECT_EQ(weights[0], 0.0f);
    // With layer 2 out, layer 1 has the whole weight to share: 0.5 / 1.25 = 0.4 and 0.75 / 1.25 =
    // 0.6.
    EXPECT_NEAR(weights[1], 0.4f, 1e-6);
    EXPECT_NEAR(weights[2], 0.6f, 1e-6);
}

TEST_F(BlendTest, OppositeQuaternionsBlendToOneRotation)
{
    // A quaternion and its negative are the same rotation, but added at equal weights they would
    // cancel to zero. The blend has to flip one of them, and the result keeps the sign of the
    // first state.
    Quaternionf q(0.0f, 0.6f, 0.0f, 0.8f);
    Quaternionf minusQ(0.0f, -0.6f, 0.0f, -0.8f);
    AddState(0, 0.5f, 1).SetCurve(0, Rotation(q, q));
    AddState(0, 0.5f, 1).SetCurve(0, Rotation(minusQ, minusQ));
    Quaternionf target(0, 0, 0, 1);
    BoundCurve curve;
    curve.target = &target;
    curve.type = MakeBoundCurveType(kBindTransformRotation, 0, 0);
    std::vector<BoundCurve> curves = {curve};
    Blend(curves);
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(target[k], q[k], 1e-6) << k;
}

TEST_F(BlendTest, AnAdditiveStateAddsItsWeightOfItsTurn)
{
    const float half = std::sqrt(0.5f);
    Quaternionf identity(0, 0, 0, 1), quarterTurn(0.0f, half, 0.0f, half);  // 90° about y
    // The base state holds the identity at full weight, so whatever turn comes out is the additive
    // state's.
    AddState(0, 1.0f, 1).SetCurve(0, Rotation(identity, identity));
    AnimationState& additive = AddState(0, 0.5f, 1, kAdditiveMode);
    additive.SetCurve(0, Rotation(identity, quarterTurn));
    // At time 1 the additive curve is a full quarter turn away from its first key.
    additive.SetTime(1.0);
    Quaternionf target(0, 0, 0, 1);
    BoundCurve curve;
    curve.target = &target;
    curve.type = MakeBoundCurveType(kBindTransformRotation, 0, 0);
    std::vector<BoundCurve> curves = {curve};
    Blend(curves);
    // Halfway by normalised linear interpolation: 45° about y.
    const double angle = 3.14159265358979 / 8.0;
    EXPECT_NEAR(target.x, 0.0, 1e-6);
    // A quaternion holds half the angle, so 45° appears as the sine and cosine of 22.5°, about
    // 0.383 and 0.924.
    EXPECT_NEAR(target.y, std::sin(angle), 1e-6);
    EXPECT_NEAR(target.z, 0.0, 1e-6);
    EXPECT_NEAR(target.w, std::cos(angle), 1e-6);
}

TEST_F(BlendTest, ThirtyThreeStatesGiveWhatThirtyTwoDo)
{
    // One layer, weights 0.1 … 3.3 and values 1 … 33: the weighted mean, by either path.
    for (int count : {32, 33})
    {
        // 32 states are as many as a UInt32 mask has bits for; 33 are one more.
        m_States.clear();
        double weighted = 0.0, total = 0.0;
        for (int i = 1; i <= count; ++i)
        {
            float w = 0.1f * float(i);
            AddState(0, w, 1).SetCurve(0, Constant(float(i)));
            weighted += double(w) * i;
            total += w;
        }
        float value = 0.0f;
        std::vector<BoundCurve> curves = {FloatTarget(&value)};
        Blend(curves);
        // The mean is 65 / 3, about 21.67, for 32 states and 67 / 3, about 22.33, for 33. Losing
        // the last state would miss by far more than the tolerance.
        EXPECT_NEAR(value, weighted / total, 1e-4) << count;
    }
}

TEST_F(BlendTest, ABoolIsTrueExactlyOutsideAThousandth)
{
    struct
    {
        float value;
        UInt8 expected;
    } cases[] = {{0.0f, 0}, {0.001f, 0}, {-0.001f, 0}, {0.0011f, 1}, {-0.0011f, 1}, {0.7f, 1}};
    // The bound itself counts as false on both sides of zero; only values beyond it are true.
    for (const auto& c : cases)
    {
        m_States.clear();
        AddState(0, 1.0f, 1).SetCurve(0, Constant(c.value));
        // Neither 0 nor 1, so both results have to be written.
        UInt8 flag = 7;
        BoundCurve curve;
        curve.target = &flag;
        curve.type = MakeBoundCurveType(kBindFloatToBool, 0, 0);
        std::vector<BoundCurve> curves = {curve};
        Blend(curves);
        EXPECT_EQ(flag, c.expected) << c.value;
    }
}

TEST_F(BlendTest, StatesBelowTheThresholdOrWithoutACurveLeaveTheTarget)
{
    AddState(0, 1e-4f, 2).SetCurve(0, Constant(5.0f));  // not above the threshold
    AddState(0, 1.0f, 2).SetCurve(1, Constant(7.0f));   // a curve for slot 1 only
    float first = -1.0f, second = -1.0f;
    std::vector<BoundCurve> curves = {FloatTarget(&first), FloatTarget(&second)};
    Blend(curves);
    // Slot 0 has a curve only in the state that is too weak, so nothing may write it.
    EXPECT_EQ(first, -1.0f);
    EXPECT_EQ(second, 7.0f);
}

TEST_F(BlendTest, ALoneStateWritesEveryKindItAnimatesAtTheFullWeight)
{
    // Weight 0.3 alone is renormalised to 1. The rotation's keys are not unit: the target gets
    // it normalised.
    AnimationState& state = AddState(0, 0.3f, 5);
    // The state stays at time 0, so the first key counts: (0, 0, 0, 2) normalised is the identity.
    state.SetCurve(0, Rotation(Quaternionf(0.0f, 0.0f, 0.0f, 2.0f), Quaternionf(0.0f, 0.0f, 2.0f, 0.0f)));
    AnimationCurveVec3 position;
    position.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(1.0f, -2.0f, 3.5f)));
    position.AddKey(KeyframeTpl<Vector3f>(1.0f, Vector3f(5.0f, 5.0f, 5.0f)));
    // A local curve will do here, as it outlives the call to Blend.
    state.SetCurve(1, &position);
    state.SetCurve(2, Constant(4.5f));
    state.SetCurve(4, Constant(8.0f));  // into an unbound slot

    Quaternionf rotation(9.0f, 9.0f, 9.0f, 9.0f);
    Vector3f where(-1.0f, -1.0f, -1.0f);
    float value = -1.0f, untouched = -1.0f, unbound = -1.0f;
    BoundCurve rotationTarget, positionTarget;
    rotationTarget.target = &rotation;
    rotationTarget.type = MakeBoundCurveType(kBindTransformRotation, 0, 0);
    positionTarget.target = &where;
    positionTarget.type = MakeBoundCurveType(kBindTransformPosition, 0, 0);
    std::vector<BoundCurve> curves = {rotationTarget, positionTarget, FloatTarget(&value), FloatTarget(&untouched),
                                      FloatTarget(&unbound, kUnbound)};
    // A leftover mask on the slot without a curve, which the blend has to reset to 0.
    curves[3].stateMask = 7;  // stale
    Blend(curves);

    EXPECT_EQ(rotation, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(where, Vector3f(1.0f, -2.0f, 3.5f));
    EXPECT_EQ(value, 4.5f);
    EXPECT_EQ(untouched, -1.0f);  // the state has no curve for it
    EXPECT_EQ(unbound, -1.0f);
    // Bit 0 stands for the only state. The last slot has it too although it is unbound: the mask
    // tells which states have a curve there, not whether anything was written.
    const UInt32 masks[] = {1, 1, 1, 0, 1};
    for (size_t slot = 0; slot < curves.size(); ++slot)
        EXPECT_EQ(curves[slot].stateMask, masks[slot]) << slot;
}

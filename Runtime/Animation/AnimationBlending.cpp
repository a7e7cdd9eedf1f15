/*
 * Computes each bound property's value from the playing states and writes it straight into its
 * target. BlendStates first mixes the ordinary states, with shares from ComputeLayerWeights, using
 * a shorter route when just one is active; BlendAdditive then reads those results back and adds
 * its offsets. States must arrive with equal layers side by side and higher layers first, because
 * the layer weighting goes by neighbours. Components whose plain fields were written are awoken
 * once per run of slots, and the last run needs an explicit flush.
 */
#include "Runtime/Animation/AnimationBlending.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Graphics/Transform/Transform.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
// Scratch arrays of a sample: on the stack for ordinary counts, on the heap past them.
template<class T, int N>
class Scratch
{
public:
    // A count of exactly N still fits the stack array. Numbers, flags and pointers start
    // uninitialised in either storage, so callers must write an element before reading it.
    explicit Scratch(int count)
    {
        if (count > N)
        {
            m_Heap.reset(new T[size_t(count)]);
            m_Data = m_Heap.get();
        }
    }
    T& operator[](int i) { return m_Data[i]; }
    T* data() { return m_Data; }

private:
    T m_Stack[N];
    T* m_Data = m_Stack;
    std::unique_ptr<T[]> m_Heap;
};

const int kStackStates = 64;

bool IsCandidate(const AnimationState& state, int blendMode)
{
    // A state that no rebuild has reached has no curve array and is passed over, which lets the
    // later code index the array without a null check.
    return state.GetClip() && state.GetEnabled() && state.GetWeight() > kSampleWeightThreshold &&
           state.GetBlendMode() == blendMode && state.GetCurves();
}

template<class Curve> Curve& CurveOf(const AnimationState& state, int slot)
{
    // The cast is unchecked: the caller has to choose the curve type from the slot's kind and must
    // already know that the state's entry for the slot is not null.
    return *static_cast<Curve*>(const_cast<void*>(state.GetCurves()[slot]));
}

// Tells a written component once per run of slots writing it.
class PendingAwake
{
public:
    void Wrote(Object* object)
    {
        // A change of component ends the run and wakes the previous one after all its writes.
        // Slots writing A, A, B, A wake A, B and A again, so keeping a component's slots adjacent
        // saves calls.
        if (object != m_Pending)
            Flush();
        m_Pending = object;
    }
    void Flush()
    {
        if (m_Pending)
            m_Pending->Awake(kDefaultAwakeFromLoad);
        m_Pending = nullptr;
    }

private:
    Object* m_Pending = nullptr;
};

void WriteFloat(BoundCurve& curve, float value, PendingAwake& awake)
{
    BoundTarget target;
    target.target = curve.target;
    target.type = curve.type;
    target.targetObject = curve.targetObject;
    target.materialIndex = curve.materialIndex;
    target.instance = curve.instance;
    WriteBoundFloat(target, value);
    int kind = BoundCurveKindOf(curve.type);
    // Other kinds are written by the same call but don't wake their component here.
    if (kind == kBindFloat || kind == kBindFloatToBool)
        awake.Wrote(curve.targetObject);
}

// The weighted sum of the contributing states' values into one slot.
void BlendSlot(BoundCurve& curve, int slot, AnimationState* const* states, int count, const bool* contributes,
               const float* weights, bool skipLight, PendingAwake& awake)
{
    const int kind = BoundCurveKindOf(curve.type);
    bool any = false;
    if (kind == kBindTransformRotation)
    {
        Quaternionf sum(0.0f, 0.0f, 0.0f, 0.0f);
        for (int i = 0; i < count; ++i)
        {
            // When more than 32 states are active this also leaves out shares at or below the
            // threshold. The weights passed in are already normalised for this slot.
            if (!contributes[i] || (skipLight && !(weights[i] > kSampleWeightThreshold)))
                continue;
            // The sum starts at zero, so the first rotation has a dot product of 0 and keeps its
            // sign. Without the flip, (0, 0, 0, 1) and (0, 0, 0, −1) at equal weights would cancel
            // to nothing although they are the same rotation.
            Quaternionf q = CurveOf<AnimationCurveQuat>(*states[i], slot).EvaluateHoldingEnds(states[i]->GetWrappedTime());
            // q and −q are one rotation: each joins the hemisphere of what is summed so far.
            if (Dot(q, sum) < 0.0f)
                q = q * -1.0f;
            sum = sum + q * weights[i];
            any = true;
        }
        // With no contributor left the target keeps its value; otherwise normalising restores unit
        // length, which a weighted sum of differing rotations loses.
        if (any)
            *static_cast<Quaternionf*>(curve.target) = NormalizeSafe(sum);
        return;
    }
    if (kind == kBindTransformPosition || kind == kBindTransformScale)
    {
        Vector3f sum(0.0f, 0.0f, 0.0f);
        for (int i = 0; i < count; ++i)
        {
            if (!contributes[i] || (skipLight && !(weights[i] > kSampleWeightThreshold)))
                continue;
            sum += CurveOf<AnimationCurveVec3>(*states[i], slot).EvaluateHoldingEnds(states[i]->GetWrappedTime()) *
                   weights[i];
            any = true;
        }
        if (!any)
            return;
        *static_cast<Vector3f*>(curve.target) = sum;
        // The raw write bypasses the transform, so what it derives from its scale has to be
        // refreshed from the new value.
        if (kind == kBindTransformScale)
            static_cast<Transform*>(curve.targetObject)->RecalculateScaleKind(sum);
        return;
    }
    if (kind == kUnbound)
        return;
    float sum = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        if (!contributes[i] || (skipLight && !(weights[i] > kSampleWeightThreshold)))
            continue;
        sum += CurveOf<AnimationCurve>(*states[i], slot).EvaluateHoldingEnds(states[i]->GetWrappedTime()) * weights[i];
        any = true;
    }
    if (any)
        WriteFloat(curve, sum, awake);
}

// BlendSlot for a single blending state of the given weight, each slot's value the sum of
// its one term (zero plus value times weight, the same arithmetic), without the walk over
// contributors and the running sums in memory that a loop of one costs per slot.
void BlendOneState(const AnimationState& state, float weight, BoundCurve* curves, int curveCount)
{
    const void* const* stateCurves = state.GetCurves();
    // All slots are evaluated at one time, so it is read once. The caller has already checked that
    // the state has a curve array.
    const float time = state.GetWrappedTime();
    PendingAwake awake;
    for (int slot = 0; slot < curveCount; ++slot)
    {
        BoundCurve& curve = curves[slot];
        const void* source = stateCurves[slot];
        // The lone state is index 0, so bit 0 is the same mask the general path would store.
        curve.stateMask = source ? 1u : 0u;
        if (!source)
            continue;
        const int kind = BoundCurveKindOf(curve.type);
        if (kind == kBindTransformRotation)
        {
            const Quaternionf q = CurveOf<AnimationCurveQuat>(state, slot).EvaluateHoldingEnds(time);
            *static_cast<Quaternionf*>(curve.target) = NormalizeSafe(Quaternionf(0.0f, 0.0f, 0.0f, 0.0f) + q * weight);
        }
        else if (kind == kBindTransformPosition || kind == kBindTransformScale)
        {
            Vector3f sum(0.0f, 0.0f, 0.0f);
            sum += CurveOf<AnimationCurveVec3>(state, slot).EvaluateHoldingEnds(time) * weight;
            *static_cast<Vector3f*>(curve.target) = sum;
            if (kind == kBindTransformScale)
                static_cast<Transform*>(curve.targetObject)->RecalculateScaleKind(sum);
        }
        else if (kind != kUnbound)
        {
            // The added zero matters for a result of −0, which becomes +0 just as it would in a
            // running sum.
            const float value = 0.0f + CurveOf<AnimationCurve>(state, slot).EvaluateHoldingEnds(time) * weight;
            WriteFloat(curve, value, awake);
        }
    }
    awake.Flush();
}

void BlendAdditive(AnimationState* const* states, int count, BoundCurve* curves, int curveCount)
{
    Scratch<AnimationState*, kStackStates> additive(count);
    int n = 0;
    for (int i = 0; i < count; ++i)
        if (IsCandidate(*states[i], kAdditiveMode))
            additive[n++] = states[i];
    // Past this point the additive states are applied in their given order, which matters for
    // rotations because their products don't commute.
    if (n == 0)
        return;
    for (int slot = 0; slot < curveCount; ++slot)
    {
        BoundCurve& curve = curves[slot];
        const int kind = BoundCurveKindOf(curve.type);
        if (kind == kBindTransformRotation)
        {
            // Starts from the target's present value, which the ordinary blend has already written
            // wherever it had a contributor.
            Quaternionf value = *static_cast<Quaternionf*>(curve.target);
            bool any = false;
            for (int i = 0; i < n; ++i)
            {
                if (!additive[i]->GetCurves()[slot])
                    continue;
                AnimationCurveQuat& c = CurveOf<AnimationCurveQuat>(*additive[i], slot);
                float w = std::clamp(additive[i]->GetWeight(), 0.0f, 1.0f);
                Quaternionf q = c.EvaluateHoldingEnds(additive[i]->GetWrappedTime());
                // The offset is the rotation from the first key to the current time, so a clip
                // standing at its first key adds nothing. Key 0 exists because Rebuild gives
                // states no curve of fewer than two keys.
                Quaternionf d = Conjugate(c.GetKey(0).value) * q;
                // Fades the offset from identity by the state's own weight, clamped to 0..1.
                // Additive weights are not shared out between states: two at weight 1 both apply
                // in full.
                value = value * Lerp(Quaternionf::identity(), d, w);
                any = true;
            }
            if (any)
                *static_cast<Quaternionf*>(curve.target) = NormalizeSafe(value);
        }
        else if (kind == kBindTransformPosition || kind == kBindTransformScale)
        {
            Vector3f value = *static_cast<Vector3f*>(curve.target);
            bool any = false;
            for (int i = 0; i < n; ++i)
            {
                if (!additive[i]->GetCurves()[slot])
                    continue;
                AnimationCurveVec3& c = CurveOf<AnimationCurveVec3>(*additive[i], slot);
                float w = std::clamp(additive[i]->GetWeight(), 0.0f, 1.0f);
                // The same offset from the first key, for vectors: a first key of 2, a current
                // value of 5 and a weight of 0.5 add 1.5.
                value += (c.EvaluateHoldingEnds(additive[i]->GetWrappedTime()) - c.GetKey(0).value) * w;
                any = true;
            }
            if (!any)
                continue;
            *static_cast<Vector3f*>(curve.target) = value;
            if (kind == kBindTransformScale)
                static_cast<Transform*>(curve.targetObject)->RecalculateScaleKind(value);
        }
    }
}
}

// Shares out influence from the first layer down, then scales the shares to a sum of 1. A layer
// holding 0.25 above one holding 0.5 and 0.5 takes 0.25 and leaves 0.75, so the lower states get
// 0.375 each. Non-contributors get 0, and the caller supplies an array of count weights.
void ComputeLayerWeights(AnimationState* const* states, int count, const bool* contributes, float* weights)
{
    Scratch<int, kStackStates> group(count);
    Scratch<float, kStackStates> sums(count);
    int groups = 0;
    int lastLayer = 0;
    for (int i = 0; i < count; ++i)
    {
        weights[i] = 0.0f;
        if (!contributes[i])
            continue;
        // A new group starts whenever the layer differs from the previous contributor's, so a
        // layer split by another one would count as two. The first contributor needs its own test
        // because its layer may equal the initial value of 0.
        if (groups == 0 || states[i]->GetLayer() != lastLayer)
        {
            sums[groups] = 0.0f;
            ++groups;
            lastLayer = states[i]->GetLayer();
        }
        group[i] = groups - 1;
        sums[groups - 1] += states[i]->GetWeight();
    }
    Scratch<float, kStackStates> scales(groups);
    float remaining = 1.0f;
    for (int g = 0; g < groups; ++g)
    {
        // A layer summing to more than 1 is scaled down to what remains, while a lighter one keeps
        // its weights and lets the rest through. Two states of weight 1 get a scale of 0.5 each,
        // and the layers below get nothing.
        scales[g] = remaining / std::max(sums[g], 1.0f);
        remaining = remaining - remaining * sums[g];
        // A sum above 1 would make the remainder negative and give lower layers negative shares,
        // so it stops at zero.
        if (!(remaining > 0.0f))
            remaining = 0.0f;
    }
    float total = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        if (!contributes[i])
            continue;
        weights[i] = states[i]->GetWeight() * scales[group[i]];
        total += weights[i];
    }
    // Makes up for layers that don't fill the whole: two states at 0.3 in one layer end at 0.5
    // each. A total too small to divide by gives zero weights instead of huge ones.
    const float factor = total > 1e-4f ? 1.0f / total : 0.0f;
    for (int i = 0; i < count; ++i)
        weights[i] *= factor;
}

void BlendStates(AnimationState* const* states, int count, BoundCurve* curves, int curveCount)
{
    Scratch<AnimationState*, kStackStates> active(count);
    int n = 0;
    for (int i = 0; i < count; ++i)
        if (IsCandidate(*states[i], kBlendMode))
            active[n++] = states[i];

    if (n == 1)
    {
        // The weight of the one state in every slot it animates, as the general path finds it.
        const bool contributes = true;
        float weight = 0.0f;
        // Normalising brings a lone state up to about 1: a weight of 0.3 is divided by a total of
        // 0.3. A clip fading in alone therefore shows its full pose, not a fraction of it.
        ComputeLayerWeights(active.data(), 1, &contributes, &weight);
        BlendOneState(*active[0], weight, curves, curveCount);
    }
    else if (n > 0)
    {
        // Up to 32 states each slot's contributors are a mask, and slots of one mask share
        // their weights; past 32 every slot weighs its own contributors and leaves out those
        // whose share is not above the threshold.
        const bool fast = n <= kMaxFastPathStates;
        Scratch<bool, kStackStates> contributes(n);
        Scratch<float, kStackStates> weights(n);
        UInt32 previousMask = 0;
        bool haveWeights = false;
        PendingAwake awake;
        for (int slot = 0; slot < curveCount; ++slot)
        {
            BoundCurve& curve = curves[slot];
            UInt32 mask = 0;
            bool anyContributes = false;
            for (int i = 0; i < n; ++i)
            {
                contributes[i] = active[i]->GetCurves()[slot] != nullptr;
                anyContributes = anyContributes || contributes[i];
                // One bit per active state, so states 0 and 2 give mask 5. The shift is valid just
                // for indexes below 32, hence the limit on the fast path.
                if (fast && contributes[i])
                    mask |= 1u << i;
            }
            if (fast)
                curve.stateMask = mask;
            // The target is left untouched when no active state animates this slot.
            if (!anyContributes)
                continue;
            // Weights depend on which states contribute, so they are kept while neighbouring slots
            // have equal masks. Past the limit the mask stays 0 and can't tell slots apart, so the
            // weights are computed for each slot.
            if (!fast || !haveWeights || mask != previousMask)
            {
                ComputeLayerWeights(active.data(), n, contributes.data(), weights.data());
                previousMask = mask;
                haveWeights = true;
            }
            BlendSlot(curve, slot, active.data(), n, contributes.data(), weights.data(), !fast, awake);
        }
        // Wakes the component of the last run, which no later write would push out.
        awake.Flush();
    }
    // Must follow the ordinary blend, whose results it builds on; it also runs when no ordinary
    // state is active.
    BlendAdditive(states, count, curves, curveCount);
}

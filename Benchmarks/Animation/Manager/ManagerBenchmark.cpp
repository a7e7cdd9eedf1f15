// One animation manager update of 100 Animations, each playing one looping state over 20
// transforms (a position and a rotation curve each), beside the plain loop that is its floor:
// the same curves' segments found by std::upper_bound, evaluated with HermiteInterpolate and
// stored through the same targets. Both advance by 1/30 s an update. "x_plain" is update
// time / plain-loop time: the goal is at most 1.5; heap allocations per update are counted.
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform/Transform.h"

#include "Common/AllocationCounter.h"
#include "Common/LinkedClasses.h"
#include "Common/PairedTiming.h"
#include "Common/RunRecorder.h"
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace
{
// One timed pass of either side runs kUpdates updates, and the same constant divides the
// allocation count, so both loops and the counter must keep using it.
const int kAnimations = 100;
const int kBones = 20;
const int kKeys = 30;
const int kUpdates = 16;

// The keys' slopes are per second while the interpolation runs over s from 0 to 1, so each slope
// is multiplied by the segment's length: a slope of 0.5 over keys 0.1 s apart becomes a tangent of
// 0.05. Two keys at the same time would make dx zero; MakeClip spaces its keys evenly, so that
// does not arise here.
template<class T> T Hermite(const KeyframeTpl<T>& a, const KeyframeTpl<T>& b, float t)
{
    float dx = b.time - a.time;
    float s = (t - a.time) / dx;
    return HermiteInterpolate(s, a.value, a.outSlope * dx, b.inSlope * dx, b.value);
}

template<class T> T PlainEvaluate(const DynamicArray<KeyframeTpl<T>>& keys, float t)
{
    auto upper = std::upper_bound(keys.begin(), keys.end(), t,
                                  [](float time, const KeyframeTpl<T>& k) { return time < k.time; });
    // upper_bound gives the first key later than t, which is the segment's right end: with keys
    // every 0.1 s, t = 0.25 finds key 3 and uses keys 2 and 3. The clamp sends a t before the
    // first key to the first segment and a t at or past the last key to the last one. It needs at
    // least two keys, or its upper bound falls below its lower one.
    size_t r = std::clamp<size_t>(size_t(upper - keys.begin()), 1, keys.size() - 1);
    return Hermite(keys[r - 1], keys[r], t);
}

struct Scene
{
    AnimationManager* manager = nullptr;
    std::vector<AnimationClip*> clips;
    std::vector<Animation*> animations;
    double now = 0.0;

    Scene()
    {
        // The classes must be registered and initialised before the first CreateByClassID below,
        // which makes its objects by class ID.
        Object::ClearClassRegistry();
        RegisterLinkedClasses();
        Object::InitializeClasses();
        GameObject::InitializeMessageIdentifiers();
        GameObject::BuildMessageHandlerTable();
        Animation::InitializeClass();
        manager = static_cast<AnimationManager*>(Object::CreateByClassID(ClassID(AnimationManager)));
        // The manager is in the global table before any Animation is created, so code that looks
        // it up there gets the same manager that Update drives.
        GetGlobalManagerTable().m_Managers[kAnimationManagerIndex] = manager;
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> any(-1.0f, 1.0f);
        for (int a = 0; a < kAnimations; ++a)
        {
            // A few clips shared out, as a crowd of characters shares its walk cycles.
            if (a < 4)
                clips.push_back(MakeClip(rng, any, a));
            // Animations 0, 4, 8 and so on share clip 0, which gives each clip 25 users. The first
            // four passes create the clips, so the index is in range from the start.
            AnimationClip* clip = clips[size_t(a % 4)];
            GameObject* root = MakeObject(("character" + std::to_string(a)).c_str());
            Transform* rootTransform = root->QueryComponent<Transform>();
            // The bones are named b0 to b19 directly under the character's root, matching the
            // curve paths that MakeClip writes. A change to one naming must be made in the other,
            // or the curves find no transform to bind to.
            for (int b = 0; b < kBones; ++b)
                MakeObject(("b" + std::to_string(b)).c_str())->QueryComponent<Transform>()->SetParent(rootTransform);
            Animation* animation = static_cast<Animation*>(Object::CreateByClassID(ClassID(Animation)));
            root->AddComponentInternal(animation);
            // Automatic play is turned off before the object is activated, which leaves starting
            // the state to the explicit Play below.
            animation->SetPlayAutomatically(false);
            animation->SetClips({PPtr<AnimationClip>(clip)});
            root->Activate();
            animation->Play(clip->GetName(), 0);
            animations.push_back(animation);
        }
        // The first update binds the curves.
        Update();
    }

    GameObject* MakeObject(const char* name)
    {
        GameObject* gameObject = static_cast<GameObject*>(Object::CreateByClassID(ClassID(GameObject)));
        gameObject->Reset();
        gameObject->SetName(name);
        Transform* transform = static_cast<Transform*>(Object::CreateByClassID(ClassID(Transform)));
        gameObject->AddComponentInternal(transform);
        return gameObject;
    }

    AnimationClip* MakeClip(std::mt19937& rng, std::uniform_real_distribution<float>& any, int index)
    {
        AnimationClip* c = static_cast<AnimationClip*>(Object::CreateByClassID(ClassID(AnimationClip)));
        c->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
        c->SetName(("walk" + std::to_string(index)).c_str());
        c->SetWrapMode(int(WrapMode::Loop));
        for (int b = 0; b < kBones; ++b)
        {
            QuaternionCurve rotation;
            Vector3Curve position;
            rotation.path = position.path = "b" + std::to_string(b);
            for (int k = 0; k < kKeys; ++k)
            {
                // Keys lie at 0, 0.1 and so on up to 2.9 s, so the clip lasts (kKeys - 1) / 10
                // seconds. PlainOnce wraps its time with the same expression.
                float t = float(k) / 10.0f;
                float angle = any(rng);
                // Sine and cosine of one angle make a quaternion of unit length that turns about
                // the y axis. The slopes below leave x and z at zero, so interpolated values keep
                // that axis but not unit length, which is why they are normalised before being
                // stored.
                KeyframeTpl<Quaternionf> q(t, Quaternionf(0.0f, std::sin(angle), 0.0f, std::cos(angle)));
                q.inSlope = q.outSlope = Quaternionf(0.0f, any(rng), 0.0f, any(rng));
                rotation.curve.AddKey(q);
                KeyframeTpl<Vector3f> p(t, Vector3f(any(rng), any(rng), any(rng)));
                p.inSlope = p.outSlope = Vector3f(any(rng), any(rng), any(rng));
                position.curve.AddKey(p);
            }
            c->GetRotationCurves().push_back(rotation);
            c->GetPositionCurves().push_back(position);
        }
        return c;
    }

    void Update()
    {
        // The clock only grows and is never wrapped here; looping is left to the clip's wrap mode.
        now += 1.0 / 30.0;
        manager->UpdateList(manager->GetNormalList(), now);
    }

    // The floor: every Animation's curves evaluated without caches and stored through the
    // same targets (rotations normalised, as the sample does).
    void PlainOnce(float& t)
    {
        // One subtraction is enough because a step is far shorter than the 2.9 s clip: 2.89 steps
        // to about 2.923 and wraps to about 0.023.
        t += 1.0f / 30.0f;
        if (t >= float(kKeys - 1) / 10.0f)
            t -= float(kKeys - 1) / 10.0f;
        for (Animation* animation : animations)
        {
            const AnimationState& state = *animation->GetStates()[0];
            const std::vector<BoundCurve>& curves = animation->GetBindings().GetCurves();
            for (size_t slot = 0; slot < curves.size(); ++slot)
            {
                // A state's curve array runs parallel to the bindings, so the same slot gives the
                // curve and its target. The pointer is untyped and the bound kind picks the cast;
                // the else branch relies on the clips holding nothing but rotation and position
                // curves.
                const void* curve = state.GetCurves()[slot];
                if (BoundCurveKindOf(curves[slot].type) == kBindTransformRotation)
                    *static_cast<Quaternionf*>(curves[slot].target) =
                        NormalizeSafe(PlainEvaluate(static_cast<const AnimationCurveQuat*>(curve)->GetKeys(), t));
                else
                    *static_cast<Vector3f*>(curves[slot].target) =
                        PlainEvaluate(static_cast<const AnimationCurveVec3*>(curve)->GetKeys(), t);
            }
        }
    }
};

// The scene is built on the first call and deliberately kept on the heap without a delete, so no
// engine object is destroyed during static teardown.
Scene& GetScene()
{
    static Scene* scene = new Scene();
    return *scene;
}

void ManagerUpdate(benchmark::State& state)
{
    Scene& scene = GetScene();
    // Each of the 20 bones should bind two curves. With fewer bound, both sides would do less work
    // and the ratio would describe another case, so the run stops before timing.
    for (Animation* animation : scene.animations)
        if (animation->GetBindings().GetCurves().size() != size_t(2 * kBones))
        {
            state.SkipWithError("an Animation did not bind its 40 curves");
            return;
        }
    float plainTime = 0.0f;
    long allocations = 0;
    RunSideBySide(
        state, double(kUpdates),
        [&] {
            // The count is read just around the manager's updates, so allocations by the plain
            // loop or the timing code are left out.
            long before = AllocationCount();
            for (int i = 0; i < kUpdates; ++i)
                scene.Update();
            allocations += AllocationCount() - before;
        },
        {{"plain", [&] {
              for (int i = 0; i < kUpdates; ++i)
                  scene.PlainOnce(plainTime);
          }}});
    // The total covers every iteration, so 80 allocations over 10 iterations would give 80 / 160 =
    // 0.5 per update.
    state.counters["allocations_per_update"] = double(allocations) / (double(state.iterations()) * kUpdates);
    if (allocations != 0)
        state.SkipWithError("the update allocated");
}
BENCHMARK(ManagerUpdate)->Name("AnimationManager/Update100x20");

class RatioReporter : public RunRecorder
{
public:
    void PrintSummary() const override
    {
        const char* name = "AnimationManager/Update100x20";
        // The name must match the registered one exactly. Without a recorded counter, as when a
        // filter leaves the benchmark out, nothing is printed.
        if (!HasCounter(name, "x_plain"))
            return;
        // A missed goal changes the printed text alone; a ratio of exactly 1.5 still counts as
        // met.
        double ratio = Counter(name, "x_plain");
        std::printf("\nOne manager update of 100 Animations x 20 transforms divided by the plain upper_bound + "
                    "Hermite loop\n  %-30s %5.2fx%s\n",
                    name, ratio, ratio <= 1.5 ? "  (goal at most 1.5x: met)" : "  (goal at most 1.5x: missed)");
    }
};
}

int main(int argc, char** argv)
{
    RatioReporter reporter;
    return RunBenchmarks(argc, argv, reporter);
}

// One sample of 100 bound curves (the position, rotation and scale of 33 transforms and one
// float field) from one playing state, beside the plain loop that is its floor: the same
// curves' segments found by std::upper_bound, evaluated with HermiteInterpolate and stored
// through the same targets. Both advance by 1/30 s a sample. "x_plain" is sample time /
// plain-loop time: the goal is at most 1.5. The second case samples two states on two
// layers (the floor still evaluates one), and both count heap allocations per sample.
#include "Runtime/Animation/AnimationBindings.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Graphics/Transform/Transform.h"

#include "Common/AllocationCounter.h"
#include "Common/LinkedClasses.h"
#include "Common/PairedTiming.h"
#include "Common/RunRecorder.h"
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
// 33 bones with three curves each and one float curve make the 100 curves that Run checks for.
const int kBones = 33;
const int kKeys = 30;
const int kSamples = 64;

// Multiplying by dx turns slopes per second into tangents over the unit interval. The template
// serves floats, vectors and quaternions alike, working on quaternions by component, so the caller
// has to normalise those.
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
    // At a time exactly on a key, upper_bound passes that key and it becomes the segment's left
    // end with s = 0. On the last key, or past it, the index would equal the size, and the clamp
    // brings it back to the final segment. At least two keys are required.
    size_t r = std::clamp<size_t>(size_t(upper - keys.begin()), 1, keys.size() - 1);
    return Hermite(keys[r - 1], keys[r], t);
}

struct Scene
{
    std::vector<GameObject*> objects;
    Transform* root = nullptr;
    AnimationClip* clip = nullptr;
    AnimationClip* overlay = nullptr;
    // The states are held by pointer so that their addresses stay put when this vector grows; the
    // raw pointers below refer to them.
    std::vector<std::unique_ptr<AnimationState>> states;
    // The highest layer comes first and layer 0 last. Sample receives the states in this order,
    // and PlainOnce relies on it to find the base state.
    std::vector<AnimationState*> pointers;
    AnimationBindings bindings;
    double now = 0.0;

    Scene()
    {
        Object::ClearClassRegistry();
        RegisterLinkedClasses();
        Object::InitializeClasses();
        GameObject::InitializeMessageIdentifiers();
        GameObject::BuildMessageHandlerTable();
        root = MakeTransform("root");
        // The Light goes on the root before AddState builds the bindings, since the clip's
        // intensity curve needs it as a target. The bones are created before that call for the
        // same reason.
        Light* light = static_cast<Light*>(Object::CreateByClassID(ClassID(Light)));
        root->GetGameObject().AddComponentInternal(light);
        std::mt19937 rng(9);
        std::uniform_real_distribution<float> any(-1.0f, 1.0f);
        // Both clips come from one generator with a fixed seed, so they differ in values but have
        // the same paths and curve kinds. The overlay therefore adds no bound slots, and the count
        // stays at 100 with two layers.
        clip = MakeClip(rng, any);
        overlay = MakeClip(rng, any);
        for (int b = 0; b < kBones; ++b)
            MakeTransform(("b" + std::to_string(b)).c_str())->SetParent(root);
        AddState(clip, 0);
    }

    Transform* MakeTransform(const char* name)
    {
        GameObject* gameObject = static_cast<GameObject*>(Object::CreateByClassID(ClassID(GameObject)));
        gameObject->Reset();
        gameObject->SetName(name);
        Transform* transform = static_cast<Transform*>(Object::CreateByClassID(ClassID(Transform)));
        gameObject->AddComponentInternal(transform);
        objects.push_back(gameObject);
        return transform;
    }

    AnimationClip* MakeClip(std::mt19937& rng, std::uniform_real_distribution<float>& any)
    {
        AnimationClip* c = static_cast<AnimationClip*>(Object::CreateByClassID(ClassID(AnimationClip)));
        c->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
        for (int b = 0; b < kBones; ++b)
        {
            std::string path = "b" + std::to_string(b);
            QuaternionCurve rotation;
            Vector3Curve position, scale;
            rotation.path = position.path = scale.path = path;
            for (int k = 0; k < kKeys; ++k)
            {
                // The last key is at (kKeys - 1) / 10 = 2.9 s, the length that PlainOnce wraps at.
                float t = float(k) / 10.0f;
                float angle = any(rng);
                KeyframeTpl<Quaternionf> q(t, Quaternionf(0.0f, std::sin(angle), 0.0f, std::cos(angle)));
                q.inSlope = q.outSlope = Quaternionf(0.0f, any(rng), 0.0f, any(rng));
                rotation.curve.AddKey(q);
                KeyframeTpl<Vector3f> p(t, Vector3f(any(rng), any(rng), any(rng)));
                p.inSlope = p.outSlope = Vector3f(any(rng), any(rng), any(rng));
                position.curve.AddKey(p);
                // Only x varies, between 0.9 and 1.1, so the scale stays close to one and never
                // reaches zero.
                KeyframeTpl<Vector3f> s(t, Vector3f(1.0f + 0.1f * any(rng), 1.0f, 1.0f));
                scale.curve.AddKey(s);
            }
            c->GetRotationCurves().push_back(rotation);
            c->GetPositionCurves().push_back(position);
            c->GetScaleCurves().push_back(scale);
        }
        std::vector<Keyframe> keys;
        // Shifting the random value by one keeps the intensity keys between 0 and 2, never
        // negative.
        for (int k = 0; k < kKeys; ++k)
            keys.push_back(Keyframe(float(k) / 10.0f, any(rng) + 1.0f));
        AnimationCurve intensity;
        intensity.Assign(keys.data(), keys.data() + keys.size());
        // This is the clip's one float curve, and the one that takes PlainOnce into its default
        // case.
        c->SetCurve("", ClassID(Light), PPtr<MonoScript>(), "m_Intensity", &intensity);
        return c;
    }

    // Layers must be added in ascending order, because each new state is put at the front: adding
    // 0 and then 1 gives the order 1, 0. The state starts at the scene's current time, so one
    // added after earlier samples begins from there and not from zero. The bindings are rebuilt
    // last, once the list holds the new state.
    void AddState(AnimationClip* c, int layer)
    {
        states.emplace_back(new AnimationState());
        AnimationState& state = *states.back();
        state.Init("s" + std::to_string(layer), c, now, int(WrapMode::Loop), false);
        state.SetEnabled(true, now);
        state.SetWeightImmediate(layer == 0 ? 1.0f : 0.5f, false);
        state.SetLayer(layer);
        // Sorted by descending layer.
        pointers.insert(pointers.begin(), &state);
        bindings.Rebuild(root, pointers.data(), int(pointers.size()));
    }

    void SampleOnce()
    {
        // The clock moves once per sample and every state is brought to that time before the
        // bindings read them, so all layers are sampled at the same moment.
        now += 1.0 / 30.0;
        for (AnimationState* state : pointers)
            state->UpdateAnimation(now, nullptr);
        bindings.Sample(pointers.data(), int(pointers.size()), false);
    }

    // The floor: the first state's curves, evaluated without caches and stored through the
    // same targets (rotations normalised, as the sample does).
    void PlainOnce(float& t)
    {
        // The step is much shorter than the clip, so a single subtraction keeps t below 2.9 s.
        t += 1.0f / 30.0f;
        if (t >= float(kKeys - 1) / 10.0f)
            t -= float(kKeys - 1) / 10.0f;
        // The last pointer is the layer 0 state even after the overlay has been added, which is
        // why the floor evaluates one state in both cases.
        AnimationState& state = *pointers.back();
        const std::vector<BoundCurve>& curves = bindings.GetCurves();
        for (size_t slot = 0; slot < curves.size(); ++slot)
        {
            const void* curve = state.GetCurves()[slot];
            // The kind decides both the type of the untyped curve and that of its target. The
            // default case takes whatever is left as a float, so a clip with another kind of curve
            // would need a case of its own here.
            switch (BoundCurveKindOf(curves[slot].type))
            {
            case kBindTransformRotation:
                *static_cast<Quaternionf*>(curves[slot].target) =
                    NormalizeSafe(PlainEvaluate(static_cast<const AnimationCurveQuat*>(curve)->GetKeys(), t));
                break;
            case kBindTransformPosition:
            case kBindTransformScale:
                *static_cast<Vector3f*>(curves[slot].target) =
                    PlainEvaluate(static_cast<const AnimationCurveVec3*>(curve)->GetKeys(), t);
                break;
            default:
                *static_cast<float*>(curves[slot].target) =
                    PlainEvaluate(static_cast<const AnimationCurve*>(curve)->GetKeys(), t);
                break;
            }
        }
    }
};

// Both benchmarks share this one scene, so its clock and any state added to it carry over from one
// to the next.
Scene& GetScene()
{
    static Scene* scene = new Scene();
    return *scene;
}

void Run(benchmark::State& state, bool twoLayers)
{
    Scene& scene = GetScene();
    // The library may call a benchmark function several times while it settles the iteration
    // count, so the size test keeps the overlay from being added again. It is added before timing
    // starts, and its allocations are not counted.
    if (twoLayers && scene.pointers.size() < 2)
        scene.AddState(scene.overlay, 1);
    if (scene.bindings.GetCurves().size() != size_t(3 * kBones + 1))
    {
        state.SkipWithError("the clip did not bind its 100 curves");
        return;
    }
    // The plain loop's time lives outside the lambda, so it advances through the clip across
    // iterations and does not restart at each one.
    float plainTime = 0.0f;
    long allocations = 0;
    RunSideBySide(
        state, double(kSamples),
        [&] {
            long before = AllocationCount();
            for (int i = 0; i < kSamples; ++i)
                scene.SampleOnce();
            allocations += AllocationCount() - before;
        },
        {{"plain", [&] {
              for (int i = 0; i < kSamples; ++i)
                  scene.PlainOnce(plainTime);
          }}});
    // The divisor is the number of samples in the whole run: 10 iterations make 640 samples, so 64
    // allocations would show as 0.1. Even one allocation fails the run below.
    state.counters["allocations_per_sample"] = double(allocations) / (double(state.iterations()) * kSamples);
    if (allocations != 0)
        state.SkipWithError("sampling allocated");
}

void OneState(benchmark::State& state)
{
    Run(state, false);
}
void TwoLayers(benchmark::State& state)
{
    Run(state, true);
}
// OneState has to run before TwoLayers, because the overlay stays in the shared scene once added.
// The library runs benchmarks in registration order by default, so these two lines should keep
// their order.
BENCHMARK(OneState)->Name("Sample/OneState");
BENCHMARK(TwoLayers)->Name("Sample/TwoLayers");

class RatioReporter : public RunRecorder
{
public:
    void PrintSummary() const override
    {
        std::printf("\nOne sample of 100 bound curves divided by the plain upper_bound + Hermite loop\n");
        for (const char* name : {"Sample/OneState", "Sample/TwoLayers"})
        {
            if (!HasCounter(name, "x_plain"))
                continue;
            double ratio = Counter(name, "x_plain");
            // The name is compared as a string because comparing the two pointers would not
            // compare the text. Only OneState is held to a goal: with two layers the sample
            // handles two states against a floor of one, so that ratio is just reported.
            std::printf("  %-20s %5.2fx%s\n", name, ratio,
                        std::string(name) == "Sample/OneState" ? (ratio <= 1.5 ? "  (goal at most 1.5x: met)"
                                                                                : "  (goal at most 1.5x: missed)")
                                                               : "  (recorded)");
        }
    }
};
}

int main(int argc, char** argv)
{
    RatioReporter reporter;
    return RunBenchmarks(argc, argv, reporter);
}

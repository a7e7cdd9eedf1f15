// Cloning a hierarchy of 64 game objects (a Transform and a BoxCollider each, children of
// one root) against its floor: the same objects made by class ID and given their source's
// stored state through a heap vector each (CopySerializedState), with no hierarchy walk,
// no remapping and no awake queue. Both are timed per object; the clones are destroyed
// outside the timed part, and the per-frame arena is rewound after each iteration as the
// player loop does.
//
// The awake-from-load queue is measured the same way: 50k objects added, sorted and
// awoken, against two floors: resolving each object's ID through the instance-ID map and
// awaking it (what the queue must do, as an object may be gone by its turn), and calling
// Awake through the pointers directly.
#include "Common/LinkedClasses.h"
#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/BlockMemoryArena.h"

#include "Common/RunRecorder.h"
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace
{
typedef std::chrono::steady_clock Clock;
const int kHierarchySize = 64;
const int kQueueObjects = 50000;

struct Engine
{
    Engine()
    {
        Object::ClearClassRegistry();
        RegisterLinkedClasses();
        Object::InitializeClasses();
        GameObject::InitializeMessageIdentifiers();
        GameObject::BuildMessageHandlerTable();
    }
};

GameObject& Hierarchy()
{
    static Engine engine;
    static GameObject* root = nullptr;
    if (root == nullptr)
    {
        root = CreateGameObject("root", "Transform", "BoxCollider", nullptr);
        for (int i = 1; i < kHierarchySize; ++i)
        {
            GameObject* child = CreateGameObject("child", "Transform", "BoxCollider", nullptr);
            child->QueryComponent<Transform>()->SetParent(root->QueryComponent<Transform>());
        }
    }
    return *root;
}

void Clone_Hierarchy(benchmark::State& state)
{
    GameObject& root = Hierarchy();
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        Object* clone = InstantiateObject(root);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        DestroyObjectImmediateChecked(clone);
        GetTemporaryArena().Reset(false);
    }
}

void Baseline_CopyStoredState(benchmark::State& state)
{
    GameObject& root = Hierarchy();
    std::vector<Object*> sources;
    CollectHierarchyObjects(root.QueryComponent<Transform>(), sources);
    std::vector<Object*> copies;
    copies.reserve(sources.size());
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        for (Object* source : sources)
        {
            Object* copy = Object::CreateByClassID(source->GetClassID());
            CopySerializedState(*source, *copy);
            copies.push_back(copy);
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        for (Object* copy : copies)
            DestroySingleObject(copy);
        copies.clear();
    }
}

std::vector<Object*>& QueueObjects()
{
    static Engine engine;
    static std::vector<Object*> objects;
    if (objects.empty())
    {
        const int classes[] = {ClassID(Texture2D), ClassID(GameObject), ClassID(Rigidbody), ClassID(BoxCollider)};
        for (int i = 0; i < kQueueObjects; ++i)
            objects.push_back(Object::CreateByClassID(classes[i % 4]));
    }
    return objects;
}

void Queue_AwakeSorted(benchmark::State& state)
{
    std::vector<Object*>& objects = QueueObjects();
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        LoadedObjectAwakeQueue queue;
        queue.Reserve(objects.size());
        for (Object* object : objects)
            queue.Add(*object);
        queue.AwakeSorted(kDidLoadFromDisk | kDidLoadThreaded);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}

void Baseline_AwakeDirectly(benchmark::State& state)
{
    std::vector<Object*>& objects = QueueObjects();
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        for (Object* object : objects)
            object->Awake(kDidLoadFromDisk | kDidLoadThreaded);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}

void Baseline_ResolveAndAwake(benchmark::State& state)
{
    std::vector<Object*>& objects = QueueObjects();
    std::vector<int> ids;
    for (Object* object : objects)
        ids.push_back(object->GetInstanceID());
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        for (int id : ids)
            if (Object* object = PPtr<Object>::FromInstanceID(id))
                object->Awake(kDidLoadFromDisk | kDidLoadThreaded);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}

BENCHMARK(Clone_Hierarchy)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Baseline_CopyStoredState)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Queue_AwakeSorted)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Baseline_ResolveAndAwake)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Baseline_AwakeDirectly)->UseManualTime()->Unit(benchmark::kMicrosecond);

class RatioReporter : public RunRecorder
{
public:
    void PrintSummary() const override
    {
        const char* const pairs[][2] = {{"Clone_Hierarchy/manual_time", "Baseline_CopyStoredState/manual_time"},
                                        {"Queue_AwakeSorted/manual_time", "Baseline_ResolveAndAwake/manual_time"},
                                        {"Queue_AwakeSorted/manual_time", "Baseline_AwakeDirectly/manual_time"}};
        const double counts[] = {double(kHierarchySize * 3), double(kQueueObjects), double(kQueueObjects)};
        std::printf("\nPer object, and divided by its floor\n");
        for (int i = 0; i < 3; ++i)
        {
            // Adjusted times are in microseconds, the benchmarks' unit.
            const double measured = Time(pairs[i][0]);
            const double floor = Time(pairs[i][1]);
            if (!Has(pairs[i][0]) || !Has(pairs[i][1]) || floor <= 0)
                continue;
            std::printf("  %-30s %8.1f ns  %5.2fx  (floor %s: %.1f ns)\n", pairs[i][0], measured * 1e3 / counts[i],
                        measured / floor, pairs[i][1], floor * 1e3 / counts[i]);
        }
    }
};
}

int main(int argc, char** argv)
{
    RatioReporter reporter;
    return RunBenchmarks(argc, argv, reporter);
}

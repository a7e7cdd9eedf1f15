// Applying the pending scene updates of 1000 renderers moved while out of the scene (each
// joins again with a fresh world box), beside the floor: a plain loop computing the same
// 1000 world boxes from the same transforms' matrices. Both sides start from moved
// transforms, so each recomputes every matrix. Reports ns per renderer, the ratio to the
// floor ("x_boxes") and the heap allocations of one warm update ("allocs").
#include "Common/AllocationCounter.h"
#include "Common/LinkedClasses.h"
#include "Common/PairedTiming.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
const int kRenderers = 1000;

struct Workspace
{
    Tolvu::Scene* scene = nullptr;
    std::vector<Renderer*> renderers;
    std::vector<Transform*> transforms;
    std::vector<AABB> boxes;
    float step = 0.0f;
};

Workspace& GetWorkspace()
{
    static Workspace* workspace = nullptr;
    if (workspace != nullptr)
        return *workspace;
    workspace = new Workspace;
    RegisterLinkedClasses();
    Object::InitializeClasses();
    GameObject::InitializeMessageIdentifiers();
    Object::CallClassInitCallbacks();
    GameObject::BuildMessageHandlerTable();
    Renderer::InitializeIdentityTransform();
    workspace->scene = static_cast<Tolvu::Scene*>(Object::CreateByClassID(ClassID(Scene)));
    GetGlobalManagerTable().m_Managers[kSceneIndex] = workspace->scene;
    for (int i = 0; i < kRenderers; ++i)
    {
        GameObject* gameObject = CreateGameObject("Box", "Transform", "MeshRenderer", nullptr);
        Transform* transform = gameObject->QueryComponent<Transform>();
        transform->SetLocalPosition(Vector3f(float(i % 10), float(i / 10 % 10), float(i / 100)));
        transform->SetLocalScale(Vector3f(1.0f + 0.001f * float(i), 2.0f, 1.0f));
        workspace->transforms.push_back(transform);
        workspace->renderers.push_back(gameObject->QueryComponent<Renderer>());
    }
    workspace->boxes.resize(kRenderers);
    Renderer::ProcessPendingSceneUpdates();
    return *workspace;
}

// Every transform moves a little while its renderer is out of the scene (so that no side
// finds its matrix computed already); for the case the renderers queue to join again.
void MoveAll(Workspace& w, bool throughTheScene)
{
    w.step += 0.001f;
    for (int i = 0; i < kRenderers; ++i)
    {
        w.renderers[i]->SetEnabled(false);
        w.transforms[i]->SetLocalPosition(Vector3f(float(i % 10) + w.step, float(i / 10 % 10), float(i / 100)));
        if (throughTheScene)
            w.renderers[i]->SetEnabled(true);
    }
}

void ProcessPendingSceneUpdates(benchmark::State& state)
{
    Workspace& w = GetWorkspace();
    AABB local;
    w.renderers[0]->GetLocalAABB(local);
    double seconds[2] = {0, 0};
    long allocations = 0;
    int runs = 0;
    for (auto _ : state)
    {
        for (int k = 0; k < 2; ++k)
        {
            const int which = (k + runs) % 2;
            MoveAll(w, which == 0);
            const long allocationsBefore = AllocationCount();
            const double start = ThreadSeconds();
            if (which == 0)
            {
                Renderer::ProcessPendingSceneUpdates();
                allocations += AllocationCount() - allocationsBefore;
            }
            else
            {
                for (int i = 0; i < kRenderers; ++i)
                    TransformAABBByMatrix4x4(local, w.transforms[i]->GetLocalToWorldMatrix(), w.boxes[i]);
                benchmark::DoNotOptimize(w.boxes.data());
            }
            seconds[which] += ThreadSeconds() - start;
        }
        ++runs;
    }
    const double items = double(runs) * kRenderers;
    state.counters["ns"] = seconds[0] * 1e9 / items;
    state.counters["boxes_ns"] = seconds[1] * 1e9 / items;
    state.counters["x_boxes"] = seconds[1] > 0 ? seconds[0] / seconds[1] : 0.0;
    state.counters["allocs"] = runs > 0 ? double(allocations) / runs : 0.0;
}
}

BENCHMARK(ProcessPendingSceneUpdates)->Name("Scene/ProcessPendingSceneUpdates1000")->Unit(benchmark::kMicrosecond);

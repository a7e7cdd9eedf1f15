// A hierarchy of 10 000 transforms (each on its own active game object), in two shapes:
// a tree of eight children per node (depth 5) and 100 chains of 100 (depth 100).
//
// - MoveRoot/Positions: move the root (the change notification walks all 10 000), then
//   read every world position, parents first (each fills its father's stale cache from
//   the grandfather's: one matrix product per node).
// - MoveRoot/PositionsAfterReparenting: the same on a hierarchy whose subtrees went to
//   another father and back keeping their world pose (it must be as fast).
// - MoveRoot/Matrices: the same, reading every cached world matrix.
// - Reparent/...: move every subtree below the root's children to another father and
//   back, with and without keeping the world pose; counted per node moved.
// - Floor/FlatMatrices: the floor for all of them: a flat array of local matrices in
//   parent-first order, each world matrix one product with its parent's, then every
//   position read.
//
// Each benchmark builds hierarchies of its own. All are reported per node; the summary
// prints each time per node divided by the floor's.
#include "Common/LinkedClasses.h"
#include "Runtime/Graphics/Transform/Transform.h"

#include "Common/RunRecorder.h"
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace
{
const int kNodeCount = 10000;

enum Shape
{
    kTree = 0,
    kChains = 1
};

int gNotified = 0;
void CountChange(Object*, int, MessageData& data) { gNotified += data.GetData<int>(); }

// A component class that hears the transform-changed message, to measure delivery.
class Listener : public Component
{
public:
    static constexpr int kClassID = 191;
    static constexpr int GetClassIDStatic() { return kClassID; }
    Listener(BaseAllocator* allocator, ObjectCreationMode mode) : Component(allocator, mode) {}
    int GetClassID() const override { return kClassID; }
};

void RegisterListenerClass()
{
    Object::RegisterClass(Listener::kClassID, ClassID(Component), "BenchmarkListener", sizeof(Listener),
                          &ProduceObject<Listener>, false);
}

void RegisterClasses()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterLinkedClasses();
    RegisterClassIDCallbacks(Listener::kClassID, &RegisterListenerClass, nullptr, nullptr);
    Object::InitializeClasses();
    GameObject::InitializeMessageIdentifiers();
    RegisterMessageHandler(Listener::kClassID, kTransformChanged, &CountChange, kMessageDataInt);
    GameObject::BuildMessageHandlerTable();
}

// The parent index of node i (node 0 is the root; parents come before children).
int ParentOf(Shape shape, int i)
{
    if (shape == kTree)
        return (i - 1) / 8;
    // Chains: nodes 1..100 hang from the root, every later node from the one 100 before.
    return i <= 100 ? 0 : i - 100;
}

struct Hierarchy
{
    Hierarchy(Shape shape, bool listening)
    {
        RegisterClasses();
        nodes.reserve(kNodeCount);
        for (int i = 0; i < kNodeCount; ++i)
        {
            GameObject* gameObject = static_cast<GameObject*>(Object::CreateByClassID(ClassID(GameObject)));
            gameObject->Reset();
            Transform* transform = static_cast<Transform*>(Object::CreateByClassID(ClassID(Transform)));
            transform->Reset();
            gameObject->AddComponentInternal(transform);
            if (listening)
                gameObject->AddComponentInternal(static_cast<Component*>(Object::CreateByClassID(Listener::kClassID)));
            gameObject->Activate();
            const float f = float(i % 17);
            transform->SetLocalTRS(Vector3f(f * 0.1f, 1.0f, -f * 0.05f), NormalizeSafe(Quaternionf(0.01f * f, 0.1f, 0, 1)),
                                   Vector3f::one);
            if (i > 0)
                transform->SetParent(nodes[ParentOf(shape, i)], 0);
            nodes.push_back(transform);
        }
        holder = static_cast<Transform*>(Object::CreateByClassID(ClassID(Transform)));
        holder->Reset();
        holder->SetLocalPosition(Vector3f(5, 0, 0));
        for (int i = 0; i < nodes[0]->GetChildrenCount(); ++i)
            subtrees.push_back(&nodes[0]->GetChild(i));
    }

    std::vector<Transform*> nodes;
    std::vector<Transform*> subtrees;
    Transform* holder;
};

// Each benchmark has hierarchies of its own, so that what one does to its hierarchy (a
// reparenting, a warm or cold cache) cannot change another's figure, whatever the order
// they run in. Kept for the process, for the repetitions of their benchmark.
Hierarchy& GetHierarchy(const char* benchmark, Shape shape, bool listening)
{
    static std::map<std::string, Hierarchy*> hierarchies;
    Hierarchy*& h = hierarchies[std::string(benchmark) + "/" + std::to_string(int(shape)) + "/" + std::to_string(int(listening))];
    if (h == nullptr)
        h = new Hierarchy(shape, listening);
    return *h;
}

void SetPerNode(benchmark::State& state, int64_t nodesPerIteration)
{
    state.SetItemsProcessed(state.iterations() * nodesPerIteration);
    // Seconds per node (printed with its SI prefix, "ns").
    state.counters["per_node"] = benchmark::Counter(double(nodesPerIteration),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

void MoveRootAndReadPositions(benchmark::State& state, Hierarchy& h)
{
    float x = 0;
    for (auto _ : state)
    {
        x += 0.001f;
        h.nodes[0]->SetLocalPosition(Vector3f(x, 0, 0));
        Vector3f sum;
        for (Transform* t : h.nodes)
            sum += t->GetPosition();
        benchmark::DoNotOptimize(sum);
    }
    SetPerNode(state, kNodeCount);
}

void MoveRootReadPositions(benchmark::State& state)
{
    MoveRootAndReadPositions(state, GetHierarchy("MoveRoot/Positions", Shape(state.range(0)), state.range(1) != 0));
}

// The same after every subtree below the root went to another father and back, keeping its
// world pose: a hierarchy that was reparented must move as fast as one that never was.
void MoveRootReadPositionsAfterReparenting(benchmark::State& state)
{
    Hierarchy& h = GetHierarchy("MoveRoot/PositionsAfterReparenting", Shape(state.range(0)), false);
    static std::map<Hierarchy*, bool> reparented;
    if (!reparented[&h])
    {
        for (Transform* t : h.subtrees)
            t->SetParent(h.holder, kKeepWorldPose);
        for (Transform* t : h.subtrees)
            t->SetParent(h.nodes[0], kKeepWorldPose);
        reparented[&h] = true;
    }
    MoveRootAndReadPositions(state, h);
}

void MoveRootReadMatrices(benchmark::State& state)
{
    Hierarchy& h = GetHierarchy("MoveRoot/Matrices", Shape(state.range(0)), state.range(1) != 0);
    float x = 0;
    for (auto _ : state)
    {
        x += 0.001f;
        h.nodes[0]->SetLocalPosition(Vector3f(x, 0, 0));
        Vector3f sum;
        Matrix4x4f m;
        for (Transform* t : h.nodes)
        {
            t->CalculateTransformMatrix(m);
            sum += m.GetPosition();
        }
        benchmark::DoNotOptimize(sum);
    }
    SetPerNode(state, kNodeCount);
}

void ReparentSubtrees(benchmark::State& state)
{
    const int options = int(state.range(1));
    Hierarchy& h = GetHierarchy(options != 0 ? "Reparent/keepWorldPose" : "Reparent", Shape(state.range(0)), false);
    Transform* root = h.nodes[0];
    for (auto _ : state)
    {
        for (Transform* t : h.subtrees)
            t->SetParent(h.holder, options);
        for (Transform* t : h.subtrees)
            t->SetParent(root, options);
    }
    // Each pass moves every node below the root twice.
    SetPerNode(state, int64_t(kNodeCount - 1) * 2);
}

void FlatMatrices(benchmark::State& state)
{
    const Shape shape = Shape(state.range(0));
    std::vector<Matrix4x4f> local(kNodeCount), world(kNodeCount);
    std::vector<int> parent(kNodeCount);
    for (int i = 0; i < kNodeCount; ++i)
    {
        const float f = float(i % 17);
        local[i].SetTR(Vector3f(f * 0.1f, 1.0f, -f * 0.05f), NormalizeSafe(Quaternionf(0.01f * f, 0.1f, 0, 1)));
        parent[i] = i == 0 ? -1 : ParentOf(shape, i);
    }
    float x = 0;
    for (auto _ : state)
    {
        x += 0.001f;
        local[0].SetPosition(Vector3f(x, 0, 0));
        world[0] = local[0];
        for (int i = 1; i < kNodeCount; ++i)
            MultiplyMatrices4x4(&world[parent[i]], &local[i], &world[i]);
        Vector3f sum;
        for (int i = 0; i < kNodeCount; ++i)
            sum += world[i].GetPosition();
        benchmark::DoNotOptimize(sum);
    }
    SetPerNode(state, kNodeCount);
}

BENCHMARK(MoveRootReadPositions)->Name("MoveRoot/Positions")->ArgNames({"chains", "listening"})
    ->Args({kTree, 0})->Args({kTree, 1})->Args({kChains, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK(MoveRootReadPositionsAfterReparenting)->Name("MoveRoot/PositionsAfterReparenting")->ArgNames({"chains"})
    ->Arg(kTree)->Arg(kChains)->Unit(benchmark::kMicrosecond);
BENCHMARK(MoveRootReadMatrices)->Name("MoveRoot/Matrices")->ArgNames({"chains", "listening"})
    ->Args({kTree, 0})->Args({kChains, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK(ReparentSubtrees)->Name("Reparent")->ArgNames({"chains", "keepWorldPose"})
    ->Args({kTree, 0})->Args({kTree, kKeepWorldPose})->Args({kChains, 0})->Args({kChains, kKeepWorldPose})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(FlatMatrices)->Name("Floor/FlatMatrices")->ArgNames({"chains"})->Arg(kTree)->Arg(kChains)
    ->Unit(benchmark::kMicrosecond);

class RatioReporter : public RunRecorder
{
public:
    RatioReporter() : RunRecorder({RunRecorder::Clock::kReal, RunRecorder::Keep::kFastest}) {}
    void PrintSummary() const override
    {
        std::printf("\nper node, against the flat-matrix floor of the same shape:\n");
        for (const std::string& name : Order())
        {
            if (!HasCounter(name, "per_node"))
                continue;
            const bool chains = name.find("chains:1") != std::string::npos;
            const std::string floor = chains ? "Floor/FlatMatrices/chains:1" : "Floor/FlatMatrices/chains:0";
            if (!HasCounter(floor, "per_node") || PerNode(floor) <= 0)
                continue;
            std::printf("  %-48s %8.2f ns/node  %6.2fx floor\n", name.c_str(), PerNode(name),
                        PerNode(name) / PerNode(floor));
        }
    }

private:
    double PerNode(const std::string& name) const { return Counter(name, "per_node") * 1e9; }
};
}

int main(int argc, char** argv)
{
    RatioReporter reporter;
    return RunBenchmarks(argc, argv, reporter);
}

// One-frame renderers: a frame makes 1000 of them on their pool (a unit-cube mesh at a
// grid of matrices), culls them (each one's world box against the six planes of a view
// that sees about half of them) and clears the list, beside the floor: a plain loop that
// takes records of the same size from a free list, fills the same fields (matrix, local and
// world box, mesh, material, layer and sub-mesh with their range checks, shadow flags),
// culls them the same way and puts them back.
// Both sides run in one iteration, in turn, on the thread's CPU clock. Reports ns per
// renderer, the ratio to the floor ("x_freelist", goal at most 2) and the heap allocations
// of one steady frame ("allocs", 0 is the goal).
#include "Common/AllocationCounter.h"
#include "Common/PairedTiming.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Misc/ClassRegistration.h"
#include "Runtime/Misc/GameObjectUtility.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
const int kRenderers = 1000;

// Planes x > 0 and five far ones: the grid's right half passes.
void Planes(Plane planes[6])
{
    planes[0] = Plane(Vector3f(1, 0, 0), 0.0f);
    planes[1] = Plane(Vector3f(-1, 0, 0), 1000.0f);
    planes[2] = Plane(Vector3f(0, 1, 0), 1000.0f);
    planes[3] = Plane(Vector3f(0, -1, 0), 1000.0f);
    planes[4] = Plane(Vector3f(0, 0, 1), 1000.0f);
    planes[5] = Plane(Vector3f(0, 0, -1), 1000.0f);
}

Matrix4x4f GridMatrix(int i)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(float(i % 40) - 19.75f, 0.0f, float(i / 40)));
    return m;
}

// What the floor fills: a record of the renderer's size with the fields a renderer is given.
struct Fields
{
    Matrix4x4f matrix;
    AABB local;
    AABB world;
    Mesh* mesh;
    PPtr<Tolvu::Material> material;
    int layer;
    int subMesh;
    bool castShadows;
    bool receiveShadows;
};

struct Record : Fields
{
    Record* next;
    char rest[sizeof(IntermediateRenderer) > sizeof(Fields) + sizeof(void*)
                  ? sizeof(IntermediateRenderer) - sizeof(Fields) - sizeof(void*)
                  : 1];
};

Mesh* UnitCube()
{
    static Mesh* mesh = nullptr;
    if (mesh != nullptr)
        return mesh;
    RegisterAllClasses();
    Object::InitializeClasses();
    Object::CallClassInitCallbacks();
    InstallIntermediateRendererMeshNotices();
    mesh = static_cast<Mesh*>(Object::CreateByClassID(ClassID(Mesh)));
    mesh->SetBounds(AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)));
    return mesh;
}

void MakeCullClear(benchmark::State& state)
{
    Mesh* mesh = UnitCube();
    Plane planes[6];
    Planes(planes);
    std::vector<Matrix4x4f> matrices;
    for (int i = 0; i < kRenderers; ++i)
        matrices.push_back(GridMatrix(i));

    // Read through volatiles so that neither side folds the range checks away.
    volatile int layerSource = 0, subMeshSource = 0;
    const int layer = layerSource, subMesh = subMeshSource;
    const PPtr<Tolvu::Material> material;

    std::vector<IntermediateRenderer*> renderers;
    std::vector<const IntermediateRenderer*> visible;
    renderers.reserve(kRenderers);
    visible.reserve(kRenderers);
    auto frame = [&] {
        for (int i = 0; i < kRenderers; ++i)
        {
            // As DrawMeshIntermediate makes one.
            renderers.push_back(
                new IntermediateRenderer(matrices[size_t(i)], mesh, material, layer, false, false, subMesh));
        }
        visible.clear();
        for (IntermediateRenderer* renderer : renderers)
            if (IntersectAABBFrustum(renderer->GetSceneNode().worldAABB, planes))
                visible.push_back(renderer);
        benchmark::DoNotOptimize(visible.data());
        ClearIntermediateRenderers(renderers);
    };

    std::vector<Record> records(kRenderers);
    Record* freeList = nullptr;
    for (Record& record : records)
    {
        record.next = freeList;
        freeList = &record;
    }
    std::vector<Record*> taken;
    std::vector<const Record*> passed;
    taken.reserve(kRenderers);
    passed.reserve(kRenderers);
    auto floor = [&] {
        for (int i = 0; i < kRenderers; ++i)
        {
            Record* record = freeList;
            freeList = record->next;
            record->matrix = matrices[size_t(i)];
            record->mesh = mesh;
            record->material = material;
            record->castShadows = false;
            record->receiveShadows = false;
            record->layer = layer >= 0 && layer < 32 ? layer : 0;
            record->subMesh = subMesh >= 0 && subMesh < mesh->GetSubMeshCount() ? subMesh : 0;
            record->local = mesh->GetBounds();
            TransformAABBByMatrix4x4(record->local, record->matrix, record->world);
            taken.push_back(record);
        }
        passed.clear();
        for (const Record* record : taken)
            if (IntersectAABBFrustum(record->world, planes))
                passed.push_back(record);
        benchmark::DoNotOptimize(passed.data());
        for (Record* record : taken)
        {
            record->next = freeList;
            freeList = record;
        }
        taken.clear();
    };

    // Warm: the pool has its blocks, the lists their room; both sides see the same.
    frame();
    floor();
    if (visible.size() != passed.size() || visible.empty())
    {
        state.SkipWithError("the renderers and the floor disagree");
        return;
    }
    const long before = AllocationCount();
    frame();
    const long allocations = AllocationCount() - before;
    RunSideBySide(state, kRenderers, frame, {{"freelist", floor}});
    state.counters["allocs"] = double(allocations);
    state.counters["visible"] = double(passed.size());
    state.counters["pool_blocks_after"] = double(IntermediateRenderer::GetPoolBlocksInUse());
}
}  // namespace

BENCHMARK(MakeCullClear)->Name("IntermediateRenderer/MakeCullClear1000")->Unit(benchmark::kMicrosecond);

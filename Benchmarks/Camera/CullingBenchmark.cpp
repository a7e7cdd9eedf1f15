// Culling a grid of 10000 renderers, beside the floor: a plain loop of IntersectAABBFrustum
// over an array of the same world boxes with the same planes, keeping the boxes that pass.
//   Culling/Frustum10000: no occlusion data; the camera sees about a fifth of the grid.
//   Culling/Occlusion10000x1000/N: the renderers are the static objects of decoded
//     occlusion data of 1000 cells; the floor loops over the objects visible from the
//     viewer's cell. /1: one viewer, who stays in its cell (the scene reads that cell's
//     objects again); /2: two viewers in different cells in turn (each culling reads the
//     cell's row of the matrix).
// Both sides run in one iteration, in turn, on the thread's CPU clock. Reports ns per
// renderer found, the ratio to the floor ("x_loop") and the heap allocations of one steady
// culling ("allocs", 0 is the goal).
#include "Common/AllocationCounter.h"
#include "Common/PairedTiming.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/PvsDataDecoder.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Misc/ClassRegistration.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Runtime/Camera/PvsStreamWriter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
const int kSide = 100;
const int kRenderers = kSide * kSide;
const int kCells = 1000;

struct Workspace
{
    Tolvu::Scene* scene = nullptr;
    std::vector<Renderer*> renderers;
    std::vector<AABB> boxes;
    std::vector<UInt8> pvs;
    std::vector<PPtr<Renderer>> pvsObjects;
    Culler culler;
    CullResults results;
    float distances[32] = {};
};

// Looking down -z from the origin, orthographic: x within +-10 (a fifth of the grid's
// width), y within +-10, depth 0.1 to 1000.
Matrix4x4f WorldToClip()
{
    Matrix4x4f m = Matrix4x4f::identity;
    const float n = 0.1f, f = 1000.0f;
    m.Get(0, 0) = 0.1f;
    m.Get(1, 1) = 0.1f;
    m.Get(2, 2) = -2.0f / (f - n);
    m.Get(2, 3) = -(f + n) / (f - n);
    return m;
}

void Planes(Plane planes[6])
{
    // The same planes the culler makes of the matrix, normalised.
    const Matrix4x4f m = WorldToClip();
    for (int i = 0; i < 6; ++i)
    {
        const int row = i / 2;
        const float sign = i % 2 == 0 ? 1.0f : -1.0f;
        Vector3f n(m.Get(3, 0) + sign * m.Get(row, 0), m.Get(3, 1) + sign * m.Get(row, 1),
                   m.Get(3, 2) + sign * m.Get(row, 2));
        float d = m.Get(3, 3) + sign * m.Get(row, 3);
        const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        planes[i] = Plane(Vector3f(n.x / length, n.y / length, n.z / length), d / length);
    }
}

// Renderer i sits at column i % 100 (x from -50) and row i / 100 (z from -1 down).
Vector3f GridPosition(int i)
{
    return Vector3f(float(i % kSide) - 50.0f, 0.0f, -1.0f - float(i / kSide));
}

// Cells: 1000 slabs along x over the grid's box; cell k sees object i when the object's
// column lies within 10 columns of the cell's and its row is even: about a tenth.
std::vector<UInt8> MakeOcclusionData()
{
    PvsStreamWriter w;
    w.Header(kRenderers, kCells, kRenderers, kCells, kRenderers, 2 * kCells - 1, 0, 16);
    std::vector<int> cells(kCells), objects(kRenderers);
    for (int k = 0; k < kCells; ++k)
        cells[size_t(k)] = k;
    for (int i = 0; i < kRenderers; ++i)
        objects[size_t(i)] = i;
    w.IndexArray(cells);
    w.IndexArray(objects);
    w.ObjectTable(objects);
    w.Matrix(kRenderers, kCells, [](uint32_t column, uint32_t row) {
        const int objectColumn = int(column) % kSide, objectRow = int(column) / kSide;
        const int cellColumn = int(row) / 10;
        return std::abs(objectColumn - cellColumn) <= 10 && objectRow % 2 == 0;
    });
    w.Bounds(-51, -1, -102, 51, 1, 1);
    // A balanced tree of slabs: node n splits its range of cells at the middle slab's edge.
    uint32_t next = 1;
    std::vector<std::function<void()>> order;
    struct Range
    {
        int first, count;
    };
    std::vector<Range> nodes = {{0, kCells}};
    std::vector<uint32_t> children;
    for (size_t n = 0; n < nodes.size(); ++n)
    {
        const Range range = nodes[n];
        if (range.count > 1)
        {
            const int half = range.count / 2;
            nodes.push_back({range.first, half});
            nodes.push_back({range.first + half, range.count - half});
            children.push_back(next);
            next += 2;
        }
        else
        {
            children.push_back(0);
        }
    }
    for (size_t n = 0; n < nodes.size(); ++n)
    {
        const Range range = nodes[n];
        if (children[n] == 0)
        {
            w.Leaf(uint32_t(range.first));
            continue;
        }
        // Slab k covers x from -51 + k * 0.102: the split lies at the second half's start.
        const float x = -51.0f + float(range.first + range.count / 2) * 0.102f;
        w.Inner(children[n], children[n] + 1, 0, -x);
    }
    return w.Bytes();
}

Workspace& GetWorkspace()
{
    static Workspace* workspace = nullptr;
    if (workspace != nullptr)
        return *workspace;
    RegisterAllClasses();
    Object::InitializeClasses();
    GameObject::InitializeMessageIdentifiers();
    Object::CallClassInitCallbacks();
    GameObject::BuildMessageHandlerTable();
    Renderer::InitializeIdentityTransform();
    workspace = new Workspace;
    workspace->scene = static_cast<Tolvu::Scene*>(Object::CreateByClassID(ClassID(Scene)));
    GetGlobalManagerTable().m_Managers[kSceneIndex] = workspace->scene;
    for (int i = 0; i < kRenderers; ++i)
    {
        GameObject* gameObject = CreateGameObject("Box", "Transform", "MeshRenderer", nullptr);
        gameObject->QueryComponent<Transform>()->SetLocalPosition(GridPosition(i));
        Renderer* renderer = gameObject->QueryComponent<Renderer>();
        workspace->renderers.push_back(renderer);
        workspace->pvsObjects.push_back(PPtr<Renderer>(renderer));
    }
    Renderer::ProcessPendingSceneUpdates();
    for (Renderer* renderer : workspace->renderers)
        workspace->boxes.push_back(renderer->GetSceneNode().worldAABB);
    workspace->pvs = MakeOcclusionData();
    workspace->results.reserve(kRenderers);
    return *workspace;
}

struct Floor
{
    const std::vector<AABB>* boxes;
    const std::vector<int>* indices;  // null: every box
    std::vector<const AABB*> passed;
};

void RunFloor(Floor& floor, const Plane* planes)
{
    floor.passed.clear();
    if (floor.indices == nullptr)
    {
        for (const AABB& box : *floor.boxes)
            if (IntersectAABBFrustum(box, planes))
                floor.passed.push_back(&box);
    }
    else
    {
        for (int index : *floor.indices)
        {
            const AABB& box = (*floor.boxes)[size_t(index)];
            if (IntersectAABBFrustum(box, planes))
                floor.passed.push_back(&box);
        }
    }
    benchmark::DoNotOptimize(floor.passed.data());
}

// Each run culls from the next viewer of the list, the floor loops over the next list of
// boxes (null: every box); the warm-up checks that both find the same.
void Measure(benchmark::State& state, Workspace& w, const std::vector<Vector3f>& viewers,
             const std::vector<const std::vector<int>*>& floorIndices)
{
    Plane planes[6];
    Planes(planes);
    const Matrix4x4f worldToClip = WorldToClip();
    Floor floor = {&w.boxes, nullptr, {}};
    floor.passed.reserve(kRenderers);
    size_t caseRun = 0, floorRun = 0;
    auto cull = [&] {
        w.results.clear();
        w.culler.Cull(viewers[caseRun++ % viewers.size()], worldToClip, ~0u, w.distances, nullptr, w.results, true, 1);
    };
    auto loop = [&] {
        floor.indices = floorIndices[floorRun++ % floorIndices.size()];
        RunFloor(floor, planes);
    };
    // Warm: the records exist, the buffers have their room.
    double found = 0;
    for (size_t i = 0; i < viewers.size(); ++i)
    {
        cull();
        loop();
        if (w.results.size() != floor.passed.size())
        {
            state.SkipWithError("the culling and the floor disagree");
            return;
        }
        found += double(w.results.size());
    }
    const long before = AllocationCount();
    for (size_t i = 0; i < viewers.size(); ++i)
        cull();
    const long allocations = AllocationCount() - before;
    RunSideBySide(state, found / double(viewers.size()), cull, {{"loop", loop}});
    state.counters["allocs"] = double(allocations) / double(viewers.size());
    state.counters["found"] = found / double(viewers.size());
}

void Frustum10000(benchmark::State& state)
{
    Workspace& w = GetWorkspace();
    w.scene->SetPVSData({}, {});
    Measure(state, w, {Vector3f(0, 0, 0)}, {nullptr});
}

// range(0): the number of viewers, in different cells, culled in turn (1: the viewer stays
// in its cell from one culling to the next).
void Occlusion10000x1000(benchmark::State& state)
{
    Workspace& w = GetWorkspace();
    w.scene->SetPVSData(w.pvs, w.pvsObjects);
    if (w.scene->GetDecodedPVS() == nullptr)
    {
        state.SkipWithError("the occlusion data was refused");
        return;
    }
    const PvsDataDecoder pvs(w.scene->GetDecodedPVS());
    std::vector<Vector3f> viewers;
    std::vector<std::vector<int>> visible;
    for (int i = 0; i < int(state.range(0)); ++i)
    {
        const Vector3f viewer(float(i) * 1.5f, 0.0f, -10.0f);
        const int cell = pvs.FindCell(viewer);
        std::vector<int> objects(kRenderers);
        objects.resize(size_t(pvs.GetVisibleObjects(cell, objects.data())));
        if (cell < 0 || objects.empty())
        {
            state.SkipWithError("a viewer is in no cell");
            return;
        }
        viewers.push_back(viewer);
        visible.push_back(objects);
    }
    std::vector<const std::vector<int>*> lists;
    for (const std::vector<int>& objects : visible)
        lists.push_back(&objects);
    Measure(state, w, viewers, lists);
    state.counters["potentially_visible"] = double(visible[0].size());
}
}

BENCHMARK(Frustum10000)->Name("Culling/Frustum10000")->Unit(benchmark::kMicrosecond);
BENCHMARK(Occlusion10000x1000)->Name("Culling/Occlusion10000x1000")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

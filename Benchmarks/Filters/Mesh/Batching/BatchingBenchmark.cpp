// The mesh renderers' batch building and mesh combining, each beside memcpy of the same bytes
// in one run: 200 cubes (24 vertices with position, normal and UV) moved into one dynamic
// batch beside memcpy of their vertex bytes; the indices of a static run of 200 renderers of
// one combined mesh, as its draw finds them in a steady frame (kept from the last frame) and
// in a changed frame (built), beside one memcpy of their indices ("memcpy") and beside a
// memcpy of each renderer's indices from the combined mesh ("memcpy_each"); and combining
// 100 meshes of 500 vertices, without and with matrices, beside memcpy of their vertex bytes.
// Only the building is timed: the draw is the device's.
#include "Common/LinkedClasses.h"
#include "Common/PairedTiming.h"
#include "Common/RunRecorder.h"
#include "Host/EGL/HostEGL.h"
#include "PlatformDependent/iPhonePlayer/GLESFunctions.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/VertexChannelBindings.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshCombiner.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Misc/GameObjectUtility.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
const int kCubes = 200;
const int kCubeVertices = 24;
const int kCubeIndices = 36;
const int kCombineMeshes = 100;
const int kCombineVertices = 500;
const int kVertexBytes = 32;  // position, normal, UV

Mesh* NewMesh()
{
    Mesh* mesh = static_cast<Mesh*>(Object::CreateByClassID(ClassID(Mesh)));
    mesh->Reset();
    mesh->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return mesh;
}

Mesh* Cube()
{
    std::vector<Vector3f> p, n;
    std::vector<Vector2f> uv;
    std::vector<uint16_t> indices;
    for (int axis = 0; axis < 3; ++axis)
        for (int sign = -1; sign <= 1; sign += 2)
        {
            Vector3f normal(0, 0, 0), u(0, 0, 0), v(0, 0, 0);
            normal[axis] = float(sign);
            u[(axis + 1) % 3] = 1;
            v[(axis + 2) % 3] = 1;
            const uint16_t first = uint16_t(p.size());
            for (int k = 0; k < 4; ++k)
            {
                p.push_back(normal * 0.5f + u * ((k & 1) ? 0.5f : -0.5f) + v * ((k & 2) ? 0.5f : -0.5f));
                n.push_back(normal);
                uv.push_back(Vector2f(float(k & 1), float(k >> 1)));
            }
            for (uint16_t q : {0, 1, 2, 2, 1, 3})
                indices.push_back(uint16_t(first + q));
        }
    Mesh* mesh = NewMesh();
    mesh->SetVertices(p.data(), int(p.size()));
    mesh->SetNormals(n.data(), int(n.size()));
    mesh->SetUV(uv.data(), int(uv.size()));
    mesh->SetIndices(indices.data(), int(indices.size()), 0, kIndices16Bit);
    return mesh;
}

// A wavy strip of triangles over n vertices, with normals and UVs.
Mesh* Grid(int n, float offset)
{
    std::vector<Vector3f> p, normals;
    std::vector<Vector2f> uv;
    for (int i = 0; i < n; ++i)
    {
        const float x = float(i / 2), z = float(i % 2);
        p.push_back(Vector3f(x + offset, std::sin(x * 0.3f), z));
        normals.push_back(Vector3f(0, 1, 0));
        uv.push_back(Vector2f(x / float(n), z));
    }
    std::vector<uint16_t> indices;
    for (int i = 0; i + 2 < n; i += 2)
        indices.insert(indices.end(), {uint16_t(i), uint16_t(i + 1), uint16_t(i + 2), uint16_t(i + 2),
                                       uint16_t(i + 1), uint16_t(i + 3 < n ? i + 3 : i + 1)});
    Mesh* mesh = NewMesh();
    mesh->SetVertices(p.data(), n);
    mesh->SetNormals(normals.data(), n);
    mesh->SetUV(uv.data(), n);
    mesh->SetIndices(indices.data(), int(indices.size()), 0, kIndices16Bit);
    return mesh;
}

struct Workspace
{
    HostEGLBackend backend;
    GfxDevice* device = nullptr;
    VertexChannelBindings bindings;
    std::vector<BatchRecord> dynamicRecords, staticRecords;
    std::vector<uint8_t> vertexMemory;
    std::vector<uint16_t> indexMemory;
    std::vector<uint8_t> cubeBytes;
    std::vector<uint16_t> cubeIndices;
    std::vector<CombineInstance> combine, combineMoved;
    std::vector<uint8_t> combineBytes;
    Mesh* combined = nullptr;
};

MeshRenderer& NewRenderer(Mesh* mesh)
{
    GameObject* gameObject = CreateGameObject("Cube", "Transform", nullptr);
    std::string error;
    MeshRenderer& renderer = *static_cast<MeshRenderer*>(AddComponent(*gameObject, ClassID(MeshRenderer), nullptr, &error));
    renderer.SetSharedMesh(mesh);
    return renderer;
}

BatchRecord RecordOf(MeshRenderer& renderer, const Vector3f& position, int subset)
{
    BatchRecord record = {};
    record.worldMatrix.SetTranslate(position);
    record.renderer = &renderer;
    record.subsetIndex = subset;
    record.transformType = kNoScaleTransform;
    record.renderMultiple = renderer.GetRenderMultiple();
    return record;
}

Workspace& GetWorkspace()
{
    static Workspace* workspace = [] {
        Workspace* w = new Workspace;
        RegisterLinkedClasses();
        Object::InitializeClasses();
        GameObject::InitializeMessageIdentifiers();
        Object::CallClassInitCallbacks();
        GameObject::BuildMessageHandlerTable();
        std::string error;
        HostGLContext* context = nullptr;
        if (w->backend.Initialize(error))
            context = w->backend.CreateContext(1);
        if (context && w->backend.MakeCurrent(context))
        {
            HostSetGLBackend(&w->backend);
            if (LoadGLESFunctions())
            {
                InitGraphicsCaps(GetGraphicsCaps());
                w->device = new GfxDevice();
                SetGfxDevice(w->device);
            }
        }
        if (!w->device)
        {
            std::fprintf(stderr, "no OpenGL ES 1 context (%s): the batching cases are skipped\n", error.c_str());
        }
        else
        {
            Renderer::InitializeIdentityTransform();
            w->bindings.Bind(kSourcePosition, kTargetVertex);
            w->bindings.Bind(kSourceNormal, kTargetNormal);
            w->bindings.Bind(kSourceUV, kTargetTexCoord0);

            // 200 cubes on a grid, all of one mesh.
            Mesh* cube = Cube();
            for (int i = 0; i < kCubes; ++i)
            {
                MeshRenderer& renderer = NewRenderer(cube);
                w->dynamicRecords.push_back(RecordOf(renderer, Vector3f(float(i % 20) * 2, 0, float(i / 20) * 2), 0));
            }
            w->vertexMemory.resize(size_t(kCubes * kCubeVertices * kVertexBytes));
            w->indexMemory.resize(size_t(kCubes * (kCubeIndices + 3)));
            w->cubeBytes.resize(size_t(kCubes * kCubeVertices * kVertexBytes));

            // The same cubes combined into one mesh of 200 sub-meshes, a renderer each.
            std::vector<CombineInstance> sources(kCubes);
            for (int i = 0; i < kCubes; ++i)
            {
                sources[size_t(i)].mesh = cube;
                sources[size_t(i)].transform = w->dynamicRecords[size_t(i)].worldMatrix;
            }
            Mesh* combined = NewMesh();
            CombineMeshes(sources, *combined, false, true);
            for (int i = 0; i < kCubes; ++i)
            {
                MeshRenderer& renderer = NewRenderer(combined);
                renderer.SetSubsetIndex(0, i);
                w->staticRecords.push_back(RecordOf(renderer, Vector3f(0, 0, 0), i));
            }
            // Sub-meshes 0 to 199 in order: the run's indices are the combined mesh's own.
            const uint16_t* own = reinterpret_cast<const uint16_t*>(combined->GetIndexBuffer().data());
            w->cubeIndices.assign(own, own + kCubes * kCubeIndices);
        }

        // 100 meshes of 500 vertices to combine.
        for (int i = 0; i < kCombineMeshes; ++i)
        {
            CombineInstance instance;
            instance.mesh = Grid(kCombineVertices, float(i) * 300);
            w->combine.push_back(instance);
            instance.transform.SetTRS(Vector3f(float(i), 2, 3), Quaternionf(0, 0.38268343f, 0, 0.92387953f),
                                      Vector3f(1, 2, 1));
            w->combineMoved.push_back(instance);
        }
        w->combineBytes.resize(size_t(kCombineMeshes * kCombineVertices * kVertexBytes));
        w->combined = NewMesh();
        return w;
    }();
    return *workspace;
}

template<class T>
void Copy(std::vector<T>& to, const std::vector<T>& from)
{
    std::memcpy(to.data(), from.data(), from.size() * sizeof(T));
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
}

void DynamicBatch(benchmark::State& state)
{
    Workspace& w = GetWorkspace();
    if (!w.device)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    std::vector<uint8_t> copy(w.cubeBytes.size());
    int vertices = 0, indices = 0;
    RunSideBySide(
        state, kCubes * kCubeVertices,
        [&] {
            MeshRenderer::WriteDynamicBatch(w.dynamicRecords.data(), kCubes, w.bindings.GetSourceMask(),
                                            w.vertexMemory.data(), w.indexMemory.data(), vertices, indices);
            benchmark::DoNotOptimize(w.vertexMemory.data());
            benchmark::ClobberMemory();
        },
        {{"memcpy", [&] { Copy(copy, w.cubeBytes); }}});
    if (vertices != kCubes * kCubeVertices || indices != kCubes * kCubeIndices)
        state.SkipWithError("the batch did not hold every cube");
}

// The static run's indices as its draw finds them: in a steady frame (the same records as the
// last frame, nothing changed) kept from that frame, so only checked; in a changed frame (here
// any renderer's static batching touched first) built and kept again.
void StaticRunIndices(benchmark::State& state, bool changed)
{
    Workspace& w = GetWorkspace();
    if (!w.device)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    // A build of 200 takes a few microseconds, about what a reading of the thread's clock
    // costs: each timed run builds (and copies) several times, so that the clock's own cost,
    // the same on both sides, does not even them out.
    const int kRepeats = 16;
    std::vector<uint16_t> copy(w.cubeIndices.size());
    // Each renderer's own indices, where the combined mesh keeps them: a copy per renderer.
    MeshRenderer& first = *static_cast<MeshRenderer*>(w.staticRecords[0].renderer);
    const Mesh& combined = *first.GetMeshUsedForRendering();
    const uint8_t* indexBytes = reinterpret_cast<const uint8_t*>(combined.GetIndexBuffer().data());
    int taken = 0, indexCount = 0;
    const uint16_t* found = nullptr;
    RunSideBySide(
        state, double(kRepeats) * kCubes * kCubeIndices,
        [&] {
            for (int r = 0; r < kRepeats; ++r)
            {
                if (changed)
                    first.SetSubsetIndex(0, w.staticRecords[0].subsetIndex);
                found = MeshRenderer::FindStaticRunIndices(w.staticRecords.data(), kCubes, w.bindings.GetSourceMask(),
                                                           taken, indexCount);
                benchmark::DoNotOptimize(found);
                benchmark::ClobberMemory();
            }
        },
        {{"memcpy",
          [&] {
              for (int r = 0; r < kRepeats; ++r)
                  Copy(copy, w.cubeIndices);
          }},
         {"memcpy_each", [&] {
              for (int r = 0; r < kRepeats; ++r)
              {
                  uint8_t* out = reinterpret_cast<uint8_t*>(copy.data());
                  for (int i = 0; i < kCubes; ++i)
                  {
                      const SubMesh& sub = combined.GetSubMesh(i);
                      std::memcpy(out, indexBytes + sub.firstByte, sub.indexCount * 2);
                      out += sub.indexCount * 2;
                  }
                  benchmark::DoNotOptimize(copy.data());
                  benchmark::ClobberMemory();
              }
          }}});
    if (taken != kCubes || indexCount != kCubes * kCubeIndices || found == nullptr ||
        !std::equal(w.cubeIndices.begin(), w.cubeIndices.end(), found))
        state.SkipWithError("the run did not take every renderer's indices");
}

void StaticRunSteady(benchmark::State& state) { StaticRunIndices(state, false); }
void StaticRunChanged(benchmark::State& state) { StaticRunIndices(state, true); }

void Combine(benchmark::State& state, bool useMatrices)
{
    Workspace& w = GetWorkspace();
    std::vector<uint8_t> copy(w.combineBytes.size());
    const std::vector<CombineInstance>& sources = useMatrices ? w.combineMoved : w.combine;
    RunSideBySide(
        state, kCombineMeshes * kCombineVertices,
        [&] {
            CombineMeshes(sources, *w.combined, false, useMatrices);
            benchmark::DoNotOptimize(w.combined->GetVertices().data());
        },
        {{"memcpy", [&] { Copy(copy, w.combineBytes); }}});
    if (w.combined->GetVertexCount() != kCombineMeshes * kCombineVertices)
        state.SkipWithError("the combined mesh does not hold every vertex");
}

void CombinePlain(benchmark::State& state) { Combine(state, false); }
void CombineMoved(benchmark::State& state) { Combine(state, true); }

BENCHMARK(DynamicBatch)->Name("Batch/Dynamic200Cubes")->Unit(benchmark::kMicrosecond);
BENCHMARK(StaticRunSteady)->Name("Batch/StaticRun200")->Unit(benchmark::kMicrosecond);
BENCHMARK(StaticRunChanged)->Name("Batch/StaticRun200Changed")->Unit(benchmark::kMicrosecond);
BENCHMARK(CombinePlain)->Name("Combine/100x500")->Unit(benchmark::kMicrosecond);
BENCHMARK(CombineMoved)->Name("Combine/100x500Matrices")->Unit(benchmark::kMicrosecond);

class RatioReporter : public RunRecorder
{
public:
    void PrintSummary() const override
    {
        Ratio("Batch/Dynamic200Cubes", "dynamic batch of 200 cubes / memcpy of their vertices (goal <= 4)");
        Ratio("Batch/StaticRun200", "static run of 200, steady frame (kept) / memcpy of their indices (goal <= 2)");
        Ratio("Batch/StaticRun200", "the same / a memcpy of each renderer's indices", "x_memcpy_each");
        Ratio("Batch/StaticRun200Changed", "static run of 200, changed frame (built) / memcpy of their indices");
        Ratio("Batch/StaticRun200Changed", "the same / a memcpy of each renderer's indices", "x_memcpy_each");
        Ratio("Combine/100x500", "combining 100 x 500 vertices / memcpy of them (goal <= 2)");
        Ratio("Combine/100x500Matrices", "the same with matrices / memcpy of them (goal <= 4)");
    }

private:
    void Ratio(const char* run, const char* what, const char* counter = "x_memcpy") const
    {
        if (HasCounter(run, counter))
            std::printf("  %-72s %6.2fx\n", what, Counter(run, counter));
    }
};
}

int main(int argc, char** argv)
{
    RatioReporter reporter;
    return RunBenchmarks(argc, argv, reporter, [] {});
}

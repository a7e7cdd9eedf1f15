// Material and Graphics calls of scripts beside their floors, interleaved in one run:
// material.SetColor("_Color", c) from C# beside a raw internal call (registered by the
// benchmark, no runtime wrapper, no conversion) that sets the same vector in the material's
// property sheet ("x_raw": the goal is at most 2), with the heap allocations per call
// ("allocations": the goal is 0); and a frame of 1000 Graphics.DrawMesh calls from C# beside
// 1000 one-frame renderers set up natively with the same matrices ("x_native": the goal is at
// most 1.5). Both sides of the second clear the scene's list after each frame.
#include "GraphicsBenchSetup.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Mono/ScriptingObjectLink.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"

#include "Common/AllocationCounter.h"
#include "Common/PairedTiming.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace
{
const int kCalls = 1000;

// The floor of SetColor: the vector straight into the material's sheet under the ID of
// "_Color", interned before the timing.
void RawSetColor(MonoObject* material, MonoString*, ColorRGBA* color)
{
    static const int id = FastPropertyName("_Color").index;
    GraphicsBenchNative<Tolvu::Material>(material)->GetProperties().SetVector(id, color->r, color->g, color->b,
                                                                              color->a);
}
const GraphicsBenchRawCall kRawSetColor("RawSetColor", reinterpret_cast<const void*>(&RawSetColor));

struct Drawing
{
    Tolvu::Material* material = nullptr;
    Mesh* mesh = nullptr;
    Tolvu::Scene* scene = nullptr;
};

const Drawing& GetDrawing()
{
    static Drawing drawing = [] {
        GetGraphicsBenchLoops();
        Drawing d;
        Shader* shader = static_cast<Shader*>(Object::CreateByClassID(ClassID(Shader)));
        shader->SetScript("Shader \"Bench/Colour\" { Properties { _Color (\"Main\", Color) = (1,1,1,1) } "
                          "SubShader { Pass { Color [_Color] } } }",
                          false);
        d.material = Tolvu::Material::CreateMaterial(*shader, 0);
        d.mesh = static_cast<Mesh*>(Object::CreateByClassID(ClassID(Mesh)));
        d.mesh->SetBounds(AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)));
        d.scene = static_cast<Tolvu::Scene*>(Object::CreateByClassID(ClassID(Scene)));
        GetGlobalManagerTable().m_Managers[kSceneIndex] = d.scene;
        InstallIntermediateRendererMeshNotices();
        void* args[] = {NativeObjectToManaged(d.material), NativeObjectToManaged(d.mesh)};
        MonoObject* exception = nullptr;
        mono_runtime_invoke(mono_class_get_method_from_name(GetGraphicsBenchLoops(), "SetupDrawing", 2), nullptr, args,
                            &exception);
        if (exception != nullptr)
        {
            fprintf(stderr, "the drawing set-up failed\n");
            exit(1);
        }
        return d;
    }();
    return drawing;
}

void SetColor(benchmark::State& state)
{
    GetDrawing();
    const auto setColor = GraphicsBenchRunner("SetColor");
    setColor(); // names interned and the sheet built before the count
    const long before = AllocationCount();
    setColor();
    const long allocations = AllocationCount() - before;
    RunSideBySide(state, kCalls, setColor, {{"raw", GraphicsBenchRunner("RawSetColorLoop")}});
    state.counters["allocations"] = double(allocations) / kCalls;
}

void DrawMesh(benchmark::State& state)
{
    const Drawing& drawing = GetDrawing();
    const auto drawMeshes = GraphicsBenchRunner("DrawMeshes");
    auto managed = [&] {
        drawMeshes();
        drawing.scene->ClearIntermediateRenderers();
    };
    auto native = [&] {
        Matrix4x4f matrix;
        matrix.SetIdentity();
        const PPtr<Tolvu::Material> material(drawing.material);
        for (int i = 0; i < kCalls; ++i)
        {
            matrix.Get(0, 3) = float(i);
            benchmark::DoNotOptimize(
                DrawMeshIntermediate(matrix, drawing.mesh, material, 0, true, true, 0, nullptr, nullptr));
        }
        drawing.scene->ClearIntermediateRenderers();
    };
    RunSideBySide(state, kCalls, managed, {{"native", native}});
}
} // namespace

BENCHMARK(SetColor);
BENCHMARK(DrawMesh);

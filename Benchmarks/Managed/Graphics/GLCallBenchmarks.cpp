// GL and GeometryUtility calls of scripts beside their floors, interleaved in one run:
// 10,000 quad vertices through GL.Color and GL.Vertex3 from C# beside the same vertices
// through the device's immediate mode natively, both drawn by Mesa's OpenGL ES in a headless
// context ("x_native": the goal is at most 2); and GeometryUtility.TestPlanesAABB from C#
// beside a raw internal call (no runtime wrapper) running the same native test on the array
// ("x_raw": the goal is at most 1.3).
#include "GraphicsBenchSetup.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Mono/MonoUtility.h"

#include "Common/PairedTiming.h"

#include <benchmark/benchmark.h>


namespace
{
const int kQuadVertices = 10000;
const int kTests = 1000;

bool RawTestPlanesAABB(MonoArray* planes, AABB* bounds)
{
    return IntersectAABBPlaneBounds(*bounds, GetManagedArrayData<Plane>(planes), GetManagedArrayLength(planes));
}
const GraphicsBenchRawCall kRawTestPlanesAABB("RawTestPlanesAABB", reinterpret_cast<const void*>(&RawTestPlanesAABB));

// The same tiny quads the C# loop draws: one pixel each, a colour a quad.
void NativeQuads()
{
    GfxDevice& device = GraphicsBenchDevice();
    device.ImmediateBegin(kPrimitiveQuads);
    for (int i = 0; i < kQuadVertices; ++i)
    {
        device.ImmediateColor(float(i & 255) / 255.0f, 0.5f, 1, 1);
        const float x = float((i >> 2) & 31) / 32.0f;
        device.ImmediateVertex(x + ((i & 1) ^ ((i >> 1) & 1)) * 0.03f, ((i >> 1) & 1) * 0.03f, 0);
    }
    device.ImmediateEnd();
}

void ImmediateQuads(benchmark::State& state)
{
    GraphicsBenchDevice();
    RunSideBySide(state, kQuadVertices, GraphicsBenchRunner("ImmediateQuads"), {{"native", NativeQuads}});
}

void TestPlanesAABB(benchmark::State& state)
{
    RunSideBySide(state, kTests, GraphicsBenchRunner("TestPlanes"), {{"raw", GraphicsBenchRunner("RawTestPlanesLoop")}});
}
} // namespace

BENCHMARK(ImmediateQuads);
BENCHMARK(TestPlanesAABB);

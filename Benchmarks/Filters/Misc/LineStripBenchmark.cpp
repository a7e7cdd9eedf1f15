// Building a 1000-point line strip beside a plain loop that writes the same 2000 vertices
// (each point through the camera matrix, two vertices a constant side apart, one colour,
// the texture coordinates): the floor is what any strip writer must do; the builder adds
// the side vector, the width and the colour blend per point. Goal: at most 1.5 times it.
#include "Common/PairedTiming.h"
#include "Runtime/Filters/Misc/LineBuilder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
const int kPoints = 1000;

std::vector<Vector3f> Points()
{
    std::vector<Vector3f> points;
    for (int i = 0; i < kPoints; ++i)
    {
        const float a = float(i) * 0.01f;
        points.push_back(Vector3f(std::cos(a) * 10.0f, float(i) * 0.02f, std::sin(a) * 10.0f));
    }
    return points;
}

Matrix4x4f Camera()
{
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(2, 2) = -1;
    m.Get(2, 3) = -30;
    return m;
}

void PlainStrip(const Matrix4x4f& m, const Vector3f* points, int count, StripVertex* out)
{
    const ColorRGBA32 color(255, 255, 255, 255);
    const float step = 1.0f / float(count - 1);
    for (int i = 0; i < count; ++i)
    {
        const Vector3f c = m.MultiplyPoint3(points[i]);
        const float t = float(i) * step;
        out[0].position = Vector3f(c.x - 0.5f, c.y, c.z);
        out[0].color = color;
        out[0].uv = Vector2f(t, 1.0f);
        out[1].position = Vector3f(c.x + 0.5f, c.y, c.z);
        out[1].color = color;
        out[1].uv = Vector2f(t, 0.0f);
        out += 2;
    }
}

void BM_BuildLineStrip(benchmark::State& state)
{
    const std::vector<Vector3f> points = Points();
    std::vector<StripVertex> vertices(2 * kPoints);
    MinMaxAABB bounds(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    StripBuildParameters parameters;
    parameters.cameraMatrix = Camera();
    parameters.outVertices = vertices.data();
    parameters.outBounds = &bounds;
    parameters.startColor = ColorRGBA32(255, 0, 0, 255);
    parameters.endColor = ColorRGBA32(0, 0, 255, 255);
    const Matrix4x4f camera = Camera();
    // A strip takes a few microseconds, not far from what a reading of the thread's clock
    // costs: each timed run builds several, so that the clock's own cost, the same on both
    // sides, does not even them out.
    const int kRepeats = 8;
    RunSideBySide(
        state, double(kRepeats) * kPoints,
        [&] {
            for (int r = 0; r < kRepeats; ++r)
            {
                BuildLineStrip(parameters, points.data(), kPoints);
                benchmark::DoNotOptimize(vertices.data());
                benchmark::ClobberMemory();
            }
        },
        {{"plain", [&] {
              for (int r = 0; r < kRepeats; ++r)
              {
                  PlainStrip(camera, points.data(), kPoints, vertices.data());
                  benchmark::DoNotOptimize(vertices.data());
                  benchmark::ClobberMemory();
              }
          }}});
}
BENCHMARK(BM_BuildLineStrip)->Repetitions(5)->ReportAggregatesOnly(true);
} // namespace

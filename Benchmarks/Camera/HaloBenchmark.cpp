// Writing the discs of 3120 halos (one full batch) into their vertex chunk, beside a plain loop
// that moves each position into camera space and writes the same 21 vertices: the floor any
// halo batch must pay. The halos stand 20 to 60 units in front of a turned camera, a tenth of
// them fading. Goal: at most 1.5 times the floor.
#include "Common/PairedTiming.h"
#include "Runtime/Camera/HaloManager.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
const int kHalos = HaloManager::kMaxHalos;

// World to camera space, where points in front have negative z. MakeEntries places the halos
// through the inverse of this matrix, so they keep their camera-space positions when it is
// changed.
Matrix4x4f Camera()
{
    Matrix4x4f m = Matrix4x4f::identity;
    const float t = 0.3f;
    m.Get(0, 0) = std::cos(t);
    m.Get(0, 2) = std::sin(t);
    m.Get(2, 0) = -std::sin(t);
    m.Get(2, 2) = -std::cos(t);
    m.Get(1, 3) = -2;
    return m;
}

Matrix4x4f Inverse(const Matrix4x4f& m)
{
    Matrix4x4f out;
    InvertMatrix4x4_Full(m.GetPtr(), out.GetPtr());
    return out;
}

std::vector<HaloManager::Entry> MakeEntries()
{
    std::vector<HaloManager::Entry> entries(kHalos);
    const Matrix4x4f toWorld = Inverse(Camera());
    for (int i = 0; i < kHalos; ++i)
    {
        HaloManager::Entry& e = entries[size_t(i)];
        const float depth = 20.0f + float(i % 41);
        // Every tenth halo is 0.7 times as large as its depth, the others 1 to 3 units: i = 10 has
        // depth 30 and size 21, i = 11 has depth 31 and size 3.
        e.size = i % 10 == 0 ? depth * 0.7f : 1.0f + float(i % 3);
        e.position = toWorld.MultiplyPoint3(Vector3f(float(i % 17) - 8, float(i % 13) - 6, -depth));
        e.color = ColorRGBA32(uint8_t(i), 200, uint8_t(255 - i % 256), 255);
        e.handle = i + 1;
        e.layerMask = 1;
    }
    return entries;
}

inline void Put(HaloVertex*& v, float x, float y, float z, ColorRGBA32 c, float u, float t)
{
    v->position = Vector3f(x, y, z);
    v->color = c;
    v->u = u;
    v->v = t;
    ++v;
}

// Needs room in out for 21 vertices per entry: two centres, nine pairs of a ring point and the
// centre, and one last centre. The ring has eight points and repeats its first to close. No mask,
// fade or cull is applied, so each entry costs the same work.
void PlainHalos(const std::vector<HaloManager::Entry>& entries, const Matrix4x4f& view, HaloVertex* out)
{
    HaloVertex* v = out;
    for (const HaloManager::Entry& e : entries)
    {
        const Vector3f p = view.MultiplyPoint3(e.position);
        // The centre is moved toward the camera by a third of the size: a halo at z = -21 with
        // size 2 has it at about -20.33.
        const float s = e.size, x = p.x, y = p.y, z = p.z, cz = z + 0.333f * s;
        const ColorRGBA32 c = e.color;
        Put(v, x, y, cz, c, 0.5f, 0.5f);
        Put(v, x, y, cz, c, 0.5f, 0.5f);
        const float ring[9][4] = {{x - s, y, 0, 0.5f}, {x - s, y - s, 0, 0}, {x, y - s, 0.5f, 0},
                                  {x + s, y - s, 1, 0}, {x + s, y, 1, 0.5f}, {x + s, y + s, 1, 1},
                                  {x, y + s, 0.5f, 1}, {x - s, y + s, 0, 1}, {x - s, y, 0, 0.5f}};
        for (const auto& r : ring)
        {
            Put(v, r[0], r[1], z, c, r[2], r[3]);
            Put(v, x, y, cz, c, 0.5f, 0.5f);
        }
        Put(v, x, y, cz, c, 0.5f, 0.5f);
    }
}

void BM_WriteHalos(benchmark::State& state)
{
    const std::vector<HaloManager::Entry> entries = MakeEntries();
    const Matrix4x4f view = Camera();
    std::vector<HaloVertex> out(size_t(kHalos) * HaloManager::kVerticesPerHalo);
    std::vector<HaloVertex> plainOut(out.size());
    int drawn = 0;
    RunSideBySide(
        state, double(kHalos),
        [&] {
            // The mask has every layer bit set. The count kept is that of the last run. The
            // clobber makes the compiler treat the vertices as read, so their writes stay in the
            // timed code.
            drawn = HaloManager::WriteHalos(entries.data(), kHalos, view, ~0u, false, out.data());
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        },
        {{"plain", [&] {
              PlainHalos(entries, view, plainOut.data());
              benchmark::DoNotOptimize(plainOut.data());
              benchmark::ClobberMemory();
          }}});
    state.counters["drawn"] = drawn;
}
BENCHMARK(BM_WriteHalos)->Repetitions(5)->ReportAggregatesOnly(true);
} // namespace

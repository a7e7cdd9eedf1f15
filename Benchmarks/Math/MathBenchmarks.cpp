// The engine's math against glm (default configuration) in the same run: 4x4 products,
// affine and general inverses, quaternion slerp, and transforming 100k vertices. Each pair
// works on the same random data; the summary prints glm time / engine time, so a ratio
// above 1 means the engine is faster.
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/VertexTransforms.h"

#include "Common/RunRecorder.h"
#include <benchmark/benchmark.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{
// One pass covers this many elements. At 64 bytes a matrix, each matrix array takes 64 KB.
const int kMatrices = 1024;
const int kVertices = 100000;

// The inputs shared by both sides of each pair. Element i of every per-matrix array is drawn in
// the same pass of the constructor's loop.
struct Data
{
    std::vector<Matrix4x4f> a, b, trs;
    std::vector<Quaternionf> qa, qb;
    std::vector<float> t;
    std::vector<Vector3f> points;
    std::vector<float> interleaved;  // position, normal, uv: 32-byte records
    Matrix4x4f transform;

    Data()
    {
        // The fixed seed repeats the same inputs from run to run of one build. Other compilers may
        // give other values, since the order of the draws within an argument list is theirs to
        // choose.
        std::mt19937 rng(1234);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        auto rotation = [&] {
            Quaternionf q(u(rng), u(rng), u(rng), u(rng));
            return Normalize(q);
        };
        for (int i = 0; i < kMatrices; ++i)
        {
            Matrix4x4f m;
            // All sixteen elements are random in -4 to 4, so the last row is not that of an affine
            // matrix. The general inverse needs such input.
            for (float& f : m.m_Data)
                f = u(rng) * 4.0f;
            a.push_back(m);
            for (float& f : m.m_Data)
                f = u(rng) * 4.0f;
            b.push_back(m);
            // Each scale lies between 0.5 and 2.5 (1.5 - 1 and 1.5 + 1), never at zero, so these
            // matrices can be inverted. Translations reach 10 along each axis.
            m.SetTRS(Vector3f(u(rng), u(rng), u(rng)) * 10.0f, rotation(),
                     Vector3f(1.5f + u(rng), 1.5f + u(rng), 1.5f + u(rng)));
            trs.push_back(m);
            qa.push_back(rotation());
            qb.push_back(rotation());
            // Maps -1..1 to the slerp range: -1 gives 0, 0 gives 0.5 and values near 1 approach 1.
            t.push_back(0.5f + 0.5f * u(rng));
        }
        for (int i = 0; i < kVertices; ++i)
        {
            points.push_back(Vector3f(u(rng), u(rng), u(rng)) * 5.0f);
            // Eight floats make one 32-byte record. The normals are plain random vectors, not unit
            // length.
            for (int k = 0; k < 8; ++k)
                interleaved.push_back(u(rng));
        }
        transform = trs[0];
    }
};

// Built on the first call and read-only afterwards. The benchmarks fetch it before their timed
// loops, so generating the data costs them nothing.
const Data& GetData()
{
    static Data data;
    return data;
}

// glm reads the sixteen floats column by column, so the copy is the same matrix only while m_Data
// is stored by columns.
glm::mat4 ToGlm(const Matrix4x4f& m) { return glm::make_mat4(m.m_Data); }
// In its default configuration this glm constructor takes w first, unlike the x, y, z, w storage
// order, so the components are passed by name.
glm::quat ToGlm(const Quaternionf& q) { return glm::quat(q.w, q.x, q.y, q.z); }

void Multiply_Tolvu(benchmark::State& state)
{
    const Data& d = GetData();
    std::vector<Matrix4x4f> out(kMatrices);
    for (auto _ : state)
    {
        for (int i = 0; i < kMatrices; ++i)
            MultiplyMatrices4x4(&d.a[i], &d.b[i], &out[i]);
        // Exposing the buffer and then clobbering memory makes the compiler treat the results as
        // read. Without the two calls it could drop the stores, or the whole computation. The
        // other benchmarks end their passes the same way.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMatrices);
}

void Multiply_Glm(benchmark::State& state)
{
    const Data& d = GetData();
    // Only out gets a size here; a and b start empty and are filled by push_back. The conversion
    // stays ahead of the timed loop so that glm is not charged for it.
    std::vector<glm::mat4> a, b, out(kMatrices);
    for (int i = 0; i < kMatrices; ++i)
    {
        a.push_back(ToGlm(d.a[i]));
        b.push_back(ToGlm(d.b[i]));
    }
    for (auto _ : state)
    {
        for (int i = 0; i < kMatrices; ++i)
            out[i] = a[i] * b[i];
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMatrices);
}

void InverseAffine_Tolvu(benchmark::State& state)
{
    const Data& d = GetData();
    std::vector<Matrix4x4f> out(kMatrices);
    for (auto _ : state)
    {
        // The affine inverse relies on a last row of 0, 0, 0, 1, which is why it reads trs and not
        // the fully random a.
        for (int i = 0; i < kMatrices; ++i)
            Matrix4x4f::InvertAffine(d.trs[i], out[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMatrices);
}

void InverseAffine_Glm(benchmark::State& state)
{
    const Data& d = GetData();
    std::vector<glm::mat4> in, out(kMatrices);
    for (const Matrix4x4f& m : d.trs)
        in.push_back(ToGlm(m));
    for (auto _ : state)
    {
        // affineInverse makes the same assumption about the last row, so both sides take their
        // shortcut on the same matrices.
        for (int i = 0; i < kMatrices; ++i)
            out[i] = glm::affineInverse(in[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMatrices);
}

void InverseFull_Tolvu(benchmark::State& state)
{
    const Data& d = GetData();
    std::vector<Matrix4x4f> out(kMatrices);
    for (auto _ : state)
    {
        // Uses the fully random matrices, for which the affine shortcut would give wrong results.
        for (int i = 0; i < kMatrices; ++i)
            InvertMatrix4x4_Full(d.a[i].m_Data, out[i].m_Data);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMatrices);
}

void InverseFull_Glm(benchmark::State& state)
{
    const Data& d = GetData();
    std::vector<glm::mat4> in, out(kMatrices);
    for (const Matrix4x4f& m : d.a)
        in.push_back(ToGlm(m));
    for (auto _ : state)
    {
        for (int i = 0; i < kMatrices; ++i)
            out[i] = glm::inverse(in[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMatrices);
}

void Slerp_Tolvu(benchmark::State& state)
{
    const Data& d = GetData();
    std::vector<Quaternionf> out(kMatrices);
    for (auto _ : state)
    {
        for (int i = 0; i < kMatrices; ++i)
            out[i] = Slerp(d.qa[i], d.qb[i], d.t[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMatrices);
}

void Slerp_Glm(benchmark::State& state)
{
    const Data& d = GetData();
    std::vector<glm::quat> a, b, out(kMatrices);
    for (int i = 0; i < kMatrices; ++i)
    {
        a.push_back(ToGlm(d.qa[i]));
        b.push_back(ToGlm(d.qb[i]));
    }
    for (auto _ : state)
    {
        // glm::slerp negates one end when the dot product is negative, to take the shorter arc.
        // The ends are drawn independently, so both cases occur in the data.
        for (int i = 0; i < kMatrices; ++i)
            out[i] = glm::slerp(a[i], b[i], d.t[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMatrices);
}

void TransformPoints_Tolvu(benchmark::State& state)
{
    const Data& d = GetData();
    std::vector<Vector3f> out(kVertices);
    for (auto _ : state)
    {
        // One call handles the entire array, while the glm side makes one product per vertex in
        // its own loop.
        TransformPoints3x4(d.transform, d.points.data(), out.data(), kVertices);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}

void TransformPoints_Glm(benchmark::State& state)
{
    const Data& d = GetData();
    const glm::mat4 m = ToGlm(d.transform);
    std::vector<glm::vec3> in(kVertices), out(kVertices);
    // The raw copy needs Vector3f and glm::vec3 to share one layout of three packed floats, 12
    // bytes each.
    std::memcpy(in.data(), d.points.data(), kVertices * sizeof(glm::vec3));
    for (auto _ : state)
    {
        // A w of 1 lets the translation apply. The result's w is dropped without a divide, which
        // is right for an affine transform.
        for (int i = 0; i < kVertices; ++i)
            out[i] = glm::vec3(m * glm::vec4(in[i], 1.0f));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}

// Batching's case: 32-byte records of position, normal and two copied words.
void TransformInterleaved_Tolvu(benchmark::State& state)
{
    const Data& d = GetData();
    std::vector<float> out(kVertices * 8);
    const float* src = d.interleaved.data();
    for (auto _ : state)
    {
        // The arguments include the first record, the end one past the last, and the two copied
        // words, which start at float 6 after position (0 to 2) and normal (3 to 5). The 32 is the
        // record size in bytes, whereas the pointer offsets count floats.
        s_TransformVertices_Strided_XYZN_2_VFP(src, src + kVertices * 8, src + 6, d.transform.m_Data, out.data(), 32);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}

// Has to stay at 12 + 12 + 8 = 32 bytes in this order, because the interleaved floats are copied
// straight into an array of it.
struct GlmVertex
{
    glm::vec3 position, normal;
    glm::vec2 uv;
};

void TransformInterleaved_Glm(benchmark::State& state)
{
    const Data& d = GetData();
    const glm::mat4 m = ToGlm(d.transform);
    // Taking the upper 3x3 part leaves out the translation, which must not move normals. They are
    // not renormalized afterwards.
    const glm::mat3 m3(m);
    std::vector<GlmVertex> in(kVertices), out(kVertices);
    std::memcpy(in.data(), d.interleaved.data(), kVertices * sizeof(GlmVertex));
    for (auto _ : state)
    {
        for (int i = 0; i < kVertices; ++i)
        {
            out[i].position = glm::vec3(m * glm::vec4(in[i].position, 1.0f));
            out[i].normal = m3 * in[i].normal;
            out[i].uv = in[i].uv;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}

// Keeps each benchmark's CPU time per iteration (the median when repeated) so that the
// pairs can be compared at the end.
class RatioReporter : public RunRecorder
{
public:
    RatioReporter() : RunRecorder({RunRecorder::Clock::kCpu, RunRecorder::Keep::kLast, true}) {}
    void PrintSummary() const override
    {
        std::printf("\n%-22s %14s %14s %8s\n", "operation", "engine", "glm", "glm/engine");
        // Each name plus its suffix must spell a benchmark function's name. After a rename on one
        // side only, the row silently disappears from the summary.
        for (const char* op : {"Multiply", "InverseAffine", "InverseFull", "Slerp", "TransformPoints", "TransformInterleaved"})
        {
            const std::string ours = std::string(op) + "_Tolvu";
            const std::string theirs = std::string(op) + "_Glm";
            // Only the engine's time is checked against zero, since it is the divisor.
            if (!Has(ours) || !Has(theirs) || Time(ours) <= 0)
                continue;
            // The times are for a whole pass, not one element: 4096 for the engine and 8192 for
            // glm over 1024 matrices prints 2.00x, or 4 against 8 per matrix.
            std::printf("%-22s %14.0f %14.0f %8.2fx\n", op, Time(ours), Time(theirs), Time(theirs) / Time(ours));
        }
    }
};
}

// Benchmarks run in registration order by default, so keeping the two sides of a pair adjacent
// measures them close together in time.
BENCHMARK(Multiply_Tolvu);
BENCHMARK(Multiply_Glm);
BENCHMARK(InverseAffine_Tolvu);
BENCHMARK(InverseAffine_Glm);
BENCHMARK(InverseFull_Tolvu);
BENCHMARK(InverseFull_Glm);
BENCHMARK(Slerp_Tolvu);
BENCHMARK(Slerp_Glm);
BENCHMARK(TransformPoints_Tolvu);
BENCHMARK(TransformPoints_Glm);
BENCHMARK(TransformInterleaved_Tolvu);
BENCHMARK(TransformInterleaved_Glm);

int main(int argc, char** argv)
{
    RatioReporter reporter;
    return RunBenchmarks(argc, argv, reporter);
}

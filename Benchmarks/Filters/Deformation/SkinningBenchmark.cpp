// CPU skinning of a 10000-vertex mesh with position, normal and one UV set, for 1, 2 and 4
// bones per vertex, beside a plain loop over the same vertices that blends the same skin
// matrices by the same weights, moves the position, turns the normal and copies the UV into
// the same output: the floor any skinning must pay. The case also makes the skin matrices
// (16 bones, two products each) and picks its loop. Goal: at most 1.2 times the floor.
#include "Common/PairedTiming.h"
#include "Runtime/Filters/Deformation/SkinnedMesh.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
const int kVertices = 10000;
const int kBones = 16;

struct Vertex
{
    Vector3f position;
    Vector3f normal;
    float uv[2];
};
// The benchmark passes the normal's offset 12, the UV's offset 24 and a stride of 32 as numbers,
// so padding in the struct would break them.
static_assert(sizeof(Vertex) == 32, "the packed layout");

struct Influence4
{
    float weight[4];
    int32_t index[4];
};
struct Influence2
{
    float weight[2];
    int32_t index[2];
};

struct Data
{
    std::vector<Vertex> in, out;
    std::vector<Matrix4x4f> bones, poses, skin;
    // Holds only a bone index per vertex; with a single bone the weight is taken as 1.
    std::vector<int32_t> one;
    std::vector<Influence2> two;
    std::vector<Influence4> four;
};

// Built on the first call and kept for the whole process, so every case reads the same vertices
// and bones.
const Data& GetData()
{
    static Data* data = [] {
        Data* d = new Data;
        for (int i = 0; i < kVertices; ++i)
        {
            const float a = float(i) * 0.001f;
            d->in.push_back({Vector3f(std::cos(a), float(i) * 0.01f, std::sin(a)), Vector3f(std::cos(a), 0, std::sin(a)),
                             {a, 1.0f - a}});
            // Vertex 15 gets bones 15 and 0 in the two-bone set, and 15, 0, 4 and 6 in the
            // four-bone set. The offsets keep a vertex's bones distinct, and each set of weights
            // adds up to 1.
            const int b = i % kBones;
            d->one.push_back(b);
            d->two.push_back({{0.75f, 0.25f}, {b, (b + 1) % kBones}});
            d->four.push_back({{0.4f, 0.3f, 0.2f, 0.1f}, {b, (b + 1) % kBones, (b + 5) % kBones, (b + 7) % kBones}});
        }
        // One entry past the last vertex. PlainSkinLoop stops at kVertices and does not read it.
        d->one.push_back(0);
        d->two.push_back({{0, 0}, {0, 0}});
        d->out.resize(kVertices);
        for (int b = 0; b < kBones; ++b)
        {
            // Each bone turns by 0.3 * b about y and rises by b, while its bind pose lowers by b.
            // The two shifts cancel in bone * pose, so each skin matrix is a pure rotation.
            Matrix4x4f bone = Matrix4x4f::identity, pose = Matrix4x4f::identity;
            const float t = float(b) * 0.3f;
            bone.Get(0, 0) = std::cos(t);
            bone.Get(0, 2) = std::sin(t);
            bone.Get(2, 0) = -std::sin(t);
            bone.Get(2, 2) = std::cos(t);
            bone.Get(1, 3) = float(b);
            pose.Get(1, 3) = -float(b);
            d->bones.push_back(bone);
            d->poses.push_back(pose);
            d->skin.push_back(bone * pose);
        }
        return d;
    }();
    return *data;
}

// The normal is turned without the translation and is not brought back to unit length. Blending
// bones 0 and 1 at 0.75 and 0.25 shortens it to about 0.99.
inline void Finish(Vertex& out, const Matrix4x4f& m, const Vertex& in)
{
    out.position = m.MultiplyPoint3(in.position);
    out.normal = m.MultiplyVector3(in.normal);
    out.uv[0] = in.uv[0];
    out.uv[1] = in.uv[1];
}

template<int kCount>
inline Matrix4x4f Blend(const Matrix4x4f* skin, const float* weight, const int32_t* index)
{
    Matrix4x4f m;
    // The first bone assigns and the others add, so the matrix needs no clearing beforehand. The
    // weights are used as given, not normalised.
    for (int e = 0; e < 16; ++e)
        m.GetPtr()[e] = skin[index[0]].GetPtr()[e] * weight[0];
    for (int k = 1; k < kCount; ++k)
        for (int e = 0; e < 16; ++e)
            m.GetPtr()[e] += skin[index[k]].GetPtr()[e] * weight[k];
    return m;
}

template<int kCount>
void PlainSkinLoop(const Data& d, Vertex* out)
{
    const Matrix4x4f* skin = d.skin.data();
    for (int i = 0; i < kVertices; ++i)
    {
        // The bone count is fixed at compile time, so the loop has no branch per vertex. One bone
        // uses its skin matrix directly, without a blend.
        if constexpr (kCount == 1)
            Finish(out[i], skin[d.one[size_t(i)]], d.in[size_t(i)]);
        else if constexpr (kCount == 2)
            Finish(out[i], Blend<2>(skin, d.two[size_t(i)].weight, d.two[size_t(i)].index), d.in[size_t(i)]);
        else
            Finish(out[i], Blend<4>(skin, d.four[size_t(i)].weight, d.four[size_t(i)].index), d.in[size_t(i)]);
    }
}

// Turns the run-time count into a template argument; anything other than 1 or 2 is read as four
// bones.
void PlainSkin(const Data& d, int bones, Vertex* out)
{
    if (bones == 1)
        PlainSkinLoop<1>(d, out);
    else if (bones == 2)
        PlainSkinLoop<2>(d, out);
    else
        PlainSkinLoop<4>(d, out);
}

void BM_DeformSkinnedMesh(benchmark::State& state)
{
    const int bones = int(state.range(0));
    const Data& d = GetData();
    // Each side writes to its own buffer of the same size, allocated before timing starts.
    std::vector<Vertex> out(kVertices), plainOut(kVertices);
    SkinMeshInfo job;
    job.rootMatrix = Matrix4x4f::identity;
    job.boneMatrices = d.bones.data();
    job.bindPoses = d.poses.data();
    job.bonesPerVertex = bones;
    // The type is lost in the void pointer, so the array chosen here must match bonesPerVertex,
    // which tells the layouts apart.
    job.influences = bones == 1   ? static_cast<const void*>(d.one.data())
                     : bones == 2 ? static_cast<const void*>(d.two.data())
                                  : static_cast<const void*>(d.four.data());
    job.boneCount = kBones;
    job.inVertices = d.in.data();
    job.outVertices = out.data();
    job.inStride = job.outStride = int(sizeof(Vertex));
    // Byte offsets into Vertex: the normal follows 12 bytes of position, and the 8 bytes copied
    // from 24 are the two UV floats.
    job.normalOffset = 12;
    job.copyOffset = 24;
    job.copySize = 8;
    job.hasNormals = true;
    job.vertexCount = kVertices;
    // Both callables capture by reference and run inside this call. DoNotOptimize and
    // ClobberMemory make the output count as used, so the compiler cannot drop the loops.
    RunSideBySide(
        state, double(kVertices),
        [&] {
            DeformSkinnedMesh(job);
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        },
        {{"plain", [&] {
              PlainSkin(d, bones, plainOut.data());
              benchmark::DoNotOptimize(plainOut.data());
              benchmark::ClobberMemory();
          }}});
}
BENCHMARK(BM_DeformSkinnedMesh)->Arg(1)->Arg(2)->Arg(4)->Repetitions(5)->ReportAggregatesOnly(true);
} // namespace

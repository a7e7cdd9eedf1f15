#include "Runtime/Filters/Mesh/MeshCombiner.h"

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/TriStripper.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <emmintrin.h>
#include <xmmintrin.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace
{
const char* const kCombinerLogSource = "Runtime/Filters/Mesh/MeshCombiner";

void CombineError(const std::string& message, int line)
{
    LogMessage(message, 0, kCombinerLogSource, line, kError, 0, 0);
}
#define COMBINE_ERROR(message) CombineError(message, __LINE__)

const Vector3f kDefaultNormal(0.0f, 1.0f, 0.0f);
const Vector4f kDefaultTangent(1.0f, 0.0f, 0.0f, 1.0f);
const Vector2f kDefaultUV(0.0f, 0.0f);
const ColorRGBA32 kDefaultColor(255, 255, 255, 255);

// The source's index i of a sub-mesh, in the source's own index width.
inline uint32_t SourceIndex(const uint8_t* data, bool use16, size_t i)
{
    if (use16)
    {
        uint16_t value;
        std::memcpy(&value, data + i * 2, 2);
        return value;
    }
    uint32_t value;
    std::memcpy(&value, data + i * 4, 4);
    return value;
}

// The upper-left 3x3 of the matrix with each column scaled to unit length (a zero column is
// kept as it is): directions turn without the scale, and are not renormalised afterwards.
Matrix4x4f UnitColumns(const Matrix4x4f& m)
{
    Matrix4x4f r = m;
    for (int c = 0; c < 3; ++c)
    {
        float* column = r.GetPtr() + c * 4;
        const float length = std::sqrt(column[0] * column[0] + column[1] * column[1] + column[2] * column[2]);
        if (length > 0.0f)
            for (int k = 0; k < 3; ++k)
                column[k] /= length;
    }
    return r;
}

// Where one output channel's values go, source after source. Combining again into a mesh
// whose channel already holds as many elements (a mesh rebuilt from its sources) writes over
// them in place with block copies. Otherwise they are appended: an array of the engine's
// allocator cannot grow uninitialised, and growing it zeroed would write everything twice.
template<class T>
class ChannelOut
{
public:
    static_assert(std::is_trivially_copyable_v<T>, "channels are copied as bytes");

    ChannelOut(Mesh::Array<T>& array, size_t total) : m_Array(array), m_InPlace(array.size() == total)
    {
        if (!m_InPlace)
        {
            m_Array.clear();
            m_Array.reserve(total);
        }
    }
    void Copy(const Mesh::Array<T>& source)
    {
        if (m_InPlace)
            std::memcpy(m_Array.data() + m_At, source.data(), Room(source.size()) * sizeof(T));
        else
            m_Array.insert(m_Array.end(), source.begin(), source.end());
        m_At += source.size();
    }
    void Fill(size_t n, const T& value)
    {
        if (m_InPlace)
            std::fill_n(m_Array.data() + m_At, Room(n), value);
        else
            m_Array.insert(m_Array.end(), n, value);
        m_At += n;
    }
    // make(first, block, k) writes the k elements from the source's element first on, a few
    // kilobytes at a time, so that what reads them back finds them in the cache.
    template<class Maker>
    void Make(size_t n, Maker&& make)
    {
        constexpr size_t kBlock = 4096 / sizeof(T);
        for (size_t first = 0; first < n; first += kBlock)
        {
            const size_t k = std::min(kBlock, n - first);
            if (m_InPlace)
                make(first, m_Array.data() + m_At + first, Room(first + k) - first);
            else
            {
                alignas(T) unsigned char storage[kBlock * sizeof(T)];
                T* block = reinterpret_cast<T*>(storage);
                make(first, block, k);
                m_Array.insert(m_Array.end(), block, block + k);
            }
        }
        m_At += n;
    }

private:
    // Never past the end: the sources' channels match their vertex counts (the mesh's own
    // rule, checked on load), so this only guards the array.
    size_t Room(size_t n) const { return std::min(n, m_Array.size() - std::min(m_At, m_Array.size())); }

    Mesh::Array<T>& m_Array;
    const bool m_InPlace;
    size_t m_At = 0;
};

inline __m128 LoadPoint(const Vector3f& p)
{
    return _mm_movelh_ps(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(p.GetPtr()))),
                         _mm_load_ss(p.GetPtr() + 2));
}

// The box of four points at a time, in four boxes, one a point: min and max wait on the one
// before in their box, so four boxes keep four of each in flight. Plain locals (not an
// array), so they stay in registers.
struct Boxes
{
    __m128 lo0 = _mm_set1_ps(INFINITY), lo1 = lo0, lo2 = lo0, lo3 = lo0;
    __m128 hi0 = _mm_set1_ps(-INFINITY), hi1 = hi0, hi2 = hi0, hi3 = hi0;
    void Add4(__m128 a, __m128 b, __m128 c, __m128 d)
    {
        lo0 = _mm_min_ps(lo0, a);
        hi0 = _mm_max_ps(hi0, a);
        lo1 = _mm_min_ps(lo1, b);
        hi1 = _mm_max_ps(hi1, b);
        lo2 = _mm_min_ps(lo2, c);
        hi2 = _mm_max_ps(hi2, c);
        lo3 = _mm_min_ps(lo3, d);
        hi3 = _mm_max_ps(hi3, d);
    }
    void Add(__m128 a)
    {
        lo0 = _mm_min_ps(lo0, a);
        hi0 = _mm_max_ps(hi0, a);
    }
    void Merge(__m128& low, __m128& high) const
    {
        low = _mm_min_ps(low, _mm_min_ps(_mm_min_ps(lo0, lo1), _mm_min_ps(lo2, lo3)));
        high = _mm_max_ps(high, _mm_max_ps(_mm_max_ps(hi0, hi1), _mm_max_ps(hi2, hi3)));
    }
};

AABB ToAABB(__m128 low, __m128 high)
{
    float a[4], b[4];
    _mm_storeu_ps(a, low);
    _mm_storeu_ps(b, high);
    return AABB(MinMaxAABB(Vector3f(a[0], a[1], a[2]), Vector3f(b[0], b[1], b[2])));
}

// The box of the positions added, or a zero box for none: the mesh's own bounds rule.
struct Box
{
    __m128 low = _mm_set1_ps(INFINITY), high = _mm_set1_ps(-INFINITY);
    bool any = false;
    // Four packed points are three vectors whose lanes hold x, y, z in a pattern that repeats
    // every four points: each vector keeps a box of its own lanes, folded into x, y, z at
    // the end. Three loads and six min/max for four points.
    void Add(const Vector3f* points, size_t count) { AddPoints<false>(points, count, nullptr); }
    // The same, storing the points at copy as they pass: one read of them for both.
    void CopyAndAdd(const Vector3f* points, size_t count, Vector3f* copy) { AddPoints<true>(points, count, copy); }
    void Add(const Box& other)
    {
        low = _mm_min_ps(low, other.low);
        high = _mm_max_ps(high, other.high);
        any |= other.any;
    }
    AABB ToAABB() const { return any ? ::ToAABB(low, high) : AABB(Vector3f::zero, Vector3f::zero); }

private:
    template<bool kCopy>
    void AddPoints(const Vector3f* points, size_t count, Vector3f* copy)
    {
        size_t i = 0;
        if (count >= 4)
        {
            const float* f = points->GetPtr();
            float* to = kCopy ? copy->GetPtr() : nullptr;
            __m128 la = _mm_loadu_ps(f), lb = _mm_loadu_ps(f + 4), lc = _mm_loadu_ps(f + 8);
            if constexpr (kCopy)
            {
                _mm_storeu_ps(to, la);
                _mm_storeu_ps(to + 4, lb);
                _mm_storeu_ps(to + 8, lc);
            }
            __m128 ha = la, hb = lb, hc = lc;
            for (i = 4; i + 4 <= count; i += 4)
            {
                const float* q = f + 3 * i;
                const __m128 a = _mm_loadu_ps(q), b = _mm_loadu_ps(q + 4), c = _mm_loadu_ps(q + 8);
                if constexpr (kCopy)
                {
                    _mm_storeu_ps(to + 3 * i, a);
                    _mm_storeu_ps(to + 3 * i + 4, b);
                    _mm_storeu_ps(to + 3 * i + 8, c);
                }
                la = _mm_min_ps(la, a);
                ha = _mm_max_ps(ha, a);
                lb = _mm_min_ps(lb, b);
                hb = _mm_max_ps(hb, b);
                lc = _mm_min_ps(lc, c);
                hc = _mm_max_ps(hc, c);
            }
            low = _mm_min_ps(low, Fold(la, lb, lc, [](__m128 x, __m128 y) { return _mm_min_ps(x, y); }));
            high = _mm_max_ps(high, Fold(ha, hb, hc, [](__m128 x, __m128 y) { return _mm_max_ps(x, y); }));
        }
        Boxes rest;
        for (; i < count; ++i)
        {
            if constexpr (kCopy)
                copy[i] = points[i];
            rest.Add(LoadPoint(points[i]));
        }
        rest.Merge(low, high);
        any |= count != 0;
    }

    // a = x0 y0 z0 x1, b = y1 z1 x2 y2, c = z2 x3 y3 z3, into x, y, z (and a copy in lane 3).
    template<class Pick>
    static __m128 Fold(__m128 a, __m128 b, __m128 c, Pick pick)
    {
        const __m128 t = _mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 0, 3, 3));     // x1 x1 y1 z1
        const __m128 p1 = _mm_shuffle_ps(t, t, _MM_SHUFFLE(3, 3, 2, 0));    // x1 y1 z1
        const __m128 p2 = _mm_shuffle_ps(b, c, _MM_SHUFFLE(0, 0, 3, 2));    // x2 y2 z2
        const __m128 p3 = _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 3, 2, 1));    // x3 y3 z3
        const __m128 p0 = _mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 2, 1, 0));    // x0 y0 z0
        return pick(pick(p0, p1), pick(p2, p3));
    }
};

// The box of the positions the indices name (those past the vertices skipped); a zero box
// for none.
Box BoxOfIndexed(const Vector3f* positions, size_t vertexCount, const uint16_t* indices, size_t count)
{
    Boxes boxes;
    bool any = false;
    if (vertexCount >= 65536)
        vertexCount = 65536;
    size_t i = 0;
    // Unchecked fours while every index is in range (the usual case), checked ones after.
    for (; i + 4 <= count; i += 4)
    {
        const uint16_t a = indices[i], b = indices[i + 1], c = indices[i + 2], d = indices[i + 3];
        if (a >= vertexCount || b >= vertexCount || c >= vertexCount || d >= vertexCount)
            break;
        boxes.Add4(LoadPoint(positions[a]), LoadPoint(positions[b]), LoadPoint(positions[c]),
                   LoadPoint(positions[d]));
        any = true;
    }
    for (; i < count; ++i)
    {
        if (indices[i] >= vertexCount)
            continue;
        boxes.Add(LoadPoint(positions[indices[i]]));
        any = true;
    }
    Box box;
    boxes.Merge(box.low, box.high);
    box.any = any;
    return box;
}

} // namespace

struct MeshCombiner
{
    static void Combine(const CombineInstance* instances, size_t count, Mesh& output, bool merge, bool useMatrices);
};

void MeshCombiner::Combine(const CombineInstance* instances, size_t count, Mesh& output, bool merge,
                           bool useMatrices)
{
    // First pass: what the output holds, and the strip total while every sub-mesh is a strip.
    bool hasNormals = false, hasTangents = false, hasUV = false, hasUV1 = false, hasColors = false;
    bool skinned = false;
    size_t vertexTotal = 0, collisionTotal = 0, bindPoseTotal = 0, records = 0;
    bool allStrips = true;
    size_t stripTotal = 0;
    for (size_t r = 0; r < count; ++r)
    {
        const Mesh* mesh = instances[r].mesh;
        if (mesh == nullptr)
            continue;
        if (mesh == &output)
        {
            COMBINE_ERROR("Output mesh can't be the same as one of the input meshes!");
            return;
        }
        hasNormals |= !mesh->m_Normals.empty();
        hasTangents |= !mesh->m_Tangents.empty();
        hasUV |= !mesh->m_UV.empty();
        hasUV1 |= !mesh->m_UV1.empty();
        hasColors |= !mesh->m_Colors.empty();
        if (!mesh->m_Skin.empty())
        {
            skinned |= !mesh->m_BindPose.empty();
            bindPoseTotal += mesh->m_BindPose.size();
        }
        vertexTotal += mesh->m_Vertices.size();
        collisionTotal += mesh->m_CollisionTriangles.size();
        ++records;
        if (!allStrips)
            continue;
        const int subMesh = instances[r].subMeshIndex;
        if (subMesh < 0 || subMesh >= mesh->GetSubMeshCount())
        {
            char message[64];
            std::snprintf(message, sizeof(message), "Submesh index out of range: %d!", subMesh);
            COMBINE_ERROR(message);
            return;
        }
        const SubMesh& sub = mesh->m_SubMeshes[size_t(subMesh)];
        if (sub.isTriStrip == 0)
            allStrips = false;
        else if (sub.indexCount > 0)
        {
            if (stripTotal != 0)
                stripTotal += (stripTotal & 1) ? 3 : 2;
            stripTotal += sub.indexCount;
        }
    }
    // 16-bit indices reach no further; wrapped indices would draw other vertices.
    if (vertexTotal > size_t(Mesh::kMaxVertexCount))
    {
        COMBINE_ERROR("Combined mesh would have " + std::to_string(vertexTotal) +
                      " vertices, more than the 65535 its 16-bit indices reach; nothing was combined");
        return;
    }

    // Second pass, for triangle lists: strips become lists, kept until the indices are written.
    std::vector<std::vector<uint32_t>> lists;
    size_t listTotal = 0;
    if (!allStrips)
    {
        lists.resize(count);
        for (size_t r = 0; r < count; ++r)
        {
            const Mesh* mesh = instances[r].mesh;
            if (mesh == nullptr)
                continue;
            const int subMesh = instances[r].subMeshIndex;
            if (subMesh < 0 || subMesh >= mesh->GetSubMeshCount())
            {
                COMBINE_ERROR("Submesh index out of range!");
                return;
            }
            const SubMesh& sub = mesh->m_SubMeshes[size_t(subMesh)];
            if (sub.isTriStrip != 0)
            {
                mesh->GetSubMeshTriangles(lists[r], subMesh);
                listTotal += lists[r].size();
            }
            else
                listTotal += sub.indexCount;
        }
    }

    // Building the output. The channels and the index buffer keep their elements through the
    // clear, for the writers to write over when the sizes match; each is written exactly once
    // either way.
    Mesh::Array<Vector3f> keptVertices, keptNormals;
    Mesh::Array<Vector4f> keptTangents;
    Mesh::Array<Vector2f> keptUV, keptUV1;
    Mesh::Array<ColorRGBA32> keptColors;
    Mesh::Array<uint8_t> keptIndices;
    auto keep = [&] {
        keptVertices.swap(output.m_Vertices);
        keptNormals.swap(output.m_Normals);
        keptTangents.swap(output.m_Tangents);
        keptUV.swap(output.m_UV);
        keptUV1.swap(output.m_UV1);
        keptColors.swap(output.m_Colors);
        keptIndices.swap(output.m_IndexBuffer);
    };
    keep();
    output.Clear();
    keep();
    output.m_Use16BitIndices = 1;
    output.m_SubMeshes.assign(merge ? 1 : records, SubMesh());
    output.m_CollisionTriangles.resize(collisionTotal);
    const size_t indexTotal = allStrips ? stripTotal : listTotal;
    if (output.m_IndexBuffer.size() != indexTotal * 2)
    {
        output.m_IndexBuffer.clear();
        output.m_IndexBuffer.resize(indexTotal * 2);
    }
    if (merge)
    {
        SubMesh& sub = output.m_SubMeshes[0];
        sub.indexCount = uint32_t(indexTotal);
        sub.isTriStrip = allStrips ? 1 : 0;
        sub.triangleCount = allStrips ? 0 : uint32_t(listTotal / 3);
        sub.firstVertex = 0;
        sub.vertexCount = uint32_t(vertexTotal);
    }
    ChannelOut<Vector3f> vertices(output.m_Vertices, vertexTotal);
    ChannelOut<Vector3f> normals(output.m_Normals, hasNormals ? vertexTotal : 0);
    ChannelOut<Vector4f> tangents(output.m_Tangents, hasTangents ? vertexTotal : 0);
    ChannelOut<Vector2f> uv(output.m_UV, hasUV ? vertexTotal : 0);
    ChannelOut<Vector2f> uv1(output.m_UV1, hasUV1 ? vertexTotal : 0);
    ChannelOut<ColorRGBA32> colors(output.m_Colors, hasColors ? vertexTotal : 0);
    if (skinned)
    {
        output.m_Skin.assign(vertexTotal, BoneInfluence());
        output.m_BindPose.clear();
        output.m_BindPose.reserve(bindPoseTotal);
    }
    output.ClearBoneInfluenceCaches();
    output.ForgetIndexCover();

    // Per-vertex channels: every source advances each channel by its vertex count. The box of
    // every vertex, and of each source's, are taken as they pass.
    Box all;
    std::vector<Box> sourceBoxes;
    sourceBoxes.reserve(records);
    size_t at = 0;
    for (size_t r = 0; r < count; ++r)
    {
        const Mesh* mesh = instances[r].mesh;
        if (mesh == nullptr)
            continue;
        const size_t n = mesh->m_Vertices.size();
        const Matrix4x4f& matrix = instances[r].transform;
        const Vector3f* positions = mesh->m_Vertices.data();
        Box box;
        if (useMatrices)
            vertices.Make(n, [&](size_t first, Vector3f* block, size_t k) {
                TransformPoints3x4(matrix, positions + first, block, int(k));
                box.Add(block, k);
            });
        else
            vertices.Make(n, [&](size_t first, Vector3f* block, size_t k) {
                box.CopyAndAdd(positions + first, k, block);
            });
        all.Add(box);
        sourceBoxes.push_back(box);

        const bool turnDirections = useMatrices && ((hasNormals && !mesh->m_Normals.empty()) ||
                                                    (hasTangents && !mesh->m_Tangents.empty()));
        const Matrix4x4f directions = turnDirections ? UnitColumns(matrix) : Matrix4x4f::identity;
        if (hasNormals)
        {
            if (mesh->m_Normals.empty())
                normals.Fill(n, kDefaultNormal);
            else if (useMatrices)
            {
                const Vector3f* in = mesh->m_Normals.data();
                normals.Make(n, [&](size_t first, Vector3f* block, size_t k) {
                    TransformDirections3x3(directions, in + first, block, int(k));
                });
            }
            else
                normals.Copy(mesh->m_Normals);
        }
        if (hasTangents)
        {
            if (mesh->m_Tangents.empty())
                tangents.Fill(n, kDefaultTangent);
            else if (useMatrices)
            {
                const Vector4f* in = mesh->m_Tangents.data();
                tangents.Make(n, [&](size_t first, Vector4f* block, size_t k) {
                    for (size_t i = 0; i < k; ++i)
                    {
                        const Vector4f& t = in[first + i];
                        const Vector3f d = directions.MultiplyVector3(Vector3f(t.x, t.y, t.z));
                        block[i] = Vector4f(d.x, d.y, d.z, t.w);
                    }
                });
            }
            else
                tangents.Copy(mesh->m_Tangents);
        }
        auto copyOrFill = [n](auto& destination, const auto& source, const auto& fill) {
            if (source.empty())
                destination.Fill(n, fill);
            else
                destination.Copy(source);
        };
        if (hasUV)
            copyOrFill(uv, mesh->m_UV, kDefaultUV);
        if (hasUV1)
            copyOrFill(uv1, mesh->m_UV1, kDefaultUV);
        if (hasColors)
            copyOrFill(colors, mesh->m_Colors, kDefaultColor);
        if (skinned && !mesh->m_Skin.empty())
        {
            const int32_t boneBase = int32_t(output.m_BindPose.size());
            BoneInfluence* out = output.m_Skin.data() + at;
            for (size_t i = 0; i < n && i < mesh->m_Skin.size(); ++i)
            {
                out[i] = mesh->m_Skin[i];
                for (int k = 0; k < 4; ++k)
                    out[i].boneIndex[k] += boneBase;
            }
            output.m_BindPose.insert(output.m_BindPose.end(), mesh->m_BindPose.begin(), mesh->m_BindPose.end());
        }
        at += n;
    }

    // Indices, sub-meshes and collision triangles, moved onto the combined vertices.
    uint16_t* indices = reinterpret_cast<uint16_t*>(output.m_IndexBuffer.data());
    size_t written = 0;
    uint32_t* collision = output.m_CollisionTriangles.data();
    size_t collisionAt = 0;
    int64_t highestCollision = -1;
    uint32_t base = 0;
    size_t subMeshAt = 0;
    Box mergedBox;
    for (size_t r = 0; r < count; ++r)
    {
        const Mesh* mesh = instances[r].mesh;
        if (mesh == nullptr)
            continue;
        const uint32_t vertexCount = uint32_t(mesh->m_Vertices.size());
        const SubMesh& source = mesh->m_SubMeshes[size_t(instances[r].subMeshIndex)];
        const uint8_t* data = mesh->m_IndexBuffer.data() + source.firstByte;
        const bool use16 = mesh->m_Use16BitIndices != 0;
        const size_t n = source.indexCount;
        size_t own = written; // where this source's own indices start (after any join)
        if (allStrips)
        {
            if (n > 0 && written > 0)
            {
                // Degenerate triangles join the strips, keeping the next strip's winding.
                const uint16_t last = indices[written - 1];
                const uint16_t first = uint16_t(SourceIndex(data, use16, 0) + base);
                indices[written++] = last;
                indices[written++] = first;
                if (written & 1)
                    indices[written++] = first;
            }
            if (!merge)
            {
                SubMesh& sub = output.m_SubMeshes[subMeshAt];
                sub.firstByte = uint32_t(2 * written);
                sub.indexCount = uint32_t(n);
                sub.isTriStrip = 1;
                sub.triangleCount = uint32_t(use16 ? CountStripTriangles(reinterpret_cast<const uint16_t*>(data), int(n))
                                                   : CountStripTriangles(reinterpret_cast<const uint32_t*>(data), int(n)));
                sub.firstVertex = base;
                sub.vertexCount = vertexCount;
            }
            own = written;
            for (size_t i = 0; i < n; ++i)
                indices[written++] = uint16_t(SourceIndex(data, use16, i) + base);
        }
        else
        {
            const size_t start = written;
            own = start;
            if (source.isTriStrip != 0)
            {
                for (uint32_t index : lists[r])
                    indices[written++] = uint16_t(index + base);
            }
            else if (use16)
            {
                const uint16_t* in = reinterpret_cast<const uint16_t*>(data);
                uint16_t* out = indices + written;
                const uint16_t add = uint16_t(base);
                const __m128i step = _mm_set1_epi16(short(add));
                size_t i = 0;
                for (; i + 8 <= n; i += 8)
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                                     _mm_add_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)), step));
                for (; i < n; ++i)
                    out[i] = uint16_t(in[i] + add);
                written += n;
            }
            else
            {
                for (size_t i = 0; i < n; ++i)
                    indices[written++] = uint16_t(SourceIndex(data, false, i) + base);
            }
            if (!merge)
            {
                const size_t listCount = written - start;
                SubMesh& sub = output.m_SubMeshes[subMeshAt];
                sub.firstByte = uint32_t(2 * start);
                sub.indexCount = uint32_t(listCount);
                sub.isTriStrip = 0;
                sub.triangleCount = uint32_t(listCount / 3);
                sub.firstVertex = base;
                sub.vertexCount = vertexCount;
            }
        }
        // The bounds, as the mesh recomputes them: each sub-mesh's box of the vertices its
        // indices name. The merged sub-mesh's joining indices name vertices the strips name.
        // Where the source's own indices were written (not a strip made into a list, which
        // drops its degenerate triangles) and they name every vertex of the source, as a
        // sub-mesh over its whole mesh does, that is the box of the source's vertices, taken
        // as they were written; the source keeps that answer until its indices change.
        const bool ownIndices = allStrips || source.isTriStrip == 0;
        const Box named = ownIndices && mesh->SubMeshNamesEveryVertex(instances[r].subMeshIndex)
                              ? sourceBoxes[subMeshAt]
                              : BoxOfIndexed(output.m_Vertices.data(), vertexTotal, indices + own, written - own);
        if (merge)
            mergedBox.Add(named);
        else
            output.m_SubMeshes[subMeshAt].localAABB = named.ToAABB();

        for (uint32_t index : mesh->m_CollisionTriangles)
        {
            const uint32_t moved = index + base;
            collision[collisionAt++] = moved;
            highestCollision = std::max<int64_t>(highestCollision, moved);
        }
        base += vertexCount;
        ++subMeshAt;
    }
    output.m_CollisionVertexCount = int32_t(highestCollision + 1);
    if (merge && allStrips)
    {
        SubMesh& sub = output.m_SubMeshes[0];
        sub.triangleCount = uint32_t(CountStripTriangles(indices, int(written)));
        sub.vertexCount = uint32_t(vertexTotal);
    }
    output.SetChannelsDirty(true, true);

    output.m_LocalAABB = all.ToAABB();
    if (merge)
        output.m_SubMeshes[0].localAABB = mergedBox.ToAABB();
    output.SendBoundsChanged();
}

void CombineMeshes(const CombineInstance* instances, size_t count, Mesh& output, bool mergeSubMeshes,
                   bool useMatrices)
{
    if (instances == nullptr)
        count = 0;
    MeshCombiner::Combine(instances, count, output, mergeSubMeshes, useMatrices);
}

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

// Appends the source's elements, each written once: a resize would zero them first.
template<class T>
void AppendCopy(Mesh::Array<T>& destination, const Mesh::Array<T>& source)
{
    destination.insert(destination.end(), source.begin(), source.end());
}

// Appends count elements that make(first, block, n) writes a block at a time into a small
// buffer (first: the index of the block's first element), copied on from there while in the
// cache, so the array's memory is written once.
template<class T, class Make>
void AppendMade(Mesh::Array<T>& destination, size_t count, Make&& make)
{
    constexpr size_t kBlock = 256;
    alignas(T) unsigned char storage[kBlock * sizeof(T)];
    T* block = reinterpret_cast<T*>(storage);
    for (size_t at = 0; at < count; at += kBlock)
    {
        const size_t n = std::min(kBlock, count - at);
        make(at, block, n);
        destination.insert(destination.end(), block, block + n);
    }
}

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
    void Add(const Vector3f* points, size_t count)
    {
        Boxes boxes;
        size_t i = 0;
        for (; i + 4 <= count; i += 4)
            boxes.Add4(LoadPoint(points[i]), LoadPoint(points[i + 1]), LoadPoint(points[i + 2]),
                       LoadPoint(points[i + 3]));
        for (; i < count; ++i)
            boxes.Add(LoadPoint(points[i]));
        boxes.Merge(low, high);
        any |= count != 0;
    }
    void Add(const Box& other)
    {
        low = _mm_min_ps(low, other.low);
        high = _mm_max_ps(high, other.high);
        any |= other.any;
    }
    AABB ToAABB() const { return any ? ::ToAABB(low, high) : AABB(Vector3f::zero, Vector3f::zero); }
};
// The box of the positions the indices name (those past the vertices skipped); a zero box
// for none. Two boxes in turn shorten the min/max dependency chains.
AABB BoxOfIndexed(const Vector3f* positions, size_t vertexCount, const uint16_t* indices, size_t count)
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
    if (!any)
        return AABB(Vector3f::zero, Vector3f::zero);
    __m128 low = _mm_set1_ps(INFINITY), high = _mm_set1_ps(-INFINITY);
    boxes.Merge(low, high);
    return ToAABB(low, high);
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

    // Building the output.
    output.Clear();
    output.m_Use16BitIndices = 1;
    output.m_SubMeshes.assign(merge ? 1 : records, SubMesh());
    // Channels are appended source by source: nothing is written twice.
    output.m_Vertices.reserve(vertexTotal);
    output.m_CollisionTriangles.resize(collisionTotal);
    const size_t indexTotal = allStrips ? stripTotal : listTotal;
    output.m_IndexBuffer.resize(indexTotal * 2);
    if (merge)
    {
        SubMesh& sub = output.m_SubMeshes[0];
        sub.indexCount = uint32_t(indexTotal);
        sub.isTriStrip = allStrips ? 1 : 0;
        sub.triangleCount = allStrips ? 0 : uint32_t(listTotal / 3);
        sub.firstVertex = 0;
        sub.vertexCount = uint32_t(vertexTotal);
    }
    if (hasNormals)
        output.m_Normals.reserve(vertexTotal);
    if (hasTangents)
        output.m_Tangents.reserve(vertexTotal);
    if (hasUV)
        output.m_UV.reserve(vertexTotal);
    if (hasUV1)
        output.m_UV1.reserve(vertexTotal);
    if (hasColors)
        output.m_Colors.reserve(vertexTotal);
    if (skinned)
    {
        output.m_Skin.assign(vertexTotal, BoneInfluence());
        output.m_BindPose.clear();
        output.m_BindPose.reserve(bindPoseTotal);
    }
    output.ClearBoneInfluenceCaches();

    // Per-vertex channels: every source advances each channel by its vertex count. The box of
    // every vertex is taken as they pass.
    Box all;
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
            AppendMade(output.m_Vertices, n, [&](size_t first, Vector3f* block, size_t k) {
                TransformPoints3x4(matrix, positions + first, block, int(k));
                box.Add(block, k);
            });
        else
        {
            AppendCopy(output.m_Vertices, mesh->m_Vertices);
            box.Add(positions, n);
        }
        all.Add(box);

        const bool turnDirections = useMatrices && ((hasNormals && !mesh->m_Normals.empty()) ||
                                                    (hasTangents && !mesh->m_Tangents.empty()));
        const Matrix4x4f directions = turnDirections ? UnitColumns(matrix) : Matrix4x4f::identity;
        if (hasNormals)
        {
            Mesh::Array<Vector3f>& out = output.m_Normals;
            if (mesh->m_Normals.empty())
                out.insert(out.end(), n, kDefaultNormal);
            else if (useMatrices)
            {
                const Vector3f* normals = mesh->m_Normals.data();
                AppendMade(out, n, [&](size_t first, Vector3f* block, size_t k) {
                    TransformDirections3x3(directions, normals + first, block, int(k));
                });
            }
            else
                AppendCopy(out, mesh->m_Normals);
        }
        if (hasTangents)
        {
            Mesh::Array<Vector4f>& out = output.m_Tangents;
            if (mesh->m_Tangents.empty())
                out.insert(out.end(), n, kDefaultTangent);
            else if (useMatrices)
            {
                for (size_t i = 0; i < n; ++i)
                {
                    const Vector4f& t = mesh->m_Tangents[i];
                    const Vector3f d = directions.MultiplyVector3(Vector3f(t.x, t.y, t.z));
                    out.push_back(Vector4f(d.x, d.y, d.z, t.w));
                }
            }
            else
                AppendCopy(out, mesh->m_Tangents);
        }
        auto copyOrFill = [n](auto& destination, const auto& source, const auto& fill) {
            if (source.empty())
                destination.insert(destination.end(), n, fill);
            else
                AppendCopy(destination, source);
        };
        if (hasUV)
            copyOrFill(output.m_UV, mesh->m_UV, kDefaultUV);
        if (hasUV1)
            copyOrFill(output.m_UV1, mesh->m_UV1, kDefaultUV);
        if (hasColors)
            copyOrFill(output.m_Colors, mesh->m_Colors, kDefaultColor);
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
            for (size_t i = 0; i < n; ++i)
                indices[written++] = uint16_t(SourceIndex(data, use16, i) + base);
        }
        else
        {
            const size_t start = written;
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

    // The bounds, as the mesh recomputes them: the box of every vertex, and each sub-mesh's
    // box of the vertices its indices name.
    const Vector3f* positions = output.m_Vertices.data();
    output.m_LocalAABB = all.ToAABB();
    for (SubMesh& sub : output.m_SubMeshes)
    {
        const uint16_t* range = reinterpret_cast<const uint16_t*>(output.m_IndexBuffer.data() + sub.firstByte);
        sub.localAABB = BoxOfIndexed(positions, vertexTotal, range, sub.indexCount);
    }
    output.SendBoundsChanged();
}

void CombineMeshes(const CombineInstance* instances, size_t count, Mesh& output, bool mergeSubMeshes,
                   bool useMatrices)
{
    if (instances == nullptr)
        count = 0;
    MeshCombiner::Combine(instances, count, output, mergeSubMeshes, useMatrices);
}

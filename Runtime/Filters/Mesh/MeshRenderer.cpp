#include "Runtime/Filters/Mesh/MeshRenderer.h"

#include "Host/HostClock.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/RenderLoopServices.h"
#include "Runtime/Camera/VertexChannelBindings.h"
#include "Runtime/Filters/Mesh/DrawMesh.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/VertexTransforms.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>
#include <memory>
#include <vector>

namespace
{
const int kScaledMeshHideFlags = 13;
const float kScaleMatrixEpsilon = 1e-5f;

bool NearlyEqual(const Matrix4x4f& a, const Matrix4x4f& b)
{
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(a.GetPtr()[i] - b.GetPtr()[i]) < kScaleMatrixEpsilon))
            return false;
    return true;
}

ChannelBindingsView ViewOf(const VertexChannelBindings& bindings)
{
    return {bindings.GetSources(), bindings.GetTargetMask(), bindings.GetSourceMask(), bindings.IsValid()};
}

const SubMesh& SubMeshClamped(const Mesh& mesh, int index)
{
    return mesh.GetSubMesh(std::clamp(index, 0, mesh.GetSubMeshCount() - 1));
}

void DrawRange(VBO& vbo, const SubMesh& sub, const ChannelBindingsView& view, uint32_t missing)
{
    const SubMeshRange range = {int(sub.firstByte), int(sub.indexCount), sub.isTriStrip != 0,
                                int(sub.triangleCount), int(sub.firstVertex), int(sub.vertexCount)};
    DrawVBOSubMesh(vbo, &range, 1, view, 0, missing);
}

int GetPrimitiveCount(int indexCount, bool strip)
{
    return strip ? std::max(indexCount - 2, 0) : indexCount / 3;
}

inline uint32_t ReadIndex(const uint8_t* data, int indexSize, size_t i)
{
    if (indexSize == 2)
    {
        uint16_t v;
        std::memcpy(&v, data + i * 2, 2);
        return v;
    }
    uint32_t v;
    std::memcpy(&v, data + i * 4, 4);
    return v;
}

// What a record draws, resolved once per batched draw.
struct BatchItem
{
    const BatchRecord* record;
    Mesh* mesh;
    VBO* vbo;
    const SubMesh* sub;
    uint32_t missing;
    int staticID;
};

std::vector<BatchItem>& ScratchItems()
{
    static std::vector<BatchItem> items;
    return items;
}

// The indices of one static-batch run, 16-bit, made on first use and kept until exit. A run
// stops before its indices could pass the capacity (BuildStaticRun), so they are written
// straight in, each once.
uint16_t* StaticBatchIndices()
{
    static uint16_t* const buffer = new uint16_t[size_t(MeshRenderer::kStaticBatchIndexCapacity)];
    return buffer;
}

// Writes a sub-mesh's indices at out, after the run's first `written` ones, joining strips
// with a degenerate pair and evening out odd strips so the next keeps its winding. Answers
// the end of what it wrote.
// The mesh's index bytes and index size come from the caller, once per run.
inline uint16_t* AppendSubMeshIndices(uint16_t* out, size_t written, const uint8_t* indexBytes, int size, const SubMesh& sub)
{
    const uint8_t* data = indexBytes + sub.firstByte;
    const size_t n = sub.indexCount;
    const bool strip = sub.isTriStrip != 0;
    if (n == 0)
        return out;
    if (strip && written != 0)
    {
        const uint16_t last = out[-1];
        *out++ = last;
        *out++ = uint16_t(ReadIndex(data, size, 0));
    }
    if (size == 2 && n >= 8)
    {
        // Eight at a time, the last eight overlapping: a sub-mesh's few dozen indices cost a
        // handful of moves rather than a call.
        for (size_t i = 0; i + 8 <= n; i += 8)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 2 * i)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n - 8),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 2 * (n - 8))));
        out += n;
    }
    else if (size == 2)
    {
        std::memcpy(out, data, n * 2);
        out += n;
    }
    else
    {
        for (size_t i = 0; i < n; ++i)
            *out++ = uint16_t(ReadIndex(data, size, i));
    }
    if (strip && (n & 1))
    {
        *out = out[-1];
        ++out;
    }
    return out;
}

struct ChunkWriter
{
    uint8_t* vertices;
    uint16_t* indices;
    int verticesWritten;
    int indicesWritten;
};

// One channel of the batch's vertex layout: where it sits in the chunk's vertex and where the
// mesh buffer has it.
struct ChannelCopy
{
    int channel;
    int outOffset;
    const uint8_t* source;
    int sourceStride;
};

// The vertex data of the buffers a batch reads, mapped once per buffer while consecutive
// records share one (many objects of one mesh) and released when the batch is written.
class MappedStreams
{
public:
    MappedStreams() = default;
    MappedStreams(const MappedStreams&) = delete;
    MappedStreams& operator=(const MappedStreams&) = delete;
    ~MappedStreams() { Release(); }

    const VBOData* Map(VBO& vbo)
    {
        if (&vbo != m_VBO)
        {
            Release();
            m_VBO = &vbo;
            m_Mapped = vbo.MapForReading(m_Streams);
        }
        return m_Mapped ? &m_Streams : nullptr;
    }
    void Release()
    {
        if (m_VBO != nullptr && m_Mapped)
            m_VBO->Unmap();
        m_VBO = nullptr;
        m_Mapped = false;
    }

private:
    VBO* m_VBO = nullptr;
    VBOData m_Streams;
    bool m_Mapped = false;
};

// Writes the sub-mesh's vertices moved by the record's matrix, and its indices re-based onto
// them, into the chunk.
void AppendTransformedSubMesh(ChunkWriter& chunk, const BatchItem& item, uint32_t mask, int stride,
                              MappedStreams& mapped)
{
    Mesh& mesh = *item.mesh;
    const SubMesh& sub = *item.sub;
    const VBOData* mappedStreams = mapped.Map(*item.vbo);
    if (mappedStreams == nullptr)
        return;
    const VBOData& streams = *mappedStreams;

    // Vertices: the sub-mesh's range, never past the buffer's vertices.
    const int vertexTotal = std::min(streams.vertexCount, mesh.GetVertexCount());
    const int first = std::min(int(sub.firstVertex), vertexTotal);
    const int count = std::min(int(sub.vertexCount), vertexTotal - first);

    // Indices: base = vertices written so far; an index outside the sub-mesh's range would
    // reach another object's vertices, or none, and becomes the range's first vertex.
    const uint8_t* data = mesh.GetIndexBuffer().data() + sub.firstByte;
    const int size = mesh.GetIndexSize();
    const bool strip = sub.isTriStrip != 0;
    const uint32_t base = uint32_t(chunk.verticesWritten);
    uint16_t* out = chunk.indices + chunk.indicesWritten;
    uint16_t* const outStart = out;
    auto moved = [&](uint32_t index) {
        const uint32_t local = index - uint32_t(first);
        return uint16_t((local < uint32_t(count) ? local : 0u) + base);
    };
    if (sub.indexCount > 0)
    {
        // A strip after others joins them; the records before may have drawn no index.
        if (strip && base != 0 && chunk.indicesWritten > 0)
        {
            *out = out[-1];
            ++out;
            *out++ = moved(ReadIndex(data, size, 0));
        }
        if (size == 2)
        {
            // Eight at a time in 16 bits: below the range first, an index wraps past every
            // vertex count, so one unsigned compare finds those outside it either way.
            const uint16_t* in = reinterpret_cast<const uint16_t*>(data);
            const __m128i bias = _mm_set1_epi16(int16_t(0x8000));
            const __m128i firstV = _mm_set1_epi16(int16_t(first));
            const __m128i countV = _mm_xor_si128(_mm_set1_epi16(int16_t(count)), bias);
            const __m128i baseV = _mm_set1_epi16(int16_t(base));
            size_t i = 0;
            for (; first + count <= 65535 && i + 8 <= sub.indexCount; i += 8)
            {
                const __m128i local = _mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)), firstV);
                const __m128i inside = _mm_cmpgt_epi16(countV, _mm_xor_si128(local, bias));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_add_epi16(_mm_and_si128(local, inside), baseV));
            }
            for (; i < sub.indexCount; ++i)
                out[i] = moved(in[i]);
        }
        else
        {
            for (size_t i = 0; i < sub.indexCount; ++i)
                out[i] = moved(ReadIndex(data, 4, i));
        }
        out += sub.indexCount;
        if (strip && (sub.indexCount & 1))
        {
            *out = out[-1];
            ++out;
        }
    }

    const float* matrix = item.record->worldMatrix.GetPtr();
    uint8_t* destination = chunk.vertices + size_t(chunk.verticesWritten) * size_t(stride);
    const uint8_t* position = static_cast<const uint8_t*>(streams.channels[kVertexChannelPosition]);
    const int positionStride = streams.GetStride(kVertexChannelPosition);

    // The common case: the buffer holds exactly the mask's channels, interleaved in channel
    // order, so one strided routine moves position and normal and copies the rest.
    const uint32_t bufferMask = streams.GetChannelMask();
    const bool packed = position != nullptr && bufferMask == mask && (mask & kTangentChannelMask) == 0 &&
                        positionStride == stride;
    if (packed && count > 0)
    {
        const uint8_t* begin = position + size_t(first) * size_t(stride);
        const uint8_t* end = begin + size_t(count) * size_t(stride);
        const bool normals = (mask & kNormalChannelMask) != 0;
        const int copied = (stride - (normals ? 24 : 12)) / 4;
        if (normals)
            kTransformVerticesStridedXYZN[copied](begin, end, begin + 24, matrix, destination, stride);
        else
            kTransformVerticesStridedXYZ[copied](begin, end, begin + 12, matrix, destination, stride);
    }
    else if (count > 0)
    {
        ChannelCopy copies[kVertexChannelCount];
        int copyCount = 0;
        int offset = 0;
        for (int channel = 0; channel < kVertexChannelCount; ++channel)
        {
            const uint32_t bit = 1u << channel;
            if ((mask & bit) == 0)
                continue;
            const uint8_t* source = static_cast<const uint8_t*>(streams.channels[channel]);
            if (source == nullptr)
            {
                ConsolePrintf("chns: %d req: %d\n", int(bit), int(mask));
                // Left out of the copy; zeros keep what the GPU reads defined.
                for (int v = 0; v < count; ++v)
                    std::memset(destination + size_t(v) * size_t(stride) + size_t(offset), 0,
                                size_t(GetVertexChannelSize(channel)));
            }
            else
            {
                const int sourceStride = streams.GetStride(channel);
                copies[copyCount++] = {channel, offset, source + size_t(first) * size_t(sourceStride), sourceStride};
            }
            offset += GetVertexChannelSize(channel);
        }
        const Matrix4x4f& m = item.record->worldMatrix;
        const bool swapColors = GetGraphicsCaps().swapColorBytes;
        for (int v = 0; v < count; ++v)
        {
            uint8_t* vertex = destination + size_t(v) * size_t(stride);
            for (int c = 0; c < copyCount; ++c)
            {
                const ChannelCopy& copy = copies[c];
                const uint8_t* in = copy.source + size_t(v) * size_t(copy.sourceStride);
                uint8_t* at = vertex + copy.outOffset;
                switch (copy.channel)
                {
                case kVertexChannelPosition: {
                    Vector3f p;
                    std::memcpy(&p, in, 12);
                    const Vector3f r = m.MultiplyPoint3(p);
                    std::memcpy(at, &r, 12);
                    break;
                }
                case kVertexChannelNormal: {
                    Vector3f n;
                    std::memcpy(&n, in, 12);
                    const Vector3f r = m.MultiplyVector3(n);
                    std::memcpy(at, &r, 12);
                    break;
                }
                case kVertexChannelColor:
                    if (swapColors)
                    {
                        at[0] = in[2];
                        at[1] = in[1];
                        at[2] = in[0];
                        at[3] = in[3];
                    }
                    else
                        std::memcpy(at, in, 4);
                    break;
                case kVertexChannelTangent: {
                    Vector4f t;
                    std::memcpy(&t, in, 16);
                    const Vector3f r = m.MultiplyVector3(Vector3f(t.x, t.y, t.z));
                    const Vector4f w(r.x, r.y, r.z, t.w);
                    std::memcpy(at, &w, 16);
                    break;
                }
                default:
                    std::memcpy(at, in, 8);
                    break;
                }
            }
        }
    }
    chunk.indicesWritten += int(out - outStart);
    chunk.verticesWritten += std::max(count, 0);
}

// Draws the run's items one by one, each under its own matrix.
void DrawOneByOne(const BatchItem* items, int count, const ChannelBindingsView& view)
{
    for (int i = 0; i < count; ++i)
    {
        const BatchItem& item = items[i];
        if (item.mesh == nullptr || item.vbo == nullptr)
            continue;
        ApplyObjectMatrix(item.record->worldMatrix, item.record->transformType);
        DrawRange(*item.vbo, *item.sub, view, item.missing);
    }
}

bool IsDrawable(const BatchItem& item)
{
    return item.mesh != nullptr && item.vbo != nullptr;
}

// A static run: its head record resolved (drawn alone when nothing joins it), how many
// records it takes and what its one draw needs.
struct StaticRun
{
    BatchItem head = {};
    int length = 1;
    int indexCount = 0;
    int vertices = 0;
    int firstVertex = INT32_MAX;
    int endVertex = 0;
    int triangles = 0;
    size_t indexBound = 0;  // what its indices may take with joins, the next record's test
};

// The sub-mesh the record adds to a static run of the mesh (strips or lists, of one transform
// type, whose indices with joins are at most `bound`), the bound raised for it; null when the
// record does not join.
inline const SubMesh* JoiningSubMesh(const BatchRecord& record, const Mesh* mesh, const SubMesh* subMeshes,
                                     int lastSubMesh, int transformType, bool strip, size_t& bound)
{
    MeshRenderer& renderer = *static_cast<MeshRenderer*>(record.renderer);
    // Batched records are mesh renderers (their kind's function); a statically batched one
    // never makes a scaled copy, so asking for its mesh is a look-up.
    if (!renderer.IsStaticBatched() || renderer.GetMeshUsedForRendering() != mesh ||
        record.transformType != transformType)
        return nullptr;
    const SubMesh* sub = &subMeshes[std::clamp(record.subsetIndex, 0, lastSubMesh)];
    const size_t raised = bound + size_t(sub->indexCount) + 3;
    if ((sub->isTriStrip != 0) != strip || raised >= size_t(MeshRenderer::kStaticBatchIndexCapacity))
        return nullptr;
    bound = raised;
    return sub;
}

// The static run the head record (statically batched) starts: records of statically batched
// renderers of its combined mesh with the same strip flag and transform type whose indices
// fit the index memory, resolved and written at out in one pass over the records. Lists of
// 16-bit indices that follow each other in the mesh's index buffer, as the sources of a
// combined mesh do, are copied as one block. The run's length is 1 when there is nothing to
// batch, with nothing written when the head alone is not drawable or does not fit.
void BuildStaticRun(const BatchRecord* records, int count, uint32_t mask, uint16_t* out, StaticRun& run)
{
    run = StaticRun();
    MeshRenderer& first = *static_cast<MeshRenderer*>(records[0].renderer);
    run.head.record = &records[0];
    run.head.staticID = first.StaticBatchMeshID();
    Mesh* const mesh = first.GetMeshUsedForRendering();
    const int lastSubMesh = mesh != nullptr ? mesh->GetSubMeshCount() - 1 : -1;
    if (lastSubMesh < 0)
        return;
    uint32_t missing = 0;
    VBO* const vbo = mesh->GetUpdatedVBO(mask, missing);
    if (vbo == nullptr)
        return;
    const SubMesh* const subMeshes = &mesh->GetSubMesh(0);
    const SubMesh& headSub = subMeshes[std::clamp(records[0].subsetIndex, 0, lastSubMesh)];
    run.head = {&records[0], mesh, vbo, &headSub, missing, run.head.staticID};

    size_t indexBound = size_t(headSub.indexCount) + 1;
    if (indexBound >= size_t(MeshRenderer::kStaticBatchIndexCapacity))
        return;
    const bool strip = headSub.isTriStrip != 0;
    const uint8_t* indexBytes = static_cast<const uint8_t*>(static_cast<const void*>(mesh->GetIndexBuffer().data()));
    const int indexSize = mesh->GetIndexSize();
    const bool blocks = !strip && indexSize == 2;
    const int transformType = records[0].transformType;
    uint16_t* const start = out;
    // The index bytes [pending, pendingEnd) wait to be copied in one block.
    uint32_t pending = 0, pendingEnd = 0;
    auto flush = [&] {
        if (pendingEnd != pending)
            std::memcpy(out, indexBytes + pending, pendingEnd - pending);
        out += (pendingEnd - pending) / 2;
    };
    int vertices = 0, firstVertex = INT32_MAX, endVertex = 0, triangles = 0;
    int end = 0;
    for (const SubMesh* sub = &headSub;;)
    {
        if (!blocks)
            out = AppendSubMeshIndices(out, size_t(out - start), indexBytes, indexSize, *sub);
        else if (sub->indexCount != 0)
        {
            if (sub->firstByte != pendingEnd)
            {
                flush();
                pending = sub->firstByte;
            }
            pendingEnd = sub->firstByte + 2 * sub->indexCount;
        }
        vertices += int(sub->vertexCount);
        firstVertex = std::min(firstVertex, int(sub->firstVertex));
        endVertex = std::max(endVertex, int(sub->firstVertex + sub->vertexCount));
        triangles += int(sub->triangleCount);

        if (++end == count)
            break;
        sub = JoiningSubMesh(records[end], mesh, subMeshes, lastSubMesh, transformType, strip, indexBound);
        if (sub == nullptr)
            break;
    }
    flush();
    run.length = end;
    run.indexBound = indexBound;
    run.indexCount = int(out - start);
    run.vertices = vertices;
    run.firstVertex = firstVertex;
    run.endVertex = endVertex;
    run.triangles = triangles;
}

// Static runs kept across frames. A run that draws the same records (renderer, sub-mesh and
// transform type, in order) of the same combined mesh as when it was built, with neither the
// mesh's indices nor any renderer's static batching changed since, and that the next record
// would not join, has the same indices: they are drawn again without being written. A few
// runs are kept, so that the runs of a frame's several passes and materials each find theirs.
class StaticRunCache
{
public:
    enum
    {
        kEntries = 16
    };

    // The run the head record (statically batched) starts, from the cache or built into it,
    // its head resolved as BuildStaticRun resolves it. Null, with only run.head and
    // run.length (1) set, when nothing joins the head; such a head takes no entry.
    const uint16_t* Find(const BatchRecord* records, int count, uint32_t mask, StaticRun& run)
    {
        Mesh* const mesh = static_cast<MeshRenderer*>(records[0].renderer)->GetMeshUsedForRendering();
        if (mesh == nullptr || mesh->GetSubMeshCount() == 0 || count < 2 || !SecondJoins(records, *mesh))
        {
            BuildStaticRun(records, count, mask, StaticBatchIndices(), run);
            return nullptr;
        }
        ++m_Clock;
        const uint64_t generation = Renderer::GetStaticBatchGeneration();
        const uint64_t version = mesh->GetIndexVersion();
        Entry* victim = nullptr;
        Entry* oldest = &m_Entries[0];
        for (Entry& entry : m_Entries)
        {
            if (entry.mesh == mesh && entry.length <= count && SameKey(entry.keys[0], records[0]))
            {
                if (entry.generation == generation && entry.meshVersion == version && Holds(entry, records, count) &&
                    ResolveHead(records, mask, *mesh, entry, run))
                {
                    entry.lastUse = m_Clock;
                    return entry.indices.get();
                }
                // The head's run changed: built again in its place.
                if (victim == nullptr)
                    victim = &entry;
            }
            if (entry.lastUse < oldest->lastUse)
                oldest = &entry;
        }
        return Build(victim != nullptr ? *victim : *oldest, records, count, mask, run);
    }

private:
    // A record's renderer, sub-mesh and transform type, as they lie in the record.
    struct Key
    {
        const BaseRenderer* renderer;
        int32_t subsetIndex;
        int32_t transformType;
    };
    static_assert(sizeof(Key) == 16 && offsetof(BatchRecord, subsetIndex) == offsetof(BatchRecord, renderer) + sizeof(void*) &&
                      offsetof(BatchRecord, transformType) == offsetof(BatchRecord, subsetIndex) + 4,
                  "a record's key is read as one block");

    struct Entry
    {
        const Mesh* mesh = nullptr;
        uint64_t meshVersion = 0;
        uint64_t generation = 0;
        uint64_t lastUse = 0;
        int length = 0;
        std::vector<Key> keys;
        std::unique_ptr<uint16_t[]> indices;
        StaticRun run;
    };

    static bool SameKey(const Key& key, const BatchRecord& record)
    {
        return key.renderer == record.renderer && key.subsetIndex == record.subsetIndex &&
               key.transformType == record.transformType;
    }

    // Whether the second record joins the first's run.
    static bool SecondJoins(const BatchRecord* records, const Mesh& mesh)
    {
        const int last = mesh.GetSubMeshCount() - 1;
        const SubMesh* subMeshes = &mesh.GetSubMesh(0);
        const SubMesh& head = subMeshes[std::clamp(records[0].subsetIndex, 0, last)];
        size_t bound = size_t(head.indexCount) + 1;
        return bound < size_t(MeshRenderer::kStaticBatchIndexCapacity) &&
               JoiningSubMesh(records[1], &mesh, subMeshes, last, records[0].transformType, head.isTriStrip != 0,
                              bound) != nullptr;
    }

    // Whether the records start with the entry's and the record after them, if any, does not
    // join (the test BuildStaticRun stopped at).
    static bool Holds(const Entry& entry, const BatchRecord* records, int count)
    {
        const int length = entry.length;
        const Key* keys = entry.keys.data();
        for (int i = 1; i < length; ++i)
        {
            const __m128i kept = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&keys[i]));
            const __m128i now = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&records[i].renderer));
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(kept, now)) != 0xFFFF)
                return false;
        }
        if (length == count)
            return true;
        const Mesh& mesh = *entry.run.head.mesh;
        size_t bound = entry.run.indexBound;
        return JoiningSubMesh(records[length], &mesh, &mesh.GetSubMesh(0), mesh.GetSubMeshCount() - 1,
                              records[0].transformType, entry.run.head.sub->isTriStrip != 0, bound) == nullptr;
    }

    // The kept run with its head resolved anew (the vertex buffer may have been refilled).
    static bool ResolveHead(const BatchRecord* records, uint32_t mask, Mesh& mesh, const Entry& entry, StaticRun& run)
    {
        uint32_t missing = 0;
        VBO* const vbo = mesh.GetUpdatedVBO(mask, missing);
        if (vbo == nullptr)
            return false;
        run = entry.run;
        run.head = {&records[0], &mesh, vbo, entry.run.head.sub, missing, entry.run.head.staticID};
        return true;
    }

    const uint16_t* Build(Entry& entry, const BatchRecord* records, int count, uint32_t mask, StaticRun& run)
    {
        if (!entry.indices)
            entry.indices.reset(new uint16_t[size_t(MeshRenderer::kStaticBatchIndexCapacity)]);
        entry.mesh = nullptr;
        BuildStaticRun(records, count, mask, entry.indices.get(), run);
        if (run.length == 1)
            return nullptr;
        entry.mesh = run.head.mesh;
        entry.meshVersion = run.head.mesh->GetIndexVersion();
        entry.generation = Renderer::GetStaticBatchGeneration();
        entry.lastUse = m_Clock;
        entry.length = run.length;
        entry.run = run;
        entry.keys.resize(size_t(run.length));
        for (int i = 0; i < run.length; ++i)
            entry.keys[size_t(i)] = {records[i].renderer, records[i].subsetIndex, records[i].transformType};
        return entry.indices.get();
    }

    Entry m_Entries[kEntries];
    uint64_t m_Clock = 0;
};

StaticRunCache& GetStaticRunCache()
{
    static StaticRunCache* const cache = new StaticRunCache;
    return *cache;
}

// A static run: records of one combined mesh, drawn as one indexed draw of its buffer.
// Answers the records it took.
int RenderStaticRun(const BatchRecord* records, int count, const ChannelBindingsView& view, uint32_t mask)
{
    const uint64_t start = HostAbsoluteTime();
    StaticRun run;
    const uint16_t* indices = GetStaticRunCache().Find(records, count, mask, run);
    if (run.length == 1)
    {
        DrawOneByOne(&run.head, 1, view);
        return 1;
    }
    const BatchItem& head = run.head;
    const bool strip = head.sub->isTriStrip != 0;
    const uint64_t buildTicks = HostAbsoluteTime() - start;
    const BatchRecord& last = records[run.length - 1];
    ApplyObjectMatrix(last.worldMatrix, last.transformType);
    head.vbo->DrawCustomIndexed(view, indices, run.indexCount, strip, run.triangles, run.firstVertex, run.endVertex,
                                run.vertices, head.missing);
    GetGfxDevice().GetFrameStats().AddBatch(GetPrimitiveCount(run.indexCount, strip), run.vertices, run.length,
                                            buildTicks);
    return run.length;
}

// A dynamic run: small meshes moved on the CPU into one draw of the dynamic buffer.
int RenderDynamicRun(const BatchItem* items, int count, const ChannelBindingsView& view, uint32_t mask,
                     bool dynamic)
{
    const BatchItem& head = items[0];
    if (!IsDrawable(head))
        return 1;
    const int channels = std::popcount(mask);
    const bool strip = head.sub->isTriStrip != 0;
    const bool batchable = head.missing == 0 && dynamic &&
                           channels * int(head.sub->vertexCount) <= MeshRenderer::kDynamicBatchMaxChannelVertices &&
                           head.sub->indexCount + 1 <= 64000;
    if (!batchable)
    {
        DrawOneByOne(items, 1, view);
        return 1;
    }
    size_t indexBound = size_t(head.sub->indexCount) + 1;
    size_t vertexTotal = head.sub->vertexCount;
    int end = 1;
    while (end < count)
    {
        const BatchItem& k = items[end];
        if (!IsDrawable(k) || k.staticID != 0)
            break;
        if (channels * int(k.sub->vertexCount) > MeshRenderer::kDynamicBatchMaxChannelVertices)
            break;
        const size_t bound = indexBound + size_t(k.sub->indexCount) + 3;
        if (bound > size_t(MeshRenderer::kDynamicBatchMaxIndices))
            break;
        // 16-bit indices reach no further into the chunk.
        if (vertexTotal + k.sub->vertexCount > size_t(Mesh::kMaxVertexCount))
            break;
        if ((k.sub->isTriStrip != 0) != strip || k.record->transformType != head.record->transformType ||
            k.missing != 0)
            break;
        indexBound = bound;
        vertexTotal += k.sub->vertexCount;
        ++end;
    }
    if (end == 1)
    {
        DrawOneByOne(items, 1, view);
        return 1;
    }

    const uint64_t start = HostAbsoluteTime();
    const int stride = GetVertexStrideForMask(mask);
    DynamicVBO& buffer = GetGfxDevice().GetDynamicVBO();
    void* vertexMemory = nullptr;
    void* indexMemory = nullptr;
    if (!buffer.GetChunk(mask, int(vertexTotal), int(indexBound),
                         strip ? DynamicVBO::kDrawIndexedTriangleStrip : DynamicVBO::kDrawIndexedTriangles,
                         &vertexMemory, &indexMemory) ||
        vertexMemory == nullptr || indexMemory == nullptr)
    {
        buffer.ReleaseChunk(0, 0);
        DrawOneByOne(items, end, view);
        return end;
    }
    ChunkWriter chunk = {static_cast<uint8_t*>(vertexMemory), static_cast<uint16_t*>(indexMemory), 0, 0};
    int triangles = 0;
    {
        MappedStreams mapped;
        for (int i = 0; i < end; ++i)
        {
            AppendTransformedSubMesh(chunk, items[i], mask, stride, mapped);
            triangles += int(items[i].sub->triangleCount);
        }
    }
    buffer.ReleaseChunk(chunk.verticesWritten, chunk.indicesWritten);
    const uint64_t buildTicks = HostAbsoluteTime() - start;

    // The vertices are in world space already; their normals carry whatever scale the
    // objects had, so they are normalised rather than rescaled.
    int type = items[end - 1].record->transformType;
    if (type & kUniformScaleTransform)
        type = (type & ~kUniformScaleTransform) | kNonUniformScaleTransform;
    ApplyObjectMatrix(Matrix4x4f::identity, type);
    buffer.DrawChunk(view, triangles);
    GetGfxDevice().GetFrameStats().AddBatch(GetPrimitiveCount(chunk.indicesWritten, strip), chunk.verticesWritten,
                                            end, buildTicks);
    return end;
}
} // namespace

MeshRenderer::MeshRenderer(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode, kRendererMesh),
      m_MeshNode(this),
      m_CachedMesh(nullptr),
      m_CustomProperties(nullptr),
      m_ScaledMesh(nullptr),
      m_ScaledMeshDirty(true),
      m_MeshWasModified(false)
{
}

MeshRenderer::~MeshRenderer()
{
    if (m_CustomProperties != nullptr)
        m_CustomProperties->Release();
    DestroyScaledMesh();
    m_MeshNode.RemoveFromList();
}

void MeshRenderer::InitializeClass()
{
    REGISTER_MESSAGE(MeshRenderer, kTransformChanged, TransformChangedMessage, int);
    REGISTER_MESSAGE_VOID(MeshRenderer, kDidModifyMeshBounds, MeshBoundsChanged);
    REGISTER_MESSAGE_VOID(MeshRenderer, kDidModifyMeshDelete, MeshDeleted);
    REGISTER_MESSAGE_VOID(MeshRenderer, kDidModifyMesh, MeshModified);
}

void MeshRenderer::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    UpdateCachedMesh();
}

void MeshRenderer::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    UpdateCachedMesh();
}

void MeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = m_Mesh;
    if (mesh == m_CachedMesh)
        return;
    m_CachedMesh = mesh;
    StaticBatchingChanged();
    m_ScaledMeshDirty = true;
    m_MeshWasModified = true;
    m_MeshNode.RemoveFromList();
    if (mesh != nullptr)
        mesh->AddObjectUser(m_MeshNode);
    BoundsChanged();
}

void MeshRenderer::TransformChangedMessage(int changeMask)
{
    TransformChanged();
    if (changeMask & kScaleChanged)
        m_ScaledMeshDirty = true;
}

void MeshRenderer::MeshModified()
{
    m_ScaledMeshDirty = true;
    m_MeshWasModified = true;
}

void MeshRenderer::DestroyScaledMesh()
{
    if (m_ScaledMesh == nullptr)
        return;
    if (m_ScaledMesh->mesh != nullptr)
        DestroySingleObject(m_ScaledMesh->mesh);
    delete m_ScaledMesh;
    m_ScaledMesh = nullptr;
}

// The scaled copy made, refreshed or dropped for the current scale (the mesh is set and the
// copy due).
Mesh* MeshRenderer::RefreshMeshUsedForRendering()
{
    Mesh* mesh = m_CachedMesh;
    m_ScaledMeshDirty = false;
    Matrix4x4f scale;
    const int kind = GetPlacementTransform().GetScaleMatrixIfNonUniform(scale);
    if ((kind & kNonUniformScaleTransform) == 0)
    {
        DestroyScaledMesh();
        m_MeshWasModified = false;
        return mesh;
    }
    if (m_ScaledMesh != nullptr && !m_MeshWasModified && NearlyEqual(scale, m_ScaledMesh->matrix))
        return m_ScaledMesh->mesh;
    if (m_ScaledMesh == nullptr)
    {
        Mesh* copy = static_cast<Mesh*>(Object::CreateByClassID(ClassID(Mesh)));
        copy->Reset();
        copy->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
        copy->SetHideFlags(kScaledMeshHideFlags);
        m_ScaledMesh = new ScaledMesh{scale, copy};
    }
    m_MeshWasModified = false;
    m_ScaledMesh->matrix = scale;
    m_ScaledMesh->mesh->CopyTransformed(*mesh, scale);
    return m_ScaledMesh->mesh;
}

MaterialPropertyBlock& MeshRenderer::GetOrCreatePropertyBlock()
{
    if (m_CustomProperties == nullptr)
        m_CustomProperties = MaterialPropertyBlock::Create();
    return *m_CustomProperties;
}

void MeshRenderer::Render(int subsetIndex, const VertexChannelBindings& channels)
{
    if (Mesh* mesh = GetMeshUsedForRendering())
        DrawSubMesh(channels, *mesh, subsetIndex);
}

bool MeshRenderer::ApplyCustomProperties(int materialIndex)
{
    if (m_CustomProperties == nullptr)
        return false;
    Tolvu::Material* material = GetMaterial(materialIndex);
    if (material == nullptr)
        return false;
    material->ApplyMaterialPropertyBlock(*m_CustomProperties);
    GetGfxDevice().InvalidateTextureCombiners();
    return true;
}

void MeshRenderer::GetLocalAABB(AABB& box)
{
    const Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr)
    {
        box = AABB(Vector3f::zero, Vector3f::zero);
        return;
    }
    if (!IsStaticBatched())
    {
        box = mesh->GetBounds();
        return;
    }
    // A statically batched renderer's vertices are some sub-meshes of a combined mesh.
    const int slots = GetMaterialCount();
    if (mesh->GetSubMeshCount() == 0 || slots == 0)
    {
        box = AABB(Vector3f::zero, Vector3f::zero);
        return;
    }
    if (slots == 1)
    {
        box = SubMeshClamped(*mesh, GetSubsetIndex(0)).localAABB;
        return;
    }
    MinMaxAABB bounds(Vector3f(INFINITY, INFINITY, INFINITY), Vector3f(-INFINITY, -INFINITY, -INFINITY));
    for (int i = 0; i < slots; ++i)
    {
        const AABB& sub = SubMeshClamped(*mesh, GetSubsetIndex(i)).localAABB;
        bounds.Encapsulate(sub.m_Center - sub.m_Extent);
        bounds.Encapsulate(sub.m_Center + sub.m_Extent);
    }
    box = AABB(bounds);
}

namespace
{
// Every record's mesh, sub-mesh and buffer, in the scratch array; a record without a mesh or
// buffer gets none.
std::vector<BatchItem>& ResolveItems(const BatchRecord* records, int count, uint32_t mask)
{
    std::vector<BatchItem>& items = ScratchItems();
    // Grown only: every item up to the count is written below.
    if (items.size() < size_t(std::max(count, 0)))
        items.resize(size_t(count));
    // A buffer just brought up to date for the mask stays so: records of the mesh before
    // take its answer, and its sub-meshes.
    BatchItem* const out = items.data();
    Mesh* previous = nullptr;
    VBO* previousVBO = nullptr;
    uint32_t previousMissing = 0;
    const SubMesh* subMeshes = nullptr;
    int lastSubMesh = -1;
    for (int i = 0; i < count; ++i)
    {
        MeshRenderer& renderer = *static_cast<MeshRenderer*>(records[i].renderer);
        // Batched records are mesh renderers (their kind's function): no virtual dispatch.
        Mesh* mesh = renderer.GetMeshUsedForRendering();
        BatchItem item = {&records[i], mesh, nullptr, nullptr, 0, renderer.StaticBatchMeshID()};
        if (mesh != nullptr)
        {
            if (mesh != previous)
            {
                previous = mesh;
                lastSubMesh = mesh->GetSubMeshCount() - 1;
                subMeshes = lastSubMesh >= 0 ? &mesh->GetSubMesh(0) : nullptr;
                previousMissing = 0;
                previousVBO = lastSubMesh >= 0 ? mesh->GetUpdatedVBO(mask, previousMissing) : nullptr;
            }
            if (lastSubMesh >= 0)
            {
                item.sub = &subMeshes[std::clamp(records[i].subsetIndex, 0, lastSubMesh)];
                item.vbo = previousVBO;
                item.missing = previousMissing;
            }
        }
        if (item.vbo == nullptr)
            item.mesh = nullptr;
        out[i] = item;
    }
    return items;
}
} // namespace

void MeshRenderer::WriteDynamicBatch(const BatchRecord* records, int count, uint32_t mask, void* vertices,
                                     uint16_t* indices, int& vertexCount, int& indexCount)
{
    std::vector<BatchItem>& items = ResolveItems(records, count, mask);
    ChunkWriter chunk = {static_cast<uint8_t*>(vertices), indices, 0, 0};
    const int stride = GetVertexStrideForMask(mask);
    MappedStreams mapped;
    for (int i = 0; i < count; ++i)
        if (IsDrawable(items[size_t(i)]))
            AppendTransformedSubMesh(chunk, items[size_t(i)], mask, stride, mapped);
    vertexCount = chunk.verticesWritten;
    indexCount = chunk.indicesWritten;
}

int MeshRenderer::WriteStaticRunIndices(const BatchRecord* records, int count, uint32_t mask, uint16_t* indices,
                                        int& indexCount)
{
    indexCount = 0;
    if (count <= 0 || static_cast<MeshRenderer*>(records[0].renderer)->StaticBatchMeshID() == 0)
        return 0;
    StaticRun run;
    BuildStaticRun(records, count, mask, indices, run);
    indexCount = run.indexCount;
    return run.length;
}

const uint16_t* MeshRenderer::FindStaticRunIndices(const BatchRecord* records, int count, uint32_t mask, int& length,
                                                   int& indexCount)
{
    length = 0;
    indexCount = 0;
    if (count <= 0 || static_cast<MeshRenderer*>(records[0].renderer)->StaticBatchMeshID() == 0)
        return nullptr;
    StaticRun run;
    const uint16_t* indices = GetStaticRunCache().Find(records, count, mask, run);
    if (indices == nullptr)
        return nullptr;
    length = run.length;
    indexCount = run.indexCount;
    return indices;
}

void MeshRenderer::RenderMultiple(const BatchRecord* records, int count, const VertexChannelBindings& channels)
{
    const uint32_t mask = channels.GetSourceMask();
    const BuildSettings* settings = GetBuildSettingsPtr();
    const bool dynamic = settings == nullptr || settings->enableDynamicBatching;
    const ChannelBindingsView view = ViewOf(channels);
    auto isStatic = [records](int i) { return static_cast<MeshRenderer*>(records[i].renderer)->StaticBatchMeshID() != 0; };

    int at = 0;
    while (at < count)
    {
        if (isStatic(at))
        {
            at += RenderStaticRun(records + at, count - at, view, mask);
            continue;
        }
        // Records up to the next statically batched one: dynamic runs never take those.
        int end = at + 1;
        while (end < count && !isStatic(end))
            ++end;
        std::vector<BatchItem>& items = ResolveItems(records + at, end - at, mask);
        for (int k = 0; k < end - at;)
            k += RenderDynamicRun(&items[size_t(k)], end - at - k, view, mask, dynamic);
        at = end;
    }
}

IMPLEMENT_CLASS_HAS_INIT(MeshRenderer)
IMPLEMENT_OBJECT_SERIALIZE(MeshRenderer)

#pragma once
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/SerializeMacros.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/StlAllocator.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class IntermediateRenderer;
class MemoryStream;
class MessageIdentifier;
class NxConvexMesh;
class NxStream;
class NxTriangleMesh;
struct CompressedMesh;
struct VBOData;

// Channel masks: the bit of a vertex channel (VBO.h) is 1 << channel.
enum VertexChannelMask : uint32_t
{
    kPositionChannelMask = 1u << kVertexChannelPosition,  // 1
    kNormalChannelMask = 1u << kVertexChannelNormal,      // 2
    kColorChannelMask = 1u << kVertexChannelColor,        // 4
    kUVChannelMask = 1u << kVertexChannelUV,              // 8
    kUV1ChannelMask = 1u << kVertexChannelUV1,            // 16
    kTangentChannelMask = 1u << kVertexChannelTangent     // 32
};

// One range of the shared index buffer, drawn on its own.
struct SubMesh
{
    DECLARE_SERIALIZE_OPTIMIZE_TRANSFER(SubMesh)

    uint32_t firstByte = 0;      // offset of the first index in the index buffer
    uint32_t indexCount = 0;
    uint32_t isTriStrip = 0;     // 0: triangle list; SetIndices stores 2 for a strip
    uint32_t triangleCount = 0;  // triangles drawn (degenerate strip triangles left out)
    uint32_t firstVertex = 0;    // smallest index used
    uint32_t vertexCount = 0;    // largest - smallest + 1; 0 when empty
    AABB localAABB;              // box of the vertices the indices reference
};
static_assert(sizeof(SubMesh) == 48, "a stored sub-mesh is six UInt32 and a box");

template<class TransferFunction>
void SubMesh::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(firstByte, "firstByte");
    transfer.Transfer(indexCount, "indexCount");
    transfer.Transfer(isTriStrip, "isTriStrip");
    transfer.Transfer(triangleCount, "triangleCount");
    transfer.Transfer(firstVertex, "firstVertex");
    transfer.Transfer(vertexCount, "vertexCount");
    transfer.Transfer(localAABB, "localAABB");
}

// The four bones that move a vertex, and their weights.
struct BoneInfluence
{
    DECLARE_SERIALIZE_OPTIMIZE_TRANSFER(BoneInfluence)

    float weight[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int32_t boneIndex[4] = {0, 0, 0, 0};
};
static_assert(sizeof(BoneInfluence) == 32, "a stored bone influence is four floats and four ints");

template<class TransferFunction>
void BoneInfluence::Transfer(TransferFunction& transfer)
{
    static const char* const kWeights[4] = {"weight[0]", "weight[1]", "weight[2]", "weight[3]"};
    static const char* const kBones[4] = {"boneIndex[0]", "boneIndex[1]", "boneIndex[2]", "boneIndex[3]"};
    for (int i = 0; i < 4; ++i)
        transfer.Transfer(weight[i], kWeights[i]);
    for (int i = 0; i < 4; ++i)
        transfer.Transfer(boneIndex[i], kBones[i]);
}

// A vertex colour is stored as the 32-bit "ColorRGBA" (version 2): its bytes r, g, b, a as
// one little-endian word "rgba", which is also its layout in memory.
template<>
struct SerializeTraits<ColorRGBA32>
{
    static const char* GetTypeString(const ColorRGBA32*) { return "ColorRGBA"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return true; }
    static constexpr size_t MinimumStoredSize() { return 4; }
    // A one-line record like the other small value records; "rgba" inherits the mark.
    static constexpr TransferMetaFlags TypeTreeNodeFlags() { return kTransferUsingFlowMappingStyle; }
    template<class TransferFunction>
    static void Transfer(ColorRGBA32& data, TransferFunction& transfer)
    {
        UInt32 word = UInt32(data.r) | UInt32(data.g) << 8 | UInt32(data.b) << 16 | UInt32(data.a) << 24;
        transfer.Transfer(word, "rgba", kHideInEditorMask);
        if constexpr (TransferFunction::IsTypeTreeTransfer())
            transfer.SetVersion(2);
        if constexpr (TransferFunction::IsReading())
            data = ColorRGBA32(uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24));
    }
};

// The two strongest bones of a vertex, their weights scaled to sum to 1.
struct BoneInfluence2
{
    float weight[2];
    int32_t boneIndex[2];
};

// Bits of the mesh's usage flags; the mesh ignores the others.
enum MeshUsageFlags
{
    kMeshUsedAsConvexCollider = 2,
    kMeshUsedAsTriangleCollider = 4
};

// Option bits of Mesh::SetIndices.
enum SetIndicesOptions
{
    kIndices16Bit = 1,
    kIndicesTriangleStrip = 2,
    kIndicesRebuildCollisionTriangles = 4,
    kIndicesResizeOnly = 8,
    kIndicesWholeMeshRange = 16
};

// What a one-frame renderer is told about the mesh it draws.
enum MeshNotice
{
    kMeshNoticeDeleted = 0,
    kMeshNoticeBoundsChanged = 1
};

class Mesh;

// What the mesh needs of layers above it that are not built yet: the one-frame renderers
// hear of deletion and new bounds. Until an entry is installed its stub logs once what is
// missing.
struct MeshServices
{
    void (*notifyIntermediateRenderer)(IntermediateRenderer& renderer, Mesh& mesh, MeshNotice notice);
};
// Null entries (or null) fall back to the logging stubs.
void SetMeshServices(const MeshServices* services);
// The entries in use, so that one layer can install its own and keep the others'.
const MeshServices& GetMeshServices();

// The engine's geometry asset: one array per vertex channel, bone influences and bind
// poses, sub-meshes over one index buffer, bounds, and the lists of the objects that use
// it. Per-vertex arrays are empty or exactly as long as the positions. Main thread.
class Mesh : public NamedObject
{
    REGISTER_DERIVED_CLASS(Mesh, NamedObject)
    DECLARE_OBJECT_SERIALIZE(Mesh)
public:
    template<class T>
    using Array = std::vector<T, StlAllocator<T>>;
    typedef ListNode<Object> UserNode;
    typedef ListNode<IntermediateRenderer> IntermediateNode;

    // The position array's limit: 65535 vertices, so 16-bit indices reach every one.
    enum
    {
        kMaxVertexCount = 65535
    };

    Mesh(BaseAllocator* allocator, ObjectCreationMode mode);

    void Awake(int awakeMode) override;
    // On the loading thread, after the fields are read: cooks the collision meshes the usage
    // flags ask for.
    void ThreadAwake() override;
    bool SkipsReferenceTraversal() const override { return true; }
    int GetMemorySize() const override { return 0; }

    // --- Read-only accessors ----------------------------------------------------------------
    int GetSubMeshCount() const { return int(m_SubMeshes.size()); }
    const SubMesh& GetSubMesh(int index) const { return m_SubMeshes[index]; }
    int GetVertexCount() const { return int(m_Vertices.size()); }
    int GetIndexSize() const { return m_Use16BitIndices ? 2 : 4; }
    int GetTotalIndexCount() const { return int(m_IndexBuffer.size() / size_t(GetIndexSize())); }
    // The sub-mesh's first index, 16- or 32-bit by the index format. No range check.
    const void* GetSubMeshIndexData(int index) const { return m_IndexBuffer.data() + m_SubMeshes[index].firstByte; }
    // Position always; normal, colour and the two UV sets when present; never tangents.
    uint32_t GetAvailableChannels() const;
    // The bone weights in the form of the skinning routines: 4 gives the records, 2 the
    // two-bone cache, any other value the one-bone cache (bone indices). Caches are built
    // on first request and hold one element past the last vertex. Null without weights.
    const void* GetBoneInfluences(int bonesPerVertex);

    // True when the sub-mesh's indices name every vertex of the mesh and no other: its box
    // is then the box of all the vertices. Worked out on first request after a change of the
    // indices, sub-meshes or vertex count, and kept (combining asks it of every source).
    bool SubMeshNamesEveryVertex(int subMesh) const;
    // Moves on with every change of the indices, the sub-meshes or the vertex count (never
    // back, for the life of the mesh).
    uint64_t GetIndexVersion() const { return m_IndexVersion; }

    bool GetUse16BitIndices() const { return m_Use16BitIndices != 0; }
    int GetMeshCompression() const { return m_MeshCompression; }
    int GetMeshUsageFlags() const { return m_MeshUsageFlags; }
    void SetMeshUsageFlags(int flags) { m_MeshUsageFlags = flags; }
    // The level the stored form is compressed with when written; 0 stores it plain.
    void SetMeshCompression(int level) { m_MeshCompression = uint8_t(level); }
    // The object this mesh was instantiated for; 0 for a shared mesh.
    int GetOwner() const { return m_Owner; }
    void SetOwner(int instanceID) { m_Owner = instanceID; }

    const Array<uint8_t>& GetIndexBuffer() const { return m_IndexBuffer; }
    const Array<Matrix4x4f>& GetBindPose() const { return m_BindPose; }
    const Array<Vector3f>& GetVertices() const { return m_Vertices; }
    const Array<BoneInfluence>& GetSkin() const { return m_Skin; }
    const Array<Vector2f>& GetUV() const { return m_UV; }
    const Array<Vector2f>& GetUV1() const { return m_UV1; }
    const Array<ColorRGBA32>& GetColors() const { return m_Colors; }
    const Array<Vector3f>& GetNormals() const { return m_Normals; }
    const Array<Vector4f>& GetTangents() const { return m_Tangents; }
    const AABB& GetBounds() const { return m_LocalAABB; }
    int GetCollisionVertexCount() const { return m_CollisionVertexCount; }
    const Array<uint32_t>& GetCollisionTriangles() const { return m_CollisionTriangles; }

    VBO* GetVertexBuffer() const { return m_VBO; }
    uint32_t GetBufferChannels() const { return m_BufferChannels; }
    uint32_t GetBufferMissingChannels() const { return m_BufferMissingChannels; }
    bool IsVertexDataDirty() const { return m_VertexDataDirty; }
    bool IsIndexDataDirty() const { return m_IndexDataDirty; }
    bool IsCollisionDataStale() const { return m_CollisionDataStale; }

    // --- Vertex buffer --------------------------------------------------------------------------
    // Describes the mask's channels for an upload and answers the vertex count; `missing`
    // gets the channels asked for that the mesh cannot give. The first UV set stands in for
    // an absent second set; absent colours are first filled with white.
    int FillVertexStreams(VBOData& streams, uint32_t channels, uint32_t& missing);
    // The mesh's buffer holding at least the requested channels, refilled only with what
    // changed (every channel asked for so far stays in it); null without index data or
    // without a buffer. `missing` gets the requested channels the buffer lacks.
    VBO* GetUpdatedVBO(uint32_t requested, uint32_t& missing);
    // Fills another buffer (a skinned renderer's) with the mask's channels and the indices;
    // false, doing nothing, without index data.
    bool UploadToVBO(uint32_t channels, uint32_t& missing, VBO& target);

    // --- Users --------------------------------------------------------------------------------
    // Users own their nodes; a node leaves the list when its owner drops it or dies.
    void AddObjectUser(UserNode& node) { m_ObjectUsers.push_back(node); }
    void AddIntermediateUser(IntermediateNode& node) { m_IntermediateUsers.push_back(node); }
    const List<Object>& GetObjectUsers() const { return m_ObjectUsers; }
    // Sends the message, without data, to every user in list order. A user may unlink
    // itself while it handles it.
    void NotifyObjectUsers(const MessageIdentifier& message);
    void NotifyIntermediateRenderers(MeshNotice notice);

    // --- Changes --------------------------------------------------------------------------
    // Marks the buffer's data for refilling and sends "OnDidModifyMesh", also when both
    // flags are false.
    void SetChannelsDirty(bool vertexDataChanged, bool indexDataChanged);

    // At most kMaxVertexCount positions, and no fewer than the indices reference. A new
    // count resizes the other channels; the first positions of an empty mesh set its bounds.
    bool SetVertices(const Vector3f* positions, int count);
    // Each takes exactly one element per vertex; no elements (or none given) empty the
    // channel without telling the users.
    bool SetNormals(const Vector3f* normals, int count);
    bool SetTangents(const Vector4f* tangents, int count);
    bool SetUV(const Vector2f* uv, int count);
    bool SetUV1(const Vector2f* uv, int count);
    bool SetColors(const ColorRGBA* colors, int count);
    // The vertex buffer holds no bone data: the users are told, no buffer data is dirty.
    bool SetBoneWeights(const BoneInfluence* weights, int count);
    void SetBindPoses(const Matrix4x4f* poses, int count);

    // Replaces the indices of one sub-mesh (SetIndicesOptions), moving the later
    // sub-meshes so that all stay back to back in the one index buffer.
    bool SetIndices(const void* indices, int count, int subMesh, int options);
    // SetIndices that also rebuilds the collision triangles.
    bool SetTriangles(const uint32_t* indices, int count, int subMesh, bool strip)
    {
        return SetIndices(indices, count, subMesh, kIndicesRebuildCollisionTriangles | (strip ? kIndicesTriangleStrip : 0));
    }
    bool SetTrianglesUInt16(const uint16_t* indices, int count, int subMesh, bool strip)
    {
        return SetIndices(indices, count, subMesh,
                          kIndices16Bit | kIndicesRebuildCollisionTriangles | (strip ? kIndicesTriangleStrip : 0));
    }
    // Whether every index is below vertexCount: the given indices (16-bit with option
    // kIndices16Bit), or the mesh's own when none are given.
    bool ValidateIndices(int vertexCount, const void* indices, int count, int options) const;
    // Fewer sub-meshes cut the index buffer; more append empty ones at its end.
    void SetSubMeshCount(int count);
    void RecalculateSubMeshVertexRange(int subMesh);

    // The triangles of a sub-mesh as a list (strips converted); an index out of range
    // logs and appends nothing.
    void AppendSubMeshTriangles(std::vector<uint32_t>& triangles, int subMesh) const;
    void GetSubMeshTriangles(std::vector<uint32_t>& triangles, int subMesh) const;
    // Every sub-mesh's triangles in order; answers the sub-mesh count.
    int GetTriangles(std::vector<uint32_t>& triangles) const;
    // A strip sub-mesh's indices; nothing for a list. An index out of range logs.
    void GetSubMeshTriangleStrip(std::vector<uint32_t>& strip, int subMesh) const;
    void RecalculateCollisionTriangles();
    // The three indices of triangle t of GetTriangles; false when there is no such triangle.
    bool GetTriangle(int triangle, uint32_t* indices) const;

    // Normals from the faces of every sub-mesh (larger faces weigh more); a vertex no
    // triangle uses gets (0, 0, 0).
    void RecalculateNormals();
    // The source's geometry moved by the matrix: positions by all of it, normals and tangent
    // directions by the inverse transpose of its 3x3 part, made unit length. Indices,
    // sub-meshes, skin, UVs, colours, the box (untransformed) and the collision data are
    // copied; bind poses are not.
    void CopyTransformed(const Mesh& source, const Matrix4x4f& matrix);
    // The mesh the owner may change on its own: the shared mesh when it already is the
    // owner's, else a copy named "<name> Instance" (a fresh mesh named after the owner
    // without a shared one). The caller keeps the result.
    static Mesh* GetInstantiatedMesh(Mesh* shared, Object* owner);

    // Bounds: set or recomputed boxes are announced with "OnDidModifyMeshBounds" and to the
    // one-frame renderers, except by the two plain Recalculate... forms.
    void SetBounds(const AABB& bounds);
    void RecalculateSubMeshBounds(int subMesh);
    void RecalculateSubMeshBoundsAndNotify(int subMesh);
    void RecalculateAllBounds();
    void RecalculateBounds();

    // Empties the geometry; bind poses, bounds, usage flags and owner stay.
    void Clear();
    // Recomputes the bounds and turns every list sub-mesh that makes one strip into it.
    void Optimize();

    // --- Collision meshes -----------------------------------------------------------------------
    // Cooks the first m_CollisionVertexCount positions and the collision triangles into the
    // stream: the positions turned by the matrix's 3x3 part when the transform kind has the
    // uniform or non-uniform scale bit (2, 4), the faces flipped with the mirroring bit (8);
    // a single triangle goes twice. False, cooking nothing, for 2 or fewer collision
    // indices or no collision vertices.
    bool CookCollisionMesh(bool convex, const Matrix4x4f& matrix, int transformFlags, NxStream& stream) const;
    // A kit mesh of the caller's own, cooked through a temporary stream; null when cooking
    // fails or there is no physics kit SDK. CreateCollisionMesh answers an NxConvexMesh*
    // when convex, else an NxTriangleMesh*.
    NxConvexMesh* CreateConvexCollisionMesh(const Matrix4x4f& matrix, int transformFlags);
    NxTriangleMesh* CreateTriangleCollisionMesh(const Matrix4x4f& matrix, int transformFlags);
    void* CreateCollisionMesh(bool convex, const Matrix4x4f& matrix, int transformFlags);
    // Made once with the identity (from the loading thread's cooked stream when there is
    // one) and kept until the mesh ends; a null result is tried again on the next call.
    NxConvexMesh* GetSharedConvexMesh();
    NxTriangleMesh* GetSharedTriangleMesh();
    // The post-read hook: cooks into a new stream per kit mesh the usage flags ask for; the
    // streams stay until Awake makes kit meshes of them, also when cooking failed.
    void PrecookCollisionMeshes();
    bool HasPrecookedTriangleMesh() const { return m_PrecookedTriangleMesh != nullptr; }
    bool HasPrecookedConvexMesh() const { return m_PrecookedConvexMesh != nullptr; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

protected:
    ~Mesh() override;

private:
    friend struct CompressedMesh;
    friend struct MeshCombiner;
    // The checks every stored mesh passes once read: false names the field and the fault.
    bool ValidateStoredData(std::string& problem) const;
    // Drops the geometry of a mesh that failed its checks, without telling anyone.
    void MakeEmpty();

    void MarkCollisionDataStaleIfShared();
    bool HasSharedCollisionData() const;
    void MakeKitMeshesFromPrecookedStreams();
    void ClearBoneInfluenceCaches();
    void SendBoundsChanged();
    // Called by everything that changes the indices, the sub-meshes or the vertex count.
    void ForgetIndexCover() { ++m_IndexVersion; }

    uint8_t m_MeshCompression;
    int32_t m_Use16BitIndices;
    int32_t m_MeshUsageFlags;
    Array<uint8_t> m_IndexBuffer;
    Array<SubMesh> m_SubMeshes;
    Array<Matrix4x4f> m_BindPose;
    Array<Vector3f> m_Vertices;
    Array<BoneInfluence> m_Skin;
    Array<BoneInfluence2> m_TwoBoneCache;
    Array<int32_t> m_OneBoneCache;
    Array<Vector2f> m_UV;
    Array<Vector2f> m_UV1;
    Array<ColorRGBA32> m_Colors;
    Array<Vector3f> m_Normals;
    Array<Vector4f> m_Tangents;
    AABB m_LocalAABB;
    int32_t m_CollisionVertexCount;
    Array<uint32_t> m_CollisionTriangles;
    List<Object> m_ObjectUsers;
    List<IntermediateRenderer> m_IntermediateUsers;
    int32_t m_Owner;
    VBO* m_VBO;
    NxConvexMesh* m_SharedConvexMesh;
    NxTriangleMesh* m_SharedTriangleMesh;
    // Cooked on the loading thread; become the shared kit meshes at Awake.
    MemoryStream* m_PrecookedConvexMesh;
    MemoryStream* m_PrecookedTriangleMesh;
    uint32_t m_BufferChannels;
    uint32_t m_BufferMissingChannels;
    bool m_VertexDataDirty;
    bool m_IndexDataDirty;
    bool m_CollisionDataStale;
    // SubMeshNamesEveryVertex's last answer: the version it holds for (above kCoverKeyShift),
    // the sub-mesh, whether an answer is kept and the answer. One word, so a reader on
    // another thread sees a whole answer or none.
    uint64_t m_IndexVersion = 0;
    mutable std::atomic<uint64_t> m_IndexCover{0};
};

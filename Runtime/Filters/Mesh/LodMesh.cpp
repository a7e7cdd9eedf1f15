/*
 * Keeps a mesh's vertex channels, its single index byte buffer cut into sub-meshes, and the
 * graphics and physics copies made from them. Setters check their input, store it and raise dirty
 * flags through SetChannelsDirty, which also tells the users; the upload waits until GetUpdatedVBO
 * is asked for channels. Collision meshes are cooked from a separate triangle list, either on
 * demand or ahead of time in ThreadAwake, and are owned by the mesh. On loading, Transfer reads
 * and validates the arrays, ThreadAwake may cook streams from them, and Awake then turns those
 * into kit meshes and fills the buffer. Code that changes indices or the number of vertices must
 * also call ForgetIndexCover, or the kept answer of SubMeshNamesEveryVertex would outlive its
 * data.
 */
#include "Runtime/Filters/Mesh/LodMesh.h"

#include "Kits/Physics/NxPhysics.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/MemoryStream.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Filters/Deformation/VertexNormals.h"
#include "Runtime/Filters/Mesh/CompressedMesh.h"
#include "Runtime/Filters/Mesh/TriStripper.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "PlatformDependent/iPhonePlayer/PlatformHelpers.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
const char* const kMeshLogSource = "Runtime/Filters/Mesh/LodMesh";

void MeshError(const char* message, int line)
{
    LogMessage(message, 0, kMeshLogSource, line, kError, 0, 0);
}
#define MESH_ERROR(message) MeshError(message, __LINE__)

// --- The stubs of the services of layers not built yet -------------------------------------

void LogMissingOnce(bool& logged, const char* what)
{
    // The flag belongs to the caller, one static per stub, so each missing service is reported
    // once however often it is called.
    if (logged)
        return;
    logged = true;
    MESH_ERROR(what);
}

void StubNotifyIntermediateRenderer(IntermediateRenderer&, Mesh&, MeshNotice)
{
    static bool logged = false;
    LogMissingOnce(logged, "A mesh notice was not delivered: one-frame renderers are not built yet");
}

const MeshServices kStubServices = {&StubNotifyIntermediateRenderer};
MeshServices gServices = kStubServices;

const ColorRGBA32 kOpaqueWhite(255, 255, 255, 255);

// Copies count elements over whatever the array held. With a count of 0 the source may be null, as
// no element is read.
template<class T, class Source>
void Assign(Mesh::Array<T>& array, const Source* source, int count)
{
    array.assign(source, source + count);
}

// Grows with copies of the last element, or shrinks; an empty array stays empty.
template<class T>
void ResizeRepeatingLast(Mesh::Array<T>& array, size_t count)
{
    if (array.empty())
        return;
    // Copied out first, because the resize may move the storage that back() refers to.
    const T last = array.back();
    array.resize(count, last);
}

// Like ResizeRepeatingLast but pads with a given value. An empty array stays empty here too: empty
// means that the mesh lacks the channel, and growing it would invent one.
template<class T>
void ResizeWith(Mesh::Array<T>& array, size_t count, const T& fill)
{
    if (!array.empty())
        array.resize(count, fill);
}

template<class Index>
bool IndicesInRange(const Index* indices, size_t count, int vertexCount)
{
    // Both sides are widened to 64 bits so that a 32-bit index above 2147483647 stays a large
    // positive number and is refused instead of turning negative. With a vertex count of 0 the
    // first index already fails, while an empty range passes.
    for (size_t i = 0; i < count; ++i)
        if (int64_t(indices[i]) >= int64_t(vertexCount))
            return false;
    return true;
}

// Reads the i-th index from raw bytes, as two bytes for a size of 2 and as four for any other
// size. The copy through memcpy avoids reading the byte buffer through a pointer of another type.
// There is no bounds check: i must lie within the range the caller took from a sub-mesh.
uint32_t ReadIndex(const uint8_t* data, int indexSize, size_t i)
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

// An inside-out box: the first point encapsulated becomes both its corners. If no point follows it
// stays infinite, so callers handle the case without points themselves.
MinMaxAABB EmptyMinMax()
{
    const float inf = std::numeric_limits<float>::infinity();
    return MinMaxAABB(Vector3f(inf, inf, inf), Vector3f(-inf, -inf, -inf));
}
}

const MeshServices& GetMeshServices()
{
    return gServices;
}

void SetMeshServices(const MeshServices* services)
{
    // Starting from the stubs means that a null table restores them and a table with a null entry
    // keeps the stub for that entry. The function pointer in gServices is therefore never null,
    // and NotifyIntermediateRenderers calls it without a test.
    gServices = kStubServices;
    if (services == nullptr)
        return;
    if (services->notifyIntermediateRenderer)
        gServices.notifyIntermediateRenderer = services->notifyIntermediateRenderer;
}

// --- Life cycle --------------------------------------------------------------------------------

Mesh::Mesh(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode),
      m_MeshCompression(0),
      m_Use16BitIndices(1),
      m_MeshUsageFlags(0),
      m_IndexBuffer(StlAllocator<uint8_t>(allocator)),
      m_SubMeshes(StlAllocator<SubMesh>(allocator)),
      m_BindPose(StlAllocator<Matrix4x4f>(allocator)),
      m_Vertices(StlAllocator<Vector3f>(allocator)),
      m_Skin(StlAllocator<BoneInfluence>(allocator)),
      m_TwoBoneCache(StlAllocator<BoneInfluence2>(allocator)),
      m_OneBoneCache(StlAllocator<int32_t>(allocator)),
      m_UV(StlAllocator<Vector2f>(allocator)),
      m_UV1(StlAllocator<Vector2f>(allocator)),
      m_Colors(StlAllocator<ColorRGBA32>(allocator)),
      m_Normals(StlAllocator<Vector3f>(allocator)),
      m_Tangents(StlAllocator<Vector4f>(allocator)),
      m_LocalAABB(Vector3f::zero, Vector3f::zero),
      m_CollisionVertexCount(0),
      m_CollisionTriangles(StlAllocator<uint32_t>(allocator)),
      m_Owner(0),
      m_VBO(nullptr),
      m_SharedConvexMesh(nullptr),
      m_SharedTriangleMesh(nullptr),
      m_PrecookedConvexMesh(nullptr),
      m_PrecookedTriangleMesh(nullptr),
      m_BufferChannels(0),
      m_BufferMissingChannels(0),
      m_VertexDataDirty(true),
      m_IndexDataDirty(true),
      m_CollisionDataStale(false)
{
    // A new mesh starts with one empty sub-mesh, so SetIndices accepts sub-mesh 0 before a count
    // has been set. Clear and MakeEmpty return to the same state.
    m_SubMeshes.push_back(SubMesh());
    // Meshes made without graphics (tools, tests, the loading before the device exists)
    // have no buffer.
    if (GfxDevice* device = GetGfxDevicePtr())
        m_VBO = device->CreateVBO();
}

Mesh::~Mesh()
{
    // Users hear of the deletion first, while the arrays, the buffer and the collision meshes
    // still exist for a handler that looks at them. The lists are emptied last, once nothing is
    // left to send.
    NotifyObjectUsers(kDidModifyMeshDelete);
    NotifyIntermediateRenderers(kMeshNoticeDeleted);
    // An SDK released before the mesh took its kit meshes with it.
    if (NxPhysicsSDK* sdk = NxGetPhysicsSDK())
    {
        if (m_SharedTriangleMesh != nullptr)
            sdk->releaseTriangleMesh(*m_SharedTriangleMesh);
        if (m_SharedConvexMesh != nullptr)
            sdk->releaseConvexMesh(*m_SharedConvexMesh);
    }
    m_SharedTriangleMesh = nullptr;
    m_SharedConvexMesh = nullptr;
    // These are cooked byte streams owned by the mesh, not kit objects, so they are deleted
    // whether or not the SDK still exists.
    delete m_PrecookedTriangleMesh;
    delete m_PrecookedConvexMesh;
    if (m_VBO != nullptr)
    {
        // A device torn down before its meshes leaves the buffer to its own destructor.
        if (GfxDevice* device = GetGfxDevicePtr())
            device->DeleteVBO(m_VBO);
        else
            delete m_VBO;
        m_VBO = nullptr;
    }
    m_ObjectUsers.clear();
    m_IntermediateUsers.clear();
}

void Mesh::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    // Whoever woke the mesh may have written its arrays directly, so answers derived from indices
    // or skin weights are dropped before anything reads them.
    ForgetIndexCover();
    ClearBoneInfluenceCaches();
    // Kit meshes made before this wake-up no longer match a mesh that was not just read.
    if (HasSharedCollisionData() && (awakeMode & kDidLoadFromDisk) == 0)
        m_CollisionDataStale = true;
    // ThreadAwake left only cooked bytes behind; the kit objects are made from them here, in the
    // second half of a threaded load.
    if (awakeMode & kDidLoadThreaded)
        MakeKitMeshesFromPrecookedStreams();
    // A loaded or made mesh has its buffer filled before it is first drawn.
    uint32_t missing = 0;
    // Asking for just the channels the mesh reports means nothing is counted as missing, and the
    // out value is ignored. Without a buffer or without indices the call returns null and does
    // nothing.
    GetUpdatedVBO(GetAvailableChannels(), missing);
}

// --- Vertex buffer -------------------------------------------------------------------------------

int Mesh::FillVertexStreams(VBOData& streams, uint32_t channels, uint32_t& missing)
{
    // Lends out pointers into the mesh's own arrays; nothing is copied. The streams are good only
    // until one of those arrays is resized or reassigned, so they have to be used up at once, as
    // both callers do. Requested channels that the mesh cannot supply come back as bits in
    // missing, and their entries keep the value a fresh VBOData gives them.
    streams = VBOData();
    missing = 0;
    streams.indices = reinterpret_cast<uint16_t*>(m_IndexBuffer.data());
    streams.indexFormat = GetIndexSize();
    streams.indexCount = GetTotalIndexCount();

    if (channels & kPositionChannelMask)
        streams.channels[kVertexChannelPosition] = m_Vertices.data();
    // Hands over one optional channel: a channel not asked for is passed over silently, one asked
    // for but empty is recorded in missing, and otherwise the pointer and the stride are set
    // together.
    auto hand = [&](uint32_t mask, int channel, auto& array) {
        if ((channels & mask) == 0)
            return;
        if (array.empty())
        {
            missing |= mask;
            return;
        }
        streams.channels[channel] = array.data();
        streams.strides[channel] = uint16_t(GetVertexChannelSize(channel));
    };
    hand(kTangentChannelMask, kVertexChannelTangent, m_Tangents);
    hand(kNormalChannelMask, kVertexChannelNormal, m_Normals);
    hand(kUVChannelMask, kVertexChannelUV, m_UV);
    if (channels & kUV1ChannelMask)
    {
        // Without a second set the first is handed over in its place.
        const Array<Vector2f>& second = m_UV1.empty() ? m_UV : m_UV1;
        if (second.empty())
            missing |= kUV1ChannelMask;
        else
        {
            streams.channels[kVertexChannelUV1] = const_cast<Vector2f*>(second.data());
            streams.strides[kVertexChannelUV1] = uint16_t(GetVertexChannelSize(kVertexChannelUV1));
        }
    }
    if (channels & kColorChannelMask)
    {
        // The buffer always gets colours when it asks: white where the mesh has none.
        if (m_Colors.empty())
            m_Colors.assign(m_Vertices.size(), kOpaqueWhite);
        hand(kColorChannelMask, kVertexChannelColor, m_Colors);
    }
    streams.vertexCount = GetVertexCount();
    return streams.vertexCount;
}

VBO* Mesh::GetUpdatedVBO(uint32_t requested, uint32_t& missing)
{
    // A mesh without indices is treated as having nothing to draw, so callers must expect null
    // even where a buffer exists.
    if (m_VBO == nullptr || m_IndexBuffer.empty())
        return nullptr;
    // The buffer's channels only grow. If it holds positions and normals and a pass asks for
    // positions and UVs, it is refilled with all three, and afterwards both passes find it
    // current. Filling just the requested set would upload again each time two such passes
    // alternate.
    const uint32_t channels = requested | m_BufferChannels;
    const bool lost = m_VBO->IsVertexBufferLost();
    if (!m_VertexDataDirty && !m_IndexDataDirty && channels == m_BufferChannels && !lost)
    {
        // The mask keeps channels that an earlier request lacked out of this caller's answer. If
        // normals and tangents are missing from the buffer and only normals are requested now,
        // only the normal bit is returned.
        missing = m_BufferMissingChannels & requested;
        return m_VBO;
    }
    VBOData streams;
    uint32_t bufferMissing = 0;
    FillVertexStreams(streams, channels, bufferMissing);
    if (m_VertexDataDirty || channels != m_BufferChannels || lost)
        m_VBO->UpdateVertexData(streams);
    // Indices do not depend on the channel set, so a request that merely adds a channel uploads
    // vertex data and leaves the index data alone.
    if (m_IndexDataDirty)
        m_VBO->UpdateIndexData(streams);
    // Flags and channel masks are updated together after the upload; the early return above trusts
    // all four of them to describe what the buffer holds.
    m_VertexDataDirty = false;
    m_IndexDataDirty = false;
    m_BufferChannels = channels;
    m_BufferMissingChannels = bufferMissing;
    missing = bufferMissing & requested;
    return m_VBO;
}

// Fills a buffer that belongs to the caller. The mesh's dirty flags and channel masks describe
// m_VBO alone, so they are neither read nor changed, and both kinds of data are uploaded on each
// call. With no indices it returns false before missing has been written.
bool Mesh::UploadToVBO(uint32_t channels, uint32_t& missing, VBO& target)
{
    if (m_IndexBuffer.empty())
        return false;
    VBOData streams;
    FillVertexStreams(streams, channels, missing);
    target.UpdateVertexData(streams);
    target.UpdateIndexData(streams);
    return true;
}

// --- Accessors ----------------------------------------------------------------------------------

uint32_t Mesh::GetAvailableChannels() const
{
    // Positions are reported even for a mesh without vertices; the other bits stand for arrays
    // that hold something.
    uint32_t channels = kPositionChannelMask;
    if (!m_Normals.empty())
        channels |= kNormalChannelMask;
    if (!m_Colors.empty())
        channels |= kColorChannelMask;
    if (!m_UV.empty())
        channels |= kUVChannelMask;
    if (!m_UV1.empty())
        channels |= kUV1ChannelMask;
    return channels;
}

// Returns records whose type depends on the argument: BoneInfluence for 4, BoneInfluence2 for 2,
// and a plain int32_t bone index for any other value. The reduced forms are built on first use and
// kept until ClearBoneInfluenceCaches. The pointer goes into the mesh's own storage, so it must
// not be held across a change of the skin.
const void* Mesh::GetBoneInfluences(int bonesPerVertex)
{
    if (m_Skin.empty())
        return nullptr;
    if (bonesPerVertex == 4)
        return m_Skin.data();

    // Built over the skin records, which match the positions in number.
    const size_t count = m_Skin.size();
    if (bonesPerVertex == 2)
    {
        if (m_TwoBoneCache.empty())
        {
            // One record more than there are vertices; the spare one is filled after the loop.
            m_TwoBoneCache.resize(count + 1);
            for (size_t i = 0; i < count; ++i)
            {
                const BoneInfluence& skin = m_Skin[i];
                const float sum = skin.weight[0] + skin.weight[1];
                BoneInfluence2& out = m_TwoBoneCache[i];
                if (sum != 0.0f)
                {
                    // The two kept weights are scaled to sum to one again. Weights of 0.5 and 0.25
                    // give k = 1 / 0.75, and so about 0.667 and 0.333. Without this a vertex that
                    // had further bones would be pulled towards the origin.
                    const float k = 1.0f / sum;
                    out.weight[0] = skin.weight[0] * k;
                    out.weight[1] = skin.weight[1] * k;
                }
                else
                {
                    // No weight on the two bones kept: the vertex follows the first
                    // rather than becoming not-a-number.
                    out.weight[0] = 1.0f;
                    out.weight[1] = 0.0f;
                }
                out.boneIndex[0] = skin.boneIndex[0];
                out.boneIndex[1] = skin.boneIndex[1];
            }
            // The spare record has no weight but carries the first vertex's bone indices, so code
            // that looks up its bones still finds indices that the skin really uses.
            BoneInfluence2& extra = m_TwoBoneCache[count];
            extra.weight[0] = 0.0f;
            extra.weight[1] = 0.0f;
            extra.boneIndex[0] = m_Skin[0].boneIndex[0];
            extra.boneIndex[1] = m_Skin[0].boneIndex[1];
        }
        return m_TwoBoneCache.data();
    }

    if (m_OneBoneCache.empty())
    {
        m_OneBoneCache.resize(count + 1);
        for (size_t i = 0; i < count; ++i)
            m_OneBoneCache[i] = m_Skin[i].boneIndex[0];
        // The one-bone routines read the record after the last vertex.
        m_OneBoneCache[count] = m_Skin[count - 1].boneIndex[0];
    }
    return m_OneBoneCache.data();
}

// --- Users ----------------------------------------------------------------------------------------

void Mesh::NotifyObjectUsers(const MessageIdentifier& message)
{
    MessageData data;
    UserNode* root = &m_ObjectUsers.root();
    for (UserNode* node = root->GetNext(); node != root && node != nullptr;)
    {
        // Fetched before the message goes out, because a handler may unlink its own node, after
        // which that node no longer leads anywhere.
        UserNode* next = node->GetNext();
        if (Component* component = dynamic_pptr_cast<Component>(node->GetData()))
            SendMessageToComponent(*component, message, data);
        // A handler that unlinked another user than itself left no way forward.
        if (next != root && !next->IsInList())
            break;
        node = next;
    }
}

// The same walk as NotifyObjectUsers, with the same care for nodes unlinked on the way, but
// delivered through the service table instead of a component message.
void Mesh::NotifyIntermediateRenderers(MeshNotice notice)
{
    IntermediateNode* root = &m_IntermediateUsers.root();
    for (IntermediateNode* node = root->GetNext(); node != root && node != nullptr;)
    {
        IntermediateNode* next = node->GetNext();
        if (node->GetData() != nullptr)
            gServices.notifyIntermediateRenderer(*node->GetData(), *this, notice);
        if (next != root && !next->IsInList())
            break;
        node = next;
    }
}

// --- Channels ------------------------------------------------------------------------------------

void Mesh::SetChannelsDirty(bool vertexDataChanged, bool indexDataChanged)
{
    // The flags gather with |= until GetUpdatedVBO uploads, so several setters in a row cost one
    // upload. The message goes out on each call, even when both arguments are false;
    // SetBoneWeights uses that to announce a change that touches no buffer.
    m_VertexDataDirty |= vertexDataChanged;
    m_IndexDataDirty |= indexDataChanged;
    NotifyObjectUsers(kDidModifyMesh);
}

// Cooked streams that have not become kit meshes yet count too: they were also made from the
// geometry as it was and go out of date with it.
bool Mesh::HasSharedCollisionData() const
{
    return m_SharedConvexMesh != nullptr || m_SharedTriangleMesh != nullptr || m_PrecookedConvexMesh != nullptr ||
           m_PrecookedTriangleMesh != nullptr;
}

// Only records the fact; no kit mesh is released or cooked again here. A mesh that has none keeps
// the flag as it was, since a later cook starts from current data.
void Mesh::MarkCollisionDataStaleIfShared()
{
    if (HasSharedCollisionData())
        m_CollisionDataStale = true;
}

// Empty caches are what GetBoneInfluences takes as the sign to rebuild. Emptying them is therefore
// required whenever m_Skin gets new records, or the old weights would go on being served.
void Mesh::ClearBoneInfluenceCaches()
{
    m_TwoBoneCache.clear();
    m_OneBoneCache.clear();
}

// Replaces the positions and keeps the other per-vertex arrays at the same length. With an
// unchanged count only positions are copied. With a new count the limit and the existing indices
// are checked before anything is touched, so a refusal leaves the mesh as it was. Going from 4
// vertices to 3 is refused while an index still names vertex 3; the indices have to be changed or
// cleared first.
bool Mesh::SetVertices(const Vector3f* positions, int count)
{
    // A null or negative input is taken as a request for no vertices, which the index check below
    // still refuses while the mesh has indices.
    if (count < 0 || (positions == nullptr && count > 0))
        count = 0;
    if (count == GetVertexCount())
    {
        Assign(m_Vertices, positions, count);
        SetChannelsDirty(true, false);
        MarkCollisionDataStaleIfShared();
        return true;
    }
    if (count > kMaxVertexCount)
    {
        MESH_ERROR("Mesh.vertices is too large. A mesh may not have more than 65000 vertices.");
        return false;
    }
    // A null index pointer makes ValidateIndices test the mesh's own buffer against the new count.
    if (!ValidateIndices(count, nullptr, 0, 0))
    {
        MESH_ERROR("Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced by the "
                   "triangles array.");
        return false;
    }

    const size_t n = size_t(count);
    // Texture coordinates grow with zeros and colours with white, while skin, tangents and normals
    // repeat their last element, since a zero weight or a zero direction would be of no use for
    // the new vertices.
    ResizeWith(m_UV, n, Vector2f(0.0f, 0.0f));
    ResizeWith(m_UV1, n, Vector2f(0.0f, 0.0f));
    ResizeWith(m_Colors, n, kOpaqueWhite);
    if (!m_Skin.empty())
    {
        ResizeRepeatingLast(m_Skin, n);
        ClearBoneInfluenceCaches();
    }
    ResizeRepeatingLast(m_Tangents, n);
    ResizeRepeatingLast(m_Normals, n);

    // Noted before the assignment. Only a mesh that had no positions gets its bounds computed
    // here; in the other cases the caller decides when to call RecalculateBounds.
    const bool wasEmpty = m_Vertices.empty();
    Assign(m_Vertices, positions, count);
    // Whether a sub-mesh names every vertex depends on how many vertices there are, so the kept
    // answer goes although no index has changed.
    ForgetIndexCover();
    if (wasEmpty)
        RecalculateBounds();
    SetChannelsDirty(true, true);
    MarkCollisionDataStaleIfShared();
    return true;
}

namespace
{
// The rule the per-vertex setters share: nothing given empties the channel quietly;
// anything else must match the positions in number.
template<class T>
int CheckChannelCount(const Mesh& mesh, const T* elements, int count, const char* message)
{
    // Three outcomes for the macro below: 0 for nothing given, -1 for a count that does not match,
    // which is logged, and 1 for input to be stored. A null pointer counts as nothing given
    // whatever the count says.
    if (count <= 0 || elements == nullptr)
        return 0;
    if (count != mesh.GetVertexCount())
    {
        MeshError(message, __LINE__);
        return -1;
    }
    return 1;
}
}

// Returns from the setter itself for the outcomes 0 and -1, so the lines after it run only with a
// non-null source whose count equals the number of vertices. A refused array leaves the old
// channel in place.
#define MESH_SET_CHANNEL(array, elements, count, message)           \
    switch (CheckChannelCount(*this, elements, count, message))      \
    {                                                                \
        case 0: array.clear(); return true;                          \
        case -1: return false;                                       \
        default: break;                                              \
    }

bool Mesh::SetNormals(const Vector3f* normals, int count)
{
    MESH_SET_CHANNEL(m_Normals, normals, count,
                     "Mesh.normals is out of bounds. The supplied array needs to be the same size as the Mesh.vertices "
                     "array.");
    Assign(m_Normals, normals, count);
    SetChannelsDirty(true, false);
    return true;
}

bool Mesh::SetTangents(const Vector4f* tangents, int count)
{
    MESH_SET_CHANNEL(m_Tangents, tangents, count,
                     "Mesh.tangents is out of bounds. The supplied array needs to be the same size as the Mesh.vertices "
                     "array.");
    Assign(m_Tangents, tangents, count);
    SetChannelsDirty(true, false);
    return true;
}

bool Mesh::SetUV(const Vector2f* uv, int count)
{
    MESH_SET_CHANNEL(m_UV, uv, count,
                     "Mesh.uv is out of bounds. The supplied array needs to be the same size as the Mesh.vertices "
                     "array.");
    Assign(m_UV, uv, count);
    SetChannelsDirty(true, false);
    return true;
}

bool Mesh::SetUV1(const Vector2f* uv, int count)
{
    MESH_SET_CHANNEL(m_UV1, uv, count,
                     "Mesh.uv1 is out of bounds. The supplied array needs to be the same size as the Mesh.vertices "
                     "array.");
    Assign(m_UV1, uv, count);
    SetChannelsDirty(true, false);
    return true;
}

bool Mesh::SetColors(const ColorRGBA* colors, int count)
{
    MESH_SET_CHANNEL(m_Colors, colors, count,
                     "Mesh.colors is out of bounds. The supplied array needs to be the same size as the Mesh.vertices "
                     "array.");
    // Sized first so that each conversion writes straight into its element; the float colours are
    // stored as four bytes each.
    m_Colors.resize(size_t(count));
    for (int i = 0; i < count; ++i)
    {
        const ColorRGBA& c = colors[i];
        ConvertColorToRGBA32(c.r, c.g, c.b, c.a, &m_Colors[i].r);
    }
    SetChannelsDirty(true, false);
    return true;
}

bool Mesh::SetBoneWeights(const BoneInfluence* weights, int count)
{
    // Emptying leaves the caches: they are only read while there are weights.
    MESH_SET_CHANNEL(m_Skin, weights, count,
                     "Mesh.boneWeights is out of bounds. The supplied array needs to be the same size as the "
                     "Mesh.vertices array.");
    Assign(m_Skin, weights, count);
    ClearBoneInfluenceCaches();
    // Skin weights are not among the streams FillVertexStreams hands over, so neither kind of
    // buffer data is dirty and the call serves only to tell the users.
    SetChannelsDirty(false, false);
    return true;
}

#undef MESH_SET_CHANNEL

void Mesh::SetBindPoses(const Matrix4x4f* poses, int count)
{
    if (poses == nullptr || count <= 0)
        m_BindPose.clear();
    else
        Assign(m_BindPose, poses, count);
}

// --- Indices and sub-meshes ----------------------------------------------------------------------

namespace
{
// Layout of the kept cover answer in one 64-bit word: bit 0 holds the answer, bit 1 says that
// there is one, bits 2 to 17 hold the sub-mesh and the rest holds the index version. Version 5 and
// sub-mesh 3 give 5 * 262144 + 12 + 2 = 1310734, or 1310735 when every vertex is named.
const int kCoverKeyShift = 18;
const uint64_t kCoverKnown = 2, kCoverAll = 1;

template<class Index>
bool NamesEveryVertex(const Index* indices, size_t count, size_t vertices)
{
    // Fewer indices than vertices cannot name them all, which settles many cases without the mark
    // array. No vertices at all counts as false.
    if (vertices == 0 || count < vertices)
        return false;
    std::vector<uint8_t> named(vertices, 0);
    uint8_t* marks = named.data(); // a local: byte stores could alias the vector's own pointer
    for (size_t i = 0; i < count; ++i)
    {
        if (indices[i] >= vertices)
            return false;
        marks[indices[i]] = 1;
    }
    // The marks are 0 or 1, so finding no zero byte means that each vertex was named at least
    // once.
    return std::memchr(marks, 0, vertices) == nullptr;
}
} // namespace

bool Mesh::SubMeshNamesEveryVertex(int subMesh) const
{
    // The last test keeps the sub-mesh number within its 16 bits of the key; 65536 would spill
    // into the version. Such sub-meshes get the answer false, which here means no more than not
    // known to name them all.
    if (subMesh < 0 || subMesh >= GetSubMeshCount() || subMesh >= (1 << (kCoverKeyShift - 2)))
        return false;
    const uint64_t key = (m_IndexVersion << kCoverKeyShift) | (uint64_t(subMesh) << 2) | kCoverKnown;
    // Key and answer travel in a single atomic word, so a reader cannot pair one sub-mesh's key
    // with another's answer, and relaxed order is enough. Two threads that miss at once both do
    // the scan and store the same result. Only the last sub-mesh asked about is remembered.
    const uint64_t kept = m_IndexCover.load(std::memory_order_relaxed);
    if ((kept & ~kCoverAll) == key)
        return (kept & kCoverAll) != 0;
    const SubMesh& range = m_SubMeshes[size_t(subMesh)];
    const void* data = m_IndexBuffer.data() + range.firstByte;
    const bool all = m_Use16BitIndices ? NamesEveryVertex(static_cast<const uint16_t*>(data), range.indexCount, m_Vertices.size())
                                       : NamesEveryVertex(static_cast<const uint32_t*>(data), range.indexCount, m_Vertices.size());
    m_IndexCover.store(key | (all ? kCoverAll : 0), std::memory_order_relaxed);
    return all;
}

// Has two modes. A null pointer tests the mesh's whole index buffer in its own width and ignores
// count and options. Otherwise the given indices are read as 16 or 32 bits according to
// kIndices16Bit, which need not be the mesh's own width.
bool Mesh::ValidateIndices(int vertexCount, const void* indices, int count, int options) const
{
    if (indices == nullptr)
    {
        if (m_Use16BitIndices)
            return IndicesInRange(reinterpret_cast<const uint16_t*>(m_IndexBuffer.data()), m_IndexBuffer.size() / 2,
                                  vertexCount);
        return IndicesInRange(reinterpret_cast<const uint32_t*>(m_IndexBuffer.data()), m_IndexBuffer.size() / 4,
                              vertexCount);
    }
    if (count <= 0)
        return true;
    if (options & kIndices16Bit)
        return IndicesInRange(static_cast<const uint16_t*>(indices), size_t(count), vertexCount);
    return IndicesInRange(static_cast<const uint32_t*>(indices), size_t(count), vertexCount);
}

// Replaces one sub-mesh's indices inside the shared buffer. All checks come before the first
// change, so a false result leaves the mesh as it was. With kIndicesResizeOnly the source may be
// null and no index is copied or checked, but the rule that a list's length is a multiple of 3
// still holds.
bool Mesh::SetIndices(const void* indices, int count, int subMesh, int options)
{
    if (count < 0)
        count = 0;
    if (count != 0 && indices == nullptr && (options & kIndicesResizeOnly) == 0)
    {
        MESH_ERROR("failed setting triangles. triangles is NULL");
        return false;
    }
    if (subMesh < 0 || subMesh >= GetSubMeshCount())
    {
        MESH_ERROR("Failed setting triangles. Submesh index is out of bounds.");
        return false;
    }
    if ((options & kIndicesTriangleStrip) == 0 && count % 3 != 0)
    {
        MESH_ERROR("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.");
        return false;
    }
    if ((options & kIndicesResizeOnly) == 0 && !ValidateIndices(GetVertexCount(), indices, count, options))
    {
        MESH_ERROR("Failed setting triangles. Some indices are referencing out of bounds vertices.");
        return false;
    }

    const int size = GetIndexSize();
    SubMesh& target = m_SubMeshes[subMesh];
    // Byte sizes follow the mesh's own index width, not that of the source, since this is the form
    // in which the indices are stored.
    const size_t oldBytes = size_t(target.indexCount) * size_t(size);
    const size_t newBytes = size_t(count) * size_t(size);
    // The buffer is opened or closed inside this sub-mesh's own stretch, so the bytes of later
    // sub-meshes move along intact. With 2-byte indices, going from 3 to 6 at byte 0 inserts 6
    // zero bytes at offset 6, and a following sub-mesh that began at byte 6 then begins at 12.
    if (newBytes > oldBytes)
        m_IndexBuffer.insert(m_IndexBuffer.begin() + ptrdiff_t(target.firstByte + oldBytes), newBytes - oldBytes, 0);
    else if (newBytes < oldBytes)
        m_IndexBuffer.erase(m_IndexBuffer.begin() + ptrdiff_t(target.firstByte),
                            m_IndexBuffer.begin() + ptrdiff_t(target.firstByte + (oldBytes - newBytes)));
    target.indexCount = uint32_t(count);
    // Keeps the option's bit itself rather than a 1, so the field is to be compared with zero and
    // not with one.
    target.isTriStrip = uint32_t(options & kIndicesTriangleStrip);
    // Each start follows from the sub-mesh before it, so the walk has to go upwards, and it relies
    // on sub-meshes lying in the buffer in order and without gaps.
    for (size_t j = size_t(subMesh) + 1; j < m_SubMeshes.size(); ++j)
        m_SubMeshes[j].firstByte = m_SubMeshes[j - 1].firstByte + m_SubMeshes[j - 1].indexCount * uint32_t(size);

    // Taken only now, because the insertion above may have moved the buffer's storage.
    uint8_t* destination = m_IndexBuffer.data() + target.firstByte;
    if ((options & kIndicesResizeOnly) == 0 && count > 0)
    {
        const bool source16 = (options & kIndices16Bit) != 0;
        // Equal widths are copied as they stand. Otherwise each index is widened or narrowed on
        // its own, through memcpy because the destination is a byte buffer.
        if (source16 == (size == 2))
        {
            std::memcpy(destination, indices, newBytes);
        }
        else if (source16)
        {
            const uint16_t* source = static_cast<const uint16_t*>(indices);
            for (int i = 0; i < count; ++i)
            {
                const uint32_t v = source[i];
                std::memcpy(destination + size_t(i) * 4, &v, 4);
            }
        }
        else
        {
            const uint32_t* source = static_cast<const uint32_t*>(indices);
            for (int i = 0; i < count; ++i)
            {
                // ValidateIndices has already refused indices at or above the vertex count, so
                // narrowing loses nothing as long as that count fits 16 bits.
                const uint16_t v = uint16_t(source[i]);
                std::memcpy(destination + size_t(i) * 2, &v, 2);
            }
        }
    }

    // A list has a third as many triangles as indices, 12 giving 4. For a strip they must be
    // counted from the stored indices, which is why this follows the copy.
    if (target.isTriStrip == 0)
        target.triangleCount = uint32_t(count / 3);
    else if (size == 2)
        target.triangleCount = uint32_t(CountStripTriangles(reinterpret_cast<const uint16_t*>(destination), count));
    else
        target.triangleCount = uint32_t(CountStripTriangles(reinterpret_cast<const uint32_t*>(destination), count));

    if (options & kIndicesWholeMeshRange)
    {
        SubMesh& first = m_SubMeshes[0];
        first.firstVertex = 0;
        first.vertexCount = uint32_t(GetVertexCount());
        first.localAABB = m_LocalAABB;
    }
    else
    {
        // Both read the freshly stored indices and so have to follow the copy. The second also
        // sends the notice of changed bounds.
        RecalculateSubMeshVertexRange(subMesh);
        RecalculateSubMeshBoundsAndNotify(subMesh);
    }
    if (options & kIndicesRebuildCollisionTriangles)
        RecalculateCollisionTriangles();
    ForgetIndexCover();
    SetChannelsDirty(false, true);
    return true;
}

// Finds the span of vertices that the sub-mesh's indices reach. Indices 4, 7 and 5 give a
// firstVertex of 4 and a vertexCount of 7 + 1 - 4 = 4; vertex 6 is inside the span although no
// index names it.
void Mesh::RecalculateSubMeshVertexRange(int subMesh)
{
    ForgetIndexCover();
    SubMesh& range = m_SubMeshes[subMesh];
    if (range.indexCount == 0)
    {
        range.firstVertex = 0;
        range.vertexCount = 0;
        return;
    }
    const int size = GetIndexSize();
    uint32_t lowest = size == 2 ? 65535u : 2147483647u;
    uint32_t highest = 0;
    const uint8_t* data = m_IndexBuffer.data() + range.firstByte;
    for (size_t i = 0; i < range.indexCount; ++i)
    {
        const uint32_t index = ReadIndex(data, size, i);
        lowest = std::min(lowest, index);
        highest = std::max(highest, index);
    }
    range.firstVertex = lowest;
    range.vertexCount = highest + 1 - lowest;
}

void Mesh::SetSubMeshCount(int count)
{
    ForgetIndexCover();
    if (count < 0)
        count = 0;
    const size_t c = size_t(count);
    if (c == 0)
    {
        m_IndexBuffer.clear();
        m_SubMeshes.clear();
    }
    else if (c < m_SubMeshes.size())
    {
        // Sub-meshes lie in the buffer in order, so cutting at the start of the first one dropped
        // removes exactly the tail. With starts at bytes 0, 12 and 18, a count of 1 leaves 12
        // bytes. The start must be read before the second resize discards it.
        m_IndexBuffer.resize(m_SubMeshes[c].firstByte);
        m_SubMeshes.resize(c);
    }
    else
    {
        while (m_SubMeshes.size() < c)
        {
            SubMesh appended;
            // An appended sub-mesh is empty and starts at the end of the buffer, where SetIndices
            // will insert its first indices. Starting at 0 instead, it would make them land among
            // those of the first sub-mesh.
            appended.firstByte = uint32_t(m_IndexBuffer.size());
            m_SubMeshes.push_back(appended);
        }
    }
}

// Adds to the vector without clearing it, which lets GetTriangles join the sub-meshes into one
// list. Strips are turned into separate triangles; lists are copied with their indices widened to
// 32 bits. A bad sub-mesh index is logged and adds nothing.
void Mesh::AppendSubMeshTriangles(std::vector<uint32_t>& triangles, int subMesh) const
{
    if (subMesh < 0 || subMesh >= GetSubMeshCount())
    {
        MESH_ERROR("Failed getting triangles. Submesh index is out of bounds.");
        return;
    }
    const SubMesh& range = m_SubMeshes[subMesh];
    const void* data = m_IndexBuffer.data() + range.firstByte;
    const int count = int(range.indexCount);
    if (range.isTriStrip != 0)
    {
        if (m_Use16BitIndices)
            StripToTriangleList(static_cast<const uint16_t*>(data), count, triangles);
        else
            StripToTriangleList(static_cast<const uint32_t*>(data), count, triangles);
        return;
    }
    const int size = GetIndexSize();
    triangles.reserve(triangles.size() + size_t(count));
    for (int i = 0; i < count; ++i)
        triangles.push_back(ReadIndex(static_cast<const uint8_t*>(data), size, size_t(i)));
}

void Mesh::GetSubMeshTriangles(std::vector<uint32_t>& triangles, int subMesh) const
{
    triangles.clear();
    AppendSubMeshTriangles(triangles, subMesh);
}

// The return value is the number of sub-meshes, not of triangles; the latter is a third of the
// vector's size.
int Mesh::GetTriangles(std::vector<uint32_t>& triangles) const
{
    triangles.clear();
    for (int i = 0; i < GetSubMeshCount(); ++i)
        AppendSubMeshTriangles(triangles, i);
    return GetSubMeshCount();
}

void Mesh::GetSubMeshTriangleStrip(std::vector<uint32_t>& strip, int subMesh) const
{
    strip.clear();
    if (subMesh < 0 || subMesh >= GetSubMeshCount())
    {
        MESH_ERROR("Failed getting triangles. Submesh index is out of bounds.");
        return;
    }
    const SubMesh& range = m_SubMeshes[subMesh];
    // A sub-mesh stored as a list gives an empty result without an error, so an empty strip can
    // mean either a list or a sub-mesh without indices.
    if (range.isTriStrip == 0)
        return;
    const uint8_t* data = m_IndexBuffer.data() + range.firstByte;
    const int size = GetIndexSize();
    strip.reserve(range.indexCount);
    for (size_t i = 0; i < range.indexCount; ++i)
        strip.push_back(ReadIndex(data, size, i));
}

// Rebuilds the triangle list that CookCollisionMesh works from, with all sub-meshes joined and
// strips taken apart. The vertex count becomes the highest index plus one, so indices 0, 1, 2, 2,
// 1, 5 give 6, and vertices beyond that are not passed to the physics kit.
void Mesh::RecalculateCollisionTriangles()
{
    std::vector<uint32_t> triangles;
    GetTriangles(triangles);
    m_CollisionTriangles.assign(triangles.begin(), triangles.end());
    uint32_t highest = 0;
    for (uint32_t index : triangles)
        highest = std::max(highest, index);
    m_CollisionVertexCount = triangles.empty() ? 0 : int32_t(highest + 1);
    MarkCollisionDataStaleIfShared();
}

// Triangles are numbered across the sub-meshes in order: if the first has two, number 2 is the
// first of the second and is read from entries 6 to 8. The whole list is built on each call, so a
// loop over many triangles should use GetTriangles instead. indices needs room for three and stays
// untouched when the result is false.
bool Mesh::GetTriangle(int triangle, uint32_t* indices) const
{
    std::vector<uint32_t> triangles;
    GetTriangles(triangles);
    if (triangle < 0 || size_t(triangle) * 3 + 3 > triangles.size())
        return false;
    for (int k = 0; k < 3; ++k)
        indices[k] = triangles[size_t(triangle) * 3 + size_t(k)];
    return true;
}

void Mesh::RecalculateNormals()
{
    m_Normals.resize(m_Vertices.size());
    if (!m_Vertices.empty())
    {
        // One list over all sub-meshes, so that a vertex shared between two of them is computed
        // from the triangles of both.
        std::vector<uint32_t> triangles;
        GetTriangles(triangles);
        CalculateVertexNormals(m_Normals.data(), m_Vertices.data(), GetVertexCount(), triangles.data(),
                               int(triangles.size() / 3));
    }
    SetChannelsDirty(true, false);
}

void Mesh::CopyTransformed(const Mesh& source, const Matrix4x4f& matrix)
{
    Matrix3x3f directions(matrix);
    // Normals need the inverse transpose to stay at right angles to the surface under uneven
    // scale. Scaling x by 2 turns the surface direction (1, -1, 0) into (2, -1, 0). The normal (1,
    // 1, 0) becomes (0.5, 1, 0), whose dot product with it is 0; the plain matrix would give (2,
    // 1, 0) and 3.
    directions.InvertTranspose();
    m_Vertices.resize(source.m_Vertices.size());
    for (size_t i = 0; i < m_Vertices.size(); ++i)
        m_Vertices[i] = matrix.MultiplyPoint3(source.m_Vertices[i]);
    m_Normals.resize(source.m_Normals.size());
    // Scale changes the length of the result, so each normal is brought back to unit length.
    for (size_t i = 0; i < m_Normals.size(); ++i)
        m_Normals[i] = NormalizeSafe(directions.MultiplyVector3(source.m_Normals[i]));
    m_Tangents.resize(source.m_Tangents.size());
    for (size_t i = 0; i < m_Tangents.size(); ++i)
    {
        const Vector4f& t = source.m_Tangents[i];
        const Vector3f d = NormalizeSafe(directions.MultiplyVector3(Vector3f(t.x, t.y, t.z)));
        m_Tangents[i] = Vector4f(d.x, d.y, d.z, t.w);
    }
    m_Use16BitIndices = source.m_Use16BitIndices;
    m_IndexBuffer = source.m_IndexBuffer;
    m_SubMeshes = source.m_SubMeshes;
    ForgetIndexCover();
    m_Skin = source.m_Skin;
    ClearBoneInfluenceCaches();
    m_UV = source.m_UV;
    m_UV1 = source.m_UV1;
    m_Colors = source.m_Colors;
    m_LocalAABB = source.m_LocalAABB;
    m_CollisionVertexCount = source.m_CollisionVertexCount;
    m_CollisionTriangles = source.m_CollisionTriangles;
    SetChannelsDirty(true, true);
    MarkCollisionDataStaleIfShared();
}

// Returns a mesh that the owner may change on its own. A mesh already owned by it comes back as it
// is, so repeated calls do not pile up copies. A null owner counts as the ID 0, so an unowned mesh
// asked for without an owner is also returned itself.
Mesh* Mesh::GetInstantiatedMesh(Mesh* shared, Object* owner)
{
    const int ownerID = owner != nullptr ? owner->GetInstanceID() : 0;
    if (shared != nullptr && shared->GetOwner() == ownerID)
        return shared;
    if (shared == nullptr && owner == nullptr)
        return nullptr;
    if (!IsWorldPlaying())
        TOLVU_LOG("Instantiating mesh due to calling MeshFilter.mesh during edit mode. This will leak meshes. Please "
                  "use MeshFilter.sharedMesh instead.",
                  kError, ownerID);
    Mesh* mesh = static_cast<Mesh*>(Object::CreateByClassID(ClassID(Mesh)));
    if (shared == nullptr)
    {
        mesh->Reset();
        mesh->SetName(owner->GetName());
        mesh->SetOwner(ownerID);
        // Awake comes last, when the new mesh has been reset and has its name and owner.
        mesh->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
        return mesh;
    }
    CopySerializedState(*shared, *mesh);
    // Name and owner are set after the copy, so nothing copied from the shared mesh can replace
    // them.
    mesh->SetName((std::string(shared->GetName()) + " Instance").c_str());
    mesh->SetOwner(ownerID);
    return mesh;
}

// --- Bounds -----------------------------------------------------------------------------------------

void Mesh::SendBoundsChanged()
{
    NotifyObjectUsers(kDidModifyMeshBounds);
    NotifyIntermediateRenderers(kMeshNoticeBoundsChanged);
}

void Mesh::SetBounds(const AABB& bounds)
{
    // Sets the box of the whole mesh only; the boxes of the sub-meshes stay as they were computed.
    m_LocalAABB = bounds;
    SendBoundsChanged();
}

// Works from the vertices that the indices name and sends no notice, so RecalculateAllBounds can
// run it over many sub-meshes and leave a single notice to its caller.
void Mesh::RecalculateSubMeshBounds(int subMesh)
{
    SubMesh& range = m_SubMeshes[subMesh];
    if (range.indexCount == 0)
    {
        range.localAABB = AABB(Vector3f::zero, Vector3f::zero);
        return;
    }
    const int size = GetIndexSize();
    const int vertexCount = GetVertexCount();
    const uint8_t* data = m_IndexBuffer.data() + range.firstByte;
    MinMaxAABB box = EmptyMinMax();
    bool any = false;
    for (size_t i = 0; i < range.indexCount; ++i)
    {
        const uint32_t index = ReadIndex(data, size, i);
        // Indices set without validation may name vertices that do not exist.
        if (index >= uint32_t(vertexCount))
            continue;
        box.Encapsulate(m_Vertices[index]);
        any = true;
    }
    // If no index named an existing vertex the box is still inside out and infinite, so a zero box
    // at the origin takes its place.
    range.localAABB = any ? AABB(box) : AABB(Vector3f::zero, Vector3f::zero);
}

void Mesh::RecalculateSubMeshBoundsAndNotify(int subMesh)
{
    RecalculateSubMeshBounds(subMesh);
    SendBoundsChanged();
}

void Mesh::RecalculateAllBounds()
{
    if (m_Vertices.empty())
    {
        m_LocalAABB = AABB(Vector3f::zero, Vector3f::zero);
    }
    else
    {
        // The mesh's box takes in all positions, including those that no index names, so it can be
        // larger than the sub-mesh boxes together.
        MinMaxAABB box = EmptyMinMax();
        for (const Vector3f& p : m_Vertices)
            box.Encapsulate(p);
        m_LocalAABB = AABB(box);
    }
    for (int i = 0; i < GetSubMeshCount(); ++i)
        RecalculateSubMeshBounds(i);
}

void Mesh::RecalculateBounds()
{
    RecalculateAllBounds();
    SendBoundsChanged();
}

// --- Whole mesh ---------------------------------------------------------------------------------------

void Mesh::Clear()
{
    ForgetIndexCover();
    m_SubMeshes.clear();
    m_SubMeshes.push_back(SubMesh());
    m_IndexBuffer.clear();
    // Changed only once the index bytes are gone, as any left over would be read in the wrong
    // width.
    m_Use16BitIndices = 1;
    m_Vertices.clear();
    m_UV.clear();
    m_UV1.clear();
    m_Colors.clear();
    m_Normals.clear();
    m_Tangents.clear();
    m_Skin.clear();
    m_CollisionVertexCount = 0;
    m_CollisionTriangles.clear();
    SetChannelsDirty(true, true);
    MarkCollisionDataStaleIfShared();
}

void Mesh::Optimize()
{
    // Refreshes the bounds, then turns each triangle list into a strip where Stripify succeeds.
    // Where it does not, the list stays as it is. Sub-meshes that are already strips or are empty
    // are passed over.
    RecalculateBounds();
    std::vector<uint32_t> triangles, strip;
    for (int i = 0; i < GetSubMeshCount(); ++i)
    {
        const SubMesh& range = m_SubMeshes[i];
        if (range.isTriStrip != 0 || range.indexCount == 0)
            continue;
        GetSubMeshTriangles(triangles, i);
        // SetIndices moves the starts of later sub-meshes, which the loop picks up because it
        // reads each range afresh. The strip is in 32-bit indices, so no width option is given and
        // SetIndices narrows them where the mesh stores 16 bits.
        if (Stripify(triangles.data(), int(triangles.size()), strip))
            SetIndices(strip.data(), int(strip.size()), i, kIndicesTriangleStrip | kIndicesRebuildCollisionTriangles);
    }
    SetChannelsDirty(false, true);
}

// --- Collision meshes ------------------------------------------------------------------------------------

bool Mesh::CookCollisionMesh(bool convex, const Matrix4x4f& matrix, int transformFlags, NxStream& stream) const
{
    // Writes cooked collision data for the kit to the stream, using m_CollisionTriangles and the
    // first m_CollisionVertexCount positions. It returns false, with nothing written, when there
    // is not one whole triangle or when a count or index does not fit the positions. It works
    // without the SDK object, which is what lets PrecookCollisionMeshes call it from ThreadAwake.
    if (m_CollisionTriangles.size() <= 2 || m_CollisionVertexCount <= 0)
        return false;
    // Both were checked against the positions when read or set; a mesh changed since by a
    // vertex count of its own must not hand the kit points that are not there.
    const size_t pointCount = size_t(m_CollisionVertexCount);
    if (pointCount > m_Vertices.size())
        return false;
    const Vector3f* points = m_Vertices.data();
    std::vector<Vector3f> scaled;
    // Either of these two bits asks for transformed points, which are written to a copy so that
    // the mesh's positions stay as they are. Otherwise the kit reads the positions directly and
    // the matrix is not used.
    if (transformFlags & 6)
    {
        scaled.resize(pointCount);
        for (size_t i = 0; i < pointCount; ++i)
            scaled[i] = matrix.MultiplyVector3(m_Vertices[i]);
        points = scaled.data();
    }
    const uint32_t* triangles = m_CollisionTriangles.data();
    uint32_t triangleCount = uint32_t(m_CollisionTriangles.size() / 3);
    uint32_t twice[6];
    if (triangleCount == 1)
    {
        // The kit takes no mesh of a single triangle: it gets the triangle twice.
        for (int k = 0; k < 6; ++k)
            twice[k] = triangles[k % 3];
        triangles = twice;
        triangleCount = 2;
    }
    for (size_t i = 0; i < size_t(triangleCount) * 3; ++i)
        if (triangles[i] >= pointCount)
            return false;

    // Mirroring turns the winding of the triangles round, so the kit is told to flip the normals
    // to keep them pointing outwards.
    const bool mirrored = (transformFlags & 8) != 0;
    if (convex)
    {
        NxConvexMeshDesc desc;
        desc.numVertices = NxU32(pointCount);
        desc.numTriangles = triangleCount;
        // Three 4-byte floats to a point, and below three 4-byte indices to a triangle. The points
        // and triangles may lie in local arrays, so the descriptor is good only until this
        // function returns.
        desc.pointStrideBytes = 12;
        desc.triangleStrideBytes = 12;
        desc.points = points;
        desc.triangles = triangles;
        desc.flags = NX_CF_COMPUTE_CONVEX | (mirrored ? NX_CF_FLIPNORMALS : 0);
        return NxCookConvexMesh(desc, stream);
    }
    NxTriangleMeshDesc desc;
    desc.numVertices = NxU32(pointCount);
    desc.numTriangles = triangleCount;
    desc.pointStrideBytes = 12;
    desc.triangleStrideBytes = 12;
    desc.points = points;
    desc.triangles = triangles;
    desc.flags = mirrored ? NX_MF_FLIPNORMALS : 0;
    return NxCookTriangleMesh(desc, stream);
}

// Cooks into memory and has the SDK build the mesh from the same stream. The result is not kept
// here: GetSharedConvexMesh stores its own, and any other caller takes charge of what it gets.
// Null means that there is no SDK or that cooking failed.
NxConvexMesh* Mesh::CreateConvexCollisionMesh(const Matrix4x4f& matrix, int transformFlags)
{
    MemoryStream stream;
    NxPhysicsSDK* sdk = NxGetPhysicsSDK();
    if (sdk == nullptr || !CookCollisionMesh(true, matrix, transformFlags, stream))
        return nullptr;
    return sdk->createConvexMesh(stream);
}

NxTriangleMesh* Mesh::CreateTriangleCollisionMesh(const Matrix4x4f& matrix, int transformFlags)
{
    MemoryStream stream;
    NxPhysicsSDK* sdk = NxGetPhysicsSDK();
    if (sdk == nullptr || !CookCollisionMesh(false, matrix, transformFlags, stream))
        return nullptr;
    return sdk->createTriangleMesh(stream);
}

// The pointer is untyped, so the caller must cast it to NxConvexMesh or NxTriangleMesh according
// to the flag it passed.
void* Mesh::CreateCollisionMesh(bool convex, const Matrix4x4f& matrix, int transformFlags)
{
    if (convex)
        return CreateConvexCollisionMesh(matrix, transformFlags);
    return CreateTriangleCollisionMesh(matrix, transformFlags);
}

// Uses up both streams. Each is deleted even when no kit mesh came of it, because the SDK was
// absent, a mesh existed already or the stream was empty; the shared getters then cook anew when
// asked.
void Mesh::MakeKitMeshesFromPrecookedStreams()
{
    NxPhysicsSDK* sdk = NxGetPhysicsSDK();
    // A stream that cooking left empty makes no kit mesh; it is not shown to the kit.
    if (m_PrecookedTriangleMesh != nullptr)
    {
        if (sdk != nullptr && m_SharedTriangleMesh == nullptr && m_PrecookedTriangleMesh->GetWritePosition() != 0)
            m_SharedTriangleMesh = sdk->createTriangleMesh(*m_PrecookedTriangleMesh);
        delete m_PrecookedTriangleMesh;
        m_PrecookedTriangleMesh = nullptr;
    }
    if (m_PrecookedConvexMesh != nullptr)
    {
        if (sdk != nullptr && m_SharedConvexMesh == nullptr && m_PrecookedConvexMesh->GetWritePosition() != 0)
            m_SharedConvexMesh = sdk->createConvexMesh(*m_PrecookedConvexMesh);
        delete m_PrecookedConvexMesh;
        m_PrecookedConvexMesh = nullptr;
    }
}

// Tries three sources in turn: the kit mesh already made, the stream cooked during loading, and a
// fresh cook with the identity matrix. The mesh keeps ownership and releases it in the destructor,
// so callers must not. A failure returns null and is not remembered, so the next call tries again.
NxConvexMesh* Mesh::GetSharedConvexMesh()
{
    if (m_SharedConvexMesh == nullptr && m_PrecookedConvexMesh != nullptr)
        MakeKitMeshesFromPrecookedStreams();
    if (m_SharedConvexMesh == nullptr)
        m_SharedConvexMesh = CreateConvexCollisionMesh(Matrix4x4f::identity, 1);
    return m_SharedConvexMesh;
}

NxTriangleMesh* Mesh::GetSharedTriangleMesh()
{
    if (m_SharedTriangleMesh == nullptr && m_PrecookedTriangleMesh != nullptr)
        MakeKitMeshesFromPrecookedStreams();
    if (m_SharedTriangleMesh == nullptr)
        m_SharedTriangleMesh = CreateTriangleCollisionMesh(Matrix4x4f::identity, 1);
    return m_SharedTriangleMesh;
}

// Cooks ahead of time only for the collider kinds that the usage flags name. The results of
// cooking are not looked at here: when CookCollisionMesh refuses the data the stream stays empty,
// and MakeKitMeshesFromPrecookedStreams recognises that by its write position of 0.
void Mesh::PrecookCollisionMeshes()
{
    if (m_MeshUsageFlags & kMeshUsedAsTriangleCollider)
    {
        // A stream from an earlier run is dropped first, as its owner is about to lose the
        // pointer.
        delete m_PrecookedTriangleMesh;
        m_PrecookedTriangleMesh = new MemoryStream();
        CookCollisionMesh(false, Matrix4x4f::identity, 1, *m_PrecookedTriangleMesh);
    }
    if (m_MeshUsageFlags & kMeshUsedAsConvexCollider)
    {
        delete m_PrecookedConvexMesh;
        m_PrecookedConvexMesh = new MemoryStream();
        CookCollisionMesh(true, Matrix4x4f::identity, 1, *m_PrecookedConvexMesh);
    }
}

void Mesh::ThreadAwake()
{
    Super::ThreadAwake();
    PrecookCollisionMeshes();
}

// --- Stored form ----------------------------------------------------------------------------------------

template<class TransferFunction>
void Mesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    // The order and the names of these calls are the stored layout, so neither can be changed
    // without affecting saved meshes. m_MeshCompression has to come before the channels: when
    // reading, its value from the stream decides how they are taken in.
    transfer.Transfer(m_Use16BitIndices, "m_Use16BitIndices", kHideInEditorMask);
    transfer.Transfer(m_SubMeshes, "m_SubMeshes", kHideInEditorMask);
    transfer.Transfer(m_MeshCompression, "m_MeshCompression");
    transfer.Align();

    // One description of the plain rows for both cases below, so that names, order and alignment
    // cannot drift apart. The bind poses are no parameter, as they are stored plainly even in a
    // compressed mesh.
    auto channels = [&](auto& indexBuffer, auto& vertices, auto& skin, auto& uv, auto& uv1, auto& tangents,
                        auto& normals) {
        transfer.Transfer(indexBuffer, "m_IndexBuffer", kHideInEditorMask);
        transfer.Transfer(vertices, "m_Vertices", kHideInEditorMask);
        transfer.Transfer(skin, "m_Skin", kHideInEditorMask);
        transfer.Transfer(m_BindPose, "m_BindPose", kHideInEditorMask);
        transfer.Transfer(uv, "m_UV", kHideInEditorMask);
        transfer.Transfer(uv1, "m_UV1", kHideInEditorMask);
        transfer.Transfer(tangents, "m_Tangents", kHideInEditorMask);
        transfer.Transfer(normals, "m_Normals", kHideInEditorMask);
        transfer.Align();
    };
    // A compressed mesh stores empty plain rows (all but the bind poses) and its channels in
    // the packed record; the type tree is the same either way.
    const bool compressed =
        m_MeshCompression != 0 && (TransferFunction::IsReading() || TransferFunction::IsWriting());
    if (!compressed)
    {
        channels(m_IndexBuffer, m_Vertices, m_Skin, m_UV, m_UV1, m_Tangents, m_Normals);
    }
    else
    {
        Array<uint8_t> indexBuffer(m_IndexBuffer.get_allocator());
        Array<Vector3f> vertices(m_Vertices.get_allocator()), normals(m_Normals.get_allocator());
        Array<BoneInfluence> skin(m_Skin.get_allocator());
        Array<Vector2f> uv(m_UV.get_allocator()), uv1(m_UV1.get_allocator());
        Array<Vector4f> tangents(m_Tangents.get_allocator());
        channels(indexBuffer, vertices, skin, uv, uv1, tangents, normals);
    }

    CompressedMesh packed;
    if constexpr (TransferFunction::IsWriting())
        if (compressed)
            packed.Compress(*this, m_MeshCompression);
    // Passes through for an uncompressed mesh too, with the record empty, so the layout stays the
    // same.
    transfer.Transfer(packed, "m_CompressedMesh", kHideInEditorMask);
    std::string problem;
    if constexpr (TransferFunction::IsReading())
    {
        if (compressed)
        {
            // Channels the record does not hold are absent, whatever the mesh held before.
            m_Vertices.clear();
            m_UV.clear();
            m_UV1.clear();
            m_Normals.clear();
            m_Tangents.clear();
            m_Skin.clear();
            packed.Decompress(*this, problem);
        }
    }

    transfer.Transfer(m_LocalAABB, "m_LocalAABB", kHideInEditorMask);
    transfer.Transfer(m_Colors, "m_Colors", kHideInEditorMask);
    transfer.Transfer(m_CollisionTriangles, "m_CollisionTriangles", kHideInEditorMask);
    transfer.Transfer(m_CollisionVertexCount, "m_CollisionVertexCount", kHideInEditorMask);
    transfer.Transfer(m_MeshUsageFlags, "m_MeshUsageFlags", kHideInEditorMask);

    if constexpr (TransferFunction::IsReading())
    {
        ForgetIndexCover();
        ClearBoneInfluenceCaches();
        // The buffer holds what the mesh held before.
        m_VertexDataDirty = true;
        m_IndexDataDirty = true;
        // If unpacking has already reported a problem that message is kept and the arrays are not
        // examined further. Either way a problem ends in MakeEmpty, so later code need not expect
        // a half-read mesh.
        if (problem.empty())
            ValidateStoredData(problem);
        if (!problem.empty())
        {
            const std::string file = transfer.GetCachedReader().GetCache().GetPathName();
            const std::string message =
                Format("Mesh '%s'%s is damaged: %s; it is left empty", GetName(),
                       file.empty() ? "" : Format(" in '%s'", file.c_str()).c_str(), problem.c_str());
            TOLVU_LOG(message.c_str(), kError, GetInstanceID());
            MakeEmpty();
        }
    }
}

namespace
{
template<class Index>
Index LargestIndex(const Index* indices, size_t count)
{
    Index largest = 0;
    for (size_t i = 0; i < count; ++i)
        largest = std::max(largest, indices[i]);
    return largest;
}

#if defined(__SSE2__)
// Eight lanes at a time: max(a, b) = (a -sat b) + b, as SSE2 has no unsigned 16-bit max.
uint16_t LargestIndex(const uint16_t* indices, size_t count)
{
    __m128i lanes = _mm_setzero_si128();
    size_t i = 0;
    for (; i + 8 <= count; i += 8)
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + i));
        // For an index of 7 and a largest so far of 5 this gives (7 - 5) + 5 = 7; for 3 and 5 the
        // subtraction stops at 0 and 5 remains.
        lanes = _mm_add_epi16(_mm_subs_epu16(v, lanes), lanes);
    }
    uint16_t lane[8];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lane), lanes);
    // The explicit template argument picks the plain loop above. Without it the call would choose
    // this overload again and never end. Of 19 indices two rounds handle 16, and the plain loop on
    // the next line takes the last three.
    uint16_t largest = LargestIndex<uint16_t>(lane, 8);
    return std::max(largest, LargestIndex<uint16_t>(indices + i, count - i));
}
#endif

// The position of the first index at or above the limit, or -1. The largest index is found
// first, without a branch per index; only a damaged buffer is searched.
template<class Index>
int64_t FirstIndexAtOrAbove(const Index* indices, size_t count, uint32_t limit)
{
    // A limit of 0 makes any index at all a bad one, so stored indices without vertices are
    // reported at position 0.
    if (count == 0 || uint32_t(LargestIndex(indices, count)) < limit)
        return -1;
    for (size_t i = 0; i < count; ++i)
        if (uint32_t(indices[i]) >= limit)
            return int64_t(i);
    return -1;
}
}

// Checks what the rest of the class relies on when it indexes these arrays without tests of its
// own. It stops at the first fault and describes it in problem, which stays untouched when the
// result is true. Nothing is repaired here; Transfer decides what becomes of the mesh.
bool Mesh::ValidateStoredData(std::string& problem) const
{
    const size_t n = m_Vertices.size();
    if (n > size_t(kMaxVertexCount))
    {
        problem = Format("m_Vertices: %zu vertices are more than %d", n, int(kMaxVertexCount));
        return false;
    }
    struct Channel
    {
        const char* name;
        size_t size;
    };
    const Channel perVertex[] = {{"m_Normals", m_Normals.size()}, {"m_Tangents", m_Tangents.size()},
                                 {"m_UV", m_UV.size()},           {"m_UV1", m_UV1.size()},
                                 {"m_Colors", m_Colors.size()},   {"m_Skin", m_Skin.size()}};
    for (const Channel& channel : perVertex)
        if (channel.size != 0 && channel.size != n)
        {
            problem = Format("%s: %zu elements for %zu vertices", channel.name, channel.size, n);
            return false;
        }

    const size_t indexSize = size_t(GetIndexSize());
    // Comes before the indices are looked at, so that dividing by the index size cannot hide a
    // stray last byte.
    if (m_IndexBuffer.size() % indexSize != 0)
    {
        problem = Format("m_IndexBuffer: %zu bytes are no whole number of %zu-byte indices", m_IndexBuffer.size(),
                         indexSize);
        return false;
    }
    const size_t indexCount = m_IndexBuffer.size() / indexSize;
    const int64_t bad = indexSize == 2
                            ? FirstIndexAtOrAbove(reinterpret_cast<const uint16_t*>(m_IndexBuffer.data()), indexCount,
                                                  uint32_t(n))
                            : FirstIndexAtOrAbove(reinterpret_cast<const uint32_t*>(m_IndexBuffer.data()), indexCount,
                                                  uint32_t(n));
    if (bad >= 0)
    {
        problem = Format("m_IndexBuffer: index %lld names a vertex past the %zu there are", (long long)bad, n);
        return false;
    }
    for (size_t i = 0; i < m_SubMeshes.size(); ++i)
    {
        const SubMesh& range = m_SubMeshes[i];
        // Computed in 64 bits, as a damaged count could wrap round in 32: 2147483649 indices of 2
        // bytes are 4294967298 bytes, which would come out as 2 and pass.
        const uint64_t end = uint64_t(range.firstByte) + uint64_t(range.indexCount) * indexSize;
        if (range.firstByte % indexSize != 0 || end > m_IndexBuffer.size())
        {
            problem = Format("m_SubMeshes[%zu]: its %u indices from byte %u lie outside the %zu-byte index buffer", i,
                             range.indexCount, range.firstByte, m_IndexBuffer.size());
            return false;
        }
        // Widened for the same reason. A span that ends exactly at the vertex count is allowed,
        // and so is an empty one.
        if (uint64_t(range.firstVertex) + range.vertexCount > n)
        {
            problem = Format("m_SubMeshes[%zu]: its vertices %u to %llu lie past the %zu there are", i,
                             range.firstVertex, (unsigned long long)range.firstVertex + range.vertexCount, n);
            return false;
        }
    }
    const int64_t badTriangle = FirstIndexAtOrAbove(m_CollisionTriangles.data(), m_CollisionTriangles.size(),
                                                    uint32_t(n));
    if (badTriangle >= 0)
    {
        problem = Format("m_CollisionTriangles: index %lld names a vertex past the %zu there are",
                         (long long)badTriangle, n);
        return false;
    }
    if (m_CollisionTriangles.size() % 3 != 0)
    {
        problem = Format("m_CollisionTriangles: %zu indices are no whole number of triangles",
                         m_CollisionTriangles.size());
        return false;
    }
    // The count may be smaller than the number of positions, since it reaches only as far as
    // collision needs. A negative one is caught first, because the conversion to size_t would make
    // it huge.
    if (m_CollisionVertexCount < 0 || size_t(m_CollisionVertexCount) > n)
    {
        problem = Format("m_CollisionVertexCount: %d is not within the %zu vertices", m_CollisionVertexCount, n);
        return false;
    }
    return true;
}

// Sets the arrays to a consistent empty state without sending notices or raising dirty flags;
// Transfer has raised both flags before it calls this. Unlike Clear it also drops the bind poses
// and the bounds, as nothing from a damaged record is to be kept.
void Mesh::MakeEmpty()
{
    m_SubMeshes.assign(1, SubMesh());
    m_IndexBuffer.clear();
    m_BindPose.clear();
    m_Vertices.clear();
    m_Skin.clear();
    m_UV.clear();
    m_UV1.clear();
    m_Colors.clear();
    m_Normals.clear();
    m_Tangents.clear();
    m_CollisionTriangles.clear();
    m_CollisionVertexCount = 0;
    m_LocalAABB = AABB(Vector3f::zero, Vector3f::zero);
    ForgetIndexCover();
    ClearBoneInfluenceCaches();
}

IMPLEMENT_OBJECT_SERIALIZE(Mesh)
IMPLEMENT_CLASS(Mesh)

/*
 * Keeps a skinned renderer's vertex buffer and local bounds in step with its bones. SkinMesh is
 * the one path: PrepareSkin checks the mesh, refills the buffer if needed, collects bone matrices
 * and chooses the output, DeformSkinnedMesh computes, and EndSkinning unmaps and frees. UpdateAll
 * calls it for renderers on the update list, Render when the buffer is stale, dirty or short of a
 * channel, and GetLocalAABB while the bounds are dirty. The flags m_BufferDirty, m_BoundsDirty and
 * m_Stale carry what is outstanding between these callers. The buffer receives the results, while
 * m_SkinSource keeps the unskinned vertices they are computed from.
 */
#include "Runtime/Filters/Deformation/SkinnedMeshFilter.h"

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/VertexChannelBindings.h"
#include "Runtime/Filters/Deformation/SkinnedMesh.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/PlayerHooks.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace
{
// The channels the device's buffer can hold: it never keeps tangents, so they are neither
// asked for nor skinned.
const uint32_t kSkinnableChannels = ~uint32_t(kTangentChannelMask);

// A local static is built on first use, so the list does not depend on the order in which source
// files initialise their globals.
List<SkinnedMeshRenderer>& UpdateList()
{
    static List<SkinnedMeshRenderer> list;
    return list;
}

const AABB kZeroBounds(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
} // namespace

// Begins with dirty bounds and an empty channel set, so the first skinning computes the box, and a
// draw that asks for any skinnable channel fills the buffer.
SkinnedMeshRenderer::SkinnedMeshRenderer(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode, kRendererSkinnedMesh),
      m_CachedMesh(nullptr),
      m_SkinnedBounds(kZeroBounds),
      m_Quality(0),
      m_UpdateWhenOffscreen(false),
      m_BoundsDirty(true),
      m_SeenByCamera(false),
      m_BufferDirty(false),
      m_Stale(false),
      m_VBO(nullptr),
      m_SkinSource(nullptr),
      m_SkinSourceCapacity(0),
      m_SkinSourceStride(0),
      m_BufferChannels(0),
      m_MissingChannels(0),
      m_MeshNode(this),
      m_UpdateNode(this),
      m_CheckedSkin(nullptr),
      m_CheckedSkinSize(0),
      m_MaxBoneIndex{0, 0, 0},
      m_ReportedBadIndices(false)
{
    // Renderers made without graphics (tools, loading before the device) get their buffer
    // at their first skinning.
    if (GfxDevice* device = GetGfxDevicePtr())
    {
        m_VBO = device->CreateVBO();
        m_VBO->SetUsage(kVBOUsageClientMemory);
    }
}

SkinnedMeshRenderer::~SkinnedMeshRenderer()
{
    if (m_VBO != nullptr)
    {
        // The device may already be gone at shutdown; the buffer is then deleted directly.
        if (GfxDevice* device = GetGfxDevicePtr())
            device->DeleteVBO(m_VBO);
        else
            delete m_VBO;
        m_VBO = nullptr;
    }
    std::free(m_SkinSource);
    m_SkinSource = nullptr;
    // Both nodes point back at this object and must leave their lists before it is destroyed.
    m_UpdateNode.RemoveFromList();
    m_MeshNode.RemoveFromList();
}

void SkinnedMeshRenderer::InitializeClass()
{
    // The visibility messages drive membership of the update list; MeshDeleted drops the cached
    // pointer before it can dangle.
    REGISTER_MESSAGE_VOID(SkinnedMeshRenderer, kBecameVisible, BecameVisible);
    REGISTER_MESSAGE_VOID(SkinnedMeshRenderer, kBecameInvisible, BecameInvisible);
    REGISTER_MESSAGE_VOID(SkinnedMeshRenderer, kDidModifyMesh, MeshModified);
    REGISTER_MESSAGE_VOID(SkinnedMeshRenderer, kDidModifyMeshDelete, MeshDeleted);
}

void SkinnedMeshRenderer::Reset()
{
    Super::Reset();
    m_Quality = 0;
    m_UpdateWhenOffscreen = false;
}

void SkinnedMeshRenderer::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    // Comes before the membership test, because a newly cached mesh changes m_BoundsDirty, which
    // that test reads.
    UpdateCachedMesh();
    RefreshUpdateListMembership(IsActive());
}

void SkinnedMeshRenderer::Deactivate(int mode)
{
    Super::Deactivate(mode);
    RefreshUpdateListMembership(false);
}

void SkinnedMeshRenderer::UpdateSceneRegistration()
{
    RefreshUpdateListMembership(GetEnabled());
    Super::UpdateSceneRegistration();
}

Mesh* SkinnedMeshRenderer::GetMesh() const
{
    return m_Mesh;
}

void SkinnedMeshRenderer::SetMesh(Mesh* mesh)
{
    m_Mesh = mesh;
    // Assigning the mesh that is already cached ends at the comparison there and triggers no new
    // skinning.
    UpdateCachedMesh();
}

void SkinnedMeshRenderer::SetUpdateWhenOffscreen(bool update)
{
    m_UpdateWhenOffscreen = update;
    RefreshUpdateListMembership(IsActive());
}

int SkinnedMeshRenderer::GetBonesPerVertex() const
{
    // Zero means no choice of its own: the current quality level decides, and without settings the
    // full four bones are used.
    if (m_Quality != 0)
        return m_Quality;
    const QualitySettings* settings = GetQualitySettingsPtr();
    return settings != nullptr ? settings->GetCurrent().blendWeights : 4;
}

int SkinnedMeshRenderer::GetUpdateListSize()
{
    return UpdateList().size();
}

void SkinnedMeshRenderer::RefreshUpdateListMembership(bool active)
{
    // Dirty bounds are enough to join while off screen. Such a renderer is skinned, PrepareSkin
    // clears the flag and calls this again, and it leaves the list unless it is seen or updates
    // off screen.
    const bool belongs = active && GetEnabled() && (m_UpdateWhenOffscreen || m_SeenByCamera || m_BoundsDirty);
    // Also keeps a node that is already linked from being added a second time.
    if (belongs == m_UpdateNode.IsInList())
        return;
    if (belongs)
        UpdateList().push_back(m_UpdateNode);
    else
        m_UpdateNode.RemoveFromList();
}

void SkinnedMeshRenderer::BecameVisible()
{
    m_SeenByCamera = true;
    if (m_UpdateWhenOffscreen)
        return;
    RefreshUpdateListMembership(IsActive());
    // While unseen the renderer may have missed updates, so the next Render skins again instead of
    // drawing an old pose.
    m_Stale = true;
}

void SkinnedMeshRenderer::BecameInvisible()
{
    m_SeenByCamera = false;
    if (!m_UpdateWhenOffscreen)
        RefreshUpdateListMembership(IsActive());
}

void SkinnedMeshRenderer::MeshDeleted()
{
    m_CachedMesh = nullptr;
    // The buffer's indices were the deleted mesh's.
    m_BufferDirty = true;
    // The range check is cached by address and size. A later skin array could be allocated at the
    // same address with the same size and would then pass on the old result.
    m_CheckedSkin = nullptr;
}

void SkinnedMeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = m_Mesh;
    if (mesh == m_CachedMesh)
        return;
    m_CachedMesh = mesh;
    m_BufferDirty = true;
    m_BoundsDirty = true;
    m_CheckedSkin = nullptr;
    // The node must leave the old mesh's list before it can join the new one.
    m_MeshNode.RemoveFromList();
    if (mesh == nullptr)
        return;
    mesh->AddObjectUser(m_MeshNode);
    // Made by code: its bounds are known at once. Loaded ones wait for their first skinning.
    if (!IsPersistent())
    {
        // The box itself is not needed; the call is made because dirty bounds make it skin at
        // once.
        AABB unused;
        GetLocalAABB(unused);
    }
}

void SkinnedMeshRenderer::GetLocalAABB(AABB& box)
{
    // If skinning fails, PrepareSkin has set the zero box and left m_BoundsDirty set, so the next
    // call tries again.
    if (m_BoundsDirty)
    {
        const uint32_t boundsChannels = kPositionChannelMask | kUVChannelMask;
        SkinMesh(m_CachedMesh != nullptr ? (m_CachedMesh->GetAvailableChannels() & boundsChannels) : boundsChannels);
    }
    box = m_SkinnedBounds;
}

void SkinnedMeshRenderer::GetWorldAABB(AABB& box)
{
    Vector3f position;
    Quaternionf rotation;
    // Scale is left out on purpose: the bone matrices have already brought it into the skinned
    // vertices, and applying it here would count it twice.
    QueryComponent<Transform>()->GetPositionAndRotation(position, rotation);
    AABB local;
    GetLocalAABB(local);
    TransformAABBByRotationPosition(local, rotation, position, box);
}

void SkinnedMeshRenderer::UpdateTransformInfo(TransformInfo& info, int flags)
{
    // The will-render flag, as every renderer fills it.
    Renderer::UpdateTransformInfo(info, 0);
    if ((flags & TransformInfo::kRefreshMatrix) != 0)
    {
        // The skinned vertices are already in the unscaled space of the renderer.
        int kind = GetPlacementTransform().CalculateTransformMatrixNoScale(info.worldMatrix) & kOddNegativeScaleTransform;
        // Blended normals are not unit length: the device normalises them.
        if (GetBonesPerVertex() != 1)
            kind |= kNonUniformScaleTransform;
        info.transformType = uint16_t(kind);
    }
    // Takes the last computed local box and does not start a skinning, unlike GetLocalAABB.
    if ((flags & TransformInfo::kRefreshBounds) != 0)
        info.bounds = m_SkinnedBounds;
}

void SkinnedMeshRenderer::Render(int subsetIndex, const VertexChannelBindings& channels)
{
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr)
        return;
    // Tangents are masked out because m_BufferChannels never contains them; a material asking for
    // them would otherwise force a skinning at every draw.
    const uint32_t requested = channels.GetSourceMask() & kSkinnableChannels;
    if ((requested & ~m_BufferChannels) != 0 || m_Stale || m_BufferDirty)
        SkinMesh(requested);
    // A buffer not refilled since the mesh changed holds another mesh's ranges.
    if (m_VBO == nullptr || m_BufferDirty || m_BufferChannels == 0 || mesh->GetSubMeshCount() == 0)
        return;
    // An index out of range draws the nearest submesh: 5 of 3 becomes 2. The clamp needs at least
    // one submesh, which the test above ensures.
    const SubMesh& sub = mesh->GetSubMesh(std::clamp(subsetIndex, 0, mesh->GetSubMeshCount() - 1));
    const SubMeshRange range = {int(sub.firstByte), int(sub.indexCount), sub.isTriStrip != 0,
                                int(sub.triangleCount), int(sub.firstVertex), int(sub.vertexCount)};
    const ChannelBindingsView view = {channels.GetSources(), channels.GetTargetMask(), channels.GetSourceMask(),
                                      channels.IsValid()};
    // Of the channels the mesh lacks, only those this material reads are passed on.
    DrawVBOSubMesh(*m_VBO, &range, 1, view, 0, m_MissingChannels & channels.GetSourceMask());
}

void SkinnedMeshRenderer::UpdateAll()
{
    List<SkinnedMeshRenderer>& list = UpdateList();
    for (List<SkinnedMeshRenderer>::iterator it = list.begin(); it != list.end();)
    {
        // A renderer may leave the list while it is skinned.
        SkinnedMeshRenderer& renderer = **it;
        ++it;
        if (!renderer.IsActiveAndEnabled())
        {
            // Disabled since it joined: the list holds enabled renderers only.
            renderer.m_UpdateNode.RemoveFromList();
            continue;
        }
        // Asks for no new channels. If the buffer has none yet, the mask is 0 and PrepareSkin
        // computes in scratch memory without filling the buffer.
        renderer.SkinMesh(renderer.m_BufferChannels);
    }
}

bool SkinnedMeshRenderer::SkinMesh(uint32_t channels)
{
    SkinMeshInfo job;
    // On failure PrepareSkin has already released what it took, so EndSkinning must not run.
    if (!PrepareSkin(job, channels))
        return false;
    DeformSkinnedMesh(job);
    EndSkinning(job);
    return true;
}

void SkinnedMeshRenderer::SetZeroBounds()
{
    m_SkinnedBounds = kZeroBounds;
}

bool SkinnedMeshRenderer::RefillBuffer(Mesh& mesh, uint32_t channels)
{
    // Set as if the refill had worked; each failure below marks the buffer dirty again, which
    // stops Render from drawing it. m_BufferChannels also records channels the mesh lacks, so that
    // they are not requested anew each time.
    m_BufferDirty = false;
    m_BufferChannels = channels;
    uint32_t missing = 0;
    if (!mesh.UploadToVBO(channels, missing, *m_VBO))
    {
        // Without indices there is nothing to draw; the buffer holds nothing of this mesh.
        m_BufferDirty = true;
        return false;
    }
    m_MissingChannels = missing;
    VBOData streams;
    mesh.FillVertexStreams(streams, channels, missing);
    const size_t bytes = GetVertexChannelSizesSum(streams);
    // The skin source only grows; a smaller mesh reuses the larger block.
    if (bytes > size_t(m_SkinSourceCapacity))
    {
        // The capacity is kept as an int, so a larger size could not be recorded.
        if (bytes > size_t(INT_MAX))
        {
            m_BufferDirty = true;
            return false;
        }
        // When realloc fails the old block remains valid and owned, hence the separate pointer:
        // assigning straight to m_SkinSource would lose it.
        uint8_t* grown = static_cast<uint8_t*>(std::realloc(m_SkinSource, bytes));
        if (grown == nullptr)
        {
            m_BufferDirty = true;
            return false;
        }
        m_SkinSource = grown;
        m_SkinSourceCapacity = int(bytes);
    }
    m_SkinSourceStride = InterleaveVertexChannels(streams, m_SkinSource);
    if (m_SkinSourceStride == 0)
    {
        m_BufferDirty = true;
        return false;
    }
    return true;
}

bool SkinnedMeshRenderer::BoneIndicesInRange(Mesh& mesh, int bonesPerVertex, int poseCount)
{
    const Mesh::Array<BoneInfluence>& skin = mesh.GetSkin();
    // Scans the whole skin once per array and keeps the maxima, as this is asked at every
    // skinning.
    if (m_CheckedSkin != skin.data() || m_CheckedSkinSize != skin.size())
    {
        // The highest index each influence form reads; a negative one counts as past all.
        int highest[4] = {-1, -1, -1, -1};
        for (const BoneInfluence& influence : skin)
            for (int k = 0; k < 4; ++k)
            {
                const int index = influence.boneIndex[k] < 0 ? INT_MAX : influence.boneIndex[k];
                highest[k] = std::max(highest[k], index);
            }
        // One bone reads index 0, two read 0 and 1, four read all. For a single influence {3, 7,
        // 1, 9} the maxima are 3, 7 and 9: with 8 bones the first two forms pass and the third
        // fails. Weights are not considered, because the blend reads the matrix even for a weight
        // of zero.
        m_MaxBoneIndex[0] = highest[0];
        m_MaxBoneIndex[1] = std::max(highest[0], highest[1]);
        m_MaxBoneIndex[2] = std::max(m_MaxBoneIndex[1], std::max(highest[2], highest[3]));
        m_CheckedSkin = skin.data();
        m_CheckedSkinSize = skin.size();
        m_ReportedBadIndices = false;
    }
    const int form = bonesPerVertex == 4 ? 2 : bonesPerVertex == 2 ? 1 : 0;
    if (m_MaxBoneIndex[form] < poseCount)
        return true;
    if (!m_ReportedBadIndices)
    {
        // One message per skin array, not one per frame; a new scan allows it again.
        m_ReportedBadIndices = true;
        TOLVU_LOG(Format("The bone weights of the skinned mesh '%s' name bones past its %d bind poses; it is drawn "
                         "unskinned.",
                         mesh.GetName(), poseCount),
                  kError, GetInstanceID());
    }
    return false;
}

// Fills the job and takes the resources it needs. On true the caller owes an EndSkinning, since
// the bone array and a mapped buffer or scratch block are still held. Each return of false frees
// them and sets the zero box.
bool SkinnedMeshRenderer::PrepareSkin(SkinMeshInfo& job, uint32_t requested)
{
    m_Stale = false;
    Mesh* mesh = m_CachedMesh;
    // Skinning walks influences and vertices side by side, so there must be exactly one influence
    // for each vertex.
    if (mesh == nullptr || mesh->GetSkin().empty() || int(mesh->GetSkin().size()) != mesh->GetVertexCount())
    {
        SetZeroBounds();
        return false;
    }
    if (m_VBO == nullptr)
    {
        if (GfxDevice* device = GetGfxDevicePtr())
        {
            m_VBO = device->CreateVBO();
            m_VBO->SetUsage(kVBOUsageClientMemory);
        }
    }
    if (m_VBO == nullptr)
    {
        SetZeroBounds();
        return false;
    }

    // The position is always skinned, so it is always in the buffer.
    uint32_t channels = (requested | m_BufferChannels) & kSkinnableChannels;
    // Earlier channels stay in the mask, so materials with different needs do not refill the
    // buffer in turn. A buffer with position and UV that is asked for normals is refilled once
    // with all three. A mask of 0 stays 0 and means bounds only.
    if (channels != 0)
        channels |= kPositionChannelMask;
    if (channels != 0 && (m_BufferDirty || (channels & ~m_BufferChannels) != 0 || m_VBO->IsVertexBufferLost()))
    {
        if (!RefillBuffer(*mesh, channels))
        {
            SetZeroBounds();
            return false;
        }
    }

    // Bone matrices: an entry that does not resolve stands as the identity.
    const int boneCount = int(m_Bones.size());
    Matrix4x4f* bones = boneCount > 0 ? static_cast<Matrix4x4f*>(std::malloc(size_t(boneCount) * sizeof(Matrix4x4f)))
                                      : nullptr;
    int resolved = 0;
    for (int i = 0; i < boneCount && bones != nullptr; ++i)
    {
        if (Transform* bone = m_Bones[size_t(i)])
        {
            bones[i] = bone->GetLocalToWorldMatrix();
            ++resolved;
        }
        else
        {
            bones[i] = Matrix4x4f::identity;
        }
    }
    // Also catches a failed allocation: the loop is then skipped, the count stays 0, and freeing
    // null does nothing.
    if (resolved == 0)
    {
        std::free(bones);
        SetZeroBounds();
        return false;
    }

    const int bonesPerVertex = GetBonesPerVertex();
    job.bonesPerVertex = bonesPerVertex;
    // Taken without scale to match UpdateTransformInfo, which places the result with a matrix that
    // has no scale either.
    job.rootMatrix = QueryComponent<Transform>()->GetWorldToLocalMatrixNoScale();
    job.boneMatrices = bones;
    job.boneCount = boneCount;
    const Mesh::Array<Matrix4x4f>& bindPoses = mesh->GetBindPose();
    job.bindPoses = bindPoses.empty() ? nullptr : bindPoses.data();

    // DeformSkinnedMesh reads one bind pose for each bone index, so a shorter array would be read
    // past its end.
    if (int(bindPoses.size()) != boneCount)
    {
        TOLVU_LOG("Number of bind poses doesn't match number of bones in skinned mesh.", kError, GetInstanceID());
        std::free(bones);
        SetZeroBounds();
        return false;
    }
    if (!BoneIndicesInRange(*mesh, bonesPerVertex, boneCount))
    {
        // What is drawn is the mesh as stored.
        std::free(bones);
        // An earlier skinning may have left a deformed pose in the buffer, so the stored vertices
        // are uploaded again.
        if (m_BufferChannels != 0)
            RefillBuffer(*mesh, m_BufferChannels);
        SetZeroBounds();
        return false;
    }

    // Only channels that the mesh really has take up room in the interleaved vertex; it is 0 for a
    // bounds-only call.
    const uint32_t write = m_BufferChannels & ~m_MissingChannels;
    const int vertexCount = mesh->GetVertexCount();
    job.vertexCount = vertexCount;
    if (write == 0)
    {
        // Bounds only, from the stored positions into scratch memory.
        job.inVertices = mesh->GetVertices().data();
        // Three floats per position. The results are thrown away by EndSkinning; only the box is
        // of use.
        job.outVertices = std::malloc(size_t(vertexCount) * 12);
        job.inStride = job.outStride = 12;
        job.writesIntoVertexBuffer = false;
        if (job.outVertices == nullptr)
        {
            std::free(bones);
            SetZeroBounds();
            return false;
        }
    }
    else
    {
        VBOData mapped;
        if (!m_VBO->Map(mapped))
        {
            std::free(bones);
            SetZeroBounds();
            return false;
        }
        // The buffer must hold the layout the skin source was interleaved in.
        if (mapped.channels[kVertexChannelPosition] == nullptr || mapped.vertexCount < vertexCount ||
            mapped.GetStride(kVertexChannelPosition) != m_SkinSourceStride ||
            GetVertexStrideForMask(write) != m_SkinSourceStride)
        {
            // EndSkinning does not run after a false return, so the buffer has to be unmapped
            // here.
            m_VBO->Unmap();
            std::free(bones);
            SetZeroBounds();
            return false;
        }
        // Input is the untouched copy, not the buffer: skinning the buffer's own contents would
        // apply the pose on top of the last one.
        job.inVertices = m_SkinSource;
        job.outVertices = mapped.channels[kVertexChannelPosition];
        job.inStride = job.outStride = m_SkinSourceStride;
        job.writesIntoVertexBuffer = true;

        // Each channel starts where the sizes before it end. The normal's offset is noted even
        // when normals are not written, since the copied block then starts there. With a 12-byte
        // position, the normal and 8 bytes after it, normalOffset is 12 and total 32, giving
        // copyOffset 24 and copySize 8, the packed form in SkinnedMesh.cpp.
        int total = 0;
        for (int channel = 0; channel < kVertexChannelCount; ++channel)
        {
            if (channel == kVertexChannelNormal)
                job.normalOffset = total;
            if (channel == kVertexChannelTangent)
                job.tangentOffset = total;
            if (write & (1u << channel))
                total += GetVertexChannelSize(channel);
        }
        job.copyOffset = job.normalOffset;
        job.copySize = total - job.normalOffset;
        job.hasNormals = (write & kNormalChannelMask) != 0;
        if (job.hasNormals)
        {
            job.copyOffset += 12;
            job.copySize -= 12;
        }
        job.hasTangents = (write & kTangentChannelMask) != 0;
        if (job.hasTangents)
            job.copySize -= 16;
    }

    // The record format depends on the bone count, so this must be the same number as
    // job.bonesPerVertex.
    job.influences = mesh->GetBoneInfluences(bonesPerVertex);
    // Otherwise the last box stands, and the job may use the packed routines, which gather no
    // bounds. Clearing the flag can take the renderer off the update list here, in the middle of
    // UpdateAll's walk.
    if (m_BoundsDirty || m_UpdateWhenOffscreen)
    {
        job.boundsOutput = &m_SkinnedBounds;
        m_BoundsDirty = false;
        RefreshUpdateListMembership(IsActive());
    }
    return true;
}

void SkinnedMeshRenderer::EndSkinning(SkinMeshInfo& job)
{
    if (job.writesIntoVertexBuffer && m_VBO->IsMapped())
        m_VBO->Unmap();
    // Announced only now, as DeformSkinnedMesh has just written m_SkinnedBounds.
    if (job.boundsOutput != nullptr)
        BoundsChanged();
    // The job sees the array as const, but PrepareSkin allocated it and it is released here.
    std::free(const_cast<Matrix4x4f*>(job.boneMatrices));
    if (!job.writesIntoVertexBuffer)
        std::free(job.outVertices);
}

// Connects the player loop to UpdateAll through a function pointer; this call has to be made
// before the loop can update skinned meshes through that hook.
void InstallSkinnedMeshes()
{
    GetPlayerLoopHooks().updateAllSkinnedMeshes = &SkinnedMeshRenderer::UpdateAll;
}

IMPLEMENT_CLASS_HAS_INIT(SkinnedMeshRenderer)
IMPLEMENT_OBJECT_SERIALIZE(SkinnedMeshRenderer)

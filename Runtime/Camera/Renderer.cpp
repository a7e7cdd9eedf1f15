/*
 * Keeps each renderer's place in the scene in step with its state, and supplies the matrices,
 * bounds and materials that culling and drawing ask for. Joining is deferred: SetVisible and Awake
 * put the renderer in a shared pending list, and ProcessPendingSceneUpdates later empties it
 * through UpdateSceneRegistration, which decides afresh whether to add, refresh or remove. Leaving
 * takes effect at once. Transform and layer messages go straight to the scene for a renderer
 * already in it, and otherwise leave a flag. Renderers with subset indices are placed by their
 * batch root or a shared identity transform instead of their own.
 */
#include "Runtime/Camera/Renderer.h"

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/GameObjectBounds.h"
#include "Runtime/Misc/PlayerHooks.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/LogAssert.h"

#include <string>

namespace
{
// Renderers waiting to join, refresh or leave the scene; new ones go to the front.
List<Renderer>& GetPendingSceneUpdates()
{
    // A function-local static is built at first use, so the list exists whichever caller comes
    // first.
    static List<Renderer> pending;
    return pending;
}

// Shared placement for renderers that have subset indices but no batch root. Made at start-up or
// at first need, and null again after CleanupIdentityTransform.
Transform* gIdentityTransform = nullptr;
const int kIdentityTransformHideFlags = 13;

// The supported-message bit that asks for "OnWillRenderObject".
const int kSupportsWillRenderObject = 16;

bool GetRendererBounds(GameObject& gameObject, bool world, AABB& out)
{
    // A disabled or inactive renderer counts as having no bounds, so out is left unwritten and the
    // caller must heed the result.
    Renderer* renderer = gameObject.QueryComponent<Renderer>();
    if (renderer == nullptr || !renderer->IsActiveAndEnabled())
        return false;
    if (world)
        renderer->GetWorldAABB(out);
    else
        renderer->GetLocalAABB(out);
    return true;
}

bool GetTransformMatrix(GameObject& gameObject, Matrix4x4f& out)
{
    Transform* transform = gameObject.QueryComponent<Transform>();
    if (transform == nullptr)
        return false;
    out = transform->GetLocalToWorldMatrix();
    return true;
}
}

GameObjectBoundsProvider& GetRendererBoundsProvider()
{
    static GameObjectBoundsProvider provider = {&GetRendererBounds, nullptr, &GetTransformMatrix};
    return provider;
}

namespace
{
// Any entry may be null; each is tested before it is called.
RendererAnimationNotices g_AnimationNotices = {};
}

void SetRendererAnimationNotices(const RendererAnimationNotices& notices)
{
    g_AnimationNotices = notices;
}

uint64_t Renderer::s_StaticBatchGeneration = 0;

Renderer::Renderer(BaseAllocator* allocator, ObjectCreationMode mode, RendererType type)
    : Super(allocator, mode),
      BaseRenderer(type),
      m_PendingNode(this),
      m_Animation(nullptr),
      m_PendingBounds(false),
      m_PendingLayer(false),
      m_Enabled(true),
      m_Visible(true)
{
}

// The registry's factory never makes an abstract class; this form is for concrete renderers
// that set their type afterwards.
Renderer::Renderer(BaseAllocator* allocator, ObjectCreationMode mode) : Renderer(allocator, mode, kRendererMesh) {}

Renderer::~Renderer()
{
    // Another renderer may come at this address.
    StaticBatchingChanged();
    // The derived part of this object is already gone here, so the receiver may use the reference
    // to identify the renderer but must not expect overrides to run.
    if (m_Animation != nullptr && g_AnimationNotices.destroyed != nullptr)
        g_AnimationNotices.destroyed(*m_Animation, *this);
    m_PendingNode.RemoveFromList();
    // Destroyed without leaving the scene first: the record goes back to culling silently,
    // and visible lists that still hold it see that it has no node.
    if (m_SceneNode.transformInfo != nullptr)
    {
        m_SceneNode.transformInfo->flags |= TransformInfo::kReleasedByScene;
        Culler::ReleaseTransformInfo(m_SceneNode);
    }
    m_SceneNode.link.RemoveFromList();
}

void Renderer::InitializeClass()
{
    // These messages are how moves and layer changes of the game object reach a renderer; nothing
    // polls for them.
    REGISTER_MESSAGE_VOID(Renderer, kTransformChanged, TransformChanged);
    REGISTER_MESSAGE_VOID(Renderer, kLayersChanged, LayersChanged);
}

void Renderer::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    // Skipped after a load from disk, where the queueing below is enough to get the renderer
    // considered for the scene.
    if ((awakeMode & kDidLoadFromDisk) == 0)
        SetVisible(m_Visible);
    // Has the last word over SetVisible: an inactive renderer is taken out of the queue again.
    SetPendingSceneUpdate(IsActive());
}

void Renderer::CheckConsistency()
{
    Super::CheckConsistency();
    // An empty index list means the renderer is not statically batched, and it must stay empty:
    // filling it would change the transform GetPlacementTransform picks.
    if (m_SubsetIndices.empty() || m_SubsetIndices.size() == m_Materials.size())
        return;
    const size_t oldSize = m_SubsetIndices.size();
    StaticBatchingChanged();
    m_SubsetIndices.resize(m_Materials.size());
    // Slots added by the growth draw the sub-mesh of their own number: {5, 6} grown to four
    // materials becomes {5, 6, 2, 3}. Shrinking just cuts the tail.
    for (size_t i = oldSize; i < m_SubsetIndices.size(); ++i)
        m_SubsetIndices[i] = UInt32(i);
}

void Renderer::ResetFromGameObject()
{
    Super::ResetFromGameObject();
    SetMaterialCount(1);
}

void Renderer::SupportedMessagesDidChange(int supportedMessages)
{
    // Without a record there is nothing to correct: UpdateTransformInfo works the flag out again
    // when it fills one.
    if (m_SceneNode.transformInfo != nullptr)
        m_SceneNode.transformInfo->willRender = (supportedMessages & kSupportsWillRenderObject) != 0 ? 1 : 0;
}

void Renderer::Deactivate(int mode)
{
    Super::Deactivate(mode);
    RemoveFromScene();
    // Also unqueued, or a pending update would outlive the deactivation.
    SetPendingSceneUpdate(false);
}

Transform& Renderer::GetPlacementTransform() const
{
    // The index list, not the batch root, decides: a root that is set has no effect while the list
    // is empty. An unbatched renderer must have a Transform on its game object, as the pointer is
    // dereferenced untested.
    if (m_SubsetIndices.empty())
        return *QueryComponent<Transform>();
    if (Transform* root = m_StaticBatchRoot)
        return *root;
    if (gIdentityTransform == nullptr)
        InitializeIdentityTransform();
    return *gIdentityTransform;
}

Matrix4x4f Renderer::GetLocalToWorldMatrix() const
{
    return GetPlacementTransform().GetLocalToWorldMatrix();
}

Matrix4x4f Renderer::GetWorldToLocalMatrix() const
{
    return GetPlacementTransform().GetWorldToLocalMatrix();
}

void Renderer::GetWorldPositionAndRotation(Vector3f& position, Quaternionf& rotation) const
{
    Transform& transform = GetPlacementTransform();
    position = transform.GetPosition();
    rotation = transform.GetRotation();
}

void Renderer::GetRotationAndWorldMatrix(Matrix4x4f& world, Matrix3x3f& rotation) const
{
    GetWorldMatrix(world);
    // The rotation handed out is the inverse of the world rotation, so it turns world directions
    // into the placement's axes, without scale.
    QuaternionToMatrix(QuaternionInverse(GetPlacementTransform().GetRotation()), rotation);
}

void Renderer::GetWorldMatrix(Matrix4x4f& world) const
{
    // The record holds the matrix of its last refresh, which saves the computation; without one it
    // is computed from the placement transform.
    if (m_SceneNode.transformInfo != nullptr)
        world = m_SceneNode.transformInfo->worldMatrix;
    else
    {
        float scale = 1.0f;
        GetPlacementTransform().CalculateTransformMatrixAndUniformScale(world, scale);
    }
}

void Renderer::GetWorldAABB(AABB& box)
{
    AABB local;
    GetLocalAABB(local);
    // Uses the live transform rather than the culling record, so the box is right for renderers
    // outside the scene too.
    TransformAABBByMatrix4x4(local, GetPlacementTransform().GetLocalToWorldMatrix(), box);
}

void Renderer::UpdateTransformInfo(TransformInfo& info, int flags)
{
    GameObject& gameObject = GetGameObject();
    int supported = gameObject.GetSupportedMessages();
    // -1 stands for a mask not worked out yet. Read as bits it would have every one set, and
    // willRender would come out as 1.
    if (supported == -1)
        supported = gameObject.UpdateSupportedMessages();
    info.willRender = (supported & kSupportsWillRenderObject) != 0 ? 1 : 0;

    Transform& transform = GetPlacementTransform();
    // Matrix and bounds refresh independently; whatever flags leaves out keeps its former value in
    // the record.
    if ((flags & TransformInfo::kRefreshMatrix) != 0)
    {
        float scale = 1.0f;
        info.transformType = uint16_t(transform.CalculateTransformMatrixAndUniformScale(info.worldMatrix, scale));
        info.invScale = 1.0f / scale;
    }
    if ((flags & TransformInfo::kRefreshBounds) != 0)
    {
        AABB local;
        GetLocalAABB(local);
        Matrix4x4f residual;
        // The bounds are not in world space: they stay local, and only a non-uniform scale is
        // worked into them through the residual matrix.
        if ((transform.GetScaleMatrixIfNonUniform(residual) & kNonUniformScaleTransform) != 0)
            TransformAABBByMatrix4x4(local, residual, info.bounds);
        else
            info.bounds = local;
    }
}

void Renderer::RendererBecameVisible()
{
    // The culling animation first, so that scripts see the pose of this frame.
    if (m_Animation != nullptr && g_AnimationNotices.becameVisible != nullptr)
        g_AnimationNotices.becameVisible(*m_Animation);
    SendMessage(kBecameVisible);
}

void Renderer::RendererBecameInvisible()
{
    if (m_Animation != nullptr && g_AnimationNotices.becameInvisible != nullptr)
        g_AnimationNotices.becameInvisible(*m_Animation);
    SendMessage(kBecameInvisible);
}

int Renderer::GetLayer() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? int(gameObject->GetLayer()) : 0;
}

Tolvu::Material* Renderer::GetMaterial(int index) const
{
    if (index < 0 || size_t(index) >= m_Materials.size())
        return nullptr;
    return m_Materials[index];
}

int Renderer::GetSubsetIndex(int materialIndex) const
{
    if (m_SubsetIndices.empty())
        return materialIndex;
    // A slot past the list maps to itself: with {4, 5}, material 1 gives 5 and material 2 gives 2.
    if (materialIndex < 0 || size_t(materialIndex) >= m_SubsetIndices.size())
        return materialIndex;
    return int(m_SubsetIndices[materialIndex]);
}

void Renderer::SetEnabled(bool enabled)
{
    m_Enabled = enabled;
    // Passing the unchanged visibility makes SetVisible compare the scene membership again, now
    // with the new enabled state.
    SetVisible(m_Visible);
}

void Renderer::SetVisible(bool visible)
{
    m_Visible = visible;
    const bool should = ShouldBeInScene();
    // A renderer hidden while still waiting to join returns here and stays queued; that does no
    // harm, as UpdateSceneRegistration checks ShouldBeInScene again.
    if (IsInScene() == should)
        return;
    if (should)
    {
        SetPendingSceneUpdate(true);
        return;
    }
    RemoveFromScene();
    SetPendingSceneUpdate(false);
}

void Renderer::SetPendingSceneUpdate(bool pending)
{
    // Makes repeated calls harmless: a queued renderer keeps its position and is never linked
    // twice.
    if (m_PendingNode.IsInList() == pending)
        return;
    if (pending)
    {
        List<Renderer>& list = GetPendingSceneUpdates();
        list.insert(list.begin(), m_PendingNode);
    }
    else
    {
        m_PendingNode.RemoveFromList();
    }
}

void Renderer::ProcessPendingSceneUpdates()
{
    // Only those pending when the pass begins: a renderer that queues itself again from its
    // own update (a trail does every frame) runs at the next pass instead of looping here.
    List<Renderer> pending;
    pending.swap(GetPendingSceneUpdates());
    while (!pending.empty())
    {
        Renderer& renderer = *pending.front().GetData();
        // Unlinked before the update: SetPendingSceneUpdate ignores a node that is still in a
        // list, so a renderer queueing itself again from its update would be lost.
        renderer.m_PendingNode.RemoveFromList();
        renderer.UpdateSceneRegistration();
    }
}

void Renderer::UpdateSceneRegistration()
{
    // No scene is treated like not belonging in one.
    Tolvu::Scene* scene = GetScenePtr();
    if (!ShouldBeInScene() || scene == nullptr)
    {
        RemoveFromScene();
    }
    else if (IsInScene())
    {
        if (m_PendingBounds)
            scene->UpdateNodeBounds(*this);
        if (m_PendingLayer)
            scene->UpdateNodeLayer(*this);
    }
    else
    {
        scene->AddRenderer(*this);
    }
    // Cleared whichever branch ran, so an old request is not repeated at the next pass.
    m_PendingBounds = false;
    m_PendingLayer = false;
}

void Renderer::BoundsChanged()
{
    if (IsInScene())
    {
        if (Tolvu::Scene* scene = GetScenePtr())
            scene->UpdateNodeBounds(*this);
        m_PendingBounds = false;
    }
    else
    {
        m_PendingBounds = true;
    }
}

void Renderer::TransformChanged()
{
    // A renderer that is due to leave only notes the change, even if the scene still holds it.
    if (ShouldBeInScene())
        BoundsChanged();
    else
        m_PendingBounds = true;
}

void Renderer::LayersChanged()
{
    if (ShouldBeInScene() && IsInScene())
    {
        if (Tolvu::Scene* scene = GetScenePtr())
            scene->UpdateNodeLayer(*this);
        m_PendingLayer = false;
    }
    else
    {
        m_PendingLayer = true;
    }
}

void Renderer::SetMaterialCount(int count)
{
    if (count < 0 || size_t(count) == m_Materials.size())
        return;
    m_Materials.resize(size_t(count));
    // Brings the subset indices to the new count, so the two lists stay parallel.
    CheckConsistency();
}

void Renderer::SetMaterial(int index, PPtr<Tolvu::Material> material)
{
    if (index < 0 || size_t(index) >= m_Materials.size())
    {
        TOLVU_LOG("Material index " + std::to_string(index) + " is out of range: the renderer has " +
                      std::to_string(m_Materials.size()) + " materials",
                  kError, GetInstanceID());
        return;
    }
    m_Materials[index] = material;
}

void Renderer::SetSubsetIndex(int materialIndex, int subsetIndex)
{
    if (materialIndex < 0 || size_t(materialIndex) >= m_Materials.size())
    {
        TOLVU_LOG("Sub-mesh index slot " + std::to_string(materialIndex) + " is out of range: the renderer has " +
                      std::to_string(m_Materials.size()) + " materials",
                  kError, GetInstanceID());
        return;
    }
    // The first index set turns an unbatched renderer into a batched one. The list starts as the
    // identity, so with three materials SetSubsetIndex(1, 7) gives {0, 7, 2}, and from then on the
    // placement comes from the batch root or the identity transform.
    if (m_SubsetIndices.empty())
    {
        m_SubsetIndices.resize(m_Materials.size());
        for (size_t i = 0; i < m_SubsetIndices.size(); ++i)
            m_SubsetIndices[i] = UInt32(i);
    }
    m_SubsetIndices[materialIndex] = UInt32(subsetIndex);
    StaticBatchingChanged();
}

void Renderer::SetStaticBatchRoot(Transform* root)
{
    m_StaticBatchRoot = root;
}

Tolvu::Material* Renderer::GetInstantiatedMaterial(int index, bool flag)
{
    (void)flag;
    Tolvu::Material* material = index >= 0 && size_t(index) < m_Materials.size() ? GetMaterial(index) : nullptr;
    Tolvu::Material* instance = Tolvu::Material::GetInstantiatedMaterial(material, GetInstanceID());
    if (instance != material && index >= 0)
    {
        if (size_t(index) >= m_Materials.size())
            m_Materials.resize(size_t(index) + 1);
        // Written back so that later reads of the slot find the instance. A negative index has no
        // slot, and its instance is only returned.
        m_Materials[index] = instance;
    }
    return instance;
}

void Renderer::InitializeIdentityTransform()
{
    if (gIdentityTransform != nullptr)
        return;
    gIdentityTransform = static_cast<Transform*>(Object::CreateByClassID(ClassID(Transform)));
    gIdentityTransform->Reset();
    gIdentityTransform->SetHideFlags(kIdentityTransformHideFlags);
}

void Renderer::CleanupIdentityTransform()
{
    if (gIdentityTransform == nullptr)
        return;
    DestroySingleObject(gIdentityTransform);
    // Cleared so that a later GetPlacementTransform makes a new one instead of using the destroyed
    // object.
    gIdentityTransform = nullptr;
}

Transform* Renderer::GetIdentityTransform()
{
    return gIdentityTransform;
}

void InstallRenderers()
{
    // The scene is looked up each time a hook runs, not captured here, so the hooks follow scene
    // changes and do nothing while there is none.
    PlayerLoopHooks& loop = GetPlayerLoopHooks();
    loop.processPendingSceneUpdates = &Renderer::ProcessPendingSceneUpdates;
    loop.notifySceneFrame = [](int16_t frame) {
        if (Tolvu::Scene* scene = GetScenePtr())
            scene->ReleaseInvisibleTransformInfos(frame);
    };
    loop.sceneUpdateEndOfFrame = [] {
        if (Tolvu::Scene* scene = GetScenePtr())
            scene->ClearIntermediateRenderers();
    };
    GetPlayerLifecycleHooks().initializeRendererUpdateList = &Renderer::InitializeIdentityTransform;
    GetEngineServiceHooks().destroyRendererHiddenObject = &Renderer::CleanupIdentityTransform;
    GetEngineServiceHooks().flushCullingData = &Culler::FlushAll;
    SetGameObjectBoundsProvider(&GetRendererBoundsProvider());
}

IMPLEMENT_CLASS_HAS_INIT(Renderer)
IMPLEMENT_OBJECT_SERIALIZE(Renderer)

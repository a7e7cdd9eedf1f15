#include "Runtime/Camera/Culler.h"

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectLifetimeWatch.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Utilities/BlockMemoryArena.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MemoryPool.h"

#include <new>
#include <vector>

namespace
{
const char* const kFlushWhileRendering =
    "Flushing Culler but we havent completed rendering. Are you setting material.shader inside of a Render call?";

int gRenderingCounter = 0;
size_t gLiveTransformInfos = 0;

// The set of live cullers, in construction order (the flush order).
std::vector<Culler*>& GetCullers()
{
    static std::vector<Culler*> cullers;
    return cullers;
}

MemoryPool& GetTransformInfoPool()
{
    static MemoryPool pool(false, "SceneSlot", sizeof(TransformInfo), 65536);
    return pool;
}

// The component that owns a list node: every renderer in the scene's lists is a Renderer
// except the one-frame renderers, which never reach the will-render list.
Renderer* OwningRenderer(const SceneNode& node)
{
    if (node.renderer == nullptr || node.renderer->GetRendererType() == kRendererIntermediate)
        return nullptr;
    return static_cast<Renderer*>(node.renderer);
}
}

Culler::Culler() : m_Output(nullptr), m_WillRender(nullptr), m_BecameVisible(nullptr), m_Culling(false), m_DestroyPending(false)
{
    GetCullers().push_back(this);
}

Culler::~Culler()
{
    // The output list is its owner's (a camera's visible list), which may already be gone
    // when a culling deferred this deletion: only leave the set of cullers.
    std::vector<Culler*>& cullers = GetCullers();
    for (std::vector<Culler*>::iterator it = cullers.begin(); it != cullers.end(); ++it)
    {
        if (*it == this)
        {
            cullers.erase(it);
            break;
        }
    }
}

void Culler::Destroy(Culler* culler)
{
    if (culler == nullptr)
        return;
    if (culler->m_Culling)
    {
        // The culling in progress deletes it when it ends; its output list may be gone.
        culler->m_DestroyPending = true;
        culler->Flush();
        culler->m_Output = nullptr;
        return;
    }
    delete culler;
}

void Culler::SetRenderingActive(bool active)
{
    gRenderingCounter += active ? 1 : -1;
}

int Culler::GetRenderingCounter()
{
    return gRenderingCounter;
}

size_t Culler::GetLiveTransformInfoCount()
{
    return gLiveTransformInfos;
}

void Culler::Cull(const Vector3f& viewer, const Matrix4x4f& worldToClip, uint32_t layerMask,
                  const float relativeLayerDistances[kLayerCount], const CullIntermediateRenderers* intermediate,
                  CullResults& output, bool useOcclusion, int frame)
{
    ++gRenderingCounter;
    if (m_Culling)
    {
        ErrorString("Recursive culling with the same camera is not possible");
        --gRenderingCounter;
        return;
    }
    m_Culling = true;
    m_Output = &output;

    TemporaryAllocator arena(GetTemporaryArena());
    TemporaryRecords willRender{StlAllocator<TransformInfo*>(&arena)};
    TemporaryInstanceIDs becameVisible{StlAllocator<int>(&arena)};
    m_WillRender = &willRender;
    m_BecameVisible = &becameVisible;

    Tolvu::Scene* scene = GetScenePtr();
    if (layerMask != 0 && scene != nullptr)
    {
        Plane planes[6];
        ExtractProjectionPlanes(worldToClip, planes);
        // Each layer's far plane sits at its own distance along the far plane's normal.
        float farDistances[kLayerCount];
        for (int i = 0; i < kLayerCount; ++i)
            farDistances[i] = planes[5].distance + relativeLayerDistances[i];
        scene->Cull(viewer, &SceneCallback, this, planes, layerMask, farDistances, intermediate, useOcclusion, frame);
    }
    SendMessagesAfterCulling();

    m_WillRender = nullptr;
    m_BecameVisible = nullptr;
    m_Culling = false;
    --gRenderingCounter;
    if (m_DestroyPending)
        delete this;
    else
        m_Output = &output;
}

void Culler::SceneCallback(void* userData, SceneNode& node, const Plane*, int frame, bool isIntermediate)
{
    Culler& culler = *static_cast<Culler*>(userData);
    if (isIntermediate)
    {
        if (node.transformInfo != nullptr)
            culler.m_Output->push_back(node.transformInfo);
        return;
    }
    if (node.transformInfo == nullptr)
    {
        if (NewTransformInfo(node, frame) == nullptr)
            return;
        if (Renderer* renderer = OwningRenderer(node))
            culler.m_BecameVisible->push_back(renderer->GetInstanceID());
        else
            node.renderer->RendererBecameVisible();
    }
    else
    {
        // The steady case, inline: stamp, and refresh only what a dirty bit asks for.
        TransformInfo& held = *node.transformInfo;
        held.frameStamp = uint16_t(frame);
        if ((held.flags & (TransformInfo::kRefreshMatrix | TransformInfo::kRefreshBounds)) != 0)
            AcquireTransformInfo(node, frame);
    }
    TransformInfo* info = node.transformInfo;
    if (info->willRender != 0)
        culler.m_WillRender->push_back(info);
    culler.m_Output->push_back(info);
}

TransformInfo* Culler::NewTransformInfo(SceneNode& node, int frame)
{
    TransformInfo* info = static_cast<TransformInfo*>(GetTransformInfoPool().Allocate());
    if (info == nullptr)
        return nullptr;
    ++gLiveTransformInfos;
    new (info) TransformInfo();
    info->invScale = 1.0f;
    info->flags = 0;
    info->frameStamp = uint16_t(frame);
    info->willRender = 0;
    info->sceneNode = &node;
    node.transformInfo = info;
    node.renderer->UpdateTransformInfo(*info, TransformInfo::kRefreshMatrix | TransformInfo::kRefreshBounds);
    return info;
}

void Culler::AcquireTransformInfo(SceneNode& node, int frame)
{
    TransformInfo* info = node.transformInfo;
    if (info == nullptr)
    {
        if (NewTransformInfo(node, frame) != nullptr)
            node.renderer->RendererBecameVisible();
        return;
    }
    info->frameStamp = uint16_t(frame);
    const int dirty = info->flags & (TransformInfo::kRefreshMatrix | TransformInfo::kRefreshBounds);
    if (dirty != 0)
    {
        node.renderer->UpdateTransformInfo(*info, dirty);
        info->flags &= uint16_t(~(TransformInfo::kRefreshMatrix | TransformInfo::kRefreshBounds));
    }
}

void Culler::ReleaseTransformInfo(SceneNode& node)
{
    TransformInfo* info = node.transformInfo;
    if (info == nullptr)
        return;
    node.transformInfo = nullptr;
    const bool becameInvisible = (info->flags & TransformInfo::kReleasedByScene) == 0;
    // A visible list holding the record sees that it no longer belongs to a renderer.
    info->sceneNode = nullptr;
    GetTransformInfoPool().Deallocate(info);
    --gLiveTransformInfos;
    if (becameInvisible && node.renderer != nullptr)
        node.renderer->RendererBecameInvisible();
}

void Culler::SendMessagesAfterCulling()
{
    // Scripts answering may destroy renderers, this camera or its game object: everything
    // goes by instance ID from here, gathered before the first message.
    const uint64_t deletedBefore = ObjectInternal::gDeletedObjectCount.load(std::memory_order_relaxed);
    TemporaryAllocator arena(GetTemporaryArena());
    TemporaryInstanceIDs willRender{StlAllocator<int>(&arena)};
    willRender.reserve(m_WillRender->size());
    for (TransformInfo* info : *m_WillRender)
        if (Renderer* renderer = info->sceneNode != nullptr ? OwningRenderer(*info->sceneNode) : nullptr)
            willRender.push_back(renderer->GetInstanceID());

    for (int id : *m_BecameVisible)
    {
        Renderer* renderer = dynamic_pptr_cast<Renderer>(FindLoadedObjectByInstanceID(id));
        if (renderer != nullptr)
            renderer->RendererBecameVisible();
    }
    for (int id : willRender)
    {
        Renderer* renderer = dynamic_pptr_cast<Renderer>(FindLoadedObjectByInstanceID(id));
        if (renderer != nullptr && renderer->GetGameObjectPtr() != nullptr)
            renderer->GetGameObject().SendMessage(kWillRenderObject);
    }
    if (deletedBefore != ObjectInternal::gDeletedObjectCount.load(std::memory_order_relaxed))
        DropReleasedRecords();
}

void Culler::DropReleasedRecords()
{
    if (m_DestroyPending || m_Output == nullptr)
        return;
    // A record released meanwhile has no node; one handed out again belongs to a node
    // that holds it. Either way an entry stays only while its node still holds it.
    CullResults& output = *m_Output;
    size_t kept = 0;
    for (TransformInfo* info : output)
        if (info->sceneNode != nullptr && info->sceneNode->transformInfo == info)
            output[kept++] = info;
    output.resize(kept);
}

void Culler::Flush()
{
    if (m_Output == nullptr)
        return;
    if (gRenderingCounter != 0 && !m_Output->empty())
        ErrorString(kFlushWhileRendering);
    m_Output->clear();
}

void Culler::FlushAll()
{
    if (gRenderingCounter != 0)
        ErrorString(kFlushWhileRendering);
    // A copy: a flush never changes the set, but the order must not depend on that.
    const std::vector<Culler*> cullers = GetCullers();
    for (Culler* culler : cullers)
        culler->Flush();
    if (Tolvu::Scene* scene = GetScenePtr())
        scene->ReleaseAllTransformInfos();
}

/*
 * Keeps a renderer's lightmap index in one byte and takes the renderer out of its scene, with or
 * without a scene present.
 */
#include "Runtime/Camera/BaseRenderer.h"

#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Utilities/LogAssert.h"

BaseRenderer::~BaseRenderer()
{
    m_SceneNode.link.RemoveFromList();
}

void BaseRenderer::SetLightmapIndex(int index)
{
    if (index < -1 || index > 255)
    {
        ErrorString("Lightmap index must be less than 256");
        m_LightmapIndex = kNoLightmap;
        return;
    }
    // 255 passes the check above but is the stored form of -1, so GetLightmapIndex returns -1 for
    // both.
    m_LightmapIndex = index == -1 ? uint8_t(kNoLightmap) : uint8_t(index);
}

void BaseRenderer::RemoveFromScene()
{
    if (!m_SceneNode.link.IsInList())
        return;
    // Read first, because releasing the record below ends the visible state that this test depends
    // on.
    const bool wasVisible = m_SceneNode.transformInfo != nullptr;
    if (Tolvu::Scene* scene = GetScenePtr())
    {
        scene->RemoveRenderer(*this);
    }
    else
    {
        // Between levels there is no scene to give the record back through.
        if (m_SceneNode.transformInfo != nullptr)
        {
            m_SceneNode.transformInfo->flags |= TransformInfo::kReleasedByScene;
            Culler::ReleaseTransformInfo(m_SceneNode);
        }
        m_SceneNode.link.RemoveFromList();
    }
    if (wasVisible)
        RendererBecameInvisible();
}

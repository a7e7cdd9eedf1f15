#pragma once
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/StlAllocator.h"

#include <cstdint>
#include <vector>

// What one culling found for a camera: the placement records of the renderers to draw, in
// the order the scene gave them. A record's sceneNode is null once its renderer left the
// scene during the culling's messages; the render loops skip such entries.
typedef std::vector<TransformInfo*> CullResults;
typedef std::vector<BaseRenderer*> CullIntermediateRenderers;

// One per camera: runs one culling at a time and keeps the renderers' visibility state
// (their placement records and the became-visible, became-invisible and will-render calls).
class Culler
{
public:
    enum
    {
        kLayerCount = 32
    };

    Culler();
    // Flushes and leaves the set of cullers.
    ~Culler();
    Culler(const Culler&) = delete;
    Culler& operator=(const Culler&) = delete;

    // Fills output with what lies inside the frustum of worldToClip on a layer of layerMask,
    // within each layer's distance (relative to the far plane, 0 = the far plane) and, with
    // occlusion, potentially visible from viewer. A culling started while this culler culls
    // is refused with a logged error and changes nothing.
    void Cull(const Vector3f& viewer, const Matrix4x4f& worldToClip, uint32_t layerMask,
              const float relativeLayerDistances[kLayerCount], const CullIntermediateRenderers* intermediate,
              CullResults& output, bool useOcclusion, int frame);

    // Empties the output list of the last culling.
    void Flush();
    bool IsCulling() const { return m_Culling; }
    const CullResults* GetOutput() const { return m_Output; }

    // Every culler flushed, then every renderer of the scene made invisible (level unload).
    static void FlushAll();
    // Brackets every camera render and culling; a flush inside one is reported.
    static void SetRenderingActive(bool active);
    static int GetRenderingCounter();

    // The renderer's record for this frame: made (and the renderer told it became visible)
    // when it has none, else stamped and refreshed as its dirty bits ask.
    static void AcquireTransformInfo(SceneNode& node, int frame);
    // Gives the record back; the renderer hears it became invisible unless the record was
    // released by the renderer leaving the scene.
    static void ReleaseTransformInfo(SceneNode& node);
    // Records held out of the pool now (tests and benchmarks check for leaks).
    static size_t GetLiveTransformInfoCount();

    // Destroying a camera from one of its own culling's messages must not free the culler
    // under that culling: the culler is deleted when the culling ends.
    static void Destroy(Culler* culler);

private:
    // Lists that live for one culling, in the per-frame temporary arena.
    typedef std::vector<TransformInfo*, StlAllocator<TransformInfo*>> TemporaryRecords;
    typedef std::vector<int, StlAllocator<int>> TemporaryInstanceIDs;

    static TransformInfo* NewTransformInfo(SceneNode& node, int frame);
    static void SceneCallback(void* userData, SceneNode& node, const Plane* planes, int frame, bool isIntermediate);
    void SendMessagesAfterCulling();
    void DropReleasedRecords();

    CullResults* m_Output;
    TemporaryRecords* m_WillRender;
    // Renderers newly seen by this culling: told after the scene's walk, so that a script
    // answering cannot unlink nodes the walk still has to visit.
    TemporaryInstanceIDs* m_BecameVisible;
    bool m_Culling;
    bool m_DestroyPending;
};

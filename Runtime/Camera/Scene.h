#pragma once
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Serialize/SerializeMacros.h"

#include <cstdint>
#include <memory>
#include <vector>

class PvsDataDecoder;
class Renderer;

// Called for every node that passes the scene's checks; planes is the caller's array with
// the sixth plane's distance set to the node's layer far distance for the call.
typedef void SceneCullCallback(void* userData, SceneNode& node, const Plane* planes, int frame,
                               bool isIntermediate);

namespace Tolvu
{
// The level's renderers, as nodes kept for culling, and its one-frame renderers.
class Scene : public LevelGameManager
{
    REGISTER_DERIVED_CLASS(Scene, LevelGameManager)
    DECLARE_OBJECT_SERIALIZE(Scene)
public:
    typedef std::vector<BaseRenderer*> IntermediateRenderers;
    enum
    {
        kLayerCount = 32
    };

    Scene(BaseAllocator* allocator, ObjectCreationMode mode);

    void Awake(int awakeMode) override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AddRenderer(BaseRenderer& renderer);
    void RemoveRenderer(BaseRenderer& renderer);
    void UpdateNodeBounds(BaseRenderer& renderer);
    void UpdateNodeLayer(BaseRenderer& renderer);

    // Every node on a layer of layerMask, inside the six planes and within its layer's far
    // distance, goes to the callback; then the one-frame renderers, the scene's and extra.
    void Cull(const Vector3f& viewer, SceneCullCallback* callback, void* userData, Plane* planes,
              UInt32 layerMask, const float* layerFarDistances, const IntermediateRenderers* extra,
              bool useOcclusion, int frame);

    // Releases the records of nodes that no culling found during the previous frame.
    void ReleaseInvisibleTransformInfos(int frame);
    void ReleaseAllTransformInfos();

    // The scene owns them from here until the end of the frame.
    void AddIntermediateRenderer(BaseRenderer* renderer) { m_IntermediateRenderers.push_back(renderer); }
    void ClearIntermediateRenderers();
    const IntermediateRenderers& GetIntermediateRenderers() const { return m_IntermediateRenderers; }

    const List<SceneNode>& GetDynamicNodes() const { return m_DynamicNodes; }
    const List<SceneNode>& GetStaticNodes() const { return m_StaticNodes; }
    const std::vector<PPtr<Renderer>>& GetPVSObjects() const { return m_PVSObjectsArray; }
    const std::vector<UInt8>& GetPVSData() const { return m_PVSData; }
    // Replaces the stored occlusion data (as loading does) and decodes it.
    void SetPVSData(const std::vector<UInt8>& data, const std::vector<PPtr<Renderer>>& objects);
    // The decoded occlusion data, or null when the level has none (or it was refused).
    const void* GetDecodedPVS() const { return m_DecodedPVS.get(); }

protected:
    ~Scene() override;

private:
    void ClearPVS();
    void DecodePVS();
    void RebuildStaticRenderers();
    void CullStaticByPVS(const PvsDataDecoder& pvs, int cell, SceneCullCallback* callback, void* userData,
                         Plane* planes, UInt32 layerMask, const float* layerFarDistances, int frame);
    // The links of a list as its last walk met them: addresses to fetch ahead of the walk.
    struct WalkOrder
    {
        std::vector<const ListNode<SceneNode>*> links;
        bool inUse = false;
    };
    void CullNodeList(List<SceneNode>& nodes, WalkOrder& order, SceneCullCallback* callback, void* userData,
                      Plane* planes, UInt32 layerMask, const float* layerFarDistances, const PvsDataDecoder* pvs,
                      int cell, int frame);
    void CullIntermediateRenderers(const IntermediateRenderers& renderers, SceneCullCallback* callback,
                                   void* userData, Plane* planes, UInt32 layerMask,
                                   const float* layerFarDistances, const PvsDataDecoder* pvs, int cell, int frame);
    static void ReleaseInvisible(List<SceneNode>& nodes, int frame);

    IntermediateRenderers m_IntermediateRenderers;
    std::vector<SceneNode*> m_PVSNodes;
    std::vector<PPtr<Renderer>> m_PVSObjectsArray;
    List<SceneNode> m_DynamicNodes;
    List<SceneNode> m_StaticNodes;
    WalkOrder m_DynamicOrder;
    WalkOrder m_StaticOrder;
    std::vector<UInt8> m_PVSData;
    std::unique_ptr<uint32_t[]> m_DecodedPVS;
    // The visible objects of the viewer's cell; a culling started from inside another (a
    // script rendering from a culling's message) uses a buffer of its own.
    std::vector<int> m_VisibleObjects;
    // The cell those are of (-2: none): a viewer that stays in its cell reads them again.
    int m_VisibleObjectsCell;
    int m_VisibleObjectsCount;
    bool m_VisibleObjectsInUse;
    bool m_StaticListDirty;
};

template<class TransferFunction>
void Scene::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_PVSData, "m_PVSData");
    transfer.Transfer(m_PVSObjectsArray, "m_PVSObjectsArray");
}
}  // namespace Tolvu

using Tolvu::Scene;

// The current level's scene, or null between levels.
Tolvu::Scene* GetScenePtr();
Tolvu::Scene& GetScene();

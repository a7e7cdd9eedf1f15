#pragma once
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Math/Matrix4x4.h"

#include <vector>

class VertexChannelBindings;

// One pending draw of the batcher.
struct BatchRecord
{
    Matrix4x4f worldMatrix;  // the TransformInfo's matrix
    BaseRenderer* renderer;
    int subsetIndex;
    int transformType;  // TransformKindBits
    // How the renderer's kind draws several records at once (BaseRenderer::GetRenderMultiple).
    RenderMultipleFunction* renderMultiple;
};

// Collects consecutive draws of mesh renderers set up with the same pass and draws them
// together when the pass changes or the render loop flushes: one record alone, several
// through their kind's RenderMultiple (static-batch runs and dynamic batching). The forward
// loop keeps one per pass loop and flushes it on every state change, before every queue
// change and at its end, so no record outlives the pass set-up it was made under.
class DynamicBatcher
{
public:
    enum
    {
        kInitialCapacity = 128
    };

    DynamicBatcher();
    DynamicBatcher(const DynamicBatcher&) = delete;
    DynamicBatcher& operator=(const DynamicBatcher&) = delete;

    // Queues the draw of the renderer's sub-mesh under the pass's bindings (a change of
    // bindings flushes first). Renderers of another kind than mesh, and every renderer while
    // a texture stage generates coordinates from positions, are drawn at once.
    void Add(BaseRenderer& renderer, int subsetIndex, const VertexChannelBindings* bindings,
             const TransformInfo& transformInfo, int transformType);
    // Draws what is pending; afterwards nothing is pending and no bindings are current.
    void Flush();

    int GetPendingCount() const { return m_Count; }
    const VertexChannelBindings* GetCurrentBindings() const { return m_Bindings; }

private:
    std::vector<BatchRecord> m_Records;
    int m_Count;
    const VertexChannelBindings* m_Bindings;
};

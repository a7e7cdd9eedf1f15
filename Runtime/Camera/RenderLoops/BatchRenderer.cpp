/*
 * Queues mesh draws that share one pass's bindings and draws them in groups. Add stores a record
 * or draws at once; Flush empties the queue and hands runs of one kind to their renderMultiple
 * function. Nothing here sets up a pass, so the one the records were queued under must still be
 * set when Flush runs.
 */
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"

#include "Runtime/Camera/RenderLoops/RenderLoopServices.h"
#include "Runtime/GfxDevice/GfxDevice.h"

DynamicBatcher::DynamicBatcher() : m_Count(0), m_Bindings(nullptr)
{
    m_Records.resize(kInitialCapacity);
}

void DynamicBatcher::Add(BaseRenderer& renderer, int subsetIndex, const VertexChannelBindings* bindings,
                         const TransformInfo& transformInfo, int transformType)
{
    // Null bindings also flush what is pending, then leave nothing queued.
    if (bindings != m_Bindings)
        Flush();
    m_Bindings = bindings;
    if (bindings == nullptr)
        return;

    // Coordinates generated from positions would see the batch's baked vertices instead of
    // each object's own: such passes draw every item at once.
    if (!GetGfxDevice().AnyPositionTexGen() && renderer.GetRendererType() == kRendererMesh)
    {
        // The vector only grows, 128 to 256 and so on; m_Count, not its size, tells how many
        // records are live.
        if (size_t(m_Count) == m_Records.size())
            m_Records.resize(m_Records.size() * 2);
        BatchRecord& record = m_Records[size_t(m_Count++)];
        record.worldMatrix = transformInfo.worldMatrix;
        record.renderer = &renderer;
        record.subsetIndex = subsetIndex;
        record.transformType = transformType;
        record.renderMultiple = renderer.GetRenderMultiple();
        return;
    }
    ApplyObjectMatrix(transformInfo.worldMatrix, transformType);
    renderer.Render(subsetIndex, *bindings);
}

void DynamicBatcher::Flush()
{
    const VertexChannelBindings* bindings = m_Bindings;
    const int count = m_Count;
    // Resetting the count leaves the records themselves in place for the draws below.
    m_Count = 0;
    m_Bindings = nullptr;
    if (count == 0 || bindings == nullptr)
        return;
    if (count == 1)
    {
        const BatchRecord& record = m_Records[0];
        ApplyObjectMatrix(record.worldMatrix, record.transformType);
        record.renderer->Render(record.subsetIndex, *bindings);
        return;
    }
    // Runs of one kind go to that kind's batched draw, so that it only ever sees its own
    // renderers.
    int start = 0;
    // Only neighbours are joined, which keeps the queued order: kinds A, A, B, A give one batched
    // draw of two and two single draws.
    while (start < count)
    {
        int end = start + 1;
        while (end < count && m_Records[size_t(end)].renderMultiple == m_Records[size_t(start)].renderMultiple)
            ++end;
        const BatchRecord* run = &m_Records[size_t(start)];
        if (end - start == 1)
        {
            ApplyObjectMatrix(run->worldMatrix, run->transformType);
            run->renderer->Render(run->subsetIndex, *bindings);
        }
        else
            run->renderMultiple(run, end - start, *bindings);
        start = end;
    }
}

void RenderRecordsOneByOne(const BatchRecord* records, int count, const VertexChannelBindings& bindings)
{
    for (int i = 0; i < count; ++i)
    {
        // Each record needs its own matrix loaded before its Render call.
        ApplyObjectMatrix(records[i].worldMatrix, records[i].transformType);
        records[i].renderer->Render(records[i].subsetIndex, bindings);
    }
}

#pragma once
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Filters/Misc/LineBuilder.h"

#include <vector>

// Draws a polyline as a camera-facing band whose width and colour blend from the first point
// to the last. The band is rebuilt per camera in camera space and drawn from the device's
// dynamic buffer with an identity view matrix.
class LineRenderer : public Renderer
{
    REGISTER_DERIVED_CLASS(LineRenderer, Renderer)
    DECLARE_OBJECT_SERIALIZE(LineRenderer)
public:
    LineRenderer(BaseAllocator* allocator, ObjectCreationMode mode);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Reset() override;
    void Awake(int awakeMode) override;

    // An index outside the points is refused with a logged error.
    void SetPosition(int index, const Vector3f& position);
    // A negative count is refused with a logged error; new points start at the origin.
    void SetVertexCount(int count);
    int GetVertexCount() const { return int(m_Positions.size()); }
    const Vector3f& GetPosition(int index) const { return m_Positions[index]; }
    void SetUseWorldSpace(bool worldSpace);
    bool GetUseWorldSpace() const { return m_UseWorldSpace; }
    // Float colours are stored as bytes; widths mark the bounds dirty.
    void SetColors(const ColorRGBA& start, const ColorRGBA& end);
    void SetWidth(float start, float end);
    const StripBuildParameters& GetParameters() const { return m_Parameters; }
    bool AreBoundsDirty() const { return m_BoundsDirty; }

    // BaseRenderer.
    void Render(int subsetIndex, const VertexChannelBindings& channels) override;
    void GetWorldAABB(AABB& box) override;
    void GetLocalAABB(AABB& box) override;
    void UpdateSceneRegistration() override;

protected:
    ~LineRenderer() override;

private:
    void MarkChanged();

    bool m_BoundsDirty;
    bool m_UseWorldSpace;
    StripBuildParameters m_Parameters;
    std::vector<Vector3f> m_Positions;
};

template<class TransferFunction>
void LineRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Positions, "m_Positions", kDebugPropertyMask);
    transfer.Transfer(m_Parameters, "m_Parameters", kDebugPropertyMask);
    transfer.Transfer(m_UseWorldSpace, "m_UseWorldSpace");
}

#pragma once
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Filters/Misc/LineBuilder.h"

#include <deque>

// Five colours blended along a trail, from the object (entry 0) to its oldest sample.
struct Gradient
{
    DECLARE_SERIALIZE_NO_PPTR(Gradient)

    enum
    {
        kColorCount = 5
    };
    ColorRGBA32 colors[kColorCount];
};

template<class TransferFunction>
void Gradient::Transfer(TransferFunction& transfer)
{
    static const char* const kNames[kColorCount] = {"m_Color[0]", "m_Color[1]", "m_Color[2]", "m_Color[3]",
                                                    "m_Color[4]"};
    for (int i = 0; i < kColorCount; ++i)
        transfer.Transfer(colors[i], kNames[i]);
}

// Leaves a band behind a moving object: samples its world position whenever it has moved far
// enough, keeps each sample for m_Time seconds and draws them newest first as a
// camera-facing strip. Sampling and ageing run in its scene update, which it keeps
// scheduled every frame.
class TrailRenderer : public Renderer
{
    REGISTER_DERIVED_CLASS(TrailRenderer, Renderer)
    DECLARE_OBJECT_SERIALIZE(TrailRenderer)
public:
    TrailRenderer(BaseAllocator* allocator, ObjectCreationMode mode);

    static void InitializeClass();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Reset() override;

    float GetTime() const { return m_Time; }
    void SetTime(float seconds) { m_Time = seconds; }
    float GetMinVertexDistance() const { return m_MinVertexDistance; }
    void SetMinVertexDistance(float distance) { m_MinVertexDistance = distance; }
    float GetStartWidth() const { return m_Parameters.startWidth; }
    void SetStartWidth(float width) { m_Parameters.startWidth = width; }
    float GetEndWidth() const { return m_Parameters.endWidth; }
    void SetEndWidth(float width) { m_Parameters.endWidth = width; }
    bool GetAutodestruct() const { return m_AutodestructState != kAutodestructOff; }
    void SetAutodestruct(bool on) { m_AutodestructState = on ? kAutodestructArmed : kAutodestructOff; }
    const Gradient& GetColors() const { return m_Colors; }
    Gradient& GetColors() { return m_Colors; }
    // Samples, newest first.
    const std::deque<Vector3f>& GetPoints() const { return m_Points; }
    const std::deque<float>& GetTimes() const { return m_Times; }

    // Ages the samples, samples the object when it has moved far enough, and schedules
    // itself again for the next frame.
    void UpdateSceneRegistration() override;

    // BaseRenderer.
    void Render(int subsetIndex, const VertexChannelBindings& channels) override;
    void GetWorldAABB(AABB& box) override { box = m_Bounds; }
    void GetLocalAABB(AABB& box) override;

protected:
    ~TrailRenderer() override;

private:
    enum
    {
        kAutodestructOff = 0,
        kAutodestructArmed = 1,
        kAutodestructArmedAndSeen = 2
    };

    void TransformChangedMessage(int changeMask);

    bool m_TransformChanged;
    StripBuildParameters m_Parameters;
    std::deque<Vector3f> m_Points;
    std::deque<float> m_Times;
    float m_Time;
    float m_MinVertexDistance;
    Gradient m_Colors;
    AABB m_Bounds;
    int m_AutodestructState;
};

template<class TransferFunction>
void TrailRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Time, "m_Time", kDebugPropertyMask);
    transfer.Transfer(m_Parameters.startWidth, "m_StartWidth", kDebugPropertyMask);
    transfer.Transfer(m_Parameters.endWidth, "m_EndWidth", kDebugPropertyMask);
    transfer.Transfer(m_Colors, "m_Colors", kDebugPropertyMask);
    transfer.Transfer(m_MinVertexDistance, "m_MinVertexDistance");
    bool autodestruct = m_AutodestructState != kAutodestructOff;
    transfer.Transfer(autodestruct, "m_Autodestruct");
    if constexpr (TransferFunction::IsReading())
    {
        if (!autodestruct)
            m_AutodestructState = kAutodestructOff;
        else if (m_AutodestructState == kAutodestructOff)
            m_AutodestructState = kAutodestructArmed;
    }
}

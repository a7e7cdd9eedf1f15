/*
 * Stores a box, a target resolution and two flags that say which roles the volume plays. The
 * constructor or Reset supplies defaults, Transfer carries the five values to and from saved data,
 * and the setters keep what they are given without clamping or telling anyone.
 */
#pragma once
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeMacros.h"

// A volume that marks where the level's occlusion data has view cells and visibility
// targets when the data is made; at run time it is only loaded and kept.
class OcclusionArea : public Component
{
    REGISTER_DERIVED_CLASS(OcclusionArea, Component)
    DECLARE_OBJECT_SERIALIZE(OcclusionArea)
public:
    OcclusionArea(BaseAllocator* allocator, ObjectCreationMode mode);

    void Reset() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    const Vector3f& GetSize() const { return m_Size; }
    void SetSize(const Vector3f& size) { m_Size = size; }
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center) { m_Center = center; }
    int GetTargetResolution() const { return m_TargetResolution; }
    void SetTargetResolution(int resolution) { m_TargetResolution = resolution; }
    bool GetIsViewVolume() const { return m_IsViewVolume; }
    void SetIsViewVolume(bool on) { m_IsViewVolume = on; }
    bool GetIsTargetVolume() const { return m_IsTargetVolume; }
    void SetIsTargetVolume(bool on) { m_IsTargetVolume = on; }

protected:
    ~OcclusionArea() override;

private:
    Vector3f m_Size;
    Vector3f m_Center;
    int m_TargetResolution;
    bool m_IsViewVolume;
    bool m_IsTargetVolume;
};

template<class TransferFunction>
void OcclusionArea::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_IsViewVolume, "m_IsViewVolume");
    transfer.Transfer(m_IsTargetVolume, "m_IsTargetVolume");
    // The two bools before this leave the position at an odd size, so it is aligned before the
    // int. The order of these calls is the order of the data, not that of the members, and moving
    // one changes how saved levels are read.
    transfer.Align();
    transfer.Transfer(m_TargetResolution, "m_TargetResolution");
}

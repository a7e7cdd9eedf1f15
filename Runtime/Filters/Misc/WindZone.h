#pragma once
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Serialize/SerializeMacros.h"
#include "Runtime/Utilities/LinkedList.h"

// A source of wind for trees: directional (along its forward axis everywhere) or spherical
// (away from its position, fading to nothing at its radius), with a main strength, a
// turbulence and a slow pulse. It is in the global zone list exactly while it is enabled on
// an active game object.
class WindZone : public Behaviour
{
    REGISTER_DERIVED_CLASS(WindZone, Behaviour)
    DECLARE_OBJECT_SERIALIZE(WindZone)
public:
    enum
    {
        kDirectional = 0,
        kSpherical = 1
    };

    WindZone(BaseAllocator* allocator, ObjectCreationMode mode);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AddToManager() override;
    void RemoveFromManager() override;

    // The zone's wind (x, y, z: direction times strength; w: turbulence) on the box at the
    // time, written to out.
    void ComputeWindForce(const AABB& box, float time, float out[4]) const;

    int GetMode() const { return m_Mode; }
    void SetMode(int mode) { m_Mode = mode; }
    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius) { m_Radius = radius; }
    float GetWindMain() const { return m_WindMain; }
    void SetWindMain(float value) { m_WindMain = value; }
    float GetWindTurbulence() const { return m_WindTurbulence; }
    void SetWindTurbulence(float value) { m_WindTurbulence = value; }
    float GetWindPulseMagnitude() const { return m_WindPulseMagnitude; }
    void SetWindPulseMagnitude(float value) { m_WindPulseMagnitude = value; }
    float GetWindPulseFrequency() const { return m_WindPulseFrequency; }
    void SetWindPulseFrequency(float value) { m_WindPulseFrequency = value; }
    bool IsInZoneList() const { return m_Node.IsInList(); }

protected:
    ~WindZone() override;

private:
    int m_Mode;
    float m_Radius;
    float m_WindMain;
    float m_WindTurbulence;
    float m_WindPulseMagnitude;
    float m_WindPulseFrequency;
    ListNode<WindZone> m_Node;
};

typedef List<WindZone> WindZoneList;
// The zones in the order they were enabled; made empty on first use.
WindZoneList& GetWindZoneList();
// The sum of the listed zones' wind on the box at the time since the level was loaded.
void ComputeTotalWind(const WindZoneList& zones, const AABB& box, float out[4]);
// As above at the given time.
void ComputeTotalWind(const WindZoneList& zones, const AABB& box, float time, float out[4]);

template<class TransferFunction>
void WindZone::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mode, "m_Mode");
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_WindMain, "m_WindMain");
    transfer.Transfer(m_WindTurbulence, "m_WindTurbulence");
    transfer.Transfer(m_WindPulseMagnitude, "m_WindPulseMagnitude");
    transfer.Transfer(m_WindPulseFrequency, "m_WindPulseFrequency");
}

/*
 * Computes the wind that the enabled zones exert on a box. Zones link themselves into one global
 * list through a node they own, and ComputeTotalWind walks that list and adds up each zone's four
 * components. Without a time manager the sum is taken at time 0.
 */
#include "Runtime/Filters/Misc/WindZone.h"

#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions.h"

#include <cmath>

WindZone::WindZone(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_Mode(kDirectional), m_Radius(20.0f), m_WindMain(1.0f), m_WindTurbulence(1.0f),
      m_WindPulseMagnitude(0.5f), m_WindPulseFrequency(0.01f), m_Node(this)
{
}

WindZone::~WindZone()
{
    // The list refers to a node inside this object, so it must be unlinked before the memory goes.
    m_Node.RemoveFromList();
}

WindZoneList& GetWindZoneList()
{
    static WindZoneList zones;
    return zones;
}

void WindZone::AddToManager()
{
    // The check keeps a repeated call from linking the node twice.
    if (!m_Node.IsInList())
        GetWindZoneList().push_back(m_Node);
}

void WindZone::RemoveFromManager()
{
    m_Node.RemoveFromList();
}

void WindZone::ComputeWindForce(const AABB& box, float time, float out[4]) const
{
    const Vector3f& c = box.m_Center;
    // The box position shifts the phase, so trees do not sway in step: 10 units along x add 1
    // radian.
    const float angle = time * 3.1415927f * m_WindPulseFrequency + c.x * 0.1f + c.z * 0.1f;
    // Three cosines of different speeds are averaged, so the factor stays within about 1 plus or
    // minus the magnitude: 0.5 to 1.5 for a magnitude of 0.5.
    const float pulse =
        1.0f + (std::cos(angle) + std::cos(angle * 0.375f) + std::cos(angle * 0.05f)) * 0.333f * m_WindPulseMagnitude;

    const Transform* transform = QueryComponent<Transform>();
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    Vector3f direction;
    float strength;
    // Any mode other than kDirectional is treated as spherical.
    if (m_Mode != kDirectional)
    {
        // Falls off with the squared distance to the box: radius 20 and distance 10 give 1 -
        // 100/400 = 0.75. The negated test below also catches the NaN of 0/0 when the radius is
        // zero.
        const float q = 1.0f - box.SqrDistance(position) / (m_Radius * m_Radius);
        if (!(q > 0.0f))
        {
            out[0] = out[1] = out[2] = out[3] = 0.0f;
            return;
        }
        // Aims at a point half the extent above the box's centre.
        direction = Vector3f(c.x - position.x, c.y + 0.5f * box.m_Extent.y - position.y, c.z - position.z);
        strength = q * pulse;
    }
    else
    {
        direction = transform != nullptr ? transform->TransformDirection(Vector3f(0, 0, 1)) : Vector3f(0, 0, 1);
        strength = pulse;
    }

    // A spherical zone at the sampled point has no direction: it adds nothing rather than NaN.
    const float length = Magnitude(direction);
    if (!(length > 0.0f))
    {
        out[0] = out[1] = out[2] = out[3] = 0.0f;
        return;
    }
    const Vector3f u = direction / length;
    out[0] = u.x * m_WindMain * strength;
    out[1] = u.y * m_WindMain * strength;
    out[2] = u.z * m_WindMain * strength;
    out[3] = m_WindTurbulence * strength;
}

void ComputeTotalWind(const WindZoneList& zones, const AABB& box, float time, float out[4])
{
    out[0] = out[1] = out[2] = out[3] = 0.0f;
    for (WindZoneList::const_iterator it = zones.begin(); it != zones.end(); ++it)
    {
        float wind[4];
        it->GetData()->ComputeWindForce(box, time, wind);
        for (int k = 0; k < 4; ++k)
            out[k] += wind[k];
    }
}

void ComputeTotalWind(const WindZoneList& zones, const AABB& box, float out[4])
{
    const TimeManager* time = GetTimeManagerPtr();
    ComputeTotalWind(zones, box, time != nullptr ? time->GetTimeSinceLevelLoad() : 0.0f, out);
}

IMPLEMENT_CLASS(WindZone)
IMPLEMENT_OBJECT_SERIALIZE(WindZone)

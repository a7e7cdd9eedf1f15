/*
 * Drives one 3D reverb object of the kit from the zone's position, distances and reverb settings.
 * AddToManager creates or wakes the reverb, Update moves it, RemoveFromManager silences it and the
 * destructor releases it. Settings pass through BuildReverbProperties, which picks a table row or
 * the zone's own fields; the same record fills the fields in LoadPresetValues and the reverb in
 * ApplyProperties. Until a reverb exists the fields can still be changed, and CreateReverb applies
 * them later.
 */
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioReverbPresets.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>

namespace
{
// Into the range; a value that is not a number takes the low end.
float Keep(float value, float low, float high)
{
    // Infinite values also take the low end: with the range 0.1 to 20, 25 gives 20 but infinity
    // gives 0.1.
    return std::isfinite(value) ? std::clamp(value, low, high) : low;
}
}

// Reset has to run here because the distances and parameters have no initialisers.
AudioReverbZone::AudioReverbZone(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode), m_Node(this)
{
    Reset();
}

AudioReverbZone::~AudioReverbZone()
{
    // The reverb belongs to this zone, so it is released here, and the node leaves its list before
    // its memory goes.
    ReleaseReverb();
    m_Node.RemoveFromList();
}

void AudioReverbZone::Reset()
{
    Super::Reset();
    m_MinDistance = 10;
    m_MaxDistance = 15;
    // A number inside the table, so LoadPresetValues takes every field from the row and reads none
    // that is still unset.
    m_ReverbPreset = 1;
    LoadPresetValues();
}

void AudioReverbZone::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    // For presets 0 to 26 the loaded parameters are replaced by the table's; from 27 on the fields
    // are copied onto themselves and keep what was stored.
    LoadPresetValues();
    ApplyProperties();
}

void AudioReverbZone::CheckConsistency()
{
    Super::CheckConsistency();
    VerifyValues();
}

void AudioReverbZone::VerifyValues()
{
    m_MinDistance = std::max(std::isfinite(m_MinDistance) ? m_MinDistance : 0.0f, 0.0f);
    // Runs after the minimum is settled, since that is its lower bound: a minimum of 20 with a
    // maximum of 15 gives 20 for both.
    m_MaxDistance = std::max(std::isfinite(m_MaxDistance) ? m_MaxDistance : 0.0f, m_MinDistance);
    m_Room = std::clamp(m_Room, -10000, 0);
    m_RoomHF = std::clamp(m_RoomHF, -10000, 0);
    m_DecayTime = Keep(m_DecayTime, 0.1f, 20);
    m_DecayHFRatio = Keep(m_DecayHFRatio, 0.1f, 2);
    m_Reflections = std::clamp(m_Reflections, -10000, 1000);
    m_ReflectionsDelay = Keep(m_ReflectionsDelay, 0, 0.3f);
    m_Reverb = std::clamp(m_Reverb, -10000, 2000);
    m_ReverbDelay = Keep(m_ReverbDelay, 0, 0.1f);
    m_HFReference = Keep(m_HFReference, 1000, 20000);
    m_RoomRolloffFactor = Keep(m_RoomRolloffFactor, 0, 10);
    // The zone keeps its diffusion to 0-10 though the presets hold 100 (the filter's range).
    m_Diffusion = Keep(m_Diffusion, 0, 10);
    m_Density = Keep(m_Density, 0, 100);
    m_LFReference = Keep(m_LFReference, 20, 1000);
    m_RoomLF = std::clamp(m_RoomLF, -10000, 0);
}

FMOD_REVERB_PROPERTIES AudioReverbZone::BuildReverbProperties(int preset) const
{
    if (const FMOD_REVERB_PROPERTIES* row = GetReverbPresetRecord(preset))
        return *row;
    // Starting from row 0 gives a defined value to every member of the record that the zone has no
    // field for.
    FMOD_REVERB_PROPERTIES own = *GetReverbPresetRecord(0);
    own.room = m_Room;
    own.roomHF = m_RoomHF;
    own.roomLF = m_RoomLF;
    own.decayTime = m_DecayTime;
    own.decayHFRatio = m_DecayHFRatio;
    own.reflections = m_Reflections;
    own.reflectionsDelay = m_ReflectionsDelay;
    own.reverb = m_Reverb;
    own.reverbDelay = m_ReverbDelay;
    own.hfReference = m_HFReference;
    own.lfReference = m_LFReference;
    own.roomRolloffFactor = m_RoomRolloffFactor;
    own.diffusion = m_Diffusion;
    own.density = m_Density;
    return own;
}

void AudioReverbZone::LoadPresetValues()
{
    // Built in full before any field is written, because for own values the record is made from
    // these same fields.
    const FMOD_REVERB_PROPERTIES values = BuildReverbProperties(m_ReverbPreset);
    m_Room = values.room;
    m_RoomHF = values.roomHF;
    m_RoomLF = values.roomLF;
    m_DecayTime = values.decayTime;
    m_DecayHFRatio = values.decayHFRatio;
    m_Reflections = values.reflections;
    m_ReflectionsDelay = values.reflectionsDelay;
    m_Reverb = values.reverb;
    m_ReverbDelay = values.reverbDelay;
    m_HFReference = values.hfReference;
    m_LFReference = values.lfReference;
    m_RoomRolloffFactor = values.roomRolloffFactor;
    m_Diffusion = values.diffusion;
    m_Density = values.density;
}

void AudioReverbZone::ApplyProperties()
{
    if (m_FMODReverb == nullptr)
        return;
    Vector3f position(0, 0, 0);
    if (Transform* transform = QueryComponent<Transform>())
        position = transform->GetPosition();
    const FMOD_VECTOR where = {position.x, position.y, position.z};
    m_FMODReverb->set3DAttributes(&where, m_MinDistance, m_MaxDistance);
    // Built from the preset number, so with a table preset the reverb gets the table's row even
    // where VerifyValues has clamped a field. A row with diffusion 100 is passed on as 100 though
    // the field then reads 10.
    const FMOD_REVERB_PROPERTIES properties = BuildReverbProperties(m_ReverbPreset);
    m_FMODReverb->setProperties(&properties);
}

void AudioReverbZone::CreateReverb()
{
    // An existing reverb is reused, so enabling the zone again only makes it active and refreshes
    // it.
    if (m_FMODReverb == nullptr)
    {
        AudioManager* manager = GetAudioManagerPtr();
        FMOD::System* system = manager != nullptr ? manager->GetFMODSystem() : nullptr;
        if (system == nullptr)
            return;
        const FMOD_RESULT result = system->createReverb(&m_FMODReverb);
        if (result != FMOD_OK)
            ErrorStringObject(FMOD_ErrorString(result), this);
    }
    // Still null when the kit refused; the zone then stays without a reverb and ApplyProperties
    // and Update return early.
    if (m_FMODReverb == nullptr)
        return;
    m_FMODReverb->setActive(true);
    ApplyProperties();
}

void AudioReverbZone::ReleaseReverb()
{
    if (m_FMODReverb == nullptr)
        return;
    m_FMODReverb->release();
    // Cleared so that a second release does nothing and CreateReverb makes a new one.
    m_FMODReverb = nullptr;
}

void AudioReverbZone::AddToManager()
{
    // The zone joins the manager's list whether or not a reverb could be made.
    CreateReverb();
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AddReverbZone(*this);
}

void AudioReverbZone::RemoveFromManager()
{
    // Only switched off, not released, so that AddToManager can switch it on again.
    if (m_FMODReverb != nullptr)
        m_FMODReverb->setActive(false);
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveReverbZone(*this);
    else
        m_Node.RemoveFromList();
}

void AudioReverbZone::Update()
{
    // Sends the place and distances only; the reverb properties change through Changed, Awake or
    // CreateReverb.
    if (m_FMODReverb == nullptr)
        return;
    Vector3f position(0, 0, 0);
    if (Transform* transform = QueryComponent<Transform>())
        position = transform->GetPosition();
    const FMOD_VECTOR where = {position.x, position.y, position.z};
    m_FMODReverb->set3DAttributes(&where, m_MinDistance, m_MaxDistance);
}

void AudioReverbZone::SetReverbPreset(int preset)
{
    if (preset == m_ReverbPreset)
        return;
    m_ReverbPreset = preset;
    // From 27 on the fields keep their present values, so going from 5 to 27 starts the own
    // settings as a copy of preset 5.
    LoadPresetValues();
}

void AudioReverbZone::Changed()
{
    // Has to come first, so that ApplyProperties sends distances and parameters already in range.
    VerifyValues();
    ApplyProperties();
}

// Raising the minimum above the maximum pulls the maximum up with it, through VerifyValues.
void AudioReverbZone::SetMinDistance(float distance)
{
    m_MinDistance = distance;
    Changed();
}

void AudioReverbZone::SetMaxDistance(float distance)
{
    m_MaxDistance = distance;
    Changed();
}

// Generates one setter per parameter, each storing the value and going through Changed. With a
// preset from 0 to 26 the field changes but the reverb still gets the table's row.
#define TOLVU_ZONE_SETTER(Name, Type, field) \
    void AudioReverbZone::Set##Name(Type value) \
    { \
        field = value; \
        Changed(); \
    }
TOLVU_ZONE_SETTER(Room, int, m_Room)
TOLVU_ZONE_SETTER(RoomHF, int, m_RoomHF)
TOLVU_ZONE_SETTER(RoomLF, int, m_RoomLF)
TOLVU_ZONE_SETTER(DecayTime, float, m_DecayTime)
TOLVU_ZONE_SETTER(DecayHFRatio, float, m_DecayHFRatio)
TOLVU_ZONE_SETTER(Reflections, int, m_Reflections)
TOLVU_ZONE_SETTER(ReflectionsDelay, float, m_ReflectionsDelay)
TOLVU_ZONE_SETTER(Reverb, int, m_Reverb)
TOLVU_ZONE_SETTER(ReverbDelay, float, m_ReverbDelay)
TOLVU_ZONE_SETTER(HFReference, float, m_HFReference)
TOLVU_ZONE_SETTER(LFReference, float, m_LFReference)
TOLVU_ZONE_SETTER(RoomRolloffFactor, float, m_RoomRolloffFactor)
TOLVU_ZONE_SETTER(Diffusion, float, m_Diffusion)
TOLVU_ZONE_SETTER(Density, float, m_Density)
#undef TOLVU_ZONE_SETTER

IMPLEMENT_CLASS(AudioReverbZone)
IMPLEMENT_OBJECT_SERIALIZE(AudioReverbZone)

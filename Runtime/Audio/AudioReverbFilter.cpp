/*
 * Holds the settings of one reverb DSP and offers them to the base filter as 15 numbered floats. A
 * parameter setter stores its value and calls Update, which goes no further until a DSP exists;
 * then it lays the selected preset over the fields and passes on to AudioFilter::Update. Presets
 * come from the table shared with the reverb zone, and a number outside that table leaves the
 * fields alone. Loaded data is brought into range by CheckConsistency, while the setters store
 * what they are given.
 */
#include "Runtime/Audio/AudioReverbFilter.h"
#include "Runtime/Audio/AudioReverbPresets.h"
#include "Runtime/Serialize/TransferFunctions.h"

#include <algorithm>
#include <cmath>
#include <limits>

// The fields have no initialisers in the class, so Reset gives them their first values. Called
// from a constructor, it runs this class's version whatever a subclass overrides.
AudioReverbFilter::AudioReverbFilter(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode, FMOD_DSP_TYPE_REVERB)
{
    Reset();
}

void AudioReverbFilter::Reset()
{
    Super::Reset();
    m_DryLevel = 0;
    m_Room = 0;
    m_RoomHF = 0;
    m_RoomRolloff = 10;
    m_DecayTime = 1;
    m_DecayHFRatio = 0.5f;
    m_ReflectionsLevel = -10000;
    m_ReverbLevel = 0;
    m_ReverbDelay = 0.04f;
    m_Diffusion = 100;
    m_Density = 100;
    m_HFReference = 5000;
    m_RoomLF = 0;
    m_LFReference = 250;
    m_ReflectionsDelay = 0;
    // 27 is the first number past the table (0 to 26), so a fresh filter works with its own
    // values.
    m_ReverbPreset = 27;
}

// After load: each field into its range; values that are not numbers become the defaults.
void AudioReverbFilter::CheckConsistency()
{
    Super::CheckConsistency();
    // The finite test comes first because a NaN fails both comparisons of std::clamp and would
    // come out unchanged. With the limits 0.1 and 20, a decay time of 25 becomes 20, while an
    // infinite one becomes the default 1.
    auto keep = [](float& value, float initial, float low, float high) {
        value = std::isfinite(value) ? std::clamp(value, low, high) : initial;
    };
    keep(m_DryLevel, 0, -10000, 0);
    keep(m_Room, 0, -10000, 0);
    keep(m_RoomHF, 0, -10000, 0);
    keep(m_RoomRolloff, 10, 0, 10);
    keep(m_DecayTime, 1, 0.1f, 20);
    keep(m_DecayHFRatio, 0.5f, 0.1f, 2);
    keep(m_ReflectionsLevel, -10000, -10000, 1000);
    keep(m_ReverbLevel, 0, -10000, 2000);
    keep(m_ReverbDelay, 0.04f, 0, 0.1f);
    keep(m_Diffusion, 100, 0, 100);
    keep(m_Density, 100, 0, 100);
    keep(m_HFReference, 5000, 20, 20000);
    keep(m_RoomLF, 0, -10000, 0);
    keep(m_LFReference, 250, 20, 10000);
    // This field has no range here; only a value that is not finite is replaced.
    if (!std::isfinite(m_ReflectionsDelay))
        m_ReflectionsDelay = 0;
}

int AudioReverbFilter::GetParameterCount() const
{
    // Has to agree with the cases of GetParameter, which run from 0 to 14.
    return 15;
}

bool AudioReverbFilter::GetParameter(int index, float& value) const
{
    // The indices follow their own order, not that of the fields: the reflections delay is 7 here
    // but is declared after m_LFReference. An unknown index answers false and leaves value
    // untouched.
    switch (index)
    {
    case 0: value = float(m_DryLevel); return true;
    case 1: value = float(m_Room); return true;
    case 2: value = float(m_RoomHF); return true;
    case 3: value = float(m_RoomRolloff); return true;
    case 4: value = float(m_DecayTime); return true;
    case 5: value = float(m_DecayHFRatio); return true;
    case 6: value = float(m_ReflectionsLevel); return true;
    case 7: value = float(m_ReflectionsDelay); return true;
    case 8: value = float(m_ReverbLevel); return true;
    case 9: value = float(m_ReverbDelay); return true;
    case 10: value = float(m_Diffusion); return true;
    case 11: value = float(m_Density); return true;
    case 12: value = float(m_HFReference); return true;
    case 13: value = float(m_RoomLF); return true;
    case 14: value = float(m_LFReference); return true;
    default: return false;
    }
}

// The dry level is not part of a preset, so it survives the ApplyPreset inside Update.
void AudioReverbFilter::SetDryLevel(float value)
{
    m_DryLevel = value;
    Update();
}

// With a DSP and a preset from 0 to 26, Update writes the preset's room over this value at once.
// It lasts only while the preset number lies outside the table.
void AudioReverbFilter::SetRoom(float value)
{
    m_Room = value;
    Update();
}

void AudioReverbFilter::SetRoomHF(float value)
{
    m_RoomHF = value;
    Update();
}

void AudioReverbFilter::SetRoomRolloff(float value)
{
    m_RoomRolloff = value;
    Update();
}

void AudioReverbFilter::SetDecayTime(float value)
{
    m_DecayTime = value;
    Update();
}

void AudioReverbFilter::SetDecayHFRatio(float value)
{
    m_DecayHFRatio = value;
    Update();
}

void AudioReverbFilter::SetReflectionsLevel(float value)
{
    m_ReflectionsLevel = value;
    Update();
}

void AudioReverbFilter::SetReverbLevel(float value)
{
    m_ReverbLevel = value;
    Update();
}

void AudioReverbFilter::SetReverbDelay(float value)
{
    m_ReverbDelay = value;
    Update();
}

void AudioReverbFilter::SetDiffusion(float value)
{
    m_Diffusion = value;
    Update();
}

void AudioReverbFilter::SetDensity(float value)
{
    m_Density = value;
    Update();
}

void AudioReverbFilter::SetHFReference(float value)
{
    m_HFReference = value;
    Update();
}

void AudioReverbFilter::SetRoomLF(float value)
{
    m_RoomLF = value;
    Update();
}

void AudioReverbFilter::SetLFReference(float value)
{
    m_LFReference = value;
    Update();
}

void AudioReverbFilter::SetReflectionsDelay(float value)
{
    m_ReflectionsDelay = value;
    Update();
}

void AudioReverbFilter::ApplyPreset()
{
    const FMOD_REVERB_PROPERTIES* preset = GetReverbPresetRecord(m_ReverbPreset);
    if (preset == nullptr)
        return;
    m_Room = float(preset->room);
    m_RoomHF = float(preset->roomHF);
    m_RoomLF = float(preset->roomLF);
    m_ReflectionsLevel = float(preset->reflections);
    m_ReverbLevel = float(preset->reverb);
    m_DecayTime = preset->decayTime;
    m_DecayHFRatio = preset->decayHFRatio;
    m_ReverbDelay = preset->reverbDelay;
    m_HFReference = preset->hfReference;
    m_LFReference = preset->lfReference;
    m_RoomRolloff = preset->roomRolloffFactor;
    m_Diffusion = preset->diffusion;
    m_Density = preset->density;
}

// Fills the fields even before a DSP exists, so the getters show the preset at once. The base
// Update is called directly because the preset has just been applied.
void AudioReverbFilter::SetReverbPreset(int preset)
{
    m_ReverbPreset = preset;
    ApplyPreset();
    AudioFilter::Update();
}

void AudioReverbFilter::Update()
{
    if (GetDSPIfAny() == nullptr)
        return;
    // Comes before the base update, so the fields already hold the preset's values when it runs.
    ApplyPreset();
    AudioFilter::Update();
}

IMPLEMENT_CLASS(AudioReverbFilter)
IMPLEMENT_OBJECT_SERIALIZE(AudioReverbFilter)

/*
 * Keeps the delay, decay and mix settings of an echo effect and exposes them by FMOD's parameter
 * index. Unlike the mixes, the delay is a whole number, so SetDelay converts it before Update
 * runs.
 */
#include "Runtime/Audio/AudioEchoFilter.h"
#include "Runtime/Serialize/TransferFunctions.h"

#include <algorithm>
#include <cmath>
#include <limits>

AudioEchoFilter::AudioEchoFilter(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode, FMOD_DSP_TYPE_ECHO)
{
    Reset();
}

void AudioEchoFilter::Reset()
{
    Super::Reset();
    m_Delay = 500;
    m_DecayRatio = 0.5f;
    m_WetMix = 1;
    m_DryMix = 1;
}

// After load: each field into its range; values that are not numbers become the defaults.
void AudioEchoFilter::CheckConsistency()
{
    Super::CheckConsistency();
    auto keep = [](float& value, float initial, float low, float high) {
        value = std::isfinite(value) ? std::clamp(value, low, high) : initial;
    };
    // An unsigned value cannot be NaN, so a plain clamp is enough: 0 becomes 10.
    m_Delay = std::clamp(m_Delay, 10u, 5000u);
    keep(m_DecayRatio, 0.5f, 0, 1);
    keep(m_WetMix, 1, 0, 1);
    keep(m_DryMix, 1, 0, 1);
}

int AudioEchoFilter::GetParameterCount() const
{
    // Counts index positions, not fields: index 2 has no field here, and GetParameter returns
    // false for it.
    return 5;
}

bool AudioEchoFilter::GetParameter(int index, float& value) const
{
    switch (index)
    {
    case 0: value = float(m_Delay); return true;
    case 1: value = float(m_DecayRatio); return true;
    case 3: value = float(m_DryMix); return true;
    case 4: value = float(m_WetMix); return true;
    default: return false;
    }
}

void AudioEchoFilter::SetDelay(float value)
{
    // Written as a negation so that NaN, which fails every comparison, also gives 0. The upper
    // test avoids an undefined conversion; in between the fraction is dropped, so 250.9 gives 250.
    if (!(value > 0))
        m_Delay = 0;
    else if (value >= 4294967295.0f)
        m_Delay = std::numeric_limits<unsigned>::max();
    else
        m_Delay = unsigned(value);
    Update();
}

void AudioEchoFilter::SetDecayRatio(float value)
{
    m_DecayRatio = value;
    Update();
}

void AudioEchoFilter::SetWetMix(float value)
{
    m_WetMix = value;
    Update();
}

void AudioEchoFilter::SetDryMix(float value)
{
    m_DryMix = value;
    Update();
}

IMPLEMENT_CLASS(AudioEchoFilter)
IMPLEMENT_OBJECT_SERIALIZE(AudioEchoFilter)

/*
 * Feeds a low-pass DSP its cutoff and resonance by index and stores a curve beside them. The
 * setters for the two floats push at once through the base Update, while Reset and
 * CheckConsistency themselves only change fields.
 */
#include "Runtime/Audio/AudioLowPassFilter.h"
#include "Runtime/Serialize/TransferFunctions.h"

#include <algorithm>
#include <cmath>
#include <limits>

AudioLowPassFilter::AudioLowPassFilter(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode, FMOD_DSP_TYPE_LOWPASS)
{
    Reset();
}

void AudioLowPassFilter::Reset()
{
    Super::Reset();
    m_CutoffFrequency = 5000;
    m_LowpassResonanceQ = 1;
    // Replaces the whole curve, so edits made through the mutable getter are lost on Reset.
    m_LowpassLevelCustomCurve = AnimationCurve();
}

// After load: each field into its range; values that are not numbers become the defaults.
void AudioLowPassFilter::CheckConsistency()
{
    Super::CheckConsistency();
    auto keep = [](float& value, float initial, float low, float high) {
        value = std::isfinite(value) ? std::clamp(value, low, high) : initial;
    };
    keep(m_CutoffFrequency, 5000, 10, 22000);
    keep(m_LowpassResonanceQ, 1, 1, 10);
}

int AudioLowPassFilter::GetParameterCount() const
{
    // The curve has no index, so Update never sends it to the DSP.
    return 2;
}

bool AudioLowPassFilter::GetParameter(int index, float& value) const
{
    switch (index)
    {
    case 0: value = float(m_CutoffFrequency); return true;
    case 1: value = float(m_LowpassResonanceQ); return true;
    default: return false;
    }
}

void AudioLowPassFilter::SetCutoffFrequency(float value)
{
    m_CutoffFrequency = value;
    Update();
}

void AudioLowPassFilter::SetLowpassResonanceQ(float value)
{
    m_LowpassResonanceQ = value;
    Update();
}

IMPLEMENT_CLASS(AudioLowPassFilter)
IMPLEMENT_OBJECT_SERIALIZE(AudioLowPassFilter)

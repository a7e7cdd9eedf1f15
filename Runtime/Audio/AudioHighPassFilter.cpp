/*
 * Holds the two values of a high-pass DSP and hands them to the base class, which pushes them by
 * index. A setter stores its field and calls Update, which reads it back through GetParameter;
 * without a DSP the value just stays in the field.
 */
#include "Runtime/Audio/AudioHighPassFilter.h"
#include "Runtime/Serialize/TransferFunctions.h"

#include <algorithm>
#include <cmath>
#include <limits>

AudioHighPassFilter::AudioHighPassFilter(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode, FMOD_DSP_TYPE_HIGHPASS)
{
    Reset();
}

void AudioHighPassFilter::Reset()
{
    Super::Reset();
    m_CutoffFrequency = 5000;
    m_HighpassResonanceQ = 1;
}

// After load: each field into its range; values that are not numbers become the defaults.
void AudioHighPassFilter::CheckConsistency()
{
    Super::CheckConsistency();
    auto keep = [](float& value, float initial, float low, float high) {
        // An infinite cutoff becomes 5000, not 22000, since the finite test comes before the
        // clamp; a cutoff of 3 becomes 10.
        value = std::isfinite(value) ? std::clamp(value, low, high) : initial;
    };
    keep(m_CutoffFrequency, 5000, 10, 22000);
    keep(m_HighpassResonanceQ, 1, 1, 10);
}

int AudioHighPassFilter::GetParameterCount() const
{
    return 2;
}

bool AudioHighPassFilter::GetParameter(int index, float& value) const
{
    switch (index)
    {
    case 0: value = float(m_CutoffFrequency); return true;
    case 1: value = float(m_HighpassResonanceQ); return true;
    default: return false;
    }
}

void AudioHighPassFilter::SetCutoffFrequency(float value)
{
    m_CutoffFrequency = value;
    Update();
}

void AudioHighPassFilter::SetHighpassResonanceQ(float value)
{
    m_HighpassResonanceQ = value;
    Update();
}

IMPLEMENT_CLASS(AudioHighPassFilter)
IMPLEMENT_OBJECT_SERIALIZE(AudioHighPassFilter)

/*
 * Keeps the single level of a distortion effect and exposes it as parameter 0. Reset supplies the
 * default, CheckConsistency repairs a stored value, and the setter calls Update after storing.
 */
#include "Runtime/Audio/AudioDistortionFilter.h"
#include "Runtime/Serialize/TransferFunctions.h"

#include <algorithm>
#include <cmath>
#include <limits>

AudioDistortionFilter::AudioDistortionFilter(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode, FMOD_DSP_TYPE_DISTORTION)
{
    // m_DistortionLevel has no initialiser and gets its first value here.
    Reset();
}

void AudioDistortionFilter::Reset()
{
    Super::Reset();
    m_DistortionLevel = 0.5f;
}

// After load: each field into its range; values that are not numbers become the defaults.
void AudioDistortionFilter::CheckConsistency()
{
    Super::CheckConsistency();
    auto keep = [](float& value, float initial, float low, float high) {
        // Clamp alone would let NaN through. A level of 1.7 becomes 1, while NaN or an infinity
        // becomes 0.5.
        value = std::isfinite(value) ? std::clamp(value, low, high) : initial;
    };
    keep(m_DistortionLevel, 0.5f, 0, 1);
}

int AudioDistortionFilter::GetParameterCount() const
{
    return 1;
}

bool AudioDistortionFilter::GetParameter(int index, float& value) const
{
    switch (index)
    {
    case 0: value = float(m_DistortionLevel); return true;
    default: return false;
    }
}

void AudioDistortionFilter::SetDistortionLevel(float value)
{
    m_DistortionLevel = value;
    Update();
}

IMPLEMENT_CLASS(AudioDistortionFilter)
IMPLEMENT_OBJECT_SERIALIZE(AudioDistortionFilter)

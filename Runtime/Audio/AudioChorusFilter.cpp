/*
 * Keeps the eight settings of a chorus effect and exposes them by index, in the order of FMOD's
 * chorus parameters. Construction and Reset give the defaults, CheckConsistency repairs stored
 * values, and each setter stores its value before it calls Update, so the update sees the new
 * setting.
 */
#include "Runtime/Audio/AudioChorusFilter.h"
#include "Runtime/Serialize/TransferFunctions.h"

#include <algorithm>
#include <cmath>
#include <limits>

AudioChorusFilter::AudioChorusFilter(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode, FMOD_DSP_TYPE_CHORUS)
{
    // The float members have no initialisers, so this call gives them their first values.
    Reset();
}

void AudioChorusFilter::Reset()
{
    Super::Reset();
    m_DryMix = 0.5f;
    m_WetMix1 = 0.5f;
    m_WetMix2 = 0.5f;
    m_WetMix3 = 0.5f;
    m_Delay = 40;
    m_Rate = 0.8f;
    m_Depth = 0.03f;
    m_FeedBack = 0;
}

// After load: each field into its range; values that are not numbers become the defaults.
void AudioChorusFilter::CheckConsistency()
{
    Super::CheckConsistency();
    auto keep = [](float& value, float initial, float low, float high) {
        // The finite test comes first because clamp lets NaN through. An infinity also becomes the
        // default, not the nearer bound: for m_Delay, 250 gives 100 and infinity gives 40.
        value = std::isfinite(value) ? std::clamp(value, low, high) : initial;
    };
    keep(m_DryMix, 0.5f, 0, 1);
    keep(m_WetMix1, 0.5f, 0, 1);
    keep(m_WetMix2, 0.5f, 0, 1);
    keep(m_WetMix3, 0.5f, 0, 1);
    keep(m_Delay, 40, 0.1f, 100);
    keep(m_Rate, 0.8f, 0, 20);
    keep(m_Depth, 0.03f, 0, 1);
    keep(m_FeedBack, 0, 0, 1);
}

int AudioChorusFilter::GetParameterCount() const
{
    // Must agree with GetParameter, which answers indices 0 to 7.
    return 8;
}

bool AudioChorusFilter::GetParameter(int index, float& value) const
{
    switch (index)
    {
    case 0: value = float(m_DryMix); return true;
    case 1: value = float(m_WetMix1); return true;
    case 2: value = float(m_WetMix2); return true;
    case 3: value = float(m_WetMix3); return true;
    case 4: value = float(m_Delay); return true;
    case 5: value = float(m_Rate); return true;
    case 6: value = float(m_Depth); return true;
    case 7: value = float(m_FeedBack); return true;
    // The output is left untouched here, so callers must test the result first.
    default: return false;
    }
}

void AudioChorusFilter::SetDryMix(float value)
{
    m_DryMix = value;
    Update();
}

void AudioChorusFilter::SetWetMix1(float value)
{
    m_WetMix1 = value;
    Update();
}

void AudioChorusFilter::SetWetMix2(float value)
{
    m_WetMix2 = value;
    Update();
}

void AudioChorusFilter::SetWetMix3(float value)
{
    m_WetMix3 = value;
    Update();
}

void AudioChorusFilter::SetDelay(float value)
{
    m_Delay = value;
    Update();
}

void AudioChorusFilter::SetRate(float value)
{
    m_Rate = value;
    Update();
}

void AudioChorusFilter::SetDepth(float value)
{
    m_Depth = value;
    Update();
}

void AudioChorusFilter::SetFeedBack(float value)
{
    m_FeedBack = value;
    Update();
}

IMPLEMENT_CLASS(AudioChorusFilter)
IMPLEMENT_OBJECT_SERIALIZE(AudioChorusFilter)

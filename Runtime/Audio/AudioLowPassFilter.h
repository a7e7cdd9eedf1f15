#pragma once
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Audio/AudioFilter.h"

class AudioLowPassFilter : public AudioFilter
{
    REGISTER_DERIVED_CLASS(AudioLowPassFilter, AudioFilter)
public:
    AudioLowPassFilter(BaseAllocator* allocator, ObjectCreationMode mode);

    const AnimationCurve& GetLowpassLevelCustomCurve() const { return m_LowpassLevelCustomCurve; }
    AnimationCurve& GetLowpassLevelCustomCurve() { return m_LowpassLevelCustomCurve; }
    float GetCutoffFrequency() const { return m_CutoffFrequency; }
    void SetCutoffFrequency(float value) { m_CutoffFrequency = value; }

private:
    float m_CutoffFrequency = 5000;
    AnimationCurve m_LowpassLevelCustomCurve;
};

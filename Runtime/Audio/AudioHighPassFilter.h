/*
 * Declares a filter whose two floats are both serialized and exposed as DSP parameters. A new
 * value needs a field, a line in Transfer, a default in Reset and an index in GetParameter, with
 * the count raised to match.
 */
#pragma once
#include "Runtime/Audio/AudioFilter.h"

class AudioHighPassFilter : public AudioFilter
{
    REGISTER_DERIVED_CLASS(AudioHighPassFilter, AudioFilter)
    DECLARE_OBJECT_SERIALIZE(AudioHighPassFilter)
public:
    AudioHighPassFilter(BaseAllocator* allocator, ObjectCreationMode mode);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Reset() override;
    void CheckConsistency() override;
    int GetParameterCount() const override;
    bool GetParameter(int index, float& value) const override;

    // Setters store the value as given (the kit keeps the DSP in range) and push it.
    float GetCutoffFrequency() const { return m_CutoffFrequency; }
    void SetCutoffFrequency(float value);
    float GetHighpassResonanceQ() const { return m_HighpassResonanceQ; }
    void SetHighpassResonanceQ(float value);

private:
    // No initializer here: both floats get their first values from the Reset call in the
    // constructor.
    float m_CutoffFrequency;
    float m_HighpassResonanceQ;
};

template<class TransferFunction>
void AudioHighPassFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_CutoffFrequency, "m_CutoffFrequency");
    transfer.Transfer(m_HighpassResonanceQ, "m_HighpassResonanceQ");
}

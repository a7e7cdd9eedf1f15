/*
 * Declares a chorus filter whose settings are plain floats, read and written through accessors and
 * saved by Transfer. The setters and CheckConsistency treat values differently: a setter keeps
 * what it is given, while the consistency check brings the fields into range.
 */
#pragma once
#include "Runtime/Audio/AudioFilter.h"

class AudioChorusFilter : public AudioFilter
{
    REGISTER_DERIVED_CLASS(AudioChorusFilter, AudioFilter)
    DECLARE_OBJECT_SERIALIZE(AudioChorusFilter)
public:
    AudioChorusFilter(BaseAllocator* allocator, ObjectCreationMode mode);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Reset() override;
    // In this class the limits are applied only here, so a getter can return an out-of-range value
    // that a setter stored earlier.
    void CheckConsistency() override;
    int GetParameterCount() const override;
    bool GetParameter(int index, float& value) const override;

    // Setters store the value as given (the kit keeps the DSP in range) and push it.
    float GetDryMix() const { return m_DryMix; }
    void SetDryMix(float value);
    float GetWetMix1() const { return m_WetMix1; }
    void SetWetMix1(float value);
    float GetWetMix2() const { return m_WetMix2; }
    void SetWetMix2(float value);
    float GetWetMix3() const { return m_WetMix3; }
    void SetWetMix3(float value);
    float GetDelay() const { return m_Delay; }
    void SetDelay(float value);
    float GetRate() const { return m_Rate; }
    void SetRate(float value);
    float GetDepth() const { return m_Depth; }
    void SetDepth(float value);
    float GetFeedBack() const { return m_FeedBack; }
    void SetFeedBack(float value);

private:
    float m_DryMix;
    float m_WetMix1;
    float m_WetMix2;
    float m_WetMix3;
    float m_Delay;
    float m_Rate;
    float m_Depth;
    float m_FeedBack;
};

// The base fields go first and the rest follow in this order, which a binary reader has to meet
// again: moving or inserting a line changes the stored layout.
template<class TransferFunction>
void AudioChorusFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DryMix, "m_DryMix");
    transfer.Transfer(m_WetMix1, "m_WetMix1");
    transfer.Transfer(m_WetMix2, "m_WetMix2");
    transfer.Transfer(m_WetMix3, "m_WetMix3");
    transfer.Transfer(m_Delay, "m_Delay");
    transfer.Transfer(m_Rate, "m_Rate");
    transfer.Transfer(m_Depth, "m_Depth");
    transfer.Transfer(m_FeedBack, "m_FeedBack");
}

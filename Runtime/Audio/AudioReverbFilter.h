/*
 * Declares the reverb filter component: a dry level, the reverb's own parameters and a preset
 * number that can replace most of them. The base class reaches the values through
 * GetParameterCount and GetParameter, and the overridden Update puts the preset in before the base
 * class goes on. The same fields are what Transfer reads or writes.
 */
#pragma once
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Serialize/SerializeMacros.h"

class AudioReverbFilter : public AudioFilter
{
    REGISTER_DERIVED_CLASS(AudioReverbFilter, AudioFilter)
    DECLARE_OBJECT_SERIALIZE(AudioReverbFilter)
public:
    AudioReverbFilter(BaseAllocator* allocator, ObjectCreationMode mode);

    // Serves reading and writing alike, depending on the transfer type it is instantiated with.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Reset() override;
    // Clamps the fields but leaves the preset number alone, since any number outside the table
    // simply means own values.
    void CheckConsistency() override;
    // Does nothing while the filter has no DSP; the fields then wait with the values last set.
    void Update() override;
    int GetParameterCount() const override;
    // Answers false for an index outside 0 to 14 and then leaves value as it was.
    bool GetParameter(int index, float& value) const override;

    // Setters store the value as given (the kit keeps the DSP in range) and push it.
    float GetDryLevel() const { return m_DryLevel; }
    void SetDryLevel(float value);
    float GetRoom() const { return m_Room; }
    void SetRoom(float value);
    float GetRoomHF() const { return m_RoomHF; }
    void SetRoomHF(float value);
    float GetRoomRolloff() const { return m_RoomRolloff; }
    void SetRoomRolloff(float value);
    float GetDecayTime() const { return m_DecayTime; }
    void SetDecayTime(float value);
    float GetDecayHFRatio() const { return m_DecayHFRatio; }
    void SetDecayHFRatio(float value);
    float GetReflectionsLevel() const { return m_ReflectionsLevel; }
    void SetReflectionsLevel(float value);
    float GetReverbLevel() const { return m_ReverbLevel; }
    void SetReverbLevel(float value);
    float GetReverbDelay() const { return m_ReverbDelay; }
    void SetReverbDelay(float value);
    float GetDiffusion() const { return m_Diffusion; }
    void SetDiffusion(float value);
    float GetDensity() const { return m_Density; }
    void SetDensity(float value);
    float GetHFReference() const { return m_HFReference; }
    void SetHFReference(float value);
    float GetRoomLF() const { return m_RoomLF; }
    void SetRoomLF(float value);
    float GetLFReference() const { return m_LFReference; }
    void SetLFReference(float value);
    float GetReflectionsDelay() const { return m_ReflectionsDelay; }
    void SetReflectionsDelay(float value);
    int GetReverbPreset() const { return m_ReverbPreset; }
    // Takes effect on the fields at once, unlike a parameter setter, whose preset step needs a
    // DSP.
    void SetReverbPreset(int preset);
    // Presets 0 to 26 replace the room and decay values; 27 and above keep the own values.
    void ApplyPreset();

private:
    // From here to m_LFReference the values are replaced by a preset, except for this one. The
    // overwritten own values are not kept anywhere, so going back to 27 continues with the last
    // preset's numbers.
    float m_DryLevel;
    float m_Room;
    float m_RoomHF;
    float m_RoomRolloff;
    float m_DecayTime;
    float m_DecayHFRatio;
    float m_ReflectionsLevel;
    float m_ReverbLevel;
    float m_ReverbDelay;
    float m_Diffusion;
    float m_Density;
    float m_HFReference;
    float m_RoomLF;
    float m_LFReference;
    // Left out of ApplyPreset, so it holds the own value under every preset.
    float m_ReflectionsDelay;
    // Chooses a table row for 0 to 26; Reset sets 27.
    int m_ReverbPreset;
};

template<class TransferFunction>
void AudioReverbFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The strings name the values in the stored data, so renaming a field must not change its
    // string.
    transfer.Transfer(m_DryLevel, "m_DryLevel");
    transfer.Transfer(m_Room, "m_Room");
    transfer.Transfer(m_RoomHF, "m_RoomHF");
    transfer.Transfer(m_RoomRolloff, "m_RoomRolloff");
    transfer.Transfer(m_DecayTime, "m_DecayTime");
    transfer.Transfer(m_DecayHFRatio, "m_DecayHFRatio");
    transfer.Transfer(m_ReflectionsLevel, "m_ReflectionsLevel");
    transfer.Transfer(m_ReverbLevel, "m_ReverbLevel");
    transfer.Transfer(m_ReverbDelay, "m_ReverbDelay");
    transfer.Transfer(m_Diffusion, "m_Diffusion");
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_HFReference, "m_HFReference");
    transfer.Transfer(m_RoomLF, "m_RoomLF");
    transfer.Transfer(m_LFReference, "m_LFReference");
    transfer.Transfer(m_ReflectionsDelay, "m_ReflectionsDelay");
    // Stored beside the parameters, so data with a preset from 0 to 26 also carries numbers that
    // the next ApplyPreset overwrites.
    transfer.Transfer(m_ReverbPreset, "m_ReverbPreset");
}

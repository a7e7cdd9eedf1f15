#pragma once
#include "Kits/Audio/AudioKit.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Serialize/SerializeMacros.h"
#include "Runtime/Utilities/DynamicArray.h"

#include <string>
#include <utility>
#include <vector>

// One sound asset: its encoded data (stored bytes or a range of a resource file) become a
// kit sound when it loads; sources ask it for paused channels.
class AudioClip : public NamedObject
{
    REGISTER_DERIVED_CLASS(AudioClip, NamedObject)
    DECLARE_OBJECT_SERIALIZE(AudioClip)
public:
    AudioClip(BaseAllocator* allocator, ObjectCreationMode mode);
    ~AudioClip() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Awake(int awakeMode) override;
    void Reset() override;

    bool LoadSound();
    void ReleaseSound();
    FMOD::Channel* CreateChannel();
    bool IsReadyToPlay();
    void Reload();

    float GetLength() const;
    unsigned GetSampleCount() const;
    int GetFrequency() const { return m_Frequency; }
    int GetChannelCount() const { return m_Channels; }
    int GetBitsPerSample() const { return m_BitsPerSample; }
    FMOD_MODE GetSoundMode() const;
    FMOD::Sound* GetSound() const { return m_Sound; }
    bool Is3D() const { return m_3D; }
    int GetLoadState() const { return m_LoadState; }

    // The stored settings and data, as the data builder and tests give them.
    void SetFormat(int format) { m_Format = format; }
    void SetType(int type) { m_Type = type; }
    void Set3D(bool value) { m_3D = value; }
    void SetStream(int stream) { m_Stream = stream; }
    void SetAudioData(const void* bytes, size_t size);
    const DynamicArray<UInt8>& GetAudioData() const { return m_AudioData; }
    int GetType() const { return m_Type; }
    int GetStream() const { return m_Stream; }
    // Raw data: the channel count and rate the record names.
    void SetRawLayout(int channels, int frequency)
    {
        m_Channels = channels;
        m_Frequency = frequency;
    }

private:
    FMOD::Sound* CreateFMODSound();
    FMOD_CREATESOUNDEXINFO MakeCreationRecord() const;

    int m_Format;
    int m_Type;
    bool m_3D;
    bool m_UseHardware;
    int m_Stream;
    DynamicArray<UInt8> m_AudioData;

    int m_Frequency = 0;
    int m_Channels = 0;
    int m_BitsPerSample = 0;
    std::string m_StreamPath;
    UInt32 m_StreamOffset = 0;
    UInt32 m_StreamSize = 0;
    FMOD::Sound* m_Sound = nullptr;
    int m_LoadState = 3;
    std::vector<std::pair<FMOD::Sound*, FMOD::Channel*>> m_StreamInstances;
};

template<class TransferFunction>
void AudioClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Format, "m_Format", kNotEditableMask);
    transfer.Transfer(m_Type, "m_Type", kNotEditableMask);
    transfer.Transfer(m_3D, "m_3D", kNotEditableMask);
    transfer.Transfer(m_UseHardware, "m_UseHardware", kNotEditableMask);
    transfer.Align();
    transfer.Transfer(m_Stream, "m_Stream", kNotEditableMask);
    transfer.Transfer(m_AudioData, "m_AudioData");
    transfer.Align();
}

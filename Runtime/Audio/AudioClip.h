#pragma once
#include "Kits/Audio/AudioKit.h"
#include "Runtime/Audio/AudioDownload.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Serialize/SerializeMacros.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/DynamicArray.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

// One sound asset: its encoded data (stored bytes, a range of a resource file or a download)
// become a kit sound when it loads; sources ask it for paused channels.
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
    // Makes the clip stream from a download; false (the caller destroys the clip) for a URL
    // whose extension names no type the kit streams. The clip owns the adapter.
    bool InitStream(std::unique_ptr<AudioDownload> download);

    float GetLength() const;
    unsigned GetSampleCount() const;
    int GetFrequency() const { return m_Frequency; }
    int GetChannelCount() const { return m_Channels; }
    int GetBitsPerSample() const { return m_BitsPerSample; }
    FMOD_MODE GetSoundMode() const;
    FMOD::Sound* GetSound() const { return m_Sound; }
    bool Is3D() const { return m_3D; }
    int GetLoadState() const { return m_LoadState; }
    size_t GetStreamInstanceCount() const { return m_StreamInstances.size(); }
    AudioDownload* GetDownload() const { return m_Download.get(); }

    // The stored settings and data, as the data builder and tests give them.
    void SetFormat(int format) { m_Format = format; }
    void SetType(int type) { m_Type = type; }
    void Set3D(bool value) { m_3D = value; }
    void SetStream(int stream) { m_Stream = stream; }
    void SetUseHardware(bool value) { m_UseHardware = value; }
    void SetAudioData(const void* bytes, size_t size);
    const DynamicArray<UInt8>& GetAudioData() const { return m_AudioData; }
    int GetType() const { return m_Type; }
    int GetFormat() const { return m_Format; }
    int GetStream() const { return m_Stream; }
    void SetStreamRange(const std::string& path, UInt32 offset, UInt32 size)
    {
        m_StreamPath = path;
        m_StreamOffset = offset;
        m_StreamSize = size;
    }
    const std::string& GetStreamPath() const { return m_StreamPath; }
    // Raw data: the channel count and rate the record names.
    void SetRawLayout(int channels, int frequency)
    {
        m_Channels = channels;
        m_Frequency = frequency;
    }

    // The kit's file callbacks over a download (the name handed to the kit is the download).
    static FMOD_RESULT WWWStreamOpen(const char* name, int unicode, unsigned int* filesize, void** handle,
                                     void** userdata);
    static FMOD_RESULT WWWStreamClose(void* handle, void* userdata);
    static FMOD_RESULT WWWStreamRead(void* handle, void* buffer, unsigned int sizebytes, unsigned int* bytesread,
                                     void* userdata);
    static FMOD_RESULT WWWStreamSeek(void* handle, unsigned int pos, void* userdata);

private:
    FMOD::Sound* CreateFMODSound();
    FMOD::Sound* CreateSoundFromSource(bool freeData);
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
    std::unique_ptr<AudioDownload> m_Download;
    bool m_DownloadRetained = false;
    FMOD::Sound* m_Sound = nullptr;
    int m_LoadState = 3;
    std::vector<std::pair<FMOD::Sound*, FMOD::Channel*>> m_StreamInstances;
};

// "mp2" and "mp3" 13, "it" 10, "xm" 21, "s3m" 17, "mod" 12, "wav" 20, anything else 0.
int GetFMODSoundTypeFromExtension(const std::string& lowerCaseExtension);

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
    if constexpr (std::is_same_v<TransferFunction, BinaryReadTransfer>)
    {
        // A streamed clip keeps where its data lie in the file's resource image.
        if (m_Stream == 2)
        {
            transfer.SetActiveResourceImage(kStreamingResourceImage);
            UInt32 offset = 0, size = 0;
            std::string path;
            if (transfer.TransferResourceImage(offset, size, path))
            {
                SetStreamRange(path, offset, size);
                m_AudioData.clear();
                return;
            }
            transfer.SetActiveResourceImage(kResourceImageInactive);
        }
    }
    transfer.Transfer(m_AudioData, "m_AudioData");
    transfer.Align();
}

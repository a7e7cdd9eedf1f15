#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions.h"

#include <cstring>

AudioClip::AudioClip(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_Format(0), m_Type(0), m_3D(true), m_UseHardware(false), m_Stream(0)
{
}

AudioClip::~AudioClip()
{
    ReleaseSound();
}

void AudioClip::Reset()
{
    Super::Reset();
    m_Format = 0;
    m_Type = 0;
    m_3D = true;
    m_UseHardware = false;
    m_Stream = 0;
}

void AudioClip::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    if ((awakeMode & 4) == 0)
        LoadSound();
}

void AudioClip::SetAudioData(const void* bytes, size_t size)
{
    const UInt8* first = static_cast<const UInt8*>(bytes);
    m_AudioData.assign(first, first + size);
}

FMOD_MODE AudioClip::GetSoundMode() const
{
    FMOD_MODE mode = m_3D ? 0x4008052u : 0x400804Au;
    if (!m_StreamPath.empty())
        return mode | FMOD_CREATESTREAM;
    mode |= FMOD_OPENMEMORY;
    if (m_Stream == 1)
    {
        switch (m_Type)
        {
        case 22: case 13: case 9: case 20: case 2: case 10: case 21: case 17: case 12:
            mode |= FMOD_CREATECOMPRESSEDSAMPLE;
            break;
        default:
            mode |= FMOD_CREATESTREAM;
            break;
        }
    }
    if (m_Type == FMOD_SOUND_TYPE_RAW)
        mode |= FMOD_OPENRAW;
    return mode;
}

FMOD_CREATESOUNDEXINFO AudioClip::MakeCreationRecord() const
{
    FMOD_CREATESOUNDEXINFO exinfo;
    std::memset(&exinfo, 0, sizeof(exinfo));
    exinfo.cbsize = 124;
    exinfo.length = m_StreamPath.empty() ? UInt32(m_AudioData.size()) : m_StreamSize;
    exinfo.fileoffset = m_StreamPath.empty() ? 0 : m_StreamOffset;
    exinfo.numchannels = m_Channels;
    exinfo.defaultfrequency = m_Frequency;
    exinfo.format = FMOD_SOUND_FORMAT(m_Format);
    exinfo.suggestedsoundtype = FMOD_SOUND_TYPE(m_Type);
    return exinfo;
}

FMOD::Sound* AudioClip::CreateFMODSound()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr)
        return nullptr;
    const FMOD_MODE mode = GetSoundMode();
    if (!m_StreamPath.empty())
        return manager->CreateFMODSound(m_StreamPath.c_str(), MakeCreationRecord(), mode, m_UseHardware);
    if (m_AudioData.empty())
        return nullptr;
    FMOD::Sound* sound = manager->CreateFMODSound(m_AudioData.data(), MakeCreationRecord(), mode, m_UseHardware);
    // A sample holds its own decoded copy: the encoded bytes are not needed any more.
    if (sound != nullptr && (mode & FMOD_CREATESTREAM) == 0)
        m_AudioData.clear();
    return sound;
}

bool AudioClip::LoadSound()
{
    ReleaseSound();
    m_Sound = CreateFMODSound();
    if (m_Sound == nullptr)
        return false;
    m_LoadState = 0;
    const FMOD_MODE mode = GetSoundMode();
    if ((mode & FMOD_CREATESTREAM) != 0 && !m_UseHardware)
        m_StreamInstances.emplace_back(m_Sound, nullptr);
    m_Sound->getFormat(nullptr, nullptr, &m_Channels, &m_BitsPerSample);
    float frequency = 0;
    m_Sound->getDefaults(&frequency, nullptr, nullptr, nullptr);
    m_Frequency = int(frequency);
    if (m_UseHardware && (mode & FMOD_CREATESTREAM) != 0)
    {
        m_Sound->release();
        m_Sound = nullptr;
    }
    return true;
}

void AudioClip::ReleaseSound()
{
    if (m_StreamInstances.empty())
    {
        if (m_Sound != nullptr)
            m_Sound->release();
    }
    else
    {
        for (auto& instance : m_StreamInstances)
        {
            if (instance.second != nullptr)
                instance.second->stop();
            instance.first->release();
        }
        m_StreamInstances.clear();
    }
    m_Sound = nullptr;
}

FMOD::Channel* AudioClip::CreateChannel()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr)
        return nullptr;
    FMOD::Channel* channel = nullptr;
    const FMOD_MODE mode = GetSoundMode();
    if ((mode & FMOD_CREATESTREAM) == 0)
        channel = manager->PlayFMODSound(m_Sound, true);
    else if (m_UseHardware)
    {
        if (m_Sound != nullptr)
            m_Sound->release();
        const void* source = m_StreamPath.empty() ? static_cast<const void*>(m_AudioData.data()) : m_StreamPath.c_str();
        m_Sound = manager->CreateFMODSound(source, MakeCreationRecord(), mode, m_UseHardware);
        channel = manager->PlayFMODSound(m_Sound, true);
    }
    else
    {
        // A stream's sound plays on one channel at a time: an idle instance is reused.
        for (auto& instance : m_StreamInstances)
        {
            m_Sound = instance.first;
            if (instance.second == nullptr)
            {
                instance.second = manager->PlayFMODSound(instance.first, true);
                channel = instance.second;
                break;
            }
            bool paused = false;
            if (instance.second->getPaused(&paused) == FMOD_OK)
            {
                bool playing = false;
                instance.second->isPlaying(&playing);
                if (playing || paused)
                    continue;
                channel = instance.second;
                break;
            }
            FMOD::Channel* reused = instance.second;
            if (manager->GetFMODSystem()->playSound(-2, instance.first, true, &reused) == FMOD_OK)
                instance.second = reused;
            else
                instance.second = nullptr;
            channel = instance.second;
            break;
        }
        if (channel == nullptr)
        {
            const void* source =
                m_StreamPath.empty() ? static_cast<const void*>(m_AudioData.data()) : m_StreamPath.c_str();
            FMOD::Sound* sound = manager->CreateFMODSound(source, MakeCreationRecord(), mode, m_UseHardware);
            if (sound == nullptr)
                return nullptr;
            channel = manager->PlayFMODSound(sound, true);
            m_StreamInstances.emplace_back(sound, channel);
            m_Sound = sound;
        }
    }
    if (channel != nullptr)
        channel->setMode(m_3D ? FMOD_3D : FMOD_2D);
    return channel;
}

bool AudioClip::IsReadyToPlay()
{
    return true;
}

float AudioClip::GetLength() const
{
    if (m_Sound == nullptr)
        return 0;
    unsigned ms = 0;
    m_Sound->getLength(&ms, FMOD_TIMEUNIT_MS);
    return float(ms) / 1000.0f;
}

unsigned AudioClip::GetSampleCount() const
{
    if (m_Sound == nullptr)
        return 0;
    unsigned samples = 0;
    m_Sound->getLength(&samples, FMOD_TIMEUNIT_PCM);
    return samples;
}

void AudioClip::Reload()
{
    if (m_AudioData.empty() && IsPersistent())
        GetPersistentManager().ReloadFromDisk(this);
    LoadSound();
}

IMPLEMENT_CLASS(AudioClip)
IMPLEMENT_OBJECT_SERIALIZE(AudioClip)

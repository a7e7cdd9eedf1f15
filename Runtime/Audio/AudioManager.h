#pragma once
#include "Kits/Audio/AudioKit.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeMacros.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>
#include <string>

class AudioSource;
class AudioListener;
class AudioReverbZone;
class GameObject;

// The audio layer's global manager (context index 3): the one sound system with the master
// group and three groups of its own, the active audio components, the sound settings stored
// in "mainData", the audio update and fixed update of the player loop, the scheduled starts
// on the DSP clock and the pause state. Main thread only; the kit mixes on its own thread
// (or in System::update without a device).
class AudioDownload;

class AudioManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(AudioManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(AudioManager)
public:
    AudioManager(BaseAllocator* allocator, ObjectCreationMode mode);
    ~AudioManager() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Awake(int awakeMode) override;
    void Reset() override;

    bool InitFMOD();
    void CloseFMOD();
    void ReinitFMOD();

    void SetSpeakerMode(int mode);
    int GetSpeakerMode() const { return m_DefaultSpeakerMode; }
    int GetDriverSpeakerMode() const { return m_DriverSpeakerMode; }
    int GetActiveSpeakerMode() const { return m_ActiveSpeakerMode; }

    void SetVolume(float volume);
    float GetVolume() const { return m_ActiveVolume; }
    float GetStoredVolume() const { return m_Volume; }

    void SetPause(int state);
    bool GetPause() const { return m_PauseState != 0; }
    int GetPauseState() const { return m_PauseState; }

    void Update();
    void FixedUpdate();

    void SetListenerAttributes(const Vector3f& position, const Vector3f& velocity, const Vector3f& forward,
                               const Vector3f& up);
    AudioListener* GetActiveListener();
    static int GetAutomaticUpdateMode(GameObject* gameObject);

    // List maintenance.
    void AddSource(AudioSource& source);
    void RemoveSource(AudioSource& source);
    void ScheduleSource(AudioSource& source, uint64_t delay);
    void AddListener(AudioListener& listener);
    void RemoveListener(AudioListener& listener);
    void AddReverbZone(AudioReverbZone& zone);
    void RemoveReverbZone(AudioReverbZone& zone);

    // Sounds and channels for clips; each answers null on failure, with the kit's result
    // kept as the last error.
    FMOD::Sound* CreateFMODSound(const void* nameOrData, FMOD_CREATESOUNDEXINFO exinfo, FMOD_MODE mode,
                                 bool useHardware);
    // A stream over a download; the kit reads it through the clip's file callbacks.
    FMOD::Sound* CreateFMODSoundFromWWW(AudioDownload* download, bool is3D, int type, int format, int frequency,
                                        int channels);
    FMOD::Channel* PlayFMODSound(FMOD::Sound* sound, bool paused);

    static float RolloffCallback(FMOD::Channel* channel, float distance);
    static FMOD_RESULT SystemCallback(FMOD::System* system, FMOD_SYSTEM_CALLBACKTYPE type, void* data1, void* data2);

    FMOD::System* GetFMODSystem() const { return m_FMODSystem; }
    FMOD::ChannelGroup* GetMasterGroup() const { return m_MasterGroup; }
    FMOD::ChannelGroup* GetEffectsGroup() const { return m_EffectsGroup; }
    FMOD::ChannelGroup* GetBypassEffectsGroup() const { return m_BypassEffectsGroup; }
    FMOD::ChannelGroup* GetIgnoreVolumeGroup() const { return m_IgnoreVolumeGroup; }
    float GetRolloffScale() const { return m_RolloffScale; }
    float GetDopplerFactor() const { return m_DopplerFactor; }
    int GetDSPBufferSize() const { return m_DSPBufferSize; }
    unsigned GetDriverCaps() const { return m_DriverCaps; }
    const std::string& GetLastErrorString() const { return m_LastErrorString; }
    FMOD_RESULT GetLastFMODErrorResult() const { return m_LastFMODErrorResult; }

    // Settings as the data builder and tests set them (the system picks them up at awake).
    void SetDopplerFactor(float value) { m_DopplerFactor = value; }
    void SetRolloffScale(float value) { m_RolloffScale = value; }
    void SetDSPBufferSize(int value) { m_DSPBufferSize = value; }
    void SetStoredVolume(float value) { m_Volume = value; }
    void SetDefaultSpeakerMode(int value) { m_DefaultSpeakerMode = value; }

    List<AudioSource>& GetSources() { return m_Sources; }
    List<AudioSource>& GetPausedSources() { return m_PausedSources; }
    List<AudioSource>& GetScheduledSources() { return m_ScheduledSources; }
    List<AudioListener>& GetListeners() { return m_Listeners; }
    List<AudioReverbZone>& GetReverbZones() { return m_ReverbZones; }

private:
    bool InitOutput();
    // Keeps the result as the last error, logs the message with the kit's text and answers
    // whether the call succeeded.
    bool Check(FMOD_RESULT result, const char* message, int mode);

    float m_Volume;
    float m_SpeedOfSound;
    float m_DopplerFactor;
    int m_DefaultSpeakerMode;
    float m_RolloffScale;
    int m_DSPBufferSize;

    float m_ActiveVolume = 1;
    int m_PauseState = 0;
    List<AudioSource> m_Sources;
    List<AudioSource> m_PausedSources;
    List<AudioListener> m_Listeners;
    List<AudioSource> m_ScheduledSources;
    List<AudioReverbZone> m_ReverbZones;
    FMOD::System* m_FMODSystem = nullptr;
    FMOD::ChannelGroup* m_MasterGroup = nullptr;
    FMOD::ChannelGroup* m_EffectsGroup = nullptr;
    FMOD::ChannelGroup* m_BypassEffectsGroup = nullptr;
    FMOD::ChannelGroup* m_IgnoreVolumeGroup = nullptr;
    int m_ActiveSpeakerMode = 2;
    unsigned m_DriverCaps = 0;
    int m_DriverSpeakerMode = 2;
    std::string m_LastErrorString;
    FMOD_RESULT m_LastFMODErrorResult = FMOD_OK;
};

AudioManager& GetAudioManager();
AudioManager* GetAudioManagerPtr();

// The player's audio entries (the audio update, fixed update and pause).
void InstallAudio();
// Where the sound systems made from now on send their sound: without a window nothing is
// played in real time, and each audio update mixes one frame of the virtual clock; with a
// WAV path (either mode) that is written to the file instead of the device.
void SetAudioOutput(bool headless, const std::string& wavPath);
// The player settings' "Override IPod Music", which sit above this library; without a query
// it reads as off. The kit takes the session record built from it and ignores it.
void SetOverrideIPodMusicQuery(bool (*query)());

template<class TransferFunction>
void AudioManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Volume, "m_Volume", kDebugPropertyMask);
    transfer.Transfer(m_SpeedOfSound, "m_SpeedOfSound");
    transfer.Transfer(m_DopplerFactor, "Doppler Factor");
    transfer.TransferWithTypeString(m_DefaultSpeakerMode, "Default Speaker Mode", "SInt32");
    transfer.Transfer(m_RolloffScale, "Rolloff Scale");
    transfer.Transfer(m_DSPBufferSize, "iOS DSP Buffer Size");
}

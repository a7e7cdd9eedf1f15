#pragma once
#include "Kits/Audio/AudioKit.h"
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cmath>
#include <cstdint>
#include <vector>

class AudioListener;
class AudioLowPassFilter;

// Plays its clip at its game object: a paused channel from the clip, routed into the
// source's groups, started by the audio manager on the DSP clock, with one-shots beside it
// and its 3D attributes and distance curves pushed to every channel each step.
class AudioSource : public AudioBehaviour
{
    REGISTER_DERIVED_CLASS(AudioSource, AudioBehaviour)
    DECLARE_OBJECT_SERIALIZE(AudioSource)
public:
    // A one-shot's channel, owned by the source; its channel's user data is the record's
    // address with bit 0 set.
    struct OneShot
    {
        FMOD::Channel* channel;
        AudioClip* clip;
        float volumeScale;
        AudioSource* source;
    };

    AudioSource(BaseAllocator* allocator, ObjectCreationMode mode);
    ~AudioSource() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void InitializeClass();
    static void CleanupClass() {}

    void Awake(int awakeMode) override;
    void Reset() override;
    void CheckConsistency() override;
    void Deactivate(int mode) override;
    void Update() override;
    void FixedUpdate() override;
    // What every source's step reads alike: the audio manager works it out once per update
    // for all its sources.
    struct StepInputs
    {
        float inverseDeltaTime = 0;
        const AudioListener* listener = nullptr;  // the active one
    };
    static StepInputs CurrentStepInputs();
    // Update and FixedUpdate with those inputs.
    void UpdateStep(const StepInputs& inputs);
    void FixedUpdateStep(const StepInputs& inputs);
    void AddToManager() override;
    void RemoveFromManager() override;

    // Playing. The delay counts output samples (DSP-clock ticks).
    void Play(uint64_t delay = 0);
    void PlayOneShot(AudioClip& clip, float volumeScale);
    void Stop();
    void Pause();
    bool IsPlaying() const;
    // The sound system is closing.
    void Cleanup();
    void ApplyFilters();

    // Wave and spectrum taps of the main channel; without one the array is left unchanged.
    void GetSpectrumData(float* data, int count, int channelOffset, FMOD_DSP_FFT_WINDOW window);
    void GetOutputData(float* data, int count, int channelOffset);

    // Settings.
    AudioClip* GetAudioClip() const;
    void SetAudioClip(AudioClip* clip);
    float GetVolume() const { return m_Volume; }
    // Inline, as the kit's volume call is: scripts set it every frame.
    void SetVolume(float volume)
    {
        if (!(volume >= 0.0f && volume <= 1.0f)) [[unlikely]]
        {
            if (!std::isfinite(volume))
                return;
            volume = volume < 0.0f ? 0.0f : 1.0f;
        }
        SetVolumeInRange(volume);
    }
    // A volume in [0, 1]. Sources live on the main thread, which starts the channels.
    void SetVolumeInRange(float volume)
    {
        m_Volume = volume;
        if (m_Channel != nullptr)
            m_Channel->setVolumeOnMainThread(volume);
        if (!m_OneShots.empty())
            SetOneShotVolumes();
    }
    float GetPitch() const { return m_Pitch; }
    void SetPitch(float pitch);
    float GetPan() const { return m_Pan; }
    void SetPan(float pan);
    float GetMinDistance() const { return m_MinDistance; }
    void SetMinDistance(float distance);
    float GetMaxDistance() const { return m_MaxDistance; }
    void SetMaxDistance(float distance);
    bool GetMute() const { return m_Mute; }
    void SetMute(bool mute);
    int GetPriority() const { return m_Priority; }
    void SetPriority(int priority);
    float GetDopplerLevel() const { return m_DopplerLevel; }
    void SetDopplerLevel(float level);
    bool GetLoop() const { return m_Loop; }
    void SetLoop(bool loop);
    bool GetIgnoreListenerVolume() const { return m_IgnoreListenerVolume; }
    void SetIgnoreListenerVolume(bool ignore);
    bool GetBypassEffects() const { return m_BypassEffects; }
    void SetBypassEffects(bool bypass);
    float GetPanLevel() const;
    void SetPanLevel(float level);
    float GetSpread() const;
    void SetSpread(float spread);
    bool GetPlayOnAwake() const { return m_PlayOnAwake; }
    void SetPlayOnAwake(bool value) { m_PlayOnAwake = value; }
    int GetRolloffMode() const { return m_RolloffMode; }
    void SetRolloffMode(int mode) { m_RolloffMode = mode; }
    int GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }
    void SetVelocityUpdateMode(int mode) { m_VelocityUpdateMode = mode; }

    float GetTime() const;
    void SetTime(float seconds);
    unsigned GetTimeSamples() const;
    void SetTimeSamples(unsigned samples);

    const AnimationCurve& GetCustomRolloffCurve() const { return m_RolloffCustomCurve; }
    AnimationCurve& GetCustomRolloffCurve() { return m_RolloffCustomCurve; }
    AnimationCurve& GetPanLevelCurve() { return m_PanLevelCustomCurve; }
    AnimationCurve& GetSpreadCurve() { return m_SpreadCustomCurve; }

    // What the audio manager reads and links.
    FMOD::Channel* GetChannel() const { return m_Channel; }
    const std::vector<OneShot*>& GetOneShots() const { return m_OneShots; }
    FMOD::ChannelGroup* GetDryGroup() const { return m_DryGroup; }
    FMOD::ChannelGroup* GetWetGroup() const { return m_WetGroup; }
    uint64_t GetScheduledDelay() const { return m_ScheduledDelay; }
    void SetScheduledDelay(uint64_t delay) { m_ScheduledDelay = delay; }
    bool GetPausedFlag() const { return m_Paused; }
    ListNode<AudioSource>& GetSourceNode() { return m_SourceNode; }
    ListNode<AudioSource>& GetScheduleNode() { return m_ScheduleNode; }

private:
    static void PlayOnAwakeCallback(Object* object, void* userData);
    void DidAddComponent();
    void AssignChannelGroup(FMOD::Channel* channel);
    void ApplyChannelProperties();
    void SetOneShotVolumes();
    void ApplyChannelProperties(FMOD::Channel* channel, float volumeScale, bool isOneShot, AudioClip* clip);
    void UpdateChannels(const StepInputs& inputs);
    void UpdateOneShots(const StepInputs& inputs);
    // keepPosition: the place becomes the one the next step's velocity starts from.
    bool UpdateChannel3D(FMOD::Channel* channel, const StepInputs& inputs, bool keepPosition = true);
    void KeepStepPosition();
    bool PlaceChannel(FMOD::Channel* channel, const Vector3f& position, const Vector3f& velocity);
    void UpdateLowPass(AudioLowPassFilter& lowPass, const Vector3f& position, const Vector3f& listener);
    void ReleaseGroups();
    void StopOneShots();
    void ResolveVelocityUpdateMode()
    {
        if (m_VelocityUpdateMode == 0) [[unlikely]]
            ResolveAutomaticVelocityUpdateMode();
    }
    void ResolveAutomaticVelocityUpdateMode();

    // What the per-step update and the rolloff callback read of every playing source, kept
    // together in the object's first lines.
    ListNode<AudioSource> m_SourceNode;
    FMOD::Channel* m_Channel = nullptr;
    std::vector<OneShot*> m_OneShots;
    int m_VelocityUpdateMode = 0;
    Vector3f m_LastPosition = Vector3f(0, 0, 0);
    // The pan level and spread last given to the main channel (a channel, not a one-shot's):
    // the curves' values change far less often than the position, so they go to the kit
    // only when they differ.
    FMOD::Channel* m_Pushed3DChannel = nullptr;
    float m_PushedPanLevel = 0, m_PushedSpread = 0;
    // Likewise the place and velocity last given to the main channel.
    FMOD::Channel* m_PlacedChannel = nullptr;
    Vector3f m_PlacedPosition = Vector3f(0, 0, 0), m_PlacedVelocity = Vector3f(0, 0, 0);
    float m_MinDistance;
    float m_MaxDistance;
    int m_RolloffMode;
    PPtr<AudioClip> m_AudioClip;

    bool m_PlayOnAwake;
    float m_Volume;
    float m_Pitch;
    bool m_Loop;
    bool m_Mute;
    int m_Priority;
    float m_DopplerLevel;
    float m_Pan;
    bool m_BypassEffects;
    AnimationCurve m_RolloffCustomCurve;
    AnimationCurve m_PanLevelCustomCurve;
    AnimationCurve m_SpreadCustomCurve;

    FMOD::ChannelGroup* m_DryGroup = nullptr;
    FMOD::ChannelGroup* m_WetGroup = nullptr;
    bool m_IgnoreListenerVolume = false;
    unsigned m_SamplePosition = 0;
    bool m_Paused = true;
    uint64_t m_ScheduledDelay = 0;
    float m_ConeInside = 360, m_ConeOutside = 360, m_ConeOutsideVolume = 1;
    ListNode<AudioSource> m_ScheduleNode;
};

template<class TransferFunction>
void AudioSource::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_AudioClip, "m_audioClip", kDontRemapPPtrMask);
    transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake", kDebugPropertyMask);
    transfer.Align();
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_Pitch, "m_Pitch");
    transfer.Transfer(m_Loop, "Loop");
    transfer.Transfer(m_Mute, "Mute");
    transfer.Align();
    transfer.Transfer(m_Priority, "Priority");
    transfer.Transfer(m_DopplerLevel, "DopplerLevel");
    transfer.Transfer(m_MinDistance, "MinDistance");
    transfer.Transfer(m_MaxDistance, "MaxDistance");
    transfer.Transfer(m_Pan, "Pan2D");
    transfer.TransferWithTypeString(m_RolloffMode, "rolloffMode", "SInt32");
    transfer.Transfer(m_BypassEffects, "BypassEffects");
    transfer.Align();
    transfer.Transfer(m_RolloffCustomCurve, "rolloffCustomCurve");
    transfer.Transfer(m_PanLevelCustomCurve, "panLevelCustomCurve");
    transfer.Transfer(m_SpreadCustomCurve, "spreadCustomCurve");
}

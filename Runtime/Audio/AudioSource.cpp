/*
 * Plays a clip on one main channel and further clips as one-shots, and keeps them placed in 3D
 * space. Play and PlayOneShot take a channel from the clip, route it to a group, push settings and
 * position, and only then start it or hand it to the manager. UpdateStep and FixedUpdateStep lead
 * to the same channel update, and the velocity mode lets just one of them do it. That update also
 * drops channels whose handle has died. Stop ends all sound and releases the groups, which the
 * next start makes again.
 */
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioLowPassFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
FMOD_VECTOR ToKit(const Vector3f& v)
{
    return FMOD_VECTOR{v.x, v.y, v.z};
}

// The value of a distance curve: its one key's value, else the curve at d within its keys.
float CurveAtDistance(const AnimationCurve& curve, float d)
{
    if (curve.GetKeyCount() == 1)
        return curve.GetKey(0).value;
    if (curve.GetKeyCount() == 0)
        return 0;
    const AnimationCurve::Range range = curve.GetRange();
    // The inner std::max keeps the upper bound from falling below the lower one, which std::clamp
    // requires.
    return curve.EvaluateDirect(std::clamp(d, range.first, std::max(range.first, range.second)));
}

// The listener distance for the distance curves, worked out on first need: a curve of
// fewer than two keys holds at every distance, and the usual source has only those.
class LazyDistance
{
public:
    // Keeps references, so both vectors have to outlive this object.
    LazyDistance(const Vector3f& position, const Vector3f& listener) : m_Position(position), m_Listener(listener) {}
    float At(const AnimationCurve& curve)
    {
        const int keys = curve.GetKeyCount();
        // The usual case: a single key needs neither the distance nor its square root.
        if (keys == 1) [[likely]]
            return curve.GetKey(0).value;
        return keys == 0 ? 0.0f : Along(curve);
    }

private:
    // Out of line, so that the step of a source whose curves hold one key keeps no more
    // registers than it needs.
    [[gnu::noinline]] float Along(const AnimationCurve& curve)
    {
        // A magnitude is never negative, so -1 can mark the distance as not worked out yet. Later
        // curves of the same step reuse it.
        if (m_Distance < 0)
            m_Distance = Magnitude(m_Position - m_Listener);
        return CurveAtDistance(curve, m_Distance);
    }

    const Vector3f& m_Position;
    const Vector3f& m_Listener;
    float m_Distance = -1;
};

bool SameBits(const Vector3f& a, const Vector3f& b)
{
    // Compares bits, not values: a NaN equals the same NaN, while 0 and -0 differ, which at worst
    // sends an unchanged place once more.
    return std::memcmp(&a, &b, sizeof(Vector3f)) == 0;
}

// A finite value, or the old one: what data and callers may not push into the mix.
float Finite(float value, float old)
{
    return std::isfinite(value) ? value : old;
}
}

AudioSource::AudioSource(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode),
      m_SourceNode(this),
      m_MinDistance(1),
      m_MaxDistance(500),
      m_RolloffMode(0),
      m_PlayOnAwake(true),
      m_Volume(1),
      m_Pitch(1),
      m_Loop(false),
      m_Mute(false),
      m_Priority(128),
      m_DopplerLevel(1),
      m_Pan(0),
      m_BypassEffects(false),
      m_ScheduleNode(this)
{
    // A pan level of 1 at every distance makes the sound fully 3D, and a spread of 0 keeps it a
    // point.
    m_PanLevelCustomCurve.InitWithSingleKey(1);
    m_SpreadCustomCurve.InitWithSingleKey(0);
}

AudioSource::~AudioSource()
{
    // Ends the channels first, as they carry pointers to this source and its one-shots as user
    // data.
    Stop();
    ReleaseGroups();
    m_SourceNode.RemoveFromList();
    m_ScheduleNode.RemoveFromList();
}

void AudioSource::InitializeClass()
{
    // Lets the source hear that a component was added to its object, so a new filter can join the
    // wet group.
    REGISTER_MESSAGE_VOID(AudioSource, kDidAddComponent, DidAddComponent);
}

void AudioSource::DidAddComponent()
{
    // Does nothing until a wet group exists; AssignChannelGroup runs the same step when it makes
    // one.
    ApplyFilters();
}

void AudioSource::Reset()
{
    // Changes the fields only; live channels get them at the next ApplyChannelProperties.
    Super::Reset();
    m_PlayOnAwake = true;
    m_Volume = 1;
    m_Pitch = 1;
    m_Loop = false;
    m_Mute = false;
    m_Priority = 128;
    m_DopplerLevel = 1;
    m_MinDistance = 1;
    m_MaxDistance = 500;
    m_Pan = 0;
    m_RolloffMode = 0;
    m_BypassEffects = false;
    m_PanLevelCustomCurve.InitWithSingleKey(1);
    m_SpreadCustomCurve.InitWithSingleKey(0);
    m_ConeInside = m_ConeOutside = 360;
    m_ConeOutsideVolume = 1;
}

void AudioSource::CheckConsistency()
{
    Super::CheckConsistency();
    // Values that are not numbers become the defaults; the rest are clamped.
    m_Volume = std::clamp(Finite(m_Volume, 1), 0.0f, 1.0f);
    m_Priority = std::clamp(m_Priority, 0, 255);
    m_Pitch = std::clamp(Finite(m_Pitch, 1), -3.0f, 3.0f);
    m_DopplerLevel = std::clamp(Finite(m_DopplerLevel, 1), 0.0f, 5.0f);
    m_MinDistance = std::max(Finite(m_MinDistance, 1), 0.0f);
    // The minimum is settled on the line before, so the maximum can be held at or above it: 10 and
    // 5 become 10 and 10.
    m_MaxDistance = std::max(Finite(m_MaxDistance, 500), m_MinDistance);
    m_Pan = std::clamp(Finite(m_Pan, 0), -1.0f, 1.0f);
    for (AnimationCurve* curve : {&m_PanLevelCustomCurve, &m_SpreadCustomCurve})
    {
        // Makes sure that each curve has a key. The value of a single key is held to 0 to 1;
        // curves with more keys stay as stored.
        if (curve->GetKeyCount() == 0)
            curve->InitWithSingleKey(1);
        else if (curve->GetKeyCount() == 1)
            curve->InitWithSingleKey(std::clamp(Finite(curve->GetKey(0).value, 1), 0.0f, 1.0f));
    }
}

void AudioSource::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    ApplyChannelProperties();
    // Starts the velocity measurement at the present place. Otherwise a source loaded at x = 100
    // with a last position of 0 would seem to move at 5000 units a second in a step of 0.02 s.
    if (IsActive() && (awakeMode & 0xD) != 0)
        if (Transform* transform = QueryComponent<Transform>())
            m_LastPosition = transform->GetPosition();
}

void AudioSource::Deactivate(int mode)
{
    // On a level switch neither the base class nor Stop runs, so a playing source keeps its
    // channel.
    if (mode == kLevelSwitchDeactivate)
        return;
    Super::Deactivate(mode);
    Stop();
}

void AudioSource::AddToManager()
{
    if (!m_PlayOnAwake)
        return;
    // Playback is put off to a delayed call and not started here. The source also joins no manager
    // list yet; that comes with ScheduleSource or AddSource.
    if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
        calls->ScheduleCall(&AudioSource::PlayOnAwakeCallback, PPtr<Object>(this), -10.0f, nullptr, 0.0f, nullptr, 6);
}

void AudioSource::RemoveFromManager()
{
    Stop();
}

void AudioSource::PlayOnAwakeCallback(Object* object, void*)
{
    AudioSource* source = static_cast<AudioSource*>(object);
    // Everything is tested again because the source may have been destroyed, disabled, started or
    // reconfigured since the call was scheduled.
    if (source != nullptr && !source->IsPlaying() && source->IsActive() && source->m_PlayOnAwake)
        source->Play(0);
}

AudioClip* AudioSource::GetAudioClip() const
{
    return m_AudioClip;
}

// --- Playing --------------------------------------------------------------------------------

void AudioSource::Play(uint64_t delay)
{
    // Paused one-shots resume in any case, even when the source has no clip of its own to play.
    for (OneShot* shot : m_OneShots)
        shot->channel->setPaused(false);
    AudioClip* clip = m_AudioClip;
    AudioManager* manager = GetAudioManagerPtr();
    if (clip == nullptr || manager == nullptr || !clip->IsReadyToPlay())
        return;
    // An existing channel is either paused, and then continues where it stood, or running, and
    // then is started over.
    if (m_Channel != nullptr)
    {
        bool paused = false;
        if (m_Channel->getPaused(&paused) == FMOD_OK && paused)
        {
            // A resume: at once, so a start the audio update had still to schedule is dropped.
            ApplyChannelProperties();
            m_Channel->setPaused(false);
            m_Paused = false;
            m_ScheduleNode.RemoveFromList();
            manager->AddSource(*this);
            return;
        }
        // Also ends the one-shots and releases the groups; AssignChannelGroup below makes new
        // ones.
        Stop();
    }
    m_Channel = clip->CreateChannel();
    // A new channel gets everything: a handle of a system made again may repeat an old one.
    m_Pushed3DChannel = m_PlacedChannel = nullptr;
    // Comes before the null test, which it allows: without a channel it only makes the groups.
    AssignChannelGroup(m_Channel);
    if (m_Channel == nullptr)
        return;
    // The untagged pointer stands for the source itself; one-shots set the lowest bit to be told
    // apart.
    m_Channel->setUserData(this);
    ApplyChannelProperties();
    // Places the channel before it can be heard, so its first mixed block already has the right
    // position and pan level.
    UpdateChannel3D(m_Channel, CurrentStepInputs());
    // Begins at the position set while no channel existed, which is 0 samples unless a caller
    // chose another.
    m_Channel->setPosition(m_SamplePosition, FMOD_TIMEUNIT_PCM);
    // The manager performs the start, so the delay is passed on and the channel is not unpaused
    // here.
    manager->ScheduleSource(*this, delay);
    // Cleared here so that IsPlaying answers true while the start is still pending.
    m_Paused = false;
}

void AudioSource::PlayOneShot(AudioClip& clip, float volumeScale)
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || !clip.IsReadyToPlay())
        return;
    // The source owns the record; it is deleted when the one-shot ends or the source stops.
    OneShot* shot = new OneShot{clip.CreateChannel(), &clip, volumeScale, this};
    AssignChannelGroup(shot->channel);
    // No channel could be had, so the record is dropped before anything refers to it.
    if (shot->channel == nullptr)
    {
        delete shot;
        return;
    }
    // The allocation is aligned to at least the size of a pointer, so its lowest bit is free to
    // mark a one-shot: 0x1000 is stored as 0x1001. A reader has to clear the bit before using the
    // pointer.
    shot->channel->setUserData(reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(shot) | 1));
    if (Transform* transform = QueryComponent<Transform>())
    {
        const FMOD_VECTOR position = ToKit(transform->GetPosition());
        // Starts without velocity and so without a Doppler shift; the next update supplies the
        // real one.
        const FMOD_VECTOR still = {0, 0, 0};
        shot->channel->set3DAttributes(&position, &still);
    }
    // Has to precede ApplyChannelProperties, which reaches the new shot only through this list.
    m_OneShots.push_back(shot);
    ApplyChannelProperties();
    // Unpaused last, once volume, pitch, group and place are set.
    shot->channel->setPaused(false);
    manager->AddSource(*this);
}

void AudioSource::StopOneShots()
{
    // The records are deleted in the loop, so the list holds dangling pointers until it is cleared
    // below.
    for (OneShot* shot : m_OneShots)
    {
        shot->channel->stop();
        delete shot;
    }
    m_OneShots.clear();
}

void AudioSource::ReleaseGroups()
{
    if (m_WetGroup != nullptr)
        m_WetGroup->release();
    if (m_DryGroup != nullptr)
        m_DryGroup->release();
    // Null pointers tell AssignChannelGroup to make the groups again.
    m_WetGroup = m_DryGroup = nullptr;
}

void AudioSource::Stop()
{
    // Under the kit's lock, so the mixer never holds a channel of a source going away.
    AudioManager* manager = GetAudioManagerPtr();
    FMOD::System* system = manager != nullptr ? manager->GetFMODSystem() : nullptr;
    if (system != nullptr)
        system->lockDSP();
    if (m_Channel != nullptr)
        m_Channel->stop();
    // Cleared under the lock as well, so no later call uses the stopped handle.
    m_Channel = nullptr;
    StopOneShots();
    if (system != nullptr)
        system->unlockDSP();
    // Follows the channels, so no group is released while this source still plays into it.
    ReleaseGroups();
    if (manager != nullptr)
        manager->RemoveSource(*this);
    else
    {
        // Without a manager the nodes unlink themselves, so no list keeps a pointer to this
        // source.
        m_ScheduleNode.RemoveFromList();
        m_SourceNode.RemoveFromList();
    }
}

void AudioSource::Pause()
{
    // Remembered apart from the channel's own flag, because a channel waiting for its scheduled
    // start is paused too.
    m_Paused = true;
    if (m_Channel != nullptr)
        m_Channel->setPaused(true);
    for (OneShot* shot : m_OneShots)
        shot->channel->setPaused(true);
}

bool AudioSource::IsPlaying() const
{
    if (m_Channel == nullptr)
        return false;
    bool playing = false, paused = false;
    m_Channel->isPlaying(&playing);
    // An error here means the handle no longer names a channel, so the sound is over.
    if (m_Channel->getPaused(&paused) != FMOD_OK)
        return false;
    // Not paused by a caller: a valid channel counts as playing even if it still waits for its
    // scheduled start.
    if (!m_Paused)
        return true;
    return playing && !paused;
}

void AudioSource::Cleanup()
{
    Stop();
    // The filters give up their DSPs only after Stop, when no channel of this source runs through
    // them.
    if (GameObject* gameObject = GetGameObjectPtr())
        ForEachAudioFilter(*gameObject, [](AudioFilter& filter) { filter.ReleaseDSP(); });
    ReleaseGroups();
}

void AudioSource::AssignChannelGroup(FMOD::Channel* channel)
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->GetFMODSystem() == nullptr)
        return;
    FMOD::System* system = manager->GetFMODSystem();
    // Groups are made on first need. The dry group hangs below the manager's bypass group and the
    // wet group below its effects group.
    if (m_DryGroup == nullptr)
    {
        system->createChannelGroup("Dry Group", &m_DryGroup);
        if (m_DryGroup != nullptr && manager->GetBypassEffectsGroup() != nullptr)
        {
            const FMOD_RESULT result = manager->GetBypassEffectsGroup()->addGroup(m_DryGroup);
            if (result != FMOD_OK)
                ErrorString(FMOD_ErrorString(result));
        }
    }
    if (m_WetGroup == nullptr)
    {
        FMOD_RESULT result = system->createChannelGroup("Wet Group", &m_WetGroup);
        if (result != FMOD_OK)
            ErrorString(FMOD_ErrorString(result));
        if (m_WetGroup != nullptr && manager->GetEffectsGroup() != nullptr)
        {
            result = manager->GetEffectsGroup()->addGroup(m_WetGroup);
            if (result != FMOD_OK)
                ErrorString(FMOD_ErrorString(result));
        }
        // The filters' DSPs sit on the wet group, so a new group has to be given them again.
        ApplyFilters();
    }
    if (channel == nullptr)
        return;
    // Ignoring the listener volume wins over bypassing effects: with both set, the channel goes to
    // the ignore-volume group and misses this object's filters.
    if (m_IgnoreListenerVolume)
        channel->setChannelGroup(manager->GetIgnoreVolumeGroup());
    else if (m_BypassEffects)
        channel->setChannelGroup(m_DryGroup);
    else
        channel->setChannelGroup(m_WetGroup);
}

void AudioSource::ApplyFilters()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (m_WetGroup == nullptr || gameObject == nullptr)
        return;
    // Every filter of the object ends on the wet group, in component order.
    ForEachAudioFilter(*gameObject, [&](AudioFilter& filter) {
        FMOD::DSP* dsp = filter.GetDSP();
        if (dsp == nullptr)
            return;
        // Taken off before it is added, so a repeated call does not attach a DSP twice and the
        // order is rebuilt from the components.
        FMOD_RESULT result = dsp->remove();
        if (result != FMOD_OK)
            ErrorStringObject(FMOD_ErrorString(result), this);
        result = m_WetGroup->addDSP(dsp);
        if (result != FMOD_OK)
            ErrorStringObject(FMOD_ErrorString(result), this);
    });
}

// --- Settings -------------------------------------------------------------------------------

void AudioSource::ApplyChannelProperties(FMOD::Channel* channel, float volumeScale, bool isOneShot, AudioClip* clip)
{
    channel->set3DConeSettings(m_ConeInside, m_ConeOutside, m_ConeOutsideVolume);
    channel->setPriority(m_Priority);
    channel->set3DDopplerLevel(m_DopplerLevel);
    channel->set3DMinMaxDistance(m_MinDistance, m_MaxDistance);
    channel->setPan(m_Pan);
    // Pitch scales the clip's own rate: 1.5 on a 44100 Hz clip gives 66150 Hz. Without a clip the
    // channel keeps its frequency.
    if (clip != nullptr)
        channel->setFrequency(m_Pitch * float(clip->GetFrequency()));
    // The scale is 1 for the main channel. A one-shot multiplies its own: volume 0.5 with scale
    // 0.8 plays at 0.4.
    channel->setVolume(m_Volume * volumeScale);
    // One-shots never loop, since a looping one would not end by itself and its record would stay.
    channel->setMode(m_Loop && !isOneShot ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF);
    channel->setMute(m_Mute);
}

void AudioSource::ApplyChannelProperties()
{
    AudioClip* clip = m_AudioClip;
    if (m_Channel != nullptr)
        ApplyChannelProperties(m_Channel, 1, false, clip);
    // Each one-shot uses its own clip's rate, which may differ from that of the source's clip.
    for (OneShot* shot : m_OneShots)
        ApplyChannelProperties(shot->channel, shot->volumeScale, true, shot->clip);
    // Bypass effects last: it assigns the groups again.
    if (m_Channel != nullptr)
        AssignChannelGroup(m_Channel);
    for (OneShot* shot : m_OneShots)
        AssignChannelGroup(shot->channel);
    // Sets the dimension of the main channel from its clip, in a call of its own after the loop
    // mode.
    if (clip != nullptr && m_Channel != nullptr)
        m_Channel->setMode(clip->Is3D() ? FMOD_3D : FMOD_2D);
}

void AudioSource::SetAudioClip(AudioClip* clip)
{
    // Setting the same clip again must not interrupt it.
    if (m_AudioClip == PPtr<AudioClip>(clip))
        return;
    m_AudioClip = clip;
    // Ends only the main channel. One-shots play on, and the new clip is heard after the next
    // Play.
    if (m_Channel != nullptr)
    {
        m_Channel->stop();
        m_Channel = nullptr;
    }
}

void AudioSource::SetOneShotVolumes()
{
    // Keeps each shot's own scale when the source's volume changes.
    for (OneShot* shot : m_OneShots)
        shot->channel->setVolume(m_Volume * shot->volumeScale);
}

void AudioSource::SetPitch(float pitch)
{
    if (!std::isfinite(pitch))
        return;
    m_Pitch = pitch;
    AudioClip* clip = m_AudioClip;
    if (m_Channel != nullptr && clip != nullptr)
        m_Channel->setFrequency(m_Pitch * float(clip->GetFrequency()));
    // A one-shot is scaled from its own clip: pitch 2 on 22050 Hz gives 44100 Hz.
    for (OneShot* shot : m_OneShots)
        shot->channel->setFrequency(m_Pitch * float(shot->clip->GetFrequency()));
}

void AudioSource::SetPan(float pan)
{
    if (!std::isfinite(pan))
        return;
    m_Pan = std::clamp(pan, -1.0f, 1.0f);
    if (m_Channel != nullptr)
    {
        m_Channel->setPan(pan);
        // The kit's answer becomes the stored value, and the one-shots below follow it.
        m_Channel->getPan(&m_Pan);
    }
    for (OneShot* shot : m_OneShots)
        shot->channel->setPan(m_Pan);
}

void AudioSource::SetMinDistance(float distance)
{
    if (!std::isfinite(distance))
        return;
    m_MinDistance = std::max(distance, 0.0f);
    if (m_Channel != nullptr)
    {
        // The pair sent is always ordered: a minimum of 600 with a stored maximum of 500 goes out
        // as 600 and 600. Reading it back then updates both fields.
        m_Channel->set3DMinMaxDistance(m_MinDistance, std::max(m_MaxDistance, m_MinDistance));
        m_Channel->get3DMinMaxDistance(&m_MinDistance, &m_MaxDistance);
    }
    for (OneShot* shot : m_OneShots)
        shot->channel->set3DMinMaxDistance(m_MinDistance, m_MaxDistance);
}

void AudioSource::SetMaxDistance(float distance)
{
    if (!std::isfinite(distance))
        return;
    // Held at or above the minimum, so a request for 5 with a minimum of 10 stores 10.
    m_MaxDistance = std::max(distance, m_MinDistance);
    if (m_Channel != nullptr)
    {
        m_Channel->set3DMinMaxDistance(m_MinDistance, m_MaxDistance);
        m_Channel->get3DMinMaxDistance(&m_MinDistance, &m_MaxDistance);
    }
    for (OneShot* shot : m_OneShots)
        shot->channel->set3DMinMaxDistance(m_MinDistance, m_MaxDistance);
}

void AudioSource::SetMute(bool mute)
{
    m_Mute = mute;
    if (m_Channel != nullptr)
    {
        m_Channel->setMute(mute);
        // Reads back what the channel took, so the field and the one-shots agree with it.
        m_Channel->getMute(&m_Mute);
    }
    for (OneShot* shot : m_OneShots)
        shot->channel->setMute(m_Mute);
}

void AudioSource::SetPriority(int priority)
{
    // Out-of-range values are clamped and not refused: 300 becomes 255.
    m_Priority = std::clamp(priority, 0, 255);
    if (m_Channel != nullptr)
    {
        m_Channel->setPriority(m_Priority);
        m_Channel->getPriority(&m_Priority);
    }
    for (OneShot* shot : m_OneShots)
        shot->channel->setPriority(m_Priority);
}

void AudioSource::SetDopplerLevel(float level)
{
    // A value that is not finite is ignored and the old level stays.
    if (!std::isfinite(level))
        return;
    m_DopplerLevel = std::clamp(level, 0.0f, 5.0f);
    if (m_Channel != nullptr)
    {
        m_Channel->set3DDopplerLevel(m_DopplerLevel);
        m_Channel->get3DDopplerLevel(&m_DopplerLevel);
    }
    for (OneShot* shot : m_OneShots)
        shot->channel->set3DDopplerLevel(m_DopplerLevel);
}

void AudioSource::SetLoop(bool loop)
{
    m_Loop = loop;
    if (m_Channel != nullptr)
        m_Channel->setMode(loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF);
    // Keeps the one-shots from looping whatever the source's setting.
    for (OneShot* shot : m_OneShots)
        shot->channel->setMode(FMOD_LOOP_OFF);
}

void AudioSource::SetIgnoreListenerVolume(bool ignore)
{
    m_IgnoreListenerVolume = ignore;
    // Moves the live channels to another group without restarting them.
    if (m_Channel != nullptr)
        AssignChannelGroup(m_Channel);
    for (OneShot* shot : m_OneShots)
        AssignChannelGroup(shot->channel);
}

void AudioSource::SetBypassEffects(bool bypass)
{
    m_BypassEffects = bypass;
    // The choice between the wet and dry group is made in AssignChannelGroup, where the
    // ignore-volume setting still comes first.
    if (m_Channel != nullptr)
        AssignChannelGroup(m_Channel);
    for (OneShot* shot : m_OneShots)
        AssignChannelGroup(shot->channel);
}

float AudioSource::GetPanLevel() const
{
    // Reports the first key only; a curve with several keys has other levels at other distances.
    return m_PanLevelCustomCurve.GetKeyCount() > 0 ? m_PanLevelCustomCurve.GetKey(0).value : 0.0f;
}

void AudioSource::SetPanLevel(float level)
{
    if (!std::isfinite(level))
        return;
    // Replaces the whole curve, so any distance-dependent keys are lost. The channel gets the
    // level at its next update.
    m_PanLevelCustomCurve.InitWithSingleKey(std::clamp(level, 0.0f, 1.0f));
}

float AudioSource::GetSpread() const
{
    // The curve holds a fraction of a full circle, so 0.25 reads as 90 degrees.
    return (m_SpreadCustomCurve.GetKeyCount() > 0 ? m_SpreadCustomCurve.GetKey(0).value : 0.0f) * 360.0f;
}

void AudioSource::SetSpread(float spread)
{
    if (!std::isfinite(spread))
        return;
    // Clamped in degrees and stored as a fraction: 90 becomes 0.25, and 400 becomes 1.
    m_SpreadCustomCurve.InitWithSingleKey(std::clamp(spread, 0.0f, 360.0f) / 360.0f);
}

// --- Time -----------------------------------------------------------------------------------

float AudioSource::GetTime() const
{
    // A live channel knows the real position, in milliseconds: 1500 reads as 1.5 seconds.
    if (m_Channel != nullptr)
    {
        unsigned ms = 0;
        m_Channel->getPosition(&ms, FMOD_TIMEUNIT_MS);
        return float(ms) / 1000.0f;
    }
    AudioClip* clip = m_AudioClip;
    // Without a channel the stored start position answers: 22050 samples at 44100 Hz are 0.5
    // seconds. The rate is tested to avoid a division by zero.
    if (clip != nullptr && clip->GetFrequency() > 0)
        return float(m_SamplePosition) / float(clip->GetFrequency());
    return 0;
}

void AudioSource::SetTime(float seconds)
{
    // Negative and non-finite times mean the beginning.
    if (!std::isfinite(seconds) || seconds < 0)
        seconds = 0;
    if (m_Channel != nullptr)
    {
        // Limited to the largest 32-bit value before the cast, because converting a larger
        // floating-point number to unsigned is undefined. 1.5 seconds is sent as 1500 ms.
        m_Channel->setPosition(unsigned(std::min(double(seconds) * 1000.0, 4294967295.0)), FMOD_TIMEUNIT_MS);
        return;
    }
    AudioClip* clip = m_AudioClip;
    // Kept for the next Play, which starts there. It is counted in samples, so 0.5 seconds at
    // 44100 Hz is stored as 22050; without a clip there is no rate and it becomes 0.
    m_SamplePosition = clip != nullptr ? unsigned(std::min(double(clip->GetFrequency()) * seconds, 4294967295.0)) : 0;
}

unsigned AudioSource::GetTimeSamples() const
{
    if (m_Channel != nullptr)
    {
        unsigned samples = 0;
        m_Channel->getPosition(&samples, FMOD_TIMEUNIT_PCM);
        return samples;
    }
    return m_SamplePosition;
}

void AudioSource::SetTimeSamples(unsigned samples)
{
    // With a channel only the channel moves; the stored start position, which the next Play uses,
    // stays.
    if (m_Channel != nullptr)
        m_Channel->setPosition(samples, FMOD_TIMEUNIT_PCM);
    else
        m_SamplePosition = samples;
}

// --- Per-step update ------------------------------------------------------------------------

void AudioSource::ResolveAutomaticVelocityUpdateMode()
{
    // Lets the manager choose the mode from the object: 1 updates in the fixed step, 2 in the
    // frame update.
    m_VelocityUpdateMode = AudioManager::GetAutomaticUpdateMode(GetGameObjectPtr());
}

AudioSource::StepInputs AudioSource::CurrentStepInputs()
{
    // What the manager cannot supply keeps the initial value from StepInputs.
    StepInputs inputs;
    if (const TimeManager* time = GetTimeManagerPtr())
        inputs.inverseDeltaTime = time->GetInvDeltaTime();
    if (AudioManager* manager = GetAudioManagerPtr())
        inputs.listener = manager->GetActiveListener();
    return inputs;
}

void AudioSource::Update()
{
    UpdateStep(CurrentStepInputs());
}

void AudioSource::FixedUpdate()
{
    FixedUpdateStep(CurrentStepInputs());
}

void AudioSource::UpdateStep(const StepInputs& inputs)
{
    ResolveVelocityUpdateMode();
    // Only one of the two steps does the work. If both did, displacements would be measured over
    // the wrong interval.
    if (m_VelocityUpdateMode == 2)
        UpdateChannels(inputs);
}

void AudioSource::FixedUpdateStep(const StepInputs& inputs)
{
    ResolveVelocityUpdateMode();
    if (m_VelocityUpdateMode == 1)
        UpdateChannels(inputs);
}

void AudioSource::UpdateChannels(const StepInputs& inputs)
{
    // Every channel of the step moves with the displacement since the last step, so the
    // step's place is kept only once all of them have been given it.
    const bool shots = !m_OneShots.empty();
    // Goes before the main channel, whose update overwrites m_LastPosition and would leave the
    // one-shots with no displacement.
    if (shots)
        UpdateOneShots(inputs);
    bool kept = false;
    if (m_Channel != nullptr)
    {
        bool paused = false;
        const FMOD_RESULT result = m_Channel->getPaused(&paused);
        // The channel has ended or was taken over by the kit, so the stale handle is dropped.
        if (result == FMOD_ERR_INVALID_HANDLE)
            m_Channel = nullptr;
        else if (!paused)
        {
            // Answers false when the handle died in the meantime, and the channel is then
            // forgotten as well.
            kept = UpdateChannel3D(m_Channel, inputs);
            if (!kept)
                m_Channel = nullptr;
        }
    }
    // No main channel recorded the place, so it is done here; otherwise the one-shots'
    // displacement would grow from step to step.
    if (shots && !kept)
        KeepStepPosition();
}

[[gnu::noinline]] void AudioSource::KeepStepPosition()
{
    if (Transform* transform = QueryComponent<Transform>())
        m_LastPosition = transform->GetPosition();
}

// Out of line: most sources have none, and their step then saves no registers for the loop.
[[gnu::noinline]] void AudioSource::UpdateOneShots(const StepInputs& inputs)
{
    for (size_t i = 0; i < m_OneShots.size();)
    {
        OneShot* shot = m_OneShots[i];
        bool playing = true;
        // An error is treated as still playing, which leaves it to UpdateChannel3D to tell whether
        // the handle is dead.
        if (shot->channel->isPlaying(&playing) != FMOD_OK)
            playing = true;
        if (playing && UpdateChannel3D(shot->channel, inputs, false))
        {
            // Advances only when the shot stays; after an erase the next one already sits at index
            // i.
            ++i;
            continue;
        }
        // Stopped before the record goes, as the channel's user data points to it.
        shot->channel->stop();
        delete shot;
        m_OneShots.erase(m_OneShots.begin() + std::ptrdiff_t(i));
    }
}

namespace
{
// The three components the channel update reads, in one pass over the object's components
// (none of their classes has subclasses, so the class IDs compare as they are).
struct ChannelUpdateComponents
{
    Transform* transform = nullptr;
    Rigidbody* body = nullptr;
    AudioLowPassFilter* lowPass = nullptr;
};

ChannelUpdateComponents FindChannelUpdateComponents(const GameObject* gameObject)
{
    // Stays all null for a missing object, which the caller handles like one without a transform.
    ChannelUpdateComponents found;
    if (gameObject == nullptr)
        return found;
    const int count = gameObject->GetComponentCount();
    for (int i = 0; i < count; ++i)
    {
        const int classID = gameObject->GetComponentClassIDAtIndex(i);
        // The first component of each class wins and later ones are passed over.
        if (classID == ClassID(Transform) && found.transform == nullptr)
            found.transform = static_cast<Transform*>(gameObject->GetComponentPtrAtIndex(i));
        else if (classID == ClassID(Rigidbody) && found.body == nullptr)
            found.body = static_cast<Rigidbody*>(gameObject->GetComponentPtrAtIndex(i));
        else if (classID == ClassID(AudioLowPassFilter) && found.lowPass == nullptr)
            found.lowPass = static_cast<AudioLowPassFilter*>(gameObject->GetComponentPtrAtIndex(i));
    }
    return found;
}
}

// Out of line, as the rare parts of the step: a still source's main channel needs neither.
[[gnu::noinline]] bool AudioSource::PlaceChannel(FMOD::Channel* channel, const Vector3f& position,
                                                 const Vector3f& velocity)
{
    const FMOD_VECTOR p = ToKit(position), v = ToKit(velocity);
    const FMOD_RESULT placed = channel->set3DAttributes(&p, &v);
    if (placed == FMOD_ERR_INVALID_HANDLE)
        return false;
    // Only the main channel has a remembered place, as there is a single set of fields for it;
    // one-shots are placed every step.
    if (channel == m_Channel)
    {
        // A refused place (not a number) is not kept, so it is offered again.
        m_PlacedChannel = placed == FMOD_OK ? channel : nullptr;
        m_PlacedPosition = position;
        m_PlacedVelocity = velocity;
    }
    return true;
}

[[gnu::noinline]] void AudioSource::UpdateLowPass(AudioLowPassFilter& lowPass, const Vector3f& position,
                                                  const Vector3f& listener)
{
    const AnimationCurve& curve = lowPass.GetLowpassLevelCustomCurve();
    // With fewer than two keys the cutoff does not depend on distance and stays as the filter has
    // it.
    if (curve.GetKeyCount() > 1)
    {
        LazyDistance distance(position, listener);
        // Maps the curve's level onto a cutoff: 0 gives 22000 Hz, 0.5 gives 11005 Hz and 1 gives
        // 10 Hz.
        lowPass.SetCutoffFrequency(22000.0f - 21990.0f * distance.At(curve));
        lowPass.Update();
    }
}

// False when the channel's handle no longer names a channel.
bool AudioSource::UpdateChannel3D(FMOD::Channel* channel, const StepInputs& inputs, bool keepPosition)
{
    if (channel == nullptr)
        return false;
    const ChannelUpdateComponents components = FindChannelUpdateComponents(GetGameObjectPtr());
    Transform* transform = components.transform;
    // Without a transform there is no place to send, so only the validity of the handle is
    // reported.
    if (transform == nullptr)
    {
        bool playing = false;
        return channel->isPlaying(&playing) != FMOD_ERR_INVALID_HANDLE;
    }
    const Vector3f position = transform->GetPosition();
    // A rigidbody supplies its own velocity. Otherwise it is the displacement per second: 0.5
    // units in a step of 0.02 s is 0.5 * 50 = 25.
    Vector3f velocity;
    if (components.body != nullptr)
        velocity = components.body->GetVelocity();
    else
        velocity = (position - m_LastPosition) * inputs.inverseDeltaTime;
    // A still source gives its main channel the same place every step: the kit keeps what it
    // was given, so the same bits need not go again. The main channel's handle was checked by
    // this step's getPaused.
    const bool mainChannel = channel == m_Channel;
    if ((!mainChannel || channel != m_PlacedChannel || !SameBits(position, m_PlacedPosition) ||
         !SameBits(velocity, m_PlacedVelocity)) &&
        !PlaceChannel(channel, position, velocity))
        return false;
    if (const AudioListener* listener = inputs.listener)
    {
        // One object serves both the pan and spread curves, so the distance is worked out at most
        // once for the two.
        LazyDistance distance(position, listener->GetLastPosition());
        const float panLevel = distance.At(m_PanLevelCustomCurve);
        // One-shots get their values every step. The main channel gets them when it is new or when
        // a value differs from the one last sent.
        const bool pushAll = !mainChannel || channel != m_Pushed3DChannel;
        if (pushAll || panLevel != m_PushedPanLevel)
            channel->set3DPanLevel(panLevel);
        if (!m_AudioClip.IsNull())
        {
            // The curve's fraction becomes degrees: 0.25 is sent as 90.
            const float spread = distance.At(m_SpreadCustomCurve) * 360.0f;
            if (pushAll || spread != m_PushedSpread)
                channel->set3DSpread(spread);
            if (mainChannel)
                m_PushedSpread = spread;
        }
        if (mainChannel)
        {
            // Recorded last, because pushAll and the comparisons above need the state of the
            // previous step.
            m_Pushed3DChannel = channel;
            m_PushedPanLevel = panLevel;
        }
        if (AudioLowPassFilter* lowPass = components.lowPass)
            UpdateLowPass(*lowPass, position, listener->GetLastPosition());
    }
    // One-shots pass false here, so that all channels of a step see the same displacement.
    if (keepPosition)
        m_LastPosition = position;
    return true;
}

void AudioSource::GetSpectrumData(float* samples, int count, int channel, FMOD_DSP_FFT_WINDOW window)
{
    // Reads the main channel only; without one the caller's buffer is left as it was.
    if (m_Channel != nullptr)
        m_Channel->getSpectrum(samples, count, channel, window);
}

void AudioSource::GetOutputData(float* samples, int count, int channel)
{
    // As with the spectrum, one-shots are not included and the buffer stays untouched without a
    // main channel.
    if (m_Channel != nullptr)
        m_Channel->getWaveData(samples, count, channel);
}

IMPLEMENT_CLASS_HAS_INIT(AudioSource)
IMPLEMENT_OBJECT_SERIALIZE(AudioSource)

/*
 * Runs the FMOD system for the player: Awake creates it and applies the stored settings, and the
 * player hooks call Update and FixedUpdate. A source's node sits in the playing or the paused
 * list, while a second node queues it for a scheduled start. Update starts the queued sources,
 * steps listeners, sources and reverb zones, and last runs the kit's own update, in which
 * RolloffCallback supplies the distance gain. A speaker mode change closes and reinitialises the
 * same system object, so what was made from it is released first.
 */
#include "Runtime/Audio/AudioManager.h"
#include "Kits/Audio/AudioKitOutput.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/PlayerHooks.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// The phone's audio-session record handed to init; the kit takes it and ignores it.
struct SessionRecord
{
    UInt32 category;
    bool mixWithOthersOff;
    bool mixWithOthers;
};

// Takes a snapshot of the loaded objects of a class. The cast is unchecked: classID must be that
// of T or of a class derived from it.
template<class T>
std::vector<T*> AllLoaded(int classID)
{
    std::vector<Object*> objects;
    Object::FindAllDerivedObjects(classID, &objects);
    std::vector<T*> result;
    result.reserve(objects.size());
    for (Object* object : objects)
        result.push_back(static_cast<T*>(object));
    return result;
}

FMOD_VECTOR ToKit(const Vector3f& v)
{
    return FMOD_VECTOR{v.x, v.y, v.z};
}

bool (*gOverrideIPodMusic)() = nullptr;

// The global audio manager while its update runs the kit's update, else null.
const AudioManager* gUpdatingManager = nullptr;
}

void SetOverrideIPodMusicQuery(bool (*query)())
{
    gOverrideIPodMusic = query;
}

AudioManager& GetAudioManager()
{
    return GetManagerFromContext<AudioManager>(kAudioManagerIndex);
}

AudioManager* GetAudioManagerPtr()
{
    return GetManagerPtrFromContext<AudioManager>(kAudioManagerIndex);
}

AudioManager::AudioManager(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode),
      m_Volume(1),
      m_SpeedOfSound(347),
      m_DopplerFactor(1),
      m_DefaultSpeakerMode(2),
      m_RolloffScale(1),
      m_DSPBufferSize(0)
{
}

AudioManager::~AudioManager()
{
    // CloseFMOD does nothing once m_FMODSystem is null, so it runs before the system is released
    // and the pointer cleared.
    CloseFMOD();
    if (m_FMODSystem != nullptr)
        m_FMODSystem->release();
    m_FMODSystem = nullptr;
    m_Sources.clear();
    m_PausedSources.clear();
    m_Listeners.clear();
    m_ScheduledSources.clear();
    m_ReverbZones.clear();
}

void AudioManager::Reset()
{
    Super::Reset();
    m_Volume = 1;
    m_SpeedOfSound = 347;
    m_DopplerFactor = 1;
    m_DefaultSpeakerMode = 2;
    m_RolloffScale = 1;
    m_DSPBufferSize = 0;
}

bool AudioManager::Check(FMOD_RESULT result, const char* message, int mode)
{
    // Success leaves the last error as it was, so the two members describe the latest failure, not
    // the latest call.
    if (result == FMOD_OK)
        return true;
    m_LastErrorString = FMOD_ErrorString(result);
    m_LastFMODErrorResult = result;
    TOLVU_LOG(std::string(message) + m_LastErrorString, mode, 0);
    return false;
}

// --- Set-up and shutdown ------------------------------------------------------------------

bool AudioManager::InitOutput()
{
    int drivers = 0;
    // A failing count is taken as no driver; the no-sound output then serves.
    m_FMODSystem->getNumDrivers(&drivers);
    if (drivers == 0 &&
        !Check(m_FMODSystem->setOutput(FMOD_OUTPUTTYPE_NOSOUND), "FMOD failed to initialize nosound device... ", kError))
        return false;

    int driver = 0;
    m_FMODSystem->getDriver(&driver);
    FMOD_SPEAKERMODE driverMode = m_DriverSpeakerMode;
    if (!Check(m_FMODSystem->getDriverCaps(driver, &m_DriverCaps, nullptr, nullptr, &driverMode),
               "FMOD failed to get driver capabilities ... ", kError))
        return false;
    m_DriverSpeakerMode = driverMode;

    // The lower number wins: a default of 3 with a driver mode of 2 runs as 2, and a default of 2
    // with a driver mode of 5 stays 2. Prologic is requested whatever the driver reports. A
    // refusal is only a warning.
    m_ActiveSpeakerMode = m_DefaultSpeakerMode;
    if (m_DriverSpeakerMode < m_DefaultSpeakerMode && m_DefaultSpeakerMode != FMOD_SPEAKERMODE_PROLOGIC)
        m_ActiveSpeakerMode = m_DriverSpeakerMode;
    Check(m_FMODSystem->setSpeakerMode(m_ActiveSpeakerMode), "FMOD failed to set speaker mode ... ", kWarning);

    const bool overrideIPodMusic = gOverrideIPodMusic != nullptr && gOverrideIPodMusic();
    SessionRecord session = {overrideIPodMusic ? 2u : 1u, false, !overrideIPodMusic};

    // FMOD accepts a speaker mode and a buffer size only before init, so both calls stand ahead of
    // it.
    if (m_DSPBufferSize != 0 &&
        !Check(m_FMODSystem->setDSPBufferSize(unsigned(m_DSPBufferSize), 4), "FMOD failed to set DSP Buffer size ... ",
               kError))
        return false;
    return Check(m_FMODSystem->init(100, 0, &session), "FMOD failed to initialize ... ", kError);
}

bool AudioManager::InitFMOD()
{
    FMOD_Debug_SetLevel(0);
    // After CloseFMOD the system object still exists, so a reinitialisation skips the creation and
    // runs init on it again.
    if (m_FMODSystem == nullptr && !Check(FMOD_System_Create(&m_FMODSystem), "FMOD failed to initialize ... ", kError))
        return false;
    if (!InitOutput())
        return false;
    if (!Check(m_FMODSystem->setStreamBufferSize(64000, FMOD_TIMEUNIT_RAWBYTES), "FMOD failed to initialize ... ",
               kError))
        return false;
    if (!Check(m_FMODSystem->setCallback(&AudioManager::SystemCallback), "FMOD failed to setup system callbacks ... ",
               kError))
        return false;
    if (!Check(m_FMODSystem->set3DRolloffCallback(&AudioManager::RolloffCallback),
               "FMOD failed to setup channel callbacks ... ", kError))
        return false;
    const char* groupsMessage = "FMOD failed to setup channel groups ... ";
    if (!Check(m_FMODSystem->getMasterChannelGroup(&m_MasterGroup), groupsMessage, kError) ||
        !Check(m_FMODSystem->createChannelGroup(nullptr, &m_IgnoreVolumeGroup), groupsMessage, kError) ||
        !Check(m_FMODSystem->createChannelGroup(nullptr, &m_EffectsGroup), groupsMessage, kError) ||
        !Check(m_FMODSystem->createChannelGroup(nullptr, &m_BypassEffectsGroup), groupsMessage, kError))
        return false;
    // Both groups hang under the master, whose volume Awake and SetVolume set. Listener filters
    // are added to the effects group, so channels in the bypass group beside it do not pass
    // through them.
    m_MasterGroup->addGroup(m_BypassEffectsGroup);
    m_MasterGroup->addGroup(m_EffectsGroup);
    m_IgnoreVolumeGroup->setVolume(1);
    // Records the mode that was asked for, even where InitOutput gave the kit a lower one. Awake
    // and SetSpeakerMode compare the two members, and a lowered value here would make each later
    // call reinitialise the system.
    m_ActiveSpeakerMode = m_DefaultSpeakerMode;
    return true;
}

void AudioManager::CloseFMOD()
{
    if (m_FMODSystem == nullptr)
        return;
    // Works on the loaded objects and not on the manager's lists, since a disabled listener has
    // left its list while its filters can still hold DSPs. Sources are cleaned up before the clips
    // release their sounds.
    for (AudioSource* source : AllLoaded<AudioSource>(ClassID(AudioSource)))
        source->Cleanup();
    for (AudioListener* listener : AllLoaded<AudioListener>(ClassID(AudioListener)))
        listener->ReleaseFilters();
    for (AudioReverbZone* zone : AllLoaded<AudioReverbZone>(ClassID(AudioReverbZone)))
        zone->ReleaseReverb();
    // Filters on objects with neither source nor listener hold units too; none outlives the
    // system that made it.
    for (AudioFilter* filter : AllLoaded<AudioFilter>(ClassID(AudioFilter)))
        filter->ReleaseDSP();
    FMOD::ChannelGroup** groups[] = {&m_IgnoreVolumeGroup, &m_BypassEffectsGroup, &m_EffectsGroup};
    for (FMOD::ChannelGroup** group : groups)
    {
        if (*group != nullptr)
            (*group)->release();
        *group = nullptr;
    }
    // The master group belongs to the system and goes with it.
    m_MasterGroup = nullptr;
    for (AudioClip* clip : AllLoaded<AudioClip>(ClassID(AudioClip)))
        clip->ReleaseSound();
    // Closed but not released: InitFMOD uses the same object again, and the destructor releases
    // it.
    m_FMODSystem->close();
}

void AudioManager::ReinitFMOD()
{
    // Only listeners and zones still linked in the lists are set up again; a disabled listener
    // applies its filters when AddToManager next runs. Sources are not restarted here.
    CloseFMOD();
    InitFMOD();
    for (AudioClip* clip : AllLoaded<AudioClip>(ClassID(AudioClip)))
        clip->Reload();
    for (List<AudioListener>::iterator it = m_Listeners.begin(); it != m_Listeners.end(); ++it)
        (*it)->ApplyFilters();
    for (List<AudioReverbZone>::iterator it = m_ReverbZones.begin(); it != m_ReverbZones.end(); ++it)
        (*it)->CreateReverb();
}

void AudioManager::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    if (m_FMODSystem == nullptr)
    {
        InitFMOD();
        m_PauseState = 0;
        if (m_FMODSystem == nullptr)
            return;
    }
    if (m_ActiveSpeakerMode != m_DefaultSpeakerMode)
    {
        ReinitFMOD();
        if (m_FMODSystem == nullptr)
            return;
    }
    m_ActiveVolume = m_Volume;
    FMOD::ChannelGroup* master = nullptr;
    m_FMODSystem->getMasterChannelGroup(&master);
    if (master != nullptr)
        master->setVolume(m_ActiveVolume);
    const FMOD_RESULT result = m_FMODSystem->set3DSettings(m_DopplerFactor, 1, m_RolloffScale);
    // A stored doppler factor or rolloff scale the kit refuses (not a number, negative)
    // leaves the kit's settings as they were.
    if (result != FMOD_OK)
        Check(result, "FMOD failed to set 3D settings ... ", kError);
}

void AudioManager::SetSpeakerMode(int mode)
{
    m_DefaultSpeakerMode = mode;
    if (m_DefaultSpeakerMode != m_ActiveSpeakerMode)
        ReinitFMOD();
}

void AudioManager::SetVolume(float volume)
{
    if (m_FMODSystem == nullptr)
        return;
    // Only the active volume changes; m_Volume keeps the stored setting, and the next Awake puts
    // that back.
    m_ActiveVolume = volume;
    if (m_MasterGroup != nullptr)
        m_MasterGroup->setVolume(volume);
}

void AudioManager::SetPause(int state)
{
    // State 1 is only recorded. State 2 pauses the playing sources and parks them in
    // m_PausedSources; any other state plays every parked source again.
    m_PauseState = state;
    if (state == 1)
        return;
    if (state == 2)
    {
        for (List<AudioSource>::iterator it = m_Sources.begin(); it != m_Sources.end();)
        {
            AudioSource& source = **it;
            ++it;
            // A source that is not playing stays in m_Sources, so the resume does not start it.
            if (!source.IsPlaying())
                continue;
            source.Pause();
            m_PausedSources.push_back(source.GetSourceNode());
        }
        return;
    }
    while (!m_PausedSources.empty())
    {
        AudioSource& source = *m_PausedSources.front();
        // Play resumes the paused channel and links the source back into m_Sources; a
        // source that could not resume leaves the paused list all the same.
        source.Play(0);
        // Each pass has to take the front off, or the loop would never end on a source that Play
        // left there.
        if (source.GetSourceNode().IsInList() && &source.GetSourceNode() == &m_PausedSources.front())
            source.GetSourceNode().RemoveFromList();
    }
}

// --- The per-frame work ---------------------------------------------------------------------

void AudioManager::Update()
{
    if (m_FMODSystem == nullptr)
        return;
    // The mixer is held from the clock reading on, so the clock cannot move while start times are
    // computed: sources queued with the same delay get the same start.
    m_FMODSystem->lockDSP();
    unsigned hi = 0, lo = 0;
    m_FMODSystem->getDSPClock(&hi, &lo);
    for (List<AudioSource>::iterator it = m_ScheduledSources.begin(); it != m_ScheduledSources.end();)
    {
        AudioSource& source = **it;
        ++it;
        if (FMOD::Channel* channel = source.GetChannel())
        {
            const uint64_t delay = source.GetScheduledDelay();
            if (delay != 0)
            {
                // The 64-bit sum, the low words' carry going into the high word.
                const uint64_t start = ((uint64_t(hi) << 32) | lo) + delay;
                // With hi at 1, lo at 0xFFFFFF00 and a delay of 0x200 the start is 0x200000100,
                // handed over as 2 and 0x100.
                channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, unsigned(start >> 32), unsigned(start & 0xFFFFFFFFu));
            }
            // Comes after the delay, so the channel is not let go before it has its start time. A
            // source whose paused flag is set stays paused.
            channel->setPaused(source.GetPausedFlag());
        }
        m_Sources.push_back(source.GetSourceNode());
    }
    m_ScheduledSources.clear();

    // The channel updates below each take the mixer's lock; held here once, each of them
    // takes it again on this thread without waiting (the mixer thread waits at most one pass).
    for (List<AudioListener>::iterator it = m_Listeners.begin(); it != m_Listeners.end();)
    {
        AudioListener& listener = **it;
        ++it;
        listener.Update();
    }
    // A source's update changes neither the listeners nor the clock, so what every source
    // reads alike is read once.
    const AudioSource::StepInputs inputs = AudioSource::CurrentStepInputs();
    for (List<AudioSource>::iterator it = m_Sources.begin(); it != m_Sources.end();)
    {
        AudioSource& source = **it;
        // Stepped on first, so a source that unlinks itself during its update does not break the
        // walk.
        ++it;
        source.UpdateStep(inputs);
    }
    for (List<AudioReverbZone>::iterator it = m_ReverbZones.begin(); it != m_ReverbZones.end();)
    {
        AudioReverbZone& zone = **it;
        ++it;
        zone.Update();
    }
    m_FMODSystem->unlockDSP();
    // The rolloff callback of this update's 3D pass reads the global manager's scale: when
    // that is this one, it needs not look it up for every channel.
    gUpdatingManager = this == GetAudioManagerPtr() ? this : nullptr;
    m_FMODSystem->update();
    // Cleared at once: a rolloff call at another time looks the manager up and cannot meet a
    // pointer left from an earlier update.
    gUpdatingManager = nullptr;
}

// Serves listeners and sources that follow the physics step. Queued starts, reverb zones and the
// kit's update wait for Update, and a listener's mode decides which of the two calls moves it.
void AudioManager::FixedUpdate()
{
    if (m_FMODSystem == nullptr)
        return;
    for (List<AudioListener>::iterator it = m_Listeners.begin(); it != m_Listeners.end();)
    {
        AudioListener& listener = **it;
        ++it;
        listener.FixedUpdate();
    }
    const AudioSource::StepInputs inputs = AudioSource::CurrentStepInputs();
    for (List<AudioSource>::iterator it = m_Sources.begin(); it != m_Sources.end();)
    {
        AudioSource& source = **it;
        ++it;
        source.FixedUpdateStep(inputs);
    }
}

void AudioManager::SetListenerAttributes(const Vector3f& position, const Vector3f& velocity, const Vector3f& forward,
                                         const Vector3f& up)
{
    if (m_FMODSystem == nullptr)
        return;
    const FMOD_VECTOR p = ToKit(position), v = ToKit(velocity), f = ToKit(forward), u = ToKit(up);
    m_FMODSystem->set3DListenerAttributes(0, &p, &v, &f, &u);
}

AudioListener* AudioManager::GetActiveListener()
{
    // AddListener appends, so this is the listener added last.
    return m_Listeners.empty() ? nullptr : m_Listeners.back().GetData();
}

// Picks the step in which an object's motion is measured: 1, the fixed step, when it or an
// ancestor has a Rigidbody, else 2, the frame step. A listener on a plain child of a body gets 1,
// as the body moves it.
int AudioManager::GetAutomaticUpdateMode(GameObject* gameObject)
{
    if (gameObject == nullptr)
        return 2;
    for (Transform* transform = gameObject->QueryComponent<Transform>(); transform != nullptr;
         transform = transform->GetParent())
    {
        GameObject* owner = transform->GetGameObjectPtr();
        if (owner != nullptr && owner->FindComponentOfClass(ClassID(Rigidbody)) != nullptr)
            return 1;
    }
    return 2;
}

// --- Lists ------------------------------------------------------------------------------------

void AudioManager::AddSource(AudioSource& source)
{
    m_Sources.push_back(source.GetSourceNode());
}

void AudioManager::RemoveSource(AudioSource& source)
{
    // The two nodes are linked separately, so both go; otherwise a queued source would still be
    // started by the next Update.
    source.GetScheduleNode().RemoveFromList();
    source.GetSourceNode().RemoveFromList();
}

void AudioManager::ScheduleSource(AudioSource& source, uint64_t delay)
{
    // Out of the stepped list until its start. The delay counts DSP clock samples from the next
    // Update, not from this call, because the clock is read there.
    source.GetSourceNode().RemoveFromList();
    source.SetScheduledDelay(delay);
    m_ScheduledSources.push_back(source.GetScheduleNode());
}

void AudioManager::AddListener(AudioListener& listener)
{
    m_Listeners.push_back(listener.GetNode());
}

void AudioManager::RemoveListener(AudioListener& listener)
{
    listener.GetNode().RemoveFromList();
}

void AudioManager::AddReverbZone(AudioReverbZone& zone)
{
    m_ReverbZones.push_back(zone.GetNode());
}

void AudioManager::RemoveReverbZone(AudioReverbZone& zone)
{
    zone.GetNode().RemoveFromList();
}

// --- Sounds and channels ----------------------------------------------------------------------

FMOD::Sound* AudioManager::CreateFMODSound(const void* nameOrData, FMOD_CREATESOUNDEXINFO exinfo, FMOD_MODE mode,
                                           bool useHardware)
{
    if (m_FMODSystem == nullptr)
        return nullptr;
    // For streams exinfo points at this local, so it has to live through both createSound calls.
    bool softwareDecoding = !useHardware;
    if ((mode & FMOD_CREATESTREAM) != 0)
    {
        if (exinfo.suggestedsoundtype == FMOD_SOUND_TYPE_MPEG)
            exinfo.suggestedsoundtype = FMOD_SOUND_TYPE_AUDIOQUEUE;
        exinfo.audioqueuepolicy = &softwareDecoding;
    }
    FMOD::Sound* sound = nullptr;
    FMOD_RESULT result = m_FMODSystem->createSound(static_cast<const char*>(nameOrData), mode, &exinfo, &sound);
    // One retry as MPEG, for streams the audio queue refused as well as for other data whose
    // suggested type did not fit. exinfo is a copy, so the caller's suggestion is unchanged.
    if (result == FMOD_ERR_FORMAT)
    {
        exinfo.suggestedsoundtype = FMOD_SOUND_TYPE_MPEG;
        result = m_FMODSystem->createSound(static_cast<const char*>(nameOrData), mode, &exinfo, &sound);
    }
    if (result != FMOD_OK)
    {
        m_LastErrorString = FMOD_ErrorString(result);
        m_LastFMODErrorResult = result;
        return nullptr;
    }
    sound->setMode(FMOD_LOOP_OFF);
    return sound;
}

FMOD::Sound* AudioManager::CreateFMODSoundFromWWW(AudioDownload* download, bool is3D, int type, int format,
                                                  int frequency, int channels)
{
    if (m_FMODSystem == nullptr)
        return nullptr;
    FMOD_CREATESOUNDEXINFO exinfo;
    memset(&exinfo, 0, sizeof(exinfo));
    exinfo.cbsize = 124;
    exinfo.decodebuffersize = 16384;
    exinfo.format = FMOD_SOUND_FORMAT(format);
    exinfo.defaultfrequency = frequency;
    exinfo.numchannels = channels;
    exinfo.suggestedsoundtype = FMOD_SOUND_TYPE(type);
    exinfo.fileuserdata = download;
    exinfo.useropen = AudioClip::WWWStreamOpen;
    exinfo.userclose = AudioClip::WWWStreamClose;
    exinfo.userread = AudioClip::WWWStreamRead;
    exinfo.userseek = AudioClip::WWWStreamSeek;
    // The two bases differ only in 0x10 against 0x08. A 3D raw download ends up as 0x60010D2 and a
    // 2D MPEG one as 0x40080CA.
    FMOD_MODE mode = is3D ? 0xD0 : 0xC8;
    if (type == FMOD_SOUND_TYPE_MPEG)
        mode |= 0x4008002;
    else
    {
        mode |= 0x6000002;
        if (type == FMOD_SOUND_TYPE_RAW)
            mode |= 0x1000;
    }
    FMOD::Sound* sound = nullptr;
    // The name argument is the download itself, not a string: with the user callbacks set, the kit
    // passes it to WWWStreamOpen and does not open a file.
    const FMOD_RESULT result =
        m_FMODSystem->createSound(reinterpret_cast<const char*>(download), mode, &exinfo, &sound);
    if (result != FMOD_OK)
    {
        m_LastErrorString = FMOD_ErrorString(result);
        m_LastFMODErrorResult = result;
        return nullptr;
    }
    sound->setMode(FMOD_LOOP_OFF);
    return sound;
}

FMOD::Channel* AudioManager::PlayFMODSound(FMOD::Sound* sound, bool paused)
{
    if (m_FMODSystem == nullptr || sound == nullptr)
        return nullptr;
    FMOD::Channel* channel = nullptr;
    const FMOD_RESULT result = m_FMODSystem->playSound(-1, sound, paused, &channel);
    if (result != FMOD_OK)
    {
        m_LastErrorString = FMOD_ErrorString(result);
        m_LastFMODErrorResult = result;
        return nullptr;
    }
    return channel;
}

// --- Callbacks --------------------------------------------------------------------------------

float AudioManager::RolloffCallback(FMOD::Channel* channel, float distance)
{
    void* data = nullptr;
    if (channel == nullptr || channel->getUserData(&data) != FMOD_OK || data == nullptr)
        return 0;
    // The low bit of the user data is a tag: 0x1001 means a OneShot at 0x1000, while 0x1000 is an
    // AudioSource. This needs both kinds of object at even addresses.
    const uintptr_t bits = reinterpret_cast<uintptr_t>(data);
    const AudioSource* source = (bits & 1) != 0 ? reinterpret_cast<const AudioSource::OneShot*>(bits & ~uintptr_t(1))->source
                                                : static_cast<const AudioSource*>(data);
    if (source == nullptr)
        return 0;
    const AudioManager* manager = gUpdatingManager != nullptr ? gUpdatingManager : GetAudioManagerPtr();
    const float scale = manager != nullptr ? manager->GetRolloffScale() : 1.0f;
    const float minDistance = source->GetMinDistance();
    const float maxDistance = source->GetMaxDistance();
    float d = distance;
    switch (source->GetRolloffMode())
    {
    case 0:
        // Distance beyond the minimum is stretched by the scale: minimum 1, distance 5 and scale 2
        // give 9 and a gain of 1/9, against 1/5 with scale 1.
        if (minDistance < d && scale != 1)
            d = minDistance + scale * (d - minDistance);
        return minDistance / std::max(d, 1e-6f);
    case 1:
        // Minimum 10, maximum 110 and distance 35 give 75/100, or 0.75; equal or reversed limits
        // skip the division and give 1.
        if (maxDistance - minDistance > 0)
            return (maxDistance - d) / (maxDistance - minDistance);
        return 1;
    case 2:
    {
        const AnimationCurve& curve = source->GetCustomRolloffCurve();
        if (curve.GetKeyCount() == 0)
            return 1;
        const auto range = curve.GetRange();
        // Distances outside the keys take the value at the nearest end. The inner max keeps the
        // upper bound from falling below the lower, which std::clamp does not allow.
        return curve.EvaluateDirect(std::clamp(d, range.first, std::max(range.first, range.second)));
    }
    default:
        return 1;
    }
}

FMOD_RESULT AudioManager::SystemCallback(FMOD::System* system, FMOD_SYSTEM_CALLBACKTYPE type, void*, void*)
{
    // Other events are accepted unhandled. When the device list changes, output moves to driver 0;
    // with no driver left nothing is switched.
    if (type != FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED || system == nullptr)
        return FMOD_OK;
    int drivers = 0;
    FMOD_RESULT result = system->getNumDrivers(&drivers);
    if (result != FMOD_OK || drivers == 0)
        return result;
    result = system->setDriver(0);
    if (result != FMOD_OK)
        TOLVU_LOG(std::string("FMOD failed to initialize default device...(") + FMOD_ErrorString(result) + ")", kError,
                  0);
    return result;
}

// --- The player's entries ---------------------------------------------------------------------

void InstallAudio()
{
    // The hooks look the manager up on each call and capture nothing, so they can be installed
    // before it exists and do nothing while there is none.
    PlayerLoopHooks& loop = GetPlayerLoopHooks();
    loop.audioUpdate = [] {
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->Update();
    };
    loop.audioFixedUpdate = [] {
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->FixedUpdate();
    };
    GetEngineServiceHooks().setAudioPause = [](int state) {
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->SetPause(state);
    };
}

void SetAudioOutput(bool headless, const std::string& wavPath)
{
    // Starts from the current settings, so the fields not set here keep their values. A WAV path
    // outranks headless.
    FMOD_KitOutputSettings settings = FMOD_Kit_GetOutputSettings();
    if (!wavPath.empty())
    {
        settings.kind = FMOD_KitOutputKind::kWavFile;
        settings.wavPath = wavPath;
    }
    else
        settings.kind = headless ? FMOD_KitOutputKind::kNoSound : FMOD_KitOutputKind::kDevice;
    FMOD_Kit_SetOutputSettings(settings);
}

IMPLEMENT_CLASS(AudioManager)
IMPLEMENT_OBJECT_SERIALIZE(AudioManager)

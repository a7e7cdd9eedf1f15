// Internal calls of AudioSettings, AudioClip, AudioListener, AudioSource, AudioReverbZone and
// the six audio filters. Sources clamp in their setters; filters store what scripts give
// (the kit keeps its units in range); zones clamp and apply.
#include "Runtime/Audio/AudioChorusFilter.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioDistortionFilter.h"
#include "Runtime/Audio/AudioEchoFilter.h"
#include "Runtime/Audio/AudioHighPassFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioLowPassFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioReverbFilter.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>

namespace
{
// --- AudioSettings ------------------------------------------------------------------------------

int AudioSettings_get_driverCaps()
{
    // The manager pointer can be null, so the static bodies here fetch it afresh on each call and
    // test it before use. A script that reads or sets audio settings without a sound system gets a
    // fixed default or has its write dropped, and no exception is raised here.
    AudioManager* manager = GetAudioManagerPtr();
    // The result is a plain int, although the table declares the property as AudioSpeakerMode, so
    // the number the manager reports must already be one that the script enum knows.
    return manager != nullptr ? manager->GetDriverSpeakerMode() : 0;
}

// Reads the mode the manager holds, where driverCaps asks for the driver's own mode; the two can
// differ. Both fall back to 0 when there is no manager, so 0 alone does not tell a script whether
// sound is running.
int AudioSettings_get_speakerMode()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->GetSpeakerMode() : 0;
}

// The script's enum value arrives as an int and goes to the manager without a range check here.
// With no manager the request is lost: it is not kept for a manager created later.
void AudioSettings_set_speakerMode(int mode)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetSpeakerMode(mode);
}

// 0 without a sound system.
int OutputSampleRate()
{
    AudioManager* manager = GetAudioManagerPtr();
    // Two things can be absent: the manager itself, and the FMOD system inside it. Folding both
    // into one null pointer lets a single test below cover them.
    FMOD::System* system = manager != nullptr ? manager->GetFMODSystem() : nullptr;
    // FMOD writes the rate through this pointer, so it starts at a known value and is used only
    // after the call reports FMOD_OK.
    int rate = 0;
    // The null test has to stay on the left, as the short circuit is what keeps the call off a
    // null system. Only the rate is wanted, so the format output is passed as null.
    if (system == nullptr || system->getSoftwareFormat(&rate, nullptr) != FMOD_OK)
        return 0;
    return rate;
}

// A thin wrapper, because AudioSource_Play needs the same number for its delay conversion; keeping
// one helper makes the rate scripts read and the rate used for delays agree.
int AudioSettings_get_outputSampleRate() { return OutputSampleRate(); }

// The wave and spectrum reads fill as much of the array as the kit supplies: the wave as far
// as its history reaches, the spectrum at the largest power of two the array holds (at most
// 8192; the kit gives none below 64). A request the kit refuses leaves the array as it was.
constexpr int kWaveHistory = 16384, kLargestSpectrum = 8192;

// Limits a wave read to the array's length or to the kit's history, whichever is smaller. An array
// of 1000 floats asks for 1000 samples; one of 20000 asks for 16384, and its elements from index
// 16384 on are not written. Callers skip the read when the result is 0.
int WaveCount(MonoArray* samples)
{
    return std::min(GetManagedArrayLengthOrZero(samples), kWaveHistory);
}

// Turns an array length into a transform size the kit can accept, as its sizes are powers of two.
// The listener and the source reads share it, so both treat the same array alike.
int SpectrumCount(MonoArray* samples)
{
    // Capping before the search means the doubling below can stop at 8192 at the latest, however
    // long the array is; it also keeps the doubled value far from overflowing an int.
    const int length = std::min(GetManagedArrayLengthOrZero(samples), kLargestSpectrum);
    int count = length > 0 ? 1 : 0;
    // Testing the doubled value before storing it keeps the count within the array. For 1000
    // elements the count climbs 1, 2, 4 and so on to 512 and stops, because 1024 would pass the
    // end; elements 512 to 999 stay as they were. For 10000, capped to 8192, it ends at exactly
    // 8192.
    while (count * 2 <= length)
        count *= 2;
    // Small powers are returned unchanged: an array of 40 gives 32, which is still passed to the
    // kit and refused there, so the array keeps its old contents.
    return count;
}

// --- AudioClip ----------------------------------------------------------------------------------

float AudioClip_get_length(StrictObject<AudioClip> self) { return self->GetLength(); }
// Converted to the int that the script property declares, which reaches 2147483647.
int AudioClip_get_samples(StrictObject<AudioClip> self) { return int(self->GetSampleCount()); }
int AudioClip_get_channels(StrictObject<AudioClip> self) { return self->GetChannelCount(); }
int AudioClip_get_frequency(StrictObject<AudioClip> self) { return self->GetFrequency(); }
bool AudioClip_get_isReadyToPlay(StrictObject<AudioClip> self) { return self->IsReadyToPlay(); }

// --- AudioListener ------------------------------------------------------------------------------

float AudioListener_get_volume()
{
    AudioManager* manager = GetAudioManagerPtr();
    // Without a manager the volume reads as full, not as silence. Since the setter drops its value
    // in that state, a script that sets 0.5 and reads back gets 1.
    return manager != nullptr ? manager->GetVolume() : 1.0f;
}

// Dropped while there is no sound system.
void AudioListener_set_volume(float volume)
{
    // The value goes on as the script gave it; any limit on the range is the manager's business,
    // not this function's.
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetVolume(volume);
}

bool AudioListener_get_pause()
{
    AudioManager* manager = GetAudioManagerPtr();
    // The null test comes first so that GetPause is called only on a real manager; with none, the
    // listener counts as not paused.
    return manager != nullptr && manager->GetPause();
}

void AudioListener_set_pause(bool pause)
{
    // SetPause is given a number, 2 for true and 0 for false. Passing the bool straight through
    // would send 1, a different value, so keep the mapping if this line is rewritten.
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetPause(pause ? 2 : 0);
}

// Unlike volume and pause, which are static and live in the manager, the update mode belongs to
// one listener component, hence the self argument here and in the setter.
int AudioListener_get_velocityUpdateMode(StrictObject<AudioListener> self) { return self->GetVelocityUpdateMode(); }
void AudioListener_set_velocityUpdateMode(StrictObject<AudioListener> self, int mode) { self->SetVelocityUpdateMode(mode); }

// Gives the group that the two listener reads sample. Null can mean no manager or a manager
// without a group, and callers make one test for both.
FMOD::ChannelGroup* MasterGroup()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->GetMasterGroup() : nullptr;
}

// Samples the master group, the whole mix, where the AudioSource call of the same name reads one
// source. The kit writes straight into the script's array, with no buffer between, and its result
// code is not looked at.
void AudioListener_GetOutputDataHelper(MonoArray* samples, int channel)
{
    FMOD::ChannelGroup* master = MasterGroup();
    // The count is worked out first, and the data pointer is taken only once there is a group and
    // at least one element to fill. The pointer is used for this one call and is not kept.
    if (const int count = WaveCount(samples); master != nullptr && count > 0)
        master->getWaveData(GetManagedArrayData<float>(samples), count, channel);
}

// The window number is cast to the kit's enum without a table or a check, so the values of the
// script's FFTWindow must stay numerically equal to those of FMOD_DSP_FFT_WINDOW.
void AudioListener_GetSpectrumDataHelper(MonoArray* samples, int channel, int window)
{
    FMOD::ChannelGroup* master = MasterGroup();
    // The count, not the array's length, is what the kit receives, so an array whose length is not
    // a power of two is filled only in its first part.
    if (const int count = SpectrumCount(samples); master != nullptr && count > 0)
        master->getSpectrum(GetManagedArrayData<float>(samples), count, channel, FMOD_DSP_FFT_WINDOW(window));
}

// --- AudioSource --------------------------------------------------------------------------------

#define TOLVU_SOURCE_PROPERTY(Type, name, Getter, Setter)                                     \
    Type AudioSource_get_##name(StrictObject<AudioSource> self) { return self->Getter(); } \
    void AudioSource_set_##name(StrictObject<AudioSource> self, Type value) { self->Setter(value); }
// One line makes a getter and a setter, here AudioSource_get_volume and AudioSource_set_volume.
// The rows in kEntries paste the same names together, so a property has to be spelled alike in
// both places; a row without its pair here does not compile, and a pair without a row is not
// reachable through this table. The two mode properties are ints here, and their rows are written
// out by hand so the script signature can name the enum.
TOLVU_SOURCE_PROPERTY(float, volume, GetVolume, SetVolume)
TOLVU_SOURCE_PROPERTY(float, pitch, GetPitch, SetPitch)
TOLVU_SOURCE_PROPERTY(float, time, GetTime, SetTime)
TOLVU_SOURCE_PROPERTY(bool, loop, GetLoop, SetLoop)
TOLVU_SOURCE_PROPERTY(bool, ignoreListenerVolume, GetIgnoreListenerVolume, SetIgnoreListenerVolume)
TOLVU_SOURCE_PROPERTY(bool, playOnAwake, GetPlayOnAwake, SetPlayOnAwake)
TOLVU_SOURCE_PROPERTY(int, velocityUpdateMode, GetVelocityUpdateMode, SetVelocityUpdateMode)
TOLVU_SOURCE_PROPERTY(float, panLevel, GetPanLevel, SetPanLevel)
TOLVU_SOURCE_PROPERTY(bool, bypassEffects, GetBypassEffects, SetBypassEffects)
TOLVU_SOURCE_PROPERTY(float, dopplerLevel, GetDopplerLevel, SetDopplerLevel)
TOLVU_SOURCE_PROPERTY(float, spread, GetSpread, SetSpread)
TOLVU_SOURCE_PROPERTY(int, priority, GetPriority, SetPriority)
TOLVU_SOURCE_PROPERTY(bool, mute, GetMute, SetMute)
TOLVU_SOURCE_PROPERTY(float, minDistance, GetMinDistance, SetMinDistance)
TOLVU_SOURCE_PROPERTY(float, maxDistance, GetMaxDistance, SetMaxDistance)
TOLVU_SOURCE_PROPERTY(float, pan, GetPan, SetPan)
TOLVU_SOURCE_PROPERTY(int, rolloffMode, GetRolloffMode, SetRolloffMode)
#undef TOLVU_SOURCE_PROPERTY

// Fades set a playing source's volume every frame: a live source and a volume in range are
// set here, with no frame of its own; every other call goes through the body's wrapper.
void AudioSource_set_volume_FastPath(MonoObject* self, float volume)
{
    // Self arrives as the raw managed object, since this path does its own lookup. A null result
    // means that no live source was found, and the call then falls through to the wrapper.
    AudioSource* source = QuickStrictObject<AudioSource>(self);
    // Exactly the volumes from +0 to 1 have bits, read unsigned, of at most 1's (not -0, not NaN).
    if (source != nullptr && std::bit_cast<uint32_t>(volume) <= std::bit_cast<uint32_t>(1.0f)) [[likely]]
        return source->SetVolumeInRange(volume);
    // The slow path gets the untouched arguments and repeats the lookup itself. Comparing bits,
    // 0.5 is 0x3F000000 and passes against 1's 0x3F800000, while 1.5 (0x3FC00000), -0.5
    // (0xBF000000) and -0 (0x80000000) are larger and come here, where SetVolume does the clamping
    // that SetVolumeInRange leaves to its caller.
    InternalCallWrapper<&AudioSource_set_volume>::Call(self, volume);
}

// Written out because the position needs a conversion to the script's int, which the property
// macro does not do. The name still follows the macro's pattern, as its table rows are generated
// like the others.
int AudioSource_get_timeSamples(StrictObject<AudioSource> self) { return int(self->GetTimeSamples()); }
// The cast wraps a negative position instead of refusing it: -1 reaches the source as 4294967295.
// No range is checked here, so the source's setter sees the wrapped number.
void AudioSource_set_timeSamples(StrictObject<AudioSource> self, int samples) { self->SetTimeSamples(unsigned(samples)); }

AudioClip* AudioSource_get_clip(StrictObject<AudioSource> self) { return self->GetAudioClip(); }

// Null, a destroyed clip and an object that is not a clip all mean no clip.
void AudioSource_set_clip(StrictObject<AudioSource> self, LenientObject<Object> clip)
{
    // The parameter is taken as a general Object so that the type test happens here, through the
    // cast. Its null is passed on deliberately and clears the source's clip, whereas PlayOneShot
    // treats the same null as nothing to do.
    self->SetAudioClip(dynamic_pptr_cast<AudioClip>(clip.native));
}

bool AudioSource_get_isPlaying(StrictObject<AudioSource> self) { return self->IsPlaying(); }

// The delay counts samples at 44100 Hz; the source counts output samples.
void AudioSource_Play(StrictObject<AudioSource> self, uint64_t delay)
{
    // A zero delay skips the rate query. Otherwise the delay is scaled in doubles, since integer
    // division of the rates would lose the fraction. With 88200 Hz output the ratio is 2 and a
    // delay of 44100 becomes 88200; with 22050 Hz it becomes 22050. The result is cut to a whole
    // sample, and a rate of 0, meaning no sound system, turns any delay into 0.
    if (delay != 0)
        delay = uint64_t(double(delay) * (double(OutputSampleRate()) / 44100.0));
    // From here on the delay is in output samples, the unit the source expects.
    self->Play(delay);
}

// The script side declares Stop and Pause as static externs that take the source as an explicit
// argument. The body looks like an instance call all the same, because self is the first argument
// in both forms.
void AudioSource_INTERNAL_CALL_Stop(StrictObject<AudioSource> self) { self->Stop(); }
void AudioSource_INTERNAL_CALL_Pause(StrictObject<AudioSource> self) { self->Pause(); }

void AudioSource_PlayOneShot(StrictObject<AudioSource> self, LenientObject<Object> clip, float volumeScale)
{
    // PlayOneShot takes the clip by reference, so a null must be stopped here. A missing clip or
    // an object of another type makes the call do nothing, without a message from this function;
    // the volume scale is passed on unchecked.
    if (AudioClip* playing = dynamic_pptr_cast<AudioClip>(clip.native))
        self->PlayOneShot(*playing, volumeScale);
}

void AudioSource_GetOutputDataHelper(StrictObject<AudioSource> self, MonoArray* samples, int channel)
{
    // No group test is needed as in the listener's version, since the source is already resolved.
    // An array with no elements makes the call a no-op.
    if (const int count = WaveCount(samples); count > 0)
        self->GetOutputData(GetManagedArrayData<float>(samples), count, channel);
}

void AudioSource_GetSpectrumDataHelper(StrictObject<AudioSource> self, MonoArray* samples, int channel, int window)
{
    // Uses the same size rule and the same unchecked window cast as the listener's spectrum read,
    // so a change to either belongs in both.
    if (const int count = SpectrumCount(samples); count > 0)
        self->GetSpectrumData(GetManagedArrayData<float>(samples), count, channel, FMOD_DSP_FFT_WINDOW(window));
}

// Common answer of the properties that remain declared for scripts but no longer do anything.
// Every use logs, with no once-only guard, so a script touching one each frame logs each frame.
// The source is handed over so that the message is tied to that object.
void Retired(const AudioSource& source, const char* member)
{
    // The member name is made a std::string first because two character pointers cannot be joined
    // with a plus sign.
    ErrorStringObject(std::string(member) + " is not supported anymore. Use min-, maxDistance and rolloffMode instead.",
                      &source);
}

// The getters return a constant 0 after logging and the setters leave their value unnamed and
// unused. Setting rolloffFactor to 2 and reading it back therefore logs two errors and yields 0.
float AudioSource_get_rolloffFactor(StrictObject<AudioSource> self) { Retired(*self, "rolloffFactor"); return 0; }
void AudioSource_set_rolloffFactor(StrictObject<AudioSource> self, float) { Retired(*self, "rolloffFactor"); }
// The member text is typed by hand in these bodies, so it has to be kept in step with the
// function's name for the log to point at the right property.
float AudioSource_get_minVolume(StrictObject<AudioSource> self) { Retired(*self, "minVolume"); return 0; }
void AudioSource_set_minVolume(StrictObject<AudioSource> self, float) { Retired(*self, "minVolume"); }
float AudioSource_get_maxVolume(StrictObject<AudioSource> self) { Retired(*self, "maxVolume"); return 0; }
void AudioSource_set_maxVolume(StrictObject<AudioSource> self, float) { Retired(*self, "maxVolume"); }

// --- Filters and zones --------------------------------------------------------------------------

#define TOLVU_COMPONENT_PROPERTY(Class, Type, name, Getter, Setter)                      \
    Type Class##_get_##name(StrictObject<Class> self) { return Type(self->Getter()); } \
    void Class##_set_##name(StrictObject<Class> self, Type value) { self->Setter(value); }
// Works like the source macro, with the class as a further argument. The getter converts to the
// script's type explicitly, while the setter relies on the implicit conversion. The name column is
// the script's spelling and must match the table letter for letter, including lowpassResonaceQ and
// lFReference; the getter and setter columns follow the native class. Types differ between classes
// too: room is a float on AudioReverbFilter but an int on AudioReverbZone.
TOLVU_COMPONENT_PROPERTY(AudioLowPassFilter, float, cutoffFrequency, GetCutoffFrequency, SetCutoffFrequency)
TOLVU_COMPONENT_PROPERTY(AudioLowPassFilter, float, lowpassResonaceQ, GetLowpassResonanceQ, SetLowpassResonanceQ)
TOLVU_COMPONENT_PROPERTY(AudioHighPassFilter, float, cutoffFrequency, GetCutoffFrequency, SetCutoffFrequency)
TOLVU_COMPONENT_PROPERTY(AudioHighPassFilter, float, highpassResonaceQ, GetHighpassResonanceQ, SetHighpassResonanceQ)
TOLVU_COMPONENT_PROPERTY(AudioDistortionFilter, float, distortionLevel, GetDistortionLevel, SetDistortionLevel)
TOLVU_COMPONENT_PROPERTY(AudioEchoFilter, float, delay, GetDelay, SetDelay)
TOLVU_COMPONENT_PROPERTY(AudioEchoFilter, float, decayRatio, GetDecayRatio, SetDecayRatio)
TOLVU_COMPONENT_PROPERTY(AudioEchoFilter, float, dryMix, GetDryMix, SetDryMix)
TOLVU_COMPONENT_PROPERTY(AudioEchoFilter, float, wetMix, GetWetMix, SetWetMix)
TOLVU_COMPONENT_PROPERTY(AudioChorusFilter, float, dryMix, GetDryMix, SetDryMix)
TOLVU_COMPONENT_PROPERTY(AudioChorusFilter, float, wetMix1, GetWetMix1, SetWetMix1)
TOLVU_COMPONENT_PROPERTY(AudioChorusFilter, float, wetMix2, GetWetMix2, SetWetMix2)
TOLVU_COMPONENT_PROPERTY(AudioChorusFilter, float, wetMix3, GetWetMix3, SetWetMix3)
TOLVU_COMPONENT_PROPERTY(AudioChorusFilter, float, delay, GetDelay, SetDelay)
TOLVU_COMPONENT_PROPERTY(AudioChorusFilter, float, rate, GetRate, SetRate)
TOLVU_COMPONENT_PROPERTY(AudioChorusFilter, float, depth, GetDepth, SetDepth)
TOLVU_COMPONENT_PROPERTY(AudioChorusFilter, float, feedback, GetFeedBack, SetFeedBack)
TOLVU_COMPONENT_PROPERTY(AudioReverbFilter, int, reverbPreset, GetReverbPreset, SetReverbPreset)
TOLVU_COMPONENT_PROPERTY(AudioReverbFilter, float, dryLevel, GetDryLevel, SetDryLevel)
TOLVU_COMPONENT_PROPERTY(AudioReverbFilter, float, room, GetRoom, SetRoom)
TOLVU_COMPONENT_PROPERTY(AudioReverbFilter, float, roomHF, GetRoomHF, SetRoomHF)
TOLVU_COMPONENT_PROPERTY(AudioReverbFilter, float, roomRolloff, GetRoomRolloff, SetRoomRolloff)
TOLVU_COMPONENT_PROPERTY(AudioReverbFilter, float, decayTime, GetDecayTime, SetDecayTime)
TOLVU_COMPONENT_PROPERTY(AudioReverbFilter, float, decayHFRatio, GetDecayHFRatio, SetDecayHFRatio)
TOLVU_COMPONENT_PROPERTY(AudioReverbFilter, float, reflectionsLevel, GetReflectionsLevel, SetReflectionsLevel)
TOLVU_COMPONENT_PROPERTY(AudioReverbFilter, float, reflectionsDelay, GetReflectionsDelay, SetReflectionsDelay)
TOLVU_COMPONENT_PROPERTY(AudioReverbFilter, float, reverbLevel, GetReverbLevel, SetReverbLevel)
TOLVU_COMPONENT_PROPERTY(AudioReverbFilter, float, reverbDelay, GetReverbDelay, SetReverbDelay)
TOLVU_COMPONENT_PROPERTY(AudioReverbFilter, float, diffusion, GetDiffusion, SetDiffusion)
TOLVU_COMPONENT_PROPERTY(AudioReverbFilter, float, density, GetDensity, SetDensity)
TOLVU_COMPONENT_PROPERTY(AudioReverbFilter, float, hfReference, GetHFReference, SetHFReference)
TOLVU_COMPONENT_PROPERTY(AudioReverbFilter, float, roomLF, GetRoomLF, SetRoomLF)
TOLVU_COMPONENT_PROPERTY(AudioReverbFilter, float, lFReference, GetLFReference, SetLFReference)
TOLVU_COMPONENT_PROPERTY(AudioReverbZone, float, minDistance, GetMinDistance, SetMinDistance)
TOLVU_COMPONENT_PROPERTY(AudioReverbZone, float, maxDistance, GetMaxDistance, SetMaxDistance)
TOLVU_COMPONENT_PROPERTY(AudioReverbZone, int, reverbPreset, GetReverbPreset, SetReverbPreset)
TOLVU_COMPONENT_PROPERTY(AudioReverbZone, int, room, GetRoom, SetRoom)
TOLVU_COMPONENT_PROPERTY(AudioReverbZone, int, roomHF, GetRoomHF, SetRoomHF)
TOLVU_COMPONENT_PROPERTY(AudioReverbZone, int, roomLF, GetRoomLF, SetRoomLF)
TOLVU_COMPONENT_PROPERTY(AudioReverbZone, float, decayTime, GetDecayTime, SetDecayTime)
TOLVU_COMPONENT_PROPERTY(AudioReverbZone, float, decayHFRatio, GetDecayHFRatio, SetDecayHFRatio)
TOLVU_COMPONENT_PROPERTY(AudioReverbZone, int, reflections, GetReflections, SetReflections)
TOLVU_COMPONENT_PROPERTY(AudioReverbZone, float, reflectionsDelay, GetReflectionsDelay, SetReflectionsDelay)
TOLVU_COMPONENT_PROPERTY(AudioReverbZone, int, reverb, GetReverb, SetReverb)
TOLVU_COMPONENT_PROPERTY(AudioReverbZone, float, reverbDelay, GetReverbDelay, SetReverbDelay)
TOLVU_COMPONENT_PROPERTY(AudioReverbZone, float, HFReference, GetHFReference, SetHFReference)
TOLVU_COMPONENT_PROPERTY(AudioReverbZone, float, LFReference, GetLFReference, SetLFReference)
TOLVU_COMPONENT_PROPERTY(AudioReverbZone, float, roomRolloffFactor, GetRoomRolloffFactor, SetRoomRolloffFactor)
TOLVU_COMPONENT_PROPERTY(AudioReverbZone, float, diffusion, GetDiffusion, SetDiffusion)
TOLVU_COMPONENT_PROPERTY(AudioReverbZone, float, density, GetDensity, SetDensity)
#undef TOLVU_COMPONENT_PROPERTY

#define TOLVU_PROPERTY_ROWS(Class, Type, name)                                                          \
    TOLVU_INTERNAL_CALL("get_" #name, "public extern " #Type " " #name, Class##_get_##name),           \
        TOLVU_INTERNAL_CALL("set_" #name, "public extern " #Type " " #name, Class##_set_##name)
#define TOLVU_SOURCE_ROWS(Type, name) TOLVU_PROPERTY_ROWS(AudioSource, Type, name)

const InternalCallEntry kEntries[] = {
    TOLVU_BINDING_TYPE("TolvuEngine.AudioSettings", "public sealed partial class AudioSettings"),
    TOLVU_INTERNAL_CALL("get_driverCaps", "public static extern AudioSpeakerMode driverCaps", AudioSettings_get_driverCaps),
    TOLVU_INTERNAL_CALL("get_speakerMode", "public static extern AudioSpeakerMode speakerMode", AudioSettings_get_speakerMode),
    TOLVU_INTERNAL_CALL("set_speakerMode", "public static extern AudioSpeakerMode speakerMode", AudioSettings_set_speakerMode),
    TOLVU_INTERNAL_CALL("get_outputSampleRate", "public static extern int outputSampleRate",
                        AudioSettings_get_outputSampleRate),

    TOLVU_BINDING_TYPE("TolvuEngine.AudioClip", "public sealed partial class AudioClip"),
    TOLVU_INTERNAL_CALL("get_length", "public extern float length", AudioClip_get_length),
    TOLVU_INTERNAL_CALL("get_samples", "public extern int samples", AudioClip_get_samples),
    TOLVU_INTERNAL_CALL("get_channels", "public extern int channels", AudioClip_get_channels),
    TOLVU_INTERNAL_CALL("get_frequency", "public extern int frequency", AudioClip_get_frequency),
    TOLVU_INTERNAL_CALL("get_isReadyToPlay", "public extern bool isReadyToPlay", AudioClip_get_isReadyToPlay),

    TOLVU_BINDING_TYPE("TolvuEngine.AudioListener", "public sealed partial class AudioListener"),
    TOLVU_INTERNAL_CALL("get_volume", "public static extern float volume", AudioListener_get_volume),
    TOLVU_INTERNAL_CALL("set_volume", "public static extern float volume", AudioListener_set_volume),
    TOLVU_INTERNAL_CALL("get_pause", "public static extern bool pause", AudioListener_get_pause),
    TOLVU_INTERNAL_CALL("set_pause", "public static extern bool pause", AudioListener_set_pause),
    TOLVU_INTERNAL_CALL("get_velocityUpdateMode", "public extern AudioVelocityUpdateMode velocityUpdateMode",
                        AudioListener_get_velocityUpdateMode),
    TOLVU_INTERNAL_CALL("set_velocityUpdateMode", "public extern AudioVelocityUpdateMode velocityUpdateMode",
                        AudioListener_set_velocityUpdateMode),
    TOLVU_INTERNAL_CALL("GetOutputDataHelper", "private static extern void GetOutputDataHelper(float[] samples, int channel)",
                        AudioListener_GetOutputDataHelper),
    TOLVU_INTERNAL_CALL("GetSpectrumDataHelper",
                        "private static extern void GetSpectrumDataHelper(float[] samples, int channel, FFTWindow window)",
                        AudioListener_GetSpectrumDataHelper),

    TOLVU_BINDING_TYPE("TolvuEngine.AudioSource", "public sealed partial class AudioSource"),
    // Called every frame by fades: raw, as the bodies only clamp and store the kit's channel
    // volumes, without the mixer's lock.
    TOLVU_RAW_INTERNAL_CALL("get_volume", "public extern float volume", AudioSource_get_volume),
    TOLVU_RAW_INTERNAL_CALL_WITH_FAST_PATH("set_volume", "public extern float volume", AudioSource_set_volume,
                                           AudioSource_set_volume_FastPath),
    TOLVU_SOURCE_ROWS(float, pitch),
    TOLVU_SOURCE_ROWS(float, time),
    TOLVU_SOURCE_ROWS(int, timeSamples),
    TOLVU_INTERNAL_CALL("get_clip", "public extern AudioClip clip", AudioSource_get_clip),
    TOLVU_INTERNAL_CALL("set_clip", "public extern AudioClip clip", AudioSource_set_clip),
    TOLVU_INTERNAL_CALL("Play", "public extern void Play(ulong delay)", AudioSource_Play),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_Stop", "private static extern void INTERNAL_CALL_Stop(AudioSource self)",
                        AudioSource_INTERNAL_CALL_Stop),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_Pause", "private static extern void INTERNAL_CALL_Pause(AudioSource self)",
                        AudioSource_INTERNAL_CALL_Pause),
    TOLVU_INTERNAL_CALL("PlayOneShot", "public extern void PlayOneShot(AudioClip clip, float volumeScale)",
                        AudioSource_PlayOneShot),
    TOLVU_INTERNAL_CALL("get_isPlaying", "public extern bool isPlaying", AudioSource_get_isPlaying),
    TOLVU_SOURCE_ROWS(bool, loop),
    TOLVU_SOURCE_ROWS(bool, ignoreListenerVolume),
    TOLVU_SOURCE_ROWS(bool, playOnAwake),
    TOLVU_INTERNAL_CALL("get_velocityUpdateMode", "public extern AudioVelocityUpdateMode velocityUpdateMode",
                        AudioSource_get_velocityUpdateMode),
    TOLVU_INTERNAL_CALL("set_velocityUpdateMode", "public extern AudioVelocityUpdateMode velocityUpdateMode",
                        AudioSource_set_velocityUpdateMode),
    TOLVU_SOURCE_ROWS(float, panLevel),
    TOLVU_SOURCE_ROWS(bool, bypassEffects),
    TOLVU_SOURCE_ROWS(float, dopplerLevel),
    TOLVU_SOURCE_ROWS(float, spread),
    TOLVU_SOURCE_ROWS(int, priority),
    TOLVU_SOURCE_ROWS(bool, mute),
    TOLVU_SOURCE_ROWS(float, minDistance),
    TOLVU_SOURCE_ROWS(float, maxDistance),
    TOLVU_SOURCE_ROWS(float, pan),
    TOLVU_INTERNAL_CALL("get_rolloffMode", "public extern AudioRolloffMode rolloffMode", AudioSource_get_rolloffMode),
    TOLVU_INTERNAL_CALL("set_rolloffMode", "public extern AudioRolloffMode rolloffMode", AudioSource_set_rolloffMode),
    TOLVU_INTERNAL_CALL("GetOutputDataHelper", "public extern void GetOutputDataHelper(float[] samples, int channel)",
                        AudioSource_GetOutputDataHelper),
    TOLVU_INTERNAL_CALL("GetSpectrumDataHelper",
                        "public extern void GetSpectrumDataHelper(float[] samples, int channel, FFTWindow window)",
                        AudioSource_GetSpectrumDataHelper),
    TOLVU_SOURCE_ROWS(float, rolloffFactor),
    TOLVU_SOURCE_ROWS(float, minVolume),
    TOLVU_SOURCE_ROWS(float, maxVolume),

    TOLVU_BINDING_TYPE("TolvuEngine.AudioReverbZone", "public sealed partial class AudioReverbZone"),
    TOLVU_PROPERTY_ROWS(AudioReverbZone, float, minDistance),
    TOLVU_PROPERTY_ROWS(AudioReverbZone, float, maxDistance),
    TOLVU_INTERNAL_CALL("get_reverbPreset", "public extern AudioReverbPreset reverbPreset", AudioReverbZone_get_reverbPreset),
    TOLVU_INTERNAL_CALL("set_reverbPreset", "public extern AudioReverbPreset reverbPreset", AudioReverbZone_set_reverbPreset),
    TOLVU_PROPERTY_ROWS(AudioReverbZone, int, room),
    TOLVU_PROPERTY_ROWS(AudioReverbZone, int, roomHF),
    TOLVU_PROPERTY_ROWS(AudioReverbZone, int, roomLF),
    TOLVU_PROPERTY_ROWS(AudioReverbZone, float, decayTime),
    TOLVU_PROPERTY_ROWS(AudioReverbZone, float, decayHFRatio),
    TOLVU_PROPERTY_ROWS(AudioReverbZone, int, reflections),
    TOLVU_PROPERTY_ROWS(AudioReverbZone, float, reflectionsDelay),
    TOLVU_PROPERTY_ROWS(AudioReverbZone, int, reverb),
    TOLVU_PROPERTY_ROWS(AudioReverbZone, float, reverbDelay),
    TOLVU_PROPERTY_ROWS(AudioReverbZone, float, HFReference),
    TOLVU_PROPERTY_ROWS(AudioReverbZone, float, LFReference),
    TOLVU_PROPERTY_ROWS(AudioReverbZone, float, roomRolloffFactor),
    TOLVU_PROPERTY_ROWS(AudioReverbZone, float, diffusion),
    TOLVU_PROPERTY_ROWS(AudioReverbZone, float, density),

    TOLVU_BINDING_TYPE("TolvuEngine.AudioLowPassFilter", "public sealed partial class AudioLowPassFilter"),
    TOLVU_PROPERTY_ROWS(AudioLowPassFilter, float, cutoffFrequency),
    TOLVU_PROPERTY_ROWS(AudioLowPassFilter, float, lowpassResonaceQ),
    TOLVU_BINDING_TYPE("TolvuEngine.AudioHighPassFilter", "public sealed partial class AudioHighPassFilter"),
    TOLVU_PROPERTY_ROWS(AudioHighPassFilter, float, cutoffFrequency),
    TOLVU_PROPERTY_ROWS(AudioHighPassFilter, float, highpassResonaceQ),
    TOLVU_BINDING_TYPE("TolvuEngine.AudioDistortionFilter", "public sealed partial class AudioDistortionFilter"),
    TOLVU_PROPERTY_ROWS(AudioDistortionFilter, float, distortionLevel),
    TOLVU_BINDING_TYPE("TolvuEngine.AudioEchoFilter", "public sealed partial class AudioEchoFilter"),
    TOLVU_PROPERTY_ROWS(AudioEchoFilter, float, delay),
    TOLVU_PROPERTY_ROWS(AudioEchoFilter, float, decayRatio),
    TOLVU_PROPERTY_ROWS(AudioEchoFilter, float, dryMix),
    TOLVU_PROPERTY_ROWS(AudioEchoFilter, float, wetMix),
    TOLVU_BINDING_TYPE("TolvuEngine.AudioChorusFilter", "public sealed partial class AudioChorusFilter"),
    TOLVU_PROPERTY_ROWS(AudioChorusFilter, float, dryMix),
    TOLVU_PROPERTY_ROWS(AudioChorusFilter, float, wetMix1),
    TOLVU_PROPERTY_ROWS(AudioChorusFilter, float, wetMix2),
    TOLVU_PROPERTY_ROWS(AudioChorusFilter, float, wetMix3),
    TOLVU_PROPERTY_ROWS(AudioChorusFilter, float, delay),
    TOLVU_PROPERTY_ROWS(AudioChorusFilter, float, rate),
    TOLVU_PROPERTY_ROWS(AudioChorusFilter, float, depth),
    TOLVU_PROPERTY_ROWS(AudioChorusFilter, float, feedback),
    TOLVU_BINDING_TYPE("TolvuEngine.AudioReverbFilter", "public sealed partial class AudioReverbFilter"),
    TOLVU_INTERNAL_CALL("get_reverbPreset", "public extern AudioReverbPreset reverbPreset", AudioReverbFilter_get_reverbPreset),
    TOLVU_INTERNAL_CALL("set_reverbPreset", "public extern AudioReverbPreset reverbPreset", AudioReverbFilter_set_reverbPreset),
    TOLVU_PROPERTY_ROWS(AudioReverbFilter, float, dryLevel),
    TOLVU_PROPERTY_ROWS(AudioReverbFilter, float, room),
    TOLVU_PROPERTY_ROWS(AudioReverbFilter, float, roomHF),
    TOLVU_PROPERTY_ROWS(AudioReverbFilter, float, roomRolloff),
    TOLVU_PROPERTY_ROWS(AudioReverbFilter, float, decayTime),
    TOLVU_PROPERTY_ROWS(AudioReverbFilter, float, decayHFRatio),
    TOLVU_PROPERTY_ROWS(AudioReverbFilter, float, reflectionsLevel),
    TOLVU_PROPERTY_ROWS(AudioReverbFilter, float, reflectionsDelay),
    TOLVU_PROPERTY_ROWS(AudioReverbFilter, float, reverbLevel),
    TOLVU_PROPERTY_ROWS(AudioReverbFilter, float, reverbDelay),
    TOLVU_PROPERTY_ROWS(AudioReverbFilter, float, diffusion),
    TOLVU_PROPERTY_ROWS(AudioReverbFilter, float, density),
    TOLVU_PROPERTY_ROWS(AudioReverbFilter, float, hfReference),
    TOLVU_PROPERTY_ROWS(AudioReverbFilter, float, roomLF),
    TOLVU_PROPERTY_ROWS(AudioReverbFilter, float, lFReference),
};
#undef TOLVU_SOURCE_ROWS
#undef TOLVU_PROPERTY_ROWS
}

// Hands the rows over under the name Audio. The table is flat: a type row opens a class and the
// member rows after it belong to that class, so order matters. AudioListener and AudioSource both
// have a get_volume row, and only the heading above tells them apart. A new member needs a body,
// then a row placed under its own type with the script declaration it answers to.
TOLVU_BINDING_TABLE(Audio, kEntries)

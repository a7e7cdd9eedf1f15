#pragma once
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>

// The audio kit as the engine's audio code calls it: a sound system with channels,
// nested channel groups, sounds, 3D attributes and a DSP clock, mixed by our own float
// mixer (Kits/Audio/README.md). Every call answers a result code; FMOD_ErrorString gives
// its text. Sounds, groups, DSPs and reverbs are objects the caller releases; a channel
// is a handle that stays safe to call after its sound ended or the channel was stolen
// (the call then answers FMOD_ERR_INVALID_HANDLE and changes nothing).

enum FMOD_RESULT : int
{
    FMOD_OK = 0,
    FMOD_ERR_CHANNEL_ALLOC = 2,      // every channel plays something more important
    FMOD_ERR_INITIALIZED = 5,        // the call is only allowed before init
    FMOD_ERR_UNINITIALIZED = 6,      // the call needs init first
    FMOD_ERR_OUTPUT_INIT = 8,        // the output could not be opened
    FMOD_ERR_MEMORY = 12,
    FMOD_ERR_FILE_BAD = 18,          // the data are damaged or truncated
    FMOD_ERR_FILE_COULDNOTSEEK = 20,
    FMOD_ERR_FILE_EOF = 22,
    FMOD_ERR_FILE_NOTFOUND = 23,
    FMOD_ERR_FORMAT = 25,            // no decoder takes the data
    FMOD_ERR_INVALID_HANDLE = 36,
    FMOD_ERR_INVALID_PARAM = 37,
    FMOD_ERR_NOTREADY = 56,
    FMOD_ERR_UNSUPPORTED = 68,
    FMOD_ERR_INJECTED = 90           // a failure asked for by a test (FMOD_Kit_FailCall)
};

// The kit's text for a result; "Unknown error." for a code it does not list.
const char* FMOD_ErrorString(FMOD_RESULT result);

typedef unsigned int FMOD_MODE;
enum : FMOD_MODE
{
    FMOD_DEFAULT = 0x0,
    FMOD_LOOP_OFF = 0x1,
    FMOD_LOOP_NORMAL = 0x2,
    FMOD_2D = 0x8,
    FMOD_3D = 0x10,
    FMOD_SOFTWARE = 0x40,
    FMOD_CREATESTREAM = 0x80,
    FMOD_CREATECOMPRESSEDSAMPLE = 0x200,
    FMOD_OPENMEMORY = 0x800,
    FMOD_OPENRAW = 0x1000,
    FMOD_MPEGSEARCH = 0x8000,
    FMOD_IGNORETAGS = 0x2000000,
    FMOD_3D_CUSTOMROLLOFF = 0x4000000
};

typedef unsigned int FMOD_TIMEUNIT;
enum : FMOD_TIMEUNIT
{
    FMOD_TIMEUNIT_MS = 1,
    FMOD_TIMEUNIT_PCM = 2,
    FMOD_TIMEUNIT_PCMBYTES = 4,
    FMOD_TIMEUNIT_RAWBYTES = 8
};

// Sample formats of raw data and of decoded sounds.
enum FMOD_SOUND_FORMAT : int
{
    FMOD_SOUND_FORMAT_NONE = 0,
    FMOD_SOUND_FORMAT_PCM8 = 1,
    FMOD_SOUND_FORMAT_PCM16 = 2,
    FMOD_SOUND_FORMAT_PCM24 = 3,
    FMOD_SOUND_FORMAT_PCM32 = 4,
    FMOD_SOUND_FORMAT_PCMFLOAT = 5
};

// The container types the kit knows by number (the suggested type of a creation record).
enum FMOD_SOUND_TYPE : int
{
    FMOD_SOUND_TYPE_UNKNOWN = 0,
    FMOD_SOUND_TYPE_AIFF = 1,
    FMOD_SOUND_TYPE_IT = 10,
    FMOD_SOUND_TYPE_MOD = 12,
    FMOD_SOUND_TYPE_MPEG = 13,
    FMOD_SOUND_TYPE_OGGVORBIS = 14,
    FMOD_SOUND_TYPE_RAW = 16,
    FMOD_SOUND_TYPE_S3M = 17,
    FMOD_SOUND_TYPE_WAV = 20,
    FMOD_SOUND_TYPE_XM = 21,
    FMOD_SOUND_TYPE_AUDIOQUEUE = 24  // a phone's hardware decoder: never available here
};

enum FMOD_OUTPUTTYPE : int
{
    FMOD_OUTPUTTYPE_AUTODETECT = 0,  // the playback device when one opens
    FMOD_OUTPUTTYPE_NOSOUND = 2
};

// 0 raw, 1 mono, 2 stereo, 3 quad, 4 five speakers, 5 5.1, 6 7.1, 7 stereo encoded for a
// surround decoder.
typedef int FMOD_SPEAKERMODE;
enum : FMOD_SPEAKERMODE
{
    FMOD_SPEAKERMODE_RAW = 0,
    FMOD_SPEAKERMODE_MONO = 1,
    FMOD_SPEAKERMODE_STEREO = 2,
    FMOD_SPEAKERMODE_5POINT1 = 5,
    FMOD_SPEAKERMODE_PROLOGIC = 7,
    FMOD_SPEAKERMODE_MAX = 8
};

enum FMOD_DELAYTYPE : int
{
    FMOD_DELAYTYPE_END_MS = 0,
    FMOD_DELAYTYPE_DSPCLOCK_START = 1,  // start when the DSP clock reaches the value
    FMOD_DELAYTYPE_DSPCLOCK_END = 2
};

enum FMOD_SYSTEM_CALLBACKTYPE : int
{
    FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED = 0
};

enum FMOD_DSP_FFT_WINDOW : int
{
    FMOD_DSP_FFT_WINDOW_RECT = 0,
    FMOD_DSP_FFT_WINDOW_TRIANGLE = 1,
    FMOD_DSP_FFT_WINDOW_HAMMING = 2,
    FMOD_DSP_FFT_WINDOW_HANNING = 3,
    FMOD_DSP_FFT_WINDOW_BLACKMAN = 4,
    FMOD_DSP_FFT_WINDOW_BLACKMANHARRIS = 5
};

struct FMOD_VECTOR
{
    float x, y, z;
};

// The effect types the kit makes (System::createDSPByType); the README lists their
// parameters by index.
enum FMOD_DSP_TYPE : int
{
    FMOD_DSP_TYPE_UNKNOWN = 0,
    FMOD_DSP_TYPE_LOWPASS = 3,
    FMOD_DSP_TYPE_HIGHPASS = 5,
    FMOD_DSP_TYPE_ECHO = 6,
    FMOD_DSP_TYPE_DISTORTION = 8,
    FMOD_DSP_TYPE_CHORUS = 12,
    FMOD_DSP_TYPE_REVERB = 18
};

// A 3D reverb's settings: 31 little-endian 4-byte members (124 bytes), levels in
// millibels, times in seconds, frequencies in Hz.
struct FMOD_REVERB_PROPERTIES
{
    int instance;                // 0
    int environment;             // 4
    float environmentSize;       // 8
    float environmentDiffusion;  // 12
    int room;                    // 16
    int roomHF;                  // 20
    int roomLF;                  // 24
    float decayTime;             // 28
    float decayHFRatio;          // 32
    float decayLFRatio;          // 36
    int reflections;             // 40
    float reflectionsDelay;      // 44
    float reflectionsPan[3];     // 48
    int reverb;                  // 60
    float reverbDelay;           // 64
    float reverbPan[3];          // 68
    float echoTime;              // 80
    float echoDepth;             // 84
    float modulationTime;        // 88
    float modulationDepth;       // 92
    float airAbsorptionHF;       // 96
    float hfReference;           // 100
    float lfReference;           // 104
    float roomRolloffFactor;     // 108
    float diffusion;             // 112
    float density;               // 116
    unsigned int flags;          // 120
};
static_assert(sizeof(FMOD_REVERB_PROPERTIES) == 124, "the reverb record is 124 bytes");

namespace FMOD
{
class System;
class Sound;
class Channel;
class ChannelGroup;
class DSP;
class Reverb;
}

// Called by System::update on the caller's thread for each playing 3D channel whose mode has
// FMOD_3D_CUSTOMROLLOFF; the gain it answers is clamped to [0, 1] (NaN counts as 0).
typedef float (*FMOD_3D_ROLLOFFCALLBACK)(FMOD::Channel* channel, float distance);
typedef FMOD_RESULT (*FMOD_SYSTEM_CALLBACK)(FMOD::System* system, FMOD_SYSTEM_CALLBACKTYPE type,
                                           void* commanddata1, void* commanddata2);

// File callbacks of a sound read through the caller (a download): open gets the name given
// to createSound and answers a handle and user data; read answers FMOD_ERR_FILE_EOF after a
// short read.
typedef FMOD_RESULT (*FMOD_FILE_OPENCALLBACK)(const char* name, int unicode, unsigned int* filesize, void** handle,
                                             void** userdata);
typedef FMOD_RESULT (*FMOD_FILE_CLOSECALLBACK)(void* handle, void* userdata);
typedef FMOD_RESULT (*FMOD_FILE_READCALLBACK)(void* handle, void* buffer, unsigned int sizebytes,
                                             unsigned int* bytesread, void* userdata);
typedef FMOD_RESULT (*FMOD_FILE_SEEKCALLBACK)(void* handle, unsigned int pos, void* userdata);

// The extended creation record; callers zero it and set cbsize to its size. The engine
// fills some members by byte offset, so the 32-bit words the engine writes keep their
// places and the pointer members follow at the end of the record.
struct FMOD_CREATESOUNDEXINFO
{
    int cbsize;                        // 0
    unsigned int length;               // 4: bytes of the data (memory) or of the file range
    unsigned int fileoffset;           // 8: where the data start in the file
    int numchannels;                   // 12: raw data: channels
    int defaultfrequency;              // 16: raw data: sample rate
    FMOD_SOUND_FORMAT format;          // 20: raw data: sample format
    unsigned int decodebuffersize;     // 24
    int reserved28[10];                // 28 .. 67
    int reserved68;                    // 68
    FMOD_SOUND_TYPE suggestedsoundtype;  // 72
    int reserved76[12];                // 76 .. 123
    // Beyond the stored layout (the phone's record ends at 124 bytes):
    void* fileuserdata;
    FMOD_FILE_OPENCALLBACK useropen;
    FMOD_FILE_CLOSECALLBACK userclose;
    FMOD_FILE_READCALLBACK userread;
    FMOD_FILE_SEEKCALLBACK userseek;
    const bool* audioqueuepolicy;      // the hardware decoder's flag; unused here
};
static_assert(offsetof(FMOD_CREATESOUNDEXINFO, suggestedsoundtype) == 72, "the engine fills the type at 72");

namespace audiokit
{
// A channel handle is a number: its slot + 1, its system's ID and its slot's generation.
constexpr unsigned kHandleSlotShift = 4, kHandleSystemShift = 16, kHandleGenerationShift = 24;
constexpr int kMaxSystems = 255;

// A channel's volume, set without the system's lock (scripts set it every frame while the
// mixer runs): one word with the generation of the channel in the slot (0 while the slot is
// free) in its high half and the volume's bits in its low half. A setter writes it only while
// the generation is still its handle's, so a volume never lands on a channel that ended or
// was given to another sound meanwhile; the mixer loads it once a block. Channels start on
// the main thread only (under the system's lock), so its setter may check and store plainly:
// nothing can start in the slot between the two. Any other thread swaps the word. The one
// thing a main-thread set of a handle whose channel the mixer just ended can do is tag the
// free slot's word again, until the next start there resets it.
class LiveVolume
{
public:
    static uint64_t Word(uint32_t generation, float volume)
    {
        return (uint64_t(generation) << 32) | std::bit_cast<uint32_t>(volume);
    }
    // Under the system's lock: a channel starts in the slot, or the slot is freed.
    void Reset(uint32_t generation, float volume) { m_Word.store(Word(generation, volume), std::memory_order_relaxed); }
    void Free() { m_Word.store(0, std::memory_order_relaxed); }
    // False when the slot no longer holds the channel of that generation.
    bool Set(uint32_t generation, float volume)
    {
        uint64_t seen = m_Word.load(std::memory_order_relaxed);
        const uint64_t wanted = Word(generation, volume);
        while (uint32_t(seen >> 32) == generation)
            if (m_Word.compare_exchange_weak(seen, wanted, std::memory_order_relaxed))
                return true;
        return false;
    }
    void SetOnMainThread(uint32_t generation, float volume)
    {
        if (uint32_t(m_Word.load(std::memory_order_relaxed) >> 32) == generation) [[likely]]
            m_Word.store(Word(generation, volume), std::memory_order_relaxed);
    }
    bool Get(uint32_t generation, float& volume) const
    {
        const uint64_t word = m_Word.load(std::memory_order_relaxed);
        volume = std::bit_cast<float>(uint32_t(word));
        return uint32_t(word >> 32) == generation;
    }
    // The mixer's read of a slot in use.
    float Volume() const { return std::bit_cast<float>(uint32_t(m_Word.load(std::memory_order_relaxed))); }

private:
    std::atomic<uint64_t> m_Word{0};
};

// Each system's volume table by system ID; null while no system has the ID.
extern std::atomic<LiveVolume*> g_LiveVolumes[kMaxSystems + 1];

// The volume word a handle names and the generation to match; null for a null or
// malformed handle or one of a system that is gone. Generations start at 1, so a free
// slot's word (0) never matches.
inline LiveVolume* LiveVolumeOf(const void* handle, uint32_t& generation)
{
    const uint64_t value = uint64_t(reinterpret_cast<uintptr_t>(handle));
    const unsigned slot = unsigned(value >> kHandleSlotShift) & 0xFFF;
    generation = uint32_t(value >> kHandleGenerationShift);
    if (slot == 0 || generation == 0 || (value & 0xF) != 0)
        return nullptr;
    LiveVolume* table = g_LiveVolumes[(value >> kHandleSystemShift) & 0xFF].load(std::memory_order_acquire);
    return table != nullptr ? table + (slot - 1) : nullptr;
}

// The same for a handle the kit gave out (its channel may have ended since, its system gone),
// which needs none of the checks against forged ones.
inline LiveVolume* LiveVolumeOfGiven(const void* handle, uint32_t& generation)
{
    const uint64_t value = uint64_t(reinterpret_cast<uintptr_t>(handle));
    generation = uint32_t(value >> kHandleGenerationShift);
    LiveVolume* table = g_LiveVolumes[(value >> kHandleSystemShift) & 0xFF].load(std::memory_order_acquire);
    return table != nullptr ? table + (ptrdiff_t((value >> kHandleSlotShift) & 0xFFF) - 1) : nullptr;
}
}

namespace FMOD
{
// The sound system: output, mixer, channels and groups. Main thread, except that the
// playback device mixes on its own thread under the system's lock (lockDSP).
class System
{
public:
    FMOD_RESULT release();

    FMOD_RESULT setOutput(FMOD_OUTPUTTYPE output);
    FMOD_RESULT getOutput(FMOD_OUTPUTTYPE* output);
    FMOD_RESULT getNumDrivers(int* numdrivers);
    FMOD_RESULT getDriver(int* driver);
    FMOD_RESULT setDriver(int driver);
    // caps: capability bits (0 here); speakermode: the driver's own setting.
    FMOD_RESULT getDriverCaps(int id, unsigned int* caps, int* minfrequency, int* maxfrequency,
                              FMOD_SPEAKERMODE* controlpanelspeakermode);
    FMOD_RESULT setSpeakerMode(FMOD_SPEAKERMODE speakermode);
    FMOD_RESULT getSpeakerMode(FMOD_SPEAKERMODE* speakermode);
    FMOD_RESULT setSoftwareFormat(int samplerate);
    FMOD_RESULT getSoftwareFormat(int* samplerate, int* numoutputchannels);
    FMOD_RESULT setDSPBufferSize(unsigned int bufferlength, int numbuffers);
    FMOD_RESULT getDSPBufferSize(unsigned int* bufferlength, int* numbuffers);
    // extradriverdata: the phone's audio session record; taken and ignored.
    FMOD_RESULT init(int maxchannels, unsigned int flags, void* extradriverdata);
    FMOD_RESULT close();
    FMOD_RESULT update();

    FMOD_RESULT setStreamBufferSize(unsigned int filebuffersize, FMOD_TIMEUNIT filebuffersizetype);
    FMOD_RESULT setCallback(FMOD_SYSTEM_CALLBACK callback);
    FMOD_RESULT set3DRolloffCallback(FMOD_3D_ROLLOFFCALLBACK callback);
    FMOD_RESULT set3DSettings(float dopplerscale, float distancefactor, float rolloffscale);
    FMOD_RESULT get3DSettings(float* dopplerscale, float* distancefactor, float* rolloffscale);
    FMOD_RESULT set3DListenerAttributes(int listener, const FMOD_VECTOR* pos, const FMOD_VECTOR* vel,
                                        const FMOD_VECTOR* forward, const FMOD_VECTOR* up);
    FMOD_RESULT get3DListenerAttributes(int listener, FMOD_VECTOR* pos, FMOD_VECTOR* vel, FMOD_VECTOR* forward,
                                        FMOD_VECTOR* up);

    FMOD_RESULT createSound(const char* name_or_data, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo, Sound** sound);
    // channelid -1: any free channel; -2: reuse the channel *channel names (or any free).
    FMOD_RESULT playSound(int channelid, Sound* sound, bool paused, Channel** channel);
    FMOD_RESULT createChannelGroup(const char* name, ChannelGroup** channelgroup);
    FMOD_RESULT getMasterChannelGroup(ChannelGroup** channelgroup);
    FMOD_RESULT getChannelsPlaying(int* channels);
    // An effect unit of the type, in no chain until a group adds it.
    FMOD_RESULT createDSPByType(FMOD_DSP_TYPE type, DSP** dsp);
    // A 3D reverb, inactive until setActive; it works on the master group's mix.
    FMOD_RESULT createReverb(Reverb** reverb);

    // The 64-bit count of output sample frames mixed so far.
    FMOD_RESULT getDSPClock(unsigned int* hi, unsigned int* lo);
    FMOD_RESULT lockDSP();
    FMOD_RESULT unlockDSP();

protected:
    System() = default;
    ~System() = default;
};

class Sound
{
public:
    FMOD_RESULT release();
    FMOD_RESULT setMode(FMOD_MODE mode);
    FMOD_RESULT getMode(FMOD_MODE* mode);
    FMOD_RESULT getLength(unsigned int* length, FMOD_TIMEUNIT lengthtype);
    FMOD_RESULT getFormat(FMOD_SOUND_TYPE* type, FMOD_SOUND_FORMAT* format, int* channels, int* bits);
    FMOD_RESULT getDefaults(float* frequency, float* volume, float* pan, int* priority);
    // Decoded samples as float, interleaved; answers how many frames were written.
    FMOD_RESULT readData(float* buffer, unsigned int frames, unsigned int* framesread);
    FMOD_RESULT seekData(unsigned int pcm);

protected:
    Sound() = default;
    ~Sound() = default;
};

// A handle: the calls check that it still names the channel it was given for.
class Channel
{
public:
    FMOD_RESULT stop();
    FMOD_RESULT setPaused(bool paused);
    FMOD_RESULT getPaused(bool* paused);
    FMOD_RESULT isPlaying(bool* isplaying);
    // The volume goes to the channel's word without the mixer's lock, inline: scripts set it
    // every frame. A stale handle answers 36, a volume that is not a number 37; it is
    // clamped to [0, 1].
    FMOD_RESULT setVolume(float volume)
    {
        uint32_t generation;
        audiokit::LiveVolume* live = audiokit::LiveVolumeOf(this, generation);
        if (live == nullptr)
            return FMOD_ERR_INVALID_HANDLE;
        if (!(volume >= 0.0f && volume <= 1.0f)) [[unlikely]]
            return setVolumeOutOfRange(*live, generation, volume);
        return live->Set(generation, volume) ? FMOD_OK : FMOD_ERR_INVALID_HANDLE;
    }
    // The engine's setter: on the main thread, the one that starts channels, with a volume
    // already in [0, 1], through a handle the kit gave out. A plain store (LiveVolume); the
    // handle of a channel that ended is ignored.
    void setVolumeOnMainThread(float volume)
    {
        uint32_t generation;
        if (audiokit::LiveVolume* live = audiokit::LiveVolumeOfGiven(this, generation))
            live->SetOnMainThread(generation, volume);
    }
    FMOD_RESULT getVolume(float* volume);
    FMOD_RESULT setFrequency(float frequency);
    FMOD_RESULT getFrequency(float* frequency);
    FMOD_RESULT setPan(float pan);
    FMOD_RESULT getPan(float* pan);
    FMOD_RESULT setMute(bool mute);
    FMOD_RESULT getMute(bool* mute);
    FMOD_RESULT setPriority(int priority);
    FMOD_RESULT getPriority(int* priority);
    FMOD_RESULT setMode(FMOD_MODE mode);
    FMOD_RESULT getMode(FMOD_MODE* mode);
    FMOD_RESULT setPosition(unsigned int position, FMOD_TIMEUNIT postype);
    FMOD_RESULT getPosition(unsigned int* position, FMOD_TIMEUNIT postype);
    FMOD_RESULT setDelay(FMOD_DELAYTYPE delaytype, unsigned int delayhi, unsigned int delaylo);
    FMOD_RESULT getDelay(FMOD_DELAYTYPE delaytype, unsigned int* delayhi, unsigned int* delaylo);
    FMOD_RESULT setUserData(void* userdata);
    FMOD_RESULT getUserData(void** userdata);
    FMOD_RESULT setChannelGroup(ChannelGroup* channelgroup);
    FMOD_RESULT getChannelGroup(ChannelGroup** channelgroup);
    FMOD_RESULT getCurrentSound(Sound** sound);
    FMOD_RESULT getIndex(int* index);

    FMOD_RESULT set3DAttributes(const FMOD_VECTOR* pos, const FMOD_VECTOR* vel);
    FMOD_RESULT get3DAttributes(FMOD_VECTOR* pos, FMOD_VECTOR* vel);
    FMOD_RESULT set3DMinMaxDistance(float mindistance, float maxdistance);
    FMOD_RESULT get3DMinMaxDistance(float* mindistance, float* maxdistance);
    FMOD_RESULT set3DConeSettings(float insideconeangle, float outsideconeangle, float outsidevolume);
    FMOD_RESULT get3DConeSettings(float* insideconeangle, float* outsideconeangle, float* outsidevolume);
    FMOD_RESULT set3DPanLevel(float level);
    FMOD_RESULT get3DPanLevel(float* level);
    FMOD_RESULT set3DSpread(float angle);
    FMOD_RESULT get3DSpread(float* angle);
    FMOD_RESULT set3DDopplerLevel(float level);
    FMOD_RESULT get3DDopplerLevel(float* level);
    // The gain the last update gave the channel by its distance (1 for 2D channels).
    FMOD_RESULT getAudibility(float* audibility);
    // As the group's reads, over what the channel played since its first read (silence before).
    FMOD_RESULT getWaveData(float* wavearray, int numvalues, int channeloffset);
    FMOD_RESULT getSpectrum(float* spectrumarray, int numvalues, int channeloffset, FMOD_DSP_FFT_WINDOW windowtype);

private:
    Channel() = delete;

private:
    // A volume outside [0, 1]: clamped, or refused when it is not a number.
    FMOD_RESULT setVolumeOutOfRange(audiokit::LiveVolume& live, uint32_t generation, float volume);
};

class ChannelGroup
{
public:
    FMOD_RESULT release();
    FMOD_RESULT addGroup(ChannelGroup* group);
    FMOD_RESULT getParentGroup(ChannelGroup** group);
    FMOD_RESULT setVolume(float volume);
    FMOD_RESULT getVolume(float* volume);
    FMOD_RESULT setMute(bool mute);
    FMOD_RESULT setPaused(bool paused);
    FMOD_RESULT getNumChannels(int* numchannels);
    FMOD_RESULT getName(char* name, int namelen);
    // Appends the unit to the group's chain (out of any other chain first); the chain runs
    // over the group's mix in the order the units were added.
    FMOD_RESULT addDSP(DSP* dsp);
    FMOD_RESULT getNumDSPs(int* numdsps);
    FMOD_RESULT getDSP(int index, DSP** dsp);
    // The last numvalues (1 to 16384) samples of one side (channeloffset 0 left, 1 right) of
    // the group's output at its volume, oldest first.
    FMOD_RESULT getWaveData(float* wavearray, int numvalues, int channeloffset);
    // The magnitude spectrum of the last 2 numvalues samples of one side through the window:
    // numvalues a power of two from 64 to 8192, bin k at k times the output rate over
    // 2 numvalues; a sine at a bin's centre reads its amplitude there.
    FMOD_RESULT getSpectrum(float* spectrumarray, int numvalues, int channeloffset, FMOD_DSP_FFT_WINDOW windowtype);

protected:
    ChannelGroup() = default;
    ~ChannelGroup() = default;
};

// An effect unit. Parameters are kept within their ranges (a value outside is taken as the
// nearest end; NaN and infinities are refused).
class DSP
{
public:
    FMOD_RESULT release();
    // Out of the chain it is in (nothing when in none).
    FMOD_RESULT remove();
    FMOD_RESULT setParameter(int index, float value);
    FMOD_RESULT getParameter(int index, float* value, char* valuestr, int valuestrlen);
    FMOD_RESULT getNumParameters(int* numparams);
    FMOD_RESULT setBypass(bool bypass);
    FMOD_RESULT getBypass(bool* bypass);
    FMOD_RESULT getType(FMOD_DSP_TYPE* type);
    // The group whose chain holds the unit, or null.
    FMOD_RESULT getChannelGroup(ChannelGroup** group);

protected:
    DSP() = default;
    ~DSP() = default;
};

// A reverb placed in space: heard in full while listener 0 is inside the minimum distance,
// fading out to nothing at the maximum distance.
class Reverb
{
public:
    FMOD_RESULT release();
    FMOD_RESULT set3DAttributes(const FMOD_VECTOR* position, float mindistance, float maxdistance);
    FMOD_RESULT get3DAttributes(FMOD_VECTOR* position, float* mindistance, float* maxdistance);
    FMOD_RESULT setProperties(const FMOD_REVERB_PROPERTIES* properties);
    FMOD_RESULT getProperties(FMOD_REVERB_PROPERTIES* properties);
    FMOD_RESULT setActive(bool active);
    FMOD_RESULT getActive(bool* active);

protected:
    Reverb() = default;
    ~Reverb() = default;
};
}

// Process-wide calls.
FMOD_RESULT FMOD_System_Create(FMOD::System** system);
FMOD_RESULT FMOD_Debug_SetLevel(unsigned int level);

#pragma once
// The kit's own state behind the interface of AudioKit.h. Nothing here is seen outside
// Kits/Audio.
#include "Kits/Audio/AudioKit.h"
#include "Kits/Audio/AudioKitOutput.h"
#include "Kits/Audio/KitDSP.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace audiokit
{
struct KitSystem;
struct KitGroup;
struct KitDSP;
class OutputBackend;

// Records the call in the trace and answers an injected failure, or FMOD_OK.
FMOD_RESULT Enter(const char* call);

// Decoded (or raw) sample data, interleaved floats.
struct KitSound final : FMOD::Sound
{
    KitSystem* system = nullptr;
    std::vector<float> samples;
    int channels = 1;
    int frequency = 44100;
    unsigned int frames = 0;
    FMOD_MODE mode = 0;
    FMOD_SOUND_TYPE type = FMOD_SOUND_TYPE_RAW;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_PCMFLOAT;
    int bits = 32;
    unsigned int readCursor = 0;  // readData's position
    int playingChannels = 0;
};

// The history the wave and spectrum reads look at: the last kTapFrames stereo frames.
constexpr int kTapFrames = 16384;
struct OutputTap
{
    std::vector<float> ring = std::vector<float>(2 * size_t(kTapFrames), 0.0f);
    size_t write = 0;
    void Record(const float* stereo, int frames, float gain);
    // The last count samples of one side, oldest first.
    void Latest(float* out, int count, int side) const;
};

struct KitGroup final : FMOD::ChannelGroup
{
    KitSystem* system = nullptr;
    std::string name;
    KitGroup* parent = nullptr;
    std::vector<KitGroup*> children;
    float volume = 1;
    bool mute = false;
    bool paused = false;
    bool isMaster = false;
    // The group's own mix of one block (stereo), sized by the system.
    std::vector<float> buffer;
    bool touched = false;  // something was mixed into buffer this block
    std::vector<KitDSP*> dsps;  // run over buffer in this order
    OutputTap tap;  // its output at its volume
};

struct KitDSP final : FMOD::DSP
{
    KitSystem* system = nullptr;
    FMOD_DSP_TYPE type = FMOD_DSP_TYPE_UNKNOWN;
    std::vector<float> values;  // by index, within their ranges
    bool bypass = false;
    KitGroup* group = nullptr;  // the chain holding it
    std::unique_ptr<Processor> processor;
};

struct KitReverb final : FMOD::Reverb
{
    KitSystem* system = nullptr;
    FMOD_REVERB_PROPERTIES properties;
    FMOD_VECTOR position = {0, 0, 0};
    float minDistance = 0, maxDistance = 0;
    bool active = false;
    Reverberator reverberator;
};

// One of the system's channels. A handle names (slot, generation); the generation moves on
// whenever the slot ends or is stolen, so old handles stop matching.
struct ChannelSlot
{
    uint32_t generation = 1;
    bool inUse = false;
    KitSound* sound = nullptr;
    KitGroup* group = nullptr;
    double position = 0;  // in the sound's frames
    bool paused = false;
    bool mute = false;
    float pan = 0;
    float frequency = 44100;
    int priority = 128;
    FMOD_MODE mode = 0;
    void* userData = nullptr;
    bool delayed = false;
    uint64_t startClock = 0;
    uint64_t playOrder = 0;  // which of two equal candidates to steal

    FMOD_VECTOR position3D = {0, 0, 0};
    FMOD_VECTOR velocity3D = {0, 0, 0};
    float minDistance = 1;
    float maxDistance = 10000;
    float coneInside = 360, coneOutside = 360, coneOutsideVolume = 1;
    float panLevel = 1;
    float spread = 0;
    float spreadCosine = 1;  // of half the spread, which scales the 3D pan; kept with it
    float dopplerLevel = 1;

    // What the last update worked out from the 3D attributes and the listener.
    float gain3D = 1;
    float pan3D = 0;
    float doppler = 1;
    // What the update keeps of its work while neither the channel's 3D settings nor the
    // listener change: the distance, the cone's factor and the kit's own rolloff. Every
    // setter of a 3D setting marks the slot; a new or ended slot starts marked.
    bool changed3D = true;
    float distance3D = 0;
    float cone3D = 1;
    float rolloff3D = 1;

    // What it played, from the first wave or spectrum read of it on.
    std::shared_ptr<OutputTap> tap;
};

// The most channels a system has; a handle's slot field holds 12 bits.
constexpr int kMaxChannelSlots = 4095;

// A system's lock: recursive, and taken again by the thread that holds it for the cost of a
// compare. The engine holds it over its whole audio update, and every channel call of that
// update takes it again.
class KitLock
{
public:
    bool HeldHere() const { return m_Owner.load(std::memory_order_relaxed) == &tThread; }
    void lock()
    {
        if (HeldHere())
            ++m_Depth;
        else
            Acquire();
    }
    void unlock()
    {
        if (--m_Depth != 0)
            return;
        m_Owner.store(nullptr, std::memory_order_relaxed);
        m_Mutex.unlock();
    }

private:
    [[gnu::noinline]] void Acquire()
    {
        m_Mutex.lock();
        m_Owner.store(&tThread, std::memory_order_relaxed);
        m_Depth = 1;
    }
    // Its address names the calling thread. Only the holder stores its own, so a relaxed load
    // that sees it is this thread's own store. Initial-exec, as the kit links into programs
    // only: the general model asks a function for the address, and that call made every
    // channel call save and restore registers.
    static inline thread_local char tThread __attribute__((tls_model("initial-exec"))) = 0;
    std::mutex m_Mutex;
    std::atomic<const char*> m_Owner{nullptr};
    int m_Depth = 0;  // the holder's only
};

// The channel whose gain the 3D pass asks the rolloff callback for, on the thread running the
// pass (which holds the system's lock): the callback's getUserData on that handle, the one
// channel call it makes, is answered from the slot the pass holds, while the slot still
// holds that channel.
struct RolloffQuestion
{
    const FMOD::Channel* handle = nullptr;
    const ChannelSlot* slot = nullptr;
};
inline thread_local RolloffQuestion tRolloffQuestion __attribute__((tls_model("initial-exec")));

struct KitSystem final : FMOD::System
{
    KitSystem();
    ~KitSystem();

    int id = 0;  // index in the process's system table, part of every channel handle
    KitLock lock;
    FMOD_KitOutputSettings settings;
    FMOD_OUTPUTTYPE outputType = FMOD_OUTPUTTYPE_AUTODETECT;
    int driver = 0;
    FMOD_SPEAKERMODE speakerMode = FMOD_SPEAKERMODE_STEREO;
    unsigned int dspBufferLength = 1024;
    int dspBufferCount = 4;
    int sampleRate = 44100;
    bool initialized = false;
    unsigned int streamBufferSize = 16384;
    FMOD_SYSTEM_CALLBACK callback = nullptr;
    FMOD_3D_ROLLOFFCALLBACK rolloffCallback = nullptr;
    float dopplerScale = 1, distanceFactor = 1, rolloffScale = 1;
    FMOD_VECTOR listenerPosition = {0, 0, 0}, listenerVelocity = {0, 0, 0};
    FMOD_VECTOR listenerForward = {0, 0, 1}, listenerUp = {0, 1, 0};
    // The listener or a system-wide 3D setting changed since the last 3D pass: every
    // channel's 3D values are worked out again. Otherwise only the channels marked, when any
    // channel was.
    bool changed3D = true;
    bool channelChanged3D = true;
    void Marked3D(ChannelSlot& slot)
    {
        slot.changed3D = true;
        channelChanged3D = true;
    }

    std::vector<ChannelSlot> channels;
    // Every possible slot's volume, allocated with the system and never moved, so the
    // lock-free volume calls may index it whatever init and close do to the slots; published
    // in g_LiveVolumes while the system is in the system table.
    std::unique_ptr<LiveVolume[]> volumes = std::make_unique<LiveVolume[]>(size_t(kMaxChannelSlots));
    uint64_t playCounter = 0;
    KitGroup* master = nullptr;
    std::vector<KitGroup*> groups;  // every group but the master
    std::vector<KitSound*> sounds;
    std::vector<KitDSP*> dsps;
    std::vector<KitReverb*> reverbs;
    std::vector<float> reverbInput = std::vector<float>(2 * 1024, 0.0f);
    uint64_t dspClock = 0;
    std::unique_ptr<OutputBackend> output;
    std::vector<float> memoryOutput;
    std::vector<float> tapScratch = std::vector<float>(2 * 1024, 0.0f);  // a tapped channel's own block

    // Mixes frames into out (interleaved stereo), advancing the DSP clock. Under the lock.
    void Mix(float* out, int frames);
    FMOD::Channel* HandleOf(int slot) const
    {
        const uint64_t value = (uint64_t(channels[size_t(slot)].generation) << kHandleGenerationShift) |
                               (uint64_t(id) << kHandleSystemShift) | (uint64_t(slot + 1) << kHandleSlotShift);
        return reinterpret_cast<FMOD::Channel*>(uintptr_t(value));
    }
    void EndSlot(ChannelSlot& slot);
    void ReleaseGroup(KitGroup* group);
    void DetachDSP(KitDSP* dsp);
    // The group's chain over its mix (units that are not bypassed).
    void RunChain(KitGroup& group, int frames);
    // The active reverbs over the mix, each weighted by where listener 0 is.
    void RunReverbs(float* mix, int frames);
    void Update3D();
    // A channel's distance, cone factor, own rolloff (unless the callback's), pan and doppler.
    void Work3D(ChannelSlot& slot, const FMOD_VECTOR& right, float speedOfSound, bool customRolloff);
    void Work3DAgain(ChannelSlot& slot, const FMOD_VECTOR& right, float speedOfSound, bool customRolloff);
    int CountDrivers() const;
};

// The largest block the mixer works in; longer requests are mixed in pieces.
constexpr int kMaxBlockFrames = 1024;

// Every system by ID: read without a lock by every channel call; written under the table's
// lock when systems come and go.
extern std::atomic<KitSystem*> g_Systems[kMaxSystems + 1];

// What a handle names, unchecked against the slots: false for a null or malformed handle or
// one of a system that is gone.
struct ChannelName
{
    KitSystem* system = nullptr;
    int slot = -1;
    uint32_t generation = 0;
};
inline bool DecodeChannelHandle(const FMOD::Channel* handle, ChannelName& name)
{
    const uint64_t value = uint64_t(reinterpret_cast<uintptr_t>(handle));
    name.slot = int((value >> kHandleSlotShift) & 0xFFF) - 1;
    name.generation = uint32_t(value >> kHandleGenerationShift);
    // Generations start at 1, so 0 (a free slot's live word) never matches.
    if (name.slot < 0 || name.generation == 0 || (value & 0xF) != 0)
        return false;
    name.system = g_Systems[(value >> kHandleSystemShift) & 0xFF].load(std::memory_order_acquire);
    return name.system != nullptr;
}

// What a channel call found through its handle.
enum class ChannelFind
{
    kStale,     // no channel: a malformed handle, a gone system, a channel that ended
    kUnlocked,  // a live system whose lock this thread does not hold: nothing is known yet
    kFound,     // the slot, with the lock held
};
class FoundChannel
{
public:
    ChannelSlot* slot() const { return m_Slot; }
    KitSystem* system() const { return m_System; }
    int index() const { return m_Index; }

private:
    friend ChannelFind FindChannel(const FMOD::Channel* handle, FoundChannel& found);
    KitSystem* m_System = nullptr;
    ChannelSlot* m_Slot = nullptr;
    int m_Index = -1;
};

// Inline: every channel call starts with it.
[[gnu::always_inline]] inline ChannelFind FindChannel(const FMOD::Channel* handle, FoundChannel& found)
{
    ChannelName name;
    if (!DecodeChannelHandle(handle, name))
        return ChannelFind::kStale;
    found.m_System = name.system;
    if (!name.system->lock.HeldHere()) [[unlikely]]
        return ChannelFind::kUnlocked;
    std::vector<ChannelSlot>& channels = name.system->channels;
    ChannelSlot* slot = channels.data() + name.slot;
    if (slot >= channels.data() + channels.size() || !slot->inUse || slot->generation != name.generation)
        return ChannelFind::kStale;
    found.m_Slot = slot;
    found.m_Index = name.slot;
    return ChannelFind::kFound;
}

// A channel call made again under its system's lock; out of line, so that the call that
// finds the lock held calls nothing and keeps no frame.
template <auto Call, class... Args>
[[gnu::noinline, gnu::cold]] FMOD_RESULT LockedChannelCall(FMOD::Channel* channel, Args... args)
{
    ChannelName name;
    if (!DecodeChannelHandle(channel, name))
        return FMOD_ERR_INVALID_HANDLE;
    std::lock_guard<KitLock> guard(name.system->lock);
    return (channel->*Call)(args...);
}

// Every call finds its slot through the handle; a stale handle answers 36 and touches nothing.
// A call on a thread without the system's lock takes it and runs again, so the calls of the
// engine's audio update, which holds it, take nothing and call nothing.
#define KIT_CHANNEL(access, call, ...)                                                             \
    audiokit::FoundChannel access;                                                                 \
    switch (audiokit::FindChannel(this, access))                                                   \
    {                                                                                              \
    case audiokit::ChannelFind::kStale:                                                            \
        return FMOD_ERR_INVALID_HANDLE;                                                            \
    case audiokit::ChannelFind::kUnlocked:                                                         \
        return audiokit::LockedChannelCall<&FMOD::Channel::call>(this __VA_OPT__(, ) __VA_ARGS__);  \
    case audiokit::ChannelFind::kFound:                                                            \
        break;                                                                                     \
    }                                                                                              \
    audiokit::ChannelSlot& slot = *access.slot();                                    \
    (void)slot

// Where the mixed sound goes.
class OutputBackend
{
public:
    virtual ~OutputBackend() = default;
    // Frames that System::update mixes itself; 0 for an output that pulls from its own thread.
    virtual int FramesPerUpdate() const = 0;
    virtual void Write(const float* stereo, int frames) = 0;
};

std::unique_ptr<OutputBackend> OpenDeviceOutput(KitSystem& system, std::string& error);
std::unique_ptr<OutputBackend> OpenPushOutput(KitSystem& system, FMOD_KitOutputKind kind);
int CountDeviceDrivers();
FMOD_SPEAKERMODE DeviceSpeakerMode();

// A decoded sound: interleaved floats with what the data said of themselves.
struct Decoded
{
    std::vector<float> samples;
    int channels = 0;
    int frequency = 0;
    FMOD_SOUND_TYPE type = FMOD_SOUND_TYPE_UNKNOWN;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_PCM16;
    int bits = 16;
};

// Decodes encoded data of the suggested type (sniffed from the bytes when unknown): Ogg
// Vorbis, WAV and AIFF, MPEG, and the module formats. 25 when no decoder takes them, 18
// when they break their format part way.
FMOD_RESULT Decode(const unsigned char* data, size_t size, FMOD_SOUND_TYPE suggested, Decoded& out);
// The bytes a creation names: memory, a range of a file, or the caller's file callbacks.
FMOD_RESULT ReadSource(const char* nameOrData, FMOD_MODE mode, const FMOD_CREATESOUNDEXINFO* exinfo,
                       std::vector<unsigned char>& bytes);

// Converts raw samples of a format into floats; false when the bytes do not hold whole frames.
bool DecodeRaw(const unsigned char* data, size_t bytes, FMOD_SOUND_FORMAT format, int channels,
               std::vector<float>& out);
}

/*
 * Runs sound systems from creation to release: their setup, the channel slots that play sounds, 3D
 * placement and the mix through the tree of groups. update refreshes the 3D values, then mixes
 * blocks and writes them to the output. In Mix each playing slot adds its samples to its group's
 * buffer, Accumulate carries the groups up to the master, and the master's volume gives the
 * result. Output type, speaker mode, sample rate and buffer size must be set before init; slots
 * and the master group exist from init to close. The system's KitLock guards the state that the
 * mixer reads.
 */
#include "Kits/Audio/KitInternal.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

using namespace audiokit;

// Both tables are indexed by system id. FMOD_System_Create hands out ids from 1, hence the extra
// entry.
std::atomic<LiveVolume*> audiokit::g_LiveVolumes[kMaxSystems + 1] = {};
std::atomic<KitSystem*> audiokit::g_Systems[kMaxSystems + 1] = {};

namespace
{
// Held while a system id is given out or given back. The table entries are atomic by themselves,
// so reading one does not need this lock.
std::mutex gSystemsLock;
std::mutex gSettingsLock;
// The settings for systems made from now on. The constructor takes a copy, so a later change
// leaves existing systems alone.
FMOD_KitOutputSettings gSettings;


KitSystem* Self(FMOD::System* system) { return static_cast<KitSystem*>(system); }

bool Finite(float v) { return std::isfinite(v); }
// A null vector passes, because null tells set3DListenerAttributes to leave that value as it is.
bool Finite(const FMOD_VECTOR* v) { return v == nullptr || (Finite(v->x) && Finite(v->y) && Finite(v->z)); }

float Dot(const FMOD_VECTOR& a, const FMOD_VECTOR& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
FMOD_VECTOR Cross(const FMOD_VECTOR& a, const FMOD_VECTOR& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Keeps a given vector; true when its bits differ from what was kept.
bool Replace(FMOD_VECTOR& kept, const FMOD_VECTOR* given)
{
    // Comparing bits means that -0 in place of 0 counts as a change, which costs no more than a
    // recalculation.
    if (given == nullptr || std::memcmp(&kept, given, sizeof(kept)) == 0)
        return false;
    kept = *given;
    return true;
}
FMOD_VECTOR Normalized(const FMOD_VECTOR& v, const FMOD_VECTOR& fallback)
{
    const float length = std::sqrt(Dot(v, v));
    // Written as a negated comparison so that a length that is not a number also gets the
    // fallback.
    if (!(length > 1e-9f))
        return fallback;
    return {v.x / length, v.y / length, v.z / length};
}

// Mixes n frames of a slot into out with the two gains; false when a sound that does not
// loop ran out.
bool MixSlot(ChannelSlot& slot, float* out, int n, float gainLeft, float gainRight, double step)
{
    const KitSound& sound = *slot.sound;
    const float* s = sound.samples.data();
    const int ch = sound.channels;
    const size_t length = sound.frames;
    const bool loop = (slot.mode & FMOD_LOOP_NORMAL) != 0;
    if (length == 0)
        return false;
    // A mono sound feeds both sides from its one channel. Of a sound with more than two channels,
    // the first two are heard.
    const int right = ch > 1 ? 1 : 0;
    double pos = slot.position;
    // At the output's own rate and on a whole frame, samples can be added without interpolation.
    // Any other rate or a fractional position takes the slower loop below.
    if (step == 1.0 && pos == std::floor(pos) && pos >= 0)
    {
        size_t p = size_t(pos);
        int i = 0;
        while (i < n)
        {
            if (p >= length)
            {
                if (!loop)
                {
                    // Found out when more frames are wanted than are left. A sound that ends
                    // exactly with the block still returns true and reports its end on the next
                    // call.
                    slot.position = double(p);
                    return false;
                }
                p = 0;
            }
            // A run reaches to the end of the block or of the sound, whichever is nearer. A looped
            // sound of 100 frames at position 90 fills a block of 64 with runs of 10 and 54.
            const int run = int(std::min<size_t>(size_t(n - i), length - p));
            float* o = out + 2 * i;
            const float* in = s + p * ch;
            if (ch == 1)
                for (int k = 0; k < run; ++k)
                {
                    o[2 * k] += in[k] * gainLeft;
                    o[2 * k + 1] += in[k] * gainRight;
                }
            else
                for (int k = 0; k < run; ++k)
                {
                    o[2 * k] += in[k * ch] * gainLeft;
                    o[2 * k + 1] += in[k * ch + right] * gainRight;
                }
            i += run;
            p += run;
        }
        slot.position = double(p);
        return true;
    }
    const double len = double(length);
    for (int i = 0; i < n; ++i)
    {
        if (pos >= len || pos < 0)
        {
            if (!loop || !std::isfinite(pos))
            {
                slot.position = std::clamp(pos, 0.0, len);
                return false;
            }
            // fmod keeps the overshoot, so a loop stays in step: with 100 frames, position 100.5
            // goes on at 0.5, not at 0.
            pos = std::fmod(pos, len);
            if (pos < 0)
                pos += len;
        }
        const size_t i0 = size_t(pos);
        const float frac = float(pos - double(i0));
        size_t i1 = i0 + 1;
        // The last frame has no successor. A loop blends it towards its first frame, so the seam
        // is smooth; otherwise it blends with itself, and nothing past the end is read.
        if (i1 >= length)
            i1 = loop ? 0 : length - 1;
        // Linear interpolation: neighbours 0.2 and 0.6 with frac 0.25 give 0.3.
        const float l = s[i0 * ch] + (s[i1 * ch] - s[i0 * ch]) * frac;
        const float r = s[i0 * ch + right] + (s[i1 * ch + right] - s[i0 * ch + right]) * frac;
        out[2 * i] += l * gainLeft;
        out[2 * i + 1] += r * gainRight;
        pos += step;
    }
    slot.position = pos;
    return true;
}

bool GroupPaused(const KitGroup* group)
{
    // Pausing a group holds every group below it, so the walk goes up through all parents. A null
    // group counts as not paused.
    for (; group != nullptr; group = group->parent)
        if (group->paused)
            return true;
    return false;
}

// Adds the children's mixes into the group's, each at its volume, then runs the group's
// chain (post-order). A chain runs on silence too, so echoes and reverbs ring out.
void Accumulate(KitGroup& group, int frames)
{
    for (KitGroup* child : group.children)
    {
        // The child must be complete, its own children and chain included, before its buffer is
        // read here.
        Accumulate(*child, frames);
        // Mix clears this flag together with the buffer, and a channel or a touched child sets it.
        // Skipping an untouched group saves adding silence.
        if (!child->touched)
            continue;
        // The volume is applied while adding to the parent; the child's own buffer keeps its level
        // from before the volume.
        const float v = child->mute ? 0.0f : child->volume;
        float* dst = group.buffer.data();
        const float* src = child->buffer.data();
        for (int i = 0; i < 2 * frames; ++i)
            dst[i] += src[i] * v;
        group.touched = true;
    }
    if (!group.dsps.empty())
        group.system->RunChain(group, frames);
    // Since the buffer is still without the group's volume, the tap gets the volume as well, 0
    // when muted. The master is left out because Mix records it later, after the reverbs.
    if (!group.isMaster)
        group.tap.Record(group.buffer.data(), frames, group.mute ? 0.0f : group.volume);
}
}

// --- The system table and handles --------------------------------------------------------

KitSystem::KitSystem()
{
    std::lock_guard<std::mutex> guard(gSettingsLock);
    settings = gSettings;
    // A rate of 0 or less in the settings means 44100. setSoftwareFormat can still change it
    // before init.
    sampleRate = settings.sampleRate > 0 ? settings.sampleRate : 44100;
}

KitSystem::~KitSystem() = default;

void KitSystem::EndSlot(ChannelSlot& slot)
{
    // The index comes from the slot's address, so the argument must be an element of channels, not
    // a copy.
    volumes[size_t(&slot - channels.data())].Free();
    if (slot.sound != nullptr)
        --slot.sound->playingChannels;
    // The slot goes back to its defaults except for the generation, which moves on so that handles
    // to the ended channel no longer match. 0 is skipped when the counter wraps: 4294967295 is
    // followed by 1.
    const uint32_t generation = slot.generation + 1;
    slot = ChannelSlot();
    slot.generation = generation == 0 ? 1 : generation;
}

int KitSystem::CountDrivers() const
{
    return settings.kind == FMOD_KitOutputKind::kDevice ? CountDeviceDrivers() : std::max(0, settings.driverCount);
}

// --- Settings -----------------------------------------------------------------------------

void FMOD_Kit_SetOutputSettings(const FMOD_KitOutputSettings& settings)
{
    std::lock_guard<std::mutex> guard(gSettingsLock);
    gSettings = settings;
}

FMOD_KitOutputSettings FMOD_Kit_GetOutputSettings()
{
    std::lock_guard<std::mutex> guard(gSettingsLock);
    return gSettings;
}

std::vector<float> FMOD_Kit_TakeMemoryOutput(FMOD::System* system)
{
    std::vector<float> taken;
    if (system == nullptr)
        return taken;
    KitSystem* self = Self(system);
    std::lock_guard<KitLock> guard(self->lock);
    // The swap leaves the system an empty buffer, so each call returns what was gathered since the
    // last one.
    taken.swap(self->memoryOutput);
    return taken;
}

FMOD_RESULT FMOD_Debug_SetLevel(unsigned int)
{
    return Enter("FMOD_Debug_SetLevel");
}

FMOD_RESULT FMOD_System_Create(FMOD::System** system)
{
    // Tested ahead of Enter, so a call with null leaves no entry in the trace and uses up no
    // planned failure.
    if (system == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *system = nullptr;
    if (FMOD_RESULT r = Enter("FMOD_System_Create"))
        return r;
    // Held over both the search and the filling of the entry, so that two threads cannot take the
    // same id.
    std::lock_guard<std::mutex> guard(gSystemsLock);
    for (int id = 1; id <= kMaxSystems; ++id)
        if (g_Systems[id] == nullptr)
        {
            KitSystem* made = new KitSystem();
            made->id = id;
            // The volumes are entered before the system, so whoever sees the system in its table
            // finds its volumes too. System::release clears them in the opposite order.
            g_LiveVolumes[id] = made->volumes.get();
            g_Systems[id] = made;
            *system = made;
            return FMOD_OK;
        }
    // All kMaxSystems ids are taken.
    return FMOD_ERR_MEMORY;
}

// --- System -------------------------------------------------------------------------------

namespace FMOD
{
FMOD_RESULT System::release()
{
    KitSystem* self = Self(this);
    // close stops the output, ends the channels and takes the units out of their groups, so
    // nothing plays or mixes what is deleted next. It may have been called before; a second run
    // finds empty lists and null pointers.
    close();
    // Sounds that the caller released have left this list already, so none is deleted twice.
    for (KitSound* sound : self->sounds)
        delete sound;
    self->sounds.clear();
    for (KitDSP* dsp : self->dsps)
        delete dsp;
    self->dsps.clear();
    for (KitReverb* reverb : self->reverbs)
        delete reverb;
    self->reverbs.clear();
    {
        std::lock_guard<std::mutex> guard(gSystemsLock);
        // The id is free for a new system from here on; self no longer stands in either table when
        // it is deleted.
        g_Systems[self->id] = nullptr;
        g_LiveVolumes[self->id] = nullptr;
    }
    delete self;
    return FMOD_OK;
}

FMOD_RESULT System::setOutput(FMOD_OUTPUTTYPE output)
{
    if (FMOD_RESULT r = Enter("System::setOutput"))
        return r;
    KitSystem* self = Self(this);
    std::lock_guard<KitLock> guard(self->lock);
    // init picks the output from this value, so a change after it would have no effect on the one
    // that is open.
    if (self->initialized)
        return FMOD_ERR_INITIALIZED;
    if (output != FMOD_OUTPUTTYPE_AUTODETECT && output != FMOD_OUTPUTTYPE_NOSOUND)
        return FMOD_ERR_UNSUPPORTED;
    self->outputType = output;
    return FMOD_OK;
}

FMOD_RESULT System::getOutput(FMOD_OUTPUTTYPE* output)
{
    if (output == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *output = Self(this)->outputType;
    return FMOD_OK;
}

FMOD_RESULT System::getNumDrivers(int* numdrivers)
{
    if (FMOD_RESULT r = Enter("System::getNumDrivers"))
        return r;
    if (numdrivers == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *numdrivers = Self(this)->CountDrivers();
    return FMOD_OK;
}

FMOD_RESULT System::getDriver(int* driver)
{
    if (FMOD_RESULT r = Enter("System::getDriver"))
        return r;
    if (driver == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *driver = Self(this)->driver;
    return FMOD_OK;
}

FMOD_RESULT System::setDriver(int driver)
{
    if (FMOD_RESULT r = Enter("System::setDriver"))
        return r;
    const int count = Self(this)->CountDrivers();
    // Driver 0 is accepted even when there are no drivers: with a count of 0, index 0 passes and 1
    // fails.
    if (driver < 0 || driver >= std::max(count, 1))
        return FMOD_ERR_INVALID_PARAM;
    Self(this)->driver = driver;
    return FMOD_OK;
}

FMOD_RESULT System::getDriverCaps(int id, unsigned int* caps, int* minfrequency, int* maxfrequency,
                                  FMOD_SPEAKERMODE* controlpanelspeakermode)
{
    if (FMOD_RESULT r = Enter("System::getDriverCaps"))
        return r;
    KitSystem* self = Self(this);
    FMOD_SPEAKERMODE mode = FMOD_SPEAKERMODE_STEREO;
    // Without sound there is no driver to look up, so id is not checked and the answer is stereo.
    if (self->outputType != FMOD_OUTPUTTYPE_NOSOUND)
    {
        const int count = self->CountDrivers();
        if (id < 0 || id >= count)
            return FMOD_ERR_INVALID_PARAM;
        mode = self->settings.kind == FMOD_KitOutputKind::kDevice ? DeviceSpeakerMode()
                                                                   : self->settings.driverSpeakerMode;
    }
    if (caps != nullptr)
        *caps = 0;
    if (minfrequency != nullptr)
        *minfrequency = 8000;
    if (maxfrequency != nullptr)
        *maxfrequency = 192000;
    if (controlpanelspeakermode != nullptr)
        *controlpanelspeakermode = mode;
    return FMOD_OK;
}

FMOD_RESULT System::setSpeakerMode(FMOD_SPEAKERMODE speakermode)
{
    if (FMOD_RESULT r = Enter("System::setSpeakerMode"))
        return r;
    KitSystem* self = Self(this);
    std::lock_guard<KitLock> guard(self->lock);
    if (self->initialized)
        return FMOD_ERR_INITIALIZED;
    if (speakermode < 0 || speakermode >= FMOD_SPEAKERMODE_MAX)
        return FMOD_ERR_INVALID_PARAM;
    self->speakerMode = speakermode;
    return FMOD_OK;
}

FMOD_RESULT System::getSpeakerMode(FMOD_SPEAKERMODE* speakermode)
{
    if (speakermode == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *speakermode = Self(this)->speakerMode;
    return FMOD_OK;
}

FMOD_RESULT System::setSoftwareFormat(int samplerate)
{
    if (FMOD_RESULT r = Enter("System::setSoftwareFormat"))
        return r;
    KitSystem* self = Self(this);
    std::lock_guard<KitLock> guard(self->lock);
    if (self->initialized)
        return FMOD_ERR_INITIALIZED;
    if (samplerate < 8000 || samplerate > 192000)
        return FMOD_ERR_INVALID_PARAM;
    self->sampleRate = samplerate;
    return FMOD_OK;
}

FMOD_RESULT System::getSoftwareFormat(int* samplerate, int* numoutputchannels)
{
    KitSystem* self = Self(this);
    if (samplerate != nullptr)
        *samplerate = self->sampleRate;
    // The mix has two channels, whatever speaker mode is set.
    if (numoutputchannels != nullptr)
        *numoutputchannels = 2;
    return FMOD_OK;
}

FMOD_RESULT System::setDSPBufferSize(unsigned int bufferlength, int numbuffers)
{
    if (FMOD_RESULT r = Enter("System::setDSPBufferSize"))
        return r;
    KitSystem* self = Self(this);
    std::lock_guard<KitLock> guard(self->lock);
    if (self->initialized)
        return FMOD_ERR_INITIALIZED;
    // A device block of 16 frames to a third of a second; a few blocks in flight.
    if (bufferlength < 16 || bufferlength > 16384 || numbuffers < 2 || numbuffers > 16)
        return FMOD_ERR_INVALID_PARAM;
    self->dspBufferLength = bufferlength;
    self->dspBufferCount = numbuffers;
    return FMOD_OK;
}

FMOD_RESULT System::getDSPBufferSize(unsigned int* bufferlength, int* numbuffers)
{
    KitSystem* self = Self(this);
    if (bufferlength != nullptr)
        *bufferlength = self->dspBufferLength;
    if (numbuffers != nullptr)
        *numbuffers = self->dspBufferCount;
    return FMOD_OK;
}

FMOD_RESULT System::init(int maxchannels, unsigned int, void*)
{
    if (FMOD_RESULT r = Enter("System::init"))
        return r;
    KitSystem* self = Self(this);
    std::lock_guard<KitLock> guard(self->lock);
    if (self->initialized)
        return FMOD_ERR_INITIALIZED;
    if (maxchannels < 1 || maxchannels > kMaxChannelSlots)
        return FMOD_ERR_INVALID_PARAM;
    // The number of slots stays fixed until close; playSound reuses or steals slots and does not
    // add any. Indices and references to slots rely on that.
    self->channels.assign(size_t(maxchannels), ChannelSlot());
    self->changed3D = true;
    self->master = new KitGroup();
    self->master->system = self;
    self->master->name = "FMOD master group";
    self->master->isMaster = true;
    // Room for two interleaved samples per frame of the largest block, so Mix must not be asked
    // for more than kMaxBlockFrames frames at once.
    self->master->buffer.assign(2 * kMaxBlockFrames, 0.0f);
    // FMOD_OUTPUTTYPE_NOSOUND takes precedence over the kind in the settings. Slots and master are
    // in place before an output is opened, as a device runs a thread of its own.
    if (self->outputType == FMOD_OUTPUTTYPE_NOSOUND)
        self->output = OpenPushOutput(*self, FMOD_KitOutputKind::kNoSound);
    else if (self->settings.kind == FMOD_KitOutputKind::kDevice)
    {
        std::string error;
        self->output = OpenDeviceOutput(*self, error);
    }
    else
        self->output = OpenPushOutput(*self, self->settings.kind);
    // A failure takes back the master and the slots, so the system is as it was before and init
    // can be tried again.
    if (self->output == nullptr)
    {
        delete self->master;
        self->master = nullptr;
        self->channels.clear();
        return FMOD_ERR_OUTPUT_INIT;
    }
    self->dspClock = 0;
    self->initialized = true;
    return FMOD_OK;
}

FMOD_RESULT System::close()
{
    KitSystem* self = Self(this);
    // The device's thread is stopped before the mixer's state goes.
    std::unique_ptr<OutputBackend> output;
    {
        // The output is moved out under the lock but destroyed outside it. If its thread were
        // waiting for the lock while this one waited for that thread with the lock held, neither
        // would go on.
        std::lock_guard<KitLock> guard(self->lock);
        output = std::move(self->output);
    }
    output.reset();
    std::lock_guard<KitLock> guard(self->lock);
    // EndSlot lowers each sound's count of playing channels and frees the volume cells, so the
    // slots must still be there when it runs.
    for (ChannelSlot& slot : self->channels)
        if (slot.inUse)
            self->EndSlot(slot);
    self->channels.clear();
    // Units and reverbs outlive the groups (their owners release them); none is in a chain.
    for (KitDSP* dsp : self->dsps)
        dsp->group = nullptr;
    for (KitReverb* reverb : self->reverbs)
        reverb->active = false;
    for (KitGroup* group : self->groups)
        delete group;
    self->groups.clear();
    delete self->master;
    // Mix and getMasterChannelGroup test for this null to tell that there is no mixer state.
    self->master = nullptr;
    self->initialized = false;
    return FMOD_OK;
}

FMOD_RESULT System::update()
{
    KitSystem* self = Self(this);
    std::lock_guard<KitLock> guard(self->lock);
    if (!self->initialized)
        return FMOD_ERR_UNINITIALIZED;
    // Comes before the mixing so that these blocks use the newest positions. The 3D gains then
    // hold for all blocks of this update.
    self->Update3D();
    // Frames beyond kMaxBlockFrames are mixed in pieces, because block and the group buffers hold
    // no more. An output that answers 0 gets nothing from here.
    const int frames = self->output->FramesPerUpdate();
    float block[2 * kMaxBlockFrames];
    for (int done = 0; done < frames;)
    {
        const int n = std::min(kMaxBlockFrames, frames - done);
        self->Mix(block, n);
        self->output->Write(block, n);
        done += n;
    }
    return FMOD_OK;
}

FMOD_RESULT System::setStreamBufferSize(unsigned int filebuffersize, FMOD_TIMEUNIT filebuffersizetype)
{
    if (FMOD_RESULT r = Enter("System::setStreamBufferSize"))
        return r;
    if (filebuffersize == 0 || (filebuffersizetype != FMOD_TIMEUNIT_RAWBYTES && filebuffersizetype != FMOD_TIMEUNIT_MS &&
                                filebuffersizetype != FMOD_TIMEUNIT_PCM && filebuffersizetype != FMOD_TIMEUNIT_PCMBYTES))
        return FMOD_ERR_INVALID_PARAM;
    Self(this)->streamBufferSize = filebuffersize;
    return FMOD_OK;
}

FMOD_RESULT System::setCallback(FMOD_SYSTEM_CALLBACK callback)
{
    if (FMOD_RESULT r = Enter("System::setCallback"))
        return r;
    Self(this)->callback = callback;
    return FMOD_OK;
}

FMOD_RESULT System::set3DRolloffCallback(FMOD_3D_ROLLOFFCALLBACK callback)
{
    if (FMOD_RESULT r = Enter("System::set3DRolloffCallback"))
        return r;
    KitSystem* self = Self(this);
    std::lock_guard<KitLock> guard(self->lock);
    self->rolloffCallback = callback;
    // Setting or removing the callback changes which channels need the built-in rolloff. Work3D
    // skips that for custom channels, so their stored value may be stale.
    self->changed3D = true;
    return FMOD_OK;
}

FMOD_RESULT System::set3DSettings(float dopplerscale, float distancefactor, float rolloffscale)
{
    if (FMOD_RESULT r = Enter("System::set3DSettings"))
        return r;
    // distancefactor must be above 0 because it scales the speed of sound, which the Doppler
    // formula depends on. The other two may be 0, which switches their effect off.
    if (!Finite(dopplerscale) || !Finite(distancefactor) || !Finite(rolloffscale) || dopplerscale < 0 ||
        distancefactor <= 0 || rolloffscale < 0)
        return FMOD_ERR_INVALID_PARAM;
    KitSystem* self = Self(this);
    std::lock_guard<KitLock> guard(self->lock);
    self->dopplerScale = dopplerscale;
    self->distanceFactor = distancefactor;
    self->rolloffScale = rolloffscale;
    self->changed3D = true;
    return FMOD_OK;
}

FMOD_RESULT System::get3DSettings(float* dopplerscale, float* distancefactor, float* rolloffscale)
{
    KitSystem* self = Self(this);
    std::lock_guard<KitLock> guard(self->lock);
    if (dopplerscale != nullptr)
        *dopplerscale = self->dopplerScale;
    if (distancefactor != nullptr)
        *distancefactor = self->distanceFactor;
    if (rolloffscale != nullptr)
        *rolloffscale = self->rolloffScale;
    return FMOD_OK;
}

FMOD_RESULT System::set3DListenerAttributes(int listener, const FMOD_VECTOR* pos, const FMOD_VECTOR* vel,
                                            const FMOD_VECTOR* forward, const FMOD_VECTOR* up)
{
    if (listener != 0 || !Finite(pos) || !Finite(vel) || !Finite(forward) || !Finite(up))
        return FMOD_ERR_INVALID_PARAM;
    KitSystem* self = Self(this);
    // The four Replace calls are joined with | and not ||, so that each one runs and keeps its
    // vector even when an earlier one has reported a change.
    std::lock_guard<KitLock> guard(self->lock);
    // A listener that stays where it was (the usual case, set every step) leaves the
    // channels' 3D values as they are.
    self->changed3D |= Replace(self->listenerPosition, pos) | Replace(self->listenerVelocity, vel) |
                       Replace(self->listenerForward, forward) | Replace(self->listenerUp, up);
    return FMOD_OK;
}

FMOD_RESULT System::get3DListenerAttributes(int listener, FMOD_VECTOR* pos, FMOD_VECTOR* vel, FMOD_VECTOR* forward,
                                            FMOD_VECTOR* up)
{
    if (listener != 0)
        return FMOD_ERR_INVALID_PARAM;
    KitSystem* self = Self(this);
    std::lock_guard<KitLock> guard(self->lock);
    if (pos != nullptr)
        *pos = self->listenerPosition;
    if (vel != nullptr)
        *vel = self->listenerVelocity;
    if (forward != nullptr)
        *forward = self->listenerForward;
    if (up != nullptr)
        *up = self->listenerUp;
    return FMOD_OK;
}

FMOD_RESULT System::playSound(int channelid, Sound* sound, bool paused, Channel** channel)
{
    KitSystem* self = Self(this);
    // -1 asks for any slot; -2 asks for the slot of the handle passed in *channel, if that still
    // names one.
    if (sound == nullptr || channel == nullptr || (channelid != -1 && channelid != -2))
        return FMOD_ERR_INVALID_PARAM;
    KitSound* kitSound = static_cast<KitSound*>(sound);
    std::lock_guard<KitLock> guard(self->lock);
    if (!self->initialized)
        return FMOD_ERR_UNINITIALIZED;
    // A sound belongs to the system that made it: its count of playing channels is changed under
    // that system's lock.
    if (kitSound->system != self)
        return FMOD_ERR_INVALID_PARAM;
    int chosen = -1;
    if (channelid == -2 && *channel != nullptr)
    {
        // The handle's own slot when it still names a channel of this system (it is
        // stopped and reused), else any free one.
        FoundChannel access;
        if (FindChannel(*channel, access) == ChannelFind::kFound && access.system() == self)
        {
            chosen = access.index();
            self->EndSlot(self->channels[chosen]);
        }
    }
    // Skipped when the handle's slot was chosen above; otherwise the first free slot is taken.
    for (size_t i = 0; chosen < 0 && i < self->channels.size(); ++i)
        if (!self->channels[i].inUse)
            chosen = int(i);
    if (chosen < 0)
    {
        // Steal the least important channel (highest priority number, then the oldest),
        // unless it is more important than the new one (which starts at priority 128).
        int victim = -1;
        // With priorities 128, 200 and 200 started in that order, the second slot is taken: 200 is
        // the highest number, and it is older than the third.
        for (size_t i = 0; i < self->channels.size(); ++i)
        {
            const ChannelSlot& slot = self->channels[i];
            if (victim < 0 || slot.priority > self->channels[victim].priority ||
                (slot.priority == self->channels[victim].priority && slot.playOrder < self->channels[victim].playOrder))
                victim = int(i);
        }
        // A channel at 128 can still be stolen. If all slots are at 127 or below, the new sound is
        // refused.
        if (victim < 0 || self->channels[victim].priority < 128)
            return FMOD_ERR_CHANNEL_ALLOC;
        self->EndSlot(self->channels[victim]);
        chosen = victim;
    }
    // The slot holds defaults, from init or from EndSlot, so the lines below set just what
    // differs. Its generation must stay, as the handle is built on it.
    ChannelSlot& slot = self->channels[chosen];
    slot.inUse = true;
    slot.sound = kitSound;
    // Paired with the decrement in EndSlot.
    ++kitSound->playingChannels;
    slot.group = self->master;
    slot.paused = paused;
    slot.frequency = float(kitSound->frequency);
    // A copy, so a later Sound::setMode does not reach this channel.
    slot.mode = kitSound->mode;
    self->Marked3D(slot);
    slot.playOrder = ++self->playCounter;
    // The volume cell is opened at full volume under the slot's current generation, ahead of the
    // handle being given out. EndSlot frees it.
    self->volumes[size_t(chosen)].Reset(slot.generation, 1.0f);
    *channel = self->HandleOf(chosen);
    return FMOD_OK;
}

FMOD_RESULT System::createChannelGroup(const char* name, ChannelGroup** channelgroup)
{
    if (FMOD_RESULT r = Enter("System::createChannelGroup"))
        return r;
    if (channelgroup == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *channelgroup = nullptr;
    KitSystem* self = Self(this);
    std::lock_guard<KitLock> guard(self->lock);
    if (!self->initialized)
        return FMOD_ERR_UNINITIALIZED;
    KitGroup* group = new KitGroup();
    group->system = self;
    group->name = name != nullptr ? name : "";
    group->buffer.assign(2 * kMaxBlockFrames, 0.0f);
    // The group is listed with the system but has no parent until addGroup gives it one.
    self->groups.push_back(group);
    *channelgroup = group;
    return FMOD_OK;
}

FMOD_RESULT System::getMasterChannelGroup(ChannelGroup** channelgroup)
{
    if (FMOD_RESULT r = Enter("System::getMasterChannelGroup"))
        return r;
    if (channelgroup == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    KitSystem* self = Self(this);
    *channelgroup = self->master;
    // Before init and after close the caller gets null along with the error.
    return self->master != nullptr ? FMOD_OK : FMOD_ERR_UNINITIALIZED;
}

FMOD_RESULT System::getChannelsPlaying(int* count)
{
    if (count == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    KitSystem* self = Self(this);
    // Looks at each channel's own pause flag; a channel held by a paused group still counts as
    // playing.
    std::lock_guard<KitLock> guard(self->lock);
    *count = int(std::count_if(self->channels.begin(), self->channels.end(),
                               [](const ChannelSlot& s) { return s.inUse && !s.paused; }));
    return FMOD_OK;
}

FMOD_RESULT System::getDSPClock(unsigned int* hi, unsigned int* lo)
{
    KitSystem* self = Self(this);
    // Both halves are read under one lock, so they belong to the same moment. A clock of
    // 4294967301 gives hi 1 and lo 5.
    std::lock_guard<KitLock> guard(self->lock);
    if (hi != nullptr)
        *hi = unsigned(self->dspClock >> 32);
    if (lo != nullptr)
        *lo = unsigned(self->dspClock & 0xFFFFFFFFu);
    return FMOD_OK;
}

FMOD_RESULT System::lockDSP()
{
    // The lock stays held after the return, so a caller can make several changes with no block
    // mixed in between. Each call needs its unlockDSP, or the mixer waits for good.
    Self(this)->lock.lock();
    return FMOD_OK;
}

FMOD_RESULT System::unlockDSP()
{
    Self(this)->lock.unlock();
    return FMOD_OK;
}
}

// --- Mixing --------------------------------------------------------------------------------

inline void KitSystem::Work3D(ChannelSlot& slot, const FMOD_VECTOR& right, float speedOfSound, bool customRolloff)
{
    slot.changed3D = false;
    const FMOD_VECTOR d = {slot.position3D.x - listenerPosition.x, slot.position3D.y - listenerPosition.y,
                           slot.position3D.z - listenerPosition.z};
    const float distance = std::sqrt(Dot(d, d));
    slot.distance3D = distance;
    // With a custom rolloff the callback supplies the gain, in Update3D.
    if (!customRolloff)
    {
        const float m = slot.minDistance;
        // The max keeps the bounds in order when maxDistance is below minDistance; std::clamp
        // requires that.
        const float clamped = std::clamp(distance, m, std::max(m, slot.maxDistance));
        // Full gain up to the minimum distance, falling off inversely beyond it. With minimum 1,
        // maximum 10 and scale 1, distance 4 gives 1 / (1 + 3) = 0.25, and from distance 10 on it
        // stays at 0.1. The small lower bound prevents a division by zero.
        slot.rolloff3D = m / std::max(m + rolloffScale * (clamped - m), 1e-6f);
    }
    slot.cone3D = 1;
    if (slot.coneInside < 360 || slot.coneOutside < 360)
    {
        // The cone points along the channel's +z; the listener is seen from the source.
        const FMOD_VECTOR toListener = Normalized({-d.x, -d.y, -d.z}, {0, 0, 1});
        // acos gives the angle off the axis; it is doubled because cone angles span both sides,
        // and turned into degrees. The clamp catches rounding just past 1, where acos has no
        // answer.
        const float angle = std::acos(std::clamp(toListener.z, -1.0f, 1.0f)) * 2.0f * 57.2957795f;
        const float inside = std::clamp(slot.coneInside, 0.0f, 360.0f);
        // The outer cone is made at least as wide as the inner one. For inside 90, outside 180 and
        // outside volume 0, a listener 60 degrees off the axis has angle 120 and gets 1 - 30 / 90,
        // about 0.67.
        const float outside = std::clamp(std::max(slot.coneOutside, inside), 0.0f, 360.0f);
        float cone = 1;
        if (angle > outside)
            cone = slot.coneOutsideVolume;
        else if (angle > inside && outside > inside)
            cone = 1 + (slot.coneOutsideVolume - 1) * (angle - inside) / (outside - inside);
        slot.cone3D = std::clamp(cone, 0.0f, 1.0f);
    }
    // The cosine of the angle between the direction to the source and the listener's right: 1 for
    // a source straight to the right, 0 for one ahead. A source at the listener's own place has no
    // direction and is centred.
    float pan = distance > 1e-6f ? Dot(d, right) / distance : 0.0f;
    // A spread of 180 degrees centres the sound, 360 mirrors it.
    pan *= slot.spreadCosine;
    slot.pan3D = std::clamp(pan, -1.0f, 1.0f);
    const float k = slot.dopplerLevel * dopplerScale;
    slot.doppler = 1;
    if (k > 0 && distance > 1e-6f)
    {
        // (c + k v_listener.dir) / (c + k v_source.dir) with dir = d / distance, both sides
        // times the distance: one division.
        const float towardsSource = Dot(listenerVelocity, d);
        const float awayFromListener = Dot(slot.velocity3D, d);
        // A source 10 units away that approaches at 34, with speed of sound 340, k 1 and a
        // listener at rest, gives 3400 / (3400 - 340), about 1.11 times the pitch.
        const float denominator = speedOfSound * distance + k * awayFromListener;
        // A source that approaches at nearly the speed of sound or faster would bring the divisor
        // to zero or below; its pitch is then left unchanged.
        if (denominator > 1e-3f * distance)
            slot.doppler = std::clamp((speedOfSound * distance + k * towardsSource) / denominator, 0.1f, 10.0f);
    }
}

// Out of line, so that the pass over the callbacks keeps few registers.
[[gnu::noinline]] void KitSystem::Work3DAgain(ChannelSlot& slot, const FMOD_VECTOR& right, float speedOfSound,
                                              bool customRolloff)
{
    Work3D(slot, right, speedOfSound, customRolloff);
}

void KitSystem::Update3D()
{
    const FMOD_VECTOR forward = Normalized(listenerForward, {0, 0, 1});
    const FMOD_VECTOR up = Normalized(listenerUp, {0, 1, 0});
    // Left-handed: x right, y up, z forward.
    const FMOD_VECTOR right = Normalized(Cross(up, forward), {1, 0, 0});
    const float speedOfSound = 340.0f * distanceFactor;
    const bool all = changed3D;
    const bool some = all || channelChanged3D;
    // Cleared before any callback runs, so a change that a callback makes in this pass is kept for
    // the next one.
    changed3D = channelChanged3D = false;
    auto custom = [this](const ChannelSlot& slot) {
        // A channel that asks for a custom rolloff while no callback is set uses the built-in one.
        return (slot.mode & FMOD_3D_CUSTOMROLLOFF) != 0 && rolloffCallback != nullptr;
    };
    // First every channel's own work, in a loop that calls nothing, so that the square roots
    // and divisions of one channel overlap those of the next.
    if (some)
        for (ChannelSlot& slot : channels)
            if (slot.inUse && (slot.mode & FMOD_3D) != 0 && (all || slot.changed3D))
                Work3D(slot, right, speedOfSound, custom(slot));
    // Runs even when nothing has moved, because custom rolloffs are asked anew and gain3D follows
    // from them.
    for (size_t i = 0; i < channels.size(); ++i)
    {
        ChannelSlot& slot = channels[i];
        if (!slot.inUse || (slot.mode & FMOD_3D) == 0)
            continue;
        // A callback of an earlier channel may have set this one again (or started it).
        if (slot.changed3D) [[unlikely]]
            Work3DAgain(slot, right, speedOfSound, custom(slot));
        float gain = slot.rolloff3D;
        if (custom(slot))
        {
            // Asked every pass: what the callback answers hangs on more than the kit sees.
            const uint32_t generation = slot.generation;
            FMOD::Channel* handle = HandleOf(int(i));
            // Names this channel and its slot for just as long as the callback runs.
            tRolloffQuestion = {handle, &slot};
            gain = rolloffCallback(handle, slot.distance3D);
            tRolloffQuestion = {};
            // The callback may have stopped the channel.
            if (!slot.inUse || slot.generation != generation)
                continue;
        }
        // The gain is clamped: a rolloff past its range may answer below 0 or above 1.
        gain = std::isnan(gain) ? 0.0f : std::clamp(gain, 0.0f, 1.0f);
        // Kept in the slot for Mix, which multiplies it into the channel's volume.
        slot.gain3D = gain * slot.cone3D;
    }
}

void KitSystem::Mix(float* out, int frames)
{
    // Before init and after close there is nothing to mix: the block is silence, though the clock
    // still moves on.
    if (master == nullptr)
    {
        std::memset(out, 0, sizeof(float) * 2 * size_t(frames));
        dspClock += uint64_t(frames);
        return;
    }
    // The buffers are added to during the mix, so they must start at zero. Clearing stops at the
    // frames this block uses.
    std::fill(master->buffer.begin(), master->buffer.begin() + 2 * frames, 0.0f);
    master->touched = false;
    for (KitGroup* group : groups)
    {
        std::fill(group->buffer.begin(), group->buffer.begin() + 2 * frames, 0.0f);
        group->touched = false;
    }
    const uint64_t blockEnd = dspClock + uint64_t(frames);
    for (size_t index = 0; index < channels.size(); ++index)
    {
        ChannelSlot& slot = channels[index];
        // A paused channel keeps its position, and a pending delay stays pending: if its start
        // time passes meanwhile, it begins at once when resumed.
        if (!slot.inUse || slot.paused || GroupPaused(slot.group))
            continue;
        int offset = 0;
        if (slot.delayed)
        {
            // With the clock at 1000 and a block of 256 frames, a start at 1256 waits for the next
            // block, while a start at 1100 begins 100 frames into this one.
            if (slot.startClock >= blockEnd)
                continue;
            if (slot.startClock > dspClock)
                offset = int(slot.startClock - dspClock);
            slot.delayed = false;
        }
        const bool is3D = (slot.mode & FMOD_3D) != 0;
        float pan = slot.pan;
        float volume = slot.mute ? 0.0f : volumes[index].Volume();
        // Source frames per output frame: a 22050 Hz sound in a 44100 Hz mix moves on by 0.5.
        double step = double(slot.frequency) / double(sampleRate);
        if (is3D)
        {
            // Blends the channel's own pan with the one from its position: pan 0, pan3D 1 and
            // level 0.25 give 0.25.
            const float level = std::clamp(slot.panLevel, 0.0f, 1.0f);
            pan = pan * (1 - level) + slot.pan3D * level;
            volume *= slot.gain3D;
            step *= slot.doppler;
        }
        pan = std::clamp(pan, -1.0f, 1.0f);
        // Panning lowers the far side and leaves the near side at full gain: pan 0.5 gives left
        // 0.5 and right 1. In the centre both sides are full.
        const float gainLeft = volume * (pan <= 0 ? 1.0f : 1.0f - pan);
        const float gainRight = volume * (pan >= 0 ? 1.0f : 1.0f + pan);
        KitGroup* group = slot.group != nullptr ? slot.group : master;
        group->touched = true;
        bool ended;
        if (slot.tap == nullptr)
            ended = !MixSlot(slot, group->buffer.data() + 2 * offset, frames - offset, gainLeft, gainRight, step);
        else
        {
            // A tapped channel mixes on its own first, then into its group.
            float* own = tapScratch.data();
            // The whole block is cleared, not just the part from offset on, so that the tap
            // records silence for the frames before a delayed start.
            std::fill(own, own + 2 * frames, 0.0f);
            ended = !MixSlot(slot, own + 2 * offset, frames - offset, gainLeft, gainRight, step);
            // The gains already contain the volume, so the tap gets 1. This must come before
            // EndSlot, which resets the slot and its tap with it.
            slot.tap->Record(own, frames, 1.0f);
            float* into = group->buffer.data();
            for (int i = 0; i < 2 * frames; ++i)
                into[i] += own[i];
        }
        if (ended)
            EndSlot(slot);
    }
    // Runs the whole tree below the master and then the master's own chain. The reverbs come after
    // that chain and before the master's volume.
    Accumulate(*master, frames);
    if (!reverbs.empty())
        RunReverbs(master->buffer.data(), frames);
    const float masterVolume = master->mute ? 0.0f : master->volume;
    master->tap.Record(master->buffer.data(), frames, masterVolume);
    for (int i = 0; i < 2 * frames; ++i)
        out[i] = master->buffer[size_t(i)] * masterVolume;
    // Groups outside the master (never added to it) are heard beside it, at their own volume.
    for (KitGroup* group : groups)
    {
        // The master is not in this list, so it is not heard twice. A group with a parent has been
        // added through it already; one without bypasses the master's chain, volume and tap.
        if (group->parent != nullptr)
            continue;
        Accumulate(*group, frames);
        if (!group->touched)
            continue;
        const float v = group->mute ? 0.0f : group->volume;
        for (int i = 0; i < 2 * frames; ++i)
            out[i] += group->buffer[size_t(i)] * v;
    }
    // Moved at the end because the start offsets above are measured from the beginning of the
    // block.
    dspClock = blockEnd;
}

void KitSystem::ReleaseGroup(KitGroup* group)
{
    // Its channels and subgroups go to the master group.
    for (ChannelSlot& slot : channels)
        if (slot.inUse && slot.group == group)
            slot.group = master;
    for (KitGroup* child : group->children)
    {
        // Parent pointer and child list must agree: GroupPaused walks up by one, Accumulate walks
        // down by the other.
        child->parent = master;
        master->children.push_back(child);
    }
    // The units are let go, not deleted; they stay in the system's list.
    for (KitDSP* dsp : group->dsps)
        dsp->group = nullptr;
    if (group->parent != nullptr)
    {
        // The parent must forget the group before it is deleted, or the next Accumulate would walk
        // into freed memory.
        auto& siblings = group->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), group), siblings.end());
    }
    groups.erase(std::remove(groups.begin(), groups.end(), group), groups.end());
    delete group;
}

// --- Channel groups ------------------------------------------------------------------------

namespace FMOD
{
namespace
{
KitGroup* G(ChannelGroup* group) { return static_cast<KitGroup*>(group); }
}

FMOD_RESULT ChannelGroup::release()
{
    if (FMOD_RESULT r = Enter("ChannelGroup::release"))
        return r;
    KitGroup* self = G(this);
    // Fetched first, because ReleaseGroup deletes self while the guard still needs the system's
    // lock.
    KitSystem* system = self->system;
    std::lock_guard<KitLock> guard(system->lock);
    // The master goes with the system, in close, and must stay as the place where orphaned
    // channels and groups are put.
    if (self->isMaster)
        return FMOD_ERR_INVALID_HANDLE;
    system->ReleaseGroup(self);
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::addGroup(ChannelGroup* group)
{
    if (FMOD_RESULT r = Enter("ChannelGroup::addGroup"))
        return r;
    KitGroup* self = G(this);
    KitGroup* child = G(group);
    // The master cannot become a child, since Mix starts from it as the root. Groups of two
    // systems cannot be joined, as each system mixes under its own lock.
    if (child == nullptr || child == self || child->isMaster || child->system != self->system)
        return FMOD_ERR_INVALID_PARAM;
    std::lock_guard<KitLock> guard(self->system->lock);
    // No cycles: the child must not be above this group.
    for (KitGroup* g = self; g != nullptr; g = g->parent)
        if (g == child)
            return FMOD_ERR_INVALID_PARAM;
    // A group has one parent at a time, so adding it elsewhere moves it. If it stayed in the old
    // list too, it would be mixed twice.
    if (child->parent != nullptr)
    {
        auto& siblings = child->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), child), siblings.end());
    }
    child->parent = self;
    self->children.push_back(child);
    return FMOD_OK;
}

// Gives null for the master and for a group that has not been added to another.
FMOD_RESULT ChannelGroup::getParentGroup(ChannelGroup** group)
{
    if (group == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *group = G(this)->parent;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::setVolume(float volume)
{
    // Negative volumes pass and turn the signal upside down; infinities and values that are not
    // numbers are refused, as they would spoil the whole mix.
    if (!std::isfinite(volume))
        return FMOD_ERR_INVALID_PARAM;
    KitGroup* self = G(this);
    std::lock_guard<KitLock> guard(self->system->lock);
    self->volume = volume;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getVolume(float* volume)
{
    if (volume == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *volume = G(this)->volume;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::setMute(bool mute)
{
    KitGroup* self = G(this);
    std::lock_guard<KitLock> guard(self->system->lock);
    // Channels under a muted group go on playing unheard and keep their place in time; the group's
    // volume is kept for when it is unmuted.
    self->mute = mute;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::setPaused(bool paused)
{
    KitGroup* self = G(this);
    std::lock_guard<KitLock> guard(self->system->lock);
    // Unlike muting, this stops the channels of the group and its subgroups where they are.
    self->paused = paused;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getNumChannels(int* numchannels)
{
    if (numchannels == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    KitGroup* self = G(this);
    // Counts channels directly in this group, paused ones included, but not those of its
    // subgroups.
    std::lock_guard<KitLock> guard(self->system->lock);
    *numchannels = int(std::count_if(self->system->channels.begin(), self->system->channels.end(),
                                     [&](const ChannelSlot& s) { return s.inUse && s.group == self; }));
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getName(char* name, int namelen)
{
    if (name == nullptr || namelen <= 0)
        return FMOD_ERR_INVALID_PARAM;
    const std::string& own = G(this)->name;
    // One byte is kept back for the ending zero: a five-letter name with namelen 4 gives its first
    // three letters.
    const size_t n = std::min(own.size(), size_t(namelen - 1));
    std::memcpy(name, own.data(), n);
    name[n] = 0;
    return FMOD_OK;
}
}

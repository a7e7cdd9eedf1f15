/*
 * Carries out calls on a channel by reading and writing the fields of the slot behind it. A
 * Channel pointer serves as a handle, so the methods go through KIT_CHANNEL to get the access
 * object and the slot; only setVolumeOutOfRange and a shortcut in getUserData work without it.
 * Non-finite floats are refused. Other values out of range are either pulled to the nearest limit
 * (volume, frequency, pan, pan level, spread, Doppler level) or refused (priority, distances,
 * cone), and a refused call leaves the slot as it was. Changes to mode, position, velocity,
 * distances, cone, spread or Doppler level are reported to the system through Marked3D.
 */
#include "Kits/Audio/KitInternal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace audiokit;

namespace
{
bool Finite(float v) { return std::isfinite(v); }
// A null vector passes, because to set3DAttributes null means "leave this one alone", not bad
// input.
bool Finite(const FMOD_VECTOR* v) { return v == nullptr || (Finite(v->x) && Finite(v->y) && Finite(v->z)); }
// Keeps a given vector; true when its bits differ from what was kept.
bool Replace(FMOD_VECTOR& kept, const FMOD_VECTOR* given)
{
    // Compares bytes, not values: 0.0 and -0.0 count as different, which costs at most one
    // needless 3D update. Null keeps the old vector and reports no change.
    if (given == nullptr || std::memcmp(&kept, given, sizeof(kept)) == 0)
        return false;
    kept = *given;
    return true;
}
}

namespace FMOD
{
FMOD_RESULT Channel::stop()
{
    KIT_CHANNEL(access, stop);
    access.system()->EndSlot(slot);
    return FMOD_OK;
}

FMOD_RESULT Channel::setPaused(bool paused)
{
    KIT_CHANNEL(access, setPaused, paused);
    slot.paused = paused;
    return FMOD_OK;
}

FMOD_RESULT Channel::getPaused(bool* paused)
{
    KIT_CHANNEL(access, getPaused, paused);
    if (paused != nullptr)
        *paused = slot.paused;
    return FMOD_OK;
}

FMOD_RESULT Channel::isPlaying(bool* isplaying)
{
    KIT_CHANNEL(access, isPlaying, isplaying);
    // There is no flag to read: a handle that gets past KIT_CHANNEL belongs to a live channel, so
    // the answer is true even while the channel is paused.
    if (isplaying != nullptr)
        *isplaying = true;
    return FMOD_OK;
}

// Works on the volume word alone, by generation, without KIT_CHANNEL. A finite value is pulled
// into 0 to 1, so 1.5 is stored as 1 and -0.2 as 0.
FMOD_RESULT Channel::setVolumeOutOfRange(LiveVolume& live, uint32_t generation, float volume)
{
    float current;
    // NaN and infinity are refused before the clamp, since NaN would pass through std::clamp
    // unchanged. Get is called only to learn whether the generation still matches, so that a stale
    // handle is reported as such and not as a bad parameter; the value it reads is dropped.
    if (!Finite(volume))
        return live.Get(generation, current) ? FMOD_ERR_INVALID_PARAM : FMOD_ERR_INVALID_HANDLE;
    return live.Set(generation, std::clamp(volume, 0.0f, 1.0f)) ? FMOD_OK : FMOD_ERR_INVALID_HANDLE;
}

// Under the lock: the slot, not its word, says whether the handle is live (a late main-thread
// set may have tagged a free slot's word again).
FMOD_RESULT Channel::getVolume(float* volume)
{
    KIT_CHANNEL(access, getVolume, volume);
    // Volumes are kept in an array of the system, indexed like the channels, and not in the slot.
    if (volume != nullptr)
        *volume = access.system()->volumes[size_t(access.index())].Volume();
    return FMOD_OK;
}

FMOD_RESULT Channel::setFrequency(float frequency)
{
    KIT_CHANNEL(access, setFrequency, frequency);
    if (!Finite(frequency))
        return FMOD_ERR_INVALID_PARAM;
    // At most 16 times the output rate either way.
    const float limit = 16.0f * float(access.system()->sampleRate);
    // The sign is kept, so negative frequencies are valid. At an output rate of 44100 Hz the
    // limits are -705600 and 705600.
    slot.frequency = std::clamp(frequency, -limit, limit);
    return FMOD_OK;
}

FMOD_RESULT Channel::getFrequency(float* frequency)
{
    KIT_CHANNEL(access, getFrequency, frequency);
    if (frequency != nullptr)
        *frequency = slot.frequency;
    return FMOD_OK;
}

FMOD_RESULT Channel::setPan(float pan)
{
    KIT_CHANNEL(access, setPan, pan);
    if (!Finite(pan))
        return FMOD_ERR_INVALID_PARAM;
    slot.pan = std::clamp(pan, -1.0f, 1.0f);
    return FMOD_OK;
}

FMOD_RESULT Channel::getPan(float* pan)
{
    KIT_CHANNEL(access, getPan, pan);
    if (pan != nullptr)
        *pan = slot.pan;
    return FMOD_OK;
}

FMOD_RESULT Channel::setMute(bool mute)
{
    KIT_CHANNEL(access, setMute, mute);
    slot.mute = mute;
    return FMOD_OK;
}

FMOD_RESULT Channel::getMute(bool* mute)
{
    KIT_CHANNEL(access, getMute, mute);
    if (mute != nullptr)
        *mute = slot.mute;
    return FMOD_OK;
}

FMOD_RESULT Channel::setPriority(int priority)
{
    KIT_CHANNEL(access, setPriority, priority);
    // Both ends are valid, 0 and 256; anything outside is refused, not clamped.
    if (priority < 0 || priority > 256)
        return FMOD_ERR_INVALID_PARAM;
    slot.priority = priority;
    return FMOD_OK;
}

FMOD_RESULT Channel::getPriority(int* priority)
{
    KIT_CHANNEL(access, getPriority, priority);
    if (priority != nullptr)
        *priority = slot.priority;
    return FMOD_OK;
}

FMOD_RESULT Channel::setMode(FMOD_MODE mode)
{
    KIT_CHANNEL(access, setMode, mode);
    // Only the loop and 2D/3D bits are looked at, and a mode without them leaves slot.mode
    // unchanged. Setting one of a pair clears its partner, so the two are not left set together by
    // this call. If the caller passes both of a pair, the later test wins: FMOD_LOOP_NORMAL over
    // FMOD_LOOP_OFF, and FMOD_3D over FMOD_2D.
    if ((mode & FMOD_LOOP_OFF) != 0)
        slot.mode = (slot.mode & ~FMOD_MODE(FMOD_LOOP_NORMAL)) | FMOD_LOOP_OFF;
    if ((mode & FMOD_LOOP_NORMAL) != 0)
        slot.mode = (slot.mode & ~FMOD_MODE(FMOD_LOOP_OFF)) | FMOD_LOOP_NORMAL;
    if ((mode & FMOD_2D) != 0)
        slot.mode = (slot.mode & ~FMOD_MODE(FMOD_3D)) | FMOD_2D;
    if ((mode & FMOD_3D) != 0)
        slot.mode = (slot.mode & ~FMOD_MODE(FMOD_2D)) | FMOD_3D;
    // A channel made 3D again is worked out afresh.
    access.system()->Marked3D(slot);
    return FMOD_OK;
}

FMOD_RESULT Channel::getMode(FMOD_MODE* mode)
{
    KIT_CHANNEL(access, getMode, mode);
    if (mode != nullptr)
        *mode = slot.mode;
    return FMOD_OK;
}

FMOD_RESULT Channel::setPosition(unsigned int position, FMOD_TIMEUNIT postype)
{
    KIT_CHANNEL(access, setPosition, position, postype);
    const KitSound& sound = *slot.sound;
    // Every unit is turned into frames of the sound, at the sound's own rate and not the channel's
    // playing frequency. For 44100 Hz 16-bit stereo, 500 ms is frame 22050 and byte 4000 is frame
    // 1000.
    double frames;
    switch (postype)
    {
    case FMOD_TIMEUNIT_MS: frames = double(position) * sound.frequency / 1000.0; break;
    case FMOD_TIMEUNIT_PCM: frames = double(position); break;
    case FMOD_TIMEUNIT_PCMBYTES: frames = double(position) / (sound.channels * (sound.bits / 8)); break;
    default: return FMOD_ERR_INVALID_PARAM;
    }
    // A position equal to the length is accepted; only one beyond it is refused. The test comes
    // before the slot is written, so a refused seek doesn't move the channel.
    if (frames > double(sound.frames))
        return FMOD_ERR_INVALID_PARAM;
    // Rounds down to a whole frame: byte 10 of a 4-byte frame gives 2.5 and is kept as frame 2.
    slot.position = std::floor(frames);
    return FMOD_OK;
}

FMOD_RESULT Channel::getPosition(unsigned int* position, FMOD_TIMEUNIT postype)
{
    KIT_CHANNEL(access, getPosition, position, postype);
    if (position == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    const KitSound& sound = *slot.sound;
    // A negative position is reported as 0, since converting a negative double to unsigned is
    // undefined.
    const double frames = std::max(0.0, slot.position);
    switch (postype)
    {
    // Cuts off the fraction, so a time set in ms can read back lower: 1 ms at 44100 Hz is kept as
    // frame 44, which is 0.998 ms and reads as 0.
    case FMOD_TIMEUNIT_MS: *position = unsigned(frames * 1000.0 / sound.frequency); break;
    case FMOD_TIMEUNIT_PCM: *position = unsigned(frames); break;
    // Cuts to whole frames before multiplying, so the byte offset always falls on a frame
    // boundary.
    case FMOD_TIMEUNIT_PCMBYTES: *position = unsigned(frames) * unsigned(sound.channels * (sound.bits / 8)); break;
    default: return FMOD_ERR_INVALID_PARAM;
    }
    return FMOD_OK;
}

FMOD_RESULT Channel::setDelay(FMOD_DELAYTYPE delaytype, unsigned int delayhi, unsigned int delaylo)
{
    KIT_CHANNEL(access, setDelay, delaytype, delayhi, delaylo);
    if (delaytype != FMOD_DELAYTYPE_DSPCLOCK_START)
        return FMOD_ERR_UNSUPPORTED;
    // Joins the halves of a 64-bit clock value; the cast must come before the shift, as shifting a
    // 32-bit value by 32 is undefined. High 1 and low 5 give 4294967301. The delayed flag tells a
    // start clock of 0 from no delay at all.
    slot.startClock = (uint64_t(delayhi) << 32) | delaylo;
    slot.delayed = true;
    return FMOD_OK;
}

FMOD_RESULT Channel::getDelay(FMOD_DELAYTYPE delaytype, unsigned int* delayhi, unsigned int* delaylo)
{
    KIT_CHANNEL(access, getDelay, delaytype, delayhi, delaylo);
    if (delaytype != FMOD_DELAYTYPE_DSPCLOCK_START)
        return FMOD_ERR_UNSUPPORTED;
    // Without a delay the clock reads as 0, whatever startClock holds.
    const uint64_t clock = slot.delayed ? slot.startClock : 0;
    if (delayhi != nullptr)
        *delayhi = unsigned(clock >> 32);
    if (delaylo != nullptr)
        *delaylo = unsigned(clock & 0xFFFFFFFFu);
    return FMOD_OK;
}

FMOD_RESULT Channel::setUserData(void* userdata)
{
    KIT_CHANNEL(access, setUserData, userdata);
    slot.userData = userdata;
    return FMOD_OK;
}

FMOD_RESULT Channel::getUserData(void** userdata)
{
    // Shortcut for a handle that matches the one recorded in tRolloffQuestion: it answers straight
    // from the recorded slot. The handle is compared first, so the slot pointer is followed only
    // on a match. The in-use flag and the generation, taken from the upper bits of the handle,
    // then rule out a slot that has been freed or reused. Any mismatch falls through to the
    // ordinary path, which gives the same answer for a live channel.
    const RolloffQuestion& asked = tRolloffQuestion;
    if (this == asked.handle && asked.slot->inUse &&
        asked.slot->generation == uint32_t(reinterpret_cast<uintptr_t>(this) >> kHandleGenerationShift)) [[likely]]
    {
        if (userdata == nullptr)
            return FMOD_ERR_INVALID_PARAM;
        *userdata = asked.slot->userData;
        return FMOD_OK;
    }
    KIT_CHANNEL(access, getUserData, userdata);
    if (userdata == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *userdata = slot.userData;
    return FMOD_OK;
}

FMOD_RESULT Channel::setChannelGroup(ChannelGroup* channelgroup)
{
    KIT_CHANNEL(access, setChannelGroup, channelgroup);
    KitGroup* group = static_cast<KitGroup*>(channelgroup);
    // Null sends the channel back to the master group, so a slot's group is not set to null here.
    // A group of another system is refused.
    if (group == nullptr)
        group = access.system()->master;
    if (group->system != access.system())
        return FMOD_ERR_INVALID_PARAM;
    slot.group = group;
    return FMOD_OK;
}

FMOD_RESULT Channel::getChannelGroup(ChannelGroup** channelgroup)
{
    KIT_CHANNEL(access, getChannelGroup, channelgroup);
    if (channelgroup == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *channelgroup = slot.group;
    return FMOD_OK;
}

FMOD_RESULT Channel::getCurrentSound(Sound** sound)
{
    KIT_CHANNEL(access, getCurrentSound, sound);
    if (sound == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *sound = slot.sound;
    return FMOD_OK;
}

FMOD_RESULT Channel::getIndex(int* index)
{
    KIT_CHANNEL(access, getIndex, index);
    if (index != nullptr)
        *index = access.index();
    return FMOD_OK;
}

FMOD_RESULT Channel::set3DAttributes(const FMOD_VECTOR* pos, const FMOD_VECTOR* vel)
{
    KIT_CHANNEL(access, set3DAttributes, pos, vel);
    if (!Finite(pos) || !Finite(vel))
        return FMOD_ERR_INVALID_PARAM;
    // The same place again leaves the update's 3D work as it was.
    if (Replace(slot.position3D, pos) | Replace(slot.velocity3D, vel))
        access.system()->Marked3D(slot);
    return FMOD_OK;
}

FMOD_RESULT Channel::get3DAttributes(FMOD_VECTOR* pos, FMOD_VECTOR* vel)
{
    KIT_CHANNEL(access, get3DAttributes, pos, vel);
    if (pos != nullptr)
        *pos = slot.position3D;
    if (vel != nullptr)
        *vel = slot.velocity3D;
    return FMOD_OK;
}

FMOD_RESULT Channel::set3DMinMaxDistance(float mindistance, float maxdistance)
{
    KIT_CHANNEL(access, set3DMinMaxDistance, mindistance, maxdistance);
    // The finite tests are needed because comparisons with NaN are false, so NaN would slip past
    // the range tests. Equal distances are allowed.
    if (!Finite(mindistance) || !Finite(maxdistance) || mindistance < 0 || maxdistance < mindistance)
        return FMOD_ERR_INVALID_PARAM;
    slot.minDistance = mindistance;
    slot.maxDistance = maxdistance;
    access.system()->Marked3D(slot);
    return FMOD_OK;
}

FMOD_RESULT Channel::get3DMinMaxDistance(float* mindistance, float* maxdistance)
{
    KIT_CHANNEL(access, get3DMinMaxDistance, mindistance, maxdistance);
    if (mindistance != nullptr)
        *mindistance = slot.minDistance;
    if (maxdistance != nullptr)
        *maxdistance = slot.maxDistance;
    return FMOD_OK;
}

FMOD_RESULT Channel::set3DConeSettings(float insideconeangle, float outsideconeangle, float outsidevolume)
{
    KIT_CHANNEL(access, set3DConeSettings, insideconeangle, outsideconeangle, outsidevolume);
    // Requires 0 <= inside <= outside <= 360 degrees and an outside volume from 0 to 1. Inside 90
    // with outside 45 is refused, and nothing is stored.
    if (!Finite(insideconeangle) || !Finite(outsideconeangle) || !Finite(outsidevolume) || insideconeangle < 0 ||
        outsideconeangle < insideconeangle || insideconeangle > 360 || outsideconeangle > 360 || outsidevolume < 0 ||
        outsidevolume > 1)
        return FMOD_ERR_INVALID_PARAM;
    slot.coneInside = insideconeangle;
    slot.coneOutside = outsideconeangle;
    slot.coneOutsideVolume = outsidevolume;
    access.system()->Marked3D(slot);
    return FMOD_OK;
}

FMOD_RESULT Channel::get3DConeSettings(float* insideconeangle, float* outsideconeangle, float* outsidevolume)
{
    KIT_CHANNEL(access, get3DConeSettings, insideconeangle, outsideconeangle, outsidevolume);
    if (insideconeangle != nullptr)
        *insideconeangle = slot.coneInside;
    if (outsideconeangle != nullptr)
        *outsideconeangle = slot.coneOutside;
    if (outsidevolume != nullptr)
        *outsidevolume = slot.coneOutsideVolume;
    return FMOD_OK;
}

FMOD_RESULT Channel::set3DPanLevel(float level)
{
    KIT_CHANNEL(access, set3DPanLevel, level);
    if (!Finite(level))
        return FMOD_ERR_INVALID_PARAM;
    slot.panLevel = std::clamp(level, 0.0f, 1.0f);
    return FMOD_OK;
}

FMOD_RESULT Channel::get3DPanLevel(float* level)
{
    KIT_CHANNEL(access, get3DPanLevel, level);
    if (level != nullptr)
        *level = slot.panLevel;
    return FMOD_OK;
}

FMOD_RESULT Channel::set3DSpread(float angle)
{
    KIT_CHANNEL(access, set3DSpread, angle);
    if (!Finite(angle))
        return FMOD_ERR_INVALID_PARAM;
    slot.spread = std::clamp(angle, 0.0f, 360.0f);
    // Keeps the cosine of half the spread, in step with the angle, so it needn't be computed at
    // each use. The factor turns degrees into radians: a spread of 180 gives about 0, and 360
    // gives -1. Code that writes spread must update this too.
    slot.spreadCosine = std::cos(slot.spread * 0.5f * 0.0174532925f);
    access.system()->Marked3D(slot);
    return FMOD_OK;
}

FMOD_RESULT Channel::get3DSpread(float* angle)
{
    KIT_CHANNEL(access, get3DSpread, angle);
    if (angle != nullptr)
        *angle = slot.spread;
    return FMOD_OK;
}

FMOD_RESULT Channel::set3DDopplerLevel(float level)
{
    KIT_CHANNEL(access, set3DDopplerLevel, level);
    if (!Finite(level))
        return FMOD_ERR_INVALID_PARAM;
    slot.dopplerLevel = std::clamp(level, 0.0f, 5.0f);
    access.system()->Marked3D(slot);
    return FMOD_OK;
}

FMOD_RESULT Channel::get3DDopplerLevel(float* level)
{
    KIT_CHANNEL(access, get3DDopplerLevel, level);
    if (level != nullptr)
        *level = slot.dopplerLevel;
    return FMOD_OK;
}

FMOD_RESULT Channel::getAudibility(float* audibility)
{
    KIT_CHANNEL(access, getAudibility, audibility);
    // Reports only the 3D gain kept in the slot, or 1 for a channel not in 3D mode. Volume, mute
    // and pan have no part in it.
    if (audibility != nullptr)
        *audibility = (slot.mode & FMOD_3D) != 0 ? slot.gain3D : 1.0f;
    return FMOD_OK;
}
}

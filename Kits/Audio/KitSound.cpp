/*
 * Makes sounds out of raw or encoded data and answers questions about them. createSound checks its
 * arguments, gets the bytes from memory or through ReadSource, and turns them into interleaved
 * float samples with DecodeRaw or Decode. It then enters the finished KitSound in the system's
 * list under the system's lock. Releasing a sound first ends the channels that play it. readData
 * and seekData share a read cursor that is separate from the channels' positions.
 */
#include "Kits/Audio/KitInternal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace audiokit;

namespace
{
// The static cast relies on the object having been made as a KitSound, as createSound does.
KitSound* S(FMOD::Sound* sound) { return static_cast<KitSound*>(sound); }

constexpr int kMaxSoundChannels = 8;
constexpr int kMaxFrequency = 384000;

int BytesPerSample(FMOD_SOUND_FORMAT format)
{
    switch (format)
    {
    case FMOD_SOUND_FORMAT_PCM8: return 1;
    case FMOD_SOUND_FORMAT_PCM16: return 2;
    case FMOD_SOUND_FORMAT_PCM24: return 3;
    case FMOD_SOUND_FORMAT_PCM32:
    case FMOD_SOUND_FORMAT_PCMFLOAT: return 4;
    // 0 marks a format that cannot be read as raw samples; DecodeRaw and createSound both refuse
    // on it.
    default: return 0;
    }
}
}

bool audiokit::DecodeRaw(const unsigned char* data, size_t bytes, FMOD_SOUND_FORMAT format, int channels,
                         std::vector<float>& out)
{
    const int size = BytesPerSample(format);
    if (size == 0 || channels <= 0)
        return false;
    const size_t frameBytes = size_t(size) * size_t(channels);
    // The division drops an incomplete last frame: 10 bytes of 16-bit stereo, at 4 bytes a frame,
    // give 2 frames and the last 2 bytes are ignored.
    const size_t frames = bytes / frameBytes;
    out.resize(frames * size_t(channels));
    const size_t count = out.size();
    for (size_t i = 0; i < count; ++i)
    {
        const unsigned char* p = data + i * size_t(size);
        float v = 0;
        switch (format)
        {
        case FMOD_SOUND_FORMAT_PCM8: v = (float(p[0]) - 128.0f) / 128.0f; break;  // unsigned, as WAV keeps it
        // The low byte comes first. Going through uint16_t to int16_t brings back the sign: bytes
        // 00 80 become -32768 and so -1.0.
        case FMOD_SOUND_FORMAT_PCM16: v = float(int16_t(uint16_t(p[0] | (p[1] << 8)))) / 32768.0f; break;
        case FMOD_SOUND_FORMAT_PCM24:
        {
            // The three bytes go to the top of the word so that the shift back by 8 spreads the
            // sign: FF FF FF becomes -1, not 16777215.
            int32_t s = int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
            v = float(s) / 8388608.0f;
            break;
        }
        case FMOD_SOUND_FORMAT_PCM32:
        {
            int32_t s = int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
            // Divided as a double because a float cannot hold every 32-bit integer; the value is
            // rounded once, at the end.
            v = float(double(s) / 2147483648.0);
            break;
        }
        case FMOD_SOUND_FORMAT_PCMFLOAT:
            // Copied bytewise, since p need not be aligned for a float.
            std::memcpy(&v, p, 4);
            // Samples that are not numbers would poison every mix they reach.
            if (!std::isfinite(v))
                v = 0;
            v = std::clamp(v, -8.0f, 8.0f);
            break;
        default: break;
        }
        out[i] = v;
    }
    return true;
}

namespace FMOD
{
FMOD_RESULT System::createSound(const char* name_or_data, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo, Sound** sound)
{
    if (FMOD_RESULT r = Enter("System::createSound"))
        return r;
    // The result is set to null right after this check, so each later failure leaves the caller
    // with null. A planned failure from Enter returns before that.
    if (sound == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *sound = nullptr;
    KitSystem* self = static_cast<KitSystem*>(this);
    {
        // An early way out before the costly reading; the same test is repeated below, because the
        // system may be closed while the data are decoded.
        std::lock_guard<KitLock> guard(self->lock);
        if (!self->initialized)
            return FMOD_ERR_UNINITIALIZED;
    }
    if (name_or_data == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    const bool raw = (mode & FMOD_OPENRAW) != 0;
    // Raw data have no header, so the caller must supply channels, frequency and format. Refusing
    // zero here also protects the divisions by channels and frequency later on.
    if (raw && (exinfo == nullptr || exinfo->numchannels < 1 || exinfo->numchannels > kMaxSoundChannels ||
                exinfo->defaultfrequency < 1 || exinfo->defaultfrequency > kMaxFrequency ||
                BytesPerSample(exinfo->format) == 0))
        return FMOD_ERR_FORMAT;
    // Reading and decoding happen outside the lock: the mixer goes on meanwhile.
    std::vector<unsigned char> bytes;
    const unsigned char* data = nullptr;
    size_t size = 0;
    // With a useropen callback set, even FMOD_OPENMEMORY goes through ReadSource.
    if ((mode & FMOD_OPENMEMORY) != 0 && (exinfo == nullptr || exinfo->useropen == nullptr))
    {
        // Memory is decoded where it lies.
        if (exinfo == nullptr || exinfo->length == 0)
            return FMOD_ERR_INVALID_PARAM;
        data = reinterpret_cast<const unsigned char*>(name_or_data);
        size = exinfo->length;
    }
    else
    {
        if (FMOD_RESULT r = ReadSource(name_or_data, mode, exinfo, bytes))
            return r;
        data = bytes.data();
        size = bytes.size();
    }
    Decoded decoded;
    if (raw)
    {
        if (!DecodeRaw(data, size, exinfo->format, exinfo->numchannels, decoded.samples) ||
            decoded.samples.empty())
            return FMOD_ERR_FORMAT;
        decoded.channels = exinfo->numchannels;
        decoded.frequency = exinfo->defaultfrequency;
        decoded.type = FMOD_SOUND_TYPE_RAW;
        decoded.format = exinfo->format;
        decoded.bits = BytesPerSample(exinfo->format) * 8;
    }
    else if (FMOD_RESULT r = Decode(data, size,
                                    exinfo != nullptr ? exinfo->suggestedsoundtype : FMOD_SOUND_TYPE_UNKNOWN, decoded))
        return r;
    // The unique_ptr frees the sound if the system turns out to be closed at the second check.
    std::unique_ptr<KitSound> made(new KitSound());
    made->system = self;
    made->samples = std::move(decoded.samples);
    made->channels = decoded.channels;
    made->frequency = decoded.frequency;
    made->frames = unsigned(made->samples.size() / size_t(made->channels));
    made->format = decoded.format;
    made->bits = decoded.bits;
    made->type = decoded.type;
    // A mode that names neither 2D nor 3D becomes 2D, and one without FMOD_LOOP_NORMAL becomes
    // FMOD_LOOP_OFF, so later code finds one flag of each pair set.
    made->mode = (mode & (FMOD_3D | FMOD_2D)) ? mode : (mode | FMOD_2D);
    if ((made->mode & FMOD_LOOP_NORMAL) == 0)
        made->mode |= FMOD_LOOP_OFF;
    std::lock_guard<KitLock> guard(self->lock);
    if (!self->initialized)
        return FMOD_ERR_UNINITIALIZED;
    // From here the system's list knows the sound: Sound::release takes it out again, and
    // System::release deletes what is still listed.
    self->sounds.push_back(made.get());
    *sound = made.release();
    return FMOD_OK;
}

FMOD_RESULT Sound::release()
{
    KitSound* self = S(this);
    KitSystem* system = self->system;
    // The lock belongs to the system, not to the sound, so the guard can still unlock it after
    // self is deleted.
    std::lock_guard<KitLock> guard(system->lock);
    // Channels end before the delete, because EndSlot lowers the sound's playingChannels and the
    // mixer reads its samples.
    for (ChannelSlot& slot : system->channels)
        if (slot.inUse && slot.sound == self)
            system->EndSlot(slot);
    system->sounds.erase(std::remove(system->sounds.begin(), system->sounds.end(), self), system->sounds.end());
    delete self;
    return FMOD_OK;
}

FMOD_RESULT Sound::setMode(FMOD_MODE mode)
{
    KitSound* self = S(this);
    std::lock_guard<KitLock> guard(self->system->lock);
    // Flags that mode does not name stay as they are. If both flags of a pair are given, the later
    // test wins: FMOD_LOOP_NORMAL over FMOD_LOOP_OFF, FMOD_3D over FMOD_2D. Channels already
    // playing keep the mode they copied in playSound.
    if ((mode & FMOD_LOOP_OFF) != 0)
        self->mode = (self->mode & ~FMOD_MODE(FMOD_LOOP_NORMAL)) | FMOD_LOOP_OFF;
    if ((mode & FMOD_LOOP_NORMAL) != 0)
        self->mode = (self->mode & ~FMOD_MODE(FMOD_LOOP_OFF)) | FMOD_LOOP_NORMAL;
    if ((mode & FMOD_2D) != 0)
        self->mode = (self->mode & ~FMOD_MODE(FMOD_3D)) | FMOD_2D;
    if ((mode & FMOD_3D) != 0)
        self->mode = (self->mode & ~FMOD_MODE(FMOD_2D)) | FMOD_3D;
    return FMOD_OK;
}

FMOD_RESULT Sound::getMode(FMOD_MODE* mode)
{
    if (mode == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *mode = S(this)->mode;
    return FMOD_OK;
}

FMOD_RESULT Sound::getLength(unsigned int* length, FMOD_TIMEUNIT lengthtype)
{
    if (length == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    const KitSound& self = *S(this);
    switch (lengthtype)
    {
    // The product needs 64 bits: in 32 it would overflow after about 97 seconds at 44100 Hz. The
    // result is rounded down; 66150 frames at 44100 Hz give 1500.
    case FMOD_TIMEUNIT_MS: *length = unsigned(uint64_t(self.frames) * 1000u / uint64_t(self.frequency)); break;
    case FMOD_TIMEUNIT_PCM: *length = self.frames; break;
    // Counts bytes in the source format, not in the floats kept here: 1000 frames of 16-bit stereo
    // give 4000.
    case FMOD_TIMEUNIT_PCMBYTES: *length = self.frames * unsigned(self.channels * (self.bits / 8)); break;
    default: return FMOD_ERR_INVALID_PARAM;
    }
    return FMOD_OK;
}

FMOD_RESULT Sound::getFormat(FMOD_SOUND_TYPE* type, FMOD_SOUND_FORMAT* format, int* channels, int* bits)
{
    const KitSound& self = *S(this);
    if (type != nullptr)
        *type = self.type;
    if (format != nullptr)
        *format = self.format;
    if (channels != nullptr)
        *channels = self.channels;
    if (bits != nullptr)
        *bits = self.bits;
    return FMOD_OK;
}

FMOD_RESULT Sound::getDefaults(float* frequency, float* volume, float* pan, int* priority)
{
    const KitSound& self = *S(this);
    if (frequency != nullptr)
        *frequency = float(self.frequency);
    if (volume != nullptr)
        *volume = 1;
    if (pan != nullptr)
        *pan = 0;
    if (priority != nullptr)
        *priority = 128;
    return FMOD_OK;
}

FMOD_RESULT Sound::readData(float* buffer, unsigned int frames, unsigned int* framesread)
{
    KitSound* self = S(this);
    std::lock_guard<KitLock> guard(self->system->lock);
    // The inner min keeps the unsigned subtraction from wrapping when the cursor is past the end.
    // With 100 frames, the cursor at 90 and 20 asked for, n is 10.
    const unsigned n = std::min(frames, self->frames - std::min(self->readCursor, self->frames));
    if (buffer == nullptr && n > 0)
        return FMOD_ERR_INVALID_PARAM;
    if (n > 0)
        std::memcpy(buffer, self->samples.data() + size_t(self->readCursor) * size_t(self->channels),
                    sizeof(float) * size_t(n) * size_t(self->channels));
    self->readCursor += n;
    if (framesread != nullptr)
        *framesread = n;
    // A short read reports the end of the data, yet the n frames before it have been delivered and
    // counted.
    return n < frames ? FMOD_ERR_FILE_EOF : FMOD_OK;
}

FMOD_RESULT Sound::seekData(unsigned int pcm)
{
    KitSound* self = S(this);
    // The position just past the last frame is allowed; the next read from there gives 0 frames
    // and FMOD_ERR_FILE_EOF.
    if (pcm > self->frames)
        return FMOD_ERR_INVALID_PARAM;
    self->readCursor = pcm;
    return FMOD_OK;
}
}

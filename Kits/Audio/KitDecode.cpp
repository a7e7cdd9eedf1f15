/*
 * Fetches the encoded bytes of a sound and turns them into interleaved float samples with their
 * layout and type. ReadSource collects the bytes from user callbacks, from memory or from a disk
 * file, and Decode works on bytes already in memory. Decode picks one decoder from the suggested
 * type or, failing that, from the leading bytes. The Vorbis and sound-file decoders pull their
 * input through callbacks over a MemoryReader, while the MPEG and module decoders hand the whole
 * buffer to their library. A decoder may leave half-filled output behind when it fails, because
 * Decode empties it before returning the error.
 */
#include "Kits/Audio/KitInternal.h"

#include <mpg123.h>
#include <sndfile.h>
#include <vorbis/vorbisfile.h>
#include <xmp.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>

using namespace audiokit;

namespace
{
constexpr int kMaxChannels = 8;
constexpr int kMaxFrequency = 384000;
// Hostile data must not make the kit allocate without end: a decoded sound holds at most
// this many samples (about six minutes of 44.1 kHz stereo), encoded data at most 256 MB.
constexpr size_t kMaxDecodedSamples = size_t(32) << 20;
constexpr size_t kMaxEncodedBytes = size_t(256) << 20;
// A module renders at this rate for at most ten minutes (a pattern loop never ends).
constexpr int kModuleRate = 44100;

// The rate is taken as long, the type the Vorbis and MPEG libraries report, so it is checked
// before the decoders narrow it to int. A layout that passes also keeps the products of frames and
// channels small.
bool LayoutValid(int channels, long frequency)
{
    return channels >= 1 && channels <= kMaxChannels && frequency >= 1 && frequency <= kMaxFrequency;
}

// Samples that are not numbers (damaged data) would poison the mix: they are read as 0. The
// search is a branch-free pass over the exponent bits in blocks of a fixed length, which the
// compiler turns into vector code, so that the usual sound costs a fraction of its decoding;
// a block that holds one is mended sample by sample.
bool HoldsNonFinite(const float* samples, size_t count)
{
    // The exponent bits are all ones only for infinities and NaNs, so one masked comparison finds
    // both. The results are OR-ed together instead of leaving at the first hit, which would bring
    // back a branch per sample.
    uint32_t found = 0;
    for (size_t i = 0; i < count; ++i)
        found |= uint32_t((std::bit_cast<uint32_t>(samples[i]) & 0x7F800000u) == 0x7F800000u);
    return found != 0;
}

void ZeroNonFinite(std::vector<float>& samples)
{
    constexpr size_t kBlock = 256;
    for (size_t start = 0; start < samples.size(); start += kBlock)
    {
        // With 600 samples the blocks are 256, 256 and 88 long. Only the last can be short, and it
        // takes the call with the variable count; the others pass the constant.
        float* block = samples.data() + start;
        const size_t count = std::min(samples.size() - start, kBlock);
        if (count == kBlock ? HoldsNonFinite(block, kBlock) : HoldsNonFinite(block, count))
            for (size_t i = 0; i < count; ++i)
                if (!std::isfinite(block[i]))
                    block[i] = 0;
    }
}

// A read cursor over bytes it does not own; they must outlive the decoder that uses it. The
// position never exceeds the size: the read and seek callbacks keep it so, and their unsigned
// subtraction of position from size depends on it.
struct MemoryReader
{
    const unsigned char* data;
    size_t size;
    size_t position = 0;
};

// --- Ogg Vorbis -------------------------------------------------------------------------

size_t VorbisRead(void* ptr, size_t size, size_t count, void* source)
{
    MemoryReader& r = *static_cast<MemoryReader*>(source);
    if (size == 0)
        return 0;
    // Counts whole items, as fread does. With 10 bytes left, a size of 4 and a count of 5, it
    // copies 2 items, moves on by 8 bytes and returns 2. At the end it returns 0, which the
    // library takes as end of file.
    const size_t n = std::min(count, (r.size - r.position) / size);
    std::memcpy(ptr, r.data + r.position, n * size);
    r.position += n * size;
    return n;
}

int VorbisSeek(void* source, ogg_int64_t offset, int whence)
{
    MemoryReader& r = *static_cast<MemoryReader*>(source);
    ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? ogg_int64_t(r.position) : ogg_int64_t(r.size);
    const ogg_int64_t target = base + offset;
    // A target equal to the size is allowed, since the library seeks to the end to learn the
    // length. A refused seek leaves the position as it was.
    if (target < 0 || target > ogg_int64_t(r.size))
        return -1;
    r.position = size_t(target);
    return 0;
}

long VorbisTell(void* source)
{
    return long(static_cast<MemoryReader*>(source)->position);
}

FMOD_RESULT DecodeVorbis(const unsigned char* data, size_t size, Decoded& out)
{
    MemoryReader reader{data, size};
    OggVorbis_File file;
    // The close callback is null because the reader lives on this stack frame and owns nothing, so
    // ov_clear releases only the library's own state.
    const ov_callbacks callbacks = {&VorbisRead, &VorbisSeek, nullptr, &VorbisTell};
    if (ov_open_callbacks(&reader, &file, nullptr, 0, callbacks) != 0)
        return FMOD_ERR_FORMAT;
    FMOD_RESULT result = FMOD_OK;
    const vorbis_info* info = ov_info(&file, -1);
    if (info == nullptr || !LayoutValid(info->channels, info->rate))
        result = FMOD_ERR_FORMAT;
    else
    {
        out.channels = info->channels;
        out.frequency = int(info->rate);
        out.type = FMOD_SOUND_TYPE_OGGVORBIS;
        const ogg_int64_t total = ov_pcm_total(&file, -1);
        // The product is compared in double so that a huge claimed length cannot overflow. A
        // length that is unknown or too large merely skips the reservation; the loop below
        // enforces the limit on what really arrives.
        if (total > 0 && double(total) * out.channels <= double(kMaxDecodedSamples))
            out.samples.reserve(size_t(total) * size_t(out.channels));
        int section = 0;
        for (;;)
        {
            float** pcm = nullptr;
            const long frames = ov_read_float(&file, &pcm, 4096, &section);
            if (frames == 0)
                break;
            // OV_HOLE marks a gap in the data and is itself negative, so it must be tested before
            // the general error check. Decoding goes on after the gap.
            if (frames == OV_HOLE)
                continue;
            if (frames < 0)
            {
                result = FMOD_ERR_FILE_BAD;
                break;
            }
            // A chained stream that changes its layout is not one sound.
            const vorbis_info* now = ov_info(&file, section);
            // Leaves with the result still FMOD_OK, so the samples gathered before the change are
            // kept as the sound.
            if (now == nullptr || now->channels != out.channels || now->rate != out.frequency)
                break;
            if (out.samples.size() + size_t(frames) * size_t(out.channels) > kMaxDecodedSamples)
            {
                result = FMOD_ERR_FILE_BAD;
                break;
            }
            // The library delivers one array per channel. Frame i of channel c goes to at + i *
            // channels + c, so in stereo frame 3 lands at offsets 6 and 7.
            const size_t at = out.samples.size();
            out.samples.resize(at + size_t(frames) * size_t(out.channels));
            for (long i = 0; i < frames; ++i)
                for (int c = 0; c < out.channels; ++c)
                    out.samples[at + size_t(i) * size_t(out.channels) + size_t(c)] = pcm[c][i];
        }
    }
    ov_clear(&file);
    ZeroNonFinite(out.samples);
    return result;
}

// --- WAV, AIFF and the other containers of the sound-file library ------------------------

sf_count_t SndLength(void* source)
{
    return sf_count_t(static_cast<MemoryReader*>(source)->size);
}

sf_count_t SndSeek(sf_count_t offset, int whence, void* source)
{
    MemoryReader& r = *static_cast<MemoryReader*>(source);
    sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? sf_count_t(r.position) : sf_count_t(r.size);
    const sf_count_t target = base + offset;
    // The same bounds as in VorbisSeek, but this interface expects the new position back rather
    // than 0.
    if (target < 0 || target > sf_count_t(r.size))
        return -1;
    r.position = size_t(target);
    return target;
}

sf_count_t SndRead(void* ptr, sf_count_t count, void* source)
{
    MemoryReader& r = *static_cast<MemoryReader*>(source);
    // A negative count becomes 0 before the cast, because as size_t it would turn into a huge
    // number and copy everything that is left.
    const size_t n = std::min(size_t(std::max<sf_count_t>(count, 0)), r.size - r.position);
    std::memcpy(ptr, r.data + r.position, n);
    r.position += n;
    return sf_count_t(n);
}

// Present to complete the callback table; the file is opened with SFM_READ, so nothing is written
// through it.
sf_count_t SndWrite(const void*, sf_count_t, void*)
{
    return 0;
}

sf_count_t SndTell(void* source)
{
    return sf_count_t(static_cast<MemoryReader*>(source)->position);
}

FMOD_RESULT DecodeSndFile(const unsigned char* data, size_t size, Decoded& out)
{
    MemoryReader reader{data, size};
    SF_VIRTUAL_IO io = {&SndLength, &SndSeek, &SndRead, &SndWrite, &SndTell};
    // The library requires the format field to be zero when opening for reading, except for raw
    // data, hence the cleared structure.
    SF_INFO info = {};
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &reader);
    if (file == nullptr)
        return FMOD_ERR_FORMAT;
    FMOD_RESULT result = FMOD_OK;
    // The frame count comes from the header, so it is checked before the buffer is sized from it.
    // Double arithmetic keeps the product from overflowing.
    if (!LayoutValid(info.channels, info.samplerate) || info.frames < 0 ||
        double(info.frames) * info.channels > double(kMaxDecodedSamples))
        result = FMOD_ERR_FORMAT;
    else
    {
        out.channels = info.channels;
        out.frequency = info.samplerate;
        const int major = info.format & SF_FORMAT_TYPEMASK;
        out.type = major == SF_FORMAT_AIFF ? FMOD_SOUND_TYPE_AIFF : FMOD_SOUND_TYPE_WAV;
        // Format and bits describe the encoding in the source; the samples themselves are read as
        // float whatever the case. Encodings without a case of their own, compressed ones among
        // them, are reported as 16-bit PCM.
        switch (info.format & SF_FORMAT_SUBMASK)
        {
        case SF_FORMAT_PCM_U8:
        case SF_FORMAT_PCM_S8: out.format = FMOD_SOUND_FORMAT_PCM8; out.bits = 8; break;
        case SF_FORMAT_PCM_24: out.format = FMOD_SOUND_FORMAT_PCM24; out.bits = 24; break;
        case SF_FORMAT_PCM_32: out.format = FMOD_SOUND_FORMAT_PCM32; out.bits = 32; break;
        case SF_FORMAT_FLOAT:
        case SF_FORMAT_DOUBLE: out.format = FMOD_SOUND_FORMAT_PCMFLOAT; out.bits = 32; break;
        default: out.format = FMOD_SOUND_FORMAT_PCM16; out.bits = 16; break;
        }
        out.samples.resize(size_t(info.frames) * size_t(info.channels));
        // Counts frames, not samples. Data that ends before the length in its header gives a
        // smaller count, and the buffer is then cut to what was read, so no silent tail remains.
        const sf_count_t read = sf_readf_float(file, out.samples.data(), info.frames);
        if (read < 0)
            result = FMOD_ERR_FILE_BAD;
        else
            out.samples.resize(size_t(read) * size_t(info.channels));
        // Only float data can hold samples that are not numbers.
        if (out.format == FMOD_SOUND_FORMAT_PCMFLOAT)
            ZeroNonFinite(out.samples);
    }
    sf_close(file);
    return result;
}

// --- MPEG ----------------------------------------------------------------------------------

FMOD_RESULT DecodeMpeg(const unsigned char* data, size_t size, Decoded& out)
{
    static std::once_flag once;
    // The library's global setup runs once per process, even if several threads decode their first
    // MPEG sound together.
    std::call_once(once, [] { mpg123_init(); });
    int error = 0;
    mpg123_handle* handle = mpg123_new(nullptr, &error);
    if (handle == nullptr)
        return FMOD_ERR_MEMORY;
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // All output formats are cleared and only 32-bit float is allowed again, at every rate the
    // library knows. The loop below reads straight into a float block and relies on this.
    mpg123_format_none(handle);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    FMOD_RESULT result = FMOD_OK;
    if (mpg123_open_feed(handle) != MPG123_OK || mpg123_feed(handle, data, size) != MPG123_OK)
        result = FMOD_ERR_FORMAT;
    // The whole stream is here: its size lets the library estimate the length, so the samples
    // are reserved once instead of growing (and being copied) block by block.
    mpg123_set_filesize(handle, off_t(std::min<size_t>(size, size_t(std::numeric_limits<off_t>::max()))));
    bool haveFormat = false;
    float block[4096];
    while (result == FMOD_OK)
    {
        size_t done = 0;
        const int status = mpg123_read(handle, block, sizeof(block), &done);
        // The library announces the format before the first samples and again when it changes.
        // This pass carries no samples to store, so it goes on to the next read.
        if (status == MPG123_NEW_FORMAT)
        {
            long rate = 0;
            int channels = 0, encoding = 0;
            mpg123_getformat(handle, &rate, &channels, &encoding);
            // A second layout in one stream is not one sound: it ends there.
            if (haveFormat && (channels != out.channels || rate != out.frequency))
                break;
            if (!LayoutValid(channels, rate) || encoding != MPG123_ENC_FLOAT_32)
            {
                result = FMOD_ERR_FORMAT;
                break;
            }
            out.channels = channels;
            out.frequency = int(rate);
            haveFormat = true;
            // An estimate from the headers, which may lie: at most 16 samples an encoded byte
            // (any bitrate above about 44 kbit/s), beyond which the samples grow as they come.
            if (const off_t estimate = mpg123_length(handle); estimate > 0)
                out.samples.reserve(
                    std::min({size_t(estimate) * size_t(channels), kMaxDecodedSamples, 16 * size}));
            continue;
        }
        // The samples are stored before the status is judged, because the call that reports the
        // end may still have delivered some.
        if (done > 0 && haveFormat)
        {
            const size_t count = done / sizeof(float);
            if (out.samples.size() + count > kMaxDecodedSamples)
            {
                result = FMOD_ERR_FILE_BAD;
                break;
            }
            out.samples.insert(out.samples.end(), block, block + count);
        }
        if (status == MPG123_OK)
            continue;
        // The whole stream was fed at the start, so a request for more input means the end just as
        // MPG123_DONE does.
        if (status == MPG123_NEED_MORE || status == MPG123_DONE)
            break;
        // An error after a format was found means a damaged MPEG stream; before that, the data is
        // taken not to be MPEG at all.
        result = haveFormat ? FMOD_ERR_FILE_BAD : FMOD_ERR_FORMAT;
    }
    mpg123_delete(handle);
    if (result == FMOD_OK && (!haveFormat || out.samples.empty()))
        result = FMOD_ERR_FORMAT;
    out.type = FMOD_SOUND_TYPE_MPEG;
    ZeroNonFinite(out.samples);
    return result;
}

// --- Modules (IT, XM, S3M, MOD) -----------------------------------------------------------

FMOD_RESULT DecodeModule(const unsigned char* data, size_t size, FMOD_SOUND_TYPE type, Decoded& out)
{
    xmp_context context = xmp_create_context();
    if (context == nullptr)
        return FMOD_ERR_MEMORY;
    // The library must let go in the reverse order of setup: player, module, context. When loading
    // fails there is no module to release, so only the context is freed.
    if (xmp_load_module_from_memory(context, data, long(size)) != 0)
    {
        xmp_free_context(context);
        return FMOD_ERR_FORMAT;
    }
    FMOD_RESULT result = FMOD_OK;
    if (xmp_start_player(context, kModuleRate, 0) != 0)
        result = FMOD_ERR_FORMAT;
    else
    {
        out.channels = 2;
        out.frequency = kModuleRate;
        out.type = type;
        int16_t block[2 * 2048];
        // The smaller bound decides: 32 << 20 is 33,554,432 samples, while ten minutes of stereo
        // would be 52,920,000. Rendering therefore stops after about 380 seconds. The limit is a
        // multiple of the 4,096-sample block, so the last block does not overshoot it.
        const size_t limit = std::min(kMaxDecodedSamples, size_t(kModuleRate) * 2 * 600);
        while (out.samples.size() < limit)
        {
            // One pass through the module: the player ends where it would loop.
            if (xmp_play_buffer(context, block, int(sizeof(block)), 1) != 0)
                break;
            const size_t at = out.samples.size();
            out.samples.resize(at + sizeof(block) / sizeof(block[0]));
            // Scales 16-bit values to the range from -1 up to just below 1: -32768 becomes -1.0
            // and 16384 becomes 0.5. Integers cannot yield NaNs, so no ZeroNonFinite pass is
            // needed here.
            for (size_t i = 0; i < sizeof(block) / sizeof(block[0]); ++i)
                out.samples[at + i] = float(block[i]) / 32768.0f;
        }
        xmp_end_player(context);
    }
    xmp_release_module(context);
    xmp_free_context(context);
    return result;
}

bool IsModuleType(FMOD_SOUND_TYPE type)
{
    return type == FMOD_SOUND_TYPE_IT || type == FMOD_SOUND_TYPE_MOD || type == FMOD_SOUND_TYPE_S3M ||
           type == FMOD_SOUND_TYPE_XM;
}

// What the bytes look like when no type was suggested.
FMOD_SOUND_TYPE Sniff(const unsigned char* data, size_t size)
{
    // Each length check comes before its comparison, so short data is never read past its end. The
    // RIFF and FORM tests need 12 bytes because the kind of content stands at offset 8, after the
    // tag and a 4-byte size.
    if (size >= 4 && std::memcmp(data, "OggS", 4) == 0)
        return FMOD_SOUND_TYPE_OGGVORBIS;
    if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WAVE", 4) == 0)
        return FMOD_SOUND_TYPE_WAV;
    if (size >= 12 && std::memcmp(data, "FORM", 4) == 0 &&
        (std::memcmp(data + 8, "AIFF", 4) == 0 || std::memcmp(data + 8, "AIFC", 4) == 0))
        return FMOD_SOUND_TYPE_AIFF;
    if (size >= 3 && std::memcmp(data, "ID3", 3) == 0)
        return FMOD_SOUND_TYPE_MPEG;
    // An MPEG frame starts with eleven set bits: all of the first byte and the top three of the
    // second. FF FB passes, FF 1B does not.
    if (size >= 2 && data[0] == 0xFF && (data[1] & 0xE0) == 0xE0)
        return FMOD_SOUND_TYPE_MPEG;
    xmp_test_info info;
    // Any module the library recognises is reported as MOD, whichever kind it is, and that type
    // ends up in the decoded sound. An exact module type comes only from the caller's suggestion.
    if (xmp_test_module_from_memory(data, long(size), &info) == 0)
        return FMOD_SOUND_TYPE_MOD;
    return FMOD_SOUND_TYPE_UNKNOWN;
}
}

FMOD_RESULT audiokit::Decode(const unsigned char* data, size_t size, FMOD_SOUND_TYPE suggested, Decoded& out)
{
    out = Decoded();
    if (data == nullptr || size == 0)
        return FMOD_ERR_FILE_BAD;
    // The phone's hardware decoder does not exist here; the caller falls back to MPEG.
    if (suggested == FMOD_SOUND_TYPE_AUDIOQUEUE)
        return FMOD_ERR_FORMAT;
    FMOD_SOUND_TYPE type = suggested == FMOD_SOUND_TYPE_UNKNOWN ? Sniff(data, size) : suggested;
    FMOD_RESULT result;
    switch (type)
    {
    case FMOD_SOUND_TYPE_OGGVORBIS: result = DecodeVorbis(data, size, out); break;
    case FMOD_SOUND_TYPE_WAV:
    case FMOD_SOUND_TYPE_AIFF:
    {
        // The sound-file library reads many containers (Ogg and MPEG among them): only the
        // two asked for reach it.
        const FMOD_SOUND_TYPE container = Sniff(data, size);
        result = container == FMOD_SOUND_TYPE_WAV || container == FMOD_SOUND_TYPE_AIFF
                     ? DecodeSndFile(data, size, out)
                     : FMOD_ERR_FORMAT;
        break;
    }
    case FMOD_SOUND_TYPE_MPEG: result = DecodeMpeg(data, size, out); break;
    default:
        result = IsModuleType(type) ? DecodeModule(data, size, type, out) : FMOD_ERR_FORMAT;
        break;
    }
    // A decoder can succeed without yielding a sample, for instance on a container with a valid
    // header and no frames. That counts as a bad file, so success promises samples and a valid
    // layout.
    if (result == FMOD_OK && (out.samples.empty() || !LayoutValid(out.channels, out.frequency)))
        result = FMOD_ERR_FILE_BAD;
    if (result != FMOD_OK)
        out = Decoded();
    return result;
}

FMOD_RESULT audiokit::ReadSource(const char* nameOrData, FMOD_MODE mode, const FMOD_CREATESOUNDEXINFO* exinfo,
                                 std::vector<unsigned char>& bytes)
{
    bytes.clear();
    // Callbacks take precedence over the mode flags and the name; both open and read must be set
    // for this path, while close is optional.
    if (exinfo != nullptr && exinfo->useropen != nullptr && exinfo->userread != nullptr)
    {
        unsigned int fileSize = 0;
        void* handle = nullptr;
        void* userData = exinfo->fileuserdata;
        // The open callback receives the address of the user data and may replace it, so the later
        // read and close calls pass this local copy rather than the field in exinfo.
        FMOD_RESULT result = exinfo->useropen(nameOrData, 0, &fileSize, &handle, &userData);
        if (result != FMOD_OK)
            return result;
        unsigned char block[16384];
        for (;;)
        {
            unsigned int read = 0;
            result = exinfo->userread(handle, block, sizeof(block), &read, userData);
            // The callback's count is held to the block size, so a wrong one cannot make the
            // insert below read beyond the block.
            read = std::min<unsigned>(read, sizeof(block));
            if (bytes.size() + read > kMaxEncodedBytes)
            {
                result = FMOD_ERR_FILE_BAD;
                break;
            }
            // Added before the result is looked at, because the final read may return
            // FMOD_ERR_FILE_EOF together with its last bytes. That code then becomes success, as
            // it is the normal end here.
            bytes.insert(bytes.end(), block, block + read);
            if (result == FMOD_ERR_FILE_EOF)
            {
                result = FMOD_OK;
                break;
            }
            if (result != FMOD_OK || read == 0)
                break;
        }
        // Every way out of the loop, errors included, passes through here, so a handle that was
        // opened is closed once.
        if (exinfo->userclose != nullptr)
            exinfo->userclose(handle, userData);
        return result;
    }
    if ((mode & FMOD_OPENMEMORY) != 0)
    {
        // Memory carries no length of its own, so exinfo must supply it; the bytes are then copied
        // and the caller's buffer is not needed afterwards.
        if (exinfo == nullptr || exinfo->length == 0)
            return FMOD_ERR_INVALID_PARAM;
        const unsigned char* data = reinterpret_cast<const unsigned char*>(nameOrData);
        bytes.assign(data, data + exinfo->length);
        return FMOD_OK;
    }
    FILE* file = std::fopen(nameOrData, "rb");
    if (file == nullptr)
        return FMOD_ERR_FILE_NOTFOUND;
    std::fseek(file, 0, SEEK_END);
    const long total = std::ftell(file);
    const unsigned offset = exinfo != nullptr ? exinfo->fileoffset : 0;
    FMOD_RESULT result = FMOD_OK;
    if (total < 0 || long(offset) > total)
        result = FMOD_ERR_FILE_COULDNOTSEEK;
    else
    {
        const size_t available = size_t(total) - offset;
        // A length of 0 means the rest of the file. In a file of 1000 bytes with offset 200 that
        // gives 800, while an explicit length of 900 exceeds the 800 available and ends in
        // FMOD_ERR_FILE_EOF.
        const size_t length = exinfo != nullptr && exinfo->length != 0 ? exinfo->length : available;
        if (length > available)
            result = FMOD_ERR_FILE_EOF;
        else if (length > kMaxEncodedBytes)
            result = FMOD_ERR_FILE_BAD;
        else
        {
            // The length has passed both checks by now, so the allocation is bounded by the real
            // file size and the encoded limit. A short read counts as an error, and the bytes are
            // cleared below.
            bytes.resize(length);
            std::fseek(file, long(offset), SEEK_SET);
            if (std::fread(bytes.data(), 1, length, file) != length)
                result = FMOD_ERR_FILE_EOF;
        }
    }
    std::fclose(file);
    if (result != FMOD_OK)
        bytes.clear();
    return result;
}

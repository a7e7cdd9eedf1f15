// Decoding into PCM through the kit's sound against the decoding library called directly on
// the same bytes in memory. A run decodes 10 s of sound (the one-second fixtures of
// Tests/Fixtures/Audio, or a one-second WAV tone written here, ten times) or, for the
// one-note module, its whole 7.68 s pattern once. The kit creates a decoded
// sample from memory and releases it; the direct call decodes into a float buffer of the
// whole sound. "x_direct" is kit time / direct time (goal at most 1.1).
#include "Kits/Audio/AudioKit.h"
#include "Kits/Audio/AudioKitOutput.h"

#include "Common/PairedTiming.h"
#include <benchmark/benchmark.h>

#include <mpg123.h>
#include <sndfile.h>
#include <vorbis/vorbisfile.h>
#include <xmp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<unsigned char>;

// A file that cannot be opened gives an empty vector, not an error.
Bytes ReadFixture(const char* name)
{
    std::ifstream in(std::string(TOLVU_FIXTURES_DIR) + "/Audio/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Low byte first, as WAV wants: 0x1234 becomes 34 12.
void Put16(Bytes& b, unsigned v)
{
    b.push_back((unsigned char)(v & 0xFF));
    b.push_back((unsigned char)(v >> 8));
}

// Low half first, so 44100 (0xAC44) becomes 44 AC 00 00.
void Put32(Bytes& b, unsigned v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// Builds a mono 16-bit PCM file of 44100 frames. The RIFF size leaves out its own 8 leading bytes:
// a 44-byte header plus 88200 bytes of samples is 88244, less 8 is 88236, which is 36 + frames *
// 2.
Bytes ToneWav()
{
    const unsigned frames = 44100;
    Bytes b = {'R', 'I', 'F', 'F'};
    Put32(b, 36 + frames * 2);
    for (char c : std::string("WAVEfmt "))
        b.push_back((unsigned char)c);
    for (unsigned v : {16u})
        Put32(b, v);
    // Format tag 1 (PCM), then one channel. The byte rate below follows from them: 44100 frames of
    // 2 bytes is 88200.
    Put16(b, 1);
    Put16(b, 1);
    Put32(b, 44100);
    Put32(b, 88200);
    Put16(b, 2);
    Put16(b, 16);
    for (char c : std::string("data"))
        b.push_back((unsigned char)c);
    Put32(b, frames * 2);
    // A 440 Hz sine at half of full scale. The casts through int16_t and uint16_t keep the two's
    // complement bits of negative samples: -2 becomes 0xFFFE and is stored as FE FF.
    for (unsigned i = 0; i < frames; ++i)
        Put16(b, unsigned(uint16_t(int16_t(std::lround(0.5 * std::sin(2 * 3.14159265358979 * 440 * i / 44100) *
                                                         32767)))));
    return b;
}

// The tests' module: one pattern of 64 rows whose first row plays a looped square wave.
Bytes OneNoteMod()
{
    // A module starts with a 20-byte title, followed by 31 sample headers of 30 bytes each.
    Bytes b(20, 0);
    for (int s = 0; s < 31; ++s)
    {
        Bytes header(30, 0);
        if (s == 0)
        {
            // Lengths are big-endian counts of 16-bit words, so 16 means 32 bytes. Volume 64 is
            // the loudest, and the loop length of 16 words from offset 0 repeats the whole sample.
            header[23] = 16;
            header[25] = 64;
            header[29] = 16;
        }
        else
            header[29] = 1;
        b.insert(b.end(), header.begin(), header.end());
    }
    // One entry in the play order; the 128-byte order table that follows is all zero, so that
    // entry plays pattern 0.
    b.push_back(1);
    b.push_back(127);
    b.insert(b.end(), 128, 0);
    for (char c : std::string("M.K."))
        b.push_back((unsigned char)c);
    // 64 rows of 4 channels with 4 bytes a cell, 1024 bytes. The first cell, 01 AC 10 00, holds
    // period 0x1AC (428) and sample number 1, whose low digit is the high half of the third byte.
    // The other cells are empty.
    Bytes pattern(64 * 4 * 4, 0);
    pattern[0] = 0x01;
    pattern[1] = 0xAC;
    pattern[2] = 0x10;
    b.insert(b.end(), pattern.begin(), pattern.end());
    // Samples are signed bytes: 16 at +96 and 16 at -96 make one period of the square wave,
    // filling the 32 bytes declared in the first header.
    for (int i = 0; i < 32; ++i)
        b.push_back(i < 16 ? 0x60 : 0xA0);
    return b;
}

// A read cursor over bytes it does not own. Both seek callbacks keep position between 0 and the
// size, so the subtraction in MemRead cannot wrap.
struct Memory
{
    const Bytes* bytes;
    size_t position = 0;
};

// --- The libraries called directly -----------------------------------------------------------

size_t MemRead(void* ptr, size_t size, size_t count, void* source)
{
    Memory& m = *static_cast<Memory*>(source);
    // Like fread, this counts whole items: with 10 bytes left, size 4 and count 5 it reads 2
    // items, 8 bytes. The test for size 0 avoids a division by zero, and a result of 0 marks the
    // end.
    const size_t n = size == 0 ? 0 : std::min(count, (m.bytes->size() - m.position) / size);
    std::memcpy(ptr, m.bytes->data() + m.position, n * size);
    m.position += n * size;
    return n;
}

int MemSeek(void* source, ogg_int64_t offset, int whence)
{
    Memory& m = *static_cast<Memory*>(source);
    const ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? ogg_int64_t(m.position)
                                                                          : ogg_int64_t(m.bytes->size());
    // A target outside the data fails and leaves the position alone; the end itself is allowed.
    if (base + offset < 0 || base + offset > ogg_int64_t(m.bytes->size()))
        return -1;
    m.position = size_t(base + offset);
    return 0;
}

long MemTell(void* source)
{
    return long(static_cast<Memory*>(source)->position);
}

size_t DirectVorbis(const Bytes& bytes)
{
    Memory memory{&bytes};
    OggVorbis_File file;
    // The close callback is null because the bytes belong to the caller, and the null buffer with
    // length 0 says that nothing was read ahead.
    ov_open_callbacks(&memory, &file, nullptr, 0, ov_callbacks{&MemRead, &MemSeek, nullptr, &MemTell});
    const int channels = ov_info(&file, -1)->channels;
    std::vector<float> out(size_t(ov_pcm_total(&file, -1)) * size_t(channels));
    size_t at = 0;
    int section = 0;
    float** pcm = nullptr;
    long frames;
    // Each call returns up to 4096 frames with one array per channel, interleaved here into out.
    // Zero ends the stream and a negative value is an error; both stop the loop. Since out holds
    // whole frames, checking at once per frame is enough for all its channels.
    while ((frames = ov_read_float(&file, &pcm, 4096, &section)) > 0)
        for (long i = 0; i < frames && at < out.size(); ++i)
            for (int c = 0; c < channels; ++c)
                out[at++] = pcm[c][i];
    ov_clear(&file);
    benchmark::DoNotOptimize(out.data());
    return at;
}

sf_count_t SfLength(void* source) { return sf_count_t(static_cast<Memory*>(source)->bytes->size()); }
// Unlike MemSeek, this clamps: from position 4, an offset of -10 lands on 0. It returns the
// resulting position.
sf_count_t SfSeek(sf_count_t offset, int whence, void* source)
{
    Memory& m = *static_cast<Memory*>(source);
    const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? sf_count_t(m.position)
                                                                         : sf_count_t(m.bytes->size());
    m.position = size_t(std::clamp<sf_count_t>(base + offset, 0, sf_count_t(m.bytes->size())));
    return sf_count_t(m.position);
}
sf_count_t SfRead(void* ptr, sf_count_t count, void* source)
{
    // An item size of 1 makes MemRead's count a count of bytes.
    return sf_count_t(MemRead(ptr, 1, size_t(count), source));
}
// Fills the write slot of the callback table; the file is opened for reading only.
sf_count_t SfWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t SfTell(void* source) { return sf_count_t(static_cast<Memory*>(source)->position); }

size_t DirectSndFile(const Bytes& bytes)
{
    Memory memory{&bytes};
    SF_VIRTUAL_IO io = {&SfLength, &SfSeek, &SfRead, &SfWrite, &SfTell};
    SF_INFO info = {};
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &memory);
    std::vector<float> out(size_t(info.frames) * size_t(info.channels));
    // Counts frames, not samples, so the buffer has to hold frames times channels floats.
    const sf_count_t read = sf_readf_float(file, out.data(), info.frames);
    sf_close(file);
    benchmark::DoNotOptimize(out.data());
    return size_t(read);
}

size_t DirectMpeg(const Bytes& bytes)
{
    mpg123_handle* handle = mpg123_new(nullptr, nullptr);
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // Clears the accepted output formats so that the next call leaves just one: float at 44100 Hz,
    // mono or stereo. No conversion to float is then needed here.
    mpg123_format_none(handle);
    mpg123_format(handle, 44100, MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    mpg123_open_feed(handle);
    mpg123_feed(handle, bytes.data(), bytes.size());
    std::vector<float> out;
    out.reserve(44100 * 2);
    float block[4096];
    size_t done = 0;
    int status;
    // MPG123_NEW_FORMAT announces the stream's format and is not a failure, so reading goes on.
    // Since the whole file was fed at once, a request for more data means the end.
    while ((status = mpg123_read(handle, block, sizeof(block), &done)) == MPG123_OK || status == MPG123_NEW_FORMAT)
        out.insert(out.end(), block, block + done / sizeof(float));
    // The call that ended the loop may still have delivered samples; done holds their size in
    // bytes.
    out.insert(out.end(), block, block + done / sizeof(float));
    mpg123_delete(handle);
    benchmark::DoNotOptimize(out.data());
    return out.size();
}

size_t DirectModule(const Bytes& bytes)
{
    xmp_context context = xmp_create_context();
    xmp_load_module_from_memory(context, bytes.data(), long(bytes.size()));
    xmp_start_player(context, 44100, 0);
    std::vector<float> out;
    int16_t block[2 * 2048];
    // The last argument stops playback once the module has looped once; with 0 it would repeat
    // without end. Each block is 2048 interleaved stereo frames.
    while (xmp_play_buffer(context, block, int(sizeof(block)), 1) == 0)
    {
        const size_t at = out.size();
        out.resize(at + 2 * 2048);
        // Scales 16-bit samples to floats: -32768 becomes -1.0 and 16384 becomes 0.5.
        for (size_t i = 0; i < 2 * 2048; ++i)
            out[at + i] = float(block[i]) / 32768.0f;
    }
    xmp_end_player(context);
    xmp_release_module(context);
    xmp_free_context(context);
    benchmark::DoNotOptimize(out.data());
    return out.size();
}

// --- Through the kit ---------------------------------------------------------------------------

struct Kit
{
    FMOD::System* system = nullptr;
    Kit()
    {
        FMOD_KitOutputSettings settings;
        settings.kind = FMOD_KitOutputKind::kNoSound;
        // The output settings are global and are set before the system is created; the destructor
        // releases the system first and then puts the defaults back.
        FMOD_Kit_SetOutputSettings(settings);
        FMOD_System_Create(&system);
        system->init(32, 0, nullptr);
    }
    ~Kit()
    {
        system->release();
        FMOD_Kit_SetOutputSettings(FMOD_KitOutputSettings());
    }
    void Decode(const Bytes& bytes, FMOD_SOUND_TYPE type)
    {
        FMOD_CREATESOUNDEXINFO exinfo;
        // Zeroed so that the fields not set below hold no stray values.
        std::memset(&exinfo, 0, sizeof(exinfo));
        exinfo.cbsize = 124;
        // With FMOD_OPENMEMORY the first argument is a bare pointer, so the length has to be given
        // here.
        exinfo.length = unsigned(bytes.size());
        exinfo.suggestedsoundtype = type;
        FMOD::Sound* sound = nullptr;
        if (system->createSound(reinterpret_cast<const char*>(bytes.data()),
                                FMOD_2D | FMOD_SOFTWARE | FMOD_OPENMEMORY, &exinfo, &sound) != FMOD_OK)
            std::abort();
        sound->release();
    }
};

void BM_Decode(benchmark::State& state)
{
    const int which = int(state.range(0));
    static const Bytes ogg = ReadFixture("sine440.ogg"), mp3 = ReadFixture("sine440.mp3"), wav = ToneWav(),
                       mod = OneNoteMod();
    // These three arrays and the switch below share one index: 0 wav, 1 ogg, 2 mp3, 3 mod. A new
    // format needs an entry in each, an Arg at the registration and a case ahead of the default.
    const Bytes* bytes[] = {&wav, &ogg, &mp3, &mod};
    const FMOD_SOUND_TYPE types[] = {FMOD_SOUND_TYPE_WAV, FMOD_SOUND_TYPE_OGGVORBIS, FMOD_SOUND_TYPE_MPEG,
                                     FMOD_SOUND_TYPE_MOD};
    const char* names[] = {"wav", "ogg", "mp3", "mod"};
    state.SetLabel(names[which]);
    const Bytes& data = *bytes[which];
    const FMOD_SOUND_TYPE type = types[which];
    Kit kit;
    // Both sides use the same repeat count, so their ratio compares equal amounts of sound.
    const int repeats = which == 3 ? 1 : 10;
    RunSideBySide(state, 1.0, [&] {
        for (int r = 0; r < repeats; ++r)
            kit.Decode(data, type);
    }, {{"direct", [&] {
        for (int r = 0; r < repeats; ++r)
        {
            switch (which)
            {
            case 0: DirectSndFile(data); break;
            case 1: DirectVorbis(data); break;
            case 2: DirectMpeg(data); break;
            default: DirectModule(data); break;
            }
        }
    }}});
}
}

BENCHMARK(BM_Decode)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

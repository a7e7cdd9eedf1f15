// Fuzz target for encoded sound data as clips hand it to the kit: the first byte picks the
// suggested type (or raw data, whose next three bytes give the channels, rate and format),
// the rest are the data; a sound the kit makes is read to its end and released.
//
// Built with TOLVU_FUZZ_SEED_WRITER, the same source writes a WAV tone and a one-note module
// (from the formats' layouts) and the project's Ogg Vorbis and MP3 fixtures, each with its
// type byte, into the folder it is given.
#include "Kits/Audio/AudioKit.h"
#include "Kits/Audio/AudioKitOutput.h"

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
const FMOD_SOUND_TYPE kTypes[] = {FMOD_SOUND_TYPE_UNKNOWN, FMOD_SOUND_TYPE_WAV, FMOD_SOUND_TYPE_OGGVORBIS,
                                  FMOD_SOUND_TYPE_MPEG,    FMOD_SOUND_TYPE_IT,  FMOD_SOUND_TYPE_MOD,
                                  FMOD_SOUND_TYPE_S3M,     FMOD_SOUND_TYPE_XM,  FMOD_SOUND_TYPE_AIFF,
                                  FMOD_SOUND_TYPE_RAW};
constexpr size_t kTypeCount = sizeof(kTypes) / sizeof(kTypes[0]);
}

#if defined(TOLVU_FUZZ_SEED_WRITER)

namespace
{
void Put(std::vector<uint8_t>& b, unsigned v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b.push_back(uint8_t((v >> (8 * i)) & 0xFF));
}

std::vector<uint8_t> Wav()
{
    std::vector<uint8_t> b = {1};  // type index: WAV
    const unsigned frames = 400;
    for (char c : std::string("RIFF"))
        b.push_back(uint8_t(c));
    Put(b, 36 + frames * 2, 4);
    for (char c : std::string("WAVEfmt "))
        b.push_back(uint8_t(c));
    Put(b, 16, 4);
    Put(b, 1, 2);
    Put(b, 1, 2);
    Put(b, 8000, 4);
    Put(b, 16000, 4);
    Put(b, 2, 2);
    Put(b, 16, 2);
    for (char c : std::string("data"))
        b.push_back(uint8_t(c));
    Put(b, frames * 2, 4);
    for (unsigned i = 0; i < frames; ++i)
        Put(b, unsigned(uint16_t(int16_t(10000 * std::sin(i * 0.3)))), 2);
    return b;
}

std::vector<uint8_t> Mod()
{
    std::vector<uint8_t> b = {5};  // type index: MOD
    b.resize(1 + 20, 0);
    for (int s = 0; s < 31; ++s)
    {
        uint8_t header[30] = {};
        header[23] = s == 0 ? 8 : 0;
        header[25] = 64;
        header[29] = s == 0 ? 8 : 1;
        b.insert(b.end(), header, header + 30);
    }
    b.push_back(1);
    b.push_back(127);
    b.resize(b.size() + 128, 0);
    for (char c : std::string("M.K."))
        b.push_back(uint8_t(c));
    std::vector<uint8_t> pattern(1024, 0);
    pattern[0] = 0x01;
    pattern[1] = 0xAC;
    pattern[2] = 0x10;
    b.insert(b.end(), pattern.begin(), pattern.end());
    for (int i = 0; i < 16; ++i)
        b.push_back(i < 8 ? 0x60 : 0xA0);
    return b;
}

std::vector<uint8_t> Fixture(const char* name, uint8_t typeIndex)
{
    std::ifstream in(std::string(TOLVU_SOURCE_DIR) + "/Tests/Fixtures/Audio/" + name, std::ios::binary);
    std::vector<uint8_t> b = {typeIndex};
    b.insert(b.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return b;
}
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::vector<std::vector<uint8_t>> seeds = {Wav(), Mod(), Fixture("sine440.ogg", 2), Fixture("sine440.mp3", 3)};
    int written = 0;
    for (const std::vector<uint8_t>& bytes : seeds)
    {
        const std::string path = std::string(argv[1]) + "/sound-" + std::to_string(written);
        if (FILE* f = std::fopen(path.c_str(), "wb"))
        {
            written += std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
            std::fclose(f);
        }
    }
    return written == int(seeds.size()) ? 0 : 1;
}

#else

namespace
{
FMOD::System* gSystem = nullptr;
volatile float gSink = 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FMOD_KitOutputSettings settings;
    settings.kind = FMOD_KitOutputKind::kNoSound;
    FMOD_Kit_SetOutputSettings(settings);
    FMOD_System_Create(&gSystem);
    gSystem->init(100, 0, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const FMOD_SOUND_TYPE type = kTypes[data[0] % kTypeCount];
    FMOD_CREATESOUNDEXINFO exinfo;
    std::memset(&exinfo, 0, sizeof(exinfo));
    exinfo.cbsize = 124;
    exinfo.suggestedsoundtype = type;
    FMOD_MODE mode = FMOD_OPENMEMORY | FMOD_2D;
    size_t skip = 1;
    if (type == FMOD_SOUND_TYPE_RAW)
    {
        if (size < 5)
            return 0;
        mode |= FMOD_OPENRAW;
        exinfo.numchannels = data[1] % 10;
        exinfo.defaultfrequency = int(data[2]) * 1000;
        exinfo.format = FMOD_SOUND_FORMAT(data[3] % 7);
        skip = 4;
    }
    exinfo.length = unsigned(size - skip);
    FMOD::Sound* sound = nullptr;
    if (gSystem->createSound(reinterpret_cast<const char*>(data + skip), mode, &exinfo, &sound) != FMOD_OK)
        return 0;
    int channels = 0;
    sound->getFormat(nullptr, nullptr, &channels, nullptr);
    std::vector<float> block(size_t(channels) * 1024);
    unsigned read = 0;
    float sum = 0;
    while (sound->readData(block.data(), 1024, &read) == FMOD_OK || read > 0)
    {
        for (size_t i = 0; i < size_t(read) * size_t(channels); ++i)
        {
            // Every decoded sample is a number: the kit lets no other reach the mix.
            if (!std::isfinite(block[i]))
                __builtin_trap();
            sum += block[i];
        }
        if (read < 1024)
            break;
    }
    gSink = gSink + sum;
    FMOD::Channel* channel = nullptr;
    if (gSystem->playSound(-1, sound, false, &channel) == FMOD_OK)
        gSystem->update();
    sound->release();
    return 0;
}

#endif

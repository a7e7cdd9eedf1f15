/*
 * Supplies the places mixed sound can go. PushOutput is fed blocks through Write and drops them,
 * appends them to memory or writes a WAV file, while DeviceOutput lets SDL's audio thread call
 * Pull, which mixes for itself under the system's lock. The two Open functions at the end build an
 * output and return null if it cannot start, leaving its destructor to undo what was begun.
 */
#include "Kits/Audio/KitInternal.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace audiokit;

namespace
{
// Outputs that System::update feeds: nothing heard, a WAV file or the system's memory buffer.
class PushOutput final : public OutputBackend
{
public:
    PushOutput(KitSystem& system, FMOD_KitOutputKind kind) : m_System(system), m_Kind(kind) {}
    ~PushOutput() override
    {
        if (m_File != nullptr)
            std::fclose(m_File);
    }

    // Only a WAV file has something to open, so the other kinds cannot fail. The first header
    // tells of zero frames and leaves the position where the samples begin.
    bool Open()
    {
        if (m_Kind != FMOD_KitOutputKind::kWavFile)
            return true;
        m_File = std::fopen(m_System.settings.wavPath.c_str(), "wb");
        if (m_File == nullptr)
            return false;
        WriteHeader();
        return true;
    }

    // A negative setting counts as 0.
    int FramesPerUpdate() const override { return std::max(0, m_System.settings.framesPerUpdate); }

    void Write(const float* stereo, int frames) override
    {
        if (m_Kind == FMOD_KitOutputKind::kMemory)
            m_System.memoryOutput.insert(m_System.memoryOutput.end(), stereo, stereo + 2 * frames);
        else if (m_Kind == FMOD_KitOutputKind::kWavFile && m_File != nullptr)
        {
            // Frames must not exceed kMaxBlockFrames, or the block overruns.
            int16_t block[2 * kMaxBlockFrames];
            for (int i = 0; i < 2 * frames; ++i)
            {
                // Clamped first, as a louder sample would not fit 16 bits. Then 1 becomes 32767,
                // -1 becomes -32767 and 0.5 becomes 16384, rounded from 16383.5.
                const float v = std::clamp(stereo[i], -1.0f, 1.0f);
                block[i] = int16_t(std::lround(v * 32767.0f));
            }
            std::fwrite(block, sizeof(int16_t), size_t(2 * frames), m_File);
            // Counted before WriteHeader, which works out its sizes from m_Frames.
            m_Frames += uint32_t(frames);
            // The header always tells the frames written so far, so the file reads whole
            // however the program ends.
            WriteHeader();
            // WriteHeader leaves the position just after the header, so without this the next
            // block would overwrite the first samples.
            std::fseek(m_File, 0, SEEK_END);
        }
    }

private:
    // Stores the lowest byte first, as WAV wants, whatever the machine's own order: 44100 becomes
    // 44 AC 00 00 in hex.
    static void Put32(unsigned char* p, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            p[i] = (unsigned char)(v >> (8 * i));
    }

    void WriteHeader()
    {
        unsigned char header[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                                    1, 0, 2, 0};
        const uint32_t rate = uint32_t(m_System.sampleRate);
        // A frame is two 16-bit samples, 4 bytes. So 1024 frames give 4096 data bytes, and the
        // size at offset 4 becomes 4132: the data plus the 36 header bytes that follow that field.
        const uint32_t dataBytes = m_Frames * 4;
        Put32(header + 4, 36 + dataBytes);
        Put32(header + 24, rate);
        Put32(header + 28, rate * 4);
        // One byte is enough here and below, as the array's unlisted bytes start at zero.
        header[32] = 4;
        header[34] = 16;
        std::memcpy(header + 36, "data", 4);
        Put32(header + 40, dataBytes);
        std::fseek(m_File, 0, SEEK_SET);
        std::fwrite(header, 1, sizeof(header), m_File);
        std::fflush(m_File);
    }

    KitSystem& m_System;
    FMOD_KitOutputKind m_Kind;
    FILE* m_File = nullptr;
    uint32_t m_Frames = 0;
};

// The playback device: SDL2 pulls blocks on its own thread, mixed under the system's lock.
class DeviceOutput final : public OutputBackend
{
public:
    explicit DeviceOutput(KitSystem& system) : m_System(system) {}
    // The device closes first, which ends the calls to Pull before this object goes away. The
    // caller must not hold the system's lock, since closing waits for a Pull that may be waiting
    // for it.
    ~DeviceOutput() override
    {
        if (m_Device != 0)
            SDL_CloseAudioDevice(m_Device);
        if (m_SubsystemUp)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool Open(std::string& error)
    {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        {
            error = SDL_GetError();
            return false;
        }
        // Noted at once, so the destructor balances the init even if the device fails to open.
        m_SubsystemUp = true;
        SDL_AudioSpec want = {};
        want.freq = m_System.sampleRate;
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        // The clamp also keeps the length within 16 bits.
        want.samples = Uint16(std::clamp(m_System.dspBufferLength, 64u, 8192u));
        want.callback = &DeviceOutput::Pull;
        want.userdata = this;
        SDL_AudioSpec have = {};
        // Null asks for the default device. The last 0 allows no changes to the format, so SDL
        // converts where needed and Pull can count on stereo floats at the system's rate.
        m_Device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (m_Device == 0)
        {
            error = SDL_GetError();
            return false;
        }
        // SDL opens devices paused; from here on Pull may run on its thread.
        SDL_PauseAudioDevice(m_Device, 0);
        return true;
    }

    int FramesPerUpdate() const override { return 0; }
    // Nothing to do, as Pull mixes straight into SDL's buffer.
    void Write(const float*, int) override {}

private:
    static void SDLCALL Pull(void* userdata, Uint8* stream, int len)
    {
        DeviceOutput& self = *static_cast<DeviceOutput*>(userdata);
        float* out = reinterpret_cast<float*>(stream);
        int frames = len / int(2 * sizeof(float));
        std::lock_guard<KitLock> guard(self.m_System.lock);
        while (frames > 0)
        {
            // Mix takes at most kMaxBlockFrames at a time, so a request for 2500 frames runs as
            // 1024, 1024 and 452.
            const int n = std::min(frames, kMaxBlockFrames);
            self.m_System.Mix(out, n);
            for (int i = 0; i < 2 * n; ++i)
                out[i] = std::clamp(out[i], -1.0f, 1.0f);
            out += 2 * n;
            frames -= n;
        }
    }

    KitSystem& m_System;
    SDL_AudioDeviceID m_Device = 0;
    bool m_SubsystemUp = false;
};
}

std::unique_ptr<OutputBackend> audiokit::OpenPushOutput(KitSystem& system, FMOD_KitOutputKind kind)
{
    // A push output cannot play to a device, so that kind runs silently instead.
    if (kind == FMOD_KitOutputKind::kDevice)
        kind = FMOD_KitOutputKind::kNoSound;
    auto output = std::make_unique<PushOutput>(system, kind);
    if (!output->Open())
        return nullptr;
    return output;
}

std::unique_ptr<OutputBackend> audiokit::OpenDeviceOutput(KitSystem& system, std::string& error)
{
    auto output = std::make_unique<DeviceOutput>(system);
    if (!output->Open(error))
        return nullptr;
    return output;
}

// Starts and stops the audio subsystem for itself. SDL counts these calls, so an output already
// open keeps running.
int audiokit::CountDeviceDrivers()
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return 0;
    int count = 0;
    const char* driver = SDL_GetCurrentAudioDriver();
    // SDL's stand-in drivers play to nowhere or to a file: no device.
    if (driver != nullptr && std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "disk") != 0)
    {
        count = SDL_GetNumAudioDevices(0);
        if (count < 0)
            count = 1;  // not countable, but the default device may open
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return count;
}

FMOD_SPEAKERMODE audiokit::DeviceSpeakerMode()
{
    // Matches the two channels DeviceOutput asks SDL for.
    return FMOD_SPEAKERMODE_STEREO;
}

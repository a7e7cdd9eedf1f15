#pragma once
// The kit's effect processors: the DSP units groups run over their mix and the 3D reverbs
// the system runs over the master mix. Nothing here is seen outside Kits/Audio.
#include "Kits/Audio/AudioKit.h"

#include <array>
#include <memory>
#include <vector>

namespace audiokit
{
// One parameter of a DSP type: its valid range and its value on creation.
struct DSPParameter
{
    const char* name;
    float minimum, maximum, initial;
};

// The parameters of a type in index order; empty for a type the kit does not make.
const std::vector<DSPParameter>& ParametersOf(FMOD_DSP_TYPE type);

// Works on interleaved stereo blocks in place. Parameters arrive clamped to their ranges.
class Processor
{
public:
    virtual ~Processor() = default;
    virtual void Configure(const float* parameters, int sampleRate) = 0;
    virtual void Process(float* stereo, int frames) = 0;
};

std::unique_ptr<Processor> MakeProcessor(FMOD_DSP_TYPE type);

// A second-order section (transposed direct form II), one state per side.
struct Biquad
{
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    float z1[2] = {0, 0}, z2[2] = {0, 0};

    void LowPass(float cutoff, float q, int sampleRate);
    void HighPass(float cutoff, float q, int sampleRate);
    void Run(float* stereo, int frames);
};

// The reverberator of the reverb DSP and of the 3D reverbs: early reflections from a tapped
// delay, a diffused four-line feedback delay network whose loop gains give the decay time
// (and the HF ratio at the HF reference), levels in millibels.
struct ReverbSettings
{
    float dryLevel = 0, room = -1000, roomHF = -100, roomRolloff = 0, decayTime = 1.49f, decayHFRatio = 0.83f,
          reflections = -2602, reflectionsDelay = 0.007f, reverb = 200, reverbDelay = 0.011f, diffusion = 100,
          density = 100, hfReference = 5000, roomLF = 0, lfReference = 250;
};

class Reverberator
{
public:
    void Configure(const ReverbSettings& settings, int sampleRate);
    // Adds gain x the wet sound of in (interleaved stereo) to out; in and out may be one.
    void Process(const float* in, float* out, int frames, float gain);
    void Clear();

private:
    static constexpr int kLines = 4;
    static constexpr int kDiffusers = 4;
    int m_Rate = 0;
    std::vector<float> m_Input;  // mono pre-delay line
    size_t m_InputAt = 0;
    int m_EarlyDelay = 0, m_LateDelay = 0;
    float m_EarlyGain = 0, m_LateGain = 0;
    struct Allpass
    {
        std::vector<float> line;
        size_t at = 0;
    };
    std::array<Allpass, kDiffusers> m_Diffusers;
    float m_DiffusionGain = 0;
    std::array<std::vector<float>, kLines> m_Lines;
    std::array<size_t, kLines> m_LineAt = {};
    std::array<float, kLines> m_LoopGain = {};
    std::array<float, kLines> m_Damping = {};  // one-pole coefficient in each loop
    std::array<float, kLines> m_DampState = {};
    float m_ToneCoefficient = 0;  // the wet output's one-pole low-pass (room HF)
    float m_ToneState[2] = {0, 0};
};
}

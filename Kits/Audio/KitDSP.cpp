/*
 * Implements the sound effects behind the DSP types, working in place on interleaved stereo
 * floats. ParametersOf gives the parameter table of a type and MakeProcessor the matching
 * processor; a parameter's place in the table is its index in the array that Configure reads.
 * Configure turns those values and the sample rate into coefficients and delay lengths, and must
 * run before Process, which then carries its state from one block to the next. Filters rest on
 * Biquad and the reverb effect on Reverberator, which adds its output to a buffer instead of
 * replacing it.
 */
#include "Kits/Audio/KitDSP.h"

#include <algorithm>
#include <cmath>

namespace audiokit
{
namespace
{
constexpr float kPi = 3.14159265358979f;

// Millibels to a linear gain.
float FromMillibels(float mB)
{
    return std::pow(10.0f, mB / 2000.0f);
}

// The highest frequency a filter is tuned to: below Nyquist, where the sections stay stable.
float HighestFrequency(int sampleRate)
{
    return 0.45f * float(sampleRate);
}

// The coefficient a of the one-pole low-pass y = (1 - a) x + a y' (gain 1 at 0 Hz) whose
// gain at the frequency is ratio (1 or more: no filtering).
float OnePoleForGain(float ratio, float frequency, int sampleRate)
{
    // Written as a negated test so that NaN also ends in "no filtering". It also keeps k below
    // from reaching 0, which would divide by zero.
    if (!(ratio < 0.9999f))
        return 0;
    ratio = std::max(ratio, 1e-4f);
    const double c = std::cos(2.0 * double(kPi) * std::min(double(frequency), double(HighestFrequency(sampleRate))) /
                              double(sampleRate));
    // Setting the squared gain (1 - a)^2 / (1 - 2ac + a^2) equal to r2 gives k a^2 - 2b a + k = 0.
    // The two roots multiply to 1, so the smaller one, taken here, is the stable one. At a quarter
    // of the sample rate c is 0; a ratio of 0.7071 then gives b = 1, k = 0.5 and a = 0.268.
    const double r2 = double(ratio) * double(ratio);
    const double b = 1.0 - r2 * c;
    const double k = 1.0 - r2;
    const double a = (b - std::sqrt(std::max(0.0, b * b - k * k))) / k;
    return float(std::clamp(a, 0.0, 0.9999));
}

// Turns tiny values into 0. A decaying feedback loop would otherwise sink into subnormal floats,
// which many processors handle far more slowly.
float Flush(float v)
{
    return std::fabs(v) < 1e-20f ? 0.0f : v;
}

// Returned for types without parameters. ParametersOf hands out references, so the tables must
// outlive the calls.
const std::vector<DSPParameter> kNone;
const std::vector<DSPParameter> kLowPass = {{"Cutoff freq", 10, 22000, 5000}, {"Resonance", 1, 10, 1}};
const std::vector<DSPParameter> kHighPass = {{"Cutoff freq", 10, 22000, 5000}, {"Resonance", 1, 10, 1}};
// Echo reads these by index: 0, 1, 3 and 4. Removing or moving an entry shifts the ones after it.
const std::vector<DSPParameter> kEcho = {
    {"Delay", 10, 5000, 500}, {"Decay", 0, 1, 0.5f}, {"Max channels", 0, 16, 0}, {"Drymix", 0, 1, 1}, {"Wetmix", 0, 1, 1}};
const std::vector<DSPParameter> kDistortion = {{"Level", 0, 1, 0.5f}};
const std::vector<DSPParameter> kChorus = {{"Dry mix", 0, 1, 0.5f}, {"Wet mix tap 1", 0, 1, 0.5f},
                                           {"Wet mix tap 2", 0, 1, 0.5f}, {"Wet mix tap 3", 0, 1, 0.5f},
                                           {"Delay", 0.1f, 100, 40},      {"Rate", 0, 20, 0.8f},
                                           {"Depth", 0, 1, 0.03f},        {"Feedback", 0, 1, 0}};
// The order must match the fields array in ReverbDSP::Configure, which copies all 15 by position.
const std::vector<DSPParameter> kReverb = {
    {"Dry Level", -10000, 0, 0},        {"Room", -10000, 0, -10000},         {"Room HF", -10000, 0, 0},
    {"Room Rolloff", 0, 10, 0},         {"Decay Time", 0.1f, 20, 1},         {"Decay HF Ratio", 0.1f, 2, 0.5f},
    {"Reflections", -10000, 1000, -10000}, {"Reflect Delay", 0, 0.3f, 0.02f}, {"Reverb", -10000, 2000, 0},
    {"Reverb Delay", 0, 0.1f, 0.04f},   {"Diffusion", 0, 100, 100},          {"Density", 0, 100, 100},
    {"HF Reference", 20, 20000, 5000},  {"Room LF", -10000, 0, 0},           {"LF Reference", 20, 1000, 250}};

class LowOrHighPass final : public Processor
{
public:
    explicit LowOrHighPass(bool high) : m_High(high) {}
    // Replaces only the coefficients. The section's memory stays, so the cutoff can be changed
    // while sound is running without restarting the filter.
    void Configure(const float* p, int sampleRate) override
    {
        if (m_High)
            m_Section.HighPass(p[0], p[1], sampleRate);
        else
            m_Section.LowPass(p[0], p[1], sampleRate);
    }
    void Process(float* stereo, int frames) override { m_Section.Run(stereo, frames); }

private:
    bool m_High;
    Biquad m_Section;
};

// A delay line per side: out = dry x + wet d, the line taking x + decay d.
class Echo final : public Processor
{
public:
    void Configure(const float* p, int sampleRate) override
    {
        // Length in frames: 500 ms at 44100 Hz is 22050. At least one frame is kept, since Process
        // always reads and writes a cell.
        const size_t length = std::max<size_t>(1, size_t(std::lround(double(p[0]) * sampleRate / 1000.0)));
        // A new length empties the line and cuts off the echoes in it; a change of decay or mix
        // alone lets them ring on.
        if (length != m_Length)
        {
            m_Length = length;
            m_Line.assign(2 * length, 0.0f);
            m_At = 0;
        }
        m_Decay = p[1];
        m_Dry = p[3];
        m_Wet = p[4];
    }
    void Process(float* s, int frames) override
    {
        float* line = m_Line.data();
        size_t at = m_At;
        const float decay = m_Decay, dry = m_Dry, wet = m_Wet;
        for (int i = 0; i < frames; ++i)
        {
            // The old cell is read before it is overwritten below, which makes the delay exactly
            // m_Length frames.
            const float dl = line[2 * at], dr = line[2 * at + 1];
            const float xl = s[2 * i], xr = s[2 * i + 1];
            s[2 * i] = dry * xl + wet * dl;
            s[2 * i + 1] = dry * xr + wet * dr;
            line[2 * at] = xl + decay * dl;
            line[2 * at + 1] = xr + decay * dr;
            if (++at == m_Length)
                at = 0;
        }
        m_At = at;
        if (m_Decay > 0)
            for (size_t i = 0; i < 2; ++i)
                line[2 * m_At + i] = Flush(line[2 * m_At + i]);
    }

private:
    std::vector<float> m_Line;
    size_t m_Length = 0, m_At = 0;
    float m_Decay = 0.5f, m_Dry = 1, m_Wet = 1;
};

// Three taps of a delay line whose lengths swing around the delay, 120 degrees apart.
class Chorus final : public Processor
{
public:
    void Configure(const float* p, int sampleRate) override
    {
        if (sampleRate != m_Rate)
        {
            m_Rate = sampleRate;
            // Holds the longest swing: a 100 ms delay at depth 1 reaches 200 ms, or 8820 frames at
            // 44100 Hz. The extra cells leave room for interpolation.
            m_Length = size_t(std::ceil(0.2 * sampleRate)) + 4;
            m_Line.assign(2 * m_Length, 0.0f);
            m_At = 0;
        }
        m_Dry = p[0];
        m_Wet[0] = p[1];
        m_Wet[1] = p[2];
        m_Wet[2] = p[3];
        m_Delay = p[4] * float(sampleRate) / 1000.0f;
        m_Step = 2.0 * double(kPi) * double(p[5]) / double(sampleRate);
        m_Depth = p[6];
        m_Feedback = p[7];
    }
    void Process(float* s, int frames) override
    {
        const double third = 2.0 * double(kPi) / 3.0;
        const float maxDelay = float(m_Length - 2);
        for (int i = 0; i < frames; ++i)
        {
            float tap[3][2];
            for (int k = 0; k < 3; ++k)
            {
                // The default 40 ms is 1764 frames at 44100 Hz; a depth of 0.03 swings it between
                // about 1711 and 1817.
                const float swing = 1.0f + m_Depth * float(std::sin(m_Phase + k * third));
                // At least 1, because the current cell is written only after the taps are read and
                // still holds the oldest frame. The upper limit keeps the cell at b, one frame
                // older than a, inside the line.
                const float d = std::clamp(m_Delay * swing, 1.0f, maxDelay);
                const size_t whole = size_t(d);
                const float frac = d - float(whole);
                const size_t a = (m_At + m_Length - whole) % m_Length;
                const size_t b = (a + m_Length - 1) % m_Length;
                // Blends two neighbouring frames so that the moving delay glides and doesn't jump.
                // For d = 2.25 it takes three quarters of the frame 2 back and one quarter of the
                // frame 3 back.
                for (int side = 0; side < 2; ++side)
                    tap[k][side] = m_Line[2 * a + side] + (m_Line[2 * b + side] - m_Line[2 * a + side]) * frac;
            }
            for (int side = 0; side < 2; ++side)
            {
                const float x = s[2 * i + side];
                // Only the first tap feeds back into the line.
                m_Line[2 * m_At + side] = Flush(x + m_Feedback * tap[0][side]);
                s[2 * i + side] = m_Dry * x + m_Wet[0] * tap[0][side] + m_Wet[1] * tap[1][side] + m_Wet[2] * tap[2][side];
            }
            if (++m_At == m_Length)
                m_At = 0;
            m_Phase += m_Step;
            if (m_Phase > 2.0 * double(kPi))
                m_Phase -= 2.0 * double(kPi);
        }
    }

private:
    int m_Rate = 0;
    std::vector<float> m_Line;
    size_t m_Length = 0, m_At = 0;
    double m_Phase = 0, m_Step = 0;
    float m_Dry = 0.5f, m_Wet[3] = {0.5f, 0.5f, 0.5f}, m_Delay = 0, m_Depth = 0, m_Feedback = 0;
};

// A soft clipper: (1 + k) x / (1 + k |x|), k growing with the level; 0 passes the sound.
class Distortion final : public Processor
{
public:
    void Configure(const float* p, int) override
    {
        // The cap keeps the division below finite; at 0.999 k is 1998. Level 0.5 gives k = 2,
        // which lifts a sample of 0.5 to 0.75 and leaves 1 at 1.
        const float level = std::min(p[0], 0.999f);
        m_K = 2.0f * level / (1.0f - level);
    }
    void Process(float* s, int frames) override
    {
        if (m_K == 0)
            return;
        const float k = m_K;
        for (int i = 0; i < 2 * frames; ++i)
            s[i] = (1 + k) * s[i] / (1 + k * std::fabs(s[i]));
    }

private:
    float m_K = 0;
};

class ReverbDSP final : public Processor
{
public:
    void Configure(const float* p, int sampleRate) override
    {
        ReverbSettings s;
        // Pairs each parameter index with its setting, in the order of kReverb.
        float* fields[] = {&s.dryLevel, &s.room,       &s.roomHF,         &s.roomRolloff, &s.decayTime,
                           &s.decayHFRatio, &s.reflections, &s.reflectionsDelay, &s.reverb, &s.reverbDelay,
                           &s.diffusion, &s.density,    &s.hfReference,    &s.roomLF,      &s.lfReference};
        for (int i = 0; i < 15; ++i)
            *fields[i] = p[i];
        m_Reverb.Configure(s, sampleRate);
        m_Dry = FromMillibels(s.dryLevel);
    }
    void Process(float* s, int frames) override
    {
        // Holds a copy of the untouched input, despite the name. It is needed because s is scaled
        // to the dry level first and the reverberator then adds its sound on top.
        m_Wet.assign(s, s + 2 * frames);
        for (int i = 0; i < 2 * frames; ++i)
            s[i] *= m_Dry;
        m_Reverb.Process(m_Wet.data(), s, frames, 1.0f);
    }

private:
    Reverberator m_Reverb;
    std::vector<float> m_Wet;
    float m_Dry = 1;
};
}

const std::vector<DSPParameter>& ParametersOf(FMOD_DSP_TYPE type)
{
    switch (type)
    {
    case FMOD_DSP_TYPE_LOWPASS: return kLowPass;
    case FMOD_DSP_TYPE_HIGHPASS: return kHighPass;
    case FMOD_DSP_TYPE_ECHO: return kEcho;
    case FMOD_DSP_TYPE_DISTORTION: return kDistortion;
    case FMOD_DSP_TYPE_CHORUS: return kChorus;
    case FMOD_DSP_TYPE_REVERB: return kReverb;
    default: return kNone;
    }
}

// Gives null for a type without a processor here, the same types for which ParametersOf returns
// the empty table. The caller owns the result and must call Configure before Process.
std::unique_ptr<Processor> MakeProcessor(FMOD_DSP_TYPE type)
{
    switch (type)
    {
    case FMOD_DSP_TYPE_LOWPASS: return std::make_unique<LowOrHighPass>(false);
    case FMOD_DSP_TYPE_HIGHPASS: return std::make_unique<LowOrHighPass>(true);
    case FMOD_DSP_TYPE_ECHO: return std::make_unique<Echo>();
    case FMOD_DSP_TYPE_DISTORTION: return std::make_unique<Distortion>();
    case FMOD_DSP_TYPE_CHORUS: return std::make_unique<Chorus>();
    case FMOD_DSP_TYPE_REVERB: return std::make_unique<ReverbDSP>();
    default: return nullptr;
    }
}

// --- Second-order sections ------------------------------------------------------------------

namespace
{
// Divides by a0 so that Run can leave it out.
void Normalise(Biquad& q, double b0, double b1, double b2, double a0, double a1, double a2)
{
    q.b0 = float(b0 / a0);
    q.b1 = float(b1 / a0);
    q.b2 = float(b2 / a0);
    q.a1 = float(a1 / a0);
    q.a2 = float(a2 / a0);
}
}

void Biquad::LowPass(float cutoff, float q, int sampleRate)
{
    // The cutoff is held between 10 Hz and 0.45 of the sample rate, so at 44100 Hz a setting of
    // 22000 is tuned to 19845. The floor on q prevents a division by zero.
    const double w = 2.0 * double(kPi) * std::clamp(double(cutoff), 10.0, double(HighestFrequency(sampleRate))) /
                     double(sampleRate);
    const double c = std::cos(w), alpha = std::sin(w) / (2.0 * std::max(double(q), 0.1));
    Normalise(*this, (1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

void Biquad::HighPass(float cutoff, float q, int sampleRate)
{
    const double w = 2.0 * double(kPi) * std::clamp(double(cutoff), 10.0, double(HighestFrequency(sampleRate))) /
                     double(sampleRate);
    const double c = std::cos(w), alpha = std::sin(w) / (2.0 * std::max(double(q), 0.1));
    // Differs from the low-pass only in the b terms, which cancel at 0 Hz and give gain 1 at
    // Nyquist.
    Normalise(*this, (1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

// Transposed direct form II, with two memory values per side. They are loaded into locals and
// stored back at the end, so consecutive blocks join without a break; index 0 is left and 1 is
// right.
void Biquad::Run(float* s, int frames)
{
    const float c0 = b0, c1 = b1, c2 = b2, d1 = a1, d2 = a2;
    float l1 = z1[0], l2 = z2[0], r1 = z1[1], r2 = z2[1];
    for (int i = 0; i < frames; ++i)
    {
        const float xl = s[2 * i], xr = s[2 * i + 1];
        const float yl = c0 * xl + l1;
        const float yr = c0 * xr + r1;
        l1 = c1 * xl - d1 * yl + l2;
        l2 = c2 * xl - d2 * yl;
        r1 = c1 * xr - d1 * yr + r2;
        r2 = c2 * xr - d2 * yr;
        s[2 * i] = yl;
        s[2 * i + 1] = yr;
    }
    z1[0] = Flush(l1);
    z2[0] = Flush(l2);
    z1[1] = Flush(r1);
    z2[1] = Flush(r2);
}

// --- The reverberator -------------------------------------------------------------------------

void Reverberator::Configure(const ReverbSettings& s, int sampleRate)
{
    const double rate = double(sampleRate);
    // The input line and diffusers depend on the rate alone, so other changes leave their contents
    // ringing. Diffuser lengths are given for 44100 Hz and scaled: 142 becomes 155 at 48000.
    if (sampleRate != m_Rate)
    {
        m_Rate = sampleRate;
        // Room for the longest reflections delay and reverb delay together.
        m_Input.assign(size_t(std::ceil(0.41 * rate)) + 2, 0.0f);
        m_InputAt = 0;
        static const int kDiffuserLengths[kDiffusers] = {142, 107, 379, 277};
        for (int i = 0; i < kDiffusers; ++i)
        {
            m_Diffusers[size_t(i)].line.assign(size_t(std::max(1.0, std::round(kDiffuserLengths[i] * rate / 44100.0))), 0.0f);
            m_Diffusers[size_t(i)].at = 0;
        }
    }
    m_EarlyDelay = int(std::lround(std::clamp(double(s.reflectionsDelay), 0.0, 0.3) * rate));
    // The reverb delay counts from the reflections, not from the input: 0.02 s and 0.04 s give 882
    // and 2646 frames at 44100 Hz.
    m_LateDelay = int(std::lround((std::clamp(double(s.reflectionsDelay), 0.0, 0.3) +
                                   std::clamp(double(s.reverbDelay), 0.0, 0.1)) * rate));
    // Adding millibels multiplies the gains, so room scales both the early and the late part.
    m_EarlyGain = FromMillibels(std::clamp(s.room + s.reflections, -10000.0f, 1000.0f));
    // Four lines summed in pairs: half keeps the late level near the reverb level.
    m_LateGain = 0.5f * FromMillibels(std::clamp(s.room + s.reverb, -10000.0f, 2000.0f));
    // At most 0.7, since an allpass needs a gain below 1 to stay stable.
    m_DiffusionGain = 0.7f * std::clamp(s.diffusion, 0.0f, 100.0f) / 100.0f;
    const float decay = std::clamp(s.decayTime, 0.1f, 20.0f);
    const float hfRatio = std::clamp(s.decayHFRatio, 0.1f, 2.0f);
    const float hfReference = std::clamp(s.hfReference, 20.0f, 20000.0f);
    static const int kLineLengths[kLines] = {1433, 1601, 1867, 2053};
    // Density scales the lines from half length at 0 to full length at 100. A changed length
    // empties that line.
    const double density = 0.5 + 0.5 * std::clamp(double(s.density), 0.0, 100.0) / 100.0;
    for (int i = 0; i < kLines; ++i)
    {
        const size_t length = size_t(std::max(16.0, std::round(kLineLengths[i] * density * rate / 44100.0)));
        if (m_Lines[size_t(i)].size() != length)
        {
            m_Lines[size_t(i)].assign(length, 0.0f);
            m_LineAt[size_t(i)] = 0;
        }
        // 60 dB over the decay time: each pass through a line of m samples loses 60 m / (T fs) dB.
        const double seconds = double(length) / rate;
        // A line of 1433 samples at 44100 Hz lasts 0.0325 s; with a decay time of 1 s its gain is
        // 0.799.
        m_LoopGain[size_t(i)] = float(std::pow(10.0, -3.0 * seconds / decay));
        // At the HF reference the loop loses as much as a decay time of T x ratio asks.
        const double ratio = std::pow(10.0, -3.0 * seconds / decay * (1.0 / hfRatio - 1.0));
        m_Damping[size_t(i)] = OnePoleForGain(float(ratio), hfReference, sampleRate);
    }
    m_ToneCoefficient = OnePoleForGain(FromMillibels(std::clamp(s.roomHF, -10000.0f, 0.0f)), hfReference, sampleRate);
}

// Silences the tail but keeps settings and line positions; with the lines all zero, the positions
// don't matter.
void Reverberator::Clear()
{
    std::fill(m_Input.begin(), m_Input.end(), 0.0f);
    for (Allpass& a : m_Diffusers)
        std::fill(a.line.begin(), a.line.end(), 0.0f);
    for (std::vector<float>& line : m_Lines)
        std::fill(line.begin(), line.end(), 0.0f);
    m_DampState.fill(0);
    m_ToneState[0] = m_ToneState[1] = 0;
}

void Reverberator::Process(const float* in, float* out, int frames, float gain)
{
    // Before the first Configure the lines are empty, and the modulo below would divide by zero.
    if (m_Rate == 0)
        return;
    const size_t inputLength = m_Input.size();
    const float g = m_DiffusionGain;
    for (int i = 0; i < frames; ++i)
    {
        // Both sides are mixed to mono. The frame is stored before the delayed reads, so a delay
        // of 0 gets the current frame.
        m_Input[m_InputAt] = 0.5f * (in[2 * i] + in[2 * i + 1]);
        const float early = m_Input[(m_InputAt + inputLength - size_t(m_EarlyDelay)) % inputLength] * m_EarlyGain;
        float x = m_Input[(m_InputAt + inputLength - size_t(m_LateDelay)) % inputLength];
        if (++m_InputAt == inputLength)
            m_InputAt = 0;
        for (Allpass& a : m_Diffusers)
        {
            // Allpass stages smear each click into many without changing the level of any
            // frequency. With g at 0 a stage is a plain delay.
            const float delayed = a.line[a.at];
            const float y = delayed - g * x;
            a.line[a.at] = Flush(x + g * y);
            if (++a.at == a.line.size())
                a.at = 0;
            x = y;
        }
        float d[kLines];
        for (int k = 0; k < kLines; ++k)
        {
            // The oldest sample is read here and its cell refilled after the mix below, so each
            // line delays by its full length. The damping filter sits inside the loop and takes
            // more treble on each round.
            const float o = m_Lines[size_t(k)][m_LineAt[size_t(k)]];
            m_DampState[size_t(k)] = Flush((1 - m_Damping[size_t(k)]) * o + m_Damping[size_t(k)] * m_DampState[size_t(k)]);
            d[k] = m_DampState[size_t(k)];
        }
        const float e0 = d[0] * m_LoopGain[0], e1 = d[1] * m_LoopGain[1], e2 = d[2] * m_LoopGain[2],
                    e3 = d[3] * m_LoopGain[3];
        // An orthogonal (Hadamard) mix keeps the loop lossless but for the gains.
        const float h[kLines] = {0.5f * (e0 + e1 + e2 + e3), 0.5f * (e0 - e1 + e2 - e3), 0.5f * (e0 + e1 - e2 - e3),
                                 0.5f * (e0 - e1 - e2 + e3)};
        for (int k = 0; k < kLines; ++k)
        {
            std::vector<float>& line = m_Lines[size_t(k)];
            line[m_LineAt[size_t(k)]] = Flush(x + h[k]);
            if (++m_LineAt[size_t(k)] == line.size())
                m_LineAt[size_t(k)] = 0;
        }
        // Each side takes a different pair of lines, which makes the tail differ between left and
        // right; the early reflection is the same on both.
        float wet[2] = {early + m_LateGain * (d[0] + d[2]), early + m_LateGain * (d[1] + d[3])};
        for (int side = 0; side < 2; ++side)
        {
            m_ToneState[side] = Flush((1 - m_ToneCoefficient) * wet[side] + m_ToneCoefficient * m_ToneState[side]);
            // Adds to what out already holds, so the caller must fill or clear it first.
            out[2 * i + side] += gain * m_ToneState[side];
        }
    }
}
}

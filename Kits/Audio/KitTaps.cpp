// What a group or channel played last: its output history, and the wave and spectrum reads
// over it.
#include "Kits/Audio/KitInternal.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

using namespace audiokit;

namespace audiokit
{
// write is the frame to be overwritten next, so it also marks the oldest one held. Input longer
// than the ring goes round again, leaving just its last kTapFrames frames.
void OutputTap::Record(const float* stereo, int frames, float gain)
{
    // In runs up to the ring's end: a loop without the wrap in it is vectorised (this runs
    // for every group each update, playing or not).
    while (frames > 0)
    {
        // With write 10 frames short of the end and 25 frames to store, the first run is 10, write
        // wraps to 0 and the second run is 15. The modulo below keeps write under kTapFrames, so a
        // run is at least one frame and the loop ends.
        const int run = std::min(frames, int(size_t(kTapFrames) - write));
        float* out = ring.data() + 2 * write;
        for (int i = 0; i < 2 * run; ++i)
            out[i] = stereo[i] * gain;
        stereo += 2 * run;
        frames -= run;
        write = (write + size_t(run)) % size_t(kTapFrames);
    }
}

void OutputTap::Latest(float* out, int count, int side) const
{
    // The samples come out oldest first. kTapFrames is added before the subtraction because the
    // arithmetic is unsigned: write at 5 with count 20 would otherwise pass below zero. This needs
    // count to be at most kTapFrames, which both callers check.
    size_t at = (write + size_t(kTapFrames) - size_t(count)) % size_t(kTapFrames);
    for (int i = 0; i < count; ++i)
    {
        out[i] = ring[2 * at + size_t(side)];
        at = (at + 1) % size_t(kTapFrames);
    }
}

namespace
{
bool ValidSide(int side) { return side == 0 || side == 1; }

// The weight of sample i of n, with x going from 0 at the first sample to 1 at the last. n must be
// at least 2 for the division; ReadSpectrum passes 128 or more.
float Window(FMOD_DSP_FFT_WINDOW type, int i, int n)
{
    const double kPi = 3.14159265358979323846;
    const double x = double(i) / double(n - 1);
    switch (type)
    {
    case FMOD_DSP_FFT_WINDOW_RECT: return 1.0f;
    case FMOD_DSP_FFT_WINDOW_TRIANGLE: return float(1.0 - std::fabs(2.0 * x - 1.0));
    case FMOD_DSP_FFT_WINDOW_HAMMING: return float(0.54 - 0.46 * std::cos(2 * kPi * x));
    case FMOD_DSP_FFT_WINDOW_HANNING: return float(0.5 - 0.5 * std::cos(2 * kPi * x));
    case FMOD_DSP_FFT_WINDOW_BLACKMAN: return float(0.42 - 0.5 * std::cos(2 * kPi * x) + 0.08 * std::cos(4 * kPi * x));
    case FMOD_DSP_FFT_WINDOW_BLACKMANHARRIS:
        return float(0.35875 - 0.48829 * std::cos(2 * kPi * x) + 0.14128 * std::cos(4 * kPi * x) -
                     0.01168 * std::cos(6 * kPi * x));
    }
    return 1.0f;
}

// In-place radix-2 transform of a power-of-two length.
void Fourier(std::vector<std::complex<double>>& a)
{
    const size_t n = a.size();
    // Bit-reversed order, which the passes below need to work in place. j is i with its bits
    // mirrored, counted up by carrying from the top bit down: for n = 8, i = 1, 2, 3 gives j = 4,
    // 2, 6. Testing i < j swaps a pair once and not back.
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (size_t length = 2; length <= n; length <<= 1)
    {
        const double angle = -2 * 3.14159265358979323846 / double(length);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += length)
        {
            std::complex<double> w(1, 0);
            for (size_t k = 0; k < length / 2; ++k)
            {
                const std::complex<double> u = a[i + k], v = a[i + k + length / 2] * w;
                a[i + k] = u + v;
                a[i + k + length / 2] = u - v;
                w *= step;
            }
        }
    }
}

FMOD_RESULT ReadWave(const OutputTap& tap, float* out, int count, int side)
{
    if (out == nullptr || count < 1 || count > kTapFrames || !ValidSide(side))
        return FMOD_ERR_INVALID_PARAM;
    tap.Latest(out, count, side);
    return FMOD_OK;
}

FMOD_RESULT ReadSpectrum(const OutputTap& tap, float* out, int count, int side, FMOD_DSP_FFT_WINDOW window)
{
    if (out == nullptr || count < 64 || count > kTapFrames / 2 || (count & (count - 1)) != 0 || !ValidSide(side) ||
        window < FMOD_DSP_FFT_WINDOW_RECT || window > FMOD_DSP_FFT_WINDOW_BLACKMANHARRIS)
        return FMOD_ERR_INVALID_PARAM;
    // Real samples give a mirrored spectrum, so count distinct bins take twice as many frames,
    // hence the limit of half the ring.
    const int n = 2 * count;
    std::vector<float> samples(static_cast<size_t>(n));
    tap.Latest(samples.data(), n, side);
    std::vector<std::complex<double>> a(static_cast<size_t>(n));
    // The sum undoes the window's own gain. With the rectangular window and n = 128 it is 128: a
    // sine of amplitude 0.5 on a bin's centre has magnitude 32 there, the other half being in the
    // mirrored bin, and 32 * 2 / 128 gives 0.5 back.
    double windowSum = 0;
    for (int i = 0; i < n; ++i)
    {
        const float w = Window(window, i, n);
        windowSum += w;
        a[size_t(i)] = double(samples[size_t(i)]) * w;
    }
    Fourier(a);
    // A sine at a bin's centre reads its amplitude there; bin 0 reads the mean.
    for (int k = 0; k < count; ++k)
        out[k] = float(std::abs(a[size_t(k)]) * (k == 0 ? 1.0 : 2.0) / windowSum);
    return FMOD_OK;
}
}
}

namespace FMOD
{
FMOD_RESULT ChannelGroup::getWaveData(float* wavearray, int numvalues, int channeloffset)
{
    KitGroup* self = static_cast<KitGroup*>(this);
    std::lock_guard<KitLock> guard(self->system->lock);
    return ReadWave(self->tap, wavearray, numvalues, channeloffset);
}

FMOD_RESULT ChannelGroup::getSpectrum(float* spectrumarray, int numvalues, int channeloffset,
                                      FMOD_DSP_FFT_WINDOW windowtype)
{
    KitGroup* self = static_cast<KitGroup*>(this);
    std::lock_guard<KitLock> guard(self->system->lock);
    return ReadSpectrum(self->tap, spectrumarray, numvalues, channeloffset, windowtype);
}

// A channel records what it plays from its first read on.
FMOD_RESULT Channel::getWaveData(float* wavearray, int numvalues, int channeloffset)
{
    KIT_CHANNEL(access, getWaveData, wavearray, numvalues, channeloffset);
    // The tap is made before ReadWave checks the arguments, so a call refused there still leaves
    // one on the slot.
    if (slot.tap == nullptr)
        slot.tap = std::make_shared<OutputTap>();
    return ReadWave(*slot.tap, wavearray, numvalues, channeloffset);
}

FMOD_RESULT Channel::getSpectrum(float* spectrumarray, int numvalues, int channeloffset, FMOD_DSP_FFT_WINDOW windowtype)
{
    KIT_CHANNEL(access, getSpectrum, spectrumarray, numvalues, channeloffset, windowtype);
    if (slot.tap == nullptr)
        slot.tap = std::make_shared<OutputTap>();
    return ReadSpectrum(*slot.tap, spectrumarray, numvalues, channeloffset, windowtype);
}
}

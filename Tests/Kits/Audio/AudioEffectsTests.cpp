// The kit's DSP units and 3D reverbs, measured in the memory output against what the
// filters, delays and decay times are defined to do.
#include "Kits/Audio/AudioKit.h"
#include "Kits/Audio/AudioKitOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
constexpr double kPi = 3.14159265358979323846;

class KitEffectsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FMOD_Kit_ClearFailures();
        FMOD_KitOutputSettings settings;
        settings.kind = FMOD_KitOutputKind::kMemory;
        settings.framesPerUpdate = 1470;
        FMOD_Kit_SetOutputSettings(settings);
        ASSERT_EQ(FMOD_System_Create(&m_System), FMOD_OK);
        ASSERT_EQ(m_System->init(100, 0, nullptr), FMOD_OK);
        ASSERT_EQ(m_System->createChannelGroup("Effects", &m_Group), FMOD_OK);
        FMOD::ChannelGroup* master = nullptr;
        m_System->getMasterChannelGroup(&master);
        master->addGroup(m_Group);
    }
    void TearDown() override
    {
        for (FMOD::DSP* dsp : m_DSPs)
            dsp->release();
        for (FMOD::Sound* sound : m_Sounds)
            sound->release();
        m_System->release();
        FMOD_Kit_SetOutputSettings(FMOD_KitOutputSettings());
    }

    FMOD::Sound* MakeSound(const std::vector<float>& samples)
    {
        FMOD_CREATESOUNDEXINFO exinfo;
        std::memset(&exinfo, 0, sizeof(exinfo));
        exinfo.cbsize = 124;
        exinfo.length = unsigned(samples.size() * sizeof(float));
        exinfo.numchannels = 1;
        exinfo.defaultfrequency = 44100;
        exinfo.format = FMOD_SOUND_FORMAT_PCMFLOAT;
        FMOD::Sound* sound = nullptr;
        EXPECT_EQ(m_System->createSound(reinterpret_cast<const char*>(samples.data()),
                                        FMOD_2D | FMOD_OPENMEMORY | FMOD_OPENRAW, &exinfo, &sound),
                  FMOD_OK);
        m_Sounds.push_back(sound);
        return sound;
    }

    FMOD::DSP* MakeDSP(FMOD_DSP_TYPE type, std::vector<std::pair<int, float>> parameters = {})
    {
        FMOD::DSP* dsp = nullptr;
        EXPECT_EQ(m_System->createDSPByType(type, &dsp), FMOD_OK);
        m_DSPs.push_back(dsp);
        for (const auto& [index, value] : parameters)
            EXPECT_EQ(dsp->setParameter(index, value), FMOD_OK);
        return dsp;
    }

    // The left side of the samples played through the group (its DSPs) for the updates.
    std::vector<double> PlayThrough(const std::vector<float>& samples, int updates)
    {
        FMOD::Channel* channel = nullptr;
        EXPECT_EQ(m_System->playSound(-1, MakeSound(samples), true, &channel), FMOD_OK);
        channel->setChannelGroup(m_Group);
        channel->setPaused(false);
        for (int i = 0; i < updates; ++i)
            m_System->update();
        channel->stop();
        const std::vector<float> out = FMOD_Kit_TakeMemoryOutput(m_System);
        std::vector<double> left;
        for (size_t i = 0; i < out.size(); i += 2)
            left.push_back(out[i]);
        return left;
    }

    static std::vector<float> Sine(double frequency, size_t frames)
    {
        std::vector<float> samples(frames);
        for (size_t i = 0; i < frames; ++i)
            samples[i] = float(std::sin(2 * kPi * frequency * double(i) / 44100.0));
        return samples;
    }

    // The level of a tone through the group over the input's, in dB, after a settling time.
    double GainOfTone(double frequency)
    {
        const std::vector<float> in = Sine(frequency, 44100);
        const std::vector<double> out = PlayThrough(in, 20);
        double sumIn = 0, sumOut = 0;
        for (size_t i = 4410; i < 4410 + 22050; ++i)
        {
            sumIn += double(in[i]) * in[i];
            sumOut += out[i] * out[i];
        }
        return 10 * std::log10(sumOut / sumIn);
    }

    FMOD::System* m_System = nullptr;
    FMOD::ChannelGroup* m_Group = nullptr;
    std::vector<FMOD::Sound*> m_Sounds;
    std::vector<FMOD::DSP*> m_DSPs;
};
}

// Second-order sections against the analogue responses they are tuned to.
TEST_F(KitEffectsTest, LowAndHighPassPassTheirBandAndCutTheOther)
{
    struct Case
    {
        FMOD_DSP_TYPE type;
        float cutoff;
        double frequency;
        double atLeast, atMost;  // dB
    } cases[] = {
        {FMOD_DSP_TYPE_LOWPASS, 5000, 500, -0.1, 0.1},   {FMOD_DSP_TYPE_LOWPASS, 5000, 20000, -200, -20},
        {FMOD_DSP_TYPE_HIGHPASS, 500, 125, -200, -20},   {FMOD_DSP_TYPE_HIGHPASS, 500, 5000, -0.1, 0.1},
    };
    for (const Case& c : cases)
    {
        FMOD::DSP* dsp = MakeDSP(c.type, {{0, c.cutoff}, {1, 1}});
        m_Group->addDSP(dsp);
        const double gain = GainOfTone(c.frequency);
        EXPECT_GE(gain, c.atLeast) << c.type << " " << c.frequency;
        EXPECT_LE(gain, c.atMost) << c.type << " " << c.frequency;
        dsp->remove();
    }
}

TEST_F(KitEffectsTest, AnEchoReturnsAnImpulseAfterItsDelayAtTheWetLevelThenDecaysByTheRatio)
{
    m_Group->addDSP(MakeDSP(FMOD_DSP_TYPE_ECHO, {{0, 500}, {1, 0.5f}, {3, 1}, {4, 0.7f}}));
    std::vector<float> impulse(100, 0.0f);
    impulse[0] = 1;
    const std::vector<double> out = PlayThrough(impulse, 70);
    ASSERT_GE(out.size(), 70u * 1470u);
    for (size_t i = 0; i < out.size(); ++i)
    {
        double expected = 0;
        if (i == 0)
            expected = 1;
        else if (i % 22050 == 0)
            expected = 0.7 * std::pow(0.5, double(i / 22050 - 1));
        ASSERT_NEAR(out[i], expected, 1e-6) << i;
    }
}

TEST_F(KitEffectsTest, DistortionAtZeroAndABypassedUnitLeaveAToneAsItIs)
{
    m_Group->addDSP(MakeDSP(FMOD_DSP_TYPE_DISTORTION, {{0, 0}}));
    EXPECT_NEAR(GainOfTone(1000), 0.0, 0.1);
    FMOD::DSP* cut = MakeDSP(FMOD_DSP_TYPE_LOWPASS, {{0, 100}});
    m_Group->addDSP(cut);
    EXPECT_LT(GainOfTone(5000), -20);
    cut->setBypass(true);
    EXPECT_NEAR(GainOfTone(5000), 0.0, 0.01);
    // Distortion at full level squares the tone off: louder than the sine's RMS.
    m_Group->addDSP(MakeDSP(FMOD_DSP_TYPE_DISTORTION, {{0, 1}}));
    EXPECT_GT(GainOfTone(1000), 2.0);
}

// The time a reverb's impulse response takes to fall by 60 dB, from its energy decay curve
// (backward integration) between -5 and -35 dB, on the band well below the HF reference.
TEST_F(KitEffectsTest, TheReverbsImpulseResponseDecaysSixtyDecibelsInTheDecayTime)
{
    struct Preset
    {
        const char* name;
        float room, roomHF, decay, hfRatio, reflections, reflectionsDelay, reverb, reverbDelay;
    } presets[] = {
        {"generic", -1000, -100, 1.49f, 0.83f, -2602, 0.007f, 200, 0.011f},
        {"concert hall", -1000, -476, 4.32f, 0.59f, -789, 0.02f, -289, 0.03f},
    };
    for (const Preset& p : presets)
    {
        FMOD::DSP* reverb = MakeDSP(FMOD_DSP_TYPE_REVERB, {{0, -10000},
                                                           {1, p.room},
                                                           {2, p.roomHF},
                                                           {4, p.decay},
                                                           {5, p.hfRatio},
                                                           {6, p.reflections},
                                                           {7, p.reflectionsDelay},
                                                           {8, p.reverb},
                                                           {9, p.reverbDelay},
                                                           {10, 100},
                                                           {11, 100},
                                                           {12, 5000}});
        m_Group->addDSP(reverb);
        std::vector<float> impulse(64, 0.0f);
        impulse[0] = 1;
        const int updates = int(std::ceil(p.decay * 1.5 * 30));
        std::vector<double> out = PlayThrough(impulse, updates);
        // A one-pole low-pass at 300 Hz keeps the band whose decay the time names.
        const double a = std::exp(-2 * kPi * 300 / 44100.0);
        double state = 0;
        for (double& v : out)
            v = state = (1 - a) * v + a * state;
        std::vector<double> energy(out.size() + 1, 0.0);
        for (size_t i = out.size(); i-- > 0;)
            energy[i] = energy[i + 1] + out[i] * out[i];
        auto crossing = [&](double dB) {
            const double level = energy[0] * std::pow(10.0, dB / 10);
            for (size_t i = 0; i < energy.size(); ++i)
                if (energy[i] <= level)
                    return double(i) / 44100.0;
            return -1.0;
        };
        const double t5 = crossing(-5), t35 = crossing(-35);
        ASSERT_GT(t5, 0) << p.name;
        ASSERT_GT(t35, t5) << p.name;
        EXPECT_NEAR(2 * (t35 - t5), p.decay, 0.1 * p.decay) << p.name;
        reverb->remove();
    }
}

TEST_F(KitEffectsTest, AUnitIsInOneChainAtATimeAndGivesItsParametersBackClamped)
{
    FMOD::ChannelGroup* other = nullptr;
    m_System->createChannelGroup("Other", &other);
    FMOD::DSP* dsp = MakeDSP(FMOD_DSP_TYPE_LOWPASS);
    FMOD::ChannelGroup* holder = nullptr;
    dsp->getChannelGroup(&holder);
    EXPECT_EQ(holder, nullptr);
    m_Group->addDSP(dsp);
    other->addDSP(dsp);
    int count = -1;
    m_Group->getNumDSPs(&count);
    EXPECT_EQ(count, 0);
    other->getNumDSPs(&count);
    EXPECT_EQ(count, 1);
    FMOD::DSP* first = nullptr;
    other->getDSP(0, &first);
    EXPECT_EQ(first, dsp);
    dsp->remove();
    other->getNumDSPs(&count);
    EXPECT_EQ(count, 0);

    float value = 0;
    EXPECT_EQ(dsp->setParameter(0, -100), FMOD_OK);
    dsp->getParameter(0, &value, nullptr, 0);
    EXPECT_EQ(value, 10);
    EXPECT_EQ(dsp->setParameter(0, 1e9f), FMOD_OK);
    dsp->getParameter(0, &value, nullptr, 0);
    EXPECT_EQ(value, 22000);
    EXPECT_EQ(dsp->setParameter(0, std::numeric_limits<float>::quiet_NaN()), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(dsp->setParameter(7, 1), FMOD_ERR_INVALID_PARAM);
    dsp->getParameter(0, &value, nullptr, 0);
    EXPECT_EQ(value, 22000);
    FMOD::DSP* none = nullptr;
    EXPECT_EQ(m_System->createDSPByType(FMOD_DSP_TYPE(99), &none), FMOD_ERR_UNSUPPORTED);
    EXPECT_EQ(none, nullptr);
    other->release();
}

// White noise through every unit at the ends of its ranges (and beyond them) stays finite
// and bounded.
TEST_F(KitEffectsTest, NoiseThroughEveryUnitAtExtremeSettingsStaysFiniteAndBounded)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-1, 1);
    std::vector<float> samples(44100);
    for (float& s : samples)
        s = noise(random);
    const FMOD_DSP_TYPE types[] = {FMOD_DSP_TYPE_LOWPASS,    FMOD_DSP_TYPE_HIGHPASS, FMOD_DSP_TYPE_ECHO,
                                   FMOD_DSP_TYPE_DISTORTION, FMOD_DSP_TYPE_CHORUS,   FMOD_DSP_TYPE_REVERB};
    for (FMOD_DSP_TYPE type : types)
        for (float extreme : {-1e30f, 1e30f})
        {
            FMOD::DSP* dsp = MakeDSP(type);
            int count = 0;
            dsp->getNumParameters(&count);
            for (int i = 0; i < count; ++i)
                EXPECT_EQ(dsp->setParameter(i, extreme), FMOD_OK);
            m_Group->addDSP(dsp);
            const std::vector<double> out = PlayThrough(samples, 40);
            for (double v : out)
            {
                ASSERT_TRUE(std::isfinite(v)) << type << " " << extreme;
                ASSERT_LT(std::fabs(v), 1000.0) << type << " " << extreme;
            }
            dsp->remove();
        }
}

// A 3D reverb weighs in by the listener's place: full inside its minimum distance, nothing
// past its maximum (the output is then the dry sound, to the sample).
TEST_F(KitEffectsTest, AReverbZoneIsHeardInsideItsSphereAndNotOutside)
{
    FMOD::Reverb* zone = nullptr;
    ASSERT_EQ(m_System->createReverb(&zone), FMOD_OK);
    FMOD_REVERB_PROPERTIES properties;
    std::memset(&properties, 0, sizeof(properties));
    properties.room = 0;
    properties.decayTime = 1;
    properties.decayHFRatio = 1;
    properties.reflections = -10000;
    properties.reverb = 0;
    properties.reverbDelay = 0.01f;
    properties.hfReference = 5000;
    properties.lfReference = 250;
    properties.diffusion = 100;
    properties.density = 100;
    ASSERT_EQ(zone->setProperties(&properties), FMOD_OK);
    const FMOD_VECTOR centre = {0, 0, 0};
    zone->set3DAttributes(&centre, 10, 20);
    zone->setActive(true);
    std::vector<float> click(44100, 0.0f);
    click[0] = 1;
    const FMOD_VECTOR still = {0, 0, 0}, forward = {0, 0, 1}, up = {0, 1, 0};
    double tails[3];
    const float places[3] = {5, 15, 25};
    for (int k = 0; k < 3; ++k)
    {
        const FMOD_VECTOR ear = {places[k], 0, 0};
        m_System->set3DListenerAttributes(0, &ear, &still, &forward, &up);
        const std::vector<double> out = PlayThrough(click, 30);
        EXPECT_NEAR(out[0], 1.0, 1e-3);
        tails[k] = 0;
        for (size_t i = 1; i < out.size(); ++i)
            tails[k] += out[i] * out[i];
    }
    EXPECT_GT(tails[0], 1e-3);
    EXPECT_NEAR(tails[1], tails[0] * 0.25, tails[0] * 0.05);  // half the weight: a quarter of the energy
    EXPECT_EQ(tails[2], 0.0);
    zone->setActive(false);
    const FMOD_VECTOR inside = {0, 0, 0};
    m_System->set3DListenerAttributes(0, &inside, &still, &forward, &up);
    const std::vector<double> off = PlayThrough(click, 2);
    for (size_t i = 1; i < off.size(); ++i)
        ASSERT_EQ(off[i], 0.0) << i;
    properties.decayTime = std::numeric_limits<float>::infinity();
    EXPECT_EQ(zone->setProperties(&properties), FMOD_ERR_INVALID_PARAM);
    zone->release();
}

// The audio kit through its own interface, mixed into the memory output.
#include "Kits/Audio/AudioKit.h"
#include "Kits/Audio/AudioKitOutput.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <numbers>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{

// A system over the memory output (driver count and speaker mode as a test asks).
class KitTest : public ::testing::Test
{
protected:
    // Google Test runs TearDown even when an ASSERT in here fails, so each step leaves a state
    // that TearDown can clean up. The output settings take no system argument, so they are put in
    // place before the system is created.
    void SetUp() override
    {
        FMOD_Kit_ClearFailures();
        FMOD_KitOutputSettings settings;
        settings.kind = FMOD_KitOutputKind::kMemory;
        // 1470 frames are 1/30 of a second at 44100 Hz. The expected sizes, clock values and start
        // positions in the tests below are worked out from this number.
        settings.framesPerUpdate = 1470;
        FMOD_Kit_SetOutputSettings(settings);
        ASSERT_EQ(FMOD_System_Create(&m_System), FMOD_OK);
        // A hundred channels: the stealing test fills exactly this many before it asks for one
        // more.
        ASSERT_EQ(m_System->init(100, 0, nullptr), FMOD_OK);
    }
    // Sounds go before the system that made them. The null check covers a SetUp that failed before
    // there was a system.
    void TearDown() override
    {
        for (FMOD::Sound* sound : m_Sounds)
            sound->release();
        if (m_System != nullptr)
            m_System->release();
        // The settings outlive the fixture, so the defaults are put back for tests that run after
        // it, such as the ones that set up their own output.
        FMOD_Kit_SetOutputSettings(FMOD_KitOutputSettings());
    }

    // A mono float sound of the samples, at the rate.
    FMOD::Sound* MakeSound(const std::vector<float>& samples, int rate = 44100, int channels = 1,
                           FMOD_MODE mode = FMOD_2D)
    {
        // Raw data carries no header, so length, channel count, rate and format have to come from
        // this structure. It is zeroed first, so that a field not set below reads as 0 and not as
        // stack garbage.
        FMOD_CREATESOUNDEXINFO exinfo;
        std::memset(&exinfo, 0, sizeof(exinfo));
        exinfo.cbsize = 124;
        // The length is in bytes: 100 samples give 400.
        exinfo.length = unsigned(samples.size() * sizeof(float));
        exinfo.numchannels = channels;
        exinfo.defaultfrequency = rate;
        exinfo.format = FMOD_SOUND_FORMAT_PCMFLOAT;
        FMOD::Sound* sound = nullptr;
        // Most callers pass a temporary vector that is gone before the first update, so the tests
        // rely on createSound having no more need of this memory once it returns.
        EXPECT_EQ(m_System->createSound(reinterpret_cast<const char*>(samples.data()),
                                        mode | FMOD_OPENMEMORY | FMOD_OPENRAW, &exinfo, &sound),
                  FMOD_OK);
        // The fixture owns the sound from here on and releases it in TearDown; a test that
        // released it too would release it twice.
        m_Sounds.push_back(sound);
        return sound;
    }

    static std::vector<float> Constant(float value, size_t frames) { return std::vector<float>(frames, value); }
    // Starts at phase 0 with amplitude 1, so a level measured later is the product of the volumes
    // applied on the way.
    static std::vector<float> Sine(double frequency, size_t frames, int rate = 44100)
    {
        std::vector<float> samples(frames);
        for (size_t i = 0; i < frames; ++i)
            samples[i] = float(std::sin(2 * std::numbers::pi * frequency * double(i) / rate));
        return samples;
    }

    // Returns interleaved stereo: frame i is at 2 * i (left) and 2 * i + 1 (right), and each
    // update adds 1470 frames. Taking the output also empties it, so a second Run returns only
    // what was mixed since the first.
    std::vector<float> Run(int updates)
    {
        for (int i = 0; i < updates; ++i)
            EXPECT_EQ(m_System->update(), FMOD_OK);
        return FMOD_Kit_TakeMemoryOutput(m_System);
    }

    // The first frame whose left sample is not zero, or -1.
    static long FirstSound(const std::vector<float>& stereo)
    {
        for (size_t i = 0; i < stereo.size() / 2; ++i)
            if (stereo[2 * i] != 0.0f)
                return long(i);
        return -1;
    }

    FMOD::System* m_System = nullptr;
    std::vector<FMOD::Sound*> m_Sounds;
};
}

// Three updates give 4410 frames, so 8820 floats, and move the clock to 4410. With nothing playing
// the mix is exact zeros.
TEST_F(KitTest, EachUpdateMixesOneFrameOfTheVirtualClockAndAdvancesTheDSPClock)
{
    const std::vector<float> out = Run(3);
    EXPECT_EQ(out.size(), 3u * 1470u * 2u);
    // hi starts at 7, so a call that left it unwritten would not pass for a correct 0.
    unsigned hi = 7, lo = 0;
    m_System->getDSPClock(&hi, &lo);
    EXPECT_EQ(hi, 0u);
    EXPECT_EQ(lo, 3u * 1470u);
    for (float v : out)
        ASSERT_EQ(v, 0.0f);
}

// 0.5 x volume 0.5 gives 0.25 on both sides, so the centre position costs no level. The first and
// the last frame are both checked: the volume set before the update holds from the first sample,
// without a fade.
TEST_F(KitTest, ACentredMonoChannelIsHeardAtItsVolumeOnBothSides)
{
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(m_System->playSound(-1, MakeSound(Constant(0.5f, 44100)), false, &channel), FMOD_OK);
    channel->setVolume(0.5f);
    const std::vector<float> out = Run(1);
    EXPECT_FLOAT_EQ(out[0], 0.25f);
    EXPECT_FLOAT_EQ(out[1], 0.25f);
    EXPECT_FLOAT_EQ(out[2 * 1469 + 1], 0.25f);
}

// The left gain is the smaller of 1 and 1 - pan, the right gain the smaller of 1 and 1 + pan. Pan
// 0.25 gives left 0.75 and right 1.
TEST_F(KitTest, PanTurnsDownTheOtherSideOnly)
{
    struct Case
    {
        float pan, left, right;
    } cases[] = {{-1, 1, 0}, {-0.5f, 1, 0.5f}, {0, 1, 1}, {0.25f, 0.75f, 1}, {1, 0, 1}};
    for (const Case& c : cases)
    {
        FMOD::Channel* channel = nullptr;
        ASSERT_EQ(m_System->playSound(-1, MakeSound(Constant(1, 2000)), false, &channel), FMOD_OK);
        channel->setPan(c.pan);
        const std::vector<float> out = Run(1);
        // Indices 10 and 11 are the left and right samples of frame 5.
        EXPECT_FLOAT_EQ(out[10], c.left) << c.pan;
        EXPECT_FLOAT_EQ(out[11], c.right) << c.pan;
        // The sound has 2000 frames and one update plays 1470, so without the stop the remaining
        // 530 would be mixed into the next case.
        channel->stop();
    }
}

// Both channels play the same sound, so the hard pans are what tells them apart: a left sample can
// come only from the first, a right sample only from the second.
TEST_F(KitTest, APausedChannelWaitsAndADelayedOneStartsAtItsExactDSPClockSample)
{
    FMOD::Sound* sound = MakeSound(Constant(1, 44100 * 3));
    FMOD::Channel* first = nullptr;
    FMOD::Channel* second = nullptr;
    ASSERT_EQ(m_System->playSound(-1, sound, true, &first), FMOD_OK);
    ASSERT_EQ(m_System->playSound(-1, sound, true, &second), FMOD_OK);
    first->setPan(-1);
    second->setPan(1);
    Run(1);  // both paused: nothing
    // Starts at clock 1470 + 100 and 1470 + 100 + 44100: exactly one second apart.
    const uint64_t start = 1470 + 100;
    // The delay is set while the channels are still paused, so that neither can start before its
    // clock value is known.
    first->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, 0, unsigned(start));
    second->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, 0, unsigned(start + 44100));
    first->setPaused(false);
    second->setPaused(false);
    // 40 updates are 58800 frames, enough to reach the second start at frame 44200 of this output.
    // That start lies inside an update (30 x 1470 = 44100, plus 100), so starting on update
    // boundaries would fail.
    const std::vector<float> out = Run(40);
    long firstLeft = -1, firstRight = -1;
    for (size_t i = 0; i < out.size() / 2; ++i)
    {
        if (firstLeft < 0 && out[2 * i] != 0)
            firstLeft = long(i);
        if (firstRight < 0 && out[2 * i + 1] != 0)
            firstRight = long(i);
    }
    // The output taken starts at clock 1470.
    EXPECT_EQ(firstLeft, 100);
    EXPECT_EQ(firstRight, 100 + 44100);
}

// The start is given as two 32-bit halves: high 1 and low 5 mean clock 4294967301. If the high
// half were dropped, the sound would start at clock 5, and the two updates at the end would hear
// it.
TEST_F(KitTest, AStartClockAboveThirtyTwoBitsIsKeptWhole)
{
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(m_System->playSound(-1, MakeSound(Constant(1, 100)), true, &channel), FMOD_OK);
    ASSERT_EQ(channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, 1, 5), FMOD_OK);
    unsigned hi = 0, lo = 0;
    ASSERT_EQ(channel->getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &hi, &lo), FMOD_OK);
    EXPECT_EQ(hi, 1u);
    EXPECT_EQ(lo, 5u);
    channel->setPaused(false);
    // Far in the future: silent now.
    EXPECT_EQ(FirstSound(Run(2)), -1);
}

TEST_F(KitTest, AnEndedChannelsHandleAnswersInvalidHandleAndTouchesNothing)
{
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(m_System->playSound(-1, MakeSound(Constant(1, 100)), false, &channel), FMOD_OK);
    // The sound's 100 frames run out within this update of 1470, which ends the channel.
    Run(1);
    bool playing = true;
    EXPECT_EQ(channel->isPlaying(&playing), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(channel->setVolume(0.5f), FMOD_ERR_INVALID_HANDLE);
    EXPECT_STREQ(FMOD_ErrorString(FMOD_ERR_INVALID_HANDLE), "An invalid object handle was used. ");
    // A new channel in the same slot is not reachable through the old handle.
    FMOD::Channel* next = nullptr;
    // The new channel starts paused and at volume 1, so a call through the old handle that reached
    // it would show in its pause state or its volume.
    ASSERT_EQ(m_System->playSound(-1, MakeSound(Constant(1, 100)), true, &next), FMOD_OK);
    EXPECT_NE(next, channel);
    EXPECT_EQ(channel->setPaused(false), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(channel->setVolume(0.25f), FMOD_ERR_INVALID_HANDLE);
    // The handle is judged before the value: on a live channel the same NaN answers
    // FMOD_ERR_INVALID_PARAM.
    EXPECT_EQ(channel->setVolume(std::nanf("")), FMOD_ERR_INVALID_HANDLE);
    // The result of this call is not looked at; that it changed nothing is seen from the new
    // channel's volume below.
    channel->setVolumeOnMainThread(0.25f);
    float volume = 0;
    EXPECT_EQ(channel->getVolume(&volume), FMOD_ERR_INVALID_HANDLE);
    bool paused = false;
    EXPECT_EQ(next->getPaused(&paused), FMOD_OK);
    EXPECT_TRUE(paused);
    EXPECT_EQ(next->getVolume(&volume), FMOD_OK);
    EXPECT_EQ(volume, 1.0f);
    // On a live handle the same call takes effect at once, without an update in between.
    next->setVolumeOnMainThread(0.5f);
    EXPECT_EQ(next->getVolume(&volume), FMOD_OK);
    EXPECT_EQ(volume, 0.5f);
    // Handles the kit never gives out: no slot, generation 0, misaligned.
    for (uintptr_t forged : {uintptr_t(0x1000000), uintptr_t(0x10), uintptr_t(0x1000018)})
        EXPECT_EQ(reinterpret_cast<FMOD::Channel*>(forged)->setVolume(0.5f), FMOD_ERR_INVALID_HANDLE) << forged;
}

// The volume is set without the mixer's lock; a setter that still holds the handle of a
// channel that ended never reaches the channel started in its slot after it.
TEST_F(KitTest, AVolumeSetFromAnotherThreadNeverLandsOnTheNextChannelOfItsSlot)
{
    // At 100 frames, one update is enough to end a channel of this sound.
    FMOD::Sound* shortSound = MakeSound(Constant(1, 100));
    std::atomic<FMOD::Channel*> target{nullptr};
    std::atomic<long> attempts{0};
    std::atomic<bool> done{false};
    // Sets the volume in a tight loop through whatever handle target holds. The target is not
    // cleared when its channel ends, so the thread goes on using the dead handle while the slot
    // gets its next channel.
    std::thread setter([&] {
        while (!done.load())
            if (FMOD::Channel* channel = target.load())
            {
                channel->setVolume(0.25f);
                // Counted after the call returns, so a counted attempt has finished its write.
                attempts.fetch_add(1);
            }
    });
    // Attempts begun after now: one under way may still be of the previous target.
    auto waitForAttempts = [&](long count) {
        // With 10 attempts counted and count 1, this waits for 12: attempt 11 may have loaded its
        // target before the wait began, but attempt 12 has not.
        const long until = attempts.load() + count + 1;
        while (attempts.load() < until)
            std::this_thread::yield();
    };
    int landed = 0;
    for (int i = 0; i < 300; ++i)
    {
        FMOD::Channel* ending = nullptr;
        ASSERT_EQ(m_System->playSound(-1, shortSound, false, &ending), FMOD_OK);
        target.store(ending);
        waitForAttempts(1);
        float volume = 0;
        // No update has run since playSound, so the channel is still alive here. Reading 0.25
        // proves that the setter's writes do arrive on a live channel; without that the test could
        // pass with a setter that did nothing.
        ASSERT_EQ(ending->getVolume(&volume), FMOD_OK);
        EXPECT_EQ(volume, 0.25f);
        // The update mixes its 100 frames and ends it while the setter goes on.
        Run(1);
        FMOD::Channel* next = nullptr;
        ASSERT_EQ(m_System->playSound(-1, shortSound, true, &next), FMOD_OK);
        // Gives the setter at least three whole attempts through the dead handle while the new
        // channel exists.
        waitForAttempts(3);
        ASSERT_EQ(next->getVolume(&volume), FMOD_OK);
        // The new channel's volume is set by nobody, so it must still be the 1 it started with; a
        // stray write would leave 0.25.
        landed += volume != 1.0f;
        // Frees the slot for the next round, so that the 300 rounds do not pile up paused
        // channels.
        next->stop();
    }
    // The flag has to be set before the join, as it is what ends the setter's loop.
    done.store(true);
    setter.join();
    EXPECT_EQ(landed, 0);
}

// A higher priority number means less important. The channels are filled up to the count given to
// init; channel 42 has 200 and the others 10, so the next playSound takes the place of 42 and its
// handle becomes invalid.
TEST_F(KitTest, WithEveryChannelBusyTheLeastImportantIsStolen)
{
    FMOD::Sound* sound = MakeSound(Constant(0.001f, 44100));
    std::vector<FMOD::Channel*> channels(100);
    for (int i = 0; i < 100; ++i)
    {
        // Played paused: a paused channel still occupies its slot.
        ASSERT_EQ(m_System->playSound(-1, sound, true, &channels[size_t(i)]), FMOD_OK);
        channels[size_t(i)]->setPriority(i == 42 ? 200 : 10);
    }
    FMOD::Channel* extra = nullptr;
    ASSERT_EQ(m_System->playSound(-1, sound, true, &extra), FMOD_OK);
    bool paused = false;
    EXPECT_EQ(channels[42]->getPaused(&paused), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(channels[41]->getPaused(&paused), FMOD_OK);
    // Now everything is more important than a new channel (128): refused.
    extra->setPriority(10);
    // By now the hundred live channels are at 10. A newcomer at 128 matters less than any of them,
    // so there is none it may take, and playSound reports that instead of stealing.
    FMOD::Channel* refused = nullptr;
    EXPECT_EQ(m_System->playSound(-1, sound, true, &refused), FMOD_ERR_CHANNEL_ALLOC);
}

TEST_F(KitTest, PitchResamplesAndALoopWrapsToTheStart)
{
    // A ramp 0, 1, 2, ... at half speed gives 0, 0.5, 1, ...
    std::vector<float> ramp(100);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = float(i) / 100.0f;
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(m_System->playSound(-1, MakeSound(ramp), false, &channel), FMOD_OK);
    // 22050 against an output of 44100 moves half a source sample per frame. Frame 3 falls at 1.5,
    // midway between 0.01 and 0.02, and reads 0.015 by linear interpolation; frame 10 falls on
    // sample 5 exactly.
    channel->setFrequency(22050);
    std::vector<float> out = Run(1);
    EXPECT_FLOAT_EQ(out[2 * 3], 0.015f);
    EXPECT_FLOAT_EQ(out[2 * 10], 0.05f);

    FMOD::Channel* looping = nullptr;
    ASSERT_EQ(m_System->playSound(-1, MakeSound(ramp), false, &looping), FMOD_OK);
    // At half speed the 100 samples lasted 200 frames, so this channel had already ended during
    // the first update; only the looping one is heard below.
    channel->stop();
    // The mode is changed on the channel after playSound and still applies from its first frame.
    looping->setMode(FMOD_LOOP_NORMAL);
    out = Run(1);
    EXPECT_FLOAT_EQ(out[2 * 99], 0.99f);
    // Frame 99 plays the last sample and frame 100 the first again, with no gap and no repeated
    // sample; frame 105 is then sample 5.
    EXPECT_FLOAT_EQ(out[2 * 100], 0.0f);
    EXPECT_FLOAT_EQ(out[2 * 105], 0.05f);
    // One update is 14.7 passes over the 100 samples. Without the loop the channel would have
    // ended and the handle would answer FMOD_ERR_INVALID_HANDLE.
    bool playing = false;
    EXPECT_EQ(looping->isPlaying(&playing), FMOD_OK);
}

// A new group is a root of its own until addGroup puts it under another. The inner group is added
// to the master, the outside one is not, so the master's volume reaches only the first.
TEST_F(KitTest, GroupVolumesMultiplyDownTheTreeAndARootGroupIsOutsideTheMaster)
{
    FMOD::ChannelGroup* master = nullptr;
    FMOD::ChannelGroup* inner = nullptr;
    FMOD::ChannelGroup* outside = nullptr;
    ASSERT_EQ(m_System->getMasterChannelGroup(&master), FMOD_OK);
    ASSERT_EQ(m_System->createChannelGroup("inner", &inner), FMOD_OK);
    ASSERT_EQ(m_System->createChannelGroup("outside", &outside), FMOD_OK);
    ASSERT_EQ(master->addGroup(inner), FMOD_OK);
    EXPECT_EQ(inner->addGroup(master), FMOD_ERR_INVALID_PARAM);  // no cycles
    master->setVolume(0.5f);
    inner->setVolume(0.5f);
    FMOD::Channel* a = nullptr;
    FMOD::Channel* b = nullptr;
    ASSERT_EQ(m_System->playSound(-1, MakeSound(Constant(1, 2000)), false, &a), FMOD_OK);
    ASSERT_EQ(m_System->playSound(-1, MakeSound(Constant(1, 2000)), false, &b), FMOD_OK);
    a->setChannelGroup(inner);
    b->setChannelGroup(outside);
    // Hard pans keep the two channels apart, so each side of the output shows the gain of one
    // group path.
    a->setPan(-1);
    b->setPan(1);
    const std::vector<float> out = Run(1);
    EXPECT_FLOAT_EQ(out[0], 0.25f);  // 1 x inner 0.5 x master 0.5
    EXPECT_FLOAT_EQ(out[1], 1.0f);   // not under the master
    // Releasing a group that still holds a channel neither fails nor ends the channel, whose
    // handle goes on working.
    EXPECT_EQ(inner->release(), FMOD_OK);
    EXPECT_EQ(a->setVolume(1), FMOD_OK);  // the channel went to the master
}

TEST_F(KitTest, TheRolloffCallbackGainIsClampedToZeroToOne)
{
    // The callback is a plain function pointer, so its lambda cannot capture; it shares the answer
    // and the count with the test through statics.
    static float answer = 0;
    static int calls = 0;
    m_System->set3DRolloffCallback([](FMOD::Channel*, float) {
        ++calls;
        return answer;
    });
    struct Case
    {
        // A gain of 3 is held at 1 and -2 at 0. NaN compares false with any bound, so it needs its
        // own handling to come out as 0.
        float callback, expected;
    } cases[] = {{0.5f, 0.5f}, {-2, 0}, {3, 1}, {std::nanf(""), 0}};
    for (const Case& c : cases)
    {
        answer = c.callback;
        FMOD::Channel* channel = nullptr;
        ASSERT_EQ(m_System->playSound(-1, MakeSound(Constant(1, 2000), 44100, 1, FMOD_3D | FMOD_3D_CUSTOMROLLOFF), false,
                                      &channel),
                  FMOD_OK);
        const std::vector<float> out = Run(1);
        EXPECT_FLOAT_EQ(out[20], c.expected) << c.callback;
        channel->stop();
    }
    // One call for each of the four cases: the callback is asked once per update for a playing
    // channel, and not again for the ones stopped before.
    EXPECT_EQ(calls, 4);
}

TEST_F(KitTest, ThreeDChannelsPanByTheListenersRightAndFallOffWithoutTheCallback)
{
    // With forward +z and up +y, the listener's right is +x, which is why the source at x = 4
    // below is heard on the right.
    const FMOD_VECTOR position = {0, 0, 0}, forward = {0, 0, 1}, up = {0, 1, 0};
    ASSERT_EQ(m_System->set3DListenerAttributes(0, &position, nullptr, &forward, &up), FMOD_OK);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(m_System->playSound(-1, MakeSound(Constant(1, 5000), 44100, 1, FMOD_3D), false, &channel), FMOD_OK);
    const FMOD_VECTOR right = {4, 0, 0};
    channel->set3DAttributes(&right, nullptr);
    // The minimum distance is where the fall-off begins: the gain is minimum over distance, here 1
    // / 4.
    channel->set3DMinMaxDistance(1, 100);
    std::vector<float> out = Run(1);
    // Inverse distance: 1/4; fully on the right.
    EXPECT_FLOAT_EQ(out[2 * 100], 0.0f);
    EXPECT_FLOAT_EQ(out[2 * 100 + 1], 0.25f);
    // Not a number is refused and changes nothing.
    const FMOD_VECTOR bad = {std::nanf(""), 0, 0};
    EXPECT_EQ(channel->set3DAttributes(&bad, nullptr), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(m_System->set3DListenerAttributes(0, &bad, nullptr, nullptr, nullptr), FMOD_ERR_INVALID_PARAM);
    // The sound's 5000 frames outlast both updates, so the second one still has something to show.
    // Had either NaN been stored, the level would no longer be 0.25.
    out = Run(1);
    EXPECT_FLOAT_EQ(out[2 * 100 + 1], 0.25f);
}

// The pitch of a 3D channel by the doppler effect, f' = f (c + v_listener) / (c - v_source)
// with the speeds towards each other and c = 340 m/s: read off a ramp played 10 m ahead
// (heard at 1/10).
TEST_F(KitTest, ADopplerShiftFollowsTheSpeedsTowardsEachOther)
{
    struct Case
    {
        const char* what;
        FMOD_VECTOR listenerVelocity, sourceVelocity;
        // The level multiplies the speeds before the formula: level 2 at 34 m/s counts as 68,
        // giving 340 / 408, and level 0 leaves the pitch alone whatever the speeds.
        float level, rate;
    };
    const Case cases[] = {
        {"still", {0, 0, 0}, {0, 0, 0}, 1, 1},
        {"source approaching at 68 m/s", {0, 0, 0}, {0, 0, -68}, 1, 340.0f / (340 - 68)},
        {"listener approaching at 68 m/s", {0, 0, 68}, {0, 0, 0}, 1, (340.0f + 68) / 340},
        {"source receding at 34 m/s, level 2", {0, 0, 0}, {0, 0, 34}, 2, 340.0f / (340 + 2 * 34)},
        {"level 0", {0, 0, 0}, {0, 0, -68}, 0, 1},
    };
    // Longer than any case reads: the fastest, at rate 1.25, uses about 1838 source frames in one
    // update.
    std::vector<float> ramp(5000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = float(i) / 5000.0f;
    // The source is ahead on +z, so a source velocity towards -z closes in, and so does a listener
    // velocity towards +z.
    const FMOD_VECTOR origin = {0, 0, 0}, forward = {0, 0, 1}, up = {0, 1, 0}, ahead = {0, 0, 10};
    for (const Case& c : cases)
    {
        ASSERT_EQ(m_System->set3DListenerAttributes(0, &origin, &c.listenerVelocity, &forward, &up), FMOD_OK);
        FMOD::Channel* channel = nullptr;
        ASSERT_EQ(m_System->playSound(-1, MakeSound(ramp, 44100, 1, FMOD_3D), false, &channel), FMOD_OK);
        channel->set3DAttributes(&ahead, &c.sourceVelocity);
        channel->set3DMinMaxDistance(1, 100);
        channel->set3DDopplerLevel(c.level);
        const std::vector<float> out = Run(1);
        // On a ramp the sample value tells how far the source has been read. At 68 m/s the rate is
        // 340 / 272 = 1.25, so frame 1000 reads source frame 1250: 0.25, heard at 1/10 as 0.025.
        // One source frame is worth 0.00002 here, so the tolerance is a twentieth of a frame.
        for (int frame : {100, 1000})
            EXPECT_NEAR(out[2 * size_t(frame)], 0.1f * float(frame) * c.rate / 5000.0f, 1e-6f)
                << c.what << ", frame " << frame;
        channel->stop();
    }
}

TEST_F(KitTest, RefusesBadSettingsAndKeepsTheOldOnes)
{
    // One bad value refuses the whole call; the good values beside it are not taken over either.
    EXPECT_EQ(m_System->set3DSettings(std::nanf(""), 1, 1), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(m_System->set3DSettings(1, 1, INFINITY), FMOD_ERR_INVALID_PARAM);
    float doppler = 0, distance = 0, rolloff = 0;
    m_System->get3DSettings(&doppler, &distance, &rolloff);
    EXPECT_EQ(doppler, 1);
    EXPECT_EQ(rolloff, 1);
    // The speaker mode can no longer be changed, because SetUp has already called init.
    EXPECT_EQ(m_System->setSpeakerMode(2), FMOD_ERR_INITIALIZED);
    FMOD::Channel* channel = nullptr;
    // Played paused, so the channel is alive and the refusals below are about the values, not
    // about the handle.
    ASSERT_EQ(m_System->playSound(-1, MakeSound(Constant(1, 100)), true, &channel), FMOD_OK);
    EXPECT_EQ(channel->setVolume(std::nanf("")), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(channel->setFrequency(INFINITY), FMOD_ERR_INVALID_PARAM);
    float volume = 0;
    channel->getVolume(&volume);
    EXPECT_EQ(volume, 1);
    EXPECT_STREQ(FMOD_ErrorString(FMOD_RESULT(12345)), "Unknown error.");
}

// Samples that are not numbers would poison the mix: a float WAV's are read as 0, wherever
// they lie in the sound; integer data cannot hold any and keeps its full-scale samples.
TEST_F(KitTest, DecodedSamplesThatAreNotNumbersAreReadAsZero)
{
    // Builds a mono WAV in memory: a 44-byte header, then one sample per word, of which only the
    // low bits / 8 bytes are written.
    auto wav = [](int formatTag, int bits, const std::vector<uint32_t>& words) {
        std::vector<unsigned char> b;
        // Writes the lowest bytes first, as WAV wants them: put(0x8000, 2) appends 00 80.
        auto put = [&](uint32_t v, int bytes) {
            for (int i = 0; i < bytes; ++i)
                b.push_back((unsigned char)(v >> (8 * i)));
        };
        const uint32_t dataBytes = uint32_t(words.size()) * uint32_t(bits / 8);
        for (char c : std::string("RIFF"))
            b.push_back((unsigned char)c);
        // The RIFF size counts what follows it: 4 bytes for WAVE, 24 for the fmt chunk, 8 for the
        // data chunk's header, then the samples.
        put(36 + dataBytes, 4);
        for (char c : std::string("WAVEfmt "))
            b.push_back((unsigned char)c);
        put(16, 4);
        put(uint32_t(formatTag), 2);
        put(1, 2);  // mono
        put(44100, 4);
        put(44100 * uint32_t(bits / 8), 4);
        put(uint32_t(bits / 8), 2);
        put(uint32_t(bits), 2);
        for (char c : std::string("data"))
            b.push_back((unsigned char)c);
        put(dataBytes, 4);
        for (uint32_t w : words)
            put(w, bits / 8);
        return b;
    };
    // Opened without FMOD_OPENRAW, so the format, rate and channel count come from the WAV header
    // and not from the structure.
    auto decode = [&](const std::vector<unsigned char>& bytes, size_t frames) {
        FMOD_CREATESOUNDEXINFO exinfo;
        std::memset(&exinfo, 0, sizeof(exinfo));
        exinfo.cbsize = 124;
        exinfo.length = unsigned(bytes.size());
        exinfo.suggestedsoundtype = FMOD_SOUND_TYPE_WAV;
        FMOD::Sound* sound = nullptr;
        EXPECT_EQ(m_System->createSound(reinterpret_cast<const char*>(bytes.data()), FMOD_OPENMEMORY, &exinfo, &sound),
                  FMOD_OK);
        // -7 is a value that no sample in this test decodes to, so a frame that readData did not
        // write stands out.
        std::vector<float> samples(frames, -7.0f);
        unsigned read = 0;
        if (sound != nullptr)
        {
            sound->readData(samples.data(), unsigned(frames), &read);
            // Released here and not added to m_Sounds, which would release it a second time in
            // TearDown.
            sound->release();
        }
        EXPECT_EQ(read, frames);
        return samples;
    };
    // IEEE float (tag 3): NaN, +inf and -inf in the first, a middle and the last of 600.
    const uint32_t half = 0x3F000000u, nan = 0x7FC00000u, inf = 0x7F800000u, minusInf = 0xFF800000u;
    // The bad values are bit patterns, so that exactly these bits reach the decoder; 0x3F000000 is
    // 0.5.
    std::vector<uint32_t> words(600, half);
    words[3] = nan;
    words[256] = inf;
    words[599] = minusInf;
    const std::vector<float> floats = decode(wav(3, 32, words), 600);
    // The neighbours are checked as well: only the bad samples become 0, and the others keep their
    // 0.5.
    for (size_t i = 0; i < floats.size(); ++i)
        ASSERT_EQ(floats[i], i == 3 || i == 256 || i == 599 ? 0.0f : 0.5f) << i;
    // 16-bit: -32768 reads -1 and 32767 reads 32767/32768.
    const std::vector<float> ints = decode(wav(1, 16, {0x8000u, 0x7FFFu}), 2);
    EXPECT_EQ(ints[0], -1.0f);
    EXPECT_FLOAT_EQ(ints[1], 32767.0f / 32768.0f);
}

TEST_F(KitTest, RawDataOfEveryFormatDecodesAndBadLayoutsAreRefused)
{
    // Little-endian: 00 40 is 0x4000, 16384 / 32768 = 0.5.
    const unsigned char pcm16[] = {0x00, 0x40, 0x00, 0xC0};  // 0.5, -0.5
    FMOD_CREATESOUNDEXINFO exinfo;
    std::memset(&exinfo, 0, sizeof(exinfo));
    exinfo.cbsize = 124;
    exinfo.length = sizeof(pcm16);
    exinfo.numchannels = 1;
    exinfo.defaultfrequency = 8000;
    exinfo.format = FMOD_SOUND_FORMAT_PCM16;
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(m_System->createSound(reinterpret_cast<const char*>(pcm16), FMOD_OPENMEMORY | FMOD_OPENRAW, &exinfo, &sound),
              FMOD_OK);
    m_Sounds.push_back(sound);
    float samples[2] = {};
    unsigned read = 0;
    sound->readData(samples, 2, &read);
    EXPECT_EQ(read, 2u);
    EXPECT_FLOAT_EQ(samples[0], 0.5f);
    EXPECT_FLOAT_EQ(samples[1], -0.5f);
    unsigned length = 0;
    sound->getLength(&length, FMOD_TIMEUNIT_PCM);
    EXPECT_EQ(length, 2u);

    struct Bad
    {
        // The structure that was just accepted is used again with only these two fields changed,
        // so the refusal must come from them: no channels, too many, a rate of 0, a negative
        // count.
        int channels, rate;
    } bad[] = {{0, 8000}, {1000, 8000}, {1, 0}, {-1, 8000}};
    for (const Bad& b : bad)
    {
        exinfo.numchannels = b.channels;
        exinfo.defaultfrequency = b.rate;
        FMOD::Sound* refused = nullptr;
        EXPECT_EQ(m_System->createSound(reinterpret_cast<const char*>(pcm16), FMOD_OPENMEMORY | FMOD_OPENRAW, &exinfo,
                                        &refused),
                  FMOD_ERR_FORMAT);
        // A refused call leaves no sound behind, so there is nothing to release.
        EXPECT_EQ(refused, nullptr);
    }
}

// Sets up its own system instead of using the fixture, because the output has to be chosen before
// the system is made. The frame count is left at its default, which the expected sizes show to be
// 1470 as well.
TEST(KitOutput, AWavOutputHoldsEveryFrameMixedWithAValidHeader)
{
    const std::string path = ::testing::TempDir() + "kit-output.wav";
    FMOD_KitOutputSettings settings;
    settings.kind = FMOD_KitOutputKind::kWavFile;
    settings.wavPath = path;
    FMOD_Kit_SetOutputSettings(settings);
    FMOD::System* system = nullptr;
    ASSERT_EQ(FMOD_System_Create(&system), FMOD_OK);
    ASSERT_EQ(system->init(100, 0, nullptr), FMOD_OK);
    for (int i = 0; i < 5; ++i)
        system->update();
    // The file is read only after the release, when the system is done with it.
    system->release();
    FMOD_Kit_SetOutputSettings(FMOD_KitOutputSettings());
    FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    unsigned char header[44];
    ASSERT_EQ(std::fread(header, 1, 44, file), 44u);
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fclose(file);
    // Puts four header bytes together, lowest first. The fields checked are the channel count at
    // 22, the rate at 24, the bits per sample at 34 and the data size at 40.
    auto u32 = [&](int at) { return unsigned(header[at] | header[at + 1] << 8 | header[at + 2] << 16 | header[at + 3] << 24); };
    EXPECT_EQ(std::string(reinterpret_cast<char*>(header), 4), "RIFF");
    EXPECT_EQ(u32(24), 44100u);
    EXPECT_EQ(header[22], 2);
    EXPECT_EQ(header[34], 16);
    // Two channels of 16 bits are 4 bytes per frame, so five updates give 29400 bytes of data and
    // a file of 29444.
    EXPECT_EQ(u32(40), 5u * 1470u * 4u);
    EXPECT_EQ(size, long(44 + 5 * 1470 * 4));
    std::remove(path.c_str());
}

TEST(KitOutput, WithoutDriversTheNoSoundOutputStillRunsTheClock)
{
    FMOD_KitOutputSettings settings;
    settings.kind = FMOD_KitOutputKind::kMemory;
    settings.driverCount = 0;
    FMOD_Kit_SetOutputSettings(settings);
    FMOD::System* system = nullptr;
    ASSERT_EQ(FMOD_System_Create(&system), FMOD_OK);
    int drivers = -1;
    system->getNumDrivers(&drivers);
    EXPECT_EQ(drivers, 0);
    // The output type is chosen before init, as the system has no driver to play to.
    ASSERT_EQ(system->setOutput(FMOD_OUTPUTTYPE_NOSOUND), FMOD_OK);
    ASSERT_EQ(system->init(100, 0, nullptr), FMOD_OK);
    system->update();
    unsigned hi = 0, lo = 0;
    system->getDSPClock(&hi, &lo);
    EXPECT_EQ(lo, 1470u);
    // The settings ask for the memory output, but the no-sound type takes its place: the clock
    // moves on while nothing is collected.
    EXPECT_TRUE(FMOD_Kit_TakeMemoryOutput(system).empty());
    system->release();
    FMOD_Kit_SetOutputSettings(FMOD_KitOutputSettings());
}

// The master group's wave read gives the last samples of its output, oldest first; a
// channel's gives what it played since its first read; a sine at the centre of a spectrum
// bin reads its amplitude in that bin and nearly nothing in the others (rectangular window).
TEST_F(KitTest, WaveAndSpectrumReadsGiveWhatAGroupOrChannelPlayedLast)
{
    FMOD::ChannelGroup* master = nullptr;
    ASSERT_EQ(m_System->getMasterChannelGroup(&master), FMOD_OK);
    // Bin 64 of a 1024-value spectrum: 64 x 44100 / 2048 Hz.
    const double binFrequency = 64.0 * 44100.0 / 2048.0;
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(m_System->playSound(-1, MakeSound(Sine(binFrequency, 44100)), false, &channel), FMOD_OK);
    channel->setVolume(0.5f);
    channel->setPan(1);  // the right side only
    std::vector<float> ownWave(300, -1.0f);
    // This early read is needed, not only checked: it is the channel's first, from which its
    // history is kept. Without it the read after the updates would have no history to return.
    ASSERT_EQ(channel->getWaveData(ownWave.data(), 300, 1), FMOD_OK);
    for (float v : ownWave)
        ASSERT_EQ(v, 0.0f);  // nothing played yet
    const std::vector<float> out = Run(3);

    std::vector<float> wave(512, -1.0f);
    ASSERT_EQ(master->getWaveData(wave.data(), 512, 1), FMOD_OK);
    // Side 1 of the last 512 of 4410 frames: i = 0 is the right sample of frame 3898 and i = 511
    // that of frame 4409, the last float in the output.
    for (size_t i = 0; i < wave.size(); ++i)
        ASSERT_EQ(wave[i], out[out.size() - 2 * 512 + 2 * i + 1]) << i;
    ASSERT_EQ(master->getWaveData(wave.data(), 512, 0), FMOD_OK);
    for (float v : wave)
        ASSERT_EQ(v, 0.0f);
    ASSERT_EQ(channel->getWaveData(ownWave.data(), 300, 1), FMOD_OK);
    // The channel's wave equals the mixed output, so it is taken after the channel's volume and
    // pan, not from the raw sound.
    for (size_t i = 0; i < ownWave.size(); ++i)
        ASSERT_EQ(ownWave[i], out[out.size() - 2 * 300 + 2 * i + 1]) << i;

    // The null pointer stands for the master group, so both sources go through the same checks.
    for (FMOD::Channel* readFrom : {static_cast<FMOD::Channel*>(nullptr), channel})
    {
        std::vector<float> spectrum(1024, -1.0f);
        const FMOD_RESULT result = readFrom != nullptr
                                       ? readFrom->getSpectrum(spectrum.data(), 1024, 1, FMOD_DSP_FFT_WINDOW_RECT)
                                       : master->getSpectrum(spectrum.data(), 1024, 1, FMOD_DSP_FFT_WINDOW_RECT);
        ASSERT_EQ(result, FMOD_OK);
        // 1024 values are computed from 2048 samples, which the 4410 mixed so far cover. The
        // sine's amplitude 1 at volume 0.5 reads 0.5.
        EXPECT_NEAR(spectrum[64], 0.5, 1e-3);
        for (size_t k = 0; k < spectrum.size(); ++k)
            if (k != 64)
                EXPECT_LT(spectrum[k], 1e-3) << k;
    }
    std::vector<float> windowed(256, -1.0f);
    ASSERT_EQ(master->getSpectrum(windowed.data(), 256, 1, FMOD_DSP_FFT_WINDOW_HANNING), FMOD_OK);
    // Only the centre bin is checked: a Hanning window spreads a sine into the bins beside it.
    EXPECT_NEAR(windowed[16], 0.5, 1e-2);  // bin 16 of 256 is the same frequency

    // Refused: no values, more than the history, a third side, a spectrum length that is not
    // a power of two from 64 to 8192, a window the kit does not know. The array stays.
    struct Refusal
    {
        bool spectrum;
        int count, side, window;
    };
    for (const Refusal& r : {Refusal{false, 0, 0, 0}, Refusal{false, 16385, 0, 0}, Refusal{false, 10, 2, 0},
                             Refusal{false, 10, -1, 0}, Refusal{true, 100, 0, 0}, Refusal{true, 32, 0, 0},
                             Refusal{true, 16384, 0, 0}, Refusal{true, 64, 2, 0}, Refusal{true, 64, 0, 6}})
    {
        // As large as the largest count asked for, so the check below can see a write at any index
        // a refused call might have touched.
        std::vector<float> kept(16385, -1.0f);
        const FMOD_RESULT result =
            r.spectrum ? master->getSpectrum(kept.data(), r.count, r.side, FMOD_DSP_FFT_WINDOW(r.window))
                       : master->getWaveData(kept.data(), r.count, r.side);
        EXPECT_EQ(result, FMOD_ERR_INVALID_PARAM) << r.spectrum << " " << r.count << " " << r.side << " " << r.window;
        EXPECT_EQ(std::count(kept.begin(), kept.end(), -1.0f), 16385);
    }
    channel->stop();
    // Reading the history needs a live channel; what was recorded cannot be fetched once the
    // channel has stopped.
    EXPECT_EQ(channel->getWaveData(ownWave.data(), 10, 0), FMOD_ERR_INVALID_HANDLE);
}

// The 3D pass keeps a channel's distance, cone, rolloff, pan and doppler while neither the
// channel's 3D settings nor the listener change. Each case changes one input after a first
// update and plays from the sound's start: the output must be exactly that of a fresh system
// given the changed settings from the start, which works everything out once.
TEST_F(KitTest, EveryChangeOfA3DInputMixesAsAFreshSystemWithTheChangedSettings)
{
    struct Case
    {
        const char* what;
        // Plain function pointers, so the lambdas capture nothing; the vectors they share are
        // static for that reason.
        void (*change)(FMOD::System*, FMOD::Channel*);
    };
    // Passing null for a vector leaves that part as it was, so a case can change the position, the
    // velocity or the direction alone.
    static const FMOD_VECTOR kMoved = {-2, 1, 5}, kFast = {0, 0, -40}, kTurned = {1, 0, 0};
    const Case cases[] = {
        {"nothing", [](FMOD::System*, FMOD::Channel*) {}},
        {"the same place again", [](FMOD::System*, FMOD::Channel* c) {
             const FMOD_VECTOR place = {3, 0, 4}, still = {0, 0, 0};
             c->set3DAttributes(&place, &still);
         }},
        {"the listener moves", [](FMOD::System* s, FMOD::Channel*) {
             s->set3DListenerAttributes(0, &kMoved, nullptr, nullptr, nullptr);
         }},
        {"the listener speeds up", [](FMOD::System* s, FMOD::Channel*) {
             s->set3DListenerAttributes(0, nullptr, &kFast, nullptr, nullptr);
         }},
        {"the listener turns", [](FMOD::System* s, FMOD::Channel*) {
             s->set3DListenerAttributes(0, nullptr, nullptr, &kTurned, nullptr);
         }},
        {"the channel moves", [](FMOD::System*, FMOD::Channel* c) { c->set3DAttributes(&kMoved, nullptr); }},
        {"the channel speeds up", [](FMOD::System*, FMOD::Channel* c) { c->set3DAttributes(nullptr, &kFast); }},
        {"the distances", [](FMOD::System*, FMOD::Channel* c) { c->set3DMinMaxDistance(2, 3); }},
        {"the cone", [](FMOD::System*, FMOD::Channel* c) { c->set3DConeSettings(30, 90, 0.25f); }},
        {"the spread", [](FMOD::System*, FMOD::Channel* c) { c->set3DSpread(120); }},
        {"the doppler level", [](FMOD::System*, FMOD::Channel* c) { c->set3DDopplerLevel(3); }},
        {"the system's 3D settings", [](FMOD::System* s, FMOD::Channel*) { s->set3DSettings(2, 0.5f, 3); }},
        {"a rolloff callback", [](FMOD::System* s, FMOD::Channel*) {
             s->set3DRolloffCallback([](FMOD::Channel*, float distance) { return 0.5f / distance; });
         }},
        {"made 2D, the listener moved, made 3D", [](FMOD::System* s, FMOD::Channel* c) {
             // The listener moves while the channel is 2D and its 3D values are not in use. On the
             // way back to 3D the values kept from before the move must not be taken up again.
             c->setMode(FMOD_2D);
             s->update();
             s->set3DListenerAttributes(0, &kMoved, nullptr, nullptr, nullptr);
             s->update();
             c->setMode(FMOD_3D);
         }},
    };
    // The ramp runs from 0.5 to just under 1, so it has no silent stretch, and a changed read
    // speed gives other samples just as a changed gain does.
    std::vector<float> ramp(8000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = 0.5f + float(i) / 16000.0f;
    // A channel off the listener's axis, coming closer, with the listener moving.
    auto start = [&](FMOD::System* system, FMOD::Sound* sound) {
        // The channel is 5 units away and to the right, and the listener moves forward at 5, so
        // distance, pan and doppler all have a part in the first result.
        const FMOD_VECTOR origin = {0, 0, 0}, towards = {0, 0, 5}, forward = {0, 0, 1}, up = {0, 1, 0};
        const FMOD_VECTOR place = {3, 0, 4}, still = {0, 0, 0};
        system->set3DListenerAttributes(0, &origin, &towards, &forward, &up);
        FMOD::Channel* channel = nullptr;
        EXPECT_EQ(system->playSound(-1, sound, false, &channel), FMOD_OK);
        channel->set3DAttributes(&place, &still);
        channel->set3DMinMaxDistance(1, 100);
        // Looping keeps the channel alive through the extra updates that one of the cases runs.
        channel->setMode(FMOD_LOOP_NORMAL);
        return channel;
    };
    auto makeSound = [&](FMOD::System* system) {
        FMOD_CREATESOUNDEXINFO exinfo;
        std::memset(&exinfo, 0, sizeof(exinfo));
        exinfo.cbsize = 124;
        exinfo.length = unsigned(ramp.size() * sizeof(float));
        exinfo.numchannels = 1;
        exinfo.defaultfrequency = 44100;
        exinfo.format = FMOD_SOUND_FORMAT_PCMFLOAT;
        FMOD::Sound* sound = nullptr;
        EXPECT_EQ(system->createSound(reinterpret_cast<const char*>(ramp.data()),
                                      FMOD_3D | FMOD_3D_CUSTOMROLLOFF | FMOD_OPENMEMORY | FMOD_OPENRAW, &exinfo, &sound),
                  FMOD_OK);
        return sound;
    };
    for (const Case& c : cases)
    {
        // The system under test: one update with the first settings, then the change.
        FMOD::System* kept = nullptr;
        ASSERT_EQ(FMOD_System_Create(&kept), FMOD_OK);
        ASSERT_EQ(kept->init(100, 0, nullptr), FMOD_OK);
        FMOD::Sound* keptSound = makeSound(kept);
        FMOD::Channel* channel = start(kept, keptSound);
        // This first update is what gives the system 3D values to keep; without it both systems
        // would work from the changed settings alone and the comparison would prove nothing.
        kept->update();
        c.change(kept, channel);
        // Back to the first sample, so that both systems play the same stretch of the ramp
        // although this one has already mixed an update.
        channel->setPosition(0, FMOD_TIMEUNIT_PCM);
        // Throws away what was mixed so far, which leaves the next take with one update only.
        FMOD_Kit_TakeMemoryOutput(kept);
        kept->update();
        const std::vector<float> changed = FMOD_Kit_TakeMemoryOutput(kept);
        // Starts at -1, as does the fresh one's, and is compared separately because it reports the
        // channel's level directly.
        float keptAudibility = -1;
        channel->getAudibility(&keptAudibility);

        // The fresh system: the changed settings before its first update.
        FMOD::System* fresh = nullptr;
        ASSERT_EQ(FMOD_System_Create(&fresh), FMOD_OK);
        ASSERT_EQ(fresh->init(100, 0, nullptr), FMOD_OK);
        FMOD::Sound* freshSound = makeSound(fresh);
        FMOD::Channel* freshChannel = start(fresh, freshSound);
        c.change(fresh, freshChannel);
        freshChannel->setPosition(0, FMOD_TIMEUNIT_PCM);
        // Needed here too: the 2D case runs updates inside its change.
        FMOD_Kit_TakeMemoryOutput(fresh);
        fresh->update();
        const std::vector<float> expected = FMOD_Kit_TakeMemoryOutput(fresh);
        float freshAudibility = -1;
        freshChannel->getAudibility(&freshAudibility);

        // Must hold before the comparison below, which reads as many bytes from both.
        ASSERT_EQ(changed.size(), expected.size()) << c.what;
        // Compares the bits, without tolerance: the kept values must give the very same arithmetic
        // results as the fresh ones.
        EXPECT_EQ(std::memcmp(changed.data(), expected.data(), changed.size() * sizeof(float)), 0) << c.what;
        EXPECT_EQ(keptAudibility, freshAudibility) << c.what;
        // The case is seen in the output at all: the channel is heard.
        EXPECT_GT(std::fabs(expected[2 * 100]) + std::fabs(expected[2 * 100 + 1]), 0.0f) << c.what;
        // These sounds are not in m_Sounds, so each case releases its own, before the systems they
        // belong to.
        keptSound->release();
        freshSound->release();
        kept->release();
        fresh->release();
    }
}

// The rolloff callback's getUserData on the channel it is asked about is answered from the
// slot the 3D pass holds: it must answer as the call does anywhere else, for its own channel,
// for its channel after the callback stopped it, for another channel and for a null pointer.
TEST_F(KitTest, TheRolloffCallbackReadsUserDataAsEveryOtherCallerDoes)
{
    struct Seen
    {
        FMOD_RESULT result = FMOD_OK;
        void* data = nullptr;
    };
    enum Ask
    {
        kOwn,
        kOwnAfterStop,
        kOther,
        kNullPointer
    };
    // Statics, because the callback cannot capture. The test writes ask before each update and
    // reads seen and calls after it.
    static Ask ask = kOwn;
    static FMOD::Channel* other = nullptr;
    static Seen seen;
    static int calls = 0;
    m_System->set3DRolloffCallback([](FMOD::Channel* channel, float) {
        ++calls;
        // Cleared on each call, so a getUserData that wrote nothing leaves a null pointer and not
        // the previous case's data.
        seen = Seen();
        switch (ask)
        {
        case kOwn: seen.result = channel->getUserData(&seen.data); break;
        case kOwnAfterStop:
            // Ends the very channel the callback was called for, so its handle must already be
            // invalid on the next line, still inside the callback.
            channel->stop();
            seen.result = channel->getUserData(&seen.data);
            break;
        case kOther: seen.result = other->getUserData(&seen.data); break;
        case kNullPointer: seen.result = channel->getUserData(nullptr); break;
        }
        return 1.0f;
    });
    static int ownData = 0, otherData = 0;
    FMOD::Sound* flat = MakeSound(Constant(1, 44100));
    FMOD::Sound* spatial = MakeSound(Constant(1, 44100), 44100, 1, FMOD_3D | FMOD_3D_CUSTOMROLLOFF);
    // A 2D sound, played paused: it gives a live handle with data of its own but causes no
    // callback, so calls still counts one per update.
    ASSERT_EQ(m_System->playSound(-1, flat, true, &other), FMOD_OK);
    other->setUserData(&otherData);
    struct Case
    {
        Ask ask;
        FMOD_RESULT result;
        void* data;
    } cases[] = {
        {kOwn, FMOD_OK, &ownData},
        {kOwnAfterStop, FMOD_ERR_INVALID_HANDLE, nullptr},
        {kOther, FMOD_OK, &otherData},
        {kNullPointer, FMOD_ERR_INVALID_PARAM, nullptr},
    };
    for (const Case& c : cases)
    {
        FMOD::Channel* channel = nullptr;
        ASSERT_EQ(m_System->playSound(-1, spatial, false, &channel), FMOD_OK);
        channel->setUserData(&ownData);
        ask = c.ask;
        // Reset for each case, so a callback that was not made, which would leave the old answer
        // in seen, fails the count.
        calls = 0;
        Run(1);
        EXPECT_EQ(calls, 1) << int(c.ask);
        EXPECT_EQ(seen.result, c.result) << int(c.ask);
        EXPECT_EQ(seen.data, c.data) << int(c.ask);
        // Outside the callback the same handle answers the same.
        void* data = nullptr;
        EXPECT_EQ(channel->getUserData(&data), c.ask == kOwnAfterStop ? FMOD_ERR_INVALID_HANDLE : FMOD_OK);
        channel->stop();
    }
    m_System->set3DRolloffCallback(nullptr);
}

// The 3D pass works every channel out before it asks the callbacks, and works a channel out
// again when an earlier channel's callback changed it: the later channel's callback gets the
// distance of its new place in the same update, as if the channels were taken one by one.
TEST_F(KitTest, AChannelMovedByAnEarlierChannelsCallbackIsAskedAboutItsNewPlace)
{
    // The two handles are static so that the callback, which cannot capture, can tell which
    // channel it is asked about.
    static FMOD::Channel* first = nullptr;
    static FMOD::Channel* second = nullptr;
    static float secondDistance = -1;
    m_System->set3DRolloffCallback([](FMOD::Channel* channel, float distance) {
        // Moves the other channel from distance 2 to 8 while the pass is under way, after that
        // channel was worked out for the first time but before its own callback.
        if (channel == first)
        {
            const FMOD_VECTOR far = {0, 0, 8};
            second->set3DAttributes(&far, nullptr);
        }
        else if (channel == second)
            secondDistance = distance;
        return 1.0f / distance;
    });
    FMOD::Sound* sound = MakeSound(Constant(1, 44100), 44100, 1, FMOD_3D | FMOD_3D_CUSTOMROLLOFF);
    const FMOD_VECTOR near = {0, 0, 2};
    ASSERT_EQ(m_System->playSound(-1, sound, false, &first), FMOD_OK);
    ASSERT_EQ(m_System->playSound(-1, sound, false, &second), FMOD_OK);
    int firstIndex = -1, secondIndex = -1;
    first->getIndex(&firstIndex);
    second->getIndex(&secondIndex);
    // The test only makes sense if the moving channel comes earlier in the pass, so the order of
    // the slots is checked rather than assumed.
    ASSERT_LT(firstIndex, secondIndex);
    first->set3DAttributes(&near, nullptr);
    second->set3DAttributes(&near, nullptr);
    Run(1);
    // A distance of 2 here would mean the second channel was asked about with the values worked
    // out before it moved.
    EXPECT_EQ(secondDistance, 8.0f);
    float audibility = -1;
    second->getAudibility(&audibility);
    // 1 / 8 from the callback at full volume; the old place would give 0.5, which is what the
    // first channel, still at distance 2, reads below.
    EXPECT_EQ(audibility, 0.125f);
    first->getAudibility(&audibility);
    EXPECT_EQ(audibility, 0.5f);
    m_System->set3DRolloffCallback(nullptr);
}

// The audio manager's set-up, scheduling, pause, volume and rolloff over the kit.
#include "Runtime/Audio/AudioTestSupport.h"

#include "Common/LogCapture.h"
#include "Runtime/Misc/PlayerHooks.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
// The kit's text for FMOD_ERR_INJECTED. The trailing space belongs to it, because the log messages
// are compared whole.
const char kInjected[] = "The call was made to fail by a test. ";

std::vector<float> Constant(float value, size_t frames)
{
    return std::vector<float>(frames, value);
}

// The first frame (from the output's start) whose sample on a side is not zero, or -1.
long FirstSound(const std::vector<float>& stereo, int side)
{
    // Samples are interleaved, left at 2 * i and right at 2 * i + 1, with side 0 for left and 1
    // for right. The comparison with zero is exact, so silence has to be true zeros and not merely
    // quiet.
    for (size_t i = 0; i < stereo.size() / 2; ++i)
        if (stereo[2 * i + size_t(side)] != 0.0f)
            return long(i);
    return -1;
}

// The full trace of a default set-up, compared as a whole, so one more or one fewer call fails the
// test. Neither setOutput nor setDSPBufferSize appears, as they are made only without drivers or
// with a buffer size set. Three groups are created but only two are added to a parent, and the
// third is the ignore-volume group.
const std::vector<std::string> kSetUpOrder = {
    "FMOD_Debug_SetLevel", "FMOD_System_Create", "System::getNumDrivers", "System::getDriver",
    "System::getDriverCaps", "System::setSpeakerMode", "System::init", "System::setStreamBufferSize",
    "System::setCallback", "System::set3DRolloffCallback", "System::getMasterChannelGroup",
    "System::createChannelGroup", "System::createChannelGroup", "System::createChannelGroup",
    "ChannelGroup::addGroup", "ChannelGroup::addGroup",
    // Awake, after the set-up.
    "System::getMasterChannelGroup", "System::set3DSettings"};
}

// The fixture adds nothing to AudioTest. Its own type gives these tests a suite name separate from
// the other audio tests.
class AudioManagerTest : public AudioTest
{
};

TEST_F(AudioManagerTest, SetsUpTheSystemInOrderAndRoutesTheGroups)
{
    // Emptying the trace first keeps calls made before the manager exists out of the comparison.
    FMOD_Kit_TakeCallTrace();
    AudioManager& manager = MakeAwakeManager();
    EXPECT_EQ(FMOD_Kit_TakeCallTrace(), kSetUpOrder);
    ASSERT_NE(manager.GetFMODSystem(), nullptr);
    FMOD::ChannelGroup* parent = nullptr;
    manager.GetEffectsGroup()->getParentGroup(&parent);
    EXPECT_EQ(parent, manager.GetMasterGroup());
    manager.GetBypassEffectsGroup()->getParentGroup(&parent);
    EXPECT_EQ(parent, manager.GetMasterGroup());
    // The variable still holds the master group from the check before, so a null here must have
    // been written by the kit.
    manager.GetIgnoreVolumeGroup()->getParentGroup(&parent);
    EXPECT_EQ(parent, nullptr);
    EXPECT_EQ(manager.GetActiveSpeakerMode(), 2);
}

// Each step's failure, one at a time: its message with the kit's text, in its log mode; the
// set-up stops (or, for the speaker mode, goes on) and nothing crashes afterwards.
TEST_F(AudioManagerTest, EachFailingSetUpCallLogsItsMessageAndTheKitsText)
{
    struct Case
    {
        const char* call;
        int skip;  // earlier calls of the same name that succeed
        const char* message;
        int logType;
        // True when the effects and bypass groups both exist at the end. Only a refused speaker
        // mode allows that, and it is also the only case logged as a warning.
        bool completes;
    } cases[] = {
        {"FMOD_System_Create", 0, "FMOD failed to initialize ... ", kLogTypeError, false},
        {"System::getDriverCaps", 0, "FMOD failed to get driver capabilities ... ", kLogTypeError, false},
        {"System::setSpeakerMode", 0, "FMOD failed to set speaker mode ... ", kLogTypeWarning, true},
        {"System::init", 0, "FMOD failed to initialize ... ", kLogTypeError, false},
        {"System::setStreamBufferSize", 0, "FMOD failed to initialize ... ", kLogTypeError, false},
        {"System::setCallback", 0, "FMOD failed to setup system callbacks ... ", kLogTypeError, false},
        {"System::set3DRolloffCallback", 0, "FMOD failed to setup channel callbacks ... ", kLogTypeError, false},
        {"System::getMasterChannelGroup", 0, "FMOD failed to setup channel groups ... ", kLogTypeError, false},
        {"System::createChannelGroup", 0, "FMOD failed to setup channel groups ... ", kLogTypeError, false},
        {"System::createChannelGroup", 2, "FMOD failed to setup channel groups ... ", kLogTypeError, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.call) + " " + std::to_string(c.skip));
        // Failures that an earlier case queued but never used would otherwise hit this one.
        FMOD_Kit_ClearFailures();
        LogCapture log;
        // The manager is made but not yet awake, which leaves room to queue the failure before the
        // set-up starts.
        AudioManager& manager = MakeManager();
        if (c.skip == 0)
            FMOD_Kit_FailCall(c.call, FMOD_ERR_INJECTED);
        else
        {
            // The earlier calls of the name are let through (an injected success), then one fails.
            for (int i = 0; i < c.skip; ++i)
                FMOD_Kit_FailCall(c.call, FMOD_OK);
            FMOD_Kit_FailCall(c.call, FMOD_ERR_INJECTED);
        }
        manager.Awake(kDefaultAwakeFromLoad);
        // This is an assertion that ends the test, because the entry at index 0 is read straight
        // after it. It also shows that one failure logs one message and not a chain of them.
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Entries()[0].message, std::string(c.message) + kInjected);
        EXPECT_EQ(log.Entries()[0].logType, c.logType);
        EXPECT_EQ(manager.GetLastErrorString(), kInjected);
        EXPECT_EQ(manager.GetLastFMODErrorResult(), FMOD_ERR_INJECTED);
        EXPECT_EQ(manager.GetEffectsGroup() != nullptr && manager.GetBypassEffectsGroup() != nullptr, c.completes);
        // Whatever was made stays usable or is left alone.
        manager.SetVolume(0.5f);
        // Updates and both directions of pausing are run on the manager as the failure left it,
        // possibly without groups or a working system. The check is simply that these calls
        // return.
        manager.FixedUpdate();
        manager.Update();
        manager.SetPause(2);
        manager.SetPause(0);
        // Each case takes its manager down, so the next one starts its set-up from the beginning.
        DestroyManager();
    }
}

TEST_F(AudioManagerTest, ASetupFailureOfTheNoSoundOutputAndOfTheDSPBufferStopsTheSetUp)
{
    // Having no drivers is what makes the set-up call setOutput at all, so the injected failure
    // has something to hit.
    m_Settings.driverCount = 0;
    {
        LogCapture log;
        AudioManager& manager = MakeManager();
        FMOD_Kit_FailCall("System::setOutput", FMOD_ERR_INJECTED);
        manager.Awake(kDefaultAwakeFromLoad);
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Entries()[0].message, std::string("FMOD failed to initialize nosound device... ") + kInjected);
        DestroyManager();
    }
    // The driver is put back so that the second half takes the ordinary path and reaches the
    // buffer size call.
    m_Settings.driverCount = 1;
    LogCapture log;
    AudioManager& manager = MakeManager();
    // A size other than zero is needed here, because with zero the set-up leaves out
    // setDSPBufferSize and the queued failure would never be met.
    manager.SetDSPBufferSize(512);
    FMOD_Kit_FailCall("System::setDSPBufferSize", FMOD_ERR_INJECTED);
    manager.Awake(kDefaultAwakeFromLoad);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, std::string("FMOD failed to set DSP Buffer size ... ") + kInjected);
    // The groups are made later in the set-up, so a null group shows that it stopped at the buffer
    // size.
    EXPECT_EQ(manager.GetEffectsGroup(), nullptr);
}

TEST_F(AudioManagerTest, WithoutDriversTheNoSoundOutputServesAndSetUpCompletes)
{
    m_Settings.driverCount = 0;
    LogCapture log;
    AudioManager& manager = MakeAwakeManager();
    EXPECT_EQ(log.Count(), 0u);
    // Starting from a different output type means a call that writes nothing cannot look like the
    // expected one.
    FMOD_OUTPUTTYPE output = FMOD_OUTPUTTYPE_AUTODETECT;
    manager.GetFMODSystem()->getOutput(&output);
    EXPECT_EQ(output, FMOD_OUTPUTTYPE_NOSOUND);
    EXPECT_NE(manager.GetEffectsGroup(), nullptr);
    manager.Update();
}

TEST_F(AudioManagerTest, TheSpeakerModeFollowsTheDriverUnlessItIsTheSurroundEncoder)
{
    struct Case
    {
        // The kit gets the lower of the setting and the driver's mode, except that 7 is passed on
        // as it is: a setting of 5 with a driver at 2 gives 2, while 7 with the same driver gives
        // 7.
        int setting, driver, kit;
    } cases[] = {{5, 2, 2}, {7, 2, 7}, {1, 2, 1}, {2, 5, 2}};
    for (const Case& c : cases)
    {
        m_Settings.driverSpeakerMode = c.driver;
        AudioManager& manager = MakeManager();
        manager.SetDefaultSpeakerMode(c.setting);
        manager.Awake(kDefaultAwakeFromLoad);
        FMOD_SPEAKERMODE kit = -1;
        manager.GetFMODSystem()->getSpeakerMode(&kit);
        EXPECT_EQ(kit, c.kit) << c.setting;
        // The active mode is the setting that was asked for, not the mode the kit ended up with:
        // for the first case it is 5 while the kit runs at 2. Comparing with the kit's mode
        // instead would make every later awake set up again.
        EXPECT_EQ(manager.GetActiveSpeakerMode(), c.setting);
        EXPECT_EQ(manager.GetDriverSpeakerMode(), c.driver);
        // A second awake finds the active mode equal to the setting: no new set-up.
        FMOD_Kit_TakeCallTrace();
        manager.Awake(kDefaultAwakeFromLoad);
        for (const std::string& call : FMOD_Kit_TakeCallTrace())
            EXPECT_NE(call, "System::init");
        DestroyManager();
    }
}

TEST_F(AudioManagerTest, ADSPBufferSizeOfZeroKeepsTheKitsOwn)
{
    for (int size : {0, 512})
    {
        FMOD_Kit_TakeCallTrace();
        AudioManager& manager = MakeManager();
        manager.SetDSPBufferSize(size);
        manager.Awake(kDefaultAwakeFromLoad);
        const std::vector<std::string> trace = FMOD_Kit_TakeCallTrace();
        // Zero means that the call is not made at all, rather than made with a zero.
        EXPECT_EQ(std::count(trace.begin(), trace.end(), "System::setDSPBufferSize"), size == 0 ? 0 : 1);
        unsigned length = 0;
        int count = 0;
        manager.GetFMODSystem()->getDSPBufferSize(&length, &count);
        // 1024 is the kit's own length when nobody sets one.
        EXPECT_EQ(length, size == 0 ? 1024u : 512u);
        DestroyManager();
    }
}

TEST_F(AudioManagerTest, BadStoredSettingsAreRefusedByTheKitAndLogged)
{
    struct Case
    {
        int speakerMode;
        int dspBuffer;
        float doppler, rolloff;
        const char* message;
    } cases[] = {
        // Above the driver's mode it never reaches the kit: the driver's is used.
        {9, 0, 1, 1, nullptr},
        {-1, 0, 1, 1, "FMOD failed to set speaker mode ... A parameter is out of range or not a number. "},
        {2, -5, 1, 1, "FMOD failed to set DSP Buffer size ... A parameter is out of range or not a number. "},
        {2, 1 << 30, 1, 1, "FMOD failed to set DSP Buffer size ... A parameter is out of range or not a number. "},
        {2, 0, std::nanf(""), 1, "FMOD failed to set 3D settings ... A parameter is out of range or not a number. "},
        {2, 0, 1, INFINITY, "FMOD failed to set 3D settings ... A parameter is out of range or not a number. "},
    };
    // All four settings are stored before Awake, which is the step that hands them to the kit.
    for (const Case& c : cases)
    {
        LogCapture log;
        AudioManager& manager = MakeManager();
        // The cut to the driver's mode works only from above. So 9 is replaced without a message,
        // while -1 passes through and is refused by the kit.
        manager.SetDefaultSpeakerMode(c.speakerMode);
        manager.SetDSPBufferSize(c.dspBuffer);
        manager.SetDopplerFactor(c.doppler);
        manager.SetRolloffScale(c.rolloff);
        manager.Awake(kDefaultAwakeFromLoad);
        if (c.message == nullptr)
            EXPECT_EQ(log.Count(), 0u);
        else
            EXPECT_EQ(log.CountContaining(c.message), 1u) << c.message << " " << (log.Count() ? log.Entries()[0].message : "");
        // A refused buffer size stops the set-up, so the system is checked for null before it is
        // asked for its settings.
        if (manager.GetFMODSystem() != nullptr)
        {
            float doppler = 0, distance = 0, rolloff = 0;
            manager.GetFMODSystem()->get3DSettings(&doppler, &distance, &rolloff);
            // The kit must keep its earlier finite settings when it refuses a NaN or an infinity,
            // or the bad value would spread into every later distance calculation.
            EXPECT_TRUE(std::isfinite(doppler) && std::isfinite(rolloff));
        }
        manager.Update();
        DestroyManager();
    }
}

TEST_F(AudioManagerTest, VolumeSetBeforeTheSystemExistsIsLost)
{
    AudioManager& manager = MakeManager();
    manager.SetVolume(0.3f);
    // The getter answers 1 while there is no system, and the value just given is not stored for
    // later either, as the same check after Awake shows.
    EXPECT_EQ(manager.GetVolume(), 1);
    manager.Awake(kDefaultAwakeFromLoad);
    EXPECT_EQ(manager.GetVolume(), 1);
    manager.SetVolume(0.3f);
    EXPECT_FLOAT_EQ(manager.GetVolume(), 0.3f);
    float master = 0;
    // The volume lives in the master group of the kit, so it is read there as well as through the
    // manager.
    manager.GetMasterGroup()->getVolume(&master);
    EXPECT_FLOAT_EQ(master, 0.3f);
}

// Two sources played in one frame with delays 0 and 44100 start in the next update, exactly
// 44100 samples apart; one paused between its play and that update stays silent.
TEST_F(AudioManagerTest, ScheduledSourcesStartOnTheDSPClockOfTheNextUpdate)
{
    AudioManager& manager = MakeAwakeManager();
    AudioClip& clip = MakeClip(Constant(0.5f, 44100 * 3));
    AudioSource& now = MakeSource(&clip);
    AudioSource& later = MakeSource(&clip);
    AudioSource& paused = MakeSource(&clip);
    // Panning the two sources fully apart gives each its own output side, so each start can be
    // timed by itself in one recording.
    now.SetPan(-1);
    later.SetPan(1);
    manager.Update();  // one frame of silence first: the clock is at 1470
    // The silent frame is thrown away, so index 0 of the later output is the first frame of the
    // update after Play. A start counted from clock 0 rather than from that update would show up
    // as a shift.
    TakeOutput();
    now.Play(0);
    later.Play(44100);
    paused.Play(0);
    paused.Pause();
    // A source counts as playing from the moment of Play, although its sound is still only
    // scheduled.
    EXPECT_TRUE(now.IsPlaying());
    EXPECT_TRUE(later.IsPlaying());
    // The paused source stays in the list as well. It is taken off by the next update with the
    // others but keeps its channel paused.
    EXPECT_EQ(manager.GetScheduledSources().size(), 3);
    // 32 updates give 47040 frames, enough to pass the delayed start at 44100. Thirty would end
    // exactly on it and show nothing.
    for (int i = 0; i < 32; ++i)
        manager.Update();
    const std::vector<float> out = TakeOutput();
    EXPECT_EQ(FirstSound(out, 0), 0);
    EXPECT_EQ(FirstSound(out, 1), 44100);
    // Right-hand sample of frame 44100, the first one of the delayed source. Any share from the
    // paused source would raise it above 0.5.
    EXPECT_FLOAT_EQ(out[2 * 44100 + 1], 0.5f);  // the paused one adds nothing
    EXPECT_TRUE(manager.GetScheduledSources().empty());
    unsigned hi = 0, lo = 0;
    later.GetChannel()->getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &hi, &lo);
    bool isPaused = false;
    paused.GetChannel()->getPaused(&isPaused);
    EXPECT_TRUE(isPaused);
}

TEST_F(AudioManagerTest, AStartBeyondTheLowWordCarriesIntoTheHighWord)
{
    AudioManager& manager = MakeAwakeManager();
    AudioClip& clip = MakeClip(Constant(0.5f, 100));
    manager.Update();  // clock 1470
    AudioSource& source = MakeSource(&clip);
    // The delay is 2^32 - 16. Added to the clock of 1470 it makes 2^32 + 1454, so the high word
    // becomes 1 and the low word 1454, which is 1470 - 16. Adding to the low word alone would lose
    // the carry and start the sound far too early.
    source.Play(0xFFFFFFF0ull);
    // Read what the update gives the channel before the kit starts it.
    FMOD::Channel* channel = source.GetChannel();
    FMOD::System* system = manager.GetFMODSystem();
    // The clock comes in two words, and the DSP is locked while they are read so that it cannot
    // move on in between.
    system->lockDSP();
    unsigned hi = 0, lo = 0;
    system->getDSPClock(&hi, &lo);
    system->unlockDSP();
    ASSERT_EQ(lo, 1470u);
    manager.Update();
    channel->getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &hi, &lo);
    EXPECT_EQ(hi, 1u);
    EXPECT_EQ(lo, 1470u - 16u);
}

TEST_F(AudioManagerTest, PauseTwoThenZeroResumesExactlyTheSourcesThatWerePlaying)
{
    AudioManager& manager = MakeAwakeManager();
    AudioClip& clip = MakeClip(Constant(0.5f, 44100 * 3));
    AudioSource& a = MakeSource(&clip);
    AudioSource& b = MakeSource(&clip);
    AudioSource& idle = MakeSource(&clip);
    a.Play(0);
    b.Play(0);
    manager.Update();
    // Index 10 is the left sample of frame 5. Two sources of 0.5 add up to 1.0 there, which makes
    // the number of sounding sources readable from one sample.
    EXPECT_FLOAT_EQ(TakeOutput()[10], 1.0f);
    // A pause of 1 sets the flag that GetPause reports but leaves the playing channels running and
    // the paused list empty. Only 2 stops them.
    manager.SetPause(1);
    EXPECT_TRUE(manager.GetPause());
    EXPECT_EQ(manager.GetPausedSources().size(), 0);
    bool paused = true;
    a.GetChannel()->getPaused(&paused);
    EXPECT_FALSE(paused);

    manager.SetPause(2);
    // The idle source was never played, so it is not on the list and cannot be started by the
    // resume.
    EXPECT_EQ(manager.GetPausedSources().size(), 2);
    a.GetChannel()->getPaused(&paused);
    EXPECT_TRUE(paused);
    b.Stop();  // leaves the paused list
    EXPECT_EQ(manager.GetPausedSources().size(), 1);
    manager.Update();
    EXPECT_EQ(TakeOutput()[10], 0.0f);

    // Lifting the pause restarts what is still on the list. Source b was stopped during the pause,
    // so only a comes back and the level ends at 0.5 instead of 1.0.
    manager.SetPause(0);
    EXPECT_FALSE(manager.GetPause());
    EXPECT_TRUE(manager.GetPausedSources().empty());
    EXPECT_EQ(manager.GetSources().size(), 1);
    a.GetChannel()->getPaused(&paused);
    EXPECT_FALSE(paused);
    EXPECT_EQ(b.GetChannel(), nullptr);
    EXPECT_EQ(idle.GetChannel(), nullptr);
    manager.Update();
    EXPECT_FLOAT_EQ(TakeOutput()[10], 0.5f);
}

// The gain by distance, as the kit asks for it.
TEST_F(AudioManagerTest, TheRolloffCallbackFollowsTheSourcesModeAndDistances)
{
    AudioManager& manager = MakeAwakeManager();
    AudioClip& clip = MakeClip(Constant(0.5f, 1000), true);
    struct Case
    {
        int mode;
        // Mode 0 at scale 1 gives minimum / distance, so 1 / 10 = 0.1, and 2 / 1 = 2 inside the
        // minimum. With minimum 1 and scale 2 at distance 10 it is 1 / (1 + 2 * 9) = 1 / 19. Mode
        // 1 gives (maximum - distance) / (maximum - minimum), not cut off at zero: (10 - 20) / 10
        // = -1. Equal distances give 1, avoiding a division by zero. Mode 2 reads the curve, and
        // an unknown mode such as 7 gives 1.
        float minDistance, maxDistance, scale, distance, gain;
    } cases[] = {
        {0, 1, 500, 1, 10, 0.1f},  {0, 1, 500, 2, 10, 1.0f / 19.0f}, {0, 2, 500, 1, 1, 2.0f},
        {1, 5, 5, 1, 3, 1.0f},     {1, 5, 5, 1, 30, 1.0f},           {1, 0, 10, 1, 5, 0.5f},
        {1, 0, 10, 1, 20, -1.0f},  {2, 1, 500, 1, 80, 0.25f},        {2, 1, 500, 1, 25, 0.625f},
        {7, 1, 500, 1, 10, 1.0f},
    };
    for (const Case& c : cases)
    {
        AudioSource& source = MakeSource(&clip);
        source.SetRolloffMode(c.mode);
        source.SetMinDistance(c.minDistance);
        source.SetMaxDistance(c.maxDistance);
        manager.SetRolloffScale(c.scale);
        AnimationCurve& curve = source.GetCustomRolloffCurve();
        // Keys (0, 1) and (50, 0.25) with straight slopes.
        KeyframeTpl<float> keys[2] = {KeyframeTpl<float>(0, 1), KeyframeTpl<float>(50, 0.25f)};
        // The slope equals the drop between the keys, so the curve is a straight line: at 25 it
        // gives 1 - 0.75 / 2 = 0.625. Beyond the last key, as at 80, it holds 0.25.
        keys[0].outSlope = keys[1].inSlope = -0.75f / 50;
        keys[0].inSlope = keys[0].outSlope;
        keys[1].outSlope = keys[1].inSlope;
        curve.Assign(keys, keys + 2);
        source.Play(0);
        ASSERT_NE(source.GetChannel(), nullptr);
        // The callback is called directly, without an update, so only its own calculation is
        // tested. It has nothing but the channel to find the source by.
        EXPECT_NEAR(AudioManager::RolloffCallback(source.GetChannel(), c.distance), c.gain, 1e-6f)
            << c.mode << " " << c.distance;
        source.Stop();
    }
    // A channel without user data, and a stale one, give nothing.
    FMOD::Channel* bare = manager.PlayFMODSound(clip.GetSound(), true);
    EXPECT_EQ(AudioManager::RolloffCallback(bare, 1), 0.0f);
    // After the stop the handle is stale, and the callback must cope with it rather than follow it
    // to a source.
    bare->stop();
    EXPECT_EQ(AudioManager::RolloffCallback(bare, 1), 0.0f);
}

TEST_F(AudioManagerTest, OneShotsReachTheRolloffCallbackThroughTheirTaggedRecord)
{
    AudioManager& manager = MakeAwakeManager();
    AudioClip& clip = MakeClip(Constant(0.5f, 44100), true);
    AudioSource& source = MakeSource(&clip);
    source.SetMinDistance(2);
    source.PlayOneShot(clip, 1);
    ASSERT_EQ(source.GetOneShots().size(), 1u);
    // The channel comes from the one-shot's record, yet the gain uses the source's minimum
    // distance: 2 / 8 = 0.25.
    EXPECT_FLOAT_EQ(AudioManager::RolloffCallback(source.GetOneShots()[0]->channel, 8), 0.25f);
    (void)manager;
}

TEST_F(AudioManagerTest, TheSystemCallbackSelectsTheFirstDriverOnADeviceChange)
{
    AudioManager& manager = MakeAwakeManager();
    // A callback type other than the device change is answered with FMOD_OK and nothing more is
    // asked of it here.
    EXPECT_EQ(AudioManager::SystemCallback(manager.GetFMODSystem(), FMOD_SYSTEM_CALLBACKTYPE(3), nullptr, nullptr), FMOD_OK);
    // The trace is emptied so that the comparison below sees only the calls made for the device
    // change.
    FMOD_Kit_TakeCallTrace();
    EXPECT_EQ(AudioManager::SystemCallback(manager.GetFMODSystem(), FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED, nullptr,
                                           nullptr),
              FMOD_OK);
    const std::vector<std::string> trace = FMOD_Kit_TakeCallTrace();
    EXPECT_EQ(trace, (std::vector<std::string>{"System::getNumDrivers", "System::setDriver"}));
    LogCapture log;
    FMOD_Kit_FailCall("System::setDriver", FMOD_ERR_INJECTED);
    // The kit's error is both logged and returned to the caller, not swallowed by the callback.
    EXPECT_EQ(AudioManager::SystemCallback(manager.GetFMODSystem(), FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED, nullptr,
                                           nullptr),
              FMOD_ERR_INJECTED);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, std::string("FMOD failed to initialize default device...(") + kInjected + ")");
}

TEST_F(AudioManagerTest, ThePlayersThreeEntriesReachTheManager)
{
    // The hooks are cleared first, so the pointers used below can only come from InstallAudio.
    // They are cleared again at the end, since they are global and would otherwise reach the tests
    // that follow.
    ResetPlayerHooks();
    InstallAudio();
    AudioManager& manager = MakeAwakeManager();
    ASSERT_NE(GetPlayerLoopHooks().audioUpdate, nullptr);
    GetPlayerLoopHooks().audioUpdate();
    GetPlayerLoopHooks().audioFixedUpdate();
    // The output is one update long, 1470 frames of two samples, so the fixed update adds no sound
    // of its own.
    EXPECT_EQ(TakeOutput().size(), 2u * 1470u);
    GetEngineServiceHooks().setAudioPause(2);
    EXPECT_TRUE(manager.GetPause());
    GetEngineServiceHooks().setAudioPause(0);
    EXPECT_FALSE(manager.GetPause());
    ResetPlayerHooks();
}

// The gain the kit takes from the callback in the manager's own update, which hands the
// callback the manager, is the one the callback gives when asked from outside: 1 / (1 + s 9)
// for a source 10 away with minimum distance 1 and rolloff scale s.
TEST_F(AudioManagerTest, TheUpdatesRolloffFollowsTheManagersScaleAsTheCallbackAskedDirectlyDoes)
{
    AudioManager& manager = MakeAwakeManager();
    AudioClip& clip = MakeClip(Constant(0.5f, 44100), true);
    struct Case
    {
        // With a source 10 away the gains are 1 / (1 + 9) = 0.1, 1 / (1 + 18) = 1 / 19 and 1 / (1
        // + 4.5) = 1 / 5.5.
        float scale, gain;
    } cases[] = {{1, 0.1f}, {2, 1.0f / 19.0f}, {0.5f, 1.0f / 5.5f}};
    for (const Case& c : cases)
    {
        // This test adds no listener, and the expected gains fit a distance of 10 measured from
        // the origin.
        AudioSource& source = Add<AudioSource>(MakeObject("Source", Vector3f(0, 0, 10)));
        source.SetPlayOnAwake(false);
        source.SetAudioClip(&clip);
        source.SetLoop(true);
        manager.SetRolloffScale(c.scale);
        source.Play(0);
        // Play only schedules the source, so an update is needed before its channel runs and has a
        // gain to read.
        manager.Update();
        manager.Update();
        ASSERT_NE(source.GetChannel(), nullptr);
        float audibility = -1;
        ASSERT_EQ(source.GetChannel()->getAudibility(&audibility), FMOD_OK);
        // The audibility is the gain alone. The clip's sample value of 0.5 does not enter into it.
        EXPECT_FLOAT_EQ(audibility, c.gain) << c.scale;
        // The two are compared exactly and not within a tolerance, because both must come from the
        // same calculation with the same scale.
        EXPECT_EQ(audibility, AudioManager::RolloffCallback(source.GetChannel(), 10)) << c.scale;
        source.Stop();
    }
}

// The listener, the six filter components and reverb zones over the kit's memory output.
#include "Runtime/Audio/AudioTestSupport.h"

#include "Common/StoredFormTestSupport.h"
#include "Runtime/Audio/AudioChorusFilter.h"
#include "Runtime/Audio/AudioDistortionFilter.h"
#include "Runtime/Audio/AudioEchoFilter.h"
#include "Runtime/Audio/AudioHighPassFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioLowPassFilter.h"
#include "Runtime/Audio/AudioReverbFilter.h"
#include "Runtime/Audio/AudioReverbPresets.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr double kFilterPi = 3.14159265358979323846;

// Each tone has amplitude 0.4, so the sum stays within 0.8 and cannot reach full scale, where
// clipping would add tones of its own. The rate of 44100 is written into the phase, and ToneLevel
// assumes the same rate.
std::vector<float> TwoTones(double a, double b, size_t frames)
{
    std::vector<float> samples(frames);
    for (size_t i = 0; i < frames; ++i)
        samples[i] = float(0.4 * std::sin(2 * kFilterPi * a * double(i) / 44100.0) + 0.4 * std::sin(2 * kFilterPi * b * double(i) / 44100.0));
    return samples;
}

// The amplitude of one frequency in the left side of a stereo block (Goertzel).
double ToneLevel(const std::vector<float>& stereo, size_t from, size_t to, double frequency)
{
    // The recurrence below needs only one multiplication by c per sample and keeps two past
    // states, so no table of sines is built. The window runs over frames from up to but not
    // including to. It must not be empty, because the result is divided by its length.
    const double w = 2 * kFilterPi * frequency / 44100.0, c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (size_t i = from; i < to; ++i)
    {
        const double s = stereo[2 * i] + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    // Rounding can leave this squared magnitude slightly below zero when the tone is absent, and
    // the square root would then be NaN. That is why it is cut off at 0 in the next step.
    const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    // A sine of amplitude A over N frames gives a magnitude of about A * N / 2, so doubling and
    // dividing by N returns A. A 0.4 tone therefore reads as about 0.4. The reading is closest
    // when the window holds whole cycles: 3880 frames hold about 43.99 cycles of 500 Hz.
    return 2 * std::sqrt(std::max(power, 0.0)) / double(to - from);
}

// Taking the trace empties it for every DSP, and the calls made to other DSPs are dropped here. A
// test that wants two DSPs' calls from one step cannot get them by calling this twice. The pairs
// keep the order in which the calls were made.
std::vector<std::pair<int, float>> Parameters(FMOD::DSP* dsp)
{
    std::vector<std::pair<int, float>> calls;
    for (const FMOD_KitParameterCall& call : FMOD_Kit_TakeParameterTrace())
        if (call.dsp == dsp)
            calls.emplace_back(call.index, call.value);
    return calls;
}

// The null start value matters: a DSP that sits in no chain is expected to come back as null.
FMOD::ChannelGroup* HolderOf(FMOD::DSP* dsp)
{
    FMOD::ChannelGroup* group = nullptr;
    dsp->getChannelGroup(&group);
    return group;
}

bool Bypassed(FMOD::DSP* dsp)
{
    bool bypass = false;
    dsp->getBypass(&bypass);
    return bypass;
}
}

class AudioFilterTest : public AudioTest
{
protected:
    // Play-on-awake is turned off before the clip is given, so nothing sounds until a test calls
    // Play. The clip may be null when a test only needs a source for filters to belong to.
    AudioSource& AddSource(GameObject& gameObject, AudioClip* clip)
    {
        AudioSource& source = Add<AudioSource>(gameObject);
        source.SetPlayOnAwake(false);
        source.SetAudioClip(clip);
        return source;
    }
};

// --- The listener ---------------------------------------------------------------------------

TEST_F(AudioFilterTest, TheListenerGivesItsDisplacementOverTheStepAndUnitDirections)
{
    AudioManager& manager = MakeAwakeManager();
    TimeManager& time = MakeTime();
    GameObject& ear = MakeObject("Ear", Vector3f(1, 0, 0));
    AudioListener& listener = Add<AudioListener>(ear);
    Transform& transform = *ear.QueryComponent<Transform>();
    // The scale and the quarter turn are there to disturb the direction vectors. If the axes were
    // taken from the matrix without normalising, forward would come out with length 3.
    transform.SetLocalScale(Vector3f(3, 3, 3));
    transform.SetLocalRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), float(kFilterPi / 2)));
    time.SetTime(0.25);  // inverse step 4
    // The object moves from (1, 0, 0) to (2, 0, 0.5), a displacement of (1, 0, 0.5). Times the
    // inverse step of 4 this gives the velocity (4, 0, 2) expected below.
    transform.SetPosition(Vector3f(2, 0, 0.5f));
    listener.Update();
    FMOD_VECTOR position, velocity, forward, up;
    manager.GetFMODSystem()->get3DListenerAttributes(0, &position, &velocity, &forward, &up);
    EXPECT_FLOAT_EQ(velocity.x, 4);
    EXPECT_FLOAT_EQ(velocity.z, 2);
    // Turned a quarter about y: forward is +x, of unit length whatever the scale.
    EXPECT_NEAR(forward.x, 1, 1e-5f);
    EXPECT_NEAR(forward.z, 0, 1e-5f);
    EXPECT_NEAR(up.y, 1, 1e-5f);

    // A body does not change it: the velocity is still the displacement.
    PhysicsManager* physics = static_cast<PhysicsManager*>(Object::CreateByClassID(ClassID(PhysicsManager)));
    physics->Reset();
    // The physics manager is placed in the global table before any Rigidbody is added, and it has
    // to stay there until the object with the body is destroyed.
    GetGlobalManagerTable().m_Managers[kPhysicsManagerIndex] = physics;
    physics->PhysicsLevelDestroyed();
    physics->Awake(kDefaultAwakeFromLoad);
    {
        GameObject& moving = MakeObject("Moving");
        AudioListener& onBody = Add<AudioListener>(moving);
        Rigidbody& body = Add<Rigidbody>(moving);
        body.SetUseGravity(false);
        // The body's own speed of 7 along y is the decoy: if the listener took its velocity from
        // the body, velocity.y would read 7 instead of 0.
        body.SetVelocity(Vector3f(0, 7, 0));
        time.SetTime(0.5);  // inverse step 4 again
        // The listener moves by 1 along z while the time goes from 0.25 to 0.5, so the expected
        // velocity is 1 * 4 = 4. This time it is FixedUpdate that hands the values to the kit.
        moving.QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, 1));
        onBody.FixedUpdate();
        manager.GetFMODSystem()->get3DListenerAttributes(0, &position, &velocity, &forward, &up);
        EXPECT_FLOAT_EQ(velocity.y, 0);
        EXPECT_FLOAT_EQ(velocity.z, 4);
        DestroyObjectImmediateChecked(&moving);
    }
    // The slot is cleared before the manager is destroyed, so the table never points at a deleted
    // object.
    GetGlobalManagerTable().m_Managers[kPhysicsManagerIndex] = nullptr;
    DestroySingleObject(physics);
}

TEST_F(AudioFilterTest, WithTwoListenersTheLastUpdatedSetsTheKitAndTheLastEnabledDrivesTheCurves)
{
    AudioManager& manager = MakeAwakeManager();
    AudioListener& first = Add<AudioListener>(MakeObject("First", Vector3f(0, 0, 0)));
    AudioListener& second = Add<AudioListener>(MakeObject("Second", Vector3f(0, 0, 20)));
    // Adding a listener enables it, so the second one, added last, is the active one from here on.
    EXPECT_EQ(manager.GetActiveListener(), &second);
    second.Update();
    // Both listeners write to the kit's listener 0. The first one updates last and overwrites the
    // z of 20 with its own 0, although the manager still names the second as active.
    first.Update();
    FMOD_VECTOR position;
    manager.GetFMODSystem()->get3DListenerAttributes(0, &position, nullptr, nullptr, nullptr);
    EXPECT_EQ(position.z, 0);
    // Switching the first listener off and on makes it the most recently enabled, which moves the
    // active role to it without any change to the second.
    first.SetEnabled(false);
    first.SetEnabled(true);
    EXPECT_EQ(manager.GetActiveListener(), &first);
}

// --- Filters with sources and listeners -------------------------------------------------------

TEST_F(AudioFilterTest, TheLowPassCurveMovesTheCutoffWithTheDistanceToTheListener)
{
    AudioManager& manager = MakeAwakeManager();
    AudioClip& clip = MakeClip(std::vector<float>(44100 * 2, 0.25f), true);
    Add<AudioListener>(MakeObject("Ear"));
    struct Case
    {
        float distance, cutoff;
        // With oneKey the curve holds a single key of 0.5. Were it evaluated, the cutoff at 25
        // would be 11005. The expected 5000 is the filter's default, so a curve of one key leaves
        // the cutoff alone.
        bool oneKey;
    } cases[] = {{0, 22000, false}, {25, 11005, false}, {50, 10, false}, {80, 10, false}, {25, 5000, true}};
    for (const Case& c : cases)
    {
        GameObject& object = MakeObject("Source", Vector3f(0, 0, c.distance));
        AudioSource& source = AddSource(object, &clip);
        AudioLowPassFilter& filter = Add<AudioLowPassFilter>(object);
        AnimationCurve& curve = filter.GetLowpassLevelCustomCurve();
        if (c.oneKey)
            curve.InitWithSingleKey(0.5f);
        else
        {
            KeyframeTpl<float> keys[2] = {KeyframeTpl<float>(0, 0), KeyframeTpl<float>(50, 1)};
            // Both slopes equal the rise between the keys, 1 over 50, so the segment is a straight
            // line and the level is distance / 50. The cutoff falls from 22000 at level 0 to 10 at
            // level 1: at distance 25 the level is 0.5 and the cutoff 10 + 0.5 * 21990 = 11005.
            // Past the last key, as at 80, the level stays 1.
            keys[0].inSlope = keys[0].outSlope = keys[1].inSlope = keys[1].outSlope = 1.0f / 50;
            curve.Assign(keys, keys + 2);
        }
        source.Play(0);
        manager.Update();
        EXPECT_NEAR(filter.GetCutoffFrequency(), c.cutoff, 0.5f) << c.distance;
        // The value is read back from the DSP as well, because a getter that follows the curve
        // would not show whether the new cutoff ever reached the kit.
        float pushed = 0;
        filter.GetDSPIfAny()->getParameter(0, &pushed, nullptr, 0);
        EXPECT_NEAR(pushed, c.cutoff, 0.5f) << c.distance;
        DestroyObjectImmediateChecked(&object);
    }
}

// A source's filters sit on its wet group; with bypass the dry group plays it unfiltered.
TEST_F(AudioFilterTest, ASourcesFiltersProcessItsWetGroupAndBypassSkipsThem)
{
    AudioManager& manager = MakeAwakeManager();
    AudioClip& clip = MakeClip(TwoTones(500, 8000, 44100 * 2));
    GameObject& object = MakeObject("Source");
    AudioSource& source = AddSource(object, &clip);
    AudioLowPassFilter& filter = Add<AudioLowPassFilter>(object);
    // A cutoff of 2000 lies between the two tones, so the 500 Hz tone should pass nearly whole
    // while the 8000 Hz tone is cut.
    filter.SetCutoffFrequency(2000);
    source.Play(0);
    EXPECT_EQ(HolderOf(filter.GetDSPIfAny()), source.GetWetGroup());
    // One update yields 1470 frames, so four give the 5880 frames at which the measuring windows
    // end. Both halves of the test use 11760 frames, well inside the clip of two seconds.
    for (int i = 0; i < 4; ++i)
        manager.Update();
    std::vector<float> out = TakeOutput();
    // The window starts at frame 2000 to keep the filter's settling out of the measure. The upper
    // tone must come out below a tenth of the lower one.
    EXPECT_LT(ToneLevel(out, 2000, 5880, 8000), 0.1 * ToneLevel(out, 2000, 5880, 500));
    source.SetBypassEffects(true);
    for (int i = 0; i < 4; ++i)
        manager.Update();
    out = TakeOutput();
    // Both tones must be back at the 0.4 they were made with. Starting at frame 1000 leaves the
    // change-over out of the reading.
    EXPECT_NEAR(ToneLevel(out, 1000, 5880, 8000), 0.4, 0.01);
    EXPECT_NEAR(ToneLevel(out, 1000, 5880, 500), 0.4, 0.01);
}

TEST_F(AudioFilterTest, FiltersJoinAtOnceAreBypassedWhenDisabledAndSitInOneChain)
{
    AudioManager& manager = MakeAwakeManager();
    AudioClip& clip = MakeClip(std::vector<float>(44100, 0.25f));
    GameObject& object = MakeObject("Source");
    AudioSource& source = AddSource(object, &clip);
    source.Play(0);
    manager.Update();
    // Added while the source plays: in its wet group at once.
    AudioEchoFilter& echo = Add<AudioEchoFilter>(object);
    ASSERT_NE(echo.GetDSPIfAny(), nullptr);
    EXPECT_EQ(HolderOf(echo.GetDSPIfAny()), source.GetWetGroup());
    EXPECT_FALSE(Bypassed(echo.GetDSPIfAny()));
    // Disabled: bypassed, still there; enabled again: its parameters pushed again.
    echo.SetEnabled(false);
    EXPECT_TRUE(Bypassed(echo.GetDSPIfAny()));
    EXPECT_EQ(HolderOf(echo.GetDSPIfAny()), source.GetWetGroup());
    // The trace is emptied first, so the count below covers only what enabling the filter pushes.
    // It is 4 because the echo passes the indices 0, 1, 3 and 4.
    FMOD_Kit_TakeParameterTrace();
    echo.SetEnabled(true);
    EXPECT_FALSE(Bypassed(echo.GetDSPIfAny()));
    EXPECT_EQ(Parameters(echo.GetDSPIfAny()).size(), 4u);

    // Neither source nor listener (as loaded data may have it): a DSP in no chain.
    GameObject& alone = MakeObject("Alone");
    AudioChorusFilter& chorus = *static_cast<AudioChorusFilter*>(Object::CreateByClassID(ClassID(AudioChorusFilter)));
    chorus.Reset();
    alone.AddComponentInternal(&chorus);
    // The awake comes after the component is attached, so the filter already belongs to an object,
    // one with neither source nor listener, when it looks for a chain to join.
    chorus.Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
    ASSERT_NE(chorus.GetDSPIfAny(), nullptr);
    EXPECT_EQ(HolderOf(chorus.GetDSPIfAny()), nullptr);

    // A source and a listener on one object: whichever applied its filters last holds them.
    AudioListener& listener = Add<AudioListener>(object);
    // Adding the listener applies the object's filters to its side, which takes the echo out of
    // the wet group and into the effects group.
    EXPECT_EQ(HolderOf(echo.GetDSPIfAny()), manager.GetEffectsGroup());
    source.ApplyFilters();
    EXPECT_EQ(HolderOf(echo.GetDSPIfAny()), source.GetWetGroup());
    // The count starts at -1 so that a call which writes nothing cannot pass for an empty chain.
    int count = -1;
    manager.GetEffectsGroup()->getNumDSPs(&count);
    EXPECT_EQ(count, 0);
    listener.ApplyFilters();
    manager.GetEffectsGroup()->getNumDSPs(&count);
    EXPECT_EQ(count, 1);
    // A DSP sits in one group at a time. Applying the filters moves it rather than copying it, so
    // the wet group must be empty once the effects group holds one.
    source.GetWetGroup()->getNumDSPs(&count);
    EXPECT_EQ(count, 0);
}

// What each class passes, index by index, on one update; and the Part's cases of values.
TEST_F(AudioFilterTest, EachClassPassesItsParametersByIndexInOrder)
{
    MakeAwakeManager();
    GameObject& object = MakeObject("Filters");
    // The source has no clip: the filters need an owner here, but nothing has to play.
    AddSource(object, nullptr);
    AudioChorusFilter& chorus = Add<AudioChorusFilter>(object);
    AudioDistortionFilter& distortion = Add<AudioDistortionFilter>(object);
    AudioEchoFilter& echo = Add<AudioEchoFilter>(object);
    AudioHighPassFilter& highPass = Add<AudioHighPassFilter>(object);
    AudioLowPassFilter& lowPass = Add<AudioLowPassFilter>(object);
    AudioReverbFilter& reverb = Add<AudioReverbFilter>(object);
    typedef std::vector<std::pair<int, float>> Calls;
    struct Case
    {
        AudioFilter* filter;
        // The whole list is compared, so a missing, added or reordered call fails as surely as a
        // wrong value. The echo passes nothing at index 2, which is why its list goes from 1 to 3.
        Calls expected;
    } cases[] = {
        {&chorus, {{0, 0.5f}, {1, 0.5f}, {2, 0.5f}, {3, 0.5f}, {4, 40}, {5, 0.8f}, {6, 0.03f}, {7, 0}}},
        {&distortion, {{0, 0.5f}}},
        {&echo, {{0, 500}, {1, 0.5f}, {3, 1}, {4, 1}}},
        {&highPass, {{0, 5000}, {1, 1}}},
        {&lowPass, {{0, 5000}, {1, 1}}},
        {&reverb, {{0, 0}, {1, 0}, {2, 0}, {3, 10}, {4, 1}, {5, 0.5f}, {6, -10000}, {7, 0}, {8, 0}, {9, 0.04f},
                   {10, 100}, {11, 100}, {12, 5000}, {13, 0}, {14, 250}}},
    };
    for (const Case& c : cases)
    {
        // Adding the filters has already pushed parameters, so the trace is emptied to leave just
        // those of this one Update.
        FMOD_Kit_TakeParameterTrace();
        c.filter->Update();
        EXPECT_EQ(Parameters(c.filter->GetDSPIfAny()), c.expected) << c.filter->GetClassName();
    }

    // A chorus delay of 500 set in code is passed as 500; loaded, it is clamped to 100.
    FMOD_Kit_TakeParameterTrace();
    chorus.SetDelay(500);
    EXPECT_EQ(chorus.GetDelay(), 500);
    // The setter pushes the complete set in index order, so the element at position 4 is the call
    // for index 4. This holds for the chorus but would not for the echo, whose list skips an
    // index.
    EXPECT_EQ(Parameters(chorus.GetDSPIfAny())[4], (std::pair<int, float>(4, 500)));
    AudioChorusFilter& loaded = Make<AudioChorusFilter>();
    StoredFormTest::Read(loaded, StoredFormTest::Write(chorus));
    // Reading stored data does not bring the value into range in this test's terms.
    // CheckConsistency is called by hand as the step that must run after a load.
    loaded.CheckConsistency();
    EXPECT_EQ(loaded.GetDelay(), 100);

    // An echo delay of 5.7 is stored as 5 and passed as 5.0; below 0 it is 0.
    FMOD_Kit_TakeParameterTrace();
    echo.SetDelay(5.7f);
    EXPECT_EQ(echo.GetDelay(), 5u);
    EXPECT_EQ(Parameters(echo.GetDSPIfAny())[0], (std::pair<int, float>(0, 5.0f)));
    echo.SetDelay(-5);
    EXPECT_EQ(echo.GetDelay(), 0u);

    // A cutoff of -100 is stored as given; the kit keeps its unit at the nearest setting.
    lowPass.SetCutoffFrequency(-100);
    EXPECT_EQ(lowPass.GetCutoffFrequency(), -100);
    float kept = 0;
    lowPass.GetDSPIfAny()->getParameter(0, &kept, nullptr, 0);
    EXPECT_EQ(kept, 10);

    // Preset 1 replaces the room and decay values and keeps the dry level; 27 keeps all.
    reverb.SetDryLevel(-500);
    reverb.SetRoom(-3000);
    reverb.SetReverbPreset(1);
    EXPECT_EQ(reverb.GetRoom(), -1000);
    EXPECT_FLOAT_EQ(reverb.GetDecayTime(), 1.49f);
    EXPECT_FLOAT_EQ(reverb.GetDecayHFRatio(), 0.83f);
    EXPECT_EQ(reverb.GetReflectionsLevel(), -2602);
    EXPECT_EQ(reverb.GetDryLevel(), -500);
    reverb.SetReverbPreset(27);
    // Under 27 a room set by hand is kept, and the decay time of 1.49 is still the one preset 1
    // left behind.
    reverb.SetRoom(-3000);
    EXPECT_EQ(reverb.GetRoom(), -3000);
    EXPECT_FLOAT_EQ(reverb.GetDecayTime(), 1.49f);
}

TEST_F(AudioFilterTest, LoadedFilterValuesAreClampedToTheirRanges)
{
    // Each filter here is given values outside its ranges through its setters, and
    // CheckConsistency then moves each one to the nearest end: a delay of 1 goes up to 10 and a
    // decay ratio of 3 down to 1.
    AudioEchoFilter& echo = Make<AudioEchoFilter>();
    echo.SetDelay(1);
    echo.SetDecayRatio(3);
    echo.CheckConsistency();
    EXPECT_EQ(echo.GetDelay(), 10u);
    EXPECT_EQ(echo.GetDecayRatio(), 1);
    AudioHighPassFilter& highPass = Make<AudioHighPassFilter>();
    highPass.SetCutoffFrequency(50000);
    highPass.SetHighpassResonanceQ(0);
    highPass.CheckConsistency();
    EXPECT_EQ(highPass.GetCutoffFrequency(), 22000);
    EXPECT_EQ(highPass.GetHighpassResonanceQ(), 1);
    AudioReverbFilter& reverb = Make<AudioReverbFilter>();
    // The low reference is cut from 20000 to 10000, while the reflections delay goes through the
    // same check untouched.
    reverb.SetLFReference(20000);
    reverb.SetReflectionsDelay(7);
    reverb.CheckConsistency();
    EXPECT_EQ(reverb.GetLFReference(), 10000);
    EXPECT_EQ(reverb.GetReflectionsDelay(), 7);  // not clamped
}

// --- Reverb zones -----------------------------------------------------------------------------

namespace
{
// This reads what the kit's reverb holds, as opposed to the zone's own fields, and the tests
// depend on the two differing until the next application. The zone must already have its reverb,
// since the pointer is used without a check.
FMOD_REVERB_PROPERTIES PropertiesOf(AudioReverbZone& zone)
{
    FMOD_REVERB_PROPERTIES properties;
    std::memset(&properties, 0, sizeof(properties));
    zone.GetFMODReverb()->getProperties(&properties);
    return properties;
}
}

TEST_F(AudioFilterTest, AZoneShowsItsPresetAndHandsItToTheReverbAtTheNextApplication)
{
    AudioManager& manager = MakeAwakeManager();
    AudioReverbZone& zone = Add<AudioReverbZone>(MakeObject("Zone", Vector3f(1, 2, 3)));
    EXPECT_EQ(zone.GetReverbPreset(), 1);
    EXPECT_EQ(zone.GetRoom(), -1000);
    EXPECT_EQ(zone.GetRoomHF(), -100);
    EXPECT_FLOAT_EQ(zone.GetDecayTime(), 1.49f);
    EXPECT_FLOAT_EQ(zone.GetDecayHFRatio(), 0.83f);
    EXPECT_EQ(zone.GetReflections(), -2602);
    EXPECT_FLOAT_EQ(zone.GetReflectionsDelay(), 0.007f);
    EXPECT_EQ(zone.GetReverb(), 200);
    EXPECT_FLOAT_EQ(zone.GetReverbDelay(), 0.011f);
    // A preset's values appear in the fields as the preset gives them. This 100 lies above the
    // limit of 10 that SetDiffusion keeps to.
    EXPECT_FLOAT_EQ(zone.GetDiffusion(), 100);
    EXPECT_FLOAT_EQ(zone.GetDensity(), 100);
    EXPECT_EQ(zone.GetMinDistance(), 10);
    EXPECT_EQ(zone.GetMaxDistance(), 15);
    ASSERT_NE(zone.GetFMODReverb(), nullptr);
    EXPECT_EQ(manager.GetReverbZones().size(), 1);
    bool active = false;
    zone.GetFMODReverb()->getActive(&active);
    EXPECT_TRUE(active);
    FMOD_VECTOR where;
    float minDistance = 0, maxDistance = 0;
    zone.GetFMODReverb()->get3DAttributes(&where, &minDistance, &maxDistance);
    EXPECT_EQ(where.z, 3);
    EXPECT_EQ(maxDistance, 15);
    // The environment tells which preset the reverb holds, as it is the preset's number less one:
    // 0 for preset 1, and later 8 for preset 9.
    EXPECT_EQ(PropertiesOf(zone).environment, 0);

    // Preset 9: the fields at once, the reverb at the next application.
    zone.SetReverbPreset(9);
    EXPECT_EQ(zone.GetRoomHF(), 0);
    EXPECT_FLOAT_EQ(zone.GetDecayTime(), 2.91f);
    EXPECT_EQ(PropertiesOf(zone).environment, 0);
    // Changing the preset alone does not touch the reverb, but a distance setter applies the whole
    // zone and so carries the waiting preset along.
    zone.SetMinDistance(4);
    EXPECT_EQ(PropertiesOf(zone).environment, 8);
    EXPECT_FLOAT_EQ(PropertiesOf(zone).decayTime, 2.91f);

    // Under preset 5 a room changes the field only; the reverb keeps the preset's.
    zone.SetReverbPreset(5);
    zone.SetRoom(-4000);
    EXPECT_EQ(zone.GetRoom(), -4000);
    // SetRoom applied the zone, since the reverb now shows preset 5's room HF of -6000, yet it
    // took the room from the preset and not the -4000 in the field.
    EXPECT_EQ(PropertiesOf(zone).room, -1000);
    EXPECT_EQ(PropertiesOf(zone).roomHF, -6000);

    // Preset 27 after 3: preset 3's values become the zone's own, on preset 0's record.
    zone.SetReverbPreset(3);
    zone.SetReverbPreset(27);
    EXPECT_EQ(zone.GetRoomHF(), -454);
    zone.SetMaxDistance(30);
    const FMOD_REVERB_PROPERTIES own = PropertiesOf(zone);
    // Preset 0's environment is 0 - 1 = -1, which shows that its record is the base for the
    // members the zone does not set itself.
    EXPECT_EQ(own.environment, -1);
    EXPECT_EQ(own.roomHF, -454);
    EXPECT_FLOAT_EQ(own.decayTime, 0.4f);
    EXPECT_EQ(own.reverb, 53);
    EXPECT_EQ(own.flags, 0x33Fu);
    EXPECT_FLOAT_EQ(own.diffusion, 10);  // the zone's own range

    // Disabled: the reverb stays, inactive, out of the manager's list.
    zone.SetEnabled(false);
    // The same reverb is asked again after the disable, so it must outlive the change.
    zone.GetFMODReverb()->getActive(&active);
    EXPECT_FALSE(active);
    EXPECT_TRUE(manager.GetReverbZones().empty());
}

TEST_F(AudioFilterTest, ZoneValuesAreKeptInTheirRanges)
{
    MakeAwakeManager();
    AudioReverbZone& zone = Add<AudioReverbZone>(MakeObject("Zone"));
    zone.SetMinDistance(-3);
    EXPECT_EQ(zone.GetMinDistance(), 0);
    zone.SetMinDistance(8);
    // The maximum may not fall below the minimum: with a minimum of 8, a maximum of 2 is raised to
    // 8.
    zone.SetMaxDistance(2);
    EXPECT_EQ(zone.GetMaxDistance(), 8);
    zone.SetDiffusion(50);
    EXPECT_EQ(zone.GetDiffusion(), 10);
    zone.SetDecayTime(100);
    EXPECT_EQ(zone.GetDecayTime(), 20);
    // Zero is not a permitted decay time. The range runs from 0.1 to 20, and both of its ends are
    // tried.
    zone.SetDecayTime(0);
    EXPECT_FLOAT_EQ(zone.GetDecayTime(), 0.1f);
    zone.SetRoom(500);
    EXPECT_EQ(zone.GetRoom(), 0);
    zone.SetReflectionsDelay(0.02f);
    EXPECT_FLOAT_EQ(zone.GetReflectionsDelay(), 0.02f);
    zone.SetReflectionsDelay(1);
    EXPECT_FLOAT_EQ(zone.GetReflectionsDelay(), 0.3f);
    // The same preset again keeps hand-set values.
    zone.SetRoom(-2500);
    zone.SetReverbPreset(1);
    EXPECT_EQ(zone.GetRoom(), -2500);
}

TEST_F(AudioFilterTest, ThePresetTableHoldsTheConstantMembersInEveryRow)
{
    // The lookup returns null on both sides of the table. 27 has no record because under it the
    // values are the owner's own, so callers must test for null before using the result.
    ASSERT_EQ(GetReverbPresetRecord(27), nullptr);
    ASSERT_EQ(GetReverbPresetRecord(-1), nullptr);
    for (int i = 0; i < kReverbPresetCount; ++i)
    {
        const FMOD_REVERB_PROPERTIES& p = *GetReverbPresetRecord(i);
        // Environments run one behind the row number, from -1 in row 0 to 25 in row 26.
        EXPECT_EQ(p.environment, i - 1);
        EXPECT_EQ(p.roomLF, 0);
        EXPECT_EQ(p.decayLFRatio, 1);
        EXPECT_EQ(p.airAbsorptionHF, -5);
        EXPECT_EQ(p.hfReference, 5000);
        EXPECT_EQ(p.lfReference, 250);
    }
    // These single values come from late rows, where a row left out or put in twice earlier would
    // show as a shift.
    EXPECT_FLOAT_EQ(GetReverbPresetRecord(26)->decayTime, 7.56f);
    EXPECT_EQ(GetReverbPresetRecord(18)->flags, 0x1Fu);
    EXPECT_FLOAT_EQ(GetReverbPresetRecord(25)->modulationTime, 0.81f);
}

// Audio sources over the kit's memory output: playing and resuming, routing, one-shots,
// distance curves, the setters' clamps and read-backs, velocities and bad values.
#include "Runtime/Audio/AudioTestSupport.h"

#include "Common/LogCapture.h"
#include "Common/StoredFormTestSupport.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

std::vector<float> ConstantSamples(float value, size_t frames)
{
    return std::vector<float>(frames, value);
}

// Sample i holds i / frames: where a channel plays from can be read off its output.
std::vector<float> Ramp(size_t frames)
{
    std::vector<float> samples(frames);
    for (size_t i = 0; i < frames; ++i)
        samples[i] = float(i) / float(frames);
    return samples;
}

// Keys with straight slopes between them, so the curve is linear from key to key.
void AssignLinear(AnimationCurve& curve, std::vector<std::pair<float, float>> points)
{
    std::vector<KeyframeTpl<float>> keys;
    for (size_t i = 0; i < points.size(); ++i)
    {
        KeyframeTpl<float> key(points[i].first, points[i].second);
        if (points.size() > 1)
        {
            const size_t a = i + 1 < points.size() ? i : i - 1;
            const float slope = (points[a + 1].second - points[a].second) / (points[a + 1].first - points[a].first);
            key.inSlope = key.outSlope = slope;
        }
        keys.push_back(key);
    }
    curve.Assign(keys.data(), keys.data() + keys.size());
}

float ChannelVolume(FMOD::Channel* channel)
{
    float volume = -1;
    channel->getVolume(&volume);
    return volume;
}

FMOD::ChannelGroup* GroupOf(FMOD::Channel* channel)
{
    FMOD::ChannelGroup* group = nullptr;
    channel->getChannelGroup(&group);
    return group;
}
}

class AudioSourceTest : public AudioTest
{
protected:
    // A source on its own object, not playing on awake.
    AudioSource& MakeSourceAt(AudioClip* clip, const Vector3f& position = Vector3f(0, 0, 0))
    {
        AudioSource& source = Add<AudioSource>(MakeObject("Source", position));
        source.SetPlayOnAwake(false);
        source.SetAudioClip(clip);
        return source;
    }

    AudioListener& MakeListener(const Vector3f& position = Vector3f(0, 0, 0))
    {
        return Add<AudioListener>(MakeObject("Listener", position));
    }
};

// A second play before the audio update finds the first channel still paused and resumes it
// from the next mix on, whatever delay the first play asked for; a play on a channel that
// plays stops it and schedules a new one.
TEST_F(AudioSourceTest, PlayTwiceResumesTheFirstChannelAndPlayOnAPlayingSourceSchedulesANewOne)
{
    AudioManager& manager = MakeAwakeManager();
    AudioClip& clip = MakeClip(ConstantSamples(0.5f, 44100 * 3));
    AudioSource& source = MakeSourceAt(&clip);
    EXPECT_FALSE(source.IsPlaying());
    source.Play(44100);
    EXPECT_TRUE(source.IsPlaying());  // before the channel started
    FMOD::Channel* first = source.GetChannel();
    source.Play(0);
    EXPECT_EQ(source.GetChannel(), first);
    EXPECT_TRUE(manager.GetScheduledSources().empty());
    manager.Update();
    std::vector<float> out = TakeOutput();
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    EXPECT_FLOAT_EQ(out[2 * 1469], 0.5f);

    source.Play(0);
    EXPECT_NE(source.GetChannel(), first);
    bool paused = false;
    EXPECT_EQ(first->getPaused(&paused), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(manager.GetScheduledSources().size(), 1);
    EXPECT_TRUE(source.IsPlaying());
    source.GetChannel()->getPaused(&paused);
    EXPECT_TRUE(paused);
    manager.Update();
    out = TakeOutput();
    EXPECT_FLOAT_EQ(out[0], 0.5f);
}

TEST_F(AudioSourceTest, PauseThenPlayResumesAtThePausedPositionWithoutScheduling)
{
    AudioManager& manager = MakeAwakeManager();
    const size_t frames = 44100;
    AudioClip& clip = MakeClip(Ramp(frames));
    AudioSource& source = MakeSourceAt(&clip);
    source.Play(0);
    manager.Update();
    manager.Update();
    source.Pause();
    EXPECT_FALSE(source.IsPlaying());
    manager.Update();
    std::vector<float> out = TakeOutput();
    ASSERT_EQ(out.size(), 2u * 3u * 1470u);
    EXPECT_FLOAT_EQ(out[2 * 2939], 2939.0f / frames);
    EXPECT_EQ(out[2 * 2940], 0.0f);  // the paused frame
    source.Play(0);
    EXPECT_TRUE(manager.GetScheduledSources().empty());
    EXPECT_TRUE(source.IsPlaying());
    manager.Update();
    out = TakeOutput();
    EXPECT_FLOAT_EQ(out[0], 2940.0f / frames);
    EXPECT_FLOAT_EQ(out[2 * 1469], (2940.0f + 1469.0f) / frames);
}

// The main channel plays in the wet group (under the effects group), in the dry group with
// bypass, and in the ignore-volume group, outside the listener volume, when asked.
TEST_F(AudioSourceTest, TheChannelGroupFollowsBypassAndIgnoreListenerVolume)
{
    AudioManager& manager = MakeAwakeManager();
    AudioClip& clip = MakeClip(ConstantSamples(0.5f, 44100));
    AudioSource& source = MakeSourceAt(&clip);
    source.Play(0);
    ASSERT_NE(source.GetChannel(), nullptr);
    FMOD::ChannelGroup* parent = nullptr;
    EXPECT_EQ(GroupOf(source.GetChannel()), source.GetWetGroup());
    source.GetWetGroup()->getParentGroup(&parent);
    EXPECT_EQ(parent, manager.GetEffectsGroup());
    source.GetDryGroup()->getParentGroup(&parent);
    EXPECT_EQ(parent, manager.GetBypassEffectsGroup());

    source.SetBypassEffects(true);
    EXPECT_EQ(GroupOf(source.GetChannel()), source.GetDryGroup());
    source.SetIgnoreListenerVolume(true);
    EXPECT_EQ(GroupOf(source.GetChannel()), manager.GetIgnoreVolumeGroup());

    // The listener volume at 0 silences the master group, not the ignore-volume group.
    AudioSource& other = MakeSourceAt(&clip);
    other.SetPan(1);
    source.SetPan(-1);
    other.Play(0);
    manager.SetVolume(0);
    manager.Update();
    const std::vector<float> out = TakeOutput();
    EXPECT_FLOAT_EQ(out[20], 0.5f);
    EXPECT_EQ(out[21], 0.0f);
    source.SetIgnoreListenerVolume(false);
    EXPECT_EQ(GroupOf(source.GetChannel()), source.GetDryGroup());
}

TEST_F(AudioSourceTest, OneShotsScaleTheVolumeOutliveAClipChangeStopWithTheSourceAndNeverLoop)
{
    AudioManager& manager = MakeAwakeManager();
    AudioClip& clip = MakeClip(ConstantSamples(1.0f, 2000));
    AudioClip& other = MakeClip(ConstantSamples(1.0f, 44100));
    AudioSource& source = MakeSourceAt(&clip);
    source.SetVolume(0.8f);
    source.SetLoop(true);
    source.Play(0);
    source.PlayOneShot(clip, 0.5f);
    ASSERT_EQ(source.GetOneShots().size(), 1u);
    FMOD::Channel* shot = source.GetOneShots()[0]->channel;
    EXPECT_FLOAT_EQ(ChannelVolume(shot), 0.4f);
    FMOD_MODE mode = 0;
    shot->getMode(&mode);
    EXPECT_EQ(mode & FMOD_LOOP_NORMAL, 0u);
    source.SetVolume(0.5f);
    EXPECT_FLOAT_EQ(ChannelVolume(shot), 0.25f);
    source.SetVolume(0.8f);
    source.SetLoop(true);
    shot->getMode(&mode);
    EXPECT_EQ(mode & FMOD_LOOP_NORMAL, 0u);

    // 0.8 from the looping main channel and 0.4 from the one-shot, which ends at 2000.
    manager.Update();
    manager.Update();
    std::vector<float> out = TakeOutput();
    EXPECT_FLOAT_EQ(out[2 * 10], 1.2f);
    EXPECT_FLOAT_EQ(out[2 * 1999], 1.2f);
    EXPECT_FLOAT_EQ(out[2 * 2000], 0.8f);
    EXPECT_FLOAT_EQ(out[2 * 2939], 0.8f);
    manager.Update();
    EXPECT_TRUE(source.GetOneShots().empty());  // forgotten once it ended

    source.PlayOneShot(clip, 0.5f);
    shot = source.GetOneShots()[0]->channel;
    source.SetAudioClip(&other);
    EXPECT_EQ(source.GetChannel(), nullptr);
    bool playing = false;
    EXPECT_EQ(shot->isPlaying(&playing), FMOD_OK);
    EXPECT_TRUE(playing);
    source.Stop();
    EXPECT_EQ(shot->isPlaying(&playing), FMOD_ERR_INVALID_HANDLE);
    EXPECT_TRUE(source.GetOneShots().empty());
}

// Curves by the distance to the listener enabled last: two keys interpolate within their
// range and hold outside it, one key holds everywhere; the spread is a fraction of 360.
TEST_F(AudioSourceTest, PanLevelAndSpreadCurvesFollowTheDistanceToTheListener)
{
    AudioManager& manager = MakeAwakeManager();
    AudioClip& clip = MakeClip(ConstantSamples(0.5f, 44100 * 2), true);
    MakeListener(Vector3f(0, 0, 100));
    MakeListener(Vector3f(0, 0, 0));
    struct Case
    {
        float distance;
        float panLevel, spread;
    } cases[] = {{0, 0, 0}, {5, 0.5f, 180}, {10, 1, 360}, {20, 1, 360}};
    for (const Case& c : cases)
    {
        AudioSource& source = MakeSourceAt(&clip, Vector3f(0, 0, c.distance));
        AssignLinear(source.GetPanLevelCurve(), {{0, 0}, {10, 1}});
        AssignLinear(source.GetSpreadCurve(), {{0, 0}, {10, 1}});
        source.Play(0);
        manager.Update();
        float level = -1, spread = -1;
        source.GetChannel()->get3DPanLevel(&level);
        source.GetChannel()->get3DSpread(&spread);
        EXPECT_NEAR(level, c.panLevel, 1e-5f) << c.distance;
        EXPECT_NEAR(spread, c.spread, 1e-3f) << c.distance;

        source.SetPanLevel(0.25f);
        source.SetSpread(90);
        EXPECT_FLOAT_EQ(source.GetPanLevel(), 0.25f);
        EXPECT_FLOAT_EQ(source.GetSpread(), 90);
        manager.Update();
        source.GetChannel()->get3DPanLevel(&level);
        source.GetChannel()->get3DSpread(&spread);
        EXPECT_FLOAT_EQ(level, 0.25f) << c.distance;
        EXPECT_FLOAT_EQ(spread, 90) << c.distance;
        source.Stop();
    }
}

// Each setter's clamp without a channel, and with one the value read back from the kit.
TEST_F(AudioSourceTest, SettersClampWithoutAChannelAndReadBackFromTheKitWithOne)
{
    MakeAwakeManager();
    AudioClip& clip = MakeClip(ConstantSamples(0.5f, 44100 * 3));
    struct Case
    {
        const char* name;
        void (*set)(AudioSource&, float);
        float (*get)(AudioSource&);
        float value, stored;
    } cases[] = {
        {"volume", [](AudioSource& s, float v) { s.SetVolume(v); }, [](AudioSource& s) { return s.GetVolume(); }, 2, 1},
        {"volume", [](AudioSource& s, float v) { s.SetVolume(v); }, [](AudioSource& s) { return s.GetVolume(); }, -1, 0},
        {"pan", [](AudioSource& s, float v) { s.SetPan(v); }, [](AudioSource& s) { return s.GetPan(); }, 3, 1},
        {"pan", [](AudioSource& s, float v) { s.SetPan(v); }, [](AudioSource& s) { return s.GetPan(); }, -2, -1},
        {"priority", [](AudioSource& s, float v) { s.SetPriority(int(v)); },
         [](AudioSource& s) { return float(s.GetPriority()); }, 300, 255},
        {"priority", [](AudioSource& s, float v) { s.SetPriority(int(v)); },
         [](AudioSource& s) { return float(s.GetPriority()); }, -4, 0},
        {"doppler", [](AudioSource& s, float v) { s.SetDopplerLevel(v); },
         [](AudioSource& s) { return s.GetDopplerLevel(); }, 9, 5},
        {"doppler", [](AudioSource& s, float v) { s.SetDopplerLevel(v); },
         [](AudioSource& s) { return s.GetDopplerLevel(); }, -1, 0},
        {"min distance", [](AudioSource& s, float v) { s.SetMinDistance(v); },
         [](AudioSource& s) { return s.GetMinDistance(); }, -3, 0},
    };
    for (const Case& c : cases)
    {
        AudioSource& idle = MakeSourceAt(&clip);
        c.set(idle, c.value);
        EXPECT_FLOAT_EQ(c.get(idle), c.stored) << c.name << " " << c.value;

        AudioSource& playing = MakeSourceAt(&clip);
        playing.Play(0);
        ASSERT_NE(playing.GetChannel(), nullptr);
        c.set(playing, c.value);
        EXPECT_FLOAT_EQ(c.get(playing), c.stored) << c.name << " " << c.value;
        FMOD::Channel* channel = playing.GetChannel();
        float kit = -100;
        int priority = -100;
        float minDistance = -100, maxDistance = -100;
        switch (c.name[0])
        {
        case 'v': channel->getVolume(&kit); break;
        case 'p':
            if (c.name[1] == 'a')
                channel->getPan(&kit);
            else
            {
                channel->getPriority(&priority);
                kit = float(priority);
            }
            break;
        case 'd': channel->get3DDopplerLevel(&kit); break;
        case 'm':
            channel->get3DMinMaxDistance(&minDistance, &maxDistance);
            kit = minDistance;
            break;
        }
        EXPECT_FLOAT_EQ(kit, c.stored) << c.name << " in the kit";
    }

    // The maximum distance never below the minimum; with a channel both come back from it.
    AudioSource& source = MakeSourceAt(&clip);
    source.SetMinDistance(4);
    source.SetMaxDistance(2);
    EXPECT_FLOAT_EQ(source.GetMaxDistance(), 4);
    source.Play(0);
    source.SetMaxDistance(30);
    float minDistance = 0, maxDistance = 0;
    source.GetChannel()->get3DMinMaxDistance(&minDistance, &maxDistance);
    EXPECT_FLOAT_EQ(minDistance, 4);
    EXPECT_FLOAT_EQ(maxDistance, 30);

    // Pitch is not clamped: -10 plays backwards at ten times the clip's rate.
    source.SetPitch(-10);
    EXPECT_FLOAT_EQ(source.GetPitch(), -10);
    float frequency = 0;
    source.GetChannel()->getFrequency(&frequency);
    EXPECT_FLOAT_EQ(frequency, -441000);
    source.SetPitch(2);
    source.SetMute(true);
    bool mute = false;
    source.GetChannel()->getMute(&mute);
    EXPECT_TRUE(mute);
    EXPECT_TRUE(source.GetMute());
}

// The time of a stopped source is where the next play starts, in samples of the clip.
TEST_F(AudioSourceTest, SetTimeOnAStoppedSourceStartsTheNextPlayThere)
{
    AudioManager& manager = MakeAwakeManager();
    AudioClip& clip = MakeClip(Ramp(44100 * 3));
    AudioSource& source = MakeSourceAt(&clip);
    source.SetTime(2);
    EXPECT_EQ(source.GetTimeSamples(), 88200u);
    EXPECT_FLOAT_EQ(source.GetTime(), 2);
    source.Play(0);
    unsigned position = 0;
    source.GetChannel()->getPosition(&position, FMOD_TIMEUNIT_PCM);
    EXPECT_EQ(position, 88200u);
    manager.Update();
    EXPECT_FLOAT_EQ(TakeOutput()[0], 88200.0f / (44100 * 3));
    // Playing does not move it: a stop and a play start there again.
    source.Stop();
    EXPECT_EQ(source.GetTimeSamples(), 88200u);
    source.SetTimeSamples(100);
    source.Play(0);
    source.GetChannel()->getPosition(&position, FMOD_TIMEUNIT_PCM);
    EXPECT_EQ(position, 100u);

    AudioSource& clipless = MakeSourceAt(nullptr);
    clipless.SetTime(2);
    EXPECT_EQ(clipless.GetTimeSamples(), 0u);
    EXPECT_EQ(clipless.GetTime(), 0);
}

// Without a body the velocity is the displacement times the step's inverse time.
TEST_F(AudioSourceTest, TheVelocityIsTheDisplacementOverTheStep)
{
    AudioManager& manager = MakeAwakeManager();
    TimeManager& time = MakeTime();
    AudioClip& clip = MakeClip(ConstantSamples(0.5f, 44100 * 2), true);
    AudioSource& source = MakeSourceAt(&clip, Vector3f(1, 2, 3));
    source.Play(0);
    manager.Update();
    time.SetTime(0.5);  // 0.5 s from 0: the inverse delta time is 2
    ASSERT_FLOAT_EQ(time.GetInvDeltaTime(), 2);
    source.GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(4, 2, 2));
    manager.Update();
    FMOD_VECTOR position = {}, velocity = {};
    source.GetChannel()->get3DAttributes(&position, &velocity);
    EXPECT_FLOAT_EQ(position.x, 4);
    EXPECT_FLOAT_EQ(velocity.x, 6);
    EXPECT_FLOAT_EQ(velocity.y, 0);
    EXPECT_FLOAT_EQ(velocity.z, -2);
}

// One-shots playing beside the main channel take nothing of its velocity: every channel of a
// step moves with the displacement since the last step, the one-shots' too, and so does a
// one-shot playing alone.
TEST_F(AudioSourceTest, EveryChannelOfAStepMovesWithTheDisplacementSinceTheLastStep)
{
    AudioManager& manager = MakeAwakeManager();
    TimeManager& time = MakeTime();
    AudioClip& clip = MakeClip(ConstantSamples(0.5f, 44100 * 4), true);
    AudioSource& source = MakeSourceAt(&clip, Vector3f(1, 2, 3));
    Transform& transform = *source.GetGameObject().QueryComponent<Transform>();
    source.Play(0);
    source.PlayOneShot(clip, 1.0f);
    source.PlayOneShot(clip, 0.5f);
    manager.Update();
    ASSERT_EQ(source.GetOneShots().size(), 2u);

    time.SetTime(0.5);  // the inverse delta time is 2
    transform.SetPosition(Vector3f(4, 2, 2));
    manager.Update();
    std::vector<FMOD::Channel*> channels = {source.GetChannel()};
    for (const auto* shot : source.GetOneShots())
        channels.push_back(shot->channel);
    for (size_t i = 0; i < channels.size(); ++i)
    {
        FMOD_VECTOR position = {}, velocity = {};
        ASSERT_EQ(channels[i]->get3DAttributes(&position, &velocity), FMOD_OK) << i;
        EXPECT_EQ(position.x, 4) << i;
        EXPECT_FLOAT_EQ(velocity.x, 6) << i;
        EXPECT_FLOAT_EQ(velocity.y, 0) << i;
        EXPECT_FLOAT_EQ(velocity.z, -2) << i;
    }

    // Without a main channel the one-shots keep the step's place themselves: (0, 0, 1)
    // over 0.25 s is (0, 0, 4), then still.
    source.GetChannel()->stop();
    const struct
    {
        double time;
        Vector3f position, velocity;
    } steps[] = {{0.75, {4, 2, 3}, {0, 0, 4}}, {1.0, {4, 2, 3}, {0, 0, 0}}};
    for (const auto& step : steps)
    {
        time.SetTime(step.time);
        transform.SetPosition(step.position);
        manager.Update();
        ASSERT_EQ(source.GetChannel(), nullptr);
        ASSERT_EQ(source.GetOneShots().size(), 2u);
        for (const auto* shot : source.GetOneShots())
        {
            FMOD_VECTOR position = {}, velocity = {};
            ASSERT_EQ(shot->channel->get3DAttributes(&position, &velocity), FMOD_OK);
            EXPECT_EQ(position.z, step.position.z) << step.time;
            EXPECT_FLOAT_EQ(velocity.z, step.velocity.z) << step.time;
        }
    }
}

TEST_F(AudioSourceTest, ASourceMovedByItsBodyReportsTheBodysVelocity)
{
    PhysicsManager* physics = static_cast<PhysicsManager*>(Object::CreateByClassID(ClassID(PhysicsManager)));
    physics->Reset();
    GetGlobalManagerTable().m_Managers[kPhysicsManagerIndex] = physics;
    physics->PhysicsLevelDestroyed();
    physics->Awake(kDefaultAwakeFromLoad);
    {
        AudioManager& manager = MakeAwakeManager();
        MakeTime();
        AudioClip& clip = MakeClip(ConstantSamples(0.5f, 44100 * 2), true);
        AudioSource& source = MakeSourceAt(&clip);
        Rigidbody& body = Add<Rigidbody>(source.GetGameObject());
        body.SetUseGravity(false);
        body.SetVelocity(Vector3f(0, 0, 7));
        source.Play(0);
        manager.Update();
        manager.FixedUpdate();  // a body selects the fixed step
        FMOD_VECTOR position = {}, velocity = {};
        source.GetChannel()->get3DAttributes(&position, &velocity);
        EXPECT_FLOAT_EQ(velocity.z, 7);
        EXPECT_FLOAT_EQ(velocity.x, 0);
        source.Stop();
    }
    for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
        if (Object* object = PPtr<GameObject>::FromInstanceID(*it))
            DestroyObjectImmediateChecked(object);
    m_GameObjects.clear();
    GetGlobalManagerTable().m_Managers[kPhysicsManagerIndex] = nullptr;
    DestroySingleObject(physics);
}

// Loaded values outside their ranges are clamped (the pitch to [-3, 3]), distance curves
// without keys get one; values that are not numbers never reach the kit.
TEST_F(AudioSourceTest, LoadedValuesAreClampedAndValuesThatAreNotNumbersAreRefused)
{
    MakeAwakeManager();
    AudioClip& clip = MakeClip(ConstantSamples(0.5f, 44100));
    // The stored form of a source whose fields hold markers, which the cases replace.
    AudioSource& marked = Make<AudioSource>();
    marked.SetVolume(0.125f);
    marked.SetPitch(0.375f);
    marked.SetPriority(77);
    marked.SetDopplerLevel(0.625f);
    marked.SetMinDistance(1.125f);
    marked.SetMaxDistance(1.375f);
    const StoredFormTest::Bytes stored = StoredFormTest::Write(marked);
    auto patch = [](StoredFormTest::Bytes& bytes, auto marker, auto value) {
        static_assert(sizeof(marker) == 4 && sizeof(value) == 4);
        unsigned char from[4], to[4];
        std::memcpy(from, &marker, 4);
        std::memcpy(to, &value, 4);
        auto at = std::search(bytes.begin(), bytes.end(), from, from + 4);
        ASSERT_NE(at, bytes.end());
        std::copy(to, to + 4, at);
    };
    struct Loaded
    {
        float volume, pitch;
        int priority;
        float doppler, minDistance, maxDistance, curveValue;
        bool emptyCurves;
        float volumeIs, pitchIs;
        int priorityIs;
        float dopplerIs, minIs, maxIs, curveIs;
    } cases[] = {
        {2, 5, 300, 9, -1, -5, 3, false, 1, 3, 255, 5, 0, 0, 1},
        {-1, -7, -2, -3, 4, 2, -1, true, 0, -3, 0, 0, 4, 4, 1},
        {0.5f, 0.5f, 7, 2, 1, 9, 0.5f, false, 0.5f, 0.5f, 7, 2, 1, 9, 0.5f},
        {kNaN, kInf, 7, kNaN, kNaN, -kInf, 0.5f, false, 1, 1, 7, 1, 1, 500, 0.5f},
    };
    for (const Loaded& c : cases)
    {
        StoredFormTest::Bytes bytes = stored;
        patch(bytes, 0.125f, c.volume);
        patch(bytes, 0.375f, c.pitch);
        patch(bytes, 77, c.priority);
        patch(bytes, 0.625f, c.doppler);
        patch(bytes, 1.125f, c.minDistance);
        patch(bytes, 1.375f, c.maxDistance);
        AudioSource& loaded = Make<AudioSource>();
        ASSERT_EQ(StoredFormTest::Read(loaded, bytes), bytes.size());
        if (c.emptyCurves)
        {
            loaded.GetPanLevelCurve().Assign(nullptr, nullptr);
            loaded.GetSpreadCurve().Assign(nullptr, nullptr);
        }
        else
        {
            loaded.GetPanLevelCurve().InitWithSingleKey(c.curveValue);
            loaded.GetSpreadCurve().InitWithSingleKey(c.curveValue);
        }
        loaded.CheckConsistency();
        EXPECT_FLOAT_EQ(loaded.GetVolume(), c.volumeIs) << c.volume;
        EXPECT_FLOAT_EQ(loaded.GetPitch(), c.pitchIs) << c.pitch;
        EXPECT_EQ(loaded.GetPriority(), c.priorityIs) << c.priority;
        EXPECT_FLOAT_EQ(loaded.GetDopplerLevel(), c.dopplerIs) << c.doppler;
        EXPECT_FLOAT_EQ(loaded.GetMinDistance(), c.minIs) << c.minDistance;
        EXPECT_FLOAT_EQ(loaded.GetMaxDistance(), c.maxIs) << c.maxDistance;
        EXPECT_FLOAT_EQ(loaded.GetPanLevel(), c.curveIs) << c.curveValue;
        EXPECT_FLOAT_EQ(loaded.GetSpread(), c.curveIs * 360) << c.curveValue;
    }

    // Callers' NaN and infinities: refused, the old value reads back, the mix stays finite.
    AudioSource& source = MakeSourceAt(&clip);
    source.SetVolume(0.5f);
    source.SetPitch(1.5f);
    source.SetPan(0.25f);
    source.Play(0);
    for (float bad : {kNaN, kInf, -kInf})
    {
        source.SetVolume(bad);
        source.SetPitch(bad);
        source.SetPan(bad);
        source.SetMinDistance(bad);
        source.SetMaxDistance(bad);
        source.SetDopplerLevel(bad);
        source.SetPanLevel(bad);
        source.SetSpread(bad);
        source.SetTime(bad);
    }
    EXPECT_FLOAT_EQ(source.GetVolume(), 0.5f);
    EXPECT_FLOAT_EQ(source.GetPitch(), 1.5f);
    EXPECT_FLOAT_EQ(source.GetPan(), 0.25f);
    EXPECT_FLOAT_EQ(source.GetMinDistance(), 1);
    EXPECT_FLOAT_EQ(source.GetMaxDistance(), 500);
    EXPECT_FLOAT_EQ(source.GetPanLevel(), 1);
    EXPECT_FLOAT_EQ(ChannelVolume(source.GetChannel()), 0.5f);
    // The kit itself refuses them too, keeping what it had.
    EXPECT_EQ(source.GetChannel()->setVolume(kNaN), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(source.GetChannel()->setFrequency(kInf), FMOD_ERR_INVALID_PARAM);
    EXPECT_FLOAT_EQ(ChannelVolume(source.GetChannel()), 0.5f);
    GetAudioManager().Update();
    for (float sample : TakeOutput())
        ASSERT_TRUE(std::isfinite(sample));
}

// Destroying a playing source stops its channels first: the mixer never reads a freed one.
TEST_F(AudioSourceTest, DestroyingAPlayingSourceStopsItsChannels)
{
    AudioManager& manager = MakeAwakeManager();
    AudioClip& clip = MakeClip(ConstantSamples(0.5f, 44100));
    AudioSource& source = MakeSourceAt(&clip);
    source.Play(0);
    source.PlayOneShot(clip, 1);
    manager.Update();
    TakeOutput();
    FMOD::Channel* main = source.GetChannel();
    FMOD::Channel* shot = source.GetOneShots()[0]->channel;
    DestroyObjectImmediateChecked(&source.GetGameObject());
    bool playing = true;
    EXPECT_EQ(main->isPlaying(&playing), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(shot->isPlaying(&playing), FMOD_ERR_INVALID_HANDLE);
    EXPECT_TRUE(manager.GetSources().empty());
    manager.Update();
    for (float sample : TakeOutput())
        ASSERT_EQ(sample, 0.0f);
    int playingChannels = -1;
    manager.GetFMODSystem()->getChannelsPlaying(&playingChannels);
    EXPECT_EQ(playingChannels, 0);
}

// A still source's channel is not given its place again, so every step is checked against
// what the kit holds: the position, and the displacement over the step as the velocity,
// which falls to 0 once the source stops and stays there; a new channel gets its place.
TEST_F(AudioSourceTest, EveryStepLeavesTheChannelAtThePlaceAndVelocityOfThatStepMovedOrStill)
{
    AudioManager& manager = MakeAwakeManager();
    TimeManager& time = MakeTime();
    MakeListener(Vector3f(0, 0, 0));
    AudioClip& clip = MakeClip(ConstantSamples(0.5f, 44100 * 4), true);
    AudioSource& source = MakeSourceAt(&clip, Vector3f(1, 2, 3));
    source.SetLoop(true);
    Transform& transform = *source.GetGameObject().QueryComponent<Transform>();
    source.Play(0);
    manager.Update();
    struct Step
    {
        double time;
        Vector3f position, velocity;  // velocity: displacement times the inverse step
    };
    const Step steps[] = {
        {0.5, {4, 2, 2}, {6, 0, -2}},   // moved (3, 0, -1) over 0.5 s
        {0.75, {4, 2, 2}, {0, 0, 0}},   // stopped
        {1.25, {4, 2, 2}, {0, 0, 0}},   // still, another step length
        {1.5, {4, 2, 3}, {0, 0, 4}},    // moved (0, 0, 1) over 0.25 s
        {2.0, {4, 2, 3}, {0, 0, 0}},
        {2.5, {-1, 0, 3}, {-10, -4, 0}},
    };
    for (const Step& step : steps)
    {
        time.SetTime(step.time);
        transform.SetPosition(step.position);
        manager.Update();
        FMOD_VECTOR position = {}, velocity = {};
        ASSERT_EQ(source.GetChannel()->get3DAttributes(&position, &velocity), FMOD_OK);
        EXPECT_EQ(position.x, step.position.x) << step.time;
        EXPECT_EQ(position.y, step.position.y) << step.time;
        EXPECT_EQ(position.z, step.position.z) << step.time;
        EXPECT_FLOAT_EQ(velocity.x, step.velocity.x) << step.time;
        EXPECT_FLOAT_EQ(velocity.y, step.velocity.y) << step.time;
        EXPECT_FLOAT_EQ(velocity.z, step.velocity.z) << step.time;
    }
    // A new channel, at the place the old one was last given.
    source.Stop();
    source.Play(0);
    time.SetTime(3.0);
    manager.Update();
    manager.Update();
    FMOD_VECTOR position = {}, velocity = {1, 1, 1};
    ASSERT_EQ(source.GetChannel()->get3DAttributes(&position, &velocity), FMOD_OK);
    EXPECT_EQ(position.x, -1);
    EXPECT_EQ(position.z, 3);
    EXPECT_EQ(velocity.x, 0);
    EXPECT_EQ(velocity.y, 0);
}

// The audio classes of the scripting API driven from C# over an audio manager on the kit's
// memory output: scheduled plays at other output rates, clip assignment, the speaker mode,
// the listener without a sound system, the curves behind spread and pan level, every
// property's read-back, the wave and spectrum reads, gone objects, and every internal call of
// the eleven classes gone through by one of these cases.
#include "Common/LogCapture.h"
#include "Common/ManagedTestSupport.h"
#include "Kits/Audio/AudioKitOutput.h"
#include "Runtime/Audio/AudioChorusFilter.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioDistortionFilter.h"
#include "Runtime/Audio/AudioEchoFilter.h"
#include "Runtime/Audio/AudioHighPassFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioLowPassFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioReverbFilter.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/AudioTestSupport.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptingObjectLink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Calls static C# methods with wrapped engine objects and checks both what they return and what
// the engine objects and the audio kit then hold. The fixture makes a manager over a memory output
// first, then clips and sources, and destroys them in the opposite direction. The kit's output
// settings and its call and parameter traces are shared by all tests; taking a trace empties it,
// so a test takes one before the step it wants to watch. One table of properties drives both the
// read-back case and the check that the registered calls are covered.
const char* const kNamespace = "TolvuAudioScriptTests";

// The number of arguments is passed along with the method's name. Mono takes a value type by the
// address of the value and a reference type as the object pointer itself, which is why callers mix
// &delay with wrappers. The addressed locals have to live until the call returns.
MonoObject* Script(const char* method, std::vector<void*> args = {})
{
    return CallStaticMethod(ScriptAssemblyClass(kNamespace, "Scripts"), method, int(args.size()), args.data());
}

std::string ScriptText(const char* method, std::vector<void*> args = {})
{
    return ManagedText(Script(method, std::move(args)));
}

// Copies the elements out so that tests can compare them as native floats. A null array gives an
// empty vector, which the size checks of the callers then report.
std::vector<float> ManagedFloats(MonoObject* array)
{
    MonoArray* a = reinterpret_cast<MonoArray*>(array);
    std::vector<float> values(a ? mono_array_length(a) : 0);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = mono_array_get(a, float, i);
    return values;
}

// Holds instance IDs of objects and clips instead of pointers, because some tests destroy their
// objects themselves. An ID of a destroyed object resolves to null and TearDown passes over it,
// where a kept pointer would dangle.
class AudioScriptTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Game objects go before clips, so a source is gone before the clip it may be playing, and
        // the manager with its sound system goes last.
        for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
            if (Object* object = PPtr<GameObject>::FromInstanceID(*it))
                DestroyObjectImmediateChecked(object);
        for (auto it = m_Clips.rbegin(); it != m_Clips.rend(); ++it)
            if (Object* object = Object::IDToPointerLocked(*it))
                DestroySingleObject(object);
        if (m_Manager != nullptr)
        {
            // The table slot is cleared before the manager is destroyed, so a lookup during or
            // after its destruction cannot find a dead pointer.
            GetGlobalManagerTable().m_Managers[kAudioManagerIndex] = nullptr;
            DestroySingleObject(m_Manager);
        }
        // Settings and traces belong to the kit and outlast the fixture. Resetting them keeps one
        // test's sample rate or recorded calls out of the next.
        FMOD_Kit_SetOutputSettings(FMOD_KitOutputSettings());
        FMOD_Kit_TakeCallTrace();
        FMOD_Kit_TakeParameterTrace();
    }

    // A manager over the memory output at the mixer rate given, awake (with its sound
    // system) or not.
    AudioManager& MakeManager(int sampleRate = 44100, bool awake = true)
    {
        FMOD_KitOutputSettings settings;
        settings.kind = FMOD_KitOutputKind::kMemory;
        settings.sampleRate = sampleRate;
        // The settings have to be in place before Awake, which is where the sound system is
        // created; a later change would miss this manager.
        FMOD_Kit_SetOutputSettings(settings);
        m_Manager = static_cast<AudioManager*>(Object::CreateByClassID(ClassID(AudioManager)));
        m_Manager->Reset();
        GetGlobalManagerTable().m_Managers[kAudioManagerIndex] = m_Manager;
        // With awake false the manager is registered but its GetFMODSystem is null, the state the
        // listener test starts from.
        if (awake)
            m_Manager->Awake(kDefaultAwakeFromLoad);
        return *m_Manager;
    }

    AudioClip& MakeClip(float value, size_t frames)
    {
        AudioClip* clip = static_cast<AudioClip*>(Object::CreateByClassID(ClassID(AudioClip)));
        clip->Reset();
        // The ID is recorded before the samples are loaded, so TearDown knows the clip whatever
        // the load does.
        m_Clips.push_back(clip->GetInstanceID());
        // Each frame holds the same value, which lets a test recognise the sound in the mixed
        // output. The data reads back as one channel at 44100 Hz, so 44100 frames last one second.
        LoadRawFloatClip(*clip, std::vector<float>(frames, value));
        return *clip;
    }

    GameObject& MakeObject(const char* name)
    {
        GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
        m_GameObjects.push_back(gameObject->GetInstanceID());
        return *gameObject;
    }

    template<class T>
    T& Add(GameObject& gameObject)
    {
        // The class ID comes from the template argument, which also makes the downcast below match
        // the component that was asked for.
        std::string error;
        Component* component = AddComponent(gameObject, T::GetClassIDStatic(), nullptr, &error);
        EXPECT_NE(component, nullptr) << error;
        return *static_cast<T*>(component);
    }

    AudioSource& MakeSource(AudioClip* clip)
    {
        AudioSource& source = Add<AudioSource>(MakeObject("Speaker"));
        // Play on awake is switched off before the clip is assigned, so the source sounds when a
        // test calls Play and not by itself.
        source.SetPlayOnAwake(false);
        source.SetAudioClip(clip);
        return source;
    }

    // Needs an awake manager, since it asks the sound system. The start value of -1 keeps a call
    // that fails to write its result from passing as zero channels.
    int ChannelsPlaying() const
    {
        int playing = -1;
        m_Manager->GetFMODSystem()->getChannelsPlaying(&playing);
        return playing;
    }

    AudioManager* m_Manager = nullptr;
    std::vector<int> m_GameObjects;
    std::vector<int> m_Clips;
};

uint64_t DSPClock(AudioManager& manager)
{
    unsigned hi = 0, lo = 0;
    manager.GetFMODSystem()->getDSPClock(&hi, &lo);
    // The high half is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined. With hi 1 and lo 5 the result is 4294967301.
    return (uint64_t(hi) << 32) | lo;
}
} // namespace

// The delay counts samples at 44100 Hz: at other mixer rates the source waits the same time
// in the mixer's samples, and the sound starts that many output frames after the clock of the
// audio update that starts it.
TEST_F(AudioScriptTest, PlayWaitsItsDelayInSamplesAt44100HzAtTheMixersOutputRate)
{
    // The delay is given in samples at 44100 Hz, the expected output delay in frames at the
    // mixer's rate.
    struct Case
    {
        int rate;
        long delay;
        uint64_t outputDelay;
    };
    // The expected value is delay * rate / 44100, rounded down: 44100 samples are one second and
    // so 48000 frames at 48000 Hz, while 441 samples at 22050 Hz come to 220.5 and give 220.
    for (const Case& c : {Case{22050, 44100, 22050}, Case{48000, 44100, 48000}, Case{44100, 44100, 44100},
                          Case{48000, 0, 0}, Case{22050, 441, 220}})
    {
        SCOPED_TRACE(testing::Message() << c.delay << " at " << c.rate << " Hz");
        AudioManager& manager = MakeManager(c.rate);
        EXPECT_EQ(Unboxed<int>(Script("OutputSampleRate")), c.rate);
        // Three seconds of sound, longer than the longest delay of one second.
        AudioClip& clip = MakeClip(0.5f, 3 * 44100);
        AudioSource& source = MakeSource(&clip);
        // The case is const and the argument list takes plain void pointers, so the delay is
        // copied into a local that can be addressed.
        long delay = c.delay;
        Script("Play", {NativeObjectToManaged(&source), &delay});
        EXPECT_EQ(source.GetScheduledDelay(), c.outputDelay);
        // A source that is still waiting out its delay already counts as playing.
        EXPECT_TRUE(source.IsPlaying());

        FMOD_Kit_TakeMemoryOutput(manager.GetFMODSystem());
        const uint64_t updateClock = DSPClock(manager);
        std::vector<float> output;
        // The output has two floats per frame, hence the halving. Mixing goes on until ten frames
        // past the expected start, so the first sounding frame lies within what was collected.
        while (output.size() / 2 < updateClock + c.outputDelay + 10)
        {
            manager.Update();
            const std::vector<float> mixed = FMOD_Kit_TakeMemoryOutput(manager.GetFMODSystem());
            output.insert(output.end(), mixed.begin(), mixed.end());
        }
        size_t first = 0;
        // Looks at the first channel of each frame. If all of it is silent the scan stops at the
        // end of the buffer, and the comparison below fails instead of reading past it.
        while (first < output.size() / 2 && output[2 * first] == 0)
            ++first;
        EXPECT_EQ(first, updateClock + c.outputDelay);
        // Each rate needs its own manager, so the pass cleans up by hand. The members are cleared
        // afterwards because TearDown runs again, on the next pass and from the test framework,
        // and must not destroy the same manager twice.
        TearDown();
        m_Manager = nullptr;
        m_GameObjects.clear();
        m_Clips.clear();
    }
}

TEST_F(AudioScriptTest, AssigningTheClipASourcePlaysKeepsItPlayingAndAnotherClipStopsIt)
{
    AudioManager& manager = MakeManager();
    AudioClip& playing = MakeClip(0.5f, 44100);
    AudioClip& other = MakeClip(0.25f, 44100);
    AudioClip& destroyed = MakeClip(0.25f, 44100);
    AudioSource& source = MakeSource(&playing);
    source.Play(0);
    manager.Update();
    // The channel is kept from before the script runs, since the source lets go of it when its
    // clip changes.
    FMOD::Channel* channel = source.GetChannel();
    // The wrapper has to be made while the clip is alive; afterwards it stands for a clip whose
    // engine object is gone.
    MonoObject* destroyedWrapper = NativeObjectToManaged(&destroyed);
    DestroySingleObject(&destroyed);
    LogCapture log;
    EXPECT_EQ(ScriptText("Clips", {NativeObjectToManaged(&source), NativeObjectToManaged(&playing),
                                   NativeObjectToManaged(&other), destroyedWrapper}),
              "same clip: playing True\n"
              "other clip: playing False, clip is other True\n"
              "destroyed clip: no clip True\n"
              "null: no clip True\n"
              "one-shots of no clip: playing False");
    // Neither the destroyed clip nor the null, nor a one-shot without a clip, may leave a message.
    EXPECT_EQ(log.Count(), 0u);
    bool isPlaying = true;
    // The old handle being invalid shows that the channel was really stopped, and not merely
    // forgotten by the source while it went on sounding.
    EXPECT_EQ(channel->isPlaying(&isPlaying), FMOD_ERR_INVALID_HANDLE);
    manager.Update();
    EXPECT_EQ(ChannelsPlaying(), 0);

    // An engine object that is not a clip, given where a clip goes, means no clip as well.
    source.SetAudioClip(&other);
    // The C# compiler would refuse a Transform where a clip is expected, so the setter is looked
    // up and invoked through Mono directly, which does not check the type of a reference argument.
    MonoMethod* setClip =
        mono_class_get_method_from_name(mono_object_get_class(NativeObjectToManaged(&source)), "set_clip", 1);
    ASSERT_NE(setClip, nullptr);
    void* notAClip[] = {NativeObjectToManaged(source.GetGameObjectPtr()->QueryComponent<Transform>())};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(setClip, NativeObjectToManaged(&source), notAClip, &exception);
    EXPECT_EQ(exception, nullptr);
    // The source held the other clip just before, so a null here is the work of the setter.
    EXPECT_EQ(source.GetAudioClip(), nullptr);
}

TEST_F(AudioScriptTest, PauseStopsBeingPlayingUntilPlayResumesAndStopEndsIt)
{
    AudioManager& manager = MakeManager();
    AudioClip& clip = MakeClip(0.5f, 44100);
    AudioSource& source = MakeSource(&clip);
    source.Play(0);
    manager.Update();
    EXPECT_EQ(ScriptText("PauseAndStop", {NativeObjectToManaged(&source)}),
              "after Pause: playing False\nafter Play: playing True\nafter Stop: playing False");
    // After Stop the source holds no channel at all, whereas a paused one must be resumable by
    // Play.
    EXPECT_EQ(source.GetChannel(), nullptr);
}

// A new speaker mode sets the sound system up again: clips get their sounds anew, sources
// lose their channels and are not started again; the same mode changes nothing.
TEST_F(AudioScriptTest, ANewSpeakerModeSetsTheSoundSystemUpAgainWithoutRestartingSources)
{
    AudioManager& manager = MakeManager();
    EXPECT_EQ(Unboxed<int>(Script("SpeakerMode")), 2);
    EXPECT_EQ(Unboxed<int>(Script("DriverCaps")), 2);
    // A clip streamed from a file makes its sound anew from there (a sample made in code has
    // given its bytes to the kit).
    const std::string path = std::string(TOLVU_FIXTURES_DIR) + "/Audio/sine440.ogg";
    // The single frame is only a placeholder: the type and the stream range set below point the
    // clip at the file, and LoadSound then makes its sound from there.
    AudioClip& clip = MakeClip(0.5f, 1);
    clip.SetType(FMOD_SOUND_TYPE_OGGVORBIS);
    clip.SetStreamRange(path, 0, unsigned(std::filesystem::file_size(path)));
    ASSERT_TRUE(clip.LoadSound());
    AudioSource& source = MakeSource(&clip);
    source.Play(0);
    manager.Update();
    ASSERT_EQ(ChannelsPlaying(), 1);
    // Empties the trace of the first start-up, whose System::init would otherwise be counted with
    // the one the mode change causes.
    FMOD_Kit_TakeCallTrace();

    int mono = 1;
    Script("SetSpeakerMode", {&mono});
    const std::vector<std::string> trace = FMOD_Kit_TakeCallTrace();
    // Exactly one init shows that the system was set up again, and just once.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "System::init"), 1);
    EXPECT_EQ(Unboxed<int>(Script("SpeakerMode")), 1);
    EXPECT_EQ(manager.GetActiveSpeakerMode(), 1);
    FMOD_SPEAKERMODE kitMode = FMOD_SPEAKERMODE_STEREO;
    manager.GetFMODSystem()->getSpeakerMode(&kitMode);
    EXPECT_EQ(kitMode, FMOD_SPEAKERMODE_MONO);
    // The clip has a sound again without a second LoadSound from the test, and its 44100 samples
    // show that it was read anew from the file.
    ASSERT_NE(clip.GetSound(), nullptr);
    EXPECT_EQ(ScriptText("Read", {NativeObjectToManaged(&clip), NewManagedStringFromStdString("samples")}), "44100");
    EXPECT_FALSE(source.IsPlaying());
    // A further update gives the manager the chance to start the source again; the count of zero
    // shows that it doesn't.
    manager.Update();
    EXPECT_EQ(ChannelsPlaying(), 0);

    // The variable still holds the mode now in use, so this call has to leave the sound system
    // alone and the trace without an init.
    Script("SetSpeakerMode", {&mono});
    const std::vector<std::string> again = FMOD_Kit_TakeCallTrace();
    EXPECT_EQ(std::count(again.begin(), again.end(), "System::init"), 0);
}

// Before the sound system exists the listener's volume is dropped and the output rate reads
// 0; once it exists the volume is the master group's, and pause pauses the playing sources.
TEST_F(AudioScriptTest, TheListenerVolumeIsLostWithoutASoundSystemAndPauseHoldsThePlayingSources)
{
    // Asked before there is a manager at all; the same question is repeated below with a manager
    // that is not yet awake, and both answers are 0.
    EXPECT_EQ(Unboxed<int>(Script("OutputSampleRate")), 0);
    AudioManager& manager = MakeManager(44100, false);
    ASSERT_EQ(manager.GetFMODSystem(), nullptr);
    float volume = 0.25f;
    // The script sets 0.25 and reads 1 back, since there is no sound system to take the value.
    EXPECT_EQ(Unboxed<float>(Script("ListenerVolume", {&volume})), 1.0f);
    EXPECT_EQ(Unboxed<int>(Script("OutputSampleRate")), 0);
    manager.Awake(kDefaultAwakeFromLoad);
    // The dropped volume is not remembered either: after Awake the manager is at full volume until
    // a script sets it again.
    EXPECT_EQ(manager.GetVolume(), 1.0f);
    EXPECT_EQ(Unboxed<float>(Script("ListenerVolume", {&volume})), 0.25f);
    float masterVolume = 0;
    manager.GetMasterGroup()->getVolume(&masterVolume);
    // Read from the kit's group itself, which shows that the value went further than a field of
    // the manager.
    EXPECT_EQ(masterVolume, 0.25f);

    AudioClip& clip = MakeClip(0.5f, 44100);
    AudioSource& source = MakeSource(&clip);
    source.Play(0);
    manager.Update();
    bool pause = true;
    EXPECT_TRUE(Unboxed<bool>(Script("ListenerPause", {&pause})));
    EXPECT_EQ(manager.GetPauseState(), 2);
    EXPECT_FALSE(source.IsPlaying());
    pause = false;
    EXPECT_FALSE(Unboxed<bool>(Script("ListenerPause", {&pause})));
    // The source plays again on unpausing, without a call of Play.
    EXPECT_TRUE(source.IsPlaying());
}

// spread and panLevel are the first keys of their distance curves: setting one makes its
// curve a single key at time 0, reading one reads the first key whatever follows it.
TEST_F(AudioScriptTest, SpreadAndPanLevelAreTheFirstKeysOfTheirCurves)
{
    MakeManager();
    AudioSource& source = MakeSource(nullptr);
    AnimationCurve& spread = source.GetSpreadCurve();
    // Two keys with different values, so a read that took the last key, or a setter that left the
    // second one in place, would show.
    KeyframeTpl<float> keys[] = {KeyframeTpl<float>(0, 0.5f), KeyframeTpl<float>(10, 1)};
    spread.Assign(keys, keys + 2);
    source.GetPanLevelCurve().Assign(keys, keys + 2);
    MonoObject* wrapper = NativeObjectToManaged(&source);
    // The curve holds the spread as a fraction of 360 degrees: a first key of 0.5 reads as 180.
    EXPECT_EQ(ScriptText("Read", {wrapper, NewManagedStringFromStdString("spread")}), "180");
    EXPECT_EQ(ScriptText("Read", {wrapper, NewManagedStringFromStdString("panLevel")}), "0.5");

    float value = 90;
    EXPECT_EQ(Unboxed<float>(Script("Spread", {wrapper, &value})), 90.0f);
    // The reference was taken before the setter ran and still shows the source's own curve. The
    // two keys have become one, with 90 / 360 = 0.25 as its value.
    ASSERT_EQ(spread.GetKeyCount(), 1);
    EXPECT_EQ(spread.GetKey(0).time, 0.0f);
    EXPECT_EQ(spread.GetKey(0).value, 0.25f);
    value = 0.75f;
    EXPECT_EQ(Unboxed<float>(Script("PanLevel", {wrapper, &value})), 0.75f);
    ASSERT_EQ(source.GetPanLevelCurve().GetKeyCount(), 1);
    EXPECT_EQ(source.GetPanLevelCurve().GetKey(0).time, 0.0f);
    EXPECT_EQ(source.GetPanLevelCurve().GetKey(0).value, 0.75f);
}

namespace
{
// The values index both the class names and the list of objects in the read-back case, so all
// three must keep the same order. Filters have to stay at the end, because that case treats a
// target from kLowPass on as a filter.
enum Target
{
    kClip,
    kSource,
    kListener,
    kZone,
    kLowPass,
    kHighPass,
    kDistortion,
    kEcho,
    kChorus,
    kReverbFilter
};

// Set from C# in this order on one object, each read back at once. Sources clamp as their
// setters do, zones as their verification does, filters keep what they are given (the echo's
// delay in whole milliseconds); the retired members read 0.
struct RoundTrip
{
    Target target;
    const char* property;
    // Numbers, switches and enum values alike are given as a double; a switch set with 1 is
    // expected back as True.
    double value;
    // The text the script returns for the value after it was set, which differs from the value
    // given where the component clamps it.
    const char* readBack;
};
// Some rows depend on the ones before them. The NaN volume expects the 0.25 left by the preceding
// row, and the zone's maximum distance of 1 reads 2 because its minimum was just set to 2. Moving
// or removing a row can therefore change what another should expect. Each row also feeds a getter
// and a setter name into the coverage case.
const RoundTrip kRoundTrips[] = {
    {kSource, "volume", 2, "1"},
    {kSource, "volume", -1, "0"},
    {kSource, "volume", 0.25, "0.25"},
    {kSource, "volume", std::nan(""), "0.25"},
    {kSource, "pitch", -10, "-10"},
    {kSource, "time", 0.5, "0.5"},
    {kSource, "timeSamples", 100, "100"},
    {kSource, "loop", 1, "True"},
    {kSource, "ignoreListenerVolume", 1, "True"},
    {kSource, "playOnAwake", 1, "True"},
    {kSource, "velocityUpdateMode", 2, "2"},
    {kSource, "panLevel", -1, "0"},
    {kSource, "bypassEffects", 1, "True"},
    {kSource, "dopplerLevel", 9, "5"},
    {kSource, "spread", 400, "360"},
    {kSource, "priority", 300, "255"},
    {kSource, "mute", 1, "True"},
    {kSource, "minDistance", -1, "0"},
    {kSource, "maxDistance", 20, "20"},
    {kSource, "pan", -2, "-1"},
    {kSource, "rolloffMode", 1, "1"},
    {kSource, "rolloffFactor", 3, "0"},
    {kSource, "minVolume", 1, "0"},
    {kSource, "maxVolume", 1, "0"},
    {kListener, "velocityUpdateMode", 1, "1"},
    {kLowPass, "cutoffFrequency", -100, "-100"},
    {kLowPass, "lowpassResonaceQ", 2.5, "2.5"},
    {kHighPass, "cutoffFrequency", 300, "300"},
    {kHighPass, "highpassResonaceQ", 3, "3"},
    {kDistortion, "distortionLevel", 0.25, "0.25"},
    {kEcho, "delay", 250.9, "250"},
    {kEcho, "decayRatio", 0.25, "0.25"},
    {kEcho, "dryMix", 0.75, "0.75"},
    {kEcho, "wetMix", 0.5, "0.5"},
    {kChorus, "dryMix", 0.25, "0.25"},
    {kChorus, "wetMix1", 0.5, "0.5"},
    {kChorus, "wetMix2", 0.75, "0.75"},
    {kChorus, "wetMix3", 0.125, "0.125"},
    {kChorus, "delay", 500, "500"},
    {kChorus, "rate", 2, "2"},
    {kChorus, "depth", 0.5, "0.5"},
    {kChorus, "feedback", 0.25, "0.25"},
    {kReverbFilter, "reverbPreset", 27, "27"},
    {kReverbFilter, "dryLevel", -100, "-100"},
    {kReverbFilter, "room", -200, "-200"},
    {kReverbFilter, "roomHF", -300, "-300"},
    {kReverbFilter, "roomRolloff", 2, "2"},
    {kReverbFilter, "decayTime", 3, "3"},
    {kReverbFilter, "decayHFRatio", 1.5, "1.5"},
    {kReverbFilter, "reflectionsLevel", -400, "-400"},
    {kReverbFilter, "reflectionsDelay", 0.25, "0.25"},
    {kReverbFilter, "reverbLevel", 500, "500"},
    {kReverbFilter, "reverbDelay", 0.0625, "0.0625"},
    {kReverbFilter, "diffusion", 50, "50"},
    {kReverbFilter, "density", 60, "60"},
    {kReverbFilter, "hfReference", 4000, "4000"},
    {kReverbFilter, "roomLF", -600, "-600"},
    {kReverbFilter, "lFReference", 300, "300"},
    {kZone, "minDistance", 2, "2"},
    {kZone, "maxDistance", 1, "2"},
    {kZone, "reverbPreset", 27, "27"},
    {kZone, "room", 500, "0"},
    {kZone, "roomHF", -200, "-200"},
    {kZone, "roomLF", -300, "-300"},
    {kZone, "decayTime", 100, "20"},
    {kZone, "decayHFRatio", 1.5, "1.5"},
    {kZone, "reflections", -500, "-500"},
    {kZone, "reflectionsDelay", 1, "0.3"},
    {kZone, "reverb", 300, "300"},
    {kZone, "reverbDelay", 0.0625, "0.0625"},
    {kZone, "HFReference", 4000, "4000"},
    {kZone, "LFReference", 300, "300"},
    {kZone, "roomRolloffFactor", 2, "2"},
    {kZone, "diffusion", 50, "10"},
    {kZone, "density", 70, "70"},
};

// Indexed by Target, so the names stand in the order of that enum. They double as the class part
// of the call names that the coverage case builds.
const char* const kClassNames[] = {"AudioClip",          "AudioSource",         "AudioListener",
                                   "AudioReverbZone",    "AudioLowPassFilter",  "AudioHighPassFilter",
                                   "AudioDistortionFilter", "AudioEchoFilter",  "AudioChorusFilter",
                                   "AudioReverbFilter"};
} // namespace

// Every property read back from C#; each filter setter pushes the filter's parameters to its
// unit at once.
TEST_F(AudioScriptTest, EveryPropertyReadsBackWhatItsComponentKeeps)
{
    MakeManager();
    AudioClip& clip = MakeClip(0.5f, 44100);
    AudioSource& source = MakeSource(&clip);
    GameObject& object = *source.GetGameObjectPtr();
    // Listed in the order of Target, which picks the object for each row. The components all sit
    // on the source's game object, so its destruction takes them along.
    Object* targets[] = {&clip,
                         &source,
                         &Add<AudioListener>(object),
                         &Add<AudioReverbZone>(object),
                         &Add<AudioLowPassFilter>(object),
                         &Add<AudioHighPassFilter>(object),
                         &Add<AudioDistortionFilter>(object),
                         &Add<AudioEchoFilter>(object),
                         &Add<AudioChorusFilter>(object),
                         &Add<AudioReverbFilter>(object)};
    LogCapture log;
    // Whatever the filters pushed while they were being added is discarded here, so the first
    // row's trace holds its own pushes.
    FMOD_Kit_TakeParameterTrace();
    for (const RoundTrip& r : kRoundTrips)
    {
        double value = r.value;
        EXPECT_EQ(ScriptText("RoundTrip", {NativeObjectToManaged(targets[r.target]),
                                           NewManagedStringFromStdString(r.property), &value}),
                  r.readBack)
            << kClassNames[r.target] << "." << r.property << " = " << r.value;
        // Taking the trace empties it after each row, which ties a push to the one setter that
        // caused it. The result is required of filters and ignored for the other targets.
        const bool pushed = !FMOD_Kit_TakeParameterTrace().empty();
        if (r.target >= kLowPass)
            EXPECT_TRUE(pushed) << kClassNames[r.target] << "." << r.property;
    }
    // Three retired properties, each with one message from its setter and one from its getter,
    // make six. An exact total also rules out messages from the remaining rows.
    EXPECT_EQ(log.Count(), 3u * 2u);
    for (const char* member : {"rolloffFactor", "minVolume", "maxVolume"})
        EXPECT_EQ(log.CountContaining(std::string(member) + " is not supported anymore."), 2u) << member;
    for (const char* property : {"length", "samples", "channels", "frequency", "isReadyToPlay"})
        EXPECT_NE(ScriptText("Read", {NativeObjectToManaged(&clip), NewManagedStringFromStdString(property)}), "");
    // 44100 frames at 44100 Hz last one second.
    EXPECT_EQ(ScriptText("Read", {NativeObjectToManaged(&clip), NewManagedStringFromStdString("length")}), "1");
    EXPECT_EQ(ScriptText("Read", {NativeObjectToManaged(&clip), NewManagedStringFromStdString("samples")}), "44100");
    EXPECT_EQ(ScriptText("Read", {NativeObjectToManaged(&clip), NewManagedStringFromStdString("channels")}), "1");
    EXPECT_EQ(ScriptText("Read", {NativeObjectToManaged(&clip), NewManagedStringFromStdString("frequency")}), "44100");
    EXPECT_EQ(ScriptText("Read", {NativeObjectToManaged(&clip), NewManagedStringFromStdString("isReadyToPlay")}),
              "True");
}

// A wrapper whose engine object is gone raises a null reference with an empty message, for
// every class.
TEST_F(AudioScriptTest, AWrapperWhoseObjectIsGoneRaisesANullReferenceWithAnEmptyMessage)
{
    MakeManager();
    AudioClip& clip = MakeClip(0.5f, 100);
    // Made before the clip is destroyed, as a wrapper needs a live object to be made from.
    MonoObject* clipWrapper = NativeObjectToManaged(&clip);
    DestroySingleObject(&clip);
    EXPECT_EQ(ScriptText("ReadGone", {clipWrapper, NewManagedStringFromStdString("length")}),
              "NullReferenceException ''");
    GameObject& object = MakeObject("Gone");
    struct Gone
    {
        MonoObject* wrapper;
        const char* property;
    };
    // All wrappers are taken while the components live; destroying their game object once then
    // leaves every one of them without its engine object. The source must stay first, because the
    // volume check at the end uses entry 0.
    const std::vector<Gone> gone = {{NativeObjectToManaged(&Add<AudioSource>(object)), "volume"},
                                    {NativeObjectToManaged(&Add<AudioListener>(object)), "velocityUpdateMode"},
                                    {NativeObjectToManaged(&Add<AudioReverbZone>(object)), "room"},
                                    {NativeObjectToManaged(&Add<AudioLowPassFilter>(object)), "cutoffFrequency"},
                                    {NativeObjectToManaged(&Add<AudioHighPassFilter>(object)), "cutoffFrequency"},
                                    {NativeObjectToManaged(&Add<AudioDistortionFilter>(object)), "distortionLevel"},
                                    {NativeObjectToManaged(&Add<AudioEchoFilter>(object)), "delay"},
                                    {NativeObjectToManaged(&Add<AudioChorusFilter>(object)), "rate"},
                                    {NativeObjectToManaged(&Add<AudioReverbFilter>(object)), "room"}};
    DestroyObjectImmediateChecked(&object);
    for (const Gone& g : gone)
        EXPECT_EQ(ScriptText("ReadGone", {g.wrapper, NewManagedStringFromStdString(g.property)}),
                  "NullReferenceException ''")
            << g.property;
    // The volume's setter finishes its usual call itself; a gone source is not one.
    for (float volume : {0.5f, 2.0f})
        EXPECT_EQ(ScriptText("SetGone", {gone[0].wrapper, NewManagedStringFromStdString("volume"), &volume}),
                  "NullReferenceException ''")
            << volume;
}

// A script's volume reaches the channel of a playing source at once. Once that channel has
// ended, the next channel started in its slot keeps its own volume, while the source keeps
// the one set.
TEST_F(AudioScriptTest, AVolumeSetOnAPlayingSourceReachesItsChannelAndNotTheNextInItsSlot)
{
    AudioManager& manager = MakeManager();
    // The clip is short on purpose: 2000 frames run out within the second update, which leaves the
    // source with the handle of an ended channel.
    AudioSource& source = MakeSource(&MakeClip(0.5f, 2000));
    source.Play(0);
    manager.Update();
    FMOD::Channel* channel = source.GetChannel();
    ASSERT_NE(channel, nullptr);
    // The index names the channel's slot in the kit. It is compared further down to prove that the
    // new channel really took over the same slot, without which the case would show nothing.
    int index = -1;
    ASSERT_EQ(channel->getIndex(&index), FMOD_OK);
    float volume = 0.25f, heard = 0;
    EXPECT_EQ(Unboxed<float>(Script("Volume", {NativeObjectToManaged(&source), &volume})), 0.25f);
    ASSERT_EQ(channel->getVolume(&heard), FMOD_OK);
    EXPECT_EQ(heard, 0.25f);
    // The next update mixes the clip's 2000 frames to their end; the source still holds the
    // handle.
    manager.Update();
    // This is the situation under test: the sound is over, yet the source has not dropped its
    // handle.
    ASSERT_EQ(source.GetChannel(), channel);
    // The channel is made from the clip directly and belongs to no source, so a change of its
    // volume could come only through the stale handle.
    FMOD::Channel* next = MakeClip(0.5f, 44100).CreateChannel();
    ASSERT_NE(next, nullptr);
    int nextIndex = -1;
    ASSERT_EQ(next->getIndex(&nextIndex), FMOD_OK);
    EXPECT_EQ(nextIndex, index);  // the slot the ended channel had
    volume = 0.75f;
    // The source accepts and keeps 0.75, although there is no longer a channel of its own to pass
    // it to.
    EXPECT_EQ(Unboxed<float>(Script("Volume", {NativeObjectToManaged(&source), &volume})), 0.75f);
    ASSERT_EQ(next->getVolume(&heard), FMOD_OK);
    // The new channel still has its full volume; 0.75 here would mean that the old handle had
    // reached through to the reused slot.
    EXPECT_EQ(heard, 1.0f);
    EXPECT_EQ(channel->getVolume(&heard), FMOD_ERR_INVALID_HANDLE);
}

namespace
{
// Calls listed by the case that goes through them; the round-trip table's are added to them.
const std::vector<std::vector<const char*>> kOtherCalls = {
    // PlayWaitsItsDelayInSamplesAt44100HzAtTheMixersOutputRate
    {"AudioSource::Play", "AudioSettings::get_outputSampleRate"},
    // AssigningTheClipASourcePlaysKeepsItPlayingAndAnotherClipStopsIt
    {"AudioSource::get_clip", "AudioSource::set_clip", "AudioSource::get_isPlaying", "AudioSource::PlayOneShot"},
    // PauseStopsBeingPlayingUntilPlayResumesAndStopEndsIt
    {"AudioSource::INTERNAL_CALL_Pause", "AudioSource::INTERNAL_CALL_Stop"},
    // ANewSpeakerModeSetsTheSoundSystemUpAgainWithoutRestartingSources
    {"AudioSettings::get_speakerMode", "AudioSettings::set_speakerMode", "AudioSettings::get_driverCaps"},
    // TheListenerVolumeIsLostWithoutASoundSystemAndPauseHoldsThePlayingSources
    {"AudioListener::get_volume", "AudioListener::set_volume", "AudioListener::get_pause",
     "AudioListener::set_pause"},
    // EveryPropertyReadsBackWhatItsComponentKeeps: the clip's read-backs
    {"AudioClip::get_length", "AudioClip::get_samples", "AudioClip::get_channels", "AudioClip::get_frequency",
     "AudioClip::get_isReadyToPlay"},
    // TheWaveAndSpectrumReadsFillWhatTheKitSupplies
    {"AudioSource::GetOutputDataHelper", "AudioSource::GetSpectrumDataHelper", "AudioListener::GetOutputDataHelper",
     "AudioListener::GetSpectrumDataHelper"},
};
} // namespace

// Builds the list of calls the other cases go through and has it compared with the calls
// registered for these classes. A newly registered call needs a row in the round-trip table or an
// entry in the list above, and the count of its class below has to grow with it.
TEST_F(AudioScriptTest, TheCasesCoverEveryRegisteredCallOfTheAudioClasses)
{
    std::vector<std::string> names;
    // Each row yields two names, such as AudioSource::get_volume and AudioSource::set_volume. The
    // four volume rows repeat the same pair.
    for (const RoundTrip& r : kRoundTrips)
        for (const char* accessor : {"::get_", "::set_"})
            names.push_back(std::string(kClassNames[r.target]) + accessor + r.property);
    std::vector<std::vector<const char*>> cases = kOtherCalls;
    cases.emplace_back();
    // The pointers refer to the strings in names, so that vector must be complete before this loop
    // and stay unchanged until the comparison is done.
    for (const std::string& name : names)
        cases.back().push_back(name.c_str());
    std::map<std::string, int> perClass = ExpectCasesCoverTheRegisteredCalls(
        {"TolvuEngine.AudioSettings", "TolvuEngine.AudioClip", "TolvuEngine.AudioListener", "TolvuEngine.AudioSource",
         "TolvuEngine.AudioReverbZone", "TolvuEngine.AudioLowPassFilter", "TolvuEngine.AudioHighPassFilter",
         "TolvuEngine.AudioDistortionFilter", "TolvuEngine.AudioEchoFilter", "TolvuEngine.AudioChorusFilter",
         "TolvuEngine.AudioReverbFilter"},
        cases);
    // The totals keep the comparison from passing on an empty or shortened registration.
    EXPECT_EQ(perClass["TolvuEngine.AudioSettings"], 4);
    EXPECT_EQ(perClass["TolvuEngine.AudioClip"], 5);
    EXPECT_EQ(perClass["TolvuEngine.AudioListener"], 8);
    // The table has 21 different properties of the source, which make 42 accessors; the nine calls
    // listed by hand bring them to 51.
    EXPECT_EQ(perClass["TolvuEngine.AudioSource"], 51);
    EXPECT_EQ(perClass["TolvuEngine.AudioReverbZone"], 34);
    EXPECT_EQ(perClass["TolvuEngine.AudioLowPassFilter"], 4);
    EXPECT_EQ(perClass["TolvuEngine.AudioHighPassFilter"], 4);
    EXPECT_EQ(perClass["TolvuEngine.AudioDistortionFilter"], 2);
    EXPECT_EQ(perClass["TolvuEngine.AudioEchoFilter"], 8);
    EXPECT_EQ(perClass["TolvuEngine.AudioChorusFilter"], 16);
    EXPECT_EQ(perClass["TolvuEngine.AudioReverbFilter"], 32);
}

// The wave and spectrum reads fill what the kit supplies for any length: the wave as far as
// the kit's history reaches, the spectrum at the largest power of two the array holds (the
// kit gives none below 64); without a channel, or for a side the kit refuses, the array
// stays as it was.
TEST_F(AudioScriptTest, TheWaveAndSpectrumReadsFillWhatTheKitSupplies)
{
    AudioManager& manager = MakeManager();
    AudioClip& clip = MakeClip(0.5f, 44100);
    AudioSource& source = MakeSource(&clip);
    struct Case
    {
        int length, side;
        const char* seen;
    };
    // The source has not been played yet, so its two reads change nothing. For the listener, 100
    // elements take a wave of 100 and a spectrum of 64. With 20000 the wave ends at 16384 and the
    // spectrum comes back with 8192, though 16384 would fit. Ten elements are too few for a
    // spectrum, and side 2 is refused for both reads.
    for (const Case& c : {Case{100, 0, "source wave: 0 changed\nsource spectrum: 0 changed\n"
                                      "listener wave: 100 changed\nlistener spectrum: 64 changed\n"},
                          Case{20000, 1, "source wave: 0 changed\nsource spectrum: 0 changed\n"
                                         "listener wave: 16384 changed\nlistener spectrum: 8192 changed\n"},
                          Case{10, 0, "source wave: 0 changed\nsource spectrum: 0 changed\n"
                                      "listener wave: 10 changed\nlistener spectrum: 0 changed\n"},
                          Case{100, 2, "source wave: 0 changed\nsource spectrum: 0 changed\n"
                                       "listener wave: 0 changed\nlistener spectrum: 0 changed\n"}})
    {
        int length = c.length, side = c.side;
        EXPECT_EQ(ScriptText("Reads", {NativeObjectToManaged(&source), &length, &side}), c.seen) << c.length;
    }

    // Playing, the source's reads fill too: what its channel played since the first read.
    source.Play(0);
    manager.Update();
    int length = 100, side = 0;
    EXPECT_EQ(ScriptText("Reads", {NativeObjectToManaged(&source), &length, &side}),
              "source wave: 100 changed\nsource spectrum: 64 changed\n"
              "listener wave: 100 changed\nlistener spectrum: 64 changed\n");
    // One more update, so that the latest 100 samples come from the playing clip alone and can be
    // compared exactly.
    manager.Update();
    for (MonoObject* array : {Script("ListenerWave", {&length, &side}),
                              Script("SourceWave", {NativeObjectToManaged(&source), &length, &side})})
    {
        const std::vector<float> wave = ManagedFloats(array);
        ASSERT_EQ(wave.size(), 100u);
        // The clip holds 0.5 throughout, so both the listener's mix and the source's own wave must
        // repeat it in each element.
        for (float v : wave)
            ASSERT_EQ(v, 0.5f);
    }
    int window = 0;
    // 64 is the shortest spectrum the kit gives, so the whole array is filled and each bin can be
    // checked.
    length = 64;
    for (MonoObject* array : {Script("ListenerSpectrum", {&length, &side, &window}),
                              Script("SourceSpectrum", {NativeObjectToManaged(&source), &length, &side, &window})})
    {
        // A constant 0.5 is all in bin 0.
        const std::vector<float> spectrum = ManagedFloats(array);
        ASSERT_EQ(spectrum.size(), 64u);
        EXPECT_NEAR(spectrum[0], 0.5f, 1e-5);
        // The remaining bins have to be close to zero, since a constant signal has no part that
        // changes over time.
        for (size_t k = 1; k < spectrum.size(); ++k)
            EXPECT_LT(spectrum[k], 1e-5) << k;
    }
}

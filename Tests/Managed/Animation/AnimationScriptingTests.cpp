// The animation classes of the scripting API driven from C#: events made by scripts and lent
// to handlers, curves, the Animation's playback calls and its states, clip curves set by
// type, and every internal call of the five classes gone through by one of these cases.
#include "AnimationScriptSupport.h"

#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptingObjectLink.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
// Most checks here run inside the C# class "Scripting"; its methods return text, which the native
// side compares or reads as a pass count. The fixture adds a second clip, "hop", and a list of
// further clips to destroy.
class AnimationScriptingTest : public AnimationScriptTest
{
protected:
    // The arguments follow the runtime's invoke convention: managed objects are passed as they
    // are, value types by address, as with &time below. The method is looked up by its name and
    // the number of arguments.
    static std::string Scripting(const char* method, std::vector<void*> args = {})
    {
        return ManagedText(
            CallStaticMethod(ScriptAssemblyClass(kNamespace, "Scripting"), method, int(args.size()), args.data()));
    }

    // Runs the operation named by the text on the given Animation, or on the fixture's when none
    // is given, with the "hop" clip at hand. The answer is the operation's result as text, and
    // empty for those without one, such as CrossFade.
    std::string Call(const char* what, Animation* animation = nullptr)
    {
        void* args[] = {NativeObjectToManaged(animation ? animation : m_Animation), NativeObjectToManaged(m_Hop),
                        NewManagedStringFromStdString(what)};
        return ManagedText(CallStaticMethod(ScriptAssemblyClass(kNamespace, "Scripting"), "Call", 3, args));
    }

    AnimationClip* NewNamedClip(const char* name)
    {
        AnimationClip* clip = NewPositionClip(name);
        // Recorded here so that TearDown destroys it; a test must not destroy such a clip itself.
        m_ExtraClips.push_back(clip);
        return clip;
    }

    void SetUp() override
    {
        AnimationScriptTest::SetUp();
        m_Hop = NewNamedClip("hop");
    }

    void TearDown() override
    {
        // The base goes first: it destroys the game object and its Animation while the clips they
        // may refer to still exist.
        AnimationScriptTest::TearDown();
        for (AnimationClip* clip : m_ExtraClips)
            DestroySingleObject(clip);
    }

    AnimationClip* m_Hop = nullptr;
    std::vector<AnimationClip*> m_ExtraClips;
};

// The report of a C# check: its first line "N passed, 0 failed" with N above 0.
void ExpectPasses(const std::string& report)
{
    // Without a line break, find gives npos and the whole report is the summary.
    const std::string summary = report.substr(0, report.find('\n'));
    EXPECT_NE(summary.find(" passed, 0 failed"), std::string::npos) << report;
    // Searching backwards from position 0 tests the prefix only: "0 passed, 0 failed" is rejected,
    // while "10 passed, 0 failed" is not, as it starts with "1".
    EXPECT_NE(summary.rfind("0 passed", 0), 0u) << "no check ran: " << report;
}
} // namespace

TEST_F(AnimationScriptingTest, AScriptMadeEventTakesEverySetterHasNoStateAndSharesDataWithItsStringParameter)
{
    ExpectPasses(Scripting("ScriptEvent", {NativeObjectToManaged(m_Clip)}));
}

TEST_F(AnimationScriptingTest, AHandlerTakingTheEventSeesItsStateMayNotChangeItAndLosesItAfterTheCall)
{
    // A third behaviour beside the two receivers.
    AddScript("EventProbe");
    float probeTime = 0.25f;
    Scripting("AddProbeEvent", {NativeObjectToManaged(m_Clip), &probeTime});
    ASSERT_EQ(m_Clip->GetEvents().size(), 1u);
    EXPECT_EQ(m_Clip->GetEvents()[0].intParameter, 3) << "the clip keeps a copy of the script's event";
    m_Animation->Play("dance", 0);
    LogRecords log;
    // The step from 0 to 0.5 passes the probe's event at 0.25.
    m_Animation->UpdateAnimation(0.5);
    std::vector<std::string> expected = {"probe dance hello 3"};
    // One refusal for each settable property of an event; kAnimationCalls below lists the same
    // eight setters. The line after them shows that the values stayed as they were in spite of the
    // attempts.
    expected.insert(expected.end(), 8, "setter refused");
    expected.push_back("unchanged OnProbe hello");
    EXPECT_EQ(Lines(Scripting("ProbeLog")), expected);
    // gtest evaluates the streamed part only on failure, so entry 0 is read just when there is
    // one.
    EXPECT_TRUE(log.All().empty()) << log.All()[0].message;
    // This has to come after the update: the script kept the event it was lent, and the check is
    // about its use once the handler has returned.
    ExpectPasses(Scripting("KeptEvent"));
    // The handler ran once, on the event's own values.
    EXPECT_EQ(m_Clip->GetEvents()[0].functionName, "OnProbe");
}

TEST_F(AnimationScriptingTest, CurvesRefuseDuplicateTimesKeepSlopesSortSetKeysMakeRampsAndRefuseBadIndices)
{
    ExpectPasses(Scripting("Curves"));
}

TEST_F(AnimationScriptingTest, CrossFadeAndBlendByNameFadeToFullWeightOverThreeTenthsOfASecond)
{
    for (const char* call : {"CrossFade", "Blend"})
    {
        SCOPED_TRACE(call);
        // Both rounds start alike: stopped, at weight 0, with the Animation's clock back at 0. The
        // times are absolute, so without the update to 0.0 the second round would begin from the
        // 0.3 of the first.
        m_Animation->StopAll();
        m_State->SetWeightImmediate(0.0f, false);
        m_Animation->UpdateAnimation(0.0);
        EXPECT_EQ(Call(call), "");
        EXPECT_TRUE(m_State->GetEnabled());
        EXPECT_TRUE(m_State->IsFading());
        EXPECT_EQ(m_State->GetTargetWeight(), 1.0f);
        m_Animation->UpdateAnimation(0.15);
        // Half of the 0.3 s fade has passed, 0.15 / 0.3 = 0.5.
        EXPECT_NEAR(m_State->GetWeight(), 0.5f, 1e-5f);
        m_Animation->UpdateAnimation(0.3);
        EXPECT_NEAR(m_State->GetWeight(), 1.0f, 1e-5f);
        EXPECT_FALSE(m_State->IsFading());
    }
}

TEST_F(AnimationScriptingTest, PlayWithModeOneQueuesAndAddClipWithANameTakesTheWholeClip)
{
    EXPECT_EQ(Call("PlayMode1"), "True");
    ASSERT_EQ(m_Animation->GetQueue().size(), 1u);
    // The queue holds a clone that plays the same clip, so the original state is not started and
    // stays disabled.
    EXPECT_EQ(m_Animation->GetQueue()[0].state->GetClip(), m_Clip);
    EXPECT_TRUE(m_Animation->GetQueue()[0].state->IsQueuedClone());
    EXPECT_FALSE(m_State->GetEnabled());
    // The smallest and largest frames crop nothing: the clip itself is added, no copy.
    EXPECT_EQ(Call("AddClipWhole"), "True");
    // "dance" from the setup and the clip added by the call.
    EXPECT_EQ(m_Animation->GetClipCount(), 2);
}

TEST_F(AnimationScriptingTest, EnumerationBuildsTheStatesAndYieldsThemSortedAndALayerSetResorts)
{
    GameObject* other = CreateGameObject("Other", "Transform", nullptr);
    std::string error;
    Animation* fresh = static_cast<Animation*>(AddComponent(*other, ClassID(Animation), nullptr, &error));
    ASSERT_NE(fresh, nullptr) << error;
    fresh->SetClips({PPtr<AnimationClip>(m_Clip), PPtr<AnimationClip>(NewNamedClip("walk")),
                     PPtr<AnimationClip>(NewNamedClip("run"))});
    // Setting clips builds no states yet; the enumeration below does.
    EXPECT_EQ(fresh->GetStates().size(), 0u);
    // One layer: descending names.
    EXPECT_EQ(Call("Names", fresh), "walk,run,dance");
    EXPECT_EQ(fresh->GetStates().size(), 3u);
    // With the lowest name, "dance" came last within the single layer. Once it has a layer of its
    // own it comes first, because the layer counts before the name.
    EXPECT_EQ(Call("LayerOfDance", fresh), "");
    EXPECT_EQ(Call("Names", fresh), "dance,walk,run");
    ExpectPasses(Call("Bounds", fresh));
    // Destroyed here, before TearDown destroys the clips it uses.
    DestroyObjectImmediateChecked(other);
}

TEST_F(AnimationScriptingTest, NegativeNormalizedSpeedKeepsTheStopTimeWhileNegativeSpeedMovesItToTheStart)
{
    // Played once, the state has a stop time at its end, 1 s for this clip.
    m_State->SetWrapMode(int(WrapMode::Once));
    ASSERT_EQ(m_State->GetStopTime(), 1.0f);
    EXPECT_EQ(Call("NegativeNormalizedSpeed"), "");
    // The clip lasts 1 s, so a normalized speed of -1 is also a speed of -1. The two setters
    // therefore end at the same speed and differ only in what they do to the stop time.
    EXPECT_EQ(m_State->GetSpeed(), -1.0f);
    EXPECT_EQ(m_State->GetSyncedSpeed(), -1.0f);
    EXPECT_EQ(m_State->GetStopTime(), 1.0f);
    EXPECT_EQ(Call("NegativeSpeed"), "");
    // Played backwards, the state ends at its start.
    EXPECT_EQ(m_State->GetStopTime(), 0.0f);
}

TEST_F(AnimationScriptingTest, OneManagedObjectPerStateAndAStateOfADestroyedAnimationRaisesTheNullReference)
{
    // The script keeps the state's managed object here; the next call and the check after the
    // destruction both need it.
    EXPECT_EQ(Call("KeepState"), "True");
    EXPECT_EQ(Call("SameState"), "True");
    DestroyObjectImmediateChecked(m_GameObject);
    // Tells TearDown that the object is gone, so it is not destroyed twice.
    m_GameObject = nullptr;
    ExpectPasses(Scripting("KeptState"));
}

TEST_F(AnimationScriptingTest, SetCurveRefusesANullTypeAndAScriptClassWithoutAScript)
{
    LogRecords log;
    ExpectPasses(Scripting("SetCurveRefusals", {NativeObjectToManaged(m_Clip)}));
    // Two refusals but one entry: it belongs to the script class without a script, while the null
    // type logs nothing.
    ASSERT_EQ(log.All().size(), 1u);
    EXPECT_EQ(log.All()[0].message, "The script class couldn't be found");
    // A refused call leaves no curve behind.
    EXPECT_TRUE(m_Clip->GetFloatCurves().empty());
    // A script class with its script: one float curve of the script behaviour class.
    Scripting("SetScriptCurve", {NativeObjectToManaged(m_Clip)});
    ASSERT_EQ(m_Clip->GetFloatCurves().size(), 1u);
    EXPECT_EQ(m_Clip->GetFloatCurves()[0].classID, ClassID(MonoBehaviour));
    // Script behaviours share one class ID, so the curve needs the script itself to say which of
    // them it animates.
    EXPECT_EQ(m_Clip->GetFloatCurves()[0].script.GetInstanceID(),
              ScriptAssemblyScript(kNamespace, "EventReceiver")->GetInstanceID());
    EXPECT_EQ(m_Clip->GetFloatCurves()[0].attribute, "speed");
}

// The native layouts that cross as raw memory, against the managed classes as the runtime laid
// them out.
TEST_F(AnimationScriptingTest, TheKeyAndRecordLayoutsMatchTheManagedClasses)
{
    MonoManager& manager = GetMonoManager();
    MonoClass* keyframe = manager.GetCommonClasses().keyframe;
    ASSERT_NE(keyframe, nullptr);
    // In an array a difference in size would shift every key after the first.
    EXPECT_EQ(mono_class_value_size(keyframe, nullptr), int(sizeof(Keyframe)));
    // The names differ on the two sides: the managed tangents are the native slopes.
    const std::pair<const char*, size_t> fields[] = {{"m_Time", offsetof(Keyframe, time)},
                                                     {"m_Value", offsetof(Keyframe, value)},
                                                     {"m_InTangent", offsetof(Keyframe, inSlope)},
                                                     {"m_OutTangent", offsetof(Keyframe, outSlope)}};
    for (const auto& [name, offset] : fields)
    {
        MonoClassField* field = mono_class_get_field_from_name(keyframe, name);
        ASSERT_NE(field, nullptr) << name;
        // A value type's field offsets count the object header a boxed one would have.
        EXPECT_EQ(size_t(mono_field_get_offset(field)) - sizeof(MonoObject), offset) << name;
    }
    const std::pair<const char*, const char*> records[] = {
        {"AnimationCurve", "m_NativeCurve"}, {"AnimationEvent", "m_NativeEvent"}, {"AnimationState", "m_Ptr"}};
    for (const auto& [className, fieldName] : records)
    {
        MonoClass* klass = manager.GetEngineClass(className, false);
        ASSERT_NE(klass, nullptr) << className;
        MonoClassField* field = nullptr;
        // Climbs to the base classes until one has the field, or ends with null when there is no
        // parent left.
        for (MonoClass* c = klass; c && !field; c = mono_class_get_parent(c))
            field = mono_class_get_field_from_name(c, fieldName);
        ASSERT_NE(field, nullptr) << className << "." << fieldName;
        // These are reference types, whose header is part of the object, so this offset means the
        // native pointer is the very first field. A field declared before it in C# would move it.
        EXPECT_EQ(size_t(mono_field_get_offset(field)), sizeof(MonoObject)) << className << "." << fieldName;
    }
}

namespace
{
// Each case above with the internal calls it goes through; together they cover every call of
// the five classes.
const std::vector<std::vector<const char*>> kAnimationCalls = {
    {"AnimationEvent::.ctor", "AnimationEvent::Destroy", "AnimationEvent::get_time", "AnimationEvent::set_time",
     "AnimationEvent::get_functionName", "AnimationEvent::set_functionName", "AnimationEvent::get_stringParameter",
     "AnimationEvent::set_stringParameter", "AnimationEvent::get_data", "AnimationEvent::set_data",
     "AnimationEvent::get_floatParameter", "AnimationEvent::set_floatParameter", "AnimationEvent::get_intParameter",
     "AnimationEvent::set_intParameter", "AnimationEvent::get_messageOptions", "AnimationEvent::set_messageOptions",
     "AnimationEvent::get_objectReferenceParameter", "AnimationEvent::set_objectReferenceParameter",
     "AnimationEvent::get_animationState"},
    {"AnimationClip::AddEvent", "AnimationClip::.ctor"},
    {"AnimationCurve::Init", "AnimationCurve::Cleanup", "AnimationCurve::AddKey", "AnimationCurve::get_length",
     "AnimationCurve::GetKey_Internal", "AnimationCurve::INTERNAL_CALL_AddKey_Internal",
     "AnimationCurve::INTERNAL_CALL_MoveKey", "AnimationCurve::GetKeys", "AnimationCurve::SetKeys",
     "AnimationCurve::Evaluate", "AnimationCurve::get_preWrapMode", "AnimationCurve::set_preWrapMode",
     "AnimationCurve::get_postWrapMode", "AnimationCurve::set_postWrapMode", "AnimationCurve::SmoothTangents",
     "AnimationCurve::RemoveKey"},
    {"Animation::CrossFade", "Animation::Blend"},
    {"Animation::Play", "Animation::AddClip", "Animation::GetState", "AnimationState::get_clip"},
    {"Animation::GetStateCount", "Animation::GetStateAtIndex", "AnimationState::get_name", "AnimationState::set_layer"},
    {"AnimationState::set_normalizedSpeed", "AnimationState::set_speed"},
    {"AnimationState::get_time", "AnimationState::set_weight"},
    {"AnimationClip::SetCurve"},
    // The remaining calls, each checked against its native effect in RemainingCallsReachTheirOperations.
    {"AnimationClip::get_length", "AnimationClip::get_frameRate", "AnimationClip::get_wrapMode",
     "AnimationClip::set_wrapMode", "AnimationClip::INTERNAL_CALL_ClearCurves",
     "AnimationClip::INTERNAL_CALL_EnsureQuaternionContinuity"},
    {"Animation::get_clip", "Animation::set_clip", "Animation::get_playAutomatically",
     "Animation::set_playAutomatically", "Animation::get_wrapMode", "Animation::set_wrapMode",
     "Animation::get_animatePhysics", "Animation::set_animatePhysics", "Animation::get_animateOnlyIfVisible",
     "Animation::set_animateOnlyIfVisible", "Animation::INTERNAL_CALL_Stop", "Animation::Internal_StopByName",
     "Animation::INTERNAL_CALL_Rewind", "Animation::Internal_RewindByName", "Animation::INTERNAL_CALL_Sample",
     "Animation::get_isPlaying", "Animation::IsPlaying", "Animation::PlayDefaultAnimation",
     "Animation::CrossFadeQueued", "Animation::PlayQueued", "Animation::RemoveClip", "Animation::RemoveClip2",
     "Animation::GetClipCount", "Animation::INTERNAL_CALL_SyncLayer"},
    {"AnimationState::get_enabled", "AnimationState::set_enabled", "AnimationState::get_weight",
     "AnimationState::get_wrapMode", "AnimationState::set_wrapMode", "AnimationState::set_time",
     "AnimationState::get_normalizedTime", "AnimationState::set_normalizedTime", "AnimationState::get_speed",
     "AnimationState::get_normalizedSpeed", "AnimationState::get_length", "AnimationState::get_layer",
     "AnimationState::AddMixingTransform", "AnimationState::set_name", "AnimationState::get_blendMode",
     "AnimationState::set_blendMode"},
};
} // namespace

TEST_F(AnimationScriptingTest, TheCasesCoverEveryRegisteredCallOfTheAnimationClasses)
{
    // The lists are held against the calls registered for these five classes, so a newly
    // registered call fails here until a case goes through it and names it.
    std::map<std::string, int> perClass = ExpectCasesCoverTheRegisteredCalls(
        {"TolvuEngine.AnimationEvent", "TolvuEngine.AnimationClip", "TolvuEngine.AnimationCurve",
         "TolvuEngine.Animation", "TolvuEngine.AnimationState"},
        kAnimationCalls);
    // For example the constructor, Destroy, eight get and set pairs and get_animationState: 2 + 16
    // + 1 = 19. Adding or removing a call changes both its list above and the number here.
    EXPECT_EQ(perClass["TolvuEngine.AnimationEvent"], 19);
    EXPECT_EQ(perClass["TolvuEngine.AnimationClip"], 9);
    EXPECT_EQ(perClass["TolvuEngine.AnimationCurve"], 16);
    EXPECT_EQ(perClass["TolvuEngine.Animation"], 31);
    EXPECT_EQ(perClass["TolvuEngine.AnimationState"], 23);
}

TEST_F(AnimationScriptingTest, RemainingCallsReachTheirOperations)
{
    AnimationClip* clip = NewNamedClip("spin");
    QuaternionCurve spin;
    // Both keys are the same rotation, since q and -q turn alike, but they lie in opposite
    // hemispheres. Blending w from 1 to -1 would pass through 0, which is no rotation; giving the
    // keys the same sign avoids this.
    spin.curve.AddKey(KeyframeTpl<Quaternionf>(0.0f, Quaternionf(0, 0, 0, 1)));
    spin.curve.AddKey(KeyframeTpl<Quaternionf>(1.0f, Quaternionf(0, 0, 0, -1)));
    clip->GetRotationCurves().push_back(spin);
    clip->NotifyUsersChanged();
    // Added under its name before the script runs, so that "hop" is a clip of this Animation as
    // well as an argument.
    m_Animation->AddClip(*m_Hop, "hop");
    m_Animation->SetClip(PPtr<AnimationClip>(m_Clip));
    ExpectPasses(Scripting("Remaining", {NativeObjectToManaged(m_Animation), NativeObjectToManaged(clip),
                                         NativeObjectToManaged(m_Hop)}));
    // What the C# side cannot see: the first rotation key joined the last one's hemisphere, the
    // other clip lost its curves, the layer syncs.
    ASSERT_EQ(clip->GetRotationCurves().size(), 1u);
    EXPECT_EQ(clip->GetRotationCurves()[0].curve.GetKey(0).value.w, -1.0f);
    EXPECT_TRUE(m_Hop->GetPositionCurves().empty());
    EXPECT_TRUE(m_Animation->GetAnimatePhysics());
    EXPECT_EQ(m_Animation->GetSyncedLayers().count(0), 1u);
}

// Script fields are written at their address inside the managed instance, which stays put
// only because the collector never moves objects: the runtime must be the non-moving build.
TEST_F(AnimationScriptingTest, TheRuntimeIsTheCollectorThatDoesNotMoveObjects)
{
    // A collector without generations reports 0 as its highest.
    EXPECT_EQ(mono_gc_max_generation(), 0) << "a generational collector moves young objects";
    MonoObject* object = mono_object_new(mono_domain_get(), GetMonoManager().GetCommonClasses().animationEvent);
    ASSERT_NE(object, nullptr);
    const uintptr_t address = reinterpret_cast<uintptr_t>(object);
    // Not pinned: a pinned handle would hold the object in place under any collector, and the
    // comparison would prove nothing.
    const uint32_t handle = mono_gchandle_new(object, false);
    object = nullptr;
    mono_gc_collect(mono_gc_max_generation());
    // The handle kept the object alive through the collection, so its target can be compared with
    // the address noted before.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(mono_gchandle_get_target(handle)), address);
    mono_gchandle_free(handle);
}

TEST_F(AnimationScriptingTest, ClipCurvesWriteTheFloatAndBoolFieldsOfTheScriptInstance)
{
    // Adds one curve for a float field and one for a bool field to the clip, which already moves
    // the position.
    Scripting("SetFieldCurves", {NativeObjectToManaged(m_Clip)});
    ASSERT_EQ(m_Clip->GetFloatCurves().size(), 2u);
    m_Animation->Play("dance", 0);
    m_Animation->UpdateAnimation(0.0);
    // The float field goes 0, 0.5, 1 at the times 0, 0.25 and 0.5 s used in this case, so each
    // stage can be told from the one before.
    EXPECT_EQ(Scripting("Fields", {m_First->GetInstance()}), "0 False");
    m_Animation->UpdateAnimation(0.25);
    EXPECT_EQ(Scripting("Fields", {m_First->GetInstance()}), "0.5 True");
    // Both slots write inside the instance of the first receiver, whose script the curves name.
    MonoObject* instance = m_First->GetInstance();
    const char* begin = reinterpret_cast<const char*>(instance);
    // The instance size includes the object header. A field's address therefore lies after the
    // start and before this end.
    const char* end = begin + mono_class_instance_size(m_First->GetClass());
    int fields = 0;
    for (const BoundCurve& curve : m_Animation->GetBindings().GetCurves())
    {
        const int kind = BoundCurveKindOf(curve.type);
        // The position curve of the clip is bound as well, but to the transform and not to a
        // script field.
        if (kind != kBindFloat && kind != kBindFloatToBool)
            continue;
        ++fields;
        EXPECT_EQ(curve.targetObject, m_First);
        EXPECT_GT(static_cast<const char*>(curve.target), begin);
        EXPECT_LT(static_cast<const char*>(curve.target), end);
    }
    EXPECT_EQ(fields, 2);
    // A new instance of the behaviour's script is not written through the old addresses: the
    // next sample binds the new instance's fields.
    MonoObject* old = m_First->GetInstance();
    // Replaces the managed object behind the behaviour while the bindings still hold addresses
    // inside the old one.
    m_First->CreateScriptInstance(nullptr, GetMonoManagerPtr());
    ASSERT_NE(m_First->GetInstance(), old);
    m_Animation->UpdateAnimation(0.5);
    EXPECT_EQ(Scripting("Fields", {m_First->GetInstance()}), "1 True");
    // The old instance still shows the values of the update at 0.25, so the last sample wrote only
    // to the new one.
    EXPECT_EQ(Scripting("Fields", {old}), "0.5 True");
}

TEST_F(AnimationScriptingTest, SampleAnimationFromAScriptWritesTheClipAtItsWrappedTime)
{
    // Gives the clip script fields besides the position, so the sample can be seen on the
    // transform and on the receiver.
    Scripting("SetFieldCurves", {NativeObjectToManaged(m_Clip)});
    float time = 1.25f;
    // The clip loops over (0, 1): 1.25 s samples 0.25 s, where x (0 to 1, flat ends) is
    // 3 · 0.25² − 2 · 0.25³.
    const std::string x = Scripting("SampleFromScript", {NativeObjectToManaged(m_GameObject), NativeObjectToManaged(m_Clip),
                                                         &time});
    // 3 * 0.0625 - 2 * 0.015625 = 0.1875 - 0.03125. Had the time been held at the end instead of
    // wrapped, x would be 1.
    EXPECT_NEAR(std::stod(x), 0.15625, 1e-6);
    // The same field values that playback gives at 0.25 s, so sampling reaches the script's fields
    // as well as the transform.
    EXPECT_EQ(Scripting("Fields", {m_First->GetInstance()}), "0.5 True");
    EXPECT_FALSE(m_State->GetEnabled()) << "sampling plays nothing";
}

// Internal calls of the animation classes: AnimationEvent, AnimationClip, AnimationCurve,
// Animation and AnimationState. Curves and script-made events are native records their
// managed objects own; a state is a tracked reference, one managed object per native state,
// cut off when the state is deleted.
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptHeldRecords.h"
#include "Runtime/Mono/ScriptInvocation.h"
#include "Runtime/Mono/ScriptingObjectLink.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

// Ties the native Keyframe to its managed struct. Key arrays are copied as raw bytes in both
// directions, so the two layouts must stay identical.
TOLVU_MANAGED_STRUCT(Keyframe, "TolvuEngine.Keyframe");

namespace
{
// The managed records of this file keep their native pointer in their first field.
void*& NativeField(MonoObject* object)
{
    // Skips the runtime's object header and returns a reference, so callers can both read and
    // replace the pointer. Putting another field before the pointer in one of these managed
    // classes would make every binding here read the wrong memory.
    return *reinterpret_cast<void**>(reinterpret_cast<char*>(object) + sizeof(MonoObject));
}

std::string Name(MonoString* text)
{
    return ManagedStringToStdString(text);
}

// --- Receivers ---------------------------------------------------------------------------------

// An AnimationCurve's native curve; a curve already cleaned up raises the null reference.
struct CurveReceiver
{
    // Borrowed for the length of one call; the managed object stays the owner.
    AnimationCurve* native;
    AnimationCurve* operator->() const { return native; }
};

// An AnimationState's native state; a deleted state raises the null reference (empty message).
struct StateReceiver
{
    // Also borrowed. The managed object never frees a state, unlike a curve or a script-made
    // event.
    AnimationState* native;
    AnimationState* operator->() const { return native; }
};

// An AnimationEvent's native event and whether the managed object owns it.
struct EventReceiver
{
    // Kept beside the native pointer because the ownership flag lives in the managed object, and
    // Writable has to look it up there.
    MonoObject* managed;
    AnimationEvent* native;
    AnimationEvent* operator->() const { return native; }
};
} // namespace

template <>
struct ScriptingMarshal<CurveReceiver>
{
    using Abi = MonoObject*;
    // Tells the binding layer that the argument crosses as a plain managed object reference.
    static constexpr ScriptingTypeInfo info = ScriptingBindingDetail::Plain<CurveReceiver>(ScriptingKind::kManagedObject);
    static CurveReceiver In(Abi value, bool& failed) noexcept
    {
        // A null reference and a cleaned-up curve end the same way: failed is set and native is
        // null. The curve bindings use the pointer without checking it, so they depend on not
        // being called after a failure.
        AnimationCurve* curve = value ? static_cast<AnimationCurve*>(NativeField(value)) : nullptr;
        if (!curve)
            failed = true;
        return {curve};
    }
};

template <>
struct ScriptingMarshal<StateReceiver>
{
    using Abi = MonoObject*;
    static constexpr ScriptingTypeInfo info = ScriptingBindingDetail::Plain<StateReceiver>(ScriptingKind::kManagedObject);
    static StateReceiver In(Abi value, bool& failed)
    {
        // Same rule as for curves: a null object and an object whose native pointer has been
        // cleared both set failed, and the state bindings do no check of their own.
        AnimationState* state = value ? static_cast<AnimationState*>(NativeField(value)) : nullptr;
        if (!state)
            failed = true;
        return {state};
    }
};

namespace
{
const char* const kEventOutOfScope = "Animation Event is out of scope";
const char* const kEventReadOnly = "AnimationEvents sent by an Animation Event callback may not modify the AnimationEvent data";

// Where the managed AnimationEvent keeps whether it owns its event: the field's offset as the
// runtime laid the class out, found once.
int OwnsEventOffset(MonoObject* event)
{
    // -1 means not found yet. A failed lookup is not remembered as final, so the next call tries
    // again; after a success the class is never searched again.
    static int offset = -1;
    if (offset < 0)
        if (MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(event), "m_OwnsEvent"))
            offset = int(mono_field_get_offset(field));
    return offset;
}

bool OwnsEvent(MonoObject* event)
{
    const int offset = OwnsEventOffset(event);
    // An unknown offset reads as not owned, which makes the event read-only rather than writable.
    // The field is read as a full int, so the managed side must declare it with that size.
    return offset >= 0 && *reinterpret_cast<int*>(reinterpret_cast<char*>(event) + offset) != 0;
}

void SetOwnsEvent(MonoObject* event, int owns)
{
    const int offset = OwnsEventOffset(event);
    // Without a known offset nothing is written, since adding -1 would hit memory outside the
    // field.
    if (offset >= 0)
        *reinterpret_cast<int*>(reinterpret_cast<char*>(event) + offset) = owns;
}
} // namespace

template <>
struct ScriptingMarshal<EventReceiver>
{
    using Abi = MonoObject*;
    static constexpr ScriptingTypeInfo info = ScriptingBindingDetail::Plain<EventReceiver>(ScriptingKind::kManagedObject);
    static EventReceiver In(Abi value, bool& failed)
    {
        // There are three outcomes. A null argument only sets failed; an object without a native
        // event also raises its own message, because the event it once pointed to is gone;
        // anything else passes both the managed object and the event on.
        AnimationEvent* event = value ? static_cast<AnimationEvent*>(NativeField(value)) : nullptr;
        if (value && !event)
        {
            RaiseManagedExceptionOfClass("System", "NullReferenceException", kEventOutOfScope);
            // Records that this conversion has already raised its exception, which a bare failed
            // flag would not tell.
            ScriptingBindingDetail::t_ConversionRaised = true;
        }
        if (!event)
            failed = true;
        return {value, event};
    }
};

namespace
{
// --- AnimationEvent ----------------------------------------------------------------------------

void DeleteHeldEvent(void* event)
{
    // The holder knows the record only as a void pointer; the cast is needed so that the
    // destructor runs and the strings are released.
    delete static_cast<AnimationEvent*>(event);
}

void AnimationEvent_ctor(MonoObject* self)
{
    // The new record is tied to the object in three steps: its pointer is stored, the object is
    // marked as the owner so that the setters accept it, and the record is held together with the
    // function that can delete it. AnimationEvent_Destroy later undoes the first and the last.
    AnimationEvent* event = new AnimationEvent();
    NativeField(self) = event;
    SetOwnsEvent(self, 1);
    HoldForScripts(event, &DeleteHeldEvent);
}

// Run by the finalizer of an owning event, on the collector's thread: it frees only its record.
void AnimationEvent_Destroy(MonoObject* self)
{
    // The pointer is read and then cleared before anything is freed, so a later call on the same
    // object finds null and not a dangling address.
    AnimationEvent* event = static_cast<AnimationEvent*>(NativeField(self));
    NativeField(self) = nullptr;
    // Taking the record back decides who deletes it. If it is no longer held, it is left alone,
    // which prevents a second delete.
    if (event && TakeFromScripts(event))
        delete event;
}

// Only a script's own event may change.
bool Writable(const EventReceiver& event)
{
    // Every setter below asks this first and skips its write on false; the getters don't ask, so a
    // callback may still read an event it doesn't own. The exception is raised before returning,
    // so the setter has nothing to report.
    if (OwnsEvent(event.managed))
        return true;
    RaiseTolvuException("%s", kEventReadOnly);
    return false;
}

// The string parameter is reachable under two script names: the table binds both data and
// stringParameter to this getter and to the setter below.
std::string AnimationEvent_get_data(EventReceiver self) { return self->stringParameter; }
void AnimationEvent_set_data(EventReceiver self, std::string value)
{
    if (Writable(self))
        self->stringParameter = value;
}
std::string AnimationEvent_get_functionName(EventReceiver self) { return self->functionName; }
void AnimationEvent_set_functionName(EventReceiver self, std::string value)
{
    if (Writable(self))
        self->functionName = value;
}
float AnimationEvent_get_time(EventReceiver self) { return self->time; }
void AnimationEvent_set_time(EventReceiver self, float value)
{
    // Changes only this event. A clip that received it through AddEvent holds its own copy and
    // keeps the old time.
    if (Writable(self))
        self->time = value;
}
float AnimationEvent_get_floatParameter(EventReceiver self) { return self->floatParameter; }
void AnimationEvent_set_floatParameter(EventReceiver self, float value)
{
    if (Writable(self))
        self->floatParameter = value;
}
int AnimationEvent_get_intParameter(EventReceiver self) { return self->intParameter; }
void AnimationEvent_set_intParameter(EventReceiver self, int value)
{
    if (Writable(self))
        self->intParameter = value;
}
int AnimationEvent_get_messageOptions(EventReceiver self) { return self->messageOptions; }
void AnimationEvent_set_messageOptions(EventReceiver self, int value)
{
    if (Writable(self))
        self->messageOptions = value;
}
Object* AnimationEvent_get_objectReferenceParameter(EventReceiver self) { return self->objectReferenceParameter; }
void AnimationEvent_set_objectReferenceParameter(EventReceiver self, LenientObject<Object> value)
{
    // The reference is stored as a PPtr built from the native object, not as a raw pointer.
    if (Writable(self))
        self->objectReferenceParameter = PPtr<Object>(value.native);
}
MonoObject* AnimationEvent_get_animationState(EventReceiver self)
{
    // Handle 0 means that no state sent the event, as with one that was added by a script, and
    // gives null. Otherwise the target is the managed state object itself, so no new wrapper is
    // made.
    return self->stateSenderHandle ? mono_gchandle_get_target(self->stateSenderHandle) : nullptr;
}

// --- AnimationClip -----------------------------------------------------------------------------

void AnimationClip_ctor(MonoObject* self)
{
    // A failed creation leaves the managed object without a native clip, and the steps below are
    // skipped.
    AnimationClip* clip = static_cast<AnimationClip*>(Object::CreateByClassID(ClassID(AnimationClip)));
    if (!clip)
        return;
    // The order matters: Reset gives the fields their defaults, the link joins the clip to its
    // managed object, and Awake comes last so that it runs on a complete and linked clip.
    clip->Reset();
    LinkManagedWrapper(self, clip);
    clip->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

// The end of the range, not its span: a clip whose range is 1 to 3 reports 3.
float AnimationClip_get_length(StrictObject<AnimationClip> self) { return self->GetRange().second; }
float AnimationClip_get_frameRate(StrictObject<AnimationClip> self) { return self->GetSampleRate(); }
WrapMode AnimationClip_get_wrapMode(StrictObject<AnimationClip> self) { return WrapMode(self->GetWrapMode()); }
void AnimationClip_set_wrapMode(StrictObject<AnimationClip> self, WrapMode value) { self->SetWrapMode(int(value)); }

void AnimationClip_SetCurve(StrictObject<AnimationClip> self, MonoString* relativePath, MonoReflectionType* type,
                            MonoString* propertyName, MonoObject* curve)
{
    // A null type is refused before the clip is touched, because the class lookup below needs it.
    if (!type)
    {
        RaiseNullReferenceException();
        return;
    }
    MonoClass* klass = ReflectionTypeToClass(type);
    // A type that can't be resolved to a class becomes -1 and is still passed on to SetCurve.
    const int classID = klass ? ManagedClassToClassID(klass) : -1;
    PPtr<MonoScript> script;
    // All script classes share this one class ID, so the ID alone can't tell which script the
    // curve drives; the MonoScript adds that. For other classes the script reference stays empty.
    if (classID == ClassID(MonoBehaviour))
    {
        MonoManager* manager = GetMonoManagerPtr();
        MonoScript* found = manager ? manager->FindScriptForClass(klass) : nullptr;
        // Reports the error and leaves the clip unchanged, instead of storing a curve that is
        // bound to no particular script.
        if (!found)
        {
            ErrorString("The script class couldn't be found");
            return;
        }
        script = found;
    }
    // The curve is taken as a raw object, not as a CurveReceiver, so null is a valid argument and
    // reaches SetCurve as a null pointer. A curve that was already cleaned up looks the same from
    // here.
    const AnimationCurve* native = curve ? static_cast<const AnimationCurve*>(NativeField(curve)) : nullptr;
    self->SetCurve(Name(relativePath), classID, script, Name(propertyName), native);
}

void AnimationClip_INTERNAL_CALL_ClearCurves(StrictObject<AnimationClip> clip) { clip->ClearCurves(); }
void AnimationClip_INTERNAL_CALL_EnsureQuaternionContinuity(StrictObject<AnimationClip> clip)
{
    clip->EnsureQuaternionContinuity();
}

void AnimationClip_AddEvent(StrictObject<AnimationClip> self, EventReceiver event)
{
    // The clip gets a copy, so the script keeps its own event and may change or lose it afterwards
    // without affecting the clip.
    AnimationEvent copy = *event.native;
    // An event passed on from a callback may still name the state that sent it. The sender and its
    // handle are cleared in the copy only, so the clip keeps no reference to that state and the
    // original is unchanged.
    copy.stateSender = nullptr;
    copy.stateSenderHandle = 0;
    self->AddEvent(copy);
}

// --- AnimationCurve ----------------------------------------------------------------------------

void DeleteHeldCurve(void* curve)
{
    // Cast back to the real type for the same reason as DeleteHeldEvent: deleting through a void
    // pointer would skip the destructor.
    delete static_cast<AnimationCurve*>(curve);
}

// The managed keys as given, sorted by ascending time (equal times keep their order).
void SetKeysSorted(AnimationCurve& curve, MonoArray* keys)
{
    // A null array counts as empty, so setting null keys assigns an empty range to the curve.
    const int count = keys ? int(mono_array_length(keys)) : 0;
    std::vector<Keyframe> sorted(static_cast<size_t>(count));
    // The count check comes first because an absent array has no element address to take. The copy
    // also means that the sort never reorders the script's own array.
    if (count > 0)
        std::memcpy(sorted.data(), mono_array_addr_with_size(keys, sizeof(Keyframe), 0), sizeof(Keyframe) * size_t(count));
    // For times 2, 1, 1 the result is both keys at 1 in their given order, then the key at 2. A
    // plain sort could swap the equal pair, and with it the values on either side of a step.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    curve.Assign(sorted.data(), sorted.data() + sorted.size());
}

void AnimationCurve_Init(MonoObject* self, MonoArray* keys)
{
    AnimationCurve* curve = new AnimationCurve();
    // Without keys the curve stays as its constructor made it, and Assign isn't called at all.
    if (keys)
        SetKeysSorted(*curve, keys);
    // Stored only after the keys are in place, so the object never points at a half-filled curve.
    NativeField(self) = curve;
    HoldForScripts(curve, &DeleteHeldCurve);
}

// Run by the finalizer, on the collector's thread: it frees only the curve the object owns.
void AnimationCurve_Cleanup(MonoObject* self)
{
    // Follows the same steps as AnimationEvent_Destroy: clear the pointer first, then delete only
    // if the record could still be taken back. A second call finds null and does nothing.
    AnimationCurve* curve = static_cast<AnimationCurve*>(NativeField(self));
    NativeField(self) = nullptr;
    if (curve && TakeFromScripts(curve))
        delete curve;
}

void AnimationCurve_SetKeys(CurveReceiver self, MonoArray* keys) { SetKeysSorted(*self.native, keys); }

MonoArray* AnimationCurve_GetKeys(CurveReceiver self)
{
    MonoClass* keyframe = GetMonoManager().GetCommonClasses().keyframe;
    const AnimationCurve::KeyArray& keys = self->GetKeys();
    // Scripts get a copy, so editing the returned array changes nothing in the curve until it is
    // passed back through SetKeys.
    return CreateManagedArrayCopy(keys.data(), int(keys.size()), keyframe);
}

bool KeyIndexInRange(const AnimationCurve& curve, int index)
{
    // With 3 keys the indices 0, 1 and 2 pass, while -1 and 3 raise. On an empty curve no index
    // passes.
    if (index >= 0 && index < curve.GetKeyCount())
        return true;
    // Raising doesn't leave the native function by itself, so callers must skip their work when
    // this returns false.
    RaiseManagedExceptionOfClass("System", "IndexOutOfRangeException", "");
    return false;
}

Keyframe AnimationCurve_GetKey_Internal(CurveReceiver self, int index)
{
    // The empty key only fills the return slot after a bad index; the exception is what the script
    // sees.
    return KeyIndexInRange(*self.native, index) ? self->GetKey(index) : Keyframe();
}

int AnimationCurve_get_length(CurveReceiver self) { return self->GetKeyCount(); }

// Inlined into its wrapper: the cached evaluation is a few instructions.
[[gnu::always_inline]] inline float AnimationCurve_Evaluate(CurveReceiver self, float time) noexcept
{
    return self->Evaluate(time);
}

// Takes just a time and a value, and leaves the tangents to the curve; the version below takes a
// complete key whose tangents the script has set.
int AnimationCurve_AddKey(CurveReceiver self, float time, float value) { return self->AddKeyWithTangents(time, value); }

int AnimationCurve_INTERNAL_CALL_AddKey_Internal(CurveReceiver curve, Keyframe* key) { return curve->AddKey(*key); }

int AnimationCurve_INTERNAL_CALL_MoveKey(CurveReceiver curve, int index, Keyframe* key)
{
    // The 0 after a bad index is a filler and not a key index, since the exception has already
    // been raised.
    return KeyIndexInRange(*curve.native, index) ? curve->MoveKey(index, *key) : 0;
}

void AnimationCurve_RemoveKey(CurveReceiver self, int index)
{
    // RemoveKeys takes a range whose end is not included, so index 2 removes the range from 2 to
    // 3, which is one key.
    if (KeyIndexInRange(*self.native, index))
        self->RemoveKeys(index, index + 1);
}

void AnimationCurve_SmoothTangents(CurveReceiver self, int index, float weight)
{
    if (KeyIndexInRange(*self.native, index))
        self->SmoothTangents(index, weight);
}

// The curve already speaks WrapMode, so these four pass the value straight through. The clip,
// animation and state versions convert to and from int.
WrapMode AnimationCurve_get_preWrapMode(CurveReceiver self) { return self->GetPreInfinity(); }
void AnimationCurve_set_preWrapMode(CurveReceiver self, WrapMode value) { self->SetPreInfinity(value); }
WrapMode AnimationCurve_get_postWrapMode(CurveReceiver self) { return self->GetPostInfinity(); }
void AnimationCurve_set_postWrapMode(CurveReceiver self, WrapMode value) { self->SetPostInfinity(value); }

// --- Animation ---------------------------------------------------------------------------------

MonoObject* ManagedState(AnimationState* state)
{
    // The slot inside the native state remembers its managed object, so asking twice for one state
    // gives scripts the same object. A null state has no slot, and both nulls are left to the
    // helper; the bindings that return states go through here and need no check of their own.
    return GetOrCreateTrackedManagedObject(state ? state->GetManagedHandleSlot() : nullptr, state,
                                           GetMonoManager().GetCommonClasses().animationState);
}

AnimationClip* Animation_get_clip(StrictObject<Animation> self) { return self->GetClip(); }
void Animation_set_clip(StrictObject<Animation> self, LenientObject<AnimationClip> value)
{
    // Like the event's object reference, the clip is handed over as a PPtr made from the native
    // pointer.
    self->SetClip(PPtr<AnimationClip>(value.native));
}
bool Animation_get_playAutomatically(StrictObject<Animation> self) { return self->GetPlayAutomatically(); }
void Animation_set_playAutomatically(StrictObject<Animation> self, bool value) { self->SetPlayAutomatically(value); }
WrapMode Animation_get_wrapMode(StrictObject<Animation> self) { return WrapMode(self->GetWrapMode()); }
void Animation_set_wrapMode(StrictObject<Animation> self, WrapMode value) { self->SetWrapMode(int(value)); }
bool Animation_get_animatePhysics(StrictObject<Animation> self) { return self->GetAnimatePhysics(); }
void Animation_set_animatePhysics(StrictObject<Animation> self, bool value) { self->SetAnimatePhysics(value); }
bool Animation_get_animateOnlyIfVisible(StrictObject<Animation> self) { return self->GetAnimateOnlyIfVisible(); }
void Animation_set_animateOnlyIfVisible(StrictObject<Animation> self, bool value)
{
    self->SetAnimateOnlyIfVisible(value);
}

void Animation_INTERNAL_CALL_Stop(StrictObject<Animation> animation) { animation->StopAll(); }
// The name is converted to a native string before the call, as in the other calls by name, so the
// animation never sees managed memory.
void Animation_Internal_StopByName(StrictObject<Animation> self, MonoString* name) { self->StopByName(Name(name)); }
void Animation_INTERNAL_CALL_Rewind(StrictObject<Animation> animation) { animation->RewindAll(); }
void Animation_Internal_RewindByName(StrictObject<Animation> self, MonoString* name) { self->Rewind(Name(name)); }
void Animation_INTERNAL_CALL_Sample(StrictObject<Animation> animation) { animation->Sample(); }
bool Animation_get_isPlaying(StrictObject<Animation> self) { return self->IsPlaying(); }
bool Animation_IsPlaying(StrictObject<Animation> self, MonoString* name) { return self->IsPlaying(Name(name)); }
bool Animation_Play(StrictObject<Animation> self, MonoString* name, int mode)
{
    self->Play(Name(name), mode);
    // Reported whatever Play did with the name; PlayDefaultAnimation below passes on a real result
    // instead.
    return true;
}
bool Animation_PlayDefaultAnimation(StrictObject<Animation> self, int mode) { return self->PlayDefaultAnimation(mode); }
void Animation_CrossFade(StrictObject<Animation> self, MonoString* name, float fadeLength, int mode)
{
    self->CrossFade(Name(name), fadeLength, mode);
}
void Animation_Blend(StrictObject<Animation> self, MonoString* name, float targetWeight, float fadeLength)
{
    self->Blend(Name(name), targetWeight, fadeLength);
}
MonoObject* Animation_CrossFadeQueued(StrictObject<Animation> self, MonoString* name, float fadeLength, int queue,
                                      int mode)
{
    // Returns the queued state itself, through ManagedState, so the script can adjust that one
    // playback.
    return ManagedState(self->QueueCrossFade(Name(name), fadeLength, queue, mode));
}
MonoObject* Animation_PlayQueued(StrictObject<Animation> self, MonoString* name, int queue, int mode)
{
    // A queued play is a queued cross-fade with a fade length of 0, so both share one native path.
    return ManagedState(self->QueueCrossFade(Name(name), 0.0f, queue, mode));
}
void Animation_AddClip(StrictObject<Animation> self, StrictObject<AnimationClip> clip, MonoString* newName,
                       int firstFrame, int lastFrame, bool addLoopFrame)
{
    self->AddClip(*clip, Name(newName), firstFrame, lastFrame, addLoopFrame);
}
void Animation_RemoveClip(StrictObject<Animation> self, StrictObject<AnimationClip> clip) { self->RemoveClip(*clip); }
void Animation_RemoveClip2(StrictObject<Animation> self, MonoString* name) { self->RemoveClip(Name(name)); }
int Animation_GetClipCount(StrictObject<Animation> self) { return self->GetClipCount(); }
void Animation_INTERNAL_CALL_SyncLayer(StrictObject<Animation> animation, int layer) { animation->SyncLayer(layer); }
MonoObject* Animation_GetState(StrictObject<Animation> self, MonoString* name)
{
    return ManagedState(self->GetState(Name(name)));
}
MonoObject* Animation_GetStateAtIndex(StrictObject<Animation> self, int index)
{
    // Indices follow the sorted state list, the same list whose size GetStateCount returns, so a
    // loop from 0 to the count stays in range while the set of states doesn't change.
    const Animation::AnimationStates& states = self->GetSortedStates();
    // The size is converted to int so that the comparison is signed. With 4 states the indices 0
    // to 3 pass, and a negative index is caught before the conversion to size_t would turn it into
    // a huge one.
    if (index < 0 || index >= int(states.size()))
    {
        RaiseTolvuException("Animation State out of bounds!");
        return nullptr;
    }
    return ManagedState(states[size_t(index)]);
}
int Animation_GetStateCount(StrictObject<Animation> self) { return int(self->GetSortedStates().size()); }

// --- AnimationState ----------------------------------------------------------------------------

bool AnimationState_get_enabled(StateReceiver self) { return self->GetEnabled(); }
void AnimationState_set_enabled(StateReceiver self, bool value) { self->SetEnabled(value); }
float AnimationState_get_weight(StateReceiver self) { return self->GetWeight(); }
void AnimationState_set_weight(StateReceiver self, float value) { self->SetWeight(value); }
WrapMode AnimationState_get_wrapMode(StateReceiver self) { return WrapMode(self->GetWrapMode()); }
void AnimationState_set_wrapMode(StateReceiver self, WrapMode value) { self->SetWrapMode(int(value)); }
// The state keeps its time as a double and scripts see a float, so reading a long-running time and
// writing it back may round it slightly.
float AnimationState_get_time(StateReceiver self) { return float(self->GetTime()); }
void AnimationState_set_time(StateReceiver self, float value) { self->SetTime(double(value)); }
// Time as a fraction of the length: 1 second into a 4 second state gives 0.25.
float AnimationState_get_normalizedTime(StateReceiver self) { return float(self->GetTime()) / self->GetLength(); }
void AnimationState_set_normalizedTime(StateReceiver self, float value)
{
    // The reverse of the getter: 0.25 on a length of 4 sets the time to 1. The product is computed
    // in float and only then widened.
    self->SetTime(double(value * self->GetLength()));
}
float AnimationState_get_speed(StateReceiver self) { return self->GetSpeed(); }
void AnimationState_set_speed(StateReceiver self, float value) { self->SetSpeed(value); }
// Speed in state lengths per second: speed 1 on a length of 2 gives 0.5.
float AnimationState_get_normalizedSpeed(StateReceiver self) { return self->GetSpeed() / self->GetLength(); }
// Unlike speed, leaves the stop time and the event position as they are.
void AnimationState_set_normalizedSpeed(StateReceiver self, float value)
{
    // Scales back to a plain speed: 0.5 on a length of 2 gives 1.
    self->SetSpeedKeepingStopTime(value * self->GetLength());
}
float AnimationState_get_length(StateReceiver self) { return self->GetLength(); }
int AnimationState_get_layer(StateReceiver self) { return self->GetLayer(); }
void AnimationState_set_layer(StateReceiver self, int value) { self->SetLayer(value); }
AnimationClip* AnimationState_get_clip(StateReceiver self) { return self->GetClip(); }
void AnimationState_AddMixingTransform(StateReceiver self, StrictObject<Transform> transform, bool recursive)
{
    // The transform arrives as a StrictObject because it is dereferenced here without a check.
    self->AddMixingTransform(*transform, recursive);
}
std::string AnimationState_get_name(StateReceiver self) { return self->GetName(); }
void AnimationState_set_name(StateReceiver self, std::string value) { self->SetName(value); }
int AnimationState_get_blendMode(StateReceiver self) { return self->GetBlendMode(); }
void AnimationState_set_blendMode(StateReceiver self, int value) { self->SetBlendMode(value); }

// Each type row opens a group, and the call rows after it belong to that type. A call row joins
// the managed method name, its C# declaration and the native function. The names and declarations
// are plain strings, so a typing error in one still compiles; a change to a managed signature has
// to be repeated both here and in the function's parameters. Arguments declared ref arrive as
// pointers, as the Keyframe ones do.
const InternalCallEntry kAnimationsRows[] = {
    TOLVU_BINDING_TYPE("TolvuEngine.AnimationEvent", "public sealed partial class AnimationEvent"),
    TOLVU_INTERNAL_CALL(".ctor", "public extern AnimationEvent()", AnimationEvent_ctor),
    TOLVU_INTERNAL_CALL("Destroy", "private extern void Destroy()", AnimationEvent_Destroy),
    TOLVU_INTERNAL_CALL("get_data", "public extern string data", AnimationEvent_get_data),
    TOLVU_INTERNAL_CALL("set_data", "public extern string data", AnimationEvent_set_data),
    TOLVU_INTERNAL_CALL("get_stringParameter", "public extern string stringParameter", AnimationEvent_get_data),
    TOLVU_INTERNAL_CALL("set_stringParameter", "public extern string stringParameter", AnimationEvent_set_data),
    TOLVU_INTERNAL_CALL("get_functionName", "public extern string functionName", AnimationEvent_get_functionName),
    TOLVU_INTERNAL_CALL("set_functionName", "public extern string functionName", AnimationEvent_set_functionName),
    TOLVU_INTERNAL_CALL("get_time", "public extern float time", AnimationEvent_get_time),
    TOLVU_INTERNAL_CALL("set_time", "public extern float time", AnimationEvent_set_time),
    TOLVU_INTERNAL_CALL("get_floatParameter", "public extern float floatParameter", AnimationEvent_get_floatParameter),
    TOLVU_INTERNAL_CALL("set_floatParameter", "public extern float floatParameter", AnimationEvent_set_floatParameter),
    TOLVU_INTERNAL_CALL("get_intParameter", "public extern int intParameter", AnimationEvent_get_intParameter),
    TOLVU_INTERNAL_CALL("set_intParameter", "public extern int intParameter", AnimationEvent_set_intParameter),
    TOLVU_INTERNAL_CALL("get_messageOptions", "public extern SendMessageOptions messageOptions",
                        AnimationEvent_get_messageOptions),
    TOLVU_INTERNAL_CALL("set_messageOptions", "public extern SendMessageOptions messageOptions",
                        AnimationEvent_set_messageOptions),
    TOLVU_INTERNAL_CALL("get_objectReferenceParameter", "public extern Object objectReferenceParameter",
                        AnimationEvent_get_objectReferenceParameter),
    TOLVU_INTERNAL_CALL("set_objectReferenceParameter", "public extern Object objectReferenceParameter",
                        AnimationEvent_set_objectReferenceParameter),
    TOLVU_INTERNAL_CALL("get_animationState", "public extern AnimationState animationState",
                        AnimationEvent_get_animationState),

    TOLVU_BINDING_TYPE("TolvuEngine.AnimationClip", "public sealed partial class AnimationClip"),
    TOLVU_INTERNAL_CALL(".ctor", "public extern AnimationClip()", AnimationClip_ctor),
    TOLVU_INTERNAL_CALL("get_length", "public extern float length", AnimationClip_get_length),
    TOLVU_INTERNAL_CALL("get_frameRate", "public extern float frameRate", AnimationClip_get_frameRate),
    TOLVU_INTERNAL_CALL("get_wrapMode", "public extern WrapMode wrapMode", AnimationClip_get_wrapMode),
    TOLVU_INTERNAL_CALL("set_wrapMode", "public extern WrapMode wrapMode", AnimationClip_set_wrapMode),
    TOLVU_INTERNAL_CALL("SetCurve",
                        "public extern void SetCurve(string relativePath, System.Type type, string propertyName, "
                        "AnimationCurve curve)",
                        AnimationClip_SetCurve),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_ClearCurves", "private static extern void INTERNAL_CALL_ClearCurves(AnimationClip self)",
                        AnimationClip_INTERNAL_CALL_ClearCurves),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_EnsureQuaternionContinuity",
                        "private static extern void INTERNAL_CALL_EnsureQuaternionContinuity(AnimationClip self)",
                        AnimationClip_INTERNAL_CALL_EnsureQuaternionContinuity),
    TOLVU_INTERNAL_CALL("AddEvent", "public extern void AddEvent(AnimationEvent evt)", AnimationClip_AddEvent),

    TOLVU_BINDING_TYPE("TolvuEngine.AnimationCurve", "public sealed partial class AnimationCurve"),
    TOLVU_INTERNAL_CALL("Init", "private extern void Init(Keyframe[] keys)", AnimationCurve_Init),
    TOLVU_INTERNAL_CALL("Cleanup", "private extern void Cleanup()", AnimationCurve_Cleanup),
    TOLVU_INTERNAL_CALL("SetKeys", "private extern void SetKeys(Keyframe[] keys)", AnimationCurve_SetKeys),
    TOLVU_INTERNAL_CALL("GetKeys", "private extern Keyframe[] GetKeys()", AnimationCurve_GetKeys),
    TOLVU_INTERNAL_CALL("GetKey_Internal", "private extern Keyframe GetKey_Internal(int index)",
                        AnimationCurve_GetKey_Internal),
    TOLVU_RAW_INTERNAL_CALL("get_length", "public extern int length", AnimationCurve_get_length),
    // Raw: a cached evaluation costs less than the runtime's thread-state switch.
    TOLVU_RAW_INTERNAL_CALL("Evaluate", "public extern float Evaluate(float time)", AnimationCurve_Evaluate),
    TOLVU_INTERNAL_CALL("AddKey", "public extern int AddKey(float time, float value)", AnimationCurve_AddKey),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_AddKey_Internal",
                        "private static extern int INTERNAL_CALL_AddKey_Internal(AnimationCurve self, ref Keyframe key)",
                        AnimationCurve_INTERNAL_CALL_AddKey_Internal),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_MoveKey",
                        "private static extern int INTERNAL_CALL_MoveKey(AnimationCurve self, int index, ref Keyframe key)",
                        AnimationCurve_INTERNAL_CALL_MoveKey),
    TOLVU_INTERNAL_CALL("RemoveKey", "public extern void RemoveKey(int index)", AnimationCurve_RemoveKey),
    TOLVU_INTERNAL_CALL("SmoothTangents", "public extern void SmoothTangents(int index, float weight)",
                        AnimationCurve_SmoothTangents),
    TOLVU_INTERNAL_CALL("get_preWrapMode", "public extern WrapMode preWrapMode", AnimationCurve_get_preWrapMode),
    TOLVU_INTERNAL_CALL("set_preWrapMode", "public extern WrapMode preWrapMode", AnimationCurve_set_preWrapMode),
    TOLVU_INTERNAL_CALL("get_postWrapMode", "public extern WrapMode postWrapMode", AnimationCurve_get_postWrapMode),
    TOLVU_INTERNAL_CALL("set_postWrapMode", "public extern WrapMode postWrapMode", AnimationCurve_set_postWrapMode),

    TOLVU_BINDING_TYPE("TolvuEngine.Animation", "public sealed partial class Animation"),
    TOLVU_INTERNAL_CALL("get_clip", "public extern AnimationClip clip", Animation_get_clip),
    TOLVU_INTERNAL_CALL("set_clip", "public extern AnimationClip clip", Animation_set_clip),
    TOLVU_INTERNAL_CALL("get_playAutomatically", "public extern bool playAutomatically", Animation_get_playAutomatically),
    TOLVU_INTERNAL_CALL("set_playAutomatically", "public extern bool playAutomatically", Animation_set_playAutomatically),
    TOLVU_INTERNAL_CALL("get_wrapMode", "public extern WrapMode wrapMode", Animation_get_wrapMode),
    TOLVU_INTERNAL_CALL("set_wrapMode", "public extern WrapMode wrapMode", Animation_set_wrapMode),
    TOLVU_INTERNAL_CALL("get_animatePhysics", "public extern bool animatePhysics", Animation_get_animatePhysics),
    TOLVU_INTERNAL_CALL("set_animatePhysics", "public extern bool animatePhysics", Animation_set_animatePhysics),
    TOLVU_INTERNAL_CALL("get_animateOnlyIfVisible", "public extern bool animateOnlyIfVisible",
                        Animation_get_animateOnlyIfVisible),
    TOLVU_INTERNAL_CALL("set_animateOnlyIfVisible", "public extern bool animateOnlyIfVisible",
                        Animation_set_animateOnlyIfVisible),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_Stop", "private static extern void INTERNAL_CALL_Stop(Animation self)",
                        Animation_INTERNAL_CALL_Stop),
    TOLVU_INTERNAL_CALL("Internal_StopByName", "private extern void Internal_StopByName(string name)",
                        Animation_Internal_StopByName),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_Rewind", "private static extern void INTERNAL_CALL_Rewind(Animation self)",
                        Animation_INTERNAL_CALL_Rewind),
    TOLVU_INTERNAL_CALL("Internal_RewindByName", "private extern void Internal_RewindByName(string name)",
                        Animation_Internal_RewindByName),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_Sample", "private static extern void INTERNAL_CALL_Sample(Animation self)",
                        Animation_INTERNAL_CALL_Sample),
    TOLVU_INTERNAL_CALL("get_isPlaying", "public extern bool isPlaying", Animation_get_isPlaying),
    TOLVU_INTERNAL_CALL("IsPlaying", "public extern bool IsPlaying(string name)", Animation_IsPlaying),
    TOLVU_INTERNAL_CALL("Play", "public extern bool Play(string animation, PlayMode mode)", Animation_Play),
    TOLVU_INTERNAL_CALL("PlayDefaultAnimation", "private extern bool PlayDefaultAnimation(PlayMode mode)",
                        Animation_PlayDefaultAnimation),
    TOLVU_INTERNAL_CALL("CrossFade", "public extern void CrossFade(string animation, float fadeLength, PlayMode mode)",
                        Animation_CrossFade),
    TOLVU_INTERNAL_CALL("Blend", "public extern void Blend(string animation, float targetWeight, float fadeLength)",
                        Animation_Blend),
    TOLVU_INTERNAL_CALL("CrossFadeQueued",
                        "public extern AnimationState CrossFadeQueued(string animation, float fadeLength, QueueMode queue, "
                        "PlayMode mode)",
                        Animation_CrossFadeQueued),
    TOLVU_INTERNAL_CALL("PlayQueued",
                        "public extern AnimationState PlayQueued(string animation, QueueMode queue, PlayMode mode)",
                        Animation_PlayQueued),
    TOLVU_INTERNAL_CALL("AddClip",
                        "public extern void AddClip(AnimationClip clip, string newName, int firstFrame, int lastFrame, "
                        "bool addLoopFrame)",
                        Animation_AddClip),
    TOLVU_INTERNAL_CALL("RemoveClip", "public extern void RemoveClip(AnimationClip clip)", Animation_RemoveClip),
    TOLVU_INTERNAL_CALL("RemoveClip2", "private extern void RemoveClip2(string clipName)", Animation_RemoveClip2),
    TOLVU_INTERNAL_CALL("GetClipCount", "public extern int GetClipCount()", Animation_GetClipCount),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_SyncLayer",
                        "private static extern void INTERNAL_CALL_SyncLayer(Animation self, int layer)",
                        Animation_INTERNAL_CALL_SyncLayer),
    TOLVU_INTERNAL_CALL("GetState", "private extern AnimationState GetState(string name)", Animation_GetState),
    TOLVU_INTERNAL_CALL("GetStateAtIndex", "internal extern AnimationState GetStateAtIndex(int index)",
                        Animation_GetStateAtIndex),
    TOLVU_INTERNAL_CALL("GetStateCount", "internal extern int GetStateCount()", Animation_GetStateCount),

    TOLVU_BINDING_TYPE("TolvuEngine.AnimationState", "public sealed partial class AnimationState"),
    TOLVU_INTERNAL_CALL("get_enabled", "public extern bool enabled", AnimationState_get_enabled),
    TOLVU_INTERNAL_CALL("set_enabled", "public extern bool enabled", AnimationState_set_enabled),
    TOLVU_INTERNAL_CALL("get_weight", "public extern float weight", AnimationState_get_weight),
    TOLVU_INTERNAL_CALL("set_weight", "public extern float weight", AnimationState_set_weight),
    TOLVU_INTERNAL_CALL("get_wrapMode", "public extern WrapMode wrapMode", AnimationState_get_wrapMode),
    TOLVU_INTERNAL_CALL("set_wrapMode", "public extern WrapMode wrapMode", AnimationState_set_wrapMode),
    TOLVU_RAW_INTERNAL_CALL("get_time", "public extern float time", AnimationState_get_time),
    // Raw: setting the time stores it and wraps it, nothing more.
    TOLVU_RAW_INTERNAL_CALL("set_time", "public extern float time", AnimationState_set_time),
    TOLVU_INTERNAL_CALL("get_normalizedTime", "public extern float normalizedTime", AnimationState_get_normalizedTime),
    TOLVU_INTERNAL_CALL("set_normalizedTime", "public extern float normalizedTime", AnimationState_set_normalizedTime),
    TOLVU_INTERNAL_CALL("get_speed", "public extern float speed", AnimationState_get_speed),
    TOLVU_INTERNAL_CALL("set_speed", "public extern float speed", AnimationState_set_speed),
    TOLVU_INTERNAL_CALL("get_normalizedSpeed", "public extern float normalizedSpeed", AnimationState_get_normalizedSpeed),
    TOLVU_INTERNAL_CALL("set_normalizedSpeed", "public extern float normalizedSpeed", AnimationState_set_normalizedSpeed),
    TOLVU_INTERNAL_CALL("get_length", "public extern float length", AnimationState_get_length),
    TOLVU_INTERNAL_CALL("get_layer", "public extern int layer", AnimationState_get_layer),
    TOLVU_INTERNAL_CALL("set_layer", "public extern int layer", AnimationState_set_layer),
    TOLVU_INTERNAL_CALL("get_clip", "public extern AnimationClip clip", AnimationState_get_clip),
    TOLVU_INTERNAL_CALL("AddMixingTransform", "public extern void AddMixingTransform(Transform mix, bool recursive)",
                        AnimationState_AddMixingTransform),
    TOLVU_INTERNAL_CALL("get_name", "public extern string name", AnimationState_get_name),
    TOLVU_INTERNAL_CALL("set_name", "public extern string name", AnimationState_set_name),
    TOLVU_INTERNAL_CALL("get_blendMode", "public extern AnimationBlendMode blendMode", AnimationState_get_blendMode),
    TOLVU_INTERNAL_CALL("set_blendMode", "public extern AnimationBlendMode blendMode", AnimationState_set_blendMode),
};
} // namespace

// Makes the rows available to the registry under the name Animations. The array sits in an unnamed
// namespace and can't be seen from other source files, so this line has to stay in the same one.
TOLVU_BINDING_TABLE(Animations, kAnimationsRows)

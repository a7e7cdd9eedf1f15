/*
 * Plays animation clips on a transform hierarchy by giving each attached clip an AnimationState
 * and blending the states through m_Bindings. The states are built from m_Animations at the first
 * lookup that needs them. Play, Blend and the queue calls change enabled flags, weights, fades and
 * queue records, while UpdateAnimation moves the states forward, starts queued records and samples
 * the result. Layer and binding changes collect in m_DirtyMask, and SampleInternal sorts and
 * rebinds as needed before it samples. With visibility culling on, the renderers below the
 * component decide whether it is registered with the manager.
 */
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationEvents.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/GameCode/GameClock.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>
#include <cmath>

namespace
{
// Zero counts as known, since it is the value StateWrapMode falls back to.
bool IsKnownWrapMode(int mode)
{
    return mode == 0 || mode == 1 || mode == 2 || mode == 4 || mode == 8;
}

// Higher layers first; equal layers by name, the greater name first.
bool StateOrder(const AnimationState* a, const AnimationState* b)
{
    // Layer 1 comes before layer 0 whatever the names are; within one layer "walk" comes before
    // "run".
    if (a->GetLayer() != b->GetLayer())
        return a->GetLayer() > b->GetLayer();
    return a->GetName().compare(b->GetName()) > 0;
}

void OnRendererBecameVisible(Animation& animation)
{
    // One visible renderer settles the answer, so the others need not be asked.
    animation.SetVisible(true);
}

void OnRendererVisibilityChanged(Animation& animation)
{
    // One renderer's change does not settle the answer, as another may still be visible, so all of
    // them are asked again.
    animation.CheckRendererVisibleState();
}

void OnRendererDestroyed(Animation& animation, Renderer& renderer)
{
    animation.RemoveContainedRenderer(renderer);
}

// A transform or component the bound curves write to is going: the table is dropped and
// rebuilt from the hierarchy that is left at the next sample.
void OnTargetDestroyed(Object* sender, Object* receiver)
{
    static_cast<Animation*>(receiver)->ClearBoundCurves();
}
} // namespace

Animation::Animation(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode), m_ManagerNode(this) {}

// The renderers point back at this component and are released first. The states are owned here
// through bare pointers, so they are deleted by hand.
Animation::~Animation()
{
    ClearCullingRenderers();
    for (AnimationState* state : m_States)
        delete state;
    m_States.clear();
    ClearBoundCurves();
    m_ManagerNode.RemoveFromList();
}

void Animation::WatchBoundTargets()
{
    NotificationManager* notifications = GetNotificationManagerPtr();
    if (!notifications)
        return;
    // Dropping the earlier registrations first keeps a rebuild from registering a target twice or
    // still watching one that is no longer bound.
    notifications->RemoveReceiver(kDestroyedComponent, this);
    for (Object* target : m_Bindings.GetTargetObjects())
        notifications->AddReceiver(kDestroyedComponent, &OnTargetDestroyed, this, target);
}

void Animation::InitializeClass()
{
    SetClipChangedCallback(&AnimationState::OnClipChanged);
    SetAnimationEventDispatch(&DeliverAnimationEvent);
    SetRendererAnimationNotices({&OnRendererBecameVisible, &OnRendererVisibilityChanged, &OnRendererDestroyed});
}

double Animation::GlobalTime() const
{
    return GetGameClock().GetGameClockTime();
}

void Animation::ReportNotFound(const std::string& name)
{
    TOLVU_LOG(Format("The animation state %s could not be played because it couldn't be found!\n"
                     "Please attach an animation clip with the name '%s' or call this function only for existing "
                     "animations.",
                     name.c_str(), name.c_str()),
              kError, GetInstanceID());
}

void Animation::ReportNotAttached(const AnimationState& state)
{
    TOLVU_LOG(Format("The animation state %s could not be played because it is not attached to the animation "
                     "component!\nYou have to provide an animation state that is attached to the same animation "
                     "component.",
                     state.GetName().c_str()),
              kError, GetInstanceID());
}

// --- States -------------------------------------------------------------------------------------

int Animation::StateWrapMode(const AnimationClip& clip) const
{
    if (clip.GetWrapMode() != 0)
        return clip.GetWrapMode();
    // Stored values outside the five wrap modes act as Default.
    return IsKnownWrapMode(m_WrapMode) ? m_WrapMode : 0;
}

// The caller takes ownership; both callers put the state into m_States, which the destructor
// frees.
AnimationState* Animation::NewState(AnimationClip& clip, const std::string& name)
{
    AnimationState* state = new AnimationState();
    state->Init(name, &clip, GlobalTime(), StateWrapMode(clip), false);
    return state;
}

// Does nothing once states exist, so the lookups can call it every time. Null clip references are
// skipped, so there may be fewer states than entries in m_Animations.
void Animation::BuildAnimationStates()
{
    if (!m_States.empty() || m_Animations.empty())
        return;
    for (const PPtr<AnimationClip>& reference : m_Animations)
    {
        AnimationClip* clip = reference;
        if (clip)
            m_States.push_back(NewState(*clip, clip->GetName()));
    }
    SetupRendererCulling();
    m_DirtyMask |= kRebindDirty | kLayersDirty;
    // AddToManager refuses a component without states, so registration is tried again now that
    // they are built.
    AddToManager();
}

AnimationState* Animation::GetState(const std::string& name)
{
    BuildAnimationStates();
    for (AnimationState* state : m_States)
        if (state->GetName() == name)
            return state;
    return nullptr;
}

// A membership test by address: answers the same pointer when this component holds the state, and
// null for a state of another component.
AnimationState* Animation::FindState(AnimationState* state)
{
    BuildAnimationStates();
    return std::find(m_States.begin(), m_States.end(), state) != m_States.end() ? state : nullptr;
}

AnimationState* Animation::FindStateByClip(AnimationClip* clip)
{
    BuildAnimationStates();
    for (AnimationState* state : m_States)
        if (state->GetClip() == clip)
            return state;
    return nullptr;
}

void Animation::DeleteState(int index)
{
    AnimationState* state = m_States[size_t(index)];
    // Queue records hold bare pointers, so those naming this state must go before it is deleted.
    // Going from the end keeps the erase from shifting records still to be looked at.
    for (size_t i = m_Queue.size(); i-- > 0;)
        if (m_Queue[i].state == state)
            m_Queue.erase(m_Queue.begin() + std::ptrdiff_t(i));
    // UpdateAnimation holds an index into m_States and a pointer to the current state. A call made
    // from inside its walk can land here, and erasing now would break both.
    if (m_InsideUpdate)
    {
        // The update walking the states deletes it; until then it takes no part.
        state->SetEnabled(false, GlobalTime());
        state->SetWeight(0.0f);
        state->SetDeletePending();
        return;
    }
    m_States.erase(m_States.begin() + index);
    delete state;
    m_DirtyMask |= kLayersDirty;
}

const Animation::AnimationStates& Animation::GetSortedStates()
{
    BuildAnimationStates();
    // The update walking the states sorts them when it is done.
    if (m_InsideUpdate)
        return m_States;
    // A layer change is first marked on the state itself. The marks move into the component's mask
    // and are cleared, so one change leads to one sort.
    for (AnimationState* state : m_States)
        if (state->GetDirtyMask() & AnimationState::kLayersDirty)
        {
            state->ClearDirty(AnimationState::kLayersDirty);
            m_DirtyMask |= kLayersDirty;
        }
    if (m_DirtyMask & kLayersDirty)
        SortStates();
    return m_States;
}

void Animation::SortStates()
{
    // Names can be equal, as with two clones queued from one source; the stable sort keeps such
    // states in their present order.
    std::stable_sort(m_States.begin(), m_States.end(), &StateOrder);
    m_DirtyMask &= ~kLayersDirty;
}

// --- Playback -----------------------------------------------------------------------------------

void Animation::CrossFade(AnimationState& target, float length, int mode, bool clearQueue)
{
    if (!FindState(&target))
    {
        ReportNotAttached(target);
        return;
    }
    // The scope of the fade: with kStopAll every layer, otherwise the target's layer alone. States
    // outside it keep playing as they are.
    const bool all = (mode & kStopAll) != 0;
    const int layer = target.GetLayer();
    const double now = GlobalTime();
    for (AnimationState* state : m_States)
    {
        if (!all && state->GetLayer() != layer)
            continue;
        if (state == &target)
        {
            state->SetEnabled(true, now);
            // Lengths up to 0.001 count as instant. Play passes 0, so its target goes straight to
            // weight 1 while the others in scope are stopped at weight 0; a length of 0.3 fades
            // both sides instead.
            if (length > 0.001f)
                state->Fade(1.0f, length, false);
            else
                state->SetWeightImmediate(1.0f, false);
            state->SetFadeOutLength(length);
        }
        else if (length > 0.001f)
        {
            state->Fade(0.0f, length, true);
        }
        else
        {
            state->Stop();
            state->SetWeightImmediate(0.0f, false);
        }
    }
    // UpdateAnimation passes false when it starts a queued record, so that the records behind it
    // stay in the queue.
    if (!clearQueue)
        return;
    for (size_t i = m_Queue.size(); i-- > 0;)
    {
        AnimationState* clone = m_Queue[i].state;
        if (!all && clone->GetLayer() != layer)
            continue;
        m_Queue.erase(m_Queue.begin() + std::ptrdiff_t(i));
        clone->Stop();
        clone->SetQueuedClone(true);
        // The clone is still in m_States, so it is only marked here; the walk in UpdateAnimation
        // erases and deletes it.
        clone->SetDeletePending();
    }
}

void Animation::CrossFade(const std::string& name, float length, int mode)
{
    if (AnimationState* state = GetState(name))
        CrossFade(*state, length, mode, true);
    else
        ReportNotFound(name);
}

bool Animation::Play(const std::string& name, int mode)
{
    if (mode == kQueuePlay)
        QueueCrossFade(name, 0.0f, kWaitForOthers, kStopSameLayer);
    else
        CrossFade(name, 0.0f, mode);
    // The answer is true for an unknown name as well; that case shows up in the log through
    // ReportNotFound.
    return true;
}

bool Animation::Play(AnimationState& state, int mode)
{
    if (mode == kQueuePlay)
        QueueCrossFade(state, 0.0f, kWaitForOthers, kStopSameLayer);
    else
        CrossFade(state, 0.0f, mode, true);
    return true;
}

// Answers false when no default clip is set or when no state plays it; the second case is also
// logged.
bool Animation::PlayDefaultAnimation(int mode)
{
    AnimationClip* clip = m_Animation;
    if (!clip)
        return false;
    if (AnimationState* state = FindStateByClip(clip))
    {
        Play(*state, mode);
        return true;
    }
    TOLVU_LOG("Default clip could not be found in attached animations list.", kLog, GetInstanceID());
    return false;
}

// Unlike CrossFade this leaves the other states alone, so several states can hold weight in one
// layer together.
void Animation::Blend(AnimationState& state, float targetWeight, float length)
{
    if (!FindState(&state))
    {
        ReportNotAttached(state);
        return;
    }
    state.SetEnabled(true, GlobalTime());
    state.Fade(targetWeight, length, false);
    state.SetFadeOutLength(length);
}

void Animation::Blend(const std::string& name, float targetWeight, float length)
{
    if (AnimationState* state = GetState(name))
        Blend(*state, targetWeight, length);
    else
        ReportNotFound(name);
}

AnimationState* Animation::CloneState(AnimationState& source)
{
    if (!FindState(&source))
        return nullptr;
    AnimationState* clone = new AnimationState();
    // A clone of "walk" is named "walk - Queued Clone", so a lookup for "walk" does not match it
    // by name.
    clone->Init(source.GetName() + " - Queued Clone", source.GetClip(), GlobalTime(), source.GetWrapMode(), true);
    // StopByName and IsPlaying compare the parent name too, and so reach the clone through its
    // source's name.
    clone->SetParentName(source.GetName());
    clone->SetLayer(source.GetLayer());
    clone->ShareCurves(source);
    // Any marks left by the set-up above are dropped; the component is asked for a new sort below,
    // but not for a rebind.
    clone->ClearDirty(~0);
    m_States.push_back(clone);
    m_DirtyMask |= kLayersDirty;
    return clone;
}

// A clone is played rather than the state itself, so a clip can be queued behind its own running
// state without disturbing that state's time or weight.
AnimationState* Animation::QueueCrossFade(AnimationState& state, float length, int queueMode, int playMode)
{
    AnimationState* clone = CloneState(state);
    if (!clone)
    {
        ReportNotAttached(state);
        return nullptr;
    }
    clone->SetQueuedClone(true);
    // A clone that starts at once gets no queue record, so the queue clearing inside CrossFade
    // does not mark it for deletion.
    if (queueMode != kWaitForOthers)
    {
        CrossFade(*clone, length, playMode, true);
        return clone;
    }
    // The record waits in m_Queue until UpdateAnimation finds nothing playing in its scope.
    QueuedAnimation record;
    record.playMode = playMode;
    record.queueMode = 0;
    record.fadeLength = length;
    record.state = clone;
    m_Queue.push_back(record);
    return clone;
}

AnimationState* Animation::QueueCrossFade(const std::string& name, float length, int queueMode, int playMode)
{
    if (AnimationState* state = GetState(name))
        return QueueCrossFade(*state, length, queueMode, playMode);
    ReportNotFound(name);
    return nullptr;
}

void Animation::StopAll()
{
    for (AnimationState* state : m_States)
        state->Stop();
    m_Queue.clear();
}

void Animation::StopByName(const std::string& name)
{
    for (AnimationState* state : m_States)
    {
        // A clone goes by its source's name here, so stopping "walk" also stops "walk - Queued
        // Clone".
        const std::string& key = state->HasParentName() ? state->GetParentName() : state->GetName();
        if (key == name)
            state->Stop();
    }
    // Records still waiting are dropped as well, otherwise the stopped animation would start again
    // once its layer fell idle.
    for (size_t i = m_Queue.size(); i-- > 0;)
        if (m_Queue[i].state->GetParentName() == name)
            m_Queue.erase(m_Queue.begin() + std::ptrdiff_t(i));
}

// Moves the time alone; what is enabled stays enabled, with its weight.
void Animation::RewindAll()
{
    for (AnimationState* state : m_States)
        state->SetTime(0.0);
}

void Animation::Rewind(const std::string& name)
{
    if (m_States.empty())
        return;
    // The first state with exactly this name is rewound. Parent names are not compared, so queued
    // clones keep their time.
    for (AnimationState* state : m_States)
        if (state->GetName() == name)
        {
            state->SetTime(0.0);
            return;
        }
}

// Samples the states at their present times without moving them forward.
void Animation::Sample()
{
    bool needed = false;
    for (AnimationState* state : m_States)
    {
        if (state->GetClip() && state->GetEnabled() && state->GetWeight() > kSampleWeightThreshold)
            needed = true;
        // The marks are collected even when nothing needs sampling, so that a later sample still
        // sorts or rebinds for them.
        m_DirtyMask |= state->GetDirtyMask();
        state->ClearDirty(~0);
    }
    if (needed)
        SampleInternal();
}

// Being enabled is what counts. A state that is enabled at weight 0 still plays by this test and
// holds back queued records with kStopAll.
bool Animation::IsPlaying()
{
    for (AnimationState* state : m_States)
        if (state->GetEnabled())
            return true;
    return false;
}

bool Animation::IsPlaying(const std::string& name)
{
    for (AnimationState* state : m_States)
    {
        if (!state->GetEnabled())
            continue;
        if (state->GetName() == name || (state->HasParentName() && state->GetParentName() == name))
            return true;
    }
    return false;
}

bool Animation::IsPlayingLayer(int layer)
{
    for (AnimationState* state : m_States)
        if (state->GetEnabled() && state->GetLayer() == layer)
            return true;
    return false;
}

// --- Clips --------------------------------------------------------------------------------------

void Animation::AddClip(AnimationClip& source, const std::string& newName, int firstFrame, int lastFrame,
                        bool addLoopFrame)
{
    // The source is attached as it is when it is used whole and under its own name. Otherwise a
    // copy is renamed and cropped, which leaves the source clip unchanged for its other users.
    AnimationClip* clip = &source;
    // INT_MIN and INT_MAX together mean the whole clip; a limit at either end is enough to ask for
    // a crop.
    const bool cropped = firstFrame != INT_MIN || lastFrame != INT_MAX;
    if (addLoopFrame || cropped || newName != source.GetName())
    {
        clip = static_cast<AnimationClip*>(Object::CreateByClassID(ClassID(AnimationClip)));
        CopySerializedState(source, *clip);
        clip->SetName(newName.c_str());
        if (addLoopFrame || cropped)
            clip->CropToFrames(firstFrame, lastFrame, addLoopFrame);
    }
    // A clip of the same name is replaced in its slot, so the order of the list holds; a new name
    // goes to the end.
    bool replaced = false;
    for (PPtr<AnimationClip>& entry : m_Animations)
    {
        AnimationClip* existing = entry;
        if (existing && newName == existing->GetName())
        {
            entry = clip;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        m_Animations.push_back(PPtr<AnimationClip>(clip));
    // Without states there is nothing to bring up to date: the next lookup builds them from the
    // list, this clip included.
    if (m_States.empty())
        return;
    m_DirtyMask |= kRebindDirty;
    for (size_t i = 0; i < m_States.size(); ++i)
        if (m_States[i]->GetName() == newName)
        {
            DeleteState(int(i));
            break;
        }
    // Inside an update the replaced state is still in the list, marked for deletion, so two states
    // can share the name until a walk removes the old one.
    m_States.push_back(NewState(*clip, newName));
    m_DirtyMask |= kLayersDirty;
}

void Animation::RemoveClip(AnimationClip& clip)
{
    bool removed = false;
    // The clip may be attached more than once; every entry that refers to it goes.
    for (size_t i = m_Animations.size(); i-- > 0;)
        if (static_cast<AnimationClip*>(m_Animations[i]) == &clip)
        {
            m_Animations.erase(m_Animations.begin() + std::ptrdiff_t(i));
            removed = true;
        }
    if (!removed)
        return;
    // Queued clones play the same clip as their source and are deleted with it. DeleteState may
    // erase at the index, hence the walk from the end, and states already marked are not handled
    // twice.
    for (size_t i = m_States.size(); i-- > 0;)
        if (m_States[i]->GetClip() == &clip && !m_States[i]->IsDeletePending())
            DeleteState(int(i));
    m_DirtyMask |= kRebindDirty;
}

void Animation::RemoveClip(const std::string& name)
{
    bool removed = false;
    for (size_t i = m_Animations.size(); i-- > 0;)
    {
        AnimationClip* clip = m_Animations[i];
        if (clip && name == clip->GetName())
        {
            m_Animations.erase(m_Animations.begin() + std::ptrdiff_t(i));
            removed = true;
        }
    }
    if (!removed)
        return;
    // States are matched by their own name here, where the overload above matches them by clip.
    for (size_t i = m_States.size(); i-- > 0;)
        if (m_States[i]->GetName() == name && !m_States[i]->IsDeletePending())
            DeleteState(int(i));
    m_DirtyMask |= kRebindDirty;
}

// --- Settings -----------------------------------------------------------------------------------

void Animation::SetWrapMode(int mode)
{
    m_WrapMode = mode;
    // This also overrides the mode that StateWrapMode took from a clip when the state was built.
    for (AnimationState* state : m_States)
        state->SetWrapMode(mode);
}

void Animation::SetAnimatePhysics(bool on)
{
    m_AnimatePhysics = on;
    // AddToManager unlinks and links again, which moves the component to the list that fits the
    // new flag. One that was not registered stays out.
    if (m_ManagerNode.IsInList())
        AddToManager();
}

void Animation::SetAnimateOnlyIfVisible(bool on)
{
    m_AnimateOnlyIfVisible = on;
    if (m_States.empty())
        return;
    SetupRendererCulling();
    // With culling off, the set-up above just releases the renderers and returns, so registration
    // is redone here without regard to visibility.
    if (!on)
        AddToManager();
}

// --- Manager and lifecycle ----------------------------------------------------------------------

void Animation::AddToManager()
{
    // Unlinking first lets one call both register and withdraw: a component that fails a condition
    // below is simply left out, and one that passes is linked once.
    m_ManagerNode.RemoveFromList();
    if (!GetEnabled() || !IsActive() || m_States.empty() || (!m_Visible && m_AnimateOnlyIfVisible))
        return;
    AnimationManager* manager = GetAnimationManagerPtr();
    if (manager)
        (m_AnimatePhysics ? manager->GetPhysicsList() : manager->GetNormalList()).push_back(m_ManagerNode);
}

void Animation::RemoveFromManager()
{
    m_ManagerNode.RemoveFromList();
}

void Animation::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    if (!m_States.empty())
        SetupRendererCulling();
    // The mask 13 is made of the bits 1, 4 and 8, so an awakeMode of 2 alone starts nothing.
    if (m_PlayAutomatically && (awakeMode & 13) != 0 && IsActive())
        PlayDefaultAnimation(kStopAll);
}

void Animation::Deactivate(int mode)
{
    Super::Deactivate(mode);
    // Mode 1 keeps the playing states and the bindings; any other mode stops the states, empties
    // the queue and drops the table.
    if (mode == 1)
        return;
    StopAll();
    ClearBoundCurves();
}

// The rebind mark makes the next SampleInternal build a new table, and the notices go with the
// targets they were for.
void Animation::ClearBoundCurves()
{
    m_Bindings.Clear();
    m_DirtyMask |= kRebindDirty;
    if (NotificationManager* notifications = GetNotificationManagerPtr())
        notifications->RemoveReceiver(kDestroyedComponent, this);
}

// --- Updating -----------------------------------------------------------------------------------

void Animation::SyncLayerTime(int layer)
{
    // Averages speed and time as fractions of each state's length, weighted, then scales them
    // back. Take two states of weight 0.5, speed 1 and time 0.5, with lengths 1 and 2. The speed
    // average is 0.5 + 0.25 = 0.75, giving synced speeds 0.75 and 1.5; the time average is 0.25 +
    // 0.125 = 0.375, giving times 0.375 and 0.75. Both then stand at the same fraction and move at
    // the same rate.
    float totalWeight = 0.0f, speed = 0.0f, time = 0.0f;
    for (AnimationState* state : m_States)
    {
        if (!state->GetEnabled() || state->GetLayer() != layer)
            continue;
        const float w = std::max(state->GetWeight(), 0.0f);
        const float length = state->GetLength();
        totalWeight += w;
        speed += w * state->GetSpeed() / length;
        time += w * float(state->GetTime()) / length;
    }
    // With almost no weight the averages would be divided by nearly zero, so speeds and times are
    // left as they are.
    if (totalWeight <= 1e-4f)
        return;
    for (AnimationState* state : m_States)
    {
        if (!state->GetEnabled() || state->GetLayer() != layer)
            continue;
        const float length = state->GetLength();
        state->SetSyncedSpeed(speed / totalWeight * length);
        state->SetTime(double(time / totalWeight * length));
    }
}

void Animation::SampleInternal()
{
    // Sorting comes first because Rebuild and Sample are handed the states in array order.
    if (m_DirtyMask & kLayersDirty)
        SortStates();
    // ClearBoundCurves sets kRebindDirty, so outdated script instances lead straight into the
    // rebuild below.
    if (!m_Bindings.ScriptInstancesCurrent())
        ClearBoundCurves();
    if ((m_DirtyMask & kRebindDirty) || m_Bindings.IsEmpty())
    {
        m_Bindings.Rebuild(GetGameObjectPtr() ? QueryComponent<Transform>() : nullptr, m_States.data(),
                           int(m_States.size()));
        m_DirtyMask &= ~kRebindDirty;
        // A rebuild can bind other objects, so the destruction notices have to follow the new set.
        WatchBoundTargets();
    }
    m_Bindings.Sample(m_States.data(), int(m_States.size()), m_AnimatePhysics);
}

// The order matters: layers are synced first so that the states advance from the shared time, then
// states are advanced and pruned, then queued records start, and one sample at the end covers it
// all.
void Animation::UpdateAnimation(double globalTime)
{
    for (int layer : m_SyncedLayers)
        SyncLayerTime(layer);

    bool sample = false;
    m_StoppedStates.clear();
    m_InsideUpdate = true;
    // Counted by index because a call made during a state's update may append to m_States and move
    // its storage.
    for (size_t i = 0; i < m_States.size();)
    {
        AnimationState* state = m_States[i];
        if (state->GetEnabled() && !state->IsDeletePending())
        {
            // Pending is tested again because the state may be marked for deletion during its own
            // update.
            if (state->UpdateAnimation(globalTime, this) && !state->IsDeletePending())
                m_StoppedStates.push_back(state);
            if (state->GetClip() && state->GetEnabled() && state->GetWeight() > kSampleWeightThreshold)
                sample = true;
        }
        m_DirtyMask |= state->GetDirtyMask();
        state->ClearDirty(~0);
        if (state->IsDeletePending())
        {
            // Each list that may still point at the state is purged before the delete;
            // m_StoppedStates is read again after the walk.
            m_StoppedStates.erase(std::remove(m_StoppedStates.begin(), m_StoppedStates.end(), state),
                                  m_StoppedStates.end());
            for (size_t q = m_Queue.size(); q-- > 0;)
                if (m_Queue[q].state == state)
                    m_Queue.erase(m_Queue.begin() + std::ptrdiff_t(q));
            m_States.erase(m_States.begin() + std::ptrdiff_t(i));
            delete state;
            m_DirtyMask |= kLayersDirty;
            // The erase moved the next state into this slot, so the index stays where it is.
            continue;
        }
        ++i;
    }
    // From here on DeleteState may erase and free at once again.
    m_InsideUpdate = false;

    // The queue: a record waits while its scope plays; one that starts holds back the later
    // records of its layer.
    std::set<int> startedLayers;
    for (size_t i = 0; i < m_Queue.size();)
    {
        // Taken by value, since the erase below would leave a reference pointing at another
        // record.
        QueuedAnimation record = m_Queue[i];
        const int layer = record.state->GetLayer();
        const bool all = (record.playMode & kStopAll) != 0;
        // With two records for an idle layer 0, the first starts and the second waits because
        // startedLayers now holds 0. A record for an idle layer 1 can still start in the same
        // update if it lacks kStopAll.
        const bool wait = startedLayers.count(layer) || (all ? IsPlaying() : IsPlayingLayer(layer));
        if (wait)
        {
            ++i;
            continue;
        }
        m_Queue.erase(m_Queue.begin() + std::ptrdiff_t(i));
        CrossFade(*record.state, record.fadeLength, record.playMode, false);
        // The walk above ran before this state was started, so the sample is asked for here.
        sample = true;
        startedLayers.insert(layer);
    }

    if (!m_StoppedStates.empty())
    {
        // States that stopped in this update take part in one last sample, between
        // BeginFinalSample and EndFinalSample. That sample covers the playing states too, so no
        // second one follows.
        for (AnimationState* state : m_StoppedStates)
            state->BeginFinalSample();
        SampleInternal();
        for (AnimationState* state : m_StoppedStates)
            state->EndFinalSample();
    }
    else if (sample)
    {
        SampleInternal();
    }
}

// --- Culling ------------------------------------------------------------------------------------

void Animation::ClearCullingRenderers()
{
    // The back pointers are cut before the list is emptied, as afterwards nothing here would know
    // which renderers still refer to this component.
    for (Renderer* renderer : m_CullingRenderers)
        renderer->SetAnimation(nullptr);
    m_CullingRenderers.clear();
}

void Animation::SetupRendererCulling()
{
    // Starting from an empty list keeps a repeated call from entering a renderer twice.
    ClearCullingRenderers();
    Transform* root = GetGameObjectPtr() ? QueryComponent<Transform>() : nullptr;
    if (!m_AnimateOnlyIfVisible || !root)
        return;
    // A depth-first walk with its own stack, from the component's transform down.
    std::vector<Transform*> pending{root};
    while (!pending.empty())
    {
        Transform* transform = pending.back();
        pending.pop_back();
        Renderer* renderer = static_cast<Renderer*>(transform->GetGameObject().FindComponentOfClass(ClassID(Renderer)));
        if (renderer)
        {
            // A renderer has one animation to report to. If another component holds it, culling is
            // turned off for this one and the other keeps its renderer; what this walk has claimed
            // is released below.
            if (renderer->GetAnimation() && renderer->GetAnimation() != this)
            {
                m_AnimateOnlyIfVisible = false;
                continue;
            }
            m_CullingRenderers.push_back(renderer);
            renderer->SetAnimation(this);
        }
        // Children in order: pushed last to first.
        for (int c = transform->GetChildrenCount(); c-- > 0;)
            pending.push_back(&transform->GetChild(c));
    }
    if (m_AnimateOnlyIfVisible)
    {
        CheckRendererVisibleState();
        return;
    }
    ClearCullingRenderers();
    TOLVU_LOG(Format("Multiple visibility culling animations in the same hierarchy, animation culling for animation "
                     "component in %s will be turned off.",
                     GetName()),
              kLog, GetInstanceID());
    // With m_AnimateOnlyIfVisible now false, registration no longer depends on m_Visible.
    AddToManager();
}

void Animation::CheckRendererVisibleState()
{
    // Without renderers the answer stays false, which keeps a component with culling on out of the
    // manager's lists.
    bool visible = false;
    for (Renderer* renderer : m_CullingRenderers)
        if (renderer->IsVisible())
            visible = true;
    SetVisible(visible);
}

void Animation::SetVisible(bool visible)
{
    m_Visible = visible;
    const bool wasRegistered = m_ManagerNode.IsInList();
    AddToManager();
    // The states were not advanced while the component was out of the list, so coming back brings
    // the pose up to date at once. A component that was already registered gets no extra update.
    if (!wasRegistered && m_ManagerNode.IsInList())
        UpdateAnimation(GlobalTime());
}

void Animation::RemoveContainedRenderer(Renderer& renderer)
{
    // The order of the renderers does not matter, so the last one fills the gap. The renderer
    // itself is going away, so its back pointer is left alone.
    auto it = std::find(m_CullingRenderers.begin(), m_CullingRenderers.end(), &renderer);
    if (it == m_CullingRenderers.end())
        return;
    *it = m_CullingRenderers.back();
    m_CullingRenderers.pop_back();
}

IMPLEMENT_CLASS_HAS_INIT(Animation)
IMPLEMENT_OBJECT_SERIALIZE(Animation)

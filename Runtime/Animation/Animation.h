#pragma once
#include "Runtime/Animation/AnimationBindings.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Utilities/LinkedList.h"

#include <climits>
#include <set>
#include <string>
#include <vector>

class Renderer;
class Transform;

// The component that plays clips on its game object and the hierarchy below it: a default
// clip and a list of clips, turned lazily into states, played, cross-faded, blended, queued
// and stopped; the animation manager advances it once a frame (or once a fixed step) and
// its states are blended into the bound properties. It can skip its updates while none of
// the renderers of its hierarchy is visible.
class Animation : public Behaviour
{
    REGISTER_DERIVED_CLASS(Animation, Behaviour)
    DECLARE_OBJECT_SERIALIZE(Animation)
public:
    enum PlayMode
    {
        kStopSameLayer = 0,
        kQueuePlay = 1,  // only as Play's mode: queues instead
        kStopAll = 4
    };
    enum QueueMode
    {
        kWaitForOthers = 0,
        kStartAtOnce = 1
    };
    enum DirtyBits
    {
        kRebindDirty = 1,
        kLayersDirty = 2
    };
    struct QueuedAnimation
    {
        int playMode = 0;
        int queueMode = 0;
        float fadeLength = 0.0f;
        AnimationState* state = nullptr;
    };
    typedef std::vector<AnimationState*> AnimationStates;
    typedef std::vector<PPtr<AnimationClip>> Animations;
    typedef ListNode<Animation> ManagerNode;

    Animation(BaseAllocator* allocator, ObjectCreationMode mode);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Awake(int awakeMode) override;
    void Deactivate(int mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Installs the clip-changed hook and the clip events' delivery to scripts.
    static void InitializeClass();

    // --- States ----------------------------------------------------------------------------
    // Makes one state per resolving clip, when there are clips and no states yet.
    void BuildAnimationStates();
    AnimationState* GetState(const std::string& name);
    // The state when it is one of this Animation's, else null.
    AnimationState* FindState(AnimationState* state);
    AnimationState* FindStateByClip(AnimationClip* clip);
    const AnimationStates& GetStates() const { return m_States; }
    // The states built and in their sorted order (descending layer, then descending name),
    // a layer changed on a state since the last update taken into account (not while the
    // update walks them).
    const AnimationStates& GetSortedStates();
    int GetStateCount() const { return int(m_States.size()); }

    // --- Playback --------------------------------------------------------------------------
    void CrossFade(AnimationState& state, float length, int mode, bool clearQueue);
    void CrossFade(const std::string& name, float length, int mode);
    bool Play(const std::string& name, int mode);
    bool Play(AnimationState& state, int mode);
    bool PlayDefaultAnimation(int mode);
    void Blend(AnimationState& state, float targetWeight, float length);
    void Blend(const std::string& name, float targetWeight, float length);
    AnimationState* CloneState(AnimationState& state);
    AnimationState* QueueCrossFade(AnimationState& state, float length, int queueMode, int playMode);
    AnimationState* QueueCrossFade(const std::string& name, float length, int queueMode, int playMode);
    void StopAll();
    void StopByName(const std::string& name);
    void RewindAll();
    void Rewind(const std::string& name);
    // Blends the playing states into their properties without advancing time.
    void Sample();
    bool IsPlaying();
    bool IsPlaying(const std::string& name);
    bool IsPlayingLayer(int layer);
    void SyncLayer(int layer) { m_SyncedLayers.insert(layer); }
    const std::set<int>& GetSyncedLayers() const { return m_SyncedLayers; }
    const std::vector<QueuedAnimation>& GetQueue() const { return m_Queue; }

    // --- Clips -----------------------------------------------------------------------------
    void AddClip(AnimationClip& clip, const std::string& newName, int firstFrame = INT_MIN, int lastFrame = INT_MAX,
                 bool addLoopFrame = false);
    void RemoveClip(AnimationClip& clip);
    void RemoveClip(const std::string& name);
    int GetClipCount() const { return int(m_Animations.size()); }
    AnimationClip* GetClip() const { return m_Animation; }
    void SetClip(PPtr<AnimationClip> clip) { m_Animation = clip; }
    const Animations& GetClips() const { return m_Animations; }
    void SetClips(const Animations& clips) { m_Animations = clips; }

    // --- Settings --------------------------------------------------------------------------
    int GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int mode);
    bool GetPlayAutomatically() const { return m_PlayAutomatically; }
    void SetPlayAutomatically(bool on) { m_PlayAutomatically = on; }
    bool GetAnimatePhysics() const { return m_AnimatePhysics; }
    void SetAnimatePhysics(bool on);
    bool GetAnimateOnlyIfVisible() const { return m_AnimateOnlyIfVisible; }
    void SetAnimateOnlyIfVisible(bool on);
    bool GetVisible() const { return m_Visible; }

    // --- Updating and culling --------------------------------------------------------------
    // Advances the enabled states, runs the queue and samples when something plays.
    void UpdateAnimation(double globalTime);
    void SetupRendererCulling();
    void CheckRendererVisibleState();
    void SetVisible(bool visible);
    void RemoveContainedRenderer(Renderer& renderer);
    const std::vector<Renderer*>& GetCullingRenderers() const { return m_CullingRenderers; }
    bool IsInManagerList() const { return m_ManagerNode.IsInList(); }
    ManagerNode& GetManagerNode() { return m_ManagerNode; }

    // The table of bound properties (built at the next sample after a change).
    const AnimationBindings& GetBindings() const { return m_Bindings; }
    void ClearBoundCurves();
    int GetDirtyMask() const { return m_DirtyMask; }

protected:
    ~Animation() override;

private:
    bool HasStates() const { return !m_States.empty(); }
    AnimationState* NewState(AnimationClip& clip, const std::string& name);
    int StateWrapMode(const AnimationClip& clip) const;
    // Deletes the state at once, or marks it for the update to delete when an update runs.
    void DeleteState(int index);
    void SortStates();
    void SampleInternal();
    void SyncLayerTime(int layer);
    void ClearCullingRenderers();
    // Registers for the destruction of every bound transform and component.
    void WatchBoundTargets();
    void ReportNotFound(const std::string& name);
    void ReportNotAttached(const AnimationState& state);
    double GlobalTime() const;

    int m_WrapMode = 0;
    bool m_PlayAutomatically = true;
    bool m_AnimatePhysics = false;
    bool m_Visible = false;
    bool m_AnimateOnlyIfVisible = false;
    // True while UpdateAnimation walks the states: deletions wait for it.
    bool m_InsideUpdate = false;
    std::vector<Renderer*> m_CullingRenderers;
    AnimationBindings m_Bindings;
    AnimationStates m_States;
    int m_DirtyMask = 0;
    ManagerNode m_ManagerNode;
    std::set<int> m_SyncedLayers;
    PPtr<AnimationClip> m_Animation;
    Animations m_Animations;
    std::vector<QueuedAnimation> m_Queue;
    std::vector<AnimationState*> m_StoppedStates;
};

template<class TransferFunction>
void Animation::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Animation, "m_Animation", kDebugPropertyMask);
    transfer.Transfer(m_Animations, "m_Animations", kDebugPropertyMask);
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_PlayAutomatically, "m_PlayAutomatically", kDebugPropertyMask);
    transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
    transfer.Transfer(m_AnimateOnlyIfVisible, "m_AnimateOnlyIfVisible");
    transfer.Align();
}

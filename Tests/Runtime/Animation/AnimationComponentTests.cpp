// The Animation component: playback, cross-fades, the queue, clip management, its errors,
// the manager's lists and the renderer culling.
#include "ClipTestSupport.h"
#include "CurveTestSupport.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/BaseClasses/GameObjectTestUtility.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Sets up a manager in the global table for each test and builds clips and components for it.
// Objects passed to Own are left to the base fixture, while clips are kept in m_Clips and deleted
// here. A test that destroys an owned object itself has to call Disown first.
class AnimationComponentTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        m_Manager = NewObject<AnimationManager>();
        Own(m_Manager);
        // Nothing hands the manager to the components directly; they register with the one found
        // in this slot.
        GetGlobalManagerTable().m_Managers[kAnimationManagerIndex] = m_Manager;
        Animation::InitializeClass();
    }
    void TearDown() override
    {
        // The base goes first so that components are gone before the clips they refer to. The
        // table slots are emptied only afterwards, which keeps a stale pointer from reaching the
        // next test.
        GameObjectTest::TearDown();
        GetGlobalManagerTable().m_Managers[kAnimationManagerIndex] = nullptr;
        // Just one test fills this slot. Clearing it here also covers a test that ends early on a
        // failed ASSERT.
        GetGlobalManagerTable().m_Managers[kTimeManagerIndex] = nullptr;
        for (AnimationClip* clip : m_Clips)
            DestroySingleObject(clip);
        // These hooks are global and would otherwise stay in force for the tests that follow.
        SetAnimationEventDispatch(nullptr);
        SetClipChangedCallback(nullptr);
        SetRendererAnimationNotices({});
    }

    // A clip moving the root along x from 0 to `length` over `length` seconds.
    AnimationClip& NewClip(const char* name, float length = 1.0f, int wrapMode = 0)
    {
        AnimationClip* clip = NewObject<AnimationClip>();
        clip->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
        clip->SetName(name);
        clip->SetWrapMode(wrapMode);
        Vector3Curve curve;
        for (float t : {0.0f, length})
        {
            KeyframeTpl<Vector3f> key(t, Vector3f(t, 0, 0));
            // With slope 1 at both keys the curve is an exact line, so x equals the clip time in
            // seconds. The tests rely on this to read the playback time from the transform: x =
            // 0.75 means the clip was sampled at 0.75 s.
            key.inSlope = key.outSlope = Vector3f(1, 0, 0);
            curve.curve.AddKey(key);
        }
        // The record has no path and therefore drives the transform of the Animation's own game
        // object.
        clip->GetPositionCurves().push_back(curve);
        m_Clips.push_back(clip);
        return *clip;
    }

    // An active game object with a transform and an Animation of the clips (not awoken).
    Animation& MakeAnimation(const char* name, std::vector<AnimationClip*> clips)
    {
        GameObject& gameObject = *MakeGameObject(name);
        AddNew<Transform>(gameObject);
        Animation& animation = *AddNew<Animation>(gameObject);
        Animation::Animations list;
        // A null pointer is allowed and becomes an empty entry in the list.
        for (AnimationClip* clip : clips)
            list.push_back(PPtr<AnimationClip>(clip));
        animation.SetClips(list);
        // Has to come before Activate, so that nothing starts until the test calls for it.
        animation.SetPlayAutomatically(false);
        gameObject.Activate();
        return animation;
    }

    static Vector3f Position(Animation& animation) { return animation.QueryComponent<Transform>()->GetLocalPosition(); }

    AnimationManager* m_Manager = nullptr;
    // Deleted in TearDown. A test also adds a copy that the component made, since NewClip never
    // saw it.
    std::vector<AnimationClip*> m_Clips;
};

// The same text is expected from Play, Blend and QueueCrossFade. It is compared whole, line break
// included.
std::string NotFound(const std::string& name)
{
    return "The animation state " + name +
           " could not be played because it couldn't be found!\nPlease attach an animation clip with the name '" +
           name + "' or call this function only for existing animations.";
}
} // namespace

TEST_F(AnimationComponentTest, StatesAreMadeLazilyOnePerResolvingClipInListOrder)
{
    AnimationClip& walk = NewClip("walk", 1.0f, 0);
    AnimationClip& run = NewClip("run", 1.0f, 2);
    Animation& animation = MakeAnimation("a", {&walk, nullptr, &run});
    // The clip "walk" has wrap mode 0 and so takes the component's 8, while "run" keeps its own 2.
    animation.SetWrapMode(8);
    EXPECT_EQ(animation.GetStateCount(), 0);
    // Asking for one state builds the states of all clips in the list, not just the one named.
    AnimationState* state = animation.GetState("run");
    ASSERT_NE(state, nullptr);
    // Three entries give two states, because the null one is skipped without leaving a gap.
    ASSERT_EQ(animation.GetStateCount(), 2);
    EXPECT_EQ(animation.GetStates()[0]->GetName(), "walk");
    EXPECT_EQ(animation.GetStates()[0]->GetWrapMode(), 8);
    EXPECT_EQ(state->GetWrapMode(), 2);
    // Building the states also registers the component with the manager, even though nothing plays
    // yet.
    EXPECT_TRUE(animation.IsInManagerList());
    EXPECT_EQ(animation.FindStateByClip(&walk), animation.GetStates()[0]);
}

TEST_F(AnimationComponentTest, PlayWithStopAllStatesStopsTheOtherLayersAtOnce)
{
    AnimationClip& a = NewClip("a");
    AnimationClip& b = NewClip("b");
    Animation& animation = MakeAnimation("x", {&a, &b});
    AnimationState& upper = *animation.GetState("b");
    // Only the layer separates the two states, so it decides whether kStopSameLayer reaches "b".
    upper.SetLayer(1);
    EXPECT_TRUE(animation.Play("b", Animation::kStopSameLayer));
    EXPECT_TRUE(animation.Play("a", Animation::kStopSameLayer));
    // Another layer: b plays on.
    EXPECT_TRUE(upper.GetEnabled());
    // Unlike the call before, this one ignores layers: "b" is disabled and its weight drops to 0
    // with no fade.
    EXPECT_TRUE(animation.Play("a", Animation::kStopAll));
    EXPECT_FALSE(upper.GetEnabled());
    EXPECT_EQ(upper.GetWeight(), 0.0f);
    EXPECT_TRUE(animation.GetState("a")->GetEnabled());
    EXPECT_EQ(animation.GetState("a")->GetWeight(), 1.0f);
}

TEST_F(AnimationComponentTest, ACrossFadeOfAThousandthOrLessActsAsPlay)
{
    AnimationClip& a = NewClip("a");
    AnimationClip& b = NewClip("b");
    Animation& animation = MakeAnimation("x", {&a, &b});
    animation.Play("a", 0);
    // The limit itself counts as no fade: at exactly 0.001 s "b" has full weight at once and "a"
    // is off.
    animation.CrossFade("b", 0.001f, 0);
    EXPECT_EQ(animation.GetState("b")->GetWeight(), 1.0f);
    EXPECT_FALSE(animation.GetState("b")->IsFading());
    EXPECT_FALSE(animation.GetState("a")->GetEnabled());
    EXPECT_EQ(animation.GetState("a")->GetWeight(), 0.0f);
    // A longer one fades both ways.
    animation.CrossFade("a", 0.5f, 0);
    EXPECT_TRUE(animation.GetState("a")->IsFading());
    EXPECT_TRUE(animation.GetState("b")->IsFading());
    // The state fading out stays enabled while its weight goes down.
    EXPECT_TRUE(animation.GetState("b")->GetEnabled());
}

TEST_F(AnimationComponentTest, TwoQueuedClonesWaitingForOthersRunOneAfterTheOther)
{
    // Wrap mode 1 makes the clip end after its one second, which the second clone is waiting for.
    AnimationClip& a = NewClip("a", 1.0f, 1);
    Animation& animation = MakeAnimation("x", {&a});
    // Each call makes a clone with its own state and leaves the state "a" untouched, so there are
    // three states after both calls.
    AnimationState* first = animation.QueueCrossFade("a", 0.0f, Animation::kWaitForOthers, 0);
    AnimationState* second = animation.QueueCrossFade("a", 0.0f, Animation::kWaitForOthers, 0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetName(), "a - Queued Clone");
    EXPECT_EQ(first->GetParentName(), "a");
    EXPECT_TRUE(first->IsQueuedClone());
    EXPECT_EQ(animation.GetQueue().size(), 2u);

    // Nothing is playing, so the first clone starts right away. That makes it one of the others
    // the second has to wait for, and the queue goes from two entries to one.
    animation.UpdateAnimation(0.0);
    EXPECT_TRUE(first->GetEnabled());
    EXPECT_FALSE(second->GetEnabled());
    EXPECT_EQ(animation.GetQueue().size(), 1u);
    animation.UpdateAnimation(0.5);
    EXPECT_FALSE(second->GetEnabled());
    // The state "a" itself never started. The running clone counts under its parent's name.
    EXPECT_TRUE(animation.IsPlaying("a"));
    // The first ends past 1 s and is deleted; the second starts in the same update.
    animation.UpdateAnimation(1.1);
    // The state "a" and the second clone remain. The pointer first must not be used after this
    // update.
    EXPECT_EQ(animation.GetStateCount(), 2);
    EXPECT_TRUE(second->GetEnabled());
    EXPECT_TRUE(animation.GetQueue().empty());
}

TEST_F(AnimationComponentTest, StopAfterPlayQueuedEmptiesTheQueueAndKeepsTheDisabledClone)
{
    // Wrap mode 2 loops, so "a" never finishes and the clone stays in the queue until StopAll.
    AnimationClip& a = NewClip("a", 1.0f, 2);
    Animation& animation = MakeAnimation("x", {&a});
    animation.Play("a", 0);
    AnimationState* clone = animation.QueueCrossFade("a", 0.0f, Animation::kWaitForOthers, 0);
    ASSERT_NE(clone, nullptr);
    animation.UpdateAnimation(0.1);
    EXPECT_EQ(animation.GetQueue().size(), 1u);
    animation.StopAll();
    EXPECT_TRUE(animation.GetQueue().empty());
    // StopAll drops the queue entry but not the clone's state, so the pointer is still valid for
    // the next check.
    EXPECT_EQ(animation.GetStateCount(), 2);
    EXPECT_FALSE(clone->GetEnabled());
    // A clone that has played to its end is deleted by an update. One that was stopped before it
    // started has to survive this one.
    animation.UpdateAnimation(0.2);
    EXPECT_EQ(animation.GetStateCount(), 2);
}

TEST_F(AnimationComponentTest, AddClipWithAnExistingNameReplacesTheEntryAndItsState)
{
    AnimationClip& walk = NewClip("walk");
    AnimationClip& other = NewClip("other", 2.0f);
    Animation& animation = MakeAnimation("x", {&walk});
    AnimationState* old = animation.GetState("walk");
    ASSERT_NE(old, nullptr);
    // The entry and its state are both replaced, so the old state pointer is not read after this
    // call.
    animation.AddClip(other, "walk");
    EXPECT_EQ(animation.GetClipCount(), 1);
    AnimationClip* entry = animation.GetClips()[0];
    ASSERT_NE(entry, nullptr);
    // Renamed on a copy: the source keeps its name.
    EXPECT_NE(entry, &other);
    EXPECT_STREQ(entry->GetName(), "walk");
    EXPECT_STREQ(other.GetName(), "other");
    ASSERT_EQ(animation.GetStateCount(), 1);
    EXPECT_EQ(animation.GetState("walk")->GetClip(), entry);
    // The two seconds come from "other", which shows that the state was rebuilt on the copy and
    // not just renamed.
    EXPECT_EQ(animation.GetState("walk")->GetLength(), 2.0f);
    // The component made this copy, so it is added here for TearDown to delete.
    m_Clips.push_back(entry);
    // Under its own name the clip itself is used.
    animation.AddClip(other, "other");
    EXPECT_EQ(animation.GetClips()[1], PPtr<AnimationClip>(&other));
}

TEST_F(AnimationComponentTest, RemovingTheDefaultClipKeepsItAndPlayingTheDefaultThenSaysItIsNotAttached)
{
    AnimationClip& walk = NewClip("walk");
    Animation& animation = MakeAnimation("x", {&walk});
    animation.SetClip(PPtr<AnimationClip>(&walk));
    // Builds the states first, so that RemoveClip has one to take away.
    animation.BuildAnimationStates();
    animation.RemoveClip(walk);
    // The default clip is held apart from the list, so removing the entry does not clear it.
    EXPECT_EQ(animation.GetClip(), &walk);
    EXPECT_EQ(animation.GetClipCount(), 0);
    EXPECT_EQ(animation.GetStateCount(), 0);
    LogRecords log;
    // Having a default clip is not enough: it is looked up among the attached clips. The failure
    // gives false and an ordinary log record, not an error.
    EXPECT_FALSE(animation.PlayDefaultAnimation(Animation::kStopAll));
    ASSERT_EQ(log.All().size(), 1u);
    EXPECT_EQ(log.All()[0].message, "Default clip could not be found in attached animations list.");
    EXPECT_EQ(log.All()[0].mode, int(kLog));
    EXPECT_EQ(log.All()[0].instanceID, animation.GetInstanceID());
}

TEST_F(AnimationComponentTest, NamesAndStatesNotFoundAreReportedAndPlayStillAnswersTrue)
{
    AnimationClip& walk = NewClip("walk");
    Animation& animation = MakeAnimation("x", {&walk});
    // Uses the same clip but has a state of its own, which serves below as the foreign state.
    Animation& other = MakeAnimation("y", {&walk});
    LogRecords log;
    // The answer is true although nothing starts, so callers cannot take it as proof that the
    // animation plays.
    EXPECT_TRUE(animation.Play("jump", 0));
    animation.Blend("jump", 1.0f, 0.3f);
    EXPECT_EQ(animation.QueueCrossFade("jump", 0.0f, 0, 0), nullptr);
    // Only the component's own records (the stopped game clock reports itself once, without
    // an object, when a test program has no time manager).
    std::vector<LogRecords::Record> own;
    for (const LogRecords::Record& record : log.All())
        if (record.instanceID != 0)
            own.push_back(record);
    // One record each from Play, Blend and QueueCrossFade.
    ASSERT_EQ(own.size(), 3u);
    for (const LogRecords::Record& record : own)
    {
        EXPECT_EQ(record.message, NotFound("jump"));
        EXPECT_EQ(record.mode, int(kError));
        EXPECT_EQ(record.instanceID, animation.GetInstanceID());
    }
    AnimationState& foreign = *other.GetState("walk");
    // Counts all records, so the comparison below needs no filter by object.
    const size_t before = log.All().size();
    EXPECT_TRUE(animation.Play(foreign, 0));
    ASSERT_EQ(log.All().size(), before + 1);
    EXPECT_EQ(log.All().back().message,
              "The animation state walk could not be played because it is not attached to the animation component!\n"
              "You have to provide an animation state that is attached to the same animation component.");
    EXPECT_EQ(log.All().back().instanceID, animation.GetInstanceID());
    // The refused call must not start the state on the component it belongs to either.
    EXPECT_FALSE(foreign.GetEnabled());
}

TEST_F(AnimationComponentTest, PlayingSamplesTheClipIntoTheTransformAtTheStatesTime)
{
    AnimationClip& walk = NewClip("walk", 2.0f, 2);
    Animation& animation = MakeAnimation("x", {&walk});
    animation.Play("walk", 0);
    // The time passed is the clock's reading, not a step. Play started at 0, so the clip is
    // sampled at 0.75 s.
    m_Manager->UpdateList(m_Manager->GetNormalList(), 0.75);
    EXPECT_NEAR(Position(animation).x, 0.75f, 1e-5f);
    // Loop: 2.5 s is 0.5 s into the second pass.
    m_Manager->UpdateList(m_Manager->GetNormalList(), 2.5);
    EXPECT_NEAR(Position(animation).x, 0.5f, 1e-5f);
}

TEST_F(AnimationComponentTest, SyncedLayersShareOneNormalisedTime)
{
    AnimationClip& shortClip = NewClip("short", 1.0f, 2);
    AnimationClip& longClip = NewClip("long", 2.0f, 2);
    Animation& animation = MakeAnimation("x", {&shortClip, &longClip});
    animation.SyncLayer(0);
    // A fade length of 0 gives full weight at once, so both clips count equally in the average.
    animation.Blend("short", 1.0f, 0.0f);
    animation.Blend("long", 1.0f, 0.0f);
    animation.UpdateAnimation(0.0);
    animation.UpdateAnimation(0.5);
    // The same clock time again, so no time passes. If the argument were a step, both would end at
    // 0.75 of their length.
    animation.UpdateAnimation(0.5);
    // The normalised speeds (1 and 0.5 per second) average to 0.75: after 0.5 s both are at
    // 0.375 of their length.
    EXPECT_NEAR(animation.GetState("short")->GetTime(), 0.375, 1e-5);
    // 0.375 of 2 s is 0.75 s, and 0.375 of the one second clip is 0.375 s. Without syncing both
    // would stand at 0.5 s.
    EXPECT_NEAR(animation.GetState("long")->GetTime(), 0.75, 1e-5);
}

TEST_F(AnimationComponentTest, AnAnimationOfPhysicsAdvancesOnlyInFixedStepsAtTheFixedTime)
{
    TimeManager* time = NewObject<TimeManager>();
    Own(time);
    // This test needs a real clock, because the manager's Update takes no time argument.
    GetGlobalManagerTable().m_Managers[kTimeManagerIndex] = time;
    time->SetFixedDeltaTime(0.02f);

    AnimationClip& walk = NewClip("walk", 10.0f, 2);
    Animation& physics = MakeAnimation("physics", {&walk});
    physics.SetAnimatePhysics(true);
    Animation& frame = MakeAnimation("frame", {&walk});
    physics.Play("walk", 0);
    frame.Play("walk", 0);
    // The flag decides which of the two lists a component joins, so each list holds one of them.
    EXPECT_EQ(m_Manager->GetPhysicsList().size(), 1);
    EXPECT_EQ(m_Manager->GetNormalList().size(), 1);

    // Two full steps of 0.02 fit into 0.05. The test only asks for at least two, so it does not
    // depend on whether a step at time 0 is counted.
    time->SetTime(0.05);
    int steps = 0;
    while (time->StepFixedTime())
    {
        ++steps;
        // The same Update serves both kinds. Inside a fixed step it advances only the physics
        // list, so "frame" must still be at 0.
        m_Manager->Update();
        EXPECT_NEAR(Position(physics).x, time->GetFixedTime(), 1e-5f);
        EXPECT_NEAR(Position(frame).x, 0.0f, 1e-6f);
    }
    EXPECT_GE(steps, 2);
    const float lastFixed = Position(physics).x;
    // The fixed steps are over, so this call advances the normal list to the frame time of 0.05.
    m_Manager->Update();
    EXPECT_NEAR(Position(frame).x, 0.05f, 1e-5f);
    // Compared exactly, because the physics transform must not be written at all in this update.
    EXPECT_EQ(Position(physics).x, lastFixed);
}

namespace
{
// The dispatch hook is a plain function with no room for test data, so the target is passed
// through this global.
Animation* g_Victim = nullptr;
void DestroyVictim(AnimationEvent&, AnimationState&, Animation*)
{
    if (g_Victim)
        DestroyObjectImmediateChecked(g_Victim);
    // Cleared so that a further event does not destroy the same object twice.
    g_Victim = nullptr;
}
} // namespace

TEST_F(AnimationComponentTest, AnAnimationDestroyedByAnEarlierOnesEventIsNotUpdatedInThatPass)
{
    AnimationClip& walk = NewClip("walk", 1.0f, 2);
    AnimationEvent event;
    // Lies between the start at 0 and the update at 0.5, so that one update fires it.
    event.time = 0.25f;
    event.functionName = "Boom";
    walk.AddEvent(event);
    AnimationClip& plain = NewClip("plain", 1.0f, 2);
    Animation& first = MakeAnimation("first", {&walk});
    Animation& second = MakeAnimation("second", {&plain});
    // Started before "second", so that its event fires while the other is still waiting for its
    // turn in the same pass.
    first.Play("walk", 0);
    second.Play("plain", 0);
    SetAnimationEventDispatch(&DestroyVictim);
    // The event handler destroys this component, so the fixture must no longer do so.
    Disown(&second);
    g_Victim = &second;
    // Read now, because the object is gone after the update and can only be looked up by its ID.
    const int secondID = second.GetInstanceID();
    m_Manager->UpdateList(m_Manager->GetNormalList(), 0.5);
    EXPECT_EQ(FindLoadedObjectByInstanceID(secondID), nullptr);
    EXPECT_EQ(m_Manager->GetNormalList().size(), 1);
    // The component that fired the event still gets its own pose for this update.
    EXPECT_NEAR(Position(first).x, 0.5f, 1e-5f);
}

TEST_F(AnimationComponentTest, CullingWithoutARendererNeverUpdates)
{
    AnimationClip& walk = NewClip("walk", 1.0f, 2);
    Animation& animation = MakeAnimation("x", {&walk});
    // Set before Play, since playing builds the states and with them the registration. With
    // culling on, a component joins the list only once one of its renderers is visible, and here
    // there is none.
    animation.SetAnimateOnlyIfVisible(true);
    animation.Play("walk", 0);
    EXPECT_FALSE(animation.IsInManagerList());
    EXPECT_TRUE(animation.GetCullingRenderers().empty());
    m_Manager->UpdateList(m_Manager->GetNormalList(), 0.5);
    EXPECT_EQ(Position(animation).x, 0.0f);
}

TEST_F(AnimationComponentTest, TwoCullingAnimationsOverOneRendererTurnTheLaterOnesCullingOff)
{
    AnimationClip& walk = NewClip("walk", 1.0f, 2);
    Animation& parent = MakeAnimation("parent", {&walk});
    Animation& child = MakeAnimation("child", {&walk});
    // The parent's search for renderers covers its children, so both components find the same
    // renderer.
    child.QueryComponent<Transform>()->SetParent(parent.QueryComponent<Transform>());
    MeshRenderer* renderer = AddNew<MeshRenderer>(child.GetGameObject());
    parent.SetAnimateOnlyIfVisible(true);
    // Claims the renderer. The parent has to do this before the child for the child to be the
    // later one.
    parent.BuildAnimationStates();
    ASSERT_EQ(parent.GetCullingRenderers().size(), 1u);
    EXPECT_EQ(renderer->GetAnimation(), &parent);
    // The renderer has not been visible yet, so the parent waits outside the list.
    EXPECT_FALSE(parent.IsInManagerList());

    LogRecords log;
    child.SetAnimateOnlyIfVisible(true);
    child.BuildAnimationStates();
    // The child's own flag is switched off. It then updates whether visible or not, which is why
    // it is in the list while the parent is not.
    EXPECT_FALSE(child.GetAnimateOnlyIfVisible());
    EXPECT_TRUE(child.GetCullingRenderers().empty());
    EXPECT_TRUE(child.IsInManagerList());
    ASSERT_EQ(log.Count("Multiple visibility culling animations in the same hierarchy, animation culling for "
                        "animation component in child will be turned off."),
              1);
    // The renderer becoming visible registers the parent and shows its pose at once.
    renderer->RendererBecameVisible();
    EXPECT_TRUE(parent.GetVisible());
    EXPECT_TRUE(parent.IsInManagerList());
}

TEST_F(AnimationComponentTest, DeactivationStopsEveryStateAndDropsTheBoundCurves)
{
    AnimationClip& walk = NewClip("walk", 1.0f, 2);
    Animation& animation = MakeAnimation("x", {&walk});
    animation.Play("walk", 0);
    // Fills the table of bound curves, so that the check for an empty one below means something.
    animation.UpdateAnimation(0.3);
    animation.Deactivate(0);
    EXPECT_FALSE(animation.IsPlaying());
    EXPECT_TRUE(animation.GetBindings().IsEmpty());
}

TEST_F(AnimationComponentTest, DestroyingABoundTransformDropsTheTableAndTheNextSampleBindsWhatIsLeft)
{
    NotificationManager* notifications = NewObject<NotificationManager>();
    Own(notifications);
    // Needed for the notice that the bound transform is being destroyed to reach the component.
    GetGlobalManagerTable().m_Managers[kNotificationManagerIndex] = notifications;
    AnimationClip& walk = NewClip("walk", 1.0f, 2);
    Vector3Curve arm;
    // Matched against the name of a child object below the component's transform.
    arm.path = "arm";
    for (float t : {0.0f, 1.0f})
    {
        // Moves along y while the root moves along x, so the two curves cannot be mistaken for
        // each other.
        KeyframeTpl<Vector3f> key(t, Vector3f(0, t, 0));
        key.inSlope = key.outSlope = Vector3f(0, 1, 0);
        arm.curve.AddKey(key);
    }
    walk.GetPositionCurves().push_back(arm);
    Animation& animation = MakeAnimation("x", {&walk});
    GameObject* armObject = MakeGameObject("arm");
    // The test destroys the object itself, and its transform goes with it, so the fixture gives up
    // both.
    Disown(armObject);
    Transform* armTransform = AddNew<Transform>(*armObject);
    Disown(armTransform);
    // Has to happen before the first sample, which is when "arm" is looked up.
    armTransform->SetParent(animation.QueryComponent<Transform>());
    animation.Play("walk", 0);
    animation.UpdateAnimation(0.25);
    // One curve for the root and one for "arm".
    EXPECT_EQ(animation.GetBindings().GetCurves().size(), 2u);
    EXPECT_NEAR(armTransform->GetLocalPosition().y, 0.25f, 1e-5f);

    DestroyObjectImmediateChecked(armObject);
    // The table is emptied during the destruction, not at the next sample, so it never holds a
    // pointer to the dead transform.
    EXPECT_TRUE(animation.GetBindings().IsEmpty());
    animation.UpdateAnimation(0.5);
    // The path "arm" no longer leads anywhere. Its curve is left out and the root's still plays.
    EXPECT_EQ(animation.GetBindings().GetCurves().size(), 1u);
    EXPECT_NEAR(Position(animation).x, 0.5f, 1e-5f);
    // TearDown does not clear this slot. An ASSERT added above could skip this line and leave a
    // stale pointer for later tests.
    GetGlobalManagerTable().m_Managers[kNotificationManagerIndex] = nullptr;
}

// Clip events reach the C# behaviours of the Animation's game object with the parameter their
// handler's signature asks for.
#include "AnimationScriptSupport.h"
#include "Common/LogCapture.h"

#include "Runtime/Animation/AnimationEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Deliver hands an event straight to the behaviours, without clip time or playback. The cases
// about timing add the event to the clip instead and let the Animation reach it.
class AnimationEventTest : public AnimationScriptTest
{
protected:
    // The event is taken by value, so setting the function name leaves the caller's event as it
    // was and one event can serve several handlers.
    void Deliver(const char* function, AnimationEvent event = AnimationEvent())
    {
        event.functionName = function;
        DeliverAnimationEvent(event, *m_State, m_Animation);
    }
};

// The whole message is compared, line break included, so any change of wording in the engine has
// to be made here too.
std::string SignatureError(const char* method, const char* className)
{
    return std::string("Failed to call AnimationEvent ") + method + " of class " + className +
           ".\nThe function must have either 0 or 1 parameters and the parameter can only be: string, float, int, "
           "enum, Object and AnimationEvent.";
}
} // namespace

TEST_F(AnimationEventTest, EachParameterTypeGetsItsValueOfTheEvent)
{
    AnimationEvent event;
    event.intParameter = 2;
    event.floatParameter = 0.5f;
    event.stringParameter = "hop";
    event.objectReferenceParameter = PPtr<Object>(m_Clip);
    Deliver("OnInt", event);
    Deliver("OnFloat", event);
    Deliver("OnString", event);
    // The enum handler is fed from intParameter as well: the same 2 arrives as an int in OnInt and
    // as Gallop here.
    Deliver("OnEnum", event);
    Deliver("OnObject", event);
    // An unset object reference does not prevent the call; the handler receives null.
    AnimationEvent empty;
    Deliver("OnObject", empty);
    EXPECT_EQ(Log(), (std::vector<std::string>{"Dancer int 2", "Dancer float 0.5", "Dancer string 'hop'",
                                               "Dancer enum Gallop", "Dancer object dance", "Dancer object null"}));
}

TEST_F(AnimationEventTest, EveryBehaviourWithTheMethodIsCalledInComponentOrder)
{
    // The order is that in which SetUp added the scripts: EventReceiver, then SecondReceiver.
    Deliver("OnNone");
    EXPECT_EQ(Log(), (std::vector<std::string>{"Dancer first none", "Dancer second none"}));
}

TEST_F(AnimationEventTest, UnsupportedSignaturesAreReportedPerBehaviourAndTheNextStillRuns)
{
    LogRecords log;
    Deliver("OnTwo");
    Deliver("OnDouble");
    EXPECT_TRUE(Log().empty());
    // OnTwo is reported once for each receiver and OnDouble for the first only, which makes three.
    // The first failure does not keep the second behaviour from being looked at.
    ASSERT_EQ(log.All().size(), 3u);
    EXPECT_EQ(log.All()[0].message, SignatureError("OnTwo", "EventReceiver"));
    EXPECT_EQ(log.All()[0].mode, int(kError));
    EXPECT_EQ(log.All()[0].instanceID, m_First->GetInstanceID());
    EXPECT_EQ(log.All()[1].message, SignatureError("OnTwo", "SecondReceiver"));
    EXPECT_EQ(log.All()[1].instanceID, m_Second->GetInstanceID());
    EXPECT_EQ(log.All()[2].message, SignatureError("OnDouble", "EventReceiver"));
}

TEST_F(AnimationEventTest, AHandlerTakingTheAnimationEventGetsTheEventWithItsState)
{
    LogRecords log;
    AnimationEvent event;
    event.intParameter = 6;
    Deliver("OnEventObject", event);
    EXPECT_TRUE(log.All().empty());
    // The 6 comes from the event, the name "dance" from the state passed along with it.
    EXPECT_EQ(Log(), (std::vector<std::string>{"Dancer event OnEventObject 6 of dance"}));
}

TEST_F(AnimationEventTest, AnExceptionIsLoggedAndTheNextBehaviourAndTheStateGoOn)
{
    AnimationEvent event;
    event.time = 0.25f;
    event.functionName = "OnThrow";
    m_Clip->AddEvent(event);
    m_Clip->NotifyUsersChanged();
    m_Animation->Play("dance", 0);
    LogCapture log;
    // Going from 0 to 0.5 passes the event at 0.25.
    m_Animation->UpdateAnimation(0.5);
    EXPECT_EQ(Log(), (std::vector<std::string>{"Dancer throws", "Dancer second after throw"}));
    EXPECT_EQ(log.CountContaining("the handler failed"), 1u);
    // The clip's x is 0.5 at 0.5 s, so the pose was still written although a handler threw.
    EXPECT_NEAR(m_GameObject->QueryComponent<Transform>()->GetLocalPosition().x, 0.5f, 1e-5f);
}

TEST_F(AnimationEventTest, AnInactiveGameObjectGetsNothing)
{
    m_GameObject->Deactivate(0);
    LogRecords log;
    Deliver("OnNone");
    // On an active object OnTwo logs errors; the empty log shows that an inactive one is skipped
    // before its signatures matter.
    Deliver("OnTwo");
    EXPECT_TRUE(Log().empty());
    EXPECT_TRUE(log.All().empty());
}

TEST_F(AnimationEventTest, AClipEventFiresOncePerLoopThroughTheManager)
{
    AnimationEvent event;
    event.time = 0.5f;
    event.functionName = "OnFloat";
    event.floatParameter = 0.5f;
    m_Clip->AddEvent(event);
    m_Clip->NotifyUsersChanged();
    m_Animation->Play("dance", 0);
    AnimationManager& manager = GetAnimationManager();
    // Time runs from 0 to about 2.9 in steps of 0.1 and so passes 0.5, 1.5 and 2.5, one event in
    // each loop. The bound 2.95 keeps rounding in the sum from adding a step at 3.0.
    for (double t = 0.0; t < 2.95; t += 0.1)
        manager.UpdateList(manager.GetNormalList(), t);
    EXPECT_EQ(Log(), (std::vector<std::string>{"Dancer float 0.5", "Dancer float 0.5", "Dancer float 0.5"}));
}

// Clip events reach the C# behaviours of the Animation's game object with the parameter their
// handler's signature asks for.
#include "Common/LogCapture.h"
#include "Common/ManagedTestSupport.h"
#include "Runtime/Animation/ClipTestSupport.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationEvents.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{
// Hands clip events to two script components on one game object and compares the lines their
// handlers leave in a managed log with the expected text. For each test the fixture builds the
// object, its Animation, both scripts and a one-second clip. A test then either passes an event
// straight to the delivery function through Deliver, or adds it to the clip and lets the animation
// run past it. The managed log is static state shared by all tests, so SetUp empties it before
// anything can write to it.
const char* const kNamespace = "TolvuAnimationEventTests";

class AnimationEventTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The manager is made only when its slot in the global table is empty. TearDown leaves it
        // there, so later tests reuse the one already made.
        if (!GetAnimationManagerPtr())
            GetGlobalManagerTable().m_Managers[kAnimationManagerIndex] =
                static_cast<GameManager*>(Object::CreateByClassID(ClassID(AnimationManager)));
        CallStaticMethod(ScriptAssemblyClass(kNamespace, "Probes"), "ClearLog", 0, nullptr);
        m_GameObject = CreateGameObject("Dancer", "Transform", nullptr);
        std::string error;
        m_Animation = static_cast<Animation*>(AddComponent(*m_GameObject, ClassID(Animation), nullptr, &error));
        ASSERT_NE(m_Animation, nullptr) << error;
        // The order of these two calls matters: the component order case expects the first
        // script's line ahead of the second's.
        m_First = AddScript("EventReceiver");
        m_Second = AddScript("SecondReceiver");

        m_Clip = static_cast<AnimationClip*>(Object::CreateByClassID(ClassID(AnimationClip)));
        m_Clip->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
        m_Clip->SetName("dance");
        m_Clip->SetWrapMode(2);
        Vector3Curve curve;
        // The x position runs from 0 to 1 over one second, so the local x equals the time in
        // seconds. The exception case relies on this to see that the state was sampled at 0.5.
        curve.curve.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(0, 0, 0)));
        curve.curve.AddKey(KeyframeTpl<Vector3f>(1.0f, Vector3f(1, 0, 0)));
        m_Clip->GetPositionCurves().push_back(curve);
        m_Animation->SetClips({PPtr<AnimationClip>(m_Clip)});
        // The state is looked up by the clip's name, so the clip has to be named before it is
        // handed to the Animation.
        m_State = m_Animation->GetState("dance");
        ASSERT_NE(m_State, nullptr);
    }
    void TearDown() override
    {
        // The game object goes first because its Animation refers to the clip. The clip is an
        // object of its own and needs its own destruction.
        DestroyObjectImmediateChecked(m_GameObject);
        DestroySingleObject(m_Clip);
    }

    MonoBehaviour* AddScript(const char* className)
    {
        std::string error;
        Component* component =
            AddComponent(*m_GameObject, ClassID(MonoBehaviour), ScriptAssemblyScript(kNamespace, className), &error);
        EXPECT_NE(component, nullptr) << error;
        return static_cast<MonoBehaviour*>(component);
    }

    // Splits the managed text at line ends. An empty log gives an empty vector, because getline
    // fails at once on empty text, so tests can check for silence with empty().
    static std::vector<std::string> Log()
    {
        std::vector<std::string> lines;
        std::istringstream text(
            ManagedText(CallStaticMethod(ScriptAssemblyClass(kNamespace, "Probes"), "Log", 0, nullptr)));
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        return lines;
    }

    // The event comes by value, so setting the function name leaves the caller's event as it was
    // and one event can serve several handlers. No clip time is involved here.
    void Deliver(const char* function, AnimationEvent event = AnimationEvent())
    {
        event.functionName = function;
        DeliverAnimationEvent(event, *m_State, m_Animation);
    }

    GameObject* m_GameObject = nullptr;
    Animation* m_Animation = nullptr;
    MonoBehaviour* m_First = nullptr;
    MonoBehaviour* m_Second = nullptr;
    AnimationClip* m_Clip = nullptr;
    AnimationState* m_State = nullptr;
};

std::string SignatureError(const char* method, const char* className)
{
    return std::string("Failed to call AnimationEvent ") + method + " of class " + className +
           ".\nThe function must have either 0 or 1 parameters and the parameter can only be: string, float, int, "
           "enum, Object and AnimationEvent.";
}
} // namespace

// One event carries all four values at once, and the handler's signature decides which of them it
// sees. The integer 2 reaches OnInt as 2 and OnEnum as Gallop, while a default event hands
// OnObject a null.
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
    Deliver("OnEnum", event);
    Deliver("OnObject", event);
    AnimationEvent empty;
    Deliver("OnObject", empty);
    EXPECT_EQ(Log(), (std::vector<std::string>{"Dancer int 2", "Dancer float 0.5", "Dancer string 'hop'",
                                               "Dancer enum Gallop", "Dancer object dance", "Dancer object null"}));
}

TEST_F(AnimationEventTest, EveryBehaviourWithTheMethodIsCalledInComponentOrder)
{
    // Both scripts have this method, so a single delivery has to leave two lines.
    Deliver("OnNone");
    EXPECT_EQ(Log(), (std::vector<std::string>{"Dancer first none", "Dancer second none"}));
}

TEST_F(AnimationEventTest, UnsupportedSignaturesAreReportedPerBehaviourAndTheNextStillRuns)
{
    LogRecords log;
    Deliver("OnTwo");
    Deliver("OnDouble");
    EXPECT_TRUE(Log().empty());
    // OnTwo is reported for both scripts and OnDouble for the first one, which makes three
    // records. The check is fatal because the lines below index into them.
    ASSERT_EQ(log.All().size(), 3u);
    EXPECT_EQ(log.All()[0].message, SignatureError("OnTwo", "EventReceiver"));
    EXPECT_EQ(log.All()[0].mode, int(kError));
    EXPECT_EQ(log.All()[0].instanceID, m_First->GetInstanceID());
    EXPECT_EQ(log.All()[1].message, SignatureError("OnTwo", "SecondReceiver"));
    EXPECT_EQ(log.All()[1].instanceID, m_Second->GetInstanceID());
    EXPECT_EQ(log.All()[2].message, SignatureError("OnDouble", "EventReceiver"));
    Deliver("OnEventObject");
    ASSERT_EQ(log.All().size(), 4u);
    EXPECT_EQ(log.All()[3].message, SignatureError("OnEventObject", "EventReceiver"));
    EXPECT_TRUE(Log().empty());
}

// The event at 0.25 is passed by a single update to 0.5. The first script's exception must stop
// neither the second script's handler nor the sampling of the position, which ends at x = 0.5.
TEST_F(AnimationEventTest, AnExceptionIsLoggedAndTheNextBehaviourAndTheStateGoOn)
{
    AnimationEvent event;
    event.time = 0.25f;
    event.functionName = "OnThrow";
    m_Clip->AddEvent(event);
    m_Clip->NotifyUsersChanged();
    m_Animation->Play("dance", 0);
    LogCapture log;
    m_Animation->UpdateAnimation(0.5);
    EXPECT_EQ(Log(), (std::vector<std::string>{"Dancer throws", "Dancer second after throw"}));
    EXPECT_EQ(log.CountContaining("the handler failed"), 1u);
    EXPECT_NEAR(m_GameObject->QueryComponent<Transform>()->GetLocalPosition().x, 0.5f, 1e-5f);
}

TEST_F(AnimationEventTest, AnInactiveGameObjectGetsNothing)
{
    m_GameObject->Deactivate(0);
    LogRecords log;
    Deliver("OnNone");
    // On an active object this name produces error records, so the empty log shows that signatures
    // are not even reported while the object is inactive.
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
    // Steps of 0.1 from 0 to 2.9 make 30 updates and pass the event near 0.5, 1.5 and 2.5, hence
    // three lines. The bound 2.95 lies between two steps, so the rounding that builds up in t
    // cannot add or drop an update.
    for (double t = 0.0; t < 2.95; t += 0.1)
        manager.UpdateList(manager.GetNormalList(), t);
    EXPECT_EQ(Log(), (std::vector<std::string>{"Dancer float 0.5", "Dancer float 0.5", "Dancer float 0.5"}));
}

// C# behaviours hear the physics messages with the managed Collision and its contact points.
#include "CollisionScriptSupport.h"
#include "Common/PhysicsSceneTest.h"
#include "Common/LogCapture.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectTestUtility.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Export/PhysicsScriptMessages.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptMessages.h"
#include "Runtime/Mono/ScriptingObjectLink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// A physics scene with the collision converter installed as the player installs it.
class ScriptedCollisions : public PhysicsSceneTest
{
protected:
    void SetUp() override
    {
        PhysicsSceneTest::SetUp();
        if (!GetDelayedCallManagerPtr())
            GetGlobalManagerTable().m_Managers[kDelayedCallManagerIndex] = NewObject<DelayedCallManager>();
        InstallPhysicsScriptMessages();
        CallProbe("ClearLog", 0, nullptr);
    }

    void TearDown() override
    {
        DestroyGameObjects();
        SetScriptMessageConverters({nullptr, nullptr});
        PhysicsSceneTest::TearDown();
    }

    MonoObject* AddScript(GameObject& gameObject, const char* className)
    {
        std::string error;
        Component* component = AddComponent(gameObject, ClassID(MonoBehaviour), CollisionTestScript(className), &error);
        EXPECT_NE(component, nullptr) << error;
        MonoObject* instance = component ? static_cast<MonoBehaviour*>(component)->GetInstance() : nullptr;
        EXPECT_NE(instance, nullptr) << className;
        return instance;
    }

    // A static floor whose top is at y = 0.
    GameObject& Floor()
    {
        GameObject& floor = Make("Floor", Vector3f(0, -0.5f, 0));
        floor.QueryComponent<Transform>()->SetLocalScale(Vector3f(20, 1, 20));
        m_FloorCollider = &Add<BoxCollider>(floor);
        return floor;
    }

    static std::vector<std::string> Log()
    {
        std::vector<std::string> lines;
        std::istringstream text(ManagedText(CallProbe("Log", 0, nullptr)));
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        return lines;
    }
    static size_t Count(const std::string& line)
    {
        const std::vector<std::string> lines = Log();
        return size_t(std::count(lines.begin(), lines.end(), line));
    }

    static MonoObject* Managed(Object* object) { return NativeObjectToManaged(object); }
    static MonoObject* Ask(const char* probe, MonoObject* argument)
    {
        void* args[] = {argument};
        return CallProbe(probe, 1, args);
    }
    static MonoObject* AskContact(const char* probe, MonoObject* collision, int index)
    {
        void* args[] = {collision, &index};
        return CallProbe(probe, 2, args);
    }
    static Vector3f Vector(MonoObject* boxed) { return Unboxed<Vector3f>(boxed); }

    BoxCollider* m_FloorCollider = nullptr;
};

void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}
}

// Dropped from y = 1, the ball touches, rests and falls asleep, and is then lifted away:
// one enter on each side, a stay on each side in every later step of the touch (asleep too),
// one exit on each side. Each side's Collision describes the other side.
TEST_F(ScriptedCollisions, ABallDroppedOnAFloorHearsOneEnterAStayEachStepAndAnExitWhenLifted)
{
    GameObject& floor = Floor();
    MonoObject* floorScript = AddScript(floor, "CollisionRecorder");
    GameObject& ball = Make("Ball", Vector3f(0, 1, 0));
    SphereCollider& sphere = Add<SphereCollider>(ball);
    Rigidbody& body = Add<Rigidbody>(ball);
    MonoObject* ballScript = AddScript(ball, "CollisionRecorder");
    MonoObject* secondBallScript = AddScript(ball, "CollisionRecorder");

    int firstTouch = -1;
    const int kSteps = 100;
    for (int n = 0; n < kSteps; ++n)
    {
        m_Manager->Simulate(0.02f);
        if (firstTouch < 0 && Count("Ball OnCollisionEnter Floor") > 0)
            firstTouch = n;
    }
    ASSERT_GE(firstTouch, 0);
    EXPECT_TRUE(body.IsSleeping());
    // Two recorders on the ball, one on the floor.
    EXPECT_EQ(Count("Ball OnCollisionEnter Floor"), 2u);
    EXPECT_EQ(Count("Floor OnCollisionEnter Ball"), 1u);
    const size_t stays = size_t(kSteps - 1 - firstTouch);
    EXPECT_EQ(Count("Ball OnCollisionStay Floor"), 2 * stays);
    EXPECT_EQ(Count("Floor OnCollisionStay Ball"), stays);
    EXPECT_EQ(Count("Ball OnCollisionExit Floor"), 0u);
    EXPECT_EQ(Log().size(), 3 + 3 * stays) << "nothing else was heard";

    // The ball's view: the floor's collider, no body, the floor's transform and object; the
    // contacts lie on the floor's top, name the ball's sphere first and point up at the ball.
    MonoObject* ballStay = Ask("LastStay", ballScript);
    ASSERT_NE(ballStay, nullptr);
    EXPECT_EQ(Ask("ColliderOf", ballStay), Managed(m_FloorCollider));
    EXPECT_EQ(Ask("Body", ballStay), nullptr);
    EXPECT_EQ(Ask("TransformOf", ballStay), Managed(floor.QueryComponent<Transform>()));
    EXPECT_EQ(Ask("GameObjectOf", ballStay), Managed(&floor));
    EXPECT_EQ(Ask("Other", ballStay), Managed(m_FloorCollider));
    const int contacts = Unboxed<int>(Ask("ContactCount", ballStay));
    ASSERT_GT(contacts, 0);
    for (int i = 0; i < contacts; ++i)
    {
        ExpectNear(Vector(AskContact("ContactNormalAt", ballStay, i)), Vector3f(0, 1, 0), 1e-3f, "ball normal");
        EXPECT_NEAR(Vector(AskContact("ContactPointAt", ballStay, i)).y, 0, 0.02f);
        EXPECT_EQ(AskContact("ThisColliderAt", ballStay, i), Managed(&sphere));
        EXPECT_EQ(AskContact("OtherColliderAt", ballStay, i), Managed(m_FloorCollider));
    }
    EXPECT_TRUE(Unboxed<bool>(Ask("EnumeratesContactsInOrder", ballStay)));
    // The older names: the impulse sum is the relative velocity, the friction sum zero.
    ExpectNear(Vector(Ask("ImpulseSum", ballStay)), Vector(Ask("RelativeVelocity", ballStay)), 0, "impulse sum");
    ExpectNear(Vector(Ask("FrictionSum", ballStay)), Vector3f(0, 0, 0), 0, "friction sum");

    // The floor's view: the ball's body, whose transform and object stand for the collision.
    MonoObject* floorStay = Ask("LastStay", floorScript);
    ASSERT_NE(floorStay, nullptr);
    EXPECT_EQ(Ask("ColliderOf", floorStay), Managed(&sphere));
    EXPECT_EQ(Ask("Body", floorStay), Managed(&body));
    EXPECT_EQ(Ask("TransformOf", floorStay), Managed(ball.QueryComponent<Transform>()));
    EXPECT_EQ(Ask("GameObjectOf", floorStay), Managed(&ball));
    EXPECT_EQ(Ask("Other", floorStay), Managed(&body));
    ASSERT_EQ(Unboxed<int>(Ask("ContactCount", floorStay)), contacts);
    for (int i = 0; i < contacts; ++i)
    {
        ExpectNear(Vector(AskContact("ContactNormalAt", floorStay, i)), Vector3f(0, -1, 0), 1e-3f, "floor normal");
        EXPECT_EQ(AskContact("ThisColliderAt", floorStay, i), Managed(m_FloorCollider));
        EXPECT_EQ(AskContact("OtherColliderAt", floorStay, i), Managed(&sphere));
    }

    // Each receiving method gets a Collision of its own.
    void* pair[] = {Ask("LastEnter", ballScript), Ask("LastEnter", secondBallScript)};
    ASSERT_NE(pair[0], nullptr);
    EXPECT_FALSE(Unboxed<bool>(CallProbe("Same", 2, pair)));

    CallProbe("ClearLog", 0, nullptr);
    body.SetPosition(Vector3f(0, 5, 0));
    m_Manager->Simulate(0.02f);
    m_Manager->Simulate(0.02f);
    EXPECT_EQ(Count("Ball OnCollisionExit Floor"), 2u);
    EXPECT_EQ(Count("Floor OnCollisionExit Ball"), 1u);
    EXPECT_EQ(Log().size(), 3u);
}

// A at (1, 0, 0) meets B at rest. The zero-length step finds the touch without solving it,
// so the velocities are the ones set; the next fixed step tells both. Each sees the other's
// velocity less its own, normals pointing from the other at itself, its own collider first.
TEST_F(ScriptedCollisions, EachSideSeesTheOtherBodysVelocityLessItsOwnAndNegatedNormals)
{
    m_Manager->SetGravity(Vector3f(0, 0, 0));
    GameObject& a = Make("A", Vector3f(0, 0, 0));
    BoxCollider& boxA = Add<BoxCollider>(a);
    Rigidbody& bodyA = Add<Rigidbody>(a);
    MonoObject* scriptA = AddScript(a, "CollisionRecorder");
    GameObject& b = Make("B", Vector3f(0.995f, 0, 0));
    BoxCollider& boxB = Add<BoxCollider>(b);
    Rigidbody& bodyB = Add<Rigidbody>(b);
    MonoObject* scriptB = AddScript(b, "CollisionRecorder");
    bodyA.SetVelocity(Vector3f(1, 0, 0));

    m_Manager->PhysicsTimeFrozen();
    EXPECT_TRUE(Log().empty()) << "the zero-length step only queues";
    m_Manager->Simulate(0.02f);

    MonoObject* seenByA = Ask("LastEnter", scriptA);
    MonoObject* seenByB = Ask("LastEnter", scriptB);
    ASSERT_NE(seenByA, nullptr);
    ASSERT_NE(seenByB, nullptr);
    ExpectNear(Vector(Ask("RelativeVelocity", seenByA)), Vector3f(-1, 0, 0), 1e-5f, "A's relative velocity");
    ExpectNear(Vector(Ask("RelativeVelocity", seenByB)), Vector3f(1, 0, 0), 1e-5f, "B's relative velocity");
    EXPECT_EQ(Ask("Body", seenByA), Managed(&bodyB));
    EXPECT_EQ(Ask("ColliderOf", seenByA), Managed(&boxB));
    EXPECT_EQ(Ask("Body", seenByB), Managed(&bodyA));
    EXPECT_EQ(Ask("ColliderOf", seenByB), Managed(&boxA));

    const int contacts = Unboxed<int>(Ask("ContactCount", seenByA));
    ASSERT_GT(contacts, 0);
    ASSERT_EQ(Unboxed<int>(Ask("ContactCount", seenByB)), contacts);
    for (int i = 0; i < contacts; ++i)
    {
        SCOPED_TRACE(i);
        const Vector3f normalA = Vector(AskContact("ContactNormalAt", seenByA, i));
        ExpectNear(normalA, Vector3f(-1, 0, 0), 1e-4f, "A's normal points from B at A");
        ExpectNear(Vector(AskContact("ContactNormalAt", seenByB, i)), -normalA, 1e-6f, "B's normal is negated");
        const Vector3f pointA = Vector(AskContact("ContactPointAt", seenByA, i));
        ExpectNear(Vector(AskContact("ContactPointAt", seenByB, i)), pointA, 1e-6f, "the same point");
        // The faces overlap between x = 0.495 and 0.5.
        EXPECT_NEAR(pointA.x, 0.4975f, 0.01f);
        EXPECT_EQ(AskContact("ThisColliderAt", seenByA, i), Managed(&boxA));
        EXPECT_EQ(AskContact("OtherColliderAt", seenByA, i), Managed(&boxB));
        EXPECT_EQ(AskContact("ThisColliderAt", seenByB, i), Managed(&boxB));
        EXPECT_EQ(AskContact("OtherColliderAt", seenByB, i), Managed(&boxA));
    }
}

// The trigger hears the collider that enters it; that collider's body hears the trigger; the
// collider's own object, a child of the body's, hears nothing.
TEST_F(ScriptedCollisions, TriggerMessagesGoToTheTriggerAndToTheEnteringCollidersBody)
{
    m_Manager->SetGravity(Vector3f(0, 0, 0));
    GameObject& zone = Make("Zone", Vector3f(0, 0, 0));
    Add<BoxCollider>(zone).SetIsTrigger(true);
    AddScript(zone, "CollisionRecorder");
    GameObject& body = Make("Body", Vector3f(-3, 0, 0));
    Rigidbody& rigidbody = Add<Rigidbody>(body);
    AddScript(body, "CollisionRecorder");
    GameObject& part = Make("Part", Vector3f(0, 0, 0), body.QueryComponent<Transform>());
    Add<SphereCollider>(part);
    AddScript(part, "CollisionRecorder");

    m_Manager->Simulate(0.02f);
    EXPECT_TRUE(Log().empty());
    rigidbody.SetPosition(Vector3f(0, 0, 0));
    m_Manager->Simulate(0.02f);
    m_Manager->Simulate(0.02f);
    rigidbody.SetPosition(Vector3f(5, 0, 0));
    m_Manager->Simulate(0.02f);
    EXPECT_EQ(Log(), (std::vector<std::string>{"Zone OnTriggerEnter Part", "Body OnTriggerEnter Zone",
                                               "Zone OnTriggerStay Part", "Body OnTriggerStay Zone",
                                               "Zone OnTriggerExit Part", "Body OnTriggerExit Zone"}));
}

// A script destroys the floor it lands on from its handler: the floor is only disabled and
// queued, so the rest of the handler and the floor's own side still see it; it is gone once
// the delayed calls run, and no later message reaches it or names it.
TEST_F(ScriptedCollisions, AnObjectDestroyedInAHandlerGoesLaterAndHearsNothingAfterwards)
{
    GameObject& floor = Floor();
    AddScript(floor, "CollisionRecorder");
    const int floorID = floor.GetInstanceID();
    GameObject& ball = Make("Ball", Vector3f(0, 0.6f, 0));
    Add<SphereCollider>(ball);
    Add<Rigidbody>(ball);
    AddScript(ball, "CollisionDestroyer");
    AddScript(ball, "CollisionRecorder");

    for (int n = 0; n < 20 && Count("Ball destroys Floor") == 0; ++n)
        m_Manager->Simulate(0.02f);
    ASSERT_EQ(Count("Ball destroys Floor"), 1u);
    EXPECT_EQ(Count("Ball still sees Floor"), 1u);
    EXPECT_EQ(Count("Ball OnCollisionEnter Floor"), 1u);
    EXPECT_EQ(Count("Floor OnCollisionEnter Ball"), 1u) << "a disabled script still hears collisions";
    ASSERT_NE(Object::IDToPointerUnlocked(floorID), nullptr) << "destruction waits for the delayed calls";

    GetDelayedCallManager().Update(DelayedCallManager::kPassFrame);
    EXPECT_EQ(Object::IDToPointerUnlocked(floorID), nullptr);
    CallProbe("ClearLog", 0, nullptr);
    for (int n = 0; n < 10; ++n)
        m_Manager->Simulate(0.02f);
    for (const std::string& line : Log())
        EXPECT_EQ(line.find("Floor"), std::string::npos) << line;
}

// A touch queued by the zero-length step waits for the next fixed step; the floor destroyed
// in between is no longer named: the ball's Collision has no collider and its contacts no
// other collider.
TEST_F(ScriptedCollisions, AQueuedTouchWhoseOtherSideWasDestroyedMeanwhileNamesNoCollider)
{
    GameObject& floor = Floor();
    GameObject& ball = Make("Ball", Vector3f(0, 0.49f, 0));
    SphereCollider& sphere = Add<SphereCollider>(ball);
    Add<Rigidbody>(ball);
    MonoObject* script = AddScript(ball, "CollisionRecorder");
    m_Manager->PhysicsTimeFrozen();
    ASSERT_EQ(m_Manager->GetCollisionQueue().count, 1u);
    DestroyObjectImmediateChecked(&floor);
    m_Manager->Simulate(0.02f);

    EXPECT_EQ(Count("Ball OnCollisionEnter null"), 1u);
    MonoObject* seen = Ask("LastEnter", script);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(Ask("ColliderOf", seen), nullptr);
    EXPECT_EQ(Ask("Body", seen), nullptr);
    const int contacts = Unboxed<int>(Ask("ContactCount", seen));
    ASSERT_GT(contacts, 0);
    for (int i = 0; i < contacts; ++i)
    {
        EXPECT_EQ(AskContact("ThisColliderAt", seen, i), Managed(&sphere));
        EXPECT_EQ(AskContact("OtherColliderAt", seen, i), nullptr);
    }
}

// Without the physics installer a handler still runs, with a null collision, and the log
// says once why.
TEST_F(ScriptedCollisions, WithoutTheConverterHandlersGetNullAndTheLogSaysSoOnce)
{
    SetScriptMessageConverters({nullptr, nullptr});
    Floor();
    GameObject& ball = Make("Ball", Vector3f(0, 0.49f, 0));
    Add<SphereCollider>(ball);
    Add<Rigidbody>(ball);
    AddScript(ball, "CollisionRecorder");
    LogCapture log;
    for (int n = 0; n < 3; ++n)
        m_Manager->Simulate(0.02f);
    EXPECT_EQ(Count("Ball OnCollisionEnter without a collision"), 1u);
    EXPECT_EQ(Count("Ball OnCollisionStay without a collision"), 2u);
    EXPECT_EQ(log.CountContaining("Script handlers of collision messages get null: no converter of their records is "
                                  "installed"),
              1u);
}

#include "Common/LogCapture.h"
#include "PhysicsTestSupport.h"

#include "Runtime/Dynamics/CollisionRecords.h"
#include "Runtime/Dynamics/FixedJoint.h"
#include "Runtime/Dynamics/Joint.h"
#include "Runtime/Serialize/TransferFunctions.h"

#include <functional>
#include <string>

enum
{
    ClassID_CollisionListener = 195
};

// A component that hears the physics messages as a script would, recording who heard
// what; its supported-message bits say which collision handlers it pretends to have.
class CollisionListener : public Component
{
    REGISTER_DERIVED_CLASS(CollisionListener, Component)
    DECLARE_OBJECT_SERIALIZE(CollisionListener)
public:
    CollisionListener(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
    }
    static void InitializeClass();
    int GetSupportedMessages() override { return supported; }

    struct Entry
    {
        std::string receiver, message, other;
        CollisionView view;
        float impulse = 0;
    };
    static std::vector<Entry>& Log()
    {
        static std::vector<Entry> log;
        return log;
    }
    static std::vector<Entry> Heard(const std::string& receiver, const std::string& message)
    {
        std::vector<Entry> result;
        for (const auto& entry : Log())
            if (entry.receiver == receiver && entry.message == message)
                result.push_back(entry);
        return result;
    }

    // As a script behaviour says it: 1 a stay handler, 2 enter or exit handlers.
    enum { kStay = 1, kEnterExit = 2 };
    int supported = 0;
    std::function<void(CollisionListener&, const std::string& message)> onMessage;
};

int RegisterClass_CollisionListener();

IMPLEMENT_CLASS_HAS_INIT(CollisionListener)
IMPLEMENT_OBJECT_SERIALIZE(CollisionListener)

namespace
{
std::string NameOf(const Component* component)
{
    return component != nullptr && component->GetGameObjectPtr() != nullptr ? component->GetGameObject().GetName()
                                                                             : "(none)";
}

void Record(Object* receiver, const char* message, CollisionListener::Entry heard)
{
    CollisionListener& listener = *static_cast<CollisionListener*>(receiver);
    heard.receiver = listener.GetGameObject().GetName();
    heard.message = message;
    CollisionListener::Log().push_back(heard);
    if (listener.onMessage)
        listener.onMessage(listener, message);
}

const char* const kMessageNames[] = {"OnCollisionEnter", "OnCollisionExit", "OnCollisionStay",
                                     "OnTriggerEnter",   "OnTriggerExit",   "OnTriggerStay"};

template<int Name>
void OnCollision(Object* receiver, int, MessageData& data)
{
    const CollisionRecord& record = *data.GetData<CollisionRecord*>();
    CollisionListener::Entry heard;
    heard.view = ViewFromReceivingSide(record);
    heard.other = NameOf(heard.view.collider);
    Record(receiver, kMessageNames[Name], heard);
}

template<int Name>
void OnTrigger(Object* receiver, int, MessageData& data)
{
    CollisionListener::Entry heard;
    heard.other = NameOf(data.GetData<Collider*>());
    Record(receiver, kMessageNames[Name], heard);
}

void OnJointBreak(Object* receiver, int, MessageData& data)
{
    CollisionListener::Entry heard;
    heard.impulse = data.GetData<float>();
    Record(receiver, "OnJointBreak", heard);
}

}

void CollisionListener::InitializeClass()
{
    RegisterMessageHandler(ClassID(CollisionListener), kCollisionEnter, &OnCollision<0>, kMessageDataCollision);
    RegisterMessageHandler(ClassID(CollisionListener), kCollisionExit, &OnCollision<1>, kMessageDataCollision);
    RegisterMessageHandler(ClassID(CollisionListener), kCollisionStay, &OnCollision<2>, kMessageDataCollision);
    RegisterMessageHandler(ClassID(CollisionListener), kTriggerEnter, &OnTrigger<3>, ClassID(Collider));
    RegisterMessageHandler(ClassID(CollisionListener), kTriggerExit, &OnTrigger<4>, ClassID(Collider));
    RegisterMessageHandler(ClassID(CollisionListener), kTriggerStay, &OnTrigger<5>, ClassID(Collider));
    RegisterMessageHandler(ClassID(CollisionListener), kJointBreak, &OnJointBreak, kMessageDataFloat);
}

namespace
{
class CollisionEventTest : public PhysicsTest
{
protected:
    void RegisterTestClasses() override { RegisterClass_CollisionListener(); }
    void SetUp() override
    {
        PhysicsTest::SetUp();
        CollisionListener::Log().clear();
    }

    CollisionListener& Listen(GameObject& gameObject, int supported)
    {
        CollisionListener& listener = Add<CollisionListener>(gameObject);
        listener.supported = supported;
        gameObject.SupportedMessagesChanged();
        return listener;
    }

    // A static floor whose top is at y = 0.
    GameObject& Floor()
    {
        GameObject& floor = Make("Floor", Vector3f(0, -0.5f, 0));
        TransformOf(floor).SetLocalScale(Vector3f(20, 1, 20));
        Add<BoxCollider>(floor);
        return floor;
    }

    static size_t Count(const std::string& receiver, const std::string& message)
    {
        return CollisionListener::Heard(receiver, message).size();
    }
};
}

// The ball touches after its fall, rests, falls asleep and is lifted: one enter, a stay
// in every step of the touch (asleep too, as the pair's manifold stays), one exit.
TEST_F(CollisionEventTest, ABallOnAFloorHearsOneEnterAStayEachStepWhileTouchingAndOneExit)
{
    GameObject& floor = Floor();
    Listen(floor, 0);
    GameObject& ball = Make("Ball", Vector3f(0, 1, 0));
    Listen(ball, CollisionListener::kStay | CollisionListener::kEnterExit);
    Add<SphereCollider>(ball);
    Rigidbody& body = Add<Rigidbody>(ball);

    int firstTouch = -1;
    for (int n = 0; n < 100; ++n)
    {
        const size_t before = CollisionListener::Log().size();
        m_Manager->Simulate(0.02f);
        if (firstTouch < 0 && Count("Ball", "OnCollisionEnter") == 1)
            firstTouch = n;
        if (firstTouch >= 0 && n > firstTouch)
        {
            // Each later step: a stay to the ball and one to the floor's object, nothing else.
            ASSERT_EQ(CollisionListener::Log().size(), before + 2) << n;
            EXPECT_EQ(CollisionListener::Log()[before].message, "OnCollisionStay");
        }
    }
    ASSERT_GE(firstTouch, 0);
    EXPECT_TRUE(body.IsSleeping());
    EXPECT_EQ(Count("Ball", "OnCollisionEnter"), 1u);
    EXPECT_EQ(Count("Floor", "OnCollisionEnter"), 1u) << "the floor's object hears its side";
    EXPECT_EQ(Count("Ball", "OnCollisionStay"), size_t(99 - firstTouch));
    EXPECT_EQ(Count("Ball", "OnCollisionExit"), 0u);

    // The ball's collision names the floor and no rigidbody; the floor's names the ball.
    const auto ballStay = CollisionListener::Heard("Ball", "OnCollisionStay").back();
    EXPECT_EQ(ballStay.view.rigidbody, nullptr);
    EXPECT_EQ(ballStay.other, "Floor");
    ASSERT_FALSE(ballStay.view.contacts.empty());
    for (const auto& contact : ballStay.view.contacts)
    {
        EXPECT_EQ(NameOf(contact.thisCollider), "Ball");
        EXPECT_EQ(NameOf(contact.otherCollider), "Floor");
        EXPECT_NEAR(contact.point.y, 0, 0.02f);
    }
    EXPECT_EQ(CollisionListener::Heard("Floor", "OnCollisionStay").back().view.rigidbody, &body);

    body.SetPosition(Vector3f(0, 5, 0));
    body.WakeUp();
    m_Manager->Simulate(0.02f);
    EXPECT_EQ(Count("Ball", "OnCollisionExit"), 1u);
    EXPECT_EQ(Count("Floor", "OnCollisionExit"), 1u);
    const size_t after = CollisionListener::Log().size();
    m_Manager->Simulate(0.02f);
    EXPECT_EQ(CollisionListener::Log().size(), after) << "nothing once apart";
}

// A body asleep on the floor wakes when its pose is moved, however it is moved: through its
// Transform (position or rotation), through the body or by a change of its shape. Lifted to
// y = 5 through its Transform it hears the floor's exit in the next step and falls from
// there: g dt^2 n (n + 1) / 2 = 9.81 x 0.0004 x 55 = 0.21582 in 10 steps.
TEST_F(CollisionEventTest, MovingASleepingBodysPoseWakesItAndEndsItsOldContacts)
{
    GameObject& floor = Floor();
    Listen(floor, 0);
    const struct
    {
        const char* what;
        void (*move)(GameObject&, Rigidbody&);
        bool lifted;
    } cases[] = {
        {"transform position", [](GameObject& g, Rigidbody&) { TransformOf(g).SetPosition(Vector3f(0, 5, 0)); }, true},
        {"transform rotation",
         [](GameObject& g, Rigidbody&) { TransformOf(g).SetRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), 0.3f)); },
         false},
        {"body position", [](GameObject&, Rigidbody& b) { b.SetPosition(Vector3f(0, 5, 0)); }, true},
        {"collider size", [](GameObject& g, Rigidbody&) { g.QueryComponent<BoxCollider>()->SetSize(Vector3f(1, 2, 1)); },
         false},
    };
    for (const auto& c : cases)
    {
        CollisionListener::Log().clear();
        GameObject& box = Make("Box", Vector3f(0, 0.6f, 0));
        Listen(box, CollisionListener::kEnterExit);
        Add<BoxCollider>(box);
        Rigidbody& body = Add<Rigidbody>(box);
        for (int n = 0; n < 100 && !body.IsSleeping(); ++n)
            m_Manager->Simulate(0.02f);
        ASSERT_TRUE(body.IsSleeping()) << c.what;
        ASSERT_EQ(Count("Box", "OnCollisionEnter"), 1u) << c.what;
        c.move(box, body);
        EXPECT_FALSE(body.IsSleeping()) << c.what;
        if (c.lifted)
        {
            m_Manager->Simulate(0.02f);
            EXPECT_EQ(Count("Box", "OnCollisionExit"), 1u) << c.what;
            for (int n = 1; n < 10; ++n)
                m_Manager->Simulate(0.02f);
            EXPECT_NEAR(body.GetPosition().y, 5 - 0.21582f, 1e-3) << c.what;
        }
        DestroyObjectImmediateChecked(&box);
    }
}

// The values script behaviours give: a stay handler alone (1) hears the stays, enter and
// exit handlers alone (2) the enter but no stay.
TEST_F(CollisionEventTest, AStayHandlerAloneHearsStaysAndEnterExitHandlersHearNoStays)
{
    const struct
    {
        int supported;
        size_t enters;
        bool stays;
    } cases[] = {{CollisionListener::kStay, 1, true}, {CollisionListener::kEnterExit, 1, false}};
    for (const auto& c : cases)
    {
        CollisionListener::Log().clear();
        GameObject& floor = Floor();
        GameObject& ball = Make("Ball", Vector3f(0, 0.49f, 0));
        Listen(ball, c.supported);
        Add<SphereCollider>(ball);
        Add<Rigidbody>(ball);
        for (int n = 0; n < 5; ++n)
            m_Manager->Simulate(0.02f);
        EXPECT_EQ(Count("Ball", "OnCollisionEnter"), c.enters) << c.supported;
        EXPECT_EQ(Count("Ball", "OnCollisionStay") > 0, c.stays) << c.supported;
        DestroyObjectImmediateChecked(&ball);
        DestroyObjectImmediateChecked(&floor);
    }
}

// Without any handler bits, no contact is even reported by the kit.
TEST_F(CollisionEventTest, BodiesWithoutCollisionHandlersQueueNothing)
{
    Floor();
    GameObject& ball = Make("Ball", Vector3f(0, 0.49f, 0));
    Listen(ball, 0);
    Add<SphereCollider>(ball);
    Add<Rigidbody>(ball);
    for (int n = 0; n < 5; ++n)
        m_Manager->Simulate(0.02f);
    EXPECT_TRUE(CollisionListener::Log().empty());
}

// A at (1, 0, 0), B at rest, found by the zero-length step (which solves nothing, so the
// velocities are the ones set) and told in the next fixed step: each side sees the other's
// velocity less its own, the normals of one are the other's negated, and every contact
// names the receiver's collider as this collider.
TEST_F(CollisionEventTest, EachSideSeesTheOtherBodysRelativeVelocityAndNegatedNormals)
{
    m_Manager->SetGravity(Vector3f(0, 0, 0));
    GameObject& a = Make("A", Vector3f(0, 0, 0));
    Listen(a, CollisionListener::kEnterExit);
    Add<BoxCollider>(a);
    Rigidbody& bodyA = Add<Rigidbody>(a);
    GameObject& b = Make("B", Vector3f(0.995f, 0, 0));
    Listen(b, CollisionListener::kEnterExit);
    Add<BoxCollider>(b);
    Rigidbody& bodyB = Add<Rigidbody>(b);
    bodyA.SetVelocity(Vector3f(1, 0, 0));

    m_Manager->PhysicsTimeFrozen();
    EXPECT_TRUE(CollisionListener::Log().empty()) << "the zero-length step only queues";
    ASSERT_EQ(m_Manager->GetCollisionQueue().count, 1u);
    m_Manager->Simulate(0.02f);

    const auto heardA = CollisionListener::Heard("A", "OnCollisionEnter");
    const auto heardB = CollisionListener::Heard("B", "OnCollisionEnter");
    ASSERT_EQ(heardA.size(), 1u);
    ASSERT_EQ(heardB.size(), 1u);
    EXPECT_EQ(heardA[0].view.rigidbody, &bodyB);
    EXPECT_EQ(heardB[0].view.rigidbody, &bodyA);
    EXPECT_NEAR(heardA[0].view.relativeVelocity.x, -1, 1e-5);
    EXPECT_NEAR(heardB[0].view.relativeVelocity.x, 1, 1e-5);
    EXPECT_NEAR(heardA[0].view.relativeVelocity.y, 0, 1e-5);
    const auto& contactsA = heardA[0].view.contacts;
    const auto& contactsB = heardB[0].view.contacts;
    ASSERT_FALSE(contactsA.empty());
    ASSERT_EQ(contactsA.size(), contactsB.size());
    for (size_t i = 0; i < contactsA.size(); ++i)
    {
        // B lies in +x of A: A's normal points from B to A.
        EXPECT_NEAR(contactsA[i].normal.x, -1, 1e-4);
        EXPECT_NEAR(contactsB[i].normal.x, -contactsA[i].normal.x, 1e-6);
        EXPECT_NEAR(contactsA[i].point.x, contactsB[i].point.x, 1e-6);
        EXPECT_NEAR(contactsA[i].point.x, 0.4975f, 0.01f) << "between the faces";
        EXPECT_EQ(NameOf(contactsA[i].thisCollider), "A");
        EXPECT_EQ(NameOf(contactsA[i].otherCollider), "B");
        EXPECT_EQ(NameOf(contactsB[i].thisCollider), "B");
        EXPECT_EQ(NameOf(contactsB[i].otherCollider), "A");
    }
}

// Stepped into each other, the enter reports carry the velocities the bodies met with, not
// the ones the contact left them: without gravity, A at (1, 0, 0) strikes B at rest 0.1 away
// (A's report (-1, 0, 0), B's (1, 0, 0), though the solver has slowed A and pushed B), and a
// ball at (0, -3, 0) strikes the static floor (its report (0, 3, 0)).
TEST_F(CollisionEventTest, TheRelativeVelocityOfAnEnterIsTheApproachBeforeTheContactWasSolved)
{
    m_Manager->SetGravity(Vector3f(0, 0, 0));
    GameObject& a = Make("A", Vector3f(0, 3, 0));
    Listen(a, CollisionListener::kEnterExit);
    Add<BoxCollider>(a);
    Rigidbody& bodyA = Add<Rigidbody>(a);
    bodyA.SetDrag(0);
    GameObject& b = Make("B", Vector3f(1.1f, 3, 0));
    Listen(b, CollisionListener::kEnterExit);
    Add<BoxCollider>(b);
    Rigidbody& bodyB = Add<Rigidbody>(b);
    bodyA.SetVelocity(Vector3f(1, 0, 0));
    Floor();
    GameObject& ball = Make("Ball", Vector3f(10, 1, 0));
    Listen(ball, CollisionListener::kEnterExit);
    Add<SphereCollider>(ball);
    Rigidbody& ballBody = Add<Rigidbody>(ball);
    ballBody.SetDrag(0);
    ballBody.SetVelocity(Vector3f(0, -3, 0));
    for (int n = 0; n < 30; ++n)
        m_Manager->Simulate(0.02f);

    const auto heardA = CollisionListener::Heard("A", "OnCollisionEnter");
    const auto heardB = CollisionListener::Heard("B", "OnCollisionEnter");
    const auto heardBall = CollisionListener::Heard("Ball", "OnCollisionEnter");
    // The first enter of each (the two boxes, pressed together, may part and touch again).
    ASSERT_GE(heardA.size(), 1u);
    ASSERT_GE(heardB.size(), 1u);
    ASSERT_EQ(heardBall.size(), 1u);
    EXPECT_LT(bodyA.GetVelocity().x, 0.9f) << "the solver has slowed A";
    EXPECT_GT(bodyB.GetVelocity().x, 0.1f) << "and pushed B";
    const struct
    {
        const char* what;
        Vector3f heard, expected;
    } cases[] = {{"A", heardA[0].view.relativeVelocity, Vector3f(-1, 0, 0)},
                 {"B", heardB[0].view.relativeVelocity, Vector3f(1, 0, 0)},
                 {"Ball", heardBall[0].view.relativeVelocity, Vector3f(0, 3, 0)}};
    for (const auto& c : cases)
    {
        EXPECT_NEAR(c.heard.x, c.expected.x, 1e-4) << c.what;
        EXPECT_NEAR(c.heard.y, c.expected.y, 1e-4) << c.what;
        EXPECT_NEAR(c.heard.z, c.expected.z, 1e-4) << c.what;
    }
}

// The trigger hears the touching collider; the body that collider belongs to hears the
// trigger; the collider's own object, not the body's, hears nothing.
TEST_F(CollisionEventTest, TriggerMessagesGoToTheTriggerAndToTheOtherCollidersRigidbody)
{
    m_Manager->SetGravity(Vector3f(0, 0, 0));
    GameObject& zone = Make("Zone", Vector3f(0, 0, 0));
    Listen(zone, 0);
    Add<BoxCollider>(zone).SetIsTrigger(true);
    GameObject& body = Make("Body", Vector3f(-3, 0, 0));
    Listen(body, 0);
    GameObject& part = Make("Part", Vector3f(0, 0, 0), &TransformOf(body));
    Listen(part, 0);
    Add<SphereCollider>(part);
    Rigidbody& rigidbody = Add<Rigidbody>(body);

    m_Manager->Simulate(0.02f);
    EXPECT_TRUE(CollisionListener::Log().empty());
    rigidbody.SetPosition(Vector3f(0, 0, 0));
    m_Manager->Simulate(0.02f);
    m_Manager->Simulate(0.02f);
    rigidbody.SetPosition(Vector3f(5, 0, 0));
    m_Manager->Simulate(0.02f);

    const struct
    {
        const char* receiver;
        const char* message;
        const char* other;
    } expected[] = {
        {"Zone", "OnTriggerEnter", "Part"}, {"Body", "OnTriggerEnter", "Zone"},
        {"Zone", "OnTriggerStay", "Part"},  {"Body", "OnTriggerStay", "Zone"},
        {"Zone", "OnTriggerExit", "Part"},  {"Body", "OnTriggerExit", "Zone"},
    };
    const auto& log = CollisionListener::Log();
    ASSERT_EQ(log.size(), std::size(expected));
    for (size_t i = 0; i < log.size(); ++i)
    {
        EXPECT_EQ(log[i].receiver, expected[i].receiver) << i;
        EXPECT_EQ(log[i].message, expected[i].message) << i;
        EXPECT_EQ(log[i].other, expected[i].other) << i;
    }
}

// A handler that destroys the floor at once is refused (the floor's side is still told);
// destroyed afterwards, as a delayed destruction does, nothing later reaches it.
TEST_F(CollisionEventTest, DestructionInAHandlerIsRefusedAndALaterDestroyedObjectHearsNothing)
{
    GameObject& floor = Floor();
    Listen(floor, 0);
    const int floorID = floor.GetInstanceID();
    GameObject& ball = Make("Ball", Vector3f(0, 0.6f, 0));
    CollisionListener& listener = Listen(ball, CollisionListener::kStay | CollisionListener::kEnterExit);
    Add<SphereCollider>(ball);
    Add<Rigidbody>(ball);
    listener.onMessage = [&](CollisionListener&, const std::string& message) {
        if (message == "OnCollisionEnter")
            DestroyObjectImmediateChecked(&floor);
    };
    LogCapture log;
    for (int n = 0; n < 20 && Count("Ball", "OnCollisionEnter") == 0; ++n)
        m_Manager->Simulate(0.02f);
    ASSERT_EQ(Count("Ball", "OnCollisionEnter"), 1u);
    EXPECT_EQ(log.CountContaining("Destroying object immediately is not permitted during physics trigger and contact "
                                  "callbacks. You must use Destroy instead."),
              1u);
    ASSERT_NE(Object::IDToPointerUnlocked(floorID), nullptr);
    EXPECT_EQ(Count("Floor", "OnCollisionEnter"), 1u);

    listener.onMessage = nullptr;
    DestroyObjectImmediateChecked(&floor);
    CollisionListener::Log().clear();
    for (int n = 0; n < 5; ++n)
        m_Manager->Simulate(0.02f);
    for (const auto& entry : CollisionListener::Log())
        EXPECT_NE(entry.receiver, "Floor");
}

// Records of the zero-length step wait for the next fixed step; a ball destroyed in
// between is not told, and its record's pointers are not followed.
TEST_F(CollisionEventTest, RecordsOfTheZeroLengthStepSkipObjectsDestroyedMeanwhile)
{
    GameObject& floor = Floor();
    Listen(floor, 0);
    GameObject& ball = Make("Ball", Vector3f(0, 0.49f, 0));
    Listen(ball, CollisionListener::kEnterExit);
    Add<SphereCollider>(ball);
    Add<Rigidbody>(ball);
    m_Manager->PhysicsTimeFrozen();
    ASSERT_EQ(m_Manager->GetCollisionQueue().count, 1u);
    DestroyObjectImmediateChecked(&ball);
    m_Manager->Simulate(0.02f);
    EXPECT_EQ(Count("Ball", "OnCollisionEnter"), 0u);
    // The floor's side is still told, with its other side gone.
    const auto heard = CollisionListener::Heard("Floor", "OnCollisionEnter");
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].view.rigidbody, nullptr);
    EXPECT_EQ(heard[0].view.collider, nullptr);
    for (const auto& contact : heard[0].view.contacts)
        EXPECT_EQ(contact.otherCollider, nullptr);
    EXPECT_EQ(m_Manager->GetCollisionQueue().count, 0u);
}

// A joint whose kit joint breaks: its object hears the impulse once,
// and the component is gone in the same step.
TEST_F(CollisionEventTest, ABrokenJointIsAnnouncedOnceWithItsImpulseAndDestroyedInTheSameStep)
{
    GameObject& box = Make("Box", Vector3f(0, 5, 0));
    Listen(box, 0);
    Add<BoxCollider>(box);
    Joint& joint = Add<FixedJoint>(box);
    const int jointID = joint.GetInstanceID();
    ASSERT_NE(joint.GetKitJoint(), nullptr);
    joint.SetBreakForce(5); // gravity pulls with 9.81 N on the body of mass 1
    for (int n = 0; n < 5; ++n)
        m_Manager->Simulate(0.02f);
    const auto heard = CollisionListener::Heard("Box", "OnJointBreak");
    ASSERT_EQ(heard.size(), 1u);
    // The kit reports the impulse of the breaking step: 9.81 N over 0.02 s.
    EXPECT_NEAR(heard[0].impulse, 9.81f * 0.02f, 0.02f);
    EXPECT_EQ(Object::IDToPointerUnlocked(jointID), nullptr);
    EXPECT_EQ(box.QueryComponent<FixedJoint>(), nullptr);
    EXPECT_EQ(GetPhysicsScene()->getNbJoints(), 0u);
    EXPECT_TRUE(m_Manager->GetJointBreakQueue().empty());
}

// Re-created with the level's scene, the reports are installed again on the new scene.
TEST_F(CollisionEventTest, TheReportsFollowTheSceneWhenALevelSwitchRecreatesIt)
{
    NxScene* before = GetPhysicsScene();
    ASSERT_NE(before->getUserContactReport(), nullptr);
    m_Manager->PhysicsLevelDestroyed();
    NxScene* after = GetPhysicsScene();
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after->getUserTriggerReport(), nullptr);
    EXPECT_NE(after->getUserContactReport(), nullptr);
    EXPECT_NE(after->getUserNotify(), nullptr);
    PhysicsManager::RemoveEventReports();
    EXPECT_EQ(after->getUserContactReport(), nullptr);
    EXPECT_EQ(after->getUserNotify(), nullptr);
    m_Manager->InstallEventReports();
    EXPECT_NE(after->getUserTriggerReport(), nullptr);
}

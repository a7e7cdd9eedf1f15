#include "Common/LogCapture.h"
#include "PhysicsTestSupport.h"

#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions.h"

#include <algorithm>
#include <cmath>
#include <string>

enum
{
    ClassID_HitListener = 195
};

// A component that hears "OnControllerColliderHit" as a script with that handler would;
// it may move its controller again from inside the handler.
class HitListener : public Component
{
    REGISTER_DERIVED_CLASS(HitListener, Component)
    DECLARE_OBJECT_SERIALIZE(HitListener)
public:
    HitListener(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
    }
    static void InitializeClass();
    void Hit(ControllerColliderHit* hit)
    {
        hits.push_back(*hit);
        if (moveAgain > 0)
        {
            --moveAgain;
            hit->controller->Move(Vector3f(0.05f, 0, 0));
        }
    }
    std::vector<ControllerColliderHit> hits;
    int moveAgain = 0;
};

int RegisterClass_HitListener();
IMPLEMENT_CLASS_HAS_INIT(HitListener)
IMPLEMENT_OBJECT_SERIALIZE(HitListener)

namespace
{
void OnHit(Object* receiver, int, MessageData& data)
{
    static_cast<HitListener*>(receiver)->Hit(data.GetData<ControllerColliderHit*>());
}
}

void HitListener::InitializeClass()
{
    RegisterMessageHandler(ClassID(HitListener), kControllerColliderHit, &OnHit, kMessageDataControllerHit);
}

namespace
{
class CharacterControllerTest : public PhysicsTest
{
protected:
    void RegisterTestClasses() override { RegisterClass_HitListener(); }
    void SetUp() override
    {
        PhysicsTest::SetUp();
        // Frames of 0.02 s.
        m_Time = static_cast<TimeManager*>(Object::CreateByClassID(ClassID(TimeManager)));
        m_Time->Reset();
        GetGlobalManagerTable().m_Managers[kTimeManagerIndex] = m_Time;
        m_Time->SetCaptureFramerate(50);
        for (int n = 0; n < 3; ++n)
            m_Time->Update();
    }
    void TearDown() override
    {
        GetGlobalManagerTable().m_Managers[kTimeManagerIndex] = nullptr;
        DestroySingleObject(m_Time);
        PhysicsTest::TearDown();
    }

    GameObject& Box(const char* name, const Vector3f& centre, const Vector3f& size)
    {
        GameObject& box = Make(name, centre);
        TransformOf(box).SetLocalScale(size);
        Add<BoxCollider>(box);
        return box;
    }

    // Standing on the floor at x, its capsule 2 high with a radius of 0.3 (the skin keeps
    // it 0.08 above).
    CharacterController& Character(GameObject*& object, float x = 0, float y = 1.08f)
    {
        object = &Make("Character", Vector3f(x, y, 0));
        CharacterController& controller = Add<CharacterController>(*object);
        controller.SetRadius(0.3f);
        return controller;
    }

    TimeManager* m_Time = nullptr;
};
}

// cos(45 degrees) = 0.70710678; a limit of 100 degrees has a negative cosine, kept at 0.
// Height 2 and radius 0.5 under a scale of (1, 2, 1): 4 - 2 x 0.5 = 3 between the spheres.
TEST_F(CharacterControllerTest, FreshValuesAndTheirKitForms)
{
    GameObject* object = nullptr;
    CharacterController& controller = Character(object);
    EXPECT_EQ(controller.GetHeight(), 2);
    EXPECT_EQ(controller.GetSlopeLimit(), 45);
    EXPECT_EQ(controller.GetStepOffset(), 0.3f);
    EXPECT_EQ(controller.GetSkinWidth(), 0.08f);
    EXPECT_EQ(controller.GetMinMoveDistance(), 0);
    ASSERT_NE(controller.GetKitController(), nullptr);
    EXPECT_NEAR(controller.GetKitController()->getSlopeLimit(), 0.70710678f, 1e-5);
    EXPECT_EQ(controller.GetKitShape(), controller.GetKitController()->getActor()->getShapes()[0]);
    EXPECT_EQ(controller.GetKitShape()->userData, &controller);
    // Added at run time, the radius comes from the object's bounds: 0.5 without any.
    controller.ResetFromGameObject();
    EXPECT_EQ(controller.GetRadius(), 0.5f);
    EXPECT_EQ(controller.GetHeight(), 2);
    controller.Reset();
    EXPECT_EQ(controller.GetRadius(), 0.3f) << "the reset's own radius";
    controller.SetSlopeLimit(100);
    ASSERT_NE(controller.GetKitController(), nullptr);
    EXPECT_EQ(controller.GetKitController()->getSlopeLimit(), 0);
    controller.SetRadius(0.5f);
    TransformOf(*object).SetLocalScale(Vector3f(1, 2, 1));
    EXPECT_NEAR(controller.GetKitController()->getRadius(), 0.5f, 1e-6);
    EXPECT_NEAR(controller.GetKitController()->getHeight(), 3, 1e-5);
}

// With a step offset of 0.4 the character climbs onto a box 0.3 high and is stopped by
// one 0.5 high.
TEST_F(CharacterControllerTest, ItClimbsAStepBelowItsStepOffsetButNotOneAbove)
{
    for (float height : {0.3f, 0.5f})
    {
        GameObject& floor = Box("Floor", Vector3f(0, -0.5f, 0), Vector3f(20, 1, 20));
        GameObject& step = Box("Step", Vector3f(1.5f, height / 2, 0), Vector3f(2, height, 2));
        GameObject* object = nullptr;
        CharacterController& controller = Character(object);
        controller.SetStepOffset(0.4f);
        for (int n = 0; n < 30; ++n)
            controller.Move(Vector3f(0.05f, -0.05f, 0));
        const Vector3f position = TransformOf(*object).GetPosition();
        if (height < 0.4f)
        {
            EXPECT_NEAR(position.y, 1.08f + height, 0.03f) << "on top of the step";
            EXPECT_GT(position.x, 1.0f);
            EXPECT_TRUE(controller.IsGrounded());
        }
        else
        {
            // Against the step's face at 0.5: the radius and the skin keep it 0.38 away.
            EXPECT_NEAR(position.y, 1.08f, 0.03f) << "still on the floor";
            EXPECT_LT(position.x, 0.5f - 0.3f);
            EXPECT_EQ(controller.GetCollisionFlags() & 1u, 1u) << "a side touched";
        }
        DestroyObjectImmediateChecked(object);
        DestroyObjectImmediateChecked(&step);
        DestroyObjectImmediateChecked(&floor);
    }
}

// The flags of a move: 1 a side met something, 2 the top, 4 the bottom.
TEST_F(CharacterControllerTest, CollisionFlagsSayWhichSideMetSomething)
{
    Box("Floor", Vector3f(0, -0.5f, 0), Vector3f(20, 1, 20));
    Box("Wall", Vector3f(1.5f, 2, 0), Vector3f(1, 4, 4));
    Box("Ceiling", Vector3f(-4, 2.6f, 0), Vector3f(2, 1, 2));
    const struct
    {
        const char* what;
        float x;
        Vector3f move;
        unsigned flags;
    } cases[] = {
        {"into the wall", 0, Vector3f(1, 0, 0), 1},
        {"up into the ceiling", -4, Vector3f(0, 1, 0), 2},
        {"down onto the floor", 0, Vector3f(0, -0.5f, 0), 4},
        {"along the open floor, lifted", 5, Vector3f(0.1f, 0.2f, 0), 0},
    };
    for (const auto& c : cases)
    {
        GameObject* object = nullptr;
        CharacterController& controller = Character(object, c.x);
        EXPECT_EQ(controller.Move(c.move), c.flags) << c.what;
        EXPECT_EQ(controller.GetCollisionFlags(), c.flags) << c.what;
        DestroyObjectImmediateChecked(object);
    }
}

// 0.1 in a frame of 0.02 s is 5 per second; SimpleMove adds gravity: g dt after one frame,
// 2 g dt after two, each moving by its speed times dt.
TEST_F(CharacterControllerTest, MoveGivesTheVelocityAndSimpleMoveFallsUnderGravity)
{
    ASSERT_FLOAT_EQ(m_Time->GetDeltaTime(), 0.02f);
    GameObject* object = nullptr;
    CharacterController& controller = Character(object, 0, 10);
    controller.Move(Vector3f(0.1f, 0, 0));
    EXPECT_NEAR(controller.GetVelocity().x, 5, 1e-3);
    EXPECT_NEAR(controller.GetVelocity().y, 0, 1e-3);
    const float y0 = TransformOf(*object).GetPosition().y;
    EXPECT_FALSE(controller.SimpleMove(Vector3f(1, 5, 0)));
    const float y1 = TransformOf(*object).GetPosition().y;
    EXPECT_NEAR(y1 - y0, -9.81f * 0.02f * 0.02f, 1e-5);
    controller.SimpleMove(Vector3f(0, 0, 0));
    EXPECT_NEAR(TransformOf(*object).GetPosition().y - y1, -2 * 9.81f * 0.02f * 0.02f, 1e-5);
    EXPECT_NEAR(controller.GetVelocity().x, 0, 1e-4) << "in the air the grounded speed (none yet) holds";

    // Without frame time the velocity is zero, not endless.
    GetGlobalManagerTable().m_Managers[kTimeManagerIndex] = nullptr;
    controller.Move(Vector3f(0.1f, 0, 0));
    EXPECT_EQ(controller.GetVelocity().x, 0);
    EXPECT_TRUE(std::isfinite(controller.GetVelocity().y));
    GetGlobalManagerTable().m_Managers[kTimeManagerIndex] = m_Time;
}

// Hits reach only game objects with a handler; a handler that moves the controller again
// does not disturb the delivery of the first move's hits (mend).
TEST_F(CharacterControllerTest, HitsReachHandlersAndAMoveInsideAHandlerKeepsTheList)
{
    GameObject& wall = Box("Wall", Vector3f(1.5f, 2, 0), Vector3f(1, 20, 20));
    GameObject* object = nullptr;
    CharacterController& controller = Character(object, 0, 5);
    controller.Move(Vector3f(2, 0, 0));
    EXPECT_EQ(controller.GetCollisionFlags(), 1u) << "the wall was met without anyone to tell";

    GameObject& listened = Make("Listened", Vector3f(0, 5, 3));
    HitListener& listener = Add<HitListener>(listened);
    CharacterController& heard = Add<CharacterController>(listened);
    listener.moveAgain = 1;
    heard.Move(Vector3f(2, 0, 0));
    ASSERT_GE(listener.hits.size(), 2u) << "the first move's hit and the one of the move inside";
    const ControllerColliderHit& first = listener.hits[0];
    EXPECT_EQ(first.controller, &heard);
    EXPECT_EQ(first.collider, wall.QueryComponent<BoxCollider>());
    EXPECT_NEAR(first.normal.x, -1, 1e-3);
    EXPECT_NEAR(first.moveDirection.x, 1, 1e-4);
    EXPECT_NEAR(first.point.x, 1, 0.02f) << "on the wall's face";
    EXPECT_FALSE(first.push);
}

// A paused frame (time scale 0) has a delta time of 0: the move still happens, its speed and
// SimpleMove's gravity stay finite, and SimpleMove moves by nothing.
TEST_F(CharacterControllerTest, AFrameOfNoTimeGivesNoEndlessOrUndefinedValues)
{
    m_Time->SetTimeScale(0);
    m_Time->Update();
    ASSERT_EQ(m_Time->GetDeltaTime(), 0);
    GameObject* object = nullptr;
    CharacterController& controller = Character(object, 0, 10);
    controller.Move(Vector3f(0.1f, 0, 0));
    EXPECT_NEAR(TransformOf(*object).GetPosition().x, 0.1f, 1e-4f);
    const auto finite = [](const Vector3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
    EXPECT_TRUE(finite(controller.GetVelocity()));
    const Vector3f before = TransformOf(*object).GetPosition();
    for (int n = 0; n < 3; ++n)
        controller.SimpleMove(Vector3f(1, 0, 0));
    EXPECT_TRUE(finite(controller.GetVelocity()));
    EXPECT_TRUE(finite(TransformOf(*object).GetPosition()));
    EXPECT_NEAR(Magnitude(TransformOf(*object).GetPosition() - before), 0, 1e-5f);
    // Time running again: the fall starts from rest, not from a speed gathered while paused.
    m_Time->SetTimeScale(1);
    m_Time->Update();
    controller.SimpleMove(Vector3f(0, 0, 0));
    EXPECT_NEAR(TransformOf(*object).GetPosition().y - before.y, -9.81f * 0.02f * 0.02f, 1e-5f);
}

// A ramp rising along +x from the floor at x = 2: a box 10 x 1 x 4 turned by the slope angle
// a about z, its top face reaching the floor's top there. With a slope limit of 45 degrees and
// the step offset of 0.3 the character walks up 30 degrees but not 60, whatever its speed, and
// still climbs a step 0.25 high. Against the 60 degree face its foot sphere (0.3 + 0.08 skin)
// stops where its centre (x, 0.38) lies 0.38 from the face: x = 2 - 0.19 / sin 60 = 1.7806.
TEST_F(CharacterControllerTest, ItWalksUpSlopesWithinItsLimitButNoSteeperOneByAnyRoute)
{
    struct Case
    {
        const char* what;
        float degrees;   // of the ramp; 0: a step 0.25 high at x = 2 instead
        bool climbs;
    };
    const Case cases[] = {{"30 degrees", 30, true}, {"60 degrees", 60, false}, {"step of 0.25", 0, true}};
    for (const Case& c : cases)
        for (float speed : {0.02f, 0.05f, 0.1f, 0.2f})
        {
            GameObject& floor = Box("Floor", Vector3f(0, -0.5f, 0), Vector3f(40, 1, 40));
            GameObject* obstacle = nullptr;
            if (c.degrees > 0)
            {
                const float a = c.degrees * float(M_PI) / 180;
                obstacle = &Box("Ramp", Vector3f(2 + 5 * std::cos(a) + 0.5f * std::sin(a), 5 * std::sin(a) - 0.5f * std::cos(a), 0),
                                Vector3f(10, 1, 4));
                TransformOf(*obstacle).SetRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), a));
            }
            else
            {
                obstacle = &Box("Step", Vector3f(4, 0.125f, 0), Vector3f(4, 0.25f, 4));
            }
            GameObject* object = nullptr;
            CharacterController& controller = Character(object);
            float highest = 0;
            for (int n = 0; n < int(4 / speed); ++n)
            {
                controller.Move(Vector3f(speed, -0.1f, 0));
                highest = std::max(highest, TransformOf(*object).GetPosition().y);
            }
            const Vector3f position = TransformOf(*object).GetPosition();
            const std::string what = std::string(c.what) + " at " + std::to_string(speed) + " per move";
            if (c.degrees == 0)
            {
                EXPECT_NEAR(position.y, 1.08f + 0.25f, 0.03f) << what;
                EXPECT_GT(position.x, 2.5f) << what;
            }
            else if (c.climbs)
            {
                // 4 along x, 2 of them on the flat: up the ramp by 2 tan 30 = 1.15, less the start.
                EXPECT_GT(position.y, 1.08f + 0.5f) << what;
            }
            else
            {
                EXPECT_LT(highest, 1.08f + 0.01f) << what;
                EXPECT_NEAR(position.x, 1.7806f, 0.02f) << what;
            }
            DestroyObjectImmediateChecked(object);
            DestroyObjectImmediateChecked(obstacle);
            DestroyObjectImmediateChecked(&floor);
        }
}

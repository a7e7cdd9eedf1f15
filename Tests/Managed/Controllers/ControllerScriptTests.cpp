#include "ControllerScriptSupport.h"
#include "Common/PhysicsSceneTest.h"

#include "Common/LogCapture.h"

#include "Kits/Physics/NxPhysics.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Export/CharacterControllerBindings.h"
#include "Runtime/Export/PhysicsScriptMessages.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptMessages.h"
#include "Runtime/Mono/ScriptingObjectLink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace
{
int gConverted = 0;
MonoObject* CountingConverter(void* record)
{
    ++gConverted;
    return ConvertControllerColliderHit(record);
}

// A physics scene with frames of 0.02 s and the physics messages converted for scripts; a wall
// whose face is at x = 1 stands beside the origin.
class ScriptedController : public PhysicsSceneTest
{
protected:
    void SetUp() override
    {
        PhysicsSceneTest::SetUp();
        m_Time = static_cast<TimeManager*>(Object::CreateByClassID(ClassID(TimeManager)));
        m_Time->Reset();
        GetGlobalManagerTable().m_Managers[kTimeManagerIndex] = m_Time;
        m_Time->SetCaptureFramerate(50);
        for (int n = 0; n < 3; ++n)
            m_Time->Update();
        // As the player does it.
        InstallPhysicsScriptMessages();
        GameObject& wall = Make("Wall", Vector3f(1.5f, 2, 0));
        wall.QueryComponent<Transform>()->SetLocalScale(Vector3f(1, 20, 20));
        m_Wall = &Add<BoxCollider>(wall);
    }

    void TearDown() override
    {
        DestroyGameObjects();
        SetScriptMessageConverters({nullptr, nullptr});
        GetGlobalManagerTable().m_Managers[kTimeManagerIndex] = nullptr;
        DestroySingleObject(m_Time);
        PhysicsSceneTest::TearDown();
    }

    MonoBehaviour& AddScript(GameObject& gameObject, const char* className)
    {
        std::string error;
        Component* component =
            AddComponent(gameObject, ClassID(MonoBehaviour), ControllerTestScript(className), &error);
        EXPECT_NE(component, nullptr) << error;
        MonoBehaviour& behaviour = *static_cast<MonoBehaviour*>(component);
        EXPECT_NE(behaviour.GetInstance(), nullptr) << className;
        return behaviour;
    }

    // In the air at y = 5, 0.3 wide.
    CharacterController& Character(const Vector3f& position = Vector3f(0, 5, 0))
    {
        CharacterController& controller = Add<CharacterController>(Make("Character", position));
        controller.SetRadius(0.3f);
        return controller;
    }

    static MonoObject* Managed(Object* object) { return NativeObjectToManaged(object); }

    MonoObject* Move(CharacterController& controller, Vector3f motion)
    {
        void* args[] = {Managed(&controller), &motion};
        return CallProbe("Move", 2, args);
    }

    TimeManager* m_Time = nullptr;
    BoxCollider* m_Wall = nullptr;
};

MonoObject* HitField(MonoObject* hit, const char* name)
{
    void* args[] = {hit, mono_string_new(mono_domain_get(), name)};
    return CallProbe("HitField", 2, args);
}

Vector3f HitVector(MonoObject* hit, const char* name) { return Unboxed<Vector3f>(HitField(hit, name)); }
}

// Each property set from a script reaches the component and its kit controller, and reads back.
TEST_F(ScriptedController, PropertiesReachTheComponentAndItsKitController)
{
    CharacterController& controller = Character();
    const struct
    {
        const char* name;
        float value;
        std::function<float()> stored;
        std::function<float()> kit; // the kit's form of the value
        float kitValue;
    } cases[] = {
        {"radius", 0.45f, [&] { return controller.GetRadius(); },
         [&] { return controller.GetKitController()->getRadius(); }, 0.45f},
        // Between the sphere centres: 3 - 2 x 0.45.
        {"height", 3, [&] { return controller.GetHeight(); }, [&] { return controller.GetKitController()->getHeight(); },
         2.1f},
        // cos(60 degrees); the kit controller is made again.
        {"slopeLimit", 60, [&] { return controller.GetSlopeLimit(); },
         [&] { return controller.GetKitController()->getSlopeLimit(); }, 0.5f},
        {"stepOffset", 0.25f, [&] { return controller.GetStepOffset(); }, nullptr, 0},
    };
    for (const auto& c : cases)
    {
        MonoString* name = mono_string_new(mono_domain_get(), c.name);
        float value = c.value;
        void* args[] = {Managed(&controller), name, &value};
        EXPECT_EQ(Unboxed<float>(CallProbe("SetControllerFloat", 3, args)), c.value) << c.name;
        EXPECT_EQ(c.stored(), c.value) << c.name;
        ASSERT_NE(controller.GetKitController(), nullptr) << c.name;
        if (c.kit)
        {
            EXPECT_NEAR(c.kit(), c.kitValue, 1e-5f) << c.name;
        }
    }

    MonoBoolean detect = 0;
    void* detectArgs[] = {Managed(&controller), &detect};
    EXPECT_FALSE(Unboxed<MonoBoolean>(CallProbe("SetDetectCollisions", 2, detectArgs)));
    EXPECT_FALSE(controller.GetDetectCollisions());

    // The kit controller is made again around the new centre.
    Vector3f center(0, 0.5f, 0);
    void* centerArgs[] = {Managed(&controller), &center};
    EXPECT_EQ(Unboxed<Vector3f>(CallProbe("SetControllerCenter", 2, centerArgs)), center);
    EXPECT_EQ(controller.GetCenter(), center);
    ASSERT_NE(controller.GetKitController(), nullptr);
    EXPECT_NEAR(controller.GetKitController()->getPosition().y, 5.5, 1e-5);
}

// Until its first move a controller reads no flags, not grounded and no speed; 0.1 in a frame
// of 0.02 s is 5 per second; landing on the floor sets the bottom bit.
TEST_F(ScriptedController, MovesAnswerTheirFlagsAndLeaveVelocityAndGroundedState)
{
    Add<BoxCollider>(Make("Floor", Vector3f(-5, -0.5f, 0))).SetSize(Vector3f(4, 1, 4));
    CharacterController& controller = Character(Vector3f(-5, 1.2f, 0));
    void* self[] = {Managed(&controller)};
    EXPECT_EQ(Unboxed<int>(CallProbe("Flags", 1, self)), 0);
    EXPECT_FALSE(Unboxed<MonoBoolean>(CallProbe("Grounded", 1, self)));
    EXPECT_EQ(Unboxed<Vector3f>(CallProbe("Velocity", 1, self)), Vector3f(0, 0, 0));

    EXPECT_EQ(Unboxed<int>(Move(controller, Vector3f(0.1f, 0, 0))), 0);
    const Vector3f velocity = Unboxed<Vector3f>(CallProbe("Velocity", 1, self));
    EXPECT_NEAR(velocity.x, 5, 1e-3f);
    EXPECT_NEAR(velocity.y, 0, 1e-3f);
    EXPECT_EQ(velocity, controller.GetVelocity());

    EXPECT_EQ(Unboxed<int>(Move(controller, Vector3f(0, -0.5f, 0))), 4);
    EXPECT_EQ(Unboxed<int>(CallProbe("Flags", 1, self)), 4);
    EXPECT_TRUE(Unboxed<MonoBoolean>(CallProbe("Grounded", 1, self)));
    Vector3f speed(1, 5, 0);
    void* simple[] = {Managed(&controller), &speed};
    EXPECT_TRUE(Unboxed<MonoBoolean>(CallProbe("SimpleMove", 2, simple)));
    // On the ground the speed's y is left out: dt along x.
    EXPECT_NEAR(controller.GetVelocity().x, 1, 1e-3f);
}

TEST_F(ScriptedController, EveryCallOnADestroyedOrNullControllerRaisesNullReference)
{
    CharacterController& controller = Character();
    MonoObject* managed = Managed(&controller);
    DestroyObjectImmediateChecked(&controller);
    void* destroyed[] = {managed};
    EXPECT_EQ(Unboxed<int>(CallProbe("ControllerNullReferences", 1, destroyed)), 17);
    void* none[] = {nullptr};
    EXPECT_EQ(Unboxed<int>(CallProbe("ControllerNullReferences", 1, none)), 17);
}

// The script's handler gets the hit with the controller it moved, the wall's collider, the
// contact on the wall's face and the whole move (2 along x) as the kit reports it.
TEST_F(ScriptedController, AScriptHandlerReceivesTheHitOfAMove)
{
    CharacterController& controller = Character();
    MonoBehaviour& recorder = AddScript(controller.GetGameObject(), "HitRecorder");
    EXPECT_EQ(Unboxed<int>(Move(controller, Vector3f(2, 0, 0))), 1);
    void* recorderArgs[] = {recorder.GetInstance()};
    ASSERT_EQ(Unboxed<int>(CallProbe("HitCount", 1, recorderArgs)), 1);
    int index = 0;
    void* hitArgs[] = {recorder.GetInstance(), &index};
    MonoObject* hit = CallProbe("Hit", 2, hitArgs);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(HitField(hit, "controller"), Managed(&controller));
    EXPECT_EQ(HitField(hit, "collider"), Managed(m_Wall));
    EXPECT_EQ(HitField(hit, "rigidbody"), nullptr) << "the wall has no body";
    EXPECT_EQ(HitField(hit, "gameObject"), Managed(&m_Wall->GetGameObject()));
    EXPECT_EQ(HitField(hit, "transform"), Managed(m_Wall->GetGameObject().QueryComponent<Transform>()));
    EXPECT_NEAR(HitVector(hit, "point").x, 1, 0.02f);
    const Vector3f normal = HitVector(hit, "normal");
    EXPECT_NEAR(normal.x, -1, 1e-3f);
    EXPECT_NEAR(normal.y, 0, 1e-3f);
    EXPECT_EQ(HitVector(hit, "moveDirection"), Vector3f(1, 0, 0));
    EXPECT_FLOAT_EQ(Unboxed<float>(HitField(hit, "moveLength")), 2);
    EXPECT_FALSE(Unboxed<MonoBoolean>(HitField(hit, "push")));
}

// A handler that moves the controller again gets that move's hit inside, and the first
// move's hit list is delivered whole.
TEST_F(ScriptedController, AMoveFromInsideTheHandlerKeepsTheHitList)
{
    CharacterController& controller = Character();
    MonoBehaviour& recorder = AddScript(controller.GetGameObject(), "HitRecorder");
    int times = 1;
    void* again[] = {recorder.GetInstance(), &times};
    CallProbe("MoveAgainInHandler", 2, again);
    EXPECT_EQ(Unboxed<int>(Move(controller, Vector3f(2, 0, 0))), 1);
    void* recorderArgs[] = {recorder.GetInstance()};
    ASSERT_EQ(Unboxed<int>(CallProbe("HitCount", 1, recorderArgs)), 2);
    const float lengths[] = {2, 0.05f};
    for (int index = 0; index < 2; ++index)
    {
        void* hitArgs[] = {recorder.GetInstance(), &index};
        MonoObject* hit = CallProbe("Hit", 2, hitArgs);
        EXPECT_EQ(HitField(hit, "collider"), Managed(m_Wall)) << index;
        EXPECT_EQ(HitField(hit, "controller"), Managed(&controller)) << index;
        EXPECT_FLOAT_EQ(Unboxed<float>(HitField(hit, "moveLength")), lengths[index]) << index;
    }
}

// Without a handler on the controller's object no hit is recorded, so no managed hit is made.
TEST_F(ScriptedController, OnlyObjectsWithAHandlerGetHitObjects)
{
    SetScriptMessageConverters({nullptr, &CountingConverter});
    gConverted = 0;
    CharacterController& deaf = Character();
    AddScript(deaf.GetGameObject(), "Deaf");
    EXPECT_EQ(Unboxed<int>(Move(deaf, Vector3f(2, 0, 0))), 1);
    EXPECT_EQ(gConverted, 0);
    CharacterController& heard = Character(Vector3f(0, 5, 3));
    AddScript(heard.GetGameObject(), "HitRecorder");
    Move(heard, Vector3f(2, 0, 0));
    EXPECT_EQ(gConverted, 1);
}

// A handler whose parameter is not a ControllerColliderHit is not called; the runtime says why.
TEST_F(ScriptedController, AHandlerTakingAnotherClassIsRefusedWithTheMismatchError)
{
    CharacterController& controller = Character();
    MonoBehaviour& script = AddScript(controller.GetGameObject(), "WrongHitParameter");
    LogCapture log;
    EXPECT_EQ(Unboxed<int>(Move(controller, Vector3f(2, 0, 0))), 1);
    EXPECT_TRUE(log.Contains("OnControllerColliderHit couldn't be called because the expected parameter "
                             "ControllerColliderHit doesn't match Collider."));
    void* args[] = {script.GetInstance()};
    EXPECT_EQ(Unboxed<int>(CallProbe("WrongParameterCalls", 1, args)), 0);
}

// The engine writes the hit's fields itself: they sit where a 64-bit runtime puts them after
// the 16-byte object header, in declaration order.
TEST(ScriptedControllerHit, ManagedLayoutIsTheEnginesWritingOrder)
{
    MonoClass* hitClass =
        mono_class_from_name(GetMonoManager().GetEngineImage(), "TolvuEngine", "ControllerColliderHit");
    ASSERT_NE(hitClass, nullptr);
    ASSERT_EQ(sizeof(MonoObject), 16u);
    const struct
    {
        const char* field;
        int offset;
    } fields[] = {{"m_Controller", 16}, {"m_Collider", 24},     {"m_Point", 32}, {"m_Normal", 44},
                  {"m_MoveDirection", 56}, {"m_MoveLength", 68}, {"m_Push", 72}};
    for (const auto& f : fields)
    {
        MonoClassField* field = mono_class_get_field_from_name(hitClass, f.field);
        ASSERT_NE(field, nullptr) << f.field;
        EXPECT_EQ(mono_field_get_offset(field), f.offset) << f.field;
    }
}

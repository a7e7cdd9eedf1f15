/*
 * Runs probe methods of the script test assembly against a small native physics scene and compares
 * the answers with native objects and hand-worked numbers. The fixture sets the scene up anew for
 * each of its tests, and the expected distances and hits depend on where it puts the shapes.
 * Values go to the probes by address and objects as managed wrappers; results come back boxed or
 * as wrappers, which are compared by pointer. One test needs no scene: it holds the managed hit
 * structure to the native layout.
 */
#include "PhysicsScriptSupport.h"
#include "Common/PhysicsSceneTest.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingObjectLink.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace
{
// A unit box at (0, 0, 5), a sphere of radius 0.5 on a kinematic body at (3, 0, 5) and a
// unit box on layer 2 at (0, 0, 20), out of the way of the rays along z from the origin.
class ScriptedPhysics : public PhysicsSceneTest
{
protected:
    // The base class goes first, since Make and Add build on the scene it prepares.
    void SetUp() override
    {
        PhysicsSceneTest::SetUp();
        // One unit wide around z = 5, so a ray from the origin along z meets the front face at
        // 4.5.
        m_Box = &Add<BoxCollider>(Make("Box", Vector3f(0, 0, 5)));
        GameObject& ball = Make("Ball", Vector3f(3, 0, 5));
        m_Body = &Add<Rigidbody>(ball);
        // A kinematic body is not moved by gravity or contacts, so the ball stays where the tests
        // aim.
        m_Body->SetIsKinematic(true);
        m_Sphere = &Add<SphereCollider>(ball);
        GameObject& hidden = Make("Hidden", Vector3f(0, 0, 20));
        // The layer the test of the default masks depends on.
        hidden.SetLayer(2);
        Add<BoxCollider>(hidden);
    }

    // Takes the vectors by value, so args points at copies that live until the call returns. No
    // exception slot is passed, so a throw in the probe fails the test.
    MonoObject* Probe2(const char* method, Vector3f a, Vector3f b)
    {
        void* args[] = {&a, &b};
        return CallProbe(method, 2, args);
    }

    BoxCollider* m_Box = nullptr;
    SphereCollider* m_Sphere = nullptr;
    Rigidbody* m_Body = nullptr;
};
}

// Each overload hits the box ahead (the probes count the overloads that did).
TEST_F(ScriptedPhysics, EveryOverloadFamilyReachesItsQuery)
{
    // The totals here and on the next line are tied to the overloads the probes try; adding one
    // there means raising the number here.
    EXPECT_EQ(Unboxed<int>(CallProbe("RaycastFamilies", 0, nullptr)), 22);
    EXPECT_EQ(Unboxed<int>(CallProbe("CastFamilies", 0, nullptr)), 30);
}

TEST_F(ScriptedPhysics, HitsCarryDistanceColliderBodyAndTransform)
{
    const Vector3f origin(0, 0, 0), ballOrigin(3, 0, 0);
    EXPECT_NEAR(Unboxed<float>(Probe2("HitDistance", origin, Vector3f(0, 0, 1))), 4.5f, 5e-3f);
    // A direction of length 2 answers as the unit one: distances stay in world units.
    EXPECT_NEAR(Unboxed<float>(Probe2("HitDistance", origin, Vector3f(0, 0, 2))), 4.5f, 5e-3f);
    EXPECT_EQ(Probe2("HitCollider", origin, Vector3f(0, 0, 1)), NativeObjectToManaged(m_Box));
    // The box has no Rigidbody, so the hit reports no body while its collider and transform are
    // still given.
    EXPECT_EQ(Probe2("HitBody", origin, Vector3f(0, 0, 1)), nullptr);
    EXPECT_EQ(Probe2("HitTransform", origin, Vector3f(0, 0, 1)),
              NativeObjectToManaged(m_Box->GetGameObject().QueryComponent<Transform>()));
    // From x = 3 the ray meets the ball, whose collider and body sit on one object, so the body
    // and the transform can both be checked.
    EXPECT_EQ(Probe2("HitCollider", ballOrigin, Vector3f(0, 0, 1)), NativeObjectToManaged(m_Sphere));
    EXPECT_EQ(Probe2("HitBody", ballOrigin, Vector3f(0, 0, 1)), NativeObjectToManaged(m_Body));
    EXPECT_EQ(Probe2("HitTransform", ballOrigin, Vector3f(0, 0, 1)),
              NativeObjectToManaged(m_Body->GetGameObject().QueryComponent<Transform>()));
    // A box has no texture coordinates.
    const Vector2f uv = Unboxed<Vector2f>(Probe2("TextureCoordOfHit", origin, Vector3f(0, 0, 1)));
    EXPECT_EQ(uv.x, 0);
    EXPECT_EQ(uv.y, 0);
}

TEST_F(ScriptedPhysics, ZeroDirectionsAndSegmentsAnswerFalseOrEmptyArrays)
{
    // No exception slot is passed, so input of zero length must be answered without a throw as
    // well as without a hit.
    EXPECT_EQ(Unboxed<int>(CallProbe("ZeroQueries", 0, nullptr)), 0);
}

// OverlapSphere's short form takes every layer, CheckSphere's leaves out layer 2.
TEST_F(ScriptedPhysics, ShortFormsUseTheirOwnDefaultMasks)
{
    // The centre of the hidden box, 15 units beyond the other one, so the two answers differ
    // through the layer mask.
    Vector3f centre(0, 0, 20);
    void* args[] = {&centre};
    EXPECT_EQ(Unboxed<int>(CallProbe("OverlapDefault", 1, args)), 1);
    EXPECT_FALSE(Unboxed<MonoBoolean>(CallProbe("CheckDefault", 1, args)));
}

TEST_F(ScriptedPhysics, BarycentricCoordinatesKeepUAndV)
{
    // The expected values fit a hit that stores only two numbers, u = 0.2 and v = 0.3 from x and
    // y, and reads back (1 - u - v, u, v) = (0.5, 0.2, 0.3). The given z is not returned as such.
    Vector3f given(0.2f, 0.3f, 0.5f);
    void* args[] = {&given};
    const Vector3f back = Unboxed<Vector3f>(CallProbe("BarycentricRoundTrip", 1, args));
    EXPECT_FLOAT_EQ(back.x, 0.5f);
    EXPECT_FLOAT_EQ(back.y, 0.2f);
    EXPECT_FLOAT_EQ(back.z, 0.3f);
}

TEST_F(ScriptedPhysics, SettingsAndLayerCollisionsFromScripts)
{
    Vector3f gravity(1, -2, 3);
    void* args[] = {&gravity};
    CallProbe("SetGravity", 1, args);
    // Checked on the native manager and then through the script getter, so a setter and getter
    // that agreed only with each other would not pass.
    EXPECT_EQ(m_Manager->GetGravity(), gravity);
    EXPECT_EQ(Unboxed<Vector3f>(CallProbe("Gravity", 0, nullptr)), gravity);
    int a = 8, b = 9;
    void* layers[] = {&a, &b};
    CallProbe("IgnoreLayers", 2, layers);
    EXPECT_TRUE(m_Manager->GetIgnoreLayerCollision(8, 9));
    EXPECT_TRUE(Unboxed<MonoBoolean>(CallProbe("LayersIgnored", 2, layers)));
    CallProbe("AllowLayers", 2, layers);
    // Asked with the layers swapped, since a pair of layers has no order.
    EXPECT_FALSE(m_Manager->GetIgnoreLayerCollision(9, 8));
    float force = 7;
    void* forceArgs[] = {&force};
    // The 7 is not kept: the property reads 0 after being set.
    EXPECT_EQ(Unboxed<float>(CallProbe("PenaltyForceAfterSetting", 1, forceArgs)), 0);
}

TEST_F(ScriptedPhysics, IgnoreCollisionWithANullColliderRaises)
{
    void* args[] = {NativeObjectToManaged(m_Box), nullptr};
    MonoObject* thrown = nullptr;
    // The exception slot turns the expected throw into a value to inspect instead of a test
    // failure.
    CallProbe("IgnoreColliders", 2, args, &thrown);
    EXPECT_EQ(ExceptionClassName(thrown), "System.NullReferenceException");
}

// Hit arrays are one block copy of the native records: the managed layout must match.
TEST(ScriptedRaycastHit, ManagedLayoutIsTheNativeRecord)
{
    MonoClass* hitClass = mono_class_from_name(GetMonoManager().GetEngineImage(), "TolvuEngine", "RaycastHit");
    ASSERT_NE(hitClass, nullptr);
    uint32_t alignment = 0;
    // mono_class_value_size gives the size without an object header. It must equal the native
    // size, or the elements after the first in a copied array would be shifted.
    EXPECT_EQ(size_t(mono_class_value_size(hitClass, &alignment)), sizeof(RaycastHit));
    const struct
    {
        const char* field;
        // The offset within the native record. m_UV is compared with barycentricU, the place where
        // the pair of coordinates begins.
        size_t offset;
    } fields[] = {{"m_Point", offsetof(RaycastHit, point)},
                  {"m_Normal", offsetof(RaycastHit, normal)},
                  {"m_FaceID", offsetof(RaycastHit, faceID)},
                  {"m_Distance", offsetof(RaycastHit, distance)},
                  {"m_UV", offsetof(RaycastHit, barycentricU)},
                  {"m_Collider", offsetof(RaycastHit, collider)}};
    for (const auto& f : fields)
    {
        MonoClassField* field = mono_class_get_field_from_name(hitClass, f.field);
        ASSERT_NE(field, nullptr) << f.field;
        // Field offsets of a value type count the boxed object's header.
        EXPECT_EQ(size_t(mono_field_get_offset(field)) - sizeof(MonoObject), f.offset) << f.field;
    }
}

TEST_F(ScriptedPhysics, ConstantForceVectorsReachTheComponentAndADestroyedOneRaises)
{
    GameObject& object = Make("Pushed", Vector3f(0, 30, 0));
    ConstantForce& push = Add<ConstantForce>(object);
    Vector3f value(1, 2, 3);
    void* args[] = {NativeObjectToManaged(&push), &value};
    // 1 + 2 + 3 + 4 times the value.
    EXPECT_EQ(Unboxed<Vector3f>(CallProbe("SetAndReadForces", 2, args)), Vector3f(10, 20, 30));
    // The probe sets the four vectors to 1, 2, 3 and 4 times the value. The sum above would be the
    // same if two were swapped, so each field is checked on its own.
    EXPECT_EQ(push.m_Force, value);
    EXPECT_EQ(push.m_RelativeForce, Vector3f(2, 4, 6));
    EXPECT_EQ(push.m_Torque, Vector3f(3, 6, 9));
    EXPECT_EQ(push.m_RelativeTorque, Vector3f(4, 8, 12));
    // Fetched before the component is destroyed, because push must not be used after that; the
    // managed wrapper can still be passed.
    MonoObject* managed = NativeObjectToManaged(&push);
    DestroyObjectImmediateChecked(&push);
    void* stale[] = {managed, &value};
    MonoObject* thrown = nullptr;
    CallProbe("SetAndReadForces", 2, stale, &thrown);
    EXPECT_EQ(ExceptionClassName(thrown), "System.NullReferenceException");
}

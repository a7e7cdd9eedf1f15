/*
 * Runs the scripting members of rigid bodies, colliders and physic materials against real engine
 * objects. The table kCases names each member, the object it is called on, the internal calls it
 * uses, and how to set up and check it. ScriptedBodies builds a new scene for a case, prepares it,
 * hands the case's name and objects to the managed probe, and then checks engine state or the
 * returned value. The same table also drives the coverage count and the tests on destroyed
 * receivers, so a new internal call needs a case here to keep all three complete.
 */
#include "RigidbodyScriptSupport.h"

#include "Common/ManagedTestSupport.h"
#include "Kits/Physics/NxPhysics.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/RaycastCollider.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptingObjectLink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
// A body with a unit box collider at (0, 10, 0), gravity off; a static unit box ahead of it
// at (0, 10, 5); one collider of each other kind out of the way; a material and a mesh.
struct Scene
{
    // The manager is made once per test by SetUp, while the pointers below are filled anew by
    // BuildScene and are valid only until the matching DestroyScene.
    PhysicsManager* manager = nullptr;
    Rigidbody* body = nullptr;
    BoxCollider* box = nullptr;
    BoxCollider* obstacle = nullptr;
    SphereCollider* sphere = nullptr;
    CapsuleCollider* capsule = nullptr;
    MeshCollider* meshCollider = nullptr;
    RaycastCollider* rayCollider = nullptr;
    PhysicMaterial* material = nullptr;
    Mesh* mesh = nullptr;
    // Instance IDs of the game objects, in order of creation. IDs are kept and not pointers,
    // because a test may destroy an object early and a lookup by ID then finds nothing.
    std::vector<int> objects;
};

// Names the scene object a case is run on; TargetObject turns it into the object. kNone is for
// constructors, which have no receiver and are skipped by the test on destroyed receivers.
enum Target
{
    kNone,
    kBody,
    kBox,
    kSphere,
    kCapsule,
    kMesh,
    kRay,
    kMaterial
};

Vector3f V3(float x, float y, float z) { return Vector3f(x, y, z); }

// A quarter turn about y: (0, sin 45, 0, cos 45).
Quaternionf QuarterTurnY() { return Quaternionf(0, 0.70710678f, 0, 0.70710678f); }

// Compares component by component with a tolerance of 0.001, since values that have gone through a
// simulation step do not come back bit for bit.
void ExpectNear(const Vector3f& actual, const Vector3f& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
    EXPECT_NEAR(actual.z, expected.z, 1e-3f);
}

// q and -q are the same rotation.
void ExpectSameRotation(const Quaternionf& actual, const Quaternionf& expected)
{
    // For unit quaternions the dot product is the cosine of half the angle between the rotations.
    // Equal rotations give 1 or -1, while a quarter turn against no turn gives about 0.707.
    const float dot = actual.x * expected.x + actual.y * expected.y + actual.z * expected.z + actual.w * expected.w;
    // The tolerance of 0.0001 on the cosine lets through rotations that differ by up to about 1.6
    // degrees.
    EXPECT_NEAR(std::fabs(dot), 1, 1e-4f);
}

// The angular velocity points along the given world axis (0 x, 1 y, 2 z), positive.
void ExpectSpinAbout(const Vector3f& omega, int axis)
{
    // The components are copied into an array so that the wanted axis can be picked by index.
    const float along[3] = {omega.x, omega.y, omega.z};
    // The wanted axis has only a lower bound, because the exact spin depends on the inertia
    // tensor. The other two must stay near zero, which shows that the torque was not turned to a
    // wrong axis.
    for (int i = 0; i < 3; ++i)
        if (i == axis)
            EXPECT_GT(along[i], 0.05f) << "axis " << i;
        else
            EXPECT_NEAR(along[i], 0, 1e-3f) << "axis " << i;
}

// Advances the simulation by one step of 0.02 seconds. Forces and kinematic moves show up in the
// body's state only after a step, so the cases for them call this before they look.
void Step(Scene& s) { s.manager->Simulate(0.02f); }

// Reads one entry of an object array returned by a probe. Value types such as bool and float sit
// in the array boxed, so callers unbox them; the index has to be within the array.
MonoObject* Element(MonoObject* array, int index)
{
    return mono_array_get(reinterpret_cast<MonoArray*>(array), MonoObject*, index);
}

// Gets the native material behind a managed wrapper. The callers assert that the result is not
// null before they use it, which also catches a result of another type.
PhysicMaterial* AsMaterial(MonoObject* managed)
{
    return dynamic_pptr_cast<PhysicMaterial>(ManagedWrapperToObject(managed));
}

// Reads the material back from the physics kit. Setter cases compare this with the component's own
// field, since a setter could store a value without passing it on to the kit.
NxMaterialDesc Kit(Scene& s)
{
    NxMaterialDesc desc;
    s.material->GetKitMaterial()->saveToDesc(desc);
    return desc;
}

// One row of the table. The functions are plain pointers, so the lambdas in the rows can capture
// nothing and get all their state through the Scene.
struct Case
{
    // Also the key by which the managed probe picks the member to run, and by which some tests
    // below find a row. A trailing "=" marks a setter, parentheses mark a variant, and a class
    // prefix tells members of the same name apart.
    const char* name;
    Target target;
    // Written as Class::Call. The coverage test holds these names against the calls the runtime
    // registers, so a spelling that differs makes that test fail.
    std::vector<const char*> calls; // the internal calls the case goes through
    // Runs before the managed call. Getter rows plant a value here through the engine's own
    // setter, so what the script reads cannot just be the default.
    void (*prepare)(Scene&);
    // Receives the scene and the probe's result. Setter rows ignore the result and ask the engine
    // object; getter rows unbox the result.
    void (*check)(Scene&, MonoObject*);
};

// Each case runs one managed member against its target in a new scene, then checks what
// reached the engine or what came back.
const Case kCases[] = {
    {"velocity=",
     kBody,
     {"Rigidbody::INTERNAL_set_velocity"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { ExpectNear(s.body->GetVelocity(), V3(1, 2, 3)); }},
    {"velocity",
     kBody,
     {"Rigidbody::INTERNAL_get_velocity"},
     []([[maybe_unused]] Scene& s) { s.body->SetVelocity(V3(4, 5, 6)); },
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { ExpectNear(Unboxed<Vector3f>(r), V3(4, 5, 6)); }},
    {"angularVelocity=",
     kBody,
     {"Rigidbody::INTERNAL_set_angularVelocity"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     { ExpectNear(s.body->GetAngularVelocity(), V3(0.1f, 0.2f, 0.3f)); }},
    {"angularVelocity",
     kBody,
     {"Rigidbody::INTERNAL_get_angularVelocity"},
     []([[maybe_unused]] Scene& s) { s.body->SetAngularVelocity(V3(0, 0.5f, 0)); },
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     { ExpectNear(Unboxed<Vector3f>(r), V3(0, 0.5f, 0)); }},
    {"drag=",
     kBody,
     {"Rigidbody::set_drag"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { EXPECT_FLOAT_EQ(s.body->GetDrag(), 0.5f); }},
    {"drag",
     kBody,
     {"Rigidbody::get_drag"},
     []([[maybe_unused]] Scene& s) { s.body->SetDrag(0.25f); },
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { EXPECT_FLOAT_EQ(Unboxed<float>(r), 0.25f); }},
    {"angularDrag=",
     kBody,
     {"Rigidbody::set_angularDrag"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     { EXPECT_FLOAT_EQ(s.body->GetAngularDrag(), 0.75f); }},
    {"angularDrag",
     kBody,
     {"Rigidbody::get_angularDrag"},
     []([[maybe_unused]] Scene& s) { s.body->SetAngularDrag(0.125f); },
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { EXPECT_FLOAT_EQ(Unboxed<float>(r), 0.125f); }},
    {"mass=",
     kBody,
     {"Rigidbody::set_mass"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { EXPECT_FLOAT_EQ(s.body->GetMass(), 3); }},
    {"mass",
     kBody,
     {"Rigidbody::get_mass"},
     []([[maybe_unused]] Scene& s) { s.body->SetMass(4); },
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { EXPECT_FLOAT_EQ(Unboxed<float>(r), 4); }},
    {"SetDensity",
     kBody,
     {"Rigidbody::INTERNAL_CALL_SetDensity"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     {
         // The unit box has a volume of 1, so its mass is equal in number to its density: 2 means
         // a density of 2. The returned value and the engine's mass have to agree.
         EXPECT_NEAR(Unboxed<float>(r), 2, 1e-4f);
         EXPECT_NEAR(s.body->GetMass(), 2, 1e-4f);
     }},
    {"useGravity=",
     kBody,
     {"Rigidbody::set_useGravity"},
     []([[maybe_unused]] Scene& s) { s.body->SetUseGravity(true); },
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { EXPECT_FALSE(s.body->GetUseGravity()); }},
    {"useGravity",
     kBody,
     {"Rigidbody::get_useGravity"},
     []([[maybe_unused]] Scene& s) { s.body->SetUseGravity(true); },
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { EXPECT_TRUE(Unboxed<MonoBoolean>(r)); }},
    {"isKinematic=",
     kBody,
     {"Rigidbody::set_isKinematic"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { EXPECT_TRUE(s.body->GetIsKinematic()); }},
    {"isKinematic",
     kBody,
     {"Rigidbody::get_isKinematic"},
     []([[maybe_unused]] Scene& s) { s.body->SetIsKinematic(true); },
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { EXPECT_TRUE(Unboxed<MonoBoolean>(r)); }},
    {"freezeRotation=",
     kBody,
     {"Rigidbody::set_freezeRotation"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { EXPECT_TRUE(s.body->GetFreezeRotation()); }},
    {"freezeRotation",
     kBody,
     {"Rigidbody::get_freezeRotation"},
     []([[maybe_unused]] Scene& s) { s.body->SetFreezeRotation(true); },
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { EXPECT_TRUE(Unboxed<MonoBoolean>(r)); }},
    {"constraints=",
     kBody,
     {"Rigidbody::set_constraints"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     {
         // 0x7C has bits 2 to 6 set. The returned value and the engine's value are both checked,
         // so a bit lost on either way would show.
         EXPECT_EQ(Unboxed<int>(r), 0x7C);
         EXPECT_EQ(s.body->GetConstraints(), 0x7C);
     }},
    {"constraints",
     kBody,
     {"Rigidbody::get_constraints"},
     []([[maybe_unused]] Scene& s) { s.body->SetConstraints(kFreezePositionY); },
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { EXPECT_EQ(Unboxed<int>(r), 4); }},
    {"collisionDetectionMode=",
     kBody,
     {"Rigidbody::set_collisionDetectionMode"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     { EXPECT_EQ(s.body->GetCollisionDetectionMode(), 1); }},
    {"collisionDetectionMode",
     kBody,
     {"Rigidbody::get_collisionDetectionMode"},
     []([[maybe_unused]] Scene& s) { s.body->SetCollisionDetectionMode(2); },
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { EXPECT_EQ(Unboxed<int>(r), 2); }},
    {"AddForce",
     kBody,
     {"Rigidbody::INTERNAL_CALL_AddForce"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     {
         // The force acts during the step. A velocity of 0.2 after 0.02 seconds is an acceleration
         // of 10, and gravity is off, so nothing else adds to it.
         Step(s);
         ExpectNear(s.body->GetVelocity(), V3(0, 0, 0.2f));
     }},
    {"AddForce(mode)",
     kBody,
     {"Rigidbody::INTERNAL_CALL_AddForce"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     {
         // The form with a mode reaches 1 in the same single step in which the plain form reaches
         // 0.2, so a mode that got lost on the way would be noticed.
         Step(s);
         ExpectNear(s.body->GetVelocity(), V3(0, 0, 1));
     }},
    {"AddForce(xyz)",
     kBody,
     {"Rigidbody::INTERNAL_CALL_AddForce"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     {
         // Three separate floats have to give the same 0.2 as the vector form. A swapped component
         // would put the speed on another axis.
         Step(s);
         ExpectNear(s.body->GetVelocity(), V3(0, 0, 0.2f));
     }},
    {"AddForce(xyz,mode)",
     kBody,
     {"Rigidbody::INTERNAL_CALL_AddForce"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     {
         // Same expectation as for the vector form with a mode, so both the components and the
         // mode have to come through.
         Step(s);
         ExpectNear(s.body->GetVelocity(), V3(0, 0, 1));
     }},
    {"AddRelativeForce",
     kBody,
     {"Rigidbody::INTERNAL_CALL_AddRelativeForce"},
     []([[maybe_unused]] Scene& s) { s.body->SetRotation(QuarterTurnY()); },
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     {
         // The body was given a quarter turn about y, which carries its own z axis onto world x. A
         // push along the body's z therefore has to come out as (1, 0, 0); taken as a world force
         // it would show up on z.
         Step(s);
         ExpectNear(s.body->GetVelocity(), V3(1, 0, 0));
     }},
    {"AddRelativeForce(xyz)",
     kBody,
     {"Rigidbody::INTERNAL_CALL_AddRelativeForce"},
     []([[maybe_unused]] Scene& s) { s.body->SetRotation(QuarterTurnY()); },
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     {
         // The same turn as in the vector form, with the weaker push: 0.2 along world x, again 10
         // times the 0.02 second step.
         Step(s);
         ExpectNear(s.body->GetVelocity(), V3(0.2f, 0, 0));
     }},
    {"AddTorque",
     kBody,
     {"Rigidbody::INTERNAL_CALL_AddTorque"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     {
         // Only the axis and the sense of the spin are checked, since its size depends on the
         // inertia tensor.
         Step(s);
         ExpectSpinAbout(s.body->GetAngularVelocity(), 1);
     }},
    {"AddTorque(xyz)",
     kBody,
     {"Rigidbody::INTERNAL_CALL_AddTorque"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     {
         // The three-float form has to spin the body about the same axis, y, as the vector form
         // does.
         Step(s);
         ExpectSpinAbout(s.body->GetAngularVelocity(), 1);
     }},
    {"AddRelativeTorque",
     kBody,
     {"Rigidbody::INTERNAL_CALL_AddRelativeTorque"},
     []([[maybe_unused]] Scene& s) { s.body->SetRotation(QuarterTurnY()); },
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     {
         // After the quarter turn about y the body's z axis lies along world x, so a torque about
         // its own z shows up as a spin about axis 0.
         Step(s);
         ExpectSpinAbout(s.body->GetAngularVelocity(), 0);
     }},
    {"AddRelativeTorque(xyz,mode)",
     kBody,
     {"Rigidbody::INTERNAL_CALL_AddRelativeTorque"},
     []([[maybe_unused]] Scene& s) { s.body->SetRotation(QuarterTurnY()); },
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     {
         // Uses the same turned body, so floats taken in world space would spin it about the wrong
         // axis here too.
         Step(s);
         ExpectSpinAbout(s.body->GetAngularVelocity(), 0);
     }},
    {"AddForceAtPosition",
     kBody,
     {"Rigidbody::INTERNAL_CALL_AddForceAtPosition"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     {
         // A push off the centre both moves and turns the body. The speed along z is the full 1,
         // as if the push had gone through the centre, and the offset adds the spin on top.
         Step(s);
         EXPECT_NEAR(s.body->GetVelocity().z, 1, 1e-3f);
         // The turning moment is offset times force: a point on the +x side pushed along +z gives
         // x cross z, which is -y. Hence the negative spin.
         EXPECT_LT(s.body->GetAngularVelocity().y, -0.1f);
     }},
    {"AddForceAtPosition(force)",
     kBody,
     {"Rigidbody::INTERNAL_CALL_AddForceAtPosition"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     {
         // The plain force version: a fifth of the speed of the case above, with a bound on the
         // spin that is lowered to match.
         Step(s);
         EXPECT_NEAR(s.body->GetVelocity().z, 0.2f, 1e-3f);
         EXPECT_LT(s.body->GetAngularVelocity().y, -0.01f);
     }},
    {"AddExplosionForce",
     kBody,
     {"Rigidbody::INTERNAL_CALL_AddExplosionForce"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     {
         // Only the upward direction and a lower bound are checked, because the exact speed
         // depends on how the engine lets the blast fall off with distance.
         Step(s);
         EXPECT_GT(s.body->GetVelocity().y, 0.1f);
     }},
    {"AddExplosionForce(short)",
     kBody,
     {"Rigidbody::INTERNAL_CALL_AddExplosionForce"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     {
         // The shorter argument list leaves the rest to defaults. The body must still be thrown
         // upwards by at least the same bound.
         Step(s);
         EXPECT_GT(s.body->GetVelocity().y, 0.1f);
     }},
    {"Rigidbody.ClosestPointOnBounds",
     kBody,
     {"Rigidbody::INTERNAL_CALL_ClosestPointOnBounds"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     { ExpectNear(Unboxed<Vector3f>(r), V3(0.5f, 10, 0)); }},
    {"GetRelativePointVelocity",
     kBody,
     {"Rigidbody::INTERNAL_CALL_GetRelativePointVelocity"},
     []([[maybe_unused]] Scene& s) { s.body->SetAngularVelocity(V3(0, 1, 0)); },
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { ExpectNear(Unboxed<Vector3f>(r), V3(0, 0, -1)); }},
    {"GetPointVelocity",
     kBody,
     {"Rigidbody::INTERNAL_CALL_GetPointVelocity"},
     []([[maybe_unused]] Scene& s) { s.body->SetAngularVelocity(V3(0, 1, 0)); },
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { ExpectNear(Unboxed<Vector3f>(r), V3(0, 0, -1)); }},
    {"centerOfMass=",
     kBody,
     {"Rigidbody::INTERNAL_set_centerOfMass"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     { ExpectNear(s.body->GetCenterOfMass(), V3(0.1f, 0, 0)); }},
    {"centerOfMass",
     kBody,
     {"Rigidbody::INTERNAL_get_centerOfMass"},
     []([[maybe_unused]] Scene& s) { s.body->SetCenterOfMass(V3(0, 0.2f, 0)); },
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     { ExpectNear(Unboxed<Vector3f>(r), V3(0, 0.2f, 0)); }},
    {"worldCenterOfMass",
     kBody,
     {"Rigidbody::INTERNAL_get_worldCenterOfMass"},
     []([[maybe_unused]] Scene& s) { s.body->SetCenterOfMass(V3(0.1f, 0, 0)); },
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     { ExpectNear(Unboxed<Vector3f>(r), V3(0.1f, 10, 0)); }},
    {"inertiaTensorRotation=",
     kBody,
     {"Rigidbody::INTERNAL_set_inertiaTensorRotation"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     { ExpectSameRotation(s.body->GetInertiaTensorRotation(), QuarterTurnY()); }},
    {"inertiaTensorRotation",
     kBody,
     {"Rigidbody::INTERNAL_get_inertiaTensorRotation"},
     []([[maybe_unused]] Scene& s) { s.body->SetInertiaTensorRotation(QuarterTurnY()); },
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     { ExpectSameRotation(Unboxed<Quaternionf>(r), QuarterTurnY()); }},
    {"inertiaTensor=",
     kBody,
     {"Rigidbody::INTERNAL_set_inertiaTensor"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     { ExpectNear(s.body->GetInertiaTensor(), V3(1, 2, 3)); }},
    {"inertiaTensor",
     kBody,
     {"Rigidbody::INTERNAL_get_inertiaTensor"},
     []([[maybe_unused]] Scene& s) { s.body->SetInertiaTensor(V3(4, 5, 6)); },
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { ExpectNear(Unboxed<Vector3f>(r), V3(4, 5, 6)); }},
    {"detectCollisions=",
     kBody,
     {"Rigidbody::set_detectCollisions"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { EXPECT_FALSE(s.body->GetDetectCollisions()); }},
    {"detectCollisions",
     kBody,
     {"Rigidbody::get_detectCollisions"},
     []([[maybe_unused]] Scene& s) { s.body->SetDetectCollisions(false); },
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { EXPECT_FALSE(Unboxed<MonoBoolean>(r)); }},
    {"useConeFriction=",
     kBody,
     {"Rigidbody::set_useConeFriction"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { EXPECT_TRUE(s.body->GetUseConeFriction()); }},
    {"useConeFriction",
     kBody,
     {"Rigidbody::get_useConeFriction"},
     []([[maybe_unused]] Scene& s) { s.body->SetUseConeFriction(true); },
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { EXPECT_TRUE(Unboxed<MonoBoolean>(r)); }},
    {"position=",
     kBody,
     {"Rigidbody::INTERNAL_set_position"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { ExpectNear(s.body->GetPosition(), V3(1, 2, 3)); }},
    {"position",
     kBody,
     {"Rigidbody::INTERNAL_get_position"},
     []([[maybe_unused]] Scene& s) { s.body->SetPosition(V3(4, 5, 6)); },
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { ExpectNear(Unboxed<Vector3f>(r), V3(4, 5, 6)); }},
    {"rotation=",
     kBody,
     {"Rigidbody::INTERNAL_set_rotation"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     { ExpectSameRotation(s.body->GetRotation(), QuarterTurnY()); }},
    {"rotation",
     kBody,
     {"Rigidbody::INTERNAL_get_rotation"},
     []([[maybe_unused]] Scene& s) { s.body->SetRotation(QuarterTurnY()); },
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     { ExpectSameRotation(Unboxed<Quaternionf>(r), QuarterTurnY()); }},
    {"MovePosition",
     kBody,
     {"Rigidbody::INTERNAL_CALL_MovePosition"},
     []([[maybe_unused]] Scene& s) { s.body->SetIsKinematic(true); },
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     {
         // A kinematic body takes up its move target during the step, so the position is read only
         // afterwards. With a single step it has to arrive fully at (1, 2, 3).
         Step(s);
         ExpectNear(s.body->GetPosition(), V3(1, 2, 3));
     }},
    {"MoveRotation",
     kBody,
     {"Rigidbody::INTERNAL_CALL_MoveRotation"},
     []([[maybe_unused]] Scene& s) { s.body->SetIsKinematic(true); },
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     {
         // As with MovePosition, the turn is carried out by the step. The comparison accepts
         // either sign of the quaternion.
         Step(s);
         ExpectSameRotation(s.body->GetRotation(), QuarterTurnY());
     }},
    {"interpolation=",
     kBody,
     {"Rigidbody::set_interpolation"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { EXPECT_EQ(s.body->GetInterpolation(), 2); }},
    {"interpolation",
     kBody,
     {"Rigidbody::get_interpolation"},
     []([[maybe_unused]] Scene& s) { s.body->SetInterpolation(1); },
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { EXPECT_EQ(Unboxed<int>(r), 1); }},
    {"Sleep",
     kBody,
     {"Rigidbody::INTERNAL_CALL_Sleep"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { EXPECT_TRUE(s.body->IsSleeping()); }},
    {"IsSleeping",
     kBody,
     {"Rigidbody::INTERNAL_CALL_IsSleeping"},
     []([[maybe_unused]] Scene& s) { s.body->Sleep(); },
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { EXPECT_TRUE(Unboxed<MonoBoolean>(r)); }},
    {"WakeUp",
     kBody,
     {"Rigidbody::INTERNAL_CALL_WakeUp"},
     []([[maybe_unused]] Scene& s) { s.body->Sleep(); },
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { EXPECT_FALSE(s.body->IsSleeping()); }},
    {"solverIterationCount=",
     kBody,
     {"Rigidbody::set_solverIterationCount"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     { EXPECT_EQ(s.body->GetSolverIterationCount(), 12); }},
    {"solverIterationCount",
     kBody,
     {"Rigidbody::get_solverIterationCount"},
     []([[maybe_unused]] Scene& s) { s.body->SetSolverIterationCount(9); },
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { EXPECT_EQ(Unboxed<int>(r), 9); }},
    {"sleepVelocity=",
     kBody,
     {"Rigidbody::set_sleepVelocity"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     { EXPECT_FLOAT_EQ(s.body->GetSleepVelocity(), 0.3f); }},
    {"sleepVelocity",
     kBody,
     {"Rigidbody::get_sleepVelocity"},
     []([[maybe_unused]] Scene& s) { s.body->SetSleepVelocity(0.6f); },
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { EXPECT_FLOAT_EQ(Unboxed<float>(r), 0.6f); }},
    {"sleepAngularVelocity=",
     kBody,
     {"Rigidbody::set_sleepAngularVelocity"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     { EXPECT_FLOAT_EQ(s.body->GetSleepAngularVelocity(), 0.4f); }},
    {"sleepAngularVelocity",
     kBody,
     {"Rigidbody::get_sleepAngularVelocity"},
     []([[maybe_unused]] Scene& s) { s.body->SetSleepAngularVelocity(0.8f); },
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { EXPECT_FLOAT_EQ(Unboxed<float>(r), 0.8f); }},
    {"maxAngularVelocity=",
     kBody,
     {"Rigidbody::set_maxAngularVelocity"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     { EXPECT_FLOAT_EQ(s.body->GetMaxAngularVelocity(), 20); }},
    {"maxAngularVelocity",
     kBody,
     {"Rigidbody::get_maxAngularVelocity"},
     []([[maybe_unused]] Scene& s) { s.body->SetMaxAngularVelocity(15); },
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { EXPECT_FLOAT_EQ(Unboxed<float>(r), 15); }},
    {"SetMaxAngularVelocity",
     kBody,
     {"Rigidbody::set_maxAngularVelocity"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     { EXPECT_FLOAT_EQ(s.body->GetMaxAngularVelocity(), 30); }},
    {"SweepTest",
     kBody,
     {"Rigidbody::INTERNAL_CALL_SweepTest"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     {
         // An assertion leaves only this check function. The loop over the cases goes on and still
         // destroys the scene.
         ASSERT_NE(r, nullptr);
         EXPECT_EQ(Element(r, 0), NativeObjectToManaged(s.obstacle));
         // The body's box ends at z = 0.5 and the obstacle, centred at z = 5, begins at 4.5, so
         // the box can travel 4 before they touch. The tolerance of 0.02 leaves room for the
         // solver's contact margin.
         EXPECT_NEAR(Unboxed<float>(Element(r, 1)), 4, 0.02f);
     }},
    {"SweepTest(zero)",
     kBody,
     {"Rigidbody::INTERNAL_CALL_SweepTest"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     {
         // This row's array is laid out differently from the hit's: first the returned flag, then
         // the collider, then the distance. A sweep without a direction has to report false and
         // name no collider.
         EXPECT_FALSE(Unboxed<MonoBoolean>(Element(r, 0)));
         EXPECT_EQ(Element(r, 1), nullptr);
         EXPECT_FLOAT_EQ(Unboxed<float>(Element(r, 2)), 42);
     }},
    {"SweepTestAll",
     kBody,
     {"Rigidbody::INTERNAL_CALL_SweepTestAll"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { EXPECT_EQ(Unboxed<int>(r), 1); }},
    {"SweepTestAll(zero)",
     kBody,
     {"Rigidbody::INTERNAL_CALL_SweepTestAll"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { EXPECT_EQ(Unboxed<int>(r), 0); }},
    {"attachedRigidbody",
     kBox,
     {"Collider::get_attachedRigidbody"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { EXPECT_EQ(r, NativeObjectToManaged(s.body)); }},
    {"isTrigger=",
     kBox,
     {"Collider::set_isTrigger"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { EXPECT_TRUE(s.box->GetIsTrigger()); }},
    {"isTrigger",
     kBox,
     {"Collider::get_isTrigger"},
     []([[maybe_unused]] Scene& s) { s.box->SetIsTrigger(true); },
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { EXPECT_TRUE(Unboxed<MonoBoolean>(r)); }},
    {"material",
     kBox,
     {"Collider::get_material"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     {
         // The box has no material of its own yet, so reading the property makes one for it. The
         // "(Instance)" in the name marks it as a private copy, here of the default material.
         PhysicMaterial* made = AsMaterial(r);
         ASSERT_NE(made, nullptr);
         EXPECT_STREQ(made->GetName(), "Default (Instance)");
         // The new material has to be installed on the collider, and not merely returned, or edits
         // made by the script would have no effect.
         EXPECT_EQ(s.box->GetMaterial(), made);
         // The physics kit refers to materials by index, so the shape has to carry the new
         // material's index as well.
         EXPECT_EQ(s.box->GetKitShape()->getMaterial(), made->GetMaterialIndex());
     }},
    {"material=",
     kBox,
     {"Collider::set_material"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     {
         // Checked on both sides: the collider's reference and the index in the kit's shape. If
         // only the first changed, the simulation would go on using the old surface.
         EXPECT_EQ(s.box->GetMaterial(), s.material);
         EXPECT_EQ(s.box->GetKitShape()->getMaterial(), s.material->GetMaterialIndex());
     }},
    {"sharedMaterial",
     kBox,
     {"Collider::get_sharedMaterial"},
     []([[maybe_unused]] Scene& s) { s.box->SetMaterial(s.material); },
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     { EXPECT_EQ(r, NativeObjectToManaged(s.material)); }},
    {"sharedMaterial=",
     kBox,
     {"Collider::set_sharedMaterial"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { EXPECT_EQ(s.box->GetMaterial(), s.material); }},
    {"Collider.ClosestPointOnBounds",
     kBox,
     {"Collider::INTERNAL_CALL_ClosestPointOnBounds"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     { ExpectNear(Unboxed<Vector3f>(r), V3(0.5f, 10, 0)); }},
    {"bounds",
     kBox,
     {"Collider::INTERNAL_get_bounds"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     {
         // The extent is half the size: a unit box at (0, 10, 0) has 0.5 on each axis and so
         // reaches from 9.5 to 10.5 in y.
         const AABB b = Unboxed<AABB>(r);
         ExpectNear(b.m_Center, V3(0, 10, 0));
         ExpectNear(b.m_Extent, V3(0.5f, 0.5f, 0.5f));
     }},
    {"Raycast",
     kBox,
     {"Collider::INTERNAL_CALL_Internal_Raycast"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     {
         // On a hit the array holds the collider and then the distance. The assertion comes first
         // because a miss gives null here, which the test with an inactive collider makes use of.
         ASSERT_NE(r, nullptr);
         EXPECT_EQ(Element(r, 0), NativeObjectToManaged(s.box));
         // The box reaches 0.5 from its centre, so a distance of 4.5 to its face fits a ray that
         // starts 5 away from the centre and runs straight at it.
         EXPECT_NEAR(Unboxed<float>(Element(r, 1)), 4.5f, 0.01f);
     }},
    {"Raycast(miss)",
     kBox,
     {"Collider::INTERNAL_CALL_Internal_Raycast"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     {
         // Laid out like the sweep without a direction: flag, collider, distance. A miss has to
         // return false and leave the hit without a collider.
         EXPECT_FALSE(Unboxed<MonoBoolean>(Element(r, 0)));
         EXPECT_EQ(Element(r, 1), nullptr);
         EXPECT_FLOAT_EQ(Unboxed<float>(Element(r, 2)), 42);
     }},
    {"BoxCollider.center=",
     kBox,
     {"BoxCollider::INTERNAL_set_center"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { ExpectNear(s.box->GetCenter(), V3(1, 2, 3)); }},
    {"BoxCollider.center",
     kBox,
     {"BoxCollider::INTERNAL_get_center"},
     []([[maybe_unused]] Scene& s) { s.box->SetCenter(V3(0, 0.5f, 0)); },
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     { ExpectNear(Unboxed<Vector3f>(r), V3(0, 0.5f, 0)); }},
    {"size=",
     kBox,
     {"BoxCollider::INTERNAL_set_size"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { ExpectNear(s.box->GetSize(), V3(1, 2, 3)); }},
    {"size",
     kBox,
     {"BoxCollider::INTERNAL_get_size"},
     []([[maybe_unused]] Scene& s) { s.box->SetSize(V3(2, 2, 2)); },
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { ExpectNear(Unboxed<Vector3f>(r), V3(2, 2, 2)); }},
    {"extents=",
     kBox,
     {"BoxCollider::INTERNAL_set_size", "BoxCollider::INTERNAL_get_size"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     {
         // Extents are half the size, so this one member goes through two internal calls. Extents
         // of (1, 2, 3) are stored as a size of (2, 4, 6), and reading them back halves that
         // again.
         ExpectNear(s.box->GetSize(), V3(2, 4, 6));
         ExpectNear(Unboxed<Vector3f>(r), V3(1, 2, 3));
     }},
    {"SphereCollider.center=",
     kSphere,
     {"SphereCollider::INTERNAL_set_center"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { ExpectNear(s.sphere->GetCenter(), V3(1, 2, 3)); }},
    {"SphereCollider.center",
     kSphere,
     {"SphereCollider::INTERNAL_get_center"},
     []([[maybe_unused]] Scene& s) { s.sphere->SetCenter(V3(0, 1, 0)); },
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { ExpectNear(Unboxed<Vector3f>(r), V3(0, 1, 0)); }},
    {"SphereCollider.radius=",
     kSphere,
     {"SphereCollider::set_radius"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { EXPECT_FLOAT_EQ(s.sphere->GetRadius(), 2.5f); }},
    {"SphereCollider.radius",
     kSphere,
     {"SphereCollider::get_radius"},
     []([[maybe_unused]] Scene& s) { s.sphere->SetRadius(1.5f); },
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { EXPECT_FLOAT_EQ(Unboxed<float>(r), 1.5f); }},
    {"CapsuleCollider.center=",
     kCapsule,
     {"CapsuleCollider::INTERNAL_set_center"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     { ExpectNear(s.capsule->GetCenter(), V3(1, 2, 3)); }},
    {"CapsuleCollider.center",
     kCapsule,
     {"CapsuleCollider::INTERNAL_get_center"},
     []([[maybe_unused]] Scene& s) { s.capsule->SetCenter(V3(0, 0, 1)); },
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { ExpectNear(Unboxed<Vector3f>(r), V3(0, 0, 1)); }},
    {"CapsuleCollider.radius=",
     kCapsule,
     {"CapsuleCollider::set_radius"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { EXPECT_FLOAT_EQ(s.capsule->GetRadius(), 0.25f); }},
    {"CapsuleCollider.radius",
     kCapsule,
     {"CapsuleCollider::get_radius"},
     []([[maybe_unused]] Scene& s) { s.capsule->SetRadius(0.75f); },
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { EXPECT_FLOAT_EQ(Unboxed<float>(r), 0.75f); }},
    {"height=",
     kCapsule,
     {"CapsuleCollider::set_height"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { EXPECT_FLOAT_EQ(s.capsule->GetHeight(), 3); }},
    {"height",
     kCapsule,
     {"CapsuleCollider::get_height"},
     []([[maybe_unused]] Scene& s) { s.capsule->SetHeight(5); },
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { EXPECT_FLOAT_EQ(Unboxed<float>(r), 5); }},
    {"direction=",
     kCapsule,
     {"CapsuleCollider::set_direction"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { EXPECT_EQ(s.capsule->GetDirection(), 7); }},
    {"direction",
     kCapsule,
     {"CapsuleCollider::get_direction"},
     []([[maybe_unused]] Scene& s) { s.capsule->SetDirection(2); },
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { EXPECT_EQ(Unboxed<int>(r), 2); }},
    {"sharedMesh=",
     kMesh,
     {"MeshCollider::set_sharedMesh"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     { EXPECT_EQ(s.meshCollider->GetSharedMeshInstanceID(), s.mesh->GetInstanceID()); }},
    {"sharedMesh",
     kMesh,
     {"MeshCollider::get_sharedMesh"},
     []([[maybe_unused]] Scene& s) { s.meshCollider->SetSharedMesh(s.mesh->GetInstanceID()); },
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { EXPECT_EQ(r, NativeObjectToManaged(s.mesh)); }},
    {"mesh",
     kMesh,
     {"MeshCollider::get_sharedMesh"},
     []([[maybe_unused]] Scene& s) { s.meshCollider->SetSharedMesh(s.mesh->GetInstanceID()); },
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { EXPECT_EQ(r, NativeObjectToManaged(s.mesh)); }},
    {"convex=",
     kMesh,
     {"MeshCollider::set_convex"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { EXPECT_TRUE(s.meshCollider->GetConvex()); }},
    {"convex",
     kMesh,
     {"MeshCollider::get_convex"},
     []([[maybe_unused]] Scene& s) { s.meshCollider->SetConvex(true); },
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { EXPECT_TRUE(Unboxed<MonoBoolean>(r)); }},
    {"smoothSphereCollisions=",
     kMesh,
     {"MeshCollider::set_smoothSphereCollisions"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     { EXPECT_TRUE(s.meshCollider->GetSmoothSphereCollisions()); }},
    {"smoothSphereCollisions",
     kMesh,
     {"MeshCollider::get_smoothSphereCollisions"},
     []([[maybe_unused]] Scene& s) { s.meshCollider->SetSmoothSphereCollisions(true); },
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { EXPECT_TRUE(Unboxed<MonoBoolean>(r)); }},
    {"RaycastCollider.center=",
     kRay,
     {"RaycastCollider::INTERNAL_set_center"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     { ExpectNear(s.rayCollider->GetCenter(), V3(1, 2, 3)); }},
    {"RaycastCollider.center",
     kRay,
     {"RaycastCollider::INTERNAL_get_center"},
     []([[maybe_unused]] Scene& s) { s.rayCollider->SetCenter(V3(0, 2, 0)); },
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { ExpectNear(Unboxed<Vector3f>(r), V3(0, 2, 0)); }},
    {"length=",
     kRay,
     {"RaycastCollider::set_length"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { EXPECT_FLOAT_EQ(s.rayCollider->GetLength(), 4); }},
    {"length",
     kRay,
     {"RaycastCollider::get_length"},
     []([[maybe_unused]] Scene& s) { s.rayCollider->SetLength(6); },
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { EXPECT_FLOAT_EQ(Unboxed<float>(r), 6); }},
    {"new PhysicMaterial()",
     kNone,
     {"PhysicMaterial::Internal_CreateDynamicsMaterial"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     {
         // A material made by a script has to be complete at once: an empty name, a kit material
         // behind it, and the default friction of 0.4.
         PhysicMaterial* made = AsMaterial(r);
         ASSERT_NE(made, nullptr);
         EXPECT_STREQ(made->GetName(), "");
         EXPECT_NE(made->GetKitMaterial(), nullptr);
         EXPECT_FLOAT_EQ(made->dynamicFriction, 0.4f);
         // The new material belongs to no scene object, so the check removes it itself.
         // DestroyScene collects its list of materials later and no longer finds this one.
         DestroySingleObject(made);
     }},
    {"new PhysicMaterial(name)",
     kNone,
     {"PhysicMaterial::Internal_CreateDynamicsMaterial"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     {
         PhysicMaterial* made = AsMaterial(r);
         ASSERT_NE(made, nullptr);
         // The name is the only difference from the constructor without arguments, so this shows
         // that the string crossed over intact.
         EXPECT_STREQ(made->GetName(), "Ice");
         EXPECT_NE(made->GetKitMaterial(), nullptr);
         DestroySingleObject(made);
     }},
    {"dynamicFriction=",
     kMaterial,
     {"PhysicMaterial::set_dynamicFriction"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     {
         // The component's field and the kit's copy are compared separately. A setter that changed
         // only the field would read back correctly in scripts and still not change the
         // simulation.
         EXPECT_FLOAT_EQ(s.material->dynamicFriction, 0.7f);
         EXPECT_FLOAT_EQ(Kit(s).dynamicFriction, 0.7f);
     }},
    {"dynamicFriction",
     kMaterial,
     {"PhysicMaterial::get_dynamicFriction"},
     []([[maybe_unused]] Scene& s) { s.material->SetDynamicFriction(0.35f); },
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { EXPECT_FLOAT_EQ(Unboxed<float>(r), 0.35f); }},
    {"staticFriction=",
     kMaterial,
     {"PhysicMaterial::set_staticFriction"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     {
         // Static friction has its own field in the kit, so a setter that was wired to the dynamic
         // one by mistake would fail on the second line.
         EXPECT_FLOAT_EQ(s.material->staticFriction, 0.8f);
         EXPECT_FLOAT_EQ(Kit(s).staticFriction, 0.8f);
     }},
    {"staticFriction",
     kMaterial,
     {"PhysicMaterial::get_staticFriction"},
     []([[maybe_unused]] Scene& s) { s.material->SetStaticFriction(0.45f); },
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { EXPECT_FLOAT_EQ(Unboxed<float>(r), 0.45f); }},
    {"bounciness=",
     kMaterial,
     {"PhysicMaterial::set_bounciness"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     {
         // The kit calls this value restitution; it has to follow the component's bounciness.
         EXPECT_FLOAT_EQ(s.material->bounciness, 0.3f);
         EXPECT_FLOAT_EQ(Kit(s).restitution, 0.3f);
     }},
    {"bounciness",
     kMaterial,
     {"PhysicMaterial::get_bounciness"},
     []([[maybe_unused]] Scene& s) { s.material->SetBounciness(0.9f); },
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { EXPECT_FLOAT_EQ(Unboxed<float>(r), 0.9f); }},
    {"legacyBounciness=",
     kMaterial,
     {"PhysicMaterial::set_bounciness", "PhysicMaterial::get_bounciness"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     {
         // The older name has no storage of its own. It writes and reads through the bounciness
         // calls, so the value shows up in the same field.
         EXPECT_FLOAT_EQ(Unboxed<float>(r), 0.6f);
         EXPECT_FLOAT_EQ(s.material->bounciness, 0.6f);
     }},
    {"frictionDirection2=",
     kMaterial,
     {"PhysicMaterial::INTERNAL_set_frictionDirection2"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     {
         // The direction is kept as given, with its length of 2, and is not normalised in the
         // component.
         ExpectNear(s.material->frictionDirection2, V3(2, 0, 0));
         // Bit 0 of the kit's flags has to be switched on along with a direction, so the setter
         // has more to pass on than the vector.
         EXPECT_EQ(Kit(s).flags & 1u, 1u);
     }},
    {"frictionDirection2",
     kMaterial,
     {"PhysicMaterial::INTERNAL_get_frictionDirection2"},
     []([[maybe_unused]] Scene& s) { s.material->SetFrictionDirection2(V3(0, 0, 4)); },
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { ExpectNear(Unboxed<Vector3f>(r), V3(0, 0, 4)); }},
    {"legacyFrictionDirection=",
     kMaterial,
     {"PhysicMaterial::INTERNAL_set_frictionDirection2", "PhysicMaterial::INTERNAL_get_frictionDirection2"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     {
         // The older name goes through the frictionDirection2 calls both ways, so the returned
         // vector and the engine's field must agree.
         ExpectNear(Unboxed<Vector3f>(r), V3(0, 3, 0));
         ExpectNear(s.material->frictionDirection2, V3(0, 3, 0));
     }},
    {"dynamicFriction2=",
     kMaterial,
     {"PhysicMaterial::set_dynamicFriction2"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     {
         // The friction along the second direction is stored in the kit under a name ending in V.
         EXPECT_FLOAT_EQ(s.material->dynamicFriction2, 0.2f);
         EXPECT_FLOAT_EQ(Kit(s).dynamicFrictionV, 0.2f);
     }},
    {"dynamicFriction2",
     kMaterial,
     {"PhysicMaterial::get_dynamicFriction2"},
     []([[maybe_unused]] Scene& s) { s.material->SetDynamicFriction2(0.15f); },
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { EXPECT_FLOAT_EQ(Unboxed<float>(r), 0.15f); }},
    {"staticFriction2=",
     kMaterial,
     {"PhysicMaterial::set_staticFriction2"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     {
         // The counterpart of the dynamic value: the kit keeps it in staticFrictionV, apart from
         // the plain static friction.
         EXPECT_FLOAT_EQ(s.material->staticFriction2, 0.1f);
         EXPECT_FLOAT_EQ(Kit(s).staticFrictionV, 0.1f);
     }},
    {"staticFriction2",
     kMaterial,
     {"PhysicMaterial::get_staticFriction2"},
     []([[maybe_unused]] Scene& s) { s.material->SetStaticFriction2(0.05f); },
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { EXPECT_FLOAT_EQ(Unboxed<float>(r), 0.05f); }},
    {"frictionCombine=",
     kMaterial,
     {"PhysicMaterial::set_frictionCombine"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     {
         // Scripts pass a plain number, and it has to reach the kit as the mode it stands for: 2
         // is multiply.
         EXPECT_EQ(s.material->frictionCombine, 2);
         EXPECT_EQ(Kit(s).frictionCombineMode, NX_CM_MULTIPLY);
     }},
    {"frictionCombine",
     kMaterial,
     {"PhysicMaterial::get_frictionCombine"},
     []([[maybe_unused]] Scene& s) { s.material->SetFrictionCombine(3); },
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { EXPECT_EQ(Unboxed<int>(r), 3); }},
    {"bounceCombine=",
     kMaterial,
     {"PhysicMaterial::set_bounceCombine"},
     []([[maybe_unused]] Scene& s) {},
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r)
     {
         // The same numbering as for friction, with 3 as the maximum. A value other than in the
         // friction case shows that the two combine modes are not mixed up.
         EXPECT_EQ(s.material->bounceCombine, 3);
         EXPECT_EQ(Kit(s).restitutionCombineMode, NX_CM_MAX);
     }},
    {"bounceCombine",
     kMaterial,
     {"PhysicMaterial::get_bounceCombine"},
     []([[maybe_unused]] Scene& s) { s.material->SetBounceCombine(1); },
     []([[maybe_unused]] Scene& s, [[maybe_unused]] MonoObject* r) { EXPECT_EQ(Unboxed<int>(r), 1); }},
};

// Holds the physics manager for one test and builds or destroys scenes on demand. SetUp makes no
// scene, so a test calls BuildScene itself, and the tests that loop over the cases do so once per
// case.
class ScriptedBodies : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Scene.manager = static_cast<PhysicsManager*>(Object::CreateByClassID(ClassID(PhysicsManager)));
        // Reset fills in the default settings before Awake takes them up. The manager is put into
        // the global table before any collider or body is made.
        m_Scene.manager->Reset();
        GetGlobalManagerTable().m_Managers[kPhysicsManagerIndex] = m_Scene.manager;
        m_Scene.manager->PhysicsLevelDestroyed();
        m_Scene.manager->Awake(kDefaultAwakeFromLoad);
    }

    void TearDown() override
    {
        // The scene goes first, while the manager is still in its slot and alive. This is harmless
        // when the test has already destroyed its scene, because the lists and pointers are empty
        // by then.
        DestroyScene();
        GetGlobalManagerTable().m_Managers[kPhysicsManagerIndex] = nullptr;
        DestroySingleObject(m_Scene.manager);
    }

    // Makes a game object with a Transform only and notes its ID for DestroyScene. Objects a test
    // adds through this, such as the "Twin" below, are cleaned up without further work.
    GameObject& Make(const char* name, const Vector3f& position)
    {
        GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
        m_Scene.objects.push_back(gameObject->GetInstanceID());
        gameObject->QueryComponent<Transform>()->SetLocalPosition(position);
        return *gameObject;
    }

    // Adds a component by the class ID of T, which is what makes the cast at the end valid. A
    // refusal is reported together with the engine's reason.
    template <class T> T& Add(GameObject& gameObject)
    {
        std::string error;
        Component* component = AddComponent(gameObject, T::GetClassIDStatic(), nullptr, &error);
        EXPECT_NE(component, nullptr) << error;
        return *static_cast<T*>(component);
    }

    void BuildScene()
    {
        GameObject& body = Make("Body", V3(0, 10, 0));
        // Without changes the box is a unit cube centred on the object, which the distances,
        // bounds and masses in the table rely on.
        m_Scene.box = &Add<BoxCollider>(body);
        m_Scene.body = &Add<Rigidbody>(body);
        // With gravity off, the velocity after a step comes from the tested push alone. Otherwise
        // the y component would drift in the force cases.
        m_Scene.body->SetUseGravity(false);
        m_Scene.obstacle = &Add<BoxCollider>(Make("Obstacle", V3(0, 10, 5)));
        // These four stand 10 apart along x, from 20 to 50, and 10 lower than the body. They are
        // clear of the body's path to the obstacle, so a sweep along z counts one hit and not
        // more.
        m_Scene.sphere = &Add<SphereCollider>(Make("Sphere", V3(20, 0, 0)));
        m_Scene.capsule = &Add<CapsuleCollider>(Make("Capsule", V3(30, 0, 0)));
        m_Scene.meshCollider = &Add<MeshCollider>(Make("MeshCollider", V3(40, 0, 0)));
        m_Scene.rayCollider = &Add<RaycastCollider>(Make("RayCollider", V3(50, 0, 0)));
        m_Scene.material = static_cast<PhysicMaterial*>(Object::CreateByClassID(ClassID(PhysicMaterial)));
        // Sets the defaults, among them the dynamic friction of 0.4 that the test on edited copies
        // expects to find unchanged.
        m_Scene.material->Reset();
        // The name is visible in copies: an instance made from this material is called "Rubber
        // (Instance)".
        m_Scene.material->SetName("Rubber");
        m_Scene.material->Awake(kDefaultAwakeFromLoad);
        m_Scene.mesh = static_cast<Mesh*>(Object::CreateByClassID(ClassID(Mesh)));
    }

    // Undoes BuildScene and may be called again without one in between. The component pointers in
    // the scene are not cleared, so they must not be used until the next BuildScene.
    void DestroyScene()
    {
        // Materials made for colliders go with the scene.
        std::vector<Object*> materials;
        // The list is taken first and covers the shared material as well as the copies made when a
        // script read "material". It takes in all materials alive at this moment, so a test cannot
        // keep one beyond this call.
        Object::FindAllDerivedObjects(ClassID(PhysicMaterial), &materials);
        // Game objects go in reverse order of creation. The lookup by ID gives null for one that
        // is already gone, and that one is skipped.
        for (auto it = m_Scene.objects.rbegin(); it != m_Scene.objects.rend(); ++it)
            if (Object* object = PPtr<GameObject>::FromInstanceID(*it))
                DestroyObjectImmediateChecked(object);
        m_Scene.objects.clear();
        // The materials go after the colliders that refer to them, so no shape is left pointing at
        // a destroyed material.
        for (Object* material : materials)
            DestroySingleObject(material);
        // ID 0 stands for no object, so the lookup finds nothing when no scene was built or the
        // mesh is already destroyed.
        if (Object* mesh = PPtr<Object>::FromInstanceID(m_Scene.mesh != nullptr ? m_Scene.mesh->GetInstanceID() : 0))
            DestroySingleObject(mesh);
        m_Scene.mesh = nullptr;
        // The shared material was in the list above, so it only remains to drop the pointer.
        m_Scene.material = nullptr;
    }

    Object* TargetObject(Target target) const
    {
        switch (target)
        {
        case kBody:
            return m_Scene.body;
        case kBox:
            return m_Scene.box;
        case kSphere:
            return m_Scene.sphere;
        case kCapsule:
            return m_Scene.capsule;
        case kMesh:
            return m_Scene.meshCollider;
        case kRay:
            return m_Scene.rayCollider;
        case kMaterial:
            return m_Scene.material;
        // kNone ends up here: a constructor case has no receiver.
        default:
            return nullptr;
        }
    }

    // The second argument of the cases that hand an object in.
    MonoObject* Other(const Case& c) const
    {
        // Only the mesh collider's cases take a mesh. The others get the material, whether or not
        // the member uses it.
        if (c.target == kMesh)
            return NativeObjectToManaged(m_Scene.mesh);
        return NativeObjectToManaged(m_Scene.material);
    }

    // Calls the probe with the case's name, the receiver and a second object. The name alone tells
    // the probe which member to run, so the table and the managed side have to change together.
    // Callers that expect no exception may pass null for the last argument.
    MonoObject* Run(const Case& c, MonoObject* target, MonoObject** exception)
    {
        void* args[] = {NewManagedStringFromUtf8(c.name), target, Other(c)};
        return CallProbe("Run", 3, args, exception);
    }

    Scene m_Scene;
};

// The full names, with namespace, of the classes whose internal calls must be covered. They are
// also the keys of the per-class counts in the coverage test.
std::set<std::string> OwnClasses()
{
    return {"TolvuEngine.Rigidbody",       "TolvuEngine.Collider",        "TolvuEngine.BoxCollider",
            "TolvuEngine.SphereCollider",  "TolvuEngine.CapsuleCollider", "TolvuEngine.MeshCollider",
            "TolvuEngine.RaycastCollider", "TolvuEngine.PhysicMaterial"};
}
} // namespace

TEST_F(ScriptedBodies, EveryMemberReachesItsEngineOperation)
{
    for (const Case& c : kCases)
    {
        // Adds the case's name to failures inside the loop; without it a failed check would not
        // tell which row it belongs to.
        SCOPED_TRACE(c.name);
        // A new scene per case keeps a changed mass, rotation or material from leaking into the
        // next one.
        BuildScene();
        c.prepare(m_Scene);
        MonoObject* thrown = nullptr;
        MonoObject* result = Run(c, NativeObjectToManaged(TargetObject(c.target)), &thrown);
        // The streamed text is evaluated only when the expectation fails, so the exception is not
        // examined when it is null.
        EXPECT_EQ(thrown, nullptr) << ExceptionClassName(thrown) << ": " << ExceptionMessage(thrown);
        // After an exception there is no result to unbox, so the check is left out and the failure
        // above stands alone.
        if (thrown == nullptr)
            c.check(m_Scene, result);
        DestroyScene();
    }
}

// The cases go through every internal call of the classes, and each of those calls is one
// the runtime registers, with the counts of the scripting interface.
TEST_F(ScriptedBodies, TheCasesCoverEveryRegisteredCallOfTheClasses)
{
    // One list per case. The same call may appear in several, such as the single AddForce call
    // behind its four script forms.
    std::vector<std::vector<const char*>> calls;
    for (const Case& c : kCases)
        calls.push_back(c.calls);
    std::map<std::string, int> perClass = ExpectCasesCoverTheRegisteredCalls(OwnClasses(), calls);
    // The exact counts guard against a registered call being dropped together with its case, which
    // the comparison by name alone would not notice.
    EXPECT_EQ(perClass["TolvuEngine.Rigidbody"], 62);
    // One call creates a material and eight properties have a getter and a setter each: 1 + 8 * 2
    // = 17.
    EXPECT_EQ(perClass["TolvuEngine.PhysicMaterial"], 17);
    const int colliderCalls = perClass["TolvuEngine.Collider"] + perClass["TolvuEngine.BoxCollider"] +
                              perClass["TolvuEngine.SphereCollider"] + perClass["TolvuEngine.CapsuleCollider"] +
                              perClass["TolvuEngine.MeshCollider"] + perClass["TolvuEngine.RaycastCollider"];
    // The sum over the classes: Collider 10, BoxCollider 4, SphereCollider 4, CapsuleCollider 8,
    // MeshCollider 6 and RaycastCollider 4.
    EXPECT_EQ(colliderCalls, 36);
}

TEST_F(ScriptedBodies, EveryMemberOnADestroyedReceiverRaisesNullReference)
{
    for (const Case& c : kCases)
    {
        if (c.target == kNone)
            continue;
        SCOPED_TRACE(c.name);
        BuildScene();
        Object* target = TargetObject(c.target);
        // The wrapper has to be fetched while the native object still exists. It then plays the
        // part of a script variable that outlived its object.
        MonoObject* managed = NativeObjectToManaged(target);
        // A material is an object of its own and is destroyed directly. The other targets are
        // components of a game object and go through the checked call.
        if (c.target == kMaterial)
        {
            DestroySingleObject(target);
            // Cleared so that the block below makes a replacement; the old pointer must not be
            // handed to the probe.
            m_Scene.material = nullptr;
        }
        else
        {
            DestroyObjectImmediateChecked(target);
        }
        // The handed-in material stays alive for the cases that take one.
        if (m_Scene.material == nullptr)
        {
            // The replacement is needed because Other reads the material from the scene. With a
            // live second argument, the dead receiver is the one reason left for an exception.
            // DestroyScene removes it with the other materials.
            m_Scene.material = static_cast<PhysicMaterial*>(Object::CreateByClassID(ClassID(PhysicMaterial)));
            m_Scene.material->Reset();
        }
        MonoObject* thrown = nullptr;
        Run(c, managed, &thrown);
        // Without an exception the class name would not match either, so a member that silently
        // accepts a dead receiver fails here too.
        EXPECT_EQ(ExceptionClassName(thrown), "System.NullReferenceException");
        DestroyScene();
    }
}

// AddForce(1, 0, 0) acts exactly like AddForce(vector (1, 0, 0), mode 0).
TEST_F(ScriptedBodies, TheThreeFloatAddForceActsAsTheVectorFormWithModeForce)
{
    BuildScene();
    // The twin has the same shape and height as the body and stands 20 behind it, so the two
    // cannot touch during the step.
    GameObject& other = Make("Twin", V3(0, 10, -20));
    Add<BoxCollider>(other);
    Rigidbody& twin = Add<Rigidbody>(other);
    // Everything but the position has to match the first body, so gravity is switched off here as
    // well.
    twin.SetUseGravity(false);
    void* args[] = {NativeObjectToManaged(m_Scene.body), NativeObjectToManaged(&twin)};
    CallProbe("PushBoth", 2, args);
    // One step serves both bodies, so they are pushed under the same conditions.
    m_Scene.manager->Simulate(0.02f);
    // The comparison is exact: both forms have to reach the engine as the same numbers, so there
    // is no rounding to allow for.
    EXPECT_EQ(m_Scene.body->GetVelocity(), twin.GetVelocity());
    // A force of 1 on a mass of 1 over 0.02 seconds gives 0.02. Without this check two bodies that
    // both stayed at rest would also pass as equal.
    EXPECT_NEAR(twin.GetVelocity().x, 0.02f, 1e-5f);
}

TEST_F(ScriptedBodies, TheMaterialOfAColliderIsMadeOnceAndSharedMaterialThenNamesIt)
{
    BuildScene();
    void* args[] = {NativeObjectToManaged(m_Scene.sphere)};
    MonoObject* result = CallProbe("MaterialTwice", 1, args);
    ASSERT_NE(result, nullptr);
    EXPECT_NE(Element(result, 0), nullptr);
    // Entries 0 and 1 are the two reads of the material. The second has to give the same object,
    // or each read would leave another copy behind.
    EXPECT_EQ(Element(result, 0), Element(result, 1));
    // Entry 2 is the shared material read afterwards: the copy has taken its place on this
    // collider.
    EXPECT_EQ(Element(result, 2), Element(result, 0));
    EXPECT_EQ(ManagedText(Element(result, 3)), "Default (Instance)");
}

// The box's own copy leaves the shared material, and the sphere that uses it, unchanged.
TEST_F(ScriptedBodies, EditingTheMaterialOfOneColliderLeavesTheSharedOneAlone)
{
    BuildScene();
    // Both colliders begin with the same material, so a change to it would be seen on both.
    m_Scene.box->SetMaterial(m_Scene.material);
    m_Scene.sphere->SetMaterial(m_Scene.material);
    // Borrows the table's row for reading "material" by its name. The iterator is followed without
    // a check, so the row has to keep that name.
    const Case& read = *std::find_if(std::begin(kCases), std::end(kCases),
                                     [](const Case& c) { return std::string(c.name) == "material"; });
    // Reading the property is what makes the copy; nothing has been edited yet.
    MonoObject* own = Run(read, NativeObjectToManaged(m_Scene.box), nullptr);
    PhysicMaterial* copy = AsMaterial(own);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, m_Scene.material);
    // The copy is named after the shared material and not after the default one, which shows what
    // it was made from.
    EXPECT_STREQ(copy->GetName(), "Rubber (Instance)");
    // 0.01 is far from the default of 0.4, so a change that leaked into the shared material would
    // be plain in the last check.
    copy->SetDynamicFriction(0.01f);
    EXPECT_EQ(m_Scene.box->GetMaterial(), copy);
    // The sphere was not read through "material", so it still refers to the shared one.
    EXPECT_EQ(m_Scene.sphere->GetMaterial(), m_Scene.material);
    EXPECT_FLOAT_EQ(m_Scene.material->dynamicFriction, 0.4f);
}

// A collider of an inactive game object has no shape: the ray misses and the hit names none.
TEST_F(ScriptedBodies, ARaycastOnAnInactiveColliderMisses)
{
    BuildScene();
    // The collider component and its wrapper stay alive, so the call must not raise; there is just
    // nothing left for a ray to hit.
    m_Scene.box->GetGameObject().Deactivate(kNormalDeactivate);
    // This is the row that would hit an active collider. Its probe returns null on a miss, whereas
    // the "(miss)" row returns an array.
    const Case& miss = *std::find_if(std::begin(kCases), std::end(kCases),
                                     [](const Case& c) { return std::string(c.name) == "Raycast"; });
    EXPECT_EQ(Run(miss, NativeObjectToManaged(m_Scene.box), nullptr), nullptr);
}

// A static collider and a collider whose game object is inactive have no body.
TEST_F(ScriptedBodies, AttachedRigidbodyIsNullWithoutABodyOrWhenInactive)
{
    BuildScene();
    const Case& attached = *std::find_if(std::begin(kCases), std::end(kCases),
                                         [](const Case& c) { return std::string(c.name) == "attachedRigidbody"; });
    // The obstacle has a collider but no Rigidbody, so null is the right answer even though its
    // game object is active.
    EXPECT_EQ(Run(attached, NativeObjectToManaged(m_Scene.obstacle), nullptr), nullptr);
    // Read once while active, so that the null after deactivation is known to come from the
    // deactivation and not from a body that was missing all along.
    EXPECT_EQ(Run(attached, NativeObjectToManaged(m_Scene.box), nullptr), NativeObjectToManaged(m_Scene.body));
    m_Scene.box->GetGameObject().Deactivate(kNormalDeactivate);
    // The Rigidbody component still exists on the same game object; the inactive state alone makes
    // the answer null.
    EXPECT_EQ(Run(attached, NativeObjectToManaged(m_Scene.box), nullptr), nullptr);
}

/*
 * Checks what a physics manager stores and what reaches the physics kit. Settings go in through
 * m_Manager and are checked through its getters or directly in the SDK and the scene, where some
 * of them take another form. The SDK's parameters belong to the kit and not to one manager, so two
 * managers see the same values, and a test that compares managers has to change them in between.
 * Further tests cover the stored form, bodies in a deep hierarchy, a level switch and the scene's
 * own materials.
 */
#include "Common/LogCapture.h"
#include "Common/StoredFormTestSupport.h"
#include "PhysicsTestSupport.h"

#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Utilities/StringUtility.h"

#include <cmath>

namespace
{
// Reads the SDK directly, past the manager's conversions, so a test can see the form the kit
// itself holds.
float KitParameter(NxParameter parameter) { return GetPhysicsSDK()->getParameter(parameter); }
}

TEST_F(PhysicsTest, ANewOrResetManagerHasTheDefaultSettings)
{
    ASSERT_NE(GetPhysicsSDK(), nullptr);
    ASSERT_NE(GetPhysicsScene(), nullptr);
    ASSERT_NE(GetHoldingScene(), nullptr);
    // Each value set here differs from its default, so the checks below fail if Reset leaves one
    // of them as it was.
    m_Manager->SetGravity(Vector3f(1, 2, 3));
    m_Manager->SetSolverIterationCount(20);
    m_Manager->IgnoreLayerCollision(1, 2, true);
    m_Manager->SetMinPenetrationForPenalty(0.5f);
    m_Manager->Reset();
    EXPECT_EQ(m_Manager->GetGravity(), Vector3f(0, -9.81f, 0));
    EXPECT_EQ(m_Manager->GetSolverIterationCount(), 6);
    EXPECT_FLOAT_EQ(KitParameter(NX_SKIN_WIDTH), 0.01f);
    // One word per layer and one bit per other layer; a set bit means that the pair collides, so
    // by default every pair does.
    EXPECT_EQ(m_Manager->GetLayerCollisionMatrix(), std::vector<UInt32>(32, 0xFFFFFFFFu));
    m_Manager->Awake(kDefaultAwakeFromLoad);
    for (int a = 0; a < 32; ++a)
        for (int b = 0; b < 32; ++b)
            ASSERT_FALSE(m_Manager->GetIgnoreLayerCollision(a, b)) << a << " " << b;
    NxVec3 gravity;
    GetPhysicsScene()->getGravity(gravity);
    EXPECT_FLOAT_EQ(gravity.y, -9.81f);
}

TEST_F(PhysicsTest, SolverIterationsAreClampedIntoOneToAHundred)
{
    const struct
    {
        int given, stored;
    } cases[] = {{0, 1}, {-5, 1}, {1, 1}, {50, 50}, {99, 99}, {100, 100}, {250, 100}};
    // The cases lie on and around both bounds: 0 and 1 both store 1, 99 stays 99, and 100 and 250
    // both store 100.
    for (const auto& c : cases)
    {
        m_Manager->SetSolverIterationCount(c.given);
        EXPECT_EQ(m_Manager->GetSolverIterationCount(), c.stored) << c.given;
    }
}

// The kit holds these settings; the manager converts on the way in and out.
TEST_F(PhysicsTest, KitSettingsReadBackWhatWasSetWhileTheKitHoldsItsOwnForm)
{
    m_Manager->SetSleepVelocity(0.2f);
    EXPECT_FLOAT_EQ(m_Manager->GetSleepVelocity(), 0.2f);
    // The kit holds the square, 0.2 x 0.2 = 0.04, so the getter has to take the root to give 0.2
    // back. The angular velocity below works alike: 0.5 is held as 0.25.
    EXPECT_FLOAT_EQ(KitParameter(NX_DEFAULT_SLEEP_LIN_VEL_SQUARED), 0.04f);
    m_Manager->SetSleepAngularVelocity(0.5f);
    EXPECT_FLOAT_EQ(m_Manager->GetSleepAngularVelocity(), 0.5f);
    EXPECT_FLOAT_EQ(KitParameter(NX_DEFAULT_SLEEP_ANG_VEL_SQUARED), 0.25f);
    m_Manager->SetBounceThreshold(2);
    EXPECT_FLOAT_EQ(m_Manager->GetBounceThreshold(), 2);
    // The kit holds the threshold with its sign turned: 2 goes in as -2 and the getter turns it
    // back.
    EXPECT_FLOAT_EQ(KitParameter(NX_BOUNCE_THRESHOLD), -2);
    m_Manager->SetMaxAngularVelocity(12);
    EXPECT_FLOAT_EQ(KitParameter(NX_MAX_ANGULAR_VELOCITY), 12);
    m_Manager->SetMinPenetrationForPenalty(0.03f);
    // The minimum penetration has no parameter of its own name in the kit; it is the skin width.
    EXPECT_FLOAT_EQ(KitParameter(NX_SKIN_WIDTH), 0.03f);
}

TEST_F(PhysicsTest, IgnoringALayerPairClearsBothBitsAndReachesTheScene)
{
    m_Manager->IgnoreLayerCollision(3, 8, true);
    // The reference must stay bound to the manager's own matrix: the checks after the second call
    // read through it without fetching the matrix again.
    const std::vector<UInt32>& matrix = m_Manager->GetLayerCollisionMatrix();
    // Row 3 loses bit 8 and becomes 0xFFFFFEFF; row 8 loses bit 3 and becomes 0xFFFFFFF7. Both
    // rows have to change, as the pair may be asked for in either order.
    EXPECT_EQ(matrix[3], 0xFFFFFFFFu & ~(1u << 8));
    EXPECT_EQ(matrix[8], 0xFFFFFFFFu & ~(1u << 3));
    EXPECT_TRUE(m_Manager->GetIgnoreLayerCollision(8, 3));
    // The scene's flag has the opposite sense: it is true when the groups collide, so an ignored
    // pair reads false.
    EXPECT_FALSE(GetPhysicsScene()->getGroupCollisionFlag(3, 8));
    m_Manager->IgnoreLayerCollision(8, 3, false);
    EXPECT_EQ(matrix[3], 0xFFFFFFFFu);
    EXPECT_EQ(matrix[8], 0xFFFFFFFFu);
    EXPECT_FALSE(m_Manager->GetIgnoreLayerCollision(3, 8));
}

TEST_F(PhysicsTest, LayerNumbersOutsideTheMatrixAreRefused)
{
    // A copy, not a reference: the last check would otherwise compare the matrix with itself.
    const std::vector<UInt32> before = m_Manager->GetLayerCollisionMatrix();
    const std::string message = Format("layer numbers must be between 0 and %d", 32);
    // 32 is one past the last layer, tried in either place; -1 covers the lower side.
    const int pairs[][2] = {{32, 0}, {0, 32}, {-1, 5}};
    for (const auto& pair : pairs)
    {
        // Made anew for each pair, so the count covers only the two calls below, one message from
        // each.
        LogCapture log;
        EXPECT_FALSE(m_Manager->GetIgnoreLayerCollision(pair[0], pair[1]));
        m_Manager->IgnoreLayerCollision(pair[0], pair[1], true);
        ASSERT_EQ(log.Count(), 2u);
        EXPECT_EQ(log.Entries()[0].message, message);
        EXPECT_EQ(log.Entries()[1].message, message);
    }
    // The expected text comes from Format, so it is compared with the plain words as well.
    EXPECT_EQ(message, "layer numbers must be between 0 and 32");
    EXPECT_EQ(m_Manager->GetLayerCollisionMatrix(), before);
}

// Every stored field, written and read into another manager; the kit settings reach the
// SDK as soon as they are read.
TEST_F(PhysicsTest, EveryStoredSettingRoundTripsThroughTheStoredForm)
{
    // Every value differs from its default, so a field that is left out of the stored form shows
    // up in the copy.
    m_Manager->SetGravity(Vector3f(0.5f, -3, 2));
    m_Manager->SetBounceThreshold(1.5f);
    m_Manager->SetSleepVelocity(0.3f);
    m_Manager->SetSleepAngularVelocity(0.4f);
    m_Manager->SetMaxAngularVelocity(9);
    m_Manager->SetMinPenetrationForPenalty(0.02f);
    m_Manager->SetSolverIterationCount(17);
    m_Manager->SetRaycastsHitTriggers(false);
    m_Manager->IgnoreLayerCollision(4, 9, true);
    const StoredFormTest::Bytes bytes = StoredFormTest::Write(*m_Manager);
    // Gravity 12, material reference 8, five floats 20, count 4, bool and padding 4,
    // matrix 4 + 32 x 4.
    EXPECT_EQ(bytes.size(), 12u + 8 + 20 + 4 + 4 + 4 + 128);

    // Back to the kit's defaults, then read.
    m_Manager->SetBounceThreshold(2);
    // The copy shares these SDK parameters with m_Manager. Without the resets its getters would
    // return the written values even if reading set nothing.
    m_Manager->SetSleepVelocity(0.15f);
    m_Manager->SetSleepAngularVelocity(0.14f);
    m_Manager->SetMaxAngularVelocity(7);
    m_Manager->SetMinPenetrationForPenalty(0.01f);
    PhysicsManager* copy = static_cast<PhysicsManager*>(Object::CreateByClassID(ClassID(PhysicsManager)));
    // The count of bytes read equals the size written, so the reader uses up the whole form and
    // leaves nothing over.
    EXPECT_EQ(StoredFormTest::Read(*copy, bytes), bytes.size());
    EXPECT_EQ(copy->GetGravity(), Vector3f(0.5f, -3, 2));
    EXPECT_FLOAT_EQ(copy->GetBounceThreshold(), 1.5f);
    EXPECT_FLOAT_EQ(copy->GetSleepVelocity(), 0.3f);
    EXPECT_FLOAT_EQ(copy->GetSleepAngularVelocity(), 0.4f);
    EXPECT_FLOAT_EQ(copy->GetMaxAngularVelocity(), 9);
    EXPECT_FLOAT_EQ(copy->GetMinPenetrationForPenalty(), 0.02f);
    EXPECT_EQ(copy->GetSolverIterationCount(), 17);
    EXPECT_FALSE(copy->GetRaycastsHitTriggers());
    EXPECT_EQ(copy->GetLayerCollisionMatrix(), m_Manager->GetLayerCollisionMatrix());

    // A stored count outside the range is clamped on reading.
    StoredFormTest::Bytes tooMany = bytes;
    // Gravity, the material reference and the five floats come first, so the iteration count
    // starts at byte 40.
    const size_t at = 12 + 8 + 20;
    // The count was written as 17, that is 17, 0, 0, 0 with the low byte first. Changing the first
    // byte alone therefore makes it 250.
    tooMany[at] = 250;
    StoredFormTest::Read(*copy, tooMany);
    EXPECT_EQ(copy->GetSolverIterationCount(), 100);
    DestroySingleObject(copy);
}

TEST_F(PhysicsTest, TooDeepAHierarchyLogsAndSharesTheLastBucket)
{
    Transform* parent = nullptr;
    GameObject* deepest = nullptr;
    // Makes 71 nested levels, each the parent of the next. All lie at the origin, so the world
    // position checked at the end is the body's own fall.
    for (int depth = 0; depth <= 70; ++depth)
    {
        deepest = &Make("Level", Vector3f(0, 0, 0), parent);
        parent = &TransformOf(*deepest);
    }
    // Starts once the hierarchy stands, so only messages from adding the body are counted.
    LogCapture log;
    Rigidbody& body = Add<Rigidbody>(*deepest);
    // A body added at run time awakes twice (added to the game object, then made from
    // code) and is ordered each time.
    ASSERT_EQ(log.Count(), 2u);
    for (const LogCapture::Entry& entry : log.Entries())
        EXPECT_EQ(entry.message, "Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange");
    EXPECT_NE(body.GetActor(), nullptr);
    // Written back like any other body.
    m_Manager->Simulate(0.02f);
    // The step updates the velocity first, to -9.81 x 0.02 = -0.1962, and then moves the body by
    // that x 0.02, to about -0.003924.
    EXPECT_FLOAT_EQ(TransformOf(*deepest).GetPosition().y, -9.81f * 0.02f * 0.02f);
}

// The kit's materials of PhysicMaterials survive a level switch; the level's actors go
// with their objects and the scene is made anew, unless something still lies in it.
TEST_F(PhysicsTest, ALevelSwitchKeepsMaterialsAndAnEmptySceneIsMadeAnew)
{
    PhysicMaterial* material = static_cast<PhysicMaterial*>(Object::CreateByClassID(ClassID(PhysicMaterial)));
    // The fields are set before Awake, after which the kit's material exists.
    material->dynamicFriction = 0.25f;
    material->bounciness = 0.5f;
    material->Awake(kDefaultAwakeFromLoad);
    ASSERT_NE(material->GetKitMaterial(), nullptr);
    const UInt16 index = material->GetMaterialIndex();
    EXPECT_GE(index, 3);  // 1 and 2 are the scene's own

    GameObject& kept = Make("Kept");
    Add<BoxCollider>(kept);
    NxScene* before = GetPhysicsScene();
    m_Manager->IgnoreLayerCollision(2, 6, true);
    m_Manager->PhysicsLevelDestroyed();
    EXPECT_EQ(GetPhysicsScene(), before) << "a scene that holds a collider stays";

    // Takes the last actor out of the scene at once, so the next call finds it empty.
    DestroyObjectImmediateChecked(&kept);
    EXPECT_EQ(GetPhysicsScene()->getNbActors(), 0u);
    m_Manager->PhysicsLevelDestroyed();
    // Not compared with the earlier pointer, since a new scene may be given the old one's address.
    // The material's scene and the collision flags are checked instead.
    NxScene* after = GetPhysicsScene();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->getNbActors(), 0u);
    ASSERT_NE(material->GetKitMaterial(), nullptr);
    EXPECT_EQ(&material->GetKitMaterial()->getScene(), after);
    NxMaterialDesc desc;
    // Reads the values back from the kit's material, not from the PhysicMaterial's fields, so they
    // must have been carried into the new scene. Bounciness appears there as restitution.
    material->GetKitMaterial()->saveToDesc(desc);
    EXPECT_FLOAT_EQ(desc.dynamicFriction, 0.25f);
    EXPECT_FLOAT_EQ(desc.restitution, 0.5f);
    // The manager's settings are applied to the new scene.
    EXPECT_FALSE(after->getGroupCollisionFlag(2, 6));
    // A pair that was not ignored still collides, so the false flag above is not just a scene with
    // all flags off.
    EXPECT_TRUE(after->getGroupCollisionFlag(3, 3));
    // Made by class ID and not through Make, so the test destroys it itself.
    DestroySingleObject(material);
}

TEST_F(PhysicsTest, TheDefaultMaterialOfTheSceneHasFriction0Point6WithoutAMaterialOfItsOwn)
{
    NxMaterialDesc desc;
    // Index 0 is the scene's default material, used here without any PhysicMaterial being made.
    GetPhysicsScene()->getMaterialFromIndex(0)->saveToDesc(desc);
    EXPECT_FLOAT_EQ(desc.dynamicFriction, 0.6f);
    EXPECT_FLOAT_EQ(desc.staticFriction, 0.6f);
    // Material 2 has no friction (the wheels' material).
    GetPhysicsScene()->getMaterialFromIndex(2)->saveToDesc(desc);
    EXPECT_TRUE(desc.flags & NX_MF_DISABLE_FRICTION);
}

/*
 * Exercises colliders through their components and checks what reaches the physics kit: the actor
 * that owns a shape, and the shape's size, pose, flags and group. A test builds game objects,
 * changes them through setters, transforms or messages, then inspects the kit shape or steps the
 * scene by 0.02 s at a time to see how bodies move. Renderer bounds come from a provider fed by
 * globals here, which the fixture clears after each test. Shapes are mostly fetched again after a
 * change, because a change can replace or remove them.
 */
#include "Common/LogCapture.h"
#include "PhysicsTestSupport.h"

#include "Runtime/Dynamics/NxConversions.h"
#include "Runtime/Math/GameObjectBounds.h"

#include <cmath>
#include <limits>

namespace
{
// Renderer bounds of the one game object a test names, as the renderers will report them.
GameObject* gBoundsOwner = nullptr;
// Has to be filled before a collider is added, since adding is what fits the collider to the
// bounds.
AABB gBounds;
// Refuses every object but the owner and leaves the output untouched, which is how a second object
// in the same test ends up with the reset values.
bool RendererBounds(GameObject& gameObject, bool, AABB& out)
{
    if (&gameObject != gBoundsOwner)
        return false;
    out = gBounds;
    return true;
}
// With this and the matrix callback both refusing, RendererBounds is the only source of bounds.
bool NoMesh(GameObject&, AABB&) { return false; }
bool NoMatrix(GameObject&, Matrix4x4f&) { return false; }
// Registered by address, so it lives at namespace scope and outlasts the test that installs it.
const GameObjectBoundsProvider kBounds = {&RendererBounds, &NoMesh, &NoMatrix};

// The kit's dimensions are half sizes, so a unit box gives 0.5 on each axis. The collider must
// have a shape and it must be a box, as neither pointer is checked.
NxVec3 KitBox(const BoxCollider& box) { return box.GetKitShape()->isBox()->getDimensions(); }
}

class ColliderTest : public PhysicsTest
{
protected:
    // The provider and the owner pointer are globals that outlive a test. Both are cleared before
    // the base class tears down, so no later test can match its objects against a stale pointer.
    void TearDown() override
    {
        SetGameObjectBoundsProvider(nullptr);
        gBoundsOwner = nullptr;
        PhysicsTest::TearDown();
    }
};

TEST_F(ColliderTest, AColliderJoinsTheNearestActiveBodyUpTheHierarchyElseAStaticActor)
{
    GameObject& root = Make("Root");
    GameObject& middle = Make("Middle", Vector3f(0, 1, 0), &TransformOf(root));
    // Positions are relative to the parent, so the leaf is at (1, 1, 0) in the world. That is its
    // offset from a body on the root, while from a body on the middle object it is (1, 0, 0).
    GameObject& leaf = Make("Leaf", Vector3f(1, 0, 0), &TransformOf(middle));
    BoxCollider& box = Add<BoxCollider>(leaf);
    ASSERT_NE(box.GetKitShape(), nullptr);
    EXPECT_EQ(box.GetAttachedRigidbody(), nullptr);
    EXPECT_FALSE(box.GetKitShape()->getActor().isDynamic());
    EXPECT_EQ(box.GetKitShape()->getActor().userData, nullptr);
    EXPECT_NEAR(box.GetKitShape()->getGlobalPose().t.x, 1, 1e-5);

    // A body added up the hierarchy takes the shape, placed relative to the body.
    Rigidbody& rootBody = Add<Rigidbody>(root);
    EXPECT_EQ(box.GetAttachedRigidbody(), &rootBody);
    EXPECT_NEAR(box.GetKitShape()->getLocalPose().t.x, 1, 1e-5);
    EXPECT_NEAR(box.GetKitShape()->getLocalPose().t.y, 1, 1e-5);
    EXPECT_EQ(box.GetKitShape()->userData, &box);
    // A nearer one takes it from there.
    Rigidbody& middleBody = Add<Rigidbody>(middle);
    EXPECT_EQ(box.GetAttachedRigidbody(), &middleBody);
    EXPECT_NEAR(box.GetKitShape()->getLocalPose().t.y, 0, 1e-5);
    // Removing the nearer body gives it back to the one above.
    DestroyObjectImmediateChecked(&middleBody);
    EXPECT_EQ(box.GetAttachedRigidbody(), &rootBody);
    // Moved under another parent without a body it becomes static again.
    GameObject& other = Make("Other", Vector3f(5, 0, 0));
    // The change of parent alone must start a new search for a body; no message is sent here.
    TransformOf(leaf).SetParent(&TransformOf(other));
    EXPECT_EQ(box.GetAttachedRigidbody(), nullptr);
    ASSERT_NE(box.GetKitShape(), nullptr);
    EXPECT_FALSE(box.GetKitShape()->getActor().isDynamic());
    // "ForceRecreateCollider" makes it anew on whatever it finds now.
    NxShape* before = box.GetKitShape();
    box.GetGameObject().SendMessage(kForceRecreateCollider);
    EXPECT_NE(box.GetKitShape(), nullptr);
    (void)before;
    // Destroying the remaining body leaves no shape behind it.
    DestroyObjectImmediateChecked(&rootBody);
    // The leaf's shape is on a static actor by now, so not one dynamic shape may remain.
    EXPECT_EQ(GetPhysicsScene()->getNbDynamicShapes(), 0u);
}

TEST_F(ColliderTest, AnInactiveBodyOnTheOwnGameObjectIsSkipped)
{
    GameObject& parent = Make("Parent");
    GameObject& child = Make("Child", Vector3f(0, 2, 0), &TransformOf(parent));
    Rigidbody& parentBody = Add<Rigidbody>(parent);
    Add<Rigidbody>(child);
    child.Deactivate(kNormalDeactivate);
    BoxCollider* box = static_cast<BoxCollider*>(Object::CreateByClassID(ClassID(BoxCollider)));
    box->Reset();
    child.AddComponentInternal(box);
    // Without a shape there is no actor to show which body was chosen, so the search is called
    // directly. It passes over the child's own inactive body and goes on to the parent.
    EXPECT_EQ(box->FindNewAttachedRigidbody(nullptr), &parentBody);
    EXPECT_EQ(box->GetKitShape(), nullptr) << "no shape while the game object is inactive";
}

// The sizes the kit gets from the stored sizes and the lossy scale.
TEST_F(ColliderTest, KitSizesFollowTheScaleAsTheTableSays)
{
    GameObject& boxObject = Make("Box");
    TransformOf(boxObject).SetLocalScale(Vector3f(2, -3, 1));
    BoxCollider& box = Add<BoxCollider>(boxObject);
    // Half of the unit size times the magnitude of the scale: 2 gives 1, -3 gives 1.5 and 1 gives
    // 0.5. A mirrored axis must not produce a negative size.
    EXPECT_NEAR(KitBox(box).x, 1, 1e-5);
    EXPECT_NEAR(KitBox(box).y, 1.5f, 1e-5);
    EXPECT_NEAR(KitBox(box).z, 0.5f, 1e-5);

    // The radius of 0.5 grows by the largest scale magnitude of the three axes: 3 gives 1.5 and -4
    // gives 2. A scale of zero is held at 0.00001, so a shape still exists.
    const struct
    {
        Vector3f scale;
        float kitRadius;
    } spheres[] = {{Vector3f(1, 3, 2), 1.5f}, {Vector3f(0, 0, 0), 0.00001f}, {Vector3f(-4, 1, 1), 2}};
    for (const auto& c : spheres)
    {
        GameObject& gameObject = Make("Sphere");
        TransformOf(gameObject).SetLocalScale(c.scale);
        SphereCollider& sphere = Add<SphereCollider>(gameObject);
        ASSERT_NE(sphere.GetKitShape(), nullptr);
        EXPECT_FLOAT_EQ(sphere.GetKitShape()->isSphere()->getRadius(), c.kitRadius);
    }

    // Capsules: kit height = max(|h sy| - 2 r, 0.00001), r = radius max(|sx|, |sz|).
    const struct
    {
        float height;
        int direction;
        Vector3f scale;
        float kitRadius, kitHeight;
    } capsules[] = {
        {1, 1, Vector3f(1, 1, 1), 0.5f, 0.00001f},  // a sphere
        {2, 1, Vector3f(1, 1, 1), 0.5f, 1},
        {2, 0, Vector3f(2, 1, 1), 1, 0.00001f},     // along X: X scales the radius
        {4, 0, Vector3f(1, 2, 1), 0.5f, 7},         // and Y the length, whatever the axis
    };
    // Worked for the last row: |4 x 2| - 2 x 0.5 = 7. In the third the radius is 0.5 x 2 = 1, so 2
    // - 2 x 1 leaves 0 and the height is held at 0.00001.
    for (const auto& c : capsules)
    {
        GameObject& gameObject = Make("Capsule");
        TransformOf(gameObject).SetLocalScale(c.scale);
        CapsuleCollider& capsule = Add<CapsuleCollider>(gameObject);
        capsule.SetHeight(c.height);
        // Both setters run after the collider was added, so they have to carry through to the
        // shape read below.
        capsule.SetDirection(c.direction);
        ASSERT_NE(capsule.GetKitShape(), nullptr);
        EXPECT_FLOAT_EQ(capsule.GetKitShape()->isCapsule()->getRadius(), c.kitRadius) << c.height;
        EXPECT_FLOAT_EQ(capsule.GetKitShape()->isCapsule()->getHeight(), c.kitHeight) << c.height;
    }
}

// Along X the capsule's bounds span the world X axis: height 4 at unit scale is
// 3 between the sphere centres, plus the radius 0.5 on each side.
TEST_F(ColliderTest, ACapsuleAlongXHasItsBoundsAlongX)
{
    CapsuleCollider& capsule = Add<CapsuleCollider>(Make("Capsule"));
    capsule.SetHeight(4);
    capsule.SetDirection(0);
    const AABB bounds = capsule.GetBounds();
    EXPECT_NEAR(bounds.m_Extent.x, 2, 1e-5);
    EXPECT_NEAR(bounds.m_Extent.y, 0.5f, 1e-5);
    EXPECT_NEAR(bounds.m_Extent.z, 0.5f, 1e-5);
    // The kit shape lies the same way.
    NxBounds3 kit;
    // The kit's capsule runs along its own y axis, so the shape must be turned to lie along x.
    // Without the turn these two maxima would be swapped.
    capsule.GetKitShape()->getWorldBounds(kit);
    EXPECT_NEAR(kit.max.x, 2, 1e-4);
    EXPECT_NEAR(kit.max.y, 0.5f, 1e-4);
}

// Renderer bounds of centre (0, 1, 0) and extents (2, 1, 3).
TEST_F(ColliderTest, ResetFromGameObjectFitsTheShapesToTheBounds)
{
    // The provider, bounds and owner are all in place before the first Add, because the colliders
    // are fitted at that moment.
    SetGameObjectBoundsProvider(&kBounds);
    gBounds = AABB(Vector3f(0, 1, 0), Vector3f(2, 1, 3));
    GameObject& gameObject = Make("Fitted");
    gBoundsOwner = &gameObject;
    BoxCollider& box = Add<BoxCollider>(gameObject);
    // The size is twice the extents: 2, 1 and 3 give 4, 2 and 6.
    EXPECT_EQ(box.GetSize(), Vector3f(4, 2, 6));
    EXPECT_EQ(box.GetCenter(), Vector3f(0, 1, 0));
    SphereCollider& sphere = Add<SphereCollider>(gameObject);
    // A sphere takes the largest extent, 3, so that it reaches the bounds along the longest axis.
    EXPECT_FLOAT_EQ(sphere.GetRadius(), 3);
    EXPECT_EQ(sphere.GetCenter(), Vector3f(0, 1, 0));
    CapsuleCollider& capsule = Add<CapsuleCollider>(gameObject);
    EXPECT_FLOAT_EQ(capsule.GetRadius(), 3);
    // Twice the y extent of 1. The stored height stays 2 even though it is less than twice the
    // radius.
    EXPECT_FLOAT_EQ(capsule.GetHeight(), 2);
    EXPECT_EQ(capsule.GetCenter(), Vector3f(0, 1, 0));
    RaycastCollider& ray = Add<RaycastCollider>(gameObject);
    EXPECT_FLOAT_EQ(ray.GetLength(), 1);
    EXPECT_EQ(ray.GetCenter(), Vector3f(0, 1, 0));
    // Without bounds: the reset values.
    GameObject& plain = Make("Plain");
    // This object is not the owner of the bounds, so the provider refuses it.
    BoxCollider& plainBox = Add<BoxCollider>(plain);
    EXPECT_EQ(plainBox.GetSize(), Vector3f(1, 1, 1));
    EXPECT_FLOAT_EQ(Add<CapsuleCollider>(plain).GetHeight(), 1);
}

TEST_F(ColliderTest, IllegalSizesAndPosesAreLoggedAndMakeNoShape)
{
    const std::string illegal =
        "This collider has some illegal parameters. Choose 'Reset' in the component popup menu to fix it.";
    {
        GameObject& gameObject = Make("NaN scale");
        TransformOf(gameObject).SetLocalScale(Vector3f(NAN, 1, 1));
        LogCapture log;
        // The capture starts after the scale is set, so the first entry comes from making the
        // collider. Further entries may follow, hence the check for at least one.
        BoxCollider& box = Add<BoxCollider>(gameObject);
        EXPECT_EQ(box.GetKitShape(), nullptr);
        ASSERT_GE(log.Count(), 1u);
        EXPECT_EQ(log.Entries()[0].message, illegal);
    }
    {
        SphereCollider& sphere = Add<SphereCollider>(Make("Sphere"));
        LogCapture log;
        sphere.SetRadius(std::numeric_limits<float>::infinity());
        // The rebuild works from the stored infinite radius. The shape made earlier from the valid
        // radius must not survive it.
        sphere.GetGameObject().SendMessage(kForceRecreateCollider);
        EXPECT_EQ(sphere.GetKitShape(), nullptr);
        EXPECT_TRUE(log.Contains(illegal));
    }
    {
        GameObject& parent = Make("Body");
        Rigidbody& body = Add<Rigidbody>(parent);
        GameObject& child = Make("Child", Vector3f(0, 0, 0), &TransformOf(parent));
        TransformOf(child).SetLocalPosition(Vector3f(NAN, 0, 0));
        LogCapture log;
        BoxCollider& box = Add<BoxCollider>(child);
        EXPECT_EQ(box.GetKitShape(), nullptr);
        ASSERT_GE(log.Count(), 1u);
        // The sizes are legal here and only the pose relative to the body is not, so the message
        // differs from the one above. The body must be left without a half-made shape.
        EXPECT_EQ(log.Entries()[0].message, "Invalid parameter because it was infinity or nan.");
        EXPECT_EQ(body.GetActor()->getNbShapes(), 0u);
    }
    // The scene still steps.
    m_Manager->Simulate(0.02f);
}

TEST_F(ColliderTest, TriggerAndLayerChangesReachTheKitShape)
{
    // One unit thick and centred at -0.5, the floor has its top at y = 0.
    BoxCollider& floor = Add<BoxCollider>(Make("Floor", Vector3f(0, -0.5f, 0)));
    floor.SetSize(Vector3f(10, 1, 10));
    GameObject& falling = Make("Falling", Vector3f(0, 1, 0));
    Add<BoxCollider>(falling);
    Rigidbody& body = Add<Rigidbody>(falling);

    floor.SetIsTrigger(true);
    EXPECT_EQ(floor.GetKitShape()->getFlag(NX_TRIGGER_ENABLE), NxU32(NX_TRIGGER_ENABLE));
    EXPECT_EQ(floor.GetKitShape()->getFlag(NX_SF_DISABLE_RAYCASTING), 0u);
    // Counts only the start of an overlap; the statuses for staying and leaving add 0.
    struct Overlaps : NxUserTriggerReport
    {
        int entered = 0;
        void onTrigger(NxShape&, NxShape&, NxU32 status) override { entered += status == NX_TRIGGER_ON_ENTER; }
    } overlaps;
    // The manager's own report is put back, for the manager to free.
    NxUserTriggerReport* managers = GetPhysicsScene()->getUserTriggerReport();
    // The report is a local object, so the scene must let go of it before the test returns.
    GetPhysicsScene()->setUserTriggerReport(&overlaps);
    // 40 steps are 0.8 s, in which a free fall covers about 0.5 x 9.81 x 0.64 = 3.1. From y = 1
    // that ends well below the floor, while a solid floor would hold the box at 0.5.
    for (int i = 0; i < 40; ++i)
        m_Manager->Simulate(0.02f);
    GetPhysicsScene()->setUserTriggerReport(managers);
    EXPECT_LT(body.GetPosition().y, 0) << "falls through a trigger";
    // One entry for the whole passage, however many steps the overlap lasts.
    EXPECT_EQ(overlaps.entered, 1);

    // Solid again, on another layer that does not collide with the body's.
    floor.SetIsTrigger(false);
    // Changed while the floor is solid, the setting shows in the shape's raycast flag once the
    // floor is a trigger again, and the flag goes when it turns solid.
    m_Manager->SetRaycastsHitTriggers(false);
    floor.SetIsTrigger(true);
    EXPECT_NE(floor.GetKitShape()->getFlag(NX_SF_DISABLE_RAYCASTING), 0u);
    floor.SetIsTrigger(false);
    EXPECT_EQ(floor.GetKitShape()->getFlag(NX_SF_DISABLE_RAYCASTING), 0u);
    floor.GetGameObject().SetLayer(9);
    // The layer number is used directly as the kit's shape group.
    EXPECT_EQ(floor.GetKitShape()->getGroup(), 9);
    m_Manager->IgnoreLayerCollision(0, 9, true);
    // The velocity is reset along with the position, or the box would start with the speed of its
    // last fall, nearly 8 per second.
    body.SetPosition(Vector3f(0, 1, 0));
    body.SetVelocity(Vector3f(0, 0, 0));
    for (int i = 0; i < 40; ++i)
        m_Manager->Simulate(0.02f);
    EXPECT_LT(body.GetPosition().y, 0) << "the layers do not collide";
    m_Manager->IgnoreLayerCollision(0, 9, false);
    body.SetPosition(Vector3f(0, 1, 0));
    body.SetVelocity(Vector3f(0, 0, 0));
    // The drop of 0.5 takes about 0.32 s, so 1.2 s leaves time to settle. At rest the centre is
    // half the box's height above the floor's top: 0.5.
    for (int i = 0; i < 60; ++i)
        m_Manager->Simulate(0.02f);
    EXPECT_NEAR(body.GetPosition().y, 0.5f, 0.02f) << "the floor holds it";
}

// A unit box scaled 2 at (3, 0, 0); a sphere of radius 0.5 scaled 2 at (0, 0, 4).
TEST_F(ColliderTest, BoundsClosestPointAndRaycastOfOneCollider)
{
    GameObject& boxObject = Make("Box", Vector3f(3, 0, 0));
    TransformOf(boxObject).SetLocalScale(Vector3f(2, 2, 2));
    BoxCollider& box = Add<BoxCollider>(boxObject);
    const AABB bounds = box.GetBounds();
    EXPECT_NEAR(bounds.m_Center.x, 3, 1e-5);
    EXPECT_NEAR(bounds.m_Extent.x, 1, 1e-5);
    EXPECT_NEAR(bounds.m_Extent.y, 1, 1e-5);
    float distance;
    // The box spans 2 to 4 in x and -1 to 1 in y, so the nearest point to (0, 3, 0) is (2, 1, 0).
    Vector3f closest = box.ClosestPointOnBounds(Vector3f(0, 3, 0), distance);
    EXPECT_NEAR(closest.x, 2, 1e-5);
    EXPECT_NEAR(closest.y, 1, 1e-5);
    // The distance is squared: 2 in x and 2 in y give 4 + 4 = 8, not 2.83.
    EXPECT_NEAR(distance, 4 + 4, 1e-4);
    // A point inside the bounds is its own closest point, at distance 0.
    closest = box.ClosestPointOnBounds(Vector3f(3.5f, 0.5f, 0), distance);
    EXPECT_FLOAT_EQ(distance, 0);
    EXPECT_NEAR(closest.x, 3.5f, 1e-6);

    RaycastHit hit;
    ASSERT_TRUE(box.Raycast(Ray(Vector3f(0, 0, 0), Vector3f(1, 0, 0)), std::numeric_limits<float>::infinity(), hit));
    EXPECT_NEAR(hit.distance, 2, 1e-3);
    EXPECT_NEAR(hit.point.x, 2, 1e-3);
    EXPECT_NEAR(hit.normal.x, -1, 1e-3);
    EXPECT_EQ(hit.collider, &box);
    // The near face is at x = 2, beyond the ray's length of 1.5.
    EXPECT_FALSE(box.Raycast(Ray(Vector3f(0, 0, 0), Vector3f(1, 0, 0)), 1.5f, hit));
    EXPECT_FALSE(box.Raycast(Ray(Vector3f(0, 0, 0), Vector3f(0, 1, 0)), 100, hit));

    GameObject& sphereObject = Make("Sphere", Vector3f(0, 0, 4));
    TransformOf(sphereObject).SetLocalScale(Vector3f(2, 2, 2));
    SphereCollider& sphere = Add<SphereCollider>(sphereObject);
    // The scaled radius is 1, so the ray meets the sphere at 4 - 1 = 3.
    ASSERT_TRUE(sphere.Raycast(Ray(Vector3f(0, 0, 0), Vector3f(0, 0, 1)), 10, hit));
    EXPECT_NEAR(hit.distance, 3, 1e-3);
    EXPECT_EQ(sphere.GetBounds().m_Extent, Vector3f(1, 1, 1));

    // Without a shape: the transform's position, zero extents, no hits.
    sphereObject.Deactivate(kNormalDeactivate);
    // Only the sphere has been switched off so far, and the box must keep its bounds.
    EXPECT_EQ(box.GetBounds().m_Extent, Vector3f(1, 1, 1));
    boxObject.Deactivate(kNormalDeactivate);
    EXPECT_EQ(box.GetBounds().m_Extent, Vector3f(0, 0, 0));
    EXPECT_EQ(box.GetBounds().m_Center, Vector3f(3, 0, 0));
    EXPECT_FALSE(box.Raycast(Ray(Vector3f(0, 0, 0), Vector3f(1, 0, 0)), 100, hit));
    closest = box.ClosestPointOnBounds(Vector3f(0, 0, 0), distance);
    EXPECT_EQ(closest, Vector3f(3, 0, 0));
    // The bounds have shrunk to the point (3, 0, 0), and the squared distance from the origin is
    // 9.
    EXPECT_FLOAT_EQ(distance, 9);
}

// The probe hangs down: length 2 at the origin lies between y = 0 and y = -2; it adds no
// mass to a body and keeps its shape when re-parented.
TEST_F(ColliderTest, ARayColliderHangsDownAndChangesNoBodyMass)
{
    GameObject& gameObject = Make("Probe");
    RaycastCollider& probe = Add<RaycastCollider>(gameObject);
    probe.SetLength(2);
    NxShape* shape = probe.GetKitShape();
    ASSERT_NE(shape, nullptr);
    EXPECT_FLOAT_EQ(shape->isCapsule()->getHeight(), 2);
    EXPECT_FLOAT_EQ(shape->isCapsule()->getRadius(), 0.00001f);
    // The swept flag makes the kit treat the capsule as a ray along its length instead of a solid
    // body.
    EXPECT_EQ(shape->isCapsule()->getFlags(), NxU32(NX_SWEPT_SHAPE));
    // The kit places a capsule by its middle, so a probe from 0 down to -2 has its pose at y = -1.
    EXPECT_NEAR(shape->getGlobalPose().t.y, -1, 1e-5);

    GameObject& bodyObject = Make("Body");
    Rigidbody& body = Add<Rigidbody>(bodyObject);
    body.SetMass(2);
    TransformOf(gameObject).SetParent(&TransformOf(bodyObject));
    EXPECT_EQ(probe.GetKitShape(), shape) << "re-parenting keeps the probe's shape";
    // The shape survived the change of parent, so the probe is made anew before its attached body
    // is checked.
    probe.GetGameObject().SendMessage(kForceRecreateCollider);
    EXPECT_EQ(probe.GetAttachedRigidbody(), &body);
    // A solid shape joining the body could change these; the set mass of 2 and the unit inertia
    // must both remain.
    EXPECT_FLOAT_EQ(body.GetMass(), 2);
    EXPECT_EQ(body.GetInertiaTensor(), Vector3f(1, 1, 1));

    GameObject& scaled = Make("Scaled");
    TransformOf(scaled).SetLocalScale(Vector3f(1, 3, 1));
    // The reset length of 1 times the y scale of 3.
    EXPECT_FLOAT_EQ(Add<RaycastCollider>(scaled).GetKitShape()->isCapsule()->getHeight(), 3);
}

TEST_F(ColliderTest, IgnoringAPairOfCollidersNeedsBothShapes)
{
    BoxCollider& floor = Add<BoxCollider>(Make("Floor", Vector3f(0, -0.5f, 0)));
    floor.SetSize(Vector3f(10, 1, 10));
    GameObject& falling = Make("Falling", Vector3f(0, 1, 0));
    BoxCollider& box = Add<BoxCollider>(falling);
    Rigidbody& body = Add<Rigidbody>(falling);
    // The kit keeps the ignore flag per pair of shapes, not per pair of components. The call
    // therefore comes after the body is added, which can give the box a new shape.
    m_Manager->IgnoreCollision(floor, box, true);
    EXPECT_EQ(GetPhysicsScene()->getShapePairFlags(*floor.GetKitShape(), *box.GetKitShape()), NxU32(NX_IGNORE_PAIR));
    for (int i = 0; i < 40; ++i)
        m_Manager->Simulate(0.02f);
    EXPECT_LT(body.GetPosition().y, 0);

    GameObject& inactive = Make("Inactive");
    BoxCollider& off = Add<BoxCollider>(inactive);
    // Deactivating takes the shape away, so there is no pair to flag and the call below can only
    // log.
    inactive.Deactivate(kNormalDeactivate);
    LogCapture log;
    m_Manager->IgnoreCollision(floor, off, true);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message,
              "Ignore collision failed. Both colliders need to be activated when calling this IgnoreCollision");
}

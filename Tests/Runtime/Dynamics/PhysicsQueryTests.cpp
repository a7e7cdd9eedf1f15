#include "Common/LogCapture.h"
#include "PhysicsTestSupport.h"

#include "Runtime/Math/Ray.h"

#include <cmath>
#include <limits>
#include <set>

namespace
{
const float kEndless = std::numeric_limits<float>::infinity();

// A unit box at (0, 0, 5), a sphere of radius 0.5 on a kinematic body at (3, 0, 5) and an
// upright capsule (radius 0.5, height 2) at (-3, 0, 5); every front face lies at z = 4.5.
class PhysicsQueryTest : public PhysicsTest
{
protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        GameObject& box = Make("Box", Vector3f(0, 0, 5));
        m_Box = &Add<BoxCollider>(box);
        GameObject& sphere = Make("Sphere", Vector3f(3, 0, 5));
        m_Body = &Add<Rigidbody>(sphere);
        m_Body->SetIsKinematic(true);
        m_Sphere = &Add<SphereCollider>(sphere);
        GameObject& capsule = Make("Capsule", Vector3f(-3, 0, 5));
        m_Capsule = &Add<CapsuleCollider>(capsule);
        m_Capsule->SetHeight(2);
    }

    BoxCollider* m_Box = nullptr;
    SphereCollider* m_Sphere = nullptr;
    CapsuleCollider* m_Capsule = nullptr;
    Rigidbody* m_Body = nullptr;
};

void ExpectNearVector(const Vector3f& actual, const Vector3f& expected, float tolerance, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}
}

TEST_F(PhysicsQueryTest, ClosestRaycastsReportPointNormalDistanceColliderAndBody)
{
    const struct
    {
        Vector3f origin, direction;
        Collider* expected;
        Vector3f point, normal;
        float distance;
        bool body;
    } cases[] = {
        {Vector3f(0, 0, 0), Vector3f(0, 0, 1), m_Box, Vector3f(0, 0, 4.5f), Vector3f(0, 0, -1), 4.5f, false},
        {Vector3f(3, 0, 0), Vector3f(0, 0, 1), m_Sphere, Vector3f(3, 0, 4.5f), Vector3f(0, 0, -1), 4.5f, true},
        {Vector3f(-3, 0, 0), Vector3f(0, 0, 1), m_Capsule, Vector3f(-3, 0, 4.5f), Vector3f(0, 0, -1), 4.5f, false},
        // From above the box, straight down onto its top face at y = 0.5.
        {Vector3f(0, 10, 5), Vector3f(0, -1, 0), m_Box, Vector3f(0, 0.5f, 5), Vector3f(0, 1, 0), 9.5f, false},
        // Onto the capsule's upper cap: half its height above its centre.
        {Vector3f(-3, 10, 5), Vector3f(0, -1, 0), m_Capsule, Vector3f(-3, 1, 5), Vector3f(0, 1, 0), 9, false},
    };
    for (const auto& c : cases)
    {
        RaycastHit hit = {};
        ASSERT_TRUE(m_Manager->Raycast(Ray(c.origin, c.direction), kEndless, hit, -1)) << c.distance;
        EXPECT_EQ(hit.collider, c.expected);
        // The kit casts rays against curved convex shapes iteratively, to a few thousandths.
        ExpectNearVector(hit.point, c.point, 5e-3f, "point");
        ExpectNearVector(hit.normal, c.normal, 5e-3f, "normal");
        EXPECT_NEAR(hit.distance, c.distance, 5e-3f);
        EXPECT_EQ(hit.collider->GetAttachedRigidbody(), c.body ? m_Body : nullptr);
        EXPECT_TRUE(m_Manager->RaycastAny(Ray(c.origin, c.direction), kEndless, -1));
    }
}

TEST_F(PhysicsQueryTest, AMissLeavesTheHitAsItWasAndDistancesLimitTheRay)
{
    RaycastHit hit = {};
    hit.distance = 123;
    hit.collider = m_Capsule;
    EXPECT_FALSE(m_Manager->Raycast(Ray(Vector3f(0, 0, 0), Vector3f(0, 1, 0)), kEndless, hit, -1));
    EXPECT_FALSE(m_Manager->Raycast(Ray(Vector3f(0, 0, 0), Vector3f(0, 0, 1)), 4.4f, hit, -1));
    EXPECT_EQ(hit.distance, 123);
    EXPECT_EQ(hit.collider, m_Capsule);
    EXPECT_TRUE(m_Manager->RaycastAny(Ray(Vector3f(0, 0, 0), Vector3f(0, 0, 1)), 4.6f, -1));
    EXPECT_FALSE(m_Manager->RaycastAny(Ray(Vector3f(0, 0, 0), Vector3f(0, 0, 1)), 4.4f, -1));
    EXPECT_TRUE(m_Manager->RaycastAll(Ray(Vector3f(0, 0, 0), Vector3f(0, 1, 0)), kEndless, -1).empty());
}

// An infinite ray distance reaches far objects; a capsule cast stops at a million units.
TEST_F(PhysicsQueryTest, InfiniteDistancesBecomeTheLargestFloatForRaysAndAMillionForCapsules)
{
    GameObject& far = Make("Far", Vector3f(100, 0, 2000000));
    BoxCollider& farBox = Add<BoxCollider>(far);
    GameObject& near = Make("Near", Vector3f(200, 0, 500000));
    BoxCollider& nearBox = Add<BoxCollider>(near);
    RaycastHit hit = {};
    ASSERT_TRUE(m_Manager->Raycast(Ray(Vector3f(100, 0, 0), Vector3f(0, 0, 1)), kEndless, hit, -1));
    EXPECT_EQ(hit.collider, &farBox);
    EXPECT_FALSE(m_Manager->CapsuleCast(Vector3f(100, 0, 0), Vector3f(100, 0, 0), 0.25f, Vector3f(0, 0, 1), kEndless,
                                        hit, -1));
    ASSERT_TRUE(m_Manager->CapsuleCast(Vector3f(200, 0, 0), Vector3f(200, 0, 0), 0.25f, Vector3f(0, 0, 1), kEndless,
                                       hit, -1));
    EXPECT_EQ(hit.collider, &nearBox);
    // Travelled 500000 - 0.5 - 0.25; the fraction of a million carries float precision.
    EXPECT_NEAR(hit.distance, 499999.25f, 1.0f);
}

TEST_F(PhysicsQueryTest, RaycastAllReturnsEveryHitAlongTheRay)
{
    std::set<Collider*> expected;
    for (int i = 0; i < 3; ++i)
        expected.insert(&Add<BoxCollider>(Make("Row", Vector3f(10, 0, 5.0f + 3.0f * float(i)))));
    const std::vector<RaycastHit>& hits = m_Manager->RaycastAll(Ray(Vector3f(10, 0, 0), Vector3f(0, 0, 1)), kEndless, -1);
    ASSERT_EQ(hits.size(), 3u);
    std::set<Collider*> found;
    std::multiset<int> distances;
    for (const RaycastHit& hit : hits)
    {
        found.insert(hit.collider);
        distances.insert(int(std::lround(hit.distance * 10)));
    }
    EXPECT_EQ(found, expected);
    EXPECT_EQ(distances, (std::multiset<int>{45, 75, 105}));
    // The list is emptied, not appended to, by the next query.
    EXPECT_EQ(m_Manager->RaycastAll(Ray(Vector3f(10, 0, 0), Vector3f(0, 0, 1)), 6, -1).size(), 1u);
}

TEST_F(PhysicsQueryTest, LayerMasksLeaveOutOtherLayers)
{
    GameObject& hidden = Make("Layer2", Vector3f(0, 0, 20));
    hidden.SetLayer(2);
    BoxCollider& box2 = Add<BoxCollider>(hidden);
    const Ray ray(Vector3f(0, 0, 10), Vector3f(0, 0, 1));
    RaycastHit hit = {};
    EXPECT_FALSE(m_Manager->Raycast(ray, kEndless, hit, -5));
    EXPECT_FALSE(m_Manager->RaycastAny(ray, kEndless, ~(1 << 2)));
    EXPECT_TRUE(m_Manager->RaycastAll(ray, kEndless, -5).empty());
    ASSERT_TRUE(m_Manager->Raycast(ray, kEndless, hit, -1));
    EXPECT_EQ(hit.collider, &box2);
    EXPECT_TRUE(m_Manager->RaycastAny(ray, kEndless, 1 << 2));
    // The managed defaults: OverlapSphere -1 sees layer 2, CheckSphere -5 does not.
    const std::vector<Collider*>& overlapped = m_Manager->OverlapSphere(Vector3f(0, 0, 20), 0.2f, -1);
    ASSERT_EQ(overlapped.size(), 1u);
    EXPECT_EQ(overlapped[0], &box2);
    EXPECT_FALSE(m_Manager->CheckSphere(Vector3f(0, 0, 20), 0.2f, -5));
    EXPECT_TRUE(m_Manager->CheckSphere(Vector3f(0, 0, 20), 0.2f, -1));
    EXPECT_FALSE(m_Manager->CheckCapsule(Vector3f(0, -1, 20), Vector3f(0, 1, 20), 0.2f, -5));
    EXPECT_TRUE(m_Manager->CheckCapsule(Vector3f(0, -1, 20), Vector3f(0, 1, 20), 0.2f, -1));
}

TEST_F(PhysicsQueryTest, TriggersAreLeftOutOfRaycastsOnlyWhenTheSettingSaysSo)
{
    m_Manager->SetRaycastsHitTriggers(false);
    GameObject& zone = Make("Zone", Vector3f(0, 0, 2));
    BoxCollider& trigger = Add<BoxCollider>(zone);
    trigger.SetIsTrigger(true);
    RaycastHit hit = {};
    ASSERT_TRUE(m_Manager->Raycast(Ray(Vector3f(0, 0, 0), Vector3f(0, 0, 1)), kEndless, hit, -1));
    EXPECT_EQ(hit.collider, m_Box);
    m_Manager->SetRaycastsHitTriggers(true);
    trigger.SetIsTrigger(false);
    trigger.SetIsTrigger(true);
    ASSERT_TRUE(m_Manager->Raycast(Ray(Vector3f(0, 0, 0), Vector3f(0, 0, 1)), kEndless, hit, -1));
    EXPECT_EQ(hit.collider, &trigger);
    EXPECT_NEAR(hit.distance, 1.5f, 1e-3f);
}

TEST_F(PhysicsQueryTest, OverlapsTestTheShapeNotOnlyItsBounds)
{
    const struct
    {
        Vector3f center;
        float radius;
        Collider* expected;
    } cases[] = {
        {Vector3f(0, 0, 5), 0.1f, m_Box},
        {Vector3f(0, 0, 3.9f), 0.5f, nullptr},       // 0.6 in front of the box
        {Vector3f(0, 0, 4.1f), 0.5f, m_Box},
        // Inside the sphere's bounds, 0.866 - 0.5 = 0.366 from its surface.
        {Vector3f(3.5f, 0.5f, 5.5f), 0.2f, nullptr},
        {Vector3f(3.5f, 0.5f, 5.5f), 0.4f, m_Sphere},
        {Vector3f(-3, 1.2f, 5), 0.1f, nullptr},      // 0.2 above the capsule's cap
        {Vector3f(-3, 1.2f, 5), 0.3f, m_Capsule},
    };
    for (const auto& c : cases)
    {
        const std::vector<Collider*>& found = m_Manager->OverlapSphere(c.center, c.radius, -1);
        ASSERT_EQ(found.size(), c.expected != nullptr ? 1u : 0u) << c.center.x << " " << c.center.z << " " << c.radius;
        if (c.expected != nullptr)
            EXPECT_EQ(found[0], c.expected);
        EXPECT_EQ(m_Manager->CheckSphere(c.center, c.radius, -1), c.expected != nullptr);
    }
    // A capsule lying along x between the box and the sphere touches both only when long enough.
    EXPECT_FALSE(m_Manager->CheckCapsule(Vector3f(1, 0, 5), Vector3f(2, 0, 5), 0.4f, -1));
    EXPECT_TRUE(m_Manager->CheckCapsule(Vector3f(1, 0, 5), Vector3f(2, 0, 5), 0.55f, -1));
    EXPECT_TRUE(m_Manager->CheckCapsule(Vector3f(0.6f, 0, 5), Vector3f(2, 0, 5), 0.2f, -1));
}

TEST_F(PhysicsQueryTest, CapsuleCastsReportHowFarTheCapsuleTravelled)
{
    RaycastHit hit = {};
    ASSERT_TRUE(
        m_Manager->CapsuleCast(Vector3f(0, -0.5f, 0), Vector3f(0, 0.5f, 0), 0.5f, Vector3f(0, 0, 1), 100, hit, -1));
    EXPECT_EQ(hit.collider, m_Box);
    EXPECT_NEAR(hit.distance, 4.0f, 1e-2f);
    EXPECT_EQ(hit.barycentricU, 0);
    EXPECT_EQ(hit.barycentricV, 0);
    EXPECT_FALSE(
        m_Manager->CapsuleCast(Vector3f(0, -0.5f, 0), Vector3f(0, 0.5f, 0), 0.5f, Vector3f(0, 0, 1), 3.9f, hit, -1));
    // A sphere swept along x at the row's height meets all three.
    const std::vector<RaycastHit>& hits =
        m_Manager->CapsuleCastAll(Vector3f(-10, 0, 5), Vector3f(-10, 0, 5), 0.25f, Vector3f(1, 0, 0), 20, -1);
    std::set<Collider*> found;
    for (const RaycastHit& h : hits)
        found.insert(h.collider);
    EXPECT_EQ(found, (std::set<Collider*>{m_Box, m_Sphere, m_Capsule}));
}

TEST_F(PhysicsQueryTest, CapsuleCastAllIsCappedAt128Hits)
{
    for (int i = 0; i < 200; ++i)
        Add<SphereCollider>(Make("Bead", Vector3f(float(i) * 2.0f, 50, 0)));
    const std::vector<RaycastHit>& hits =
        m_Manager->CapsuleCastAll(Vector3f(-5, 50, 0), Vector3f(-5, 50, 0), 0.1f, Vector3f(1, 0, 0), 1000, -1);
    EXPECT_EQ(hits.size(), size_t(PhysicsManager::kMaxCapsuleCastHits));
}

// Rays meeting round surfaces report the surface normal at the point they report, the point
// on the surface. A sphere collider of radius 0.5 scaled (2, 1, 0.5) is a sphere of radius 1
// (the largest scale), here centred at (0, 5, 5): a ray along +z from (0.6, 5.3, 0) meets it
// at z = 5 - sqrt(1 - 0.45) = 4.258380 with normal (0.6, 0.3, -0.741620); a ray from (0, 5, 0)
// along (0.1, 0.05, 1) meets it after 4.137561 at (0.411194, 5.205597, 4.111941), the normal
// the offset from the centre. The fixture's capsule has its cap centres at y = +-0.5: a ray
// along +z from (-2.8, 0.8, 0) meets the top cap at z = 5 - sqrt(0.25 - 0.13) = 4.653590 with
// normal (0.2, 0.3, -0.346410) / 0.5; one along +x from (-6, 0.2, 4.8) meets the side at
// x = -3 - sqrt(0.25 - 0.04) = -3.458258 with normal (-0.916515, 0, -0.4).
TEST_F(PhysicsQueryTest, RaysOnRoundSurfacesReportTheSurfaceNormalAtTheirPoint)
{
    GameObject& oval = Make("Oval", Vector3f(0, 5, 5));
    TransformOf(oval).SetLocalScale(Vector3f(2, 1, 0.5f));
    SphereCollider& sphere = Add<SphereCollider>(oval);
    const struct
    {
        const char* what;
        Vector3f origin, direction;
        Collider* expected;
        Vector3f point, normal;
        float distance;
    } cases[] = {
        {"scaled sphere", Vector3f(0.6f, 5.3f, 0), Vector3f(0, 0, 1), &sphere, Vector3f(0.6f, 5.3f, 4.258380f),
         Vector3f(0.6f, 0.3f, -0.741620f), 4.258380f},
        {"scaled sphere, oblique", Vector3f(0, 5, 0), Vector3f(0.1f, 0.05f, 1), &sphere,
         Vector3f(0.411194f, 5.205597f, 4.111941f), Vector3f(0.411194f, 0.205597f, -0.888059f), 4.137561f},
        {"capsule cap", Vector3f(-2.8f, 0.8f, 0), Vector3f(0, 0, 1), m_Capsule, Vector3f(-2.8f, 0.8f, 4.653590f),
         Vector3f(0.4f, 0.6f, -0.692820f), 4.653590f},
        {"capsule side", Vector3f(-6, 0.2f, 4.8f), Vector3f(1, 0, 0), m_Capsule, Vector3f(-3.458258f, 0.2f, 4.8f),
         Vector3f(-0.916515f, 0, -0.4f), 2.541742f},
    };
    for (const auto& c : cases)
    {
        RaycastHit hit;
        Vector3f direction = c.direction;
        direction /= Magnitude(direction);
        ASSERT_TRUE(m_Manager->Raycast(Ray(c.origin, direction), kEndless, hit, -1)) << c.what;
        EXPECT_EQ(hit.collider, c.expected) << c.what;
        ExpectNearVector(hit.point, c.point, 1e-4f, c.what);
        ExpectNearVector(hit.normal, c.normal, 1e-4f, c.what);
        EXPECT_NEAR(hit.distance, c.distance, 1e-4f) << c.what;
        // The same through the collider's own raycast.
        RaycastHit own;
        ASSERT_TRUE(c.expected->Raycast(Ray(c.origin, direction), kEndless, own)) << c.what;
        ExpectNearVector(own.normal, c.normal, 1e-4f, c.what);
        ExpectNearVector(own.point, c.point, 1e-4f, c.what);
    }
}

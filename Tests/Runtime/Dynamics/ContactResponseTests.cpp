// How bodies answer their contacts, checked against the physics worked out by hand: bounces,
// friction on slopes and the velocities the contact reports carry.
#include "PhysicsTestSupport.h"

#include "Runtime/Dynamics/PhysicMaterial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Runtime/Math/Quaternion.h"

namespace
{
class ContactResponseTest : public PhysicsTest
{
protected:
    void TearDown() override
    {
        PhysicsTest::TearDown();
        for (int id : m_Materials)
            if (Object* object = PPtr<Object>::FromInstanceID(id))
                DestroySingleObject(object);
    }

    PhysicMaterial& NewMaterial(const char* name)
    {
        PhysicMaterial* material = static_cast<PhysicMaterial*>(Object::CreateByClassID(ClassID(PhysicMaterial)));
        material->Reset();
        material->SetName(name);
        m_Materials.push_back(material->GetInstanceID());
        material->Awake(kDefaultAwakeFromLoad);
        return *material;
    }

    // A static floor box 40 x 1 x 40 with its top at y = 0.
    GameObject& Floor(PhysicMaterial* material)
    {
        GameObject& floor = Make("Floor", Vector3f(0, -0.5f, 0));
        TransformOf(floor).SetLocalScale(Vector3f(40, 1, 40));
        BoxCollider& collider = Add<BoxCollider>(floor);
        if (material != nullptr)
            collider.SetMaterial(material);
        return floor;
    }

    std::vector<int> m_Materials;
};

// Without gravity or drag a ball of radius 0.5 flies down at the impact speed v onto the
// floor and leaves it at e v, e the two materials' combined bounciness (ball 0.8, floor 0.4:
// average 0.6, minimum 0.4, multiply 0.32, maximum 0.8), within 2 percent, wherever the step
// caught the impact: the start heights put the ball at different gaps when it first touches.
TEST_F(ContactResponseTest, ABallLeavesTheFloorAtItsBouncinessTimesTheImpactSpeed)
{
    m_Manager->SetGravity(Vector3f(0, 0, 0));
    m_Manager->SetBounceThreshold(0.5f);
    struct Mode
    {
        int combine;
        float restitution;
    };
    const Mode modes[] = {{0, 0.6f}, {1, 0.4f}, {2, 0.32f}, {3, 0.8f}};
    const float speeds[] = {1, 2.5f, 5, 8, 13, 20};
    const float heights[] = {2.0f, 2.013f, 2.037f};
    for (const Mode& mode : modes)
        for (float speed : speeds)
            for (float height : heights)
            {
                PhysicMaterial& ballMaterial = NewMaterial("Ball");
                ballMaterial.SetBounciness(0.8f);
                ballMaterial.SetBounceCombine(mode.combine);
                PhysicMaterial& floorMaterial = NewMaterial("Floor");
                floorMaterial.SetBounciness(0.4f);
                floorMaterial.SetBounceCombine(mode.combine);
                Floor(&floorMaterial);
                GameObject& ball = Make("Ball", Vector3f(0, height, 0));
                Add<SphereCollider>(ball).SetMaterial(&ballMaterial);
                Rigidbody& body = Add<Rigidbody>(ball);
                body.SetDrag(0);
                body.SetVelocity(Vector3f(0, -speed, 0));
                // Long enough to reach the floor and leave it well behind.
                const int steps = int((height / speed + 1.0f / (mode.restitution * speed)) / 0.01f) + 20;
                for (int n = 0; n < steps; ++n)
                    m_Manager->Simulate(0.01f);
                const std::string what = "combine " + std::to_string(mode.combine) + " speed " +
                                         std::to_string(speed) + " height " + std::to_string(height);
                ASSERT_GT(body.GetPosition().y, 1.0f) << what;
                EXPECT_NEAR(body.GetVelocity().y, mode.restitution * speed, 0.02f * mode.restitution * speed) << what;
                EXPECT_NEAR(body.GetVelocity().x, 0, 1e-4) << what;
                DestroyGameObjects();
            }
}

// A contact approaching slower than the bounce threshold does not bounce: the ball stops on
// the floor; faster, it leaves at e v (e = 0.8 on both surfaces, averaged). So thresholds of
// 0.1, 2 and 10 give different answers for the same impacts.
TEST_F(ContactResponseTest, ContactsSlowerThanTheBounceThresholdDoNotBounce)
{
    m_Manager->SetGravity(Vector3f(0, 0, 0));
    struct Case
    {
        float threshold, speed, rebound;
    };
    const Case cases[] = {{0.1f, 1.5f, 1.2f}, {2, 1.5f, 0}, {2, 5, 4}, {10, 5, 0}, {10, 12, 9.6f}};
    for (const Case& c : cases)
    {
        m_Manager->SetBounceThreshold(c.threshold);
        PhysicMaterial& material = NewMaterial("Bouncy");
        material.SetBounciness(0.8f);
        Floor(&material);
        GameObject& ball = Make("Ball", Vector3f(0, 1, 0));
        Add<SphereCollider>(ball).SetMaterial(&material);
        Rigidbody& body = Add<Rigidbody>(ball);
        body.SetDrag(0);
        body.SetVelocity(Vector3f(0, -c.speed, 0));
        for (int n = 0; n < 100; ++n)
            m_Manager->Simulate(0.01f);
        const std::string what = "threshold " + std::to_string(c.threshold) + " speed " + std::to_string(c.speed);
        EXPECT_NEAR(body.GetVelocity().y, c.rebound, 0.02f * c.speed) << what;
        if (c.rebound == 0)
        {
            EXPECT_NEAR(body.GetPosition().y, 0.5f, 0.01f) << what;
        }
        DestroyGameObjects();
    }
}

// A unit box rests on a slope of angle a, both of static friction 0.7 and dynamic 0.3. Below
// tan a = 0.7 (35 degrees) static friction holds it: at 20 and 30 degrees it stays within
// 1 mm over 2 s. Above, it slides with the dynamic friction: a = g (sin a - 0.3 cos a) along
// the slope, 9.81 (0.64279 - 0.3 x 0.76604) = 4.0514 m/s^2 at 40 degrees and 9.81 (0.76604
// - 0.3 x 0.64279) = 5.6232 m/s^2 at 50, so 4.0514 and 5.6232 m/s after 1 s.
TEST_F(ContactResponseTest, StaticFrictionHoldsABoxOnASlopeUntilTheSlopeIsSteeperThanItsTangent)
{
    struct Case
    {
        float degrees;
        bool held;
        float speedAfterOneSecond;
    };
    const Case cases[] = {{20, true, 0}, {30, true, 0}, {40, false, 4.0514f}, {50, false, 5.6232f}};
    for (const Case& c : cases)
    {
        PhysicMaterial& material = NewMaterial("Surface");
        material.SetStaticFriction(0.7f);
        material.SetDynamicFriction(0.3f);
        const float angle = c.degrees * float(M_PI) / 180;
        const Quaternionf tilt = AxisAngleToQuaternion(Vector3f(0, 0, 1), angle);
        GameObject& slope = Make("Slope");
        TransformOf(slope).SetRotation(tilt);
        TransformOf(slope).SetLocalScale(Vector3f(40, 1, 40));
        Add<BoxCollider>(slope).SetMaterial(&material);
        // The box's centre half a unit above the slope's top face, which lies half a unit
        // above the slope's centre: R (0, 1, 0).
        const Vector3f start(-std::sin(angle), std::cos(angle), 0);
        GameObject& box = Make("Box", start);
        TransformOf(box).SetRotation(tilt);
        Add<BoxCollider>(box).SetMaterial(&material);
        Rigidbody& body = Add<Rigidbody>(box);
        const std::string what = std::to_string(c.degrees) + " degrees";
        if (c.held)
        {
            for (int n = 0; n < 100; ++n)
                m_Manager->Simulate(0.02f);
            const Vector3f moved = body.GetPosition() - start;
            EXPECT_LT(Magnitude(moved), 0.001f) << what << ": moved " << moved.x << " " << moved.y;
        }
        else
        {
            for (int n = 0; n < 50; ++n)
                m_Manager->Simulate(0.02f);
            // Down the slope: -(cos a, sin a, 0).
            const Vector3f down(-std::cos(angle), -std::sin(angle), 0);
            EXPECT_NEAR(Dot(body.GetVelocity(), down), c.speedAfterOneSecond, 0.03f * c.speedAfterOneSecond) << what;
        }
        DestroyGameObjects();
    }
}
} // namespace

#include "PhysicsTestSupport.h"

#include "Common/LogCapture.h"
#include "Runtime/Dynamics/PhysicMaterial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
const NxU32 kAnisotropic = 1;

class PhysicMaterialTest : public PhysicsTest
{
protected:
    void TearDown() override
    {
        PhysicsTest::TearDown();
        for (int id : m_Materials)
            if (Object* object = PPtr<Object>::FromInstanceID(id))
                DestroySingleObject(object);
    }

    // A material as a level loads it: made, reset, its fields set, then awoken.
    PhysicMaterial& NewMaterial(const char* name = "Surface", bool awake = true)
    {
        PhysicMaterial* material = static_cast<PhysicMaterial*>(Object::CreateByClassID(ClassID(PhysicMaterial)));
        material->Reset();
        material->SetName(name);
        m_Materials.push_back(material->GetInstanceID());
        if (awake)
            material->Awake(kDefaultAwakeFromLoad);
        return *material;
    }

    PhysicMaterial& Track(PhysicMaterial* material)
    {
        m_Materials.push_back(material->GetInstanceID());
        return *material;
    }

    static NxMaterialDesc KitDesc(const PhysicMaterial& material)
    {
        NxMaterialDesc desc;
        material.GetKitMaterial()->saveToDesc(desc);
        return desc;
    }

    static NxMaterialDesc SceneDefault()
    {
        NxMaterialDesc desc;
        GetPhysicsScene()->getMaterialFromIndex(0)->saveToDesc(desc);
        return desc;
    }

    // A floor box 40 x 1 x 40 with its top at y = 0 and a unit box body resting on it, both
    // on the given material.
    Rigidbody& BoxOnFloor(PhysicMaterial& material)
    {
        GameObject& floor = Make("Floor", Vector3f(0, -0.5f, 0));
        TransformOf(floor).SetLocalScale(Vector3f(40, 1, 40));
        Add<BoxCollider>(floor).SetMaterial(&material);
        GameObject& box = Make("Box", Vector3f(0, 0.5f, 0));
        Add<BoxCollider>(box).SetMaterial(&material);
        return Add<Rigidbody>(box);
    }

    std::vector<int> m_Materials;
};
} // namespace

TEST_F(PhysicMaterialTest, ANewMaterialHasTheDefaultSettingsAndItsOwnKitIndex)
{
    PhysicMaterial& material = NewMaterial();
    EXPECT_FLOAT_EQ(material.dynamicFriction, 0.4f);
    EXPECT_FLOAT_EQ(material.staticFriction, 0.4f);
    EXPECT_FLOAT_EQ(material.bounciness, 0);
    EXPECT_EQ(material.frictionCombine, 0);
    EXPECT_EQ(material.bounceCombine, 0);
    ASSERT_NE(material.GetKitMaterial(), nullptr);
    EXPECT_NE(material.GetMaterialIndex(), 0);
    const NxMaterialDesc desc = KitDesc(material);
    EXPECT_FLOAT_EQ(desc.dynamicFriction, 0.4f);
    EXPECT_FLOAT_EQ(desc.staticFriction, 0.4f);
    EXPECT_FLOAT_EQ(desc.restitution, 0);
    EXPECT_EQ(desc.flags & kAnisotropic, 0u);
}

// The stored value reaches the kit clamped when the material is awoken, unchanged through
// the setter; the material itself keeps 1.5 both times.
TEST_F(PhysicMaterialTest, BouncinessOfOneAndAHalfReachesTheKitClampedOnlyAtAwake)
{
    PhysicMaterial& material = NewMaterial("Bouncy", false);
    material.bounciness = 1.5f;
    material.Awake(kDefaultAwakeFromLoad);
    EXPECT_FLOAT_EQ(material.bounciness, 1.5f);
    EXPECT_FLOAT_EQ(KitDesc(material).restitution, 1);
    material.SetBounciness(1.5f);
    EXPECT_FLOAT_EQ(material.bounciness, 1.5f);
    EXPECT_FLOAT_EQ(KitDesc(material).restitution, 1.5f);
}

TEST_F(PhysicMaterialTest, EachSetterStoresItsFieldAndReachesTheKitMaterial)
{
    struct Case
    {
        const char* setting;
        void (*set)(PhysicMaterial&);
        float field, kit;
        float (*readField)(const PhysicMaterial&);
        float (*readKit)(const NxMaterialDesc&);
    };
    const Case cases[] = {
        {"dynamicFriction", [](PhysicMaterial& m) { m.SetDynamicFriction(0.7f); }, 0.7f, 0.7f,
         [](const PhysicMaterial& m) { return m.dynamicFriction; },
         [](const NxMaterialDesc& d) { return d.dynamicFriction; }},
        {"staticFriction", [](PhysicMaterial& m) { m.SetStaticFriction(0.9f); }, 0.9f, 0.9f,
         [](const PhysicMaterial& m) { return m.staticFriction; },
         [](const NxMaterialDesc& d) { return d.staticFriction; }},
        {"bounciness", [](PhysicMaterial& m) { m.SetBounciness(0.25f); }, 0.25f, 0.25f,
         [](const PhysicMaterial& m) { return m.bounciness; }, [](const NxMaterialDesc& d) { return d.restitution; }},
        {"dynamicFriction2", [](PhysicMaterial& m) { m.SetDynamicFriction2(0.3f); }, 0.3f, 0.3f,
         [](const PhysicMaterial& m) { return m.dynamicFriction2; },
         [](const NxMaterialDesc& d) { return d.dynamicFrictionV; }},
        {"staticFriction2", [](PhysicMaterial& m) { m.SetStaticFriction2(0.6f); }, 0.6f, 0.6f,
         [](const PhysicMaterial& m) { return m.staticFriction2; },
         [](const NxMaterialDesc& d) { return d.staticFrictionV; }},
        {"frictionCombine", [](PhysicMaterial& m) { m.SetFrictionCombine(2); }, 2, 2,
         [](const PhysicMaterial& m) { return float(m.frictionCombine); },
         [](const NxMaterialDesc& d) { return float(d.frictionCombineMode); }},
        {"bounceCombine", [](PhysicMaterial& m) { m.SetBounceCombine(3); }, 3, 3,
         [](const PhysicMaterial& m) { return float(m.bounceCombine); },
         [](const NxMaterialDesc& d) { return float(d.restitutionCombineMode); }},
    };
    for (const Case& c : cases)
    {
        PhysicMaterial& material = NewMaterial(c.setting);
        c.set(material);
        EXPECT_FLOAT_EQ(c.readField(material), c.field) << c.setting;
        EXPECT_FLOAT_EQ(c.readKit(KitDesc(material)), c.kit) << c.setting;
    }
}

// Below 0.1 the second direction switches anisotropic friction off; above, the kit gets the
// unit direction while the material keeps what was set. Other kit flags stay.
TEST_F(PhysicMaterialTest, TheSecondFrictionDirectionSwitchesAnisotropyByItsLength)
{
    PhysicMaterial& material = NewMaterial();
    material.GetKitMaterial()->setFlags(NX_MF_DISABLE_FRICTION);
    material.SetFrictionDirection2(Vector3f(2, 0, 0));
    NxMaterialDesc desc = KitDesc(material);
    EXPECT_EQ(desc.flags, NxU32(NX_MF_DISABLE_FRICTION) | kAnisotropic);
    EXPECT_FLOAT_EQ(desc.dirOfAnisotropy.x, 1);
    EXPECT_FLOAT_EQ(desc.dirOfAnisotropy.y, 0);
    EXPECT_EQ(material.frictionDirection2, Vector3f(2, 0, 0));
    material.SetFrictionDirection2(Vector3f(0, 0.05f, 0));
    desc = KitDesc(material);
    EXPECT_EQ(desc.flags, NxU32(NX_MF_DISABLE_FRICTION));
    EXPECT_FLOAT_EQ(desc.dirOfAnisotropy.y, 0);
    EXPECT_EQ(material.frictionDirection2, Vector3f(0, 0.05f, 0));
}

TEST_F(PhysicMaterialTest, InstancesAreMadeOncePerOwnerAndNamedAfterTheirSource)
{
    GameObject& a = Make("A");
    GameObject& b = Make("B");
    BoxCollider& first = Add<BoxCollider>(a);
    BoxCollider& second = Add<BoxCollider>(b);

    PhysicMaterial& fresh = Track(PhysicMaterial::GetInstance(nullptr, &first));
    EXPECT_STREQ(fresh.GetName(), "Default (Instance)");
    EXPECT_FLOAT_EQ(fresh.dynamicFriction, 0.4f);
    EXPECT_NE(fresh.GetKitMaterial(), nullptr);
    EXPECT_EQ(PhysicMaterial::GetInstance(&fresh, &first), &fresh);

    PhysicMaterial& ice = NewMaterial("Ice");
    ice.SetDynamicFriction(0.05f);
    ice.SetBounceCombine(1);
    PhysicMaterial& copy = Track(PhysicMaterial::GetInstance(&ice, &first));
    EXPECT_NE(&copy, &ice);
    EXPECT_STREQ(copy.GetName(), "Ice (Instance)");
    EXPECT_FLOAT_EQ(copy.dynamicFriction, 0.05f);
    EXPECT_EQ(copy.bounceCombine, 1);
    EXPECT_NE(copy.GetMaterialIndex(), ice.GetMaterialIndex());
    EXPECT_EQ(PhysicMaterial::GetInstance(&copy, &first), &copy);

    PhysicMaterial& again = Track(PhysicMaterial::GetInstance(&copy, &second));
    EXPECT_STREQ(again.GetName(), "Ice (Instance) (Instance)");
    EXPECT_EQ(again.GetOwnerInstanceID(), second.GetInstanceID());
}

// The default material mirrors into the scene's material 0 with every setting but the two
// main friction values, which wait for its next mirror.
TEST_F(PhysicMaterialTest, TheDefaultMaterialMirrorsItsBounceCombineButNotItsDynamicFriction)
{
    PhysicMaterial& material = NewMaterial("Default");
    material.SetDynamicFriction(0.2f);
    m_Manager->SetDefaultMaterialReference(&material);
    EXPECT_FLOAT_EQ(SceneDefault().dynamicFriction, 0.2f);

    material.SetDynamicFriction(0.9f);
    EXPECT_FLOAT_EQ(material.dynamicFriction, 0.9f);
    EXPECT_FLOAT_EQ(KitDesc(material).dynamicFriction, 0.9f);
    EXPECT_FLOAT_EQ(SceneDefault().dynamicFriction, 0.2f);

    material.SetBounceCombine(3);
    EXPECT_EQ(SceneDefault().restitutionCombineMode, NX_CM_MAX);
    // The mirror copies the whole kit material, so the friction arrives with it.
    EXPECT_FLOAT_EQ(SceneDefault().dynamicFriction, 0.9f);
}

// A material the kit never gave a kit material to keeps its settings and says why they do
// not reach the simulation.
TEST_F(PhysicMaterialTest, SettersWithoutAKitMaterialStoreTheValueAndLog)
{
    PhysicMaterial& material = NewMaterial("Orphan", false);
    ASSERT_EQ(material.GetKitMaterial(), nullptr);
    LogCapture log;
    material.SetBounciness(0.5f);
    material.SetFrictionDirection2(Vector3f(1, 0, 0));
    EXPECT_FLOAT_EQ(material.bounciness, 0.5f);
    EXPECT_EQ(material.frictionDirection2, Vector3f(1, 0, 0));
    ASSERT_EQ(log.Count(), 2u);
    EXPECT_EQ(log.Entries()[0].message,
              "PhysicMaterial 'Orphan' has no physics material: bounciness is stored but not applied");
    EXPECT_EQ(log.Entries()[1].message,
              "PhysicMaterial 'Orphan' has no physics material: frictionDirection2 is stored but not applied");
    EXPECT_EQ(material.GetMaterialIndex(), 0);
}

// The kit gives a released index to the next material: a shape left on it would take the
// new material's surface without anyone asking.
TEST_F(PhysicMaterialTest, ADestroyedMaterialLeavesItsShapesOnTheDefaultMaterial)
{
    PhysicMaterial* doomed = static_cast<PhysicMaterial*>(Object::CreateByClassID(ClassID(PhysicMaterial)));
    doomed->Reset();
    doomed->Awake(kDefaultAwakeFromLoad);
    const UInt16 index = doomed->GetMaterialIndex();
    GameObject& object = Make("Box");
    BoxCollider& box = Add<BoxCollider>(object);
    box.SetMaterial(doomed);
    ASSERT_EQ(box.GetKitShape()->getMaterial(), index);

    DestroySingleObject(doomed);
    EXPECT_EQ(box.GetKitShape()->getMaterial(), 0);
    PhysicMaterial& next = NewMaterial("Next");
    EXPECT_EQ(next.GetMaterialIndex(), index);
    EXPECT_EQ(box.GetKitShape()->getMaterial(), 0);
    EXPECT_EQ(box.GetMaterialIndex(), 0);
}

// Two materials meet at a contact: a ball of bounciness 0.8 dropped onto a floor of 0.2.
// The higher of the two combine modes decides (average < minimum < multiply < maximum):
// average 0.5, minimum 0.2, multiply 0.16, maximum 0.8. The rebound speed over the impact
// speed is the combined restitution.
TEST_F(PhysicMaterialTest, TheHigherCombineModeOfTwoMaterialsDecidesTheBounce)
{
    struct Case
    {
        int ballMode, floorMode;
        float restitution;
    };
    const Case cases[] = {{0, 0, 0.5f}, {1, 1, 0.2f}, {2, 2, 0.16f}, {3, 3, 0.8f},
                          {0, 1, 0.2f}, {3, 0, 0.8f}, {1, 2, 0.16f}, {2, 3, 0.8f}};
    for (const Case& c : cases)
    {
        PhysicMaterial& ballMaterial = NewMaterial("Ball");
        ballMaterial.SetBounciness(0.8f);
        ballMaterial.SetBounceCombine(c.ballMode);
        PhysicMaterial& floorMaterial = NewMaterial("Floor");
        floorMaterial.SetBounciness(0.2f);
        floorMaterial.SetBounceCombine(c.floorMode);
        GameObject& floor = Make("Floor", Vector3f(0, -0.5f, 0));
        TransformOf(floor).SetLocalScale(Vector3f(20, 1, 20));
        Add<BoxCollider>(floor).SetMaterial(&floorMaterial);
        GameObject& ball = Make("Ball", Vector3f(0, 3, 0));
        Add<SphereCollider>(ball).SetMaterial(&ballMaterial);
        Rigidbody& body = Add<Rigidbody>(ball);
        float impact = 0, rebound = 0;
        // Steps of 2 ms: the ball meets the floor at about 7 m/s (2.5 m of fall), and the
        // speeds read one step either side of the contact are off by at most one step of
        // gravity each, 0.0196 m/s, so the ratio is within (1 + e) * 0.0196 / 7 < 0.006 of e.
        // That tells apart the closest modes, multiply (0.16) and minimum (0.2).
        for (int n = 0; n < 1000 && rebound <= 0; ++n)
        {
            const float before = body.GetVelocity().y;
            m_Manager->Simulate(0.002f);
            const float after = body.GetVelocity().y;
            if (before < 0 && after > 0)
            {
                impact = -before;
                rebound = after;
            }
        }
        ASSERT_GT(impact, 2.0f) << c.ballMode << " " << c.floorMode;
        EXPECT_NEAR(rebound / impact, c.restitution, 0.01f) << c.ballMode << " " << c.floorMode;
        DestroyObjectImmediateChecked(&ball);
        DestroyObjectImmediateChecked(&floor);
    }
}

// A box sliding at 2 m/s feels the dynamic friction only: with dynamic 0 it keeps its speed
// however high the static friction; with dynamic 0.5 it slows by 0.5 * 9.81 m/s^2, to
// 2 - 4.905 * 0.2 = 1.019 m/s after 0.2 s.
TEST_F(PhysicMaterialTest, ASlidingBoxFeelsTheDynamicFriction)
{
    struct Case
    {
        float dynamicFriction, staticFriction, speedAfter;
    };
    const Case cases[] = {{0, 1, 2.0f}, {0.5f, 0, 1.019f}, {0.5f, 1, 1.019f}};
    for (const Case& c : cases)
    {
        PhysicMaterial& material = NewMaterial("Surface");
        material.SetDynamicFriction(c.dynamicFriction);
        material.SetStaticFriction(c.staticFriction);
        Rigidbody& body = BoxOnFloor(material);
        m_Manager->Simulate(0.01f); // settle the contact
        body.SetVelocity(Vector3f(2, 0, 0));
        for (int n = 0; n < 20; ++n)
            m_Manager->Simulate(0.01f);
        EXPECT_NEAR(body.GetVelocity().x, c.speedAfter, 0.05f) << c.dynamicFriction << " " << c.staticFriction;
        for (int id : m_GameObjects)
            if (Object* object = PPtr<GameObject>::FromInstanceID(id))
                DestroyObjectImmediateChecked(object);
        m_GameObjects.clear();
    }
}

// A resting box pushed sideways by half its weight is held by static friction 1 even when
// the dynamic friction is 0, and slides off when the static friction is 0 as well.
TEST_F(PhysicMaterialTest, ARestingBoxIsHeldByTheStaticFriction)
{
    struct Case
    {
        float dynamicFriction, staticFriction;
        bool held;
    };
    const Case cases[] = {{0, 1, true}, {0, 0, false}};
    for (const Case& c : cases)
    {
        PhysicMaterial& material = NewMaterial("Surface");
        material.SetDynamicFriction(c.dynamicFriction);
        material.SetStaticFriction(c.staticFriction);
        Rigidbody& body = BoxOnFloor(material);
        for (int n = 0; n < 10; ++n)
            m_Manager->Simulate(0.01f);
        const float startX = body.GetPosition().x;
        const float push = 0.5f * body.GetMass() * 9.81f;
        for (int n = 0; n < 50; ++n)
        {
            body.AddForce(Vector3f(push, 0, 0), kForceModeForce);
            m_Manager->Simulate(0.01f);
        }
        const float moved = body.GetPosition().x - startX;
        if (c.held)
            EXPECT_LT(std::fabs(moved), 0.01f) << c.dynamicFriction << " " << c.staticFriction;
        else
            EXPECT_GT(moved, 0.05f) << c.dynamicFriction << " " << c.staticFriction;
        for (int id : m_GameObjects)
            if (Object* object = PPtr<GameObject>::FromInstanceID(id))
                DestroyObjectImmediateChecked(object);
        m_GameObjects.clear();
    }
}

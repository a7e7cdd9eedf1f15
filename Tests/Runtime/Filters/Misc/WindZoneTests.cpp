// Wind zones, the trees that read them into their renderers' property blocks, and the
// abstract filter base.
#include "StripRendererTestSupport.h"

#include "Runtime/Camera/Culler.h"
#include "Runtime/Filters/Misc/Filter.h"
#include "Runtime/Filters/Misc/Tree.h"
#include "Runtime/Filters/Misc/WindZone.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"

#include <array>
#include <cstring>

namespace
{
typedef std::array<float, 4> Wind;

class WindZoneTest : public StripRendererTest
{
protected:
    void SetUp() override
    {
        StripRendererTest::SetUp();
        m_Time->SetTime(0.0);
        m_Time->DidFinishLoadingLevel();
    }

    WindZone& MakeZone(const Vector3f& position = Vector3f(0, 0, 0), int mode = WindZone::kDirectional)
    {
        GameObject& gameObject = MakeObject("Wind");
        TransformOf(*gameObject.QueryComponent<Transform>()).SetLocalPosition(position);
        WindZone& zone = Add<WindZone>(gameObject);
        zone.SetMode(mode);
        return zone;
    }

    // A spherical zone of radius 20 without pulse (so its factor is q alone).
    WindZone& MakeSteadySphere(const Vector3f& position)
    {
        WindZone& zone = MakeZone(position, WindZone::kSpherical);
        zone.SetRadius(20);
        zone.SetWindPulseMagnitude(0);
        return zone;
    }

    static Wind Total(const AABB& box, float time = 0)
    {
        Wind w;
        ComputeTotalWind(GetWindZoneList(), box, time, w.data());
        return w;
    }

    // A tree over a unit cube's mesh renderer at the position.
    MeshRenderer& MakeTree(const Vector3f& position)
    {
        MeshRenderer& renderer = MakeRenderer(Cube(), position);
        Add<Tree>(renderer.GetGameObject());
        renderer.GetGameObject().SupportedMessagesChanged();
        return renderer;
    }

    // The block's one record as the wind, after checking it is a vector of "_Wind".
    static Wind WindOf(const MeshRenderer& renderer)
    {
        Wind w = {-1, -1, -1, -1};
        const MaterialPropertyBlock* block = renderer.GetPropertyBlock();
        EXPECT_NE(block, nullptr);
        if (block == nullptr)
            return w;
        EXPECT_EQ(block->GetUsedBytes(), 24);
        int32_t words[6];
        std::memcpy(words, block->GetBuffer(), sizeof(words));
        EXPECT_EQ(words[0], FastPropertyName::Intern("_Wind"));
        EXPECT_EQ(words[1], int(MaterialPropertyBlock::kVectorRecord));
        std::memcpy(w.data(), &words[2], 16);
        return w;
    }

    static void ExpectWind(const Wind& got, const Wind& expected, float tolerance = 1e-5f)
    {
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(got[k], expected[k], tolerance) << "component " << k;
    }
};

const AABB kUnitBoxAtOrigin(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
} // namespace

TEST_F(WindZoneTest, DefaultsStoredFormAndTheAbstractFilter)
{
    WindZone& zone = MakeZone();
    EXPECT_EQ(zone.GetMode(), 0);
    EXPECT_EQ(zone.GetRadius(), 20.0f);
    EXPECT_EQ(zone.GetWindMain(), 1.0f);
    EXPECT_EQ(zone.GetWindTurbulence(), 1.0f);
    EXPECT_EQ(zone.GetWindPulseMagnitude(), 0.5f);
    EXPECT_EQ(zone.GetWindPulseFrequency(), 0.01f);
    TypeTreeNode root;
    GenerateTypeTree(zone, &root);
    const char* const names[] = {"m_GameObject", "m_Enabled", "m_Mode", "m_Radius", "m_WindMain",
                                 "m_WindTurbulence", "m_WindPulseMagnitude", "m_WindPulseFrequency"};
    ASSERT_EQ(root.m_Children.size(), std::size(names));
    auto child = root.m_Children.begin();
    for (const char* name : names)
        EXPECT_EQ((child++)->m_Name, name);

    Tree& tree = Add<Tree>(MakeObject("Tree"));
    TypeTreeNode treeRoot;
    GenerateTypeTree(tree, &treeRoot);
    ASSERT_EQ(treeRoot.m_Children.size(), 1u);
    EXPECT_EQ(treeRoot.m_Children.begin()->m_Name, "m_GameObject");
    EXPECT_EQ(tree.GetSupportedMessages(), 16);

    ASSERT_NE(Object::FindRTTIByClassID(ClassID(Filter)), nullptr);
    EXPECT_TRUE(Object::FindRTTIByClassID(ClassID(Filter))->isAbstract);
    EXPECT_EQ(Object::CreateByClassID(ClassID(Filter)), nullptr);
}

TEST_F(WindZoneTest, NoZoneGivesNoWind)
{
    ExpectWind(Total(kUnitBoxAtOrigin), {0, 0, 0, 0});
}

TEST_F(WindZoneTest, AnUnrotatedDirectionalZoneAtTimeZeroBlowsAlongZWithTheFullPulse)
{
    MakeZone(Vector3f(5, 3, -7));
    // Angle 0: pulse = 1 + 3 x 0.333 x 0.5.
    ExpectWind(Total(kUnitBoxAtOrigin), {0, 0, 1.4995f, 1.4995f});
    // Turned a quarter about y it blows along x.
    WindZone& turned = MakeZone();
    TransformOf(turned).SetLocalRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), 1.5707964f));
    ExpectWind(Total(kUnitBoxAtOrigin), {1.4995f, 0, 1.4995f, 2.999f}, 1e-4f);
}

TEST_F(WindZoneTest, ThePulseFollowsTimeAndTheBoxPosition)
{
    WindZone& zone = MakeZone();
    zone.SetWindPulseFrequency(0.5f);
    const float t = 2.0f;
    const AABB box(Vector3f(3, 100, 4), Vector3f(1, 1, 1));
    const float angle = t * 3.1415927f * 0.5f + 0.3f + 0.4f;
    const float pulse = 1.0f + (std::cos(angle) + std::cos(angle * 0.375f) + std::cos(angle * 0.05f)) * 0.333f * 0.5f;
    ExpectWind(Total(box, t), {0, 0, pulse, pulse});
}

TEST_F(WindZoneTest, ASphericalZoneFadesWithTheSquaredDistanceToItsRadius)
{
    MakeSteadySphere(Vector3f(0, 0, 0));
    // The box's nearest face is 10 away along x: q = 1 - 100 / 400.
    const AABB near(Vector3f(11, 0, 0), Vector3f(1, 1, 1));
    // Blowing towards (11, 0.5, 0), three quarters up the box.
    const Vector3f u = Normalize(Vector3f(11, 0.5f, 0));
    ExpectWind(Total(near), {u.x * 0.75f, u.y * 0.75f, 0, 0.75f});
    // At the radius or beyond: nothing.
    ExpectWind(Total(AABB(Vector3f(21, 0, 0), Vector3f(1, 1, 1))), {0, 0, 0, 0});
    ExpectWind(Total(AABB(Vector3f(31, 0, 0), Vector3f(1, 1, 1))), {0, 0, 0, 0});
    // A box holding the zone: q = 1, blowing up from below its centre.
    ExpectWind(Total(AABB(Vector3f(0, 0.5f, 0), Vector3f(1, 1, 1))), {0, 1, 0, 1});
}

TEST_F(WindZoneTest, ASphericalZoneAtTheSampledPointAddsNoWind)
{
    // The box's sampled point, half its extent (0.25) above its centre, is the zone's position.
    MakeSteadySphere(Vector3f(0, 0.25f, 0));
    ExpectWind(Total(kUnitBoxAtOrigin), {0, 0, 0, 0});
    // A second zone is still added.
    MakeZone();
    ExpectWind(Total(kUnitBoxAtOrigin), {0, 0, 1.4995f, 1.4995f});
}

TEST_F(WindZoneTest, TwoIdenticalZonesDoubleAndDisabledOrInactiveZonesAddNothing)
{
    WindZone& first = MakeZone();
    WindZone& second = MakeZone();
    EXPECT_EQ(GetWindZoneList().size(), 2);
    ExpectWind(Total(kUnitBoxAtOrigin), {0, 0, 2.999f, 2.999f}, 1e-4f);
    second.SetEnabled(false);
    EXPECT_FALSE(second.IsInZoneList());
    ExpectWind(Total(kUnitBoxAtOrigin), {0, 0, 1.4995f, 1.4995f});
    first.GetGameObject().Deactivate(kNormalDeactivate);
    EXPECT_TRUE(GetWindZoneList().empty());
    ExpectWind(Total(kUnitBoxAtOrigin), {0, 0, 0, 0});
    second.SetEnabled(true);
    ExpectWind(Total(kUnitBoxAtOrigin), {0, 0, 1.4995f, 1.4995f});
    // A destroyed zone leaves the list.
    DestroyObjectImmediateChecked(second.GetGameObjectPtr());
    EXPECT_TRUE(GetWindZoneList().empty());
}

TEST_F(WindZoneTest, ATreeWritesTheWindAtItsRendererBoundsReplacingItsBlock)
{
    MeshRenderer& renderer = MakeTree(Vector3f(0, 0, 0));
    Tree& tree = *renderer.QueryComponent<Tree>();
    // No zone: a zero vector.
    tree.ApplyWind();
    ExpectWind(WindOf(renderer), {0, 0, 0, 0});

    // A script's own property goes with the emptying.
    MaterialPropertyBlock& block = renderer.GetOrCreatePropertyBlock();
    EXPECT_TRUE(block.AddFloat(FastPropertyName::Intern("_Shininess"), 0.25f));
    EXPECT_EQ(block.GetUsedBytes(), 24 + 12);
    MakeSteadySphere(Vector3f(0, -20, 0));
    // The cube's bounds reach down to -0.5: 19.5 away.
    tree.ApplyWind();
    const float q = 1.0f - 19.5f * 19.5f / 400.0f;
    ExpectWind(WindOf(renderer), {0, q, 0, q});

    // The wind is read from the time since the level was loaded.
    WindZone& blowing = MakeZone();
    blowing.SetWindPulseFrequency(1.0f);
    m_Time->SetTime(3.0);
    m_Time->DidFinishLoadingLevel();
    m_Time->SetTime(3.5);
    tree.ApplyWind();
    const float angle = 0.5f * 3.1415927f;
    const float pulse = 1.0f + (std::cos(angle) + std::cos(angle * 0.375f) + std::cos(angle * 0.05f)) * 0.333f * 0.5f;
    ExpectWind(WindOf(renderer), {0, q, pulse, q + pulse});
}

TEST_F(WindZoneTest, ATreeWithoutAMeshRendererDoesNothing)
{
    Tree& tree = Add<Tree>(MakeObject("Bare"));
    MakeZone();
    tree.ApplyWind();
    EXPECT_EQ(tree.QueryComponent<MeshRenderer>(), nullptr);
}

TEST_F(WindZoneTest, ACullingThatFindsATreeLeavesTheWindInItsRenderer)
{
    // Looking down -z from the origin, orthographic over +-10.
    Matrix4x4f worldToClip = Matrix4x4f::identity;
    worldToClip.Get(0, 0) = 0.1f;
    worldToClip.Get(1, 1) = 0.1f;
    worldToClip.Get(2, 2) = -2.0f / 99.9f;
    worldToClip.Get(2, 3) = -100.1f / 99.9f;
    MeshRenderer& seen = MakeTree(Vector3f(0, 0, -10));
    MeshRenderer& behind = MakeTree(Vector3f(0, 0, 10));
    MakeZone();
    Renderer::ProcessPendingSceneUpdates();
    float distances[Culler::kLayerCount] = {};
    Culler culler;
    CullResults results;
    culler.Cull(Vector3f(0, 0, 0), worldToClip, ~0u, distances, nullptr, results, true, 1);
    ASSERT_EQ(results.size(), 1u);
    // The box centre (0, 0, -10): angle 0.1 x -10 = -1.
    const float angle = -1.0f;
    const float pulse = 1.0f + (std::cos(angle) + std::cos(angle * 0.375f) + std::cos(angle * 0.05f)) * 0.333f * 0.5f;
    ExpectWind(WindOf(seen), {0, 0, pulse, pulse});
    EXPECT_EQ(behind.GetPropertyBlock(), nullptr) << "a tree no culling found keeps no block";
}

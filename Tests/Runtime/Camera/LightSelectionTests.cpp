// Choosing the lights of a renderer: which lights reach it, how they rank, how many it gets,
// and how they are set on the device.
#include "LightTestSupport.h"

#include "Common/LogCapture.h"
#include "Runtime/Camera/BaseRenderer.h"

#include <algorithm>
#include <set>

namespace
{
using Call = RecordingGLES::Call;

// Ninety degrees in radians, the unit AxisAngleToQuaternion is given here.
const float kQuarterTurn = 3.14159265f / 2.0f;

// A renderer's scene node as culling leaves it: the world box, the layer and the placement
// record with the world matrix, its inverse scale and the local box.
struct TestNode
{
    // The box is centred on the position and the scale is the same on all axes, so one inverse
    // scale describes it. The matrix must be set first, as the world extents are worked out from
    // it.
    TestNode(const Vector3f& position, const Vector3f& localExtents = Vector3f(0.5f, 0.5f, 0.5f),
             const Quaternionf& rotation = Quaternionf::identity(), float scale = 1.0f, int layer = 0)
    {
        info.worldMatrix.SetTRS(position, rotation, Vector3f(scale, scale, scale));
        info.invScale = 1.0f / scale;
        info.bounds = AABB(Vector3f(0, 0, 0), localExtents);
        // The world box of the rotated, scaled local box.
        Vector3f extents;
        for (int row = 0; row < 3; ++row)
        {
            extents[row] = 0;
            // Each world extent sums the absolute matrix entries of its row times the local
            // extents. A box of (2, 0.5, 0.5) turned a quarter about z becomes about (0.5, 2,
            // 0.5).
            for (int column = 0; column < 3; ++column)
                extents[row] += std::fabs(info.worldMatrix.Get(row, column)) * localExtents[column];
        }
        node.worldAABB = AABB(position, extents);
        // Points at this object's own record. A copy would still point at the original's, so a
        // node is to be used where it was built.
        node.transformInfo = &info;
        node.layer = layer;
    }
    TransformInfo info = {};
    SceneNode node;
};

class LightSelection : public LightTest
{
protected:
    // Runs the selection and returns the chosen lights in rank order. The null already in the
    // buffer takes slot 0, so the new list has to start at 1 and the result is read from there.
    std::vector<Light*> Find(const SceneNode& node, bool lightmapped = false)
    {
        LightManager::LightBuffer buffer = {nullptr};  // lists are appended after what is there
        LightManager::ScratchBuffer scratch;
        const LightManager::LightList list = Manager().FindLightsForRenderer(node, lightmapped, buffer, scratch);
        EXPECT_EQ(list.first, 1u);
        // The working storage must come back empty, so that it can be passed to the next selection
        // as it is.
        EXPECT_TRUE(scratch.empty());
        return std::vector<Light*>(buffer.begin() + 1, buffer.begin() + 1 + list.count);
    }
    // Compares addresses and ignores rank. With fewer lights than the limit, a light missing from
    // the result is one that does not reach the renderer.
    bool Reaches(Light& light, const TestNode& renderer)
    {
        const std::vector<Light*> found = Find(renderer.node);
        return std::find(found.begin(), found.end(), &light) != found.end();
    }
};

TEST_F(LightSelection, ImportantLightsRankFirstAndNotImportantOnesLast)
{
    Light& bright = MakeLight(kLightDirectional);
    bright.SetIntensity(8);
    Light& dimImportant = MakeLight(kLightDirectional);
    // Far weaker than the other lights, so its first place can come from the render mode alone.
    dimImportant.SetIntensity(0.05f);
    dimImportant.SetRenderMode(kLightRenderImportant);
    Light& brightUnimportant = MakeLight(kLightDirectional);
    // As strong as the first light; the mode alone puts it last, even behind the dim blue one.
    brightUnimportant.SetIntensity(8);
    brightUnimportant.SetRenderMode(kLightRenderNotImportant);
    Light& middle = MakeLight(kLightDirectional);
    middle.SetColor(ColorRGBA(0, 0, 1, 1));  // luminance 0.11
    const TestNode renderer(Vector3f(0, 0, 0));
    EXPECT_EQ(Find(renderer.node), (std::vector<Light*>{&dimImportant, &bright, &middle, &brightUnimportant}));
}

TEST_F(LightSelection, ImportanceFallsWithDistanceAndShadowsRaiseADirectionalLight)
{
    // At distance 6 the same formula gives 1 / (1 + (25 / 400) 36) = 0.31, below the near light's
    // 0.64 but above the sun's plain 0.1. That is why the sun drops to last place once its shadows
    // are off.
    Light& far = MakeLight(kLightPoint, Vector3f(0, 0, 6));
    far.SetRange(20);
    Light& near = MakeLight(kLightPoint, Vector3f(0, 0, 3));
    near.SetRange(20);
    Light& sun = MakeLight(kLightDirectional);
    // 1 / (1 + (25 / 400) 9) = 0.64 for the near light; the sun's 0.1 x 16 = 1.6 beats it.
    sun.SetIntensity(0.1f);
    sun.SetShadowType(1);
    const TestNode renderer(Vector3f(0, 0, 0));
    EXPECT_EQ(Find(renderer.node), (std::vector<Light*>{&sun, &near, &far}));
    sun.SetShadowType(0);
    EXPECT_EQ(Find(renderer.node), (std::vector<Light*>{&near, &far, &sun}));
}

TEST_F(LightSelection, NineEqualLightsGiveEight)
{
    std::vector<Light*> made;
    for (int i = 0; i < 9; ++i)
        made.push_back(&MakeLight(kLightDirectional));
    const TestNode renderer(Vector3f(0, 0, 0));
    const std::vector<Light*> found = Find(renderer.node);
    ASSERT_EQ(found.size(), 8u);
    // A set drops repeats, so eight entries in it mean eight different lights. Which of the nine
    // equal ones is left out is not laid down.
    EXPECT_EQ(std::set<Light*>(found.begin(), found.end()).size(), 8u);
    for (Light* light : found)
        EXPECT_NE(std::find(made.begin(), made.end(), light), made.end());
}

TEST_F(LightSelection, LightmappedRenderersSkipBakedLights)
{
    struct Case
    {
        int lightmapping;
        bool baked;
        bool litWhenLightmapped;
        bool litOtherwise;
    };
    // A light that is not baked lights everything. A baked one in automatic mode skips lightmapped
    // renderers, a baked one in baked-only mode skips all renderers, and a realtime-only light
    // ignores the baked flag.
    const Case cases[] = {
        {kLightmappingAuto, true, false, true},       {kLightmappingAuto, false, true, true},
        {kLightmappingBakedOnly, true, false, false}, {kLightmappingBakedOnly, false, true, true},
        {kLightmappingRealtimeOnly, true, true, true},
    };
    const TestNode renderer(Vector3f(0, 0, 0));
    for (const Case& c : cases)
    {
        Light& light = MakeLight(kLightDirectional);
        light.SetLightmapping(c.lightmapping);
        light.SetActuallyLightmapped(c.baked);
        EXPECT_EQ(Find(renderer.node, true).size(), c.litWhenLightmapped ? 1u : 0u) << c.lightmapping << c.baked;
        EXPECT_EQ(Find(renderer.node, false).size(), c.litOtherwise ? 1u : 0u) << c.lightmapping << c.baked;
        // Switched off so that the next row counts its own light alone; otherwise the expected
        // sizes of 0 and 1 would not hold.
        light.SetEnabled(false);
    }
}

TEST_F(LightSelection, TheCullingMaskMustHoldTheRenderersLayer)
{
    Light& light = MakeLight(kLightDirectional);
    const TestNode layer0(Vector3f(0, 0, 0));
    const TestNode layer3(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f), Quaternionf::identity(), 1.0f, 3);
    light.SetCullingMask(0);
    EXPECT_TRUE(Find(layer0.node).empty());
    EXPECT_TRUE(Find(layer3.node).empty());
    // Bit 3 stands for layer 3, so the renderer on layer 0 loses the light and the one on layer 3
    // gets it.
    light.SetCullingMask(1u << 3);
    EXPECT_TRUE(Find(layer0.node).empty());
    EXPECT_EQ(Find(layer3.node).size(), 1u);
    // Layers of 32 and more have no bit.
    light.SetCullingMask(~0u);
    // The mask has every bit set, so a miss comes from the layer itself. Shifting a 32-bit value
    // by 40 is undefined in C++, so the layer has to be checked before a bit is formed.
    const TestNode layer40(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f), Quaternionf::identity(), 1.0f, 40);
    EXPECT_TRUE(Find(layer40.node).empty());
}

TEST_F(LightSelection, ASpotLightReachesTheBoxesInItsCone)
{
    // Range 10, half angle 30 degrees: at depth z the cone's radius is z tan 30 = 0.577 z.
    Light& spot = MakeLight(kLightSpot);
    spot.SetRange(10);
    spot.SetSpotAngle(60);
    struct Case
    {
        Vector3f position;
        Vector3f extents;
        Quaternionf rotation;
        bool reached;
    };
    const Vector3f unit(0.5f, 0.5f, 0.5f);
    const Quaternionf none = Quaternionf::identity();
    // The unit boxes at depth 5 span z from 4.5 to 5.5. The cone is widest at 5.5, so the radius
    // there, 3.175, decides whether a box beside the axis is touched.
    const Case cases[] = {
        {Vector3f(0, 0, 5), unit, none, true},
        {Vector3f(0, 0, -5), unit, none, false},     // behind the light
        {Vector3f(0, 3.6f, 5), unit, none, true},    // its lower near edge (3.1) under 5.5 tan 30 = 3.175
        {Vector3f(0, 3.8f, 5), unit, none, false},   // 3.3: just above the cone
        {Vector3f(-3.8f, 0, 5), unit, none, false},  // the same at the side
        // A long box turned a quarter about z reaches down into the cone (3 < 3.175).
        {Vector3f(0, 5, 5), Vector3f(2, 0.5f, 0.5f), AxisAngleToQuaternion(Vector3f(0, 0, 1), kQuarterTurn), true},
        {Vector3f(0, 5, 5), Vector3f(2, 0.5f, 0.5f), none, false},
    };
    for (const Case& c : cases)
    {
        const TestNode renderer(c.position, c.extents, c.rotation);
        EXPECT_EQ(Reaches(spot, renderer), c.reached) << c.position.x << " " << c.position.y << " " << c.position.z;
    }
    // A narrower cone (half angle 10 degrees) no longer reaches the box at its edge.
    spot.SetSpotAngle(20);
    // The radius at depth 5.5 is now 5.5 tan 10 = 0.97. This box starts at 3.1 and is missed,
    // while the next one spans 0 to 1 across the axis.
    EXPECT_FALSE(Reaches(spot, TestNode(Vector3f(0, 3.6f, 5))));
    EXPECT_TRUE(Reaches(spot, TestNode(Vector3f(0, 0.5f, 5))));
    // Back to the wide cone, so the checks that follow differ from the first ones in the light's
    // rotation alone.
    spot.SetSpotAngle(60);
    // Turned to look along +x, the cone follows the light's transform.
    TransformOf(spot).SetLocalRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), kQuarterTurn));
    // A quarter turn about y takes +z to +x, so the box straight ahead is now on the x axis and
    // the old one is off to the side.
    EXPECT_TRUE(Reaches(spot, TestNode(Vector3f(5, 0, 0))));
    EXPECT_FALSE(Reaches(spot, TestNode(Vector3f(0, 0, 5))));
}

TEST_F(LightSelection, APointLightReachesTheBoxesItsSphereMeets)
{
    Light& point = MakeLight(kLightPoint);
    point.SetRange(4);
    struct Case
    {
        Vector3f position;
        float scale;
        bool reached;
    };
    // The nearest corner of a box of half size 0.5 at (3.2, 3.2) is 2.7 sqrt 2 = 3.82 away;
    // at (3.4, 3.4) 4.10, though the boxes of light and renderer overlap.
    const Case cases[] = {
        {Vector3f(3.2f, 3.2f, 0), 1.0f, true},
        {Vector3f(3.4f, 3.4f, 0), 1.0f, false},
        {Vector3f(3.2f, 3.2f, 0), 2.0f, true},  // half the local box, twice the scale
        {Vector3f(3.4f, 3.4f, 0), 2.0f, false},
        {Vector3f(0, 0, 4.4f), 1.0f, true},
        {Vector3f(0, 0, 4.6f), 1.0f, false},
    };
    for (const Case& c : cases)
    {
        // Shrinking the local box as the scale grows keeps the world half size at 0.5: at scale 2
        // it is 0.25 times 2. The answer must not change with the scale, which it would if local
        // and world lengths were mixed.
        const float half = 0.5f / c.scale;
        const TestNode renderer(c.position, Vector3f(half, half, half), Quaternionf::identity(), c.scale);
        EXPECT_EQ(Reaches(point, renderer), c.reached) << c.position.x << " scale " << c.scale;
    }
}

TEST_F(LightSelection, ChosenLightsBecomeDeviceLightsFromZeroAndTheRestAreSwitchedOff)
{
    std::vector<Light*> lights;
    for (int i = 0; i < 5; ++i)
        lights.push_back(&MakeLight(kLightPoint, Vector3f(float(i), 0, 0)));
    // Leaves device lights 0 to 4 switched on. The shorter call below then has three to switch
    // off, and the log is cleared in between so that it shows that call alone.
    LightManager::SetupVertexLights(5, lights.data());
    gl.Clear();
    // The order is not the creation order: x = 4 must turn up on device light 0 and x = 2 on
    // device light 1.
    Light* chosen[] = {lights[4], lights[2]};
    LightManager::SetupVertexLights(2, chosen);
    // Positions name which light went to which device light.
    const std::vector<Call> set = gl.Named("lightfv");
    ASSERT_GE(set.size(), 2u);
    EXPECT_EQ(set[0], GLCall("lightfv", {GL_LIGHT0, GL_POSITION, 4, 0, 0, 1}));
    bool sawSecond = false;
    // Searched for instead of read at a fixed place, because a light may set several other values
    // before the next light's position.
    for (const Call& call : set)
        if (call == GLCall("lightfv", {GL_LIGHT1, GL_POSITION, 2, 0, 0, 1}))
            sawSecond = true;
    EXPECT_TRUE(sawSecond) << gl.Dump();
    // Exactly the lights left over from the earlier call, in rising order; lights that were
    // already off are not disabled again.
    EXPECT_EQ(gl.Named("disable"), (std::vector<Call>{GLCall("disable", {GL_LIGHT2}), GLCall("disable", {GL_LIGHT3}),
                                                      GLCall("disable", {GL_LIGHT4})}))
        << gl.Dump();

    // Through the buffer a selection filled.
    LightManager::LightBuffer buffer;
    LightManager::ScratchBuffer scratch;
    const TestNode renderer(Vector3f(0, 0, 0));
    // This buffer starts empty, unlike the one in Find, and the list says which part of it belongs
    // to the renderer.
    const LightManager::LightList list = Manager().FindLightsForRenderer(renderer.node, false, buffer, scratch);
    EXPECT_EQ(list.count, 5);
    gl.Clear();
    LightManager::SetupVertexLights(buffer, list);
    // Lights 0 and 1 are still on from the last call, so nothing is switched off and just the
    // three that had been disabled are enabled.
    EXPECT_EQ(gl.Count("disable"), 0u);
    EXPECT_EQ(gl.Count("enable"), 3u);  // 2, 3 and 4 again
}

TEST_F(LightSelection, TheScriptCallSetsTheFirstEightLightsAndIgnoresTheRest)
{
    // The red, green and blue parts reach the device halved, as 0.2, 0.3 and 0.4, while alpha
    // stays 0.5.
    m_Settings->SetAmbientLight(ColorRGBA(0.4f, 0.6f, 0.8f, 0.5f));
    std::vector<Light*> lights;
    for (int i = 0; i < 10; ++i)
        lights.push_back(&MakeLight(kLightPoint, Vector3f(float(i), 0, 0)));
    // The list now has 11 entries with a gap at index 1. A null must be skipped without using up a
    // device light, so the eight that are set are those at x = 0 to 7.
    lights.insert(lights.begin() + 1, nullptr);
    gl.Clear();
    LogCapture log;
    SetupVertexLightsFromScript(lights.data(), int(lights.size()));
    EXPECT_EQ(gl.Named("lightModelfv"), (std::vector<Call>{GLCall("lightModelfv", {GL_LIGHT_MODEL_AMBIENT, 0.2f, 0.3f, 0.4f, 0.5f})}));
    std::vector<Call> positions;
    // Other light values go through the same call, so the positions are picked out by their
    // parameter name.
    for (const Call& call : gl.Named("lightfv"))
        if (call.args[1] == GL_POSITION)
            positions.push_back(call);
    ASSERT_EQ(positions.size(), 8u) << gl.Dump();
    // Device light j holds the light at x = j, which shows that the null left no hole in the
    // numbering.
    for (int j = 0; j < 8; ++j)
        EXPECT_EQ(positions[j], GLCall("lightfv", {double(GL_LIGHT0 + j), GL_POSITION, double(j), 0, 0, 1})) << j;
    // Passing more lights than are used is accepted silently, with no message in the log.
    EXPECT_EQ(log.Count(), 0u);

    // Fewer lights switch off the ones past them.
    gl.Clear();
    Light* two[] = {nullptr, lights[5], lights[6]};
    // Two real lights follow the null, so of the eight that were on, six are switched off.
    SetupVertexLightsFromScript(two, 3);
    EXPECT_EQ(gl.Count("disable"), 6u);
}

TEST_F(LightSelection, LightsOfOneTypeOnALayerComeInEntryOrder)
{
    Light& a = MakeLight(kLightPoint);
    Light& b = MakeLight(kLightSpot);
    Light& c = MakeLight(kLightPoint);
    // This light is on layer 2 alone: it appears in the first query, between its neighbours, and
    // is missing from the second, for layer 0.
    c.SetCullingMask(1u << 2);
    Light& d = MakeLight(kLightPoint);
    std::vector<Light*> found;
    Manager().GetLights(kLightPoint, 2, found);
    EXPECT_EQ(found, (std::vector<Light*>{&a, &c, &d}));
    found.clear();
    Manager().GetLights(kLightPoint, 0, found);
    EXPECT_EQ(found, (std::vector<Light*>{&a, &d}));
    found.clear();
    // The spot light has the right type, so the empty result comes from layer 33, which has no bit
    // in a 32-bit mask.
    Manager().GetLights(kLightSpot, 33, found);
    EXPECT_TRUE(found.empty());
    (void)b;
}

TEST_F(LightSelection, SettingsDestroyedBeforeTheirLightsLeaveTheLightsUnregistered)
{
    Light& light = MakeLight(kLightPoint);
    ASSERT_EQ(light.GetLightIndex(), 0);
    // The table entry is cleared before the settings are destroyed, so nothing finds a deleted
    // object through it.
    GetGlobalManagerTable().m_Managers[kRenderSettingsIndex] = nullptr;
    DestroySingleObject(m_Settings);
    // The light outlives the manager that listed it, so its index has to be withdrawn. A stale 0
    // would name an entry in the next manager.
    EXPECT_EQ(light.GetLightIndex(), -1);
    // The next level's settings: the old light does not free their first entry.
    m_Settings = static_cast<RenderSettings*>(Object::CreateByClassID(ClassID(RenderSettings)));
    GetGlobalManagerTable().m_Managers[kRenderSettingsIndex] = m_Settings;
    // Takes entry 0, the same index the old light once had.
    Light& next = MakeLight(kLightPoint);
    ASSERT_EQ(next.GetLightIndex(), 0);
    // Disabling takes a registered light out of the list. The old light has index -1, so this must
    // leave entry 0 with the new light.
    light.SetEnabled(false);
    EXPECT_EQ(Manager().GetEntries()[0].light, &next);
}
}

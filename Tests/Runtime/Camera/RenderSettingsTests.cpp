// The level's render settings: defaults, stored form, clamping, what reaches the device's
// built-in parameters and the fog mode, and the lights' halos following the halo strength.
#include "LightTestSupport.h"

#include "Common/StoredFormTestSupport.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/BuiltinShaderParams.h"
#include "Runtime/Shaders/ShaderState.h"

#include <cmath>
#include <iterator>
#include <map>

namespace
{
using Call = RecordingGLES::Call;

// Settings made through Fresh live beside the level's own m_Settings. The fixture owns them
// through m_Extra, so a test can make as many as it likes without destroying them itself.
class RenderSettingsTest : public LightTest
{
protected:
    // Neither Reset nor Awake is called here, so a test sees exactly what the constructor left.
    // Tests that need the full set of defaults call Reset themselves.
    RenderSettings& Fresh()
    {
        RenderSettings* settings = static_cast<RenderSettings*>(Object::CreateByClassID(ClassID(RenderSettings)));
        m_Extra.push_back(settings);
        return *settings;
    }
    void TearDown() override
    {
        // The extra settings go before the base fixture takes down what it set up for them.
        for (RenderSettings* settings : m_Extra)
            DestroySingleObject(settings);
        LightTest::TearDown();
    }
    // Resolves the name to an index first and hands back the four floats at that index. A name
    // that is not found fails the expectation but does not stop the test, so the lookup still goes
    // on with the index.
    static const float* Vector(const char* name)
    {
        int index = 0;
        EXPECT_TRUE(ShaderPropertyIDs::FindBuiltinVectorParam(name, &index)) << name;
        return GetBuiltinShaderParams().vectors[index];
    }
    std::vector<RenderSettings*> m_Extra;
};

// Checks the constructor and Reset separately. The colours and the two strengths are compared only
// after Reset; the fog switch, mode, density and range are compared in both halves.
TEST_F(RenderSettingsTest, TheConstructorAndResetGiveTheirValues)
{
    RenderSettings& settings = Fresh();
    EXPECT_FALSE(settings.GetFog());
    EXPECT_EQ(settings.GetFogMode(), 3);
    EXPECT_EQ(settings.GetFogDensity(), 0.01f);
    EXPECT_EQ(settings.GetLinearFogStart(), 0.0f);
    EXPECT_EQ(settings.GetLinearFogEnd(), 300.0f);
    EXPECT_EQ(settings.GetSkyboxMaterialPPtr().GetInstanceID(), 0);
    EXPECT_EQ(settings.GetHaloTexture().GetInstanceID(), 0);
    EXPECT_EQ(settings.GetSpotCookie().GetInstanceID(), 0);
    EXPECT_TRUE(settings.GetLightManager().GetEntries().empty());

    // Each of these values differs from its default, so a field that Reset left out would show up
    // below.
    settings.SetFog(true);
    settings.SetFogMode(1);
    settings.SetFogDensity(0.7f);
    settings.SetLinearFogStart(4);
    settings.SetLinearFogEnd(5);
    settings.SetFogColor(ColorRGBA(1, 0, 0, 1));
    settings.SetAmbientLight(ColorRGBA(1, 1, 1, 1));
    settings.SetHaloStrength(0.1f);
    settings.SetFlareStrength(0.3f);
    settings.Reset();
    EXPECT_FALSE(settings.GetFog());
    EXPECT_EQ(settings.GetFogMode(), 3);
    EXPECT_EQ(settings.GetFogDensity(), 0.01f);
    EXPECT_EQ(settings.GetLinearFogStart(), 0.0f);
    EXPECT_EQ(settings.GetLinearFogEnd(), 300.0f);
    EXPECT_EQ(settings.GetFogColor(), ColorRGBA(0.5f, 0.5f, 0.5f, 1));
    EXPECT_EQ(settings.GetAmbientLight(), ColorRGBA(0.2f, 0.2f, 0.2f, 1));
    EXPECT_EQ(settings.GetHaloStrength(), 0.5f);
    EXPECT_EQ(settings.GetFlareStrength(), 1.0f);
}

TEST_F(RenderSettingsTest, TheStoredFormListsTheTwelveFieldsInOrder)
{
    RenderSettings& settings = Fresh();
    settings.Reset();
    TypeTreeNode root;
    GenerateTypeTree(settings, &root);
    // Pairs of name and flags in stored order. The two colours carry 0x2000 on top of 2048, and
    // the last four fields carry no flags at all.
    const std::pair<const char*, TransferMetaFlags> expected[] = {
        {"m_Fog", 2048},          {"m_FogColor", 2048 | 0x2000}, {"m_FogMode", 2048},
        {"m_FogDensity", 2048},   {"m_LinearFogStart", 2048},    {"m_LinearFogEnd", 2048},
        {"m_AmbientLight", 2048 | 0x2000}, {"m_SkyboxMaterial", 2048}, {"m_HaloStrength", 0},
        {"m_FlareStrength", 0},   {"m_HaloTexture", 0},          {"m_SpotCookie", 0},
    };
    // The loop below steps through the children alongside the table, so the counts must match
    // first. An EXPECT here would let the iterator run past the end.
    ASSERT_EQ(root.m_Children.size(), std::size(expected));
    auto child = root.m_Children.begin();
    for (const auto& field : expected)
    {
        EXPECT_EQ(child->m_Name, field.first);
        // The two alignment flags are masked out, so the table holds only each field's remaining
        // flags. Alignment still shows in the bytes below, where the fog bool takes four.
        EXPECT_EQ(child->m_MetaFlag & ~TransferMetaFlags(kAnyChildUsesAlignBytesFlag | kAlignBytesFlag), field.second)
            << field.first;
        ++child;
    }
    EXPECT_EQ(root.FindChild("m_SkyboxMaterial")->m_Type, "PPtr<Material>");
    EXPECT_EQ(root.FindChild("m_HaloTexture")->m_Type, "PPtr<Texture2D>");

    // Floats are little-endian: 300 is 0x43960000 and is stored as 0, 0, 0x96, 0x43. Each of the
    // three references takes eight bytes, which makes 84 bytes in all. A reordered or resized
    // field breaks the comparison.
    const StoredFormTest::Bytes expectedBytes = {
        0, 0, 0, 0,                                                    // fog off, aligned
        0, 0, 0, 0x3F, 0, 0, 0, 0x3F, 0, 0, 0, 0x3F, 0, 0, 0x80, 0x3F,  // fog colour 0.5 0.5 0.5 1
        3, 0, 0, 0,                                                    // mode 3
        0x0A, 0xD7, 0x23, 0x3C,                                        // density 0.01
        0, 0, 0, 0, 0, 0, 0x96, 0x43,                                  // start 0, end 300
        0xCD, 0xCC, 0x4C, 0x3E, 0xCD, 0xCC, 0x4C, 0x3E, 0xCD, 0xCC, 0x4C, 0x3E, 0, 0, 0x80, 0x3F,  // ambient 0.2
        0, 0, 0, 0, 0, 0, 0, 0,                                        // no skybox
        0, 0, 0, 0x3F, 0, 0, 0x80, 0x3F,                               // halo 0.5, flare 1
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                // halo texture, spot cookie
    };
    EXPECT_EQ(StoredFormTest::Write(settings), expectedBytes);
}

// Both values share the range 0 to 1, so one table serves them. The setters do not clamp; only
// CheckConsistency does.
TEST_F(RenderSettingsTest, CheckConsistencyClampsHaloStrengthAndFogDensity)
{
    struct Case
    {
        float value, expected;
    };
    // Above the range 3 and 2 become 1, below it -0.5 becomes 0, and 0.25 passes unchanged. NaN
    // must end as 0, which a clamp built from plain comparisons can miss, since every ordered
    // comparison with NaN is false.
    const Case cases[] = {{3, 1}, {2, 1}, {-0.5f, 0}, {0.25f, 0.25f}, {std::nanf(""), 0}};
    for (const Case& c : cases)
    {
        RenderSettings& settings = Fresh();
        // Script values stay as set until the next check.
        settings.SetHaloStrength(c.value);
        settings.SetFogDensity(c.value);
        // NaN never equals itself, so the value as set cannot be compared in that case.
        if (!std::isnan(c.value))
            EXPECT_EQ(settings.GetHaloStrength(), c.value);
        settings.CheckConsistency();
        EXPECT_EQ(settings.GetHaloStrength(), c.expected) << c.value;
        EXPECT_EQ(settings.GetFogDensity(), c.expected) << c.value;
    }
}

// Works on the level's own settings. Each setter must publish its value at once, since nothing
// wakes or applies the settings between the calls and the checks.
TEST_F(RenderSettingsTest, FogReachesTheBuiltinParametersAndTheGlobalFogMode)
{
    RenderSettings& settings = *m_Settings;
    settings.SetFogMode(2);
    // Mode 2 is remembered but not published while fog is off: the global mode reads 0 and the
    // factor is 0 at any density. Switching fog on then publishes the stored 2.
    settings.SetFog(false);
    EXPECT_EQ(GetGlobalFogMode(), 0);
    EXPECT_EQ(settings.CalcFogFactor(2.0f), 0.0f);
    settings.SetFog(true);
    EXPECT_EQ(GetGlobalFogMode(), 2);
    settings.SetLinearFogStart(3);
    settings.SetLinearFogEnd(30);
    settings.SetFogDensity(0.25f);
    settings.SetFogColor(ColorRGBA(0.1f, 0.2f, 0.3f, 0.4f));
    const float* start = Vector("tolvu_FogStart");
    const float* end = Vector("tolvu_FogEnd");
    const float* density = Vector("tolvu_FogDensity");
    const float* color = Vector("tolvu_FogColor");
    // A single number is spread over all four components of its vector, so a shader may read any
    // of them.
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(start[i], 3.0f);
        EXPECT_EQ(end[i], 30.0f);
        EXPECT_EQ(density[i], 0.25f);
    }
    EXPECT_EQ(color[0], 0.1f);
    EXPECT_EQ(color[3], 0.4f);
    // A level's settings apply their fog when they wake.
    RenderSettings& loaded = Fresh();
    // Reset leaves fog off with an end of 300. Waking must therefore replace the mode 2 and the
    // end of 30 that the level's settings published above.
    loaded.Reset();
    loaded.Awake(kDidLoadFromDisk);
    EXPECT_EQ(GetGlobalFogMode(), 0);
    EXPECT_EQ(Vector("tolvu_FogEnd")[0], 300.0f);
}

// Density 0.5 at distance 2 gives a product of 1, whose square is also 1, so the factor is 1 -
// exp(-1), about 0.6321206. The mode must not change it, although the setting itself is stored.
TEST_F(RenderSettingsTest, TheFogFactorIsTheSquaredExponentialInEveryMode)
{
    RenderSettings& settings = Fresh();
    settings.SetFog(true);
    settings.SetFogDensity(0.5f);
    for (int mode = 1; mode <= 3; ++mode)
    {
        settings.SetFogMode(mode);
        EXPECT_NEAR(settings.CalcFogFactor(2.0f), 0.6321206f, 1e-6f) << mode;  // 1 - 1/e
    }
    // No distance means no fog: 1 - exp(0) is exactly 0.
    EXPECT_EQ(settings.CalcFogFactor(0.0f), 0.0f);
}

// Alpha is halved along with the colour: (0.5, 1, 0.25, 1) reaches the device as (0.25, 0.5,
// 0.125, 0.5).
TEST_F(RenderSettingsTest, TheAmbientIsSetAtHalf)
{
    m_Settings->SetAmbientLight(ColorRGBA(0.5f, 1.0f, 0.25f, 1.0f));
    // Drops the calls made so far. The whole list is compared below, so SetupAmbient must make
    // this one call and no other.
    gl.Clear();
    m_Settings->SetupAmbient();
    EXPECT_EQ(gl.Calls(), (std::vector<Call>{GLCall("lightModelfv", {GL_LIGHT_MODEL_AMBIENT, 0.25, 0.5, 0.125, 0.5})}));
}

// Only the lights the device has seen switched on, 0 and 3, cost a disable call. The slots between
// them were never set up and must produce none.
TEST_F(RenderSettingsTest, WakingSwitchesOffEveryDeviceLight)
{
    Light& light = MakeLight(kLightPoint);
    device->DisableLights(0);  // a fresh device knows no light's state
    light.SetupDeviceLight(0);
    light.SetupDeviceLight(3);
    gl.Clear();
    m_Settings->Awake(kDidLoadFromDisk);
    EXPECT_EQ(gl.Named("disable"), (std::vector<Call>{GLCall("disable", {GL_LIGHT0}), GLCall("disable", {GL_LIGHT3})}));
}

// The halo list of the lights, recorded.
std::map<int, LightHaloParams> gHalos;
// Handles count from 1 because a light without a halo reports handle 0.
int gNextHalo = 1;
// The entries are matched by position: create, update and destroy a halo, then the same three for
// flares. The lambdas capture nothing and keep their state in the two globals above. Flares are
// not recorded, and their create call returns -1.
const LightEffectServices kRecordingHalos = {
    [] { return gNextHalo++; },
    [](int handle, const LightHaloParams& params) { gHalos[handle] = params; },
    [](int handle) { gHalos.erase(handle); },
    [] { return -1; },
    [](int, const LightFlareParams&) {},
    [](int) {},
};

TEST_F(RenderSettingsTest, AHaloStrengthChangeResizesTheHalosOfEveryLight)
{
    // These globals outlive a single test, so they start again here. The services are installed
    // before any light exists, so the halos made below land in the map.
    gHalos.clear();
    gNextHalo = 1;
    SetLightEffectServices(&kRecordingHalos);
    Light& a = MakeLight(kLightPoint, Vector3f(1, 2, 3));
    a.SetRange(4);
    a.SetColor(ColorRGBA(1.0f, 0.5f, 0.0f, 1.0f));
    a.SetDrawHalo(true);
    Light& b = MakeLight(kLightSpot);
    b.SetRange(8);
    b.SetDrawHalo(true);
    Light& plain = MakeLight(kLightPoint);
    // Only the two lights that draw a halo have an entry; the plain one never asked for a handle.
    ASSERT_EQ(gHalos.size(), 2u);
    EXPECT_EQ(plain.GetHaloHandle(), 0);
    // Strength 0.5: size 0.5 x range; colour times 0.5 x intensity x alpha.
    EXPECT_EQ(gHalos[a.GetHaloHandle()].size, 2.0f);
    EXPECT_EQ(gHalos[a.GetHaloHandle()].position, Vector3f(1, 2, 3));
    // At strength 0.5 the red is 0.5 x 255 = 127.5, rounded to 128, and the green is 0.5 x 0.5 x
    // 255 = 63.75, rounded to 64.
    EXPECT_EQ(gHalos[a.GetHaloHandle()].color, ColorRGBA32(128, 64, 0, 128));
    EXPECT_EQ(gHalos[a.GetHaloHandle()].layerMask, 1u);

    // No light is touched here, so the new sizes must come from the settings reaching each light:
    // 1 x 4 and 1 x 8.
    m_Settings->SetHaloStrength(1.0f);
    EXPECT_EQ(gHalos[a.GetHaloHandle()].size, 4.0f);
    EXPECT_EQ(gHalos[b.GetHaloHandle()].size, 8.0f);
    EXPECT_EQ(gHalos[a.GetHaloHandle()].color, ColorRGBA32(255, 128, 0, 255));

    // A disabled light gives its halo back.
    b.SetEnabled(false);
    // The handle goes back to 0 and the destroy service erases the entry, which leaves only the
    // halo of the first light.
    EXPECT_EQ(b.GetHaloHandle(), 0);
    EXPECT_EQ(gHalos.size(), 1u);
}
}

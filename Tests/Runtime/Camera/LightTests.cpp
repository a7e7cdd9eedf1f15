// Lights: their defaults and stored form, the checks made after loading, the attenuation
// curve and the record each type hands the device.
#include "LightTestSupport.h"

#include "Common/LogCapture.h"
#include "Common/StoredFormTestSupport.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/BuiltinTextures.h"

#include <cmath>
#include <cstring>
#include <iterator>

namespace
{
using Call = RecordingGLES::Call;

// The light is made without a game object, so it has nothing to be active on and its index stays
// -1. An unused halo handle is 0 while an unused flare handle is -1, so the two cannot share one
// test for "none".
TEST_F(LightTest, ResetGivesThePointLightDefaultsAndTheConstructorLeavesItUnregistered)
{
    Light& light = *static_cast<Light*>(Object::CreateByClassID(ClassID(Light)));
    EXPECT_EQ(light.GetLightIndex(), -1);
    EXPECT_EQ(light.GetHaloHandle(), 0);
    EXPECT_EQ(light.GetFlareHandle(), -1);
    EXPECT_FALSE(light.IsDeviceRecordValid());
    EXPECT_FALSE(light.GetActuallyLightmapped());
    EXPECT_EQ(light.GetCookiePPtr().GetInstanceID(), 0);
    EXPECT_EQ(light.GetFlare(), nullptr);
    // Changed, then reset.
    light.SetRange(3);
    // The setters move these fields off their defaults, so a Reset that skipped one of them would
    // fail below. Colour, cookie size and most shadow values are not changed first; for them only
    // the end value is checked.
    light.SetType(kLightSpot);
    light.SetSpotAngle(90);
    light.SetIntensity(4);
    light.SetRenderMode(2);
    light.SetCullingMask(5);
    light.SetDrawHalo(true);
    light.SetLightmapping(0);
    light.SetShadowType(2);
    light.Reset();

    EXPECT_EQ(light.GetType(), kLightPoint);
    EXPECT_EQ(light.GetColor(), ColorRGBA(1, 1, 1, 1));
    EXPECT_EQ(light.GetIntensity(), 1.0f);
    EXPECT_EQ(light.GetSpotAngle(), 30.0f);
    EXPECT_EQ(light.GetRange(), 10.0f);
    EXPECT_EQ(light.GetCookieSize(), 10.0f);
    EXPECT_EQ(light.GetLightmappingRaw(), 1);
    EXPECT_EQ(light.GetRenderMode(), 0);
    EXPECT_FALSE(light.GetDrawHalo());
    EXPECT_EQ(light.GetCullingMask(), 0xFFFFFFFFu);
    const ShadowSettings& shadows = light.GetShadows();
    EXPECT_EQ(shadows.m_Type, 0);
    EXPECT_EQ(shadows.m_Resolution, -1);
    EXPECT_EQ(shadows.m_Strength, 1.0f);
    EXPECT_EQ(shadows.m_Projection, 1);
    EXPECT_EQ(shadows.m_Bias, 0.05f);
    EXPECT_EQ(shadows.m_Softness, 4.0f);
    EXPECT_EQ(shadows.m_SoftnessFade, 1.0f);
    // cot(15 degrees) = 2 + sqrt(3).
    EXPECT_NEAR(light.GetSpotCotangent(), 3.7320508f, 1e-5f);
    DestroySingleObject(&light);
}

// The stored layout is a contract with existing data: a field that is renamed, moved, retyped or
// given another flag must fail here. The table has sixteen rows, m_GameObject and m_Enabled from
// the base part and then the light's own fourteen.
TEST_F(LightTest, TheTypeTreeIsVersionThreeWithFourteenRowsAfterTheBehaviour)
{
    Light& light = MakeLight(kLightPoint);
    TypeTreeNode root;
    GenerateTypeTree(light, &root);
    EXPECT_EQ(root.m_Type, "Light");
    EXPECT_EQ(root.m_Version, 3);
    struct Field
    {
        const char* name;
        const char* type;
        TransferMetaFlags flags;
    };
    const Field expected[] = {
        {"m_GameObject", "PPtr<GameObject>", kComponentReferenceMetaFlags},
        {"m_Enabled", "UInt8", 0x101},
        {"m_Type", "int", 2048},
        {"m_Color", "ColorRGBA", 2048 | 0x2000},
        {"m_Intensity", "float", 0},
        {"m_Range", "float", 2048},
        {"m_SpotAngle", "float", 2048},
        {"m_CookieSize", "float", 0},
        {"m_Shadows", "ShadowSettings", 0},
        {"m_Cookie", "PPtr<Texture>", 0},
        {"m_DrawHalo", "bool", 2048},
        {"m_ActuallyLightmapped", "bool", 0},
        {"m_Flare", "PPtr<Flare>", 0},
        {"m_RenderMode", "int", 0},
        {"m_CullingMask", "BitField", 0},
        {"m_Lightmapping", "int", 0},
    };
    // An assertion that stops the test, because the loop moves `child` in step with the table and
    // would run past the end of a shorter list.
    ASSERT_EQ(root.m_Children.size(), std::size(expected));
    auto child = root.m_Children.begin();
    for (const Field& field : expected)
    {
        SCOPED_TRACE(field.name);
        EXPECT_EQ(child->m_Name, field.name);
        EXPECT_EQ(child->m_Type, field.type);
        // The two alignment flags are masked out, since they tell about padding, which the stored
        // bytes show directly. The remaining flags must match exactly.
        EXPECT_EQ(child->m_MetaFlag & ~TransferMetaFlags(kAnyChildUsesAlignBytesFlag | kAlignBytesFlag),
                  field.flags);
        ++child;
    }
    const char* shadowFields[] = {"m_Type", "m_Resolution", "m_Strength", "m_Projection",
                                  "m_Bias", "m_Softness", "m_SoftnessFade"};
    const TypeTreeNode* shadows = root.FindChild("m_Shadows");
    ASSERT_EQ(shadows->m_Children.size(), std::size(shadowFields));
    int i = 0;
    for (const TypeTreeNode& field : shadows->m_Children)
    {
        EXPECT_EQ(field.m_Name, shadowFields[i]);
        // Only the first shadow field, m_Type, carries the flag 2048; the other six have no flags
        // at all, alignment flags included.
        EXPECT_EQ(field.m_MetaFlag, i == 0 ? 2048u : 0u) << field.m_Name;
        ++i;
    }
    // The mask is not a bare integer in the tree: it is a BitField with its own version, 2, which
    // holds the UInt32 in m_Bits.
    const TypeTreeNode* bits = root.FindPath("m_CullingMask.m_Bits");
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(bits->m_Type, "UInt32");
    EXPECT_EQ(root.FindChild("m_CullingMask")->m_Version, 2);
}

// Compares the whole stored form byte by byte, then reads it into a second light, so writing and
// reading are checked against the same fixed bytes and cannot drift together.
TEST_F(LightTest, TheStoredBytesAreTheFourteenFieldsInOrderAndReadBack)
{
    Light& light = *static_cast<Light*>(Object::CreateByClassID(ClassID(Light)));
    light.Reset();
    light.SetType(kLightSpot);
    light.SetColor(ColorRGBA(1.0f, 0.5f, 0.25f, 1.0f));
    light.SetIntensity(2);
    light.SetRange(4);
    light.SetSpotAngle(60);
    light.SetDrawHalo(true);
    light.SetRenderMode(1);
    light.SetCullingMask(0x105);
    light.SetLightmapping(2);
    // Numbers are little-endian: 60 is 0x42700000 and is stored as 00 00 70 42. The first 12 bytes
    // are the base part, so the type starts at 12, the colour at 16, the intensity at 32 and the
    // shadows at 48, and the whole is 108 bytes. The tests that patch stored bytes rely on these
    // offsets, so a change to the layout must be carried over to them.
    const StoredFormTest::Bytes expected = {
        0, 0, 0, 0, 0, 0, 0, 0,  // m_GameObject: none
        1, 0, 0, 0,              // m_Enabled, aligned
        0, 0, 0, 0,              // m_Type: spot
        0, 0, 0x80, 0x3F, 0, 0, 0, 0x3F, 0, 0, 0x80, 0x3E, 0, 0, 0x80, 0x3F,  // colour 1 0.5 0.25 1
        0, 0, 0, 0x40,           // intensity 2
        0, 0, 0x80, 0x40,        // range 4
        0, 0, 0x70, 0x42,        // spot angle 60
        0, 0, 0x20, 0x41,        // cookie size 10
        0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0x80, 0x3F, 1, 0, 0, 0,  // shadows: 0 -1 1 1
        0xCD, 0xCC, 0x4C, 0x3D, 0, 0, 0x80, 0x40, 0, 0, 0x80, 0x3F,        // 0.05 4 1
        0, 0, 0, 0, 0, 0, 0, 0,  // m_Cookie: none
        1, 0, 0, 0,              // m_DrawHalo, m_ActuallyLightmapped, aligned
        0, 0, 0, 0, 0, 0, 0, 0,  // m_Flare: none
        1, 0, 0, 0,              // render mode: important
        0x05, 0x01, 0, 0,        // culling mask
        2, 0, 0, 0,              // lightmapping: baked only
    };
    const StoredFormTest::Bytes written = StoredFormTest::Write(light);
    EXPECT_EQ(written, expected);

    Light& copy = *static_cast<Light*>(Object::CreateByClassID(ClassID(Light)));
    // Read returns how many bytes it used; a count equal to the size shows that no field was
    // skipped at the end.
    EXPECT_EQ(StoredFormTest::Read(copy, written), written.size());
    EXPECT_EQ(copy.GetType(), kLightSpot);
    EXPECT_EQ(copy.GetColor(), ColorRGBA(1.0f, 0.5f, 0.25f, 1.0f));
    EXPECT_EQ(copy.GetIntensity(), 2.0f);
    EXPECT_EQ(copy.GetRange(), 4.0f);
    EXPECT_EQ(copy.GetSpotAngle(), 60.0f);
    EXPECT_TRUE(copy.GetDrawHalo());
    EXPECT_EQ(copy.GetRenderMode(), 1);
    EXPECT_EQ(copy.GetCullingMask(), 0x105u);
    EXPECT_EQ(copy.GetLightmappingRaw(), 2);
    EXPECT_EQ(copy.GetShadows().m_Bias, 0.05f);
    DestroySingleObject(&light);
    DestroySingleObject(&copy);
}

// Loading and checking are separate steps: Read takes the values as they are and CheckConsistency
// brings them into range afterwards. The values are patched into the stored bytes because the
// setters would already clamp some of them.
TEST_F(LightTest, CheckConsistencyClampsAnglesRangesAndShadowValues)
{
    struct Case
    {
        float spotAngle, expectedAngle;
    };
    // The angle is kept within 1 to 179 degrees: 0 and -3 rise to 1, 200 and 179.5 fall to 179,
    // and 45 passes unchanged.
    const Case cases[] = {{0, 1}, {200, 179}, {-3, 1}, {45, 45}, {179.5f, 179}};
    for (const Case& c : cases)
    {
        // As read from a file: the values arrive unchecked.
        Light& light = *static_cast<Light*>(Object::CreateByClassID(ClassID(Light)));
        light.Reset();
        StoredFormTest::Bytes bytes = StoredFormTest::Write(light);
        // 12 bytes of base part, 4 of type, 16 of colour, 4 of intensity and 4 of range put the
        // spot angle at offset 40.
        std::memcpy(&bytes[12 + 4 + 16 + 4 + 4], &c.spotAngle, 4);
        // Each value breaks one bound: the negative range and cookie size go to 0, the bias of 11
        // falls to 10, the softness of 0.5 rises to 1 and the fade of 9 falls to 5.
        const float range = -5.0f, cookieSize = -1.0f, bias = 11.0f, softness = 0.5f, fade = 9.0f;
        std::memcpy(&bytes[12 + 4 + 16 + 4], &range, 4);
        std::memcpy(&bytes[12 + 4 + 16 + 12], &cookieSize, 4);
        // The shadows start at 12 + 4 + 16 + 16 = 48, and the bias comes after four fields of 4
        // bytes each, at 64. Softness and fade follow at 68 and 72.
        std::memcpy(&bytes[12 + 4 + 16 + 16 + 16], &bias, 4);
        std::memcpy(&bytes[12 + 4 + 16 + 16 + 20], &softness, 4);
        std::memcpy(&bytes[12 + 4 + 16 + 16 + 24], &fade, 4);
        StoredFormTest::Read(light, bytes);
        // Shows that Read left the bad angle alone; without this the later result could not be
        // credited to CheckConsistency.
        ASSERT_EQ(light.GetSpotAngle(), c.spotAngle);
        light.CheckConsistency();
        EXPECT_EQ(light.GetSpotAngle(), c.expectedAngle) << c.spotAngle;
        EXPECT_EQ(light.GetRange(), 0.0f);
        EXPECT_EQ(light.GetCookieSize(), 0.0f);
        EXPECT_EQ(light.GetShadows().m_Bias, 10.0f);
        EXPECT_EQ(light.GetShadows().m_Softness, 1.0f);
        EXPECT_EQ(light.GetShadows().m_SoftnessFade, 5.0f);
        // This light has no game object, so it is not in m_GameObjects and TearDown would not
        // destroy it.
        DestroySingleObject(&light);
    }
    // From a script.
    Light& light = MakeLight(kLightSpot);
    light.SetRange(-5);
    EXPECT_EQ(light.GetRange(), 0.0f);
    light.SetSpotAngle(0);
    EXPECT_EQ(light.GetSpotAngle(), 1.0f);
    // The setter clamps at once, without a call to CheckConsistency. Intensity stays within 0 to
    // 8, so 9 becomes 8 and -1 becomes 0.
    light.SetIntensity(9);
    EXPECT_EQ(light.GetIntensity(), 8.0f);
    light.SetIntensity(-1);
    EXPECT_EQ(light.GetIntensity(), 0.0f);
}

// There are two policies for values that are not finite. A loaded one is replaced by the field's
// default, since there is no earlier good value to keep; one passed to a setter is refused and the
// current value stays. Both write one message for each bad value.
TEST_F(LightTest, ValuesThatAreNoNumbersTakeTheirDefaultsAndScriptsCannotSetThem)
{
    Light& light = *static_cast<Light*>(Object::CreateByClassID(ClassID(Light)));
    light.Reset();
    StoredFormTest::Bytes bytes = StoredFormTest::Write(light);
    // NaN needs a check of its own, because every ordered comparison with it is false and a plain
    // clamp may let it through. The infinite intensity ends at the default 1 and not at the upper
    // bound 8, so the finite check has to win over the clamp.
    const float nan = std::nanf(""), infinity = INFINITY;
    // Only red is broken and the rest of the stored colour is already white, so the result does
    // not tell whether one component or the whole colour is replaced.
    std::memcpy(&bytes[16], &nan, 4);       // m_Color.r
    std::memcpy(&bytes[32], &infinity, 4);  // m_Intensity
    std::memcpy(&bytes[36], &nan, 4);       // m_Range
    std::memcpy(&bytes[40], &nan, 4);       // m_SpotAngle
    std::memcpy(&bytes[64], &nan, 4);       // m_Shadows.m_Bias
    StoredFormTest::Read(light, bytes);
    // Starts after the read, so the five messages counted below come from CheckConsistency alone,
    // one for each patched field.
    LogCapture log;
    light.CheckConsistency();
    EXPECT_EQ(log.Count(), 5u);
    EXPECT_TRUE(log.Contains("Light m_Range is not a finite number; it is set to 10"));
    EXPECT_EQ(light.GetColor(), ColorRGBA(1, 1, 1, 1));
    EXPECT_EQ(light.GetIntensity(), 1.0f);
    EXPECT_EQ(light.GetRange(), 10.0f);
    EXPECT_EQ(light.GetSpotAngle(), 30.0f);
    EXPECT_EQ(light.GetShadows().m_Bias, 0.05f);
    DestroySingleObject(&light);

    Light& scripted = MakeLight(kLightSpot);
    // Moved off the default of 10, so that a refused value, which leaves 4, can be told from one
    // replaced by the default. The angle, intensity and colour still hold their defaults, so for
    // them the two outcomes look the same.
    scripted.SetRange(4);
    log.Clear();
    scripted.SetRange(nan);
    scripted.SetSpotAngle(infinity);
    scripted.SetIntensity(nan);
    scripted.SetColor(ColorRGBA(nan, 0, 0, 1));
    EXPECT_EQ(log.Count(), 4u);
    EXPECT_TRUE(log.Contains("Light range must be a finite number; the value was refused"));
    EXPECT_EQ(scripted.GetRange(), 4.0f);
    EXPECT_EQ(scripted.GetSpotAngle(), 30.0f);
    EXPECT_EQ(scripted.GetIntensity(), 1.0f);
    EXPECT_EQ(scripted.GetColor(), ColorRGBA(1, 1, 1, 1));
}

// SetCookie accepts a texture only when its kind suits the type the light has at that moment, and
// otherwise leaves the light without a cookie.
TEST_F(LightTest, CookiesFollowTheLightType)
{
    Texture2D* flat = static_cast<Texture2D*>(Object::CreateByClassID(ClassID(Texture2D)));
    ASSERT_TRUE(flat->InitTexture(8, 8, kTexFormatRGBA32, 0));
    Texture2D* wide = static_cast<Texture2D*>(Object::CreateByClassID(ClassID(Texture2D)));
    ASSERT_TRUE(wide->InitTexture(16, 8, kTexFormatRGBA32, 0));
    Cubemap* cube = static_cast<Cubemap*>(Object::CreateByClassID(ClassID(Cubemap)));
    ASSERT_TRUE(cube->InitTexture(8, 8, kTexFormatRGBA32, 0));

    struct Case
    {
        int type;
        Texture* cookie;
        bool kept;
        bool logged;
    };
    // A point light takes a cubemap but no flat texture, a spot takes a flat texture only if it is
    // square, and a directional light takes even the 16 by 8 one. Only the oblong spot cookie is
    // reported; a texture of the wrong kind is dropped silently.
    const Case cases[] = {
        {kLightPoint, cube, true, false},       {kLightPoint, flat, false, false},
        {kLightSpot, cube, false, false},       {kLightSpot, flat, true, false},
        {kLightSpot, wide, false, true},        {kLightDirectional, cube, false, false},
        {kLightDirectional, wide, true, false},
    };
    for (const Case& c : cases)
    {
        // A new light for each case, so no cookie is left over from the case before.
        Light& light = MakeLight(c.type);
        LogCapture log;
        light.SetCookie(PPtr<Texture>(c.cookie));
        EXPECT_EQ(light.GetCookie(), c.kept ? c.cookie : nullptr) << "type " << c.type;
        EXPECT_EQ(log.Contains("Spotlight cookies must be square (width and height must be equal)"), c.logged);
        EXPECT_EQ(log.Count(), c.logged ? 1u : 0u);
    }
    // The textures belong to no game object, so TearDown does not reach them and they are
    // destroyed here.
    DestroySingleObject(flat);
    DestroySingleObject(wide);
    DestroySingleObject(cube);
}

// The argument is the squared distance over the squared range, as follows from the device's
// quadratic factor of 25 / range^2. The curve is 1 / (1 + 25 x) up to 0.64, which is 0.8 of the
// range, and from there it is also faded in a straight line to zero at 1.
TEST(LightAttenuationCurve, FadesFromOneSeventeenthToZeroAndMatchesTheBuiltinTexture)
{
    EXPECT_FLOAT_EQ(LightAttenuation(0.0f), 1.0f);
    // 25 * 0.64 = 16, so the value is 1 / 17, and the fade has not yet taken anything away.
    EXPECT_FLOAT_EQ(LightAttenuation(0.64f), 1.0f / 17.0f);
    // Exactly zero and not merely small, so a light ends at its range without a visible edge.
    EXPECT_EQ(LightAttenuation(1.0f), 0.0f);
    EXPECT_EQ(LightAttenuation(1.0001f), 0.0f);
    // Half way through the fade: 1 / (1 + 25 x) times one half.
    EXPECT_NEAR(LightAttenuation(0.82f), 0.5f / (1.0f + 25.0f * 0.82f), 1e-6f);
    // Before the fade the plain formula holds: 1 / (1 + 25 * 0.2) = 1 / 6.
    EXPECT_FLOAT_EQ(LightAttenuation(0.2f), 1.0f / 6.0f);
    // Runs to 1.1, past the end of the curve, and compares for exact equality. The light's curve
    // and the builtin texture's must therefore give the same float at each step, so a change to
    // one has to be made in the other too.
    for (int i = 0; i <= 1100; ++i)
    {
        const float x = float(i) / 1000.0f;
        EXPECT_EQ(LightAttenuation(x), BuiltinLightAttenuation(x)) << x;
    }
    EXPECT_FLOAT_EQ(QuadraticAttenuationForRange(5.0f), 1.0f);
}

// Follows one light of each type from its settings through the device record to the GL calls. The
// record and the calls differ in places, such as the sign of a directional light's direction and
// the halved spot angle, so both are looked at.
TEST_F(LightTest, EachTypeHandsTheDeviceItsRecord)
{
    Light& spot = MakeLight(kLightSpot, Vector3f(1, 2, 3));
    spot.SetColor(ColorRGBA(1.0f, 0.5f, 0.25f, 1.0f));
    spot.SetIntensity(2);
    spot.SetRange(5);
    spot.SetSpotAngle(60);
    gl.Clear();
    spot.SetupDeviceLight(2);
    EXPECT_TRUE(spot.IsDeviceRecordValid());
    EXPECT_EQ(spot.GetDeviceRecord().type, kLightSpot);
    // The list fixes the order of the calls as well as their values. The colour is multiplied by
    // the intensity, alpha included: (1, 0.5, 0.25, 1) times 2 gives (2, 1, 0.5, 2). The cutoff is
    // 30 for a spot angle of 60, because GL measures it from the axis to the edge of the cone.
    // Without a rotation the light points along +z.
    EXPECT_EQ(gl.Calls(), (std::vector<Call>{
                              GLCall("enable", {GL_LIGHT2}),
                              GLCall("lightfv", {GL_LIGHT2, GL_POSITION, 1, 2, 3, 1}),
                              GLCall("lightfv", {GL_LIGHT2, GL_SPOT_DIRECTION, 0, 0, 1, 0}),
                              GLCall("lightfv", {GL_LIGHT2, GL_DIFFUSE, 2, 1, 0.5, 2}),
                              GLCall("lightfv", {GL_LIGHT2, GL_SPECULAR, 2, 1, 0.5, 2}),
                              GLCall("lightfv", {GL_LIGHT2, GL_AMBIENT, 0, 0, 0, 0}),
                              GLCall("lightf", {GL_LIGHT2, GL_CONSTANT_ATTENUATION, 1}),
                              GLCall("lightf", {GL_LIGHT2, GL_QUADRATIC_ATTENUATION, 1}),  // 25 / 5^2
                              GLCall("lightf", {GL_LIGHT2, GL_SPOT_CUTOFF, 30}),
                              GLCall("lightf", {GL_LIGHT2, GL_SPOT_EXPONENT, 12}),
                          }))
        << gl.Dump();

    Light& point = MakeLight(kLightPoint, Vector3f(-4, 0, 8));
    point.SetRange(10);
    point.SetupDeviceLight(0);
    const GfxVertexLight& p = point.GetDeviceRecord().light;
    EXPECT_EQ(Vector4f(p.position[0], p.position[1], p.position[2], p.position[3]), Vector4f(-4, 0, 8, 1));
    // A light that is no spot still has these fields filled: the direction is (1, 0, 0, 0) and the
    // angle is -1, which no real cone can have since spot angles start at 1.
    EXPECT_EQ(Vector4f(p.spotDirection[0], p.spotDirection[1], p.spotDirection[2], p.spotDirection[3]),
              Vector4f(1, 0, 0, 0));
    // 25 / 10^2 = 0.25.
    EXPECT_EQ(p.quadAtten, 0.25f);
    EXPECT_EQ(p.spotAngle, -1.0f);
    EXPECT_EQ(p.range, 10.0f);
    EXPECT_EQ(point.GetDeviceRecord().type, kLightPoint);

    // Turned a quarter about y: its +z points along world +x.
    Light& sun = MakeLight(kLightDirectional, Vector3f(5, 5, 5),
                           AxisAngleToQuaternion(Vector3f(0, 1, 0), 3.14159265f / 2.0f));
    sun.SetColor(ColorRGBA(0.5f, 0.5f, 0.5f, 1.0f));
    gl.Clear();
    sun.SetupDeviceLight(1);
    const GfxVertexLight& d = sun.GetDeviceRecord().light;
    // A directional light's record holds its forward direction in `position`, and its place at (5,
    // 5, 5) has no effect. The comparison is approximate because the quarter turn is rounded.
    EXPECT_NEAR(d.position[0], 1.0f, 1e-6f);
    EXPECT_NEAR(d.position[1], 0.0f, 1e-6f);
    EXPECT_NEAR(d.position[2], 0.0f, 1e-6f);
    // The w of 0 marks a direction; the point light above has 1 for a place.
    EXPECT_EQ(d.position[3], 0.0f);
    // No falloff, since a directional light is equally strong at any distance.
    EXPECT_EQ(d.quadAtten, 0.0f);
    EXPECT_EQ(d.spotAngle, -1.0f);
    EXPECT_EQ(Vector4f(d.spotDirection[0], d.spotDirection[1], d.spotDirection[2], d.spotDirection[3]),
              Vector4f(1, 0, 0, 0));
    // The device is told the direction towards the light, and no spot direction.
    const std::vector<Call> positions = gl.Named("lightfv");
    ASSERT_FALSE(positions.empty());
    // The first two arguments are the light and the parameter name, so index 2 is x. The record
    // says +1 and GL receives -1: the sign is turned on the way to the device.
    EXPECT_NEAR(positions[0].args[2], -1.0, 1e-6);
    // Eight calls, where the spot light needed ten.
    EXPECT_EQ(gl.Calls().size(), 8u) << gl.Dump();
}

// The device record is a cache. SetupDeviceLight fills it, and a change that affects it only marks
// it invalid; the new values appear at the next SetupDeviceLight.
TEST_F(LightTest, TheRecordIsKeptUntilAChangeAndRecomputedAfterAMove)
{
    Light& light = MakeLight(kLightPoint, Vector3f(1, 0, 0));
    light.SetupDeviceLight(0);
    EXPECT_TRUE(light.IsDeviceRecordValid());
    TransformOf(light).SetLocalPosition(Vector3f(2, 0, 0));
    // Moving the transform is enough to drop the record, with no call on the light itself.
    EXPECT_FALSE(light.IsDeviceRecordValid());
    light.SetupDeviceLight(0);
    EXPECT_EQ(light.GetDeviceRecord().light.position[0], 2.0f);
    // Each of these changes the record.
    light.SetRenderMode(1);
    EXPECT_FALSE(light.IsDeviceRecordValid());
    // Makes the record valid again between the changes, so that each check sees the effect of one
    // setter alone.
    light.SetupDeviceLight(0);
    light.SetColor(ColorRGBA(0, 1, 0, 1));
    EXPECT_FALSE(light.IsDeviceRecordValid());
    light.SetupDeviceLight(0);
    EXPECT_EQ(light.GetDeviceRecord().light.color[0], 0.0f);
    EXPECT_EQ(light.GetDeviceRecord().light.color[1], 1.0f);
    // The shadow and culling values do not.
    light.SetCullingMask(1);
    light.SetShadowStrength(0.5f);
    // Still valid from the last SetupDeviceLight, as neither setter in between dropped it.
    EXPECT_TRUE(light.IsDeviceRecordValid());
}

// With an unknown type the fields common to all types are updated, while those worked out per type
// keep what the last good setup left. A first setup as a point light is therefore needed, to leave
// values that can be recognised.
TEST_F(LightTest, AnUnknownTypeIsLoggedAndKeepsTheOldPosition)
{
    Light& light = MakeLight(kLightPoint, Vector3f(3, 4, 5));
    light.SetRange(5);
    light.SetupDeviceLight(0);
    // Place, type, colour and range all change after the first setup, so each field below shows by
    // its value whether it is old or new.
    TransformOf(light).SetLocalPosition(Vector3f(9, 9, 9));
    light.SetType(5);
    light.SetColor(ColorRGBA(0.5f, 0.5f, 0.5f, 1.0f));
    light.SetRange(10);
    LogCapture log;
    light.SetupDeviceLight(0);
    EXPECT_TRUE(log.Contains("Unsupported light type"));
    EXPECT_EQ(log.Count(), 1u);
    const DeviceLightRecord& record = light.GetDeviceRecord();
    EXPECT_EQ(record.type, 5);
    EXPECT_EQ(Vector4f(record.light.position[0], record.light.position[1], record.light.position[2],
                       record.light.position[3]),
              Vector4f(3, 4, 5, 1));
    // The new range of 10 would give 25 / 100 = 0.25; the 1 that is found comes from 25 / 5^2.
    EXPECT_EQ(record.light.quadAtten, 1.0f);  // range 5's
    EXPECT_EQ(record.light.range, 10.0f);
    EXPECT_EQ(record.light.color[0], 0.5f);
}

// A light's index is its entry in the manager, and it is -1 while the light is disabled or its
// game object inactive. Entries stay in place when a light leaves, so the indices of the others
// remain right.
TEST_F(LightTest, LightsRegisterWhileEnabledOnAnActiveGameObjectAndReuseFreedEntries)
{
    Light& a = MakeLight(kLightPoint, Vector3f(1, 2, 3));
    Light& b = MakeLight(kLightDirectional);
    EXPECT_EQ(a.GetLightIndex(), 0);
    EXPECT_EQ(b.GetLightIndex(), 1);
    const LightManager::LightEntry& entry = Manager().GetEntries()[0];
    EXPECT_EQ(entry.light, &a);
    EXPECT_EQ(entry.bounds.m_Center, Vector3f(1, 2, 3));
    // The point light's box reaches its default range of 10 along each axis. A directional light
    // has no range to go by and gets a box of a million units each way.
    EXPECT_EQ(entry.bounds.m_Extent, Vector3f(10, 10, 10));
    EXPECT_EQ(Manager().GetEntries()[1].bounds.m_Extent, Vector3f(1000000, 1000000, 1000000));

    a.SetEnabled(false);
    EXPECT_EQ(a.GetLightIndex(), -1);
    // The entry is emptied and not removed, which is why `b` can keep index 1.
    EXPECT_EQ(Manager().GetEntries()[0].light, nullptr);
    Light& c = MakeLight(kLightSpot);
    EXPECT_EQ(c.GetLightIndex(), 0);
    a.SetEnabled(true);
    // Entry 0 has gone to `c` and 1 is still held by `b`, so `a` gets a new one. An index must not
    // be kept across a disable and enable.
    EXPECT_EQ(a.GetLightIndex(), 2);

    // A move keeps the entry's bounds current.
    TransformOf(a).SetLocalPosition(Vector3f(7, 0, 0));
    EXPECT_EQ(Manager().GetEntries()[2].bounds.m_Center, Vector3f(7, 0, 0));
    // Deactivating the game object takes the light out just as disabling it does.
    b.GetGameObject().Deactivate(0);
    EXPECT_EQ(b.GetLightIndex(), -1);
}
}

/*
 * Drives a GfxDevice whose GL calls land in a RecordingGLES table, and compares the recorded
 * names, arguments and order with what each state change should send. The fixture puts the driver
 * limits in the table, reads the caps from them, builds the device and then clears the recording,
 * so a test sees just the calls of its own steps. Many tests set a state, check the calls, clear
 * the recording and set the same state again to see what the device's cache holds back. The
 * combiner tests feed packed words from Word and Stages to the device, while the matrix and
 * immediate-mode tests read results through LoadedTextureMatrix and Draws.
 */
#include "Common/LogCapture.h"
#include "RecordingGLES.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Lights, fog, materials, texture units and combiners, and immediate mode, against the
// recording GL table.
namespace
{
using Call = RecordingGLES::Call;

class FixedFunction : public ::testing::Test
{
protected:
    void SetUp() override { Make(4); }
    // Rebuilds the device for a given number of texture units. The order matters: the unit count
    // has to be in the table before InitGraphicsCaps reads it, the caps have to be filled before
    // the device is built on them, and the final Clear drops the calls made while starting up. A
    // test may call it again halfway to get a device with fewer units.
    void Make(int units)
    {
        // The old device goes first, so it never lives on with caps that belong to the new unit
        // count.
        device.reset();
        gl.integers[GL_MAX_TEXTURE_UNITS] = units;
        InitGraphicsCaps(GetGraphicsCaps());
        device = std::make_unique<GfxDevice>();
        gl.Clear();
    }
    // Builds a light by aggregate initialisation, so the values must stay in the field order of
    // GfxVertexLight. A w of 0 makes the light directional and 1 gives it a position. A negative
    // spotAngle means no spot: the tests passing -1 expect a cutoff of 180, GL's value for a light
    // that shines all round.
    static GfxVertexLight Light(float x, float y, float z, float w, float spotAngle, float atten = 0.5f)
    {
        GfxVertexLight light = {{x, y, z, w}, {0, 0, -1, 0}, {0.5f, 0.25f, 1.0f, 1.0f}, 10.0f, atten, spotAngle};
        return light;
    }

    // Declared before the device and therefore destroyed after it, so a GL call made while the
    // device is torn down still finds the table.
    RecordingGLES gl;
    std::unique_ptr<GfxDevice> device;
};

TEST_F(FixedFunction, ADirectionalLightReachesGLAsTheDirectionTowardsIt)
{
    // The light travels along (0, -1, 0), but GL wants the vector towards a light whose w is 0, so
    // (0, 1, 0, 0) is expected. The positional light in the next test keeps its signs.
    device->SetLight(0, Light(0, -1, 0, 0, -1));
    // Comparing the whole list also proves what is absent: without a spot angle neither a spot
    // direction nor an exponent is sent.
    EXPECT_EQ(gl.Calls(), (std::vector<Call>{
                              GLCall("enable", {GL_LIGHT0}),
                              GLCall("lightfv", {GL_LIGHT0, GL_POSITION, 0, 1, 0, 0}),
                              GLCall("lightfv", {GL_LIGHT0, GL_DIFFUSE, 0.5, 0.25, 1, 1}),
                              GLCall("lightfv", {GL_LIGHT0, GL_SPECULAR, 0.5, 0.25, 1, 1}),
                              GLCall("lightfv", {GL_LIGHT0, GL_AMBIENT, 0, 0, 0, 0}),
                              GLCall("lightf", {GL_LIGHT0, GL_CONSTANT_ATTENUATION, 1}),
                              GLCall("lightf", {GL_LIGHT0, GL_QUADRATIC_ATTENUATION, 0.5}),
                              GLCall("lightf", {GL_LIGHT0, GL_SPOT_CUTOFF, 180}),
                          }))
        << gl.Dump();
    // Again: enabled, attenuation and angle cached; the vectors are sent every time.
    gl.Clear();
    device->SetLight(0, Light(0, -1, 0, 0, -1));
    EXPECT_EQ(gl.Count("enable"), 0u);
    EXPECT_EQ(gl.Count("lightf"), 0u);
    // The four are position, diffuse, specular and ambient, as in the full list above.
    EXPECT_EQ(gl.Count("lightfv"), 4u);
}

TEST_F(FixedFunction, ASpotOfThirtyDegreesHasCutoffFifteenAndExponentFifteen)
{
    // The angle is that of the whole cone, while GL's cutoff is measured from the axis to the
    // edge: 30 / 2 = 15.
    device->SetLight(3, Light(1, 2, 3, 1, 30));
    const std::vector<Call> floats = gl.Named("lightf");
    // The two attenuation values come first, so the cutoff is element 2 and the exponent element
    // 3. The assertion stops the test before those indices could run past the end.
    ASSERT_EQ(floats.size(), 4u) << gl.Dump();
    EXPECT_EQ(floats[2], GLCall("lightf", {GL_LIGHT3, GL_SPOT_CUTOFF, 15}));
    EXPECT_EQ(floats[3], GLCall("lightf", {GL_LIGHT3, GL_SPOT_EXPONENT, 15}));
    const std::vector<Call> vectors = gl.Named("lightfv");
    EXPECT_EQ(vectors[0], GLCall("lightfv", {GL_LIGHT3, GL_POSITION, 1, 2, 3, 1}));
    EXPECT_EQ(vectors[1], GLCall("lightfv", {GL_LIGHT3, GL_SPOT_DIRECTION, 0, 0, -1, 0}));
    // Back to a point light: the cutoff opens and the exponent is left alone.
    gl.Clear();
    // Attenuation is again the default 0.5 and so is cached, which leaves the cutoff as the single
    // float sent.
    device->SetLight(3, Light(1, 2, 3, 1, -1));
    EXPECT_EQ(gl.Named("lightf"), std::vector<Call>{GLCall("lightf", {GL_LIGHT3, GL_SPOT_CUTOFF, 180})});
}

TEST_F(FixedFunction, DisablingLightsAfterAResetTurnsOffEveryLightNeverSet)
{
    // The argument is the first light to turn off. A new device takes all eight lights to be on,
    // so lights 2 to 7 are each disabled although no test step ever enabled them.
    device->DisableLights(2);
    std::vector<Call> expected;
    for (int i = 2; i < 8; ++i)
    {
        // The diffuse colour is set to black before the light is disabled. The cast to double is
        // needed because a braced list refuses to narrow an integer that is not a constant.
        expected.push_back(GLCall("lightfv", {double(GL_LIGHT0 + i), GL_DIFFUSE, 0, 0, 0, 0}));
        expected.push_back(GLCall("disable", {double(GL_LIGHT0 + i)}));
    }
    EXPECT_EQ(gl.Calls(), expected) << gl.Dump();
    gl.Clear();
    device->DisableLights(0);
    EXPECT_EQ(gl.Count("disable"), 2u);  // only lights 0 and 1 were still on
}

TEST_F(FixedFunction, FogModesAndTheirParametersAreSentOnChange)
{
    struct Case
    {
        int mode;
        GLenum glMode;
    };
    for (const Case& c : {Case{kFogLinear, GL_LINEAR}, Case{kFogExp, GL_EXP}, Case{kFogExp2, GL_EXP2}})
    {
        SCOPED_TRACE(c.mode);
        // Each mode has to start from fog that is off and from a cache holding nothing of the
        // previous mode, or the parameters shared by the three cases could be skipped and the full
        // list of six calls would not appear. Clearing last removes the calls this reset makes
        // itself.
        device->DisableFog();
        device->InvalidateState();
        gl.Clear();
        const GfxFogParams fog = {c.mode, {0.5f, 0.5f, 1.0f, 1.0f}, 2.0f, 20.0f, 0.25f};
        device->SetFog(fog);
        EXPECT_EQ(gl.Calls(), (std::vector<Call>{GLCall("fogx", {GL_FOG_MODE, double(c.glMode)}),
                                                 GLCall("enable", {GL_FOG}), GLCall("fogf", {GL_FOG_START, 2}),
                                                 GLCall("fogf", {GL_FOG_END, 20}),
                                                 GLCall("fogf", {GL_FOG_DENSITY, 0.25}),
                                                 GLCall("fogfv", {GL_FOG_COLOR, 0.5, 0.5, 1, 1})}))
            << gl.Dump();
        gl.Clear();
        device->SetFog(fog);
        EXPECT_TRUE(gl.Calls().empty()) << gl.Dump();
    }
    gl.Clear();
    device->DisableFog();
    // Turning fog off also sends a density of 0 ahead of the disable. The second DisableFog finds
    // fog off already and sends neither.
    EXPECT_EQ(gl.Calls(), (std::vector<Call>{GLCall("fogf", {GL_FOG_DENSITY, 0}), GLCall("disable", {GL_FOG})}));
    gl.Clear();
    device->DisableFog();
    EXPECT_TRUE(gl.Calls().empty());
}

TEST_F(FixedFunction, MaterialColoursAreCachedWithOpaqueAlphaAndShininessScaled)
{
    const float ambient[4] = {0.1f, 0.2f, 0.3f, 1.0f};
    const float diffuse[4] = {0.4f, 0.5f, 0.6f, 1.0f};
    const float specular[4] = {1, 1, 1, 1};
    const float emission[4] = {0, 0, 0, 1};
    // A shininess of 2 arrives as 128 and, further down, -1 arrives as 0. Those are the two ends
    // of the range GL accepts.
    device->SetMaterial(ambient, diffuse, specular, emission, 2.0f);
    EXPECT_EQ(gl.Count("materialfv"), 4u);
    EXPECT_EQ(gl.Named("materialf"), std::vector<Call>{GLCall("materialf", {GL_FRONT_AND_BACK, GL_SHININESS, 128})});
    gl.Clear();
    device->SetMaterial(ambient, diffuse, specular, emission, 2.0f);
    EXPECT_TRUE(gl.Calls().empty()) << gl.Dump();

    device->SetMaterial(ambient, diffuse, specular, emission, -1.0f);
    EXPECT_EQ(gl.Named("materialf"), std::vector<Call>{GLCall("materialf", {GL_FRONT_AND_BACK, GL_SHININESS, 0})});

    // A translucent diffuse keeps its alpha; a translucent ambient is cached as opaque and
    // so is sent again every time.
    const float halfAmbient[4] = {0.1f, 0.2f, 0.3f, 0.5f};
    const float halfDiffuse[4] = {0.4f, 0.5f, 0.6f, 0.5f};
    // This first call fills the cache, and the recording is cleared after it, so what follows
    // shows just what a repeat sends.
    device->SetMaterial(halfAmbient, halfDiffuse, specular, emission, -1.0f);
    gl.Clear();
    device->SetMaterial(halfAmbient, halfDiffuse, specular, emission, -1.0f);
    const std::vector<Call> sent = gl.Named("materialfv");
    ASSERT_EQ(sent.size(), 1u) << gl.Dump();
    // The alpha sent is 1, not the 0.5 passed in, and since 0.5 never equals the cached 1 the
    // colour looks changed on each call. The f suffixes matter: the recorded values are floats
    // widened to double, and a plain 0.1 would not compare equal to 0.1f.
    EXPECT_EQ(sent[0], GLCall("materialfv", {GL_FRONT_AND_BACK, GL_AMBIENT, 0.1f, 0.2f, 0.3f, 1}));
}

TEST_F(FixedFunction, ColorMaterialModesOtherThanAmbientAndDiffuseAreReported)
{
    LogCapture log;
    // The unsupported mode is reported, yet the colour material cap is still enabled along with
    // lighting.
    device->SetLighting(true, kColorMatEmission);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Unsupported color material mode (only AmbientAndDiffuse is supported by OpenGLES)!");
    EXPECT_EQ(gl.Calls(), (std::vector<Call>{GLCall("enable", {GL_LIGHTING}), GLCall("enable", {GL_COLOR_MATERIAL})}));
    gl.Clear();
    // Changing the mode enables colour material again although the cap is already on, while
    // lighting is unchanged and stays silent. The next call then switches both off, which makes
    // the three calls expected below.
    device->SetLighting(true, kColorMatAmbientAndDiffuse);
    device->SetLighting(false, kColorMatDisabled);
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_EQ(gl.Calls(), (std::vector<Call>{GLCall("enable", {GL_COLOR_MATERIAL}), GLCall("disable", {GL_LIGHTING}),
                                             GLCall("disable", {GL_COLOR_MATERIAL})}));
}

TEST_F(FixedFunction, SetColorAndAmbientSkipUnchangedValuesAndColourCarriesIntoImmediateMode)
{
    const float color[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    device->SetColor(color);
    device->SetColor(color);
    device->SetAmbient(color);
    device->SetAmbient(color);
    EXPECT_EQ(gl.Calls(), (std::vector<Call>{GLCall("color4f", {1, 0.5, 0, 1}),
                                             GLCall("lightModelfv", {GL_LIGHT_MODEL_AMBIENT, 1, 0.5, 0, 1})}));
    const uint8_t* bytes = device->GetState().immediate.current.color;
    // The float colour is stored as bytes by cutting off the fraction: 0.5 * 255 = 127.5 becomes
    // 127, not 128.
    EXPECT_EQ(std::vector<int>(bytes, bytes + 4), (std::vector<int>{255, 127, 0, 255}));
}

TEST_F(FixedFunction, BindingATextureTwiceCountsOneChangeAndOneRedundantChange)
{
    // The unit has to be made active before the enable and the bind, because both act on the
    // active unit. The second, identical call reaches GL with nothing and is counted as redundant
    // instead.
    device->SetTexture(1, 42);
    device->SetTexture(1, 42);
    EXPECT_EQ(gl.Calls(), (std::vector<Call>{GLCall("activeTexture", {GL_TEXTURE1}), GLCall("enable", {GL_TEXTURE_2D}),
                                             GLCall("bindTexture", {GL_TEXTURE_2D, 42})}));
    const GfxDeviceStats& stats = device->GetFrameStats();
    EXPECT_EQ(stats.stateChanges[GfxDeviceStats::kStateTextureBind], 1);
    EXPECT_EQ(stats.redundantStateChanges[GfxDeviceStats::kStateTextureBind], 1);
    // A deleted name is bound again even when GL hands it out once more.
    device->DeleteTexture(42);
    gl.Clear();
    device->SetTexture(1, 42);
    EXPECT_EQ(gl.Count("bindTexture"), 1u);
}

TEST_F(FixedFunction, TextureParamsMapFilterAndWrap)
{
    struct Case
    {
        int filter;
        bool mips;
        GLint mag, min;
    };
    // Filter 0 is nearest, 1 is linear within the nearest mip level, and 2 also blends between
    // levels. Without mips, 1 and 2 both become GL_LINEAR, since a mipmapped minification filter
    // on a texture lacking its mip chain makes the texture incomplete. Magnification has no
    // mipmapped form at all.
    for (const Case& c : {Case{0, true, GL_NEAREST, GL_NEAREST_MIPMAP_NEAREST}, Case{1, true, GL_LINEAR, GL_LINEAR_MIPMAP_NEAREST},
                          Case{2, true, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR}, Case{0, false, GL_NEAREST, GL_NEAREST},
                          Case{1, false, GL_LINEAR, GL_LINEAR}, Case{2, false, GL_LINEAR, GL_LINEAR}})
    {
        SCOPED_TRACE(::testing::Message() << c.filter << c.mips);
        gl.Clear();
        device->SetTextureParams(7, 2, c.filter, kTexWrapRepeat, 1, c.mips);
        const std::vector<Call> params = gl.Named("texParameteri");
        ASSERT_EQ(params.size(), 4u) << gl.Dump();
        EXPECT_EQ(params[0], GLCall("texParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT}));
        EXPECT_EQ(params[2], GLCall("texParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, double(c.mag)}));
        EXPECT_EQ(params[3], GLCall("texParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, double(c.min)}));
    }
    LogCapture log;
    gl.Clear();
    // A wrap mode of 5 has no GL value, so it is logged once and clamp to edge is used in its
    // place.
    device->SetTextureParams(7, 2, 0, 5, 1, false);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Wrap mode not supported by OpenGLES!");
    EXPECT_EQ(gl.Named("texParameteri")[0], GLCall("texParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE}));
}

// Words as the shader language builds them: argument B in bits 0-7, the operation in
// 8-15, argument A in 16-23, the scale in 24-31.
uint32_t Word(unsigned a, unsigned operation, unsigned b, unsigned scale = 1)
{
    // For example Word(kTexture, 1, kPrimary | kAlpha, 2) gives 0x02010107. Nothing is masked, so
    // each argument must stay below 256 or it spills into the field above it.
    return (scale << 24) | (a << 16) | (operation << 8) | b;
}
// The first four values choose a source and fit in two bits. The others are flags to be combined
// with a source: kPrimary | kAlpha is 7 and reads the alpha of the primary colour instead of its
// RGB.
enum
{
    kPrevious = 0,
    kTexture = 1,
    kConstant = 2,
    kPrimary = 3,
    kAlpha = 4,
    kOneMinus = 8
};

// Makes one stage per colour word and gives them all the same alpha word. The tests hand the
// vector's data() to the device and keep the vector alive until the combiners made from it are
// deleted.
std::vector<ShaderTextureStage> Stages(std::vector<uint32_t> colorWords, uint32_t alphaWord)
{
    std::vector<ShaderTextureStage> stages;
    for (uint32_t word : colorWords)
        stages.push_back({0, word, alphaWord, -1, false});
    return stages;
}

TEST_F(FixedFunction, CombinerOperationsReachTheirGLModes)
{
    const GLenum expected[8] = {GL_REPLACE,  GL_MODULATE,    GL_ADD,      GL_ADD_SIGNED,
                                GL_SUBTRACT, GL_INTERPOLATE, GL_DOT3_RGB, GL_DOT3_RGBA};
    for (unsigned operation = 0; operation < 8; ++operation)
    {
        SCOPED_TRACE(operation);
        // Argument A reads a colour and argument B an alpha, from different sources, and the RGB
        // scale is 2 while the alpha scale is 1. Swapped arguments, operands or scales would
        // therefore show up below.
        const std::vector<ShaderTextureStage> stages =
            Stages({Word(kTexture, operation, kPrimary | kAlpha, 2)}, Word(kTexture, 1, kPrevious));
        TextureCombinersGLES* combiners = device->CreateTextureCombiners(1, stages.data(), nullptr);
        ASSERT_NE(combiners, nullptr);
        // Resets the cached texture environment, so the values set by the previous operation
        // cannot suppress calls in this round.
        device->InvalidateState();
        gl.Clear();
        device->SetTextureCombiners(combiners, nullptr);
        const std::vector<Call> ints = gl.Named("texEnvi");
        // A lower bound rather than an exact count, because the calls for the alpha combiner
        // follow the six RGB ones checked here and their number depends on the operation.
        ASSERT_GE(ints.size(), 6u) << gl.Dump();
        EXPECT_EQ(ints[0], GLCall("texEnvi", {GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE}));
        EXPECT_EQ(ints[1], GLCall("texEnvi", {GL_TEXTURE_ENV, GL_COMBINE_RGB, double(expected[operation])}));
        EXPECT_EQ(ints[2], GLCall("texEnvi", {GL_TEXTURE_ENV, GL_SRC0_RGB, GL_TEXTURE}));
        EXPECT_EQ(ints[3], GLCall("texEnvi", {GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR}));
        EXPECT_EQ(ints[4], GLCall("texEnvi", {GL_TEXTURE_ENV, GL_SRC1_RGB, GL_PRIMARY_COLOR}));
        EXPECT_EQ(ints[5], GLCall("texEnvi", {GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_ALPHA}));
        EXPECT_EQ(gl.Named("texEnvf")[0], GLCall("texEnvf", {GL_TEXTURE_ENV, GL_RGB_SCALE, 2}));
        // The dot products leave the unit's alpha combiner alone.
        const bool dot = operation == 6 || operation == 7;
        // One texEnvf call is the RGB scale. The second is the alpha scale, which is missing for
        // the two dot products.
        EXPECT_EQ(gl.Count("texEnvf"), dot ? 1u : 2u) << gl.Dump();
        GfxDevice::DeleteTextureCombiners(combiners);
        EXPECT_EQ(combiners, nullptr);
    }
}

TEST_F(FixedFunction, InterpolationTakesItsFactorFromTheOperationByte)
{
    // lerp(texture, previous) by one minus the primary alpha: C = primary (3) with bit 11.
    const uint32_t word = Word(kTexture, 0x80 | 0x08 | kPrimary, kPrevious);
    const std::vector<ShaderTextureStage> stages = Stages({word}, Word(kTexture, 0, kPrevious));
    TextureCombinersGLES* combiners = device->CreateTextureCombiners(1, stages.data(), nullptr);
    ASSERT_NE(combiners, nullptr);
    device->SetTextureCombiners(combiners, nullptr);
    const std::vector<Call> ints = gl.Named("texEnvi");
    EXPECT_EQ(ints[1], GLCall("texEnvi", {GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_INTERPOLATE}));
    // Elements 0 and 1 are the mode and the combine function, and 2 to 5 hold source and operand
    // of the first two arguments, so the factor's pair sits at 6 and 7.
    EXPECT_EQ(ints[6], GLCall("texEnvi", {GL_TEXTURE_ENV, GL_SRC2_RGB, GL_PRIMARY_COLOR}));
    EXPECT_EQ(ints[7], GLCall("texEnvi", {GL_TEXTURE_ENV, GL_OPERAND2_RGB, GL_ONE_MINUS_SRC_ALPHA}));
    GfxDevice::DeleteTextureCombiners(combiners);

    // Interpolation with bit 13 or 14 has no OpenGL ES form.
    const std::vector<ShaderTextureStage> refused = Stages({word | (1u << 13)}, 0);
    EXPECT_EQ(device->CreateTextureCombiners(1, refused.data(), nullptr), nullptr);
}

TEST_F(FixedFunction, FewerStagesSwitchTheLaterUnitsOffAndTooManyAreRefused)
{
    const uint32_t modulate = Word(kTexture, 1, kPrevious);
    const std::vector<ShaderTextureStage> three = Stages({modulate, modulate, modulate}, modulate);
    const std::vector<ShaderTextureStage> one = Stages({modulate}, modulate);
    TextureCombinersGLES* threeStages = device->CreateTextureCombiners(3, three.data(), nullptr);
    TextureCombinersGLES* oneStage = device->CreateTextureCombiners(1, one.data(), nullptr);
    ASSERT_NE(threeStages, nullptr);
    ASSERT_NE(oneStage, nullptr);
    // Binding a texture enables 2D texturing on its unit. Without this, units 1 and 2 would have
    // nothing to switch off when the set gets shorter.
    for (int unit = 0; unit < 3; ++unit)
        device->SetTexture(unit, 10 + unit);
    device->SetTextureCombiners(threeStages, nullptr);
    gl.Clear();
    device->SetTextureCombiners(oneStage, nullptr);
    std::vector<double> disabled;
    for (const Call& call : gl.Named("disable"))
        disabled.push_back(call.args[0]);
    // Going from three stages to one disables units 1 and 2, one call each. Unit 0 must be active
    // again afterwards, as the last recorded call shows.
    EXPECT_EQ(disabled, (std::vector<double>{GL_TEXTURE_2D, GL_TEXTURE_2D})) << gl.Dump();
    EXPECT_EQ(gl.Calls().back(), GLCall("activeTexture", {GL_TEXTURE0}));
    GfxDevice::DeleteTextureCombiners(threeStages);
    GfxDevice::DeleteTextureCombiners(oneStage);

    // Inside the forward loop the same set and sheet again set nothing up.
    TextureCombinersGLES* again = device->CreateTextureCombiners(1, one.data(), nullptr);
    // Skipping a repeated set has to be allowed explicitly. The first call below does the setup
    // and the second one is skipped; the permission is taken back before the set is deleted.
    device->SetCombinerCacheAllowed(true);
    device->SetTextureCombiners(again, nullptr);
    gl.Clear();
    device->SetTextureCombiners(again, nullptr);
    EXPECT_TRUE(gl.Calls().empty()) << gl.Dump();
    device->SetCombinerCacheAllowed(false);
    GfxDevice::DeleteTextureCombiners(again);

    // With two units a set of three stages cannot fit, and creation returns null rather than a
    // shortened set.
    Make(2);
    EXPECT_EQ(device->CreateTextureCombiners(3, three.data(), nullptr), nullptr);
}

// The texture matrix loaded for a unit with the texgen mode, the last one GL received.
Matrix4x4f LoadedTextureMatrix(const RecordingGLES& gl)
{
    // Reads the last load in the recording, so a caller must clear it before the draw it wants to
    // inspect. If no matrix was loaded the result is all zeros, which does not match the matrix
    // expected by the test.
    const std::vector<Call> loads = gl.Named("loadMatrixf");
    Matrix4x4f m;
    m.SetZero();
    if (!loads.empty())
        for (int i = 0; i < 16; ++i)
            m[i] = float(loads.back().args[i]);
    return m;
}

TEST_F(FixedFunction, SphereMapTexGenIgnoresAUniformScale)
{
    device->SetTexture(0, 3);
    device->SetTextureTransform(0, 2, kTexGenSphereMap, true, nullptr);
    EXPECT_TRUE(device->UnitUsesNormalTexGen(0));
    EXPECT_FALSE(device->AnyPositionTexGen());
    gl.Clear();
    // The texture matrix is worked out here, just before drawing, and not when the transform is
    // set. That is why the recording is cleared between the two.
    device->BeforeDrawCall();
    // Identity model-view: s = 0.5 n.x + 0.5, t = 0.5 n.y + 0.5, nothing from z.
    const Matrix4x4f unscaled = LoadedTextureMatrix(gl);
    // Stored by columns: elements 0 and 5 scale x and y, and elements 12 and 13 add the offset. A
    // normal of (1, 0, 0) gives s = 1 and t = 0.5, while (0, 0, 1) gives 0.5 for both.
    const float expected[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0, 0, 0.5f, 0.5f, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(unscaled[i], expected[i], 1e-6f) << i;
    // The matrix mode has to return to model-view, since matrix loads go to whichever mode is
    // current.
    EXPECT_EQ(gl.Calls().back(), GLCall("matrixMode", {GL_MODELVIEW}));

    Matrix4x4f world;
    world.SetScale(Vector3f(2, 2, 2));
    device->SetWorldMatrix(world.GetPtr());
    gl.Clear();
    device->BeforeDrawCall();
    // The object's normal goes in as the texture coordinate; the model-view would double
    // it and s = 0.5 / 2 halves it back, so the same normal gives the same coordinates.
    const Matrix4x4f scaled = LoadedTextureMatrix(gl);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(scaled[i], unscaled[i], 1e-6f) << i;
}

TEST_F(FixedFunction, PlainUnitsLoadTheIdentityOnceAndCubeTexGenIsReported)
{
    device->SetTexture(0, 3);
    device->SetTextureTransform(0, 2, kTexGenDisabled, true, nullptr);
    device->BeforeDrawCall();
    EXPECT_EQ(gl.Count("loadIdentity"), 1u);
    gl.Clear();
    device->BeforeDrawCall();
    EXPECT_EQ(gl.Count("loadIdentity"), 0u) << gl.Dump();

    // Setting the cube mode precedes the log capture, so the one message counted comes from
    // BeforeDrawCall. The identity is loaded in place of a generated matrix.
    device->SetTextureTransform(0, 2, kTexGenCubeReflect, true, nullptr);
    LogCapture log;
    gl.Clear();
    device->BeforeDrawCall();
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "TexGen cube modes are not supported by OpenGLES!");
    EXPECT_EQ(gl.Count("loadIdentity"), 1u);
}

// Immediate mode: the batches each draw call receives.
std::vector<Call> Draws(const RecordingGLES& gl)
{
    std::vector<Call> draws;
    for (const Call& call : gl.Calls())
        if (call.name == "drawArrays" || call.name == "drawElements")
            draws.push_back(call);
    return draws;
}

void Submit(GfxDevice& device, int mode, int count)
{
    // Sends count vertices between one begin and end, spaced along x. Their positions play no part
    // in how batches are cut.
    device.ImmediateBegin(mode);
    for (int i = 0; i < count; ++i)
        device.ImmediateVertex(float(i), 0, 0);
    device.ImmediateEnd();
}

TEST_F(FixedFunction, ImmediateModeCutsLongBatches)
{
    // A batch is cut at 252 vertices, which divides by both 3 and 4, so neither a triangle nor a
    // quad is split. Here 252 is 84 triangles and the remaining 48 are 16.
    Submit(*device, kPrimitiveTriangles, 300);
    EXPECT_EQ(Draws(gl), (std::vector<Call>{GLCall("drawArrays", {GL_TRIANGLES, 0, 252}),
                                            GLCall("drawArrays", {GL_TRIANGLES, 0, 48})}));
    EXPECT_EQ(device->GetFrameStats().draw.calls, 2);
    EXPECT_EQ(device->GetFrameStats().draw.primitives, 84 + 16);
    EXPECT_EQ(device->GetFrameStats().draw.vertices, 300);

    gl.Clear();
    // Quads are drawn as two indexed triangles, six indices for four vertices: 252 / 4 = 63 quads,
    // then 48 / 4 = 12.
    Submit(*device, kPrimitiveQuads, 300);
    EXPECT_EQ(Draws(gl), (std::vector<Call>{GLCall("drawElements", {GL_TRIANGLES, 63 * 6, GL_UNSIGNED_SHORT, 0}),
                                            GLCall("drawElements", {GL_TRIANGLES, 12 * 6, GL_UNSIGNED_SHORT, 0})}));

    gl.Clear();
    Submit(*device, kPrimitiveTriangleStripDeprecated, 260);
    EXPECT_EQ(Draws(gl), (std::vector<Call>{GLCall("drawArrays", {GL_TRIANGLE_STRIP, 0, 252}),
                                            GLCall("drawArrays", {GL_TRIANGLE_STRIP, 0, 8})}));

    // Nothing collected: nothing drawn, nothing counted.
    device->ResetFrameStats();
    gl.Clear();
    device->ImmediateBegin(kPrimitiveTriangles);
    device->ImmediateEnd();
    EXPECT_TRUE(gl.Calls().empty());
    EXPECT_EQ(device->GetFrameStats().draw.calls, 0);
}

TEST_F(FixedFunction, QuadsDrawOnlyWholeQuads)
{
    // Six vertices: one quad; the two left over would name a seventh vertex.
    Submit(*device, kPrimitiveQuads, 6);
    EXPECT_EQ(Draws(gl), std::vector<Call>{GLCall("drawElements", {GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, 0})});
    // Statistics count the triangles drawn, so one quad is two primitives.
    EXPECT_EQ(device->GetFrameStats().draw.primitives, 2);
    const uint16_t* indices = device->GetState().immediate.quadIndices;
    // Each quad repeats the pattern 1, 2, 0, 2, 3, 0 with 4 added for every quad before it.
    EXPECT_EQ(std::vector<int>(indices, indices + 12), (std::vector<int>{1, 2, 0, 2, 3, 0, 5, 6, 4, 6, 7, 4}));
}

TEST_F(FixedFunction, ImmediateVertexAttributes)
{
    // Components are clamped before the conversion to bytes: 1.5 gives 255 and -0.2 gives 0.
    device->ImmediateColor(1.5f, -0.2f, 0.5f, 1.0f);
    const uint8_t* color = device->GetState().immediate.current.color;
    EXPECT_EQ(std::vector<int>(color, color + 4), (std::vector<int>{255, 0, 127, 255}));

    device->ImmediateTexCoordAll(0.25f, 0.75f);
    LogCapture log;
    // Valid units are 0 to 7. Unit 8 is logged and dropped, and the loop below confirms that no
    // unit picked up the 9s.
    device->ImmediateTexCoord(8, 9.0f, 9.0f);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Invalid unit for texcoord");
    device->ImmediateTexCoord(3, 1.0f, 2.0f);
    const auto& coords = device->GetState().immediate.current.texCoords;
    for (int unit = 0; unit < 8; ++unit)
    {
        EXPECT_EQ(coords[unit][0], unit == 3 ? 1.0f : 0.25f) << unit;
        EXPECT_EQ(coords[unit][1], unit == 3 ? 2.0f : 0.75f) << unit;
    }

    // The arrays point into the 92-byte vertices, one texture-coordinate array per unit.
    Submit(*device, kPrimitiveLines, 2);
    EXPECT_EQ(gl.Named("vertexPointer"), std::vector<Call>{GLCall("vertexPointer", {3, GL_FLOAT, 92, 0})});
    // Four arrays, because the fixture's device has four units, although the current vertex
    // carries coordinates for eight.
    EXPECT_EQ(gl.Count("texCoordPointer"), 4u);
    EXPECT_EQ(Draws(gl), std::vector<Call>{GLCall("drawArrays", {GL_LINES, 0, 2})});
}
}

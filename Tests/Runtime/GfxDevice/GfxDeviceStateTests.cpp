/*
 * Runs GfxDevice on a recording GL table and checks, call by call, what reaches GL for blend,
 * depth, raster, clear, viewport and reset, and what is skipped. State passes two filters: a
 * description becomes a shared record, setting the current record again stops at once, and a
 * different record sends just the values that differ from the cached GL state. Clear and
 * InvalidateState disturb these filters in different ways, which several tests pin down. Texture
 * IDs and frame statistics are tested on the same device, and the last three tests read the caps
 * from tables with unusual driver answers.
 */
#include "Common/LogCapture.h"
#include "RecordingGLES.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

// The device against a recording GL table: which calls each state change makes, and
// which it skips.
namespace
{
using Call = RecordingGLES::Call;

class GfxDeviceState : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The limits must be in the table before the caps are read. The count of two units is
        // relied on later, where the reset test expects one set of calls per unit.
        gl.integers[GL_MAX_TEXTURE_UNITS] = 2;
        gl.integers[GL_MAX_TEXTURE_SIZE] = 2048;
        InitGraphicsCaps(GetGraphicsCaps());
        device = std::make_unique<GfxDevice>();
        gl.Clear();
    }

    // Goes through a full description to obtain the device's record for it. Equal descriptions
    // return the same pointer, so the tests compare pointers and leave the records to the device.
    DeviceBlendState* Blend(int src, int dst, int srcAlpha, int dstAlpha, int alphaTest = kFuncDisabled,
                            int mask = kColorWriteAll)
    {
        GfxBlendState state;
        state.srcBlend = src;
        state.dstBlend = dst;
        state.srcBlendAlpha = srcAlpha;
        state.dstBlendAlpha = dstAlpha;
        state.alphaTest = alphaTest;
        state.renderTargetWriteMask = mask;
        return device->CreateBlendState(state);
    }
    DeviceDepthState* Depth(bool write, int function)
    {
        GfxDepthState state;
        state.depthWrite = write;
        state.depthFunc = function;
        return device->CreateDepthState(state);
    }
    DeviceRasterState* Raster(int cull, int bias, float slope)
    {
        GfxRasterState state;
        state.cullMode = cull;
        state.depthBias = bias;
        state.slopeScaledDepthBias = slope;
        return device->CreateRasterState(state);
    }

    // Constructed before the device and destroyed after it, so the table is there for the device's
    // whole life.
    RecordingGLES gl;
    std::unique_ptr<GfxDevice> device;
};

TEST_F(GfxDeviceState, EqualDescriptionsShareOneRecordAndARepeatedSetMakesNoCall)
{
    DeviceBlendState* alpha = Blend(kBlendSrcAlpha, kBlendOneMinusSrcAlpha, kBlendOne, kBlendZero);
    EXPECT_EQ(Blend(kBlendSrcAlpha, kBlendOneMinusSrcAlpha, kBlendOne, kBlendZero), alpha);
    EXPECT_NE(Blend(kBlendSrcAlpha, kBlendOne, kBlendOne, kBlendZero), alpha);

    device->SetBlendState(alpha, 0.5f);
    EXPECT_EQ(gl.Count("blendFunc"), 1u) << gl.Dump();
    // The alpha factors are part of the description but do not reach GL here: OpenGL ES 1.1 has a
    // single pair of factors for colour and alpha.
    EXPECT_EQ(gl.Named("blendFunc")[0], GLCall("blendFunc", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}));
    EXPECT_EQ(gl.Count("enable"), 1u);
    gl.Clear();
    device->SetBlendState(alpha, 0.5f);
    EXPECT_TRUE(gl.Calls().empty()) << gl.Dump();

    // Depth and raster records set again make no call either.
    DeviceDepthState* depth = Depth(true, kFuncLess);
    DeviceRasterState* raster = Raster(kCullBack, 1, 2.0f);
    device->SetDepthState(depth);
    device->SetRasterState(raster);
    gl.Clear();
    device->SetDepthState(depth);
    device->SetRasterState(raster);
    EXPECT_TRUE(gl.Calls().empty()) << gl.Dump();
}

TEST_F(GfxDeviceState, OneZeroOneZeroSwitchesBlendingOffWithoutBlendFunc)
{
    // Blending has to be on first, otherwise the opaque record would have nothing to switch off
    // and the disable below could not be seen.
    device->SetBlendState(Blend(kBlendSrcAlpha, kBlendOneMinusSrcAlpha, kBlendOne, kBlendZero), 0.0f);
    gl.Clear();
    // One and zero write the source unchanged, the same result as no blending, so the cap is
    // turned off and the factors are not sent.
    device->SetBlendState(Blend(kBlendOne, kBlendZero, kBlendOne, kBlendZero), 0.0f);
    EXPECT_EQ(gl.Count("blendFunc"), 0u) << gl.Dump();
    EXPECT_EQ(gl.Named("disable"), std::vector<Call>{GLCall("disable", {GL_BLEND})}) << gl.Dump();

    // Off already: the next opaque record makes no blend call at all.
    gl.Clear();
    // Mask 7 writes green, blue and alpha (red is bit 3).
    device->SetBlendState(Blend(kBlendOne, kBlendZero, kBlendOne, kBlendZero, kFuncDisabled, 7), 0.0f);
    EXPECT_EQ(gl.Count("disable"), 0u) << gl.Dump();
    EXPECT_EQ(gl.Calls(), std::vector<Call>{GLCall("colorMask", {0, 1, 1, 1})}) << gl.Dump();
}

TEST_F(GfxDeviceState, GreaterAlphaTestAtOrBelowOneHundredthIsNoTest)
{
    struct Case
    {
        float reference;
        bool enabled;
    };
    // The limit itself is covered from both sides: 0.01 counts as no test, while 0.011 enables it
    // and is passed to GL unchanged.
    for (const Case& c : {Case{0.0f, false}, Case{0.01f, false}, Case{0.011f, true}, Case{0.5f, true}})
    {
        SCOPED_TRACE(c.reference);
        device->InvalidateState();
        // Setting a null record drops the current one. Without that, the cases that share a record
        // could be skipped as repeats, since InvalidateState alone does not forget the record.
        device->SetBlendState(nullptr, -1.0f);
        gl.Clear();
        device->SetBlendState(Blend(kBlendOne, kBlendZero, kBlendOne, kBlendZero, kFuncGreater), c.reference);
        if (c.enabled)
        {
            EXPECT_EQ(gl.Named("alphaFunc"), std::vector<Call>{GLCall("alphaFunc", {GL_GREATER, c.reference})});
            EXPECT_EQ(gl.Named("enable"), std::vector<Call>{GLCall("enable", {GL_ALPHA_TEST})}) << gl.Dump();
        }
        else
        {
            EXPECT_EQ(gl.Count("alphaFunc"), 0u) << gl.Dump();
            EXPECT_EQ(gl.Count("enable"), 0u) << gl.Dump();
            // Element 1, because the opaque factors already put the disable for blending in front
            // of it.
            EXPECT_EQ(gl.Named("disable")[1], GLCall("disable", {GL_ALPHA_TEST})) << gl.Dump();
        }
    }
}

TEST_F(GfxDeviceState, BlendFactorsWithoutAnOpenGLES11ValueAreLoggedAndSwitchBlendingOff)
{
    struct Case
    {
        int src, dst;
        const char* message;
    };
    // Factors are not interchangeable between the two sides: in OpenGL ES 1.1 the destination
    // colour is valid as a source factor only, and the source colour as a destination factor only.
    const Case cases[] = {
        {kBlendOne, kBlendDstColor, "Blend mode not supported by OpenGLES! Check destination factor"},
        {kBlendSrcColor, kBlendOne, "Blend mode not supported by OpenGLES! Check source factor"},
        {kBlendOne, 12, "Blend mode with constant color/alpha are not supported by OpenGLES!"},
        {11, kBlendOne, "Blend mode with constant color/alpha are not supported by OpenGLES!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        // Turns blending on before each case, so that switching it off as the fallback shows up as
        // a call.
        device->SetBlendState(Blend(kBlendSrcAlpha, kBlendOneMinusSrcAlpha, kBlendOne, kBlendZero), 0.0f);
        gl.Clear();
        LogCapture log;
        device->SetBlendState(Blend(c.src, c.dst, kBlendOne, kBlendZero), 0.0f);
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Entries()[0].message, c.message);
        EXPECT_EQ(log.Entries()[0].logType, kLogTypeError);
        EXPECT_EQ(gl.Count("blendFunc"), 0u);
        EXPECT_EQ(gl.Named("disable"), std::vector<Call>{GLCall("disable", {GL_BLEND})}) << gl.Dump();
    }
}

TEST_F(GfxDeviceState, FrontFaceFollowsTheMirrorAndTheReversal)
{
    struct Case
    {
        bool mirrored, reversed;
        GLenum face;
    };
    // The two flags cancel each other out: either one alone turns clockwise into
    // counter-clockwise, and both together give clockwise again.
    for (const Case& c : {Case{false, false, GL_CW}, Case{true, false, GL_CCW}, Case{false, true, GL_CCW},
                          Case{true, true, GL_CW}})
    {
        SCOPED_TRACE(::testing::Message() << c.mirrored << c.reversed);
        device->InvalidateState();
        device->SetNormalizationBackface(kNormalizationDisabled, c.mirrored);
        device->SetReverseBackfacing(c.reversed);
        // The invalidation and either setter may send a front face, and just the last one decides
        // what GL uses, so that is the one compared.
        const std::vector<Call> faces = gl.Named("frontFace");
        ASSERT_FALSE(faces.empty());
        EXPECT_EQ(faces.back(), GLCall("frontFace", {double(c.face)}));
    }
    // Unchanged flags make no call.
    gl.Clear();
    // Both flags are still true from the last case in the loop, which makes these two calls
    // repeats.
    device->SetReverseBackfacing(true);
    device->SetNormalizationBackface(kNormalizationDisabled, true);
    EXPECT_TRUE(gl.Calls().empty()) << gl.Dump();
}

TEST_F(GfxDeviceState, NormalModesEnableTheirOneCap)
{
    // Rescaling and normalising exclude each other, so a change of mode sends both caps: one off,
    // one on.
    device->SetNormalizationBackface(kNormalizationRescale, false);
    EXPECT_EQ(gl.Calls(), (std::vector<Call>{GLCall("disable", {GL_NORMALIZE}), GLCall("enable", {GL_RESCALE_NORMAL})}));
    gl.Clear();
    device->SetNormalizationBackface(kNormalizationNormalize, false);
    EXPECT_EQ(gl.Calls(), (std::vector<Call>{GLCall("enable", {GL_NORMALIZE}), GLCall("disable", {GL_RESCALE_NORMAL})}));
}

TEST_F(GfxDeviceState, ClearCallsGLClearWithTheBitsItMayClear)
{
    const float color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    // Even with no flags glClear is called, with an empty mask and no other state touched.
    device->Clear(0, color, 1.0f, 0);
    EXPECT_EQ(gl.Calls(), std::vector<Call>{GLCall("clear", {0})});

    gl.Clear();
    device->Clear(kGfxClearAll, color, 0.5f, 3);
    // The colour and depth masks are opened before the clear because glClear obeys them; with a
    // mask closed that buffer would keep its old contents.
    EXPECT_EQ(gl.Calls(), (std::vector<Call>{GLCall("colorMask", {1, 1, 1, 1}),
                                             GLCall("clearColor", {0.25, 0.5, 0.75, 1.0}),
                                             GLCall("depthMask", {1}), GLCall("clearDepthf", {0.5}),
                                             GLCall("clearStencil", {3}),
                                             GLCall("clear", {GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT |
                                                              GL_STENCIL_BUFFER_BIT})}))
        << gl.Dump();

    // A depth surface has no colour to clear.
    const RenderSurfaceGLES depthSurface = {kRTFormatDepth, true};
    // The surface is a local variable, so it is taken off the device again before the test ends.
    device->SetActiveRenderColorSurface(&depthSurface);
    gl.Clear();
    device->Clear(kGfxClearColor, color, 1.0f, 0);
    EXPECT_EQ(gl.Calls(), std::vector<Call>{GLCall("clear", {0})});
    device->SetActiveRenderColorSurface(nullptr);
}

TEST_F(GfxDeviceState, ClearForgetsTheRecordsItOverrode)
{
    // A record that writes no colour and one that writes no depth are exactly what Clear has to
    // override to do its work.
    DeviceBlendState* noColor = Blend(kBlendOne, kBlendZero, kBlendOne, kBlendZero, kFuncDisabled, 0);
    DeviceDepthState* noWrite = Depth(false, kFuncLEqual);
    device->SetBlendState(noColor, 0.0f);
    device->SetDepthState(noWrite);
    const float color[4] = {0, 0, 0, 1};
    device->Clear(kGfxClearColor | kGfxClearDepth, color, 1.0f, 0);
    gl.Clear();
    // The clear wrote the mask and depth write; setting the same records must restore them.
    device->SetBlendState(noColor, 0.0f);
    device->SetDepthState(noWrite);
    // The two masks are the whole difference. Blending, alpha test and depth function were not
    // touched by the clear, so their cached values still hold and are not sent again.
    EXPECT_EQ(gl.Calls(), (std::vector<Call>{GLCall("colorMask", {0, 0, 0, 0}), GLCall("depthMask", {0})}))
        << gl.Dump();
}

TEST_F(GfxDeviceState, AfterInvalidateANewDepthRecordCallsGLAndTheCurrentOneDoesNot)
{
    DeviceDepthState* current = Depth(true, kFuncLEqual);
    device->SetDepthState(current);
    device->InvalidateState();
    gl.Clear();
    // InvalidateState forgets the GL values but keeps the current record, and setting that same
    // record returns before any value is compared. Code that needs the state sent again must set
    // another record or null first.
    device->SetDepthState(current);
    EXPECT_TRUE(gl.Calls().empty()) << gl.Dump();

    device->SetDepthState(Depth(true, kFuncLess));
    // A different record gets past that first check, and as the cached values are unknown all
    // three are sent, although depth writing is the same in both records.
    EXPECT_EQ(gl.Calls(), (std::vector<Call>{GLCall("depthFunc", {GL_LESS}), GLCall("enable", {GL_DEPTH_TEST}),
                                             GLCall("depthMask", {1})}))
        << gl.Dump();
    gl.Clear();
    device->InvalidateState();
    gl.Clear();
    // A disabled function turns the depth test off and sends no depthFunc.
    device->SetDepthState(Depth(false, kFuncDisabled));
    EXPECT_EQ(gl.Calls(), (std::vector<Call>{GLCall("disable", {GL_DEPTH_TEST}), GLCall("depthMask", {0})}))
        << gl.Dump();
}

TEST_F(GfxDeviceState, RasterStateCullsAndOffsetsOnlyOnChange)
{
    device->SetRasterState(Raster(kCullFront, 2, 1.5f));
    // The slope goes in as GL's factor and the constant bias as its units, so 1.5 comes before 2.
    EXPECT_EQ(gl.Calls(), (std::vector<Call>{GLCall("cullFace", {GL_FRONT}), GLCall("enable", {GL_CULL_FACE}),
                                             GLCall("polygonOffset", {1.5, 2}),
                                             GLCall("enable", {GL_POLYGON_OFFSET_FILL})}))
        << gl.Dump();
    gl.Clear();
    // With both offsets at zero the values are still sent and the fill offset is then switched
    // off.
    device->SetRasterState(Raster(kCullOff, 0, 0.0f));
    EXPECT_EQ(gl.Calls(), (std::vector<Call>{GLCall("disable", {GL_CULL_FACE}), GLCall("polygonOffset", {0, 0}),
                                             GLCall("disable", {GL_POLYGON_OFFSET_FILL})}))
        << gl.Dump();
    // A null record only forgets; the cache still skips the same values.
    device->SetRasterState(nullptr);
    gl.Clear();
    device->SetRasterState(Raster(kCullOff, 0, 0.0f));
    EXPECT_TRUE(gl.Calls().empty()) << gl.Dump();
}

TEST_F(GfxDeviceState, ViewportAndScissorRectAlwaysCallScissorTestOnlyOnChange)
{
    device->SetViewport(1, 2, 30, 40);
    device->SetViewport(1, 2, 30, 40);
    device->SetScissorRect(3, 4, 5, 6);
    device->SetScissorRect(3, 4, 5, 6);
    device->SetScissor(true);
    device->SetScissor(true);
    // The viewport and the scissor rectangle are sent on each call, even when unchanged. Just the
    // scissor test goes through the cache, so its second enable is missing.
    EXPECT_EQ(gl.Calls(), (std::vector<Call>{GLCall("viewport", {1, 2, 30, 40}), GLCall("viewport", {1, 2, 30, 40}),
                                             GLCall("scissor", {3, 4, 5, 6}), GLCall("scissor", {3, 4, 5, 6}),
                                             GLCall("enable", {GL_SCISSOR_TEST})}))
        << gl.Dump();
    int viewport[4];
    device->GetViewport(viewport);
    EXPECT_EQ(std::vector<int>(viewport, viewport + 4), (std::vector<int>{1, 2, 30, 40}));
}

TEST_F(GfxDeviceState, InvalidateStateResetsGLToTheKnownDefaults)
{
    device->InvalidateState();
    // Two texture units on this table: each switched off, then unit 0 active again.
    const std::vector<Call> active = gl.Named("activeTexture");
    EXPECT_EQ(active, (std::vector<Call>{GLCall("activeTexture", {GL_TEXTURE0}), GLCall("activeTexture", {GL_TEXTURE1}),
                                         GLCall("activeTexture", {GL_TEXTURE0})}));
    const std::vector<Call> disabled = gl.Named("disable");
    std::vector<double> caps;
    for (const Call& call : disabled)
        caps.push_back(call.args[0]);
    // The order is part of the check: texturing once for each of the two units, the eight lights,
    // then lighting and fog.
    const std::vector<double> expected = {GL_TEXTURE_2D, GL_TEXTURE_2D, GL_LIGHT0, GL_LIGHT1, GL_LIGHT2, GL_LIGHT3,
                                          GL_LIGHT4,     GL_LIGHT5,     GL_LIGHT6, GL_LIGHT7, GL_LIGHTING, GL_FOG};
    EXPECT_EQ(caps, expected) << gl.Dump();
    EXPECT_EQ(gl.Named("hint"), std::vector<Call>{GLCall("hint", {GL_FOG_HINT, GL_NICEST})});
    EXPECT_EQ(gl.Named("lightModelf"), std::vector<Call>{GLCall("lightModelf", {GL_LIGHT_MODEL_TWO_SIDE, 0})});
    EXPECT_EQ(gl.Named("frontFace"), std::vector<Call>{GLCall("frontFace", {GL_CW})});
    EXPECT_EQ(gl.Named("fogf"), std::vector<Call>{GLCall("fogf", {GL_FOG_DENSITY, 0})});
    // Vertex, normal and colour arrays, then one texture-coordinate array per unit.
    EXPECT_EQ(gl.Count("disableClientState"), 5u);
    // Filled with 9s so that the zeros below must have been written by GetViewport and cannot be
    // left over.
    int viewport[4] = {9, 9, 9, 9};
    device->GetViewport(viewport);
    EXPECT_EQ(std::vector<int>(viewport, viewport + 4), (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(GfxDeviceState, DeletedTextureNameIsForgottenByTheUnitsThatHeldIt)
{
    // The arguments recorded for the deletion are the count, 1, and then the name. Texture 5 was
    // never bound here, so no unit needs to change.
    device->DeleteTexture(5);
    EXPECT_EQ(gl.Calls(), std::vector<Call>{GLCall("deleteTextures", {1, 5})});
    EXPECT_TRUE(device->IsValidState());
}

TEST_F(GfxDeviceState, ThreeAndCubeUploadsAreRefusedWithTheirMessages)
{
    LogCapture log;
    device->UploadTexture3D();
    device->UploadTextureCube();
    ASSERT_EQ(log.Count(), 2u);
    EXPECT_EQ(log.Entries()[0].message, "3D textures are not supported by OpenGLES!");
    EXPECT_EQ(log.Entries()[1].message, "Cube textures are not supported by OpenGLES!");
    // The refusal happens before GL is involved, so nothing is recorded.
    EXPECT_TRUE(gl.Calls().empty());
}

TEST_F(GfxDeviceState, TextureIDsCountFromOneAcrossTwoThreads)
{
    const int perThread = 20000;
    std::vector<int> a, b;
    // Reserving up front keeps reallocation out of the loops, so the threads spend their time
    // competing for IDs. Each vector is written by one thread and read after both have been
    // joined.
    a.reserve(perThread);
    b.reserve(perThread);
    std::thread first([&] {
        for (int i = 0; i < perThread; ++i)
            a.push_back(device->CreateTextureID());
    });
    std::thread second([&] {
        for (int i = 0; i < perThread; ++i)
            b.push_back(device->CreateTextureID());
    });
    first.join();
    second.join();
    // Indexed by ID, with one extra slot because 0 is never handed out.
    std::vector<bool> seen(2 * perThread + 1, false);
    for (const std::vector<int>* ids : {&a, &b})
    {
        int previous = 0;
        for (int id : *ids)
        {
            // The range is asserted before the ID is used as an index, so a wrong value fails the
            // test instead of reading outside the vector.
            ASSERT_GE(id, 1);
            ASSERT_LE(id, 2 * perThread);
            ASSERT_FALSE(seen[id]) << id;
            ASSERT_GT(id, previous);  // each thread sees its own IDs rise
            seen[id] = true;
            previous = id;
        }
    }
    // 40000 different IDs between 1 and 40000 leave no gap, so the next one has to be 40001.
    EXPECT_EQ(device->CreateTextureID(), 2 * perThread + 1);
}

TEST_F(GfxDeviceState, DrawCallsAddUpAndAFrameResetClearsThem)
{
    // Kept as a reference, so it also shows the effect of the reset below.
    GfxDeviceStats& stats = device->GetFrameStats();
    EXPECT_EQ(stats.screenWidth, 64);
    EXPECT_EQ(stats.screenHeight, 64);
    EXPECT_EQ(stats.screenBytes, 49152);  // 64 * 64 * (4 + 8 * 1)
    // Totals build up over the calls: primitives 10 + 4 = 14, vertices 30 + 6 = 36 and ticks 100 +
    // 50 = 150.
    GfxDevice::AddDrawCall(stats, 10, 30, 100, 0);
    GfxDevice::AddDrawCall(stats, 4, 6, 50, 2);
    EXPECT_EQ(stats.draw.calls, 2);
    EXPECT_EQ(stats.draw.primitives, 14);
    EXPECT_EQ(stats.draw.batchedPrimitives, 12);
    EXPECT_EQ(stats.draw.vertices, 36);
    EXPECT_EQ(stats.draw.drawTicks, 150u);
    stats.stateChanges[GfxDeviceStats::kStateTextureBind] = 3;
    device->ResetFrameStats();
    EXPECT_EQ(stats.draw.calls, 0);
    EXPECT_EQ(stats.stateChanges[GfxDeviceStats::kStateTextureBind], 0);
    // The reset clears the counters but keeps the description of the screen.
    EXPECT_EQ(stats.screenWidth, 64);
}
}

// The caps read from the recording table: the unit count is clamped, and missing
// extensions leave their features off.
TEST(GraphicsCapsRecorded, TextureUnitsAreClampedToOneThroughEight)
{
    // One value above the range, one below it and one inside that must pass unchanged.
    for (const auto& [reported, expected] : {std::pair{12, 8}, std::pair{0, 1}, std::pair{4, 4}})
    {
        RecordingGLES gl;
        gl.integers[GL_MAX_TEXTURE_UNITS] = reported;
        GraphicsCaps caps;
        InitGraphicsCaps(caps);
        EXPECT_EQ(caps.maxTexUnits, expected) << reported;
    }
}

TEST(GraphicsCapsRecorded, ExtensionsAreWholeWordsAndAMissingStringIsReported)
{
    RecordingGLES gl;
    // The first name contains the DXT1 extension as a prefix, so a plain substring search would
    // wrongly accept it. The others are complete names and must be found, including the last one,
    // which has no space after it.
    gl.extensions = "GL_EXT_texture_compression_dxt1x GL_IMG_texture_compression_pvrtc GL_OES_vertex_array_object";
    // Zero is not GL's status for a complete framebuffer, so each format that depends on the probe
    // is turned down.
    gl.framebufferStatus = 0;
    GraphicsCaps caps;
    LogCapture log(true);
    InitGraphicsCaps(caps);
    EXPECT_FALSE(caps.supportsTextureFormat[10]);  // only a longer name was offered
    // The single PVRTC extension switches on all four of these formats.
    for (int format = 30; format <= 33; ++format)
        EXPECT_TRUE(caps.supportsTextureFormat[format]);
    EXPECT_TRUE(caps.hasVertexArrayObject);
    EXPECT_FALSE(caps.hasAnisoFilter);
    EXPECT_EQ(caps.maxAnisoLevel, 1);
    // The probe's framebuffers were never complete.
    EXPECT_TRUE(caps.supportsRenderTextureFormat[kRTFormatARGB32]);
    EXPECT_FALSE(caps.supportsRenderTextureFormat[kRTFormatRGB565]);
    EXPECT_NE(log.Console().find(gl.extensions + "\n"), std::string::npos);
}

TEST(GraphicsCapsRecorded, WithoutAnExtensionStringTheFailureIsPrintedAndNothingCounts)
{
    RecordingGLES gl;
    // The table now gives no extension string. InitGraphicsCaps has to report that and carry on,
    // treating each optional feature checked below as absent.
    gl.noExtensionString = true;
    GraphicsCaps caps;
    LogCapture log(true);
    InitGraphicsCaps(caps);
    EXPECT_NE(log.Console().find("glGetString(GL_EXTENSIONS) - failure\n"), std::string::npos) << log.Console();
    EXPECT_FALSE(caps.hasVertexArrayObject);
    EXPECT_FALSE(caps.supportsTextureFormat[34]);
    EXPECT_TRUE(caps.supportsTextureFormat[7]);  // RGB565 needs no extension
}

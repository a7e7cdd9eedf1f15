/*
 * Checks how a texture environment turns scale, offset, rotation and pivot into a matrix, and how
 * that matrix reaches a texture unit. The first tests need no device and compare matrix elements
 * with values worked out by hand. The fixture tests follow the two steps of real use:
 * PrepareTextureStage resolves texture, matrix and scale/offset into a TextureStageState, then
 * ApplyTextureStage sends that state to a unit. The results are read from the state, from the
 * recorded GL calls and from the global shader parameters.
 */
#include "Runtime/Shaders/TexEnv.h"
#include "RecordingGLES.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/BuiltinShaderParams.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderGlobals.h"

#include "Common/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
// Maps (u, v) through a column-major texture matrix.
void Map(const Matrix4x4f& m, float u, float v, float& outU, float& outV)
{
    // In column-major order elements 0, 4 and 12 form the first row, so 12 and 13 hold the
    // translation.
    outU = m[0] * u + m[4] * v + m[12];
    outV = m[1] * u + m[5] * v + m[13];
}

TEST(TexEnv, PlacementMatricesAgainstHandValues)
{
    TexEnv env;
    EXPECT_TRUE(env.IsIdentity());
    env.SetScale(2, 3);
    env.SetOffset(0.5f, 0.25f);
    EXPECT_FALSE(env.IsIdentity());
    const Matrix4x4f& m = env.GetMatrix();
    EXPECT_NEAR(m[0], 2.0f, 1e-6);
    EXPECT_NEAR(m[5], 3.0f, 1e-6);
    // The offset arrives unchanged only because the default pivot adds nothing: with pivot p the
    // element would be p + 0.5 - 2p, which is 0.5 only for p = 0.
    EXPECT_NEAR(m[12], 0.5f, 1e-6);
    EXPECT_NEAR(m[13], 0.25f, 1e-6);
    EXPECT_EQ(m[10], 1.0f);
    EXPECT_EQ(m[15], 1.0f);

    // Rotation 90 about the centre: c = cos(pi/2) ~ 0, s = 1, so tx = 0.5 - 0.5c - 0.5 ~ 0,
    // ty = 0.5 + 0.5 - 0.5c ~ 1: (0, 0) -> (0, 1) and (1, 0) -> (0, 0).
    TexEnv turned;
    turned.SetPivot(0.5f, 0.5f);
    turned.SetRotation(90);
    float u, v;
    Map(turned.GetMatrix(), 0, 0, u, v);
    EXPECT_NEAR(u, 0.0f, 1e-6);
    EXPECT_NEAR(v, 1.0f, 1e-6);
    Map(turned.GetMatrix(), 1, 0, u, v);
    EXPECT_NEAR(u, 0.0f, 1e-6);
    EXPECT_NEAR(v, 0.0f, 1e-6);
    EXPECT_FALSE(turned.IsIdentity());

    // Scale 2 x 0.5, rotation 30, pivot (0.25, 0.75), offset (0.1, 0): by hand with
    // c = 0.8660254, s = 0.5: m0 = 1.7320508, m1 = -1, m4 = 0.25, m5 = 0.4330127,
    // tx = 0.25 + 0.1 - 0.25*2*c - 0.75*0.5*s = -0.2705127,
    // ty = 0.75 + 0 + 0.25*2*s - 0.75*0.5*c = 0.6752405.
    TexEnv full;
    full.SetScale(2, 0.5f);
    full.SetRotation(30);
    full.SetPivot(0.25f, 0.75f);
    full.SetOffset(0.1f, 0);
    const Matrix4x4f& f = full.GetMatrix();
    EXPECT_NEAR(f[0], 1.7320508f, 1e-6);
    EXPECT_NEAR(f[1], -1.0f, 1e-6);
    EXPECT_NEAR(f[4], 0.25f, 1e-6);
    EXPECT_NEAR(f[5], 0.4330127f, 1e-6);
    EXPECT_NEAR(f[12], -0.2705127f, 1e-6);
    EXPECT_NEAR(f[13], 0.6752405f, 1e-6);
}

// The inputs differ from 1 or 0 by about 1e-7. The getters are compared exactly, because the
// setters must store the snapped value itself; a stored near-miss would cost the stage its
// identity shortcut.
TEST(TexEnv, NearUnitScaleAndZeroOffsetSnapAndKeepTheIdentity)
{
    TexEnv env;
    env.SetScale(1.0000001f, 1);
    EXPECT_EQ(env.GetScaleX(), 1.0f);
    EXPECT_TRUE(env.IsIdentity());
    env.SetOffset(1e-7f, -1e-7f);
    EXPECT_EQ(env.GetOffsetX(), 0.0f);
    EXPECT_TRUE(env.IsIdentity());
    env.SetRotation(1e-7f);
    EXPECT_TRUE(env.IsIdentity());
}

// SetMatrixComponent writes the one element and leaves the translation at 0, even with a pivot
// set. SetScale rebuilds the translation around the pivot, so the same factor of 2 moves element
// 12 to -0.5.
TEST(TexEnv, MatrixComponentIgnoresThePivotWhileScaleDoesNot)
{
    TexEnv a;
    a.SetPivot(0.5f, 0.5f);
    a.SetMatrixComponent(0, 2);
    EXPECT_EQ(a.GetMatrix()[0], 2.0f);
    EXPECT_EQ(a.GetMatrix()[12], 0.0f);
    EXPECT_FALSE(a.IsIdentity());

    TexEnv b;
    b.SetPivot(0.5f, 0.5f);
    b.SetScale(2, 1);
    EXPECT_NEAR(b.GetMatrix()[12], -0.5f, 1e-6);  // 0.5 + 0 - 0.5 * 2
}

class TexEnvUnits : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gl.integers[GL_MAX_TEXTURE_UNITS] = 4;
        InitGraphicsCaps(GetGraphicsCaps());
        device = std::make_unique<GfxDevice>();
        SetGfxDevice(device.get());
        InitShaderGlobals();
        // The returned ID encodes the dimension asked for, so a test can tell which default was
        // chosen: 905 means dimension 5 was requested.
        SetBuiltinDefaultTextureFunction([](int dimension) { return 900 + dimension; });
        gl.Clear();
    }
    void TearDown() override
    {
        // The hook is global and would otherwise stay in force for later tests.
        SetBuiltinDefaultTextureFunction(nullptr);
        SetGfxDevice(nullptr);
    }
    RecordingGLES gl;
    std::unique_ptr<GfxDevice> device;
};

// Without a texture, the declared dimension 5 selects default 905, while the prepared state
// reports the concrete dimension 2. The environment must report the same texture ID as the state.
TEST_F(TexEnvUnits, ANewEnvironmentSamplesTheDefault2DTexture)
{
    TexEnv env;
    TextureStageState state;
    TexEnv::PrepareTextureStage(env, -1, nullptr, state);
    EXPECT_EQ(state.textureID, 905);  // declared any
    EXPECT_EQ(state.GetDimension(), 2);
    EXPECT_EQ(state.identity, 1);
    EXPECT_EQ(env.GetEffectiveTextureID(), 905);
}

// The override carries its own UV factors, 0.5 and 0.75, which multiply whole matrix rows,
// translation included. Even a plain environment therefore loses its identity when the factors are
// not 1.
TEST_F(TexEnvUnits, UVScaleScalesTheFirstTwoRowsAndClearsTheIdentity)
{
    TexEnv env;
    env.SetScale(2, 4);
    env.SetOffset(0.5f, 1.0f);
    env.SetTextureOverride(7, 0.5f, 0.75f);
    TextureStageState state;
    TexEnv::PrepareTextureStage(env, FastPropertyName::Intern("_UVTex"), nullptr, state);
    EXPECT_EQ(state.identity, 0);
    EXPECT_EQ(state.textureID, 7);
    EXPECT_FLOAT_EQ(state.matrix[0], 1.0f);    // 2 * 0.5
    EXPECT_FLOAT_EQ(state.matrix[12], 0.25f);  // 0.5 * 0.5
    EXPECT_FLOAT_EQ(state.matrix[5], 3.0f);    // 4 * 0.75
    EXPECT_FLOAT_EQ(state.matrix[13], 0.75f);  // 1 * 0.75
    EXPECT_FLOAT_EQ(state.scaleOffset[0], 1.0f);
    EXPECT_FLOAT_EQ(state.scaleOffset[1], 3.0f);
    // Here the offset is expected as it was set, 0.5, while matrix element 12 holds the scaled
    // 0.25. Only the scale half of scaleOffset takes the UV factors.
    EXPECT_FLOAT_EQ(state.scaleOffset[2], 0.5f);
}

TEST_F(TexEnvUnits, AMatrixPropertyReplacesTheOwnMatrix)
{
    PropertySheet sheet;
    const int matrixID = FastPropertyName::Intern("_StageMatrix");
    Matrix4x4f m;
    m.SetScale(Vector3f(3, 3, 1));
    sheet.SetMatrix(matrixID, m);
    TexEnv env;
    env.InitFromParsedProperty("_StageMatrix", "white", 2, 3);
    // Naming a matrix property is enough to end the identity, before any sheet has been consulted.
    // The value is looked up only in PrepareTextureStage.
    EXPECT_FALSE(env.IsIdentity());
    // UV factors of 1 leave the sheet's matrix unscaled, so the 3 below is the property's own
    // value.
    env.SetTextureOverride(11, 1, 1);
    TextureStageState state;
    TexEnv::PrepareTextureStage(env, -1, &sheet, state);
    EXPECT_EQ(state.matrix[0], 3.0f);
    EXPECT_EQ(state.identity, 0);
    EXPECT_EQ(state.GetTexGen(), 3);
}

TEST_F(TexEnvUnits, ApplyingAStageSetsUpTheUnit)
{
    TexEnv env;
    env.SetScale(2, 3);
    env.SetTextureOverride(42, 1, 1);
    env.SetTexGenMode(0);
    const int id = FastPropertyName::Intern("_UnitTex");
    BuiltinShaderParams& params = GetBuiltinShaderParams();
    // Two slots are registered and only the second carries this texture's ID. This shows that
    // applying a stage matches slots by property ID and leaves the others alone.
    params.scaleOffsetCount = 2;
    params.scaleOffsets[0].propertyID = FastPropertyName::Intern("_OtherTex");
    params.scaleOffsets[1].propertyID = id;
    TextureStageState state;
    TexEnv::PrepareTextureStage(env, id, nullptr, state);
    // Preparation may have recorded calls; clearing here makes the exact counts below cover only
    // applying and drawing.
    gl.Clear();
    TexEnv::ApplyTextureStage(1, state);
    // Calls are read after this, so work done at apply time and work done at the draw are both
    // counted.
    device->BeforeDrawCall();
    EXPECT_EQ(gl.Named("bindTexture"), (std::vector<RecordingGLES::Call>{GLCall("bindTexture", {GL_TEXTURE_2D, 42})}))
        << gl.Dump();
    const auto loads = gl.Named("loadMatrixf");
    ASSERT_EQ(loads.size(), 1u) << gl.Dump();
    EXPECT_EQ(loads[0].args[0], 2.0);
    EXPECT_EQ(loads[0].args[5], 3.0);
    EXPECT_EQ(params.scaleOffsets[1].value[0], 2.0f);
    EXPECT_EQ(params.scaleOffsets[1].value[1], 3.0f);
    EXPECT_EQ(params.scaleOffsets[0].value[0], 0.0f);
    // The parameters are global, so the slots are withdrawn before another test can see them.
    params.scaleOffsetCount = 0;

    // The same stage again binds nothing new: the device skips the unchanged unit.
    gl.Clear();
    TexEnv::ApplyTextureStage(1, state);
    EXPECT_EQ(gl.Count("bindTexture"), 0u);
}

TEST_F(TexEnvUnits, UnitsFromEightBindButSetNoTransform)
{
    TexEnv env;
    env.SetTextureOverride(5, 1, 1);
    // The scale gives the state a matrix worth loading, so an identity cannot explain a missing
    // load. Index 8 lies well beyond the four units the fixture reports.
    env.SetScale(2, 2);
    TextureStageState state;
    TexEnv::PrepareTextureStage(env, -1, nullptr, state);
    TexEnv::ApplyTextureStage(8, state);  // past the device's units: nothing, and no overrun
    EXPECT_EQ(gl.Count("loadMatrixf"), 0u);
}

}

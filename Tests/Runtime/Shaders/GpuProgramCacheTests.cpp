/*
 * Checks how GPU program texts are classified, cached and reported, and how program parameters are
 * sorted into lists. Texts of a recognised kind are declined without an error, whereas
 * unrecognised ones are reported through the error list the caller passes in. The cache is static
 * state shared between calls, so the fixture clears it around each test to keep counts and
 * first-time messages independent. Parameter checks build up one object step by step, so each
 * expected size includes the earlier additions.
 */
#include "Runtime/Shaders/GpuProgramCache.h"
#include "Common/LogCapture.h"
#include "External/kesrel/Library/ShaderErrors.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include <gtest/gtest.h>

#include <string>

// Program kinds, the program cache and program parameters on a device that runs no GPU
// program.
namespace
{
class GpuPrograms : public ::testing::Test
{
protected:
    void SetUp() override { GpuProgramCache::Clear(); }
    void TearDown() override { GpuProgramCache::Clear(); }
    ShaderErrors errors;
};

// A true result does not mean that the text can run. It only means that no declined kind was
// matched: "2.0-!!ARBfp1.0" passes here, yet fetching it from the cache still yields null.
TEST_F(GpuPrograms, EveryKnownKindIsDeclined)
{
    const char* declined[] = {"!!ARBvp1.0\nMOV", "3.0-!!ARBvp1.0 x", "!!ARBfp1.0", "3.0-!!ARBfp1.0", "!!GLSL\n",
                              "!!GLES anything", "vs_1_1", "vs_2_0 x", "vs_3_0", "ps_2_0", "ps_3_0", "vs_dx11",
                              "ps_dx11", "vs_360", "ps_360", "sce_vp_rsx", "sce_fp_rsx"};
    for (const char* text : declined)
        EXPECT_FALSE(GetGpuProgramSupport(text)) << text;
    // Only the first five characters of a marker, another digit, or no marker at all.
    const char* accepted[] = {"!!GLE", "2.0-!!ARBfp1.0", "!!error", "", "vs_1_2", "hello"};
    for (const char* text : accepted)
        EXPECT_TRUE(GetGpuProgramSupport(text)) << text;

    LogCapture log(true);
    EXPECT_FALSE(GetGpuProgramSupport("!!ATIfs1.0 program"));
    EXPECT_NE(log.Console().find("@TODO: found ATIfs1.0 shader; those are not supported anymore\n"), std::string::npos);
}

TEST_F(GpuPrograms, UnrecognisedTextsAreReportedOnceWithTheirFirstTenCharacters)
{
    EXPECT_EQ(GpuProgramCache::Get("2.0-!!ARBfp1.0\nEND", errors), nullptr);
    ASSERT_EQ(errors.Count(), 1u);
    // The quoted part is cut at ten characters: "2.0-!!ARBf". Shorter texts appear whole, still
    // followed by the dots.
    EXPECT_EQ(errors.GetEntries().begin()->message, "Unrecognized program string: 2.0-!!ARBf ...");
    // A line of -1 goes with the message, as it concerns the program text rather than a position
    // in the shader source.
    EXPECT_EQ(errors.GetEntries().begin()->line, -1);
    EXPECT_FALSE(errors.GetEntries().begin()->warning);

    ShaderErrors again;
    EXPECT_EQ(GpuProgramCache::Get("2.0-!!ARBfp1.0\nEND", again), nullptr);
    // The failure was remembered on the first request, so a second one returns null silently and
    // counts neither as a new text nor as a shared hit.
    EXPECT_TRUE(again.IsEmpty());
    EXPECT_EQ(GpuProgramCache::GetNewTextCount(), 1);
    EXPECT_EQ(GpuProgramCache::GetSharedHitCount(), 0);

    ShaderErrors shortText;
    GpuProgramCache::Get("abc", shortText);
    EXPECT_EQ(shortText.GetEntries().begin()->message, "Unrecognized program string: abc ...");
    ShaderErrors empty;
    GpuProgramCache::Get("", empty);
    EXPECT_EQ(empty.GetEntries().begin()->message, "Empty program string");
}

TEST_F(GpuPrograms, FailedAndRecognisedTextsAddNoErrors)
{
    LogCapture log(true);
    EXPECT_EQ(GpuProgramCache::Get("!!error", errors), nullptr);
    // This marker is reported on the console instead of in the error list, so callers can't detect
    // it from the errors alone.
    EXPECT_NE(log.Console().find("Shader had programs with errors, disabling subshader\n"), std::string::npos);
    EXPECT_EQ(GpuProgramCache::Get("!!GLES\nvoid main(){}", errors), nullptr);
    EXPECT_TRUE(errors.IsEmpty());
    // Texts that produced no program occupy cache entries too.
    EXPECT_EQ(GpuProgramCache::GetEntryCount(), 2u);
    EXPECT_EQ(GpuProgramCache::GetNewTextCount(), 2);
    // Since a fetch may return null, releasing null has to be accepted.
    GpuProgramCache::Release(nullptr);
}

TEST_F(GpuPrograms, ParametersSortIntoTheirListsAndSizes)
{
    GpuProgramParameters params;
    params.AddVectorParam(0, 4, "_MainTex_ST");
    params.AddVectorParam(1, 3, "_BumpMap_ST");
    params.AddVectorParam(2, 4, "_ST");
    params.AddVectorParam(3, 4, "_Color");
    // Only "_MainTex_ST" qualifies: "_BumpMap_ST" has three components and "_ST" has no texture
    // name before the suffix. The entry refers to the texture's name, with the suffix removed.
    ASSERT_EQ(params.scaleOffsetParams.size(), 1u);
    EXPECT_EQ(params.scaleOffsetParams[0].index, 0);
    EXPECT_EQ(params.scaleOffsetParams[0].textureNameID, FastPropertyName::Intern("_MainTex"));
    // A scale-offset vector is also kept as an ordinary vector, so all four are listed, each
    // taking 16 bytes whatever its dimension.
    ASSERT_EQ(params.vectorParams.size(), 4u);
    EXPECT_EQ(params.vectorParams[0].nameID, FastPropertyName::Intern("_MainTex_ST"));
    EXPECT_EQ(params.vectorParams[1].dimension, 3);
    EXPECT_EQ(params.valueSize, 4 * 16);

    params.AddMatrixParam(4, "glstate_matrix_mvp", 4, 4);
    // A built-in matrix goes into its fixed slot and takes no room in the value buffer; an index
    // of -1 marks a slot as unset.
    EXPECT_TRUE(params.matrixParams.empty());
    EXPECT_EQ(params.valueSize, 4 * 16);
    EXPECT_EQ(params.builtinMatrices[0].index, 4);
    EXPECT_EQ(params.builtinMatrices[0].rows, 4);
    EXPECT_EQ(params.builtinMatrices[1].index, -1);
    params.AddMatrixParam(8, "glstate_matrix_texture7", 4, 3);
    // Texture matrices start at slot 7, so texture7 lands in slot 7 + 7 = 14.
    EXPECT_EQ(params.builtinMatrices[14].index, 8);
    EXPECT_EQ(params.builtinMatrices[14].columns, 3);

    params.AddMatrixParam(12, "_MyMatrix", 3, 3);
    ASSERT_EQ(params.matrixParams.size(), 1u);
    EXPECT_EQ(params.matrixParams[0].rows, 3);
    params.AddTextureParam(0, "_MainTex", 2);
    ASSERT_EQ(params.textureParams.size(), 1u);
    EXPECT_EQ(params.textureParams[0].dimension, 2);
    // The ordinary matrix and the texture together add 160 bytes to the vectors' 64, giving 224.
    EXPECT_EQ(params.valueSize, 4 * 16 + 64 + 96);
}

TEST(BuiltinGLMatrixNames, FifteenInOrder)
{
    EXPECT_STREQ(kBuiltinGLMatrixNames[0], "glstate_matrix_mvp");
    EXPECT_STREQ(kBuiltinGLMatrixNames[2], "_Object2World");
    EXPECT_STREQ(kBuiltinGLMatrixNames[6], "glstate_matrix_invtrans_modelview0");
    EXPECT_STREQ(kBuiltinGLMatrixNames[7], "glstate_matrix_texture0");
    GpuProgramParameters::BuiltinMatrixSlot slots[kBuiltinGLMatrixCount];
    // False tells the caller that the name is not built in.
    EXPECT_FALSE(SetBuiltinMatrixParam(slots, "_WorldToCamera", 0, 4, 4));
    EXPECT_TRUE(SetBuiltinMatrixParam(slots, "_World2Object", 5, 4, 4));
    EXPECT_EQ(slots[4].index, 5);
}
}

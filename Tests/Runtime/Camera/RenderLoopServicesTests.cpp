// Lightmap binding, pass requirements and object matrices.
#include "Common/LinkedClasses.h"
#include "RecordingGLES.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/RenderLoops/RenderLoopServices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/BuiltinShaderParams.h"
#include "Runtime/Shaders/BuiltinTextures.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderTags.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Tests the calls that prepare state for one object: binding its lightmap, applying its matrix
// with the normal and winding state, and deciding whether a pass may run. Each test gets a fresh
// GfxDevice whose GL calls m_GL records, and reads results back from the builtin shader params,
// the global keywords, the device or the recording. SetUp registers the classes before it creates
// objects and installs the device before the shader globals and builtin textures are made. It
// clears the recording last, so a test sees just the calls it caused.
class RenderLoopServices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Object::ClearClassRegistry();
        RegisterLinkedClasses();
        Object::InitializeClasses();
        InitGraphicsCaps(GetGraphicsCaps());
        m_Device = std::make_unique<GfxDevice>();
        SetGfxDevice(m_Device.get());
        InitShaderGlobals();
        GetBuiltinShaderParams().Reset();
        CreateBuiltinTextures();
        BindBuiltinTextures();
        m_Settings = static_cast<LightmapSettings*>(Object::CreateByClassID(ClassID(LightmapSettings)));
        m_Lightmap = static_cast<Texture2D*>(Object::CreateByClassID(ClassID(Texture2D)));
        // One entry, so 0 is the one valid index. Just m_Lightmap is filled in; the indirect map
        // stays unset, which the black texture test depends on.
        LightmapSettings::LightmapArray lightmaps(1);
        lightmaps[0].m_Lightmap = m_Lightmap;
        m_Settings->SetLightmaps(lightmaps);
        m_GL.Clear();
    }
    void TearDown() override
    {
        DestroySingleObject(m_Settings);
        DestroySingleObject(m_Lightmap);
        // The objects go first, while the device is still installed. The global pointer is cleared
        // before m_Device frees the device it points to.
        SetGfxDevice(nullptr);
    }

    static TexEnv& Builtin(const char* name) { return GetBuiltinShaderParams().GetTexEnv(FastPropertyName::Intern(name)); }
    static bool Keyword(const char* name) { return IsGlobalShaderKeywordEnabled(GetShaderKeywordIndex(name)); }

    // Declared before m_Device, so it is destroyed after it and any call made while the device
    // shuts down still finds the recorder.
    RecordingGLES m_GL;
    std::unique_ptr<GfxDevice> m_Device;
    LightmapSettings* m_Settings = nullptr;
    Texture2D* m_Lightmap = nullptr;
};

TEST_F(RenderLoopServices, NoLightmapSwitchesLightmapsOffAndBindsNothing)
{
    const float st[4] = {1, 1, 0, 0};
    // 77 is a marker: if BindLightmaps touched this binding for index 255, the ID read back below
    // would differ.
    Builtin("tolvu_Lightmap").SetTextureInfo(77, 2, nullptr);
    EXPECT_FALSE(BindLightmaps(m_Settings, 255, st, true));
    EXPECT_TRUE(Keyword("LIGHTMAP_OFF"));
    EXPECT_FALSE(Keyword("LIGHTMAP_ON"));
    EXPECT_EQ(Builtin("tolvu_Lightmap").GetBoundTextureID(), 77);
    // An index past the list finds nothing either.
    EXPECT_FALSE(BindLightmaps(m_Settings, 1, st, true));
    // Index 0 is in the list, so the refusal here comes from the null settings alone.
    EXPECT_FALSE(BindLightmaps(nullptr, 0, st, true));
    EXPECT_TRUE(m_GL.Calls().empty()) << m_GL.Dump();
}

TEST_F(RenderLoopServices, ALightmapWithoutIndirectMapBindsTheBlackTextureInItsPlace)
{
    const float st[4] = {0.5f, 0.5f, 0.25f, 0.5f};
    // In GL, name 0 means no texture. If the black texture had that name, the check of
    // tolvu_LightmapInd below could not tell it from an empty slot.
    ASSERT_NE(GetBlackTextureName(), 0);
    EXPECT_TRUE(BindLightmaps(m_Settings, 0, st, true));
    EXPECT_TRUE(Keyword("LIGHTMAP_ON"));
    EXPECT_FALSE(Keyword("LIGHTMAP_OFF"));
    EXPECT_EQ(Builtin("tolvu_Lightmap").GetBoundTextureID(), m_Lightmap->GetTextureID());
    EXPECT_EQ(Builtin("tolvu_LightmapInd").GetBoundTextureID(), GetBlackTextureName());
    const float* vector = GetBuiltinShaderParams().GetVector(FastPropertyName::Intern("tolvu_LightmapST"));
    EXPECT_EQ(std::vector<float>(vector, vector + 4), std::vector<float>({0.5f, 0.5f, 0.25f, 0.5f}));

    // Column-major: diagonal 0.5, 0.5, 1, 1 and translation (0.25, 0.5, 0).
    const Matrix4x4f& matrix = GetBuiltinShaderParams().GetMatrix(FastPropertyName::Intern("tolvu_LightmapMatrix"));
    // The first two values of st scale and the last two offset: coordinate (1, 1) goes to (0.5 +
    // 0.25, 0.5 + 0.5) = (0.75, 1).
    const float expected[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0.25f, 0.5f, 0, 1};
    EXPECT_EQ(std::vector<float>(matrix.GetPtr(), matrix.GetPtr() + 16), std::vector<float>(expected, expected + 16));
}

TEST_F(RenderLoopServices, ObjectMatricesSetNormalHandlingByTheirScaleKind)
{
    typedef RecordingGLES::Call Call;
    Matrix4x4f world;
    world.SetIdentity();
    // Row 0, column 3 is the x translation; reading 4 back from the device shows that the matrix
    // arrived there.
    world.Get(0, 3) = 4;
    ApplyObjectMatrix(world, kNoScaleTransform);
    EXPECT_EQ(m_Device->GetWorldMatrix().Get(0, 3), 4.0f);
    m_GL.Clear();

    // The steps from here on must keep their order: each expects the calls that lead from the
    // state left by the step before, not a full set-up.
    ApplyObjectMatrix(world, kUniformScaleTransform);
    EXPECT_EQ(m_GL.Named("enable"), std::vector<Call>{GLCall("enable", {GL_RESCALE_NORMAL})});
    m_GL.Clear();
    ApplyObjectMatrix(world, kNonUniformScaleTransform);
    EXPECT_EQ(m_GL.Named("enable"), std::vector<Call>{GLCall("enable", {GL_NORMALIZE})});
    m_GL.Clear();
    // With both scale bits set, one disable is expected, for GL_RESCALE_NORMAL; the enables of
    // this step are not looked at.
    ApplyObjectMatrix(world, kUniformScaleTransform | kNonUniformScaleTransform);
    EXPECT_EQ(m_GL.Named("disable"), std::vector<Call>{GLCall("disable", {GL_RESCALE_NORMAL})});
    // Back to no scale before the recording is cleared, so the mirrored call below differs from
    // the current state in its winding alone.
    ApplyObjectMatrix(world, kNoScaleTransform);
    m_GL.Clear();

    // No scale but mirrored: the winding turns (the engine's front faces are clockwise) and the
    // normals are left alone.
    ApplyObjectMatrix(world, kNoScaleTransform | kOddNegativeScaleTransform);
    EXPECT_EQ(m_GL.Named("frontFace"), std::vector<Call>{GLCall("frontFace", {GL_CCW})}) << m_GL.Dump();
    EXPECT_EQ(m_GL.Count("enable") + m_GL.Count("disable"), 0u) << m_GL.Dump();
}

TEST_F(RenderLoopServices, ASoftVegetationPassIsRefusedAtAQualityLevelWithoutIt)
{
    QualitySettings* quality = static_cast<QualitySettings*>(Object::CreateByClassID(ClassID(QualitySettings)));
    // The requirement mask follows the quality settings found in this global table, so the slot
    // must be filled before the mask is read.
    GetGlobalManagerTable().m_Managers[kQualitySettingsIndex] = quality;
    // Pass 0 carries the requirement and pass 1 has no tags, so index 2 below lies past the last
    // pass.
    Material* material = Material::CreateMaterialFromString(
        "Shader \"P\" { SubShader { Pass { Tags { \"RequireOptions\" = \"SoftVegetation\" } } Pass { } } }", 0);
    ASSERT_NE(material, nullptr);

    quality->SetSoftVegetation(false);
    EXPECT_EQ(GetShaderRequirementMask(), 0);
    EXPECT_FALSE(PassRequirementsMet(0, *material));
    EXPECT_TRUE(PassRequirementsMet(1, *material));
    // A pass that does not exist counts as not met.
    EXPECT_FALSE(PassRequirementsMet(2, *material));
    quality->SetSoftVegetation(true);
    EXPECT_EQ(GetShaderRequirementMask(), kPassRequiresSoftVegetation);
    EXPECT_TRUE(PassRequirementsMet(0, *material));

    // Emptied before the object is destroyed, so the table does not keep a pointer to freed
    // settings.
    GetGlobalManagerTable().m_Managers[kQualitySettingsIndex] = nullptr;
    // The shader is reached through the material, so it has to be fetched and destroyed before the
    // material goes.
    if (Shader* shader = material->GetShaderPPtr())
        DestroySingleObject(shader);
    DestroySingleObject(material);
    DestroySingleObject(quality);
}
}

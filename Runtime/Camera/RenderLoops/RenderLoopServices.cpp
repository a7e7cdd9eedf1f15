/*
 * Binds lightmaps as global shader state, tests pass requirements against the quality settings and
 * loads object matrices into the device. BindLightmaps resolves an index through GetLightmapPair
 * and writes the built-in parameters, so it has to run again whenever the lightmap or tiling
 * changes. The requirement test combines a pass's needs with the mask from
 * GetShaderRequirementMask, while ApplyTransformMatrix computes a matrix and its kind bits and
 * leaves the device calls to ApplyObjectMatrix.
 */
#include "Runtime/Camera/RenderLoops/RenderLoopServices.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Shaders/BuiltinShaderParams.h"
#include "Runtime/Shaders/BuiltinTextures.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace
{
struct LightmapNames
{
    int lightmap = FastPropertyName::Intern("tolvu_Lightmap");
    int indirect = FastPropertyName::Intern("tolvu_LightmapInd");
    int tilingOffset = FastPropertyName::Intern("tolvu_LightmapST");
    int matrix = FastPropertyName::Intern("tolvu_LightmapMatrix");
    int keywordOn = GetShaderKeywordIndex("LIGHTMAP_ON");
    int keywordOff = GetShaderKeywordIndex("LIGHTMAP_OFF");
};

// The names and keyword indices are looked up on the first call and kept for the life of the
// process.
const LightmapNames& GetLightmapNames()
{
    static const LightmapNames names;
    return names;
}
}

LightmapSettings::TexturePair GetLightmapPair(const LightmapSettings* settings, int lightmapIndex)
{
    if (settings == nullptr)
        return LightmapSettings::TexturePair(0, 0);
    return settings->GetLightmapPair(lightmapIndex);
}

bool BindLightmaps(const LightmapSettings* settings, int lightmapIndex, const float tilingOffset[4], bool setMatrix)
{
    const LightmapNames& names = GetLightmapNames();
    const LightmapSettings::TexturePair pair = GetLightmapPair(settings, lightmapIndex);
    // Only the keywords change on this path. Textures, tiling and matrix keep their earlier
    // values, and exactly one of the two keywords is left on.
    if (pair.first == 0)
    {
        SetGlobalShaderKeyword(names.keywordOff, true);
        SetGlobalShaderKeyword(names.keywordOn, false);
        return false;
    }
    SetGlobalShaderKeyword(names.keywordOn, true);
    SetGlobalShaderKeyword(names.keywordOff, false);
    const int indirect = pair.second != 0 ? pair.second : GetBlackTextureName();
    BuiltinShaderParams& params = GetBuiltinShaderParams();
    params.GetTexEnv(names.lightmap).SetTextureInfo(pair.first, 2, nullptr);
    params.GetTexEnv(names.indirect).SetTextureInfo(indirect, 2, nullptr);
    float* st = params.GetVector(names.tilingOffset);
    for (int i = 0; i < 4; ++i)
        st[i] = tilingOffset[i];
    if (setMatrix)
    {
        // Maps the second UV set into the lightmap's rectangle.
        Matrix4x4f& matrix = params.GetMatrix(names.matrix);
        matrix.SetIdentity();
        matrix.Get(0, 0) = tilingOffset[0];
        matrix.Get(1, 1) = tilingOffset[1];
        // The offset goes into the last column: with tilingOffset (0.5, 0.5, 0.25, 0), u = 1 maps
        // to 0.5 + 0.25 = 0.75.
        matrix.Get(0, 3) = tilingOffset[2];
        matrix.Get(1, 3) = tilingOffset[3];
    }
    return true;
}

int GetShaderRequirementMask()
{
    QualitySettings* quality = GetQualitySettingsPtr();
    // Without quality settings the mask is 0, so passes that need soft vegetation are refused.
    return quality != nullptr && quality->GetCurrent().softVegetation ? kPassRequiresSoftVegetation : 0;
}

bool PassRequirementsMet(int passIndex, Tolvu::Material& material)
{
    Shader* shader = material.GetShader();
    IntShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
    if (parsed == nullptr || parsed->GetSubShaderCount() == 0)
        return false;
    SubShader& subShader = parsed->GetSubShader(0);
    // Checked before GetPass, so an index outside the valid passes returns false and is never
    // looked up.
    if (passIndex < 0 || passIndex >= subShader.GetValidPassCount())
        return false;
    const int required = subShader.GetPass(passIndex)->RequiresSoftVegetation() ? kPassRequiresSoftVegetation : 0;
    return (required & ~GetShaderRequirementMask()) == 0;
}

void ApplyObjectMatrix(const Matrix4x4f& matrix, int transformType)
{
    GfxDevice& device = GetGfxDevice();
    device.SetWorldMatrix(matrix.GetPtr());
    // The first argument keeps just the two scale bits of the kind; mirroring is passed separately
    // as a flag.
    device.SetNormalizationBackface(transformType & (kUniformScaleTransform | kNonUniformScaleTransform),
                                    (transformType & kOddNegativeScaleTransform) != 0);
}

void ApplyTransformMatrix(const Transform& transform)
{
    Matrix4x4f matrix;
    float scale = 1.0f;
    const int type = transform.CalculateTransformMatrixAndUniformScale(matrix, scale);
    ApplyObjectMatrix(matrix, type);
}

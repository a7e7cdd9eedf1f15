/*
 * Redraws a visible list with one replacement shader, choosing the sub-shader per material slot.
 * Slots are first collected as entries by AddReplacementEntry, which drops those without a
 * matching tag value, then sorted by sub-shader and depth and drawn pass by pass without batching.
 * The entries hold borrowed pointers into the visible list, so they last only for the call.
 */
#include "Runtime/Camera/RenderLoops/ReplacementRenderLoop.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/RenderLoopServices.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/BuiltinShaderParams.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderTags.h"

#include <algorithm>
#include <vector>

namespace
{
struct ReplacementEntry
{
    float depth;  // camera-space z of the bounds' centre: larger is nearer
    int subShader;
    Tolvu::Material* material;
    TransformInfo* transformInfo;
    Shader* shader;
    int materialIndex;
};

void AddReplacementEntry(std::vector<ReplacementEntry>& entries, Tolvu::Material* material, Shader& shader,
                         bool noTag, int tagID, TransformInfo& info, float depth, int materialIndex)
{
    if (material == nullptr)
        material = Tolvu::Material::GetDefault();
    int subShader = 0;
    // The value comes from the material's own shader and is then looked up in the replacement. If
    // the shader is missing, the tag is unset or no sub-shader matches, the slot is left out.
    if (!noTag)
    {
        Shader* own = material->GetShader();
        IntShader* parsed = own != nullptr ? own->GetParsedShader() : nullptr;
        const int value = parsed != nullptr ? parsed->GetTag(tagID, true) : -1;
        if (value < 0)
            return;
        subShader = shader.GetSubShaderWithTagValue(tagID, value);
        if (subShader < 0)
            return;
    }
    entries.push_back(ReplacementEntry{depth, subShader, material, &info, &shader, materialIndex});
}
}

void RenderWithReplacementShader(TransformInfo* const* visible, size_t visibleCount, Shader& shader,
                                 const std::string& tag)
{
    IntShader* replacement = shader.GetParsedShader();
    if (replacement == nullptr)
        return;
    const bool noTag = tag.empty();
    const int tagID = GetShaderTagID(tag);

    Matrix4x4f worldToCamera;
    // Identity remains when there is no render manager or current camera; depth is then plain
    // world z.
    worldToCamera.SetIdentity();
    if (RenderManager* manager = GetRenderManagerPtr())
        if (Camera* camera = manager->GetCurrentCameraPtr())
            worldToCamera = camera->GetWorldToCameraMatrix();

    std::vector<ReplacementEntry> entries;
    entries.reserve(visibleCount / 4);
    for (size_t i = 0; i < visibleCount; ++i)
    {
        TransformInfo* info = visible[i];
        if (info == nullptr || info->sceneNode == nullptr || info->sceneNode->renderer == nullptr)
            continue;
        const float depth = worldToCamera.MultiplyPoint3(info->sceneNode->worldAABB.m_Center).z;
        BaseRenderer& renderer = *info->sceneNode->renderer;
        const int count = renderer.GetMaterialCount();
        for (int m = 0; m < count; ++m)
            AddReplacementEntry(entries, renderer.GetMaterial(m), shader, noTag, tagID, *info, depth, m);
    }

    // Depth is negative ahead of the camera, so -2 is drawn before -9. The sort is not stable, and
    // entries equal in both fields come out in no fixed order.
    std::sort(entries.begin(), entries.end(), [](const ReplacementEntry& a, const ReplacementEntry& b) {
        if (a.subShader != b.subShader)
            return a.subShader < b.subShader;
        return a.depth > b.depth;
    });

    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(worldToCamera.GetPtr());
    static const int s_ScaleID = FastPropertyName::Intern("tolvu_Scale");
    for (const ReplacementEntry& entry : entries)
    {
        BaseRenderer& renderer = *entry.transformInfo->sceneNode->renderer;
        float* scale = GetBuiltinShaderParams().GetVector(s_ScaleID);
        // Reset for each entry before its custom properties are applied, so a value left by an
        // earlier renderer does not carry over.
        scale[0] = scale[1] = scale[2] = 0.0f;
        scale[3] = 1.0f;
        renderer.ApplyCustomProperties(entry.materialIndex);
        // Sub-shader 0 is chosen without a lookup when the tag is empty, so a replacement with no
        // sub-shaders has to be caught here.
        if (entry.subShader >= replacement->GetSubShaderCount())
            continue;
        const int passCount = replacement->GetSubShader(entry.subShader).GetValidPassCount();
        for (int pass = 0; pass < passCount; ++pass)
        {
            const VertexChannelBindings* bindings =
                entry.material->SetPassWithShader(pass, *entry.shader, entry.subShader);
            // A null result skips just this pass; the remaining passes of the entry are still
            // tried.
            if (bindings == nullptr)
                continue;
            ApplyObjectMatrix(entry.transformInfo->worldMatrix, entry.transformInfo->transformType);
            renderer.Render(renderer.GetSubsetIndex(entry.materialIndex), *bindings);
        }
    }
}

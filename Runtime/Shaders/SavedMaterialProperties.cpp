/*
 * Moves values between a material's saved set, keyed by name, and a runtime sheet, keyed by ID.
 * AssignToPropertySheet writes saved values over a sheet that already holds the shader's
 * properties, while the two Add methods only fill gaps, since emplace leaves a key that is present
 * alone. Matrices have no place in the saved set, so none of these methods carries them.
 */
#include "Runtime/Shaders/SavedMaterialProperties.h"
#include "Runtime/Shaders/PropertySheet.h"

namespace
{
FastPropertyName Name(int id)
{
    FastPropertyName name;
    name.index = id;
    return name;
}
}

void TolvuPropertySheet::AssignToPropertySheet(PropertySheet& sheet) const
{
    // Only IDs already in the map are written, so the walk adds no entry to it.
    for (const auto& entry : sheet.GetFloatsMap())
    {
        auto found = m_Floats.find(Name(entry.first));
        if (found != m_Floats.end())
            sheet.SetFloat(entry.first, found->second);
    }
    for (const auto& entry : sheet.GetVectorMap())
    {
        auto found = m_Colors.find(Name(entry.first));
        if (found != m_Colors.end())
            sheet.SetVector(entry.first, found->second.r, found->second.g, found->second.b, found->second.a);
    }
    // Textures come after the vectors, or a saved colour named like a texel-size vector could
    // overwrite the size just written.
    for (const auto& entry : sheet.GetTexEnvsMap())
    {
        auto found = m_TexEnvs.find(Name(entry.first));
        if (found == m_TexEnvs.end())
            continue;
        const TolvuTexEnv& saved = found->second;
        Texture* texture = saved.m_Texture;
        sheet.SetTextureWithPlacement(entry.first, texture, saved.m_Scale.x, saved.m_Scale.y, saved.m_Offset.x,
                                      saved.m_Offset.y, saved.pivot.x, saved.pivot.y, saved.rotation);
    }
}

void TolvuPropertySheet::AddNewShaderProperties(const PropertySheet& shaderDefaults)
{
    for (const auto& entry : shaderDefaults.GetFloatsMap())
        m_Floats.emplace(Name(entry.first), entry.second);
    for (const auto& entry : shaderDefaults.GetVectorMap())
    {
        const float* v = entry.second.v;
        m_Colors.emplace(Name(entry.first), ColorRGBA(v[0], v[1], v[2], v[3]));
    }
    for (const auto& entry : shaderDefaults.GetTexEnvsMap())
    {
        if (m_TexEnvs.count(Name(entry.first)))
            continue;
        const Matrix4x4f& m = entry.second.texEnv->GetMatrix();
        TolvuTexEnv saved;
        // Elements 0 and 5 of the default matrix give the scale, 12 and 13 the offset. The texture
        // reference, pivot and rotation keep their initial values.
        saved.m_Scale = Vector2f(m[0], m[5]);
        saved.m_Offset = Vector2f(m[12], m[13]);
        m_TexEnvs.emplace(Name(entry.first), saved);
    }
}

void TolvuPropertySheet::AddNewSavedProperties(const TolvuPropertySheet& other)
{
    for (const auto& entry : other.m_Floats)
        m_Floats.emplace(entry);
    for (const auto& entry : other.m_Colors)
        m_Colors.emplace(entry);
    for (const auto& entry : other.m_TexEnvs)
        m_TexEnvs.emplace(entry);
}

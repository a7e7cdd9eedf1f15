/*
 * Stores shader property values in one map per kind, with texture properties pointing at heap
 * TexEnv objects that the sheet deletes. Assigning a texture finds or creates its environment,
 * resolves the texel-size link if there is none yet, and writes the texture's sizes through it.
 * Those links point into m_Vectors, whose map nodes stay put when others are added, or into a
 * block shared by all sheets. The second half packs property writes into a fixed byte buffer,
 * which ApplyTo replays through the sheet's own setters in the order they were added.
 */
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Shaders/BuiltinShaderParams.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdio>
#include <cstring>
#include <string>

using namespace ShaderPropertyIDs;

namespace
{
const float kZeroVector[4] = {0, 0, 0, 0};

// Fills x and y with the texel size and z and w with the GL width and height. The numbers are
// copied when a texture is assigned, so they do not follow a later change to the texture.
void WriteTexelSize(float* to, const Texture& texture)
{
    to[0] = texture.GetTexelSizeX();
    to[1] = texture.GetTexelSizeY();
    to[2] = float(texture.GetGLWidth());
    to[3] = float(texture.GetGLHeight());
}
}

// m_Vectors is copied before the body runs, so a link kept in the sheet resolves to the entry
// already copied.
PropertySheet::PropertySheet(const PropertySheet& other)
    : m_Floats(other.m_Floats), m_Vectors(other.m_Vectors), m_Matrices(other.m_Matrices)
{
    for (const auto& entry : other.m_TexEnvs)
    {
        TextureProperty copy;
        // Both sheets delete their environments, so each needs one of its own. The source's texEnv
        // must not be null here.
        copy.texEnv = new TexEnv(*entry.second.texEnv);
        if (entry.second.texelSize)
        {
            // Resolved against this sheet, so the link never points into the source.
            copy.texelSize = ResolveTexelSizeLink(entry.first);
            std::memcpy(copy.texelSize, entry.second.texelSize, sizeof(float) * 4);
        }
        m_TexEnvs.emplace(entry.first, copy);
    }
}

PropertySheet::~PropertySheet()
{
    for (auto& entry : m_TexEnvs)
        delete entry.second.texEnv;
}

float PropertySheet::GetFloat(int id) const
{
    auto found = m_Floats.find(id);
    return found != m_Floats.end() ? found->second : 0.0f;
}

const float* PropertySheet::GetVector(int id) const
{
    const float* found = FindVector(id);
    return found ? found : kZeroVector;
}

const float* PropertySheet::FindFloat(int id) const
{
    auto found = m_Floats.find(id);
    return found != m_Floats.end() ? &found->second : nullptr;
}

const float* PropertySheet::FindVector(int id) const
{
    auto found = m_Vectors.find(id);
    return found != m_Vectors.end() ? found->second.v : nullptr;
}

const Matrix4x4f* PropertySheet::FindMatrix(int id) const
{
    auto found = m_Matrices.find(id);
    return found != m_Matrices.end() ? &found->second : nullptr;
}

TexEnv* PropertySheet::GetTexEnv(int id) const
{
    auto found = m_TexEnvs.find(id);
    return found != m_TexEnvs.end() ? found->second.texEnv : nullptr;
}

bool PropertySheet::HasProperty(int id) const
{
    return m_Floats.count(id) || m_Vectors.count(id) || m_Matrices.count(id) || m_TexEnvs.count(id);
}

void PropertySheet::SetFloat(int id, float value)
{
    m_Floats[id] = value;
}

void PropertySheet::SetVector(int id, const float value[4])
{
    Vector4& v = m_Vectors[id];
    std::memcpy(v.v, value, sizeof(v.v));
}

void PropertySheet::SetVector(int id, float x, float y, float z, float w)
{
    const float value[4] = {x, y, z, w};
    SetVector(id, value);
}

void PropertySheet::SetVectorComponent(int id, int index, float value)
{
    if (index < 0 || index > 3)
        return;
    // emplace leaves an existing vector alone, so its other three components survive. On an absent
    // ID, index 2 with value 5 gives (0, 0, 5, 0).
    auto inserted = m_Vectors.emplace(id, Vector4{{0, 0, 0, 0}});
    inserted.first->second.v[index] = value;
}

void PropertySheet::SetMatrix(int id, const Matrix4x4f& value)
{
    m_Matrices[id] = value;
}

PropertySheet::TextureProperty& PropertySheet::GetOrCreateTexEnv(int id)
{
    TextureProperty& property = m_TexEnvs[id];
    if (!property.texEnv)
        property.texEnv = new TexEnv();
    return property;
}

void PropertySheet::AddTexEnv(int id, TexEnv* env)
{
    TextureProperty& property = m_TexEnvs[id];
    // The old environment is deleted first, so env must not be the one already held. Clearing the
    // link makes the next texture assignment resolve it again.
    delete property.texEnv;
    property.texEnv = env;
    property.texelSize = nullptr;
}

float* PropertySheet::ResolveTexelSizeLink(int id)
{
    // _MainTex, for example, links to _MainTex_TexelSize. Built-in names are tried first and share
    // one vector between sheets; another name gets a vector in this sheet, starting at (1, 1, 0,
    // 0) unless it already has a value.
    const std::string name = std::string(FastPropertyName::GetName(id)) + "_TexelSize";
    int builtin;
    if (FindBuiltinVectorParam(name.c_str(), &builtin))
        return GetBuiltinShaderParams().vectors[builtin];
    const int texelID = FastPropertyName::Intern(name.c_str());
    auto inserted = m_Vectors.emplace(texelID, Vector4{{1, 1, 0, 0}});
    return inserted.first->second.v;
}

void PropertySheet::UpdateTexelSizeProperty(TextureProperty& property, int id)
{
    if (!property.texelSize)
        property.texelSize = ResolveTexelSizeLink(id);
}

void PropertySheet::LogDimensionMismatch(const TexEnv& env, int textureDimension, int id) const
{
    // A mismatch is only reported: the callers have already assigned the texture, and it stays.
    if (env.GetDeclaredDimension() == kTexDimAny || env.GetDeclaredDimension() == textureDimension)
        return;
    char message[512];
    std::snprintf(message, sizeof(message), "Error assigning %s texture to %s texture property '%s': Dimensions must match",
                  GetTextureDimensionName(textureDimension), GetTextureDimensionName(env.GetDeclaredDimension()),
                  FastPropertyName::GetName(id));
    ErrorString(message);
}

TexEnv* PropertySheet::SetTexture(int id, const Texture* texture)
{
    TextureProperty& property = GetOrCreateTexEnv(id);
    TexEnv& env = *property.texEnv;
    if (!texture)
    {
        env.SetTextureInfo(0, kTexDimNone, nullptr);
        property.texelSize = nullptr;
        return &env;
    }
    const int dimension = texture->GetDimension();
    env.SetTextureInfo(texture->GetTextureID(), dimension, texture);
    UpdateTexelSizeProperty(property, id);
    WriteTexelSize(property.texelSize, *texture);
    LogDimensionMismatch(env, dimension, id);
    return &env;
}

void PropertySheet::SetTextureWithPlacement(int id, const Texture* texture, float scaleX, float scaleY,
                                            float offsetX, float offsetY, float pivotX, float pivotY, float rotation)
{
    TextureProperty& property = GetOrCreateTexEnv(id);
    TexEnv& env = *property.texEnv;
    if (!texture)
    {
        // Without a texture the placement arguments are ignored, because the return comes before
        // the setters.
        env.SetTextureInfo(0, kTexDimNone, nullptr);
        property.texelSize = nullptr;
        return;
    }
    const int dimension = texture->GetDimension();
    env.SetTextureInfo(texture->GetTextureID(), dimension, texture);
    env.SetOffset(offsetX, offsetY);
    env.SetScale(scaleX, scaleY);
    env.SetPivot(pivotX, pivotY);
    env.SetRotation(rotation);
    UpdateTexelSizeProperty(property, id);
    WriteTexelSize(property.texelSize, *texture);
    LogDimensionMismatch(env, dimension, id);
}

void PropertySheet::SetTextureScale(int id, float x, float y)
{
    GetOrCreateTexEnv(id).texEnv->SetScale(x, y);
}

void PropertySheet::SetTextureOffset(int id, float x, float y)
{
    GetOrCreateTexEnv(id).texEnv->SetOffset(x, y);
}

void PropertySheet::SetTextureRotation(int id, float degrees)
{
    GetOrCreateTexEnv(id).texEnv->SetRotation(degrees);
}

void PropertySheet::SetTextureMatrixComponent(int id, int index, float value)
{
    GetOrCreateTexEnv(id).texEnv->SetMatrixComponent(index, value);
}

void PropertySheet::LerpProperties(const PropertySheet& start, const PropertySheet& end, float t)
{
    // A value missing from end counts as 0: start 2 and end 6 at t = 0.25 give 2 * 0.75 + 6 * 0.25
    // = 3, and with no end value 1.5. Matrices, textures and values found only in end are left
    // out.
    for (const auto& entry : start.m_Floats)
        m_Floats[entry.first] = entry.second * (1.0f - t) + end.GetFloat(entry.first) * t;
    for (const auto& entry : start.m_Vectors)
    {
        const float* b = end.GetVector(entry.first);
        Vector4& to = m_Vectors[entry.first];
        for (int i = 0; i < 4; ++i)
            to.v[i] = entry.second.v[i] * (1.0f - t) + b[i] * t;
    }
}

bool MaterialPropertyBlock::AddData(const void* record, int length)
{
    // Tested before the copy, so a record is stored whole or not at all. The 192 bytes hold 16
    // floats of 12 bytes, 8 vectors of 24, or 2 matrices of 72 with 48 bytes over.
    if (length < 0 || m_Used + length > kBufferBytes)
        return false;
    std::memcpy(m_Buffer + m_Used, record, size_t(length));
    m_Used += length;
    return true;
}

bool MaterialPropertyBlock::AddFloat(int id, float value)
{
    // The float's bits are copied into the third word; a plain assignment would convert 1.5 to the
    // integer 1.
    int32_t words[3] = {id, kFloatRecord, 0};
    std::memcpy(&words[2], &value, 4);
    return AddData(words, sizeof(words));
}

bool MaterialPropertyBlock::AddVector(int id, const float value[4])
{
    int32_t words[6] = {id, kVectorRecord};
    std::memcpy(&words[2], value, 16);
    return AddData(words, sizeof(words));
}

bool MaterialPropertyBlock::AddMatrix(int id, const Matrix4x4f& value)
{
    int32_t words[18] = {id, kMatrixRecord};
    std::memcpy(&words[2], value.GetPtr(), 64);
    return AddData(words, sizeof(words));
}

void MaterialPropertyBlock::ApplyTo(PropertySheet& sheet) const
{
    int offset = 0;
    // The test covers only the eight bytes of ID and type; the values behind them are there
    // because the Add methods write whole records. Each step must match the size written: 12, 24
    // or 72 bytes. When an ID occurs twice with the same type, the later record wins.
    while (offset + 8 <= m_Used)
    {
        int32_t id, type;
        std::memcpy(&id, m_Buffer + offset, 4);
        std::memcpy(&type, m_Buffer + offset + 4, 4);
        const uint8_t* values = m_Buffer + offset + 8;
        if (type == kFloatRecord)
        {
            float value;
            std::memcpy(&value, values, 4);
            sheet.SetFloat(id, value);
            offset += 12;
        }
        else if (type == kVectorRecord)
        {
            float value[4];
            std::memcpy(value, values, 16);
            sheet.SetVector(id, value);
            offset += 24;
        }
        else if (type == kMatrixRecord)
        {
            Matrix4x4f value;
            std::memcpy(value.GetPtr(), values, 64);
            sheet.SetMatrix(id, value);
            offset += 72;
        }
        else
        {
            return;
        }
    }
}

MaterialPropertyBlock* MaterialPropertyBlock::Create()
{
    return new MaterialPropertyBlock();
}

void MaterialPropertyBlock::Retain()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    ++m_RefCount;
}

void MaterialPropertyBlock::Release()
{
    bool last;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // The result is taken under the lock, and the lock is let go before the delete, because
        // the mutex is a member and would otherwise be destroyed while held.
        last = --m_RefCount == 0;
    }
    if (last)
        delete this;
}

#pragma once
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/TexEnv.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

class Texture;

// Shader property values by property ID: floats, four-float vectors (colours too), 4x4
// matrices and texture environments. Each texture property links to its texel-size vector,
// kept in this sheet or, for the built-in names, in the device's built-in block.
class PropertySheet
{
public:
    struct Vector4
    {
        float v[4];
    };
    struct TextureProperty
    {
        TexEnv* texEnv = nullptr;
        float* texelSize = nullptr;  // not owned
    };
    typedef std::map<int, float> Floats;
    typedef std::map<int, Vector4> Vectors;
    typedef std::map<int, Matrix4x4f> Matrices;
    typedef std::map<int, TextureProperty> TexEnvs;

    PropertySheet() = default;
    PropertySheet(const PropertySheet& other);
    PropertySheet& operator=(const PropertySheet&) = delete;
    ~PropertySheet();

    float GetFloat(int id) const;
    const float* GetVector(int id) const;  // (0, 0, 0, 0) when absent
    const float* FindFloat(int id) const;
    const float* FindVector(int id) const;
    const Matrix4x4f* FindMatrix(int id) const;
    const Matrix4x4f* GetMatrix(int id) const { return FindMatrix(id); }
    TexEnv* GetTexEnv(int id) const;
    bool HasProperty(int id) const;

    void SetFloat(int id, float value);
    void SetVector(int id, const float value[4]);
    void SetVector(int id, float x, float y, float z, float w);
    void SetVectorComponent(int id, int index, float value);
    void SetMatrix(int id, const Matrix4x4f& value);
    TexEnv* SetTexture(int id, const Texture* texture);
    void SetTextureWithPlacement(int id, const Texture* texture, float scaleX, float scaleY, float offsetX,
                                 float offsetY, float pivotX, float pivotY, float rotation);
    TextureProperty& GetOrCreateTexEnv(int id);
    // Adds a texture property owning `env` (the sheet deletes it); replaces an existing one.
    void AddTexEnv(int id, TexEnv* env);
    void SetTextureScale(int id, float x, float y);
    void SetTextureOffset(int id, float x, float y);
    void SetTextureRotation(int id, float degrees);
    void SetTextureMatrixComponent(int id, int index, float value);

    // this = start * (1 - t) + end * t for start's floats and vectors.
    void LerpProperties(const PropertySheet& start, const PropertySheet& end, float t);

    const Floats& GetFloatsMap() const { return m_Floats; }
    const Vectors& GetVectorMap() const { return m_Vectors; }
    const Matrices& GetMatrixMap() const { return m_Matrices; }
    const TexEnvs& GetTexEnvsMap() const { return m_TexEnvs; }

private:
    float* ResolveTexelSizeLink(int id);
    void UpdateTexelSizeProperty(TextureProperty& property, int id);
    void LogDimensionMismatch(const TexEnv& env, int textureDimension, int id) const;

    Floats m_Floats;
    Vectors m_Vectors;
    Matrices m_Matrices;
    TexEnvs m_TexEnvs;
};

// Property assignments a renderer writes into its material's sheet before drawing: records
// of 32-bit words (ID, type, values) back to back in 192 bytes.
class MaterialPropertyBlock
{
public:
    enum
    {
        kBufferBytes = 192,
        kFloatRecord = 0,
        kVectorRecord = 1,
        kMatrixRecord = 2
    };

    MaterialPropertyBlock() = default;
    MaterialPropertyBlock(const MaterialPropertyBlock&) = delete;
    MaterialPropertyBlock& operator=(const MaterialPropertyBlock&) = delete;

    // False, adding nothing, when the record does not fit.
    bool AddData(const void* record, int length);
    bool AddFloat(int id, float value);
    bool AddVector(int id, const float value[4]);
    bool AddMatrix(int id, const Matrix4x4f& value);
    void Clear() { m_Used = 0; }
    int GetUsedBytes() const { return m_Used; }
    const uint8_t* GetBuffer() const { return m_Buffer; }
    // Walks the records into the sheet; a record of another type ends the walk.
    void ApplyTo(PropertySheet& sheet) const;

    // Made with one reference; freed when the last is released.
    static MaterialPropertyBlock* Create();
    void Retain();
    void Release();
    int GetReferenceCount() const { return m_RefCount; }
    // True the first time only, so that a full block is reported once.
    bool MarkOverflowReported() { return !std::exchange(m_OverflowReported, true); }

private:
    ~MaterialPropertyBlock() = default;

    alignas(4) uint8_t m_Buffer[kBufferBytes] = {};
    int m_Used = 0;
    std::mutex m_Mutex;
    int m_RefCount = 1;
    bool m_OverflowReported = false;
};

#pragma once
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/TexEnv.h"

// The values the device keeps for the built-in property names, indexed as the built-in
// name tables. The graphics device has no such block yet, so the shader code keeps it;
// it is reset when the shader system starts.
struct BuiltinShaderParams
{
    float vectors[ShaderPropertyIDs::kBuiltinVectorCount][4];
    Matrix4x4f matrices[ShaderPropertyIDs::kBuiltinMatrixCount];
    TexEnv textures[ShaderPropertyIDs::kBuiltinTextureCount];

    // The texture scale-offset parameters of GPU programs: up to 8, keyed by the texture
    // property, each receiving the scale-offset vector of that property's stage.
    enum
    {
        kMaxScaleOffsetParams = 8
    };
    struct ScaleOffsetParam
    {
        float value[4];
        int propertyID;
    };
    ScaleOffsetParam scaleOffsets[kMaxScaleOffsetParams];
    int scaleOffsetCount;

    BuiltinShaderParams() { Reset(); }
    void Reset();

    // By a tagged property ID.
    float* GetVector(int id) { return vectors[ShaderPropertyIDs::BuiltinPropertyIndex(id)]; }
    Matrix4x4f& GetMatrix(int id) { return matrices[ShaderPropertyIDs::BuiltinPropertyIndex(id)]; }
    TexEnv& GetTexEnv(int id) { return textures[ShaderPropertyIDs::BuiltinPropertyIndex(id)]; }
    void SetVector(const char* name, float x, float y, float z, float w);
    void UpdateTextureScaleOffsetParams(int propertyID, const float value[4]);
};

BuiltinShaderParams& GetBuiltinShaderParams();

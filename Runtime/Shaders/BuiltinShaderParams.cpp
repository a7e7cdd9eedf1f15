/*
 * Holds the one shared block of built-in shader values and resets or updates it by name or
 * property ID. Reset gives zero vectors, identity matrices and textures without a name, so
 * built-in textures must be bound again after it.
 */
#include "Runtime/Shaders/BuiltinShaderParams.h"

#include <cstring>

using namespace ShaderPropertyIDs;

void BuiltinShaderParams::Reset()
{
    std::memset(vectors, 0, sizeof(vectors));
    for (Matrix4x4f& matrix : matrices)
        matrix.SetIdentity();
    for (TexEnv& env : textures)
    {
        env.SetTextureInfo(0, kTexDimNone, nullptr);
        env.SetDefaults();
    }
    std::memset(scaleOffsets, 0, sizeof(scaleOffsets));
    scaleOffsetCount = 0;
}

void BuiltinShaderParams::SetVector(const char* name, float x, float y, float z, float w)
{
    int index;
    // A name that is no built-in vector is ignored and leaves the block unchanged.
    if (!FindBuiltinVectorParam(name, &index))
        return;
    vectors[index][0] = x;
    vectors[index][1] = y;
    vectors[index][2] = z;
    vectors[index][3] = w;
}

void BuiltinShaderParams::UpdateTextureScaleOffsetParams(int propertyID, const float value[4])
{
    // The loop goes on after a match, because several entries may share one texture property and
    // each needs the new value.
    for (int i = 0; i < scaleOffsetCount; ++i)
        if (scaleOffsets[i].propertyID == propertyID)
            std::memcpy(scaleOffsets[i].value, value, sizeof(scaleOffsets[i].value));
}

BuiltinShaderParams& GetBuiltinShaderParams()
{
    static BuiltinShaderParams s_Params;
    return s_Params;
}

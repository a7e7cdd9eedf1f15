#pragma once
#include "Runtime/Math/Matrix4x4.h"

#include <cstdint>

class Texture;
class PropertySheet;

enum TextureDimension
{
    kTexDimNone = 0,
    kTexDim1D = 1,
    kTexDim2D = 2,
    kTexDim3D = 3,
    kTexDimCUBE = 4,
    kTexDimAny = 5,
    kTexDimCount = 6
};

// "NONE", "1D", "2D", "3D", "cubemap", "any"; "NONE" for values outside.
const char* GetTextureDimensionName(int dimension);

// What one texture stage hands to one texture unit.
struct TextureStageState
{
    Matrix4x4f matrix;
    float scaleOffset[4];
    int textureID;
    int propertyID;
    float mipBias;
    uint8_t dimensionAndTexGen;  // dimension in the low nibble, texgen mode in the high one
    uint8_t identity;            // bit 0

    int GetDimension() const { return dimensionAndTexGen & 0xF; }
    int GetTexGen() const { return dimensionAndTexGen >> 4; }
};

// The value of one texture property: the bound texture, what the property accepts, its
// placement matrix (or a named matrix property) and its texture-coordinate generation.
class TexEnv
{
public:
    TexEnv();
    // The copy joins the source's texture's users.
    TexEnv(const TexEnv& other);
    TexEnv& operator=(const TexEnv&) = delete;
    ~TexEnv();

    // The parsed property's texture-matrix name (empty for none), default texture name,
    // dimension and texgen mode.
    void InitFromParsedProperty(const char* matrixName, const char* defaultName, int dimension, int texGenMode);
    // Identity placement, no matrix property.
    void SetDefaults();

    void SetTextureInfo(int textureID, int dimension, const Texture* texture);
    // Null clears. A dimension the property does not accept is logged; the texture stays.
    void SetTexture(const Texture* texture, float* outTexelSize = nullptr);
    void SetTextureOverride(int textureID, float uvScaleX, float uvScaleY);
    void SetTexGenMode(int mode) { m_TexGen = mode; }
    static bool IsDimensionSupported(int dimension);

    void SetScale(float x, float y);
    void SetOffset(float x, float y);
    void SetPivot(float x, float y);
    void SetRotation(float degrees);
    // 0 scale x, 1 scale y, 2 offset x, 3 offset y.
    void SetMatrixComponent(int index, float value);
    void SetMatrix(const Matrix4x4f& matrix);
    void SetMatrixName(int propertyID);
    void RebuildMatrix();

    static void PrepareTextureStage(TexEnv& env, int propertyID, const PropertySheet* sheet, TextureStageState& out);
    static void ApplyTextureStage(int unit, const TextureStageState& state);

    int GetCurrentDimension() const { return m_CurrentDim; }
    int GetDeclaredDimension() const { return m_DeclaredDim; }
    void SetDeclaredDimension(int dimension) { m_DeclaredDim = dimension; }
    void SetCurrentDimension(int dimension) { m_CurrentDim = dimension; }
    int GetBoundTextureID() const { return m_BoundTextureID; }
    int GetEffectiveTextureID() const { return m_EffectiveTextureID; }
    bool HasTexture() const { return m_EffectiveTextureID != 0; }
    int GetBoundTextureInstanceID() const { return m_TextureInstanceID; }
    float GetUVScaleX() const { return m_UVScale[0]; }
    float GetUVScaleY() const { return m_UVScale[1]; }
    float GetMipBias() const { return m_MipBias; }
    void SetMipBias(float bias) { m_MipBias = bias; }
    const Matrix4x4f& GetMatrix() const { return m_Matrix; }
    int GetMatrixName() const { return m_MatrixName; }
    float GetScaleX() const { return m_Scale[0]; }
    float GetScaleY() const { return m_Scale[1]; }
    float GetOffsetX() const { return m_Offset[0]; }
    float GetOffsetY() const { return m_Offset[1]; }
    float GetPivotX() const { return m_Pivot[0]; }
    float GetPivotY() const { return m_Pivot[1]; }
    float GetRotation() const { return m_Rotation; }
    bool IsIdentity() const { return m_Identity; }
    int GetTexGen() const { return m_TexGen; }
    int GetDefaultTexture() const { return m_DefaultTexture; }

    // The texture side: a texture's new mip bias reaches every environment using it, and a
    // destroyed texture leaves none of them linked to it.
    static void TextureMipBiasChanged(int textureInstanceID, float bias);
    static void TextureDestroyed(int textureInstanceID);
    static void TextureUVScaleChanged(int textureInstanceID, float x, float y);
    // Makes textures call the three above.
    static void InstallTextureServices();
    static int CountUsersOf(int textureInstanceID);

    struct Users;

private:
    void Link(int textureInstanceID);
    void Unlink();

    int m_CurrentDim;
    int m_DeclaredDim;
    int m_BoundTextureID;
    int m_EffectiveTextureID;
    int m_TextureInstanceID;  // the user link: the texture whose list holds this, or 0
    TexEnv* m_PreviousUser;   // the neighbours in that texture's list of users
    TexEnv* m_NextUser;
    float m_UVScale[2];
    float m_MipBias;
    Matrix4x4f m_Matrix;
    int m_MatrixName;
    float m_Scale[2];
    float m_Offset[2];
    float m_Pivot[2];
    float m_Rotation;
    bool m_Identity;
    int m_TexGen;
    int m_DefaultTexture;
};

// The device's built-in default texture of a dimension (16x16 2D for 2D and any); the
// graphics side installs the function. Until it does, 0 is answered (logged once).
void SetBuiltinDefaultTextureFunction(int (*function)(int dimension));
int GetBuiltinDefaultTexture(int dimension);

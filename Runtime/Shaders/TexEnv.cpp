/*
 * Works out what a texture property hands to a texture unit: the texture, its placement matrix,
 * scale and offset, and mip bias. Setters store these on a TexEnv, PrepareTextureStage flattens
 * them into a TextureStageState, and ApplyTextureStage passes that to the device. An environment
 * given a Texture object also links itself into that texture's user list, found by instance ID in
 * one shared map. Through those lists the texture callbacks refresh the cached UV scale and mip
 * bias, or cut the links when the texture goes. The lists hold raw pointers, so an environment has
 * to unlink before its memory is released.
 */
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Shaders/BuiltinShaderParams.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>
#include <cstdio>
#include <map>

using namespace ShaderPropertyIDs;

// A texture's users, a list through the environments themselves: an environment moving
// from texture to texture (a GUI draw sets a texture on every call) allocates nothing once
// both textures have had a user. A texture's entry goes when the texture is destroyed.
struct TexEnv::Users
{
    TexEnv* first = nullptr;
    int count = 0;
};

namespace
{
// The user lists of the textures, by instance ID: which environments a texture must tell
// of a new mip bias, and forget when it is destroyed.
std::map<int, TexEnv::Users>& TextureUsers()
{
    // Never freed: environments of static owners leave it during exit.
    static auto* s_Users = new std::map<int, TexEnv::Users>();
    return *s_Users;
}

int MissingDefaultTexture(int)
{
    static bool s_Told = false;
    if (!s_Told)
    {
        s_Told = true;
        ErrorString("The built-in default textures are not available yet: unbound texture stages sample nothing");
    }
    return 0;
}
int (*g_DefaultTextureFunction)(int) = &MissingDefaultTexture;
}

void SetBuiltinDefaultTextureFunction(int (*function)(int dimension))
{
    // Null puts the fallback back, so the pointer can be called without a check.
    g_DefaultTextureFunction = function ? function : &MissingDefaultTexture;
}

int GetBuiltinDefaultTexture(int dimension)
{
    return g_DefaultTextureFunction(dimension);
}

const char* GetTextureDimensionName(int dimension)
{
    static const char* const kNames[kTexDimCount] = {"NONE", "1D", "2D", "3D", "cubemap", "any"};
    return dimension >= 0 && dimension < kTexDimCount ? kNames[dimension] : kNames[0];
}

TexEnv::TexEnv()
    : m_CurrentDim(kTexDimNone), m_DeclaredDim(kTexDimAny), m_BoundTextureID(0), m_EffectiveTextureID(0),
      m_TextureInstanceID(0), m_PreviousUser(nullptr), m_NextUser(nullptr), m_UVScale{1.0f, 1.0f}, m_MipBias(0.0f),
      m_TexGen(0), m_DefaultTexture(-1)
{
    SetDefaults();
}

TexEnv::TexEnv(const TexEnv& other)
    : m_CurrentDim(other.m_CurrentDim), m_DeclaredDim(other.m_DeclaredDim), m_BoundTextureID(other.m_BoundTextureID),
      m_EffectiveTextureID(other.m_EffectiveTextureID), m_TextureInstanceID(0), m_PreviousUser(nullptr),
      m_NextUser(nullptr), m_UVScale{other.m_UVScale[0], other.m_UVScale[1]}, m_MipBias(other.m_MipBias), m_Matrix(other.m_Matrix),
      m_MatrixName(other.m_MatrixName), m_Scale{other.m_Scale[0], other.m_Scale[1]},
      m_Offset{other.m_Offset[0], other.m_Offset[1]}, m_Pivot{other.m_Pivot[0], other.m_Pivot[1]},
      m_Rotation(other.m_Rotation), m_Identity(other.m_Identity), m_TexGen(other.m_TexGen),
      m_DefaultTexture(other.m_DefaultTexture)
{
    // The source's neighbour pointers must not be copied, since they describe the source's place
    // in the list. The copy starts unlinked and is inserted as a user of its own, which keeps the
    // count right.
    if (other.m_TextureInstanceID != 0)
        Link(other.m_TextureInstanceID);
}

TexEnv::~TexEnv()
{
    Unlink();
}

void TexEnv::Link(int textureInstanceID)
{
    // Already in this list: inserting again would count the environment twice and corrupt its
    // neighbour pointers.
    if (textureInstanceID == m_TextureInstanceID && textureInstanceID != 0)
        return;
    Unlink();
    if (textureInstanceID == 0)
        return;
    // Creates an empty entry for a texture's first user. The reference stays valid because
    // std::map does not move its elements.
    Users& users = TextureUsers()[textureInstanceID];
    m_TextureInstanceID = textureInstanceID;
    m_PreviousUser = nullptr;
    // Inserts at the head, which takes the same time however many users there are. With A as the
    // only user, adding B gives first = B, B's next = A and A's previous = B.
    m_NextUser = users.first;
    if (users.first)
        users.first->m_PreviousUser = this;
    users.first = this;
    ++users.count;
}

void TexEnv::Unlink()
{
    if (m_TextureInstanceID == 0)
        return;
    auto found = TextureUsers().find(m_TextureInstanceID);
    if (found != TextureUsers().end())
    {
        Users& users = found->second;
        // Without a previous user this environment is the head, so the list's first pointer moves
        // on instead of a neighbour's.
        if (m_PreviousUser)
            m_PreviousUser->m_NextUser = m_NextUser;
        else if (users.first == this)
            users.first = m_NextUser;
        if (m_NextUser)
            m_NextUser->m_PreviousUser = m_PreviousUser;
        --users.count;
    }
    m_TextureInstanceID = 0;
    m_PreviousUser = m_NextUser = nullptr;
}

void TexEnv::TextureMipBiasChanged(int textureInstanceID, float bias)
{
    // Uses find rather than the index operator, so asking about a texture that never had a user
    // adds no entry.
    auto found = TextureUsers().find(textureInstanceID);
    if (found == TextureUsers().end())
        return;
    for (TexEnv* env = found->second.first; env; env = env->m_NextUser)
        env->m_MipBias = bias;
}

void TexEnv::TextureDestroyed(int textureInstanceID)
{
    auto found = TextureUsers().find(textureInstanceID);
    if (found == TextureUsers().end())
        return;
    for (TexEnv* env = found->second.first; env;)
    {
        // Read before the links are cleared below, or the walk would stop after the first
        // environment.
        TexEnv* next = env->m_NextUser;
        // Unlinking one by one is needless as the whole entry is erased afterwards. Clearing the
        // instance ID is what matters: it makes a later Unlink return at once. The texture IDs, UV
        // scale and mip bias keep their last values.
        env->m_TextureInstanceID = 0;
        env->m_PreviousUser = env->m_NextUser = nullptr;
        env = next;
    }
    TextureUsers().erase(found);
}

void TexEnv::TextureUVScaleChanged(int textureInstanceID, float x, float y)
{
    auto found = TextureUsers().find(textureInstanceID);
    if (found == TextureUsers().end())
        return;
    for (TexEnv* env = found->second.first; env; env = env->m_NextUser)
    {
        env->m_UVScale[0] = x;
        env->m_UVScale[1] = y;
    }
}

namespace
{
const TextureEnvironmentServices kTextureServices = {&TexEnv::TextureMipBiasChanged, &TexEnv::TextureUVScaleChanged,
                                                     &TexEnv::TextureDestroyed};
// Textures reach their environments from the start, whichever module runs first.
struct TextureServicesInstaller
{
    // Runs during static initialisation of this module.
    TextureServicesInstaller() { SetTextureEnvironmentServices(&kTextureServices); }
} g_TextureServicesInstaller;
}

void TexEnv::InstallTextureServices()
{
    SetTextureEnvironmentServices(&kTextureServices);
}

int TexEnv::CountUsersOf(int textureInstanceID)
{
    auto found = TextureUsers().find(textureInstanceID);
    return found == TextureUsers().end() ? 0 : found->second.count;
}

void TexEnv::SetDefaults()
{
    // Resets placement only; the texture, its user link, the UV scale, the mip bias and the texgen
    // mode stay as they are.
    m_MatrixName = -1;
    m_Matrix.SetIdentity();
    m_Identity = true;
    m_Scale[0] = m_Scale[1] = 1.0f;
    m_Offset[0] = m_Offset[1] = 0.0f;
    m_Pivot[0] = m_Pivot[1] = 0.0f;
    m_Rotation = 0.0f;
}

void TexEnv::InitFromParsedProperty(const char* matrixName, const char* defaultName, int dimension, int texGenMode)
{
    // The texture IDs are cleared below, so the old texture must no longer reach this environment
    // and overwrite the fresh UV scale and mip bias.
    Unlink();
    const bool hasMatrix = matrixName != nullptr && matrixName[0] != '\0';
    m_MatrixName = hasMatrix ? FastPropertyName::Intern(matrixName) : -1;
    m_DefaultTexture = FastPropertyName::Intern(defaultName ? defaultName : "");
    m_Matrix.SetIdentity();
    m_Scale[0] = m_Scale[1] = 1.0f;
    m_Offset[0] = m_Offset[1] = 0.0f;
    m_Pivot[0] = m_Pivot[1] = 0.0f;
    m_Rotation = 0.0f;
    m_UVScale[0] = m_UVScale[1] = 1.0f;
    m_MipBias = 0.0f;
    // A named matrix is only known when the stage is prepared, so it can't be taken for identity.
    m_Identity = !hasMatrix;
    m_TexGen = texGenMode;
    m_CurrentDim = m_DeclaredDim = dimension;
    m_BoundTextureID = m_EffectiveTextureID = 0;
}

void TexEnv::SetTextureInfo(int textureID, int dimension, const Texture* texture)
{
    m_BoundTextureID = textureID;
    // Texture ID 0 means the property's default stands in: a built-in property's texture, or one
    // from the global sheet, or 0 if there is none. The default's ID is copied, so a later change
    // to it is not seen here until this method runs again.
    if (textureID != 0)
    {
        m_EffectiveTextureID = textureID;
    }
    else if (m_DefaultTexture == -1)
    {
        m_EffectiveTextureID = 0;
    }
    else if (IsBuiltinPropertyID(m_DefaultTexture))
    {
        m_EffectiveTextureID = GetBuiltinShaderParams().GetTexEnv(m_DefaultTexture).GetEffectiveTextureID();
    }
    else
    {
        PropertySheet* global = GetGlobalProperties();
        TexEnv* env = global ? global->GetTexEnv(m_DefaultTexture) : nullptr;
        m_EffectiveTextureID = env ? env->GetEffectiveTextureID() : 0;
    }
    // Set first because texture may be null even with a nonzero ID; such a bare ID gets a UV scale
    // of 1 and no mip bias.
    m_UVScale[0] = m_UVScale[1] = 1.0f;
    m_CurrentDim = dimension;
    m_MipBias = 0.0f;
    if (texture)
    {
        m_UVScale[0] = texture->GetUVScaleX();
        m_UVScale[1] = texture->GetUVScaleY();
        m_MipBias = texture->GetMipMapBias();
        // Also leaves the previous texture's list, if it was another one.
        Link(texture->GetInstanceID());
    }
    else
    {
        Unlink();
    }
}

void TexEnv::SetTexture(const Texture* texture, float* outTexelSize)
{
    if (!texture)
    {
        // Returns before outTexelSize is touched, so the caller's array keeps its old contents.
        SetTextureInfo(0, kTexDimNone, nullptr);
        return;
    }
    const int dimension = texture->GetDimension();
    SetTextureInfo(texture->GetTextureID(), dimension, texture);
    if (m_DeclaredDim != kTexDimAny && m_DeclaredDim != dimension)
    {
        char message[256];
        std::snprintf(message, sizeof(message), "Error assigning %s texture to %s texture property: Dimensions must match",
                      GetTextureDimensionName(dimension), GetTextureDimensionName(m_DeclaredDim));
        ErrorString(message);
    }
    if (outTexelSize)
    {
        outTexelSize[0] = texture->GetTexelSizeX();
        outTexelSize[1] = texture->GetTexelSizeY();
        outTexelSize[2] = float(texture->GetGLWidth());
        outTexelSize[3] = float(texture->GetGLHeight());
    }
}

void TexEnv::SetTextureOverride(int textureID, float uvScaleX, float uvScaleY)
{
    // Replaces only the effective ID; the bound ID and the current dimension stay.
    m_EffectiveTextureID = textureID;
    m_MipBias = 0.0f;
    // Without this the formerly bound texture could later overwrite the UV scale given here.
    Unlink();
    m_UVScale[0] = uvScaleX;
    m_UVScale[1] = uvScaleY;
}

bool TexEnv::IsDimensionSupported(int dimension)
{
    // Only 3D and cube textures depend on the device's capabilities; other values are answered
    // with true.
    if (dimension == kTexDim3D)
        return GetGraphicsCaps().has3DTextures;
    if (dimension == kTexDimCUBE)
        return GetGraphicsCaps().hasCubeMaps;
    return true;
}

void TexEnv::SetScale(float x, float y)
{
    // Values within a millionth of 1 are snapped to exactly 1 and don't clear m_Identity. They
    // don't set it again either: once cleared, it comes back only through SetDefaults or
    // InitFromParsedProperty.
    if (std::fabs(x - 1.0f) < 1e-6f && std::fabs(y - 1.0f) < 1e-6f)
    {
        m_Scale[0] = m_Scale[1] = 1.0f;
    }
    else
    {
        m_Scale[0] = x;
        m_Scale[1] = y;
        m_Identity = false;
    }
    RebuildMatrix();
}

void TexEnv::SetOffset(float x, float y)
{
    if (std::fabs(x) < 1e-6f && std::fabs(y) < 1e-6f)
    {
        m_Offset[0] = m_Offset[1] = 0.0f;
    }
    else
    {
        m_Offset[0] = x;
        m_Offset[1] = y;
        m_Identity = false;
    }
    RebuildMatrix();
}

void TexEnv::SetPivot(float x, float y)
{
    // m_Identity needs no change: with scale 1 and no rotation the pivot cancels out of the
    // translation in RebuildMatrix.
    m_Pivot[0] = x;
    m_Pivot[1] = y;
    RebuildMatrix();
}

void TexEnv::SetRotation(float degrees)
{
    m_Rotation = degrees;
    if (std::fabs(degrees) >= 1e-6f)
        m_Identity = false;
    RebuildMatrix();
}

void TexEnv::SetMatrixComponent(int index, float value)
{
    m_Identity = false;
    switch (index)
    {
    case 0: m_Scale[0] = value; break;
    case 1: m_Scale[1] = value; break;
    case 2: m_Offset[0] = value; break;
    case 3: m_Offset[1] = value; break;
    default: return;
    }
    // Rotation mixes the scales into elements 0, 1, 4 and 5 and into the translation, so one
    // component can't be patched alone.
    if (m_Rotation != 0.0f)
    {
        RebuildMatrix();
        return;
    }
    // Only these four elements change; the others keep what they hold, for instance from
    // SetMatrix.
    m_Matrix[0] = m_Scale[0];
    m_Matrix[5] = m_Scale[1];
    m_Matrix[12] = m_Offset[0];
    m_Matrix[13] = m_Offset[1];
}

void TexEnv::SetMatrix(const Matrix4x4f& matrix)
{
    // A named matrix would take precedence in PrepareTextureStage and hide this one. Scale,
    // offset, pivot and rotation are not derived from the matrix, so the next setter that calls
    // RebuildMatrix replaces it with one made from them.
    m_MatrixName = -1;
    m_Matrix = matrix;
    m_Identity = false;
}

void TexEnv::SetMatrixName(int propertyID)
{
    m_MatrixName = propertyID;
    // Giving up the name with -1 leaves m_Identity alone, as the environment's own matrix applies
    // again and may not be identity.
    if (propertyID != -1)
        m_Identity = false;
}

void TexEnv::RebuildMatrix()
{
    float c = 1.0f, s = 0.0f;
    if (m_Rotation != 0.0f)
    {
        const float angle = m_Rotation / 360.0f * 2.0f * 3.1415927f;
        s = std::sin(angle);
        c = std::cos(angle);
    }
    const float sx = m_Scale[0], sy = m_Scale[1];
    const float px = m_Pivot[0], py = m_Pivot[1];
    // The translation is chosen so that the pivot lands on pivot plus offset, whatever the scale
    // and angle. With scale 2, pivot 0.5 and no rotation or offset, tx is 0.5 - 1 = -0.5, and u =
    // 0.5 maps to 2 * 0.5 - 0.5 = 0.5.
    const float tx = px + m_Offset[0] - px * sx * c - py * sy * s;
    const float ty = py + m_Offset[1] + px * sx * s - py * sy * c;
    m_Matrix.SetZero();
    // Column-major: elements 0 to 3 are the first column and 12 to 14 the translation. At 90
    // degrees, with scale 1 and pivot (0.5, 0.5), tx is about 0 and ty about 1, so (0, 0) maps to
    // (0, 1).
    m_Matrix[0] = sx * c;
    m_Matrix[1] = -sx * s;
    m_Matrix[4] = sy * s;
    m_Matrix[5] = sy * c;
    m_Matrix[10] = 1.0f;
    m_Matrix[12] = tx;
    m_Matrix[13] = ty;
    m_Matrix[15] = 1.0f;
}

void TexEnv::PrepareTextureStage(TexEnv& env, int propertyID, const PropertySheet* sheet, TextureStageState& out)
{
    // The default is fetched at first use and stored in the environment, which is why env is not
    // const. While the answer is still 0, each later call asks again.
    if (env.m_EffectiveTextureID == 0)
    {
        env.m_EffectiveTextureID = GetBuiltinDefaultTexture(env.m_DeclaredDim);
        if (env.m_CurrentDim == kTexDimNone || env.m_CurrentDim == kTexDimAny)
            env.m_CurrentDim = kTexDim2D;
    }
    out.textureID = env.m_EffectiveTextureID;
    out.propertyID = propertyID;
    int dimension = env.m_CurrentDim & 0xF;
    // The name is looked up on every call, so a changed matrix property takes effect without
    // touching the environment.
    if (env.m_MatrixName != -1)
        out.matrix = LookupMatrix(sheet, env.m_MatrixName);
    else
        out.matrix = env.m_Matrix;
    bool identity = env.m_Identity && env.m_MatrixName == -1;
    out.scaleOffset[0] = env.m_Scale[0];
    out.scaleOffset[1] = env.m_Scale[1];
    out.scaleOffset[2] = env.m_Offset[0];
    out.scaleOffset[3] = env.m_Offset[1];
    if (env.m_UVScale[0] != 1.0f || env.m_UVScale[1] != 1.0f)
    {
        identity = false;
        // Scales the first two rows in all four columns, translation included, so the UV scale
        // acts after the placement. It works on the copy in out; scaling env.m_Matrix would
        // compound with every call. An element 0 of 2 with a UV scale of 0.5 becomes 1.
        for (int column = 0; column < 4; ++column)
        {
            out.matrix[column * 4 + 0] *= env.m_UVScale[0];
            out.matrix[column * 4 + 1] *= env.m_UVScale[1];
        }
        out.scaleOffset[0] *= env.m_UVScale[0];
        out.scaleOffset[1] *= env.m_UVScale[1];
    }
    // Both values are masked to four bits so that neither spills into the other: dimension 4 with
    // texgen mode 3 packs to 0x34, which GetDimension and GetTexGen take apart again.
    out.dimensionAndTexGen = uint8_t(dimension | ((env.m_TexGen & 0xF) << 4));
    out.identity = identity ? 1 : 0;
    out.mipBias = env.m_MipBias;
}

void TexEnv::ApplyTextureStage(int unit, const TextureStageState& state)
{
    GfxDevice& device = GetGfxDevice();
    device.SetTexture(unit, unsigned(state.textureID), state.GetDimension());
    if (unit < 8)
        device.SetTextureTransform(unit, state.GetDimension(), state.GetTexGen(), state.identity & 1,
                                   state.matrix.GetPtr());
    // Done for units past the first 8 too, since these parameters belong to the property and not
    // to the unit. A property ID of -1 has none to update.
    if (state.propertyID != -1)
        GetBuiltinShaderParams().UpdateTextureScaleOffsetParams(state.propertyID, state.scaleOffset);
    // The device keeps per-unit state for the first 8 units only.
    if (unit < 8)
        device.SetTextureBias(unit, state.mipBias);
}

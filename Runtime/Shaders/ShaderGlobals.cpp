/*
 * Resolves a pass's properties to floats, vectors, matrices and texture environments, and owns the
 * global sheet those lookups fall back on. InitShaderGlobals has to run first: it creates the
 * sheet and gives the null environments their dimensions. Before that, and after
 * CleanupShaderGlobals, the lookups skip the global step and end at their constants. LookupTexEnv
 * takes a longer path than the others, because an environment must hold a suitable texture to be
 * chosen, not merely exist.
 */
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/BuiltinShaderParams.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderTags.h"

#include <climits>

using namespace ShaderPropertyIDs;

namespace
{
bool g_Initialized = false;
PropertySheet* g_GlobalProperties = nullptr;
const float kZeroVector[4] = {0, 0, 0, 0};
const Matrix4x4f& kIdentity = Matrix4x4f::identity;

TexEnv* NullTexEnvs()
{
    static TexEnv s_Envs[kTexDimCount];
    return s_Envs;
}

// An environment without a texture does not qualify even for kTexDimAny, so the caller moves on to
// its next candidate.
bool Qualifies(const TexEnv* env, int dimension)
{
    return env && env->HasTexture() && (dimension == kTexDimAny || env->GetCurrentDimension() == dimension);
}
}

void InitShaderGlobals()
{
    if (g_Initialized)
        return;
    // Set before the calls below, so that a nested call returns at once instead of creating a
    // second sheet.
    g_Initialized = true;
    InstallShaderNameFunctions();
    TexEnv::InstallTextureServices();
    SetGlobalMaximumShaderLODValue(INT_MAX);
    g_GlobalProperties = new PropertySheet();
    GetBuiltinShaderParams().Reset();
    // Entry 0 stays as constructed; GetNullTexEnv also returns it for a dimension out of range,
    // such as -1.
    TexEnv* envs = NullTexEnvs();
    for (int dimension = 1; dimension < kTexDimCount; ++dimension)
        envs[dimension].SetCurrentDimension(dimension);
}

// Clearing the pointer makes later lookups skip the freed sheet, and clearing the flag lets
// InitShaderGlobals build everything again.
void CleanupShaderGlobals()
{
    delete g_GlobalProperties;
    g_GlobalProperties = nullptr;
    CleanupFastPropertyNames();
    CleanupShaderTags();
    CleanupShaderKeywords();
    g_Initialized = false;
}

bool AreShaderGlobalsInitialized()
{
    return g_Initialized;
}

PropertySheet* GetGlobalProperties()
{
    return g_GlobalProperties;
}

TexEnv& GetNullTexEnv(int dimension)
{
    if (dimension < 0 || dimension >= kTexDimCount)
        dimension = 0;
    return NullTexEnvs()[dimension];
}

float LookupFloat(const PropertySheet* sheet, int id)
{
    if (id == -1)
        return 0.0f;
    // A built-in float is the first component of its vector: {0.5, 1, 2, 3} reads as 0.5.
    if (IsBuiltinPropertyID(id))
        return GetBuiltinShaderParams().GetVector(id)[0];
    if (sheet)
        if (const float* value = sheet->FindFloat(id))
            return *value;
    if (g_GlobalProperties)
        if (const float* value = g_GlobalProperties->FindFloat(id))
            return *value;
    return 0.0f;
}

const float* LookupVector(const PropertySheet* sheet, int id)
{
    if (id == -1)
        return kZeroVector;
    if (IsBuiltinPropertyID(id))
        return GetBuiltinShaderParams().GetVector(id);
    if (sheet)
        if (const float* value = sheet->FindVector(id))
            return value;
    if (g_GlobalProperties)
        if (const float* value = g_GlobalProperties->FindVector(id))
            return value;
    // A miss gives the static zero vector rather than null, so ResolveVectorValue can read four
    // floats without a check.
    return kZeroVector;
}

const Matrix4x4f& LookupMatrix(const PropertySheet* sheet, int id)
{
    if (id == -1)
        return kIdentity;
    if (IsBuiltinPropertyID(id))
        return GetBuiltinShaderParams().GetMatrix(id);
    if (sheet)
        if (const Matrix4x4f* value = sheet->FindMatrix(id))
            return *value;
    if (g_GlobalProperties)
        if (const Matrix4x4f* value = g_GlobalProperties->FindMatrix(id))
            return *value;
    return kIdentity;
}

void LookupTexture(const PropertySheet* sheet, int id, int& outDimension, int& outTexGen)
{
    const TexEnv* env = nullptr;
    if (id != -1 && IsBuiltinPropertyID(id))
        env = &GetBuiltinShaderParams().GetTexEnv(id);
    else if (id != -1)
    {
        // Existence is enough here: an environment in the sheet hides the global one even when it
        // holds no texture, unlike in LookupTexEnv.
        if (sheet)
            env = sheet->GetTexEnv(id);
        if (!env && g_GlobalProperties)
            env = g_GlobalProperties->GetTexEnv(id);
    }
    outDimension = env ? env->GetCurrentDimension() : -1;
    outTexGen = env ? env->GetTexGen() : -1;
}

TexEnv& LookupTexEnv(const PropertySheet* sheet, int id, int dimension)
{
    if (id != -1 && IsBuiltinPropertyID(id))
    {
        TexEnv& env = GetBuiltinShaderParams().GetTexEnv(id);
        if (Qualifies(&env, dimension))
            return env;
        // A built-in ID ends here; neither the sheet nor the global sheet is asked for it.
        return GetNullTexEnv(dimension);
    }
    if (id != -1 && sheet)
    {
        if (TexEnv* env = sheet->GetTexEnv(id))
        {
            if (Qualifies(env, dimension))
                return *env;
            // The sheet's own environment does not fit, so the property it names as its default is
            // tried, among the built-ins or in the global sheet. If the sheet's texture has
            // dimension 2 and 3 is wanted, a default of dimension 3 is returned; without one, the
            // search goes on in the global sheet under the original ID.
            const int fallback = env->GetDefaultTexture();
            if (fallback != -1)
            {
                TexEnv* defaultEnv = nullptr;
                if (IsBuiltinPropertyID(fallback))
                    defaultEnv = &GetBuiltinShaderParams().GetTexEnv(fallback);
                else if (g_GlobalProperties)
                    defaultEnv = g_GlobalProperties->GetTexEnv(fallback);
                if (Qualifies(defaultEnv, dimension))
                    return *defaultEnv;
            }
        }
    }
    if (id != -1 && g_GlobalProperties)
        if (TexEnv* env = g_GlobalProperties->GetTexEnv(id))
            if (Qualifies(env, dimension))
                return *env;
    return GetNullTexEnv(dimension);
}

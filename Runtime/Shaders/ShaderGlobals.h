#pragma once
#include "Runtime/Math/Matrix4x4.h"

class PropertySheet;
class TexEnv;

// The shader system's process-wide state: the global property sheet and the null texture
// environments per dimension. Started once, from the graphics start-up or the first Shader.
void InitShaderGlobals();
// Frees the global sheet, the property names, the tags and the keywords.
void CleanupShaderGlobals();
bool AreShaderGlobalsInitialized();

// Null before InitShaderGlobals.
PropertySheet* GetGlobalProperties();
// The environment of a dimension 0 to 5 that holds no texture.
TexEnv& GetNullTexEnv(int dimension);

// Property lookups of a pass: the built-in block for tagged IDs, else the sheet, else the
// global sheet, else 0, the zero vector or the identity.
float LookupFloat(const PropertySheet* sheet, int id);
const float* LookupVector(const PropertySheet* sheet, int id);
const Matrix4x4f& LookupMatrix(const PropertySheet* sheet, int id);
// The environment's dimension and texgen mode, -1 and -1 when there is none.
void LookupTexture(const PropertySheet* sheet, int id, int& outDimension, int& outTexGen);
// An environment holding a texture of that dimension (5: any), else the null environment.
TexEnv& LookupTexEnv(const PropertySheet* sheet, int id, int dimension);

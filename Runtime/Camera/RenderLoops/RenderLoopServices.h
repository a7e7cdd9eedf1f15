#pragma once
#include "Runtime/Graphics/LightmapSettings.h"

class Matrix4x4f;
class Transform;
namespace Tolvu
{
class Material;
}

// What the render loops, the batcher and projectors share: binding a renderer's lightmaps,
// checking a pass's requirements against the quality level, and loading an object's matrix
// with the normal handling its scale needs.

// The entry's texture IDs, or (0, 0) for an index past the table (255 finds none) or no settings.
LightmapSettings::TexturePair GetLightmapPair(const LightmapSettings* settings, int lightmapIndex);

// Binds the lightmap pair of the index (the black texture in place of a missing indirect
// map) with its tiling/offset and, when asked, the fixed-function lightmap matrix; false,
// with only "LIGHTMAP_OFF" switched on, when the index has no lightmap.
bool BindLightmaps(const LightmapSettings* settings, int lightmapIndex, const float tilingOffset[4], bool setMatrix);

// Requirement bits available now: bit 0 soft vegetation, from the current quality level.
enum
{
    kPassRequiresSoftVegetation = 1
};
int GetShaderRequirementMask();
// Pass n of the first sub-shader of the material's shader; false when it needs what the
// quality level does not give, or when the material has no such pass.
bool PassRequirementsMet(int passIndex, Tolvu::Material& material);

// The world matrix with normal rescaling (uniform scale) or normalising (non-uniform) and
// the winding reversed for mirrored transforms; kind bits as TransformKindBits.
void ApplyObjectMatrix(const Matrix4x4f& matrix, int transformType);
void ApplyTransformMatrix(const Transform& transform);

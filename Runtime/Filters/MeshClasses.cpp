/*
 * Gathers sixteen per-class registration functions behind one call. Their int results are dropped,
 * so nothing here reacts to what a registration returns. The prototypes are written out by hand,
 * so this file needs no class headers and the functions are resolved when linking.
 */
#include "Runtime/Filters/MeshClasses.h"

// One registration function per class, defined beside the class.
int RegisterClass_ParticleAnimator();
int RegisterClass_EllipsoidParticleEmitter();
int RegisterClass_Filter();
int RegisterClass_MeshRenderer();
int RegisterClass_MeshFilter();
int RegisterClass_ParticleRenderer();
int RegisterClass_WorldParticleCollider();
int RegisterClass_MeshParticleEmitter();
int RegisterClass_ParticleEmitter();
int RegisterClass_TrailRenderer();
int RegisterClass_TextMesh();
int RegisterClass_LineRenderer();
int RegisterClass_Tree();
int RegisterClass_WindZone();
int RegisterClass_Font();
int RegisterClass_SkinnedMeshRenderer();

// A new class needs both a prototype above and a call here; a prototype without its call still
// compiles and leaves the class out of this pass.
void RegisterMeshClasses()
{
    RegisterClass_ParticleAnimator();
    RegisterClass_EllipsoidParticleEmitter();
    RegisterClass_Filter();
    RegisterClass_MeshRenderer();
    RegisterClass_MeshFilter();
    RegisterClass_ParticleRenderer();
    RegisterClass_WorldParticleCollider();
    RegisterClass_MeshParticleEmitter();
    RegisterClass_ParticleEmitter();
    RegisterClass_TrailRenderer();
    RegisterClass_TextMesh();
    RegisterClass_LineRenderer();
    RegisterClass_Tree();
    RegisterClass_WindZone();
    RegisterClass_Font();
    RegisterClass_SkinnedMeshRenderer();
}

#include "Runtime/Filters/Particles/ParticleRenderer.h"

ParticleRenderer::ParticleRenderer(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(ParticleRenderer)

/*
 * Starts an area, when built or reset, as a unit box at the origin with target resolution 0 and
 * both volume flags on.
 */
#include "Runtime/Camera/OcclusionArea.h"

#include "Runtime/Serialize/TransferFunctions.h"

OcclusionArea::OcclusionArea(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode),
      m_Size(1.0f, 1.0f, 1.0f),
      m_Center(0.0f, 0.0f, 0.0f),
      m_TargetResolution(0),
      m_IsViewVolume(true),
      m_IsTargetVolume(true)
{
}

OcclusionArea::~OcclusionArea() {}

void OcclusionArea::Reset()
{
    Super::Reset();
    // These repeat the constructor's defaults, so change both together.
    m_Size = Vector3f(1.0f, 1.0f, 1.0f);
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    m_TargetResolution = 0;
    m_IsViewVolume = true;
    m_IsTargetVolume = true;
}

IMPLEMENT_CLASS(OcclusionArea)
IMPLEMENT_OBJECT_SERIALIZE(OcclusionArea)

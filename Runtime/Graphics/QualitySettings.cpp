#include "Runtime/Graphics/QualitySettings.h"

QualitySettings::QualitySettings(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(QualitySettings)

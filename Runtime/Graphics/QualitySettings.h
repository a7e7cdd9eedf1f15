#pragma once
#include "Runtime/BaseClasses/GameManager.h"

class QualitySettings : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(QualitySettings, GlobalGameManager)
public:
    QualitySettings(BaseAllocator* allocator, ObjectCreationMode mode);
};

#pragma once
#include "Runtime/BaseClasses/BaseObject.h"

// Base of every object that lives in a scene or an asset file.
class EditorExtension : public Object
{
    REGISTER_DERIVED_CLASS(EditorExtension, Object)
public:
    EditorExtension(BaseAllocator* allocator, ObjectCreationMode mode);

    virtual bool IsPrefabAsset() const { return false; }
};

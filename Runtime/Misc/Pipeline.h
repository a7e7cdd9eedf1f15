#pragma once
#include "Runtime/BaseClasses/GameObject.h"

// A component with no data or behaviour of its own, kept so that stored scenes and
// prefabs holding one can be read: it is made, reads its Component part, and sits on
// its game object.
class Pipeline : public Component
{
    REGISTER_DERIVED_CLASS(Pipeline, Component)
    DECLARE_OBJECT_SERIALIZE(Pipeline)
public:
    Pipeline(BaseAllocator* allocator, ObjectCreationMode mode);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
    }
};

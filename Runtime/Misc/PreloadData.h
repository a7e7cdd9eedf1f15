#pragma once
#include "Runtime/BaseClasses/NamedObject.h"

#include <vector>

// What a level needs loaded before it from other files: the first object (local ID 1)
// of each level's shared-assets file.
class PreloadData : public NamedObject
{
    REGISTER_DERIVED_CLASS(PreloadData, NamedObject)
    DECLARE_OBJECT_SERIALIZE(PreloadData)
public:
    PreloadData(BaseAllocator* allocator, ObjectCreationMode mode);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Assets, "m_Assets");
    }

    std::vector<PPtr<Object>> m_Assets;

protected:
    ~PreloadData() override;
};

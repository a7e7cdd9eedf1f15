#pragma once
#include "Runtime/BaseClasses/EditorExtension.h"

#include <string>

// Base of the named assets: its stored name is the object's name, and the first stored
// field of every class derived from it.
class NamedObject : public EditorExtension
{
    REGISTER_DERIVED_ABSTRACT_CLASS(NamedObject, EditorExtension)
    DECLARE_OBJECT_SERIALIZE(NamedObject)
public:
    NamedObject(BaseAllocator* allocator, ObjectCreationMode mode);

    const char* GetName() const override { return m_Name.c_str(); }
    // An equal name leaves the string untouched.
    void SetName(const char* name) override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

protected:
    std::string m_Name;
};

template<class TransferFunction>
void NamedObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Name, "m_Name", kHideInEditorMask);
}

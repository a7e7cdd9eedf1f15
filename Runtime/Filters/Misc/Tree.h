#pragma once
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Serialize/SerializeMacros.h"

// Bends its game object's mesh in the wind: just before the mesh renderer draws, the wind of
// every active zone at the renderer's world bounds replaces the renderer's property block as
// the shader vector "_Wind".
class Tree : public Component
{
    REGISTER_DERIVED_CLASS(Tree, Component)
    DECLARE_OBJECT_SERIALIZE(Tree)
public:
    Tree(BaseAllocator* allocator, ObjectCreationMode mode);

    static void InitializeClass();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
    }

    // Asks for "OnWillRenderObject".
    int GetSupportedMessages() override;
    // Its handler; does nothing without a mesh renderer.
    void ApplyWind();

    // The interned ID of "_Wind".
    static int GetWindPropertyID();

protected:
    ~Tree() override;
};

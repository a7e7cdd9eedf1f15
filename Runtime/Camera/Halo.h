#pragma once
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Serialize/SerializeMacros.h"

// A halo around its game object, kept as an entry of the level's HaloManager while the
// behaviour is enabled on an active game object.
class Halo : public Behaviour
{
    REGISTER_DERIVED_CLASS(Halo, Behaviour)
    DECLARE_OBJECT_SERIALIZE(Halo)
public:
    Halo(BaseAllocator* allocator, ObjectCreationMode mode);

    static void InitializeClass();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Reset() override;
    void Awake(int awakeMode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    ColorRGBA32 GetColor() const { return m_Color; }
    void SetColor(ColorRGBA32 color)
    {
        m_Color = color;
        UpdateHalo();
    }
    float GetSize() const { return m_Size; }
    void SetSize(float size)
    {
        m_Size = size;
        UpdateHalo();
    }
    int GetHandle() const { return m_Handle; }

    // Hands the manager the game object's position, the colour, size and layer bit.
    void UpdateHalo();

protected:
    ~Halo() override;

private:
    void TransformChanged();

    ColorRGBA32 m_Color;
    float m_Size;
    int m_Handle;
};

template<class TransferFunction>
void Halo::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Color, "m_Color", kDebugPropertyMask);
    transfer.Transfer(m_Size, "m_Size", kDebugPropertyMask);
}

#pragma once
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Serialize/SerializeMacros.h"
#include "Runtime/Shaders/SavedMaterialProperties.h"
#include "Runtime/Utilities/BitField.h"

class Flare;

// A bright point (or, directional, a direction) that shows a flare in the cameras with a flare
// layer; an entry of the flare manager while enabled on an active game object.
class LensFlare : public Behaviour
{
    REGISTER_DERIVED_CLASS(LensFlare, Behaviour)
    DECLARE_OBJECT_SERIALIZE(LensFlare)
public:
    LensFlare(BaseAllocator* allocator, ObjectCreationMode mode);

    static void InitializeClass();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Reset() override;
    void Awake(int awakeMode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    Flare* GetFlare() const;
    void SetFlare(Flare* flare);
    const ColorRGBA& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBA& color);
    float GetBrightness() const { return m_Brightness; }
    void SetBrightness(float brightness);
    UInt32 GetIgnoreLayers() const { return m_IgnoreLayers.m_Bits; }
    void SetIgnoreLayers(UInt32 layers);
    bool GetDirectional() const { return m_Directional; }
    void SetDirectional(bool directional);
    int GetHandle() const { return m_Handle; }

    // Hands the manager the point (position, or forward when directional) and the settings.
    void UpdateFlare();

protected:
    ~LensFlare() override;

private:
    void TransformChanged();

    PPtr<Flare> m_Flare;
    ColorRGBA m_Color;
    float m_Brightness;
    BitField m_IgnoreLayers;
    int m_Handle;
    bool m_Directional;
};

template<class TransferFunction>
void LensFlare::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Flare, "m_Flare", kDebugPropertyMask);
    transfer.Transfer(m_Color, "m_Color", kDebugPropertyMask);
    transfer.Transfer(m_Brightness, "m_Brightness");
    transfer.Transfer(m_IgnoreLayers, "m_IgnoreLayers");
    transfer.Transfer(m_Directional, "m_Directional");
    transfer.Align();
}

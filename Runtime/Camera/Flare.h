#pragma once
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeMacros.h"
#include "Runtime/Shaders/SavedMaterialProperties.h"

#include <vector>

class Texture;
struct ChannelBindingsView;

// One image of a flare placed along the line from the bright point through the screen centre.
struct FlareElement
{
    DECLARE_SERIALIZE(FlareElement)

    UInt32 m_ImageIndex = 0;
    float m_Position = 0;  // 0 at the point, 1 at the screen centre, 2 mirrored beyond it
    float m_Size = 0.5f;
    ColorRGBA m_Color{1, 1, 1, 0};
    bool m_UseLightColor = true;
    bool m_Rotate = false;
    bool m_Zoom = true;
    bool m_Fade = true;
};

template<class TransferFunction>
void FlareElement::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ImageIndex, "m_ImageIndex", kDebugPropertyMask);
    transfer.Transfer(m_Position, "m_Position", kDebugPropertyMask);
    transfer.Transfer(m_Size, "m_Size", kDebugPropertyMask);
    transfer.Transfer(m_Color, "m_Color", kDebugPropertyMask);
    transfer.Transfer(m_UseLightColor, "m_UseLightColor");
    transfer.Transfer(m_Rotate, "m_Rotate");
    transfer.Transfer(m_Zoom, "m_Zoom");
    transfer.Transfer(m_Fade, "m_Fade");
}

// One vertex of a flare quad (the dynamic buffer's layout for position, colour, UV).
struct FlareVertex
{
    Vector3f position;
    ColorRGBA32 color;
    float u, v;
};

// The look of a lens flare: a texture holding several images in one of six layouts, and
// the elements that place them.
class Flare : public NamedObject
{
    REGISTER_DERIVED_CLASS(Flare, NamedObject)
    DECLARE_OBJECT_SERIALIZE(Flare)
public:
    Flare(BaseAllocator* allocator, ObjectCreationMode mode);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Reset() override;
    void Awake(int awakeMode) override;

    Texture* GetTexture() const;
    void SetTexture(Texture* texture);
    int GetTextureLayout() const { return m_TextureLayout; }
    void SetTextureLayout(int layout) { m_TextureLayout = layout; }
    bool GetUseFog() const { return m_UseFog; }
    void SetUseFog(bool fog) { m_UseFog = fog; }
    std::vector<FlareElement>& GetElements() { return m_Elements; }
    const std::vector<FlareElement>& GetElements() const { return m_Elements; }

    // The texture rectangle (uA, uB, vA, vB, v from the bottom) of an image in a layout, with
    // half texel sizes hx, hy.
    struct Rect
    {
        float uA, uB, vA, vB;
    };
    static Rect GetTextureRect(int layout, UInt32 image, float hx, float hy);

    // The quads of every element for a camera-space point at brightness x, 4 vertices each,
    // into out (room for them all).
    void WriteElements(const Vector3f& p, float x, const ColorRGBA& lightColor, bool swapColorBytes,
                       FlareVertex* out);
    // Draws the elements from the device's dynamic buffer with the channel binding.
    void Render(const Vector3f& p, float x, const ColorRGBA& lightColor, const ChannelBindingsView& bindings);

    // Half of the texture's texel size (0 without a texture), computed once after loading.
    float GetHalfTexelWidth();
    float GetHalfTexelHeight();

protected:
    ~Flare() override;

private:
    void ComputeHalfTexelSize();

    std::vector<FlareElement> m_Elements;
    PPtr<Texture> m_FlareTexture;
    int m_TextureLayout;
    bool m_UseFog;
    float m_HalfTexelWidth;
    float m_HalfTexelHeight;
};

template<class TransferFunction>
void Flare::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_FlareTexture, "m_FlareTexture", kDebugPropertyMask);
    transfer.Transfer(m_TextureLayout, "m_TextureLayout", kDebugPropertyMask);
    transfer.Transfer(m_Elements, "m_Elements", kDebugPropertyMask);
    transfer.Transfer(m_UseFog, "m_UseFog");
    transfer.Align();
}

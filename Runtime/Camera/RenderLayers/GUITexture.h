#pragma once
#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeMacros.h"

class PropertySheet;
class Shader;
class Texture;
namespace Tolvu
{
class Material;
}
using Tolvu::Material;

// One vertex of the GUI's textured rectangles: position, colour, first texture coordinates.
struct GUITextureVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv;
};
static_assert(sizeof(GUITextureVertex) == 24, "GUI texture vertices are 24 bytes");
constexpr uint32_t kGUITextureChannelMask = 13;

// The nine-slice geometry of a rectangle: columns and rows at the borders, corners keeping
// their pixel size. upward: y grows upwards (screen textures), else downwards (GUI space),
// where without borders only the four corners are made. Writes 16 vertices and 54 indices
// (or 4 and 6); answers the vertex count and sets the index count.
int BuildNineSliceQuad(const Rectf& r, int textureWidth, int textureHeight, const Rectf& source, int left,
                       int right, int top, int bottom, ColorRGBA32 color, bool upward, GUITextureVertex* vertices,
                       uint16_t* indices, int& indexCount);

// Draws a textured rectangle in GUI space (y downwards) with the GUI texture material or the
// given one; a texture of null is refused with a logged error.
void DrawGUITexture(const Rectf& screen, Texture* texture, const Rectf& source, int left, int right, int top,
                    int bottom, ColorRGBA32 color, Material* material);
void DrawGUITexture(const Rectf& screen, Texture* texture, int left, int right, int top, int bottom,
                    ColorRGBA32 color, Material* material);
void DrawGUITexture(const Rectf& screen, Texture* texture, ColorRGBA32 color, Material* material);

// The GUI's shared material over the built-in "Internal-GUITexture.shader", made on first need.
Material* GetGUITextureMaterial();

// A textured rectangle in screen pixels: the transform's position and scale in viewport
// units plus a pixel inset, tinted and cut into nine slices by four pixel borders.
class GUITexture : public GUIElement
{
    REGISTER_DERIVED_CLASS(GUITexture, GUIElement)
    DECLARE_OBJECT_SERIALIZE(GUITexture)
public:
    GUITexture(BaseAllocator* allocator, ObjectCreationMode mode);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void CleanupClass();

    void Reset() override;
    void Awake(int awakeMode) override;

    void Draw() override;
    Rectf GetScreenRect(const Camera* camera) override;
    Rectf CalculateScreenRect(const Rectf& viewport);

    void SetTexture(Texture* texture);
    Texture* GetTexture() const;
    void SetColor(const ColorRGBA& color);
    const ColorRGBA& GetColor() const { return m_Color; }
    void SetPixelInset(const Rectf& inset) { m_PixelInset = inset; }
    const Rectf& GetPixelInset() const { return m_PixelInset; }
    void SetBorders(int left, int right, int top, int bottom)
    {
        m_LeftBorder = left;
        m_RightBorder = right;
        m_TopBorder = top;
        m_BottomBorder = bottom;
    }
    const PropertySheet* GetPropertySheet() const { return m_Sheet; }

protected:
    ~GUITexture() override;

private:
    void RebuildPropertySheet();
    void CacheTextureSize(const Texture* texture);

    PPtr<Texture> m_Texture;
    ColorRGBA m_Color;
    Rectf m_PixelInset;
    int m_LeftBorder, m_RightBorder, m_TopBorder, m_BottomBorder;

    PropertySheet* m_Sheet;
    int m_PrevTextureWidth, m_PrevTextureHeight, m_PrevTextureLimit;
};

template<class TransferFunction>
void GUITexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Texture, "m_Texture", kDebugPropertyMask);
    transfer.Transfer(m_Color, "m_Color", kDebugPropertyMask);
    transfer.Transfer(m_PixelInset, "m_PixelInset");
    transfer.Transfer(m_LeftBorder, "m_LeftBorder");
    transfer.Transfer(m_RightBorder, "m_RightBorder");
    transfer.Transfer(m_TopBorder, "m_TopBorder");
    transfer.Transfer(m_BottomBorder, "m_BottomBorder");
}

// Applies the texture's placement for the GUI: non-power-of-two 2D textures padded into a
// larger device texture get the scale of their image within it.
void SetGUITextureScale(PropertySheet& sheet, Texture& texture);

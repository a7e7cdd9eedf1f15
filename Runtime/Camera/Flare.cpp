/*
 * Builds and draws the quads of a lens flare for one camera. Render dims the brightness by fog,
 * reserves four vertices per element in the device's dynamic buffer, has WriteElements fill them
 * in camera space and then draws. GetTextureRect picks the part of the texture an element shows,
 * inset by half texel sizes cached in the object. Those hold -1 until computed, so code that
 * changes the texture has to set them back.
 */
#include "Runtime/Camera/Flare.h"

#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Serialize/TransferFunctions.h"

#include <algorithm>
#include <cmath>

namespace
{
ColorRGBA Scaled(const ColorRGBA& c, float k)
{
    return ColorRGBA(c.r * k, c.g * k, c.b * k, c.a * k);
}

const uint32_t kFlareChannels =
    (1u << kVertexChannelPosition) | (1u << kVertexChannelColor) | (1u << kVertexChannelUV);
}

Flare::Flare(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_TextureLayout(0), m_UseFog(true), m_HalfTexelWidth(-1), m_HalfTexelHeight(-1)
{
}

Flare::~Flare() {}

void Flare::Reset()
{
    Super::Reset();
    m_Elements.assign(1, FlareElement());
    m_UseFog = true;
    m_TextureLayout = 0;
}

void Flare::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    // Loading may have brought in another texture; -1 makes the next use compute the sizes again.
    m_HalfTexelWidth = -1;
    m_HalfTexelHeight = -1;
}

Texture* Flare::GetTexture() const
{
    return m_FlareTexture;
}

void Flare::SetTexture(Texture* texture)
{
    m_FlareTexture = texture;
    m_HalfTexelWidth = -1;
    m_HalfTexelHeight = -1;
}

void Flare::ComputeHalfTexelSize()
{
    if (m_HalfTexelWidth != -1 && m_HalfTexelHeight != -1)
        return;
    const Texture* texture = m_FlareTexture;
    m_HalfTexelWidth = texture != nullptr ? texture->GetTexelSizeX() * 0.5f : 0.0f;
    m_HalfTexelHeight = texture != nullptr ? texture->GetTexelSizeY() * 0.5f : 0.0f;
}

float Flare::GetHalfTexelWidth()
{
    ComputeHalfTexelSize();
    return m_HalfTexelWidth;
}

float Flare::GetHalfTexelHeight()
{
    ComputeHalfTexelSize();
    return m_HalfTexelHeight;
}

// uA and vA are the right and top edges, uB and vB the left and bottom, to suit the corner order
// in WriteElements.
Flare::Rect Flare::GetTextureRect(int layout, UInt32 image, float hx, float hy)
{
    // Capped before the cast: a huge unsigned index could turn negative as an int and give
    // negative columns and rows.
    const int e = int(std::min<UInt32>(image, 1u << 20));
    if (layout == 0)
    {
        if (e == 0)
            return {1 - hx, hx, 1 - hy, 0.5f + hy};
        const int col = (e - 1) % 2, row = (e - 1) / 2;
        return {(col + 1) * 0.5f - hx, col * 0.5f + hx, 0.5f - 0.25f * row - hy, 0.25f - 0.25f * row + hy};
    }
    if (layout == 1)
    {
        if (e == 0)
            return {1 - hx, 0, 1, 0.5f + hy};
        if (e == 1)
            return {0.5f - hx, 0, 0.5f, 0.25f + hy};
        if (e == 2)
            return {0.5f - hx, 0, 0.25f, hy};
        // From image 3 on, two columns in the lower right quarter: image 6 is column 1, row 1, so
        // u 0.75 to 1, v 0.25 to 0.375.
        const int col = (e - 3) % 2, row = (e - 3) / 2;
        return {0.75f + 0.25f * col - hx, 0.5f + 0.25f * col + hx, 0.5f - 0.125f * row - hy,
                0.375f - 0.125f * row + hy};
    }
    // 2 and more: a grid of (layout - 1) x (layout - 1), rows from the top. A negative
    // layout from a file reads as the whole texture.
    const int cells = std::max(layout, 2) - 1;
    const float w = 1.0f / float(cells);
    // Layout 4 makes 3 x 3 cells: image 5 is column 2, row 1, so u 2/3 to 1, v 1/3 to 2/3.
    const int col = e % cells, row = e / cells;
    return {(col + 1) * w - hx, col * w + hx, 1 - row * w - hy, 1 - (row + 1) * w + hy};
}

void Flare::WriteElements(const Vector3f& p, float x, const ColorRGBA& lightColor, bool swapColorBytes,
                          FlareVertex* out)
{
    ComputeHalfTexelSize();
    const float hx = m_HalfTexelWidth, hy = m_HalfTexelHeight;
    float dx = 1, dy = 0;
    const float lengthSquared = p.x * p.x + p.y * p.y;
    // Close to the view axis the direction is undefined and the division could be by zero, so (1,
    // 0) stays.
    if (lengthSquared > 0.00001f)
    {
        const float inverse = 1.0f / std::sqrt(lengthSquared);
        dx = p.x * inverse;
        dy = p.y * inverse;
    }
    for (const FlareElement& element : m_Elements)
    {
        const Rect r = GetTextureRect(m_TextureLayout, element.m_ImageIndex, hx, hy);
        // Scaling by depth keeps the size on screen equal at any distance under perspective.
        // Points in front have negative z, so s is negative too, which puts an upright quad's
        // first vertex at the top right, where uA and vA belong.
        float s = element.m_Size * p.z * 0.01f;
        if (element.m_Zoom)
            s *= x;
        // An upright square's corners lie about 1.4 s (s times the root of 2) from its centre; a
        // rotated quad keeps that length and points a corner along the line to the flare.
        const float a0 = element.m_Rotate ? 1.4f * s * dx : s;
        const float a1 = element.m_Rotate ? 1.4f * s * dy : s;
        const Vector3f c(p.x + element.m_Position * -p.x, p.y + element.m_Position * -p.y, p.z);
        ColorRGBA color;
        // m_Fade matters just for elements using the light colour; the others fade with x
        // regardless.
        if (!element.m_UseLightColor)
            color = Scaled(element.m_Color, x);
        else
        {
            color = ColorRGBA(element.m_Color.r * lightColor.r, element.m_Color.g * lightColor.g,
                              element.m_Color.b * lightColor.b, element.m_Color.a * lightColor.a);
            if (element.m_Fade)
                color = Scaled(color, x);
        }
        ColorRGBA32 bytes = color.ToColorRGBA32();
        if (swapColorBytes)
            std::swap(bytes.r, bytes.b);
        *out++ = {Vector3f(c.x - a0, c.y - a1, c.z), bytes, r.uA, r.vA};
        *out++ = {Vector3f(c.x + a1, c.y - a0, c.z), bytes, r.uB, r.vA};
        *out++ = {Vector3f(c.x + a0, c.y + a1, c.z), bytes, r.uB, r.vB};
        *out++ = {Vector3f(c.x - a1, c.y + a0, c.z), bytes, r.uA, r.vB};
    }
}

void Flare::Render(const Vector3f& p, float x, const ColorRGBA& lightColor, const ChannelBindingsView& bindings)
{
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr || m_Elements.empty())
        return;
    if (m_UseFog)
        if (const RenderSettings* settings = GetRenderSettingsPtr())
            x *= 1.0f - settings->CalcFogFactor(p.z);
    const int count = int(m_Elements.size());
    DynamicVBO& vbo = device->GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    if (!vbo.GetChunk(kFlareChannels, 4 * count, 0, DynamicVBO::kDrawQuads, &vertices, &indices) || vertices == nullptr)
        return;
    WriteElements(p, x, lightColor, GetGraphicsCaps().swapColorBytes, static_cast<FlareVertex*>(vertices));
    // The chunk is released before it is drawn. Three elements make 12 vertices and 6 triangles.
    vbo.ReleaseChunk(4 * count, 0);
    vbo.DrawChunk(bindings, 2 * count);
}

IMPLEMENT_CLASS(Flare)
IMPLEMENT_OBJECT_SERIALIZE(Flare)

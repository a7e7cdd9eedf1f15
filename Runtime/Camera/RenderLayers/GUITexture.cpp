/*
 * Draws textured rectangles for the GUI, either through free functions in GUI space or through a
 * GUITexture component in viewport pixels. Both routes end in DrawChunkWithPasses, which has
 * BuildNineSliceQuad write the geometry into the dynamic buffer and then draws it pass by pass.
 * They share one cached material, but the free functions put the texture into a material's own
 * properties, while a component owns a separate property sheet. Draw rebuilds that sheet when the
 * texture's size or mip limit no longer matches the remembered one; the tint travels in the
 * vertices instead.
 */
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/VertexChannelBindings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>

namespace
{
// Null until the first successful GetGUITextureMaterial call, and again after CleanupClass.
Material* g_GUITextureMaterial = nullptr;

int MainTex()
{
    static const int id = FastPropertyName::Intern("_MainTex");
    return id;
}

ChannelBindingsView ViewOf(const VertexChannelBindings& bindings)
{
    return {bindings.GetSources(), bindings.GetTargetMask(), bindings.GetSourceMask(), bindings.IsValid()};
}

ColorRGBA32 DeviceColor(ColorRGBA32 c)
{
    if (GetGraphicsCaps().swapColorBytes)
        std::swap(c.r, c.b);
    return c;
}

bool IsPowerOfTwo(int v)
{
    // A power of two shares no bit with its predecessor: 64 & 63 is 0, but 96 & 95 is 64. The
    // first test keeps out 0, which would otherwise pass.
    return v > 0 && (v & (v - 1)) == 0;
}

// The matrices a draw replaces, put back when it ends.
struct SavedMatrices
{
    explicit SavedMatrices(GfxDevice& d)
        : device(d), world(d.GetWorldMatrix()), view(d.GetViewMatrix()), projection(d.GetProjectionMatrix())
    {
    }
    ~SavedMatrices()
    {
        device.SetProjectionMatrix(projection);
        // Setting the view makes the world matrix the identity: an identity world needs no
        // second load of the same modelview.
        device.SetViewMatrix(view.GetPtr());
        if (!world.IsIdentity(1e-6f))
            device.SetWorldMatrix(world.GetPtr());
    }
    GfxDevice& device;
    // Held by value, so loading the pixel matrix cannot change what is put back.
    Matrix4x4f world, view, projection;
};
}

Material* GetGUITextureMaterial()
{
    if (g_GUITextureMaterial != nullptr)
        return g_GUITextureMaterial;
    // A failed lookup is not remembered, so the next call tries again.
    Shader* shader = GetBuiltinShaderByName("Internal-GUITexture.shader");
    if (shader == nullptr)
        return nullptr;
    g_GUITextureMaterial = Material::CreateMaterial(*shader, 13);
    return g_GUITextureMaterial;
}

// The caller's arrays must have room for 16 vertices and 54 indices unless it is sure to get the
// four-corner case.
int BuildNineSliceQuad(const Rectf& r, int tw, int th, const Rectf& s, int left, int right, int top, int bottom,
                       ColorRGBA32 color, bool upward, GUITextureVertex* vertices, uint16_t* indices, int& indexCount)
{
    // Both edges are rounded, not the origin and the size, so rectangles sharing an edge meet
    // without a gap. With x 10.4 and width 100 the edges are 10 and 110.
    const float x0 = std::floor(r.x + 0.5f), x1 = std::floor(r.x + r.width + 0.5f);
    const float y0 = std::floor(r.y + 0.5f), y1 = std::floor(r.y + r.height + 0.5f);
    // A texture without a size divides by 1, which avoids a division by zero in the border
    // coordinates.
    const float w = tw > 0 ? float(tw) : 1.0f, h = th > 0 ? float(th) : 1.0f;
    if (!upward && left == 0 && right == 0 && top == 0 && bottom == 0)
    {
        vertices[0] = {{x0, y1, 0}, color, {s.x, s.y}};
        vertices[1] = {{x1, y1, 0}, color, {s.x + s.width, s.y}};
        vertices[2] = {{x0, y0, 0}, color, {s.x, s.y + s.height}};
        vertices[3] = {{x1, y0, 0}, color, {s.x + s.width, s.y + s.height}};
        const uint16_t quad[6] = {0, 2, 1, 1, 2, 3};
        std::copy(quad, quad + 6, indices);
        indexCount = 6;
        return 4;
    }
    // Borders are pixels on screen but fractions of the texture in us and vs: a left border of 8
    // on a 64 wide texture, with the source starting at 0, puts the second column 8 pixels in at u
    // 0.125.
    const float xs[4] = {x0, x0 + float(left), x1 - float(right), x1};
    const float us[4] = {s.x, s.x + float(left) / w, s.x + s.width - float(right) / w, s.x + s.width};
    const float vs[4] = {s.y, s.y + float(bottom) / h, s.y + s.height - float(top) / h, s.y + s.height};
    // Row 0 is the lower edge on screen in both directions, y0 when y grows upwards and y1 when it
    // grows downwards. It thus always takes the lowest v, and the triangles keep the same winding
    // on screen.
    const float ys[4] = {upward ? y0 : y1, upward ? y0 + float(bottom) : y1 - float(bottom),
                         upward ? y1 - float(top) : y0 + float(top), upward ? y1 : y0};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            vertices[4 * row + column] = {{xs[column], ys[row], 0}, color, {us[column], vs[row]}};
    int n = 0;
    // These are the lower left corners of the nine cells. 3 and 7 are missing because the last
    // column has no cell to its right, 12 to 15 because the last row has none above. Cell 0 gives
    // the triangles 0, 4, 1 and 1, 4, 5.
    for (int k : {0, 1, 2, 4, 5, 6, 8, 9, 10})
    {
        const uint16_t cell[6] = {uint16_t(k), uint16_t(k + 4), uint16_t(k + 1),
                                  uint16_t(k + 1), uint16_t(k + 4), uint16_t(k + 5)};
        std::copy(cell, cell + 6, indices + n);
        n += 6;
    }
    indexCount = n;
    return 16;
}

void SetGUITextureScale(PropertySheet& sheet, Texture& texture)
{
    sheet.SetTexture(MainTex(), &texture);
    const int width = texture.GetDataWidth(), height = texture.GetDataHeight();
    // Power-of-two sizes need no padding, so the placement SetTexture made is kept.
    if (texture.GetDimension() != 2 || (IsPowerOfTwo(width) && IsPowerOfTwo(height)))
        return;
    TexEnv* env = sheet.GetTexEnv(MainTex());
    if (env == nullptr)
        return;
    // The mip limit drops top levels only from textures that have mips. Both sizes are shifted
    // alike: an image 100 wide in a device texture of 128 gives 100 / 128 = 0.78125, and 50 / 64,
    // the same, at limit 1.
    const int limit = texture.HasMipMap() ? Texture::GetMasterTextureLimit() : 0;
    const int deviceWidth = texture.GetGLWidth() >> limit, deviceHeight = texture.GetGLHeight() >> limit;
    const float sx = deviceWidth > 0 ? float(width >> limit) / float(deviceWidth) : 1.0f;
    const float sy = deviceHeight > 0 ? float(height >> limit) / float(deviceHeight) : 1.0f;
    env->SetTextureOverride(texture.GetTextureID(), sx * texture.GetUVScaleX(), sy * texture.GetUVScaleY());
}

namespace
{
// Writes the geometry into a chunk of the dynamic buffer and draws it with every pass the
// callback sets up; false when the buffer refuses the chunk.
template<class SetPass>
bool DrawChunkWithPasses(GfxDevice& device, const Rectf& r, int tw, int th, const Rectf& source, int left, int right,
                         int top, int bottom, ColorRGBA32 color, bool upward, int passCount, SetPass setPass)
{
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    // Room is asked for the largest case, as the real counts are known only after the geometry is
    // written.
    if (!vbo.GetChunk(kGUITextureChannelMask, 16, 54, DynamicVBO::kDrawIndexedTriangles, &vertices, &indices))
        return false;
    int indexCount = 0;
    const int vertexCount = BuildNineSliceQuad(r, tw, th, source, left, right, top, bottom, color, upward,
                                               static_cast<GUITextureVertex*>(vertices),
                                               static_cast<uint16_t*>(indices), indexCount);
    // The chunk is handed back with the counts really written, 16 and 54 or 4 and 6, before any
    // pass draws from it.
    vbo.ReleaseChunk(vertexCount, indexCount);
    // All passes reuse the same chunk, with 18 or 2 triangles; a pass that yields no bindings is
    // skipped.
    for (int pass = 0; pass < passCount; ++pass)
        if (const VertexChannelBindings* bindings = setPass(pass))
            vbo.DrawChunk(ViewOf(*bindings), indexCount / 3);
    return true;
}
}

// Leaves the device's matrices alone, so the caller must already have a y-downwards pixel
// projection loaded.
void DrawGUITexture(const Rectf& screen, Texture* texture, const Rectf& source, int left, int right, int top,
                    int bottom, ColorRGBA32 color, Material* material)
{
    Material* shared = GetGUITextureMaterial();
    if (texture == nullptr)
    {
        ErrorString("DrawGUITexture: texture is null");
        return;
    }
    GfxDevice* device = GetGfxDevicePtr();
    if (material == nullptr)
        material = shared;
    if (device == nullptr || material == nullptr)
        return;
    PropertySheet& sheet = material->GetProperties();
    // This writes into the material's own properties, so the texture stays set there after the
    // draw. It has to come before the passes are set up.
    SetGUITextureScale(sheet, *texture);
    DrawChunkWithPasses(*device, screen, texture->GetDataWidth(), texture->GetDataHeight(), source, left, right, top,
                        bottom, DeviceColor(color), false, material->GetPassCount(),
                        [&](int pass) { return material->SetPass(pass); });
}

void DrawGUITexture(const Rectf& screen, Texture* texture, int left, int right, int top, int bottom,
                    ColorRGBA32 color, Material* material)
{
    DrawGUITexture(screen, texture, Rectf(0, 0, 1, 1), left, right, top, bottom, color, material);
}

void DrawGUITexture(const Rectf& screen, Texture* texture, ColorRGBA32 color, Material* material)
{
    DrawGUITexture(screen, texture, Rectf(0, 0, 1, 1), 0, 0, 0, 0, color, material);
}

GUITexture::GUITexture(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode),
      m_Color(0.5f, 0.5f, 0.5f, 0.5f),
      m_LeftBorder(0),
      m_RightBorder(0),
      m_TopBorder(0),
      m_BottomBorder(0),
      m_Sheet(nullptr),
      m_PrevTextureWidth(0),
      m_PrevTextureHeight(0),
      m_PrevTextureLimit(Texture::GetMasterTextureLimit())
{
}

// The sheet belongs to this object alone; it may still be null here.
GUITexture::~GUITexture()
{
    delete m_Sheet;
}

void GUITexture::CleanupClass()
{
    // Forgetting the pointer makes the next request create a new material instead of returning the
    // old one.
    g_GUITextureMaterial = nullptr;
}

void GUITexture::Reset()
{
    Super::Reset();
    m_Color = ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f);
    m_PixelInset = Rectf();
    m_LeftBorder = m_RightBorder = m_TopBorder = m_BottomBorder = 0;
}

void GUITexture::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    // Transfer fills m_Texture directly, without SetTexture, so the sheet has to be made here.
    RebuildPropertySheet();
}

Texture* GUITexture::GetTexture() const
{
    return m_Texture;
}

void GUITexture::CacheTextureSize(const Texture* texture)
{
    if (texture != nullptr)
    {
        m_PrevTextureWidth = texture->GetDataWidth();
        m_PrevTextureHeight = texture->GetDataHeight();
        // Must follow the same rule as the limit in Draw, or the comparison there would fail and
        // rebuild the sheet at each draw.
        m_PrevTextureLimit = texture->HasMipMap() ? Texture::GetMasterTextureLimit() : 0;
    }
    else
    {
        m_PrevTextureLimit = Texture::GetMasterTextureLimit();
    }
}

void GUITexture::SetTexture(Texture* texture)
{
    m_Texture = texture;
    CacheTextureSize(texture);
    // With a null texture this keeps the old sheet, but Draw returns before using it.
    RebuildPropertySheet();
}

void GUITexture::SetColor(const ColorRGBA& color)
{
    m_Color = color;
    RebuildPropertySheet();
}

void GUITexture::RebuildPropertySheet()
{
    Material* material = GetGUITextureMaterial();
    Texture* texture = m_Texture;
    if (material == nullptr || texture == nullptr)
        return;
    Shader* shader = material->GetShader();
    if (shader == nullptr)
        return;
    // The old sheet goes only once a shader is there to make its successor, so an early return
    // leaves m_Sheet as it was.
    delete m_Sheet;
    m_Sheet = shader->MakeProperties();
    SetGUITextureScale(*m_Sheet, *texture);
}

// Only the viewport's size counts; the result is relative to its corner. For width 800, position
// 0.5, scale 0.1 and an inset of x 10 and width 20, x is 10 + 0.45 * 800 = 370 and the width 30 +
// 440 - 370 = 100, that is 80 from the scale plus 20. Without a transform the inset alone remains.
Rectf GUITexture::CalculateScreenRect(const Rectf& v)
{
    const Transform* transform = QueryComponent<Transform>();
    const Vector3f p = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    const Vector3f s = transform != nullptr ? transform->GetLossyScale() : Vector3f(0, 0, 0);
    const Rectf& i = m_PixelInset;
    Rectf r;
    r.x = i.x + (p.x - s.x / 2) * v.width;
    r.y = i.y + (p.y - s.y / 2) * v.height;
    r.width = i.x + i.width + (p.x + s.x / 2) * v.width - r.x;
    r.height = i.y + i.height + (p.y + s.y / 2) * v.height - r.y;
    return r;
}

Rectf GUITexture::GetScreenRect(const Camera* camera)
{
    Rectf v;
    if (camera != nullptr)
        v = camera->GetScreenViewportRect();
    else
    {
        v = GetRenderManagerWindowRect();
        v.x = v.y = 0;
    }
    return CalculateScreenRect(v);
}

void GUITexture::Draw()
{
    Texture* texture = m_Texture;
    GfxDevice* device = GetGfxDevicePtr();
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCameraPtr() : nullptr;
    if (texture == nullptr || device == nullptr || camera == nullptr)
        return;
    const int limit = texture->HasMipMap() ? Texture::GetMasterTextureLimit() : 0;
    // The padding scale in the sheet depends on these values, so a texture resized behind this
    // object's back needs a new one.
    if (texture->GetDataWidth() != m_PrevTextureWidth || texture->GetDataHeight() != m_PrevTextureHeight ||
        limit != m_PrevTextureLimit || m_Sheet == nullptr)
    {
        CacheTextureSize(texture);
        RebuildPropertySheet();
    }
    Material* material = GetGUITextureMaterial();
    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    if (m_Sheet == nullptr || shader == nullptr || shader->GetParsedShader() == nullptr ||
        shader->GetParsedShader()->GetSubShaderCount() == 0)
        return;

    const Rectf v = camera->GetScreenViewportRect();
    // Must be made before the pixel matrix is loaded and live until the passes are drawn.
    SavedMatrices saved(*device);
    // The origin is 0, 0 because CalculateScreenRect leaves out the viewport's own position.
    LoadPixelMatrix(Rectf(0, 0, v.width, v.height), *device, true, false);
    const Rectf r = CalculateScreenRect(v);
    const ColorRGBA32 color = DeviceColor(m_Color.ToColorRGBA32());
    const int passCount = shader->GetParsedShader()->GetSubShader(0).GetValidPassCount();
    // Passes come from the first subshader and read this object's sheet, not the shared material's
    // properties.
    DrawChunkWithPasses(*device, r, texture->GetDataWidth(), texture->GetDataHeight(), Rectf(0, 0, 1, 1),
                        m_LeftBorder, m_RightBorder, m_TopBorder, m_BottomBorder, color, true, passCount,
                        [&](int pass) { return shader->SetPass(0, pass, m_Sheet); });
}

IMPLEMENT_CLASS_HAS_CLEANUP(GUITexture)
IMPLEMENT_OBJECT_SERIALIZE(GUITexture)

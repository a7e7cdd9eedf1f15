/*
 * Runs a camera's chain of post-processing callbacks and draws the full-screen quads that such
 * callbacks need. Prepare takes a temporary target for the camera to render into; DoRender then
 * passes the image from callback to callback, swapping two temporaries, and ends in the final
 * target. The blits share one sequence: make the target active, bind the source, switch the device
 * to unit-square matrices, then draw a quad for each pass. A texture's negative texel height marks
 * it as upside down, and both the chain and the blits act on that sign.
 */
#include "Runtime/Camera/ImageFilters.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

namespace
{
// Null until SetBuiltinShaderLookup is called, and GetBuiltinShaderByName answers null for as long
// as it is.
Shader* (*g_BuiltinShaderLookup)(const char*) = nullptr;

int MainTexID()
{
    // Interned on the first call and kept, so later blits skip the name lookup.
    static const int s_ID = FastPropertyName::Intern("_MainTex");
    return s_ID;
}

int BlurOffsetsID()
{
    static const int s_ID = FastPropertyName::Intern("_BlurOffsets");
    return s_ID;
}

// Prepare and DoRender both ask this first, so where render textures cannot be used the whole
// chain is skipped and no target is taken.
bool CanUseRenderTextures()
{
    return RenderTexture::IsEnabled() && GetGraphicsCaps().hasRenderToTexture;
}

// The sign of the texel height carries the orientation; a null source counts as upright.
bool IsFlipped(const Texture* texture)
{
    return texture != nullptr && texture->GetTexelSizeY() < 0.0f;
}

// The device's matrices while a blit draws in the unit square, and their return.
class FullScreenMatrices
{
public:
    // The initialisers copy the three matrices before the body replaces them, so the destructor
    // has the caller's values to put back.
    explicit FullScreenMatrices(GfxDevice& device)
        : m_Device(device),
          m_View(device.GetViewMatrix()),
          m_World(device.GetWorldMatrix()),
          m_Projection(device.GetProjectionMatrix())
    {
        Matrix4x4f ortho;
        // Maps x and y from 0..1 onto the whole target. The quads' depth of 0.1 lies well inside
        // the -1 to 100 range, so they are not clipped.
        ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        // The half-texel offset this device never asks for would shift the quad here.
        Matrix4x4f identity;
        identity.SetIdentity();
        device.SetProjectionMatrix(ortho);
        device.SetViewMatrix(identity.GetPtr());
        device.SetWorldMatrix(identity.GetPtr());
    }
    // Runs on every way out of a blit, including the one that logs an invalid pass.
    ~FullScreenMatrices()
    {
        m_Device.SetProjectionMatrix(m_Projection);
        m_Device.SetViewMatrix(m_View.GetPtr());
        m_Device.SetWorldMatrix(m_World.GetPtr());
    }
    // A copy would restore the same matrices a second time when it was destroyed.
    FullScreenMatrices(const FullScreenMatrices&) = delete;
    FullScreenMatrices& operator=(const FullScreenMatrices&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_View;
    Matrix4x4f m_World;
    Matrix4x4f m_Projection;
};

// Steps 1 and 2 of a blit: the target made active and the source bound as "_MainTex".
bool BeginBlit(Texture* source, RenderTexture* destination, Tolvu::Material& material)
{
    // Both blits call this before building FullScreenMatrices, so the matrices saved are those in
    // force after the target change. The target stays active when the blit is done.
    RenderTexture::SetActive(destination, -1);
    // A material without "_MainTex" is left untouched, yet the source still decides the
    // orientation returned below.
    if (source != nullptr && material.HasProperty(MainTexID()))
        material.SetTexture(MainTexID(), source);
    return IsFlipped(source);
}
}

// --- The chain ----------------------------------------------------------------------------------

void ImageFilters::AddImageFilter(const ImageFilter& filter)
{
    // Without an order callback an entry counts as order 0.
    const int order = filter.order != nullptr ? filter.order(filter.object) : 0;
    size_t at = 0;
    // Searches from the back for the last entry that may stand before the new one. With orders 0,
    // 5, 5, 10 and a new 5, the 10 is passed over, the second 5 matches at i = 3, and the filter
    // goes in at index 3. If no entry matches, it goes to the front.
    for (size_t i = m_Filters.size(); i > 0; --i)
    {
        const ImageFilter& entry = m_Filters[i - 1];
        // Orders are asked for again at each insertion and not stored, so a filter whose order
        // changes later keeps its place until it is removed and added again.
        const int entryOrder = entry.order != nullptr ? entry.order(entry.object) : 0;
        if (entryOrder <= order)
        {
            at = i;
            break;
        }
    }
    m_Filters.insert(m_Filters.begin() + std::ptrdiff_t(at), filter);
}

void ImageFilters::RemoveImageFilter(const ImageFilter& filter)
{
    m_Filters.erase(std::remove(m_Filters.begin(), m_Filters.end(), filter), m_Filters.end());
}

RenderTexture* ImageFilters::GetTemporaryTarget(bool depth)
{
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    if (pool == nullptr)
        return nullptr;
    RenderTexture* texture = pool->GetTempBuffer(-1, -1, depth ? 2 : 0, 0, false, false);
    GfxDevice* device = GetGfxDevicePtr();
    // On a device that does not flip render targets, a negative texel height would make IsFlipped
    // turn the image over, so the sign is made positive before the texture is used.
    if (texture != nullptr && device != nullptr && !device->IsRenderTargetFlipped() && texture->GetTexelSizeY() < 0.0f)
        texture->SetTexelSize(texture->GetTexelSizeX(), -texture->GetTexelSizeY());
    return texture;
}

void ImageFilters::Prepare(bool force)
{
    if (!CanUseRenderTextures())
        return;
    // With force, a target is taken even for an empty chain; DoRender, forced as well, then copies
    // from it.
    if (m_Filters.empty() && !force)
        return;
    // The old pointer is overwritten without a release, so each target taken here needs its
    // DoRender before the next Prepare.
    m_FirstTarget = GetTemporaryTarget(true);
}

void ImageFilters::DoRender(RenderTexture* finalTarget, bool force)
{
    if (!CanUseRenderTextures())
        return;
    GfxDevice* device = GetGfxDevicePtr();
    RenderTexture* source = m_FirstTarget;
    RenderTexture* spare = nullptr;
    RenderTexture* extra = nullptr;  // the one temporary taken here
    // The chain may change while it runs (a filter that disables itself): walk a copy.
    const std::vector<ImageFilter> filters = m_Filters;
    const size_t count = filters.size();
    // With three filters, first target A, extra temporary B and final target F, the passes are A
    // to B, B to A, A to F. A single filter draws from A straight to F and takes no second
    // temporary.
    for (size_t i = 0; i < count; ++i)
    {
        RenderTexture* destination;
        if (i + 1 == count)
            destination = finalTarget;
        else
        {
            // Taken only when a filter that is not the last needs somewhere to draw; afterwards
            // the previous source serves as the spare.
            if (spare == nullptr)
                spare = extra = GetTemporaryTarget(false);
            destination = spare;
        }
        const ImageFilter& filter = filters[i];
        if (filter.render != nullptr)
            filter.render(filter.object, source, destination);
        // This source becomes the spare and may be the next destination, so a negative height is
        // cleared before it is reused, as GetTemporaryTarget does for a new one.
        if (source != nullptr && device != nullptr && !device->IsRenderTargetFlipped() && source->GetTexelSizeY() < 0.0f)
            source->SetTexelSize(source->GetTexelSizeX(), -source->GetTexelSizeY());
        spare = source;
        source = destination;
    }
    // No callback has moved the image out of the first target, so a plain copy brings it to the
    // final one.
    if (force && count == 0)
        BlitCopy(m_FirstTarget, finalTarget);

    // The final target belongs to the camera; the two temporaries go back to the pool.
    if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
    {
        // Releasing waits until the loop is over, because both temporaries may be read or written
        // up to the last filter.
        if (m_FirstTarget != nullptr && m_FirstTarget != finalTarget)
            pool->ReleaseTempBuffer(m_FirstTarget);
        if (extra != nullptr && extra != finalTarget)
            pool->ReleaseTempBuffer(extra);
    }
    // Keeps GetFirstTarget from handing out a released texture and a second DoRender from
    // releasing it again.
    m_FirstTarget = nullptr;
}

// --- Blits ----------------------------------------------------------------------------------------

void ImageFilters::DrawFullScreenQuad(bool flipped)
{
    GfxDevice& device = GetGfxDevice();
    const float f = flipped ? 1.0f : 0.0f;
    device.ImmediateBegin(kPrimitiveQuads);
    device.ImmediateColor(1.0f, 1.0f, 1.0f, 1.0f);
    device.ImmediateTexCoordAll(0.0f, f);
    device.ImmediateVertex(0.0f, 0.0f, 0.1f);
    device.ImmediateTexCoordAll(0.0f, 1.0f - f);
    device.ImmediateVertex(0.0f, 1.0f, 0.1f);
    device.ImmediateTexCoordAll(1.0f, 1.0f - f);
    device.ImmediateVertex(1.0f, 1.0f, 0.1f);
    device.ImmediateTexCoordAll(1.0f, f);
    device.ImmediateVertex(1.0f, 0.0f, 0.1f);
    device.ImmediateEnd();
}

void ImageFilters::Blit(Texture* source, RenderTexture* destination, Tolvu::Material* material, int pass)
{
    GfxDevice* device = GetGfxDevicePtr();
    // Leaves before the active target is changed, so a blit without a material has no effect at
    // all.
    if (material == nullptr || device == nullptr)
        return;
    const bool flipped = BeginBlit(source, destination, *material);
    FullScreenMatrices matrices(*device);
    const int passCount = material->GetPassCount();
    if (pass == -1)
    {
        // Each pass draws its own quad over the result of the one before.
        for (int i = 0; i < passCount; ++i)
        {
            material->SetPass(i);
            DrawFullScreenQuad(flipped);
        }
    }
    else if (pass >= 0 && pass < passCount)
    {
        material->SetPass(pass);
        DrawFullScreenQuad(flipped);
    }
    else
    {
        // Reached for passes such as -2, or 3 of a material with passes 0 to 2. Nothing is drawn,
        // but the destination has already been made active.
        ErrorString("Invalid pass number for Graphics.Blit");
    }
}

void ImageFilters::BlitCopy(Texture* source, RenderTexture* destination)
{
    // While the copy shader is missing the material is null, and Blit returns without drawing.
    Blit(source, destination, GetBlitCopyMaterial(), -1);
}

void ImageFilters::BlitMultiTap(Texture* source, RenderTexture* destination, Tolvu::Material* material, int tapCount,
                                const Vector2f* offsets)
{
    GfxDevice* device = GetGfxDevicePtr();
    if (material == nullptr || device == nullptr)
        return;
    // With no taps, the offsets are not read below, so a null array is never followed.
    if (offsets == nullptr || tapCount < 0)
        tapCount = 0;
    const bool flipped = BeginBlit(source, destination, *material);
    FullScreenMatrices matrices(*device);
    // Offsets are counted in texels: for a source 256 wide, an offset of 2 moves u by 2/256 =
    // 0.0078125. A null or zero-sized source gives a step of 0, which puts all taps on the corner
    // itself.
    const float du = source != nullptr && source->GetDataWidth() > 0 ? 1.0f / float(source->GetDataWidth()) : 0.0f;
    const float dv = source != nullptr && source->GetDataHeight() > 0 ? 1.0f / float(source->GetDataHeight()) : 0.0f;
    const float f = flipped ? 1.0f : 0.0f;
    // In a flipped source v falls as the image rises, so the vertical offset changes sign too. At
    // height 128 an offset of 2 moves the bottom corner from 0 to 0.015625 upright, and from 1 to
    // 0.984375 flipped: both one way in the image.
    const float ySign = flipped ? -1.0f : 1.0f;
    // Each row is u, v, x, y, in the corner order of DrawFullScreenQuad.
    const float corners[4][4] = {{0, f, 0, 0}, {0, 1 - f, 0, 1}, {1, 1 - f, 1, 1}, {1, f, 1, 0}};
    const int passCount = material->GetPassCount();
    for (int pass = 0; pass < passCount; ++pass)
    {
        const Vector2f first = tapCount > 0 ? offsets[0] : Vector2f(0, 0);
        // Carries the first offset in texels, not scaled by du and dv, and the flip as 0 or 1 in
        // the last component. It is set ahead of SetPass so that the pass is set with the new
        // value in place.
        material->SetColor(BlurOffsetsID(), ColorRGBA(first.x, first.y, 0.0f, f));
        material->SetPass(pass);
        device->ImmediateBegin(kPrimitiveQuads);
        for (const float* corner : corners)
        {
            // Each tap fills one texture coordinate set, eight at most: of ten offsets, the last
            // two are ignored.
            for (int k = 0; k < tapCount && k < 8; ++k)
                device->ImmediateTexCoord(k, corner[0] + du * offsets[k].x, corner[1] + dv * offsets[k].y * ySign);
            device->ImmediateVertex(corner[2], corner[3], 0.1f);
        }
        device->ImmediateEnd();
    }
}

// --- Built-in shaders -----------------------------------------------------------------------------

void SetBuiltinShaderLookup(Shader* (*lookup)(const char* fileName))
{
    g_BuiltinShaderLookup = lookup;
}

Shader* GetBuiltinShaderByName(const char* fileName)
{
    if (g_BuiltinShaderLookup == nullptr)
    {
        // Callers such as GetBlitCopyMaterial ask again on each use while they have no material,
        // which would otherwise repeat the message for every blit.
        static bool s_Told = false;
        if (!s_Told)
        {
            s_Told = true;
            ErrorString("The built-in resources' shaders cannot be found: no lookup is installed");
        }
        return nullptr;
    }
    return g_BuiltinShaderLookup(fileName);
}

Tolvu::Material* GetBlitCopyMaterial()
{
    static PPtr<Tolvu::Material> s_Material;
    // Only a made material is kept. A missing shader is looked up again at the next call, so
    // copying starts to work once the lookup is installed.
    if (Tolvu::Material* material = s_Material)
        return material;
    Shader* shader = GetBuiltinShaderByName("Internal-BlitCopy.shader");
    if (shader == nullptr)
        return nullptr;
    Tolvu::Material* material = Tolvu::Material::CreateMaterial(*shader, 13);
    s_Material = material;
    return material;
}

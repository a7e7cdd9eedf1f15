/*
 * Manages textures that can be drawn into: a description of size and formats, and the device
 * surfaces made from it. Awake adjusts the description and enters the texture in a global list;
 * Create builds the colour and depth surfaces, usually on demand from SetActive. Release frees the
 * surfaces but keeps the description, so the texture can be created again. While surfaces exist,
 * most setters refuse to change the description, which keeps the two in step. g_Active names the
 * texture being drawn into, null for the screen.
 */
#include "Runtime/Graphics/RenderTexture.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Input/ScreenManager.h"
#include "Runtime/Serialize/SerializeMacros.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <vector>

namespace
{
// Not owned. The destructor and Release clear it when it names their texture, so it does not
// outlive the object.
RenderTexture* g_Active = nullptr;
bool g_RenderTexturesEnabled = true;

std::vector<RenderTexture*>& RenderTextureList()
{
    // Built on first call, so it does not depend on the order in which static objects of other
    // sources are initialised.
    static std::vector<RenderTexture*> s_List;
    return s_List;
}

bool IsPowerOfTwo(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

int NextPowerOfTwo(int value)
{
    int p = 1;
    // Stops at 2^30, as one more shift would not fit an int. Values of 1 or less give 1.
    while (p < value && p < (1 << 30))
        p <<= 1;
    return p;
}

// The nearer of the two surrounding powers of two; a tie goes up.
int NearestPowerOfTwo(int value)
{
    // For 100 the neighbours are 64 and 128, at distances 36 and 28, so 128 wins; 90 gives 64; 96
    // is a tie and gives 128.
    const int p = NextPowerOfTwo(value);
    return value - p / 2 < p - value ? p / 2 : p;
}

void WholeScreenViewport(int out[4])
{
    static bool s_Told = false;
    if (!s_Told)
    {
        s_Told = true;
        WarningString("No render loop in this build: the screen viewport covers the whole screen");
    }
    const ScreenManager* screen = GetScreenManagerPtr();
    int width = screen ? screen->GetWidth() : 0;
    int height = screen ? screen->GetHeight() : 0;
    // The surface keeps its portrait layout.
    const int orientation = screen ? screen->GetScreenOrientation() : kPortrait;
    // In landscape the screen's width and height are exchanged: 480 x 320 becomes a viewport of
    // 320 x 480.
    if (orientation == kLandscapeLeft || orientation == kLandscapeRight)
        std::swap(width, height);
    out[0] = 0;
    out[1] = 0;
    out[2] = width;
    out[3] = height;
}

ScreenViewportFunction g_ScreenViewport = &WholeScreenViewport;
}

void SetScreenViewportFunction(ScreenViewportFunction function)
{
    g_ScreenViewport = function ? function : &WholeScreenViewport;
}

// The name for a depth texture is reserved here, but Create uses it only when depth is drawn into
// a second texture. The texture is not in the global list until Awake.
RenderTexture::RenderTexture(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_Width(256), m_Height(256), m_ColorFormat(kRTFormatARGB32), m_DepthFormat(2),
      m_IsPowerOfTwo(false), m_IsCubemap(false), m_MipMap(false), m_DepthTextureID(CreateTextureName()),
      m_ColorSurface(nullptr), m_DepthSurface(nullptr), m_ColorSurfaceBytes(0), m_DepthSurfaceBytes(0),
      m_Listed(false), m_DepthIntoTexture(false)
{
    m_TextureSettings.m_WrapMode = GLTextureSettings::kWrapClamp;
}

RenderTexture::~RenderTexture()
{
    if (g_Active == this)
        g_Active = nullptr;
    DestroySurfaces();
    // A pointer left in the list would be followed by the next ReleaseAll.
    if (m_Listed)
    {
        std::vector<RenderTexture*>& list = RenderTextureList();
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

void RenderTexture::UpdateTexelSize()
{
    m_UVScaleX = m_UVScaleY = 1.0f;
    if (m_Width != 0 && m_Height != 0)
        SetTexelSize(1.0f / float(m_Width), 1.0f / float(m_Height));
}

// The order matters: sizes are raised to at least 1, then rounded, and only then does a cube map
// copy its width to its height, so both end equal. A power-of-two cube of 100 x 50 becomes 128 x
// 64 and then 128 x 128.
void RenderTexture::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    if (m_Width < 2)
        m_Width = 1;
    if (m_Height < 2)
        m_Height = 1;
    if (m_IsPowerOfTwo)
    {
        m_Width = NearestPowerOfTwo(m_Width);
        m_Height = NearestPowerOfTwo(m_Height);
    }
    if (IsDepthRTFormat(m_ColorFormat))
        m_MipMap = false;
    if (m_IsCubemap)
        m_Height = m_Width;
    if ((!m_IsPowerOfTwo && m_TextureSettings.m_WrapMode == GLTextureSettings::kWrapRepeat) ||
        IsDepthRTFormat(m_ColorFormat))
        m_TextureSettings.m_WrapMode = GLTextureSettings::kWrapClamp;
    // Awake may run more than once; the flag keeps the texture in the list a single time.
    if (!m_Listed)
    {
        RenderTextureList().push_back(this);
        m_Listed = true;
    }
    UpdateTexelSize();
}

bool RenderTexture::IsEnabled()
{
    // The device is tested first, so the capabilities are not consulted without one.
    return GetGfxDevicePtr() != nullptr && GetGraphicsCaps().hasRenderToTexture && g_RenderTexturesEnabled;
}

void RenderTexture::SetEnabled(bool enabled)
{
    if (!enabled)
        ReleaseAll();
    g_RenderTexturesEnabled = enabled;
}

void RenderTexture::ReleaseAll()
{
    // Drawing goes back to the screen first, so that the surfaces are not bound when they are
    // destroyed.
    SetActive(nullptr);
    // Release does not change the list, but a copy keeps this safe whatever it calls.
    const std::vector<RenderTexture*> list = RenderTextureList();
    for (RenderTexture* texture : list)
        texture->Release();
}

void RenderTexture::DestroySurfaces()
{
    GfxDevice* device = GetGfxDevicePtr();
    if (device)
    {
        device->DestroyRenderSurface(m_ColorSurface, m_ColorSurfaceBytes);
        device->DestroyRenderSurface(m_DepthSurface, m_DepthSurfaceBytes);
    }
    // Done even without a device, so no pointer to a surface is kept and a later call does not
    // destroy it again.
    m_ColorSurface = m_DepthSurface = nullptr;
    m_ColorSurfaceBytes = m_DepthSurfaceBytes = 0;
}

// Old surfaces go first, so calling this on a created texture rebuilds it, and a failed check
// leaves it with none. The sizes are checked again because the setters may have changed them since
// Awake.
bool RenderTexture::Create()
{
    if (!IsEnabled())
        return false;
    DestroySurfaces();

    if (m_IsPowerOfTwo && (!IsPowerOfTwo(m_Width) || !IsPowerOfTwo(m_Height)))
    {
        TOLVU_LOG("RenderTexture.Create failed: width or height is not a power of two", kError, GetInstanceID());
        return false;
    }
    if (m_Width <= 0 || m_Height <= 0)
    {
        TOLVU_LOG("RenderTexture.Create failed: width & height must be larger than 0", kError, GetInstanceID());
        return false;
    }
    if (m_IsCubemap && (!m_IsPowerOfTwo || m_Width != m_Height))
    {
        TOLVU_LOG(
            "RenderTexture.Create failed: cube maps must be power of two and width must match height", kError, GetInstanceID());
        return false;
    }
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int maxSize = caps.maxRenderTextureSize;
    // Either side above the device's limit cannot be drawn into, so either one shrinks it.
    if (m_Width > maxSize || m_Height > maxSize)
    {
        if (!m_IsPowerOfTwo)
        {
            TOLVU_LOG("RenderTexture.Create failed: requested size is too large.", kError, GetInstanceID());
            return false;
        }
        // The loop below never goes under 4, so with a limit of 3 or less it would not end.
        if (maxSize <= 3)
        {
            TOLVU_LOG("RenderTexture.Create failed: maxRenderTextureSize is too small", kError, GetInstanceID());
            return false;
        }
        // Both sides are halved together, down to 4: with a limit of 2048, 4096 x 1024 becomes
        // 2048 x 512. The smaller size replaces the requested one.
        while (m_Width > maxSize || m_Height > maxSize)
        {
            m_Width = std::max(m_Width / 2, 4);
            m_Height = std::max(m_Height / 2, 4);
        }
    }
    // The range is tested before the format is used as an index into the support table.
    if (m_ColorFormat < 0 || m_ColorFormat >= GraphicsCaps::kRenderTextureFormatCount ||
        !caps.supportsRenderTextureFormat[m_ColorFormat])
    {
        TOLVU_LOG("RenderTexture.Create failed: format unsupported.", kError, GetInstanceID());
        return false;
    }

    int colorTexture = 0;
    int depthTexture = 0;
    m_DepthIntoTexture = false;
    const bool depthColorFormat = IsDepthRTFormat(m_ColorFormat);
    // A depth format renders straight into the texture's own name, leaving colour with name 0.
    // Otherwise colour takes that name, and depth goes to the second texture if the device can
    // render to depth textures; cube maps get no depth format at all.
    if (depthColorFormat && caps.hasRenderToDepthTexture)
    {
        depthTexture = GetTextureID();
    }
    else
    {
        colorTexture = GetTextureID();
        if (!m_IsCubemap && m_DepthFormat != 0 && caps.hasRenderToDepthTexture && !caps.depthTexturesUnusable)
        {
            depthTexture = m_DepthTextureID;
            m_DepthIntoTexture = true;
        }
    }
    const int depthFormat = m_IsCubemap ? 0 : m_DepthFormat;

    GfxDevice& device = GetGfxDevice();
    m_ColorSurface = device.CreateRenderColorSurface(colorTexture, m_Width, m_Height, m_ColorFormat, m_IsPowerOfTwo,
                                                     m_IsCubemap, m_MipMap, m_ColorSurfaceBytes);
    m_DepthSurface = device.CreateRenderDepthSurface(depthTexture, m_Width, m_Height, depthFormat, m_IsPowerOfTwo,
                                                     m_ColorFormat == kRTFormatShadowMap, m_DepthSurfaceBytes);
    if (!IsCreated())
    {
        TOLVU_LOG("RenderTexture.Create failed", kError, GetInstanceID());
        return false;
    }
    // Needs m_DepthIntoTexture from above to know whether the depth texture wants the sampling
    // settings too. The texel size is then redone, since the size may have been halved.
    ApplySettings();
    UpdateTexelSize();
    return true;
}

void RenderTexture::Release()
{
    if (g_Active == this)
    {
        TOLVU_LOG("Releasing render texture that is set to be RenderTexture.active!", kError, GetInstanceID());
        g_Active = nullptr;
    }
    if (!IsCreated())
        return;
    DestroySurfaces();
}

void RenderTexture::ApplySettings()
{
    if (IsDepthRTFormat(m_ColorFormat) || m_DepthIntoTexture)
        m_TextureSettings.m_Aniso = 0;
    m_TextureSettings.Apply(GetTextureID(), GetDimension(), m_MipMap);
    if (m_DepthIntoTexture)
        m_TextureSettings.Apply(m_DepthTextureID, GetDimension(), m_MipMap);
}

// A null texture, disabled render textures or a failed Create all lead to the screen. Returns
// whether the target changed; rebinding the same surfaces, even with another cube face, returns
// false and leaves the viewport as it was.
bool RenderTexture::SetActive(RenderTexture* texture, int cubeFace, int flags)
{
    RenderTexture* target = nullptr;
    if (IsEnabled() && texture)
    {
        if (!texture->IsCreated())
            texture->Create();
        if (texture->IsCreated())
            target = texture;
    }
    GfxDevice* device = GetGfxDevicePtr();
    // IsEnabled is false without a device, so target is null here and the call just clears
    // g_Active.
    if (!device)
    {
        const bool changed = g_Active != target;
        g_Active = target;
        return changed;
    }
    // Read before SetRenderTargets replaces them, for the comparison after it.
    RenderSurfaceGLES* previousColor = device->GetActiveRenderColorSurface();
    RenderSurfaceGLES* previousDepth = device->GetActiveRenderDepthSurface();
    RenderSurfaceGLES* color = target ? target->m_ColorSurface : nullptr;
    RenderSurfaceGLES* depth = target ? target->m_DepthSurface : nullptr;
    device->SetRenderTargets(color, depth, cubeFace);
    if (color == previousColor && depth == previousDepth)
        return false;

    g_Active = target;
    if (!(flags & kFlagDontSetViewport))
    {
        if (target)
        {
            device->SetViewport(0, 0, target->m_Width, target->m_Height);
        }
        else
        {
            int viewport[4];
            g_ScreenViewport(viewport);
            device->SetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        }
    }
    device->SetRenderTargetFlipHint(target ? !device->UsesOpenGLTextureCoords() : false);
    return true;
}

RenderTexture* RenderTexture::GetActive()
{
    return g_Active;
}

void RenderTexture::SetActivePointer(RenderTexture* texture)
{
    // Changes the record alone: no surface is bound, created or given a viewport.
    g_Active = texture;
}

void RenderTexture::GrabPixels(int x, int y, int width, int height)
{
    if (!m_ColorSurface)
    {
        // A texture with depth but no colour surface has nowhere to put the pixels; one with
        // neither is created now.
        if (m_DepthSurface)
            return;
        Create();
        if (!m_ColorSurface)
            return;
    }
    // The part left of or below the origin is cut off: x = -10 with width 100 becomes x = 0 with
    // width 90. An area wholly outside ends at zero or less and is dropped further down.
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    width = std::min(width, m_Width);
    height = std::min(height, m_Height);
    if (width <= 0 || height <= 0)
        return;
    GetGfxDevice().GrabIntoRenderTexture(m_ColorSurface, m_DepthSurface, x, y, width, height);
}

// Refused once surfaces exist, as they would keep the old size. The rounding done in Awake is not
// repeated for a new value.
void RenderTexture::SetWidth(int width)
{
    if (IsCreated())
    {
        TOLVU_LOG("Resizing of render texture that is loaded not supported!", kError, GetInstanceID());
        return;
    }
    m_Width = width;
    UpdateTexelSize();
}

void RenderTexture::SetHeight(int height)
{
    if (IsCreated())
    {
        TOLVU_LOG("Resizing of render texture that is loaded not supported!", kError, GetInstanceID());
        return;
    }
    m_Height = height;
    UpdateTexelSize();
}

void RenderTexture::SetColorFormat(int format)
{
    if (IsCreated())
    {
        TOLVU_LOG("Changing format of render texture that is loaded not supported!", kError, GetInstanceID());
        return;
    }
    // 7: whatever is drawn into now.
    if (format == 7)
    {
        // Looked up at the time of the call, so m_ColorFormat holds a real format and does not
        // follow later target changes.
        const GfxDevice* device = GetGfxDevicePtr();
        format = device ? device->GetCurrentRenderTargetFormat() : kRTFormatARGB32;
    }
    m_ColorFormat = format;
    if (IsDepthRTFormat(format))
        m_TextureSettings.m_Aniso = 0;
}

void RenderTexture::SetDepthFormat(int format)
{
    if (IsCreated())
    {
        TOLVU_LOG("Setting depth of render texture that is loaded not supported!", kError, GetInstanceID());
        return;
    }
    m_DepthFormat = format;
}

void RenderTexture::SetMipMap(bool mipMap)
{
    // Tested before IsCreated, so setting the same value on a created texture logs no error.
    if (mipMap == m_MipMap)
        return;
    if (IsCreated())
    {
        TOLVU_LOG("Setting mipmap mode of render texture that is loaded not supported!", kError, GetInstanceID());
        return;
    }
    m_MipMap = mipMap && GetGraphicsCaps().hasRenderTextureMipGeneration;
}

void RenderTexture::SetIsCubemap(bool cubemap)
{
    if (IsCreated())
    {
        TOLVU_LOG("Setting cubemap mode of render texture that is loaded not supported!", kError, GetInstanceID());
        return;
    }
    m_IsCubemap = cubemap;
}

// Unlike the other setters, this one accepts a created texture and rebuilds its surfaces. The flag
// is stored first because Create reads it, and Create checks the sizes against it again.
void RenderTexture::SetIsPowerOfTwo(bool powerOfTwo)
{
    if (powerOfTwo == m_IsPowerOfTwo)
        return;
    m_IsPowerOfTwo = powerOfTwo;
    if (IsCreated())
    {
        Release();
        Create();
    }
}

IMPLEMENT_CLASS(RenderTexture)
IMPLEMENT_OBJECT_SERIALIZE(RenderTexture)

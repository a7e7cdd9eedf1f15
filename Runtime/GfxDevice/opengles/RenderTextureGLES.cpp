/*
 * Creates, binds and destroys the surfaces behind render textures, and copies the screen into
 * them. One framebuffer object, made on first need, serves every render texture: switching targets
 * changes its attachments, and passing neither colour nor depth returns to the framebuffer that
 * was bound when the device first asked. The current surfaces are remembered to skip repeated
 * switches, so a surface has to stop being current before its memory is freed. Creation reports a
 * byte count that the caller passes back on destruction, which keeps the statistics balanced.
 */
#include "Runtime/GfxDevice/GfxDevice.h"
#include "PlatformDependent/iPhonePlayer/GLESFunctions.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"

#include <GLES/gl.h>
#include <GLES/glext.h>

namespace
{
struct ColorFormatGLES
{
    GLenum format;
    GLenum type;
    int bytesPerTexel;
};

// By RenderTextureFormat; a zero format: no colour storage of that kind here.
bool GetColorFormatGLES(int format, ColorFormatGLES& out)
{
    switch (format)
    {
    case kRTFormatARGB32: out = {GL_RGBA, GL_UNSIGNED_BYTE, 4}; return true;
    case kRTFormatRGB565: out = {GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2}; return true;
    case kRTFormatARGB4444: out = {GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 2}; return true;
    case kRTFormatARGB1555: out = {GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 2}; return true;
    // Leaves out unwritten, so callers must check the result before reading it.
    default: return false;
    }
}

bool IsPowerOfTwoSize(int value)
{
    // A power of two has a single bit set, which value - 1 clears: 64 & 63 is 0, but 96 & 95 is
    // 64. Zero would pass the bit test, hence the first condition.
    return value > 0 && (value & (value - 1)) == 0;
}

// Stands in until a real resolve is installed. Returning false sends GrabIntoRenderTexture on to
// its plain copy, and the static flag limits the warning to the first grab.
bool NoMSAAResolve(unsigned, unsigned, unsigned, unsigned, unsigned)
{
    static bool s_Told = false;
    if (!s_Told)
    {
        s_Told = true;
        WarningString("The window surface installed no multisample resolve: grabs copy the screen");
    }
    return false;
}

ResolveMSAAFunction g_ResolveMSAA = &NoMSAAResolve;

bool SizeAllowed(int width, int height)
{
    return GetGraphicsCaps().npotRenderTextures != 0 || (IsPowerOfTwoSize(width) && IsPowerOfTwoSize(height));
}
}

// The render-target half of the device, kept apart from the state setters.
class RenderTargetsGLES
{
public:
    static int ScreenFramebuffer(GfxDevice& device)
    {
        // A negative value means not read yet. The first call must come while the window's
        // framebuffer is bound, because whatever is bound then is kept as the screen from there
        // on.
        if (device.m_ScreenFramebuffer < 0)
        {
            GLint bound = 0;
            device.m_GL.getIntegerv(GL_FRAMEBUFFER_BINDING_OES, &bound);
            device.m_ScreenFramebuffer = bound;
        }
        return device.m_ScreenFramebuffer;
    }

    static bool SetRenderTargets(GfxDevice& device, RenderSurfaceGLES* color, RenderSurfaceGLES* depth, int face,
                                 unsigned framebuffer)
    {
        // Returns false when nothing changes, which tells the caller that its cached state still
        // holds. The face is only compared and stored; it does not affect what gets attached.
        if (color == device.m_CurrentColorSurface && depth == device.m_CurrentDepthSurface &&
            face == device.m_CurrentFace)
            return false;
        const GLESFunctions& gl = device.m_GL;
        // Read before any binding below, so the first switch to a render texture still finds the
        // screen's framebuffer bound.
        const int screen = ScreenFramebuffer(device);
        ++device.m_Stats.stateChanges[GfxDeviceStats::kStateRenderTarget];

        if (color || depth)
        {
            gl.bindFramebuffer(GL_FRAMEBUFFER_OES, framebuffer);
            // An attachment point the new target leaves empty is cleared, so that nothing
            // of the previous render texture stays attached.
            if (color && color->textureID)
                gl.framebufferTexture2D(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D,
                                        GLuint(color->textureID), 0);
            else if (color && color->renderbuffer)
                gl.framebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES,
                                           color->renderbuffer);
            else
                gl.framebufferTexture2D(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, 0, 0);
            if (depth && depth->textureID)
                gl.framebufferTexture2D(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_TEXTURE_2D,
                                        GLuint(depth->textureID), 0);
            else
                gl.framebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES,
                                           depth ? depth->renderbuffer : 0);
        }
        else
        {
            // Surfaces are current only while the shared framebuffer object is bound, so these
            // calls empty that object. They must precede the bind, after which they would act on
            // the screen's framebuffer.
            if (device.m_CurrentColorSurface || device.m_CurrentDepthSurface)
            {
                gl.framebufferTexture2D(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, 0, 0);
                gl.framebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES, 0);
            }
            gl.bindFramebuffer(GL_FRAMEBUFFER_OES, GLuint(screen));
        }

        RenderSurfaceGLES* previous = device.m_CurrentColorSurface;
        // Mipmaps are built when a target is left, since only then is its level 0 finished. This
        // has to run before m_CurrentColorSurface is overwritten below.
        if (previous && previous->powerOfTwo && previous->mipmapped && previous->textureID && gl.generateMipmap)
        {
            device.SetTexture(0, unsigned(previous->textureID));
            gl.generateMipmap(GL_TEXTURE_2D);
        }

        device.m_CurrentColorSurface = color;
        device.m_CurrentDepthSurface = depth;
        device.m_CurrentFace = face;
        device.m_ActiveColorSurface = color;
        return true;
    }
};

RenderSurfaceGLES* GfxDevice::CreateRenderColorSurface(int textureID, int width, int height, int format,
                                                       bool powerOfTwo, bool cubeMap, bool mipmap, int& outBytes)
{
    // Set first so that every refusal reports zero bytes along with the null result.
    outBytes = 0;
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasRenderToTexture || !SizeAllowed(width, height) || cubeMap)
        return nullptr;
    // The range test must come first, as format indexes the support table.
    if (format < 0 || format >= GraphicsCaps::kRenderTextureFormatCount || !caps.supportsRenderTextureFormat[format])
        return nullptr;
    ColorFormatGLES glFormat;
    const bool depthFormat = IsDepthRTFormat(format);
    if (!depthFormat && !GetColorFormatGLES(format, glFormat))
        return nullptr;

    RenderSurfaceGLES* surface = new RenderSurfaceGLES{format, true};
    surface->textureID = textureID;
    surface->width = width;
    surface->height = height;
    surface->powerOfTwo = powerOfTwo;
    // Mipmaps need both the request and the capability; otherwise the surface is treated as having
    // level 0 only.
    surface->mipmapped = mipmap && caps.hasRenderTextureMipGeneration;
    // A depth format keeps its picture in the depth surface's texture.
    if (depthFormat)
        return surface;

    const GLESFunctions& gl = m_GL;
    SetTexture(0, unsigned(textureID));
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // A null pointer allocates the storage without filling it, so the contents are undefined until
    // something is drawn or copied there.
    gl.texImage2D(GL_TEXTURE_2D, 0, GLint(glFormat.format), width, height, 0, glFormat.format, glFormat.type, nullptr);
    outBytes = width * height * glFormat.bytesPerTexel;
    if (surface->mipmapped && gl.generateMipmap)
    {
        gl.generateMipmap(GL_TEXTURE_2D);
        // The smaller levels add 1/4 + 1/16 + ... of the base, close to a third: a 256x256 ARGB32
        // surface counts 262144 bytes plus 87381.
        outBytes += width * height * glFormat.bytesPerTexel / 3;
    }
    m_Stats.renderTextureBytes += outBytes;
    return surface;
}

RenderSurfaceGLES* GfxDevice::CreateRenderDepthSurface(int textureID, int width, int height, int depthFormat,
                                                       bool powerOfTwo, bool colorIsShadowMap, int& outBytes)
{
    (void)colorIsShadowMap;
    outBytes = 0;
    if (!GetGraphicsCaps().hasRenderToTexture || !SizeAllowed(width, height))
        return nullptr;

    RenderSurfaceGLES* surface = new RenderSurfaceGLES{depthFormat, false};
    surface->textureID = textureID;
    surface->width = width;
    surface->height = height;
    surface->powerOfTwo = powerOfTwo;

    const GLESFunctions& gl = m_GL;
    // A texture is used when the depth must be sampled later, and it is 16-bit whatever
    // depthFormat says. Without one, a renderbuffer is made; with depthFormat 0 as well, the
    // surface has no storage and attaches nothing.
    if (textureID != 0)
    {
        SetTexture(0, unsigned(textureID));
        gl.texImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16_OES, width, height, 0, GL_DEPTH_COMPONENT16_OES,
                      GL_UNSIGNED_BYTE, nullptr);
        outBytes = width * height * 2;
    }
    else if (depthFormat != 0)
    {
        GLuint renderbuffer = 0;
        gl.genRenderbuffers(1, &renderbuffer);
        gl.bindRenderbuffer(GL_RENDERBUFFER_OES, renderbuffer);
        const bool sixteenBit = depthFormat == 1;
        gl.renderbufferStorage(GL_RENDERBUFFER_OES, sixteenBit ? GL_DEPTH_COMPONENT16_OES : GL_DEPTH_COMPONENT24_OES,
                               width, height);
        surface->renderbuffer = renderbuffer;
        // A 24-bit depth value is counted as 4 bytes, so 100x100 gives 40000 bytes against 20000
        // for 16-bit.
        outBytes = width * height * (sixteenBit ? 2 : 4);
    }
    m_Stats.renderTextureBytes += outBytes;
    return surface;
}

// Takes the pointer by reference and nulls it, so a second call with the same variable does
// nothing. The surface owns its texture and renderbuffer, and bytes must be the count reported at
// creation.
void GfxDevice::DestroyRenderSurface(RenderSurfaceGLES*& surface, int bytes)
{
    if (!surface)
        return;
    if (surface->textureID != 0)
        DeleteTexture(unsigned(surface->textureID));
    // Losing either surface drops both and returns to the screen. This must come before the
    // delete, because SetRenderTargets still reads the current colour surface and would otherwise
    // leave a dangling pointer behind.
    if (surface == m_CurrentColorSurface || surface == m_CurrentDepthSurface)
    {
        WarningString("RenderTexture warning: Destroying active render texture. Switching to main context.");
        RenderTargetsGLES::SetRenderTargets(*this, nullptr, nullptr, -1,
                                            unsigned(RenderTargetsGLES::ScreenFramebuffer(*this)));
    }
    if (surface->renderbuffer != 0)
    {
        const GLuint renderbuffer = surface->renderbuffer;
        m_GL.deleteRenderbuffers(1, &renderbuffer);
    }
    delete surface;
    surface = nullptr;
    m_Stats.renderTextureBytes -= bytes;
    // The context stays the same: its framebuffer object is kept rather than made anew
    // for every destroyed surface.
    const unsigned framebuffer = m_State.framebufferObject;
    InvalidateState();
    m_State.framebufferObject = framebuffer;
}

void GfxDevice::SetRenderTargets(RenderSurfaceGLES* color, RenderSurfaceGLES* depth, int face)
{
    // The framebuffer object is created only when a surface is going to be attached; a switch to
    // the screen never makes one.
    const unsigned framebuffer = (color || depth) ? GetFramebufferObject() : m_State.framebufferObject;
    // The remembered blend state is dropped only after a real change of target; a repeated request
    // leaves it alone.
    if (RenderTargetsGLES::SetRenderTargets(*this, color, depth, face, framebuffer))
        m_State.blendState = nullptr;
}

RenderSurfaceGLES* GfxDevice::GetActiveRenderColorSurface() const
{
    return m_CurrentColorSurface;
}

RenderSurfaceGLES* GfxDevice::GetActiveRenderDepthSurface() const
{
    return m_CurrentDepthSurface;
}

int GfxDevice::GetCurrentRenderTargetFormat() const
{
    if (m_CurrentColorSurface)
        return m_CurrentColorSurface->format;
    // For the screen, the bound renderbuffer is asked for its internal format. If the entry point
    // is absent, format stays 0 and falls through to ARGB32, as does a value not listed below.
    GLint format = 0;
    if (m_GL.getRenderbufferParameteriv)
        m_GL.getRenderbufferParameteriv(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_INTERNAL_FORMAT_OES, &format);
    switch (format)
    {
    case GL_RGBA4_OES: return kRTFormatARGB4444;
    case GL_RGB5_A1_OES: return kRTFormatARGB1555;
    case GL_RGB565_OES: return kRTFormatRGB565;
    default: return kRTFormatARGB32;
    }
}

unsigned GfxDevice::GetFramebufferObject()
{
    // Zero means none made yet. If render-to-texture is not supported, zero is also what callers
    // get back.
    if (m_State.framebufferObject == 0 && GetGraphicsCaps().hasRenderToTexture)
    {
        GLuint framebuffer = 0;
        m_GL.genFramebuffers(1, &framebuffer);
        m_State.framebufferObject = framebuffer;
    }
    return m_State.framebufferObject;
}

void GfxDevice::GrabIntoRenderTexture(RenderSurfaceGLES* color, RenderSurfaceGLES* depth, int x, int y, int width,
                                      int height)
{
    if (!color)
        return;
    // A surface with a depth format has no colour texture to resolve into, so 0 is passed for it.
    const GLuint colorTexture = IsDepthRTFormat(color->format) ? 0 : GLuint(color->textureID);
    // A true result means the resolve has already filled the surfaces, so the copy below must not
    // run.
    if (g_ResolveMSAA(GetFramebufferObject(), colorTexture, color->renderbuffer,
                         depth ? GLuint(depth->textureID) : 0, depth ? depth->renderbuffer : 0))
        return;
    SetTexture(0, unsigned(color->textureID));
    m_GL.pixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Copies from the bound framebuffer into level 0, placing the corner x, y at texel 0, 0. The
    // texture must already have storage at least width by height, because this call only replaces
    // texels.
    m_GL.copyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
}

void SetResolveMSAAFunction(ResolveMSAAFunction function)
{
    g_ResolveMSAA = function ? function : &NoMSAAResolve;
}

// Produces the codes CreateRenderDepthSurface expects: 0 bits gives 0 for no depth, 16 gives 1,
// and 17 or 24 gives 2 for the 24-bit buffer.
int DepthBitsToDepthFormat(int bits)
{
    if (bits <= 0)
        return 0;
    return bits <= 16 ? 1 : 2;
}

bool CurrentTargetHasColor()
{
    const GfxDevice* device = GetGfxDevicePtr();
    const RenderSurfaceGLES* color = device ? device->GetActiveRenderColorSurface() : nullptr;
    // No device or no colour surface counts as having colour, as when drawing to the screen.
    return color == nullptr || (color->colorSurface && !IsDepthRTFormat(color->format));
}

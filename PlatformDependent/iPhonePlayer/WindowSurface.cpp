/*
 * Builds the player's window, OpenGL ES context and main surface, then presents, reads back and
 * tears down that surface. CreateWindowAndContext makes the context current and loads the GL
 * functions before CreateWindowSurface takes colour storage from the view's layer and
 * CreateSurfaceBuffers adds depth or multisample buffers. PresentSurface resolves a multisampled
 * frame, shows it and then adopts a changed sample count. The surface, context, view and extension
 * flags are shared by the whole file, so creation has to come before use, and the surface has to
 * go before its context.
 */
#include "PlatformDependent/iPhonePlayer/WindowSurface.h"
#include "Host/HostApplication.h"
#include "Host/HostGL.h"
#include "Host/HostWindow.h"
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include "PlatformDependent/iPhonePlayer/EAGLView.h"
#include "PlatformDependent/iPhonePlayer/EngineEntryPoints.h"
#include "PlatformDependent/iPhonePlayer/GLESFunctions.h"
#include "PlatformDependent/iPhonePlayer/PlatformHelpers.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "Runtime/Input/ScreenManager.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerHooks.h"

#include <GLES/glext.h>

#include <algorithm>
#include <cmath>

namespace
{
// The shell's window, context and view live until the shell tears them down.
HostWindow* g_Window = nullptr;
EAGLView* g_View = nullptr;
HostGLContext* g_Context = nullptr;
WindowSurface g_MainSurface = {};
// g_MainSurface exists even when it holds no GL objects, so this flag decides whether it may be
// presented or read back.
bool g_HasMainSurface = false;
float g_ContentScale = 1.0f;
// This flag and the next are filled in by CreateWindowSurface from the driver's extensions, and
// stay false until then.
bool g_HasDiscard = false;
bool g_HasMultisample = false;

const GLESFunctions& GL()
{
    return GetGLESFunctions();
}

// Passes on the name of the framebuffer that stands for the screen. It is a generated name and not
// 0, so this has to be called whenever drawing moves between the single-sample and the multisample
// framebuffer.
void SetDefaultFramebuffer(GLuint framebuffer)
{
    if (auto hook = GetPlayerLifecycleHooks().setDefaultFramebuffer)
        hook(framebuffer);
}

GLint GetInteger(GLenum name)
{
    // Stays 0 if GL writes nothing, for instance because the driver does not know the name.
    GLint value = 0;
    GL().getIntegerv(name, &value);
    return value;
}

const char* ExtensionString()
{
    const GLESFunctions& gl = GL();
    return gl.getString ? reinterpret_cast<const char*>(gl.getString(GL_EXTENSIONS)) : nullptr;
}

// Makes the shell's context current for the lifetime of the object and restores the
// one that was current before.
class ShellContextScope
{
public:
    ShellContextScope()
    {
        m_Backend = HostGetGLBackend();
        if (!m_Backend || !g_Context)
            return;
        m_Previous = m_Backend->GetCurrentContext();
        if (m_Previous != g_Context)
            m_Backend->MakeCurrent(g_Context);
    }
    ~ShellContextScope()
    {
        // Repeats the constructor's test, so a switch is undone only where one was made.
        if (m_Backend && g_Context && m_Previous != g_Context)
            m_Backend->MakeCurrent(m_Previous);
    }
    ShellContextScope(const ShellContextScope&) = delete;
    ShellContextScope& operator=(const ShellContextScope&) = delete;
    // False without a backend or a shell context; callers then return before making any GL call.
    bool IsCurrent() const { return m_Backend && g_Context; }

private:
    HostGLBackend* m_Backend = nullptr;
    HostGLContext* m_Previous = nullptr;
};

// The drawable shows the renderbuffer through the framebuffer it is attached to.
bool PresentRenderbuffer(WindowSurface& surface)
{
    HostGLDrawable* layer = g_View ? g_View->GetLayer() : nullptr;
    if (!layer)
        return false;
    const GLESFunctions& gl = GL();
    // The binding is put back whether or not the drawable took the frame.
    const GLint previous = GetInteger(GL_FRAMEBUFFER_BINDING_OES);
    gl.bindFramebuffer(GL_FRAMEBUFFER_OES, surface.framebuffer);
    const bool shown = layer->PresentBoundRenderbuffer();
    gl.bindFramebuffer(GL_FRAMEBUFFER_OES, GLuint(previous));
    return shown;
}

// Clearing the name makes a second call do nothing, which lets DestroySurfaceBuffers run on a
// surface whose buffers were never made.
void DeleteRenderbuffer(GLuint& name)
{
    if (name)
        GL().deleteRenderbuffers(1, &name);
    name = 0;
}

void DeleteFramebuffer(GLuint& name)
{
    if (name)
        GL().deleteFramebuffers(1, &name);
    name = 0;
}

// Leaves the read and draw bindings on two different framebuffers. Code that goes on to draw or
// read has to bind GL_FRAMEBUFFER_OES again, which sets both.
void ResolveInto(const WindowSurface& surface)
{
    const GLESFunctions& gl = GL();
    gl.bindFramebuffer(GL_READ_FRAMEBUFFER_APPLE, surface.msaaFramebuffer);
    gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER_APPLE, surface.framebuffer);
    gl.resolveMultisampleFramebuffer();
}
}

GfxDevice* EngineCreateWindow()
{
    HostWindow* window = nullptr;
    int width = 0, height = 0, api = 0;
    if (!CreateWindowAndContext(window, width, height, api))
        return nullptr;
    SetMainWindow(window);
    SetScreenSize(width, height);
    const ScreenRect rect = {0.0f, 0.0f, float(width), float(height)};
    ReportScreenWindowRect(rect, rect);
    // The window and surface already exist at this point, so a null device does not mean that
    // nothing was built; HasMainWindowSurface tells the two cases apart.
    if (api != 1)
        return nullptr;
    auto create = GetPlayerLifecycleHooks().createGLESGfxDevice;
    return create ? create() : nullptr;
}

bool HasMainWindowSurface()
{
    return g_HasMainSurface;
}

int EngineGetAntiAliasingSamples(int defaultSamples)
{
    if (!IsEngineInitialized())
        return defaultSamples;
    // A missing hook counts as 0 samples. Where multisampling is available, PresentSurface asks
    // again after every frame, so a changed quality level takes effect without a restart.
    auto quality = GetPlayerLifecycleHooks().getQualityAntiAliasing;
    return std::clamp(quality ? quality() : 0, 0, 4);
}

bool EngineHasGLExtension(const char* name)
{
    return HasGLExtension(name);
}

int EngineGetTargetResolution()
{
    auto resolution = GetPlayerLifecycleHooks().getTargetResolution;
    // Without a hook the answer is 0, which CreateWindowSurface takes as a wish for the screen's
    // full scale.
    return resolution ? resolution() : 0;
}

void EnginePresentFrame()
{
    // The phone kept this record beside the frame for its profiler; nothing reads it here.
    PlayerFrameTimings timings = GetPlayerFrameTimings();
    (void)timings;
    PresentMainSurface();
}

float GetContentScale()
{
    return g_ContentScale;
}

void SetContentScale(float scale)
{
    // The touch code multiplies touch locations by the same factor, so that they land in surface
    // pixels.
    g_ContentScale = scale;
    SetTouchContentScaleFactor(scale);
}

bool CreateWindowAndContext(HostWindow*& window, int& width, int& height, int& api)
{
    HostGLBackend* backend = HostGetGLBackend();
    if (!backend)
        return false;

    const HostScreenDescription screen = HostGetMainScreen();
    std::unique_ptr<HostWindow> newWindow = std::make_unique<HostWindow>();
    std::unique_ptr<EAGLView> view = std::make_unique<EAGLView>(screen.width, screen.height);
    newWindow->AddSubview(view.get());

    // A context left by an earlier attempt whose surface could not be made is used again here.
    if (!g_Context)
    {
        g_Context = backend->CreateContext(1);
        if (!g_Context)
            return false;
    }
    // The functions are loaded while the context is current. If either step fails the context is
    // destroyed, so that the next attempt starts with a new one.
    if (!backend->MakeCurrent(g_Context) || !LoadGLESFunctions())
    {
        backend->DestroyContext(g_Context);
        g_Context = nullptr;
        return false;
    }
    // Installed before the surface is built, because CreateWindowSurface asks HasGLExtension about
    // discarding and multisampling.
    SetGLExtensionStringSource(&ExtensionString);

    // The surface reads the layer through the view the shell keeps.
    g_View = view.get();
    // Before the engine is initialised this asks for 0 samples; PresentSurface moves to the
    // quality level's count later.
    if (!CreateWindowSurface(*view, GL_RGB565_OES, GL_DEPTH_COMPONENT16_OES, EngineGetAntiAliasingSamples(0),
                             g_MainSurface))
    {
        g_View = nullptr;
        return false;
    }
    g_HasMainSurface = true;
    GL().viewport(0, 0, g_MainSurface.width, g_MainSurface.height);

    // Ownership passes to the file-wide pointers only now that the surface exists. On the earlier
    // returns the unique pointers free the view and the window; after this,
    // DestroyWindowAndContext deletes them.
    view.release();
    g_Window = newWindow.release();
    HostMakeKeyAndVisible(g_Window);
    window = g_Window;
    width = g_MainSurface.width;
    height = g_MainSurface.height;
    api = backend->GetContextAPI(g_Context);
    return true;
}

bool CreateWindowSurface(EAGLView& view, GLenum colorFormat, GLenum depthFormat, int samples, WindowSurface& surface)
{
    const GLESFunctions& gl = GL();
    HostGLDrawable* layer = view.GetLayer();
    if (!layer)
        return false;

    // Sets every name to 0 without deleting anything, so the surface passed in must not still own
    // GL objects.
    surface = WindowSurface{};
    surface.colorFormat = colorFormat;
    surface.depthFormat = depthFormat;
    surface.samples = samples;

    layer->SetOpaque(true);
    layer->SetDrawableProperties(false, HostDrawableColorFormat::kRGB565);

    int width = int(std::lround(layer->GetWidth()));
    int height = int(std::lround(layer->GetHeight()));
    const int targetResolution = EngineGetTargetResolution();
    if (targetResolution == 0 || targetResolution == 2)
    {
        // Targets 0 and 2 use the full scale: a layer of 320 by 480 at scale 2 gives 640 by 960.
        // The view gets the factor before storage is taken from its layer below.
        const float scale = HostGetMainScreen().scale;
        view.SetContentScaleFactor(scale);
        width = int(std::lround(width * scale));
        height = int(std::lround(height * scale));
        SetContentScale(scale);
    }
    surface.width = width;
    surface.height = height;
    const GLint previousRenderbuffer = GetInteger(GL_RENDERBUFFER_BINDING_OES);

    gl.genRenderbuffers(1, &surface.colorBuffer);
    gl.bindRenderbuffer(GL_RENDERBUFFER_OES, surface.colorBuffer);
    if (!layer->AllocateStorageForBoundRenderbuffer())
    {
        // Without colour storage there is nothing to draw into, so the name is dropped and the
        // former binding comes back before the failure is returned.
        DeleteRenderbuffer(surface.colorBuffer);
        gl.bindRenderbuffer(GL_RENDERBUFFER_OES, GLuint(previousRenderbuffer));
        return false;
    }

    gl.genFramebuffers(1, &surface.framebuffer);
    gl.bindFramebuffer(GL_FRAMEBUFFER_OES, surface.framebuffer);
    SetDefaultFramebuffer(surface.framebuffer);
    gl.framebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, surface.colorBuffer);

    g_HasDiscard = HasGLExtension("GL_EXT_discard_framebuffer");
    g_HasMultisample = HasGLExtension("GL_APPLE_framebuffer_multisample");
    if (!g_HasMultisample)
    {
        if (surface.samples > 1)
            PlatformPrintf("Multisampling is not available (no GL_APPLE_framebuffer_multisample): "
                           "%d samples asked, none used\n", surface.samples);
        // A count of 0 makes CreateSurfaceBuffers take its single-sample branch, even when 4
        // samples were asked for.
        surface.samples = 0;
    }

    CreateSurfaceBuffers(surface);
    // CreateSurfaceBuffers can leave a depth or multisample renderbuffer bound, while the drawable
    // works with the colour buffer.
    gl.bindRenderbuffer(GL_RENDERBUFFER_OES, surface.colorBuffer);
    CheckGLError("CreateWindowSurface", 492);
    return true;
}

// Rebuilds the buffers that depend on the sample count and keeps the colour buffer and its
// framebuffer. The size, formats and sample count have to be set beforehand. On return the
// framebuffer to draw into is bound and has been passed to the hook.
void CreateSurfaceBuffers(WindowSurface& surface)
{
    const GLESFunctions& gl = GL();
    gl.bindRenderbuffer(GL_RENDERBUFFER_OES, surface.colorBuffer);
    // Bound before the old buffers go, because GL detaches a deleted renderbuffer only from the
    // bound framebuffer, and a single-sample depth buffer is attached to this one.
    gl.bindFramebuffer(GL_FRAMEBUFFER_OES, surface.framebuffer);
    SetDefaultFramebuffer(surface.framebuffer);
    DestroySurfaceBuffers(surface);
    gl.bindRenderbuffer(GL_RENDERBUFFER_OES, surface.colorBuffer);
    gl.bindFramebuffer(GL_FRAMEBUFFER_OES, surface.framebuffer);

    // Counts 0 and 1 draw straight into the main framebuffer, which already has its colour buffer
    // and lacks only depth.
    if (surface.samples < 2)
    {
        if (surface.depthFormat)
        {
            gl.genRenderbuffers(1, &surface.depthBuffer);
            gl.bindRenderbuffer(GL_RENDERBUFFER_OES, surface.depthBuffer);
            gl.renderbufferStorage(GL_RENDERBUFFER_OES, surface.depthFormat, surface.width, surface.height);
            gl.framebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES,
                                       surface.depthBuffer);
        }
        return;
    }

    gl.genRenderbuffers(1, &surface.msaaColorBuffer);
    gl.genFramebuffers(1, &surface.msaaFramebuffer);
    gl.bindFramebuffer(GL_FRAMEBUFFER_OES, surface.msaaFramebuffer);
    SetDefaultFramebuffer(surface.msaaFramebuffer);
    gl.bindRenderbuffer(GL_RENDERBUFFER_OES, surface.msaaColorBuffer);
    // Colour and depth must have the same sample count and size, or the multisample framebuffer
    // would be incomplete.
    gl.renderbufferStorageMultisample(GL_RENDERBUFFER_OES, surface.samples, surface.colorFormat, surface.width,
                                      surface.height);
    gl.framebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES,
                               surface.msaaColorBuffer);
    if (surface.depthFormat)
    {
        gl.genRenderbuffers(1, &surface.msaaDepthBuffer);
        gl.bindRenderbuffer(GL_RENDERBUFFER_OES, surface.msaaDepthBuffer);
        gl.renderbufferStorageMultisample(GL_RENDERBUFFER_OES, surface.samples, GL_DEPTH_COMPONENT16_OES,
                                          surface.width, surface.height);
        gl.framebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES,
                                   surface.msaaDepthBuffer);
    }
}

// Spares the colour buffer and main framebuffer, which last as long as the surface and are deleted
// by DestroyWindowSurface.
void DestroySurfaceBuffers(WindowSurface& surface)
{
    DeleteRenderbuffer(surface.depthBuffer);
    DeleteRenderbuffer(surface.msaaDepthBuffer);
    DeleteRenderbuffer(surface.msaaColorBuffer);
    DeleteFramebuffer(surface.msaaFramebuffer);
}

// Needs the shell's context. Without one it returns and leaves the names as they are.
void DestroyWindowSurface(WindowSurface& surface)
{
    ShellContextScope scope;
    if (!scope.IsCurrent())
        return;
    DeleteRenderbuffer(surface.colorBuffer);
    DeleteFramebuffer(surface.framebuffer);
    DestroySurfaceBuffers(surface);
}

void PresentSurface(WindowSurface& surface)
{
    ShellContextScope scope;
    if (!scope.IsCurrent())
        return;
    const GLESFunctions& gl = GL();
    const bool multisampled = surface.samples > 1 && g_HasMultisample;

    if (surface.samples != 0 && g_HasMultisample)
    {
        // The drawable shows the single-sample colour buffer, so the samples have to be merged
        // into it before they are discarded and before the frame is presented.
        ResolveInto(surface);
        CheckGLError("PresentSurface", 651);
    }
    if (g_HasDiscard)
    {
        GLenum attachments[3];
        GLsizei count = 0;
        // Once resolved, the multisample colour is no longer needed. Without multisampling the
        // colour attachment is the picture about to be shown, so it is left off the list.
        if (multisampled)
            attachments[count++] = GL_COLOR_ATTACHMENT0_OES;
        if (surface.depthFormat)
            attachments[count++] = GL_DEPTH_ATTACHMENT_OES;
        attachments[count++] = GL_STENCIL_ATTACHMENT_OES;
        // The resolve left the multisample framebuffer on the read binding, so the discard has to
        // name that target; otherwise it would hit the wrong framebuffer.
        gl.discardFramebuffer(multisampled ? GL_READ_FRAMEBUFFER_APPLE : GL_FRAMEBUFFER_OES, count, attachments);
    }

    CheckGLError("PresentSurface", 679);
    gl.bindRenderbuffer(GL_RENDERBUFFER_OES, surface.colorBuffer);
    if (!PresentRenderbuffer(surface))
        PlatformPrintf("Failed to %s. Called from %s\n", "swap renderbuffer", "PresentSurface");

    if (g_HasMultisample)
    {
        // The count changes only after the frame has been shown, when the old buffers' contents
        // are finished with. Going from 0 to 4 frees the single depth buffer and builds the
        // multisample set.
        const int samples = EngineGetAntiAliasingSamples(0);
        if (samples != surface.samples)
        {
            surface.samples = samples;
            CreateSurfaceBuffers(surface);
            gl.bindRenderbuffer(GL_RENDERBUFFER_OES, surface.colorBuffer);
        }
        if (surface.samples > 1)
        {
            // Resolving and presenting moved the binding to the main framebuffer. Without this the
            // next frame would be drawn there and then overwritten by the resolve.
            gl.bindFramebuffer(GL_FRAMEBUFFER_OES, surface.msaaFramebuffer);
            SetDefaultFramebuffer(surface.msaaFramebuffer);
        }
    }
}

void PresentMainSurface()
{
    if (g_HasMainSurface)
        PresentSurface(g_MainSurface);
}

// Resolves the main surface's multisample image into a caller's framebuffer after attaching the
// given targets; a nonzero texture name takes precedence over the renderbuffer. It works in
// whatever context is current and does not switch to the shell's. It returns false before touching
// any binding if there is nothing to resolve or if the target is one of the surface's own
// framebuffers.
bool TolvuResolveMSAA(GLuint framebuffer, GLuint colorTexture, GLuint colorBuffer, GLuint depthTexture,
                      GLuint depthBuffer)
{
    const WindowSurface& surface = g_MainSurface;
    if (!g_HasMultisample || surface.samples == 0 || framebuffer == surface.framebuffer ||
        framebuffer == surface.msaaFramebuffer)
        return false;
    const GLESFunctions& gl = GL();
    const GLint previous = GetInteger(GL_FRAMEBUFFER_BINDING_OES);
    gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER_APPLE, framebuffer);
    if (colorTexture)
        gl.framebufferTexture2D(GL_DRAW_FRAMEBUFFER_APPLE, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, colorTexture, 0);
    else
        gl.framebufferRenderbuffer(GL_DRAW_FRAMEBUFFER_APPLE, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES,
                                   colorBuffer);
    if (depthTexture)
        gl.framebufferTexture2D(GL_DRAW_FRAMEBUFFER_APPLE, GL_DEPTH_ATTACHMENT_OES, GL_TEXTURE_2D, depthTexture, 0);
    else
        gl.framebufferRenderbuffer(GL_DRAW_FRAMEBUFFER_APPLE, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES,
                                   depthBuffer);
    gl.bindFramebuffer(GL_READ_FRAMEBUFFER_APPLE, surface.msaaFramebuffer);
    gl.resolveMultisampleFramebuffer();
    // Binding this target sets read and draw together, which ends the split made above.
    gl.bindFramebuffer(GL_FRAMEBUFFER_OES, GLuint(previous));
    CheckGLError("TolvuResolveMSAA", 616);
    return true;
}

void CheckGLError(const char* label, int line)
{
    const GLESFunctions& gl = GL();
    if (!gl.getError)
        return;
    // GL holds an error until it is asked for, so the message can stem from any call since the
    // last check and not just from the labelled function.
    const GLenum error = gl.getError();
    if (error != GL_NO_ERROR)
        PlatformPrintf("OpenGLES error 0x%04X in %s:%i\n", unsigned(error), label, line);
}

WindowSurface& GetMainWindowSurface()
{
    return g_MainSurface;
}

bool IsMultisamplingAvailable()
{
    return g_HasMultisample;
}

bool IsFramebufferDiscardAvailable()
{
    return g_HasDiscard;
}

bool ReadMainSurfacePixels(std::vector<uint16_t>& pixels, int& width, int& height)
{
    if (!g_HasMainSurface)
        return false;
    ShellContextScope scope;
    if (!scope.IsCurrent())
        return false;
    const GLESFunctions& gl = GL();
    WindowSurface& surface = g_MainSurface;
    // Read before ResolveInto moves the binding, so that the caller's framebuffer can be restored
    // at the end.
    const GLint previous = GetInteger(GL_FRAMEBUFFER_BINDING_OES);
    if (surface.samples > 1 && g_HasMultisample)
        ResolveInto(surface);
    gl.bindFramebuffer(GL_FRAMEBUFFER_OES, surface.framebuffer);

    width = surface.width;
    height = surface.height;
    const size_t count = size_t(width) * size_t(height);
    pixels.resize(count);
    // Rows must be packed without gaps to fit the vector: with an alignment of 4, a row of 3
    // pixels at 2 bytes would take 8 bytes instead of 6.
    const GLint packAlignment = GetInteger(GL_PACK_ALIGNMENT);
    gl.pixelStorei(GL_PACK_ALIGNMENT, 1);
    // The driver may offer the buffer's own 16-bit form; RGBA bytes are always offered,
    // and their top bits are the 5-6-5 values the buffer holds.
    if (GetInteger(GL_IMPLEMENTATION_COLOR_READ_FORMAT_OES) == GL_RGB &&
        GetInteger(GL_IMPLEMENTATION_COLOR_READ_TYPE_OES) == GL_UNSIGNED_SHORT_5_6_5)
    {
        gl.readPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, pixels.data());
    }
    else
    {
        std::vector<uint8_t> rgba(count * 4);
        gl.readPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        for (size_t i = 0; i < count; ++i)
        {
            const uint8_t* p = &rgba[i * 4];
            // Keeps the top 5, 6 and 5 bits: red 255, green 128 and blue 8 give 31, 32 and 1,
            // which pack to 0xFC01. Alpha is dropped.
            pixels[i] = uint16_t(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3));
        }
    }
    gl.pixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    gl.bindFramebuffer(GL_FRAMEBUFFER_OES, GLuint(previous));

    // GL's rows start at the bottom.
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(pixels.begin() + size_t(top) * width, pixels.begin() + size_t(top + 1) * width,
                         pixels.begin() + size_t(bottom) * width);
    return true;
}

void DestroyWindowAndContext()
{
    // The surface's GL objects are deleted first, because that needs the context destroyed below.
    if (g_HasMainSurface)
        DestroyWindowSurface(g_MainSurface);
    g_HasMainSurface = false;
    g_MainSurface = WindowSurface{};
    if (HostGLBackend* backend = HostGetGLBackend(); backend && g_Context)
        backend->DestroyContext(g_Context);
    g_Context = nullptr;
    // Cleared only if it is still this window, so one that was set by other code stays in place.
    // The comparison has to come before the window is deleted.
    if (GetMainWindow() == g_Window)
        SetMainWindow(nullptr);
    if (HostGetKeyWindow() == g_Window)
        HostMakeKeyAndVisible(nullptr);
    // The view is unlinked before either object is deleted, so the window never holds a pointer to
    // a deleted view.
    if (g_Window && g_View)
        g_Window->RemoveSubview(g_View);
    delete g_View;
    delete g_Window;
    g_View = nullptr;
    g_Window = nullptr;
    g_ContentScale = 1.0f;
}

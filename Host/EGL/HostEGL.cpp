#include "Host/EGL/HostEGL.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES/gl.h>
#include <GLES/glext.h>

#include <algorithm>
#include <cstring>

// In address-sanitizer builds no shared library is ever unloaded. eglTerminate unloads the GL
// driver, and what the driver keeps for the process is then reported as leaked by a module
// with no name, which no suppression can name; kept loaded, its leaks carry the driver's name
// (Tests/Sanitizers/lsan.supp). Programs that open no GL display keep their own unloading.
#if defined(__SANITIZE_ADDRESS__)
#define TOLVU_HOST_KEEPS_LIBRARIES_LOADED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOLVU_HOST_KEEPS_LIBRARIES_LOADED 1
#endif
#endif
#if defined(TOLVU_HOST_KEEPS_LIBRARIES_LOADED)
#include <dlfcn.h>
extern "C" int dlclose(void*) noexcept
{
    return 0;
}
#endif

class HostGLContext
{
public:
    EGLContext context;
    int api;
};

namespace
{
template<class F>
F Proc(const char* name)
{
    return reinterpret_cast<F>(eglGetProcAddress(name));
}

bool HasExtension(const char* list, const char* name)
{
    if (!list)
        return false;
    const size_t length = std::strlen(name);
    for (const char* p = std::strstr(list, name); p; p = std::strstr(p + 1, name))
        if ((p == list || p[-1] == ' ') && (p[length] == ' ' || p[length] == '\0'))
            return true;
    return false;
}
}

HostEGLBackend::HostEGLBackend() = default;

HostEGLBackend::~HostEGLBackend()
{
    WaitForDisplay();
    if (!m_Display)
        return;
    EGLDisplay display = static_cast<EGLDisplay>(m_Display);
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    for (HostGLContext* context : m_Contexts)
    {
        eglDestroyContext(display, context->context);
        delete context;
    }
    eglTerminate(display);
}

bool HostEGLBackend::Initialize(std::string& error)
{
    WaitForDisplay();
    if (m_Display)
        return true;
    return OpenDisplay(error);
}

void HostEGLBackend::BeginInitialize()
{
    WaitForDisplay();
    if (m_Display)
        return;
    m_InitializeError.clear();
    m_Opener = std::thread([this] { OpenDisplay(m_InitializeError); });
}

const std::string& HostEGLBackend::GetInitializeError()
{
    WaitForDisplay();
    return m_InitializeError;
}

void HostEGLBackend::WaitForDisplay()
{
    if (m_Opener.joinable())
        m_Opener.join();
}

bool HostEGLBackend::OpenDisplay(std::string& error)
{
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless"))
    {
        error = "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)";
        return false;
    }
    auto getPlatformDisplay = Proc<PFNEGLGETPLATFORMDISPLAYEXTPROC>("eglGetPlatformDisplayEXT");
    if (!getPlatformDisplay)
    {
        error = "eglGetPlatformDisplayEXT is missing";
        return false;
    }
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor))
    {
        error = "the surfaceless EGL display could not be initialised";
        return false;
    }
    if (!eglBindAPI(EGL_OPENGL_ES_API))
    {
        eglTerminate(display);
        error = "EGL does not offer OpenGL ES";
        return false;
    }
    const EGLint attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(display, attributes, &config, 1, &count) || count < 1)
        config = nullptr;  // EGL_KHR_no_config_context: the context needs none without surfaces
    m_Display = display;
    m_Config = config;
    return true;
}

HostGLContext* HostEGLBackend::CreateContext(int apiVersion)
{
    WaitForDisplay();
    if (!m_Display)
        return nullptr;
    const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, apiVersion, EGL_NONE};
    EGLContext context = eglCreateContext(static_cast<EGLDisplay>(m_Display), static_cast<EGLConfig>(m_Config),
                                          EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT)
        return nullptr;
    HostGLContext* result = new HostGLContext{context, apiVersion};
    m_Contexts.push_back(result);
    return result;
}

void HostEGLBackend::DestroyContext(HostGLContext* context)
{
    WaitForDisplay();
    auto found = std::find(m_Contexts.begin(), m_Contexts.end(), context);
    if (found == m_Contexts.end())
        return;
    EGLDisplay display = static_cast<EGLDisplay>(m_Display);
    if (eglGetCurrentContext() == context->context)
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context->context);
    m_Contexts.erase(found);
    delete context;
}

bool HostEGLBackend::MakeCurrent(HostGLContext* context)
{
    WaitForDisplay();
    if (!m_Display)
        return false;
    if (context && std::find(m_Contexts.begin(), m_Contexts.end(), context) == m_Contexts.end())
        return false;
    return eglMakeCurrent(static_cast<EGLDisplay>(m_Display), EGL_NO_SURFACE, EGL_NO_SURFACE,
                          context ? context->context : EGL_NO_CONTEXT) == EGL_TRUE;
}

HostGLContext* HostEGLBackend::GetCurrentContext()
{
    WaitForDisplay();
    EGLContext current = eglGetCurrentContext();
    for (HostGLContext* context : m_Contexts)
        if (context->context == current)
            return context;
    return nullptr;
}

int HostEGLBackend::GetContextAPI(const HostGLContext* context)
{
    return context ? context->api : 0;
}

void* HostEGLBackend::GetProcAddress(const char* name)
{
    WaitForDisplay();
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

std::unique_ptr<HostGLDrawable> HostEGLBackend::CreateDrawable()
{
    return std::make_unique<HostOffscreenDrawable>();
}

bool HostOffscreenDrawable::AllocateStorageForBoundRenderbuffer()
{
    static auto storage = Proc<PFNGLRENDERBUFFERSTORAGEOESPROC>("glRenderbufferStorageOES");
    static auto parameter = Proc<PFNGLGETRENDERBUFFERPARAMETERIVOESPROC>("glGetRenderbufferParameterivOES");
    const int width = GetPixelWidth(), height = GetPixelHeight();
    if (!storage || !parameter || width <= 0 || height <= 0 || !eglGetCurrentContext())
        return false;
    GLint bound = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING_OES, &bound);
    if (bound == 0)
        return false;
    const GLenum format = GetColorFormat() == HostDrawableColorFormat::kRGB565 ? GL_RGB565_OES : GL_RGBA8_OES;
    storage(GL_RENDERBUFFER_OES, format, width, height);
    // Asked of the renderbuffer rather than of the error flag, which belongs to the
    // engine's own checks.
    GLint actualWidth = 0, actualHeight = 0;
    parameter(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_WIDTH_OES, &actualWidth);
    parameter(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_HEIGHT_OES, &actualHeight);
    return actualWidth == width && actualHeight == height;
}

// Without a swap nothing else ends the frame: a driver that defers its work (llvmpipe bins
// whole frames for its threads) would keep every frame's commands and the buffers they use,
// and one only flushed falls frames behind, to catch up in whichever frame next waits for
// it (a texture update, a read-back). So the present waits until the frame is drawn, as a
// swap waits for the frame before (waiting one frame later, on a fence, would make the
// driver allocate every frame).
bool HostOffscreenDrawable::PresentBoundRenderbuffer()
{
    if (eglGetCurrentContext())
        glFinish();
    return true;
}

bool HostReadBoundFramebufferRGBA(int width, int height, std::vector<unsigned char>& pixels)
{
    static auto status = Proc<PFNGLCHECKFRAMEBUFFERSTATUSOESPROC>("glCheckFramebufferStatusOES");
    if (width <= 0 || height <= 0 || !status || !eglGetCurrentContext())
        return false;
    if (status(GL_FRAMEBUFFER_OES) != GL_FRAMEBUFFER_COMPLETE_OES)
        return false;
    pixels.resize(size_t(width) * size_t(height) * 4);
    GLint alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    // GL's rows start at the bottom.
    const size_t row = size_t(width) * 4;
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(pixels.begin() + top * row, pixels.begin() + (top + 1) * row, pixels.begin() + bottom * row);
    return true;
}

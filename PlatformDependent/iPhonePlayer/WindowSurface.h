#pragma once
#include <GLES/gl.h>

#include <cstdint>
#include <vector>

class EAGLView;
class GfxDevice;
class HostWindow;

// The one full-screen OpenGL ES surface the player draws into: a framebuffer with a
// colour renderbuffer whose storage comes from the view's drawable, an optional depth
// buffer, and, when the driver has the multisample extension, a multisample framebuffer
// resolved into it once per frame.
struct WindowSurface
{
    GLenum colorFormat;  // always GL_RGB565_OES
    GLenum depthFormat;  // GL_DEPTH_COMPONENT16_OES, or 0 for none
    GLuint framebuffer;
    GLuint colorBuffer;
    GLuint depthBuffer;
    int samples;         // 0 or 1: no multisampling
    GLuint msaaFramebuffer;
    GLuint msaaColorBuffer;
    GLuint msaaDepthBuffer;
    int width;           // pixels
    int height;
};

// Called by the graphics device's initialisation: the window, the context and the main
// surface, then the device when the context is OpenGL ES 1 (null without one).
GfxDevice* EngineCreateWindow();
// Whether EngineCreateWindow made the main surface.
bool HasMainWindowSurface();
// Before the engine is initialised the default; afterwards the current quality level's
// anti-aliasing, clamped to 0..4.
int EngineGetAntiAliasingSamples(int defaultSamples);
bool EngineHasGLExtension(const char* name);
int EngineGetTargetResolution();
// Collects the previous frame's timings and presents the main surface.
void EnginePresentFrame();
float GetContentScale();
void SetContentScale(float scale);

bool CreateWindowAndContext(HostWindow*& window, int& width, int& height, int& api);
bool CreateWindowSurface(EAGLView& view, GLenum colorFormat, GLenum depthFormat, int samples, WindowSurface& surface);
void CreateSurfaceBuffers(WindowSurface& surface);
void DestroySurfaceBuffers(WindowSurface& surface);
void DestroyWindowSurface(WindowSurface& surface);
void PresentSurface(WindowSurface& surface);
void PresentMainSurface();
bool TolvuResolveMSAA(GLuint framebuffer, GLuint colorTexture, GLuint colorBuffer, GLuint depthTexture,
                      GLuint depthBuffer);
void CheckGLError(const char* label, int line);

WindowSurface& GetMainWindowSurface();
bool IsMultisamplingAvailable();
bool IsFramebufferDiscardAvailable();

// The main surface's pixels as the last frame left them (resolved when multisampled),
// RGB565, top row first. False without a surface.
bool ReadMainSurfacePixels(std::vector<uint16_t>& pixels, int& width, int& height);

// The shell's teardown: the main surface, the context, the view and the window.
void DestroyWindowAndContext();

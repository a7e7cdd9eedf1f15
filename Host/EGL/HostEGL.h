#pragma once
#include "Host/HostGL.h"

#include <string>
#include <thread>
#include <vector>

// OpenGL ES over EGL on Mesa's surfaceless platform: contexts that render only into
// framebuffer objects, with no window system at all. The drawables it makes keep their
// frames off screen; a window back-end derives its own to show them.
class HostEGLBackend : public HostGLBackend
{
public:
    HostEGLBackend();
    ~HostEGLBackend() override;
    HostEGLBackend(const HostEGLBackend&) = delete;
    HostEGLBackend& operator=(const HostEGLBackend&) = delete;

    // Opens the surfaceless display. False, with the reason in error, when EGL or the
    // platform is missing.
    bool Initialize(std::string& error);
    // The same on a thread of its own, so that the caller's start-up goes on while the GL
    // driver loads; the first call that needs the display waits for it, and a failure
    // leaves the back-end without a display (GetInitializeError says why).
    void BeginInitialize();
    const std::string& GetInitializeError();

    HostGLContext* CreateContext(int apiVersion) override;
    void DestroyContext(HostGLContext* context) override;
    bool MakeCurrent(HostGLContext* context) override;
    HostGLContext* GetCurrentContext() override;
    int GetContextAPI(const HostGLContext* context) override;
    void* GetProcAddress(const char* name) override;
    std::unique_ptr<HostGLDrawable> CreateDrawable() override;
    void WaitForBackgroundWork() override { WaitForDisplay(); }

private:
    bool OpenDisplay(std::string& error);
    // Joins the opening thread; only the thread that uses the back-end calls it.
    void WaitForDisplay();

    void* m_Display = nullptr;
    void* m_Config = nullptr;
    std::vector<HostGLContext*> m_Contexts;
    std::thread m_Opener;
    std::string m_InitializeError;
};

// A drawable whose frames stay in its renderbuffer. Presenting shows nothing; it hands the
// frame's commands to the driver as a swap would.
class HostOffscreenDrawable : public HostGLDrawable
{
public:
    bool AllocateStorageForBoundRenderbuffer() override;
    bool PresentBoundRenderbuffer() override;
};

// Reads the colour attachment of the bound framebuffer as rows of 8-bit RGBA, top row
// first. False when nothing is bound or the read failed.
bool HostReadBoundFramebufferRGBA(int width, int height, std::vector<unsigned char>& pixels);

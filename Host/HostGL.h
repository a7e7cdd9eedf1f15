#pragma once
#include <memory>

// OpenGL ES on this host, as far as the engine's window surface needs it: the main
// screen, rendering contexts, and the drawable behind a view drawn by OpenGL ES (the
// storage of its colour renderbuffer and the presentation of that renderbuffer). The
// back-end (EGL without a window surface, with or without a window that shows the
// frames) is installed by the program before the engine starts.

// The main screen: its size in points and its pixels per point.
struct HostScreenDescription
{
    float width;
    float height;
    float scale;
};
// 320 x 480 points at scale 1 until a back-end or a test sets another.
HostScreenDescription HostGetMainScreen();
void HostSetMainScreen(const HostScreenDescription& screen);

// A rendering context of the back-end; opaque to its users.
class HostGLContext;

enum class HostDrawableColorFormat
{
    kRGB565,
    kRGBA8
};

class HostGLDrawable
{
public:
    virtual ~HostGLDrawable() {}

    // Size in points (the view's bounds) and pixels per point.
    float GetWidth() const { return m_Width; }
    float GetHeight() const { return m_Height; }
    void SetBounds(float width, float height)
    {
        m_Width = width;
        m_Height = height;
    }
    float GetContentsScale() const { return m_ContentsScale; }
    void SetContentsScale(float scale) { m_ContentsScale = scale > 0.0f ? scale : 1.0f; }
    // The drawable's size in pixels: bounds times scale, each rounded.
    int GetPixelWidth() const;
    int GetPixelHeight() const;

    bool IsOpaque() const { return m_Opaque; }
    void SetOpaque(bool opaque) { m_Opaque = opaque; }
    // Whether the contents survive a present (the engine asks for no retained backing).
    bool GetRetainedBacking() const { return m_RetainedBacking; }
    HostDrawableColorFormat GetColorFormat() const { return m_ColorFormat; }
    void SetDrawableProperties(bool retainedBacking, HostDrawableColorFormat format)
    {
        m_RetainedBacking = retainedBacking;
        m_ColorFormat = format;
    }

    // Gives the renderbuffer bound on the current context storage of the drawable's
    // pixel size in its colour format. False when it cannot.
    virtual bool AllocateStorageForBoundRenderbuffer() = 0;
    // Shows the bound colour renderbuffer, read through the bound framebuffer. False
    // when it could not be shown.
    virtual bool PresentBoundRenderbuffer() = 0;

private:
    float m_Width = 0.0f;
    float m_Height = 0.0f;
    float m_ContentsScale = 1.0f;
    bool m_Opaque = false;
    bool m_RetainedBacking = true;
    HostDrawableColorFormat m_ColorFormat = HostDrawableColorFormat::kRGBA8;
};

class HostGLBackend
{
public:
    virtual ~HostGLBackend() {}
    // A context for OpenGL ES of the given major version; null when refused.
    virtual HostGLContext* CreateContext(int apiVersion) = 0;
    // A current context stops being current first.
    virtual void DestroyContext(HostGLContext* context) = 0;
    // Null leaves no context current. False when the context could not be made current.
    virtual bool MakeCurrent(HostGLContext* context) = 0;
    virtual HostGLContext* GetCurrentContext() = 0;
    // The major version of the context's API.
    virtual int GetContextAPI(const HostGLContext* context) = 0;
    // Any GL entry point, core or extension; null when unknown.
    virtual void* GetProcAddress(const char* name) = 0;
    virtual std::unique_ptr<HostGLDrawable> CreateDrawable() = 0;
    // Waits for what the back-end started in the background (loading its driver): the process
    // must not end, running the libraries' exit handlers, while another thread is inside them.
    virtual void WaitForBackgroundWork() {}
};

// Null until the program installs one; the engine cannot make a surface without it.
void HostSetGLBackend(HostGLBackend* backend);
HostGLBackend* HostGetGLBackend();

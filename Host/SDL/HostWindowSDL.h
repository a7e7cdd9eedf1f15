#pragma once
#include "Host/EGL/HostEGL.h"
#include "Host/HostApplication.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;
union SDL_Event;

// Takes the window's input in place of the host while set: touches (window points, phases
// as HostTouchRecordPhase), keys by the engine's key name, accelerometer samples and the
// keyboard focus. A recording player holds them for the frame it writes them down for.
class HostSDLInputSink
{
public:
    virtual ~HostSDLInputSink() {}
    virtual void Touch(uint64_t id, int phase, float x, float y, int tapCount) = 0;
    virtual void Key(const std::string& name, bool down) = 0;
    virtual void Accelerate(double x, double y, double z) = 0;
    virtual void Focus(bool gained) = 0;
};

// The windowed host: one SDL window the size of the main screen, which shows every
// presented frame, and an event loop that turns SDL's events into the host's:
// - the left mouse button and fingers become touch sets (a mouse double click is a
//   tap count of 2);
// - while the accelerometer has a delegate, it gets a sample at its update interval
//   from the arrow keys (each tilts the device half way to its side; none: lying flat);
// - losing and gaining the keyboard focus resign and reactivate the application, a
//   low-memory event is a memory warning, closing the window asks to terminate;
// - calls handed to the main thread and the host's run loop are served between events.
// Rendering stays on EGL's surfaceless platform; a present copies the frame into the
// window, so windowed and headless runs draw the same pixels.
class HostSDLWindow : public HostGLBackend
{
public:
    HostSDLWindow();
    ~HostSDLWindow() override;
    HostSDLWindow(const HostSDLWindow&) = delete;
    HostSDLWindow& operator=(const HostSDLWindow&) = delete;

    // Opens SDL's video, the EGL back-end and the window (the main screen's size in
    // points). False, with the reason in error, when there is no display.
    bool Open(const std::string& title, std::string& error);
    void Close();
    SDL_Window* GetSDLWindow() const { return m_Window; }

    // One turn of the event loop: waits at most timeoutSeconds for an event, then hands
    // everything that arrived to the delegate and the host. False once termination was
    // asked for (the window was closed).
    bool RunEvents(HostApplicationDelegate& delegate, double timeoutSeconds);
    bool IsTerminationRequested() const { return m_TerminationRequested; }
    // Handles one SDL event as the loop does (tests feed events here).
    void HandleEvent(HostApplicationDelegate& delegate, const SDL_Event& event);

    // Null: the window delivers its input itself (the default).
    void SetInputSink(HostSDLInputSink* sink) { m_Sink = sink; }

    // The accelerometer reading the keys give now.
    void GetTilt(double& x, double& y, double& z) const;
    // Frames shown in the window so far.
    uint64_t GetPresentedFrameCount() const { return m_PresentedFrames; }

    HostGLContext* CreateContext(int apiVersion) override;
    void DestroyContext(HostGLContext* context) override;
    bool MakeCurrent(HostGLContext* context) override;
    HostGLContext* GetCurrentContext() override;
    int GetContextAPI(const HostGLContext* context) override;
    void* GetProcAddress(const char* name) override;
    std::unique_ptr<HostGLDrawable> CreateDrawable() override;

    // Copies the frame (8-bit RGBA rows, top first) into the window.
    bool ShowFrame(const std::vector<unsigned char>& pixels, int width, int height);

private:
    struct Finger
    {
        int64_t id;
        float location[2];
        int tapCount;
    };

    void HandleMouse(const SDL_Event& event);
    void HandleFinger(const SDL_Event& event);
    void DeliverAccelerometerIfDue();
    void DeliverTouch(uint64_t id, int phase, float x, float y, float previousX, float previousY, int tapCount,
                      double timestamp);

    HostEGLBackend m_EGL;
    HostSDLInputSink* m_Sink = nullptr;
    SDL_Window* m_Window = nullptr;
    bool m_VideoStarted = false;
    bool m_TerminationRequested = false;
    uint64_t m_PresentedFrames = 0;
    // The mouse's touch while the left button is held.
    bool m_MouseDown = false;
    float m_MouseLocation[2] = {0.0f, 0.0f};
    int m_MouseTapCount = 0;
    std::vector<Finger> m_Fingers;
    bool m_Keys[4] = {false, false, false, false};  // left, right, up, down
    double m_NextSample = 0.0;
};

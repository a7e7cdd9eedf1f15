/*
 * Runs a window on SDL: events come in, and finished frames go out. Open starts SDL's video, then
 * EGL, then the window, and last the hooks that need the window; Close undoes the SDL part. Each
 * RunEvents turn passes SDL's events through HandleEvent, which offers them to the focused text
 * input first and then turns them into touches, keys or application calls, sent to the input sink
 * when one is set. For drawing, a WindowDrawable reads the bound framebuffer back into memory and
 * ShowFrame scales it onto the window's surface.
 */
#include "Host/SDL/HostWindowSDL.h"
#include "Host/HostAccelerometer.h"
#include "Host/HostClock.h"
#include "Host/HostKeys.h"
#include "Host/HostRunLoop.h"
#include "Host/HostTouches.h"
#include "Host/SDL/HostKeyboardSDL.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace
{
// Wakes the event loop when another thread hands the main thread a call.
Uint32 g_WakeEvent = Uint32(-1);

// Called from other threads; SDL_PushEvent may be used from any thread, and the pushed event ends
// a wait in RunEvents. The value -1 means no event type is registered, which is also what
// SDL_RegisterEvents answers when it has none left.
void WakeEventLoop()
{
    if (g_WakeEvent == Uint32(-1))
        return;
    SDL_Event event = {};
    event.type = g_WakeEvent;
    SDL_PushEvent(&event);
}

// The keys' samples keep to real time, also while a recording runs the game's clock virtually.
double Seconds()
{
    return double(HostMonotonicTime()) * 1e-9;
}

enum TouchPhaseNumber
{
    kBegan = 0,
    kMoved = 1,
    kEnded = 3
};

HostTouchPhase SetPhase(int phase)
{
    switch (phase)
    {
    case kBegan:
        return HostTouchPhase::kBegan;
    case kEnded:
        return HostTouchPhase::kEnded;
    // Any number other than began or ended counts as a move.
    default:
        return HostTouchPhase::kMoved;
    }
}

// A frame presented from the offscreen renderbuffer into the window.
class WindowDrawable : public HostOffscreenDrawable
{
public:
    explicit WindowDrawable(HostSDLWindow& window) : m_Window(window) {}
    bool PresentBoundRenderbuffer() override
    {
        const int width = GetPixelWidth(), height = GetPixelHeight();
        if (!HostReadBoundFramebufferRGBA(width, height, m_Pixels))
            return false;
        return m_Window.ShowFrame(m_Pixels, width, height);
    }

private:
    // A reference, so the window must outlive every drawable it made.
    HostSDLWindow& m_Window;
    std::vector<unsigned char> m_Pixels;
};
}

HostSDLWindow::HostSDLWindow() = default;

HostSDLWindow::~HostSDLWindow()
{
    Close();
}

bool HostSDLWindow::Open(const std::string& title, std::string& error)
{
    // Opening an open window changes nothing and succeeds, and the new title is not applied.
    if (m_Window)
        return true;
    // The frames reach the window through the engine's own GL context: the window surface
    // must not be given a GL context of SDL's, which would contest the drawable (an X error
    // at the first present under Xvfb).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    {
        error = std::string("SDL could not open the display: ") + SDL_GetError();
        return false;
    }
    // Set before the steps that can still fail, so that Close on their error paths shuts the
    // subsystems down again.
    m_VideoStarted = true;
    if (!m_EGL.Initialize(error))
    {
        Close();
        return false;
    }
    const HostScreenDescription screen = HostGetMainScreen();
    m_Window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                int(std::lround(screen.width)), int(std::lround(screen.height)), SDL_WINDOW_SHOWN);
    if (!m_Window)
    {
        // The error text is taken before Close, whose own SDL calls could replace it.
        error = std::string("SDL could not create the window: ") + SDL_GetError();
        Close();
        return false;
    }
    // The event type is registered once for the process, and a window opened later uses the same
    // one. It has to be known before the wake hook below is set.
    if (g_WakeEvent == Uint32(-1))
        g_WakeEvent = SDL_RegisterEvents(1);
    HostSetMainThreadWake(&WakeEventLoop);
    HostInstallSDLTextInput();
    m_TerminationRequested = false;
    m_NextSample = Seconds();
    return true;
}

void HostSDLWindow::Close()
{
    // The hooks are installed only after the window exists, so m_Window stands for them too: a
    // Close after a failed Open skips this part. Both blocks clear their marker, which lets the
    // destructor call Close again after an explicit one.
    if (m_Window)
    {
        HostUninstallSDLTextInput();
        HostSetMainThreadWake(nullptr);
        SDL_DestroyWindow(m_Window);
        m_Window = nullptr;
    }
    if (m_VideoStarted)
    {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        m_VideoStarted = false;
    }
}

bool HostSDLWindow::RunEvents(HostApplicationDelegate& delegate, double timeoutSeconds)
{
    // Samples are due at their own times; the wait never passes the next one.
    if (HostAccelerometerGetDelegate() && HostAccelerometerGetUpdateInterval() > 0.0)
        timeoutSeconds = std::min(timeoutSeconds, std::max(0.0, m_NextSample - Seconds()));
    SDL_Event event;
    // Calls already queued skip the wait, and one that arrives during it ends it through the wake
    // event. The timeout is rounded up: with 16.2 ms left the wait is 17 ms, where 16 would wake
    // the loop before the sample is due.
    if (!HostHasMainThreadCalls() && SDL_WaitEventTimeout(&event, int(std::ceil(timeoutSeconds * 1000.0))))
        HandleEvent(delegate, event);
    while (SDL_PollEvent(&event))
        HandleEvent(delegate, event);
    // Comes after the queue is drained, so the sample already reflects arrow keys that went down
    // or up in this turn.
    DeliverAccelerometerIfDue();
    HostRunLoopRunDue();
    HostRunMainThreadCalls(0.0);
    return !m_TerminationRequested;
}

void HostSDLWindow::HandleEvent(HostApplicationDelegate& delegate, const SDL_Event& event)
{
    // Wake events only carry the signal; the calls themselves wait in the host's queue. They are
    // served before the text input sees the event.
    if (event.type == g_WakeEvent)
    {
        HostRunMainThreadCalls(0.0);
        return;
    }
    // While an input has the focus, key events end here and change neither the tilt keys nor the
    // engine's key state.
    if (HostHandleSDLTextInputEvent(event))
        return;
    switch (event.type)
    {
    case SDL_QUIT:
        m_TerminationRequested = true;
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE)
            m_TerminationRequested = true;
        else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
        {
            // With a sink set, the application does not hear of the focus change from here;
            // passing it on is up to the sink.
            if (m_Sink)
                m_Sink->Focus(false);
            else
                delegate.ApplicationWillResignActive();
        }
        else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
        {
            if (m_Sink)
                m_Sink->Focus(true);
            else
                delegate.ApplicationDidBecomeActive();
        }
        break;
    case SDL_APP_LOWMEMORY:
        delegate.ApplicationDidReceiveMemoryWarning();
        break;
    case SDL_APP_DIDENTERBACKGROUND:
        delegate.ApplicationDidEnterBackground();
        break;
    case SDL_APP_WILLENTERFOREGROUND:
        delegate.ApplicationWillEnterForeground();
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
        HandleMouse(event);
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
        HandleFinger(event);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    {
        const bool down = event.type == SDL_KEYDOWN;
        switch (event.key.keysym.sym)
        {
        case SDLK_LEFT:
            m_Keys[0] = down;
            break;
        case SDLK_RIGHT:
            m_Keys[1] = down;
            break;
        case SDLK_UP:
            m_Keys[2] = down;
            break;
        case SDLK_DOWN:
            m_Keys[3] = down;
            break;
        default:
            break;
        }
        // Every key also reaches the engine's key state by its name, which SDL's names match
        // once lowered ("Escape", "Left Shift"); a held key's repeats are no new presses.
        if (event.key.repeat == 0)
        {
            std::string name = SDL_GetKeyName(event.key.keysym.sym);
            // The lambda takes an unsigned char because tolower is undefined for negative values,
            // which a plain char can hold in a name outside ASCII.
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return char(std::tolower(c)); });
            // SDL answers an empty string for a key it has no name for; such a key is not
            // reported.
            if (name.empty())
                break;
            if (m_Sink)
                m_Sink->Key(name, down);
            else
                HostDeliverKey(name.c_str(), down);
        }
        break;
    }
    default:
        break;
    }
}

void HostSDLWindow::HandleMouse(const SDL_Event& event)
{
    // Fingers arrive as finger events; SDL's mouse copies of them are not a second touch.
    static const uint64_t kMouseTouch = 1;
    // SDL stamps events in milliseconds; touches carry seconds.
    const double timestamp = event.common.timestamp / 1000.0;
    if (event.type == SDL_MOUSEMOTION)
    {
        if (event.motion.which == SDL_TOUCH_MOUSEID || !m_MouseDown)
            return;
        const float x = float(event.motion.x), y = float(event.motion.y);
        // Delivered before the stored location changes, so the touch carries both ends of the
        // step: pressed at (10, 20) and moved to (13, 20), it reports (10, 20) as previous, and
        // (13, 20) becomes the previous point of the next event.
        DeliverTouch(kMouseTouch, kMoved, x, y, m_MouseLocation[0], m_MouseLocation[1], m_MouseTapCount, timestamp);
        m_MouseLocation[0] = x;
        m_MouseLocation[1] = y;
        return;
    }
    if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT)
        return;
    const float x = float(event.button.x), y = float(event.button.y);
    if (event.type == SDL_MOUSEBUTTONDOWN)
    {
        if (m_MouseDown)
            return;
        m_MouseDown = true;
        // SDL counts the clicks, 2 for a double click; the lower bound keeps a count of 0 from
        // reaching the host. Moves and the release reuse the count of the press.
        m_MouseTapCount = std::max<int>(1, event.button.clicks);
        m_MouseLocation[0] = x;
        m_MouseLocation[1] = y;
        DeliverTouch(kMouseTouch, kBegan, x, y, x, y, m_MouseTapCount, timestamp);
        return;
    }
    // A release whose press was not taken here ends no touch.
    if (!m_MouseDown)
        return;
    m_MouseDown = false;
    DeliverTouch(kMouseTouch, kEnded, x, y, m_MouseLocation[0], m_MouseLocation[1], m_MouseTapCount, timestamp);
}

void HostSDLWindow::HandleFinger(const SDL_Event& event)
{
    int width = 0, height = 0;
    SDL_GetWindowSize(m_Window, &width, &height);
    // SDL gives finger positions as fractions of the window, so 0.25 in a window 480 wide becomes
    // 120.
    const float x = event.tfinger.x * float(width), y = event.tfinger.y * float(height);
    const double timestamp = event.common.timestamp / 1000.0;
    // Finger identities start above the mouse's touch.
    const uint64_t id = uint64_t(event.tfinger.fingerId) + 2;
    auto finger = std::find_if(m_Fingers.begin(), m_Fingers.end(),
                               [&](const Finger& f) { return f.id == event.tfinger.fingerId; });
    if (event.type == SDL_FINGERDOWN)
    {
        // A second press of a finger already down is dropped, which keeps each finger in the list
        // once. Moves and releases of an unknown finger are dropped further down.
        if (finger != m_Fingers.end())
            return;
        m_Fingers.push_back(Finger{event.tfinger.fingerId, {x, y}, 1});
        DeliverTouch(id, kBegan, x, y, x, y, 1, timestamp);
        return;
    }
    if (finger == m_Fingers.end())
        return;
    const float previousX = finger->location[0], previousY = finger->location[1];
    const int tapCount = finger->tapCount;
    if (event.type == SDL_FINGERMOTION)
    {
        finger->location[0] = x;
        finger->location[1] = y;
        DeliverTouch(id, kMoved, x, y, previousX, previousY, tapCount, timestamp);
        return;
    }
    // The ended finger must still be in m_Fingers here, because DeliverTouch builds the event's
    // full touch set from that list.
    DeliverTouch(id, kEnded, x, y, previousX, previousY, tapCount, timestamp);
    // Looked up afresh by its SDL identity, so the erase does not depend on an iterator taken
    // before the delivery.
    m_Fingers.erase(std::find_if(m_Fingers.begin(), m_Fingers.end(),
                                 [&](const Finger& f) { return f.id == event.tfinger.fingerId; }));
}

void HostSDLWindow::DeliverTouch(uint64_t id, int phase, float x, float y, float previousX, float previousY,
                                 int tapCount, double timestamp)
{
    if (m_Sink)
    {
        // The sink gets neither the previous location nor the timestamp nor the set of other
        // touches.
        m_Sink->Touch(id, phase, x, y, tapCount);
        return;
    }
    const HostTouch touch = {id, phase, {x, y}, {previousX, previousY}, tapCount, timestamp};
    // Every touch the event still knows, the one of this event included.
    std::vector<uint64_t> all;
    // On release m_MouseDown is already false, so the id brings the mouse's touch back in.
    // Releasing the button while SDL finger 5 is down gives the set {1, 7}.
    if (m_MouseDown || id == 1)
        all.push_back(1);
    for (const Finger& finger : m_Fingers)
        all.push_back(uint64_t(finger.id) + 2);
    HostDeliverTouches(HostGetKeyWindow(), SetPhase(phase), std::span<const HostTouch>(&touch, 1), all);
}

// Opposite keys cancel out, and z completes the vector to length 1. No key gives (0, 0, -1); right
// alone gives x = 0.5 and z = -0.866; right and up together give 0.5, 0.5 and -0.707.
void HostSDLWindow::GetTilt(double& x, double& y, double& z) const
{
    x = (m_Keys[1] ? 0.5 : 0.0) - (m_Keys[0] ? 0.5 : 0.0);
    y = (m_Keys[2] ? 0.5 : 0.0) - (m_Keys[3] ? 0.5 : 0.0);
    z = -std::sqrt(std::max(0.0, 1.0 - x * x - y * y));
}

// Delivers at most one sample per call. With an interval of 0.1 and a sample due at 5.0, a call at
// 5.02 sets the next to 5.1, which keeps the rhythm; a call at 5.35 sets it to 5.35, so the missed
// samples are dropped.
void HostSDLWindow::DeliverAccelerometerIfDue()
{
    const double interval = HostAccelerometerGetUpdateInterval();
    if (!HostAccelerometerGetDelegate() || interval <= 0.0)
        return;
    const double now = Seconds();
    if (now < m_NextSample)
        return;
    double x, y, z;
    GetTilt(x, y, z);
    if (m_Sink)
        m_Sink->Accelerate(x, y, z);
    else
        HostAccelerometerDeliver(x, y, z, now);
    // A loop that fell behind skips the samples it missed rather than bursting them.
    m_NextSample = std::max(m_NextSample + interval, now);
}

bool HostSDLWindow::ShowFrame(const std::vector<unsigned char>& pixels, int width, int height)
{
    // Four bytes a pixel: a 480 by 320 frame needs 614400 bytes. A shorter buffer is refused,
    // since the blit would read past its end.
    if (!m_Window || pixels.size() < size_t(width) * size_t(height) * 4)
        return false;
    // This surface belongs to the window and must not be freed here. It is fetched for each frame
    // because SDL invalidates it when the window's size changes.
    SDL_Surface* target = SDL_GetWindowSurface(m_Window);
    // The frame surface borrows the pixels without copying them, so it must be freed before the
    // vector changes or goes away. The cast only satisfies SDL's signature; the blit reads from
    // it.
    SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<unsigned char*>(pixels.data()), width, height,
                                                            32, width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!target || !frame)
    {
        // Either surface may be the missing one; SDL_FreeSurface accepts null.
        SDL_FreeSurface(frame);
        return false;
    }
    // The blit stretches the frame to the whole window, so their sizes may differ. The window is
    // updated only if the blit succeeded, and only a frame that passed both steps is counted.
    const bool shown = SDL_BlitScaled(frame, nullptr, target, nullptr) == 0 && SDL_UpdateWindowSurface(m_Window) == 0;
    SDL_FreeSurface(frame);
    if (shown)
        ++m_PresentedFrames;
    return shown;
}

// Contexts belong to the EGL back-end, which Open initializes; this and the next five methods only
// forward to it.
HostGLContext* HostSDLWindow::CreateContext(int apiVersion)
{
    return m_EGL.CreateContext(apiVersion);
}

void HostSDLWindow::DestroyContext(HostGLContext* context)
{
    m_EGL.DestroyContext(context);
}

bool HostSDLWindow::MakeCurrent(HostGLContext* context)
{
    return m_EGL.MakeCurrent(context);
}

HostGLContext* HostSDLWindow::GetCurrentContext()
{
    return m_EGL.GetCurrentContext();
}

int HostSDLWindow::GetContextAPI(const HostGLContext* context)
{
    return m_EGL.GetContextAPI(context);
}

void* HostSDLWindow::GetProcAddress(const char* name)
{
    return m_EGL.GetProcAddress(name);
}

std::unique_ptr<HostGLDrawable> HostSDLWindow::CreateDrawable()
{
    return std::make_unique<WindowDrawable>(*this);
}

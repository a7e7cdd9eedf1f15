#pragma once
#include "Host/HostWindow.h"

// The phase of a touch set, as the window back-end reports it.
enum class HostTouchPhase
{
    kBegan,
    kMoved,
    kEnded,
    kCancelled
};

// A view that takes the touches landing on it, the way a view laid over the game view
// kept the phone's touches from reaching the game. The engine lays only whole-window
// views over its game (a movie, the view that cancels it), so a touch view takes every
// touch while it is the topmost one in its window.
class HostTouchView : public HostView
{
public:
    explicit HostTouchView(void* native = nullptr);
    virtual ~HostTouchView();
    HostTouchView(const HostTouchView&) = delete;
    HostTouchView& operator=(const HostTouchView&) = delete;

    // May remove the view from its window, or end the view's owner: the dispatch does
    // not touch the view after this returns.
    virtual void HandleTouches(HostTouchPhase phase) {}
};

// The window back-end's first stop for each touch set: the topmost touch view of the
// window takes it; failing one, a movie that the host shows full screen outside the
// window swallows it. True when the set was taken: the engine's touch entry points
// must then not see it.
bool HostDispatchTouchesToViews(HostWindow& window, HostTouchPhase phase);

/*
 * Offers each touch set to the overlays first, then passes what they decline to the one registered
 * receiver, through the callback its phase selects.
 */
#include "Host/HostTouches.h"
#include "Host/HostMoviePlayer.h"

namespace
{
HostTouchReceiver* g_Receiver = nullptr;  // main thread only
}

void HostSetTouchReceiver(HostTouchReceiver* receiver)
{
    // Borrowed, not owned: the receiver must be replaced or cleared here before it is destroyed.
    g_Receiver = receiver;
}

HostTouchReceiver* HostGetTouchReceiver()
{
    return g_Receiver;
}

bool HostDeliverTouches(HostWindow* window, HostTouchPhase phase, std::span<const HostTouch> touches,
                        std::span<const uint64_t> allTouches)
{
    if (window ? HostDispatchTouchesToViews(*window, phase) : HostMovieIsShownFullScreen())
        return true;
    // A set can arrive before a receiver is registered or after it is removed.
    if (!g_Receiver)
        return false;
    switch (phase)
    {
    case HostTouchPhase::kBegan:
        g_Receiver->TouchesBegan(touches, allTouches);
        break;
    case HostTouchPhase::kMoved:
        g_Receiver->TouchesMoved(touches, allTouches);
        break;
    case HostTouchPhase::kEnded:
        g_Receiver->TouchesEnded(touches, allTouches);
        break;
    case HostTouchPhase::kCancelled:
        g_Receiver->TouchesCancelled(touches, allTouches);
        break;
    }
    return true;
}

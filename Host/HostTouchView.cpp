/*
 * Hands touches to the last touch view among the window's subviews; without one, they count as
 * taken while a movie is shown full screen. Touch views join the set when constructed and leave it
 * when destroyed, and the cast in HostDispatchTouchesToViews depends on that.
 */
#include "Host/HostTouchView.h"
#include "Host/HostMoviePlayer.h"

#include <mutex>
#include <unordered_set>

namespace
{
// HostView has no virtual functions, so the live touch views are known by address.
std::mutex g_Mutex;
std::unordered_set<const HostView*> g_TouchViews;
}

HostTouchView::HostTouchView(void* native) : HostView(HostLayerKind::kPlain, native)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_TouchViews.insert(this);
}

HostTouchView::~HostTouchView()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_TouchViews.erase(this);
}

bool HostDispatchTouchesToViews(HostWindow& window, HostTouchPhase phase)
{
    HostTouchView* target = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_Mutex);
        const auto& views = window.GetSubviews();
        for (auto it = views.rbegin(); it != views.rend() && !target; ++it)
            if (g_TouchViews.count(*it))
                target = static_cast<HostTouchView*>(*it);
    }
    if (target)
    {
        // Called after the lock is released, so the handler may create or destroy touch views.
        target->HandleTouches(phase);
        return true;
    }
    return HostMovieIsShownFullScreen();
}

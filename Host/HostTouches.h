#pragma once
#include "Host/HostTouchView.h"

#include <cstdint>
#include <span>

// One touch of a touch set, as the window back-end or an input script reports it.
// A touch's phase, numbered as the phone's touch records number it.
enum HostTouchRecordPhase : int32_t
{
    kHostTouchBegan = 0,
    kHostTouchMoved = 1,
    kHostTouchStationary = 2,
    kHostTouchEnded = 3,
    kHostTouchCancelled = 4
};

struct HostTouch
{
    uint64_t id;                 // the touch's identity while the finger is down; never 0
    int32_t phase;               // HostTouchRecordPhase
    float location[2];           // points in the window, origin at the top left
    float previousLocation[2];   // where the previous event of this touch was
    int32_t tapCount;
    double timestamp;            // seconds
};

// The view that takes the touches no overlay took: the game's drawing view.
class HostTouchReceiver
{
public:
    virtual ~HostTouchReceiver() {}
    // touches: the touches of this set; allTouches: every touch the event still knows.
    virtual void TouchesBegan(std::span<const HostTouch> touches, std::span<const uint64_t> allTouches) = 0;
    virtual void TouchesMoved(std::span<const HostTouch> touches, std::span<const uint64_t> allTouches) = 0;
    virtual void TouchesEnded(std::span<const HostTouch> touches, std::span<const uint64_t> allTouches) = 0;
    virtual void TouchesCancelled(std::span<const HostTouch> touches, std::span<const uint64_t> allTouches) = 0;
};

// Null removes the receiver.
void HostSetTouchReceiver(HostTouchReceiver* receiver);
HostTouchReceiver* HostGetTouchReceiver();

// A back-end's delivery of one touch set: the window's overlays first (a touch view, a
// full-screen movie: HostDispatchTouchesToViews), else the receiver. Without a window
// only a full-screen movie stands over the game. False when nothing took the set.
bool HostDeliverTouches(HostWindow* window, HostTouchPhase phase, std::span<const HostTouch> touches,
                        std::span<const uint64_t> allTouches);

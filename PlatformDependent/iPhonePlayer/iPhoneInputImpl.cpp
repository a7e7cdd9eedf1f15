/*
 * Turns the host's touches, acceleration samples and keys into the input state that the engine
 * reads frame by frame. ProcessTouches collects events in a fixed set of slots stamped with
 * g_InputFrame. BeginInputFrame then settles the slots, raises the counter and derives mouse state
 * and GUI events from them, so the touch queries look for the stamp g_InputFrame - 1.
 * InitializePlatformInput has to run first, as it sets the counter and empties the slots.
 */
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "Host/HostDevice.h"
#include "Host/HostKeys.h"
#include "Host/HostWindow.h"
#include "PlatformDependent/iPhonePlayer/PlatformHelpers.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/ScreenManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>
#include <vector>

namespace
{
// A touch identity of 0 marks a free slot.
TouchSlot g_Slots[kTouchSlotCount];
uint32_t g_InputFrame = 0;

std::vector<AccelerationEvent> g_AccelerationEvents;
float g_Acceleration[3] = {0.0f, 0.0f, 0.0f};
// Negative until the first sample arrives, which therefore gets a time step of 0.
double g_LastAccelerationTimestamp = -1.0;
uint32_t g_LastAccelerationFrame = 0;

float g_ContentScale = 1.0f;

// Mouse emulation state.
float g_PreviousMousePosition[2] = {0.0f, 0.0f};
int g_PreviousHeldTouchCount = 0;
bool g_ReportedMouseButton[2] = {false, false};

GUIEventQueueFunction g_GUIEventQueue = nullptr;

// A hardware key by the engine's name for it; names the engine has no key for are dropped.
void HandleHostKey(const char* name, bool down)
{
    InputManager* input = GetInputManagerPtr();
    const int code = StringToKey(name);
    if (input != nullptr && code != kNoKey)
        input->SetKeyState(code, down);
}

bool IsFinished(int phase)
{
    return phase == kTouchEnded || phase == kTouchCancelled;
}

bool IsEndPending(const TouchSlot& slot)
{
    return slot.pendingPhase == kTouchEnded || slot.pendingPhase == kTouchCancelled;
}

bool IsActiveThisFrame(const TouchSlot& slot)
{
    // The identity test matters right after start-up, when the counter is 1 and the empty slots'
    // stamp of 0 equals 1 - 1.
    return slot.touch != 0 && slot.frameStamp == g_InputFrame - 1;
}

// Leaves the timestamp alone, because ProcessTouch measures the next time step from the touch's
// previous event.
void ResetTouch(TouchSlot& slot, int phase)
{
    slot.deltaPosition[0] = 0.0f;
    slot.deltaPosition[1] = 0.0f;
    slot.deltaTime = 0.0f;
    slot.tapCount = 0;
    slot.phase = phase;
    slot.pendingPhase = 0;
}

// The screen manager exists from program load; before that, the device's start state.
void GetScreen(int& width, int& height, int& orientation)
{
    if (const ScreenManager* screen = GetScreenManagerPtr())
    {
        width = screen->GetWidth();
        height = screen->GetHeight();
        orientation = screen->GetScreenOrientation();
        return;
    }
    width = 320;
    height = 480;
    orientation = kPortrait;
}

TouchSlot* FindLiveSlot(PlatformTouchID id)
{
    for (TouchSlot& slot : g_Slots)
    {
        if (slot.touch != id)
            continue;
        // A slot last updated in an earlier frame is live unless its end is waiting; one updated
        // in this frame must not have finished either. An identity that ends and begins again
        // within a frame therefore gets a second slot, and the first can still show its end.
        const bool live = slot.frameStamp < g_InputFrame ? !IsEndPending(slot)
                                                          : !IsFinished(slot.phase) && !IsEndPending(slot);
        if (live)
            return &slot;
    }
    return nullptr;
}

TouchSlot* TakeFreeSlot(const PlatformTouch& t)
{
    for (TouchSlot& slot : g_Slots)
    {
        if (slot.touch != 0)
            continue;
        slot.touch = t.id;
        // A fresh slot measures time from this touch, never from the slot's last user
        // (which matters when the host reports a touch whose beginning was lost).
        slot.timestamp = t.timestamp;
        return &slot;
    }
    return nullptr;
}

void ToScreen(const float location[2], float result[2])
{
    // Scaled first, because the transform mirrors against the screen size in pixels.
    TransformTouchPosition(location[0] * g_ContentScale, location[1] * g_ContentScale, result);
}

void ProcessTouch(const PlatformTouch& t)
{
    const uint32_t frame = g_InputFrame;
    TouchSlot* slot = FindLiveSlot(t.id);
    if (!slot)
        slot = TakeFreeSlot(t);
    if (!slot)
        return; // every slot holds a finger

    const int phase = t.phase;
    // The first event of a touch in a frame restarts the sums, and later ones add to them. A move
    // replaces only the stationary phase, so a beginning in the same frame stays visible.
    if (phase == kTouchBegan)
    {
        slot->timestamp = t.timestamp;
        ResetTouch(*slot, kTouchBegan);
    }
    else if (slot->frameStamp < frame)
        ResetTouch(*slot, phase);
    else if (IsFinished(phase))
    {
        // A touch that began in this frame is shown as began first; its end waits a frame.
        if (slot->phase == kTouchBegan)
            slot->pendingPhase = phase;
        else
            slot->phase = phase;
    }
    else if (phase == kTouchMoved && slot->phase == kTouchStationary)
        slot->phase = kTouchMoved;

    float previous[2];
    ToScreen(t.location, slot->position);
    ToScreen(t.previousLocation, previous);
    slot->deltaPosition[0] += slot->position[0] - previous[0];
    slot->deltaPosition[1] += slot->position[1] - previous[1];
    slot->tapCount = t.tapCount;

    // Steps add up over the frame: after an event at 1.00, events at 1.02 and 1.05 give 0.02 +
    // 0.03 = 0.05. An event with an earlier time adds nothing.
    const double dt = t.timestamp - slot->timestamp;
    if (dt >= 0.0)
        slot->deltaTime += float(dt);
    // Marks the slot as updated, which keeps BeginInputFrame from turning it stationary.
    slot->frameStamp = frame;
    slot->timestamp = std::max(t.timestamp, 0.0);
    slot->deltaTime = std::max(slot->deltaTime, 0.0f);
}

bool IsValidHostTouch(const PlatformTouch& t)
{
    // Identity 0 would match a free slot in FindLiveSlot.
    if (t.id == 0)
    {
        ErrorString("Touch without an identity ignored");
        return false;
    }
    if (t.phase < kTouchBegan || t.phase > kTouchCancelled)
    {
        ErrorString(Format("Touch with unknown phase %d ignored", int(t.phase)));
        return false;
    }
    return true;
}

InputEvent MakeEmulatedMouseEvent(const InputManager& input)
{
    int width, height, orientation;
    GetScreen(width, height, orientation);

    InputEvent event;
    event.mousePosition[0] = input.GetMousePosition(0);
    // The mouse position counts from the bottom and the event from the top: 300 on a screen 480
    // high becomes 180.
    event.mousePosition[1] = float(height) - input.GetMousePosition(1);
    event.pressure = 1.0f;
    event.clickCount = 1;
    const int held = GetHeldTouchCount();
    for (int i = 0; i < held; ++i)
    {
        Touch touch;
        if (GetTouch(i, touch))
            event.clickCount = std::max(event.clickCount, touch.tapCount);
    }
    return event;
}

void QueueGUIEvent(const InputEvent& event)
{
    if (g_GUIEventQueue)
        g_GUIEventQueue(event);
}

void EmulateMouseFromTouches()
{
    InputManager* input = GetInputManagerPtr();
    if (!input)
        return;

    // One finger holds mouse button 0, two hold 0 and 1, three or more hold 0, 1 and 2.
    for (int b = 0; b < 3; ++b)
    {
        if (GetHeldTouchCount() > b)
            input->SetKeyState(kMouseButton0 + b, true);
        else if (g_PreviousHeldTouchCount > b)
            input->SetKeyState(kMouseButton0 + b, false);
    }
    g_PreviousHeldTouchCount = GetHeldTouchCount();

    // Active touches include those that end in this frame, so the mouse still moves to the place
    // of release while its button goes up.
    const int active = GetActiveTouchCount();
    if (active != 0)
    {
        float sum[2] = {0.0f, 0.0f};
        for (int i = 0; i < active; ++i)
        {
            Touch touch;
            if (GetTouch(i, touch))
            {
                sum[0] += touch.position[0];
                sum[1] += touch.position[1];
            }
        }
        const float inverse = 1.0f / float(active);
        const float centroid[2] = {sum[0] * inverse, sum[1] * inverse};
        input->SetMousePosition(centroid[0], centroid[1]);
        // Measured from the last centroid, so a finger that joins or leaves moves the mouse too:
        // touches at x 100 and 200 give 150, and when only the one at 200 is left the delta is 50.
        input->SetMouseDelta(centroid[0] - g_PreviousMousePosition[0], centroid[1] - g_PreviousMousePosition[1],
                             0.0f);
        g_PreviousMousePosition[0] = centroid[0];
        g_PreviousMousePosition[1] = centroid[1];
    }

    const float dx = input->GetMouseDelta(0), dy = input->GetMouseDelta(1), dw = input->GetMouseDelta(2);
    // The sum is a squared length, so movements of up to about 0.001 pixels are ignored.
    if (dx * dx + dy * dy + dw * dw > 1e-6f)
    {
        InputEvent event = MakeEmulatedMouseEvent(*input);
        event.type = InputEvent::kMouseMove;
        event.button = 0;
        if (input->GetKey(kMouseButton0))
            event.type = InputEvent::kMouseDrag;
        // Tested last so that button 1 wins: a drag with two fingers is reported as button 1,
        // although button 0 is held as well.
        if (input->GetKey(kMouseButton0 + 1))
        {
            event.type = InputEvent::kMouseDrag;
            event.button = 1;
        }
        QueueGUIEvent(event);
    }

    for (int b = 0; b < 2; ++b)
    {
        // Comparing with the last reported state gives one down event and one up event per press,
        // however many frames it lasts. Button 2 sets its key but sends no down or up event.
        const bool pressed = input->GetKey(kMouseButton0 + b);
        if (pressed == g_ReportedMouseButton[b])
            continue;
        InputEvent event = MakeEmulatedMouseEvent(*input);
        event.type = pressed ? InputEvent::kMouseDown : InputEvent::kMouseUp;
        event.button = b;
        QueueGUIEvent(event);
        g_ReportedMouseButton[b] = pressed;
    }
}
}

void InitializePlatformInput()
{
    // Starting at 1 makes the empty slots, stamped 0, count as older than the current frame.
    g_InputFrame = 1;
    ResetTouchSlots();
    ClearAccelerationEvents();
    // Start-up finds these at their load values; restoring them makes a restart clean.
    g_LastAccelerationTimestamp = -1.0;
    g_LastAccelerationFrame = 0;
    g_PreviousMousePosition[0] = g_PreviousMousePosition[1] = 0.0f;
    g_PreviousHeldTouchCount = 0;
    g_ReportedMouseButton[0] = g_ReportedMouseButton[1] = false;
    HostSetKeyHandler(&HandleHostKey);
}

void ShutdownPlatformInput()
{
    HostSetKeyHandler(nullptr);
    ResetTouchSlots();
    ClearAccelerationEvents();
    StopDeviceOrientationNotifications();
}

void ResumePlatformInput()
{
}

void ResetPlatformInput()
{
}

void ResetTouchSlots()
{
    for (int i = 0; i < kTouchSlotCount; ++i)
    {
        TouchSlot& slot = g_Slots[i];
        slot.fingerId = i;
        slot.touch = 0;
        slot.frameStamp = 0;
        slot.phase = kTouchCancelled;
        slot.pendingPhase = 0;
    }
}

void ProcessTouches(std::span<const PlatformTouch> touches, std::span<const PlatformTouchID> allTouches)
{
    const uint32_t frame = g_InputFrame;

    // Slots that finished in an earlier frame are freed only now, so the engine had a frame to see
    // the end, and before the new events, so that these can use the slots.
    for (TouchSlot& slot : g_Slots)
        if (slot.frameStamp < frame && IsFinished(slot.phase))
            slot.touch = 0;

    for (const PlatformTouch& t : touches)
        if (IsValidHostTouch(t))
            ProcessTouch(t);

    // A touch the host no longer knows lost its end: cancel it.
    for (TouchSlot& slot : g_Slots)
    {
        if (slot.touch == 0 || IsFinished(slot.phase) || IsEndPending(slot))
            continue;
        if (std::find(allTouches.begin(), allTouches.end(), slot.touch) != allTouches.end())
            continue;
        slot.phase = kTouchCancelled;
        ErrorString("Stale touch detected!");
    }
}

void BeginInputFrame()
{
    const uint32_t frame = g_InputFrame;
    // A touch that begins and ends in frame 5 is shown as began in that frame; the call for frame
    // 6 gets here and shows the end. This loop has to precede the next, which would mark the slot
    // stationary and stamp it, holding back the end.
    for (TouchSlot& slot : g_Slots)
    {
        if (slot.frameStamp >= frame || slot.touch == 0 || IsFinished(slot.phase) || !IsEndPending(slot))
            continue;
        slot.phase = slot.pendingPhase;
        slot.pendingPhase = 0;
        slot.deltaPosition[0] = 0.0f;
        slot.deltaPosition[1] = 0.0f;
        slot.frameStamp = frame;
    }
    for (TouchSlot& slot : g_Slots)
    {
        if (slot.frameStamp >= frame || slot.touch == 0 || IsFinished(slot.phase))
            continue;
        // No event came for this finger in the frame, so it is held still. The new stamp keeps it
        // among the active touches.
        slot.phase = kTouchStationary;
        slot.deltaPosition[0] = 0.0f;
        slot.deltaPosition[1] = 0.0f;
        slot.frameStamp = frame;
    }
    // Raised before the mouse emulation, whose touch queries look for the frame just closed.
    g_InputFrame = frame + 1;
    EmulateMouseFromTouches();
}

int GetActiveTouchCount()
{
    int count = 0;
    for (const TouchSlot& slot : g_Slots)
        if (IsActiveThisFrame(slot))
            ++count;
    return count;
}

// The index counts active slots only and is not the finger's id: with slots 0 and 2 active, index
// 1 gives slot 2.
bool GetTouch(int index, Touch& touch)
{
    if (index < 0)
        return false;
    for (const TouchSlot& slot : g_Slots)
    {
        if (!IsActiveThisFrame(slot))
            continue;
        if (index-- == 0)
        {
            touch = slot;
            return true;
        }
    }
    return false;
}

// A touch in its last frame is active but no longer held, while one whose end is still waiting
// counts as held.
int GetHeldTouchCount()
{
    int count = 0;
    for (const TouchSlot& slot : g_Slots)
        if (slot.touch != 0 && !IsFinished(slot.phase))
            ++count;
    return count;
}

void OnAcceleration(float x, float y, float z, double timestamp)
{
    // The first sample of a new frame drops the previous frame's samples.
    if (g_LastAccelerationFrame != g_InputFrame)
        ClearAccelerationEvents();
    AccelerationEvent event;
    event.acc[0] = x;
    event.acc[1] = y;
    event.acc[2] = z;
    // Samples at 2.00 and 2.25 give the second a step of 0.25.
    event.deltaTime = g_LastAccelerationTimestamp > 0.0 ? float(timestamp - g_LastAccelerationTimestamp) : 0.0f;
    g_AccelerationEvents.push_back(event);
    g_Acceleration[0] = x;
    g_Acceleration[1] = y;
    g_Acceleration[2] = z;
    g_LastAccelerationTimestamp = timestamp;
    g_LastAccelerationFrame = g_InputFrame;
}

// OnAcceleration calls this only when a sample arrives in a new frame, so in a frame without
// samples the last reading and its events stay available.
void ClearAccelerationEvents()
{
    g_AccelerationEvents.clear(); // keeps the storage for the next frame
    g_Acceleration[0] = g_Acceleration[1] = g_Acceleration[2] = 0.0f;
}

void GetAcceleration(float acceleration[3])
{
    acceleration[0] = g_Acceleration[0];
    acceleration[1] = g_Acceleration[1];
    acceleration[2] = g_Acceleration[2];
}

int GetAccelerationEventCount()
{
    return int(g_AccelerationEvents.size());
}

bool GetAccelerationEvent(int index, AccelerationEvent& event)
{
    if (index < 0 || size_t(index) >= g_AccelerationEvents.size())
        return false;
    event = g_AccelerationEvents[size_t(index)];
    return true;
}

int GetDeviceOrientation()
{
    // The first query switches the notifications on; they stay on until
    // StopDeviceOrientationNotifications, which shutdown calls.
    if (!HostIsGeneratingDeviceOrientationNotifications())
        HostBeginGeneratingDeviceOrientationNotifications();
    return HostGetDeviceOrientation();
}

void StopDeviceOrientationNotifications()
{
    if (HostIsGeneratingDeviceOrientationNotifications())
        HostEndGeneratingDeviceOrientationNotifications();
}

void SetMultiTouchEnabled(bool enabled)
{
    if (HostView* view = GetGLView())
        view->SetMultipleTouchEnabled(enabled);
}

bool IsMultiTouchEnabled()
{
    const HostView* view = GetGLView();
    return view && view->IsMultipleTouchEnabled();
}

// Maps a location in the view's portrait axes, with y running down, to screen axes with y running
// up. At 320 by 480 in portrait, (10, 20) becomes (10, 460); in landscape right, at 480 by 320, it
// becomes (460, 310).
void TransformTouchPosition(float x, float y, float result[2])
{
    int width, height, orientation;
    GetScreen(width, height, orientation);
    const float w = float(width), h = float(height);
    switch (orientation)
    {
    case kPortrait:
        result[0] = x;
        result[1] = h - y;
        break;
    case kPortraitUpsideDown:
        result[0] = w - x;
        result[1] = y;
        break;
    case kLandscapeLeft:
        result[0] = y;
        result[1] = x;
        break;
    default:
        result[0] = w - y;
        result[1] = h - x;
        break;
    }
}

void SetTouchContentScaleFactor(float scale)
{
    g_ContentScale = scale;
}

float GetTouchContentScaleFactor()
{
    return g_ContentScale;
}

const TouchSlot& GetTouchSlot(int index)
{
    // An index out of range is pulled to the nearest slot, so -3 gives slot 0. The slot is
    // returned even when it is free.
    return g_Slots[std::clamp(index, 0, kTouchSlotCount - 1)];
}

uint32_t GetInputFrameCount()
{
    return g_InputFrame;
}

void SetGUIEventQueue(GUIEventQueueFunction queue)
{
    g_GUIEventQueue = queue;
}

#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

struct InputEvent;

// The platform input layer: touches in 16 fixed slots advanced once per frame,
// the accelerometer samples of the frame, and a mouse emulated from the fingers.
// Everything here runs on the main thread.

enum TouchPhase
{
    kTouchBegan = 0,
    kTouchMoved = 1,
    kTouchStationary = 2,
    kTouchEnded = 3,
    kTouchCancelled = 4
};

enum
{
    kTouchSlotCount = 16
};

// What scripts see of a touch. Copied byte for byte into the managed Touch value type.
struct Touch
{
    int32_t fingerId;
    float position[2];      // pixels, origin at the bottom left of the current orientation
    float deltaPosition[2]; // movement since the touch was last brought to the current frame
    float deltaTime;        // seconds between its events since then
    int32_t tapCount;
    int32_t phase;          // TouchPhase
};
static_assert(sizeof(Touch) == 32, "the managed Touch type has this layout");

// Identity of one platform touch for as long as the finger is down. 0 is no touch.
typedef uint64_t PlatformTouchID;

// One touch of a touch event, as the host delivers it.
struct PlatformTouch
{
    PlatformTouchID id;
    int32_t phase;               // TouchPhase
    float location[2];           // points, in the window, origin at the top left
    float previousLocation[2];   // points, where the previous event of this touch was
    int32_t tapCount;
    double timestamp;            // seconds
};

struct TouchSlot : Touch
{
    PlatformTouchID touch;  // 0 marks a free slot
    uint32_t frameStamp;    // input frame of the slot's last update
    double timestamp;       // platform time of the touch's last event
    int32_t pendingPhase;   // an end or cancel held back for the next frame; 0 when none
};

// One accelerometer sample. Layout of the managed AccelerationEvent value type.
struct AccelerationEvent
{
    float acc[3]; // units of gravity, as the device reports them
    float deltaTime;
};
static_assert(sizeof(AccelerationEvent) == 16, "the managed AccelerationEvent type has this layout");

// Life cycle.
void InitializePlatformInput();
void ShutdownPlatformInput();
void ResumePlatformInput();
void ResetPlatformInput();
void ResetTouchSlots();

// One touch callback of the host (began, moved, ended or cancelled alike): the
// touches of the event and the identities of every touch the event still knows.
void ProcessTouches(std::span<const PlatformTouch> touches, std::span<const PlatformTouchID> allTouches);
// Run by the frame entry before the player loop when the player is not paused.
void BeginInputFrame();

int GetActiveTouchCount();
bool GetTouch(int index, Touch& touch);
int GetHeldTouchCount();

// One accelerometer sample from the host.
void OnAcceleration(float x, float y, float z, double timestamp);
void ClearAccelerationEvents();
void GetAcceleration(float acceleration[3]);
int GetAccelerationEventCount();
// False, leaving event unchanged, when index is not below the event count.
bool GetAccelerationEvent(int index, AccelerationEvent& event);

int GetDeviceOrientation();
void StopDeviceOrientationNotifications();
void SetMultiTouchEnabled(bool enabled);
bool IsMultiTouchEnabled();

// Platform window coordinates in pixels to screen coordinates of the current orientation.
void TransformTouchPosition(float x, float y, float result[2]);

// The view's scale from points to pixels, set when the drawing surface is made.
void SetTouchContentScaleFactor(float scale);
float GetTouchContentScaleFactor();

// Read-only view of the slots, for diagnostics and tests.
const TouchSlot& GetTouchSlot(int index);
uint32_t GetInputFrameCount();

// Where the emulated mouse events go: the GUI manager's event queueing. Until one is
// set the events are dropped.
typedef void (*GUIEventQueueFunction)(const InputEvent& event);
void SetGUIEventQueue(GUIEventQueueFunction queue);

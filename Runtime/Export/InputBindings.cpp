// Internal calls of the managed Input and Time classes: thin adapters over the input
// manager, the platform input layer (touches, accelerometer) and the time manager.
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Export/PlatformStructs.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/MonoIncludes.h"

#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptInvocation.h"

#include <string>

namespace
{
// Selects which of the manager's three key queries TestKey runs, so that the code, name and mouse
// button paths can share one helper.
enum KeyState
{
    kHeldOrDown,
    kDown,
    kUp
};

// Asks the input manager about one key code and answers false for every state when there is no
// manager. It does not check the code itself: KeyByCode and MouseButton limit the range first,
// while KeyByName only rules out kNoKey and otherwise relies on what StringToKey returns.
bool TestKey(int code, KeyState state)
{
    InputManager* input = GetInputManagerPtr();
    if (!input)
        return false;
    switch (state)
    {
    // A state other than the first two takes the default branch, so a new KeyState value would be
    // answered as kUp until it gets a case of its own.
    case kHeldOrDown: return input->GetKey(code);
    case kDown: return input->GetKeyDown(code);
    default: return input->GetKeyUp(code);
    }
}

// Serves the calls that pass a numeric key. An invalid number raises a managed exception, whereas
// kNoKey counts as a legal question whose answer is false.
bool KeyByCode(int code, KeyState state)
{
    // This test has to come before the range check, so that kNoKey gives a quiet false whatever
    // its numeric value is.
    if (code == kNoKey)
        return false;
    // The upper bound is exclusive: kKeyCodeCount - 1 is the largest code that reaches TestKey,
    // and kKeyCodeCount itself raises.
    if (code < 0 || code >= kKeyCodeCount)
    {
        RaiseTolvuException("Invalid KeyCode enum.");
        return false;
    }
    return TestKey(code, state);
}

// Serves the calls that pass a key name, by turning the name into a code and then testing it like
// any other key. Here kNoKey means that the lookup failed, so it raises an exception, unlike in
// KeyByCode where the script passed it on purpose.
bool KeyByName(MonoString* name, KeyState state)
{
    // Kept in a local because the text is needed twice, for the lookup and for the message of the
    // exception.
    std::string text = ManagedStringToStdString(name);
    int code = StringToKey(text);
    if (code == kNoKey)
    {
        RaiseTolvuException("Input Key named: %s is unknown", text.c_str());
        return false;
    }
    return TestKey(code, state);
}

// Buttons whose code would leave the mouse and joystick rows of the key table, or land
// on a keyboard key (a negative button), answer false instead of testing another key.
bool MouseButton(int button, KeyState state)
{
    // Comparing the button with the difference, before any addition, keeps the sum below from
    // overflowing for a huge button number. Button 0 maps to kMouseButton0 itself, and the last
    // one accepted maps to kKeyCodeCount - 1.
    if (button < 0 || button >= kKeyCodeCount - kMouseButton0)
        return false;
    return TestKey(kMouseButton0 + button, state);
}

// Packs the three floats that the platform layer writes into a vector, in the order x, y, z. The
// array starts uninitialised, so the result depends on GetAcceleration filling all three elements.
Vector3f Acceleration()
{
    float a[3];
    GetAcceleration(a);
    return Vector3f(a[0], a[1], a[2]);
}
// The single place where the time bindings fetch their clock. The result can be null, which is why
// the getters and setters below go through the two macros instead of using it directly.
GameTime* Clock()
{
    return GetTimeManagerPtr();
}
// Forms the whole body of a getter: it declares a local called time, which the expression must use
// by that name, and returns the neutral value when there is no clock. It expands to two
// statements, so it cannot serve as the unbraced body of an if.
#define TOLVU_TIME_GET(expression, neutral) \
    GameTime* time = Clock();               \
    return time ? (expression) : (neutral)
// Forms the body of a setter. Without a clock the assignment is dropped silently and no exception
// is raised. The name time exists only inside the if, and an else written after a use of the macro
// would attach to that hidden if.
#define TOLVU_TIME_SET(statement) \
    if (GameTime* time = Clock()) \
    statement

// Each managed call needs a function pointer with exactly its own parameters, so these wrappers
// fix the KeyState that the shared helpers take as an extra argument.
bool Input_GetKeyInt(int code) { return KeyByCode(code, kHeldOrDown); }
bool Input_GetKeyDownInt(int code) { return KeyByCode(code, kDown); }
bool Input_GetKeyUpInt(int code) { return KeyByCode(code, kUp); }
bool Input_GetKeyString(MonoString* name) { return KeyByName(name, kHeldOrDown); }
bool Input_GetKeyDownString(MonoString* name) { return KeyByName(name, kDown); }
bool Input_GetKeyUpString(MonoString* name) { return KeyByName(name, kUp); }
// A button outside the range reads as not pressed. Scripts get no exception here, in contrast to
// the key calls above.
bool Input_GetMouseButton(int button) { return MouseButton(button, kHeldOrDown); }
bool Input_GetMouseButtonDown(int button) { return MouseButton(button, kDown); }
bool Input_GetMouseButtonUp(int button) { return MouseButton(button, kUp); }

// The manager is checked before the name is converted, so with no manager the string is never
// touched and the axis reads as 0, its rest position. Nothing in this function raises an exception
// for an unknown axis name; that is left to the manager.
float Input_GetAxis(MonoString* name)
{
    InputManager* input = GetInputManagerPtr();
    return input ? input->GetAxis(ManagedStringToStdString(name)) : 0.0f;
}

float Input_GetAxisRaw(MonoString* name)
{
    InputManager* input = GetInputManagerPtr();
    return input ? input->GetAxisRaw(ManagedStringToStdString(name)) : 0.0f;
}

// The && stops at a null manager, so the name is converted only when there is someone to ask. The
// two button calls below work the same way.
bool Input_GetButton(MonoString* name)
{
    InputManager* input = GetInputManagerPtr();
    return input && input->GetButton(ManagedStringToStdString(name));
}

bool Input_GetButtonDown(MonoString* name)
{
    InputManager* input = GetInputManagerPtr();
    return input && input->GetButtonDown(ManagedStringToStdString(name));
}

bool Input_GetButtonUp(MonoString* name)
{
    InputManager* input = GetInputManagerPtr();
    return input && input->GetButtonUp(ManagedStringToStdString(name));
}

// No joystick reaches this platform: always an empty array, never null.
MonoArray* Input_GetJoystickNames()
{
    MonoManager* manager = GetMonoManagerPtr();
    // Prefers the string class held by the script manager and falls back to Mono's own when either
    // the manager or its entry is null, so the array below has an element class in both cases.
    MonoClass* stringClass = manager && manager->GetCommonClasses().string ? manager->GetCommonClasses().string
                                                                           : mono_get_string_class();
    // Length 0 lets scripts loop over the result or read its Length without a null check.
    return mono_array_new(mono_domain_get(), stringClass, 0);
}

// Goes straight to the platform layer and not through the input manager, so it needs no null check
// and also runs when there is no manager.
void Input_ResetInputAxes()
{
    ResetPlatformInput();
}

// The pointer has two coordinates, so z is 0 in every case. With no manager the result is the zero
// vector, which a script cannot tell from a pointer at the origin.
Vector3f Input_get_mousePosition()
{
    InputManager* input = GetInputManagerPtr();
    if (!input)
        return Vector3f(0.0f, 0.0f, 0.0f);
    return Vector3f(input->GetMousePosition(0), input->GetMousePosition(1), 0.0f);
}

bool Input_get_anyKey()
{
    InputManager* input = GetInputManagerPtr();
    return input && input->GetAnyKey();
}

bool Input_get_anyKeyDown()
{
    InputManager* input = GetInputManagerPtr();
    return input && input->GetAnyKeyDown();
}

// Without a manager the conversion still runs, on an empty string, so both cases produce their
// result through the same function.
MonoString* Input_get_inputString()
{
    InputManager* input = GetInputManagerPtr();
    return NewManagedStringFromStdString(input ? input->GetInputString() : std::string());
}

Vector3f Input_get_acceleration() { return Acceleration(); }
// The record type is given as the template argument and returned by value, so its layout has to
// agree with the managed struct named in this call's row of the table. GetTouch below follows the
// same pattern.
AccelerationEventRecord Input_GetAccelerationEvent(int index)
{
    return CheckedAccelerationEvent<AccelerationEventRecord>(index);
}
// The count, multi-touch and orientation calls use free functions of the platform layer, so they
// work independently of the input manager.
int Input_get_accelerationEventCount() { return GetAccelerationEventCount(); }
TouchRecord Input_GetTouch(int index) { return CheckedTouch<TouchRecord>(index); }
int Input_get_touchCount() { return GetActiveTouchCount(); }
bool Input_get_multiTouchEnabled() { return IsMultiTouchEnabled(); }
void Input_set_multiTouchEnabled(bool enabled) { SetMultiTouchEnabled(enabled); }
int Input_get_deviceOrientation() { return GetDeviceOrientation(); }

// The device tracking of other platforms: nothing to report here.
Vector3f Input_GetPosition(int)
{
    return Vector3f(0.0f, 0.0f, 0.0f);
}

// All four components are 0. This is not the identity rotation but a quaternion of length 0, so a
// caller can tell it from a real rotation, which has length 1.
Quaternionf Input_GetRotation(int)
{
    return Quaternionf(0.0f, 0.0f, 0.0f, 0.0f);
}

// With no clock the getters return 0, so a script cannot distinguish a missing clock from a time
// or count that is really 0.
float Time_get_time() { TOLVU_TIME_GET(time->GetCurTime(), 0.0f); }
float Time_get_timeSinceLevelLoad() { TOLVU_TIME_GET(time->GetTimeSinceLevelLoad(), 0.0f); }
float Time_get_deltaTime() { TOLVU_TIME_GET(time->GetDeltaTime(), 0.0f); }
float Time_get_fixedTime() { TOLVU_TIME_GET(time->GetFixedTime(), 0.0f); }
float Time_get_fixedDeltaTime() { TOLVU_TIME_GET(time->GetFixedDeltaTime(), 0.0f); }
// The setters hand the value on as it was given; no limit is applied at this level.
void Time_set_fixedDeltaTime(float value) { TOLVU_TIME_SET(time->SetFixedDeltaTime(value)); }
float Time_get_maximumDeltaTime() { TOLVU_TIME_GET(time->GetMaximumDeltaTime(), 0.0f); }
void Time_set_maximumDeltaTime(float value) { TOLVU_TIME_SET(time->SetMaximumDeltaTime(value)); }
float Time_get_smoothDeltaTime() { TOLVU_TIME_GET(time->GetSmoothDeltaTime(), 0.0f); }
// The neutral value is 0 here as well, not the usual scale of 1, so without a clock time reads as
// standing still.
float Time_get_timeScale() { TOLVU_TIME_GET(time->GetTimeScale(), 0.0f); }
void Time_set_timeScale(float value) { TOLVU_TIME_SET(time->SetTimeScale(value)); }
int Time_get_frameCount() { TOLVU_TIME_GET(time->GetFrameCount(), 0); }
int Time_get_renderedFrameCount() { TOLVU_TIME_GET(time->GetRenderFrameCount(), 0); }
// The cast makes the narrowing to float explicit. A float has 24 significant bits, so from 131072
// seconds (about 36 hours) the returned value moves in steps of 1/64 second.
float Time_get_realtimeSinceStartup() { TOLVU_TIME_GET(float(time->GetRealtimeSinceStartup()), 0.0f); }
int Time_get_captureFramerate() { TOLVU_TIME_GET(time->GetCaptureFramerate(), 0); }
void Time_set_captureFramerate(int value) { TOLVU_TIME_SET(time->SetCaptureFramerate(value)); }

#undef TOLVU_TIME_GET
#undef TOLVU_TIME_SET

// Row order carries meaning: a type row opens a type, and the calls after it belong to that type
// until the next type row. A getter and setter of one property must repeat the same declaration
// text, because the generator compares the two. The raw rows are registered without Mono's thread
// state transition around the call, so their functions must stay short and must not block.
const InternalCallEntry kEntries[] = {
    TOLVU_BINDING_TYPE("TolvuEngine.Input", "public sealed partial class Input"),
    TOLVU_INTERNAL_CALL("GetKeyInt", "public static extern bool GetKeyInt(int key)", Input_GetKeyInt),
    TOLVU_INTERNAL_CALL("GetKeyString", "public static extern bool GetKeyString(string name)", Input_GetKeyString),
    TOLVU_INTERNAL_CALL("GetKeyUpInt", "public static extern bool GetKeyUpInt(int key)", Input_GetKeyUpInt),
    TOLVU_INTERNAL_CALL("GetKeyUpString", "public static extern bool GetKeyUpString(string name)", Input_GetKeyUpString),
    TOLVU_INTERNAL_CALL("GetKeyDownInt", "public static extern bool GetKeyDownInt(int key)", Input_GetKeyDownInt),
    TOLVU_INTERNAL_CALL("GetKeyDownString", "public static extern bool GetKeyDownString(string name)",
                        Input_GetKeyDownString),
    TOLVU_INTERNAL_CALL("GetAxis", "public static extern float GetAxis(string axisName)", Input_GetAxis),
    TOLVU_INTERNAL_CALL("GetAxisRaw", "public static extern float GetAxisRaw(string axisName)", Input_GetAxisRaw),
    TOLVU_INTERNAL_CALL("GetButton", "public static extern bool GetButton(string buttonName)", Input_GetButton),
    TOLVU_INTERNAL_CALL("GetButtonDown", "public static extern bool GetButtonDown(string buttonName)",
                        Input_GetButtonDown),
    TOLVU_INTERNAL_CALL("GetButtonUp", "public static extern bool GetButtonUp(string buttonName)", Input_GetButtonUp),
    TOLVU_INTERNAL_CALL("GetJoystickNames", "public static extern string[] GetJoystickNames()",
                        Input_GetJoystickNames),
    TOLVU_INTERNAL_CALL("GetMouseButton", "public static extern bool GetMouseButton(int button)", Input_GetMouseButton),
    TOLVU_INTERNAL_CALL("GetMouseButtonDown", "public static extern bool GetMouseButtonDown(int button)",
                        Input_GetMouseButtonDown),
    TOLVU_INTERNAL_CALL("GetMouseButtonUp", "public static extern bool GetMouseButtonUp(int button)",
                        Input_GetMouseButtonUp),
    TOLVU_INTERNAL_CALL("ResetInputAxes", "public static extern void ResetInputAxes()", Input_ResetInputAxes),
    TOLVU_INTERNAL_CALL("get_mousePosition", "public static extern Vector3 mousePosition", Input_get_mousePosition),
    TOLVU_INTERNAL_CALL("get_anyKey", "public static extern bool anyKey", Input_get_anyKey),
    TOLVU_INTERNAL_CALL("get_anyKeyDown", "public static extern bool anyKeyDown", Input_get_anyKeyDown),
    TOLVU_INTERNAL_CALL("get_inputString", "public static extern string inputString", Input_get_inputString),
    TOLVU_INTERNAL_CALL("get_acceleration", "public static extern Vector3 acceleration", Input_get_acceleration),
    TOLVU_INTERNAL_CALL("GetAccelerationEvent", "public static extern AccelerationEvent GetAccelerationEvent(int index)",
                        Input_GetAccelerationEvent),
    TOLVU_INTERNAL_CALL("get_accelerationEventCount", "public static extern int accelerationEventCount",
                        Input_get_accelerationEventCount),
    TOLVU_INTERNAL_CALL("GetTouch", "public static extern Touch GetTouch(int index)", Input_GetTouch),
    TOLVU_INTERNAL_CALL("get_touchCount", "public static extern int touchCount", Input_get_touchCount),
    TOLVU_INTERNAL_CALL("get_multiTouchEnabled", "public static extern bool multiTouchEnabled",
                        Input_get_multiTouchEnabled),
    TOLVU_INTERNAL_CALL("set_multiTouchEnabled", "public static extern bool multiTouchEnabled",
                        Input_set_multiTouchEnabled),
    TOLVU_INTERNAL_CALL("get_deviceOrientation", "public static extern DeviceOrientation deviceOrientation",
                        Input_get_deviceOrientation),
    TOLVU_INTERNAL_CALL("GetPosition", "public static extern Vector3 GetPosition(int deviceID)", Input_GetPosition),
    TOLVU_INTERNAL_CALL("GetRotation", "public static extern Quaternion GetRotation(int deviceID)", Input_GetRotation),

    TOLVU_BINDING_TYPE("TolvuEngine.Time", "public sealed partial class Time"),
    TOLVU_RAW_INTERNAL_CALL("get_time", "public static extern float time", Time_get_time),
    TOLVU_INTERNAL_CALL("get_timeSinceLevelLoad", "public static extern float timeSinceLevelLoad",
                        Time_get_timeSinceLevelLoad),
    TOLVU_RAW_INTERNAL_CALL("get_deltaTime", "public static extern float deltaTime", Time_get_deltaTime),
    TOLVU_INTERNAL_CALL("get_fixedTime", "public static extern float fixedTime", Time_get_fixedTime),
    TOLVU_INTERNAL_CALL("get_fixedDeltaTime", "public static extern float fixedDeltaTime", Time_get_fixedDeltaTime),
    TOLVU_INTERNAL_CALL("set_fixedDeltaTime", "public static extern float fixedDeltaTime", Time_set_fixedDeltaTime),
    TOLVU_INTERNAL_CALL("get_maximumDeltaTime", "public static extern float maximumDeltaTime",
                        Time_get_maximumDeltaTime),
    TOLVU_INTERNAL_CALL("set_maximumDeltaTime", "public static extern float maximumDeltaTime",
                        Time_set_maximumDeltaTime),
    TOLVU_INTERNAL_CALL("get_smoothDeltaTime", "public static extern float smoothDeltaTime", Time_get_smoothDeltaTime),
    TOLVU_INTERNAL_CALL("get_timeScale", "public static extern float timeScale", Time_get_timeScale),
    TOLVU_INTERNAL_CALL("set_timeScale", "public static extern float timeScale", Time_set_timeScale),
    TOLVU_RAW_INTERNAL_CALL("get_frameCount", "public static extern int frameCount", Time_get_frameCount),
    TOLVU_INTERNAL_CALL("get_renderedFrameCount", "public static extern int renderedFrameCount",
                        Time_get_renderedFrameCount),
    TOLVU_RAW_INTERNAL_CALL("get_realtimeSinceStartup", "public static extern float realtimeSinceStartup",
                        Time_get_realtimeSinceStartup),
    TOLVU_INTERNAL_CALL("get_captureFramerate", "public static extern int captureFramerate",
                        Time_get_captureFramerate),
    TOLVU_INTERNAL_CALL("set_captureFramerate", "public static extern int captureFramerate",
                        Time_set_captureFramerate),
};
} // namespace

// Stands outside the unnamed namespace, since a name declared inside it could not be reached from
// other files. The rows themselves stay private to this one.
TOLVU_BINDING_TABLE(Input, kEntries)

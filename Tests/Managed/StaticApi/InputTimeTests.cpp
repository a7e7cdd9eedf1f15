// Input and Time as scripts see them: the managed classes over the internal calls, against
// the input manager, the touch layer and the time manager of this process.
#include "StaticApiSupport.h"

#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/ScreenManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

#include "Common/LogCapture.h"
#include "Runtime/BaseClasses/ObjectTestUtility.h"
#include "Runtime/Input/InputManagerFixture.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

namespace
{
// Builds one finger event in points. previousLocation is set equal to location, so the event
// reports no movement, and the fields not named here stay zero from the empty initializer.
PlatformTouch MakeTouch(PlatformTouchID id, int phase, float x, float y, double time)
{
    PlatformTouch t = {};
    t.id = id;
    t.phase = phase;
    t.location[0] = x;
    t.location[1] = y;
    t.previousLocation[0] = x;
    t.previousLocation[1] = y;
    t.tapCount = 1;
    t.timestamp = time;
    return t;
}

// The scripts' side of one managed Touch, by field.
struct ManagedTouch
{
    // The order and types of these fields must mirror the managed struct, because array elements
    // and unboxed results are read straight through this layout with no conversion.
    int32_t fingerId;
    Vector2f position;
    Vector2f deltaPosition;
    float deltaTime;
    int32_t tapCount;
    int32_t phase;
};

// Compares raw bytes, so floats must match bit for bit and 0.0 differs from -0.0. It reads
// sizeof(Touch) bytes from both sides, so ManagedTouch must not become smaller than Touch.
bool SameTouch(const ManagedTouch& managed, const Touch& native)
{
    return std::memcmp(&managed, &native, sizeof(Touch)) == 0;
}

// Fixture that feeds platform events to the native input layer and reads the outcome back through
// managed calls. Send delivers one finger event, Frame moves to the next input frame, and
// InputCall and ManagedTouches ask what a script would see.
class ScriptInput : public ::testing::Test
{
protected:
    // Must stay declared before input: members are initialized in declaration order, and the
    // reference binds to the manager this object holds.
    ScopedInputManager scoped;
    InputManager& input = *scoped;
    ScreenManager* screen = nullptr;
    // The ids of the fingers now on the glass. Send keeps it current and hands it to the touch
    // layer with each event.
    std::vector<PlatformTouchID> down;

    // Fixes a 320 by 480 portrait screen at content scale 1, so a touch coordinate equals a pixel
    // and the tests can write expected positions as plain sums. Touch slots and acceleration
    // samples live outside the fixture and are emptied here, so that nothing from an earlier test
    // is counted.
    void SetUp() override
    {
        screen = new ScreenManager;
        SetScreenManager(screen);
        screen->SetCurrentResolution(320, 480);
        screen->SetScreenOrientation(kPortrait);
        SetTouchContentScaleFactor(1.0f);
        InitializePlatformInput();
        ResetTouchSlots();
        ClearAccelerationEvents();
    }
    void TearDown() override
    {
        ResetTouchSlots();
        ReleaseScreenManager();
    }

    // Delivers a single event with the list of fingers that are down. A new finger joins the list
    // before the call and a lifted or cancelled one leaves it after, so the finger is still listed
    // while its own event is processed.
    void Send(const PlatformTouch& t)
    {
        if (t.phase == kTouchBegan)
            down.push_back(t.id);
        ProcessTouches(std::span<const PlatformTouch>(&t, 1), down);
        if (t.phase == kTouchEnded || t.phase == kTouchCancelled)
            std::erase(down, t.id);
    }
    // Ends the current input frame before opening the next one. Events sent before this call
    // belong to the old frame; for keys set directly, that means the down bits are dropped and the
    // held bits kept.
    void Frame()
    {
        input.InputEndFrame();
        BeginInputFrame();
    }

    // Each args entry follows the Mono invoke convention: a pointer to the value for a value type,
    // the object pointer itself for a string.
    static CallResult InputCall(const char* method, int argCount, void** args)
    {
        return Call(EngineMethod("Input", method, argCount), args);
    }
    // Copies the managed array into native records. A throw or a null result also gives an empty
    // vector, so a test that expects fingers must check the size before indexing.
    static std::vector<ManagedTouch> ManagedTouches()
    {
        CallResult r = Call(EngineMethod("Input", "get_touches", 0));
        std::vector<ManagedTouch> touches;
        if (r.threw || !r.result)
            return touches;
        MonoArray* array = reinterpret_cast<MonoArray*>(r.result);
        for (uintptr_t i = 0; i < mono_array_length(array); ++i)
            touches.push_back(mono_array_get(array, ManagedTouch, i));
        return touches;
    }
};
} // namespace

// The byte comparisons and typed array reads in the tests below rest on this layout. A managed
// field that cannot be found yields -1, which equals no native offset, so a renamed field fails
// here too. The size checks catch what offsets alone would miss, such as an extra field at the
// end.
TEST(ScriptValueLayouts, TouchAndAccelerationEventMatchTheNativeRecordsField_by_field)
{
    struct
    {
        const char* type;
        const char* field;
        size_t native;
    } cases[] = {
        {"Touch", "m_FingerId", offsetof(Touch, fingerId)},
        {"Touch", "m_Position", offsetof(Touch, position)},
        {"Touch", "m_PositionDelta", offsetof(Touch, deltaPosition)},
        {"Touch", "m_TimeDelta", offsetof(Touch, deltaTime)},
        {"Touch", "m_TapCount", offsetof(Touch, tapCount)},
        {"Touch", "m_Phase", offsetof(Touch, phase)},
        {"AccelerationEvent", "m_Acceleration", offsetof(AccelerationEvent, acc)},
        {"AccelerationEvent", "m_TimeDelta", offsetof(AccelerationEvent, deltaTime)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValueFieldOffset(c.type, c.field), int(c.native)) << c.type << "." << c.field;
    EXPECT_EQ(ValueSize("Touch"), int(sizeof(Touch)));
    EXPECT_EQ(ValueSize("AccelerationEvent"), int(sizeof(AccelerationEvent)));
}

// Reads each active touch in three ways, as an element of the array, through managed GetTouch and
// through native GetTouch, and requires identical bytes. It also shows that an index counts active
// touches while fingerId keeps the slot.
TEST_F(ScriptInput, TouchesAreGetTouchOfEachIndexWithTheSlotAsFingerId)
{
    // No finger: an empty array, and GetTouch(0) is out of bounds.
    EXPECT_TRUE(ManagedTouches().empty());
    int zero = 0;
    void* args[] = {&zero};
    CallResult none = InputCall("GetTouch", 1, args);
    EXPECT_TRUE(none.threw);
    EXPECT_EQ(none.message, "Index out of bounds.");

    // Three fingers, the first lifted: the other two keep slots 1 and 2.
    Send(MakeTouch(11, kTouchBegan, 10, 20, 1.0));
    Send(MakeTouch(12, kTouchBegan, 30, 40, 1.0));
    Send(MakeTouch(13, kTouchBegan, 50, 60, 1.0));
    Frame();
    Send(MakeTouch(11, kTouchEnded, 10, 20, 1.05));
    // After the lift, two frames pass without new events. Finger 11 is then out of the count, and
    // the two left report a stationary phase.
    Frame();
    Frame();
    ASSERT_EQ(GetActiveTouchCount(), 2);
    EXPECT_EQ(CallValue<int>(EngineMethod("Input", "get_touchCount", 0)), 2);

    std::vector<ManagedTouch> touches = ManagedTouches();
    ASSERT_EQ(touches.size(), 2u);
    // Index 0 is finger 12 in slot 1 and index 1 is finger 13 in slot 2, hence the expected
    // fingerId of i + 1.
    for (int i = 0; i < 2; ++i)
    {
        void* index[] = {&i};
        CallResult one = InputCall("GetTouch", 1, index);
        ASSERT_FALSE(one.threw) << one.message;
        ManagedTouch single = *static_cast<ManagedTouch*>(mono_object_unbox(one.result));
        Touch native;
        ASSERT_TRUE(GetTouch(i, native));
        EXPECT_TRUE(SameTouch(touches[i], native)) << i;
        EXPECT_TRUE(SameTouch(single, native)) << i;
        EXPECT_EQ(touches[i].fingerId, i + 1); // the slots, not the indexes
        EXPECT_EQ(touches[i].phase, kTouchStationary);
    }
    // Touch y runs down from the top and script y up from the bottom: 60 on a screen 480 high
    // becomes 420.
    EXPECT_EQ(touches[1].position, Vector2f(50, 480 - 60));

    // With two touches the valid indexes are 0 and 1, so these are the nearest values outside each
    // end.
    for (int bad : {-1, 2})
    {
        void* index[] = {&bad};
        CallResult r = InputCall("GetTouch", 1, index);
        EXPECT_TRUE(r.threw) << bad;
        EXPECT_EQ(r.exceptionClass, "TolvuEngine.TolvuException");
        EXPECT_EQ(r.message, "Index out of bounds.") << bad;
    }
}

// Both samples arrive without a frame between them, so both are still listed. The single
// acceleration value is that of the later sample, while the event array keeps them in order of
// arrival.
TEST_F(ScriptInput, AccelerationEventsAreTheFramesSamples)
{
    OnAcceleration(0.1f, -0.5f, -0.8f, 3.0);
    OnAcceleration(0.2f, -0.4f, -0.9f, 3.25);
    ASSERT_EQ(GetAccelerationEventCount(), 2);
    EXPECT_EQ(CallValue<int>(EngineMethod("Input", "get_accelerationEventCount", 0)), 2);
    Vector3f latest = CallValue<Vector3f>(HelperMethod("Probe", "Acceleration", 0));
    EXPECT_EQ(latest, Vector3f(0.2f, -0.4f, -0.9f));

    CallResult r = Call(EngineMethod("Input", "get_accelerationEvents", 0));
    ASSERT_FALSE(r.threw) << r.message;
    MonoArray* events = reinterpret_cast<MonoArray*>(r.result);
    ASSERT_EQ(mono_array_length(events), 2u);
    for (int i = 0; i < 2; ++i)
    {
        AccelerationEvent native;
        ASSERT_TRUE(GetAccelerationEvent(i, native));
        // The native type itself is used to read the managed element, which works because the
        // layout test holds the two structs to the same offsets and size.
        AccelerationEvent managed = mono_array_get(events, AccelerationEvent, i);
        EXPECT_EQ(std::memcmp(&managed, &native, sizeof native), 0) << i;
    }
    // An event's deltaTime is the gap to the sample before it: 3.25 - 3.0 = 0.25.
    EXPECT_FLOAT_EQ(mono_array_get(events, AccelerationEvent, 1).deltaTime, 0.25f);

    for (int bad : {-1, 2})
    {
        void* index[] = {&bad};
        CallResult out = InputCall("GetAccelerationEvent", 1, index);
        EXPECT_TRUE(out.threw);
        EXPECT_EQ(out.message, "Index out of bounds.") << bad;
    }
}

// Checks the three ways a script can name a key: integer code, KeyCode value and string. Space and
// a are pressed before the frame change and b after it, so the first two are held without being
// newly down, while b is both.
TEST_F(ScriptInput, KeysByCodeAndNameWithTheirRefusals)
{
    input.SetKeyState(StringToKey("space"), true);
    input.SetKeyState(StringToKey("a"), true);
    Frame(); // the down bits go; the held ones stay
    input.SetKeyState(StringToKey("b"), true);

    // Codes 0 to 529 are accepted: 529 answers false and 530 throws, as do negative codes. In rows
    // that throw, expected is not looked at.
    struct
    {
        const char* method;
        int code;
        bool threw;
        bool expected;
    } byCode[] = {
        {"GetKeyInt", 0, false, false},
        {"GetKeyInt", 32, false, true},
        {"GetKeyInt", 97, false, true},
        {"GetKeyDownInt", 97, false, false},
        {"GetKeyDownInt", 98, false, true},
        {"GetKeyUpInt", 98, false, false},
        {"GetKeyInt", 529, false, false},
        {"GetKeyInt", -1, true, false},
        {"GetKeyInt", 530, true, false},
        {"GetKeyDownInt", 600, true, false},
        {"GetKeyUpInt", -7, true, false},
    };
    for (const auto& c : byCode)
    {
        int code = c.code;
        void* args[] = {&code};
        CallResult r = InputCall(c.method, 1, args);
        EXPECT_EQ(r.threw, c.threw) << c.method << " " << c.code;
        if (c.threw)
            EXPECT_EQ(r.message, "Invalid KeyCode enum.") << c.method << " " << c.code;
        else
            EXPECT_EQ(*static_cast<bool*>(mono_object_unbox(r.result)), c.expected) << c.method << " " << c.code;
    }

    // The KeyCode overload passes the code unchanged, refusals included.
    int enumValue = 600;
    // An enum argument is passed like its underlying integer, by the address of the value.
    void* enumArgs[] = {&enumValue};
    MonoClass* inputClass = mono_class_from_name(EngineImage(), "TolvuEngine", "Input");
    MonoMethod* byEnum = nullptr;
    void* iterator = nullptr;
    // A lookup by name and parameter count cannot tell one-argument overloads of GetKey apart, so
    // the methods are walked and the parameter type decides.
    while (MonoMethod* m = mono_class_get_methods(inputClass, &iterator))
    {
        MonoMethodSignature* signature = mono_method_signature(m);
        if (strcmp(mono_method_get_name(m), "GetKey") == 0 && mono_signature_get_param_count(signature) == 1)
        {
            void* paramIterator = nullptr;
            MonoType* type = mono_signature_get_params(signature, &paramIterator);
            // Mono reports an enum parameter as a value type and a string parameter as a string,
            // so this picks the KeyCode overload.
            if (mono_type_get_type(type) == MONO_TYPE_VALUETYPE)
                byEnum = m;
        }
    }
    ASSERT_NE(byEnum, nullptr);
    EXPECT_EQ(Call(byEnum, enumArgs).message, "Invalid KeyCode enum.");
    enumValue = 32;
    EXPECT_FALSE(Call(byEnum, enumArgs).threw);

    // An unknown name throws, and the message quotes the name as given. A null string is reported
    // just like an empty one, with nothing between the two spaces. The message is null in rows
    // that do not throw, where it is not compared.
    struct
    {
        const char* name; // null: a null string
        bool threw;
        bool expected;
        const char* message;
    } byName[] = {
        {"space", false, true, nullptr},
        {"b", false, true, nullptr},
        {"mouse 0", false, false, nullptr},
        {"joystick 3 button 4", false, false, nullptr},
        {"A", true, false, "Input Key named: A is unknown"}, // case-sensitive
        {"", true, false, "Input Key named:  is unknown"},
        {nullptr, true, false, "Input Key named:  is unknown"},
    };
    for (const auto& c : byName)
    {
        // A string goes into args as the object pointer, not as an address of it; a null pointer
        // there is a null reference to the script.
        MonoString* name = c.name ? mono_string_new(mono_domain_get(), c.name) : nullptr;
        void* args[] = {name};
        CallResult r = InputCall("GetKeyString", 1, args);
        EXPECT_EQ(r.threw, c.threw) << (c.name ? c.name : "(null)");
        if (c.threw)
            EXPECT_EQ(r.message, c.message);
        else
            EXPECT_EQ(*static_cast<bool*>(mono_object_unbox(r.result)), c.expected) << c.name;
    }

    // A key only in the down set counts for anyKey.
    input.ResetInput();
    // Everything pressed earlier in the test must be gone first, or the true results below could
    // come from space, a or b.
    EXPECT_FALSE(CallValue<bool>(EngineMethod("Input", "get_anyKey", 0)));
    // Press and release fall in one frame: the release clears the held bit, while the down bit
    // lasts until the frame ends.
    input.SetKeyState(StringToKey("c"), true);
    input.SetKeyState(StringToKey("c"), false);
    EXPECT_TRUE(CallValue<bool>(EngineMethod("Input", "get_anyKey", 0)));
    EXPECT_TRUE(CallValue<bool>(EngineMethod("Input", "get_anyKeyDown", 0)));
}

// Two fingers act as mouse buttons 0 and 1. Unlike an invalid key code, a button number that is
// negative or too large gives false and does not throw.
TEST_F(ScriptInput, MouseButtonsFollowTheFingersAndButtonsPastTheTableAreFalse)
{
    Send(MakeTouch(1, kTouchBegan, 100, 100, 1.0));
    Send(MakeTouch(2, kTouchBegan, 200, 300, 1.0));
    // The buttons are read after this frame change, and button 1 still counts as newly down then,
    // unlike a key set directly, whose down bit this call would clear.
    Frame();
    struct
    {
        const char* method;
        int button;
        bool expected;
    } cases[] = {
        {"GetMouseButton", 0, true},  {"GetMouseButton", 1, true},    {"GetMouseButton", 2, false},
        {"GetMouseButtonDown", 1, true}, {"GetMouseButton", 206, false}, {"GetMouseButton", 207, false},
        {"GetMouseButton", 100000, false}, {"GetMouseButton", -1, false}, {"GetMouseButtonUp", 300, false},
    };
    for (const auto& c : cases)
    {
        int button = c.button;
        void* args[] = {&button};
        CallResult r = InputCall(c.method, 1, args);
        // Stops the test before the unboxing below, since Call leaves the result null when the
        // method threw.
        ASSERT_FALSE(r.threw) << c.method << " " << c.button << ": " << r.message;
        EXPECT_EQ(*static_cast<bool*>(mono_object_unbox(r.result)), c.expected) << c.method << " " << c.button;
    }
    // The same bit as the key named "mouse 0".
    MonoString* mouse0 = mono_string_new(mono_domain_get(), "mouse 0");
    void* nameArgs[] = {mouse0};
    EXPECT_TRUE(*static_cast<bool*>(mono_object_unbox(InputCall("GetKeyString", 1, nameArgs).result)));

    // The mean of the two fingers in screen pixels (portrait: y turned upward); z is 0.
    Vector3f mouse = CallValue<Vector3f>(HelperMethod("Probe", "MousePosition", 0));
    // Worked through: x is (100 + 200) / 2 = 150, y is (100 + 300) / 2 = 200 from the top, which
    // is 280 from the bottom.
    EXPECT_EQ(mouse, Vector3f(150.0f, 480.0f - 200.0f, 0.0f));
}

// Covers lookups by axis name and the calls that answer the same whatever the device. An unknown
// or null axis name gives false or 0, where an unknown key name would throw.
TEST_F(ScriptInput, AxesAndButtonsByNameAndTheFixedAnswers)
{
    // No frame change follows, so the button reads as held and as newly down at once, and not as
    // released.
    input.SetKeyState(StringToKey("space"), true); // "Jump" of the default axes
    MonoString* jump = mono_string_new(mono_domain_get(), "Jump");
    MonoString* unknown = mono_string_new(mono_domain_get(), "No Such Axis");
    void* jumpArgs[] = {jump};
    void* unknownArgs[] = {unknown};
    void* nullArgs[] = {nullptr};
    EXPECT_TRUE(CallValue<bool>(EngineMethod("Input", "GetButton", 1), jumpArgs));
    EXPECT_TRUE(CallValue<bool>(EngineMethod("Input", "GetButtonDown", 1), jumpArgs));
    EXPECT_FALSE(CallValue<bool>(EngineMethod("Input", "GetButtonUp", 1), jumpArgs));
    EXPECT_FALSE(CallValue<bool>(EngineMethod("Input", "GetButton", 1), unknownArgs));
    EXPECT_FALSE(CallValue<bool>(EngineMethod("Input", "GetButton", 1), nullArgs));
    EXPECT_EQ(CallValue<float>(EngineMethod("Input", "GetAxis", 1), unknownArgs), 0.0f);
    EXPECT_EQ(CallValue<float>(EngineMethod("Input", "GetAxisRaw", 1), nullArgs), 0.0f);

    // An axis value reaches scripts as the manager holds it.
    for (InputAxis& axis : input.GetAxes())
        if (axis.GetName() == "Horizontal")
            axis.SetValue(-0.75f);
    MonoString* horizontal = mono_string_new(mono_domain_get(), "Horizontal");
    void* horizontalArgs[] = {horizontal};
    // The value was written straight into the axis and no input update runs before this read.
    // Since -0.75 has an exact float form, plain equality is enough.
    EXPECT_EQ(CallValue<float>(EngineMethod("Input", "GetAxis", 1), horizontalArgs), -0.75f);

    CallResult names = Call(EngineMethod("Input", "GetJoystickNames", 0));
    // With no joysticks the script gets an empty array, not null, so it can loop over the result
    // without a check.
    ASSERT_NE(names.result, nullptr);
    EXPECT_EQ(mono_array_length(reinterpret_cast<MonoArray*>(names.result)), 0u);

    int device = 5;
    void* deviceArgs[] = {&device};
    EXPECT_EQ(CallValue<Vector3f>(HelperMethod("Probe", "Position", 1), deviceArgs), Vector3f(0, 0, 0));
    Quaternionf rotation = CallValue<Quaternionf>(HelperMethod("Probe", "Rotation", 1), deviceArgs);
    // The rotation has all four components zero, w included, so it is not the identity rotation.
    EXPECT_TRUE(rotation.x == 0 && rotation.y == 0 && rotation.z == 0 && rotation.w == 0);
    EXPECT_FALSE(Call(EngineMethod("Input", "ResetInputAxes", 0)).threw);

    input.SetInputString("hi");
    EXPECT_EQ(ToStd(Call(EngineMethod("Input", "get_inputString", 0)).result), "hi");
}

namespace
{
// Fixture that installs a fresh TimeManager in the global manager table, so each test starts from
// default settings and a frame count of zero. Get and Set go through the managed Time properties,
// and tests compare the answers with constants or with this object.
class ScriptTime : public ::testing::Test
{
protected:
    TimeManager* time = nullptr;
    void SetUp() override
    {
        RegisterEngineClasses();
        time = NewObject<TimeManager>();
        GetGlobalManagerTable().m_Managers[kTimeManagerIndex] = time;
    }
    void TearDown() override { DestroySingleObject(time); }

    // For float properties; the integer ones, such as frameCount, are read with CallValue<int> in
    // the tests.
    static float Get(const char* property) { return CallValue<float>(EngineMethod("Time", property, 0)); }
    // Passes the float by address and requires that the setter does not throw. This holds for
    // refused values too, which are reported in the log instead.
    static void Set(const char* property, float value)
    {
        void* args[] = {&value};
        CallResult r = Call(EngineMethod("Time", property, 1), args);
        EXPECT_FALSE(r.threw) << r.message;
    }
};
} // namespace

// Exercises the limits of the clock settings: the fixed step is clamped to 0.0001 through 10, the
// maximum step cannot fall below the fixed step, and a time scale out of range is dropped rather
// than clamped.
TEST_F(ScriptTime, SettersClampAndRefuseAsTheClockDoes)
{
    EXPECT_EQ(Get("get_fixedDeltaTime"), 0.02f);
    EXPECT_EQ(Get("get_maximumDeltaTime"), 1.0f / 3.0f);
    EXPECT_EQ(Get("get_timeScale"), 1.0f);

    // The rows build on one another, so their order matters. Setting the maximum to 0.001 gives
    // 0.02 because the row before restored the fixed step to 0.02. Later a fixed step of 0.5
    // exceeds the maximum of 1/3 and lifts it to 0.5. The last row leaves the scale at 99.5 for
    // the refusals below.
    struct
    {
        const char* setter;
        float value;
        const char* getter;
        float expected;
    } cases[] = {
        {"set_fixedDeltaTime", 0.0f, "get_fixedDeltaTime", 0.0001f},
        {"set_fixedDeltaTime", 20.0f, "get_fixedDeltaTime", 10.0f},
        {"set_fixedDeltaTime", 0.02f, "get_fixedDeltaTime", 0.02f},
        {"set_maximumDeltaTime", 0.001f, "get_maximumDeltaTime", 0.02f},
        {"set_maximumDeltaTime", 1.0f / 3.0f, "get_maximumDeltaTime", 1.0f / 3.0f},
        {"set_fixedDeltaTime", 0.5f, "get_maximumDeltaTime", 0.5f}, // raised to the new step
        {"set_timeScale", 0.0f, "get_timeScale", 0.0f},
        {"set_timeScale", 99.5f, "get_timeScale", 99.5f},
    };
    for (const auto& c : cases)
    {
        Set(c.setter, c.value);
        EXPECT_EQ(Get(c.getter), c.expected) << c.setter << " " << c.value;
    }

    // 100 and above and negative scales are refused, logged each time, the scale kept.
    for (float refused : {100.0f, 150.0f, -1.0f})
    {
        // A new capture for each value, so the count of one proves that every refusal is logged,
        // not just the first.
        LogCapture log;
        Set("set_timeScale", refused);
        EXPECT_EQ(Get("get_timeScale"), 99.5f) << refused;
        ASSERT_EQ(log.Count(), 1u) << refused;
        EXPECT_EQ(log.Entries()[0].message, "Time.timeScale is out of range. Needs to be between 0.01 and 100.");
    }

    // The capture rate is stored as given: a negative number is neither clamped nor refused.
    int rate = -3;
    void* args[] = {&rate};
    Call(EngineMethod("Time", "set_captureFramerate", 1), args);
    EXPECT_EQ(CallValue<int>(EngineMethod("Time", "get_captureFramerate", 0)), -3);
}

// Compares each managed getter with the native clock after two updates, then again inside a fixed
// step, where deltaTime changes its meaning. The frame-time checks therefore have to come before
// StepFixedTime.
TEST_F(ScriptTime, GettersReadTheActiveClock)
{
    time->SetTimeScale(1.0f);
    time->Update();
    time->Update();
    EXPECT_EQ(CallValue<int>(EngineMethod("Time", "get_frameCount", 0)), 2);
    EXPECT_EQ(CallValue<int>(EngineMethod("Time", "get_renderedFrameCount", 0)), time->GetRenderFrameCount());
    EXPECT_EQ(Get("get_time"), time->GetCurTime());
    EXPECT_EQ(Get("get_deltaTime"), time->GetDeltaTime());
    EXPECT_EQ(Get("get_smoothDeltaTime"), time->GetSmoothDeltaTime());
    EXPECT_EQ(Get("get_timeSinceLevelLoad"), time->GetTimeSinceLevelLoad());
    // Inside a fixed step deltaTime is the fixed step.
    ASSERT_TRUE(time->StepFixedTime());
    EXPECT_EQ(Get("get_deltaTime"), 0.02f);
    EXPECT_EQ(Get("get_fixedTime"), time->GetFixedTime());
    // Real time keeps running between two reads, so only a lower bound can be checked.
    EXPECT_GE(Get("get_realtimeSinceStartup"), 0.0f);
}

// The forms of SmoothDamp without deltaTime step by Time.deltaTime: inside a fixed step
// that is the fixed step, 0.02. Expected bits from a float model of the spring (each
// statement stored as a float) written apart from the engine.
TEST_F(ScriptTime, SmoothDampsWithoutDeltaTimeStepByTimeDeltaTime)
{
    time->SetTimeScale(1.0f);
    time->Update();
    ASSERT_TRUE(time->StepFixedTime());
    // The expected bits below hold for this exact step; with another deltaTime every moving value
    // would differ, so the test stops here instead.
    ASSERT_EQ(Get("get_deltaTime"), 0.02f);
    CallResult r = Call(HelperMethod("ScriptForms", "SmoothDamps", 0));
    ASSERT_FALSE(r.threw) << r.message;
    MonoArray* bits = reinterpret_cast<MonoArray*>(r.result);
    ASSERT_NE(bits, nullptr);
    // Seven pairs of new value and velocity, then one lone zero: 15 entries, compared bit for bit
    // with no tolerance. The angle case covers 20 degrees where the first covers 10, so its
    // velocity is exactly double: 0x3FC4C661 is 0x3F44C661 with the exponent one higher.
    const uint32_t expected[] = {
        0x3BF685CB, 0x3F44C661, // Mathf 0 -> 10, smoothTime 1: 0.00752327, velocity 0.768652
        0x3A4537BD, 0x3D9D6B81, // maxSpeed 1: the change clamped to 1
        0x43AF01ED, 0x3FC4C661, // angle 350 -> 10 goes the short way, towards 370
        0x43AF01ED, 0x3FC4C661, // the same with maxSpeed +infinity given
        0x411E95DB, 0xC10DCD96, // 10 -> -20, smoothTime 0.5
        0x3BF68800, 0x3F44C661, // Vector3 0 -> (10, 0, 0): the operators round each step
        0x3A453C00, 0x3D9D6B81, // Vector3 with maxSpeed 1
        0x00000000,             // y and z stay 0
    };
    // Must hold before the loop, which indexes the managed array by the length of the expected
    // table.
    ASSERT_EQ(mono_array_length(bits), sizeof(expected) / sizeof(expected[0]));
    for (size_t i = 0; i < sizeof(expected) / sizeof(expected[0]); ++i)
        EXPECT_EQ(uint32_t(mono_array_get(bits, int32_t, i)), expected[i]) << "value " << i;
}

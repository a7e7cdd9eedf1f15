// The device classes as scripts see them: each call against the platform layer's state.
#include "StaticApiSupport.h"

#include "Host/HostBundle.h"
#include "Host/HostFolders.h"
#include "Host/HostMoviePlayer.h"
#include "Host/HostSystemSound.h"
#include "Host/HostURL.h"
#include "Host/HostWindow.h"
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include "PlatformDependent/iPhonePlayer/PlatformHelpers.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "PlatformDependent/iPhonePlayer/iPhoneKeyboard.h"
#include "PlatformDependent/iPhonePlayer/iPhoneLocation.h"
#include "PlatformDependent/iPhonePlayer/iPhoneVideo.h"
#include "Runtime/Export/DeviceBindings.h"
#include "Runtime/Export/PlatformStructs.h"
#include "Runtime/Input/ScreenManager.h"
#include "Runtime/Mono/MonoRuntime.h"

#include "Common/HostTestSupport.h"
#include "Common/LogCapture.h"
#include "Common/TemporaryFolder.h"
#include "Runtime/Input/InputManagerFixture.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <thread>

namespace
{
// The result is a managed object that nothing here pins or frees. A test that needs one to last
// across threads takes a handle, as the finalizer test does.
MonoString* DeviceString(const char* text)
{
    return mono_string_new(mono_domain_get(), text);
}

// The offset has to be counted from the start of the value, without any object header, since the
// test compares it with offsetof on the native record.
int InternalFieldOffset(const char* className, const char* field)
{
    return ValueFieldOffset(className, field);
}
} // namespace

// These values cross between script and native code as raw memory. A field moved on one side alone
// would make the other side read the wrong bytes without any error, so each listed field is
// compared by position.
TEST(DeviceValueLayouts, LocationInfoTouchAndKeyboardArgumentsMatchTheNativeRecords)
{
    struct
    {
        const char* type;
        const char* field;
        size_t native;
    } cases[] = {
        {"LocationInfo", "m_Latitude", offsetof(LocationInfo, latitude)},
        {"LocationInfo", "m_Longitude", offsetof(LocationInfo, longitude)},
        {"LocationInfo", "m_Altitude", offsetof(LocationInfo, altitude)},
        {"LocationInfo", "m_HorizontalAccuracy", offsetof(LocationInfo, horizontalAccuracy)},
        {"LocationInfo", "m_VerticalAccuracy", offsetof(LocationInfo, verticalAccuracy)},
        {"LocationInfo", "m_Timestamp", offsetof(LocationInfo, timestamp)},
        {"iPhoneTouch", "m_FingerId", offsetof(Touch, fingerId)},
        {"iPhoneTouch", "m_Phase", offsetof(Touch, phase)},
        {"iPhoneKeyboard_InternalConstructorHelperArguments", "text", offsetof(KeyboardConstructorArguments, text)},
        {"iPhoneKeyboard_InternalConstructorHelperArguments", "textPlaceholder",
         offsetof(KeyboardConstructorArguments, textPlaceholder)},
        {"iPhoneKeyboard_InternalConstructorHelperArguments", "keyboardType",
         offsetof(KeyboardConstructorArguments, keyboardType)},
        {"iPhoneKeyboard_InternalConstructorHelperArguments", "alert", offsetof(KeyboardConstructorArguments, alert)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InternalFieldOffset(c.type, c.field), int(c.native)) << c.type << "." << c.field;
    // Offsets alone would miss a field added at the end, so the total sizes are checked too. A
    // native call that fills a larger record than the script's would write past its end.
    EXPECT_EQ(ValueSize("LocationInfo"), 32);
    EXPECT_EQ(ValueSize("iPhoneKeyboard_InternalConstructorHelperArguments"),
              int(sizeof(KeyboardConstructorArguments)));
    EXPECT_EQ(ValueSize("iPhoneTouch"), 32);
}

namespace
{
// Each test starts with a new screen manager in portrait at 320 by 480, a scale factor of 1 and
// empty touch slots, so orientation and touch checks do not depend on the test that ran before.
class DeviceCalls : public ::testing::Test
{
protected:
    ScopedInputManager input;
    ScreenManager* screen = nullptr;
    void SetUp() override
    {
        // The manager is handed to the platform layer and let go through ReleaseScreenManager in
        // TearDown; nothing here deletes the pointer itself.
        screen = new ScreenManager;
        SetScreenManager(screen);
        screen->SetCurrentResolution(320, 480);
        screen->SetScreenOrientation(kPortrait);
        SetTouchContentScaleFactor(1.0f);
        InitializePlatformInput();
        // The slots are cleared here and again in TearDown, so a touch that a test leaves down
        // cannot appear in the next one.
        ResetTouchSlots();
    }
    void TearDown() override
    {
        ResetTouchSlots();
        ReleaseScreenManager();
    }
    // The value goes in by address, as Mono expects for value types. A thrown exception is
    // reported with the setter's name, because the call sites pass many different setters through
    // here.
    static void SetSetting(const char* setter, int value)
    {
        void* args[] = {&value};
        CallResult r = Call(EngineMethod("iPhoneSettings", setter, 1), args);
        EXPECT_FALSE(r.threw) << setter << ": " << r.message;
    }
    static void SetFlag(const char* className, const char* setter, bool value)
    {
        void* args[] = {&value};
        CallResult r = Call(EngineMethod(className, setter, 1), args);
        EXPECT_FALSE(r.threw) << setter << ": " << r.message;
    }
};
} // namespace

TEST_F(DeviceCalls, SettingsReachThePlatformAndComeBackConverted)
{
    // The setter takes the raw orientation number, and both the native manager and the script
    // getter must return it unchanged.
    SetSetting("set_screenOrientation", 4);
    EXPECT_EQ(screen->GetScreenOrientation(), 4);
    EXPECT_EQ(CallValue<int>(EngineMethod("iPhoneSettings", "get_screenOrientation", 0)), 4);
    // The flag does not keep an orientation that already fits: it writes one of two fixed values.
    // Starting from 4, false gives 3 and true then gives 1.
    SetFlag("iPhoneSettings", "set_verticalOrientation", false);
    EXPECT_EQ(screen->GetScreenOrientation(), 3); // landscape left
    EXPECT_FALSE(CallValue<bool>(EngineMethod("iPhoneSettings", "get_verticalOrientation", 0)));
    SetFlag("iPhoneSettings", "set_verticalOrientation", true);
    EXPECT_EQ(screen->GetScreenOrientation(), 1);

    // Running both values shows that the setter stores its argument; a single value might match
    // what was there already.
    for (bool canDarken : {false, true})
    {
        SetFlag("iPhoneSettings", "set_screenCanDarken", canDarken);
        EXPECT_EQ(GetScreenCanDarken(), canDarken);
        EXPECT_EQ(CallValue<bool>(EngineMethod("iPhoneSettings", "get_screenCanDarken", 0)), canDarken);
    }

    // The expected texts are taken from the platform functions, so the test holds on any host
    // whatever its device name or system version.
    struct
    {
        const char* getter;
        std::string expected;
    } texts[] = {
        {"get_uniqueIdentifier", GetDeviceUniqueIdentifier()}, {"get_name", GetDeviceName()},
        {"get_model", GetDeviceModel()}, {"get_systemName", GetSystemName()},
        {"get_systemVersion", GetSystemVersion()},
    };
    for (const auto& t : texts)
        EXPECT_EQ(ToStd(Call(EngineMethod("iPhoneSettings", t.getter, 0)).result), t.expected) << t.getter;
    EXPECT_EQ(CallValue<int>(EngineMethod("iPhoneSettings", "get_generation", 0)), GetDeviceGeneration());
    EXPECT_EQ(CallValue<int>(EngineMethod("iPhoneSettings", "get_internetReachability", 0)), GetInternetReachability());
    EXPECT_EQ(CallValue<bool>(EngineMethod("iPhoneSettings", "get_locationServiceEnabledByUser", 0)),
              IsLocationServiceEnabledByUser());

    // No arguments: 10 metres for both; stopping while initializing leaves it running.
    ASSERT_EQ(GetLocationServiceStatus(), kLocationServiceStopped);
    Call(HelperMethod("DeviceProbe", "StartLocation", 0));
    EXPECT_EQ(GetLocationService().GetDesiredAccuracy(), 10.0f);
    EXPECT_EQ(GetLocationService().GetDistanceFilter(), 10.0f);
    EXPECT_EQ(CallValue<int>(EngineMethod("iPhoneSettings", "get_locationServiceStatus", 0)),
              kLocationServiceInitializing);
    // The stop request has no effect at this stage, and the status stays at initializing.
    Call(EngineMethod("iPhoneSettings", "StopLocationServiceUpdates", 0));
    EXPECT_EQ(GetLocationServiceStatus(), kLocationServiceInitializing);

    // Not running: the console line, then the stored fix all the same.
    LogCapture console(true);
    EXPECT_EQ(CallValue<float>(HelperMethod("DeviceProbe", "Accuracy", 0)), 0.0f);
    EXPECT_NE(console.Console().find("Location service updates are not enabled. Check "
                                     "iPhoneSettings.locationServiceStatus before querying last location.\n"),
              std::string::npos)
        << console.Console();
}

TEST_F(DeviceCalls, InputTwinAgreesWithInputAndRefusesBadIndexes)
{
    PlatformTouch t = {};
    t.id = 5;
    t.phase = kTouchBegan;
    // The previous and current positions are equal, so the touch begins without any movement.
    t.location[0] = t.previousLocation[0] = 40;
    t.location[1] = t.previousLocation[1] = 50;
    t.tapCount = 2;
    PlatformTouchID down = 5;
    ProcessTouches(std::span<const PlatformTouch>(&t, 1), std::span<const PlatformTouchID>(&down, 1));
    // The touch is delivered first; then the current frame ends and a new one begins, and the
    // script calls read it in that new frame.
    input->InputEndFrame();
    BeginInputFrame();
    ASSERT_EQ(GetActiveTouchCount(), 1);
    EXPECT_EQ(CallValue<int>(EngineMethod("iPhoneInput", "get_touchCount", 0)), 1);
    // The comparison runs inside a script, which reads the touches through both input classes and
    // answers whether they agree.
    EXPECT_TRUE(CallValue<bool>(HelperMethod("DeviceProbe", "TouchesAgree", 0)));

    for (const char* method : {"GetTouch", "GetAccelerationEvent"})
        for (int bad : {-1, 5})
        {
            void* args[] = {&bad};
            CallResult r = Call(EngineMethod("iPhoneInput", method, 1), args);
            EXPECT_TRUE(r.threw) << method << " " << bad;
            EXPECT_EQ(r.exceptionClass, "TolvuEngine.TolvuException");
            EXPECT_EQ(r.message, "Index out of bounds.") << method << " " << bad;
        }
    EXPECT_EQ(CallValue<int>(EngineMethod("iPhoneInput", "get_orientation", 0)), GetDeviceOrientation());

    // The play counter is never reset here, so the check is for one more than before and not for a
    // fixed number.
    uint64_t before = HostSystemSoundPlayCount(kHostSystemSoundVibrate);
    Call(EngineMethod("iPhoneUtils", "Vibrate", 0));
    EXPECT_EQ(HostSystemSoundPlayCount(kHostSystemSoundVibrate), before + 1);
}

TEST_F(DeviceCalls, AMoviePathLeavingTheBundleIsRefusedForScripts)
{
    LogCapture log;
    float red = 1.2f;
    // Movie paths start at Data/Raw inside the bundle. The first two steps up reach the bundle's
    // root and the third leaves it.
    void* args[] = {DeviceString("../../../secret.mp4"), &red};
    CallResult r = Call(HelperMethod("DeviceProbe", "PlayMovie", 2), args);
    // A refused path is logged and nothing plays, but the script sees no exception.
    EXPECT_FALSE(r.threw) << r.message;
    EXPECT_FALSE(IsMoviePlaying());
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_TRUE(log.Contains("The movie path '../../../secret.mp4' leads out of the application bundle"));
}

namespace
{
// The keyboard needs a main window with a game view in it and a view controller, all on virtual
// time. The window and view belong to the fixture, so TearDown clears the main window before they
// are destroyed, and releases waiting records before the keyboard layer goes.
class ScriptKeyboard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartVirtualHostTime();
        window.AddSubview(&game);
        SetMainWindow(&window);
        CreateKeyboardViewController();
    }
    void TearDown() override
    {
        ReleasePendingKeyboardRecords();
        SetMainWindow(nullptr);
        ReleaseKeyboardLayer();
    }
    // The script object holds its native record as a raw pointer in m_KeyboardWrapper. Reading
    // that field directly shows whether the record is still attached; it is null once the keyboard
    // has been destroyed.
    static OnScreenKeyboard* Record(MonoObject* keyboard)
    {
        void* pointer = nullptr;
        mono_field_get_value(keyboard, mono_class_get_field_from_name(mono_object_get_class(keyboard), "m_KeyboardWrapper"),
                             &pointer);
        return static_cast<OnScreenKeyboard*>(pointer);
    }
    static MonoMethod* Member(const char* name, int count) { return EngineMethod("iPhoneKeyboard", name, count); }
    HostWindow window;
    HostView game{HostLayerKind::kGLSurface};
};
} // namespace

TEST_F(ScriptKeyboard, OpenWithTextAloneThenSafeAfterDestroy)
{
    void* openArgs[] = {DeviceString("hello")};
    CallResult opened = Call(HelperMethod("DeviceProbe", "OpenWithText", 1), openArgs);
    ASSERT_FALSE(opened.threw) << opened.message;
    MonoObject* keyboard = opened.result;
    OnScreenKeyboard* record = Record(keyboard);
    ASSERT_NE(record, nullptr);
    // The script gave only a text, so these values are the defaults: type 0 with autocorrection on
    // and the multiline, secure and alert options off.
    EXPECT_EQ(record->GetType(), 0);
    EXPECT_TRUE(record->GetAutocorrection());
    EXPECT_FALSE(record->IsMultiline());
    EXPECT_FALSE(record->IsSecure());
    EXPECT_FALSE(record->IsAlert());
    EXPECT_EQ(record->GetPlaceholder(), "");
    EXPECT_EQ(ToStd(Call(Member("get_text", 0), nullptr, keyboard).result), "hello");
    // Instance members are called with the object as third argument, and the boxed result is
    // unboxed by hand.
    EXPECT_TRUE(*static_cast<bool*>(mono_object_unbox(Call(Member("get_active", 0), nullptr, keyboard).result)));
    void* textArgs[] = {DeviceString("typed")};
    Call(Member("set_text", 1), textArgs, keyboard);
    EXPECT_EQ(ToStd(Call(Member("get_text", 0), nullptr, keyboard).result), "typed");

    EXPECT_TRUE(IsScriptKeyboardOpen(keyboard));
    // A script closes it itself.
    void* closeArgs[] = {keyboard};
    CallResult closed = Call(HelperMethod("ScriptForms", "Close", 1), closeArgs);
    ASSERT_FALSE(closed.threw) << closed.message;
    // Closing clears the pointer inside the script object, which itself lives on. Every later call
    // on it has to cope with a null record.
    EXPECT_EQ(Record(keyboard), nullptr);
    EXPECT_FALSE(IsScriptKeyboardOpen(keyboard));
    EXPECT_FALSE(IsScriptKeyboardOpen(nullptr));
    // Scripts may close a keyboard that a finalizer will later destroy again, so a second Destroy
    // must do nothing.
    Call(Member("Destroy", 0), nullptr, keyboard); // again: nothing
    HideKeyboard();
    EXPECT_EQ(ToStd(Call(Member("get_text", 0), nullptr, keyboard).result), "");
    bool on = true;
    void* activeArgs[] = {&on};
    // Without a record there is nothing to show, so activating a destroyed keyboard is ignored and
    // the getters below answer false.
    Call(Member("set_active", 1), activeArgs, keyboard);
    EXPECT_FALSE(IsKeyboardActive()); // opened nothing
    EXPECT_FALSE(*static_cast<bool*>(mono_object_unbox(Call(Member("get_active", 0), nullptr, keyboard).result)));
    EXPECT_FALSE(*static_cast<bool*>(mono_object_unbox(Call(Member("get_done", 0), nullptr, keyboard).result)));

    // The static members reach the shared layer.
    bool hide = true;
    void* hideArgs[] = {&hide};
    // No object is passed here: these settings belong to the keyboard layer and work without an
    // open keyboard.
    Call(Member("set_hideInput", 1), hideArgs);
    EXPECT_TRUE(GetKeyboardHideInput());
    bool rotate = false;
    void* rotateArgs[] = {&rotate};
    Call(Member("set_autorotateToLandscapeLeft", 1), rotateArgs);
    EXPECT_FALSE(GetKeyboardAutorotate(3));
    // Orientation 4 keeps its setting, which shows that the setter for landscape left changed
    // orientation 3 alone.
    EXPECT_TRUE(GetKeyboardAutorotate(4));
}

// A finalizer runs on a thread of the runtime, while keyboard records are freed on the main
// thread. Destroy from another thread therefore clears the script's pointer and leaves the record
// in a queue, which the worker below imitates.
TEST_F(ScriptKeyboard, AFinalizersReleaseWaitsForTheMainThread)
{
    void* openArgs[] = {DeviceString("x")};
    MonoObject* keyboard = Call(HelperMethod("DeviceProbe", "OpenWithText", 1), openArgs).result;
    ASSERT_NE(Record(keyboard), nullptr);
    // The pinned handle keeps the object alive and in place while the worker uses it, and the
    // worker fetches it through the handle. It is freed at the end of the test, or the object
    // could never be collected.
    uint32_t handle = mono_gchandle_new(keyboard, true);
    std::thread worker([&] {
        // A thread has to be attached to the Mono runtime before it runs managed code, and it is
        // detached again before it ends.
        MonoThread* attached = AttachThreadToScriptRuntime();
        MonoObject* exception = nullptr;
        mono_runtime_invoke(Member("Destroy", 0), mono_gchandle_get_target(handle), nullptr, &exception);
        DetachThreadFromScriptRuntime(attached);
    });
    // Waiting for the worker first means the checks below read the pointer and the queue after
    // Destroy has finished.
    worker.join();
    EXPECT_EQ(Record(keyboard), nullptr);
    EXPECT_EQ(GetPendingKeyboardRecordCount(), 1u); // handed over, not freed off the main thread
    Call(Member("get_visible", 0));
    // The main thread empties the queue, and the record is released here.
    ReleasePendingKeyboardRecords();
    EXPECT_EQ(GetPendingKeyboardRecordCount(), 0u);
    mono_gchandle_free(handle);
}

// Each colour channel reaches the movie player clamped to [0, 1] and rounded to a byte.
TEST_F(ScriptKeyboard, AMovieGetsItsBackgroundColourAsBytesOfTheClampedChannels)
{
    // The folder stands in for the application bundle and disappears at the end of this scope,
    // which is why the bundle path is taken back on the last line.
    TemporaryFolder bundle;
    HostSetMainBundlePath(bundle.Path());
    ASSERT_TRUE(HostCreateFolder(bundle / "Data/Raw"));
    // 1200 units at 600 per second give the two seconds.
    ASSERT_TRUE(WriteFileBytes(bundle / "Data/Raw/intro.mp4", MovieFileBytes(600, 1200))); // 2 s
    float red = 1.2f; // green 0.5, blue -0.3, alpha 1.2
    void* args[] = {DeviceString("intro.mp4"), &red};
    CallResult r = Call(HelperMethod("DeviceProbe", "PlayMovie", 2), args);
    ASSERT_FALSE(r.threw) << r.message;
    // The script call alone does not get the movie playing; the host loop has to run before the
    // player can be checked.
    RunHostLoop();
    ASSERT_TRUE(IsMoviePlaying());
    // The checks below follow this pointer, so the test stops here if there is no player.
    ASSERT_NE(HostMoviePlayer::Newest(), nullptr);
    const HostColor& color = HostMoviePlayer::Newest()->GetBackgroundColor();
    EXPECT_EQ(HostMoviePlayer::Newest()->GetURL(), HostFileURLForPath(bundle / "Data/Raw/intro.mp4"));
    EXPECT_EQ(color.r, 1.0f);
    // The byte 128 comes back as 128 / 255, about 0.502 and not 0.5, which shows that the channel
    // went through a byte.
    EXPECT_EQ(color.g, 128 / 255.0f); // 0.5 * 255 + 0.5 = 128.0
    EXPECT_EQ(color.b, 0.0f);
    EXPECT_EQ(color.a, 1.0f);
    // Virtual time jumps far past the two seconds of film, so the movie ends by itself without a
    // real wait.
    AdvanceVirtualHostTime(100.0);
    EXPECT_FALSE(IsMoviePlaying());
    HostSetMainBundlePath("");
}

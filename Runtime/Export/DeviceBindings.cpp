// Internal calls of the device classes: iPhoneInput (the older twin of Input), iPhoneSettings,
// iPhoneKeyboard and iPhoneUtils, over the platform layer's touches, device answers,
// location service, keyboard layer and movie player.
#include "Runtime/Export/DeviceBindings.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Export/PlatformStructs.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoIncludes.h"

#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include "PlatformDependent/iPhonePlayer/PlatformHelpers.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "PlatformDependent/iPhonePlayer/iPhoneKeyboard.h"
#include "PlatformDependent/iPhonePlayer/iPhoneLocation.h"
#include "PlatformDependent/iPhonePlayer/iPhoneVideo.h"
#include "Runtime/Input/ScreenManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptHeldRecords.h"
#include "Runtime/Mono/ScriptInvocation.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"

#include <cstdint>
#include <string>
#include <vector>

// --- Keyboard records owned by managed objects -------------------------------------------

namespace
{
// Keyboard records that a finalizer gave up off the main thread, freed by the main thread.
Mutex& PendingMutex()
{
    // A local static is built on first use, and C++ makes that safe when two threads arrive
    // together, so the mutex is ready whichever thread comes first.
    static Mutex mutex;
    return mutex;
}

// Touched only with PendingMutex held, as the collector's thread adds to it while the main thread
// empties it.
std::vector<OnScreenKeyboard*>& Pending()
{
    static std::vector<OnScreenKeyboard*> pending;
    return pending;
}

// Looked up by name on the object's own class at each call. Null when the class has no such field,
// and the callers then skip the read or write.
MonoClassField* KeyboardField(MonoObject* keyboard)
{
    return mono_class_get_field_from_name(mono_object_get_class(keyboard), "m_KeyboardWrapper");
}

OnScreenKeyboard* GetRecord(MonoObject* keyboard)
{
    // Starts as null, so a missing field reads the same as a keyboard without a record.
    void* pointer = nullptr;
    if (MonoClassField* field = KeyboardField(keyboard))
        mono_field_get_value(keyboard, field, &pointer);
    return static_cast<OnScreenKeyboard*>(pointer);
}

// Gives HoldForScripts a way to free the record through an untyped pointer. The cast back is
// needed for the right destructor to run.
void DeleteHeldRecord(void* record)
{
    delete static_cast<OnScreenKeyboard*>(record);
}

// The record is held for scripts until it is taken back (TakeFromScripts).
void SetRecord(MonoObject* keyboard, OnScreenKeyboard* record)
{
    // The managed field holds a raw pointer as a plain value, so mono gets the address of this
    // variable. Passing a null record clears the field and holds nothing.
    void* pointer = record;
    if (MonoClassField* field = KeyboardField(keyboard))
        mono_field_set_value(keyboard, field, &pointer);
    if (record)
        HoldForScripts(record, &DeleteHeldRecord);
}

// The receiver of an instance call; a null one raises and answers null.
OnScreenKeyboard* Receiver(MonoObject* keyboard, bool& isNull)
{
    // Lets the caller tell two null answers apart: a null receiver, for which an exception was
    // raised, and a live keyboard whose record is gone, for which none was.
    isNull = keyboard == nullptr;
    if (isNull)
    {
        RaiseNullReferenceException();
        return nullptr;
    }
    // Calls on a keyboard are also the moment to free what finalizers left behind. Off the main
    // thread this does nothing.
    ReleasePendingKeyboardRecords();
    return GetRecord(keyboard);
}
} // namespace

void ReleasePendingKeyboardRecords()
{
    // Records may only be freed on the main thread, so elsewhere the list is left as it is for a
    // later call.
    if (!Thread::CurrentThreadIsMainThread())
        return;
    // The list is swapped out under the lock and freed after the lock is released. A finalizer
    // then waits for a swap at most, and no destructor runs while the mutex is held.
    std::vector<OnScreenKeyboard*> records;
    {
        MutexAutoLock lock(PendingMutex());
        records.swap(Pending());
    }
    // Records on the list are still held for scripts. Each is deleted only if this call is the one
    // that takes it back, so it cannot be freed twice.
    for (OnScreenKeyboard* record : records)
        if (TakeFromScripts(record))
            delete record;
}

// A null keyboard or one without a record counts as closed, so a wait on a keyboard that gets
// destroyed comes to an end. Nothing is raised here, because the question comes from the engine's
// poll as well as from elsewhere.
bool IsScriptKeyboardOpen(MonoObject* keyboard)
{
    OnScreenKeyboard* record = keyboard ? GetRecord(keyboard) : nullptr;
    return record && record->IsActive();
}

namespace
{
struct KeyboardWait
{
    // Retained when the wait is made and released in KeyboardWaitCleanup, so the poll can look at
    // its owner even after the coroutine was stopped.
    CoroutineRecord* record;
    uint32_t keyboard; // keeps the yielded keyboard alive while it is waited on
};

// Goes up when a wait is scheduled and down in its clean-up, so it returns to zero when no wait is
// left.
int g_KeyboardWaits = 0;

// Compares the wait itself. Several coroutines of one object may be polling with the same
// function, and only the matching one must be cancelled.
bool SameWait(void* userData, void* argument)
{
    return userData == argument;
}

// The one place where a wait is freed. The handle and the record are given up first, since both
// are read from the wait.
void KeyboardWaitCleanup(void* userData)
{
    KeyboardWait* wait = static_cast<KeyboardWait*>(userData);
    mono_gchandle_free(wait->keyboard);
    CoroutineRecord::Release(wait->record);
    delete wait;
    --g_KeyboardWaits;
}

// The wait lasts while the keyboard is open; a coroutine stopped meanwhile (no owner) is let
// go without being resumed.
void KeyboardWaitPoll(Object* object, void* userData)
{
    KeyboardWait* wait = static_cast<KeyboardWait*>(userData);
    // Still waiting: both the owner and the open keyboard are needed. The poll schedules nothing
    // itself and relies on being called again.
    if (wait->record->owner && IsScriptKeyboardOpen(mono_gchandle_get_target(wait->keyboard)))
        return;
    // Asked again because the code gets here for either reason: the keyboard closed, or the
    // coroutine lost its owner. Resuming comes before the cancel, while the wait still holds its
    // reference to the record. If the coroutine yields a keyboard again at once, that makes a new
    // wait, which the cancel below does not match.
    if (wait->record->owner)
        ResumeCoroutine(object, wait->record);
    // Runs the clean-up, which frees the wait.
    GetDelayedCallManager().CancelCalls(object, KeyboardWaitPoll, SameWait, wait);
}
} // namespace

// Answers false, with nothing retained or scheduled, when the yielded object is not a keyboard
// that has a record. The object must not be null, as its class is read without a check.
bool WaitForScriptKeyboard(CoroutineRecord& record, MonoObject* current)
{
    MonoManager* manager = GetMonoManagerPtr();
    // Null without a manager or without the managed class; then nothing can be a keyboard.
    // Comparing for the exact class is enough, as iPhoneKeyboard is declared sealed.
    MonoClass* keyboardClass = manager ? manager->GetCommonClasses().iPhoneKeyboard : nullptr;
    if (!keyboardClass || mono_object_get_class(current) != keyboardClass || !GetRecord(current))
        return false;
    // Pairs with the Release in KeyboardWaitCleanup and must come before the wait is scheduled.
    record.Retain();
    // A strong handle that does not pin: it keeps the keyboard alive but not in place, so the poll
    // asks the handle for the object each time.
    KeyboardWait* wait = new KeyboardWait{&record, mono_gchandle_new(current, false)};
    ++g_KeyboardWaits;
    // The call repeats until the poll cancels it, and kNotBeforeNextFrame keeps the first poll out
    // of the frame of the yield. KeyboardWaitCleanup is passed along so that the wait is freed
    // when the call is cancelled.
    GetDelayedCallManager().ScheduleCall(KeyboardWaitPoll, PPtr<Object>(record.owner), 0.0f, wait, -1.0f,
                                         KeyboardWaitCleanup,
                                         DelayedCallManager::kPassFrame | DelayedCallManager::kNotBeforeNextFrame);
    return true;
}

int GetScriptKeyboardWaitCount()
{
    return g_KeyboardWaits;
}

// Locks because a finalizer may be adding a record at the same moment.
size_t GetPendingKeyboardRecordCount()
{
    MutexAutoLock lock(PendingMutex());
    return Pending().size();
}

namespace
{
// --- iPhoneInput -----------------------------------------------------------------------

iPhoneTouchRecord iPhoneInput_GetTouch(int index) { return CheckedTouch<iPhoneTouchRecord>(index); }
iPhoneAccelerationEventRecord iPhoneInput_GetAccelerationEvent(int index)
{
    return CheckedAccelerationEvent<iPhoneAccelerationEventRecord>(index);
}

int iPhoneInput_get_touchCount() { return GetActiveTouchCount(); }
bool iPhoneInput_get_multiTouchEnabled() { return IsMultiTouchEnabled(); }
void iPhoneInput_set_multiTouchEnabled(bool enabled) { SetMultiTouchEnabled(enabled); }
int iPhoneInput_get_accelerationEventCount() { return GetAccelerationEventCount(); }

Vector3f iPhoneInput_get_acceleration()
{
    // The platform fills three floats, taken in the order x, y, z.
    float a[3];
    GetAcceleration(a);
    return Vector3f(a[0], a[1], a[2]);
}

// Declared as an enum on the managed side and passed as its number, so the platform's numbers and
// the enum's must agree. The same holds for generation, locationServiceStatus and
// internetReachability below.
int iPhoneInput_get_orientation() { return GetDeviceOrientation(); }

LocationInfo iPhoneInput_get_lastLocation()
{
    // Only a notice: the last known location is returned either way.
    if (GetLocationServiceStatus() != kLocationServiceRunning)
        PlatformPrintf("Location service updates are not enabled. Check iPhoneSettings.locationServiceStatus "
                       "before querying last location.\n");
    return GetLastLocation();
}

// --- iPhoneSettings --------------------------------------------------------------------

int iPhoneSettings_get_screenOrientation()
{
    // The screen manager may be absent. The getter then answers unknown, and the setter drops the
    // request.
    ScreenManager* screen = GetScreenManagerPtr();
    return screen ? screen->GetScreenOrientation() : kScreenOrientationUnknown;
}

void iPhoneSettings_set_screenOrientation(int orientation)
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->SetScreenOrientation(orientation);
}

// True for kPortrait alone; any other answer, unknown included, reads as false. Writing false
// always picks kLandscapeLeft, so reading false and writing it back can turn the screen.
bool iPhoneSettings_get_verticalOrientation() { return iPhoneSettings_get_screenOrientation() == kPortrait; }
void iPhoneSettings_set_verticalOrientation(bool vertical)
{
    iPhoneSettings_set_screenOrientation(vertical ? kPortrait : kLandscapeLeft);
}

bool iPhoneSettings_get_screenCanDarken() { return GetScreenCanDarken(); }
void iPhoneSettings_set_screenCanDarken(bool canDarken) { SetScreenCanDarken(canDarken); }
MonoString* iPhoneSettings_get_uniqueIdentifier() { return NewManagedStringFromStdString(GetDeviceUniqueIdentifier()); }
MonoString* iPhoneSettings_get_name() { return NewManagedStringFromStdString(GetDeviceName()); }
MonoString* iPhoneSettings_get_model() { return NewManagedStringFromStdString(GetDeviceModel()); }
MonoString* iPhoneSettings_get_systemName() { return NewManagedStringFromStdString(GetSystemName()); }
MonoString* iPhoneSettings_get_systemVersion() { return NewManagedStringFromStdString(GetSystemVersion()); }
int iPhoneSettings_get_generation() { return GetDeviceGeneration(); }
int iPhoneSettings_get_locationServiceStatus() { return GetLocationServiceStatus(); }
bool iPhoneSettings_get_locationServiceEnabledByUser() { return IsLocationServiceEnabledByUser(); }
// Both values are in metres, as the managed declaration names them.
void iPhoneSettings_StartLocationServiceUpdates(float desiredAccuracy, float distance)
{
    StartLocationServiceUpdates(desiredAccuracy, distance);
}
void iPhoneSettings_StopLocationServiceUpdates() { StopLocationServiceUpdates(); }
int iPhoneSettings_get_internetReachability() { return GetInternetReachability(); }

// --- iPhoneKeyboard --------------------------------------------------------------------

void iPhoneKeyboard_InternalConstructorHelper(MonoObject* self, KeyboardConstructorArguments* arguments)
{
    bool isNull;
    // Normally there is none; a keyboard whose constructor helper runs a second time still has its
    // first record.
    OnScreenKeyboard* previous = Receiver(self, isNull);
    if (isNull)
        return;
    // The strings are copied out of the managed arguments, and the integer flags become bools: any
    // value but zero counts as true.
    OnScreenKeyboard* record = new OnScreenKeyboard(
        ManagedStringToStdString(arguments->text), int(arguments->keyboardType), arguments->autocorrection != 0,
        arguments->multiline != 0, arguments->secure != 0, arguments->alert != 0,
        ManagedStringToStdString(arguments->textPlaceholder));
    SetRecord(self, record);
    // The old record goes only after the new one is in the field, so the managed object never
    // points at a freed record.
    if (TakeFromScripts(previous))
        delete previous;
}

// The finalizer calls this on the collector's thread: there the record only changes hands,
// and the main thread frees it (the keyboard layer is main-thread only).
void iPhoneKeyboard_Destroy(MonoObject* self)
{
    if (!self)
    {
        RaiseNullReferenceException();
        return;
    }
    OnScreenKeyboard* record = GetRecord(self);
    // A keyboard destroyed by a script and then finalized gets here twice. The second call finds
    // the field cleared and stops.
    if (!record)
        return;
    // Cleared before the record is freed or queued, so later calls on the keyboard find no record.
    SetRecord(self, nullptr);
    if (Thread::CurrentThreadIsMainThread())
    {
        if (TakeFromScripts(record))
            delete record;
        return;
    }
    // The record stays held for scripts while it waits on the list; ReleasePendingKeyboardRecords
    // takes it back and deletes it.
    MutexAutoLock lock(PendingMutex());
    Pending().push_back(record);
}

MonoString* iPhoneKeyboard_get_text(MonoObject* self)
{
    bool isNull;
    OnScreenKeyboard* record = Receiver(self, isNull);
    if (isNull)
        return nullptr;
    // A destroyed keyboard reads as an empty string. Null is returned only together with the
    // exception for a null receiver.
    return NewManagedStringFromStdString(record ? record->GetText() : std::string());
}

// The text arrives already converted to a std::string. With no record it is dropped without an
// error.
void iPhoneKeyboard_set_text(MonoObject* self, std::string text)
{
    bool isNull;
    if (OnScreenKeyboard* record = Receiver(self, isNull))
        record->SetText(text);
}

bool iPhoneKeyboard_get_active(MonoObject* self)
{
    bool isNull;
    OnScreenKeyboard* record = Receiver(self, isNull);
    // No need to look at isNull: a null receiver and a missing record both give a null pointer and
    // answer false.
    return record && record->IsActive();
}

void iPhoneKeyboard_set_active(MonoObject* self, bool active)
{
    bool isNull;
    if (OnScreenKeyboard* record = Receiver(self, isNull))
        record->SetActive(active);
}

bool iPhoneKeyboard_get_done(MonoObject* self)
{
    bool isNull;
    OnScreenKeyboard* record = Receiver(self, isNull);
    return record && record->IsDone();
}

// Static on the managed side, so there is no receiver: the setting belongs to the keyboard layer
// and not to one keyboard.
bool iPhoneKeyboard_get_hideInput() { return GetKeyboardHideInput(); }
void iPhoneKeyboard_set_hideInput(bool hide) { SetKeyboardHideInput(hide); }
// The number picks the orientation: 1 portrait, 2 upside down, 3 landscape left, 4 landscape
// right. Getter and setter of a property must use the same one.
bool iPhoneKeyboard_get_autorotateToPortrait() { return GetKeyboardAutorotate(1); }
void iPhoneKeyboard_set_autorotateToPortrait(bool flag) { SetKeyboardAutorotate(1, flag); }
bool iPhoneKeyboard_get_autorotateToPortraitUpsideDown() { return GetKeyboardAutorotate(2); }
void iPhoneKeyboard_set_autorotateToPortraitUpsideDown(bool flag) { SetKeyboardAutorotate(2, flag); }
bool iPhoneKeyboard_get_autorotateToLandscapeLeft() { return GetKeyboardAutorotate(3); }
void iPhoneKeyboard_set_autorotateToLandscapeLeft(bool flag) { SetKeyboardAutorotate(3, flag); }
bool iPhoneKeyboard_get_autorotateToLandscapeRight() { return GetKeyboardAutorotate(4); }
void iPhoneKeyboard_set_autorotateToLandscapeRight(bool flag) { SetKeyboardAutorotate(4, flag); }
Rectf iPhoneKeyboard_get_area() { return GetKeyboardArea(); }
bool iPhoneKeyboard_get_visible() { return IsKeyboardVisible(); }

// --- iPhoneUtils -----------------------------------------------------------------------

uint8_t ColorChannelToByte(float channel)
{
    // Written as a negated test because every comparison with NaN is false. Converting NaN or a
    // number outside the byte's range would be undefined behaviour in C++.
    if (!(channel > 0.0f)) // NaN too
        channel = 0.0f;
    // Without this limit 2.0 would give 510.5, which does not fit a byte.
    if (channel > 1.0f)
        channel = 1.0f;
    return uint8_t(channel * 255.0f + 0.5f);
}

// Both movie calls end here and differ only in isURL, which tells the player how to read the path.
// The color comes by reference and goes on as four bytes in the order r, g, b, a.
void PlayMovie(MonoString* path, const ColorRGBA* color, int controlMode, int scalingMode, bool isURL)
{
    const uint8_t bytes[4] = {ColorChannelToByte(color->r), ColorChannelToByte(color->g),
                              ColorChannelToByte(color->b), ColorChannelToByte(color->a)};
    PlayFullScreenMovie(ManagedStringToStdString(path), bytes, controlMode, scalingMode, isURL);
}

void iPhoneUtils_PlayMovie(MonoString* path, const ColorRGBA* color, int controlMode, int scalingMode)
{
    PlayMovie(path, color, controlMode, scalingMode, false);
}

void iPhoneUtils_PlayMovieURL(MonoString* url, const ColorRGBA* color, int controlMode, int scalingMode)
{
    PlayMovie(url, color, controlMode, scalingMode, true);
}

void iPhoneUtils_Vibrate() { Vibrate(); }

// Builds a row from two names: iPhoneInput and get_touchCount give the managed name
// "get_touchCount" and the function iPhoneInput_get_touchCount. Where the two names do not pair up
// this way, as with the constructor helper and the movie calls, the row is written out in full.
#define ROW(type, method, declaration) TOLVU_INTERNAL_CALL(#method, declaration, type##_##method)

// Rows belong to the type row above them. Functions behind static declarations take no object,
// while the keyboard's instance calls take the managed object first and deal with a null one
// themselves.
const InternalCallEntry kEntries[] = {
    TOLVU_BINDING_TYPE("TolvuEngine.iPhoneInput", "public sealed partial class iPhoneInput"),
    ROW(iPhoneInput, GetTouch, "public static extern iPhoneTouch GetTouch(int index)"),
    ROW(iPhoneInput, get_touchCount, "public static extern int touchCount"),
    ROW(iPhoneInput, get_multiTouchEnabled, "public static extern bool multiTouchEnabled"),
    ROW(iPhoneInput, set_multiTouchEnabled, "public static extern bool multiTouchEnabled"),
    ROW(iPhoneInput, GetAccelerationEvent, "public static extern iPhoneAccelerationEvent GetAccelerationEvent(int index)"),
    ROW(iPhoneInput, get_accelerationEventCount, "public static extern int accelerationEventCount"),
    ROW(iPhoneInput, get_acceleration, "public static extern Vector3 acceleration"),
    ROW(iPhoneInput, get_orientation, "public static extern iPhoneOrientation orientation"),
    ROW(iPhoneInput, get_lastLocation, "public static extern LocationInfo lastLocation"),

    TOLVU_BINDING_TYPE("TolvuEngine.iPhoneSettings", "public sealed partial class iPhoneSettings"),
    ROW(iPhoneSettings, get_screenOrientation, "public static extern iPhoneScreenOrientation screenOrientation"),
    ROW(iPhoneSettings, set_screenOrientation, "public static extern iPhoneScreenOrientation screenOrientation"),
    ROW(iPhoneSettings, get_verticalOrientation, "public static extern bool verticalOrientation"),
    ROW(iPhoneSettings, set_verticalOrientation, "public static extern bool verticalOrientation"),
    ROW(iPhoneSettings, get_screenCanDarken, "public static extern bool screenCanDarken"),
    ROW(iPhoneSettings, set_screenCanDarken, "public static extern bool screenCanDarken"),
    ROW(iPhoneSettings, get_uniqueIdentifier, "public static extern string uniqueIdentifier"),
    ROW(iPhoneSettings, get_name, "public static extern string name"),
    ROW(iPhoneSettings, get_model, "public static extern string model"),
    ROW(iPhoneSettings, get_systemName, "public static extern string systemName"),
    ROW(iPhoneSettings, get_systemVersion, "public static extern string systemVersion"),
    ROW(iPhoneSettings, get_generation, "public static extern iPhoneGeneration generation"),
    ROW(iPhoneSettings, get_locationServiceStatus, "public static extern LocationServiceStatus locationServiceStatus"),
    ROW(iPhoneSettings, get_locationServiceEnabledByUser, "public static extern bool locationServiceEnabledByUser"),
    ROW(iPhoneSettings, StartLocationServiceUpdates,
        "public static extern void StartLocationServiceUpdates(float desiredAccuracyInMeters, float updateDistanceInMeters)"),
    ROW(iPhoneSettings, StopLocationServiceUpdates, "public static extern void StopLocationServiceUpdates()"),
    ROW(iPhoneSettings, get_internetReachability,
        "public static extern iPhoneNetworkReachability internetReachability"),

    TOLVU_BINDING_TYPE("TolvuEngine.iPhoneKeyboard", "public sealed partial class iPhoneKeyboard"),
    ROW(iPhoneKeyboard, Destroy, "public extern void Destroy()"),
    TOLVU_INTERNAL_CALL("iPhoneKeyboard_InternalConstructorHelper",
        "private extern void iPhoneKeyboard_InternalConstructorHelper(ref iPhoneKeyboard_InternalConstructorHelperArguments arguments)",
        iPhoneKeyboard_InternalConstructorHelper),
    ROW(iPhoneKeyboard, get_text, "public extern string text"),
    ROW(iPhoneKeyboard, set_text, "public extern string text"),
    ROW(iPhoneKeyboard, get_hideInput, "public static extern bool hideInput"),
    ROW(iPhoneKeyboard, set_hideInput, "public static extern bool hideInput"),
    ROW(iPhoneKeyboard, get_active, "public extern bool active"),
    ROW(iPhoneKeyboard, set_active, "public extern bool active"),
    ROW(iPhoneKeyboard, get_done, "public extern bool done"),
    ROW(iPhoneKeyboard, get_autorotateToPortrait, "public static extern bool autorotateToPortrait"),
    ROW(iPhoneKeyboard, set_autorotateToPortrait, "public static extern bool autorotateToPortrait"),
    ROW(iPhoneKeyboard, get_autorotateToPortraitUpsideDown, "public static extern bool autorotateToPortraitUpsideDown"),
    ROW(iPhoneKeyboard, set_autorotateToPortraitUpsideDown, "public static extern bool autorotateToPortraitUpsideDown"),
    ROW(iPhoneKeyboard, get_autorotateToLandscapeLeft, "public static extern bool autorotateToLandscapeLeft"),
    ROW(iPhoneKeyboard, set_autorotateToLandscapeLeft, "public static extern bool autorotateToLandscapeLeft"),
    ROW(iPhoneKeyboard, get_autorotateToLandscapeRight, "public static extern bool autorotateToLandscapeRight"),
    ROW(iPhoneKeyboard, set_autorotateToLandscapeRight, "public static extern bool autorotateToLandscapeRight"),
    ROW(iPhoneKeyboard, get_area, "public static extern Rect area"),
    ROW(iPhoneKeyboard, get_visible, "public static extern bool visible"),

    TOLVU_BINDING_TYPE("TolvuEngine.iPhoneUtils", "public sealed partial class iPhoneUtils"),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_PlayMovie",
                        "private static extern void INTERNAL_CALL_PlayMovie(string path, ref Color bgColor, int controlMode, int scalingMode)",
                        iPhoneUtils_PlayMovie),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_PlayMovieURL",
                        "private static extern void INTERNAL_CALL_PlayMovieURL(string url, ref Color bgColor, int controlMode, int scalingMode)",
                        iPhoneUtils_PlayMovieURL),
    ROW(iPhoneUtils, Vibrate, "public static extern void Vibrate()"),
};
#undef ROW
} // namespace

// Publishes the rows of all four device classes as one table.
TOLVU_BINDING_TABLE(Device, kEntries)

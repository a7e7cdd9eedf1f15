// Internal calls of Behaviour, MonoBehaviour, ScriptableObject, Debug and TextAsset.
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Export/DeviceBindings.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/WWW.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptInvocation.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include <string>

namespace
{
// The body dereferences the receiver with no null check, as all StrictObject bindings here do, so
// a dead object has to be dealt with by the wrapper before the body runs. A binding that must also
// accept a dead object takes LenientObject and tests the native pointer itself.
bool Behaviour_get_enabled(StrictObject<Behaviour> self)
{
    return self->GetEnabled();
}

void Behaviour_set_enabled(StrictObject<Behaviour> self, bool value)
{
    self->SetEnabled(value);
}

bool MonoBehaviour_get_useGUILayout(StrictObject<MonoBehaviour> self)
{
    return self->GetUseGUILayout();
}

void MonoBehaviour_set_useGUILayout(StrictObject<MonoBehaviour> self, bool value)
{
    self->SetUseGUILayout(value);
}

// The native behaviour is made by the engine; a script's constructor has nothing to do.
void MonoBehaviour_ctor(LenientObject<MonoBehaviour>)
{
}

// One-shot form of the call below: both go through ScheduleInvoke, and a repeat rate of 0 marks
// the call as not repeating. InvokeRepeating with a rate of 0 therefore makes exactly the same
// request as Invoke.
void MonoBehaviour_Invoke(StrictObject<MonoBehaviour> self, MonoString* name, float delay)
{
    // The converted name is a temporary that dies at the end of this statement, so ScheduleInvoke
    // must not keep the pointer after it returns. The same holds for the other bindings that pass
    // a name.
    self->ScheduleInvoke(ManagedStringToStdString(name).c_str(), delay, 0.0f);
}

void MonoBehaviour_InvokeRepeating(StrictObject<MonoBehaviour> self, MonoString* name, float delay, float rate)
{
    self->ScheduleInvoke(ManagedStringToStdString(name).c_str(), delay, rate);
}

// Cancels by method name. c_str() never yields a null pointer, so no name, not even an empty one,
// can turn into the cancel-all request made with nullptr below.
void MonoBehaviour_CancelInvoke(StrictObject<MonoBehaviour> self, MonoString* name)
{
    self->CancelInvoke(ManagedStringToStdString(name).c_str());
}

void MonoBehaviour_Internal_CancelInvokeAll(StrictObject<MonoBehaviour> self)
{
    // A null name stands for every pending invoke of this behaviour, whatever its method.
    self->CancelInvoke(nullptr);
}

bool MonoBehaviour_IsInvoking(StrictObject<MonoBehaviour> self, MonoString* name)
{
    return self->IsInvoking(ManagedStringToStdString(name).c_str());
}

bool MonoBehaviour_Internal_IsInvokingAll(StrictObject<MonoBehaviour> self)
{
    // As with cancelling, a null name drops the filter: the question becomes whether anything at
    // all is pending.
    return self->IsInvoking(nullptr);
}

MonoObject* MonoBehaviour_StartCoroutine(StrictObject<MonoBehaviour> self, MonoString* name, MonoObject* argument)
{
    return self->StartCoroutineByNameManaged(ManagedStringToStdString(name).c_str(), argument);
}

// A null enumerator is refused before the receiver is looked at, so even a destroyed
// behaviour raises the null-reference exception.
MonoObject* MonoBehaviour_StartCoroutine_Auto(LenientObject<MonoBehaviour> self, MonoObject* enumerator)
{
    if (enumerator == nullptr)
    {
        RaiseNullReferenceExceptionFormat("%s", "");
        return nullptr;
    }
    // LenientObject lets a missing native object through, so the pointer is tested here before it
    // is used.
    MonoBehaviour* behaviour = self.native;
    if (behaviour == nullptr)
    {
        RaiseNullReferenceException();
        return nullptr;
    }
    return behaviour->StartCoroutineFromEnumerator(enumerator);
}

void MonoBehaviour_StopCoroutine(StrictObject<MonoBehaviour> self, MonoString* name)
{
    self->StopCoroutine(ManagedStringToStdString(name).c_str());
}

void MonoBehaviour_StopAllCoroutines(StrictObject<MonoBehaviour> self)
{
    self->StopAllCoroutines();
}

// The record pins its managed Coroutine and clears this pointer when it goes, on the main
// thread; a finalizer therefore only ever finds a cleared pointer and touches no engine state.
void Coroutine_ReleaseCoroutine(MonoObject*)
{
}

// The per-frame poll of a web-request wait, remembered so that StopAllCoroutines can cancel it.
DelayedCallManager::Callback* g_WWWPoll = nullptr;

// Trampoline that is scheduled in place of the real poll callback. Having one fixed function lets
// CancelWWWPoll and the stop hook identify web waits without knowing the callback. The pointer
// stays null until the first poll is scheduled, hence the test.
void PollWWWWaitForStop(Object* object, void* userData)
{
    if (g_WWWPoll)
        g_WWWPoll(object, userData);
}

// True for the target class itself or a class derived from it; the last argument leaves interfaces
// out of the search. A null target, meaning the common class was not found, matches nothing.
bool IsOfClass(MonoClass* klass, MonoClass* target)
{
    return target != nullptr && (klass == target || mono_class_is_subclass_of(klass, target, false));
}

// Decides how a coroutine waits on the object it yielded. True means the wait has been arranged
// here and something will resume the record later; false leaves the object to the caller. Objects
// without a native side, or of neither class, go on to the keyboard check.
bool WaitForLoadingOrWeb(CoroutineRecord& record, MonoObject* current)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (!manager)
        return false;
    const CommonManagedClasses& classes = manager->GetCommonClasses();
    MonoClass* klass = mono_object_get_class(current);
    void* native = ManagedNativePointer(current);
    if (native && IsOfClass(klass, classes.www))
    {
        // The pending wait holds its own reference to the record, taken before the record is
        // handed over and given back through CoroutineRecord::Release. Without it the record could
        // be destroyed while the web request still points to it.
        record.Retain();
        CallWhenDone(static_cast<WWW*>(native), ResumeCoroutine, record.owner, &record, CoroutineRecord::Release);
        return true;
    }
    if (native && IsOfClass(klass, classes.asyncOperation))
    {
        AsyncOperation* operation = static_cast<AsyncOperation*>(native);
        const int nextFrame = DelayedCallManager::kPassFrame | DelayedCallManager::kNotBeforeNextFrame;
        // A finished operation gets no callback. The coroutine is resumed through the delayed
        // calls with zero delay, but not before the next frame, so yielding a finished operation
        // still costs one frame.
        if (operation->IsDone())
        {
            ScheduleCoroutineResume(record, 0.0f, nextFrame);
        }
        else if (!operation->HasCoroutineCallback())
        {
            // Two references are taken, in opposite directions: the operation's callback keeps the
            // record alive, and the record keeps the operation alive so that StopAsyncWait can
            // still reach it. Each needs its own matching Release.
            record.Retain();
            operation->SetCoroutineCallback(ResumeCoroutine, record.owner, &record, CoroutineRecord::Release);
            operation->Retain();
            record.asyncOperation = operation;
        }
        else
        {
            // An operation has room for one coroutine callback. If coroutines A and B both yield
            // the same unfinished operation, A keeps the slot, while B logs this error and resumes
            // next frame without waiting for the load.
            ErrorString("This asynchronous operation is already being yielded from another coroutine. An asynchronous "
                        "operation can only be yielded once.");
            ScheduleCoroutineResume(record, 0.0f, nextFrame);
        }
        return true;
    }
    return WaitForScriptKeyboard(record, current);
}

// Undoes the operation branch of WaitForLoadingOrWeb. The record must hold an operation, since the
// pointer is used unchecked.
void StopAsyncWait(CoroutineRecord& record)
{
    AsyncOperation* operation = static_cast<AsyncOperation*>(record.asyncOperation);
    // The field is cleared before the callback is dropped, and the record is not touched
    // afterwards, because that callback carried a reference to it.
    record.asyncOperation = nullptr;
    operation->SetCoroutineCallback(nullptr, nullptr, nullptr, nullptr);
    // Gives back the reference taken when the wait began. It comes last because the operation may
    // go away with it.
    operation->Release();
}

// Queues one poll for an object, not before the next frame. A single global slot holds the latest
// callback for all pending polls, so this relies on every caller passing the same function.
void ScheduleWWWPoll(Object* object, WWWDelayedCalls::Callback callback, void* userData, WWWDelayedCalls::Cleanup cleanup)
{
    g_WWWPoll = callback;
    GetDelayedCallManager().ScheduleCall(PollWWWWaitForStop, object, 0.0f, userData, -1.0f, cleanup,
                                         DelayedCallManager::kPassFrame | DelayedCallManager::kNotBeforeNextFrame);
}

// Match test for CancelCalls: pointer identity of the user data. If one object has two web waits
// with data A and B, cancelling with B leaves the poll for A in place.
bool SameUserData(void* userData, void* argument)
{
    return userData == argument;
}

// The callback argument is ignored because the trampoline, not the callback, is what was
// scheduled. The search must name the same function as ScheduleWWWPoll or nothing would be found.
void CancelWWWPoll(Object* object, WWWDelayedCalls::Callback, void* userData)
{
    GetDelayedCallManager().CancelCalls(object, PollWWWWaitForStop, SameUserData, userData);
}

// The constant exists only for its initialiser, which installs the hooks during static
// initialisation, before any script can yield. Initialisation order between source files is
// unspecified, so the two setters must not depend on another file's dynamic initialisers.
const bool g_CoroutineWaitsInstalled = [] {
    SetCoroutineWaitHooks({WaitForLoadingOrWeb, StopAsyncWait, PollWWWWaitForStop});
    SetWWWDelayedCalls({ScheduleWWWPoll, CancelWWWPoll});
    return true;
}();

// A script's new: the native side warns and gives the object its behaviour.
void ScriptableObject_ctor(LenientObject<MonoBehaviour> self)
{
    CheckScriptableObjectConstructor(self.managed);
}

MonoBehaviour* ScriptableObject_CreateInstance(MonoString* className)
{
    return CreateScriptableObjectFromName(ManagedStringToStdString(className));
}

MonoBehaviour* ScriptableObject_CreateInstanceFromType(MonoReflectionType* type)
{
    return CreateScriptableObjectFromType(type);
}

// Only checks that the object still exists: there is nothing to mark dirty in a player.
void ScriptableObject_INTERNAL_CALL_SetDirty(StrictObject<MonoBehaviour>)
{
}

// Debug's three severities: 0 log, 1 warning, anything else error. A destroyed context still
// names its instance ID.
void Debug_Internal_Log(int level, std::string message, LenientObject<Object> context)
{
    // The three modes share bit 0x4000 and differ in one severity bit. Level 0 gives 0x4400, level
    // 1 gives 0x4200, and 2 or -1 both give 0x4100.
    int mode = level == 0 ? 0x4400 : level == 1 ? 0x4200 : 0x4100;
    // Read from the managed wrapper rather than the native object, which may already be gone.
    int instanceID = ManagedWrapperInstanceID(context.managed);
    // The file and line recorded are those of this binding, not of the script that logged.
    LogMessage(message, 0, __FILE__, __LINE__, mode, instanceID, 0);
}

bool Debug_get_isDebugBuild()
{
    BuildSettings* settings = GetBuildSettingsPtr();
    // Without build settings the answer is false, so the player counts as a release build.
    return settings != nullptr && settings->isDebugBuild;
}

// A player has no debugger to break into and draws no debug lines.
void Debug_Break()
{
}

void Debug_DebugBreak()
{
}

// The vectors and colour arrive as pointers because the managed declaration passes them by ref;
// the two signatures must stay in step even though the body is empty.
void Debug_INTERNAL_CALL_DrawLine(Vector3f*, Vector3f*, ColorRGBA*)
{
}

MonoString* TextAsset_get_text(StrictObject<TextAsset> self)
{
    // Only a C string is passed on, so the text ends at the first zero byte. Stored bytes 'a',
    // 'b', 0, 'c' give the text "ab", while the bytes property returns all four.
    return NewManagedStringFromUtf8(self->GetScript().c_str());
}

// Every stored byte, a zero byte included.
MonoArray* TextAsset_get_bytes(StrictObject<TextAsset> self)
{
    const std::string& bytes = self->GetScript();
    return CreateManagedArrayCopy(bytes.data(), int(bytes.size()), mono_get_byte_class());
}

// Order matters: a call entry names no type of its own and belongs to the nearest type entry above
// it, which is how the two ".ctor" rows are told apart. A property's getter and setter repeat the
// same declaration text.
const InternalCallEntry kEntries[] = {
    TOLVU_BINDING_TYPE("TolvuEngine.Behaviour", "public partial class Behaviour"),
    TOLVU_INTERNAL_CALL("get_enabled", "public extern bool enabled", Behaviour_get_enabled),
    TOLVU_INTERNAL_CALL("set_enabled", "public extern bool enabled", Behaviour_set_enabled),

    TOLVU_BINDING_TYPE("TolvuEngine.MonoBehaviour", "public partial class MonoBehaviour"),
    TOLVU_INTERNAL_CALL("get_useGUILayout", "public extern bool useGUILayout", MonoBehaviour_get_useGUILayout),
    TOLVU_INTERNAL_CALL("set_useGUILayout", "public extern bool useGUILayout", MonoBehaviour_set_useGUILayout),

    TOLVU_INTERNAL_CALL(".ctor", "public extern MonoBehaviour()", MonoBehaviour_ctor),
    TOLVU_INTERNAL_CALL("Invoke", "public extern void Invoke(string methodName, float time)", MonoBehaviour_Invoke),
    TOLVU_INTERNAL_CALL("InvokeRepeating", "public extern void InvokeRepeating(string methodName, float time, float repeatRate)",
                        MonoBehaviour_InvokeRepeating),
    TOLVU_INTERNAL_CALL("CancelInvoke", "public extern void CancelInvoke(string methodName)", MonoBehaviour_CancelInvoke),
    TOLVU_INTERNAL_CALL("Internal_CancelInvokeAll", "private extern void Internal_CancelInvokeAll()",
                        MonoBehaviour_Internal_CancelInvokeAll),
    TOLVU_INTERNAL_CALL("IsInvoking", "public extern bool IsInvoking(string methodName)", MonoBehaviour_IsInvoking),
    TOLVU_INTERNAL_CALL("Internal_IsInvokingAll", "private extern bool Internal_IsInvokingAll()",
                        MonoBehaviour_Internal_IsInvokingAll),
    TOLVU_INTERNAL_CALL("StartCoroutine", "public extern Coroutine StartCoroutine(string methodName, object value)",
                        MonoBehaviour_StartCoroutine),
    TOLVU_INTERNAL_CALL("StartCoroutine_Auto", "public extern Coroutine StartCoroutine_Auto(System.Collections.IEnumerator routine)",
                        MonoBehaviour_StartCoroutine_Auto),
    TOLVU_INTERNAL_CALL("StopCoroutine", "public extern void StopCoroutine(string methodName)", MonoBehaviour_StopCoroutine),
    TOLVU_INTERNAL_CALL("StopAllCoroutines", "public extern void StopAllCoroutines()", MonoBehaviour_StopAllCoroutines),

    TOLVU_BINDING_TYPE("TolvuEngine.Coroutine", "public sealed partial class Coroutine"),
    TOLVU_INTERNAL_CALL("ReleaseCoroutine", "private extern void ReleaseCoroutine()", Coroutine_ReleaseCoroutine),

    TOLVU_BINDING_TYPE("TolvuEngine.ScriptableObject", "public partial class ScriptableObject"),
    TOLVU_INTERNAL_CALL(".ctor", "public extern ScriptableObject()", ScriptableObject_ctor),
    TOLVU_INTERNAL_CALL("CreateInstance", "public static extern ScriptableObject CreateInstance(string className)",
                        ScriptableObject_CreateInstance),
    TOLVU_INTERNAL_CALL("CreateInstanceFromType", "public static extern ScriptableObject CreateInstanceFromType(System.Type type)",
                        ScriptableObject_CreateInstanceFromType),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_SetDirty", "private static extern void INTERNAL_CALL_SetDirty(ScriptableObject self)",
                        ScriptableObject_INTERNAL_CALL_SetDirty),

    TOLVU_BINDING_TYPE("TolvuEngine.Debug", "public sealed partial class Debug"),
    TOLVU_INTERNAL_CALL("Internal_Log", "private static extern void Internal_Log(int level, string msg, Object obj)",
                        Debug_Internal_Log),
    TOLVU_INTERNAL_CALL("get_isDebugBuild", "public static extern bool isDebugBuild", Debug_get_isDebugBuild),
    TOLVU_INTERNAL_CALL("Break", "public static extern void Break()", Debug_Break),
    TOLVU_INTERNAL_CALL("DebugBreak", "public static extern void DebugBreak()", Debug_DebugBreak),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_DrawLine",
                        "private static extern void INTERNAL_CALL_DrawLine(ref Vector3 start, ref Vector3 end, ref Color color)",
                        Debug_INTERNAL_CALL_DrawLine),

    TOLVU_BINDING_TYPE("TolvuEngine.TextAsset", "public partial class TextAsset"),
    TOLVU_INTERNAL_CALL("get_text", "public extern string text", TextAsset_get_text),
    TOLVU_INTERNAL_CALL("get_bytes", "public extern byte[] bytes", TextAsset_get_bytes),
};
}

// The table has internal linkage, so it has to be handed to the registry from within this source
// file.
TOLVU_BINDING_TABLE(Behaviour, kEntries)

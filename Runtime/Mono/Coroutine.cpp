#include "Runtime/Mono/Coroutine.h"

#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptInvocation.h"
#include "Runtime/Mono/ScriptingObjectLink.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"

#include <unordered_map>

namespace
{
CoroutineWaitHooks g_WaitHooks = {nullptr, nullptr, nullptr};

// Not before the next frame, in a pass after the update or late-update behaviours.
const int kNextFrameMode = DelayedCallManager::kPassFrame | DelayedCallManager::kNotBeforeNextFrame;

// A resume the delayed calls run, rescheduled due at once from within, is handed back to
// them: the call keeps its reference for the next resume.
__attribute__((always_inline)) inline bool ContinueResume(CoroutineRecord& record, int mode)
{
    return record.owner != nullptr && DelayedCallManager::ContinueRunningCall(ResumeCoroutine, &record, mode);
}

// A new call, with a reference of its own. Out of line, so that the hand-back before it
// stays in the step's line.
__attribute__((noinline)) void ScheduleAnew(CoroutineRecord& record, float delay, int mode)
{
    record.Retain();
    PPtr<Object> owner = PPtr<Object>::FromInstanceID(record.owner ? record.ownerInstanceID : 0);
    DelayedCallManager& calls = GetDelayedCallManager();
    if (delay == 0.0f)
        calls.ScheduleCallDueAtOnce(ResumeCoroutine, owner, &record, CoroutineRecord::ReleaseOnMainThread, mode);
    else
        calls.ScheduleCall(ResumeCoroutine, owner, delay, &record, 0.0f, CoroutineRecord::ReleaseOnMainThread, mode);
}

__attribute__((always_inline)) inline void Schedule(CoroutineRecord& record, float delay, int mode)
{
    if (delay == 0.0f && ContinueResume(record, mode))
        return;
    ScheduleAnew(record, delay, mode);
}

bool IsOfClass(MonoClass* klass, MonoClass* target)
{
    return target != nullptr && (klass == target || mono_class_is_subclass_of(klass, target, false));
}

void* FirstField(MonoObject* object)
{
    return ManagedNativePointer(object);
}

// The ID kept beside the owner: a resume need not read the owner itself.
int OwnerID(const CoroutineRecord& record)
{
    return record.owner ? record.ownerInstanceID : 0;
}
}

void ScheduleCoroutineResume(CoroutineRecord& record, float delay, int mode)
{
    Schedule(record, delay, mode);
}

void* ManagedNativePointer(MonoObject* object)
{
    // By name: a class without the field (a managed class not yet given it) reads as unset.
    static MonoClass* s_Class = nullptr;
    static MonoClassField* s_Field = nullptr;
    MonoClass* klass = mono_object_get_class(object);
    if (klass != s_Class)
    {
        s_Field = nullptr;
        for (MonoClass* k = klass; k && !s_Field; k = mono_class_get_parent(k))
            s_Field = mono_class_get_field_from_name(k, "m_Ptr");
        s_Class = klass;
    }
    void* pointer = nullptr;
    if (s_Field)
        mono_field_get_value(object, s_Field, &pointer);
    return pointer;
}

namespace
{
// The field behind get_Current in an iterator the C# compiler made for a yield method. Their
// names are not valid C# identifiers, so no hand-written enumerator has them; a value-type
// element is left to get_Current, which boxes it anew on each call.
uint32_t CompilerIteratorCurrentOffset(MonoMethod* getCurrent)
{
    static const char* const kCurrentFields[] = {"$current", "<>2__current"};
    MonoClass* klass = getCurrent ? mono_method_get_class(getCurrent) : nullptr;
    if (klass == nullptr)
        return 0;
    for (const char* name : kCurrentFields)
    {
        MonoClassField* field = mono_class_get_field_from_name(klass, name);
        if (field != nullptr && mono_field_get_parent(field) == klass &&
            mono_type_is_reference(mono_field_get_type(field)) &&
            !(mono_field_get_flags(field) & MONO_FIELD_ATTR_STATIC))
            return mono_field_get_offset(field);
    }
    return 0;
}
}

void CoroutineRecord::BindThunks()
{
    static std::unordered_map<MonoMethod*, void*> s_Thunks;
    static std::unordered_map<MonoMethod*, uint32_t> s_CurrentOffsets;
    auto thunkOf = [](MonoMethod* method) -> void* {
        auto found = s_Thunks.find(method);
        if (found != s_Thunks.end())
            return found->second;
        void* thunk = method ? mono_method_get_unmanaged_thunk(method) : nullptr;
        s_Thunks.emplace(method, thunk);
        return thunk;
    };
    moveNextThunk = thunkOf(moveNext);
    getCurrentThunk = thunkOf(getCurrent);
    auto offset = s_CurrentOffsets.find(getCurrent);
    if (offset == s_CurrentOffsets.end())
        offset = s_CurrentOffsets.emplace(getCurrent, CompilerIteratorCurrentOffset(getCurrent)).first;
    currentFieldOffset = offset->second;
}

void SetCoroutineWaitHooks(const CoroutineWaitHooks& hooks)
{
    g_WaitHooks = hooks;
}

const CoroutineWaitHooks& GetCoroutineWaitHooks()
{
    return g_WaitHooks;
}

void ResumeCoroutine(Object* object, void* userData)
{
    CoroutineRecord* record = static_cast<CoroutineRecord*>(userData);
    if (object != nullptr && object == record->owner)
        CoroutineRecord::Step(record);
    else
        ErrorString("Coroutine continue failure");
}

MonoObject* CoroutineRecord::GetManagedCoroutine()
{
    MonoManager* manager = GetMonoManagerPtr();
    return GetOrCreateTrackedManagedObject(&managedHandle, this,
                                           manager ? manager->GetCommonClasses().coroutine : nullptr);
}

void CoroutineRecord::Release(void* userData)
{
    // The owner's list and the delayed calls are main-thread state: a release from anywhere
    // else (a finalizer) would race them, so it is refused loudly instead.
    if (!Thread::CurrentThreadIsMainThread())
    {
        ErrorString("A coroutine was released off the main thread");
        return;
    }
    ReleaseOnMainThread(userData);
}

void CoroutineRecord::ReleaseOnMainThread(void* userData)
{
    CoroutineRecord* record = static_cast<CoroutineRecord*>(userData);
    if (--record->refCount > 0)
        return;
    record->finished = true;
    if (CoroutineRecord* waiter = record->waiter)
    {
        record->waiter = nullptr;
        waiter->waitsFor = nullptr;
        ReleaseOnMainThread(waiter);
    }
    if (record->waitsFor)
    {
        record->waitsFor->waiter = nullptr;
        record->waitsFor = nullptr;
    }
    record->node.RemoveFromList();
    if (record->asyncOperation && g_WaitHooks.stopAsyncWait)
        g_WaitHooks.stopAsyncWait(*record);
    // The managed Coroutine was pinned by the record: it is cut off here, on the main thread, so
    // its finalizer later finds no record and touches nothing.
    ReleaseTrackedManagedObject(&record->managedHandle);
    if (record->handle)
        mono_gchandle_free(record->handle);
    delete record;
}

void CoroutineRecord::Step(CoroutineRecord* record)
{
    const ScriptCallNesting nesting(&record->moveNext, OwnerID(*record));
    if (nesting.Refused())
        return;
    record->Retain();
    MonoObject* exception = nullptr;
    bool more = false;
    if (record->moveNextThunk)
    {
        typedef MonoBoolean (*MoveNextThunk)(MonoObject* self, MonoException** exception);
        MonoException* thrown = nullptr;
        more = reinterpret_cast<MoveNextThunk>(record->moveNextThunk)(record->enumerator, &thrown) && !thrown;
        exception = reinterpret_cast<MonoObject*>(thrown);
    }
    else
    {
        MonoObject* moved = mono_runtime_invoke(record->moveNext, record->enumerator, nullptr, &exception);
        more = moved && !exception && *static_cast<MonoBoolean*>(mono_object_unbox(moved));
    }
    // Nothing else held it: stopped during MoveNext, and now gone. Otherwise the release
    // only drops the step's own reference.
    if (record->refCount == 1)
    {
        ReleaseOnMainThread(record);
        return;
    }
    --record->refCount;
    if (exception)
    {
        LogManagedException(reinterpret_cast<MonoException*>(exception), OwnerID(*record));
        return;
    }
    if (!more)
    {
        if (CoroutineRecord* waiter = record->waiter)
        {
            record->waiter = nullptr;
            waiter->waitsFor = nullptr;
            if (waiter->owner)
                Step(waiter);
            ReleaseOnMainThread(waiter);
        }
        return;
    }
    if (!record->owner)
        return;

    MonoObject* current = nullptr;
    if (record->currentFieldOffset != 0)
    {
        // The enumerator is pinned by the record's handle, so the field stays where it is.
        current = *reinterpret_cast<MonoObject**>(reinterpret_cast<char*>(record->enumerator) +
                                                   record->currentFieldOffset);
    }
    else if (record->getCurrentThunk)
    {
        typedef MonoObject* (*GetCurrentThunk)(MonoObject* self, MonoException** exception);
        MonoException* thrown = nullptr;
        current = reinterpret_cast<GetCurrentThunk>(record->getCurrentThunk)(record->enumerator, &thrown);
        exception = reinterpret_cast<MonoObject*>(thrown);
    }
    else
    {
        current = mono_runtime_invoke(record->getCurrent, record->enumerator, nullptr, &exception);
    }
    if (exception)
    {
        LogManagedException(reinterpret_cast<MonoException*>(exception), OwnerID(*record));
        return;
    }
    if (current == nullptr)
    {
        Schedule(*record, 0.0f, kNextFrameMode);
        return;
    }
    MonoManager* manager = GetMonoManagerPtr();
    if (!manager)
    {
        Schedule(*record, 0.0f, kNextFrameMode);
        return;
    }
    const CommonManagedClasses& classes = manager->GetCommonClasses();
    MonoClass* klass = mono_object_get_class(current);
    if (IsOfClass(klass, classes.waitForSeconds))
    {
        static MonoClassField* seconds = mono_class_get_field_from_name(classes.waitForSeconds, "seconds");
        float delay = 0.0f;
        if (seconds)
            mono_field_get_value(current, seconds, &delay);
        Schedule(*record, delay, kNextFrameMode);
    }
    else if (IsOfClass(klass, classes.waitForFixedUpdate))
    {
        Schedule(*record, 0.0f, DelayedCallManager::kPassFixedStep);
    }
    else if (IsOfClass(klass, classes.waitForEndOfFrame))
    {
        Schedule(*record, 0.0f, DelayedCallManager::kPassEndOfFrame);
    }
    else if (IsOfClass(klass, classes.coroutine))
    {
        // A cleared record pointer: that coroutine has ended and its record is gone.
        CoroutineRecord* other = static_cast<CoroutineRecord*>(FirstField(current));
        if (other == nullptr || other->finished)
        {
            Step(record);
        }
        else if (other->waiter != nullptr)
        {
            LogMessage("Another coroutine is already waiting for this coroutine!\n"
                       "Currently only one coroutine can wait for another coroutine!",
                       0, __FILE__, __LINE__, kLog, OwnerID(*record), 0);
        }
        else
        {
            other->waiter = record;
            record->waitsFor = other;
            record->Retain();
        }
    }
    else if (!(g_WaitHooks.waitFor && g_WaitHooks.waitFor(*record, current)))
    {
        Schedule(*record, 0.0f, kNextFrameMode);
    }
}

// The coroutines and invokes of script components, scheduled through the delayed-call manager.
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptInvocation.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <cstdlib>
#include <cstring>

namespace
{
// Looks in the class itself first and then in each base class, so the most derived parameterless
// MoveNext wins. A chain without one ends at the null parent and gives null, which both callers
// treat as a coroutine that can't start.
MonoMethod* FindMoveNext(MonoClass* klass)
{
    for (MonoClass* k = klass; k; k = mono_class_get_parent(k))
        if (MonoMethod* method = mono_class_get_method_from_name(k, "MoveNext", 0))
            return method;
    return nullptr;
}

// By suffix, so that an explicit implementation of the interface's property is found. A
// getter of a value type (the typed one of an enumerator of ints) is passed over: its
// result is no object, and the untyped getter of the same enumerator boxes it.
MonoMethod* FindGetCurrent(MonoClass* klass)
{
    static const char kSuffix[] = "get_Current";
    // Without the terminating zero: 12 bytes give 11 characters. Names shorter than that are
    // rejected before the subtraction below, which would otherwise wrap around.
    const size_t suffixLength = sizeof(kSuffix) - 1;
    for (MonoClass* k = klass; k; k = mono_class_get_parent(k))
    {
        // Mono's method iteration starts from a null iterator, so each class in the chain needs a
        // fresh one.
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(k, &iterator))
        {
            const char* name = mono_method_get_name(method);
            size_t length = std::strlen(name);
            if (length >= suffixLength && std::strcmp(name + length - suffixLength, kSuffix) == 0 &&
                mono_type_is_reference(mono_signature_get_return_type(mono_method_signature(method))))
                return method;
        }
    }
    return nullptr;
}

// A new record in the owner's list, stepped once; the creator's reference is still held.
CoroutineRecord* CreateAndStep(MonoBehaviour& owner, List<CoroutineRecord>& list, MonoObject* enumerator,
                               MonoMethod* method, MonoMethod* moveNext, MonoMethod* getCurrent)
{
    CoroutineRecord* record = new CoroutineRecord;
    record->enumerator = enumerator;
    // The 1 asks for a pinned handle: the collector neither frees nor moves the enumerator, which
    // keeps the raw pointer in the record valid between steps and comparable by address.
    record->handle = mono_gchandle_new(enumerator, 1);
    record->method = method;
    record->moveNext = moveNext;
    record->getCurrent = getCurrent;
    record->owner = &owner;
    record->ownerInstanceID = owner.GetInstanceID();
    record->BindThunks();
    // Linked, with its owner set, before the first step: script code run by that step may call
    // StopAllCoroutines, which finds records only through this list.
    list.push_back(record->node);
    CoroutineRecord::Step(record);
    return record;
}

// The user data is the name copied by ScheduleInvoke. A call that comes due when the behaviour has
// no instance does nothing.
void RunInvokedMethod(Object* object, void* userData)
{
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(object);
    if (behaviour->GetInstance())
        behaviour->CallMethodByName(static_cast<const char*>(userData));
}

// The counterpart of strdup in ScheduleInvoke, hence free and not delete.
void FreeInvokedName(void* userData)
{
    std::free(userData);
}

// Compares the text, since every scheduled invoke holds its own copy of the name and the pointers
// never match.
bool SameName(void* userData, void* name)
{
    return std::strcmp(static_cast<const char*>(userData), static_cast<const char*>(name)) == 0;
}

// Here the user data is a coroutine record, not a name. Records started straight from an
// enumerator have no method and so match no name.
bool SameMethodName(void* userData, void* name)
{
    MonoMethod* method = static_cast<CoroutineRecord*>(userData)->method;
    return method && std::strcmp(mono_method_get_name(method), static_cast<const char*>(name)) == 0;
}
}

CoroutineRecord* MonoBehaviour::TryStartCoroutine(MonoMethod* method, MonoObject* returned)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (!method || !returned || !manager)
        return nullptr;
    MonoClass* declared = mono_class_from_mono_type(mono_signature_get_return_type(mono_method_signature(method)));
    // The declared return type decides, not the returned object: a method declared to return
    // object starts nothing even when it hands back an enumerator.
    if (declared != manager->GetCommonClasses().iEnumerator)
        return nullptr;
    MonoClass* klass = mono_object_get_class(returned);
    MonoMethod* moveNext = FindMoveNext(klass);
    MonoMethod* getCurrent = FindGetCurrent(klass);
    if (!moveNext || !getCurrent)
    {
        LogMessage(Format("Coroutine '%s' couldn't be started!", mono_method_get_name(method)), 0, __FILE__, __LINE__,
                   kLog, GetInstanceID(), 0);
        return nullptr;
    }
    CoroutineRecord* record = CreateAndStep(*this, m_ActiveCoroutines, returned, method, moveNext, getCurrent);
    // Read before the release, which may free the record. A coroutine that waits for something
    // holds a reference of its own, so 2 means the creator's plus the wait's; 1 means it ended in
    // its first step, and null is returned.
    const int noted = record->refCount;
    CoroutineRecord::Release(record);
    return noted > 1 ? record : nullptr;
}

MonoObject* MonoBehaviour::StartCoroutineFromEnumerator(MonoObject* enumerator)
{
    if (!IsActive())
    {
        ErrorStringObject(Format("Coroutine couldn't be started because the the game object '%s' is inactive!", GetName()),
                          this);
        return nullptr;
    }
    MonoClass* klass = mono_object_get_class(enumerator);
    MonoMethod* moveNext = FindMoveNext(klass);
    MonoMethod* getCurrent = FindGetCurrent(klass);
    if (!moveNext || !getCurrent)
    {
        LogMessage("Coroutine couldn't be started!", 0, __FILE__, __LINE__, kLog, GetInstanceID(), 0);
        return nullptr;
    }
    // No method is passed, so StopCoroutine can't find this coroutine by name.
    CoroutineRecord* record = CreateAndStep(*this, m_ActiveCoroutines, enumerator, nullptr, moveNext, getCurrent);
    if (record->refCount <= 1)
    {
        CoroutineRecord::Release(record);
        return nullptr;
    }
    // Fetched while the creator's reference still keeps the record alive.
    MonoObject* managed = record->GetManagedCoroutine();
    CoroutineRecord::Release(record);
    return managed;
}

CoroutineRecord* MonoBehaviour::StartCoroutineByName(const char* name, MonoObject* argument)
{
    if (!IsActive())
    {
        ErrorStringObject(Format("Coroutine '%s' couldn't be started because the the game object '%s' is inactive!", name,
                                 GetName()),
                          this);
        return nullptr;
    }
    MonoMethod* method = FindMethod(name);
    MonoObject* instance = GetInstance();
    if (!method || !instance)
    {
        ErrorStringObject(Format("Coroutine '%s' couldn't be started!", name), this);
        return nullptr;
    }
    MonoObject* result = CallWithOptionalArgument(method, argument);
    // The call above started it when it is still running: its record holds that enumerator.
    if (!result)
        return nullptr;
    // Matching by address also covers a method that returned something other than an enumerator:
    // no record holds it and the result is null. The record is handed out without an added
    // reference.
    for (CoroutineListNode& node : m_ActiveCoroutines)
        if (node.GetData()->enumerator == result)
            return node.GetData();
    return nullptr;
}

MonoObject* MonoBehaviour::StartCoroutineByNameManaged(const char* name, MonoObject* argument)
{
    CoroutineRecord* record = StartCoroutineByName(name, argument);
    return record ? record->GetManagedCoroutine() : nullptr;
}

void MonoBehaviour::StopAllCoroutines()
{
    if (m_ActiveCoroutines.empty())
        return;
    // Waits in the delayed-call manager are cancelled first, because the loop below gives back
    // references only for waits on another coroutine or an asynchronous operation.
    if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
        calls->CancelCallsWithEitherCallback(this, ResumeCoroutine, GetCoroutineWaitHooks().wwwPoll);
    // Takes the front each time instead of iterating, since a release may free the record.
    // Unlinking it first makes the loop end even when someone else still holds the record.
    while (!m_ActiveCoroutines.empty())
    {
        CoroutineRecord* record = m_ActiveCoroutines.front().GetData();
        record->node.RemoveFromList();
        record->owner = nullptr;
        if (CoroutineRecord* other = record->waitsFor)
        {
            // Both directions of the link are cleared before the release, so that the other
            // coroutine keeps no pointer to a record that may be gone.
            other->waiter = nullptr;
            record->waitsFor = nullptr;
            CoroutineRecord::Release(record);
        }
        else if (record->asyncOperation)
        {
            // The operation's callback is taken back first, so that its clean-up cannot
            // release the record a second time.
            if (GetCoroutineWaitHooks().stopAsyncWait)
                GetCoroutineWaitHooks().stopAsyncWait(*record);
            CoroutineRecord::Release(record);
        }
    }
}

void MonoBehaviour::StopCoroutine(const char* name)
{
    // Matches only calls scheduled with ResumeCoroutine, so this behaviour's invokes stay, even
    // one of the same name.
    if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
        calls->CancelCalls(this, ResumeCoroutine, SameMethodName, const_cast<char*>(name));
}

void MonoBehaviour::ScheduleInvoke(const char* name, float delay, float repeatRate)
{
    // Written as a negation so that NaN, which fails both comparisons, is refused as well. 0
    // passes as a single call and 0.5 as a repeating one; -1 and 0.00001 itself are refused.
    if (!(repeatRate > 0.00001f || repeatRate == 0.0f))
    {
        RaiseTolvuException("Invoke repeat rate has to be larger than 0.00001F)");
        return;
    }
    // The name is copied because the caller's string may not last until the call is due. The copy
    // goes to the manager together with FreeInvokedName, its clean-up.
    GetDelayedCallManager().ScheduleCall(RunInvokedMethod, this, delay, strdup(name ? name : ""), repeatRate,
                                         FreeInvokedName,
                                         DelayedCallManager::kPassFixedStep | DelayedCallManager::kPassFrame);
}

bool MonoBehaviour::IsInvoking(const char* name)
{
    DelayedCallManager* calls = GetDelayedCallManagerPtr();
    if (!calls)
        return false;
    // The callback tells invokes from coroutine waits, so a behaviour with only running coroutines
    // is not invoking.
    if (!name)
        return calls->HasScheduledCall(this, RunInvokedMethod);
    return calls->HasScheduledCall(this, RunInvokedMethod, SameName, const_cast<char*>(name));
}

void MonoBehaviour::CancelInvoke(const char* name)
{
    DelayedCallManager* calls = GetDelayedCallManagerPtr();
    if (!calls)
        return;
    // A null name cancels every invoke of this behaviour; its coroutines, scheduled with other
    // callbacks, continue.
    if (!name)
        calls->CancelCalls(this, RunInvokedMethod);
    else
        calls->CancelCalls(this, RunInvokedMethod, SameName, const_cast<char*>(name));
}

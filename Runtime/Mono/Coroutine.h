#pragma once
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>

class MonoBehaviour;
class Object;
struct CoroutineRecord;
typedef ListNode<CoroutineRecord> CoroutineListNode;

// One running coroutine: the enumerator a script method returned (or the script handed over),
// stepped once per resumption. Every pending resumption holds one reference; the record is
// finished and deleted when the last one goes.
struct alignas(64) CoroutineRecord
{
    // What a resume reads comes first, within one cache line.
    MonoObject* enumerator = nullptr;
    // Unmanaged thunks of MoveNext and get_Current, made once per method: a resume then
    // costs direct calls.
    void* moveNextThunk = nullptr;
    void* getCurrentThunk = nullptr;
    MonoBehaviour* owner = nullptr; // cleared when stopped
    CoroutineRecord* waiter = nullptr;
    int32_t refCount = 1;
    int32_t ownerInstanceID = 0;    // of the owner as started: scheduling need not touch it
    // Offset of the current-value field of a compiler-made iterator, whose get_Current only
    // returns it: read directly instead of calling; 0 for any other enumerator.
    uint32_t currentFieldOffset = 0;
    bool finished = false;
    uint32_t handle = 0;          // pinned: keeps the enumerator alive while the record exists
    uint32_t managedHandle = 0;   // the managed Coroutine naming this record, made on first use
    MonoMethod* method = nullptr; // null when started from an enumerator object
    MonoMethod* moveNext = nullptr;
    MonoMethod* getCurrent = nullptr;
    CoroutineRecord* waitsFor = nullptr;
    void* asyncOperation = nullptr; // an AsyncOperation, handled by the wait hooks
    CoroutineListNode node;

    CoroutineRecord() : node(this) {}

    void Retain() { ++refCount; }
    static void Release(void* record);
    // Release for callers known to run on the main thread (the delayed calls and the step).
    static void ReleaseOnMainThread(void* record);
    // One MoveNext and the scheduling of what the enumerator yielded.
    static void Step(CoroutineRecord* record);
    // Fills the thunks of moveNext and getCurrent (cached per method) and the current-value
    // field (cached per class).
    void BindThunks();
    // The managed Coroutine of the record (one per record, cut off when the record goes).
    MonoObject* GetManagedCoroutine();
};

// Takes a reference and schedules the continue call (delay 0: due at once, in the mode's pass).
// From the record's own resume run by the delayed calls, a call due at once is that resume
// handed back instead, which keeps its reference.
void ScheduleCoroutineResume(CoroutineRecord& record, float delay, int mode);
// The m_Ptr field of a WWW, AsyncOperation or Coroutine: its native record; null without one.
void* ManagedNativePointer(MonoObject* object);

// The delayed-call callback that continues a coroutine for its owner.
void ResumeCoroutine(Object* object, void* record);

// Waits on objects of the loading and web layers, which sit above the script runtime: the
// step asks these for a yielded object it does not know itself. waitFor returns true when it
// took the wait (and its own reference); stopAsyncWait drops a wait on an operation;
// wwwPoll is the per-frame poll callback of a web-request wait, for StopAllCoroutines.
struct CoroutineWaitHooks
{
    bool (*waitFor)(CoroutineRecord& record, MonoObject* current);
    void (*stopAsyncWait)(CoroutineRecord& record);
    void (*wwwPoll)(Object* object, void* userData);
};
void SetCoroutineWaitHooks(const CoroutineWaitHooks& hooks);
const CoroutineWaitHooks& GetCoroutineWaitHooks();

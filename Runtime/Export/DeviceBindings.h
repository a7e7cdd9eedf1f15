#pragma once
#include <cstddef>

// Keyboard records whose managed objects were finalized off the main thread wait here until
// the main thread frees them: at its next keyboard call, or when it calls this.
void ReleasePendingKeyboardRecords();
size_t GetPendingKeyboardRecordCount();

typedef struct _MonoObject MonoObject;
// Whether a managed iPhoneKeyboard still has its record and the shared keyboard is open:
// what a coroutine that yields the keyboard waits on (it resumes once this is false).
bool IsScriptKeyboardOpen(MonoObject* keyboard);

struct CoroutineRecord;
// The coroutine wait on a yielded iPhoneKeyboard: polled once a frame, the coroutine resumes
// once the keyboard has closed (or lost its record). False when current is not a keyboard
// with a record; true when the wait was taken (with its own reference of the record).
bool WaitForScriptKeyboard(CoroutineRecord& record, MonoObject* current);
// Keyboard waits scheduled and not yet cleaned up (tests).
int GetScriptKeyboardWaitCount();

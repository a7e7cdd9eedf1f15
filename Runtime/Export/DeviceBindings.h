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

#pragma once
#include <cstddef>

// Keyboard records whose managed objects were finalized off the main thread wait here until
// the main thread frees them: at its next keyboard call, or when it calls this.
void ReleasePendingKeyboardRecords();
size_t GetPendingKeyboardRecordCount();

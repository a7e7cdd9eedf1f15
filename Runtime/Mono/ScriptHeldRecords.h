#pragma once

#include <cstddef>

// Engine records that script handles hold (a loading operation, a web request, an on-screen
// keyboard): a handle gives its record back when disposed or finalized. The script runtime
// runs no finalizer once it shuts down, so whatever the handles still hold then would be
// kept to the end of the process; ShutdownScriptRuntime gives it back instead. Any thread.
using ScriptHeldRecordRelease = void (*)(void* record);

// The record is now held by a handle; release gives it back at shutdown.
void HoldForScripts(void* record, ScriptHeldRecordRelease release);
// The handle let the record go to its owner.
void LetGoByScripts(void* record);
// Takes the record from the handles for the caller to give back: true once, false when it
// was not held or shutdown gave it back already (a handle finalized on the collector's
// thread queues its record, and whoever empties the queue takes it this way).
bool TakeFromScripts(void* record);
// Gives back every record still held (the script runtime's shutdown, main thread).
void ReleaseScriptHeldRecords();
// How many records handles hold (tests).
size_t GetScriptHeldRecordCount();

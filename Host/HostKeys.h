#pragma once

// Keys of a hardware keyboard: the window's, or an input script's "key" lines. A key is
// named as the engine's key table names it ("escape", "r", "left shift"); the platform
// layer turns the name into the engine's key state.
using HostKeyHandler = void (*)(const char* name, bool down);

// Null removes the handler.
void HostSetKeyHandler(HostKeyHandler handler);

// Hands one key change to the handler; false when there is none.
bool HostDeliverKey(const char* name, bool down);

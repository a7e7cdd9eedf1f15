#pragma once
#include "Runtime/Mono/MonoIncludes.h"

struct InputEvent;

// The managed Event holds the bytes of an InputEvent right after its object header (its
// fields declared in the record's order, laid out sequentially), with a command name of its
// own that its finalizer frees.

// Whether the class has exactly the record's layout; checked once per class, and a class that
// does not is logged once.
bool IsManagedEventClassValid(MonoClass* eventClass);
// A new managed Event holding a copy of the event (with its own copy of the command name);
// null without a valid Event class.
MonoObject* NewManagedEvent(const InputEvent& event);
// The record inside a managed Event; null for null.
InputEvent* ManagedEventRecord(MonoObject* event);
// The destination's record becomes a copy of the source's (its old command name freed).
void CopyManagedEventRecord(const InputEvent& source, InputEvent& destination);

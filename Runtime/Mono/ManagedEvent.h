#pragma once
#include "Runtime/Mono/MonoIncludes.h"

struct InputEvent;

// The managed Event holds the bytes of an InputEvent right after its object header (its
// fields declared in the record's order, laid out sequentially). Its command name points into
// a pool of names that lives as long as the process: a name is never changed in place, so
// events that share one behave as if each had its own copy, and an Event needs no finalizer
// (which would make every event the GUI hands out cost a finalizer's registration).

// Whether the class has exactly the record's layout; checked once per class, and a class that
// does not is logged once.
bool IsManagedEventClassValid(MonoClass* eventClass);
// A new managed Event holding a copy of the event (with its own copy of the command name);
// null without a valid Event class.
MonoObject* NewManagedEvent(const InputEvent& event);
// The managed Event of one GUI pass (a behaviour's GUI call, the windows' pass). Each nesting
// level of passes keeps one Event from pass to pass, so that a steady frame makes none: a
// script that keeps a pass's Event past the pass sees the next pass's values in it (a copy,
// `new Event(e)`, keeps them). Main thread only.
class PassEvent
{
public:
    explicit PassEvent(const InputEvent& event);
    ~PassEvent();
    PassEvent(const PassEvent&) = delete;
    PassEvent& operator=(const PassEvent&) = delete;
    // Null without a valid Event class.
    MonoObject* Get() const { return m_Object; }

private:
    MonoObject* m_Object;
};
// The record inside a managed Event; null for null. Inline: every GUI call reads the type
// its pass left.
inline InputEvent* ManagedEventRecord(MonoObject* event)
{
    return event ? reinterpret_cast<InputEvent*>(reinterpret_cast<char*>(event) + sizeof(MonoObject)) : nullptr;
}
// The destination's record becomes a copy of the source's.
void CopyManagedEventRecord(const InputEvent& source, InputEvent& destination);
// The pooled copy of a command name; null for null. The pool holds at most
// kMaxCommandNames distinct names: a new one past that is refused with a logged error and
// gives null.
const char* PooledCommandName(const char* name);
const size_t kMaxCommandNames = 1024;

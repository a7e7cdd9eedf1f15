#pragma once
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Mono/MonoIncludes.h"

#include <cstring>
#include <vector>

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
    // The same with the Event class the script manager has (null without one), for callers
    // that hold the manager already: the level's kept Event is filled inline.
    PassEvent(const InputEvent& event, MonoClass* eventClass);
    ~PassEvent();
    PassEvent(const PassEvent&) = delete;
    PassEvent& operator=(const PassEvent&) = delete;
    // Null without a valid Event class.
    MonoObject* Get() const { return m_Object; }

private:
    // A level without its Event of this class yet: checks the class and makes one.
    [[gnu::noinline]] void MakeLevelEvent(const InputEvent& event, MonoClass* eventClass, size_t depth);
    MonoObject* m_Object;
};
// The record inside a managed Event; null for null. Inline: every GUI call reads the type
// its pass left.
inline InputEvent* ManagedEventRecord(MonoObject* event)
{
    return event ? reinterpret_cast<InputEvent*>(reinterpret_cast<char*>(event) + sizeof(MonoObject)) : nullptr;
}
namespace ManagedEventDetail
{
// One strong handle per nesting level of GUI passes, and the level now running. Beside each
// handle its object and class, read without the handle table's lock: the collector does not
// move objects, and the handle keeps the object alive.
struct PassEventSlot
{
    uint32_t handle = 0;
    MonoObject* object = nullptr;
    MonoClass* klass = nullptr;
};
extern std::vector<PassEventSlot> g_PassEvents;
extern size_t g_PassDepth;
const char* PooledName(const char* name);

inline void FillManagedEvent(MonoObject* object, const InputEvent& event)
{
    // Word by word, every word read before any is written: a copy of one block becomes a
    // string instruction, slow to start for 48 bytes, and a loop that stores as it reads must
    // read its pointers again after each store (they might be what it wrote).
    static_assert(sizeof(InputEvent) == 6 * sizeof(uint64_t), "the record is copied in six words");
    char* to = reinterpret_cast<char*>(ManagedEventRecord(object));
    const char* from = reinterpret_cast<const char*>(&event);
    uint64_t w0, w1, w2, w3, w4, w5;
    std::memcpy(&w0, from, 8);
    std::memcpy(&w1, from + 8, 8);
    std::memcpy(&w2, from + 16, 8);
    std::memcpy(&w3, from + 24, 8);
    std::memcpy(&w4, from + 32, 8);
    std::memcpy(&w5, from + 40, 8);
    std::memcpy(to, &w0, 8);
    std::memcpy(to + 8, &w1, 8);
    std::memcpy(to + 16, &w2, 8);
    std::memcpy(to + 24, &w3, 8);
    std::memcpy(to + 32, &w4, 8);
    std::memcpy(to + 40, &w5, 8);
    InputEvent* record = ManagedEventRecord(object);
    // Most events have no command name: no call into the pool for them.
    record->commandName = event.commandName ? const_cast<char*>(PooledName(event.commandName)) : nullptr;
}
} // namespace ManagedEventDetail

inline PassEvent::PassEvent(const InputEvent& event, MonoClass* eventClass) : m_Object(nullptr)
{
    using namespace ManagedEventDetail;
    const size_t depth = g_PassDepth++;
    // A slot holds an object only of a class found valid, and a class's layout does not
    // change: the level's object of the current class needs no check again. (Compared as
    // pointers: the count of 24-byte slots would take a multiplication.)
    PassEventSlot* const slots = g_PassEvents.data();
    if (eventClass && slots + depth < slots + g_PassEvents.size())
    {
        PassEventSlot& slot = slots[depth];
        if (slot.object && slot.klass == eventClass)
        {
            FillManagedEvent(slot.object, event);
            m_Object = slot.object;
            return;
        }
    }
    MakeLevelEvent(event, eventClass, depth);
}

inline PassEvent::~PassEvent()
{
    --ManagedEventDetail::g_PassDepth;
}

// The destination's record becomes a copy of the source's.
void CopyManagedEventRecord(const InputEvent& source, InputEvent& destination);
// The pooled copy of a command name; null for null. The pool holds at most
// kMaxCommandNames distinct names: a new one past that is refused with a logged error and
// gives null.
const char* PooledCommandName(const char* name);
const size_t kMaxCommandNames = 1024;

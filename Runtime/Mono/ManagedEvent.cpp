/*
 * Builds managed Event objects that carry a copy of a native input record, and keeps one such
 * Event per nesting level of GUI passes. The class's layout is checked before bytes are copied
 * into a new object, and a class that fails the check yields null. The header's inline PassEvent
 * constructor refills a kept Event by itself and comes here only when its level has none of the
 * current class. Command names go through a locked pool, so the pointers inside Events stay valid.
 */
#include "Runtime/Mono/ManagedEvent.h"

#include "Runtime/Input/InputEvent.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

namespace
{
struct ExpectedField
{
    // The offset counts from the start of InputEvent; CheckLayout adds the object header to it.
    const char* name;
    size_t offset;
};

const ExpectedField kFields[] = {
    {"m_Type", offsetof(InputEvent, type)},           {"m_MousePosition", offsetof(InputEvent, mousePosition)},
    {"m_Delta", offsetof(InputEvent, delta)},         {"m_Button", offsetof(InputEvent, button)},
    {"m_Modifiers", offsetof(InputEvent, modifiers)}, {"m_Pressure", offsetof(InputEvent, pressure)},
    {"m_ClickCount", offsetof(InputEvent, clickCount)}, {"m_Character", offsetof(InputEvent, character)},
    {"m_KeyCode", offsetof(InputEvent, keyCode)},     {"m_CommandName", offsetof(InputEvent, commandName)},
};

bool CheckLayout(MonoClass* klass)
{
    // The size test catches a managed field too many, which the search by name below would not
    // notice.
    if (mono_class_instance_size(klass) != int(sizeof(MonoObject) + sizeof(InputEvent)))
        return false;
    for (const ExpectedField& expected : kFields)
    {
        MonoClassField* field = mono_class_get_field_from_name(klass, expected.name);
        if (!field || mono_field_get_offset(field) != uint32_t(sizeof(MonoObject) + expected.offset))
            return false;
    }
    return true;
}

MonoClass* g_CheckedClass = nullptr;
bool g_CheckedValid = false;

struct CommandNamePool
{
    std::mutex mutex;
    // A set of nodes: growing it moves no string, so a c_str() handed out earlier stays good.
    std::unordered_set<std::string> names;
};

CommandNamePool& Pool()
{
    // Never destroyed: managed events may still point into it while the process ends.
    static CommandNamePool* pool = new CommandNamePool();
    return *pool;
}
}

const char* PooledCommandName(const char* name)
{
    if (!name)
        return nullptr;
    CommandNamePool& pool = Pool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    auto found = pool.names.find(name);
    if (found != pool.names.end())
        return found->c_str();
    // Names already pooled were found above, so a full pool still serves them; only the 1025th
    // distinct name is refused.
    if (pool.names.size() >= kMaxCommandNames)
    {
        ErrorString(std::string("Too many distinct GUI command names: \"") + name + "\" is refused");
        return nullptr;
    }
    return pool.names.insert(name).first->c_str();
}

bool IsManagedEventClassValid(MonoClass* eventClass)
{
    if (!eventClass)
        return false;
    if (eventClass != g_CheckedClass)
    {
        // Remembered before the result is known, so a failing class is logged once and then
        // answered from g_CheckedValid.
        g_CheckedClass = eventClass;
        g_CheckedValid = CheckLayout(eventClass);
        if (!g_CheckedValid)
            ErrorString("The managed Event does not hold the engine's input event record; GUI events are not delivered");
    }
    return g_CheckedValid;
}

namespace
{
MonoClass* ValidEventClass()
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* klass = manager ? manager->GetCommonClasses().event : nullptr;
    return IsManagedEventClassValid(klass) ? klass : nullptr;
}

}

namespace ManagedEventDetail
{
std::vector<PassEventSlot> g_PassEvents;
size_t g_PassDepth = 0;

const char* PooledName(const char* name)
{
    return PooledCommandName(name);
}
} // namespace ManagedEventDetail

using ManagedEventDetail::FillManagedEvent;
using ManagedEventDetail::g_PassEvents;
using ManagedEventDetail::PassEventSlot;

MonoObject* NewManagedEvent(const InputEvent& event)
{
    MonoClass* klass = ValidEventClass();
    MonoObject* object = klass ? mono_object_new(mono_domain_get(), klass) : nullptr;
    if (!object)
        return nullptr;
    FillManagedEvent(object, event);
    return object;
}

namespace
{
MonoClass* CurrentEventClass()
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager ? manager->GetCommonClasses().event : nullptr;
}
}

PassEvent::PassEvent(const InputEvent& event) : PassEvent(event, CurrentEventClass())
{
}

void PassEvent::MakeLevelEvent(const InputEvent& event, MonoClass* klass, size_t depth)
{
    // The constructor has set m_Object to null, so Get() gives null after this return.
    if (!IsManagedEventClassValid(klass))
        return;
    if (depth >= g_PassEvents.size())
        g_PassEvents.resize(depth + 1);
    // Taken after the resize, which may move the slots.
    PassEventSlot& slot = g_PassEvents[depth];
    m_Object = NewManagedEvent(event);
    if (slot.handle)
        mono_gchandle_free(slot.handle);
    slot.handle = m_Object ? mono_gchandle_new(m_Object, false) : 0;
    // Without a handle the slot stays empty and the next pass makes a new Event, while this pass
    // still uses m_Object.
    slot.object = slot.handle ? m_Object : nullptr;
    slot.klass = slot.object ? klass : nullptr;
}

void CopyManagedEventRecord(const InputEvent& source, InputEvent& destination)
{
    // The command name is copied as a pointer, so both records share one name; memmove also allows
    // source and destination to be the same record.
    std::memmove(static_cast<void*>(&destination), static_cast<const void*>(&source), sizeof(InputEvent));
}

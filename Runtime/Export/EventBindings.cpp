// Internal calls of Event: copies of the record a managed event holds, and its command name
// between the pooled C strings and managed strings.
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Mono/ManagedEvent.h"
#include "Runtime/Mono/MonoUtility.h"

namespace
{
void Event_CopyInternal(MonoObject* source, MonoObject* destination)
{
    if (!source || !destination)
    {
        RaiseNullReferenceException();
        return;
    }
    CopyManagedEventRecord(*ManagedEventRecord(source), *ManagedEventRecord(destination));
}

MonoString* Event_ConvertCStringToString(void* text)
{
    return NewManagedStringFromUtf8(static_cast<const char*>(text));
}

// The old name stays in the pool, where other events may share it.
void* Event_ConvertStringToCString(void*, MonoString* value)
{
    if (!value)
        return nullptr;
    return const_cast<char*>(PooledCommandName(ManagedStringToStdString(value).c_str()));
}

const InternalCallEntry kEntries[] = {
    TOLVU_BINDING_TYPE("TolvuEngine.Event", "public sealed partial class Event"),
    TOLVU_INTERNAL_CALL("CopyInternal", "private static extern void CopyInternal(Event source, Event destination)",
                        Event_CopyInternal),
    TOLVU_INTERNAL_CALL("ConvertCStringToString",
                        "private static extern string ConvertCStringToString(System.IntPtr text)",
                        Event_ConvertCStringToString),
    TOLVU_INTERNAL_CALL("ConvertStringToCString",
                        "private static extern System.IntPtr ConvertStringToCString(System.IntPtr old, string value)",
                        Event_ConvertStringToCString),
};
} // namespace

TOLVU_BINDING_TABLE(Event, kEntries)

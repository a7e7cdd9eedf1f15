#include "Runtime/Mono/GUIIDList.h"

#include "Runtime/Mono/MonoManager.h"

namespace
{
GlobalGUIState g_GlobalGUIState;

// The native pointer field of a managed IDList.
void ClearNativePointer(MonoObject* list)
{
    if (!list)
        return;
    if (MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(list), "m_Ptr"))
    {
        void* none = nullptr;
        mono_field_set_value(list, field, &none);
    }
}
}

int NativeIDList::CalculateNextFromHintList(int hint)
{
    const int count = int(m_Entries.size());
    for (int i = GetCursor(); i < count; ++i)
    {
        const IDListEntry& entry = m_Entries[size_t(i)];
        if (entry.hint == hint && entry.id != 0)
        {
            m_Head.next = m_Head.entries + i + 1;
            return entry.id;
        }
    }
    GlobalGUIState& global = GetGlobalGUIState();
    const int id = global.nextControlID;
    // IDs stay positive: after the last one the counter starts again at 1 rather than
    // wrapping into the negative IDs that mean "no control".
    global.nextControlID = id == INT32_MAX ? 1 : id + 1;
    // The head's end stops before the first entry with the ID 0 (from a counter set to 0 by
    // hand), so that the managed side, answering only below it, never hands one out.
    size_t answerable = size_t(m_Head.end - m_Head.entries);
    if (id != 0 && answerable == m_Entries.size())
        ++answerable;
    m_Entries.push_back(IDListEntry{hint, id});
    m_Head.entries = m_Entries.data();
    m_Head.end = m_Head.entries + answerable;
    m_Head.next = m_Head.entries + m_Entries.size();
    return id;
}

void NativeIDList::SkipToControlID(int id)
{
    const int count = int(m_Entries.size());
    for (int i = GetCursor(); i < count; ++i)
    {
        if (m_Entries[size_t(i)].id == id)
        {
            m_Head.next = m_Head.entries + i;
            return;
        }
    }
}

GlobalGUIState& GetGlobalGUIState()
{
    return g_GlobalGUIState;
}

MonoObject* GetInGameWindowsIDList()
{
    return g_GlobalGUIState.windowsIDListHandle ? g_GlobalGUIState.windowsIDListObject : nullptr;
}

void RecreateInGameWindowsIDList(MonoManager& manager)
{
    GlobalGUIState& global = GetGlobalGUIState();
    if (global.windowsIDListHandle)
    {
        ClearNativePointer(mono_gchandle_get_target(global.windowsIDListHandle));
        mono_gchandle_free(global.windowsIDListHandle);
        global.windowsIDListHandle = 0;
        global.windowsIDListObject = nullptr;
    }
    if (MonoClass* klass = manager.GetCommonClasses().idList)
        global.windowsIDListHandle = manager.CreateIDList(&global.windowsIDList, klass);
    global.windowsIDListObject =
        global.windowsIDListHandle ? mono_gchandle_get_target(global.windowsIDListHandle) : nullptr;
}

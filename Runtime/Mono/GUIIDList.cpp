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
    for (int i = m_Head.cursor; i < count; ++i)
    {
        const IDListEntry& entry = m_Entries[size_t(i)];
        if (entry.hint == hint && entry.id != 0)
        {
            m_Head.cursor = i + 1;
            return entry.id;
        }
    }
    GlobalGUIState& global = GetGlobalGUIState();
    const int id = global.nextControlID;
    // IDs stay positive: after the last one the counter starts again at 1 rather than
    // wrapping into the negative IDs that mean "no control".
    global.nextControlID = id == INT32_MAX ? 1 : id + 1;
    m_Entries.push_back(IDListEntry{hint, id});
    m_Head.count = int(m_Entries.size());
    m_Head.entries = m_Entries.data();
    m_Head.cursor = m_Head.count;
    return id;
}

void NativeIDList::SkipToControlID(int id)
{
    const int count = int(m_Entries.size());
    for (int i = m_Head.cursor; i < count; ++i)
    {
        if (m_Entries[size_t(i)].id == id)
        {
            m_Head.cursor = i;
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
    const uint32_t handle = g_GlobalGUIState.windowsIDListHandle;
    return handle ? mono_gchandle_get_target(handle) : nullptr;
}

void RecreateInGameWindowsIDList(MonoManager& manager)
{
    GlobalGUIState& global = GetGlobalGUIState();
    if (global.windowsIDListHandle)
    {
        ClearNativePointer(mono_gchandle_get_target(global.windowsIDListHandle));
        mono_gchandle_free(global.windowsIDListHandle);
        global.windowsIDListHandle = 0;
    }
    if (MonoClass* klass = manager.GetCommonClasses().idList)
        global.windowsIDListHandle = manager.CreateIDList(&global.windowsIDList, klass);
}

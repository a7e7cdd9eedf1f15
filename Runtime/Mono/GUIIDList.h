#pragma once
#include "Runtime/Mono/MonoIncludes.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

class MonoManager;

// The native side of a GUI owner's control IDs. Every request names a hint; a pass that
// repeats the requests of the previous one finds each at the cursor, so a control keeps its
// ID from pass to pass. Entries are appended and never removed while the list lives.
struct IDListEntry
{
    int32_t hint;
    int32_t id;
};

// What the managed list reads and writes in place for a request found at the cursor (the
// common case of a stable pass), so that it needs no internal call: the entry at the cursor,
// the end of the entries it may answer from (those before the first with the ID 0, which a
// search skips) and the first entry; the cursor is next - entries. Pointers rather than
// indices, so that a request compares and moves one pointer. Laid out as the managed
// NativeIDListHead; null pointers while the list is empty.
struct NativeIDListHead
{
    const IDListEntry* next = nullptr;
    const IDListEntry* end = nullptr;
    const IDListEntry* entries = nullptr;
};

class NativeIDList
{
public:
    NativeIDList() = default;
    NativeIDList(const NativeIDList&) = delete;
    NativeIDList& operator=(const NativeIDList&) = delete;

    // The ID of the first entry with the hint at or after the cursor (the cursor then moves
    // past it); else a new entry with the next ID of the global GUI state, the cursor past it.
    int CalculateNextFromHintList(int hint);
    // The first entry with that ID at or after the cursor becomes the cursor's; else nothing.
    void SkipToControlID(int id);
    void ResetIndex() { m_Head.next = m_Head.entries; }

    int GetCursor() const { return int(m_Head.next - m_Head.entries); }
    const NativeIDListHead& GetHead() const { return m_Head; }
    const std::vector<IDListEntry>& GetEntries() const { return m_Entries; }

private:
    friend struct NativeIDListLayout;
    NativeIDListHead m_Head; // first: the managed list's pointer is the head's
    std::vector<IDListEntry> m_Entries;
};

struct NativeIDListLayout
{
    static_assert(std::is_standard_layout_v<NativeIDList>, "the managed list reads the head at the list's address");
    static_assert(offsetof(NativeIDList, m_Head) == 0, "the managed list reads the head at the list's address");
    static_assert(offsetof(NativeIDListHead, end) == sizeof(void*) &&
                      offsetof(NativeIDListHead, entries) == 2 * sizeof(void*) && sizeof(IDListEntry) == 8 &&
                      offsetof(IDListEntry, id) == 4,
                  "laid out as the managed NativeIDListHead and IDListEntry");
};

// What every GUI owner shares: the one control-ID counter (IDs are unique over all lists
// for the life of the process; 0 is never handed out), and the in-game windows' list with
// the managed list that stands for it, made anew each time the script assemblies load.
struct GlobalGUIState
{
    int nextControlID = 1;
    NativeIDList windowsIDList;
    uint32_t windowsIDListHandle = 0; // strong GC handle, 0 for none
    // The object the handle holds, read without the handle table's lock (the collector does
    // not move objects, and the handle keeps this one alive): each pass's windows ask for it.
    MonoObject* windowsIDListObject = nullptr;
};
GlobalGUIState& GetGlobalGUIState();

// The managed object of the windows' list; null while there is none.
MonoObject* GetInGameWindowsIDList();
// After an assembly load: a new managed list for the windows (the old one lets go of the
// native list).
void RecreateInGameWindowsIDList(MonoManager& manager);

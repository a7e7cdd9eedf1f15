/*
 * Keeps a process-wide table from a record's address to the function that gives the record back.
 * Handles add and remove entries, and ReleaseScriptHeldRecords empties the table and calls the
 * release of whatever is left. One mutex guards the table, and erasing an entry under it settles
 * who gives the record back.
 */
#include "Runtime/Mono/ScriptHeldRecords.h"

#include <mutex>
#include <unordered_map>
#include <vector>

namespace
{
struct HeldRecords
{
    std::mutex mutex;
    std::unordered_map<void*, ScriptHeldRecordRelease> records;
};

// Never destroyed: handles may let records go from the collector's thread until exit.
HeldRecords& Held()
{
    static HeldRecords* held = new HeldRecords;
    return *held;
}
} // namespace

void HoldForScripts(void* record, ScriptHeldRecordRelease release)
{
    if (record == nullptr || release == nullptr)
        return;
    HeldRecords& held = Held();
    std::lock_guard<std::mutex> lock(held.mutex);
    held.records[record] = release;
}

void LetGoByScripts(void* record)
{
    if (record == nullptr)
        return;
    HeldRecords& held = Held();
    std::lock_guard<std::mutex> lock(held.mutex);
    held.records.erase(record);
}

bool TakeFromScripts(void* record)
{
    if (record == nullptr)
        return false;
    HeldRecords& held = Held();
    std::lock_guard<std::mutex> lock(held.mutex);
    return held.records.erase(record) != 0;
}

void ReleaseScriptHeldRecords()
{
    // Releases run after the lock is dropped: one that calls back into these functions would
    // otherwise lock the same mutex twice on its thread.
    std::vector<std::pair<void*, ScriptHeldRecordRelease>> records;
    {
        HeldRecords& held = Held();
        std::lock_guard<std::mutex> lock(held.mutex);
        records.assign(held.records.begin(), held.records.end());
        held.records.clear();
    }
    for (const auto& [record, release] : records)
        release(record);
}

size_t GetScriptHeldRecordCount()
{
    HeldRecords& held = Held();
    std::lock_guard<std::mutex> lock(held.mutex);
    return held.records.size();
}

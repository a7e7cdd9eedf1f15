/*
 * Gives stored objects their instance IDs and translates in both directions. An identifier inside
 * the active preallocated range is answered by arithmetic and has no map entry; any other goes
 * through two maps that are filled and emptied together, so each entry in one has its mirror in
 * the other. Both ways of giving out IDs advance m_HighestInstanceID, which nothing here lowers,
 * so a removed ID is not given out again.
 */
#include "Runtime/Serialize/Remapper.h"
#include "Runtime/Utilities/LogAssert.h"

#include <climits>

Remapper::Remapper()
    : m_Pool(false, "Remapper pool", MemoryPoolAllocator<SInt32>::kBlockSize, 16384),
      m_IdentifierToInstanceID(std::less<SerializedObjectIdentifier>(), MemoryPoolAllocator<IdentifierEntry>(&m_Pool)),
      m_InstanceIDToIdentifier(0, std::hash<SInt32>(), std::equal_to<SInt32>(), MemoryPoolAllocator<InstanceIDEntry>(&m_Pool))
{
}

SInt32 Remapper::PreallocatedID(const SerializedObjectIdentifier& identifier) const
{
    // The second test matters while no range is active: the inactive index is -1, which a
    // default-constructed identifier also carries and would otherwise match.
    if (identifier.serializedFileIndex != m_PreallocatedFileIndex || m_PreallocatedFileIndex == -1)
        return 0;
    // A local ID outside the range (negative, or above the largest one loaded) would
    // compute an ID that is handed out to other objects later: such IDs are stored.
    SInt64 id = SInt64(m_PreallocatedFirst) + 2 * SInt64(identifier.localIdentifierInFile);
    if (identifier.localIdentifierInFile < 0 || id > SInt64(m_PreallocatedLast))
        return 0;
    return SInt32(id);
}

SInt32 Remapper::GetOrCreateInstanceID(const SerializedObjectIdentifier& identifier)
{
    if (SInt32 computed = PreallocatedID(identifier))
        return computed;

    // One search serves both outcomes: it finds the existing entry, or else the position that
    // emplace_hint needs for the new one.
    IdentifierToInstanceID::iterator found = m_IdentifierToInstanceID.lower_bound(identifier);
    if (found != m_IdentifierToInstanceID.end() && found->first == identifier)
        return found->second;

    if (m_HighestInstanceID > INT_MAX - 2)
    {
        ErrorString("No instance IDs are left for objects stored in files");
        return 0;
    }
    m_HighestInstanceID += 2;
    m_IdentifierToInstanceID.emplace_hint(found, identifier, m_HighestInstanceID);
    m_InstanceIDToIdentifier.emplace(m_HighestInstanceID, identifier);
    return m_HighestInstanceID;
}

bool Remapper::InstanceIDToSerializedObjectIdentifier(SInt32 instanceID, SerializedObjectIdentifier& identifier) const
{
    if (IsPreallocatedID(instanceID))
    {
        // Inverts the computation in PreallocatedID: with a first ID of 12, instance ID 16 gives
        // local ID (16 - 12) / 2 = 2.
        identifier = SerializedObjectIdentifier(m_PreallocatedFileIndex, (instanceID - m_PreallocatedFirst) / 2);
        return true;
    }
    InstanceIDToIdentifier::const_iterator found = m_InstanceIDToIdentifier.find(instanceID);
    if (found == m_InstanceIDToIdentifier.end())
    {
        identifier = SerializedObjectIdentifier(-1, 0);
        return false;
    }
    identifier = found->second;
    return true;
}

bool Remapper::IsSetup(SInt32 instanceID) const
{
    return IsPreallocatedID(instanceID) || m_InstanceIDToIdentifier.count(instanceID) != 0;
}

void Remapper::Remove(SInt32 instanceID)
{
    InstanceIDToIdentifier::iterator found = m_InstanceIDToIdentifier.find(instanceID);
    if (found == m_InstanceIDToIdentifier.end())
        return;
    // This erase reads its key through found, so it must come before found itself is erased.
    // Computed IDs have no entry and have already returned above.
    m_IdentifierToInstanceID.erase(found->second);
    m_InstanceIDToIdentifier.erase(found);
}

void Remapper::RemoveCompleteSerializedFileIndex(SInt32 fileIndex, std::vector<SInt32>& removedInstanceIDs)
{
    IdentifierToInstanceID::iterator begin =
        m_IdentifierToInstanceID.lower_bound(SerializedObjectIdentifier(fileIndex, INT_MIN));
    IdentifierToInstanceID::iterator end =
        m_IdentifierToInstanceID.upper_bound(SerializedObjectIdentifier(fileIndex, INT_MAX));
    // Erasing from a std::map invalidates only the erased node's iterator, so end stays valid. The
    // ID must be read for the other map before its node goes.
    for (IdentifierToInstanceID::iterator i = begin; i != end;)
    {
        if (i->first.serializedFileIndex != fileIndex)
            ErrorString("i->first.serializedFileIndex != serializedFileIndex");
        removedInstanceIDs.push_back(i->second);
        m_InstanceIDToIdentifier.erase(i->second);
        i = m_IdentifierToInstanceID.erase(i);
    }
}

void Remapper::GetAllInstanceIDsOfFile(SInt32 fileIndex, std::vector<SInt32>& instanceIDs) const
{
    IdentifierToInstanceID::const_iterator i =
        m_IdentifierToInstanceID.lower_bound(SerializedObjectIdentifier(fileIndex, INT_MIN));
    for (; i != m_IdentifierToInstanceID.end() && i->first.serializedFileIndex == fileIndex; ++i)
        instanceIDs.push_back(i->second);
}

// With a highest ID of 10 and a largest local ID of 3, the range is 12 to 18 and the next stored
// ID is 20. A negative largestLocalID counts as 0. The sums are 64-bit so that the limit check
// itself can't overflow. A new range replaces the previous one, whose computed IDs then no longer
// resolve.
SInt32 Remapper::PreallocateIDs(SInt32 fileIndex, SInt32 largestLocalID)
{
    SInt64 first = SInt64(m_HighestInstanceID) + 2;
    SInt64 last = first + 2 * SInt64(largestLocalID > 0 ? largestLocalID : 0);
    if (last > SInt64(INT_MAX - 1))
        return 0;
    m_PreallocatedFirst = SInt32(first);
    m_PreallocatedLast = SInt32(last);
    m_PreallocatedFileIndex = fileIndex;
    m_HighestInstanceID = SInt32(last);
    return m_PreallocatedFirst;
}

void Remapper::ClearPreallocatedIDs()
{
    // m_HighestInstanceID stays raised, so later objects don't receive IDs from the dropped range.
    m_PreallocatedFirst = 0;
    m_PreallocatedLast = 0;
    m_PreallocatedFileIndex = -1;
}

void Remapper::RaiseHighestInstanceID(SInt32 atLeast)
{
    if (m_HighestInstanceID < atLeast)
        m_HighestInstanceID = atLeast;
}

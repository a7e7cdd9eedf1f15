#pragma once
#include "Runtime/Network/NetworkViewID.h"

#include <cstdint>
#include <utility>
#include <vector>

// Allocated view IDs come in batches: the server owns the batch table and gives players
// whole batches; each peer hands out IDs from its own batches without asking anybody, and
// the owner of an ID follows from its number. Batch b covers b * size to b * size + size - 1.
class ViewIdAllocator
{
public:
    void Reset(int batchSize, int minimumAvailable, int serverPlayer, int ownPlayer);
    // Server: the next batch index, recorded as owned by the player.
    int AllocateBatch(int player);
    // Makes the batch's IDs available; batch 0 gives 1 .. size - 1 (ID 0 is never used).
    void AddBatchOnServer(int batch);
    // Records the batch as this client's and makes all its IDs available.
    void AddBatchOnClient(int batch);
    // The first available ID, or the zero ID when none is left.
    NetworkViewID AllocateViewID();
    int BatchesToRequest() const;
    int FindOwner(const NetworkViewID& id) const;

    void AddPendingRequests(int count) { m_PendingRequests += count; }
    void ReceivedRequestedBatch() { if (m_PendingRequests > 0) --m_PendingRequests; }
    int GetPendingRequests() const { return m_PendingRequests; }
    int GetBatchSize() const { return m_BatchSize; }
    int GetMinimumAvailable() const { return m_MinimumAvailable; }
    void SetMinimumAvailable(int minimum) { m_MinimumAvailable = minimum; }
    // IDs in hand (the sum of the ranges).
    int GetAvailableCount() const;

private:
    void AddRange(int first, int count);

    std::vector<int> m_BatchOwners;
    std::vector<int> m_OwnBatches;
    std::vector<std::pair<int, int>> m_Available;  // (first ID, count), used from the front
    int m_BatchSize = 50;
    int m_MinimumAvailable = 100;
    int m_PendingRequests = 0;
    int m_OwnPlayer = -1;
    int m_ServerPlayer = 0;
};

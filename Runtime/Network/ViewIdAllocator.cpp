/*
 * Keeps the ranges of IDs this peer may hand out and finds an ID's owner by dividing it by the
 * batch size, which therefore has to be the same on all peers. BatchesToRequest only computes a
 * number: the caller adds it as pending and counts each arrival off again, or later requests come
 * out wrong.
 */
#include "Runtime/Network/ViewIdAllocator.h"

#include <algorithm>
#include <limits>

void ViewIdAllocator::Reset(int batchSize, int minimumAvailable, int serverPlayer, int ownPlayer)
{
    m_BatchOwners.clear();
    m_OwnBatches.clear();
    m_Available.clear();
    // A batch of no IDs would make every owner lookup divide by zero.
    m_BatchSize = batchSize > 0 ? batchSize : 1;
    m_MinimumAvailable = minimumAvailable;
    m_ServerPlayer = serverPlayer;
    m_OwnPlayer = ownPlayer;
    m_PendingRequests = 0;
}

int ViewIdAllocator::AllocateBatch(int player)
{
    m_BatchOwners.push_back(player);
    return int(m_BatchOwners.size()) - 1;
}

void ViewIdAllocator::AddRange(int first, int count)
{
    if (count > 0)
        m_Available.emplace_back(first, count);
}

void ViewIdAllocator::AddBatchOnServer(int batch)
{
    // Keeps (batch + 1) * size within an int: at size 50 the last accepted batch is 42949671.
    if (batch < 0 || batch > std::numeric_limits<int>::max() / m_BatchSize - 1)
        return;
    const int first = batch * m_BatchSize;
    if (first == 0)
        AddRange(1, m_BatchSize - 1);
    else
        AddRange(first, m_BatchSize);
}

void ViewIdAllocator::AddBatchOnClient(int batch)
{
    // A batch whose IDs would not fit an int comes from a broken server: ignore it.
    if (batch < 0 || batch > std::numeric_limits<int>::max() / m_BatchSize - 1)
        return;
    m_OwnBatches.push_back(batch);
    const int first = batch * m_BatchSize;
    if (first == 0)
        AddRange(1, m_BatchSize - 1);
    else
        AddRange(first, m_BatchSize);
}

NetworkViewID ViewIdAllocator::AllocateViewID()
{
    if (m_Available.empty())
        return NetworkViewID();
    std::pair<int, int>& range = m_Available.front();
    const int id = range.first;
    ++range.first;
    // The ID was copied out first because erasing ends the reference. Dropping drained ranges
    // leaves at least one ID in the front one.
    if (--range.second == 0)
        m_Available.erase(m_Available.begin());
    return NetworkViewID::Allocated(id);
}

int ViewIdAllocator::GetAvailableCount() const
{
    long long sum = 0;
    for (const auto& range : m_Available)
        sum += range.second;
    return int(std::min<long long>(sum, std::numeric_limits<int>::max()));
}

int ViewIdAllocator::BatchesToRequest() const
{
    const long long available = (long long)GetAvailableCount() + (long long)m_BatchSize * m_PendingRequests;
    if (available >= m_MinimumAvailable)
        return 0;
    // Rounds up: with 30 available, a minimum of 100 and size 50, 69 / 50 + 1 gives 2 batches.
    return int((m_MinimumAvailable - available - 1) / m_BatchSize + 1);
}

int ViewIdAllocator::FindOwner(const NetworkViewID& id) const
{
    if (id.IsSceneID())
        return m_ServerPlayer;
    if (id.id < 0)
        return -1;
    const int batch = id.id / m_BatchSize;
    // Own batches are recorded only on a client, which cannot tell other players' IDs apart and
    // names the server for them; without any, the table decides.
    if (m_OwnBatches.empty())
        return batch < int(m_BatchOwners.size()) ? m_BatchOwners[batch] : -1;
    if (std::find(m_OwnBatches.begin(), m_OwnBatches.end(), batch) != m_OwnBatches.end())
        return m_OwnPlayer;
    return m_ServerPlayer;
}

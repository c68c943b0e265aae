/*
 * Tracks which player owns each batch of network view IDs and hands out single IDs from the
 * batches this peer was fed. AllocateBatch records an owner on the server, the Feed calls turn a
 * batch index into a range of free IDs, and AllocateViewID consumes those ranges from the front.
 * FindOwner uses the batch records to map an ID back to a player.
 */
#include "Runtime/Network/NetworkViewIDAllocator.h"

#include <algorithm>

void NetworkViewIDAllocator::Initialize(int batchSize, int minimumAvailable, int serverPlayer, int ownPlayer)
{
    m_BatchOwners.clear();
    m_OwnBatches.clear();
    m_Available.clear();
    m_PendingBatches = 0;
    m_BatchSize = batchSize;
    m_MinimumAvailable = minimumAvailable;
    m_ServerPlayer = serverPlayer;
    m_OwnPlayer = ownPlayer;
}

int NetworkViewIDAllocator::ShouldRequestMoreBatches() const
{
    if (m_BatchSize <= 0)
        return 0;
    int64_t total = static_cast<int64_t>(m_PendingBatches) * m_BatchSize;
    for (const auto& range : m_Available)
        total += range.second;
    if (total >= m_MinimumAvailable)
        return 0;
    // Rounds up, with pending batches counted as stock: for a minimum of 100, a size of 50 and 30
    // IDs left, 69 / 50 + 1 gives 2.
    return static_cast<int>((m_MinimumAvailable - total - 1) / m_BatchSize + 1);
}

int NetworkViewIDAllocator::FindOwner(const NetworkViewID& viewID) const
{
    if (viewID.IsSceneID())
        return m_ServerPlayer;
    if (m_BatchSize <= 0)
        return -1;
    const int batch = static_cast<int>(viewID.GetIndex() / static_cast<uint32_t>(m_BatchSize));
    // A peer with no client batches answers from the owner table; one that has some knows only its
    // own and credits the rest to the server.
    if (m_OwnBatches.empty())
        return batch < static_cast<int>(m_BatchOwners.size()) ? m_BatchOwners[batch] : -1;
    return std::find(m_OwnBatches.begin(), m_OwnBatches.end(), batch) != m_OwnBatches.end() ? m_OwnPlayer
                                                                                            : m_ServerPlayer;
}

int NetworkViewIDAllocator::AllocateBatch(int owner)
{
    const int64_t batch = static_cast<int64_t>(m_BatchOwners.size());
    if (m_BatchSize <= 0 || (batch + 1) * m_BatchSize - 1 > NetworkViewID::kMaxAllocatedID)
        return -1;
    m_BatchOwners.push_back(owner);
    return static_cast<int>(batch);
}

void NetworkViewIDAllocator::Feed(int batch, bool skipZero)
{
    if (batch < 0 || m_BatchSize <= 0)
        return;
    const uint32_t first = static_cast<uint32_t>(batch) * static_cast<uint32_t>(m_BatchSize);
    if (skipZero && batch == 0)
    {
        if (m_BatchSize > 1)
            m_Available.emplace_back(1u, static_cast<uint32_t>(m_BatchSize - 1));
        return;
    }
    m_Available.emplace_back(first, static_cast<uint32_t>(m_BatchSize));
}

void NetworkViewIDAllocator::FeedAvailableBatchOnServer(int batch)
{
    Feed(batch, true);
}

void NetworkViewIDAllocator::FeedAvailableBatchOnClient(int batch)
{
    if (batch < 0)
        return;
    m_OwnBatches.push_back(batch);
    Feed(batch, false);
}

NetworkViewID NetworkViewIDAllocator::AllocateViewID()
{
    NetworkViewID id;
    if (m_Available.empty())
        return id;
    // Ranges are erased at count zero and Feed adds no empty one, so the front range has a free
    // ID.
    auto& range = m_Available.front();
    id.SetAllocatedID(range.first);
    ++range.first;
    if (--range.second == 0)
        m_Available.erase(m_Available.begin());
    return id;
}

#pragma once

#include "Runtime/Network/NetworkViewID.h"

#include <cstdint>
#include <utility>
#include <vector>

// The batches of allocated view IDs: the server hands out batches of batch-size IDs to players
// (batch k covers k * size .. (k + 1) * size - 1); every peer takes its IDs from the batches it got.
class NetworkViewIDAllocator
{
public:
    NetworkViewIDAllocator() { Initialize(50, 100, 0, -1); }

    // Clears the batches, ranges and pending count and sets the four values.
    void Initialize(int batchSize, int minimumAvailable, int serverPlayer, int ownPlayer);

    // How many batches to request now to keep at least the minimum in stock.
    int ShouldRequestMoreBatches() const;
    // The player owning the ID: -1 on the server for a batch nobody was given.
    int FindOwner(const NetworkViewID& viewID) const;
    // Server: records the owner of the next batch and returns its index; -1 when that batch's last
    // ID would not fit the compact form.
    int AllocateBatch(int owner);
    void FeedAvailableBatchOnServer(int batch);
    void FeedAvailableBatchOnClient(int batch);
    // The first free ID of the first range, or the unassigned ID when none is left.
    NetworkViewID AllocateViewID();

    int GetBatchSize() const { return m_BatchSize; }
    int GetMinimumAvailable() const { return m_MinimumAvailable; }
    void SetMinimumAvailable(int minimum) { m_MinimumAvailable = minimum; }
    int GetPendingBatches() const { return m_PendingBatches; }
    void SetPendingBatches(int count) { m_PendingBatches = count; }
    void AddPendingBatches(int count) { m_PendingBatches += count; }
    int GetOwnPlayer() const { return m_OwnPlayer; }
    int GetServerPlayer() const { return m_ServerPlayer; }
    const std::vector<int>& GetBatchOwners() const { return m_BatchOwners; }
    const std::vector<int>& GetOwnBatches() const { return m_OwnBatches; }
    const std::vector<std::pair<uint32_t, uint32_t>>& GetAvailableRanges() const { return m_Available; }

private:
    void Feed(int batch, bool skipZero);

    std::vector<int> m_BatchOwners;
    std::vector<int> m_OwnBatches;
    std::vector<std::pair<uint32_t, uint32_t>> m_Available; // (first id, count)
    int m_BatchSize = 50;
    int m_MinimumAvailable = 100;
    int m_PendingBatches = 0;
    int m_OwnPlayer = -1;
    int m_ServerPlayer = 0;
};

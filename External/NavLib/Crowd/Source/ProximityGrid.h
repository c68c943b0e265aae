#pragma once

#include <cstdint>

// Agents by the grid cells their boxes cover, for neighbour queries: a hash of cells to chains
// of items in a fixed pool.
class ProximityGrid
{
public:
    static constexpr std::uint16_t kNullIndex = 0xFFFF;
    static constexpr int kMaxPoolSize = 65535;

    ProximityGrid() = default;
    ~ProximityGrid();
    ProximityGrid(const ProximityGrid&) = delete;
    ProximityGrid& operator=(const ProximityGrid&) = delete;

    // poolSize 1 .. 65535 items.
    bool Init(int poolSize, float cellSize);
    void Clear();
    // Adds the id to every cell of the box (x, z) while the pool has room.
    void AddItem(std::uint16_t id, float minX, float minZ, float maxX, float maxZ);
    // The ids of the point's cell, then of the neighbour cells the range reaches, without repeats.
    int QueryItems(float x, float z, float range, std::uint16_t* ids, int maxIds) const;
    int GetItemCountAt(int x, int y) const;

    float GetCellSize() const { return m_CellSize; }
    const int* GetBounds() const { return m_Bounds; }
    int GetPoolHead() const { return m_PoolHead; }

private:
    struct Item
    {
        std::uint16_t id;
        std::int16_t x;
        std::int16_t y;
        std::uint16_t next;
    };

    void Free();
    std::uint32_t Bucket(int x, int y) const;
    // Appends the ids of one cell that are not yet in ids[0 .. n); the new count.
    int GatherCell(int x, int y, std::uint16_t* ids, int n, int maxIds, std::uint16_t* scratch) const;

    float m_CellSize = 0.0f;
    float m_InvCellSize = 0.0f;
    Item* m_Pool = nullptr;
    int m_PoolHead = 0;
    int m_PoolSize = 0;
    std::uint16_t* m_Buckets = nullptr;
    int m_BucketsSize = 0;
    int m_Bounds[4] = {0xFFFF, 0xFFFF, -0xFFFF, -0xFFFF};
};

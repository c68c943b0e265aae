#pragma once

#include <cstddef>
#include <cstdint>

// One bit per 4-byte granule of address space, kept in a radix tree: a directory keyed by the
// address bits above 31, then levels on bits 25..31, 18..24 and 13..17, and leaves of 64 words on
// bits 7..12. Nodes are created zeroed on demand and freed when nothing is registered beneath
// them; a missing node means "not registered". Not thread safe: the owner locks.
class AllocationBitmap
{
public:
    AllocationBitmap() = default;
    ~AllocationBitmap();
    AllocationBitmap(const AllocationBitmap&) = delete;
    AllocationBitmap& operator=(const AllocationBitmap&) = delete;

    // False when a node could not be allocated; nothing is registered then.
    bool Register(const void* ptr);
    // Registers first + i * stride for i below count, in order, and stops where a node could not be
    // allocated: returns how many were registered.
    size_t RegisterRun(const void* first, size_t stride, size_t count);
    void Unregister(const void* ptr);
    bool Contains(const void* ptr) const;

    // Bytes of node storage currently held (the owner counts it as overhead).
    size_t GetNodeBytes() const { return m_NodeBytes; }

private:
    struct Leaf;
    struct Level3;
    struct Level2;
    struct Level1;
    struct DirectoryEntry
    {
        uint32_t high;
        Level1* node;
    };

    // The nodes down to one leaf.
    struct Path
    {
        Level1* l1;
        Level2* l2;
        Level3* l3;
        Leaf* leaf;
    };
    // Null, with nothing left created, when a node could not be allocated.
    Leaf* FindOrCreateLeaf(uint32_t high, uint32_t i1, uint32_t i2, uint32_t i3, Path& path);
    // False when the bit was set already (nothing counted then).
    static bool SetBit(const Path& path, uint32_t word, uint32_t bit);
    Level1* FindLevel1(uint32_t high) const;
    Level1* FindOrCreateLevel1(uint32_t high);
    void RemoveLevel1(uint32_t high);
    void* NewNode(size_t size);
    void FreeNode(void* node, size_t size);
    void*& SpareSlot(size_t size);

    DirectoryEntry* m_Directory = nullptr;
    int m_DirectoryCount = 0;
    int m_DirectoryCapacity = 0;
    size_t m_NodeBytes = 0;
    // One emptied node of each size is kept for reuse, so a block allocated and freed alone in
    // its address range does not create and free four nodes every time.
    void* m_Spare[4] = {};
};

#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// One bit per 4-byte granule of address space, kept in a radix tree: a directory keyed by the
// address bits above 31, then levels on bits 25..31, 18..24 and 13..17, and leaves of 64 words on
// bits 7..12. Nodes are created zeroed on demand and taken out of the tree when nothing is
// registered beneath them; a missing node means "not registered".
//
// Register and Unregister are not thread safe: the owner locks. Contains may run on any thread
// at the same time as them without the lock: a node taken out of the tree is kept for reuse
// (never handed back to the heap while the bitmap lives), and a walk that overlapped a removal
// is repeated, so a reader never follows freed memory nor answers from a node reused elsewhere.
class AllocationBitmap
{
public:
    AllocationBitmap();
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

    // Bytes of node storage currently held, in the tree and kept for reuse (the owner counts it
    // as overhead).
    size_t GetNodeBytes() const { return m_NodeBytes; }

    // Distinct 4 GiB regions of address space the bitmap can cover.
    static constexpr int kMaxDirectoryEntries = 64;

private:
    struct Leaf;
    struct Level3;
    struct Level2;
    struct Level1;
    struct DirectoryEntry
    {
        std::atomic<uint32_t> high;
        std::atomic<Level1*> node;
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
    Level1* FindLevel1(uint32_t high) const;
    Level1* FindOrCreateLevel1(uint32_t high);
    template <class Node>
    Node* NewNode();
    // Takes an emptied node out of the tree (the caller clears its parent's pointer after).
    template <class Node>
    void RetireNode(Node* node);
    const Leaf* FindLeaf(const void* ptr) const;
    // The owner's memo of the path it last walked, valid while no node has been taken out since:
    // neighbouring blocks come and go under the same leaf.
    bool MemoHolds(uintptr_t region) const;

    // Entries are appended and never removed, so a reader's scan never meets a moved entry.
    DirectoryEntry m_Directory[kMaxDirectoryEntries] = {};
    std::atomic<int> m_DirectoryCount{0};
    size_t m_NodeBytes = 0;
    // Odd while a node is being taken out of the tree; a reader whose walk saw it change walks again.
    std::atomic<uint64_t> m_Removals{0};
    // Names this bitmap in each thread's memo of the last leaf it read (an address could name a
    // later bitmap made where this one was).
    uint64_t m_Identity;
    // Emptied nodes of each kind, kept for reuse.
    Leaf* m_FreeLeaves = nullptr;
    Level3* m_FreeLevel3 = nullptr;
    Level2* m_FreeLevel2 = nullptr;
    uintptr_t m_MemoRegion = ~uintptr_t{0};
    uint64_t m_MemoRemovals = 0;
    Path m_MemoPath{};
};

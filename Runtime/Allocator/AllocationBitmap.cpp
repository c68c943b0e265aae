/*
 * Marks addresses as registered and answers whether one is, by walking a four-level tree down to a
 * single bit. Registering creates the nodes it lacks and raises a count on each level of the path;
 * unregistering lowers the same counts and moves nodes below the top level that reach zero onto
 * free lists, from which later registrations draw first. What the owner changes and readers look
 * at is atomic, and readers compare m_Removals before and after a walk to detect a removal. Both
 * sides remember the last leaf they reached and stop using that memory once m_Removals has moved.
 */
#include "Runtime/Allocator/AllocationBitmap.h"

#include <cstdlib>
#include <new>
#include <type_traits>

// Children and words are atomics so that Contains may read them while the owner changes others
// under its lock; the owner's own accesses are relaxed, a new node is published with release.
// Each kind keeps a link of its own for the free list, apart from its children, so a reader that
// reaches a retired node finds only null children.
struct AllocationBitmap::Leaf
{
    std::atomic<uint32_t> words[64];
    // Number of bits set in words. It is plain rather than atomic because only the owner touches
    // it, never Contains. At zero every word is zero, so the leaf can be reused without clearing.
    uint32_t count;
    Leaf* nextFree;
};

struct AllocationBitmap::Level3
{
    std::atomic<Leaf*> children[32];
    // Registered granules beneath this node, not non-null children: three blocks under one leaf
    // make it 3.
    uint32_t count;
    Level3* nextFree;
};

struct AllocationBitmap::Level2
{
    std::atomic<Level3*> children[128];
    uint32_t count;
    Level2* nextFree;
};

struct AllocationBitmap::Level1
{
    std::atomic<Level2*> children[128];
    // At most 2^30, one for each 4-byte granule of 4 GiB, so 32 bits suffice. Reaching zero does
    // not retire a Level1; it stays in the directory.
    uint32_t count;
};

namespace
{
struct Address
{
    uint32_t high, i1, i2, i3, word, bit;
};

// For 0x12345678 this gives high 0, i1 9, i2 13, i3 2, word 44 and bit 30. The lowest two bits are
// dropped, so pointers within the same 4-byte granule share one bit.
Address Split(const void* ptr)
{
    const uint64_t a = reinterpret_cast<uintptr_t>(ptr);
    const uint32_t low = static_cast<uint32_t>(a);
    return {static_cast<uint32_t>(a >> 32), low >> 25, (low >> 18) & 127u, (low >> 13) & 31u,
            (low >> 7) & 63u, (low >> 2) & 31u};
}

constexpr auto kRelaxed = std::memory_order_relaxed;

// Starts at 1 so that a thread's zero-initialized memo, with identity 0, matches no bitmap.
std::atomic<uint64_t> s_NextIdentity{1};

// The leaf a thread's last Contains read, valid while its bitmap has taken no node out since:
// a block freed where it was just allocated asks about the same leaf again.
struct LeafMemo
{
    uint64_t identity;
    uint64_t removals;
    uintptr_t region;
    const void* leaf;
};
thread_local LeafMemo t_LeafMemo;

template <class Node>
void DestroyList(Node* node)
{
    while (node)
    {
        Node* next = node->nextFree;
        node->~Node();
        free(node);
        node = next;
    }
}
} // namespace

AllocationBitmap::AllocationBitmap() : m_Identity(s_NextIdentity.fetch_add(1, kRelaxed))
{
}

// A node is either linked in the tree or on a free list, never both, so the two passes release
// each one once. Nothing here waits for readers: no thread may still be in Contains.
AllocationBitmap::~AllocationBitmap()
{
    const int directoryCount = m_DirectoryCount.load(kRelaxed);
    for (int d = 0; d < directoryCount; ++d)
    {
        Level1* l1 = m_Directory[d].node.load(kRelaxed);
        for (auto& c2 : l1->children)
        {
            Level2* l2 = c2.load(kRelaxed);
            if (!l2)
                continue;
            for (auto& c3 : l2->children)
            {
                Level3* l3 = c3.load(kRelaxed);
                if (!l3)
                    continue;
                for (auto& leaf : l3->children)
                {
                    if (Leaf* node = leaf.load(kRelaxed))
                    {
                        node->~Leaf();
                        free(node);
                    }
                }
                l3->~Level3();
                free(l3);
            }
            l2->~Level2();
            free(l2);
        }
        l1->~Level1();
        free(l1);
    }
    DestroyList(m_FreeLeaves);
    DestroyList(m_FreeLevel3);
    DestroyList(m_FreeLevel2);
}

template <class Node>
Node* AllocationBitmap::NewNode()
{
    // Level1 nodes are never retired and have no nextFree, so they always come from the heap.
    if constexpr (!std::is_same_v<Node, Level1>)
    {
        Node** freeList = nullptr;
        if constexpr (std::is_same_v<Node, Leaf>)
            freeList = &m_FreeLeaves;
        else if constexpr (std::is_same_v<Node, Level3>)
            freeList = &m_FreeLevel3;
        else
            freeList = &m_FreeLevel2;
        if (Node* node = *freeList)
        {
            // A retired node is empty already: its children were cleared as they were retired.
            *freeList = node->nextFree;
            node->nextFree = nullptr;
            return node;
        }
    }
    void* memory = malloc(sizeof(Node));
    if (!memory)
        return nullptr;
    // Raised only for fresh memory: a reused node was counted when it was first made, and retiring
    // one subtracts nothing.
    m_NodeBytes += sizeof(Node);
    return new (memory) Node{};
}

template <class Node>
void AllocationBitmap::RetireNode(Node* node)
{
    if constexpr (std::is_same_v<Node, Leaf>)
    {
        node->nextFree = m_FreeLeaves;
        m_FreeLeaves = node;
    }
    else if constexpr (std::is_same_v<Node, Level3>)
    {
        node->nextFree = m_FreeLevel3;
        m_FreeLevel3 = node;
    }
    else
    {
        node->nextFree = m_FreeLevel2;
        m_FreeLevel2 = node;
    }
}

AllocationBitmap::Level1* AllocationBitmap::FindLevel1(uint32_t high) const
{
    // Acquire pairs with the release store of the count in FindOrCreateLevel1, so the entries
    // below it are fully written and can be read relaxed.
    const int count = m_DirectoryCount.load(std::memory_order_acquire);
    for (int d = 0; d < count; ++d)
        if (m_Directory[d].high.load(kRelaxed) == high)
            return m_Directory[d].node.load(kRelaxed);
    return nullptr;
}

AllocationBitmap::Level1* AllocationBitmap::FindOrCreateLevel1(uint32_t high)
{
    if (Level1* found = FindLevel1(high))
        return found;
    const int count = m_DirectoryCount.load(kRelaxed);
    if (count == kMaxDirectoryEntries)
        return nullptr;
    Level1* node = NewNode<Level1>();
    if (!node)
        return nullptr;
    // The entry is filled before the count that exposes it; the other order would let a reader
    // scan a half-written entry.
    m_Directory[count].high.store(high, kRelaxed);
    m_Directory[count].node.store(node, kRelaxed);
    m_DirectoryCount.store(count + 1, std::memory_order_release);
    return node;
}

AllocationBitmap::Leaf* AllocationBitmap::FindOrCreateLeaf(uint32_t high, uint32_t i1, uint32_t i2, uint32_t i3,
                                                             Path& path)
{
    Level1* l1 = FindOrCreateLevel1(high);
    if (!l1)
        return nullptr;
    Level2* l2 = l1->children[i1].load(kRelaxed);
    const bool newL2 = !l2;
    if (newL2)
        l2 = NewNode<Level2>();
    // A null at one level carries down to the next, so the single test of leaf below covers a
    // failure at any of the three levels.
    Level3* l3 = l2 ? l2->children[i2].load(kRelaxed) : nullptr;
    const bool newL3 = l2 && !l3;
    if (newL3)
        l3 = NewNode<Level3>();
    Leaf* leaf = l3 ? l3->children[i3].load(kRelaxed) : nullptr;
    if (l3 && !leaf)
        leaf = NewNode<Leaf>();
    if (!leaf)
    {
        // A node could not be made: the new ones were never linked, so they go straight back.
        if (newL3 && l3)
            RetireNode(l3);
        if (newL2 && l2)
            RetireNode(l2);
        return nullptr;
    }
    // Linked bottom-up, each with release, so a reader that finds a node finds it zeroed.
    if (!l3->children[i3].load(kRelaxed))
        l3->children[i3].store(leaf, std::memory_order_release);
    if (newL3)
        l2->children[i2].store(l3, std::memory_order_release);
    if (newL2)
        l1->children[i1].store(l2, std::memory_order_release);
    path = {l1, l2, l3, leaf};
    return leaf;
}

bool AllocationBitmap::Register(const void* ptr)
{
    return RegisterRun(ptr, 0, 1) == 1;
}

// Registering an address that is already set counts as success but adds nothing to the counts, so
// one Unregister clears it however often it was registered. On failure the addresses before the
// returned index stay registered.
size_t AllocationBitmap::RegisterRun(const void* first, size_t stride, size_t count)
{
    // Neighbouring blocks share a leaf: the path down is walked once per leaf, and its counts are
    // raised once per leaf by the bits that were not set yet.
    const uintptr_t start = reinterpret_cast<uintptr_t>(first);
    size_t i = 0;
    while (i < count)
    {
        const uintptr_t at = start + i * stride;
        // The bits above 12 name one leaf's 8 KiB. From 0x10000 with stride 1024 and count 10, the
        // first eight addresses fall in region 8 and the last two in region 9, so the outer loop
        // runs twice.
        const uintptr_t region = at >> 13;
        Path path{};
        if (MemoHolds(region))
        {
            path = m_MemoPath;
        }
        else
        {
            const Address a = Split(reinterpret_cast<const void*>(at));
            if (!FindOrCreateLeaf(a.high, a.i1, a.i2, a.i3, path))
                return i;
            m_MemoRegion = region;
            m_MemoRemovals = m_Removals.load(kRelaxed);
            m_MemoPath = path;
        }
        uint32_t added = 0;
        for (; i < count; ++i)
        {
            const uintptr_t ptr = start + i * stride;
            if ((ptr >> 13) != region)
                break;
            std::atomic<uint32_t>& word = path.leaf->words[(ptr >> 7) & 63u];
            const uint32_t mask = 1u << ((ptr >> 2) & 31u);
            // A separate load and store is enough because only the lock's holder writes words; two
            // unlocked writers could lose each other's bits.
            const uint32_t old = word.load(kRelaxed);
            added += (old & mask) == 0 ? 1u : 0u;
            word.store(old | mask, kRelaxed);
            if (stride == 0)
            {
                ++i;
                break;
            }
        }
        path.leaf->count += added;
        path.l3->count += added;
        path.l2->count += added;
        path.l1->count += added;
    }
    return count;
}

bool AllocationBitmap::MemoHolds(uintptr_t region) const
{
    // Creating nodes never moves existing ones, so only a removal can make the remembered path
    // stale. The initial region, all ones, equals no address shifted right by 13.
    return region == m_MemoRegion && m_Removals.load(kRelaxed) == m_MemoRemovals;
}

void AllocationBitmap::Unregister(const void* ptr)
{
    const Address a = Split(ptr);
    const uintptr_t region = reinterpret_cast<uintptr_t>(ptr) >> 13;
    Level1* l1;
    Level2* l2;
    Level3* l3;
    Leaf* leaf;
    if (MemoHolds(region))
    {
        l1 = m_MemoPath.l1;
        l2 = m_MemoPath.l2;
        l3 = m_MemoPath.l3;
        leaf = m_MemoPath.leaf;
    }
    else
    {
        l1 = FindLevel1(a.high);
        if (!l1)
            return;
        l2 = l1->children[a.i1].load(kRelaxed);
        if (!l2)
            return;
        l3 = l2->children[a.i2].load(kRelaxed);
        if (!l3)
            return;
        leaf = l3->children[a.i3].load(kRelaxed);
        if (!leaf)
            return;
        m_MemoRegion = region;
        m_MemoRemovals = m_Removals.load(kRelaxed);
        m_MemoPath = {l1, l2, l3, leaf};
    }
    const uint32_t mask = 1u << a.bit;
    const uint32_t word = leaf->words[a.word].load(kRelaxed);
    // An address that is not registered leaves the counts alone; lowering them here would retire
    // nodes still in use.
    if (!(word & mask))
        return;
    leaf->words[a.word].store(word & ~mask, kRelaxed);
    // The upper counts drop before the leaf's early return, since they track granules and must
    // change even when no node empties.
    --l3->count;
    --l2->count;
    --l1->count;
    if (--leaf->count != 0)
        return;
    // The leaf empties: readers that overlap its removal walk again.
    m_Removals.store(m_Removals.load(kRelaxed) + 1, kRelaxed);
    // Orders the odd value before the unlinking below and before later writes to a reused node. A
    // reader that sees any of those writes then also sees m_Removals changed and repeats its walk.
    std::atomic_thread_fence(std::memory_order_release);
    l3->children[a.i3].store(nullptr, kRelaxed);
    RetireNode(leaf);
    if (l3->count == 0)
    {
        l2->children[a.i2].store(nullptr, kRelaxed);
        RetireNode(l3);
    }
    // A zero here implies that l3's count was zero too, so l3 has already been unlinked and l2 is
    // retired with no children.
    if (l2->count == 0)
    {
        l1->children[a.i1].store(nullptr, kRelaxed);
        RetireNode(l2);
    }
    // Back to even, two above the value before the removal, which also invalidates the owner's
    // memo and those of the readers.
    m_Removals.store(m_Removals.load(kRelaxed) + 1, std::memory_order_release);
}

const AllocationBitmap::Leaf* AllocationBitmap::FindLeaf(const void* ptr) const
{
    const Address a = Split(ptr);
    const Level1* l1 = FindLevel1(a.high);
    if (!l1)
        return nullptr;
    const Level2* l2 = l1->children[a.i1].load(std::memory_order_acquire);
    if (!l2)
        return nullptr;
    const Level3* l3 = l2->children[a.i2].load(std::memory_order_acquire);
    if (!l3)
        return nullptr;
    return l3->children[a.i3].load(std::memory_order_acquire);
}

bool AllocationBitmap::Contains(const void* ptr) const
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(ptr);
    const uintptr_t region = address >> 13;
    for (;;)
    {
        // An odd value means a removal is under way, so the loop spins until the owner finishes
        // it.
        const uint64_t before = m_Removals.load(std::memory_order_acquire);
        if (before & 1)
            continue;
        LeafMemo& memo = t_LeafMemo;
        const Leaf* leaf;
        // All three must match: the same bitmap, the same 8 KiB, and no removal since the leaf was
        // remembered.
        if (memo.identity == m_Identity && memo.region == region && memo.removals == before)
        {
            leaf = static_cast<const Leaf*>(memo.leaf);
        }
        else
        {
            leaf = FindLeaf(ptr);
            // Only a leaf that was found is remembered. Creating a leaf does not change
            // m_Removals, so a remembered miss would go on answering false after the address was
            // registered.
            if (leaf)
                memo = {m_Identity, before, region, leaf};
        }
        const bool found = leaf && ((leaf->words[(address >> 7) & 63u].load(kRelaxed) >> ((address >> 2) & 31u)) & 1u);
        // Keeps the reads above from moving past the second look at m_Removals, which must come
        // last to prove that no removal overlapped them.
        std::atomic_thread_fence(std::memory_order_acquire);
        if (m_Removals.load(kRelaxed) == before)
            return found;
    }
}

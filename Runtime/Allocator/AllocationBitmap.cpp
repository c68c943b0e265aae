#include "Runtime/Allocator/AllocationBitmap.h"

#include <cstdlib>
#include <cstring>

struct AllocationBitmap::Leaf
{
    uint32_t words[64];
    uint32_t count;
};

struct AllocationBitmap::Level3
{
    Leaf* children[32];
    uint32_t count;
};

struct AllocationBitmap::Level2
{
    Level3* children[128];
    uint32_t count;
};

struct AllocationBitmap::Level1
{
    Level2* children[128];
    uint32_t count;
};

namespace
{
struct Address
{
    uint32_t high, i1, i2, i3, word, bit;
};

Address Split(const void* ptr)
{
    const uint64_t a = reinterpret_cast<uintptr_t>(ptr);
    const uint32_t low = static_cast<uint32_t>(a);
    return {static_cast<uint32_t>(a >> 32), low >> 25, (low >> 18) & 127u, (low >> 13) & 31u,
            (low >> 7) & 63u, (low >> 2) & 31u};
}
} // namespace

AllocationBitmap::~AllocationBitmap()
{
    for (int d = 0; d < m_DirectoryCount; ++d)
    {
        Level1* l1 = m_Directory[d].node;
        for (Level2* l2 : l1->children)
        {
            if (!l2)
                continue;
            for (Level3* l3 : l2->children)
            {
                if (!l3)
                    continue;
                for (Leaf* leaf : l3->children)
                    free(leaf);
                free(l3);
            }
            free(l2);
        }
        free(l1);
    }
    free(m_Directory);
    for (void* spare : m_Spare)
        free(spare);
}

void*& AllocationBitmap::SpareSlot(size_t size)
{
    if (size == sizeof(Leaf))
        return m_Spare[0];
    if (size == sizeof(Level3))
        return m_Spare[1];
    if (size == sizeof(Level2))
        return m_Spare[2];
    return m_Spare[3];
}

void* AllocationBitmap::NewNode(size_t size)
{
    void*& spare = SpareSlot(size);
    if (void* node = spare)
    {
        spare = nullptr;
        memset(node, 0, size);
        return node;
    }
    void* node = calloc(1, size);
    if (node)
        m_NodeBytes += size;
    return node;
}

void AllocationBitmap::FreeNode(void* node, size_t size)
{
    void*& spare = SpareSlot(size);
    if (!spare)
    {
        spare = node;
        return;
    }
    free(node);
    m_NodeBytes -= size;
}

AllocationBitmap::Level1* AllocationBitmap::FindLevel1(uint32_t high) const
{
    for (int d = 0; d < m_DirectoryCount; ++d)
        if (m_Directory[d].high == high)
            return m_Directory[d].node;
    return nullptr;
}

AllocationBitmap::Level1* AllocationBitmap::FindOrCreateLevel1(uint32_t high)
{
    if (Level1* found = FindLevel1(high))
        return found;
    if (m_DirectoryCount == m_DirectoryCapacity)
    {
        const int capacity = m_DirectoryCapacity ? m_DirectoryCapacity * 2 : 4;
        void* grown = realloc(m_Directory, sizeof(DirectoryEntry) * capacity);
        if (!grown)
            return nullptr;
        m_NodeBytes += sizeof(DirectoryEntry) * (capacity - m_DirectoryCapacity);
        m_Directory = static_cast<DirectoryEntry*>(grown);
        m_DirectoryCapacity = capacity;
    }
    Level1* node = static_cast<Level1*>(NewNode(sizeof(Level1)));
    if (!node)
        return nullptr;
    m_Directory[m_DirectoryCount++] = {high, node};
    return node;
}

void AllocationBitmap::RemoveLevel1(uint32_t high)
{
    for (int d = 0; d < m_DirectoryCount; ++d)
    {
        if (m_Directory[d].high != high)
            continue;
        FreeNode(m_Directory[d].node, sizeof(Level1));
        m_Directory[d] = m_Directory[--m_DirectoryCount];
        return;
    }
}

AllocationBitmap::Leaf* AllocationBitmap::FindOrCreateLeaf(uint32_t high, uint32_t i1, uint32_t i2, uint32_t i3,
                                                             Path& path)
{
    Level1* l1 = FindOrCreateLevel1(high);
    if (!l1)
        return nullptr;
    Level2*& l2 = l1->children[i1];
    if (!l2)
        l2 = static_cast<Level2*>(NewNode(sizeof(Level2)));
    Level3** l3 = l2 ? &l2->children[i2] : nullptr;
    if (l3 && !*l3)
        *l3 = static_cast<Level3*>(NewNode(sizeof(Level3)));
    Leaf** leaf = (l3 && *l3) ? &(*l3)->children[i3] : nullptr;
    if (leaf && !*leaf)
        *leaf = static_cast<Leaf*>(NewNode(sizeof(Leaf)));
    if (!leaf || !*leaf)
    {
        // A node could not be made: drop the empty ones created on the way down.
        if (l3 && *l3 && (*l3)->count == 0)
        {
            FreeNode(*l3, sizeof(Level3));
            *l3 = nullptr;
        }
        if (l2 && l2->count == 0)
        {
            FreeNode(l2, sizeof(Level2));
            l2 = nullptr;
        }
        if (l1->count == 0)
            RemoveLevel1(high);
        return nullptr;
    }
    path = {l1, l2, *l3, *leaf};
    return *leaf;
}

bool AllocationBitmap::SetBit(const Path& path, uint32_t word, uint32_t bit)
{
    const uint32_t mask = 1u << bit;
    if (path.leaf->words[word] & mask)
        return false;
    path.leaf->words[word] |= mask;
    ++path.leaf->count;
    ++path.l3->count;
    ++path.l2->count;
    ++path.l1->count;
    return true;
}

bool AllocationBitmap::Register(const void* ptr)
{
    const Address a = Split(ptr);
    Path path{};
    if (!FindOrCreateLeaf(a.high, a.i1, a.i2, a.i3, path))
        return false;
    SetBit(path, a.word, a.bit);
    return true;
}

size_t AllocationBitmap::RegisterRun(const void* first, size_t stride, size_t count)
{
    // Neighbouring blocks share a leaf: the path down is walked once per leaf, and its counts are
    // raised once per leaf by the bits that were not set yet.
    const uintptr_t start = reinterpret_cast<uintptr_t>(first);
    size_t i = 0;
    while (i < count)
    {
        const uintptr_t at = start + i * stride;
        const Address a = Split(reinterpret_cast<const void*>(at));
        Path path{};
        if (!FindOrCreateLeaf(a.high, a.i1, a.i2, a.i3, path))
            return i;
        const uintptr_t region = at >> 13;
        uint32_t added = 0;
        for (; i < count; ++i)
        {
            const uintptr_t ptr = start + i * stride;
            if ((ptr >> 13) != region)
                break;
            uint32_t& word = path.leaf->words[(ptr >> 7) & 63u];
            const uint32_t mask = 1u << ((ptr >> 2) & 31u);
            added += (word & mask) == 0 ? 1u : 0u;
            word |= mask;
        }
        path.leaf->count += added;
        path.l3->count += added;
        path.l2->count += added;
        path.l1->count += added;
    }
    return count;
}

void AllocationBitmap::Unregister(const void* ptr)
{
    const Address a = Split(ptr);
    Level1* l1 = FindLevel1(a.high);
    if (!l1)
        return;
    Level2*& l2 = l1->children[a.i1];
    if (!l2)
        return;
    Level3*& l3 = l2->children[a.i2];
    if (!l3)
        return;
    Leaf*& leaf = l3->children[a.i3];
    if (!leaf)
        return;
    const uint32_t mask = 1u << a.bit;
    if (!(leaf->words[a.word] & mask))
        return;
    leaf->words[a.word] &= ~mask;
    if (--leaf->count == 0)
    {
        FreeNode(leaf, sizeof(Leaf));
        leaf = nullptr;
    }
    if (--l3->count == 0)
    {
        FreeNode(l3, sizeof(Level3));
        l3 = nullptr;
    }
    if (--l2->count == 0)
    {
        FreeNode(l2, sizeof(Level2));
        l2 = nullptr;
    }
    if (--l1->count == 0)
        RemoveLevel1(a.high);
}

bool AllocationBitmap::Contains(const void* ptr) const
{
    const Address a = Split(ptr);
    const Level1* l1 = FindLevel1(a.high);
    if (!l1)
        return false;
    const Level2* l2 = l1->children[a.i1];
    if (!l2)
        return false;
    const Level3* l3 = l2->children[a.i2];
    if (!l3)
        return false;
    const Leaf* leaf = l3->children[a.i3];
    if (!leaf)
        return false;
    return (leaf->words[a.word] >> a.bit) & 1u;
}

/*
 * Keeps the nodes of a polygon search in one array allocated up front and orders the open ones by
 * total in a binary heap. The pool finds a node through hash chains of 16-bit indices. The queue
 * stores only pointers and owns no nodes, so its entries mean nothing once the pool is cleared and
 * its slots are handed out again.
 */
#include "External/NavLib/Mesh/Source/SearchNodePool.h"

#include <cstring>

#include "External/NavLib/Mesh/Source/NavAlloc.h"

std::uint32_t HashPolyRef(PolyRef a)
{
    a = ~(a * 0x7FFFu);
    a ^= a >> 10;
    a *= 9u;
    a ^= a >> 6;
    a += ~(a << 11);
    a ^= a >> 16;
    return a;
}

SearchNodePool::~SearchNodePool()
{
    NavFree(m_Nodes);
    NavFree(m_Next);
    NavFree(m_First);
}

bool SearchNodePool::Init(int capacity, int hashSize)
{
    // Buckets are picked by masking with hashSize - 1, so hashSize must be a power of two.
    m_Capacity = capacity;
    m_HashSize = hashSize;
    m_Nodes = static_cast<SearchNode*>(NavAlloc(sizeof(SearchNode) * static_cast<std::size_t>(capacity)));
    m_Next = static_cast<std::uint16_t*>(NavAlloc(sizeof(std::uint16_t) * static_cast<std::size_t>(capacity)));
    m_First = static_cast<std::uint16_t*>(NavAlloc(sizeof(std::uint16_t) * static_cast<std::size_t>(hashSize)));
    if (m_Nodes == nullptr || m_Next == nullptr || m_First == nullptr)
        return false;
    std::memset(m_Nodes, 0, sizeof(SearchNode) * static_cast<std::size_t>(capacity));
    // Bytes of 0xFF make each 16-bit entry 0xFFFF, which is kNullIndex.
    std::memset(m_Next, 0xFF, sizeof(std::uint16_t) * static_cast<std::size_t>(capacity));
    Clear();
    return true;
}

void SearchNodePool::Clear()
{
    // Resetting the bucket heads is enough: old m_Next entries can no longer be reached, and
    // GetNode rewrites one when it reuses its slot.
    std::memset(m_First, 0xFF, sizeof(std::uint16_t) * static_cast<std::size_t>(m_HashSize));
    m_NodeCount = 0;
}

SearchNode* SearchNodePool::FindNode(PolyRef ref) const
{
    const std::uint32_t bucket = HashPolyRef(ref) & static_cast<std::uint32_t>(m_HashSize - 1);
    for (std::uint16_t i = m_First[bucket]; i != kNullIndex; i = m_Next[i])
        if (m_Nodes[i].id == ref)
            return &m_Nodes[i];
    return nullptr;
}

SearchNode* SearchNodePool::GetNode(PolyRef ref)
{
    const std::uint32_t bucket = HashPolyRef(ref) & static_cast<std::uint32_t>(m_HashSize - 1);
    for (std::uint16_t i = m_First[bucket]; i != kNullIndex; i = m_Next[i])
        if (m_Nodes[i].id == ref)
            return &m_Nodes[i];
    // A full pool yields null for a new reference, while references already present are still
    // found.
    if (m_NodeCount >= m_Capacity)
        return nullptr;
    const std::uint16_t index = static_cast<std::uint16_t>(m_NodeCount++);
    // The position is left as it was: a new node's is set before it is read.
    SearchNode& node = m_Nodes[index];
    node.parentAndFlags = 0;
    node.cost = 0.0f;
    node.total = 0.0f;
    node.id = ref;
    m_Next[index] = m_First[bucket];
    m_First[bucket] = index;
    return &node;
}

SearchNodeQueue::~SearchNodeQueue()
{
    NavFree(m_Heap);
}

bool SearchNodeQueue::Init(int capacity)
{
    m_Capacity = capacity;
    m_Size = 0;
    m_Heap = static_cast<SearchNode**>(NavAlloc(sizeof(SearchNode*) * static_cast<std::size_t>(capacity + 1)));
    return m_Heap != nullptr;
}

void SearchNodeQueue::BubbleUp(int i, SearchNode* node)
{
    int parent = (i - 1) / 2;
    while (i > 0 && m_Heap[parent]->total > node->total)
    {
        m_Heap[i] = m_Heap[parent];
        i = parent;
        parent = (i - 1) / 2;
    }
    m_Heap[i] = node;
}

void SearchNodeQueue::TrickleDown(int i, SearchNode* node)
{
    int child = i * 2 + 1;
    while (child < m_Size)
    {
        // The smaller child moves up into the hole until the hole reaches a leaf; BubbleUp then
        // lifts the node from there to its place.
        if (child + 1 < m_Size && m_Heap[child]->total > m_Heap[child + 1]->total)
            ++child;
        m_Heap[i] = m_Heap[child];
        i = child;
        child = i * 2 + 1;
    }
    BubbleUp(i, node);
}

void SearchNodeQueue::Push(SearchNode* node)
{
    // The pool never holds more nodes than the list's capacity, so this stays in bounds.
    if (m_Size > m_Capacity)
        return;
    ++m_Size;
    BubbleUp(m_Size - 1, node);
}

SearchNode* SearchNodeQueue::Pop()
{
    // The queue must not be empty. The last entry is taken out of the heap's tail and sifted in
    // from the root.
    SearchNode* result = m_Heap[0];
    --m_Size;
    TrickleDown(0, m_Heap[m_Size]);
    return result;
}

void SearchNodeQueue::Modify(SearchNode* node)
{
    // Nodes don't record their heap position, so this is a linear scan. A node that isn't queued
    // is ignored.
    for (int i = 0; i < m_Size; ++i)
    {
        if (m_Heap[i] == node)
        {
            BubbleUp(i, node);
            return;
        }
    }
}

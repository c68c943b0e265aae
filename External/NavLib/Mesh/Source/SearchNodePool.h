#pragma once

#include <cstdint>

#include "External/NavLib/Mesh/Source/NavMeshTypes.h"

// A node of a polygon search: 28 bytes, the parent a 30-bit 1-based pool index beside two flags.
struct SearchNode
{
    static constexpr std::uint32_t kOpen = 1;
    static constexpr std::uint32_t kClosed = 2;
    static constexpr std::uint32_t kParentMask = 0x3FFFFFFFu;

    float pos[3];
    float cost;
    float total;
    std::uint32_t parentAndFlags;
    PolyRef id;

    std::uint32_t GetParent() const { return parentAndFlags & kParentMask; }
    void SetParent(std::uint32_t parent) { parentAndFlags = (parentAndFlags & ~kParentMask) | (parent & kParentMask); }
    std::uint32_t GetFlags() const { return parentAndFlags >> 30; }
    void SetFlags(std::uint32_t flags) { parentAndFlags = (parentAndFlags & kParentMask) | (flags << 30); }
};
static_assert(sizeof(SearchNode) == 28);

std::uint32_t HashPolyRef(PolyRef ref);

// Nodes found by polygon reference through a hash; at most 65535 (0xFFFF is "none").
class SearchNodePool
{
public:
    static constexpr std::uint16_t kNullIndex = 0xFFFF;
    static constexpr int kMaxNodes = 65535;

    SearchNodePool() = default;
    ~SearchNodePool();
    SearchNodePool(const SearchNodePool&) = delete;
    SearchNodePool& operator=(const SearchNodePool&) = delete;

    // False when allocation fails.
    bool Init(int capacity, int hashSize);
    void Clear();
    SearchNode* GetNode(PolyRef ref);
    SearchNode* FindNode(PolyRef ref) const;
    std::uint32_t GetNodeIndex(const SearchNode* node) const
    {
        return node != nullptr ? static_cast<std::uint32_t>(node - m_Nodes) + 1 : 0;
    }
    // 1-based; null for 0.
    SearchNode* GetNodeAtIndex(std::uint32_t index) const { return index != 0 ? &m_Nodes[index - 1] : nullptr; }
    int GetCapacity() const { return m_Capacity; }
    int GetNodeCount() const { return m_NodeCount; }

private:
    SearchNode* m_Nodes = nullptr;
    std::uint16_t* m_First = nullptr;
    std::uint16_t* m_Next = nullptr;
    int m_Capacity = 0;
    int m_HashSize = 0;
    int m_NodeCount = 0;
};

// The open list: a binary min-heap on the nodes' totals.
class SearchNodeQueue
{
public:
    SearchNodeQueue() = default;
    ~SearchNodeQueue();
    SearchNodeQueue(const SearchNodeQueue&) = delete;
    SearchNodeQueue& operator=(const SearchNodeQueue&) = delete;

    bool Init(int capacity);
    void Clear() { m_Size = 0; }
    bool Empty() const { return m_Size == 0; }
    SearchNode* Top() const { return m_Heap[0]; }
    void Push(SearchNode* node);
    SearchNode* Pop();
    // After the node's total decreased.
    void Modify(SearchNode* node);
    int GetCapacity() const { return m_Capacity; }

private:
    void BubbleUp(int i, SearchNode* node);
    void TrickleDown(int i, SearchNode* node);

    SearchNode** m_Heap = nullptr;
    int m_Capacity = 0;
    int m_Size = 0;
};

#pragma once

#include <cstddef>

// Intrusive circular doubly linked list. A node knows its owner and sits in at most one list;
// the list never allocates.
template <class T>
class ListNode
{
public:
    explicit ListNode(T* owner = nullptr) : m_Prev(nullptr), m_Next(nullptr), m_Owner(owner) {}
    ~ListNode() { RemoveFromList(); }
    ListNode(const ListNode&) = delete;
    ListNode& operator=(const ListNode&) = delete;

    bool IsInList() const { return m_Prev != nullptr; }
    // No-op when not linked.
    void RemoveFromList()
    {
        if (!IsInList())
            return;
        m_Prev->m_Next = m_Next;
        m_Next->m_Prev = m_Prev;
        m_Prev = nullptr;
        m_Next = nullptr;
    }

    T* GetOwner() const { return m_Owner; }
    void SetOwner(T* owner) { m_Owner = owner; }
    ListNode* GetNext() const { return m_Next; }
    ListNode* GetPrev() const { return m_Prev; }

    // Links this node between prev and next (unlinked first).
    void InsertBetween(ListNode* prev, ListNode* next)
    {
        RemoveFromList();
        m_Prev = prev;
        m_Next = next;
        prev->m_Next = this;
        next->m_Prev = this;
    }

private:
    ListNode* m_Prev;
    ListNode* m_Next;
    T* m_Owner;
};

template <class T>
class List
{
public:
    using Node = ListNode<T>;

    List() { m_Root.InsertBetween(&m_Root, &m_Root); }
    // Unlinks every node, so nodes that outlive the list do not point into it.
    ~List()
    {
        Clear();
        // The head links to itself; unlink it without touching freed neighbours.
        m_Root.RemoveFromList();
    }
    List(const List&) = delete;
    List& operator=(const List&) = delete;

    bool IsEmpty() const { return m_Root.GetNext() == &m_Root; }
    // Unlinks the node from whatever list holds it, then appends it.
    void PushBack(Node& node) { node.InsertBetween(m_Root.GetPrev(), &m_Root); }
    void Clear()
    {
        while (!IsEmpty())
            m_Root.GetNext()->RemoveFromList();
    }

    Node* First() const { return IsEmpty() ? nullptr : m_Root.GetNext(); }
    // Null after the last node.
    Node* Next(const Node* node) const { return node->GetNext() == &m_Root ? nullptr : node->GetNext(); }
    size_t Size() const
    {
        size_t count = 0;
        for (const Node* node = First(); node != nullptr; node = Next(node))
            ++count;
        return count;
    }

private:
    Node m_Root;
};

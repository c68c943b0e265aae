#pragma once

// Intrusive circular doubly linked list. A node lives inside the object it stands for and
// carries a back pointer to it; the list head is a sentinel node, so an empty list points at
// itself and no operation needs the list object except PushBack and Clear. Nodes unlink
// themselves when destroyed, lists unlink every node when destroyed. Neither locks.

template <class T>
class LinkedList;

template <class T>
class LinkedListElement
{
public:
    explicit LinkedListElement(T* data = nullptr) : m_Data(data) {}
    ~LinkedListElement() { RemoveFromList(); }
    LinkedListElement(const LinkedListElement&) = delete;
    LinkedListElement& operator=(const LinkedListElement&) = delete;

    bool IsInList() const { return m_Next != nullptr; }
    // Nothing when not linked.
    void RemoveFromList()
    {
        if (!IsInList())
            return;
        m_Prev->m_Next = m_Next;
        m_Next->m_Prev = m_Prev;
        m_Prev = nullptr;
        m_Next = nullptr;
    }

    T* GetData() const { return m_Data; }
    LinkedListElement* GetNext() const { return m_Next; }
    LinkedListElement* GetPrev() const { return m_Prev; }

private:
    friend class LinkedList<T>;

    // Links this node before position, unlinking it first.
    void LinkBefore(LinkedListElement& position)
    {
        if (&position == this)
            return;
        RemoveFromList();
        m_Prev = position.m_Prev;
        m_Next = &position;
        m_Prev->m_Next = this;
        position.m_Prev = this;
    }

    LinkedListElement* m_Prev = nullptr;
    LinkedListElement* m_Next = nullptr;
    T* const m_Data;
};

template <class T>
class LinkedList
{
public:
    using Element = LinkedListElement<T>;

    class Iterator
    {
    public:
        explicit Iterator(Element* node) : m_Node(node) {}
        T* operator*() const { return m_Node->GetData(); }
        Iterator& operator++()
        {
            m_Node = m_Node->GetNext();
            return *this;
        }
        bool operator==(const Iterator& other) const { return m_Node == other.m_Node; }
        bool operator!=(const Iterator& other) const { return m_Node != other.m_Node; }
        Element* GetNode() const { return m_Node; }

    private:
        Element* m_Node;
    };

    LinkedList()
    {
        m_Head.m_Prev = &m_Head;
        m_Head.m_Next = &m_Head;
    }
    ~LinkedList() { Clear(); }
    LinkedList(const LinkedList&) = delete;
    LinkedList& operator=(const LinkedList&) = delete;

    // Appends the node, unlinking it from whatever list held it.
    void PushBack(Element& node) { node.LinkBefore(m_Head); }
    // Puts node just before position, which must be linked into some list (or be a list's
    // head); node is unlinked first. Needs no list object: the position knows its neighbours.
    static void InsertBefore(Element& position, Element& node)
    {
        if (!position.IsInList())
            return;
        node.LinkBefore(position);
    }
    // Unlinks every node and leaves the head empty.
    void Clear()
    {
        while (m_Head.m_Next != &m_Head)
            m_Head.m_Next->RemoveFromList();
    }

    // Moves every node of other, front to back, to the end of this list; other ends empty.
    void AppendAll(LinkedList& other)
    {
        if (&other == this)
            return;
        while (!other.IsEmpty())
            PushBack(*other.m_Head.m_Next);
    }
    // Exchanges the contents; an emptied list points at its own head again.
    void Swap(LinkedList& other)
    {
        if (&other == this)
            return;
        LinkedList moved;
        moved.AppendAll(*this);
        AppendAll(other);
        other.AppendAll(moved);
    }
    // Walks the list.
    int Count() const
    {
        int count = 0;
        for (const Element* node = m_Head.m_Next; node != &m_Head; node = node->m_Next)
            ++count;
        return count;
    }

    bool IsEmpty() const { return m_Head.m_Next == &m_Head; }
    Iterator begin() { return Iterator(m_Head.m_Next); }
    Iterator end() { return Iterator(&m_Head); }

private:
    Element m_Head;
};

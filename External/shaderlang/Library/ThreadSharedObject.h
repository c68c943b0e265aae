#pragma once

#include <atomic>

// Base of shader-library objects shared by reference. The count starts at 1 (the creator's
// reference) and is changed atomically, so the last reference may be dropped on any thread.
class ThreadSharedObject
{
public:
    ThreadSharedObject() = default;
    // A copy is a new object: its count starts at 1 whatever the source's is.
    ThreadSharedObject(const ThreadSharedObject&) {}
    ThreadSharedObject& operator=(const ThreadSharedObject&) = delete;
    virtual ~ThreadSharedObject() = default;

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_seq_cst); }
    // Destroys the object when this was the last reference.
    void Release()
    {
        if (m_RefCount.fetch_add(-1, std::memory_order_seq_cst) == 1)
            delete this;
    }
    int GetRefCount() const { return m_RefCount.load(std::memory_order_seq_cst); }

private:
    std::atomic<int> m_RefCount{1};
};

#pragma once

#include "Runtime/Utilities/MemoryPool.h"

#include <cstddef>
#include <cstdlib>
#include <new>

// Allocator for node-based containers (map, set, list) that takes single nodes from a
// MemoryPool. The pool's block size must hold the container's node; NodeSizeOf measures it,
// because the node layout belongs to the standard library. Anything else (a request for more
// than one element, a type larger than a block) goes to operator new, decided from the request
// alone so that deallocation takes the same road. No lock: the pool's owner serialises access.
template <class T>
class PoolNodeAllocator
{
public:
    using value_type = T;

    explicit PoolNodeAllocator(MemoryPool* pool) noexcept : m_Pool(pool) {}
    template <class U>
    PoolNodeAllocator(const PoolNodeAllocator<U>& other) noexcept : m_Pool(other.GetPool())
    {
    }

    T* allocate(size_t count)
    {
        if (UsesPool(count))
        {
            // The pool has logged running out of memory; a container cannot go on without its node.
            void* block = m_Pool->Allocate(sizeof(T));
            if (block == nullptr)
                std::abort();
            return static_cast<T*>(block);
        }
        return static_cast<T*>(::operator new(count * sizeof(T), std::align_val_t(alignof(T))));
    }
    void deallocate(T* pointer, size_t count) noexcept
    {
        if (UsesPool(count))
            m_Pool->Deallocate(pointer);
        else
            ::operator delete(pointer, std::align_val_t(alignof(T)));
    }

    MemoryPool* GetPool() const noexcept { return m_Pool; }
    template <class U>
    bool operator==(const PoolNodeAllocator<U>& other) const noexcept
    {
        return m_Pool == other.GetPool();
    }

private:
    bool UsesPool(size_t count) const noexcept
    {
        return m_Pool != nullptr && count == 1 && sizeof(T) <= m_Pool->GetBlockSize() &&
               alignof(T) <= alignof(std::max_align_t);
    }

    MemoryPool* m_Pool;
};

// Stands in for PoolNodeAllocator to learn the size of the node a container allocates.
template <class T>
struct NodeSizeMeter
{
    using value_type = T;
    explicit NodeSizeMeter(size_t* size) noexcept : m_Size(size) {}
    template <class U>
    NodeSizeMeter(const NodeSizeMeter<U>& other) noexcept : m_Size(other.m_Size)
    {
    }
    T* allocate(size_t count)
    {
        if (count == 1 && sizeof(T) > *m_Size)
            *m_Size = sizeof(T);
        return static_cast<T*>(::operator new(count * sizeof(T), std::align_val_t(alignof(T))));
    }
    void deallocate(T* pointer, size_t) noexcept { ::operator delete(pointer, std::align_val_t(alignof(T))); }
    template <class U>
    bool operator==(const NodeSizeMeter<U>& other) const noexcept
    {
        return m_Size == other.m_Size;
    }
    size_t* m_Size;
};

// The node size of Container (a container whose allocator is a NodeSizeMeter), measured by
// letting insert add one element to an empty one.
template <class Container, class Insert>
size_t MeasureNodeSize(Insert insert)
{
    size_t size = 0;
    {
        Container container{typename Container::allocator_type(&size)};
        insert(container);
    }
    return size;
}

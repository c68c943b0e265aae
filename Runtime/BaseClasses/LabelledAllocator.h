#pragma once

#include "Runtime/Allocator/MemoryLabel.h"
#include "Runtime/Allocator/MemoryManager.h"

#include <cstddef>
#include <limits>

// STL allocator that puts a container's storage under a memory label fixed when the container is
// made. Alignment 16, like every engine container. It spells out the pre-C++20 members because
// sparsehash still reads them.
template <class T>
class LabelledAllocator
{
public:
    using value_type = T;
    using pointer = T*;
    using const_pointer = const T*;
    using reference = T&;
    using const_reference = const T&;
    using size_type = size_t;
    using difference_type = ptrdiff_t;
    template <class U>
    struct rebind
    {
        using other = LabelledAllocator<U>;
    };

    LabelledAllocator() noexcept : m_Label(kMemSTL) {}
    explicit LabelledAllocator(MemoryLabel label) noexcept : m_Label(label) {}
    template <class U>
    LabelledAllocator(const LabelledAllocator<U>& other) noexcept : m_Label(other.GetLabel())
    {
    }

    T* allocate(size_t count)
    {
        return static_cast<T*>(AllocateWithLabel(count * sizeof(T), 16, m_Label));
    }
    void deallocate(T* block, size_t) noexcept { FreeWithLabel(block, m_Label); }
    size_t max_size() const noexcept { return std::numeric_limits<size_t>::max() / sizeof(T); }

    MemoryLabel GetLabel() const noexcept { return m_Label; }

    template <class U>
    bool operator==(const LabelledAllocator<U>& other) const noexcept
    {
        return m_Label == other.GetLabel();
    }

private:
    MemoryLabel m_Label;
};

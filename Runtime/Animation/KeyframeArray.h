/*
 * Keeps trivially copyable keys in one contiguous block and moves them with raw memory copies. The
 * ownership flag decides what a change costs: an owned block is edited in place while it has room,
 * a borrowed one is replaced by an owned copy first. Growth goes through Grow, which picks a
 * capacity, and Reallocate, which copies the keys, frees an owned old block and marks the new one
 * as owned.
 */
#pragma once

#include "Runtime/Allocator/MemoryLabel.h"
#include "Runtime/Allocator/MemoryManager.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

// Growable array of plain keys under the animation label. It may borrow a block it does not own
// (keys read straight out of a resource image): the block is never freed and is copied into an
// owned one on the first growth or write through Assign/insert/erase.
template <class Key>
class KeyframeArray
{
    // Keys are moved with memcpy and memmove and never destroyed one by one, which is valid only
    // for such types.
    static_assert(std::is_trivially_copyable_v<Key>);

public:
    using value_type = Key;

    KeyframeArray() = default;
    // The copy owns its block even when other only borrows one.
    KeyframeArray(const KeyframeArray& other) { Assign(other.m_Data, other.m_Size); }
    KeyframeArray& operator=(const KeyframeArray& other)
    {
        if (this != &other)
            Assign(other.m_Data, other.m_Size);
        return *this;
    }
    ~KeyframeArray() { Free(); }

    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    size_t capacity() const { return m_Capacity; }
    bool owns_data() const { return m_Owns; }
    Key* data() { return m_Data; }
    const Key* data() const { return m_Data; }
    // Writing through this, data or begin does not detach a borrowed block; the write lands in the
    // block itself. Calling resize(size()) first gives an owned copy.
    Key& operator[](size_t i) { return m_Data[i]; }
    const Key& operator[](size_t i) const { return m_Data[i]; }
    Key* begin() { return m_Data; }
    Key* end() { return m_Data + m_Size; }
    const Key* begin() const { return m_Data; }
    const Key* end() const { return m_Data + m_Size; }
    Key& front() { return m_Data[0]; }
    // Needs a non-empty array: with size 0 the index wraps around.
    Key& back() { return m_Data[m_Size - 1]; }
    const Key& front() const { return m_Data[0]; }
    const Key& back() const { return m_Data[m_Size - 1]; }

    // Keeps the block, its capacity and the ownership flag, so a borrowed array stays borrowed.
    void clear() { m_Size = 0; }
    // Releases the storage (borrowed storage is only dropped).
    void Free()
    {
        if (m_Owns && m_Data != nullptr)
            FreeWithLabel(m_Data, kMemAnimation);
        m_Data = nullptr;
        m_Size = m_Capacity = 0;
        m_Owns = true;
    }

    void Assign(const Key* keys, size_t count)
    {
        // Assigning the array's own leading keys merely shortens it. Borrowed storage does not
        // take this path, so it ends up copied.
        if (keys == m_Data && count <= m_Size && m_Owns)
        {
            m_Size = count;
            return;
        }
        // The new block is filled before the old one is let go, so keys may point into this array.
        // After the swap the temporary's destructor frees the old block if it was owned.
        KeyframeArray copy;
        copy.Reallocate(count);
        if (count > 0)
            std::memcpy(copy.m_Data, keys, count * sizeof(Key));
        copy.m_Size = count;
        Swap(copy);
    }
    // Takes a block owned elsewhere that outlives this array's use of it.
    void Borrow(const Key* keys, size_t count)
    {
        // Runs before keys is stored, so keys must not point into this array's own block.
        Free();
        m_Data = const_cast<Key*>(keys);
        m_Size = m_Capacity = count;
        m_Owns = false;
    }

    void resize(size_t count)
    {
        if (count > m_Capacity || !m_Owns)
            Grow(count);
        for (size_t i = m_Size; i < count; ++i)
            m_Data[i] = Key();
        m_Size = count;
    }
    void push_back(const Key& key) { insert(m_Size, key); }
    void insert(size_t index, const Key& key)
    {
        const Key copy = key; // key may live in this array
        if (m_Size + 1 > m_Capacity || !m_Owns)
            Grow(m_Size + 1);
        // The index may equal the size, which appends. Inserting at 1 in an array of 3 shifts two
        // keys up.
        std::memmove(m_Data + index + 1, m_Data + index, (m_Size - index) * sizeof(Key));
        m_Data[index] = copy;
        ++m_Size;
    }
    void erase(size_t index)
    {
        if (!m_Owns)
            Grow(m_Size);
        // Needs index < size; otherwise the unsigned count of keys to move wraps.
        std::memmove(m_Data + index, m_Data + index + 1, (m_Size - index - 1) * sizeof(Key));
        --m_Size;
    }

    void Swap(KeyframeArray& other)
    {
        std::swap(m_Data, other.m_Data);
        std::swap(m_Size, other.m_Size);
        std::swap(m_Capacity, other.m_Capacity);
        std::swap(m_Owns, other.m_Owns);
    }

private:
    // Capacity doubles from 1 until it holds needed.
    void Grow(size_t needed)
    {
        // A borrowed block counts as no capacity, so inserting into 5 borrowed keys allocates 8.
        // An owned block doubles from its current capacity, 5 to 10 for example.
        size_t capacity = m_Owns ? m_Capacity : 0;
        // With the callers here this is reached for a borrowed array and needed 0, as in
        // resize(0); Reallocate(0) then drops the block and leaves a null, owned one.
        if (capacity >= needed)
        {
            Reallocate(capacity);
            return;
        }
        if (capacity == 0)
            capacity = 1;
        while (capacity < needed)
            capacity *= 2;
        Reallocate(capacity);
    }
    void Reallocate(size_t capacity)
    {
        Key* block = capacity > 0 ? static_cast<Key*>(AllocateWithLabel(capacity * sizeof(Key), 16, kMemAnimation))
                                  : nullptr;
        // Copies no more than fits, since a borrowed array may be shrunk and detached in one step.
        // The old block must still be alive here, so it is freed afterwards.
        if (m_Size > 0 && block != nullptr)
            std::memcpy(block, m_Data, (m_Size < capacity ? m_Size : capacity) * sizeof(Key));
        if (m_Owns && m_Data != nullptr)
            FreeWithLabel(m_Data, kMemAnimation);
        m_Data = block;
        m_Capacity = capacity;
        m_Owns = true;
    }

    Key* m_Data = nullptr;
    size_t m_Size = 0;
    size_t m_Capacity = 0;
    bool m_Owns = true;
};

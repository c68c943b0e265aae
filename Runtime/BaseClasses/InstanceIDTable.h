#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>

class Object;

// Neighbouring IDs (a file's objects, objects created in a row) share cache lines and pages: an
// aligned group of 64 even IDs keeps its order within the group, and the groups are spread by a
// mix of the remaining bits, so no spacing of IDs (a file's local IDs choose some) piles groups
// onto one bucket. A fully random spread costs a memory miss on every insert and lookup of a load.
struct InstanceIDHash
{
    static constexpr unsigned kGroupBits = 6;

    size_t operator()(int instanceID) const
    {
        // The odd IDs go far from their even neighbours.
        const uint32_t value = std::rotr(static_cast<uint32_t>(instanceID), 1);
        uint32_t group = value >> kGroupBits;
        group ^= group >> 16;
        group *= 0x7FEB352Du;
        group ^= group >> 15;
        group *= 0x846CA68Bu;
        group ^= group >> 16;
        return (static_cast<size_t>(group) << kGroupBits) | (value & ((1u << kGroupBits) - 1));
    }
};

constexpr size_t InverseModuloPowerOfTwo(size_t odd)
{
    // Each round doubles the number of correct low bits.
    size_t inverse = odd;
    for (int i = 0; i < 6; ++i)
        inverse *= 2 - odd * inverse;
    return inverse;
}

// Instance ID -> object, open addressing without tombstones. A key that meets an occupied bucket
// steps one group and one place on (an odd step, so the probe visits every bucket): a whole group
// that collides with another moves on together and keeps its order. Erasing shifts the following
// entries of the probe chain back instead of leaving a deleted marker, so IDs destroyed and loaded
// again (a level reloaded) find their first bucket free rather than probing past old entries.
// Entries move when others are erased or the table grows: iterators and pointers last only until
// the next change. The table never shrinks.
class InstanceIDTable
{
public:
    // The key of an empty bucket; it cannot be stored.
    static constexpr int kEmptyKey = -1;

    // A stored key reads as the key; it is kept complemented, so the empty key is all zero bits
    // and memory fresh from the system is a run of empty buckets without being written.
    class StoredKey
    {
    public:
        constexpr StoredKey() = default;
        constexpr explicit StoredKey(int key) : m_Complement(~key) {}
        constexpr operator int() const { return ~m_Complement; }
        constexpr bool IsEmpty() const { return m_Complement == 0; }

    private:
        int m_Complement = 0;
    };
    struct value_type
    {
        StoredKey first;
        Object* second = nullptr;
    };

    template <class Entry>
    class Iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = InstanceIDTable::value_type;
        using difference_type = std::ptrdiff_t;
        using pointer = Entry*;
        using reference = Entry&;

        Iterator() = default;
        Iterator(Entry* at, Entry* end) : m_At(at), m_End(end) { SkipEmpty(); }
        template <class Other>
        Iterator(const Iterator<Other>& other) : m_At(other.m_At), m_End(other.m_End)
        {
        }

        reference operator*() const { return *m_At; }
        pointer operator->() const { return m_At; }
        Iterator& operator++()
        {
            ++m_At;
            SkipEmpty();
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator before = *this;
            ++*this;
            return before;
        }
        template <class Other>
        bool operator==(const Iterator<Other>& other) const
        {
            return m_At == other.m_At;
        }

    private:
        template <class>
        friend class Iterator;
        friend class InstanceIDTable;
        void SkipEmpty()
        {
            while (m_At != m_End && m_At->first.IsEmpty())
                ++m_At;
        }
        Entry* m_At = nullptr;
        Entry* m_End = nullptr;
    };
    using iterator = Iterator<value_type>;
    using const_iterator = Iterator<const value_type>;

    // Room for expectedSize entries before the first growth.
    explicit InstanceIDTable(size_t expectedSize);
    ~InstanceIDTable();
    InstanceIDTable(const InstanceIDTable&) = delete;
    InstanceIDTable& operator=(const InstanceIDTable&) = delete;

    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    size_t bucket_count() const { return m_Mask + 1; }

    iterator begin() { return iterator(m_Buckets, m_Buckets + bucket_count()); }
    iterator end() { return iterator(m_Buckets + bucket_count(), m_Buckets + bucket_count()); }
    const_iterator begin() const { return const_iterator(m_Buckets, m_Buckets + bucket_count()); }
    const_iterator end() const
    {
        return const_iterator(m_Buckets + bucket_count(), m_Buckets + bucket_count());
    }

    iterator find(int key)
    {
        value_type* found = Find(key);
        return found != nullptr ? iterator(found, m_Buckets + bucket_count()) : end();
    }
    const_iterator find(int key) const
    {
        const value_type* found = const_cast<InstanceIDTable*>(this)->Find(key);
        return found != nullptr ? const_iterator(found, m_Buckets + bucket_count()) : end();
    }

    // The key's value, entered as null when absent. The key must not be kEmptyKey.
    Object*& operator[](int key);
    void erase(iterator at);
    // 1 when the key was there.
    size_t erase(int key);
    // Room for count entries without growth on the way.
    void resize(size_t count);
    void clear();

    // The bucket a key's probe starts from, for prefetching; reads nothing.
    const value_type* HomeBucket(int key) const { return m_Buckets + Home(key); }

private:
    static constexpr size_t kStep = (size_t(1) << InstanceIDHash::kGroupBits) + 1;

    size_t Home(int key) const { return InstanceIDHash()(key) & m_Mask; }
    value_type* Find(int key)
    {
        if (key == kEmptyKey)
            return nullptr;
        for (size_t at = Home(key);; at = (at + kStep) & m_Mask)
        {
            value_type& bucket = m_Buckets[at];
            if (bucket.first == key)
                return &bucket;
            if (bucket.first.IsEmpty())
                return nullptr;
        }
    }
    void Rehash(size_t bucketCount);
    void EraseBucket(size_t at);

    // Turns the distance between two buckets into the number of probe steps from one to the other
    // (modulo 2^64, and so modulo every bucket count).
    static constexpr size_t kStepInverse = InverseModuloPowerOfTwo(kStep);
    static_assert(kStep * kStepInverse == 1);

    value_type* m_Buckets = nullptr;
    size_t m_Mask = 0;
    size_t m_Size = 0;
};

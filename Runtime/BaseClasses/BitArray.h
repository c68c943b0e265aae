#pragma once

#include <cstddef>
#include <cstdint>

// Fixed-count bit set in 32-bit words. The unused bits of the last word stay clear.
class BitArray
{
public:
    BitArray() = default;
    explicit BitArray(size_t count);
    ~BitArray();
    BitArray(const BitArray&) = delete;
    BitArray& operator=(const BitArray&) = delete;

    // Keeps the existing bits; new bits take the fill value. Count 0 frees the words.
    void Resize(size_t count, bool fill = false);

    size_t Count() const { return m_Count; }
    bool Test(size_t bit) const { return (m_Words[bit >> 5] >> (bit & 31)) & 1u; }
    void Set(size_t bit) { m_Words[bit >> 5] |= 1u << (bit & 31); }
    void Clear(size_t bit) { m_Words[bit >> 5] &= ~(1u << (bit & 31)); }
    void Assign(size_t bit, bool value) { value ? Set(bit) : Clear(bit); }
    const uint32_t* Words() const { return m_Words; }

private:
    static size_t WordCount(size_t count) { return (count + 31) / 32; }

    size_t m_Count = 0;
    uint32_t* m_Words = nullptr;
};

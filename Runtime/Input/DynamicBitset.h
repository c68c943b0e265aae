#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Bit set sized at run time, in 32-bit words: bit n is bit n % 32 of word n / 32.
class DynamicBitset
{
public:
    DynamicBitset() = default;
    explicit DynamicBitset(size_t count) { Resize(count); }

    // New bits are clear.
    void Resize(size_t count)
    {
        m_Count = count;
        m_Words.resize((count + 31) / 32, 0u);
        if (count % 32 != 0)
            m_Words.back() &= (1u << (count % 32)) - 1u;
    }
    size_t Size() const { return m_Count; }

    bool Test(size_t bit) const { return (m_Words[bit >> 5] >> (bit & 31)) & 1u; }
    void Set(size_t bit, bool value = true)
    {
        if (value)
            m_Words[bit >> 5] |= 1u << (bit & 31);
        else
            m_Words[bit >> 5] &= ~(1u << (bit & 31));
    }
    void Reset()
    {
        for (uint32_t& word : m_Words)
            word = 0u;
    }
    bool Any() const
    {
        for (uint32_t word : m_Words)
            if (word != 0u)
                return true;
        return false;
    }

private:
    std::vector<uint32_t> m_Words;
    size_t m_Count = 0;
};

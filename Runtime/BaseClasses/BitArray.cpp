/*
 * Reallocates the words for a new bit count and keeps the bits past that count clear, which the
 * next growth relies on.
 */
#include "Runtime/BaseClasses/BitArray.h"

#include <cstring>

BitArray::BitArray(size_t count)
{
    Resize(count, false);
}

BitArray::~BitArray()
{
    delete[] m_Words;
}

void BitArray::Resize(size_t count, bool fill)
{
    if (count == 0)
    {
        delete[] m_Words;
        m_Words = nullptr;
        m_Count = 0;
        return;
    }
    const size_t oldCount = m_Count;
    const size_t words = WordCount(count);
    uint32_t* resized = new uint32_t[words];
    std::memset(resized, fill ? 0xFF : 0, words * sizeof(uint32_t));
    if (m_Words != nullptr)
    {
        // Growing from 40 to 100 bits with fill copies 2 of the 4 words, and the loop below then
        // sets bits 40 to 63.
        const size_t keepWords = WordCount(oldCount < count ? oldCount : count);
        std::memcpy(resized, m_Words, keepWords * sizeof(uint32_t));
        delete[] m_Words;
    }
    m_Words = resized;
    m_Count = count;
    // Bits between the old count and the end of its last word were clear; give them the fill.
    if (fill)
        for (size_t bit = oldCount; bit < count && (bit & 31) != 0; ++bit)
            Set(bit);
    // For 100 bits the tail is 4, so the mask 0xF keeps bits 96 to 99.
    const size_t tail = count & 31;
    if (tail != 0)
        m_Words[words - 1] &= (1u << tail) - 1;
}

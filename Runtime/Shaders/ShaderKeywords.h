#pragma once

#include <bit>
#include <cstdint>
#include <string>

constexpr int kMaxShaderKeywords = 64;

// A set of keyword indices as one 64-bit mask. Indices outside 0..63 address no bit.
class ShaderKeywordSet
{
public:
    ShaderKeywordSet() = default;
    explicit ShaderKeywordSet(uint64_t mask) : m_Mask(mask) {}

    void Enable(int index)
    {
        if (IsValidIndex(index))
            m_Mask |= Bit(index);
    }
    void Disable(int index)
    {
        if (IsValidIndex(index))
            m_Mask &= ~Bit(index);
    }
    bool IsEnabled(int index) const { return IsValidIndex(index) && (m_Mask & Bit(index)) != 0; }

    ShaderKeywordSet And(const ShaderKeywordSet& other) const { return ShaderKeywordSet(m_Mask & other.m_Mask); }
    ShaderKeywordSet AndNot(const ShaderKeywordSet& other) const { return ShaderKeywordSet(m_Mask & ~other.m_Mask); }
    int Count() const { return std::popcount(m_Mask); }

    uint64_t GetMask() const { return m_Mask; }
    void SetMask(uint64_t mask) { m_Mask = mask; }
    void Reset() { m_Mask = 0; }

    friend bool operator==(const ShaderKeywordSet& a, const ShaderKeywordSet& b) { return a.m_Mask == b.m_Mask; }

private:
    static bool IsValidIndex(int index) { return index >= 0 && index < kMaxShaderKeywords; }
    static uint64_t Bit(int index) { return uint64_t(1) << index; }

    uint64_t m_Mask = 0;
};

// Creates the keyword registry with the built-in keywords at indices 0..18 when it is absent.
void InitShaderKeywords();
// The keyword's index; an unknown keyword takes the next index while fewer than 64 exist,
// otherwise it is not stored and kMaxShaderKeywords (64) is returned.
int GetShaderKeywordIndex(const std::string& keyword);
void CleanupShaderKeywords();

// The keywords currently enabled for the whole process; program variants are chosen by it.
extern ShaderKeywordSet GlobalShaderKeywords;

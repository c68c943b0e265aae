#pragma once

#include "Runtime/Math/ColorRGBA.h"

#include <cstdint>

// 0..1 -> 0..65535: clamped (NaN gives 0), times 65535, plus 0.5, truncated.
std::uint16_t NormalizedToWord(float time);

inline float WordToNormalized(std::uint16_t word)
{
    return word / 65535.0f;
}

// Position of t between t0 and t1. The difference is clamped rather than the ratio, and the
// denominator kept away from 0, so keys at equal times never divide by zero. A NaN difference
// counts as 0.
float GradientSegmentFraction(float t0, float t1, float t);

// Colour ramp of up to eight colour keys and eight alpha keys over 0..1. Times are 16-bit so a
// particle module can hold two of these back to back; evaluation allocates nothing. Keys are
// used in index order and expected in ascending time order.
class Gradient
{
public:
    static constexpr int kMaxKeys = 8;

    // Opaque white from 0 to 1 (two colour and two alpha keys).
    Gradient();

    ColorRGBA32 Evaluate(float time) const;

    // Key i's r, g, b belong to colour key i, its a to alpha key i.
    ColorRGBA32& GetKey(int index) { return m_Keys[index]; }
    const ColorRGBA32& GetKey(int index) const { return m_Keys[index]; }
    std::uint16_t& GetColorTime(int index) { return m_ColorTimes[index]; }
    std::uint16_t GetColorTime(int index) const { return m_ColorTimes[index]; }
    std::uint16_t& GetAlphaTime(int index) { return m_AlphaTimes[index]; }
    std::uint16_t GetAlphaTime(int index) const { return m_AlphaTimes[index]; }
    int GetNumColorKeys() const { return m_NumColorKeys; }
    int GetNumAlphaKeys() const { return m_NumAlphaKeys; }
    // Counts are limited to kMaxKeys: the record has no room for more.
    void SetNumColorKeys(int count) { m_NumColorKeys = ClampKeyCount(count); }
    void SetNumAlphaKeys(int count) { m_NumAlphaKeys = ClampKeyCount(count); }

    static const char* GetTypeString() { return "GradientNEW"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    static std::uint8_t ClampKeyCount(int count)
    {
        return static_cast<std::uint8_t>(count < 0 ? 0 : (count > kMaxKeys ? kMaxKeys : count));
    }

    ColorRGBA32 m_Keys[kMaxKeys];
    std::uint16_t m_ColorTimes[kMaxKeys];
    std::uint16_t m_AlphaTimes[kMaxKeys];
    std::uint8_t m_NumColorKeys;
    std::uint8_t m_NumAlphaKeys;
};

template <class TransferFunction>
void Gradient::Transfer(TransferFunction& transfer)
{
    static const char* const kKeyNames[kMaxKeys] = {"key0", "key1", "key2", "key3",
                                                    "key4", "key5", "key6", "key7"};
    static const char* const kColorTimeNames[kMaxKeys] = {"ctime0", "ctime1", "ctime2", "ctime3",
                                                          "ctime4", "ctime5", "ctime6", "ctime7"};
    static const char* const kAlphaTimeNames[kMaxKeys] = {"atime0", "atime1", "atime2", "atime3",
                                                          "atime4", "atime5", "atime6", "atime7"};
    for (int i = 0; i < kMaxKeys; ++i)
        transfer.Transfer(m_Keys[i], kKeyNames[i]);
    for (int i = 0; i < kMaxKeys; ++i)
        transfer.Transfer(m_ColorTimes[i], kColorTimeNames[i]);
    for (int i = 0; i < kMaxKeys; ++i)
        transfer.Transfer(m_AlphaTimes[i], kAlphaTimeNames[i]);
    transfer.Transfer(m_NumColorKeys, "m_NumColorKeys");
    transfer.Transfer(m_NumAlphaKeys, "m_NumAlphaKeys");
    transfer.Align();
    // Stored data may claim more keys than the record holds.
    if (transfer.IsReading())
    {
        m_NumColorKeys = ClampKeyCount(m_NumColorKeys);
        m_NumAlphaKeys = ClampKeyCount(m_NumAlphaKeys);
    }
}

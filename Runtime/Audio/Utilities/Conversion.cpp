#include "Runtime/Audio/Utilities/Conversion.h"

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdint>
#include <cstring>

namespace AudioConversion
{
namespace
{
// Scaled and clamped in double so that +1.0 lands on the format's maximum, then truncated.
template <class Integer>
Integer ScaleClamped(float value, double scale, double minimum, double maximum)
{
    double scaled = static_cast<double>(value) * scale;
    if (!(scaled >= minimum)) // NaN becomes the minimum too
        scaled = minimum;
    if (scaled > maximum)
        scaled = maximum;
    return static_cast<Integer>(scaled);
}

// The 16- and 24-bit kernels clamp in float: the scale is a power of two (exact, as in double),
// and both limits are exact floats, so the result equals the double form above. The selects
// have no branch, NaN fails the first compare and becomes the minimum.
inline float ScaleClampedFloat(float value, float scale, float minimum, float maximum)
{
    const float scaled = value * scale;
    const float low = scaled > minimum ? scaled : minimum;
    return low < maximum ? low : maximum;
}

// Blocks of a fixed count are what the vectoriser takes at -O2 (its cheapest cost model wants
// no remainder). Each block is scaled, clamped and truncated to int32 in one pass, then narrowed
// or packed in a second: the packing loops on their own vectorise, merged they do not. The block
// holds the integers' bits unsigned so that widening them for the 24-bit pack zero-extends.
constexpr size_t kBlock = 32;

void ConvertBlock(const float* source, float scale, float minimum, float maximum, uint32_t* out)
{
    for (size_t j = 0; j < kBlock; ++j)
        out[j] = static_cast<uint32_t>(static_cast<int32_t>(ScaleClampedFloat(source[j], scale, minimum, maximum)));
}

uint64_t Low24(uint32_t bits)
{
    return bits & 0xFFFFFFu;
}
} // namespace

void Pcm8ToFloat(const signed char* source, float* destination, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        destination[i] = static_cast<float>(source[i]) * (1.0f / 128.0f);
}

void Pcm16ToFloat(const short* source, float* destination, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        destination[i] = static_cast<float>(source[i]) * (1.0f / 32768.0f);
}

void Pcm24ToFloat(const unsigned char* source, float* destination, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        const unsigned char* b = source + i * 3;
        int32_t value = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                                             (static_cast<uint32_t>(b[2]) << 16));
        if (value & 0x800000)
            value -= 0x1000000;
        destination[i] = static_cast<float>(value) * (1.0f / 8388608.0f);
    }
}

void Pcm32ToFloat(const int* source, float* destination, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        destination[i] = static_cast<float>(source[i]) * (1.0f / 2147483648.0f);
}

void FloatToPcm8(const float* source, signed char* destination, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        destination[i] = ScaleClamped<signed char>(source[i], 128.0, -128.0, 127.0);
}

void FloatToPcm16(const float* source, short* destination, size_t count)
{
    size_t i = 0;
    for (; i + kBlock <= count; i += kBlock)
    {
        uint32_t block[kBlock];
        ConvertBlock(source + i, 32768.0f, -32768.0f, 32767.0f, block);
        for (size_t j = 0; j < kBlock; ++j)
            destination[i + j] = static_cast<short>(block[j]);
    }
    for (; i < count; ++i)
        destination[i] = static_cast<short>(static_cast<int32_t>(ScaleClampedFloat(source[i], 32768.0f, -32768.0f, 32767.0f)));
}

void FloatToPcm24(const float* source, unsigned char* destination, size_t count)
{
    size_t i = 0;
    for (; i + kBlock <= count; i += kBlock)
    {
        uint32_t block[kBlock];
        ConvertBlock(source + i, 8388608.0f, -8388608.0f, 8388607.0f, block);
        // Two samples make six bytes of a 64-bit word; each word is stored whole over the first
        // two bytes of the next pair, except the block's last, which must not pass its end.
        uint64_t pairs[kBlock / 2];
        for (size_t j = 0; j < kBlock / 2; ++j)
            pairs[j] = Low24(block[2 * j]) | (Low24(block[2 * j + 1]) << 24);
        unsigned char* out = destination + i * 3;
        for (size_t j = 0; j + 1 < kBlock / 2; ++j)
            std::memcpy(out + 6 * j, &pairs[j], sizeof(uint64_t));
        std::memcpy(out + 6 * (kBlock / 2 - 1), &pairs[kBlock / 2 - 1], 6);
    }
    for (; i < count; ++i)
    {
        const auto value =
            static_cast<uint32_t>(static_cast<int32_t>(ScaleClampedFloat(source[i], 8388608.0f, -8388608.0f, 8388607.0f)));
        destination[i * 3] = static_cast<unsigned char>(value);
        destination[i * 3 + 1] = static_cast<unsigned char>(value >> 8);
        destination[i * 3 + 2] = static_cast<unsigned char>(value >> 16);
    }
}

void FloatToPcm32(const float* source, int* destination, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        destination[i] = ScaleClamped<int32_t>(source[i], 2147483648.0, -2147483648.0, 2147483647.0);
}

int BytesPerSample(int format)
{
    switch (format)
    {
    case audiokit::kFormatPcm8: return 1;
    case audiokit::kFormatPcm16: return 2;
    case audiokit::kFormatPcm24: return 3;
    case audiokit::kFormatPcm32:
    case audiokit::kFormatPcmFloat: return 4;
    default: return 0;
    }
}

bool ToFloat(int format, const void* source, float* destination, size_t count)
{
    switch (format)
    {
    case audiokit::kFormatPcm8: Pcm8ToFloat(static_cast<const signed char*>(source), destination, count); return true;
    case audiokit::kFormatPcm16: Pcm16ToFloat(static_cast<const short*>(source), destination, count); return true;
    case audiokit::kFormatPcm24: Pcm24ToFloat(static_cast<const unsigned char*>(source), destination, count); return true;
    case audiokit::kFormatPcm32: Pcm32ToFloat(static_cast<const int*>(source), destination, count); return true;
    case audiokit::kFormatPcmFloat:
        if (count != 0)
            std::memcpy(destination, source, count * sizeof(float));
        return true;
    default:
        LogMessage("Conversion from this format NOT supported", 0, "Runtime/Audio/Utilities/Conversion", 0,
                   kLogModeError);
        return false;
    }
}

bool FromFloat(int format, const float* source, void* destination, size_t count)
{
    switch (format)
    {
    case audiokit::kFormatPcm8: FloatToPcm8(source, static_cast<signed char*>(destination), count); return true;
    case audiokit::kFormatPcm16: FloatToPcm16(source, static_cast<short*>(destination), count); return true;
    case audiokit::kFormatPcm24: FloatToPcm24(source, static_cast<unsigned char*>(destination), count); return true;
    case audiokit::kFormatPcm32: FloatToPcm32(source, static_cast<int*>(destination), count); return true;
    case audiokit::kFormatPcmFloat:
        if (count != 0)
            std::memcpy(destination, source, count * sizeof(float));
        return true;
    default:
        return false;
    }
}
} // namespace AudioConversion

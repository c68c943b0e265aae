#pragma once

#include <cstddef>

// Sample conversion between the kit's sample formats (1 8-bit, 2 16-bit, 3 24-bit little-endian,
// 4 32-bit, 5 float) and 32-bit floats. Floats outside -1 .. +1 are clamped to the format's range.
namespace AudioConversion
{
// `count` values from `source` in `format`; false (logged) for a format that has no conversion.
bool ToFloat(int format, const void* source, float* destination, size_t count);
bool FromFloat(int format, const float* source, void* destination, size_t count);
// Bytes per value of a format, 0 for none.
int BytesPerSample(int format);

void Pcm8ToFloat(const signed char* source, float* destination, size_t count);
void Pcm16ToFloat(const short* source, float* destination, size_t count);
void Pcm24ToFloat(const unsigned char* source, float* destination, size_t count);
void Pcm32ToFloat(const int* source, float* destination, size_t count);
void FloatToPcm8(const float* source, signed char* destination, size_t count);
void FloatToPcm16(const float* source, short* destination, size_t count);
void FloatToPcm24(const float* source, unsigned char* destination, size_t count);
void FloatToPcm32(const float* source, int* destination, size_t count);
} // namespace AudioConversion

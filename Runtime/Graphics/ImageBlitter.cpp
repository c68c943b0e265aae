#include "Runtime/Graphics/ImageBlitter.h"

#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <emmintrin.h>

namespace
{
using PixelConversion = void (*)(const std::uint8_t* in, std::uint8_t* out);

std::uint16_t Read16(const std::uint8_t* in)
{
    return static_cast<std::uint16_t>(in[0] | in[1] << 8);
}

void Alpha8ToRGBA(const std::uint8_t* in, std::uint8_t* out)
{
    out[0] = out[1] = out[2] = 255;
    out[3] = in[0];
}
void RGBA4444ToRGBA(const std::uint8_t* in, std::uint8_t* out)
{
    const std::uint16_t v = Read16(in);
    for (int c = 0; c < 4; ++c)
        out[c] = static_cast<std::uint8_t>(((v >> (12 - 4 * c)) & 15) * 17);
}
void RGB565ToRGBA(const std::uint8_t* in, std::uint8_t* out)
{
    const std::uint16_t v = Read16(in);
    const int r = v >> 11, g = (v >> 5) & 63, b = v & 31;
    out[0] = static_cast<std::uint8_t>(r << 3 | r >> 2);
    out[1] = static_cast<std::uint8_t>(g << 2 | g >> 4);
    out[2] = static_cast<std::uint8_t>(b << 3 | b >> 2);
    out[3] = 255;
}
void RGB24ToRGBA(const std::uint8_t* in, std::uint8_t* out)
{
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
    out[3] = 255;
}
void ARGB32ToRGBA(const std::uint8_t* in, std::uint8_t* out)
{
    out[0] = in[1];
    out[1] = in[2];
    out[2] = in[3];
    out[3] = in[0];
}
void BGRA32ToRGBA(const std::uint8_t* in, std::uint8_t* out)
{
    out[0] = in[2];
    out[1] = in[1];
    out[2] = in[0];
    out[3] = in[3];
}
void RGBAToAlpha8(const std::uint8_t* in, std::uint8_t* out)
{
    out[0] = in[3];
}
void RGBAToRGB24(const std::uint8_t* in, std::uint8_t* out)
{
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
}
void RGBAToARGB32(const std::uint8_t* in, std::uint8_t* out)
{
    out[0] = in[3];
    out[1] = in[0];
    out[2] = in[1];
    out[3] = in[2];
}

PixelConversion FindToRGBA(int format)
{
    switch (format)
    {
    case kTexFormatAlpha8:
        return &Alpha8ToRGBA;
    case kTexFormatARGB4444:
        return &RGBA4444ToRGBA;
    case kTexFormatRGB565:
        return &RGB565ToRGBA;
    case kTexFormatRGB24:
        return &RGB24ToRGBA;
    case kTexFormatARGB32:
        return &ARGB32ToRGBA;
    case kTexFormatBGRA32:
        return &BGRA32ToRGBA;
    default:
        return nullptr;
    }
}

PixelConversion FindFromRGBA(int format)
{
    switch (format)
    {
    case kTexFormatAlpha8:
        return &RGBAToAlpha8;
    case kTexFormatRGB24:
        return &RGBAToRGB24;
    case kTexFormatARGB32:
        return &RGBAToARGB32;
    default:
        return nullptr;
    }
}

// The 32-bit pairs four pixels at a time (SSE2 on this host), whole words otherwise.
struct RotateRight8
{
    static std::uint32_t Scalar(std::uint32_t v) { return v >> 8 | v << 24; }
    static __m128i Vector(__m128i v) { return _mm_or_si128(_mm_srli_epi32(v, 8), _mm_slli_epi32(v, 24)); }
};
struct RotateLeft8
{
    static std::uint32_t Scalar(std::uint32_t v) { return v << 8 | v >> 24; }
    static __m128i Vector(__m128i v) { return _mm_or_si128(_mm_slli_epi32(v, 8), _mm_srli_epi32(v, 24)); }
};
struct SwapRedBlue
{
    static std::uint32_t Scalar(std::uint32_t v) { return (v & 0xFF00FF00u) | (v >> 16 & 0xFFu) | (v & 0xFFu) << 16; }
    static __m128i Vector(__m128i v)
    {
        const __m128i keep = _mm_set1_epi32(static_cast<int>(0xFF00FF00u));
        const __m128i low = _mm_set1_epi32(0xFF);
        return _mm_or_si128(_mm_and_si128(v, keep),
                            _mm_or_si128(_mm_and_si128(_mm_srli_epi32(v, 16), low),
                                         _mm_slli_epi32(_mm_and_si128(v, low), 16)));
    }
};

template <class Op>
void Convert32(const ImageReference& source, ImageReference& destination, int width, int height)
{
    for (int row = 0; row < height; ++row)
    {
        const std::uint8_t* in = source.GetRowPtr(row);
        std::uint8_t* out = destination.GetRowPtr(row);
        int x = 0;
        for (; x + 4 <= width; x += 4)
        {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x * 4));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x * 4), Op::Vector(v));
        }
        for (; x < width; ++x)
        {
            std::uint32_t v;
            std::memcpy(&v, in + x * 4, 4);
            v = Op::Scalar(v);
            std::memcpy(out + x * 4, &v, 4);
        }
    }
}

// Little-endian words: ARGB bytes read as A | R << 8 | G << 16 | B << 24.
bool Convert32Pair(const ImageReference& source, ImageReference& destination, int width, int height)
{
    const int from = source.GetFormat();
    const int to = destination.GetFormat();
    if (from == kTexFormatARGB32 && to == kTexFormatRGBA32)
        Convert32<RotateRight8>(source, destination, width, height);
    else if (from == kTexFormatRGBA32 && to == kTexFormatARGB32)
        Convert32<RotateLeft8>(source, destination, width, height);
    else if (from == kTexFormatBGRA32 && to == kTexFormatRGBA32)
        Convert32<SwapRedBlue>(source, destination, width, height);
    else
        return false;
    return true;
}

int BytesPerPixel(int format)
{
    return format == kTexFormat2BytesPerPixel ? 2 : GetImageBytesPerPixel(format);
}
} // namespace

bool BlitImage(const ImageReference& source, ImageReference& destination)
{
    if (!source.IsValid() || !destination.IsValid())
        return false;
    const int from = source.GetFormat();
    const int to = destination.GetFormat();
    const int width = std::min(source.GetWidth(), destination.GetWidth());
    const int height = std::min(source.GetHeight(), destination.GetHeight());
    const int inBytes = BytesPerPixel(from);
    const int outBytes = BytesPerPixel(to);
    if (from == to)
    {
        for (int row = 0; row < height; ++row)
            std::memcpy(destination.GetRowPtr(row), source.GetRowPtr(row), static_cast<std::size_t>(width) * inBytes);
        return true;
    }
    if (Convert32Pair(source, destination, width, height))
        return true;
    const PixelConversion pixel =
        to == kTexFormatRGBA32 ? FindToRGBA(from) : from == kTexFormatRGBA32 ? FindFromRGBA(to) : nullptr;
    if (pixel == nullptr)
        return false;
    for (int row = 0; row < height; ++row)
    {
        const std::uint8_t* in = source.GetRowPtr(row);
        std::uint8_t* out = destination.GetRowPtr(row);
        for (int x = 0; x < width; ++x, in += inBytes, out += outBytes)
            pixel(in, out);
    }
    return true;
}

int ComputeRowBytes(int width, int format)
{
    return width * BytesPerPixel(format);
}

bool IsCompressedTextureFormat(int format)
{
    return (format >= 10 && format <= 20) || (format >= 30 && format <= 36) || (format >= 38 && format <= 40);
}

std::size_t CalculateImageByteSize(int width, int height, int format)
{
    const std::size_t w = static_cast<std::size_t>(std::max(width, 0));
    const std::size_t h = static_cast<std::size_t>(std::max(height, 0));
    const std::size_t blocks = ((w + 3) / 4) * ((h + 3) / 4);
    switch (format)
    {
    case kTexFormatDXT1:
    case kTexFormatETC_RGB4:
    case kTexFormatATC_RGB4:
        return blocks * 8;
    case kTexFormatDXT3:
    case kTexFormatDXT5:
    case kTexFormatATC_RGBA8:
        return blocks * 16;
    case kTexFormatPVRTC_RGB2:
    case kTexFormatPVRTC_RGBA2:
        return (std::max<std::size_t>(w, 16) * 2 * std::max<std::size_t>(h, 8) + 7) / 8;
    case kTexFormatPVRTC_RGB4:
    case kTexFormatPVRTC_RGBA4:
        return (std::max<std::size_t>(w, 8) * 4 * std::max<std::size_t>(h, 8) + 7) / 8;
    default:
        return static_cast<std::size_t>(ComputeRowBytes(static_cast<int>(w), format)) * h;
    }
}
